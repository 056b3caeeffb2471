// The strength record of an image state: the main block at the moment the strength base was
// taken, the strength slider value and the offset it had then.
#pragma once

#include "LMVRecords.h"

struct UberSettings {
    LMVParams params{};
    int uberStrength = 100;
    int uberOffset = 0;
};
