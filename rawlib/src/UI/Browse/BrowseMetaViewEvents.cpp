// The view's size, events and the lists it hands to the panel and the controller.
#include "UI/Browse/BrowseMetaView.h"

#include "UI/Browse/BrowseDisplayDelegate.h"
#include "MetaBrowser/MetaDataModel.h"

#include <QMouseEvent>
#include <QScrollBar>

BrowseMetaView::~BrowseMetaView()
{
    // The delegate was made without a parent object.
    delete dynamic_cast<BrowseDisplayDelegate*>(itemDelegate());
}

// Adds up the row heights that indexBelow walks through, so rows inside collapsed nodes don't
// count. Without a root index three more rows are added: five visible rows of 20 pixels give 3 *
// 20 + 5 * 20 = 160. An empty model has no first index and gives 0.
QSize BrowseMetaView::sizeHint() const
{
    const int width = QAbstractScrollArea::sizeHint().width();
    if (!model())
        return QSize(width, 0);
    QModelIndex index;
    int height = 0;
    if (!rootIndex().isValid()) {
        index = model()->index(0, 0);
        if (index.isValid())
            height = 3 * rowHeight(index);
    } else {
        index = rootIndex();
    }
    for (; index.isValid(); index = indexBelow(index))
        height += rowHeight(index);
    return QSize(width, height);
}

void BrowseMetaView::setModel(QAbstractItemModel* m)
{
    QTreeView::setModel(m);
    if (!m)
        return;
    // The string form finds the model's slots by name at run time, since QAbstractItemModel
    // declares neither of them.
    connect(this, SIGNAL(expanded(QModelIndex)), m, SLOT(activateIndex(QModelIndex)));
    connect(this, SIGNAL(collapsed(QModelIndex)), m, SLOT(deactivateIndex(QModelIndex)));
}

void BrowseMetaView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The base class takes in the new rows first; updateGeometry then makes the layout ask for
    // sizeHint again.
    QTreeView::rowsInserted(parent, start, end);
    updateGeometry();
}

void BrowseMetaView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
}

void BrowseMetaView::expanded(const QModelIndex&) { updateGeometry(); }
void BrowseMetaView::collapsed(const QModelIndex&) { updateGeometry(); }

void BrowseMetaView::mousePressEvent(QMouseEvent* event)
{
    // An exact comparison, so Control with Shift doesn't count. The flag must be set before the
    // base class handles the press, because that is where the selection changes and
    // MetaSelectionModel::select reads it.
    if (event->modifiers() == Qt::ControlModifier)
        controlClicked = true;
    QTreeView::mousePressEvent(event);
}

void BrowseMetaView::showEvent(QShowEvent* event)
{
    QPalette p = palette();
    p.setBrush(QPalette::AlternateBase, QBrush(QColor(QStringLiteral("#424242"))));
    setPalette(p);
    QTreeView::showEvent(event);
    updateGeometry();
    if (parentWidget())
        parentWidget()->updateGeometry();
}

void BrowseMetaView::refinementUpdated(QMap<QString, bool> pathsInPlay)
{
    // Raised before the signal and before clearSelection, as clearing runs through
    // MetaSelectionModel::select and so can reach the controller, which reads the flag.
    refinementChanged = true;
    if (auto* delegate = dynamic_cast<BrowseDisplayDelegate*>(itemDelegate())) {
        delegate->pathsInPlay = pathsInPlay;
        // The marked paths are no model data, so no model signal would repaint the rows.
        viewport()->update();
    }
    Q_EMIT containerSelectionChanged(this, true);
    clearSelection();
}

QStringList BrowseMetaView::refinementDisplayStringList()
{
    QStringList names;
    if (!selectionModel())
        return names;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (auto* item = static_cast<BrowseItem*>(index.internalPointer()))
            names << item->FullDisplayName();
    return names;
}

QStringList BrowseMetaView::pathString()
{
    QStringList paths;
    if (!selectionModel())
        return paths;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (auto* item = static_cast<BrowseItem*>(index.internalPointer()))
            paths << item->fullPath();
    return paths;
}
