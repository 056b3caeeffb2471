#include "CRWReader.h"

CRWReader::CRWReader(ICameraReaderEngine* engine) : CanonReader(engine) {}
