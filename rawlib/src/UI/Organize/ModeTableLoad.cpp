// Filling the globals' table of view modes at start and emptying its size lists at the end.
#include "Globals/GlobalsServices.h"
#include "UI/Organize/ModeSettings.h"

namespace GlobalsServices {

void loadAllModes(ModeSettings* table) { ModeSettings::loadAllModes(table); }

void clearModeLists(ModeSettings* table)
{
    if (!table)
        return;
    for (int i = 0; i < ModeSettings::kModeCount; ++i) {
        table[i].outerSizes.clear();
        table[i].innerSizes.clear();
    }
}

} // namespace GlobalsServices
