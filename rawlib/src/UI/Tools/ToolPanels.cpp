// The panels the image tool bar shows in its floating tool windows.
#include "UI/Tools/CropToolWidget.h"
#include "UI/Tools/RedeyeToolSetting.h"
#include "UI/Toolbars/ToolbarServices.h"

namespace GlobalsServices {
QWidget* createCropToolPanel() { return new CropToolWidget(nullptr, nullptr, Qt::Tool); }
QWidget* createRedeyeToolPanel(QWidget* parent) { return new RedeyeToolSetting(parent, nullptr, {}); }
}
