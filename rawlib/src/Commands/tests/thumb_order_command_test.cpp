// Thumbnails dropped into the order of a folder of an imported library: user order renumbered
// from the drop, rows dragged out of an open stack, a stack left with one image dissolved, a
// closed stack moved whole, and the sort box switched to "Custom" and back; the catalogue is
// read by SQL after each push, undo and redo.
#include "Commands/ThumbOrderCommand.h"

#include "CopyMoveFixture.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Browser/SnooperHub.h"
#include "UI/Toolbars/TopToolBar.h"

#include <QApplication>

namespace {
QList<int>& sortsShown()
{
    static QList<int> s;
    return s;
}
} // namespace

namespace {

QApplication* widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_order_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return app;
}

class OrderSnooper : public ContainerSnooper
{
public:
    void snoopedContainerUserOrderChanged(DbID container) override { changed << container; }
    QList<DbID> changed;
};

class ThumbOrder : public CopyMoveFixture
{
protected:
    void SetUp() override
    {
        widgets();
        CopyMoveFixture::SetUp();
        window.reset(new DorrinMainWindow);
        window->topToolBar = new TopToolBar(window.get());
        // The sort box of the browse tool bar sends each field it is switched to.
        QObject::connect(window->topToolBar, &TopToolBar::setSort1, [](int index) { sortsShown() << index; });
        globals->mainWindow = window.get();
        sortsShown().clear();
        a = item(QStringLiteral("IMG_0001.jpg"));
        b = item(QStringLiteral("IMG_0002.jpg"));
        c = item(QStringLiteral("IMG_0003.tif"));
        d = item(QStringLiteral("IMG_0004.tif"));
        target = a.parentId;
    }
    void TearDown() override
    {
        globals->mainWindow = nullptr;
        window.reset();
        CopyMoveFixture::TearDown();
    }

    // The thrown value, 0 when the command was made and pushed.
    int push(const QList<HID>& order, int insertAt, int sort, const QList<SelectionRecord>& dragged, bool renumber,
             const DbID& into = DbID())
    {
        try {
            auto* cmd = new ThumbOrderCommand(into.isValid() ? into : target, order, insertAt, sort, select(dragged),
                                              renumber);
            cmd->setText(QStringLiteral("Thumbnail Order"));
            EXPECT_TRUE(Commander::instance()->push(cmd));
        } catch (int value) {
            return value;
        }
        return 0;
    }
    // "hid:userOrder" of the live rows of a container, by hid.
    QStringList orderOf(const DbID& container)
    {
        return rows("select hid || ':' || userOrder from Container where id = ? and remove = 0 order by hid",
                    {qlonglong(container.id)});
    }
    QString o(const SelectionRecord& r, int order) { return QString::number(r.hid.hid) + ":" + QString::number(order); }
    QString o(const HID& h, int order) { return QString::number(h.hid) + ":" + QString::number(order); }
    // A stack made by deriving a version of `a`: its id, its row in the folder, and the two records.
    struct Stack {
        DbID id;
        HID row;
        SelectionRecord first, second;
    };
    Stack stackOfA()
    {
        Stack s;
        s.second = derive(QStringLiteral("IMG_0001.jpg"));
        s.id = s.second.parentId;
        s.row = HID(db, one("select hid from Container where childID = ? and remove = 0", {qlonglong(s.id.id)})
                            .toULongLong());
        const QVariant firstHid = one("select hid from Container where id = ? and hid != ? and remove = 0",
                                      {qlonglong(s.id.id), qlonglong(s.second.hid.hid)});
        s.first = SelectionRecord(HID(db, firstHid.toULongLong()), s.id, a.id);
        return s;
    }
    bool stackLive(const DbID& stack)
    {
        return one("select count(*) from ContainerInfo where id = ? and remove = 0", {qlonglong(stack.id)}).toInt() == 1;
    }

    std::unique_ptr<DorrinMainWindow> window;
    SelectionRecord a, b, c, d;
    DbID target;
};

TEST_F(ThumbOrder, DraggedRowsTakeTheNumbersFromTheDropAndTheRestFollowTheDisplayOrder)
{
    OrderSnooper snooper;
    const QStringList before = state();
    ASSERT_EQ(push({a.hid, b.hid, c.hid, d.hid}, 1, ThumbOrderCommand::kCustomSort, {d, c}, true), 0);
    // d and c at 1 and 2; a keeps 0; b follows at 3; c's old place leaves 4 unused; d's 5 too.
    EXPECT_EQ(orderOf(target), QStringList({o(a, 0), o(b, 3), o(c, 2), o(d, 1)}));
    EXPECT_EQ(sortsShown(), QList<int>()) << "already sorted by user order";
    EXPECT_EQ(snooper.changed, QList<DbID>({target}));
    const QStringList after = state();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(undo());
        EXPECT_EQ(state(), before);
        ASSERT_TRUE(redo());
        EXPECT_EQ(state(), after);
    }
    EXPECT_EQ(snooper.changed.size(), 5);
}

TEST_F(ThumbOrder, ADropAtTheEndNumbersTheDraggedRowsAfterAllOthers)
{
    ASSERT_EQ(push({a.hid, b.hid, c.hid, d.hid}, 4, ThumbOrderCommand::kCustomSort, {a}, true), 0);
    EXPECT_EQ(orderOf(target), QStringList({o(a, 4), o(b, 1), o(c, 2), o(d, 3)}));
}

