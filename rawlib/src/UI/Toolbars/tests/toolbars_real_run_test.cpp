// The tool bars over a catalogue on disk of generated photographs imported by the folder import
// job: each rating, label, flag and rotation click is one undo step over every chosen version,
// the top tool bar mirrors the hot version and switches its layers, the image tool bar adapts the
// region tools to the base layer, the hotness tool bar's notices, the file status panel, and the
// sort box under a thumbnail order command. With LMV_SCREENSHOT_DIR set, the tool bars, the filter
// tool and the status panel are written there as PNG files.
#include "../../../Commands/tests/VersionCommandFixture.h"

#include "Asset/AssetHub.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CFloatingTool.h"
#include "UI/Panels/CImageCountWidget.h"
#include "UI/Tools/DorrinToolBar.h"
#include "UI/Toolbars/FileStatusWidget.h"
#include "UI/Toolbars/FilterWidget.h"
#include "UI/Toolbars/HotnessToolBar.h"
#include "Commands/SettingsChangedCmd.h"
#include "Commands/ThumbOrderCommand.h"
#include "UI/Toolbars/TopToolBar.h"
#include "TopToolBarCatalogue.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace toolbarfixture;

namespace {

// Adds nothing to TopToolBarCatalogue but gives these tests a suite name of their own. gtest
// builds a new fixture object for each test, while the undo steps live in the Commander singleton,
// so tests that expect a count of 0 need it to start empty.
class ToolbarsRealRun : public TopToolBarCatalogue
{
};

TEST_F(ToolbarsRealRun, EachClickIsOneStepAndItsUndoRestoresEveryVersion)
{
    // Three rows click the bar they are handed, while the last two ignore it and trigger the
    // window's menu actions, so both ways in must give the same kind of step. The last row's
    // expected value is not compared, because a rotation is relative to where the version stood.
    const struct {
        const char* name;
        std::function<void(TopToolBar&)> click;
        const char* option;
        int expected;
        const char* text;
    } clicks[] = {
        {"three stars", [](TopToolBar& t) { t.ratingButton(3)->click(); }, "rating", 3, "Rating = 3 Star(s)"},
        {"red well", [](TopToolBar& t) { t.colorWell(1)->click(); }, "label", 1, "Label = Red"},
        {"pick", [](TopToolBar& t) { t.pickButton()->click(); }, "tag", 1, "Flag as Pick"},
        {"reject from the menu", [this](TopToolBar&) { act(DorrinMainWindow::ACT_FLAG_AS_REJECT_MENU)->trigger(); },
         "tag", 2, "Flag as Reject"},
        {"rotate counter-clockwise", [this](TopToolBar&) { act(DorrinMainWindow::ACT_ROTATE_CCW_MENU)->trigger(); },
         "autorotate", 1, "Rotate"},
    };
    // Nothing here calls choose(), so this list has to match the versions the fixture leaves
    // chosen. A change to that default selection would break the loops below.
    const QList<SelectionRecord> chosen = {a, b, c};
    // The rating, label and flag groups are enabled only while a version is hot.
    makeHot(a);
    for (const auto& k : clicks) {
        SCOPED_TRACE(k.name);
        // Values are read afresh for each row because the rows build on one another. The pick row
        // leaves tag at 1, so undoing the reject row must bring back 1 and not 0.
        QList<int> before;
        for (const SelectionRecord& r : chosen)
            before << option(r, k.option);
        // Step texts are indexed from zero, so the count before the click is also the index of the
        // step the click adds.
        const int steps = Commander::instance()->count();
        k.click(*top);
        settle();
        ASSERT_EQ(Commander::instance()->count(), steps + 1);
        EXPECT_EQ(Commander::instance()->text(steps), k.text);
        for (int i = 0; i < chosen.size(); ++i) {
            const int now = option(chosen[i], k.option);
            // Quarter turns wrap: a version at 0 goes to 1, and one at 3 goes back to 0.
            if (QLatin1String(k.option) == QLatin1String("autorotate"))
                EXPECT_EQ(now, (before[i] + 1) % 4) << i << " turns a quarter";
            else
                EXPECT_EQ(now, k.expected) << i;
        }
        // A single undo has to restore all three versions. One step per version would already have
        // failed the count above, and would leave two versions changed here.
        Commander::instance()->undo();
        settle();
        for (int i = 0; i < chosen.size(); ++i)
            EXPECT_EQ(option(chosen[i], k.option), before[i]) << "undone on version " << i;
        // The change is put back so that the next row starts from it, with the last step applied
        // again.
        Commander::instance()->redo();
        settle();
    }
    EXPECT_EQ(option(item(QStringLiteral("IMG_0004.tif")), "rating"), 0) << "an unchosen version";
}

TEST_F(ToolbarsRealRun, WithSeveralImagesShownAClickOutsideTheGridChangesTheActiveVersions)
{
    SelectionRecord visible = a, active = b;
    // The flags are replaced, not added to: a is only visible and b is only active. Whichever of
    // the two takes the rating therefore shows which set the click was applied to.
    visible.flags = SelectionRecord::Visible;
    active.flags = SelectionRecord::Active;
    choose({visible, active});
    makeHot(b);
    // Both settings matter for the first click: several images are shown and the view is not the
    // grid. Only the view mode changes before the second click, so the move from b to a is due to
    // that alone.
    globals->multiView = true;
    actions.window->viewMode = DorrinMainWindow::ImageViewMode;
    top->ratingButton(2)->click();
    settle();
    EXPECT_EQ(option(b, "rating"), 2);
    EXPECT_NE(option(a, "rating"), 2);
    actions.window->viewMode = DorrinMainWindow::ThumbnailViewMode;
    top->ratingButton(5)->click();
    // Rating 5 differs from the 2 given before, so b still at 2 proves that the second click
    // passed it by.
    settle();
    EXPECT_EQ(option(a, "rating"), 5) << "the grid's visible versions";
    EXPECT_EQ(option(b, "rating"), 2);
    globals->multiView = false;
}

TEST_F(ToolbarsRealRun, NoChosenVersionsOrNoOrganiseWindowMeansNoStep)
{
    // The first case has a window but nothing chosen; the second has a version chosen but no
    // window. Each lacks one thing, so neither check can hide behind the other.
    choose({});
    top->ratingButton(2)->click();
    EXPECT_EQ(Commander::instance()->count(), 0);
    choose({a});
    // topWindow() hands out a reference, so the assignment replaces the window pointer that the
    // code under test looks up.
    topWindow() = nullptr;
    top->ratingButton(2)->click();
    EXPECT_EQ(Commander::instance()->count(), 0);
}

TEST_F(ToolbarsRealRun, TheHotVersionsLabelChosenAgainIsRemoved)
{
    // Without a hot version a repeated choice sets the label again.
    act(26)->trigger();
    // The comparison is with the hot version's label, and here there is none to compare with. The
    // second red choice is thus pushed as a step of its own, at index 1, and the label stays 1.
    act(26)->trigger();
    settle();
    EXPECT_EQ(option(a, "label"), 1);
    EXPECT_EQ(Commander::instance()->text(1), "Label = Red");
    // From here a is hot with label 1. Yellow is 2, so the first choice differs and sets it; the
    // second equals a's label and turns into a removal for every chosen version.
    makeHot(a);
    act(27)->trigger(); // yellow
    settle();
    EXPECT_EQ(option(b, "label"), 2);
    act(27)->trigger();
    settle();
    for (const SelectionRecord& r : {a, b, c})
        EXPECT_EQ(option(r, "label"), 0) << "removed on every chosen version";
    EXPECT_EQ(Commander::instance()->text(Commander::instance()->count() - 1), "Label = None");
}

TEST_F(ToolbarsRealRun, TheBarMirrorsTheHotVersionsRatingLabelAndFlag)
{
    // With only a chosen, the clicks below leave b as it was, which the last part relies on when
    // it makes b hot.
    choose({a});
    makeHot(a);
    QAction* menu = top->labelMenu()->menuAction();
    // The menu stands in for the wells here: a hidden action reads as disabled.
    menu->setVisible(true);
    // Checked before any label is set, so the menu must be enabled for a version whose label is
    // still empty.
    EXPECT_TRUE(menu->isEnabled()) << "the version's settings name a label";
    top->ratingButton(3)->click();
    settle();
    top->colorWell(1)->click();
    settle();
    top->pickButton()->click();
    settle();
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(TopToolBar::iconNameOf(top->ratingButton(k)->defaultAction()),
                  k <= 3 ? "/images/star_on.svg" : "/images/star_off.svg")
            << k;
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->isChecked());
    // The value is 7 here with red set and again further down for b with no label, so the data
    // alone does not tell the two states apart. The tool tip, the icon and the checked state do.
    EXPECT_EQ(menu->data().toInt(), 7);
    EXPECT_EQ(menu->toolTip(), "Clear Label");
    EXPECT_EQ(TopToolBar::iconNameOf(menu), "/images/action-redOn.svg");
    EXPECT_TRUE(top->colorWell(1)->isChecked());
    EXPECT_EQ(TopToolBar::iconNameOf(top->pickButton()->defaultAction()), "/images/action-pick-on.svg");
    EXPECT_EQ(TopToolBar::iconNameOf(top->rejectButton()->defaultAction()), "/images/action-reject-off.svg");
    EXPECT_EQ(TopToolBar::iconNameOf(top->clearFlagButton()->defaultAction()), "/images/action-pick-clear-off.svg");
    // Rating 0 shows five empty stars; a new hot version starts from the idle look.
    top->ratingButton(0)->click();
    settle();
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(TopToolBar::iconNameOf(top->ratingButton(k)->defaultAction()), "/images/star_off.svg") << k;
    // No click touches b, so everything a had lit has to be cleared by the change of hot version
    // itself.
    makeHot(b);
    EXPECT_FALSE(top->colorWell(1)->isChecked());
    EXPECT_EQ(menu->data().toInt(), 7) << "b's label 0: choosing the menu sets red";
    EXPECT_EQ(menu->toolTip(), "None Label");
    EXPECT_EQ(TopToolBar::iconNameOf(menu), "/images/action-nolabel.svg");
    EXPECT_EQ(TopToolBar::iconNameOf(top->pickButton()->defaultAction()), "/images/action-pick-off.svg");
}

