#pragma once
// Nikon .NEF and .NRW files, on the Nikon camera table.

#include "NikonReader.h"

class NefReader : public NikonReader
{
public:
    explicit NefReader(ICameraReaderEngine* engine);
};
