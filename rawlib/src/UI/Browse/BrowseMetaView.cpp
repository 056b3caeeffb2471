// The view's set-up and the selection that undo and redo put back.
#include "UI/Browse/BrowseMetaView.h"

#include "UI/Browse/BrowseDisplayDelegate.h"

#include <QHeaderView>

BrowseMetaView::BrowseMetaView(QWidget* parent, const char* name) : QTreeView(parent)
{
    header()->hide();
    setObjectName(QLatin1String(name));
    setAnimated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemsExpandable(true);
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    header()->setStretchLastSection(false);
    setColumnHidden(1, true);
    // setItemDelegate takes no ownership, so the destructor deletes this object.
    setItemDelegate(new BrowseDisplayDelegate(this));
    connect(this, &QTreeView::expanded, this, &BrowseMetaView::expanded);
    connect(this, &QTreeView::collapsed, this, &BrowseMetaView::collapsed);
}

void BrowseMetaView::forceSelection(const QItemSelection& selection)
{
    // Any other selection model, or none, leaves the selection untouched.
    auto* model = qobject_cast<MetaSelectionModel*>(selectionModel());
    if (!model)
        return;
    // One ClearAndSelect replaces the old selection in a single change, so the controller's hooks
    // run once at most.
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without touching the selection just made; an empty
    // selection has no first range to take it from.
    if (!selection.isEmpty())
        model->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}
