// Stand-ins until the library's viewer arrives with its image item and tool bar (issue 93):
// no item is the image item, and the region tools count as active so that region items draw.
#include "SettingsRegionItem.h"

namespace RegionViewer {
__attribute__((weak)) bool isImageItem(QGraphicsItem*) { return false; }
__attribute__((weak)) void scheduleChange(QGraphicsItem*) {}
__attribute__((weak)) int cursorMode() { return CUR_CIRC; }
}
