/*
 * Hands the Samsung camera table, compiled in from an included row list, to the common raw reader,
 * with or without an instance.
 */
#include "cameras/SamsungReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/SamsungCameras.inc"
};
} // namespace

SamsungReader::SamsungReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Samsung", {QStringLiteral("Samsung")}) {}

const CameraTableRow* SamsungReader::builtinCameras() { return kCameras; }

const CameraTableRow* SamsungReader::cameras() const { return kCameras; }
