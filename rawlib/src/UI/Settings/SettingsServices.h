#pragma once
// What the settings forms ask of tool widgets built elsewhere.

class QString;
class QWidget;

namespace SettingsServices {
// Puts selective colour data given as text into a selective colour widget.
void setSelectiveColorText(QWidget* widget, const QString& text);
}
