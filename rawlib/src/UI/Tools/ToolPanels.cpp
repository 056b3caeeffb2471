// The panels the image tool bar shows in its floating tool windows.
#include "CropToolWidget.h"
#include "RedeyeToolSetting.h"
#include "ToolbarServices.h"

namespace GlobalsServices {
QWidget* createCropToolPanel() { return new CropToolWidget(nullptr, nullptr, Qt::Tool); }
QWidget* createRedeyeToolPanel(QWidget* parent) { return new RedeyeToolSetting(parent, nullptr, {}); }
}
