// Drops on the grid over an imported catalogue: the order list the grid builds (a stack as one
// child at its first member's place), the one undoable "Thumbnail Order" step, the user order
// read back from the catalogue after the push, the undo and the redo, drops into an open stack,
// and the failures that push nothing.
#include "../../../Browse/tests/BrowseLibrary.h"

#include "Commands/Commander.h"
#include "UI/Organize/InsertionItem.h"
#include "Asset/NContainerAsset.h"
#include "Browse/ThumbFilter.h"
#include "Commands/ThumbOrderCommand.h"
#include "UI/Organize/ThumbView.h"

#include <QApplication>
#include <QDragMoveEvent>

using namespace browselib;

// The drag handlers, reached directly: a test sends no real drag.
class ThumbViewTest
{
public:
    static void move(ThumbView& v, QDragMoveEvent* e) { v.dragMoveEvent(e); }
    static void drop(ThumbView& v, QDropEvent* e) { v.dropEvent(e); }
};

namespace {

void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_grid_drop_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

QStringList& messages()
{
    static QStringList m;
    return m;
}

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) { messages() << text; }

class DropGrid : public Library
{
protected:
    void SetUp() override
    {
        widgets();
        Library::SetUp();
        messages().clear();
        storedSize = globals->settings.value(QStringLiteral("/Browser/thumbIndex"));
        // A user order of the first folder that runs against its rows' order: 7 steps apart.
        const QList<HID> rows = catalogueOrder();
        ASSERT_EQ(rows.size(), 18);
        BSqlQuery w(db, true);
        for (int i = 0; i < rows.size(); ++i)
            ASSERT_TRUE(w.exec(QStringLiteral("update Container set userOrder = %1 where hid = %2").arg(i * 7 % rows.size()).arg(rows[i].hid)));
        start = catalogueOrder();
        ASSERT_NE(start, rows);
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        view.reset();
        if (storedSize.isValid())
            globals->settings.setValue(QStringLiteral("/Browser/thumbIndex"), storedSize);
        else
            globals->settings.remove(QStringLiteral("/Browser/thumbIndex"));
        Library::TearDown();
    }

    // The first folder as one catalogue container (the only kind that takes drops), sorted by `sort`.
    void show(int sort)
    {
        view.reset(new ThumbView);
        view->m_animate = false;
        view->setMode(ThumbView::Grid);
        view->resize(700, 500);
        view->show();
        // A thumbnail size of our own (the stored one is shared with other programs), which
        // gives three columns.
        view->zoomChanged(200);
        auto* c = new NContainerAsset;
        c->initialize(RefinementStrings(), QList<DbID>() << folders[0], false);
        ASSERT_TRUE(c->isSingleContainer);
        view->setContainer(AssetPtr<NContainerAsset>(c));
        ASSERT_TRUE(spinUntil([&] { return view->m_filter && view->m_filter->isAStack(stack) && view->count() >= 18; }));
        view->m_filter->setSort1(sort);
        ASSERT_EQ(view->m_filter->sort1, sort);
        ASSERT_TRUE(spinUntil([&] { return shownOrder() == catalogueOrder() || sort != 5; }))
            << "a custom sort shows the catalogue's user order";
    }
    void openStack()
    {
        if (!view->m_filter->stackIsOpen(stack))
            view->toggleStack(stack);
        ASSERT_TRUE(spinUntil([&] { return view->m_filter->stackIsOpen(stack) && view->m_stackTopHid.contains(stack); }));
        Commander::instance()->clear();
    }

    // The stack's row moved to the start of the folder, the grid shown by user order and the stack
    // open, its top the grid's first thumbnail.
    void openStackFirst()
    {
        {
            BSqlQuery w(db, true);
            ASSERT_TRUE(w.exec(QStringLiteral("update Container set userOrder = userOrder + 1 where id = %1").arg(folders[0].id)));
            ASSERT_TRUE(w.exec(QStringLiteral("update Container set userOrder = 0 where hid = %1").arg(stackRow().hid)));
        }
        show(5);
        openStack();
        ASSERT_EQ(view->m_stackTopHid.value(stack), view->m_hids[0]);
    }

