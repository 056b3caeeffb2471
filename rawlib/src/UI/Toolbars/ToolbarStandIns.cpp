// Stand-ins until the panels that the tool bars show arrive: the layer manager view (layers
// panel issue), the external editor's action (slideshow and editor actions issue) and the
// developer panel (developer panel issue).
#include "ToolbarServices.h"

#include <QWidget>

#define LMV_WEAK __attribute__((weak))

namespace GlobalsServices {
LMV_WEAK QWidget* createRegionManagerView(QWidget* parent, CRegionManager*) { return new QWidget(parent); }
LMV_WEAK QAction* externalEditorToolBarAction() { return nullptr; }
LMV_WEAK QWidget* createDeveloperWidget(QWidget* parent) { return new QWidget(parent); }
}
