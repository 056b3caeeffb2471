// Stacking, unstacking and opening and closing stacks of imported files: after each push, undo
// and redo the catalogue's rows are read by SQL and the folder's files listed and hashed.
#include "Commands/StackCommand.h"
#include "Commands/ToggleStackCommand.h"

#include "VersionCommandFixture.h"

namespace {

// Builds the commands the way they are pushed, from a selection and then finalized, and compares
// whole catalogue states, so a row that undo or redo forgets shows up.
class ImportedStacks : public VersionCommands
{
protected:
    // One helper serves the stack, toggle and unstack commands, which share the constructor and
    // the finalize() step before the push.
    template <class C> C* built(const QList<SelectionRecord>& records)
    {
        C* cmd = new C(select(records));
        cmd->finalize();
        return cmd;
    }
    // Stacks are told from folders by having no path. Each entry reads "id|open", for example
    // "12|1" for an open stack.
    QStringList stacks()
    {
        return rows("select id, open from ContainerInfo where remove = 0 and (pathID is null or pathID = 0) order by id");
    }
};

TEST_F(ImportedStacks, StackToggleUnstackAndBackThroughTheHistory)
{
    const SelectionRecord a = item("IMG_0001.jpg"), b = item("IMG_0002.jpg"), c = item("IMG_0003.tif");
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    Commander* stack = Commander::instance();

    ASSERT_TRUE(stack->push(built<StackCommand>({a, b, c})));
    const QStringList stacked = state();
    ASSERT_EQ(stacks().size(), 1);
    const QString stackId = stacks().first().section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(stacks().first(), stackId + QStringLiteral("|1")) << "a new stack is open";
    EXPECT_EQ(rows("select hid from Container where id = ? and remove = 0 order by hid", {stackId}),
              (QStringList{QString::number(a.hid.hid), QString::number(b.hid.hid), QString::number(c.hid.hid)}));

    // Naming a single member is enough to close the whole stack.
    ASSERT_TRUE(stack->push(built<ToggleStackCommand>({item("IMG_0002.jpg")})));
    EXPECT_EQ(stacks().first(), stackId + QStringLiteral("|0"));
    const QStringList closed = state();

    // Taking one member out leaves two; taking a second out dissolves the stack.
    ASSERT_TRUE(stack->push(built<UnStackCommand>({item("IMG_0001.jpg")})));
    // One of three members has left, so the stack survives with two; a single remaining member
    // would not be a stack.
    EXPECT_EQ(one("select count(*) from Container where id = ? and remove = 0", {stackId}).toInt(), 2);
    ASSERT_TRUE(stack->push(built<UnStackCommand>({item("IMG_0002.jpg")})));
    EXPECT_TRUE(stacks().isEmpty());
    const QStringList dissolved = state();
    EXPECT_EQ(rows("select count(*) from Container where id = ? and remove = 0", {qlonglong(a.parentId.id)}),
              QStringList{"4"}) << "all four versions back in the folder";

    // The two unstack steps go first, which must give back the closed stack, not the open one.
    for (int i = 0; i < 2; ++i)
        stack->undo();
    EXPECT_EQ(state(), closed);
    stack->undo();
    EXPECT_EQ(state(), stacked);
    stack->undo();
    EXPECT_EQ(state(), before);
    // Four pushes were made, so four redos lead from the untouched folder to the dissolved stack.
    for (int i = 0; i < 4; ++i)
        stack->redo();
    EXPECT_EQ(state(), dissolved);
    EXPECT_EQ(libraryFiles(), filesBefore) << "stacks never touch files";
}

} // namespace
