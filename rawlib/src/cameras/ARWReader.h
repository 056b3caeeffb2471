#pragma once
// Sony .ARW files, on the Sony camera table.

#include "cameras/SonyReader.h"

class ARWReader : public SonyReader
{
public:
    explicit ARWReader(ICameraReaderEngine* engine);
};
