#pragma once
// Olympus .ORF files, on the Olympus camera table.

#include "cameras/OlympusReader.h"

class OrfReader : public OlympusReader
{
public:
    explicit OrfReader(ICameraReaderEngine* engine);
};
