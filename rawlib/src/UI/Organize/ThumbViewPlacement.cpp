// Items for the positions on and near the screen, their stack frames, the loaders' visibility
// maps, pending selections, and the animation from one layout to the next.
#include "Commands/Commander.h"
#include "Asset/MemoryManager.h"
#include "Commands/SelectionCommand.h"
#include "UI/Organize/StackItem.h"
#include "Browse/ThumbFilter.h"
#include "Browse/ThumbLoaders.h"
#include "UI/Organize/ThumbView.h"
#include "Asset/VersionAllocator.h"

#include <QSet>

// Keeps thumbnail items and stack frames in step with the layout, creating them near the viewport
// and discarding them farther away. A layout change enters through animateItems, which either
// places items directly or builds tweeners that the time line steps; animationComplete then cleans
// up and places the final result. Placement runs as a first pass over the visible area and a
// followup pass over the larger preload area. m_items, guarded by m_itemLock in the placing and
// animating code, is the shared record of which thumbnails exist.
void ThumbView::placeItems(bool followup)
{
    QMutexLocker lock(&m_itemLock);
    // While an emptied layout fades out, placement is refused; animationComplete drops the flag
    // and then places items itself.
    if (m_clearing)
        return;
    const int n = m_positions.size();
    const QSizeF t = templateSize();
    const double cw = t.width() + 2 * m_margin, ch = t.height() + 2 * m_margin;
    // Finds the first and last index touched by a rectangle. In the grid, with cells of 110 by
    // 110, a margin of 5 and 4 columns, a rectangle at (5, 225) sized 430 by 200 gives column 0,
    // row 2 for the first (index 8) and column 3, row 3 for the last (index 15). Results may lie
    // outside the list, so the callers' values are clamped below.
    auto range = [&](const QRectF& R, int& first, int& last) {
        if (m_mode == HorizontalStrip || m_mode == VerticalStrip) {
            first = indexAtPoint(R.topLeft());
            last = indexAtPoint(QPointF(R.x() + R.width(), R.y() + R.height()));
        } else {
            first = int((R.x() - m_margin) / cw) + int((R.y() - m_margin) / ch) * int(m_columns);
            last = int((R.x() + R.width() - m_margin) / cw) + int((R.y() + R.height() - m_margin) / ch) * int(m_columns);
        }
    };
    int vFirst, vLast, pFirst, pLast;
    range(m_visibleRect, vFirst, vLast);
    range(m_preloadRect, pFirst, pLast);
    int start = std::max(followup ? pFirst : vFirst, 0);
    // A start beyond the end, as after the list has shrunk, falls back to 0. With no positions the
    // end is -1 and the loop does not run.
    if (start >= n)
        start = 0;
    const int end = std::min(followup ? pLast : vLast, n - 1);
    const int keepFirst = std::max(pFirst, 0), keepLast = std::min(pLast, n - 1);
    const QVector<FilterEntry>* entries = m_filter ? m_filter->entries : nullptr;
    for (int i = start; i <= end && entries; ++i) {
        // A negative position marks a slot with no filter entry behind it.
        if (m_positions[i] < 0)
            continue;
        const FilterEntry& e = entries->at(m_positions[i]);
        if (e.kind != 1)
            continue;
        ThumbItem* item = addToScene(m_hids[i]);
        item->setPos(rectOfIndex(i).topLeft());
        // Earlier thumbnails get the higher value and so draw above later ones where they overlap.
        item->setZValue(1000000 - i);
        // The count belongs to the stack's top thumbnail alone. The others are reset to 0 because
        // items are reused and may have been the top before.
        if (m_filter->isAStack(e.parentId) && m_stackTopHid.value(e.parentId) == m_hids[i])
            item->setStackCount(unsigned(m_filter->stackCount(e.parentId)));
        else
            item->setStackCount(0);
        item->setVisible(true);
    }
    // Discarding is skipped while the time line runs, since the tweeners hold raw pointers to
    // items. The limits come from the preload area even in the first pass, so thumbnails just off
    // screen survive a small scroll.
    if (!followup && m_timeLine.state() != QTimeLine::Running) {
        for (auto it = m_items.begin(); it != m_items.end();) {
            const int p = m_indexOfHid.value(it.key(), -1);
            if (p < 0 || p < keepFirst || p > keepLast) {
                ThumbItem* item = it.value();
                it = m_items.erase(it);
                delete item;
            } else {
                ++it;
            }
        }
    }
    updateStackItems();
    // The followup pass must not start this timer, or it would keep itself going.
    if (!followup)
        m_followupTimer.start(100);
    updateSceneRect();
    m_controller.setSize(QSize(m_thumbSize, m_thumbSize));
    // Thumbnails that exist but lie outside the visible rectangle are entered as false, so the
    // loaders can tell preloaded from visible ones.
    QMap<HID, bool> visible;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
        visible.insert(it.key(), rectOf(it.key()).intersects(m_visibleRect));
    if (!m_dataAsset.isNull()) {
        m_dataAsset->onScreen = visible;
        m_thumbAsset->onScreen = visible;
    }
    // The maps are handed over under the lock, and the loaders are restarted once it is released.
    lock.unlock();
    if (!m_dataAsset.isNull()) {
        m_dataAsset->restart();
        m_thumbAsset->restart();
    }
    if (!m_watcherTimer.isActive())
        m_watcherTimer.start(1000);
}

