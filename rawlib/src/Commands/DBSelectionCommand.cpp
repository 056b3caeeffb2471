#include "Commands/DBSelectionCommand.h"

#include "Asset/ContainerViewServices.h"

DBSelectionCommand::DBSelectionCommand(const SelectionList& list, const QItemSelection& before,
                                       const QItemSelection& after, DBView* view)
    : SelectionCommand(list), m_tree(view), m_treeAlive(view ? ContainerViewServices::widget(view) : nullptr)
{
    m_before = idsOf(before);
    m_after = idsOf(after);
}

QList<DbID> DBSelectionCommand::idsOf(const QItemSelection& selection) const
{
    // A row without container asset is kept as a zero id, which no restore finds.
    DBView* view = tree();
    return view ? ContainerViewServices::containerIds(view, selection) : QList<DbID>();
}

void DBSelectionCommand::restore(const QList<DbID>& ids)
{
    if (DBView* view = tree())
        ContainerViewServices::selectContainers(view, ids);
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