TEST_F(ToolbarsRealRun, AChangeThatRemovesRatingLabelAndFlagShowsThemEmpty)
{
    choose({a});
    makeHot(a);
    top->ratingButton(4)->click();
    act(26)->trigger();
    top->rejectButton()->click();
    settle();
    // Without a lit star first, the empty stars expected below would prove nothing.
    ASSERT_EQ(TopToolBar::iconNameOf(top->ratingButton(4)->defaultAction()), "/images/star_on.svg");
    // A change without the three options that lists them as removed.
    Settings removal(true);
    // Layer 0 is the main layer. The change carries no rating, label or tag among its options;
    // their names stand only in the removed list, which is what the bar has to notice.
    SettingsLayer* main = removal.layerByID(0);
    main->removedOptions = new OptionList(false);
    for (const char* name : {"rating", "label", "tag"})
        main->removedOptions->setInt(QLatin1String(name), 0, 0);
    // The bar is called directly and no step is pushed, so the stored settings of a still hold
    // rating 4, red and reject. The empty look can only come from the change passed as the third
    // argument.
    top->settingsChanged(settingsOf(a), version(a), &removal, false);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(TopToolBar::iconNameOf(top->ratingButton(k)->defaultAction()), "/images/star_off.svg") << k;
    EXPECT_EQ(TopToolBar::iconNameOf(top->labelMenu()->menuAction()), "/images/action-nolabel.svg");
    // A removed label leaves 6 in the menu's data, unlike the 7 seen for a hot version whose label
    // is 0.
    EXPECT_EQ(top->labelMenu()->menuAction()->data().toInt(), 6);
    EXPECT_EQ(TopToolBar::iconNameOf(top->rejectButton()->defaultAction()), "/images/action-reject-off.svg");
    EXPECT_EQ(TopToolBar::iconNameOf(top->clearFlagButton()->defaultAction()), "/images/action-pick-clear-off.svg");
    // The notice before a change touches nothing.
    top->ratingButton(2)->click();
    settle();
    // The same removal with the last argument true must leave the two stars lit, since at that
    // point the change has not happened yet.
    top->settingsChanged(settingsOf(a), version(a), &removal, true);
    EXPECT_EQ(TopToolBar::iconNameOf(top->ratingButton(2)->defaultAction()), "/images/star_on.svg");
}