// Returns the existing item for a hid or creates one. Both callers hold m_itemLock, because this
// may insert into m_items. The priority falls with the index: index 0 gets 160000 and index 25
// gets 159975.
ThumbItem* ThumbView::addToScene(HID hid)
{
    m_zoomAnchor = -1;
    const int index = m_indexOfHid.value(hid, 0);
    if (ThumbItem* item = m_items.value(hid)) {
        item->setBasePriority(160000 - index);
        return item;
    }
    AssetPtr<VersionAsset> version;
    if (m_filter && m_filter->entries && m_positions.value(index, -1) >= 0) {
        const FilterEntry& e = m_filter->entries->at(m_positions[index]);
        if (auto* allocator = dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version"))))
            version = AssetPtr<VersionAsset>(AssetRef(allocator->findAsset(e.id)));
    }
    auto* item = new ThumbItem(&m_controller, hid);
    item->setBasePriority(160000 - index);
    item->setVersion(version);
    m_items.insert(hid, item);
    // Selection changes reach items that already exist, so a new one must pick up its selected and
    // hot state here.
    if (selected(hid)) {
        item->setSelected(true);
        item->setHot(m_selection.hotness().hid == hid);
    }
    m_scene.addItem(item);
    return item;
}

bool ThumbView::selected(HID hid) const
{
    for (const SelectionRecord& r : m_selection.selectedRecords())
        if (r.hid == hid)
            return true;
    return false;
}

StackItem* ThumbView::addStackToScene(DbID stack)
{
    if (StackItem* frame = m_stackItems.value(stack))
        return frame;
    auto* frame = new StackItem(this, stack);
    m_stackItems.insert(stack, frame);
    m_scene.addItem(frame);
    frame->m_expanded = m_filter && m_filter->stackIsOpen(stack);
    return frame;
}

void ThumbView::updateStackItems()
{
    // Order matters here. Frames are created for stacks that have a thumbnail, then refreshed,
    // then linked to their thumbnails, and the unneeded ones are deleted last, when no item in
    // m_items refers to them any more. It takes no lock itself, since placeItems calls it with
    // m_itemLock held.
    QSet<DbID> needed;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
        if (m_stackOfHid.contains(it.key()))
            needed.insert(m_stackOfHid.value(it.key()));
    for (const DbID& s : qAsConst(needed))
        addStackToScene(s);
    for (const DbID& s : m_stackMembers.uniqueKeys())
        if (StackItem* frame = m_stackItems.value(s)) {
            frame->m_expanded = m_filter && m_filter->stackIsOpen(s);
            frame->setHids(m_stackMembers.values(s));
        }
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        auto s = m_stackOfHid.constFind(it.key());
        // A thumbnail outside any stack gets null, which clears a link left from an earlier
        // layout.
        it.value()->setStackItem(s == m_stackOfHid.constEnd() ? nullptr : m_stackItems.value(s.value()), false);
    }
    for (auto it = m_stackItems.begin(); it != m_stackItems.end();) {
        if (!needed.contains(it.key())) {
            delete it.value();
            it = m_stackItems.erase(it);
        } else {
            ++it;
        }
    }
    m_zoomAnchor = -1;
}

