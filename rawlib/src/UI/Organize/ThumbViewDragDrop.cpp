// Dropping thumbnails between other thumbnails: the marker follows the pointer in the grid, and
// the drop reorders the shown container or a stack as one undoable command.
#include "Asset/AssetManager.h"
#include "Commands/Commander.h"
#include "DbManager/Database.h"
#include "UI/Organize/InsertionItem.h"
#include "Browse/ThumbFilter.h"
#include "Commands/ThumbOrderCommand.h"
#include "UI/Organize/ThumbView.h"

#include <QDebug>
#include <QDragMoveEvent>
#include <QPainter>
#include <QSqlError>

// Lets thumbnails be dropped into a gap between others. Each drag move turns the pointer into a
// gap index and a side, kept in m_insertionIndex and the marker's m_side; the drop reads both
// back, picks a stack or the shown container as target, lists its entries in order and pushes one
// ThumbOrderCommand. Move and drop both ask dragNeighbours which stacks touch the gap. The marker
// is created by the first move in the grid and deleted on leave or drop, and a drop without a
// marker does nothing.
InsertionItem::InsertionItem(double length, bool horizontal)
    : m_horizontal(horizontal),
      m_rect(horizontal ? QRectF(-length / 2, -5, length, 10) : QRectF(-5, -length / 2, 10, length))
{
}

QLineF InsertionItem::line() const
{
    const int o = m_side <= 0 ? 0 : m_side == 1 ? -5 : 5;
    if (m_horizontal)
        return QLineF(int(-m_rect.width() / 2 + 5), o, int(m_rect.width() / 2 - 5), o);
    return QLineF(o, int(-m_rect.height() / 2 + 5), o, int(m_rect.height() / 2 - 5));
}

void InsertionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setPen(QPen(QBrush(Qt::white), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawLine(line());
    painter->restore();
}

void ThumbView::dragEnterEvent(QDragEnterEvent* e)
{
    if (m_filter) {
        // With a filter, reordering needs a single container and a mask of 0 or 0xFFFF; with
        // another mask the drag is refused at the door.
        const unsigned mask = m_filter->filterSpec.mask;
        // Without a container the grid has nothing to reorder.
        if (m_filter->container.isNull() || !m_filter->container->isSingleContainer || (mask != 0 && mask != 0xFFFF)) {
            e->ignore();
            return;
        }
    } else if (m_container.isNull()) {
        e->ignore();
        return;
    }
    if (qobject_cast<const SelectionMime*>(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void ThumbView::dragNeighbours(int G, DbID& prev, DbID& next, DbID& prevStack, DbID& nextStack) const
{
    const int n = m_positions.size();
    const QVector<FilterEntry>* entries = m_filter ? m_filter->entries : nullptr;
    prev = next = prevStack = nextStack = DbID();
    if (!entries)
        return;
    // Gap G lies between positions G - 1 and G. At either end of the list, or beside a blank
    // position (-1), that neighbour stays an invalid DbID. The stack outputs are set only when the
    // neighbour's parent is a stack.
    if (G > 0 && G - 1 < n && m_positions[G - 1] >= 0)
        prev = entries->at(m_positions[G - 1]).parentId;
    if (G < n && G >= 0 && m_positions[G] >= 0)
        next = entries->at(m_positions[G]).parentId;
    if (prev.isValid() && m_filter->isAStack(prev))
        prevStack = prev;
    if (next.isValid() && m_filter->isAStack(next))
        nextStack = next;
}

void ThumbView::dragMoveEvent(QDragMoveEvent* e)
{
    // The strips never get a marker, so dropEvent returns at once there.
    if (m_mode == HorizontalStrip || m_mode == VerticalStrip)
        return;
    const QSizeF t = templateSize();
    if (!m_insertionItem) {
        m_insertionItem = m_columns == 1 ? new InsertionItem(t.width(), true) : new InsertionItem(t.height(), false);
        m_insertionItem->setZValue(1000000);
        m_scene.addItem(m_insertionItem);
    }
    const QPointF s = mapToScene(QPoint(qRound(e->posF().x()), qRound(e->posF().y())));
    const double x = s.x(), y = s.y();
    const double w = t.width(), h = t.height(), m = m_margin;
    // The pointer is measured in half cells, and rounding up by one half gives the nearest gap.
    // With w = 180 and m = 10 a half cell is 100 wide: x = 350 gives halfCol 3, so gap 2 with odd
    // parity, pointer left of it, side 1; x = 250 gives halfCol 2, so gap 1, side 2.
    const int halfRow = int(y / (h / 2 + m)), halfCol = int(x / (w / 2 + m));
    const bool one = m_columns == 1;
    int row = one ? (halfRow + 1) / 2 : halfRow / 2;
    int col = one ? halfCol / 2 : (halfCol + 1) / 2;
    const int dist = std::abs(one ? int((h + 2 * m) * row - y) : int((w + 2 * m) * col - x));
    const int parity = (one ? halfRow : halfCol) & 1;
    int G = int(m_columns) * row + col;
    const int n = m_positions.size();
    int side;
    // Beyond the last thumbnail the gap is clamped to the end of the list, and row and column are
    // recomputed so that the marker sits there too.
    if (G > n) {
        row = n / int(m_columns);
        col = n % int(m_columns);
        G = n;
        side = 2;
    } else {
        side = 2 - parity;
        // Blank positions pad a row before an open stack. The gap walks back over them to the last
        // real thumbnail, but not beyond the start of the row.
        while (G > 0 && m_positions[G - 1] < 0 && col > 0) {
            --G;
            --col;
            side = 2;
        }
    }
    if (one)
        col = 0;
    // A pointer closer to the gap than one margin counts as being on it, on neither side.
    if (dist < m)
        side = 0;
    DbID prev, next, prevStack, nextStack;
    dragNeighbours(G, prev, next, prevStack, nextStack);
    // The side only matters where the neighbours belong to different stacks. It is also dropped
    // when it points at a neighbour that is in no stack, so a remaining 1 or 2 names a real stack
    // for the drop.
    if (prevStack == nextStack) {
        side = 0;
    } else {
        if (prevStack.isNull() && side == 1)
            side = 0;
        if (nextStack.isNull() && side == 2)
            side = 0;
    }
    // Inside one stack the marker at a row's edge is shifted inwards, to the right at column 0 and
    // to the left after the last column.
    if (prevStack == nextStack && prevStack.isValid()) {
        if (col == 0)
            side = 2;
        else if (col == int(m_columns))
            side = 1;
    }
    if (one)
        m_insertionItem->setPos(int(m + (w + 2 * m) * col + w / 2), int((h + 2 * m) * row));
    else
        m_insertionItem->setPos(int((w + 2 * m) * col), int(m + (h + 2 * m) * row + h / 2));
    m_insertionItem->m_side = side;
    m_insertionItem->update();
    m_insertionIndex = G;
}

void ThumbView::dragLeaveEvent(QDragLeaveEvent*)
{
    delete m_insertionItem;
    m_insertionItem = nullptr;
}

void ThumbView::dropEvent(QDropEvent* e)
{
    if (!m_insertionItem)
        return;
    const int side = m_insertionItem->m_side;
    const int G = m_insertionIndex;
    const int n = m_positions.size();
    DbID prev, next, prevStack, nextStack;
    dragNeighbours(G, prev, next, prevStack, nextStack);
    DbID target;
    // Equal stacks on both sides mean a drop inside that stack, or outside any stack when both are
    // null. Otherwise the side chooses, and a target still null here leads to the container branch
    // below.
    if (prevStack == nextStack)
        target = prevStack;
    else if (side == 1 && G > 0)
        target = prevStack;
    else if (side == 2 && G < n)
        target = nextStack;
    QList<HID> order;
    int insertAt = -1;
    const QVector<FilterEntry>* entries = m_filter ? m_filter->entries : nullptr;
    if (target.isValid() && entries) {
        const HID top = m_stackTopHid.value(target);
        const int P = m_indexOfHid.value(top, 0);
        // The insertion index is relative to the stack's first position: top at 4 and G = 6 give
        // 2.
        insertAt = G - P;
        for (int i = P; i < n; ++i) {
            if (m_positions[i] < 0)
                continue;
            // A stack's thumbnails stand together, so the first entry with another parent ends it.
            if (entries->at(m_positions[i]).parentId != target)
                break;
            order << m_hids[i];
        }
    } else {
        target = m_container.isNull() || !m_container->isSingleContainer ? DbID() : m_container->singleContainer;
        for (int i = 0; i < n; ++i) {
            const HID h = m_hids[i];
            if (h.isNull()) {
                if (i == G)
                    insertAt = order.size();
                continue;
            }
            auto s = m_stackOfHid.constFind(h);
            if (s == m_stackOfHid.constEnd()) {
                order << h;
            } else if (m_stackTopHid.value(s.value()) == h) {
                // In the container's order a stack counts as one entry. Its top thumbnail stands
                // for it and is replaced by the hid of the Container row whose child is the stack;
                // the other members add nothing.
                BSqlQuery query(DbIndex(s.value().db), false);
                query.prepare(QStringLiteral("select hid from Container where childID = ?"));
                query.addBindValue(qulonglong(s.value().id));
                const bool ok = query.exec();
                if (!ok) {
                    qDebug() << query.lastQuery();
                    qDebug() << query.lastError().text();
                }
                if (ok && query.next())
                    order << HID(s.value().db, query.value(0).toULongLong());
                else
                    qDebug() << "Bad query";
            }
            // The entry at G has just been appended, so one less than the size places the drop
            // before it. With three plain thumbnails and G = 1 the result is 1. If G equals n the
            // loop never meets it, and the drop goes to the end.
            if (i == G)
                insertAt = order.size() - 1;
        }
        if (insertAt == -1)
            insertAt = order.size();
    }
    // The marker goes before the checks below, so that no early return leaves it in the scene.
    delete m_insertionItem;
    m_insertionItem = nullptr;

    const int sort = m_filter ? m_filter->sort1 : 0;
    const auto* mime = qobject_cast<const SelectionMime*>(e->mimeData());
    auto fail = [] { Commander::instance()->showMessage(tr("Unable to drag and drop thumbnails."), 2.0, true); };
    if (!mime) {
        fail();
        return;
    }
    // The flag turns false when a dragged record is an open stack other than the target. Sort
    // value 5 skips this lookup; for other values one record that cannot be read cancels the whole
    // drop.
    bool flag = true;
    if (sort != 5) {
        for (const SelectionRecord& r : mime->list().selectedRecords()) {
            ContainerChildItem row;
            row.hid = r.hid;
            if (r.hid.isNull() || !AssetManager::instance()->containerTable.getItemByHid(row)) {
                qDebug() << "Couldn't get item for ThumbOrderCommand";
                fail();
                return;
            }
            if (m_filter && m_filter->isAStack(row.id) && m_filter->stackIsOpen(row.id) && row.id != target) {
                flag = false;
                break;
            }
        }
    }
    try {
        auto* command = new ThumbOrderCommand(target, order, insertAt, sort, mime->list(), flag);
        command->setText(tr("Thumbnail Order"));
        // A refused push and an exception both end in the same message and leave the event
        // unaccepted.
        if (!Commander::instance()->push(command)) {
            fail();
            return;
        }
    } catch (...) {
        fail();
        return;
    }
    e->acceptProposedAction();
}
