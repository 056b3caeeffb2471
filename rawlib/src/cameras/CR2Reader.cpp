#include "CR2Reader.h"

CR2Reader::CR2Reader(ICameraReaderEngine* engine) : CanonReader(engine) {}
