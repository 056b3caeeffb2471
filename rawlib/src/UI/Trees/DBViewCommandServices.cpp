// What the commander asks of the catalogue tree: whether a view is it, its chosen folders, and
// opening it at a folder.
#include "Commands/CommandServices.h"
#include "UI/Trees/DBView.h"

namespace CommandServices {
bool isCatalogueTree(QWidget* view) { return qobject_cast<DBView*>(view) != nullptr; }

QList<DbID> selectedContainerIds(QWidget* view)
{
    DBView* tree = qobject_cast<DBView*>(view);
    return tree ? tree->selectedContainerIds() : QList<DbID>();
}

void openToID(QWidget* view, DbID id, int mode)
{
    if (DBView* tree = qobject_cast<DBView*>(view))
        tree->openToID(id, mode);
}
} // namespace CommandServices
