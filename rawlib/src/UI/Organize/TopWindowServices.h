#pragma once
// The library's top window as the organize window, or null when the top window is something else.
#include "Globals/Globals.h"
#include "UI/Organize/UberWindow.h"

inline UberWindow* topOrganizeWindow()
{
    return globals ? dynamic_cast<UberWindow*>(globals->getTopWindow()) : nullptr;
}
