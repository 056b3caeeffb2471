#pragma once
// The catalogue tree view. Only what the browsing commands and the container selection
// controller call is declared so far; the view itself comes with the catalogue tree.

#include "DbID.h"

#include <QItemSelection>
#include <QList>
#include <QTreeView>

class ContainerSelectionController;

class DBView : public QTreeView
{
public:
    DBView(QWidget* parent, const char* name);

    // The container ids of the selected folders (zero for a row without container).
    QList<DbID> selectedContainerIds();
    // Selects the given proxy indexes without the view's usual reactions.
    void forceSelection(const QItemSelection& selection);
    bool isRecursive();
    void setRecursive(bool on);

    ContainerSelectionController* controller = nullptr;
    bool recursive = false;
};