    // The folder's live rows by user order (the stack's own row among them).
    QList<HID> catalogueOrder(const DbID& container = DbID()) const
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select hid from Container where id = ? and remove = 0 order by userOrder, hid"));
        q.addBindValue((container.isValid() ? container : folders[0]).id);
        QList<HID> out;
        if (q.exec())
            while (q.next())
                out << HID(db, q.value(0).toULongLong());
        return out;
    }
    QMap<quint64, qint64> userOrders() const
    {
        BSqlQuery q(db, false);
        QMap<quint64, qint64> out;
        if (q.exec(QStringLiteral("select hid, userOrder from Container where remove = 0")))
            while (q.next())
                out.insert(q.value(0).toULongLong(), q.value(1).toLongLong());
        return out;
    }
    DbID containerOf(const HID& hid) const
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select id from Container where hid = ? and remove = 0"));
        q.addBindValue(hid.hid);
        return q.exec() && q.next() ? DbID(db, q.value(0).toULongLong()) : DbID();
    }
    HID stackRow() const
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select hid from Container where childID = ? and isStack = 1 and remove = 0"));
        q.addBindValue(stack.id);
        return q.exec() && q.next() ? HID(db, q.value(0).toULongLong()) : HID();
    }
    // The grid's screen order with each stack's members folded into the stack's own row.
    QList<HID> shownOrder() const
    {
        const HID own = stackRow();
        QList<HID> out;
        for (const HID& h : qAsConst(view->m_hids)) {
            if (h.isNull())
                continue;
            if (view->m_stackOfHid.contains(h)) {
                if (out.isEmpty() || out.last() != own)
                    out << own;
                continue;
            }
            out << h;
        }
        return out;
    }
    QList<HID> plainShown() const
    {
        QList<HID> out;
        for (const HID& h : qAsConst(view->m_hids))
            if (h.isValid() && !view->m_stackOfHid.contains(h))
                out << h;
        return out;
    }
    void dragged(SelectionList& list, const QList<HID>& hids)
    {
        QList<SelectionRecord> records;
        for (const HID& h : hids) {
            DbID version;
            for (const Photo& p : qAsConst(photos))
                if (p.hid == h)
                    version = p.version;
            SelectionRecord r(h, folders[0], version);
            r.flags = SelectionRecord::Visible | SelectionRecord::Active;
            records << r;
        }
        list.beginChange();
        list.setList(records);
        list.endChange();
    }
    // A drag from beside the stack open first: the stack's members (the grid's first three), the
    // grid's sixth thumbnail (outside the stack) dragged, and every user order before the drop.
    struct BesideStack {
        SelectionList list;
        QList<HID> members;
        HID moved;
        QMap<quint64, qint64> before;
    };
    void dragSixthBesideStackOpenFirst(BesideStack& d)
    {
        ASSERT_NO_FATAL_FAILURE(openStackFirst());
        d.members = {view->m_hids[0], view->m_hids[1], view->m_hids[2]};
        ASSERT_EQ(catalogueOrder(stack), d.members);
        d.moved = view->m_hids[5];
        ASSERT_FALSE(view->m_stackOfHid.contains(d.moved));
        d.before = userOrders();
        dragged(d.list, {d.moved});
    }
    // The scene point a little right of the boundary before position g (its row's middle).
    QPointF boundary(int g, double into = 20) const
    {
        const QSizeF t = view->templateSize();
        const double m = view->m_margin;
        const int columns = int(view->m_columns);
        return QPointF((t.width() + 2 * m) * (g % columns) + into, (t.height() + 2 * m) * (g / columns) + m + t.height() / 2);
    }
    // A point in the cell of position g, `fraction` of its width from the left.
    QPointF inCell(int g, double fraction) const
    {
        const QSizeF t = view->templateSize();
        const double m = view->m_margin;
        const int columns = int(view->m_columns);
        return QPointF((t.width() + 2 * m) * (g % columns + fraction), (t.height() + 2 * m) * (g / columns) + m + t.height() / 2);
    }
    // A drag moved to `at` and dropped there; whether the drop was accepted. `g` and `side` get
    // the insertion point the move found.
    bool dropAt(const QPointF& at, const SelectionList& list, int* g = nullptr, int* side = nullptr)
    {
        SelectionMime mime(list);
        const QPoint p = view->mapFromScene(at);
        QDragMoveEvent move(p, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        ThumbViewTest::move(*view, &move);
        EXPECT_TRUE(view->m_insertionItem);
        if (g)
            *g = view->m_insertionIndex;
        if (side)
            *side = view->m_insertionItem ? view->m_insertionItem->m_side : -1;
        QDropEvent drop(p, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        ThumbViewTest::drop(*view, &drop);
        EXPECT_EQ(view->m_insertionItem, nullptr) << "a drop always removes the marker";
        return drop.isAccepted();
    }

    std::unique_ptr<ThumbView> view;
    QList<HID> start; // the first folder's user order before any drop
    QVariant storedSize;
};

// The folded order with the dragged rows taken out and put back before `at` (the end when null).
QList<HID> movedBefore(QList<HID> order, const QList<HID>& moved, const HID& at)
{
    for (const HID& h : moved)
        order.removeAll(h);
    const int k = at.isNull() ? order.size() : order.indexOf(at);
    for (int i = 0; i < moved.size(); ++i)
        order.insert(k + i, moved[i]);
    return order;
}

TEST_F(DropGrid, DropsBetweenThumbnailsRenumberTheFolderAsOneStepAndUndoRestoresIt)
{
    show(5);
    // Three columns: eleven plain thumbnails, a gap that ends the fourth row, the open stack of
    // three filling the fifth, six more.
    ASSERT_EQ(view->m_columns, 3u);
    ASSERT_TRUE(view->m_hids[11].isNull());
    ASSERT_EQ(view->m_stackOfHid.value(view->m_hids[12]), stack);
    ASSERT_EQ(view->m_stackOfHid.value(view->m_hids[14]), stack);
    ASSERT_FALSE(view->m_stackOfHid.contains(view->m_hids[15]));
    const QList<HID> folded = shownOrder();
    const QMap<quint64, qint64> before = userOrders();
    const HID a = view->m_hids[8], b = view->m_hids[3];
    SelectionList list;
    dragged(list, {a, b}); // in this order: the dropped rows keep it

    struct Case {
        const char* what;
        QPointF at;
        int g;
        HID beforeRow; // the row the dragged ones end up in front of; null: the end
    };
    const Case cases[] = {
        {"between the first two", boundary(1, 10), 1, folded[1]},
        {"over the gaps that end a row: right after its last thumbnail", inCell(11, 0.7), 11, stackRow()},
        {"near the boundary after the stack: into the folder, after the stack", boundary(15, 1), 15, view->m_hids[15]},
        {"past the last thumbnail: appended", inCell(23, 0.5), 21, HID()},
    };
    Commander* commander = Commander::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int g = -1, side = -1;
        EXPECT_TRUE(dropAt(c.at, list, &g, &side));
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(side, 0);
        EXPECT_EQ(commander->count(), 1) << "one undo step";
        EXPECT_EQ(commander->undoText(), "Thumbnail Order");
        const QList<HID> want = movedBefore(folded, {a, b}, c.beforeRow);
        EXPECT_EQ(catalogueOrder(), want);
        EXPECT_TRUE(spinUntil([&] { return shownOrder() == want; })) << "the grid follows the new user order";
        EXPECT_EQ(containerOf(stackRow()), folders[0]) << "the stack moved as one child";
        commander->undo();
        EXPECT_EQ(userOrders(), before);
        EXPECT_TRUE(spinUntil([&] { return shownOrder() == folded; }));
        commander->redo();
        EXPECT_EQ(catalogueOrder(), want);
        commander->undo();
        commander->clear();
        ASSERT_TRUE(spinUntil([&] { return shownOrder() == folded; }));
    }
}