TEST_F(ToolbarsRealRun, TheLayerBoxFollowsTheLayersAndSwitchesThem)
{
    makeHot(a);
    // The layers are edited in place through this handle, with no command and so no undo step.
    // That is why settingsChanged is called by hand after each edit.
    AssetPtr<SettingsAsset> s = settingsOf(a);
    auto* warm = new SettingsLayer(new OptionList(false), QMap<int, SettingsRegion*>());
    // The id is taken before the layer is added, and addLayer then files it under that id. The box
    // lists layers by position, so id and index must not be confused.
    warm->layerId = s->settings.nextLayerID();
    warm->name = BString("Warm");
    s->settings.addLayer(warm);
    s->settings.curLayer = warm->layerId;
    top->settingsChanged(s, version(a), &s->settings, false);
    ASSERT_EQ(top->layerBox()->count(), 2);
    EXPECT_EQ(top->layerBox()->itemText(0), "Main Layer");
    EXPECT_EQ(top->layerBox()->itemText(1), "Warm");
    EXPECT_EQ(top->layerBox()->currentIndex(), 1);
    EXPECT_TRUE(act(DorrinMainWindow::ACT_BRUSH_REGION)->isEnabled());
    EXPECT_EQ(Commander::instance()->count(), 0) << "filling the box is no choice";

    // The box stands at index 1, so moving it to 0 is a real change and acts like a user's choice:
    // one step, and the stored current layer becomes 0.
    top->layerBox()->setCurrentIndex(0);
    settle();
    ASSERT_EQ(Commander::instance()->count(), 1);
    EXPECT_EQ(Commander::instance()->text(0), "Select Layer: Main Layer");
    EXPECT_EQ(settingsOf(a)->settings.curLayer, 0);
    top->changeLayer(7);
    EXPECT_EQ(Commander::instance()->count(), 1) << "no layer there";

    auto* heal = new SettingsLayer(new OptionList(false), QMap<int, SettingsRegion*>());
    heal->layerId = Settings::kHealCloneLayerId;
    s->settings.addLayer(heal);
    // With the heal and clone layer current, the brush region is disabled, although the ordinary
    // Warm layer left it enabled above.
    s->settings.curLayer = heal->layerId;
    top->settingsChanged(s, version(a), &s->settings, false);
    EXPECT_FALSE(act(DorrinMainWindow::ACT_BRUSH_REGION)->isEnabled());
    Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    // Layer 0 does exist, so only the missing hot version can hold the step back. The count stays
    // at the 1 left by the earlier choice.
    top->changeLayer(0);
    EXPECT_EQ(Commander::instance()->count(), 1) << "no hot version";
}

