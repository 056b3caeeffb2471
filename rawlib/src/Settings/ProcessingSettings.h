#pragma once
// A version's settings as one render sees them: a deep copy taken when the render starts, shared
// by every tile and filter of it and never changed afterwards. The version counts its users under
// its own lock.

#include "Settings/Settings.h"

class ProcessingSettings : public Settings
{
public:
    ProcessingSettings() : Settings(false) {}
    explicit ProcessingSettings(Settings* settings) : Settings(static_cast<const Settings*>(settings)) {}

    int refCount = 0;
};
