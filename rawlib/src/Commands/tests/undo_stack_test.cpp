// The undo stack: pushes, failures, merging against the clean mark, the undo limit, macros,
// setIndex, clear and the Undo/Redo actions, with the signals each of them sends.
#include "Commands/BUndoStack.h"
#include "Commands/Commander.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A command that records its runs; what it answers is set per command.
struct Cmd : BUndoCommand {
    Cmd(QStringList* log, const QString& name, int mergeId = -1, bool* deleted = nullptr,
        BUndoCommand* parent = nullptr)
        : BUndoCommand(name, parent), log(log), mergeId(mergeId), deleted(deleted)
    {
    }
    ~Cmd() override
    {
        if (deleted)
            *deleted = true;
    }
    bool redo() override
    {
        log->append(QStringLiteral("redo ") + text());
        return redoOk;
    }
    bool undo() override
    {
        log->append(QStringLiteral("undo ") + text());
        return undoOk;
    }
    int id() const override { return mergeId; }
    bool mergeWith(const BUndoCommand* other) override
    {
        log->append(QStringLiteral("merge ") + other->text() + QStringLiteral(" into ") + text());
        if (!mergeOk)
            return false;
        setText(other->text());
        return true;
    }
    QStringList* log;
    int mergeId;
    bool* deleted;
    bool redoOk = true;
    bool undoOk = true;
    bool mergeOk = true;
};

// Every signal of the stack as one line, in order.
struct Signals : QObject {
    explicit Signals(BUndoStack& s)
    {
        connect(&s, &BUndoStack::indexChanged, this, [this](int i) { lines << QStringLiteral("index %1").arg(i); });
        connect(&s, &BUndoStack::cleanChanged, this,
                [this](bool c) { lines << QStringLiteral("clean %1").arg(c); });
        connect(&s, &BUndoStack::canUndoChanged, this,
                [this](bool c) { lines << QStringLiteral("canUndo %1").arg(c); });
        connect(&s, &BUndoStack::undoTextChanged, this, [this](QString t) { lines << "undoText " + t; });
        connect(&s, &BUndoStack::canRedoChanged, this,
                [this](bool c) { lines << QStringLiteral("canRedo %1").arg(c); });
        connect(&s, &BUndoStack::redoTextChanged, this, [this](QString t) { lines << "redoText " + t; });
        connect(&s, &BUndoStack::undoFailed, this, [this](const BUndoCommand* c) { lines << "undoFailed " + c->text(); });
        connect(&s, &BUndoStack::redoFailed, this, [this](const BUndoCommand* c) { lines << "redoFailed " + c->text(); });
    }
    QStringList lines;
};

QStringList s_messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    s_messages << text;
}

class UndoStack : public ::testing::Test
{
protected:
    Cmd* cmd(const QString& name, int id = -1, bool* deleted = nullptr) { return new Cmd(&log, name, id, deleted); }
    void pushAll(std::initializer_list<const char*> names, int id = -1)
    {
        for (const char* n : names)
            ASSERT_TRUE(stack.push(cmd(QString::fromLatin1(n), id)));
    }
    QStringList log;
    BUndoStack stack;
};

TEST_F(UndoStack, PushRunsAtOnceAndSignalsInOrder)
{
    Signals s(stack);
    ASSERT_TRUE(stack.push(cmd("a")));
    EXPECT_EQ(log, QStringList{"redo a"});
    EXPECT_EQ(s.lines, QStringList({"index 1", "canUndo 1", "undoText a", "canRedo 0", "redoText ", "clean 0"}));
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "a");
    EXPECT_EQ(stack.text(0), "a");
    EXPECT_EQ(stack.text(1), "");
    EXPECT_EQ(stack.command(-1), nullptr);
}

TEST_F(UndoStack, FailedPushDeletesTheCommandAndChangesNothing)
{
    pushAll({"a"});
    stack.setClean();
    Signals s(stack);
    bool deleted = false;
    Cmd* bad = cmd("bad", -1, &deleted);
    bad->redoOk = false;
    EXPECT_FALSE(stack.push(bad));
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(s.lines.isEmpty());
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.index(), 1);
    EXPECT_TRUE(stack.isClean());
}

TEST_F(UndoStack, PushAfterUndosDropsTheUndoneAndAnUndoneCleanState)
{
    pushAll({"a", "b", "c"});
    stack.setClean();
    stack.undo();
    stack.undo();
    EXPECT_FALSE(stack.isClean());
    ASSERT_TRUE(stack.push(cmd("d")));
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.text(1), "d");
    EXPECT_EQ(stack.cleanIndex(), -1);
    EXPECT_FALSE(stack.isClean());
    stack.setClean();
    EXPECT_TRUE(stack.isClean());
}