TEST_F(ToolbarsRealRun, AMissingMasterFileDisablesTheVersionsActionGroups)
{
    makeHot(a);
    // The group must be enabled first, or finding it disabled later would not show that the
    // missing file caused it.
    EXPECT_TRUE(actions.window->group(DorrinMainWindow::GROUP_EXPOSURE)->isEnabled());
    AssetPtr<ImageMasterAsset> master = version(a)->imageMaster();
    ASSERT_TRUE(QFile::remove(QString(master->filePathName())));
    // The hint runs the master again, which finds the file gone and tells its requestors.
    master->fileExistsHint(false);
    // The master's answer arrives through the event loop, hence the wait. Once one group is
    // disabled the other groups are checked without waiting, so they have to change in the same
    // notice.
    ASSERT_TRUE(spinUntil([&] { return !actions.window->group(DorrinMainWindow::GROUP_EXPOSURE)->isEnabled(); }));
    for (int g : {DorrinMainWindow::GROUP_EXPOSURE, DorrinMainWindow::GROUP_WHITE_BALANCE,
                  DorrinMainWindow::GROUP_SETTINGS, DorrinMainWindow::GROUP_FLAG_MENU})
        EXPECT_FALSE(actions.window->group(g)->isEnabled()) << g;
    EXPECT_TRUE(top->layersButton()->isEnabled()) << "not the temporary catalogue";
    // Another asset's notice counts as a version whose actions all apply.
    top->assetChanged(version(a));
    EXPECT_TRUE(actions.window->group(DorrinMainWindow::GROUP_EXPOSURE)->isEnabled());
}

