/*
 * Compiles the Canon camera table into this unit and hands out the same array through a static
 * call and a virtual one.
 */
#include "cameras/CanonReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/CanonCameras.inc"
};
} // namespace

CanonReader::CanonReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Canon", {QStringLiteral("Canon")}) {}

const CameraTableRow* CanonReader::builtinCameras() { return kCameras; }

const CameraTableRow* CanonReader::cameras() const { return kCameras; }