TEST_F(UndoStack, MergeRules)
{
    struct Case {
        const char* what;
        int firstId, secondId;
        bool cleanBetween;
        bool mergeAnswer;
        int count;
    } cases[] = {
        {"same id merges", 7, 7, false, true, 1},
        {"other id stays", 7, 8, false, true, 2},
        {"id -1 never merges", -1, -1, false, true, 2},
        {"clean mark below stops the merge", 7, 7, true, true, 2},
        {"refused merge appends", 7, 7, false, false, 2},
    };
    for (const Case& c : cases) {
        BUndoStack s;
        QStringList l;
        Cmd* first = new Cmd(&l, "first", c.firstId);
        first->mergeOk = c.mergeAnswer; // the older command is the one asked
        s.push(first);
        if (c.cleanBetween)
            s.setClean();
        Cmd* second = new Cmd(&l, "second", c.secondId);
        bool deleted = false;
        second->deleted = &deleted;
        ASSERT_TRUE(s.push(second)) << c.what;
        EXPECT_EQ(s.count(), c.count) << c.what;
        EXPECT_EQ(deleted, c.count == 1) << c.what;
        if (c.count == 1) {
            EXPECT_EQ(s.index(), 1) << c.what;
            EXPECT_EQ(s.undoText(), "second") << c.what;
        }
        // -1 or differing ids: mergeWith is never asked.
        EXPECT_EQ(l.filter("merge").size(), (c.firstId == c.secondId && c.firstId != -1 && !c.cleanBetween) ? 1 : 0)
            << c.what;
    }
}

TEST_F(UndoStack, MergeSignalsWithoutCleanChange)
{
    pushAll({"a"}, 3);
    Signals s(stack);
    ASSERT_TRUE(stack.push(cmd("b", 3)));
    EXPECT_EQ(s.lines, QStringList({"index 1", "canUndo 1", "undoText b", "canRedo 0", "redoText "}));
}

TEST_F(UndoStack, UndoLimitTrimsOldestAndTheCleanIndex)
{
    BUndoStack plain;
    plain.setUndoLimit(3);
    for (const char* n : {"a", "b", "c", "d"})
        plain.push(new Cmd(&log, n));
    EXPECT_EQ(plain.count(), 3);
    EXPECT_EQ(plain.index(), 3);
    EXPECT_EQ(plain.text(0), "b");
    EXPECT_EQ(plain.cleanIndex(), -1) << "the initial clean state fell off";

    BUndoStack marked;
    marked.setUndoLimit(3);
    for (const char* n : {"a", "b", "c"})
        marked.push(new Cmd(&log, n));
    marked.setClean();
    marked.push(new Cmd(&log, "d"));
    EXPECT_EQ(marked.cleanIndex(), 2);
    EXPECT_FALSE(marked.isClean());

    // Clean right after the command that falls off: the oldest state left is the clean one.
    BUndoStack edge;
    edge.setUndoLimit(3);
    edge.push(new Cmd(&log, "a"));
    edge.setClean();
    for (const char* n : {"b", "c", "d"})
        edge.push(new Cmd(&log, n));
    EXPECT_EQ(edge.count(), 3);
    EXPECT_EQ(edge.cleanIndex(), 0);
    edge.setIndex(0);
    EXPECT_TRUE(edge.isClean());

    // A limit only on an empty stack.
    marked.setUndoLimit(10);
    EXPECT_EQ(marked.undoLimit(), 3);
}

TEST_F(UndoStack, MacrosGroupCommandsAndCountOnceAgainstTheLimit)
{
    stack.setUndoLimit(2);
    pushAll({"a"});
    Signals s(stack);
    stack.beginMacro("m");
    EXPECT_EQ(s.lines, QStringList({"canUndo 0", "undoText ", "canRedo 0", "redoText "}));
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.isClean());
    ASSERT_TRUE(stack.push(cmd("x", 5)));
    ASSERT_TRUE(stack.push(cmd("y", 5))) << "merged with the macro's last child";
    stack.beginMacro("inner");
    pushAll({"z"});
    stack.endMacro();
    pushAll({"p", "q"});
    EXPECT_EQ(stack.count(), 2) << "the open macro stands in the list; no trim inside";
    stack.undo();
    EXPECT_EQ(stack.index(), 1) << "refused inside a macro";
    stack.endMacro();
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.index(), 2);
    const BUndoCommand* macro = stack.command(1);
    ASSERT_EQ(macro->childCount(), 4);
    EXPECT_EQ(macro->child(0)->text(), "y");
    EXPECT_EQ(macro->child(1)->text(), "inner");
    EXPECT_EQ(macro->child(1)->childCount(), 1);

    log.clear();
    stack.undo();
    EXPECT_EQ(log, QStringList({"undo q", "undo p", "undo z", "undo y"})) << "children last to first";
    log.clear();
    stack.redo();
    EXPECT_EQ(log, QStringList({"redo y", "redo z", "redo p", "redo q"}));

    stack.endMacro(); // no open macro: warned, nothing else
    EXPECT_EQ(stack.index(), 2);
}

