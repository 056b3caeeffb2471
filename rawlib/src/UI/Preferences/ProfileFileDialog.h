#pragma once
// The open-file question of the colour pages; tests replace it (null keeps the platform dialog).

#include <QString>

class QWidget;

namespace ProfileFileDialog {
extern QString (*s_getOpenFileName)(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
}