void ThumbView::deselectAll()
{
    // Iterates over its own copy, since removing items changes the working list. The caller must
    // first point m_workingSelection at the current command's list.
    const QList<SelectionRecord> records = m_workingSelection->selectedRecords();
    for (const SelectionRecord& r : records)
        m_workingSelection->removeItem(r.hid);
}

void ThumbView::selectHid(HID hid)
{
    const FilterEntry& e = entryOf(hid);
    m_workingSelection->addItem(SelectionRecord(hid, e.parentId, e.id));
    m_workingSelection->setVisible(hid, true);
}

void ThumbView::selectSpecialVersions()
{
    if (m_specialVersions.isEmpty() || m_hids.isEmpty())
        return;
    bool any = false;
    for (const HID& h : qAsConst(m_specialVersions))
        any = any || m_indexOfHid.contains(h);
    // Returning without clearing keeps the request pending, so a later completed animation can try
    // again once one of the versions is in the layout.
    if (!any)
        return;
    auto* command = new SelectionCommand(m_selection);
    command->setText(tr("Select version"));
    m_workingSelection = command->workingList();
    deselectAll();
    int picked = 0;
    // Walks in layout order, so the last touched item ends as the pick farthest down. If three are
    // pending and two are in the layout, the loop runs to the end, picks two, and the third is
    // dropped by the clear below.
    for (int i = 0; i < m_hids.size() && picked < m_specialVersions.size(); ++i) {
        if (!m_specialVersions.contains(m_hids[i]))
            continue;
        const FilterEntry& e = entryOf(m_hids[i]);
        m_workingSelection->addItem(SelectionRecord(m_hids[i], e.parentId, e.id));
        m_workingSelection->setVisible(m_hids[i], true);
        m_workingSelection->setLastTouched(m_hids[i]);
        ++picked;
    }
    // An already set hot version takes precedence over the pending one.
    if (m_specialHot.isValid() && Commander::instance()->hotVersion.isNull()) {
        const int i = m_hids.indexOf(m_specialHot);
        if (i >= 0) {
            m_workingSelection->setHot(m_specialHot, true);
            m_workingSelection->setLastTouched(m_specialHot);
        }
    }
    m_ensureLastTouched = true;
    command->finalize();
    Commander::instance()->push(command);
    m_specialVersions.clear();
    m_specialHot = HID();
}

// ---- animation ----

