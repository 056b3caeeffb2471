/*
 * Hands the shared raw reader its family name, the Pentax, Ricoh and Samsung maker names, and one
 * static table behind both accessors.
 */
#include "cameras/PentaxReader.h"

#include "cameras/CameraTableRow.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/PentaxCameras.inc"
};
} // namespace

PentaxReader::PentaxReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Pentax", {QStringLiteral("Pentax"), QStringLiteral("Ricoh"), QStringLiteral("Samsung")}) {}

const CameraTableRow* PentaxReader::builtinCameras() { return kCameras; }

const CameraTableRow* PentaxReader::cameras() const { return kCameras; }
