// The presets controller on a temporary presets home: loading, first-run favourites, naming new
// presets and folders, safe renames, moves and removals with undo, and where a preset applies.
#include "Options/OptionIds.h"
#include "PresetsFixture.h"

#include "UI/Presets/CPresetsCommands.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Options/OptionTable.h"

#include <QUrl>

using namespace presetsfixture;

namespace {

// The fixture on which the controller tests run. It adds one helper to the shared presets home,
// for the tests that drop files.
class PresetsController : public Presets
{
protected:
    // movePresets takes dropped files as local file URLs. Nothing is appended here, so a preset
    // needs its suffix ("A/p.xmp") and a folder is named bare ("A").
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(presets() + "/" + relative); }
};

// Builds a home with one example of each kind of entry, then compares the loaded tree with it.
// What must stay out of the tree is checked through the exact list of names.
TEST_F(PresetsController, LoadsOneLevelOfFoldersWithVisiblePresetFilesDirectoriesFirst)
{
    writePreset("b");
    writePreset("A_upper"); // renamed below to an upper-case suffix
    // The suffix has to match whatever its case, and it is cut from the item's name: "A.XMP" is
    // expected as "A".
    QFile::rename(presets() + "/A_upper.xmp", presets() + "/A.XMP");
    writePreset(".hidden");
    writePreset("zeta/z1");
    writePreset("Alpha/p");
    // One level deeper than the tree goes. Alpha must list p but neither the folder Deep nor its
    // preset.
    writePreset("Alpha/Deep/q");
    writePreset(".secret/s");
    makeDir("Empty");
    QFile notes(presets() + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    CPresetsController controller(nullptr);
    CPresetsItem* root = controller.getPresetsRoot();
    ASSERT_TRUE(root);
    // "zeta" stands before "A", so folders precede presets whatever their names. The dot file, the
    // dot folder and notes.txt are missing from the list.
    EXPECT_EQ(names(root), (QStringList{"Alpha", "Empty", "zeta", "A", "b"}));
    EXPECT_TRUE(root->isFolder());
    CPresetsItem* alpha = root->children()[0];
    EXPECT_TRUE(alpha->isFolder());
    EXPECT_EQ(names(alpha), QStringList{"p"}); // Deep and its preset are not shown
    CPresetsItem* empty = root->children()[1];
    EXPECT_TRUE(empty->isFolder());
    EXPECT_TRUE(empty->children().isEmpty());

    // The path given to findItem starts with the root's own name. A part that matches nothing
    // gives null, as "Other" does at the very first step.
    EXPECT_EQ(controller.findItem(root, "Presets/Alpha/p"), alpha->children()[0]);
    EXPECT_EQ(controller.findItem(root, "Presets"), root);
    EXPECT_EQ(controller.findItem(root, "Other/Alpha/p"), nullptr);
    EXPECT_EQ(controller.findItem(root, "Presets/Alpha/Deep/q"), nullptr);
    EXPECT_EQ(controller.findItem(root, "Presets/alpha/p"), nullptr); // names compare exactly
}

// With nothing in the home the root exists but does not count as a folder, so it cannot be a drop
// target either.
TEST_F(PresetsController, AnEmptyHomeGivesARootThatIsNoFolderAndRefusesDrops)
{
    writePreset("../elsewhere"); // beside the home, not in it
    CPresetsController controller(nullptr);
    CPresetsItem* root = controller.getPresetsRoot();
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->isFolder());
    // The dropped file really exists, so the refusal comes from the target and not from a missing
    // source.
    EXPECT_FALSE(controller.movePresets(root, {QUrl::fromLocalFile(home.path() + "/user/elsewhere.xmp")}, -1));
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_EQ(stored("MenuItems"), QStringList());
    // The size key shows that an empty favourites list was written out, which the empty result
    // above does not tell by itself.
    EXPECT_TRUE(globals->settings.contains("Presets/MenuItems/size"));
}

