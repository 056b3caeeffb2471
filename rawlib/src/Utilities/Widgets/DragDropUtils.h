#pragma once
// Files dragged in from outside the program, and the dock title bar swap.

#include <QStringList>

class QDockWidget;
class QDragEnterEvent;
class QDropEvent;
class QWidget;

namespace DragDropUtils {
class ExternalFile
{
public:
    static void dragEnterEvent(QDragEnterEvent* event);
    static void dropEvent(QDropEvent* event);
};
// Opens the dropped files by their kind, through a file opener that adds to "Opened Files".
void openFiles(const QStringList& paths);
}

namespace Utilities {
void replaceTitleBarWidget(QDockWidget& dock, QWidget* widget);
}