TEST_F(DropGrid, ADropOverAStackMemberMovesTheThumbnailIntoThatStack)
{
    show(5);
    openStack();
    ASSERT_EQ(view->m_columns, 3u);
    ASSERT_EQ(view->m_stackTopHid.value(stack), view->m_hids[12]);
    const QList<HID> members{view->m_hids[12], view->m_hids[13], view->m_hids[14]};
    const QMap<quint64, qint64> before = userOrders();
    const HID moved = view->m_hids[3];
    SelectionList list;
    dragged(list, {moved});
    struct Case {
        const char* what;
        QPointF at;
        int side;
        int index; // in the stack's order
    };
    const Case cases[] = {
        {"over the first member at the start of a row", boundary(12, 20), 2, 0},
        {"between two members", boundary(13, 20), 0, 1},
        {"over the right half of the last member, which ends its row", inCell(14, 0.8), 1, 3},
    };
    Commander* commander = Commander::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int side = -1;
        EXPECT_TRUE(dropAt(c.at, list, nullptr, &side));
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(commander->count(), 1);
        EXPECT_EQ(containerOf(moved), stack);
        QList<HID> want = members;
        want.insert(c.index, moved);
        EXPECT_EQ(catalogueOrder(stack), want);
        QList<HID> rest = start;
        rest.removeAll(moved);
        EXPECT_EQ(catalogueOrder(), rest) << "the folder's own order is left as it was";
        commander->undo();
        EXPECT_EQ(containerOf(moved), folders[0]);
        EXPECT_EQ(userOrders(), before);
        commander->clear();
        ASSERT_TRUE(spinUntil([&] { return view->m_stackOfHid.size() == 3 && !view->m_stackOfHid.contains(moved); }));
    }
}

