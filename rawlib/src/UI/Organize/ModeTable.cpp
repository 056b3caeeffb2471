// The globals' table of the eight view-mode records: making and freeing it. Loading and
// clearing sit in a file of their own, so that a program may bring its own table.
#include "Globals/GlobalsServices.h"
#include "UI/Organize/ModeSettings.h"

namespace GlobalsServices {

ModeSettings* createModes()
{
    auto* table = new ModeSettings[ModeSettings::kModeCount];
    for (int i = 0; i < ModeSettings::kModeCount; ++i) {
        table[i].mode = i;
        table[i].windowSize = QSize(-1, -1);
    }
    return table;
}

void destroyModes(ModeSettings* table) { delete[] table; }

} // namespace GlobalsServices
