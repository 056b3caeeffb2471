// The settings selection dialog (offscreen): the name rule of its OK button, copy-set mode with its
// four exclusive layer choices, view-only mode, the grid's columns, the tree model's texts and
// flags, the tab and size kept across dialogs, and the selective copy that only OK gives.
#include "Commands/CommandViewServices.h"
#include "UI/SettingsTree/CSettingsGridWidget.h"
#include "UI/SettingsTree/CSettingsItem.h"
#include "UI/Panels/CSettingsLayersWidget.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "UI/SettingsTree/CSettingsTreeDialog.h"
#include "UI/SettingsTree/CSettingsTreeModel.h"
#include "UI/SettingsTree/CSettingsTreeWidget.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the real dialog together with its tree model, option grid and layer boxes, offscreen
// unless another platform is already named. The fixture points the configuration and the user
// folder at a temporary directory and installs a new Globals, because the dialog keeps its tab and
// size in that store. Most tests then give a dialog the sample settings, press its buttons and
// read the outcome from the widgets, the model and the controller. One test swaps the tree under a
// grid, and the last one goes through the selective copy services. The application has to exist
// before the first widget, so SetUp asks for it first.
QApplication* guiApp()
{
    // QApplication keeps referring to argc and argv for its whole life, so these must not be
    // locals on the stack.
    static int argc = 1;
    static char name[] = "settings_tree_dialog_test";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen while the application is constructed, so the variable has to
    // be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// With LMV_SCREENSHOT_DIR set, the widget in the library's style is saved there as name.png.
void saveShot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // One style object serves all the shots of a run.
    static KestravonStyle::Style* style = KestravonStyle::Style::makePlatformStyle();
    // Styled once: applying the sheet again re-polishes the views.
    if (!w->property("lmvStyled").toBool()) {
        style->applyTo(w);
        w->setProperty("lmvStyled", true);
    }
    w->show();
    // Views lay out their items on a timer: let it run before the grab.
    QEventLoop settle;
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Gives each test its own temporary home and an emptied settings store, so a tab or size saved by
// one test does not reach the next.
class SettingsTreeDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApp();
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without its folder.
        ASSERT_TRUE(home.isValid());
        // Redirected before Globals is made, so that a configuration path resolved from this
        // variable from then on lies in the temporary folder.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        OptionList::buildFactoryDefaults();
        m_globals.reset(new Globals);
        m_globals->userHome = BString(home.path() + "/user");
        m_globals->settings.clear();
        // The global pointer only borrows the object; m_globals owns it.
        globals = m_globals.get();
        QDir().mkpath(home.path() + "/user/Presets");
    }
    void TearDown() override
    {
        globals->settings.clear();
        // Cleared before the object is destroyed, so that the global does not point at freed
        // memory in between.
        globals = nullptr;
        m_globals.reset();
    }
    // Returns new settings the caller must own. Their one change is exposureval at 0.75 on the
    // main layer, which is the option the tests look up and the reason its group is selected.
    static Settings* sample()
    {
        auto* s = new Settings(true);
        s->layerByID(0)->options->setDouble(QStringLiteral("exposureval"), 0, 0.75);
        return s;
    }
    // The option entry of the tree with that name, or null.
    static CSettingsItem* option(CSettingsTreeController* c, const QString& name)
    {
        // The root is used directly, so the controller must already have a tree. Groups are the
        // first level and options the second.
        for (CSettingsItem* g : c->getRootItem()->children())
            for (CSettingsItem* o : g->children())
                if (o->info().name == name)
                    return o;
        return nullptr;
    }
    // Finds a group through one of its options, so the tests do not depend on the group's title;
    // null when the option is unknown.
    static CSettingsItem* groupOf(CSettingsTreeController* c, const QString& name)
    {
        CSettingsItem* o = option(c, name);
        return o ? o->parent() : nullptr;
    }

    // The folder is removed when the fixture is destroyed, which is after TearDown has let go of
    // the globals.
    QTemporaryDir home;
    std::unique_ptr<Globals> m_globals;
};

