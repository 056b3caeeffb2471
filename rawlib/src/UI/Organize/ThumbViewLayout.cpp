// The grid's geometry: positions from the list model with stacks kept together, the rectangle
// of every position in the three modes, the strips' position cache, the scene rectangle and
// the view's size constraints.
#include "Asset/ItemSizeTable.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Toolbars/ThumbZoomBar.h"

#include <QApplication>
#include <QScrollBar>
#include <QSet>

namespace {
const FilterEntry& nullEntry()
{
    // One shared default entry, so that entryOf can return a reference even when it finds nothing.
    static const FilterEntry entry;
    return entry;
}
} // namespace

void ThumbView::assignPositions()
{
    // While the view is clearing, the request is only noted in m_reassignPending and the lists
    // stay untouched.
    if (m_clearing) {
        m_reassignPending = true;
        return;
    }
    if (m_container.isNull())
        return;
    // The old lists are kept before the clearing below: prevRectOf needs the former indexes, and
    // updatePositionInfo compares the old hids with the new ones.
    m_prevPositions = m_positions;
    m_prevIndexOfHid = m_indexOfHid;
    m_prevHids = m_hids;
    m_prevStackFirstIndex = m_stackFirstIndex;
    m_prevStackOfHid = m_stackOfHid;
    m_positions.clear();
    m_indexOfHid.clear();
    m_hids.clear();
    m_stackFirstIndex.clear();
    m_stackOfHid.clear();
    m_stackMembers.clear();

    m_prevColumns = m_columns;
    if (m_mode == HorizontalStrip) {
        // The largest quint32 puts every position of the strip into one row.
        m_columns = quint32(-1);
    } else if (m_mode == VerticalStrip) {
        m_columns = 1;
    } else {
        const double pitch = templateSize().width() + 2 * m_margin;
        // Counts the whole cells that fit: a visible width of 1000 and a pitch of 210 give 4. At
        // least one column is kept, because the code below takes positions modulo this number.
        m_columns = pitch > 0 ? quint32(int(m_visibleRect.width() / pitch)) : 1;
        if (m_columns == 0)
            m_columns = 1;
    }
    m_controller.m_layoutMode = m_mode;

    const QVector<FilterEntry>* entries = m_filter ? m_filter->entries : nullptr;
    const DbID own = m_container->initialContainer;
    QSet<DbID> seen;
    int p = 0;
    // Fills one position. m_positions and m_hids run in parallel, the first holding the index into
    // the filter's entries, and m_indexOfHid leads back from hid to position.
    auto take = [&](int j, const HID& hid) {
        m_positions.append(j);
        m_hids.append(hid);
        m_indexOfHid.insert(hid, p);
        ++p;
    };
    const int n = entries ? entries->size() : 0;
    for (int j = 0; j < n; ++j) {
        const FilterEntry& e = entries->at(j);
        if (e.kind != 1)
            continue;
        // Entries directly in the shown container, or whose parent is no stack, take the next
        // position as they come.
        if (e.parentId == own || !m_filter->isAStack(e.parentId)) {
            take(j, e.hid);
            continue;
        }
        const DbID s = e.parentId;
        m_stackMembers.insert(s, e.hid);
        m_stackOfHid.insert(e.hid, s);
        // The first entry met of a stack is its top, so the filter's order decides which thumbnail
        // stands for it.
        if (!seen.contains(s))
            m_stackTopHid.insert(s, e.hid);
        // An open stack that does not fit into the rest of the row starts on the next one. With 4
        // columns, p = 6 and r = 3, c is 2 and 3 + 2 exceeds 4, so two blanks are added and the
        // stack begins at position 8. At c = 0 nothing is added, however long the stack. The
        // strips get no blanks: one column always gives c = 0, and the horizontal strip's row is
        // practically endless.
        if (m_filter->stackIsOpen(s) && !seen.contains(s)) {
            quint32 r = 0;
            for (int k = j; k < n && entries->at(k).parentId == s; ++k)
                ++r;
            const quint32 c = quint32(p) % m_columns;
            if (r + c > m_columns && c != 0)
                for (quint32 g = 0; g < m_columns - c; ++g) {
                    // A blank is -1 with a null HID. Both lists must grow together, or positions
                    // and hids would no longer match.
                    m_positions.append(-1);
                    m_hids.append(HID());
                    ++p;
                }
        }
        // A closed stack shows only its first entry. The others are still recorded as members
        // above.
        if (!m_filter->stackIsOpen(s) && seen.contains(s))
            continue;
        if (!seen.contains(s)) {
            m_stackFirstIndex.insert(s, p);
            seen.insert(s);
        }
        take(j, e.hid);
    }
    // Needs the finished m_hids and the saved m_prevHids, so it cannot run earlier.
    updatePositionInfo();
    animateItems();
    emit thumbPositionsChanged();
}

