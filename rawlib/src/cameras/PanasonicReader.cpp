/*
 * Hands the shared raw reader its family name, the Panasonic and Leica maker names, and one static
 * table that both accessors return.
 */
#include "cameras/PanasonicReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/PanasonicCameras.inc"
};
} // namespace

PanasonicReader::PanasonicReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Panasonic", {QStringLiteral("Panasonic"), QStringLiteral("Leica")}) {}

const CameraTableRow* PanasonicReader::builtinCameras() { return kCameras; }

const CameraTableRow* PanasonicReader::cameras() const { return kCameras; }
