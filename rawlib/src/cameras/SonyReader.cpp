/*
 * Supplies the common raw reader with the Sony camera table, compiled in from an included row list
 * and also reachable statically.
 */
#include "cameras/SonyReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/SonyCameras.inc"
};
} // namespace

SonyReader::SonyReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Sony", {QStringLiteral("Sony")}) {}

const CameraTableRow* SonyReader::builtinCameras() { return kCameras; }

const CameraTableRow* SonyReader::cameras() const { return kCameras; }