// Each cell is the template plus a margin on every side. With a 200 by 220 template, margin 5 and
// 4 columns, index 6 is row 1, column 2, at (425, 235). The index is not checked against the list.
QRectF ThumbView::rectOfIndexInGridStrip(int i) const
{
    const QSizeF t = templateSize();
    const quint32 columns = m_columns ? m_columns : 1;
    const quint32 row = quint32(i) / columns, column = quint32(i) % columns;
    return QRectF((t.width() + 2 * m_margin) * column + m_margin, (t.height() + 2 * m_margin) * row + m_margin,
                  t.width(), t.height());
}

// Strip rectangles come from the position cache. A blank or an index outside the list gives an
// empty rectangle.
QRectF ThumbView::calRectOfIndex(int i)
{
    AssetItemPositionInfo info;
    return positionInfoOfIndex(info, i) ? info.rect : QRectF();
}

QRectF ThumbView::rectOfIndex(int i)
{
    if (m_mode == HorizontalStrip || m_mode == VerticalStrip)
        return calRectOfIndex(i);
    return rectOfIndexInGridStrip(i);
}

QRectF ThumbView::prevRectOfIndex(int i)
{
    if (m_mode == HorizontalStrip || m_mode == VerticalStrip)
        return calRectOfIndex(i);
    // In the grid an old index is placed with the old column count but the present template size.
    const QSizeF t = templateSize();
    const quint32 columns = m_prevColumns ? m_prevColumns : 1;
    const quint32 row = quint32(i) / columns, column = quint32(i) % columns;
    return QRectF((t.width() + 2 * m_margin) * column + m_margin, (t.height() + 2 * m_margin) * row + m_margin,
                  t.width(), t.height());
}

QRectF ThumbView::rectOf(HID hid)
{
    auto it = m_indexOfHid.constFind(hid);
    return it == m_indexOfHid.constEnd() ? QRectF() : rectOfIndex(it.value());
}

QRectF ThumbView::prevRectOf(HID hid)
{
    auto it = m_prevIndexOfHid.constFind(hid);
    return it == m_prevIndexOfHid.constEnd() ? QRectF() : prevRectOfIndex(it.value());
}

// Falls back to the default entry for an unknown hid, a blank position or a missing filter. The
// bounds test matters when the entries have shrunk since the positions were assigned.
const FilterEntry& ThumbView::entryOf(HID hid) const
{
    const int p = m_indexOfHid.value(hid, -1);
    if (p < 0 || !m_filter || !m_filter->entries || m_positions[p] < 0 || m_positions[p] >= m_filter->entries->size())
        return nullEntry();
    return m_filter->entries->at(m_positions[p]);
}

// The record of position k placed after its predecessor.
void ThumbView::computeNewPosition(AssetItemPositionInfo& info, int k)
{
    const HID hid = m_hids[k];
    unsigned width = 0, height = 0;
    bool autoRotate = true;
    ItemSizeTable::getItemSize(hid, width, height, autoRotate);
    double scale = 1;
    // The size is worked out from the recorded image dimensions, without needing the thumbnail's
    // image.
    const QSize t = ThumbController::CalculateThumbSize(QSize(int(width), int(height)), QSize(m_thumbSize, m_thumbSize),
                                                        autoRotate, m_mode, scale);
    const int mi = int(m_margin);
    double x = mi, y = mi;
    // Positions chain from one thumbnail to the next. The caller fills the cache in ascending
    // order, so the predecessor is found there at once and this does not recurse far. In a
    // vertical strip with margin 5, a predecessor at y = 5 and 100 high puts this one at y = 115;
    // x stays at the margin.
    if (k > 0) {
        AssetItemPositionInfo prev;
        positionInfoOfIndex(prev, k - 1);
        if (m_mode == VerticalStrip)
            y = int(prev.rect.y() + prev.rect.height() + 2 * m_margin);
        else
            x = int(prev.rect.x() + prev.rect.width() + 2 * m_margin);
    }
    info.imageSize = QSize(int(width), int(height));
    info.rect = QRectF(x, y, t.width(), t.height());
    info.index = k;
    info.mode = m_mode;
    info.thumbSize = m_thumbSize;
    info.autoRotate = autoRotate;
}

