// Alone in its file: tests give their own folder.
#include "Commands/CommandServices.h"
#include "UI/Trees/DirectoryView.h"

QString CommandServices::lastDir(QWidget* view)
{
    auto* tree = qobject_cast<DirectoryView*>(view);
    return tree ? tree->getLastDir() : QString();
}