// Records what HotnessToolBar reports to its subclasses. Both overrides leave out the base class
// versions, so the counts show just the calls the base makes to them.
struct CountingBar : HotnessToolBar {
    CountingBar() : HotnessToolBar(nullptr) {}
    void settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>& v, Settings* s, bool f) override
    {
        ++settings;
        lastFlag = f;
        lastVersion = v;
        lastSettings = s;
    }
    void assetChanged(const BaseAssetPtr& asset) override
    {
        ++changed;
        lastAsset = asset;
    }
    int settings = 0, changed = 0;
    // Starts as true so that reading false later proves a notice really set it.
    bool lastFlag = true;
    AssetPtr<VersionAsset> lastVersion;
    // Compared by address only, to show that the bar is given the version's own settings object
    // and not a copy.
    Settings* lastSettings = nullptr;
    BaseAssetPtr lastAsset;
};

TEST_F(ToolbarsRealRun, HotnessToolBarHearsEachHotnessChangeOnce)
{
    CountingBar bar;
    AssetPtr<VersionAsset> v = version(a);
    // One change of hot version gives two notices: the settings with the flag false, then or
    // before that the image master as an asset. Both counters go from 0 to 1.
    Commander::instance()->setHotness(v);
    EXPECT_EQ(bar.settings, 1);
    EXPECT_EQ(bar.changed, 1);
    EXPECT_FALSE(bar.lastFlag);
    EXPECT_EQ(bar.lastVersion, v);
    EXPECT_EQ(bar.lastSettings, &v->settingsAsset()->settings);
    EXPECT_EQ(bar.lastAsset, v->imageMaster());
    EXPECT_EQ(bar.hotVersion(), v);
    Commander::instance()->setHotness(v);
    EXPECT_EQ(bar.settings, 2) << "the same version again: dropped and added again";
    EXPECT_EQ(bar.changed, 2);
    // Clearing the hot version calls neither override, so both counts stay at 2; a subclass learns
    // of it by other means, such as hotVersion() being null.
    Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    EXPECT_EQ(bar.settings, 2);
    EXPECT_EQ(bar.changed, 2);
    EXPECT_TRUE(bar.hotVersion().isNull());
}

TEST_F(ToolbarsRealRun, BaseLayerToolTipsAndTheRegionModeFallingBackToPan)
{
    DorrinToolBar bar(nullptr);
    bar.show();
    settle();
    // The tool must be in a region mode before the base layer version becomes hot, otherwise there
    // would be nothing to fall back from.
    act(DorrinMainWindow::ACT_BRUSH_REGION)->trigger();
    ASSERT_EQ(bar.cursorMode(), DorrinToolBar::CUR_BRUSH);
    // Counted after the brush was chosen, so that only steps caused by the fallback to pan would
    // show.
    const int steps = Commander::instance()->count();
    // Layer 0 is the base layer. It is set before makeHot because the tool bar reads the current
    // layer when it hears of the new hot version.
    settingsOf(a)->settings.curLayer = 0;
    makeHot(a);
    // The leading line break lets the message be appended to each action's plain name, giving
    // "Circle" on the first line and the advice below it.
    const QString message = "\nYou must create a Layer in order to add regions.";
    EXPECT_EQ(act(DorrinMainWindow::ACT_CIRCLE_REGION)->toolTip(), "Circle" + message);
    EXPECT_EQ(act(DorrinMainWindow::ACT_BRUSH_REGION)->toolTip(), "Brush" + message);
    EXPECT_EQ(bar.regionMenu()->menuAction()->toolTip(), "Region Cursors" + message);
    EXPECT_EQ(bar.cursorMode(), DorrinToolBar::CUR_PAN);
    EXPECT_EQ(Commander::instance()->count(), steps) << "no undo step";
    EXPECT_TRUE(act(DorrinMainWindow::ACT_CIRCLE_REGION)->isEnabled());
    // Unlike the fallback, a mode asked for through changeMode is an undo step. Its text is the
    // action's tool tip, so the advice comes along with the name.
    bar.changeMode(DorrinToolBar::CUR_POLY);
    EXPECT_EQ(Commander::instance()->text(Commander::instance()->count() - 1), "Polygon" + message);
}

