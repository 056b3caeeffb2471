#pragma once
// A change of the folders selected in the catalogue tree as one undoable step, with the
// thumbnail selection. Folders are kept by container id, not by row, so the step still holds
// after the tree was rebuilt or sorted again.

#include "Catalogue/DbID.h"
#include "Commands/SelectionCommand.h"

#include <QItemSelection>
#include <QList>
#include <QPointer>
#include <QWidget>

class DBView;

class DBSelectionCommand : public SelectionCommand
{
public:
    // `before` and `after` are selections of the view's proxy model.
    DBSelectionCommand(const SelectionList& list, const QItemSelection& before, const QItemSelection& after,
                       DBView* view);

    bool undo() override;
    bool redo() override;

    const QList<DbID>& idsBefore() const { return m_before; }
    const QList<DbID>& idsAfter() const { return m_after; }

private:
    QList<DbID> idsOf(const QItemSelection& selection) const;
    void restore(const QList<DbID>& ids);

    // The tree while it lives (the guard follows the same widget).
    DBView* tree() const { return m_treeAlive ? m_tree : nullptr; }

    bool m_firstRedo = true;
    DBView* m_tree;
    QPointer<QWidget> m_treeAlive;
    QList<DbID> m_before;
    QList<DbID> m_after;
};
