#pragma once
// Nikon .NEF and .NRW files, on the Nikon camera table.

#include "cameras/NikonReader.h"

class NefReader : public NikonReader
{
public:
    explicit NefReader(ICameraReaderEngine* engine);
};
