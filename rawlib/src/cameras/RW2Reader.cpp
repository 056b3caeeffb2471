/*
 * Adds only a constructor; camera table and maker names come from PanasonicReader.
 */
#include "cameras/RW2Reader.h"

RW2Reader::RW2Reader(ICameraReaderEngine* engine) : PanasonicReader(engine) {}
