// A settings form put into a dock panel learns its panel.
#include "DWidget.h"
#include "GlobalsServices.h"
#include "SettingsForm.h"

namespace GlobalsServices {
void attachSettingsFormPanel(QWidget* content, DWidget* panel)
{
    if (auto* form = qobject_cast<SettingsForm*>(content))
        form->setDWidget(panel);
}
}