// The same at the very start of the grid: with the open stack first in the folder, a drop at
// the start of the first row goes before its first member.
TEST_F(DropGrid, AStackOpenAtTheGridsStartTakesADropBeforeItsFirstMember)
{
    BesideStack d;
    ASSERT_NO_FATAL_FAILURE(dragSixthBesideStackOpenFirst(d));
    int g = -1, side = -1;
    EXPECT_TRUE(dropAt(boundary(0, 20), d.list, &g, &side));
    EXPECT_EQ(g, 0);
    EXPECT_EQ(side, 2);
    EXPECT_EQ(containerOf(d.moved), stack);
    EXPECT_EQ(catalogueOrder(stack), (QList<HID>{d.moved, d.members[0], d.members[1], d.members[2]}));
    Commander::instance()->undo();
    EXPECT_EQ(containerOf(d.moved), folders[0]);
    EXPECT_EQ(userOrders(), d.before);
}

const ThumbOrderCommand* lastOrder()
{
    Commander* commander = Commander::instance();
    return commander->index() > 0 ? dynamic_cast<const ThumbOrderCommand*>(commander->command(commander->index() - 1)) : nullptr;
}

TEST_F(DropGrid, OutsideTheCustomSortOnlyDropsOutOfAnOpenStackLeaveTheOrderAlone)
{
    show(0); // by name
    openStack();
    const QMap<quint64, qint64> before = userOrders();
    // Plain thumbnails renumber the folder, and the sort switches to "Custom".
    SelectionList plain;
    dragged(plain, {view->m_hids[3]});
    ASSERT_TRUE(dropAt(boundary(1, 10), plain));
    const ThumbOrderCommand* command = lastOrder();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->sortBefore(), 0);
    EXPECT_EQ(command->sortAfter(), 5);
    EXPECT_NE(userOrders(), before);
    Commander::instance()->undo();
    Commander::instance()->clear();

    // A member dragged out of its open stack into the folder: moved, but nothing renumbered.
    const HID member = view->m_hids[13];
    SelectionList out;
    dragged(out, {member});
    ASSERT_TRUE(dropAt(boundary(1, 10), out));
    command = lastOrder();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->sortAfter(), 0);
    EXPECT_EQ(containerOf(member), folders[0]);
    QMap<quint64, qint64> now = userOrders();
    now.remove(member.hid);
    QMap<quint64, qint64> was = before;
    was.remove(member.hid);
    EXPECT_EQ(now, was);
    Commander::instance()->undo();
    EXPECT_EQ(containerOf(member), stack);
    EXPECT_EQ(userOrders(), before);
}

