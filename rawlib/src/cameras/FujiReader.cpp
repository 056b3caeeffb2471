/*
 * Binds CameraRawReader to the Fuji camera table, one constant array that both the static and the
 * virtual accessor return.
 */
#include "cameras/FujiReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/FujiCameras.inc"
};
} // namespace

FujiReader::FujiReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Fuji", {QStringLiteral("Fujifilm")}) {}

const CameraTableRow* FujiReader::builtinCameras() { return kCameras; }

const CameraTableRow* FujiReader::cameras() const { return kCameras; }
