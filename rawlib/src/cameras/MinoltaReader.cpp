/*
 * Hands the shared raw reader its family name, two maker names and a static Minolta table, which
 * both accessors return as the same array.
 */
#include "cameras/MinoltaReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/MinoltaCameras.inc"
};
} // namespace

MinoltaReader::MinoltaReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Minolta", {QStringLiteral("Minolta"), QStringLiteral("Konica Minolta")}) {}

const CameraTableRow* MinoltaReader::builtinCameras() { return kCameras; }

const CameraTableRow* MinoltaReader::cameras() const { return kCameras; }
