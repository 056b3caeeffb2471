// Clicks, ranges, the hot and last touched items, the selection slots and the key table: every
// change is one undoable selection command built against the view's own selection.
#include "Commands/Commander.h"
#include "UI/Viewer/MultiImageView.h"
#include "Commands/SelectionCommand.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/ThumbViewPrivate.h"
#include "lmv/BoundedSetting.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSettings>

// Turns clicks and navigation keys into selection commands. A mouse release reaches activateThumb
// through the scene, while keys reach it mostly through moveTo, and the next and previous calls
// take the key path with a made-up press. A command starts from m_selection, has its working list
// edited, is finalized and then goes to the Commander. The helpers selectHid and deselectAll edit
// whatever m_workingSelection points at, so it must be set to the new command's list before they
// run.
ThumbScene::ThumbScene(ThumbView* view) : QGraphicsScene(view), m_view(view) {}

void ThumbScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    // Items get the event first, and one they accept goes no further.
    QGraphicsScene::mouseReleaseEvent(e);
    if (e->isAccepted())
        return;
    QGraphicsItem* top = ::itemAt(this, e->scenePos());
    // Whatever is hit other than a thumbnail, including nothing at all, counts as a click on the
    // background and passes a null hid, which clears the selection.
    if (top && top->type() == ThumbItem::Type)
        m_view->activateThumb(static_cast<ThumbItem*>(top)->hid(), e->modifiers());
    else
        m_view->activateThumb(HID(), e->modifiers());
}

void ThumbView::activateThumb(HID hid, Qt::KeyboardModifiers modifiers)
{
    m_zoomAnchor = -1;
    auto* command = new SelectionCommand(m_selection);
    command->setText(tr("Selection"));
    m_workingSelection = command->workingList();
    if (hid.isNull()) {
        deselectAll();
        m_workingSelection->setLastTouched(HID());
    } else {
        // This reads the view's own selection, as it was before the click, while the lambda below
        // reads the working list and so sees edits made during this call.
        const bool wasSelected = selected(hid);
        const bool shift = modifiers & Qt::ShiftModifier, command_ = modifiers & Qt::ControlModifier;
        const HID last = m_workingSelection->lastTouched();
        auto holds = [this](HID h) {
            for (const SelectionRecord& r : m_workingSelection->selectedRecords())
                if (r.hid == h)
                    return true;
            return false;
        };
        // A range needs a last touched item that is still in the layout; otherwise Shift is
        // ignored and the click is handled by the branches below. With the last touched at 7 and a
        // click at 3, slots 3 to 7 are taken, empty ones skipped. Holding Control as well on an
        // already selected thumbnail removes that range instead of adding it.
        if (shift && last.isValid() && m_indexOfHid.contains(last)) {
            const int a = m_indexOfHid.value(last), b = m_indexOfHid.value(hid, 0);
            const int lo = std::min(a, b), hi = std::max(a, b);
            if (command_ && wasSelected) {
                for (int i = lo; i <= hi && i < m_hids.size(); ++i)
                    if (m_hids[i].isValid() && holds(m_hids[i]))
                        m_workingSelection->removeItem(m_hids[i]);
            } else {
                for (int i = lo; i <= hi && i < m_hids.size(); ++i)
                    if (m_hids[i].isValid() && !holds(m_hids[i]))
                        selectHid(m_hids[i]);
                m_workingSelection->setHot(hid, true);
            }
        } else if (command_) {
            if (wasSelected) {
                m_workingSelection->removeItem(hid);
            } else {
                selectHid(hid);
                m_workingSelection->setHot(hid, true);
            }
        } else {
            // A plain click on an already selected thumbnail keeps the rest of the selection and
            // just moves the hot mark. On an unselected one it replaces the selection.
            if (!wasSelected)
                deselectAll();
            if (!holds(hid))
                selectHid(hid);
            m_workingSelection->setHot(hid, true);
        }
        m_workingSelection->setLastTouched(hid);
        const QMargins margins = ensureMargins();
        ensureVisible(rectOf(hid), margins.left(), margins.top());
    }
    // When finalize returns false the command is not pushed, so it has to be deleted here.
    if (command->finalize())
        Commander::instance()->push(command);
    else
        delete command;
}

// Selecting replaces the whole selection with this one thumbnail; deselecting takes out just this
// one. It works on a local list and leaves both m_workingSelection and the last touched item
// alone.
void ThumbView::thumbSelected(HID hid, bool select)
{
    m_zoomAnchor = -1;
    auto* command = new SelectionCommand(m_selection);
    SelectionList* working = command->workingList();
    if (select) {
        command->setText(tr("Selection"));
        // The explicit copy keeps the loop steady while items are removed from the list it came
        // from.
        for (const SelectionRecord& r : QList<SelectionRecord>(working->selectedRecords()))
            working->removeItem(r.hid);
        const FilterEntry& e = entryOf(hid);
        working->addItem(SelectionRecord(hid, e.parentId, e.id));
        working->setVisible(hid, true);
        working->setHot(hid, true);
    } else {
        command->setText(tr("Deselection"));
        working->removeItem(hid);
    }
    command->finalize();
    Commander::instance()->push(command);
}

void ThumbView::selectAll()
{
    m_zoomAnchor = -1;
    auto* command = new SelectionCommand(m_selection);
    command->setText(tr("Select All"));
    m_workingSelection = command->workingList();
    // Held hids are gathered in a set so that each slot costs one lookup and not a scan of the
    // selection. Items already selected keep their records.
    QSet<HID> held;
    for (const SelectionRecord& r : m_workingSelection->selectedRecords())
        held.insert(r.hid);
    for (const HID& h : qAsConst(m_hids))
        if (h.isValid() && !held.contains(h))
            selectHid(h);
    // With no last touched item, a following Shift click has no anchor and acts as a plain click.
    m_workingSelection->setLastTouched(HID());
    if (Commander::instance()->hotVersion.isNull() && !m_hids.isEmpty())
        m_workingSelection->setHot(m_hids[0], true);
    command->finalize();
    Commander::instance()->push(command);
}

