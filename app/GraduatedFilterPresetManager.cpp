#include "GraduatedFilterPresetManager.h"

GraduatedFilterPresetManager& GraduatedFilterPresetManager::get()
{
    static GraduatedFilterPresetManager manager;
    return manager;
}

bool GraduatedFilterPresetManager::applyPreset(QLMVParams*, const QString&) const
{
    return false;
}
