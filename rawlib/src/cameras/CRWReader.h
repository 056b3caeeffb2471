#pragma once
// Canon .CRW files, on the Canon camera table.

#include "CanonReader.h"

class CRWReader : public CanonReader
{
public:
    explicit CRWReader(ICameraReaderEngine* engine);
};
