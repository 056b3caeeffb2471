/*
 * Adds only a constructor; camera table and maker names come from OlympusReader.
 */
#include "cameras/OrfReader.h"

OrfReader::OrfReader(ICameraReaderEngine* engine) : OlympusReader(engine) {}