TEST_F(UndoStack, SetIndexClampsAndStopsAtAFailure)
{
    pushAll({"a", "b", "c"});
    log.clear();
    stack.setIndex(-5);
    EXPECT_EQ(stack.index(), 0);
    EXPECT_EQ(log, QStringList({"undo c", "undo b", "undo a"}));
    stack.setIndex(99);
    EXPECT_EQ(stack.index(), 3);

    stack.setIndex(0);
    static_cast<Cmd*>(const_cast<BUndoCommand*>(stack.command(1)))->redoOk = false;
    Signals s(stack);
    stack.setIndex(3);
    EXPECT_EQ(stack.index(), 2) << "just past the command that failed";
    EXPECT_TRUE(s.lines.filter("Failed").isEmpty());

    static_cast<Cmd*>(const_cast<BUndoCommand*>(stack.command(0)))->undoOk = false;
    stack.setIndex(0);
    EXPECT_EQ(stack.index(), 0) << "at the command whose undo failed";
}

TEST_F(UndoStack, FailedUndoAndRedoStayAndSayFailed)
{
    pushAll({"a"});
    auto* a = static_cast<Cmd*>(const_cast<BUndoCommand*>(stack.command(0)));
    Signals s(stack);
    s_messages.clear();
    QtMessageHandler previous = qInstallMessageHandler(collect);
    a->undoOk = false;
    stack.undo();
    EXPECT_EQ(stack.index(), 1);
    a->undoOk = true;
    stack.undo();
    EXPECT_EQ(stack.index(), 0);
    a->redoOk = false;
    stack.redo();
    EXPECT_EQ(stack.index(), 0);
    a->redoOk = true;
    stack.redo();
    qInstallMessageHandler(previous);
    EXPECT_EQ(s_messages.filter("Show message").size(), 4);
    EXPECT_TRUE(s_messages.filter("Show message").at(0).contains("\"Undo: a Failed\""));
    EXPECT_TRUE(s_messages.filter("Show message").at(1).contains("\"Undo: a\""));
    EXPECT_TRUE(s_messages.filter("Show message").at(2).contains("\"a Failed\""));
    EXPECT_TRUE(s_messages.filter("Show message").at(3).contains("\"a\""));
    EXPECT_EQ(s.lines.filter("Failed").size(), 2);
    EXPECT_EQ(s.lines.first(), "undoFailed a");
}

TEST_F(UndoStack, ClearSignals)
{
    {
        Signals s(stack);
        stack.clear();
        EXPECT_TRUE(s.lines.isEmpty()) << "empty stack: nothing";
    }
    pushAll({"a"});
    stack.setClean();
    {
        Signals s(stack);
        stack.clear();
        EXPECT_EQ(s.lines, QStringList({"index 0", "canUndo 0", "undoText ", "canRedo 0", "redoText "}));
    }
    pushAll({"a", "b"});
    stack.undo();
    {
        Signals s(stack);
        stack.clear();
        EXPECT_EQ(s.lines.last(), "clean 1");
        EXPECT_EQ(stack.count(), 0);
        EXPECT_EQ(stack.cleanIndex(), 0);
    }
}

TEST_F(UndoStack, ActionsFollowTheStack)
{
    pushAll({"a"});
    QObject owner;
    QAction* undo = stack.createUndoAction(&owner);
    QAction* redo = stack.createRedoAction(&owner, "Again");
    EXPECT_FALSE(undo->isEnabled()) << "disabled until the next signal";
    EXPECT_EQ(undo->text(), "Undo a");
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(undo->shortcutContext(), Qt::ApplicationShortcut);
    EXPECT_EQ(redo->text(), "Again");
    undo->trigger();
    EXPECT_EQ(stack.index(), 0);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->text(), "Again a");
    EXPECT_EQ(undo->text(), "Undo");
    redo->trigger();
    EXPECT_EQ(stack.index(), 1);
    EXPECT_TRUE(undo->isEnabled());

    BUndoAction bare(QString(), nullptr);
    bare.setPrefixedText("x");
    EXPECT_EQ(bare.text(), "x");
    BUndoAction prefixed("P", nullptr);
    prefixed.setPrefixedText("");
    EXPECT_EQ(prefixed.text(), "P");
}

TEST_F(UndoStack, CommandChildrenRunAllAndAnswerTogether)
{
    BUndoCommand parent("p");
    bool gone = false;
    auto* a = new Cmd(&log, "a", -1, &gone, &parent);
    new Cmd(&log, "b", -1, nullptr, &parent);
    ASSERT_EQ(parent.childCount(), 2);
    EXPECT_EQ(parent.child(0), a);
    EXPECT_EQ(parent.child(2), nullptr);
    EXPECT_EQ(parent.child(-1), nullptr);
    a->undoOk = false;
    EXPECT_FALSE(parent.undo());
    EXPECT_EQ(log, QStringList({"undo b", "undo a"})) << "all run, last first";
    log.clear();
    EXPECT_TRUE(parent.redo());
    EXPECT_EQ(log, QStringList({"redo a", "redo b"}));
    EXPECT_TRUE(BUndoCommand().redo()) << "no children";
    EXPECT_EQ(BUndoCommand().id(), -1);
}

TEST(CommanderStack, IsTheProcessStackWithLimit255)
{
    Commander* c = Commander::instance();
    EXPECT_EQ(c, Commander::instance());
    EXPECT_EQ(c->undoLimit(), 255);
    EXPECT_TRUE(c->isActive());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
