/*
 * Turns a press on an already selected row into a deselection; the state is read before the base
 * handler selects the row.
 */
#include "DeselectableTreeView.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

void DeselectableTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->localPos().toPoint());
    const bool wasSelected = selectionModel() && selectionModel()->isSelected(index);
    QTreeView::mousePressEvent(event);
    if (wasSelected)
        selectionModel()->select(index, QItemSelectionModel::Deselect);
}