// Looks a position up in the cache or builds it. Records are keyed by hid, and one counts only if
// its index equals the position asked for, so a thumbnail that has moved is not served its old
// place.
bool ThumbView::positionInfoOfIndex(AssetItemPositionInfo& info, int i)
{
    if (i < 0 || i >= m_hids.size() || m_hids[i].isNull())
        return false;
    auto hit = m_positionInfo.constFind(m_hids[i]);
    if (hit != m_positionInfo.constEnd() && hit.value().index == i) {
        info = hit.value();
        return true;
    }
    // Walks back to the nearest usable record, or to position 0, and then fills forward, since
    // each rectangle depends on the one before. With a usable record at 3 and a request for 6,
    // positions 4, 5 and 6 are made.
    int k = i;
    while (k > 0) {
        auto it = m_positionInfo.constFind(m_hids[k]);
        if (!m_hids[k].isNull() && it != m_positionInfo.constEnd() && it.value().index == k)
            break;
        --k;
    }
    for (; k <= i; ++k) {
        if (k >= m_hids.size() || m_hids[k].isNull())
            return false;
        auto it = m_positionInfo.find(m_hids[k]);
        if (it != m_positionInfo.end() && it.value().index == k)
            continue;
        if (it != m_positionInfo.end())
            m_positionInfo.erase(it);
        AssetItemPositionInfo made;
        computeNewPosition(made, k);
        m_positionInfo.insert(m_hids[k], made);
    }
    info = m_positionInfo.value(m_hids[i]);
    return true;
}

void ThumbView::updatePositionInfo()
{
    // Only the strips use this cache; grid rectangles follow from the index alone.
    if (m_mode != HorizontalStrip && m_mode != VerticalStrip)
        return;
    // Records stay usable as far as the old and new orders agree. Going from A B C D to A B D
    // gives n = 2: C and D are removed, and D is computed again at its new position when asked
    // for.
    int n = 0;
    while (n < m_hids.size() && n < m_prevHids.size() && m_hids[n] == m_prevHids[n])
        ++n;
    for (int i = n; i < m_prevHids.size(); ++i)
        m_positionInfo.remove(m_prevHids[i]);
    const int mi = int(m_margin);
    for (int i = 0; i < n; ++i) {
        auto it = m_positionInfo.find(m_hids[i]);
        // A gap in the kept part breaks the chain, so the whole cache is dropped and later lookups
        // rebuild it.
        if (it == m_positionInfo.end()) {
            m_positionInfo.clear();
            return;
        }
        if (it.value().mode == m_mode && it.value().thumbSize == m_thumbSize)
            continue;
        // After a change of mode or thumbnail size the rectangle is recomputed from the image size
        // in the record, without asking ItemSizeTable again. Ascending order matters here, because
        // each step reads the predecessor already corrected.
        AssetItemPositionInfo info = it.value();
        double scale = 1;
        const QSize t = ThumbController::CalculateThumbSize(info.imageSize, QSize(m_thumbSize, m_thumbSize),
                                                            info.autoRotate, m_mode, scale);
        double x = mi, y = mi;
        if (i > 0) {
            AssetItemPositionInfo prev;
            positionInfoOfIndex(prev, i - 1);
            if (m_mode == VerticalStrip)
                y = int(prev.rect.y() + prev.rect.height() + 2 * m_margin);
            else
                x = int(prev.rect.x() + prev.rect.width() + 2 * m_margin);
        }
        info.rect = QRectF(x, y, t.width(), t.height());
        info.index = i;
        info.mode = m_mode;
        info.thumbSize = m_thumbSize;
        m_positionInfo.insert(m_hids[i], info);
    }
}