TEST_F(ToolbarsRealRun, FileStatusShowsTheHotVersionsFolderAndName)
{
    FileStatusWidget panel;
    EXPECT_TRUE(panel.lblName->text().isEmpty()) << "no placeholder";
    EXPECT_TRUE(panel.lblFolder->text().isEmpty());
    EXPECT_TRUE(panel.lblFolderIcon->isHidden());
    EXPECT_EQ(panel.font().pointSize(), 11);
    makeHot(a);
    // The folder is filled in later than the hot version is set, once the master has been run, so
    // the test waits for it before reading the other labels.
    ASSERT_TRUE(spinUntil([&] { return !panel.lblFolder->text().isEmpty(); }));
    AssetPtr<ImageMasterAsset> master = version(a)->imageMaster();
    const QFileInfo file(QString(master->filePathName()));
    EXPECT_EQ(panel.lblName->text(), QString(version(a)->row().name));
    // The label shows only the last part of the folder's path: for a file at /x/photos/one.tif it
    // would be "photos". The full path goes to the tool tips.
    EXPECT_EQ(panel.lblFolder->text(), QFileInfo(file.absolutePath()).fileName());
    EXPECT_EQ(panel.lblFolder->toolTip(), QFileInfo(file.absolutePath()).canonicalFilePath());
    EXPECT_EQ(panel.lblFolderIcon->toolTip(), panel.lblFolder->toolTip());
    EXPECT_EQ(panel.lblName->toolTip(), file.canonicalFilePath());
    EXPECT_FALSE(panel.lblFolderIcon->isHidden());
    EXPECT_EQ(panel.lblName->minimumWidth(), 10);

    // The file goes: the folder name still comes from the stored path, the paths are empty.
    ASSERT_TRUE(QFile::remove(file.absoluteFilePath()));
    // Dropping the hot version empties the panel, so the wait after the next makeHot cannot be met
    // by the old folder text.
    Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    EXPECT_TRUE(panel.lblName->text().isEmpty());
    EXPECT_TRUE(panel.lblFolder->text().isEmpty());
    EXPECT_TRUE(panel.lblFolderIcon->isHidden());
    makeHot(a);
    ASSERT_TRUE(spinUntil([&] { return !panel.lblFolder->text().isEmpty(); }));
    EXPECT_EQ(panel.lblFolder->text(), QFileInfo(file.absolutePath()).fileName());
    // QFileInfo::canonicalFilePath() returns an empty string for a file that does not exist, so
    // the tool tip is empty while the label keeps its text.
    EXPECT_TRUE(panel.lblName->toolTip().isEmpty());

    // A new name reaches the panel through the version's change notice.
    AssetPtr<VersionAsset> v = version(a);
    v->rename(BString("Renamed"), true);
    panel.assetChanged(v);
    EXPECT_EQ(panel.lblName->text(), "Renamed");
}

// When the grid comes to show other versions without the hot one (a menu import of another folder
// browses it), the folder and the name of the hot version go; the next hot version brings its own.
TEST_F(ToolbarsRealRun, FileStatusForgetsAHotVersionTheGridNoLongerLists)
{
    FileStatusWidget panel;
    bool listed = true;
    // This static hook answers whether the grid lists a version. It holds a reference to the local
    // variable, so flipping that variable changes the answer without installing a new hook.
    CImageCountWidget::s_lists = [&listed](const DbID&) { return listed; };
    // Runs on an early return from a failed ASSERT too. Being declared after the variable, it is
    // destroyed first, so the hook is gone before the reference it holds would dangle.
    const auto restore = qScopeGuard([] { CImageCountWidget::s_lists = nullptr; });
    makeHot(a);
    ASSERT_TRUE(spinUntil([&] { return !panel.lblFolder->text().isEmpty(); }));
    const QString folder = panel.lblFolder->text(), name = panel.lblName->text();
    panel.widget->imageCountChanged();  // the grid still lists it
    EXPECT_EQ(panel.lblFolder->text(), folder);
    EXPECT_EQ(panel.lblName->text(), name);

    // The hook alone changes nothing on the panel; it is asked when the image count changes, which
    // the next line reports.
    listed = false;
    panel.widget->imageCountChanged();
    EXPECT_TRUE(panel.lblFolder->text().isEmpty());
    EXPECT_TRUE(panel.lblName->text().isEmpty());
    EXPECT_TRUE(panel.lblFolderIcon->isHidden());

    // A version made hot is shown, listed or not, until the grid changes again.
    makeHot(b);
    // The hook still answers false, so b is shown although the grid does not list it. Waiting for
    // b's own name matters because the labels were just emptied.
    ASSERT_TRUE(spinUntil([&] { return panel.lblName->text() == QString(version(b)->row().name); }));
    EXPECT_FALSE(panel.lblFolder->text().isEmpty());
}

