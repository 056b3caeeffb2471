/*
 * Hands the shared raw reader its family name, the Olympus and OM Digital Solutions maker names,
 * and one static table behind both accessors.
 */
#include "cameras/OlympusReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/OlympusCameras.inc"
};
} // namespace

OlympusReader::OlympusReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Olympus", {QStringLiteral("Olympus"), QStringLiteral("OM Digital Solutions")}) {}

const CameraTableRow* OlympusReader::builtinCameras() { return kCameras; }

const CameraTableRow* OlympusReader::cameras() const { return kCameras; }