// Corrects a strip's cache once an item's real size turns out to differ from the computed one.
// Only the extent along the strip is adjusted; a mismatch across it leaves the record as it is.
void ThumbView::refreshPositionInfoOfThumbItem(ThumbItem* item)
{
    if (m_mode != HorizontalStrip && m_mode != VerticalStrip)
        return;
    auto it = m_positionInfo.find(item->hid());
    if (it == m_positionInfo.end())
        return;
    const int p = m_indexOfHid.value(item->hid(), 0);
    const QRectF b = item->boundingRect();
    const int rw = int(it.value().rect.width()), rh = int(it.value().rect.height());
    const int bw = int(b.width()), bh = int(b.height());
    if (m_mode == HorizontalStrip && rh != bh)
        return;
    if (m_mode == VerticalStrip && rw != bw)
        return;
    if (rw == bw && rh == bh)
        return;
    const QImage image = item->getImage();
    ItemSizeTable::ItemSize size;
    size.width = quint32(image.width());
    size.height = quint32(image.height());
    size.upright = item->isAutoRotate();
    // The real image size is stored as well, so positions computed later start from it.
    ItemSizeTable::instance()->set(item->hid(), size);
    AssetItemPositionInfo& info = it.value();
    info.imageSize = image.size();
    info.rect = QRectF(info.rect.x(), info.rect.y(), bw, bh);
    info.index = p;
    info.mode = m_mode;
    info.thumbSize = m_thumbSize;
    info.autoRotate = item->isAutoRotate();
    const int mi = int(m_margin);
    // The corner where the next thumbnail belongs, computed with the same rounding as in
    // computeNewPosition so that the comparison below can match exactly.
    QPointF next = m_mode == VerticalStrip ? QPointF(mi, int(info.rect.y() + info.rect.height() + 2 * m_margin))
                                           : QPointF(int(info.rect.x() + info.rect.width() + 2 * m_margin), mi);
    // Moves the following records along. If this item grew from 100 to 140 in height, each later
    // one moves down by 40. The loop stops at the first record that is missing or already in
    // place, as those behind it are then left as they are.
    for (int k = p + 1; k < m_hids.size(); ++k) {
        auto r = m_positionInfo.find(m_hids[k]);
        if (r == m_positionInfo.end() || r.value().rect.topLeft() == next)
            break;
        r.value().rect.moveTopLeft(next);
        r.value().index = k;
        r.value().mode = m_mode;
        r.value().thumbSize = m_thumbSize;
        const QRectF& moved = r.value().rect;
        next = m_mode == VerticalStrip ? QPointF(mi, int(moved.y() + moved.height() + 2 * m_margin))
                                       : QPointF(int(moved.x() + moved.width() + 2 * m_margin), mi);
    }
    // Clearing the flag first keeps a run of corrections from queuing one event each. The posted
    // event belongs to Qt's event queue.
    if (m_placeEventAllowed) {
        m_placeEventAllowed = false;
        QApplication::postEvent(this, new PlaceEvent);
    }
}

int ThumbView::indexAtPoint(QPointF pt)
{
    if (m_mode == HorizontalStrip || m_mode == VerticalStrip) {
        // Takes the first thumbnail whose far edge lies beyond the point, so a point in the space
        // between two belongs to the later one. Past the end the last index is returned, and an
        // empty list gives -1.
        for (int k = 0; k < m_hids.size(); ++k) {
            const QRectF r = calRectOfIndex(k);
            if (m_mode == VerticalStrip ? r.y() + r.height() > pt.y() : r.x() + r.width() > pt.x())
                return k;
        }
        return m_hids.size() - 1;
    }
    const QSizeF t = templateSize();
    // With cells of 210 by 230 and 4 columns, the point (430, 240) gives 2 + 1 * 4 = 6. The result
    // is not limited to the list and may name a blank, so it has to be checked before use.
    return int(pt.x() / (t.width() + 2 * m_margin)) + int(pt.y() / (t.height() + 2 * m_margin)) * int(m_columns);
}

