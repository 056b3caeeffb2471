#pragma once
// What the context views and popups reach of the main window: the hot version's region manager
// (the top tool bar's), the image tool bar, the support-files images and the styled combo list.

#include <QString>

class CRegionManager;
class DorrinToolBar;
class QComboBox;

namespace ContextViewServices {
// The top tool bar's region manager; null without a main window or tool bar.
CRegionManager* regionManager();
// The support-files folder + "/images/" + `file`.
QString imagePath(const QString& file);
// Gives a context view's combo box the library's styled list.
void styleCombo(QComboBox* combo);
// Refreshes every image item of the main window's viewer (after a show-strokes change).
void refreshViewer();
}