// With Taken.xmp in the presets folder, OK is refused for an empty name, a leading dot, a slash, a
// backslash, a question mark and a name already taken. "taken" is refused as well, so the
// comparison ignores case. A name set by code is changed to a free one instead of being refused.
TEST_F(SettingsTreeDialog, NameModeNumbersItsProposalsAndEnablesOkOnlyForAnAcceptableName)
{
    QFile existing(home.path() + "/user/Presets/Taken.xmp");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QString first;
    {
        CSettingsTreeDialog dialog(nullptr, true);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Preset"));
        first = dialog.filename();
        ASSERT_TRUE(first.startsWith(QStringLiteral("Untitled ")));
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        struct Case {
            QString name;
            bool ok;
        };
        for (const Case& c : {Case{"", false}, Case{".hidden", false}, Case{"a/b", false}, Case{"x\\y", false},
                              Case{"what?", false}, Case{"taken", false}, Case{"Taken 2", true}, Case{"Fine", true}}) {
            // QLineEdit sends textEdited only for edits by the user, not for setText, so the
            // signal is emitted by hand to make the dialog check the name.
            dialog.nameField()->setText(c.name);
            emit dialog.nameField()->textEdited(c.name);
            EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok) << c.name.toStdString();
        }
        dialog.filename(QStringLiteral("Taken")); // fixed up to a free name
        EXPECT_EQ(dialog.filename(), QStringLiteral("Taken 2"));
        EXPECT_TRUE(dialog.okButton()->isEnabled());
    }
    // "Untitled " has nine characters with its space, so mid(9) leaves the number: "Untitled 1"
    // gives 1, and the next dialog must propose "Untitled 2".
    const int n = first.mid(9).toInt();
    CSettingsTreeDialog next(nullptr, true);
    EXPECT_EQ(next.filename(), QStringLiteral("Untitled %1").arg(n + 1));

    // With the second argument false there is no name to ask for: nameField() returns null and
    // filename() a null string, and code that uses either has to expect that.
    CSettingsTreeDialog plain(nullptr, false);
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Select Settings"));
    EXPECT_TRUE(plain.filename().isNull());
    EXPECT_EQ(plain.nameField(), nullptr);
    EXPECT_EQ(plain.tabWidget()->tabText(0), QStringLiteral("Main Layer: Basic"));
    EXPECT_EQ(plain.tabWidget()->tabText(1), QStringLiteral("Main Layer: Advanced"));
    EXPECT_TRUE(plain.okButton()->isDefault());
}

