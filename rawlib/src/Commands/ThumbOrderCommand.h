#pragma once
// Thumbnails dropped at a position of the thumbnail view: the dragged rows move into the
// browsed container, a stack left with one image or none is dissolved, and the container's
// user order is renumbered from the drop position; with renumbering into a folder the view's
// sort switches to "Custom".

#include "Commands/BUndoData.h"
#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"

#include <QList>

class SelectionList;

class ThumbOrderCommand : public BCommand
{
public:
    // The sort field that orders by user order.
    static const int kCustomSort = 5;

    // target: the container dropped into; order: its items in display order; insertAt: the
    // drop's index in that list; sort: the view's sort field; dragged: the dragged selection;
    // renumber: whether user order is renumbered. Throws the integer 1 on failure, after taking
    // back the moves and dissolved stacks it had made.
    ThumbOrderCommand(DbID target, QList<HID> order, int insertAt, int sort, const SelectionList& dragged,
                      bool renumber);

    bool undo() override;
    bool redo() override;
    virtual bool doWork(bool) { return true; }

    const BUndoData& record() const { return m_undo; }
    int sortBefore() const { return m_sortBefore; }
    int sortAfter() const { return m_sortAfter; }

private:
    void showSort(int sort);

    int m_sortBefore;
    int m_sortAfter;
    DbID m_target;
    bool m_userOrder = false;
    BUndoData m_undo;
};
