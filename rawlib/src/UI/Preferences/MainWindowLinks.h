#pragma once
// What the preference pages and panels reach of the library's main window and its image view,
// looked up by name so that each may be absent: the window's actions by text, its signals by
// signature, and the multi-image view of its organize window.

#include <QString>

class QAction;
class QWidget;

namespace MainWindowLinks {
// The main window as a widget, or null.
QWidget* mainWindow();
// The main window's action with this text (mnemonics ignored), or null.
QAction* action(const QString& text);
// Asks the organize window's multi-image view, when there is one, to redraw with the current
// display preferences; true when a view was asked.
bool refreshImageView();
}