// In this mode the tree has a single column and the layer boxes act like radio buttons. The choice
// is read back through copySetSelectedLayer, not from the boxes.
TEST_F(SettingsTreeDialog, CopySetModeOffersFourExclusiveLayerChoicesThatResetLeavesAlone)
{
    std::unique_ptr<Settings> s(sample());
    CSettingsTreeDialog dialog(nullptr, true);
    dialog.copySetMode(s.get(), CopySetData::CurrentLayer);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy Set"));
    EXPECT_EQ(dialog.treeView()->model()->columnCount(), 1);
    CSettingsLayersWidget* layers = dialog.layersView();
    ASSERT_EQ(layers->checkBoxes().size(), 4);
    QStringList texts;
    for (QCheckBox* box : layers->checkBoxes())
        texts << box->text();
    EXPECT_EQ(texts, (QStringList{"Heal/Clone", "All", "Current", "None"}));
    EXPECT_TRUE(layers->buttonGroup()->exclusive());
    // The boxes stand in the order Heal/Clone, All, Current, None, so CurrentLayer is box 2 and
    // HealCloneLayer box 0.
    EXPECT_TRUE(layers->checkBoxes()[2]->isChecked());
    EXPECT_EQ(dialog.copySetSelectedLayer(), CopySetData::CurrentLayer);

    layers->checkBoxes()[0]->click();
    EXPECT_EQ(dialog.copySetSelectedLayer(), CopySetData::HealCloneLayer);
    EXPECT_FALSE(layers->checkBoxes()[2]->isChecked());
    // The dialog was opened with CurrentLayer, so a reset that also restored the layer choice
    // would show here as a change away from HealCloneLayer.
    dialog.resetButton()->click();
    EXPECT_EQ(dialog.copySetSelectedLayer(), CopySetData::HealCloneLayer);

    // A copy set name is no file name: only the path characters are refused.
    dialog.nameField()->setText(QStringLiteral(".Portrait <soft>"));
    // Setting the text by code does not count as an edit, so the state of the OK button is brought
    // up to date explicitly.
    dialog.enableButtons();
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.nameField()->setText(QStringLiteral("a:b"));
    dialog.enableButtons();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

// Shows a preset without letting it be changed: the other buttons are gone, the grid boxes are
// disabled and the tree cells cannot be checked. Values appear for the options the preset holds
// and stay empty for the rest.
TEST_F(SettingsTreeDialog, ViewOnlyModeShowsOnlyOkAndValuesOfTheSelectedOptions)
{
    std::unique_ptr<Settings> s(sample());
    CSettingsTreeDialog dialog(nullptr, true);
    dialog.filename(QStringLiteral("Warm"));
    dialog.viewOnlyMode(s.get());
    // A child widget counts as visible only once its window is shown. Without this call the checks
    // for hidden buttons would pass whatever the mode did.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("View Preset"));
    EXPECT_TRUE(dialog.okButton()->isVisible());
    for (QPushButton* b : {dialog.allButton(), dialog.noneButton(), dialog.resetButton(), dialog.cancelButton()})
        EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
    EXPECT_TRUE(dialog.nameField()->isReadOnly());
    EXPECT_FALSE(dialog.layersView()->isVisible());
    for (QCheckBox* box : dialog.gridView()->checkBoxes())
        EXPECT_FALSE(box->isEnabled());

    CSettingsTreeController* c = dialog.controller();
    CSettingsItem* exposure = option(c, QStringLiteral("exposureval"));
    ASSERT_TRUE(exposure);
    auto* model = static_cast<CSettingsTreeModel*>(dialog.treeView()->model());
    const QModelIndex at = model->createModelIndex(exposure);
    // Enabled but neither selectable nor checkable: the check mark is drawn, but a click on it
    // changes nothing.
    EXPECT_EQ(model->flags(at), Qt::ItemIsEnabled);
    EXPECT_EQ(model->flags(at.sibling(at.row(), 1)), Qt::ItemIsEnabled);
    EXPECT_EQ(model->data(at, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(model->data(at.sibling(at.row(), 1)).toString().isEmpty());
    // An option of the same group that the preset does not hold shows no value.
    for (CSettingsItem* sibling : exposure->parent()->children())
        if (sibling != exposure && !s->layerByID(0)->options->contains(sibling->info().id, sibling->info().owner)) {
            // The option is absent from the preset by id and owner, so its value cell must be
            // empty instead of showing some default.
            const QModelIndex other = model->createModelIndex(sibling);
            EXPECT_TRUE(model->data(other.sibling(other.row(), 1)).toString().isEmpty())
                << sibling->info().name.toStdString();
            // The value cell takes no check state, and the model reports the refused write with
            // false.
            EXPECT_FALSE(model->setData(other.sibling(other.row(), 1), Qt::Checked, Qt::CheckStateRole));
        }
    const QModelIndex groupAt = model->createModelIndex(exposure->parent());
    // Groups with a selected option are expanded already, without a call to expandEnabledGroups.
    EXPECT_TRUE(dialog.treeView()->treeView()->isExpanded(groupAt));
    // The expanded group shows its options below it.
    EXPECT_EQ(dialog.treeView()->treeView()->indexBelow(groupAt).parent(), groupAt);
}

TEST_F(SettingsTreeDialog, TheGridFillsThreeColumnsColumnByColumnAndForwardsClicks)
{
    std::unique_ptr<Settings> s(sample());
    CSettingsTreeDialog dialog(nullptr, false);
    dialog.setSpecificSettings(s.get());
    dialog.doShowLayerSelection(true);
    dialog.tabWidget()->setCurrentIndex(0);
    saveShot(&dialog, "selection-dialog-basic");
    dialog.tabWidget()->setCurrentIndex(1);
    dialog.treeView()->expandEnabledGroups();
    saveShot(&dialog, "selection-dialog-advanced");
    CSettingsGridWidget* grid = dialog.gridView();
    CSettingsItem* root = dialog.controller()->getRootItem();
    ASSERT_TRUE(root);
    const int n = root->children().size();
    ASSERT_EQ(grid->checkBoxes().size(), n);
    // Rounds n / 3 up. With 10 groups there are 4 rows, so box 5 lies at row 1, column 1 (5 % 4
    // and 5 / 4) and box 9 at row 1, column 2.
    const int rows = (n + 2) / 3;
    for (int i = 0; i < n; ++i) {
        // For a box that is not in the layout, getItemPosition writes nothing, and the -1 left in
        // row and column then fails the comparison.
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->gridLayout()->getItemPosition(grid->gridLayout()->indexOf(grid->checkBoxes()[i]), &row, &column, &rs, &cs);
        EXPECT_EQ(row, i % rows) << i;
        EXPECT_EQ(column, i / rows) << i;
        EXPECT_EQ(grid->checkBoxes()[i]->text(), root->children()[i]->info().displayName);
        EXPECT_EQ(grid->checkBoxes()[i]->checkState(), root->children()[i]->isEnabled());
    }
    CSettingsItem* group = groupOf(dialog.controller(), QStringLiteral("exposureval"));
    // A box and its group share one index: the position of the group below the root is also the id
    // the grid's click handler takes.
    const int id = root->children().indexOf(group);
    ASSERT_GE(id, 0);
    EXPECT_NE(group->isEnabled(), Qt::Unchecked);
    // setCheckState changes the box but sends no clicked signal, so the handler is called by hand.
    // It reads the new state of the box and passes it on to the group.
    grid->checkBoxes()[id]->setCheckState(Qt::Unchecked);
    grid->checkBoxClicked(id);
    EXPECT_EQ(group->isEnabled(), Qt::Unchecked);
    // All and None change the entries through the controller, and the grid boxes have to follow.
    dialog.allButton()->click();
    EXPECT_EQ(grid->checkBoxes()[id]->checkState(), Qt::Checked);
    dialog.noneButton()->click();
    EXPECT_EQ(grid->checkBoxes()[id]->checkState(), Qt::Unchecked);
}

// A controller whose root its views are not told about (a hidden view is skipped when the settings
// change): it records what a click asks of it.
class SwappedRootController : public CSettingsTreeController
{
public:
    // Borrowed: the test owns the trees and points this at another one to change the root behind
    // the grid's back.
    CSettingsItem* root = nullptr;
    QList<CSettingsItem*> asked;
    CSettingsItem* getRootItem() override { return root; }
    // Records the group instead of checking it, so the test can see whether a click got through
    // and for which item.
    void setItemEnabled(CSettingsItem* item, Qt::CheckState) override { asked << item; }
};

// Builds a root the caller must own, with n groups that have no options, named "Group 0" up to
// "Group n-1".
CSettingsItem* rootOfGroups(int n)
{
    auto* root = new CSettingsItem(CSettingsInfo());
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("Group ") + QString::number(i);
        root->addChild(new CSettingsItem(CSettingsInfo(0, 0, name, name, name), root));
    }
    return root;
}

// A click reaches the controller only for a group the current root has and a box the grid shows:
// boxes made for a root that has since lost groups, or a root that gained some, ask nothing of the
// groups either one lacks.
TEST_F(SettingsTreeDialog, AGridClickAsksOnlyForAGroupBothTheRootAndTheGridHave)
{
    // groupsBuilt is the size of the tree the grid makes its boxes for, groupsNow that of the tree
    // the controller returns when the click comes, and id the index clicked.
    struct Case {
        const char* what;
        int groupsBuilt, groupsNow, id;
        bool asks;
    };
    const Case cases[] = {
        {"a group of both", 3, 3, 2, true},
        {"the box past the root's last group", 3, 2, 2, false},
        {"the root's last group, with boxes for fewer", 2, 3, 2, false},
        {"the group before the root's end", 3, 2, 1, true},
        {"below the first", 3, 3, -1, false},
        {"past both", 3, 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees are declared before the controller and the grid that refer to them, so they
        // are destroyed after them.
        std::unique_ptr<CSettingsItem> built(rootOfGroups(c.groupsBuilt));
        std::unique_ptr<CSettingsItem> now(rootOfGroups(c.groupsNow));
        SwappedRootController controller;
        controller.root = built.get();
        CSettingsGridWidget grid(nullptr, &controller);
        ASSERT_EQ(grid.checkBoxes().size(), c.groupsBuilt);
        // The grid is not told and keeps its old boxes. With 3 groups built and 2 now, box 2 is
        // still there but has no group; with 2 built and 3 now, group 2 has no box.
        controller.root = now.get();
        // An existing box is really clicked. For an index without a box, such as -1 or 3 with
        // three boxes, the handler is called directly, since there is nothing to click.
        if (c.id >= 0 && c.id < grid.checkBoxes().size())
            grid.checkBoxes()[c.id]->click();
        else
            grid.checkBoxClicked(c.id);
        if (c.asks) {
            ASSERT_EQ(controller.asked.size(), 1);
            // Both trees use the same names, so the comparison is by address: the item asked for
            // must come from the current root, not from the one the boxes were made for.
            EXPECT_EQ(controller.asked.first(), now->children().at(c.id));
        } else {
            EXPECT_TRUE(controller.asked.isEmpty());
        }
    }
}

TEST_F(SettingsTreeDialog, TheTreeModelShowsAmpersandsOnceAndNamesItsColumns)
{
    std::unique_ptr<Settings> s(sample());
    CSettingsTreeDialog dialog(nullptr, false);
    dialog.setSpecificSettings(s.get());
    auto* model = static_cast<CSettingsTreeModel*>(dialog.treeView()->model());
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Setting"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    CSettingsItem* group = groupOf(dialog.controller(), QStringLiteral("exposureval"));
    // In Qt widget texts "&&" stands for one plain ampersand, as the grid's check boxes need it. A
    // tree view draws the text as it is, so the model has to fold the pair.
    group->info().displayName = QStringLiteral("Light && Shade");
    const QModelIndex at = model->createModelIndex(group);
    EXPECT_EQ(model->data(at).toString(), QStringLiteral("Light & Shade"));
    EXPECT_EQ(model->flags(at), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsTristate);
    // Going down to the first option and up again must give the same index; views rely on index()
    // and parent() agreeing.
    EXPECT_EQ(model->parent(model->index(0, 0, at)), at);
    // Takes the path of a click in the view: the model passes the new state on to the group item.
    EXPECT_TRUE(model->setData(at, int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_EQ(group->isEnabled(), Qt::Unchecked);
    // Columns are 0 and 1, so 2 is already out of range and gives an invalid index.
    EXPECT_FALSE(model->index(0, 2).isValid());
}

// Only the first column holds the tree: a group's value cell has no rows below it, while the group
// itself lists its options and each option names the group as its parent.
TEST_F(SettingsTreeDialog, OnlyTheFirstColumnOfTheTreeModelHasChildren)
{
    std::unique_ptr<Settings> s(sample());
    CSettingsTreeDialog dialog(nullptr, false);
    dialog.setSpecificSettings(s.get());
    auto* model = static_cast<CSettingsTreeModel*>(dialog.treeView()->model());
    CSettingsItem* group = groupOf(dialog.controller(), QStringLiteral("exposureval"));
    ASSERT_TRUE(group);
    const int options = group->children().size();
    // With a single option the loop below could not tell a correct row from one that is always the
    // first.
    ASSERT_GT(options, 1);
    const QModelIndex at = model->createModelIndex(group);
    // The value cell is the same row in column 1. It is a valid index, so a view may ask it for
    // children and has to be told there are none.
    const QModelIndex value = at.sibling(at.row(), 1);
    ASSERT_TRUE(value.isValid());
    EXPECT_EQ(model->rowCount(at), options);
    EXPECT_TRUE(model->hasChildren(at));
    EXPECT_EQ(model->rowCount(value), 0);
    EXPECT_FALSE(model->hasChildren(value));
    EXPECT_FALSE(model->index(0, 0, value).isValid());
    EXPECT_EQ(model->rowCount(), dialog.controller()->getRootItem()->children().size());
    // Below the group: every row in both columns, none past the last.
    for (int r = 0; r < options; ++r)
        for (int c = 0; c < 2; ++c) {
            const QModelIndex child = model->index(r, c, at);
            ASSERT_TRUE(child.isValid()) << r << "," << c;
            // An index carries the pointer of its item, the same one for both columns of a row.
            EXPECT_EQ(child.internalPointer(), group->children().at(r));
            EXPECT_EQ(model->parent(child), at);
        }
    EXPECT_FALSE(model->index(options, 0, at).isValid());
    EXPECT_FALSE(model->parent(at).isValid()) << "a group lies at the top";
}

TEST_F(SettingsTreeDialog, TheTabAndASizeAreKeptAcrossDialogs)
{
    QSize natural;
    {
        CSettingsTreeDialog dialog(nullptr, false);
        // The size a dialog takes when nothing is stored yet; the later checks are made against
        // it.
        natural = dialog.size();
        dialog.show();
        dialog.tabWidget()->setCurrentIndex(1);
        dialog.resize(natural + QSize(123, 45));
        dialog.hide();
    }
    // Read after the first dialog is gone, when its tab must have reached the shared store that
    // the next dialog starts from.
    EXPECT_EQ(globals->settings.value("SettingsTreeDialog/tab").toInt(), 1);
    {
        CSettingsTreeDialog dialog(nullptr, false);
        EXPECT_EQ(dialog.tabWidget()->currentIndex(), 1);
        EXPECT_EQ(dialog.size(), natural + QSize(123, 45));
    }
    // A stored size without an area is ignored in favour of the natural one. That covers zero
    // width alone as well as QSize(), whose sides are both -1.
    for (const QSize& empty : {QSize(0, 0), QSize(0, 300), QSize()}) {
        globals->settings.setValue("SettingsTreeDialog/size", empty);
        CSettingsTreeDialog dialog(nullptr, false);
        EXPECT_EQ(dialog.size(), natural);
    }
}

} // namespace

namespace {
TEST_F(SettingsTreeDialog, AShownDialogOnItsTreeTabGoesAwayCleanly)
{
    std::unique_ptr<Settings> s(sample());
    // Held by a plain pointer because the deletion itself, with the window still shown, is what
    // the test exercises.
    auto* dialog = new CSettingsTreeDialog(nullptr, false);
    dialog->setSpecificSettings(s.get());
    dialog->show();
    dialog->tabWidget()->setCurrentIndex(1);
    dialog->treeView()->expandEnabledGroups();
    // Lets the pending show and layout events run, so the tree has really laid out its rows before
    // the dialog is deleted.
    QApplication::processEvents();
    QAbstractItemModel* model = dialog->treeView()->model();
    ASSERT_GT(model->rowCount(), 0);
    auto* tree = static_cast<CSettingsTreeModel*>(model);
    const QModelIndex groupAt = tree->createModelIndex(groupOf(dialog->controller(), QStringLiteral("exposureval")));
    EXPECT_TRUE(dialog->treeView()->treeView()->isExpanded(groupAt));
    EXPECT_EQ(dialog->treeView()->treeView()->indexBelow(groupAt).parent(), groupAt);
    delete dialog; // its controller goes first; hiding the tree then lays it out again
    // Reaching this line is the result: the deletion must not make the tree view ask its model for
    // entries that are already gone.
    SUCCEED();
}
} // namespace

namespace {
// The selective copy: its dialog offers the layers too; only the OK button gives settings to
// copy, a cancelled dialog gives none.
TEST_F(SettingsTreeDialog, TheSelectiveCopyGivesSettingsOnlyWhenTheUserPressesOk)
{
    const struct {
        const char* button;
        bool copied;
    } cases[] = {{"ok", true}, {"cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The service's own close function is the deleter, so the dialog is also released when a
        // failed assertion leaves the pass early.
        std::unique_ptr<CSettingsTreeDialog, void (*)(CSettingsTreeDialog*)> dialog(
            CommandViewServices::openSelectiveCopy(nullptr), CommandViewServices::closeSelectiveCopy);
        ASSERT_NE(dialog, nullptr);
        // The dialog is not shown yet, so isVisible would be false for any child; isHidden tells
        // whether the layers themselves were hidden.
        EXPECT_FALSE(dialog->layersView()->isHidden()) << "the layers are offered";
        std::unique_ptr<Settings> reference(sample());
        QPushButton* press = c.copied ? dialog->okButton() : dialog->cancelButton();
        // Pressed from within the dialog's own event loop.
        QMetaObject::invokeMethod(press, "click", Qt::QueuedConnection);
        // Blocks until the queued click is delivered. A direct click would have come before the
        // loop started and left it waiting with no one to end it.
        std::unique_ptr<Settings> copied(CommandViewServices::runSelectiveCopy(dialog.get(), reference.get()));
        EXPECT_EQ(copied != nullptr, c.copied);
        if (copied) {
            EXPECT_NE(copied->layerByID(Settings::kMainLayerId), nullptr);
        }
        // The dialog has closed but still exists, which the service needs to read the selected
        // options from it.
        EXPECT_FALSE(dialog->isVisible());
    }
}
} // namespace
