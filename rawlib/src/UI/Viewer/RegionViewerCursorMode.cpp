// The region items' view of the tool bar's cursor mode (a file of its own, so that a test of the
// region items can set the mode itself).
#include "UI/Tools/DorrinToolBar.h"
#include "Regions/SettingsRegionItem.h"

namespace RegionViewer {
int cursorMode() { return DorrinToolBar::currentMode(); }
}
