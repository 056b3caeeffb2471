#pragma once
// Pentax .PEF files and Pentax or Samsung DNG files, on the Pentax camera table.

#include "PentaxReader.h"

class PefReader : public PentaxReader
{
public:
    explicit PefReader(ICameraReaderEngine* engine);
};
