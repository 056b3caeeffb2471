/*
 * Hands the engine straight to the Sony base and adds no behaviour.
 */
#include "cameras/ARWReader.h"

ARWReader::ARWReader(ICameraReaderEngine* engine) : SonyReader(engine) {}
