#include "ARWReader.h"

ARWReader::ARWReader(ICameraReaderEngine* engine) : SonyReader(engine) {}