// The first controller finds no stored state and applies the defaults. The second finds the state
// the first one left and must not apply them again.
TEST_F(PresetsController, FirstRunDefaultsAreAppliedOnceAndUnknownFavouritesAreDropped)
{
    writePreset("Looks/one");
    writePreset("Looks/two");
    writePreset("Other/three");
    writePreset("top");
    {
        // This controller has to be destroyed before the second one is built, because the expanded
        // folders are written at its end.
        CPresetsController controller(nullptr);
        CPresetsItem* root = controller.getPresetsRoot();
        CPresetsItem* looks = controller.findItem(root, "Presets/Looks");
        ASSERT_TRUE(looks);
        EXPECT_TRUE(looks->isExpanded());
        EXPECT_FALSE(controller.findItem(root, "Presets/Other")->isExpanded());
        EXPECT_EQ(stored("MenuItems"), (QStringList{"Presets/Looks/one", "Presets/Looks/two"}));
        // The favourites go from one and two to one and top. Taking a default away and adding a
        // preset of its own make the later state differ from the first-run state in both
        // directions.
        controller.setItemShowsInMenu(controller.findItem(root, "Presets/Looks/two"), false);
        controller.setItemShowsInMenu(controller.findItem(root, "Presets/top"), true);
        looks->setExpanded(false);
        controller.findItem(root, "Presets/Other")->setExpanded(true);
    }
    EXPECT_EQ(stored("Expanded"), QStringList{"Presets/Other"}); // saved by the destructor
    // top is still in the stored favourites but its file is gone, so the next load meets an entry
    // that it cannot match to an item.
    QFile::remove(presets() + "/top.xmp");
    CPresetsController again(nullptr);
    CPresetsItem* root = again.getPresetsRoot();
    // Defaults applied a second time would turn two back on and expand Looks again.
    EXPECT_FALSE(again.findItem(root, "Presets/Looks/two")->showsInMenu());
    EXPECT_FALSE(again.findItem(root, "Presets/Looks")->isExpanded());
    EXPECT_TRUE(again.findItem(root, "Presets/Other")->isExpanded());
    ASSERT_EQ(again.menuItems().size(), 1);
    EXPECT_EQ(again.menuItems()[0]->relativePath(), QStringLiteral("Presets/Looks/one"));
    // The entry for top has left the stored list as well as the menu.
    EXPECT_EQ(stored("MenuItems"), QStringList{"Presets/Looks/one"});
}

