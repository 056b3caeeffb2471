/*
 * Adds only a constructor; its table and EXIF handling come from NikonReader.
 */
#include "cameras/NefReader.h"

NefReader::NefReader(ICameraReaderEngine* engine) : NikonReader(engine) {}