TEST_F(ThumbOrder, RenumberingIntoAFolderSwitchesTheSortToCustomAndUndoSwitchesBack)
{
    const int date = 1;
    ASSERT_EQ(push({a.hid, b.hid, c.hid, d.hid}, 0, date, {b}, true), 0);
    EXPECT_EQ(sortsShown(), QList<int>({ThumbOrderCommand::kCustomSort}));
    ASSERT_TRUE(undo());
    EXPECT_EQ(sortsShown(), QList<int>({ThumbOrderCommand::kCustomSort, date}));
    ASSERT_TRUE(redo());
    EXPECT_EQ(sortsShown(), QList<int>({ThumbOrderCommand::kCustomSort, date, ThumbOrderCommand::kCustomSort}));
    // Without renumbering the sort stays; a stack has no folder and so no custom sort to switch to.
    sortsShown().clear();
    const QStringList before = state();
    ASSERT_EQ(push({a.hid, b.hid}, 0, date, {b}, false), 0);
    EXPECT_EQ(sortsShown(), QList<int>());
    EXPECT_EQ(state(), before) << "nothing to move and nothing renumbered";
    const Stack s = stackOfA();
    auto* cmd = new ThumbOrderCommand(s.id, {s.first.hid, s.second.hid}, 0, date, select({s.second}), true);
    EXPECT_EQ(cmd->sortAfter(), date);
    delete cmd;
}

TEST_F(ThumbOrder, DraggingTheSecondLastImageOutOfAStackDissolvesItAndUndoRestoresIt)
{
    const Stack s = stackOfA();
    ASSERT_TRUE(s.id.isValid());
    ASSERT_TRUE(s.row.isValid());
    ASSERT_EQ(rows("select childID from Container where id = ? and remove = 0 order by hid", {qlonglong(s.id.id)}).size(), 2);
    const int secondOrder = one("select userOrder from Container where hid = ?", {qlonglong(s.second.hid.hid)}).toInt();
    const QStringList before = state();
    ASSERT_EQ(push({s.row, b.hid, c.hid, d.hid}, 0, ThumbOrderCommand::kCustomSort, {s.second}, true), 0);
    EXPECT_FALSE(stackLive(s.id)) << "the stack's info row is removed";
    EXPECT_EQ(one("select remove from Container where hid = ?", {qlonglong(s.row.hid)}).toInt(), 1);
    // The last image takes the stack's place at the top; the row dragged out of the open stack
    // is moved but not given a dropped number.
    const QStringList order = orderOf(target);
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()), QSet<QString>({o(s.first.hid, 0), o(b, 1), o(c, 2), o(d, 3),
                                                      o(s.second.hid, secondOrder)}));
    const QStringList after = state();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(undo());
        EXPECT_EQ(state(), before) << i << ": the stack is back with both images";
        EXPECT_TRUE(stackLive(s.id));
        ASSERT_TRUE(redo());
        EXPECT_EQ(state(), after) << i;
    }
}

TEST_F(ThumbOrder, TheShownImageOfAClosedStackMovesTheStackWhole)
{
    const Stack s = stackOfA();
    ASSERT_TRUE(exec(QStringLiteral("update ContainerInfo set open = 0 where id = %1").arg(s.id.id)));
    {
        AssetPtr<ContainerAsset> stack(AssetManager::instance()->getAsset(s.id, "", false));
        AutoUser user;
        stack->waitBlock(user);
        QMutexLocker lock(stack->dataLock());
        stack->item.open = false;
    }
    const QStringList inStack =
        rows("select hid || ':' || userOrder from Container where id = ? and remove = 0 order by hid", {qlonglong(s.id.id)});
    ASSERT_EQ(push({s.row, b.hid, c.hid, d.hid}, 3, ThumbOrderCommand::kCustomSort, {s.first}, true), 0);
    EXPECT_EQ(orderOf(target), QStringList({o(b, 1), o(c, 2), o(d, 4), o(s.row, 3)}));
    EXPECT_EQ(rows("select hid || ':' || userOrder from Container where id = ? and remove = 0 order by hid",
                   {qlonglong(s.id.id)}),
              inStack)
        << "nothing left the stack";
    EXPECT_TRUE(stackLive(s.id));
}

TEST_F(ThumbOrder, AFailingDropTakesBackItsMovesAndDissolvedStack)
{
    const Stack s = stackOfA();
    const QStringList before = state();
    // The display order names a row that is gone: numbering fails after the moves were made.
    const HID gone(db, 999999);
    EXPECT_EQ(push({s.row, b.hid, gone}, 0, ThumbOrderCommand::kCustomSort, {s.second}, true), 1);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(stackLive(s.id));
    EXPECT_EQ(Commander::instance()->count(), 0);
    AssetPtr<ContainerAsset> stack(AssetManager::instance()->getAsset(s.id, "", false));
    AutoUser user;
    stack->waitBlock(user);
    QMutexLocker lock(stack->dataLock());
    EXPECT_EQ(stack->item.childItemMap().size(), 2) << "the stack holds both images in memory again";
}

TEST_F(ThumbOrder, ATargetThatCannotBeLoadedOrARowThatIsGoneChangesNothing)
{
    const QStringList before = state();
    LogCapture log;
    EXPECT_EQ(push({a.hid}, 0, 1, {a}, true, DbID(db, 999999)), 1);
    EXPECT_EQ(push({a.hid}, 0, 1, {SelectionRecord(HID(db, 999999), target, a.id)}, true), 1);
    EXPECT_TRUE(log.lines().contains("ThumbOrderCommand failed to get target container"));
    EXPECT_TRUE(log.lines().contains("ThumbOrderCommand failed to get container child by hid"));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(sortsShown(), QList<int>());
}

} // namespace
