// Stand-ins until the panels that the tool bars show arrive: the crop and red-eye panels (crop
// tools issue), the external editor's action (slideshow and editor actions issue) and the developer
// panel (developer panel issue). Each floating tool then holds an empty widget.
#include "ToolbarServices.h"

#include <QWidget>

#define LMV_WEAK __attribute__((weak))

namespace GlobalsServices {
LMV_WEAK QWidget* createCropToolPanel() { return new QWidget(nullptr, Qt::Tool); }
LMV_WEAK QWidget* createRedeyeToolPanel(QWidget*) { return new QWidget(nullptr, Qt::Tool); }
LMV_WEAK QAction* externalEditorToolBarAction() { return nullptr; }
LMV_WEAK QWidget* createDeveloperWidget(QWidget* parent) { return new QWidget(parent); }
}
