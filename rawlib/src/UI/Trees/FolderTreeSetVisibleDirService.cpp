// Alone in its file: tests watch it themselves.
#include "CommandServices.h"
#include "DirectoryView.h"

void CommandServices::setVisibleDir(QWidget* view, const QString& path)
{
    if (auto* tree = qobject_cast<DirectoryView*>(view))
        tree->setVisibleDir(path);
}