TEST_F(DropGrid, FailedDropsPushNothingAndSaySo)
{
    show(0);
    qInstallMessageHandler(keepMessage);
    const QMap<quint64, qint64> before = userOrders();
    struct Case {
        const char* what;
        int sort;
        HID hid;
        const char* logged;
    };
    const Case cases[] = {
        {"a dragged record without hid, outside the custom sort", 0, HID(), "Couldn't get item for ThumbOrderCommand"},
        {"a dragged row that is not in the catalogue", 5, HID(db, 987654), "ThumbOrderCommand failed to get container child by hid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->m_filter->sort1 = c.sort;
        messages().clear();
        SelectionList list;
        dragged(list, {c.hid});
        EXPECT_FALSE(dropAt(boundary(1, 10), list));
        EXPECT_EQ(Commander::instance()->count(), 0);
        EXPECT_EQ(userOrders(), before);
        EXPECT_TRUE(messages().contains(QString::fromLatin1(c.logged))) << messages().join('\n').toStdString();
        EXPECT_TRUE(messages().join('\n').contains("Unable to drag and drop thumbnails."));
    }
    // Without a marker (no move came first) a drop is left alone.
    SelectionList list;
    dragged(list, {view->m_hids[3]});
    SelectionMime mime(list);
    QDropEvent drop(QPoint(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    ThumbViewTest::drop(*view, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(Commander::instance()->count(), 0);
}


// Right at the grid's left edge (within the margin) before a stack open at the grid's start, a drop
// goes beside the stack, into the folder before it, not into the stack: nothing lies before the
// first thumbnail to make that edge a stack's inside.
TEST_F(DropGrid, ADropAtTheGridsLeftEdgeBeforeAStackGoesBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(openStackFirst());
    const QList<HID> members = catalogueOrder(stack);
    const HID moved = view->m_hids[5];
    ASSERT_FALSE(view->m_stackOfHid.contains(moved));
    const QList<HID> folded = shownOrder();
    SelectionList list;
    dragged(list, {moved});
    int g = -1, side = -1;
    EXPECT_TRUE(dropAt(boundary(0, 1), list, &g, &side));
    EXPECT_EQ(g, 0);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(containerOf(moved), folders[0]);
    EXPECT_EQ(catalogueOrder(stack), members);
    EXPECT_EQ(catalogueOrder(), movedBefore(folded, {moved}, stackRow()));
}


// With the stack open at the grid's start, a drop between two of its members goes into the stack
// between them, the first member (the grid's first thumbnail) counted as a neighbour like any other.
TEST_F(DropGrid, ADropBetweenTheMembersOfAStackAtTheGridsStartGoesBetweenThem)
{
    BesideStack d;
    ASSERT_NO_FATAL_FAILURE(dragSixthBesideStackOpenFirst(d));
    const struct {
        const char* what;
        int g;
        int index; // in the stack's order
    } cases[] = {{"after the first member", 1, 1}, {"after the second member", 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int g = -1, side = -1;
        EXPECT_TRUE(dropAt(boundary(c.g, 20), d.list, &g, &side));
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(side, 0);
        EXPECT_EQ(containerOf(d.moved), stack);
        QList<HID> want = d.members;
        want.insert(c.index, d.moved);
        EXPECT_EQ(catalogueOrder(stack), want);
        Commander::instance()->undo();
        EXPECT_EQ(containerOf(d.moved), folders[0]);
        EXPECT_EQ(userOrders(), d.before);
        Commander::instance()->clear();
        ASSERT_TRUE(spinUntil([&] { return view->m_stackOfHid.size() == 3 && !view->m_stackOfHid.contains(d.moved); }));
    }
}

} // namespace
