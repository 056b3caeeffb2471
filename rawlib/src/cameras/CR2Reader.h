#pragma once
// Canon .CR2 files (and Canon TIFF raw files), on the Canon camera table.

#include "CanonReader.h"

class CR2Reader : public CanonReader
{
public:
    explicit CR2Reader(ICameraReaderEngine* engine);
};
