// The platform's folder chooser as the dialogs call it. Tests put in an answer of their own,
// since a modal chooser cannot be driven offscreen.
#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>

namespace folderchooser {

using Chooser = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;

inline Chooser& hook()
{
    static Chooser chooser;
    return chooser;
}

// An existing folder, or an empty text when the user cancelled.
inline QString choose(QWidget* parent, const QString& title, const QString& start)
{
    if (hook())
        return hook()(parent, title, start);
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

}  // namespace folderchooser
