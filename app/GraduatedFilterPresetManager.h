// The built-in graduated-filter presets, applied to a parameter stack by name. The list is
// filled by the graduated-filter panel's presets; until then no name is known and applyPreset
// leaves every stack as it is.
#pragma once

#include <QString>

class QLMVParams;

class GraduatedFilterPresetManager {
public:
    static GraduatedFilterPresetManager& get();

    // True when a preset of that name was applied; false, with the stack untouched, otherwise.
    bool applyPreset(QLMVParams* stack, const QString& name) const;

private:
    GraduatedFilterPresetManager() = default;
};