void ThumbView::animateItems()
{
    if (m_container.isNull() || m_clearing)
        return;
    if (!m_animate) {
        placeItems(false);
        return;
    }
    // The running animation is brought to its end first, so its tweeners and leaving items are
    // gone before new ones are made. Passing true skips the placement, which this method is about
    // to do itself.
    if (m_timeLine.state() == QTimeLine::Running) {
        m_timeLine.stop();
        animationComplete(true);
    }
    QSet<HID> changed;
    // Compares the layouts slot by slot. Going from A, B, C to A, C, slot 1 differs and adds B and
    // C, while slot 2 adds C again, which the set absorbs. Slots outside the preload area are
    // ignored.
    const int longest = std::max(m_prevHids.size(), m_hids.size());
    for (int i = 0; i < longest; ++i) {
        const HID before = i < m_prevHids.size() ? m_prevHids[i] : HID();
        const HID now = i < m_hids.size() ? m_hids[i] : HID();
        if (before != now && rectOfIndex(i).intersects(m_preloadRect)) {
            if (before.isValid())
                changed.insert(before);
            if (now.isValid())
                changed.insert(now);
        }
    }
    if (changed.isEmpty()) {
        placeItems(false);
        return;
    }
    QList<HID> ordered = changed.values();
    std::sort(ordered.begin(), ordered.end());
    {
        QMutexLocker lock(&m_itemLock);
        for (const HID& hid : qAsConst(ordered)) {
            const bool now = m_indexOfHid.contains(hid), before = m_prevIndexOfHid.contains(hid);
            // Present in both layouts: the item slides. One that had no item yet starts from its
            // old position, while an existing one starts from wherever it is now.
            if (now && before) {
                const bool had = m_items.contains(hid);
                ThumbItem* item = addToScene(hid);
                if (!had) {
                    item->setPos(prevPositionOf(hid));
                    item->setAlpha(1.0);
                    item->setVisible(true);
                }
                m_tweeners << new ThumbAnimationTweener(item, item->pos(), positionOf(hid), 1.0, 1.0);
            } else if (now) {
                const DbID parent = entryOf(hid).parentId;
                // A newcomer fades in from the old first cell of its stack, so an opening stack
                // spreads out from there. Without such a cell it fades in on the spot.
                const QPointF from = m_prevStackFirstIndex.contains(parent)
                                         ? prevRectOfIndex(m_prevStackFirstIndex.value(parent)).topLeft()
                                         : positionOf(hid);
                ThumbItem* item = addToScene(hid);
                item->setPos(from);
                item->setAlpha(0.0);
                item->setVisible(true);
                item->setZValue(1000000 - m_indexOfHid.value(hid));
                m_tweeners << new ThumbAnimationTweener(item, from, positionOf(hid), 0.0, 1.0);
            } else {
                ThumbItem* item = m_items.value(hid);
                if (!item)
                    continue;
                // The item stays in m_items until animationComplete deletes it, as its tweener
                // still needs it. If its stack is still laid out, it moves toward the stack's
                // first cell while fading.
                m_leavingItems << item;
                QPointF to = item->pos();
                auto s = m_prevStackOfHid.constFind(hid);
                if (s != m_prevStackOfHid.constEnd() && m_stackFirstIndex.contains(s.value()))
                    to = rectOfIndex(m_stackFirstIndex.value(s.value())).topLeft();
                m_tweeners << new ThumbAnimationTweener(item, item->pos(), to, 1.0, 0.0);
            }
        }
        for (StackItem* frame : qAsConst(m_stackItems))
            frame->hide();
        m_controller.setSize(QSize(m_thumbSize, m_thumbSize));
    }
    if (m_tweeners.isEmpty()) {
        animationComplete(false);
    } else {
        // The shorter run applies when the new layout is empty and the previous one was not.
        // Setting m_clearing then blocks placeItems until the fade ends.
        if (!m_positions.isEmpty() || m_prevPositions.isEmpty()) {
            m_timeLine.setDuration(500);
        } else {
            m_timeLine.setDuration(250);
            m_clearing = true;
        }
        m_timeLine.setCurrentTime(0);
        m_timeLine.start();
    }
    if (!m_dataAsset.isNull()) {
        m_dataAsset->restart();
        m_thumbAsset->restart();
    }
    if (!m_watcherTimer.isActive())
        m_watcherTimer.start(1000);
}

void ThumbView::setStep(qreal step)
{
    for (ThumbAnimationTweener* t : qAsConst(m_tweeners))
        t->setStep(step);
}

void ThumbView::animationComplete(bool restarting)
{
    // Moves the tweeners to their final step, then deletes them before the items they point to.
    setStep(1.0);
    qDeleteAll(m_tweeners);
    m_tweeners.clear();
    {
        QMutexLocker lock(&m_itemLock);
        for (ThumbItem* item : qAsConst(m_leavingItems)) {
            // The map entry is removed only if it still names this very item, so a newer item
            // under the same hid keeps its place.
            if (m_items.value(item->hid()) == item)
                m_items.remove(item->hid());
            delete item;
        }
        m_leavingItems.clear();
    }
    updateStackItems();
    for (StackItem* frame : qAsConst(m_stackItems))
        frame->show();
    // The flag must fall before placeItems below, which returns at once while it is set. Position
    // changes held back during the animation are applied here.
    if (m_clearing || m_reassignPending) {
        m_clearing = false;
        if (m_reassignPending) {
            m_reassignPending = false;
            assignPositions();
            updateSceneRect();
        }
        m_reassignPending = false;
    }
    if (!restarting) {
        placeItems(false);
        selectSpecialVersions();
    }
}
