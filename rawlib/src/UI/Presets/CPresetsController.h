#pragma once
// The presets of the user's presets folder, as far as code outside the presets panel uses them.

#include "BString.h"

class CPresetsController
{
public:
    // The user's presets folder: the user data folder followed by "/Presets" (not created).
    static BString presetsHome();
};
