// Tool choices on a real action group as undoable steps: the tool bar's handler records a user
// choice as one command and applies the tool only for the command's marked re-fire.
#include "Commands/Commander.h"
#include "Commands/DorrinToolBarChangedCmd.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives every test the same QApplication, built on the first call. SetUp calls it before any
// action or group is made, and later calls return the same pointer.
QApplication* app()
{
    // QApplication keeps a reference to argc and goes on using argv, so both must live as long as
    // the application. As plain locals they would dangle once this function returned.
    static int argc = 1;
    static char name[] = "toolbar_change_command_test";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set first. A value already in the environment wins, which lets a developer run the test on a
    // real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

// The cursor-mode part of the image tool bar: its action group and handler.
class ToolBar : public QObject
{
public:
    ToolBar()
    {
        group = new QActionGroup(this);
        for (int mode = 0; mode < 3; ++mode) {
            const char* names[] = {"Select", "Crop", "Zoom"};
            QAction* a = group->addAction(QString::fromLatin1(names[mode]));
            a->setCheckable(true);
            a->setToolTip(QStringLiteral("%1 tool").arg(QString::fromLatin1(names[mode])));
            a->setData(mode);
            actions << a;
        }
        current = actions[0];
        actions[0]->setChecked(true);
        connect(group, &QActionGroup::triggered, this, &ToolBar::setCursorMode);
    }

    // Runs twice for one user choice. The first pass sees plain text and pushes a command; the
    // push replays it, which marks the text and fires the action again, so this handler is
    // re-entered and takes the upper branch.
    void setCursorMode(QAction* action)
    {
        // The check also strips the mark from the action's text, so it may be asked only once per
        // firing: a second call would answer false.
        if (DorrinToolBarChangedCmd::isToolBarChangeAction(action)) {
            current = action;
            action->setChecked(true);
            applied << action->data().toInt();
            return;
        }
        ++pushes;
        // Only the marked branch changes current, so here it still names the previous tool, which
        // the command needs as its undo target.
        Commander::instance()->push(new DorrinToolBarChangedCmd(action->toolTip(), action, current));
    }

    QActionGroup* group;
    QList<QAction*> actions;
    QAction* current;
    QList<int> applied;
    int pushes = 0;
};

class ToolBarCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        // The command stack is shared by the whole process, and its commands point at actions of a
        // tool bar. It is emptied here before the new bar is made and in TearDown while the old
        // one still exists.
        stack()->clear();
        bar.reset(new ToolBar);
    }
    void TearDown() override { stack()->clear(); }
    Commander* stack() { return Commander::instance(); }
    std::unique_ptr<ToolBar> bar;
};

TEST_F(ToolBarCommand, AChoiceIsOneStepThatUndoAndRedoReplay)
{
    std::unique_ptr<QAction> undo(stack()->createUndoAction(nullptr, QStringLiteral("Undo")));
    std::unique_ptr<QAction> redo(stack()->createRedoAction(nullptr, QStringLiteral("Redo")));

    bar->actions[1]->trigger(); // the user picks Crop
    EXPECT_EQ(bar->pushes, 1) << "the re-fired action pushes nothing more";
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(bar->current, bar->actions[1]);
    EXPECT_EQ(bar->applied, QList<int>{1});
    EXPECT_EQ(bar->actions[1]->text(), QStringLiteral("Crop"));
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Crop tool"));
    EXPECT_EQ(stack()->command(0)->id(), -1);

    bar->actions[2]->trigger(); // then Zoom
    EXPECT_EQ(stack()->count(), 2) << "tool choices never merge";

    stack()->undo();
    EXPECT_EQ(bar->current, bar->actions[1]);
    EXPECT_TRUE(bar->actions[1]->isChecked());
    stack()->undo();
    EXPECT_EQ(bar->current, bar->actions[0]);
    EXPECT_EQ(redo->text(), QStringLiteral("Redo Crop tool"));
    stack()->redo();
    EXPECT_EQ(bar->current, bar->actions[1]);
    // Picking Crop applies 1 and Zoom 2; the two undos apply 1 and then 0, and the redo applies 1
    // again. Each replay goes through the handler once, without a further push.
    EXPECT_EQ(bar->applied, (QList<int>{1, 2, 1, 0, 1}));
    EXPECT_EQ(bar->pushes, 2);
    for (QAction* a : bar->actions)
        EXPECT_FALSE(a->text().contains(QStringLiteral("DorrinToolBarChangedCmd"))) << a->text().toStdString();
}

TEST_F(ToolBarCommand, OnlyAMarkerAtTheStartCounts)
{
    EXPECT_EQ(DorrinToolBarChangedCmd::expandString(), QStringLiteral("DorrinToolBarChangedCmd-"));
    EXPECT_EQ(DorrinToolBarChangedCmd::expandString().size(), 24);
    struct Case {
        const char* text;
        bool marked;
        const char* after;
    };
    // A repeated mark is stripped whole, not just its first copy. A mark later in the text, in
    // another letter case or lacking its dash does not count, and then the text stays untouched.
    const QList<Case> cases = {
        {"DorrinToolBarChangedCmd-Crop", true, "Crop"},
        {"DorrinToolBarChangedCmd-DorrinToolBarChangedCmd-Crop", true, "Crop"},
        {"Crop DorrinToolBarChangedCmd-", false, "Crop DorrinToolBarChangedCmd-"},
        {"dorrintoolbarchangedcmd-Crop", false, "dorrintoolbarchangedcmd-Crop"},
        {"DorrinToolBarChangedCmdCrop", false, "DorrinToolBarChangedCmdCrop"},
        {"Crop", false, "Crop"},
    };
    for (const Case& c : cases) {
        QAction action(QString::fromLatin1(c.text), nullptr);
        EXPECT_EQ(DorrinToolBarChangedCmd::isToolBarChangeAction(&action), c.marked) << c.text;
        EXPECT_EQ(action.text(), QString::fromLatin1(c.after)) << c.text;
    }
    EXPECT_FALSE(DorrinToolBarChangedCmd::isToolBarChangeAction(nullptr));
}

// Nothing here calls isToolBarChangeAction, so the mark stays readable: redo marks and fires the
// chosen action, undo the previous one.
TEST_F(ToolBarCommand, WithoutAReceiverTheActionKeepsTheMark)
{
    QAction chosen(QStringLiteral("Red-eye"), nullptr);
    QAction previous(QStringLiteral("Select"), nullptr);
    bool fired = false;
    // Stores the signal's argument, so fired turns true only if triggered carried true, even
    // though this action is not checkable.
    QObject::connect(&chosen, &QAction::triggered, [&](bool checked) { fired = checked; });
    DorrinToolBarChangedCmd command(QStringLiteral("Red-eye tool"), &chosen, &previous);
    EXPECT_EQ(command.text(), QStringLiteral("Red-eye tool"));
    EXPECT_TRUE(command.redo());
    EXPECT_TRUE(fired) << "triggered(true)";
    EXPECT_EQ(chosen.text(), QStringLiteral("DorrinToolBarChangedCmd-Red-eye"));
    EXPECT_TRUE(command.undo());
    EXPECT_EQ(previous.text(), QStringLiteral("DorrinToolBarChangedCmd-Select"));
}

} // namespace
