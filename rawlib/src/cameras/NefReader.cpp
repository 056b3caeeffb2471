#include "NefReader.h"

NefReader::NefReader(ICameraReaderEngine* engine) : NikonReader(engine) {}