TEST_F(ToolbarsRealRun, FileStatusTextIsSmallerWithTheSmallInterface)
{
    // The setting is read while the panel is built. It is put back at once, and the font still has
    // size 9, against 11 for a panel built with the normal interface.
    globals->smallUI = true;
    FileStatusWidget panel;
    globals->smallUI = false;
    EXPECT_EQ(panel.font().pointSize(), 9);
}

TEST_F(ToolbarsRealRun, UndoingAThumbnailOrderReselectsTheFieldWithoutActivated)
{
    // Set before the spies exist, so this selection is not among the signals counted below.
    top->setSortCombo(1);
    QSignalSpy sort(top.get(), &TopToolBar::setSort1);
    QSignalSpy activated(top->sortBox(), QOverload<int>::of(&QComboBox::activated));
    const SelectionRecord d = item(QStringLiteral("IMG_0004.tif"));
    auto* cmd = new ThumbOrderCommand(a.parentId, {a.hid, b.hid, c.hid, d.hid}, 0, 1, select({b}), true);
    cmd->setText(QStringLiteral("Thumbnail Order"));
    // Pushing applies the order, which moves the box to the custom sort and gives the first
    // setSort1. The undo gives the second, carrying field 1 again.
    ASSERT_TRUE(Commander::instance()->push(cmd));
    EXPECT_EQ(top->sortBox()->currentIndex(), int(ThumbOrderCommand::kCustomSort));
    Commander::instance()->undo();
    EXPECT_EQ(top->sortBox()->currentIndex(), 1);
    EXPECT_EQ(globals->settings.value("/LastRun/SortMode").toInt(), 1);
    ASSERT_EQ(sort.count(), 2);
    EXPECT_EQ(sort.at(1).at(0).toInt(), 1);
    // QComboBox emits activated only for a user's choice. None may appear here, since a handler
    // for it would take the undo for a new request to sort.
    EXPECT_EQ(activated.count(), 0);
}

void saveShot(QWidget* w, const char* name)
{
    // An unset variable reads as empty, and then nothing is drawn or written, so ordinary runs
    // leave no files behind.
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

TEST_F(ToolbarsRealRun, TheToolBarsFilterToolAndStatusPanelOverTheCatalogue)
{
    // Supplies fixed counts in place of a real grid. The hook is static and would outlive this
    // test, so it is cleared at the end.
    CImageCountWidget::s_counts = [](int& total, int& shown, int& selected) {
        total = 4;
        shown = 4;
        selected = 1;
        return true;
    };
    DorrinMainWindow& window = *actions.window;
    // The window becomes the tool bar's parent while the fixture still holds it, which is why it
    // is detached again before the test ends.
    window.addToolBar(Qt::TopToolBarArea, top.get());
    auto* centre = new QWidget;
    auto* column = new QVBoxLayout(centre);
    auto* image = new QLabel(QStringLiteral("image"));
    image->setMinimumHeight(160);
    column->addWidget(image);
    auto* tools = new DorrinToolBar(centre);
    column->addWidget(tools);
    window.setCentralWidget(centre);
    auto* status = new QStatusBar(&window);
    auto* files = new FileStatusWidget(status);
    status->addWidget(files);
    window.setStatusBar(status);
    window.resize(1900, 320);
    window.show();
    // Only a is chosen and hot, which agrees with the one selected version reported by the counts
    // above.
    choose({a});
    makeHot(a);
    top->ratingButton(4)->click();
    act(28)->trigger(); // green, from the label menu
    top->pickButton()->click();
    settle();
    // The range comes first so that the zoom of -2 falls inside limits already known, from -10 to
    // 6.
    tools->zoomRangeChanged(-10, 6);
    tools->zoomChanged(-2);
    // The buttons are found by object name, and a renamed one would come back as null and crash
    // here.
    top->filterWidget()->findChild<QToolButton*>("stars2")->click();
    top->filterWidget()->findChild<QToolButton*>("label3")->click();
    top->filterButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !files->lblFolder->text().isEmpty(); }));
    settle();
    EXPECT_EQ(TopToolBar::iconNameOf(top->filterButton()), "/images/filter-on.svg");
    EXPECT_EQ(tools->cursorMode(), DorrinToolBar::CUR_PAN);
    EXPECT_TRUE(top->colorWell(3)->isChecked());
    EXPECT_EQ(files->lblName->text(), QString(version(a)->row().name));
    saveShot(&window, "toolbars_window");
    saveShot(top->filterTool(), "toolbars_filter_tool");
    saveShot(files, "toolbars_file_status");
    top->filterTool()->hide();
    window.removeToolBar(top.get());
    // removeToolBar only hides the bar and takes it out of the layout; the window stays its
    // parent. Without this line the window would delete an object that the fixture also owns.
    top->setParent(nullptr);
    CImageCountWidget::s_counts = nullptr;
    window.hide();
}

