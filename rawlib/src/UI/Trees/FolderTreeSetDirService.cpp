// Alone in its file: tests watch it themselves.
#include "Commands/CommandServices.h"
#include "UI/Trees/DirectoryView.h"

void CommandServices::setDir(QWidget* view, const QString& path)
{
    if (auto* tree = qobject_cast<DirectoryView*>(view))
        tree->setDir(path);
}
