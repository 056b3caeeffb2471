#include "PefReader.h"

PefReader::PefReader(ICameraReaderEngine* engine) : PentaxReader(engine) {}