// The change a layer choice pushes holds the chosen layer itself (its id, name and settings), not
// only the switch: the image draws the chosen layer's regions from the change it is told of.
TEST_F(ToolbarsRealRun, ALayerChoiceSendsTheChosenLayerWithTheSwitch)
{
    makeHot(a);
    AssetPtr<SettingsAsset> s = settingsOf(a);
    auto* warmOptions = new OptionList(false);
    // Gives the Warm layer an option of its own, so that the comparison of options below has
    // something to compare.
    warmOptions->setInt(QStringLiteral("rating"), 0, 4);
    auto* warm = new SettingsLayer(warmOptions, QMap<int, SettingsRegion*>());
    warm->layerId = s->settings.nextLayerID();
    warm->name = BString("Warm");
    s->settings.addLayer(warm);
    // Position is the index in the layer box, while layerId and from are ids in the settings. The
    // main layer is 0 in both; its name is left null here, which skips the name check.
    const struct {
        int position, layerId, from;
        const char* name;
    } choices[] = {{1, warm->layerId, 0, "Warm"}, {0, 0, warm->layerId, nullptr}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.position);
        // Each choice is made from the other layer, as a fresh step.
        s->settings.curLayer = c.from;
        top->settingsChanged(s, version(a), &s->settings, false);
        ASSERT_EQ(top->layerBox()->count(), 2);
        // With two entries, 1 - position is the other one: choosing 1 starts from 0 and the
        // reverse. Setting the index a box already has emits no signal, so no step would follow.
        ASSERT_EQ(top->layerBox()->currentIndex(), 1 - c.position);
        Commander::instance()->clear();
        const int before = Commander::instance()->count();
        top->layerBox()->setCurrentIndex(c.position);
        ASSERT_TRUE(spinUntil([&] { return Commander::instance()->count() == before + 1; }));
        // The index is the count taken before the choice, so this is the very step the choice
        // pushed.
        const auto* cmd = dynamic_cast<const SettingsChangedCmd*>(Commander::instance()->command(before));
        ASSERT_NE(cmd, nullptr);
        ASSERT_NE(cmd->settings, nullptr);
        EXPECT_EQ(cmd->settings->curLayer, c.layerId);
        // The change must hold the chosen layer and no other, even though the stored settings have
        // two.
        ASSERT_EQ(cmd->settings->layers.keys(), QList<int>{c.layerId});
        const SettingsLayer* sent = cmd->settings->layerByID(c.layerId);
        if (c.name) {
            EXPECT_EQ(QString(sent->name), QLatin1String(c.name));
        }
        ASSERT_NE(sent->options, nullptr);
        EXPECT_TRUE(sent->options->similar(s->settings.layerByID(c.layerId)->options));
        EXPECT_EQ(settingsOf(a)->settings.curLayer, c.layerId);
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