void ThumbView::updateSceneRect()
{
    const int last = m_positions.size() - 1;
    const double barW = m_zoomBar ? m_zoomBar->width() : 0, barH = m_zoomBar ? m_zoomBar->height() : 0;
    double width = 0, height = 0;
    const QRectF lastRect = last >= 0 ? rectOfIndex(last) : QRectF();
    switch (m_mode) {
    case Grid:
        // The last column's right edge gives the full grid width even if no row is filled. The
        // height ends below the last position, with extra room as high as the zoom bar.
        width = rectOfIndex(int(m_columns) - 1).right() + m_margin;
        height = lastRect.bottom() + m_margin + barH;
        break;
    case HorizontalStrip:
        width = lastRect.right() + m_margin + barW;
        height = lastRect.bottom() + m_margin;
        break;
    case VerticalStrip:
        width = lastRect.right() + m_margin;
        height = lastRect.bottom() + m_margin + barH;
        break;
    default:
        break;
    }
    // The scene is never smaller than the visible area, and it is only set when it has really
    // changed.
    width = std::max(width, m_visibleRect.width());
    height = std::max(height, m_visibleRect.height());
    const QRectF r(0, 0, width, height);
    if (r != m_scene.sceneRect())
        m_scene.setSceneRect(r);
}

void ThumbView::setupSizes()
{
    QSizePolicy policy = sizePolicy();
    const QSize min = minimumSize();
    // Qt's largest widget size; setting it as the maximum lifts the limit in that direction.
    const int big = 16777215;
    switch (m_mode) {
    case VerticalStrip:
        setMaximumSize(min.width(), big);
        policy.setHorizontalPolicy(QSizePolicy::Fixed);
        policy.setHorizontalStretch(0);
        policy.setVerticalPolicy(QSizePolicy::MinimumExpanding);
        policy.setVerticalStretch(100);
        break;
    case HorizontalStrip:
        setMaximumSize(big, min.height());
        policy.setHorizontalPolicy(QSizePolicy::MinimumExpanding);
        policy.setHorizontalStretch(100);
        policy.setVerticalPolicy(QSizePolicy::Fixed);
        policy.setVerticalStretch(0);
        break;
    case Grid:
        setMaximumSize(big, big);
        policy.setHorizontalPolicy(QSizePolicy::MinimumExpanding);
        policy.setHorizontalStretch(100);
        policy.setVerticalPolicy(QSizePolicy::MinimumExpanding);
        policy.setVerticalStretch(100);
        break;
    default:
        break;
    }
    // An unlocked view drops the maximum that a strip mode has just set, while the size policy
    // stays as chosen above.
    if (m_sizeUnlocked)
        setMaximumSize(big, big);
    const QSizeF t = templateSize();
    // The minimum leaves room for one full cell and the scroll bar: a 200 wide template with
    // margin 5 and a 16 wide bar needs 226. Along a strip 150 is enough.
    const int cw = qRound(t.width() + 2 * m_margin), ch = qRound(t.height() + 2 * m_margin);
    const int sbw = verticalScrollBar()->geometry().width(), sbh = horizontalScrollBar()->geometry().height();
    if (m_mode == VerticalStrip)
        setMinimumSize(cw + sbw, 150);
    else if (m_mode == HorizontalStrip)
        setMinimumSize(150, ch + sbh);
    else if (m_mode == Grid)
        setMinimumSize(cw + sbw, ch + sbh);
    // The policy edited above is a copy and takes effect only here.
    setSizePolicy(policy);
    updateGeometry();
    updateSplitter();
}

QList<SelectionRecord> ThumbView::screenOrder(const QList<SelectionRecord>& records) const
{
    // The map sorts by position and keeps one record for each: records at positions 7, 2 and 7
    // come out as the second, then the third. Hids without a position share the largest int as
    // key, so they come last and only the final one of them stays.
    QMap<int, int> kept; // position -> index of the last record there
    for (int i = 0; i < records.size(); ++i)
        kept.insert(m_indexOfHid.value(records[i].hid, 2147483647), i);
    QList<SelectionRecord> out;
    for (int index : kept)
        out << records[index];
    return out;
}