void ThumbView::selectNone()
{
    m_zoomAnchor = -1;
    auto* command = new SelectionCommand(m_selection);
    command->setText(tr("Selection"));
    m_workingSelection = command->workingList();
    deselectAll();
    // Forgets the range anchor too, so a later Shift click does not extend from a thumbnail that
    // is no longer selected.
    m_workingSelection->setLastTouched(HID());
    command->finalize();
    Commander::instance()->push(command);
}

void ThumbView::selectNext()
{
    // Goes through keyPressEvent so that stepping follows the same rules as the keyboard. Without
    // modifiers the step never extends a range.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), false, 1);
    keyPressEvent(&e);
    setFocus(Qt::OtherFocusReason);
}

void ThumbView::selectPrevious()
{
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), false, 1);
    keyPressEvent(&e);
    setFocus(Qt::OtherFocusReason);
}

void ThumbView::handleSelectionChange(QList<SelectionRecord>& added, QList<SelectionRecord>& removed,
                                      QList<SelectionRecord>& changed)
{
    m_zoomAnchor = -1;
    // Thumbnails without an item are skipped; addToScene gives them their state when they are
    // created.
    for (const SelectionRecord& r : added)
        if (ThumbItem* item = m_items.value(r.hid)) {
            item->setSelected(true);
            item->setHot(r.isHot());
        }
    for (const SelectionRecord& r : removed)
        if (ThumbItem* item = m_items.value(r.hid)) {
            item->setSelected(false);
            // The hot mark is cleared along with the selection, or a removed thumbnail would go on
            // showing it.
            item->setHot(false);
        }
    for (const SelectionRecord& r : changed)
        if (ThumbItem* item = m_items.value(r.hid))
            item->setHot(r.isHot());
}

void ThumbView::moveTo(int g, int d, int start, Qt::KeyboardModifiers mods)
{
    const int n = m_hids.size();
    // Steps over empty slots in direction d. If slot 6 is empty, a target of 6 becomes 7 with d at
    // 1 and 5 with d at -1. A target that leaves the list, or ends at the starting slot, does
    // nothing.
    while (g > 0 && g < n && m_hids[g].isNull())
        g += d;
    if (g < 0 || g >= n || g == start)
        return;
    activateThumb(m_hids[g], mods);
    const QMargins margins = ensureMargins();
    ensureVisible(rectOfIndex(g), margins.left(), margins.top());
}

void ThumbView::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (key != Qt::Key_Home && key != Qt::Key_End && key != Qt::Key_Left && key != Qt::Key_Up && key != Qt::Key_Right
        && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown) {
        QGraphicsView::keyPressEvent(e);
        return;
    }
    // A visible view scrolls on Home, End and the page keys, while a hidden one moves the
    // selection. Hidden, it also drops the modifiers, so each press acts as a plain click.
    const bool visible = testAttribute(Qt::WA_WState_Visible);
    const Qt::KeyboardModifiers mods = visible ? e->modifiers() : Qt::NoModifier;
    QScrollBar* bar = m_mode == HorizontalStrip ? horizontalScrollBar() : verticalScrollBar();
    const HID hot = m_selection.hotness().hid;
    const bool positioned = hot.isValid() && m_indexOfHid.contains(hot);
    const int p = positioned ? m_indexOfHid.value(hot) : -1;
    const int n = m_hids.size();
    const QSettings* s = thumbview::settings();
    // Used by the page keys of a hidden view. With 10 lines, Page Up from index 25 goes to 15 and
    // from 4 goes to 0; Page Down from 25 in a list of 30 stops at 29.
    const int lines = s ? lmv::readWhole(*s, QStringLiteral("/Preferences/General/ScrollLines"), 10, 1, 1000) : 10;
    const int start = positioned ? p : 0;
    switch (key) {
    case Qt::Key_Home:
        if (visible)
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        else
            moveTo(0, 1, start, mods);
        break;
    case Qt::Key_End:
        if (visible)
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
        else
            moveTo(n - 1, -1, start, mods);
        break;
    case Qt::Key_PageUp:
        if (visible)
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        else if (positioned && p - lines >= 0)
            moveTo(p - lines, 1, start, mods);
        else
            moveTo(0, 1, start, mods);
        break;
    case Qt::Key_PageDown:
        if (visible)
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        else if (positioned)
            moveTo(std::min(n - 1, p + lines), -1, start, mods);
        else
            moveTo(n - 1, -1, start, mods);
        break;
    default: {
        const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
        // Up and Down move by a whole row in a visible view that is not a horizontal strip. With 5
        // columns and the hot item at 12, Down goes to 17, Up to 7 and Left to 11. Otherwise all
        // four arrows move by one.
        const bool byRow = visible && m_mode != HorizontalStrip && (key == Qt::Key_Up || key == Qt::Key_Down);
        if (hot.isNull()) {
            if (n > 0) {
                const int g = back ? 0 : n - 1;
                activateThumb(m_hids[g], mods);
                const QMargins margins = ensureMargins();
                ensureVisible(rectOfIndex(g), margins.left(), margins.top());
            }
        } else if (positioned) {
            const int step = byRow ? int(m_columns) : 1;
            moveTo(back ? p - step : p + step, back ? -1 : 1, p, mods);
        }
        break;
    }
    }
    m_zoomAnchor = -1;
}
