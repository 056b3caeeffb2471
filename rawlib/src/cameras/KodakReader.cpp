/*
 * Binds the shared raw reader to the maker name Kodak and to one constant camera table, which can
 * be had with or without a reader object.
 */
#include "cameras/KodakReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/KodakCameras.inc"
};
} // namespace

KodakReader::KodakReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Kodak", {QStringLiteral("Kodak")}) {}

const CameraTableRow* KodakReader::builtinCameras() { return kCameras; }

const CameraTableRow* KodakReader::cameras() const { return kCameras; }
