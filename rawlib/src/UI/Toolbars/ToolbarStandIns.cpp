// Stand-in until the external editor's tool-bar action arrives (slideshow and editor actions issue).
#include "ToolbarServices.h"

#include <QWidget>

#define LMV_WEAK __attribute__((weak))

namespace GlobalsServices {
LMV_WEAK QAction* externalEditorToolBarAction() { return nullptr; }
}
