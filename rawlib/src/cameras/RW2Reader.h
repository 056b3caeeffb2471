#pragma once
// Panasonic .RW2 and Leica .RWL files, on the Panasonic camera table.

#include "cameras/PanasonicReader.h"

class RW2Reader : public PanasonicReader
{
public:
    explicit RW2Reader(ICameraReaderEngine* engine);
};
