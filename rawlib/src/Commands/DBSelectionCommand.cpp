#include "Commands/DBSelectionCommand.h"

#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"

#include <QAbstractProxyModel>

DBSelectionCommand::DBSelectionCommand(const SelectionList& list, const QItemSelection& before,
                                       const QItemSelection& after, DBView* view)
    : SelectionCommand(list), m_view(view)
{
    m_before = idsOf(before);
    m_after = idsOf(after);
}

QList<DbID> DBSelectionCommand::idsOf(const QItemSelection& selection) const
{
    QList<DbID> ids;
    auto* proxy = m_view ? qobject_cast<QAbstractProxyModel*>(m_view->model()) : nullptr;
    if (!proxy)
        return ids;
    for (const QModelIndex& index : selection.indexes()) {
        const QModelIndex source = proxy->mapToSource(index);
        const auto* item = static_cast<const DBItem*>(source.internalPointer());
        // A row without container asset is kept as a zero id, which no restore finds.
        ids.append(item && !item->container.isNull() ? item->container->dbId() : DbID());
    }
    return ids;
}

void DBSelectionCommand::restore(const QList<DbID>& ids)
{
    if (!m_view)
        return;
    auto* proxy = qobject_cast<QAbstractProxyModel*>(m_view->model());
    auto* model = proxy ? dynamic_cast<DBModel*>(proxy->sourceModel()) : nullptr;
    QItemSelection selection;
    if (model) {
        for (const DbID& id : ids) {
            const QModelIndex index = proxy->mapFromSource(model->findID(id, QModelIndex()));
            if (index.isValid())
                selection.select(index, index);
        }
    }
    m_view->forceSelection(selection);
}

bool DBSelectionCommand::redo()
{
    if (m_firstRedo) {
        // The tree already shows the new selection.
        m_firstRedo = false;
        SelectionCommand::redo();
        return true;
    }
    restore(m_after);
    SelectionCommand::redo();
    return true;
}

bool DBSelectionCommand::undo()
{
    restore(m_before);
    SelectionCommand::undo();
    return true;
}
