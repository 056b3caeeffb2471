#pragma once
// Helpers the grid's chapters share.

#include <QAction>
#include <QString>

class QSettings;

namespace thumbview {
// The library's settings store; null without globals.
QSettings* settings();
// A main-window action by its text (ampersands ignored); null without a main window.
QAction* mainAction(const QString& text);
} // namespace thumbview
