// A settings form put into a dock panel learns its panel.
#include "UI/Panels/DWidget.h"
#include "Globals/GlobalsServices.h"
#include "UI/Settings/SettingsForm.h"

namespace GlobalsServices {
void attachSettingsFormPanel(QWidget* content, DWidget* panel)
{
    if (auto* form = qobject_cast<SettingsForm*>(content))
        form->setDWidget(panel);
}
}