// Checks how a free name is found when presets and folders already hold some of the candidates,
// and that the saved preset carries the hot version's settings.
TEST_F(PresetsController, NewPresetsAreNamedUntitledThenNumberedAndFoldersCountAsClashes)
{
    CPresetsController controller(nullptr);
    controller.addCurrentSettings(); // no hot version: nothing
    EXPECT_TRUE(QDir(presets()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    HotVersion* v = makeHot(DbID(1, 5));
    // A value set by hand on the main layer, so that reading it back at the end proves where the
    // preset's settings came from.
    v->m_settings->settings.layerByID(0)->options->setDouble(QStringLiteral("exposureval"), 0, 1.25);
    // The folder is made behind the controller's back. The reload brings it into the tree before
    // names are chosen.
    makeDir("Untitled 3");
    controller.reloadPresets();
    controller.addCurrentSettings();
    controller.addCurrentSettings();
    controller.addCurrentSettings();
    // The first preset finds "Untitled" free and the second takes 2. For the third, 2 is a preset
    // and 3 is the folder, so it becomes 4.
    EXPECT_TRUE(exists("Untitled.xmp"));
    EXPECT_TRUE(exists("Untitled 2.xmp"));
    EXPECT_TRUE(exists("Untitled 4.xmp"));
    EXPECT_EQ(names(controller.getPresetsRoot()), (QStringList{"Untitled 3", "Untitled", "Untitled 2", "Untitled 4"}));

    // A name passed in by the caller is numbered in the same way when it is taken.
    controller.addSettings(new Settings(true), "Named");
    controller.addSettings(new Settings(true), "Named");
    EXPECT_TRUE(exists("Named.xmp"));
    EXPECT_TRUE(exists("Named 2.xmp"));

    // A second controller has to read the file, whereas the first could answer from settings it
    // still holds in memory.
    CPresetsController reread(nullptr);
    Settings* s = reread.findItem(reread.getPresetsRoot(), "Presets/Untitled")->settings();
    ASSERT_TRUE(s);
    bool found = false;
    EXPECT_DOUBLE_EQ(s->layerByID(0)->options->getDouble(OptionId::kExposureval, 0, found), 1.25);
}

// Shows that a folder number is not reused after its folder has been removed.
TEST_F(PresetsController, FolderNumbersComeFromOneCounterThatIsNeverReset)
{
    CPresetsController controller(nullptr);
    controller.pushAddFolder(controller.getPresetsRoot());
    controller.pushAddFolder(controller.getPresetsRoot());
    EXPECT_TRUE(exists("Untitled Folder"));
    EXPECT_TRUE(exists("Untitled Folder 2"));
    CPresetsItem* root = controller.getPresetsRoot();
    EXPECT_EQ(names(root), (QStringList{"Untitled Folder", "Untitled Folder 2"}));
    controller.pushRemovePresets(root->children());
    EXPECT_FALSE(exists("Untitled Folder"));
    EXPECT_FALSE(exists("Untitled Folder 2"));
    // The root is fetched again after the removal instead of being kept in a variable across the
    // change.
    controller.pushAddFolder(controller.getPresetsRoot());
    controller.pushAddFolder(controller.getPresetsRoot());
    EXPECT_TRUE(exists("Untitled Folder"));
    // The plain name is free again and is taken first. The next folder clashes with it and gets 3,
    // although 2 is free on disk, because 2 was handed out before the removal.
    EXPECT_TRUE(exists("Untitled Folder 3"));
    EXPECT_FALSE(exists("Untitled Folder 2"));
}

TEST_F(PresetsController, RenamesOntoExistingOrUnsafeNamesChangeNothing)
{
    writePreset("Looks/Warm");
    writePreset("Looks/Cool");
    makeDir("Other");
    CPresetsController controller(nullptr);
    CPresetsItem* root = controller.getPresetsRoot();
    CPresetsItem* warm = controller.findItem(root, "Presets/Looks/Warm");
    // "Cool" exists already, and the empty and dotted names are no usable preset names. The rest
    // hold a separator: from Looks, "../Warm" would lead to the presets home and "../../Escaped"
    // to the folder above it. The backslash is refused although it is an ordinary character in
    // Linux file names.
    const QStringList refused = {"Cool", "", ".", "..", ".hidden", "../Warm", "a/b", "x\\y", "../../Escaped"};
    for (const QString& name : refused) {
        EXPECT_FALSE(controller.setItemName(warm, name)) << name.toStdString();
        // The name in memory must stay too, or the item's path would no longer lead to its file.
        EXPECT_EQ(warm->name(), QStringLiteral("Warm"));
    }
    // Hidden entries are listed as well, otherwise a file created as ".hidden.xmp" would go
    // unnoticed.
    EXPECT_EQ(QDir(presets() + "/Looks").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Cool.xmp", "Warm.xmp"}));
    EXPECT_EQ(QDir(presets()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Looks", "Other"}));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/user/Warm.xmp"));

    EXPECT_TRUE(controller.setItemName(warm, "Golden"));
    EXPECT_TRUE(exists("Looks/Golden.xmp"));
    EXPECT_FALSE(exists("Looks/Warm.xmp"));
    CPresetsItem* looks = controller.findItem(root, "Presets/Looks");
    // Folders clash with their neighbours just as presets do.
    EXPECT_FALSE(controller.setItemName(looks, "Other"));
    EXPECT_TRUE(controller.setItemName(looks, "Styles"));
    // Renaming the folder takes its contents along, including the preset renamed a moment ago.
    EXPECT_TRUE(exists("Styles/Golden.xmp"));
}

// First a row of drops that must be refused, then two that succeed. Each success has to be one
// step on the undo stack, and the files must follow undo and redo.
TEST_F(PresetsController, MovesUndoAndRedoOnDiskAndRefusedDropsLeaveNoStep)
{
    writePreset("A/p");
    writePreset("A/q");
    writePreset("B/q");
    makeDir("C");
    // An existing file that is no preset, so the drop of it below is refused for its kind and not
    // because it is missing.
    QFile text(presets() + "/A/readme.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    CPresetsController controller(nullptr);
    Commander* stack = Commander::instance();
    // Looks the item up on every use. A move changes the tree, so a pointer taken earlier may no
    // longer be valid.
    auto folder = [&](const char* name) { return controller.findItem(controller.getPresetsRoot(), name); };

    EXPECT_FALSE(controller.movePresets(folder("Presets/A"), {url("A/p.xmp")}, -1)); // onto its own folder
    // One clash refuses the whole drop: p could have moved to B, but it has to stay in A together
    // with q.
    EXPECT_FALSE(controller.movePresets(folder("Presets/B"), {url("A/p.xmp"), url("A/q.xmp")}, 0)); // B has q
    EXPECT_FALSE(controller.movePresets(folder("Presets/C"), {url("A/readme.txt")}, 0));
    EXPECT_FALSE(controller.movePresets(folder("Presets/A/p"), {url("A/q.xmp")}, 0)); // not a folder
    EXPECT_FALSE(controller.movePresets(folder("Presets/C"), {url("A")}, 0)); // folders do not move
    EXPECT_EQ(stack->count(), 0);
    EXPECT_TRUE(exists("A/p.xmp"));
    EXPECT_TRUE(exists("A/q.xmp"));

    EXPECT_TRUE(controller.movePresets(folder("Presets/C"), {url("A/p.xmp"), url("A/q.xmp")}, 0));
    // An assertion that ends the test here, since text(0) needs a command to exist. Two files
    // moved together make a single step.
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("move presets"));
    EXPECT_TRUE(exists("C/p.xmp"));
    EXPECT_TRUE(exists("C/q.xmp"));
    EXPECT_EQ(names(folder("Presets/C")), (QStringList{"p", "q"})); // the tree follows the disk
    stack->undo();
    EXPECT_TRUE(exists("A/p.xmp"));
    EXPECT_FALSE(exists("C/p.xmp"));
    stack->redo();
    EXPECT_TRUE(exists("C/p.xmp"));
    // After the redo p is in C, so this is a new move and lands at index 1. With one file the
    // step's text is in the singular.
    EXPECT_TRUE(controller.movePresets(folder("Presets/A"), {url("C/p.xmp")}, 0));
    EXPECT_EQ(stack->text(1), QStringLiteral("move preset"));
}

TEST_F(PresetsController, RemovalsGoToTheTrashWithUndoAndAPartialFailureLeavesNoStep)
{
    writePreset("Looks/Warm");
    writePreset("Looks/Cool");
    writePreset("one");
    writePreset("two");
    CPresetsController controller(nullptr);
    Commander* stack = Commander::instance();
    CPresetsItem* root = controller.getPresetsRoot();
    CPresetsItem* looks = controller.findItem(root, "Presets/Looks");
    CPresetsItem* warm = controller.findItem(root, "Presets/Looks/Warm");
    // warm lies inside looks, so trashing the folder already covers it. Were both kept, the
    // preset's path would be gone by the time its turn came.
    EXPECT_EQ(CPresetRemoveCmd::prunePresets({warm, looks}), QList<CPresetsItem*>{looks});

    controller.pushRemovePresets({warm, looks});
    ASSERT_EQ(stack->count(), 1);
    // The text is plural even though pruning leaves a single folder to remove.
    EXPECT_EQ(stack->text(0), QStringLiteral("remove presets"));
    EXPECT_FALSE(exists("Looks"));
    auto* removal = dynamic_cast<const CPresetRemoveCmd*>(stack->command(0));
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->removedPaths(), QStringList{presets() + "/Looks"});
    ASSERT_EQ(removal->trashedPaths().size(), 1);
    // The place in the trash is asked of the command, since the trash may store an entry under
    // another name. The folder keeps its contents there.
    EXPECT_TRUE(QFileInfo::exists(removal->trashedPaths()[0] + "/Warm.xmp")) << removal->trashedPaths()[0].toStdString();
    stack->undo();
    EXPECT_TRUE(exists("Looks/Warm.xmp"));
    EXPECT_TRUE(exists("Looks/Cool.xmp"));
    EXPECT_EQ(names(controller.findItem(controller.getPresetsRoot(), "Presets/Looks")), (QStringList{"Cool", "Warm"}));
    stack->redo();
    EXPECT_FALSE(exists("Looks"));

    root = controller.getPresetsRoot();
    CPresetsItem* one = controller.findItem(root, "Presets/one");
    CPresetsItem* two = controller.findItem(root, "Presets/two");
    QFile::remove(presets() + "/two.xmp"); // gone before the trash can take it
    controller.pushRemovePresets({one, two});
    // The one step left is the earlier removal of Looks. one.xmp has gone from the home by then,
    // but the failure on two keeps the new command off the stack.
    EXPECT_EQ(stack->count(), 1);
    EXPECT_FALSE(exists("one.xmp"));
}

// Places the same preset for three values of the current layer and checks under which layer its
// options end up and which of them survive.
TEST_F(PresetsController, AppliedToAnAdjustmentLayerThePresetLandsThereWithoutMainLayerOptions)
{
    Settings preset(true);
    OptionList* o = preset.layerByID(0)->options;
    o->setDouble(QStringLiteral("exposureval"), 0, 0.75);
    o->setBool(QStringLiteral("cropon"), 0, true);
    // Stops the test early if the option table has no definition for the exposure option, on which
    // the checks below depend.
    const int exposure = o->table()->definition(o->table()->lookUp(OptionId::kExposureval, 0)) ? 46 : -1;
    ASSERT_EQ(exposure, 46);

    Settings current(true);
    auto* layer = new SettingsLayer(new OptionList(true), {});
    // Id and position differ on purpose: a lookup that mixed the two up would find the wrong
    // layer.
    layer->layerId = 3;
    layer->layerPos = 1;
    layer->name = BString("Sky");
    current.addLayer(layer);

    struct Case {
        int currentLayer;
        int expectedLayer;
        bool keepsCrop;
    };
    // Layer 3 is the adjustment layer and 0 the main layer. With -1 the options go to layer 0,
    // while curLayer itself stays -1.
    for (const Case& c : {Case{3, 3, false}, Case{0, 0, true}, Case{-1, 0, true}}) {
        current.curLayer = c.currentLayer;
        // The placing changes its argument, so each case starts from a new copy of the untouched
        // preset.
        Settings copy(&preset);
        CPresetsController::placeInCurrentLayer(&copy, current);
        EXPECT_EQ(copy.curLayer, c.currentLayer);
        // Exactly one key is expected: for layer 3 the options have moved from layer 0, not been
        // duplicated.
        ASSERT_EQ(copy.layers.keys(), QList<int>{c.expectedLayer}) << c.currentLayer;
        SettingsLayer* got = copy.layers.first();
        EXPECT_EQ(got->layerPos, c.expectedLayer == 3 ? 1 : 0);
        // Layers are reachable by id and by position, and both ways must lead to the same object
        // after the move.
        EXPECT_EQ(copy.layersByPosition.value(got->layerPos), got);
        if (c.expectedLayer == 3) {
            EXPECT_EQ(got->name.toQString(), QStringLiteral("Sky"));
        }
        bool found = false;
        EXPECT_DOUBLE_EQ(got->options->getDouble(OptionId::kExposureval, 0, found), 0.75);
        EXPECT_TRUE(found);
        // The crop switch belongs to the main layer: it is dropped on layer 3 and kept on layer 0.
        // The exposure survives in each case.
        EXPECT_EQ(got->options->contains(QStringLiteral("cropon"), 0), c.keepsCrop) << c.currentLayer;
    }
}

// Compares how many of the three selected versions a preset would go to for different view states.
TEST_F(PresetsController, PresetsApplyToTheViewerVersionsOnlyInMultiViewWithTheViewerShown)
{
    const QList<DbID> versions = {DbID(1, 10), DbID(1, 11), DbID(1, 12)};
    select(versions, 1);
    DorrinMainWindow window;
    globals->mainWindow = &window;
    struct Case {
        bool multiView;
        int mode;
        int expected;
    };
    // One version is expected when multi-view is on and the viewer is visible. Showing thumbnails,
    // or turning multi-view off, brings back all three.
    for (const Case& c : {Case{true, DorrinMainWindow::StandardViewMode, 1}, Case{true, DorrinMainWindow::ImageViewMode, 1},
                          Case{true, DorrinMainWindow::ThumbnailViewMode, 3}, Case{false, DorrinMainWindow::StandardViewMode, 3}}) {
        globals->multiView = c.multiView;
        window.viewMode = c.mode;
        EXPECT_EQ(CPresetsController::targetVersions().size(), c.expected) << c.multiView << c.mode;
    }
    // The window is a local object, so the global pointer is cleared before it dies. This also
    // gives the case without a main window, where multi-view still narrows the target to one
    // version.
    globals->mainWindow = nullptr;
    globals->multiView = true;
    EXPECT_EQ(CPresetsController::targetVersions(), QList<DbID>{versions[0]});
}

TEST_F(PresetsController, SelectingAPresetKeepsTheTreeThroughAHotVersionChange)
{
    writePreset("one");
    CPresetsController controller(nullptr);
    // An in-memory mark that only a rebuild from disk takes away.
    controller.getPresetsRoot()->children()[0]->setName("marked");
    {
        // The blocker works for as long as it lives. Inside this block the signal must not reload
        // the tree; past the closing brace the same signal does, and the name on disk replaces the
        // mark.
        CPresetsController::HotnessChangedSignalBlocker blocker(controller);
        emit Commander::instance()->hotnessChanged(AssetPtr<VersionAsset>());
        EXPECT_EQ(controller.getPresetsRoot()->children()[0]->name(), QStringLiteral("marked"));
    }
    emit Commander::instance()->hotnessChanged(AssetPtr<VersionAsset>());
    EXPECT_EQ(controller.getPresetsRoot()->children()[0]->name(), QStringLiteral("one"));
}

} // namespace
