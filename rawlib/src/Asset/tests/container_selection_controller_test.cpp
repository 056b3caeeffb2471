// The container selection controller over the view doubles and a catalogue filled by importing
// generated files: which competing choices a change clears, what the thumbnail view is given
// (a folder to browse, or a virtual container with the search as bound values), and when
// stacking is offered.
#include "../../Commands/tests/BrowsingViewDoubles.h"
#include "../../Globals/tests/XdgSandbox.h"

#include "ImportJobFixture.h"

#include "Asset/AssetHub.h"
#include "Commands/Commander.h"

using namespace importfixture;
using viewdoubles::record;

namespace {

// Imports three small pictures into a fresh catalogue, puts the container selection controller
// between view doubles, and checks what each change leaves chosen and shown. The tests either call
// the controller directly or act through the BrowsingViews helpers. Results come back through the
// views themselves and through record(), the state the doubles share. A change is normally
// announced with containerSelectionAboutToChange and then reported with containerSelectionChanged,
// and the Commander's count shows whether it became a command.
const QString kDate = QStringLiteral("2020:01:02 03:04:05");

class Controller : public ImportJob
{
protected:
    void SetUp() override
    {
        widgetApp();
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        ASSERT_TRUE(QDir().mkpath(source + "/sub"));
        int seed = 1;
        // Two pictures land in the top folder and one in sub, so a listing shows whether
        // sub-folders were included: folder alone gives cat and dog, while bird appears only if
        // sub is reached.
        for (const char* name : {"dog.jpg", "cat.jpg", "sub/bird.jpg"})
            ASSERT_TRUE(writeJpeg(source + "/" + name, "Acme Co.", "X-100 II", 1, kDate, seed++));
        ASSERT_EQ(runJob(newJob(settings(1, containerFor(library, db)))), 0);
        folder = DbID(db, containerFor(library + "/in", db));
        sub = DbID(db, containerFor(library + "/in/sub", db));
        ASSERT_TRUE(folder.isValid() && sub.isValid());
        // Tests compare the Commander's count with fixed numbers, 0 or 1, so each has to start
        // from an empty one.
        Commander::instance()->clear();
        // Built last, because the tree's rows are made from the two container ids that the import
        // has just produced.
        views.reset(new BrowsingViews({{folder, "in"}, {sub, "sub"}}, {";Rating;4"}));
    }
    void TearDown() override
    {
        views.reset();
        Commander::instance()->clear();
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }
    void select(const QList<DbID>& ids)
    {
        QItemSelection selection;
        for (const DbID& id : ids)
            selection.select(views->row(id), views->row(id));
        // Naming the base class skips virtual dispatch, so an override of select in the tree's own
        // model does not run for this setup step. An empty id list clears the selection, since
        // ClearAndSelect clears first.
        views->tree.selectionModel()->QItemSelectionModel::select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // Names of the versions the shown virtual container lists once it has run.
    QStringList shownNames()
    {
        AssetPtr<NContainerAsset> nc = record().shown;
        // Tells "no virtual container was shown" apart from "one was shown and lists nothing",
        // which gives an empty list.
        if (nc.isNull())
            return {"none"};
        AutoUser user;
        // The content is filled by the run, so it is read only after this wait, and then under the
        // container's lock.
        nc->waitBlock(user);
        QStringList names;
        QMutexLocker lock(nc->lock());
        for (const DbID& child : nc->content) {
            BSqlQuery q(child.db, false);
            q.prepare(QStringLiteral("select name from Version where id = ?"));
            q.addBindValue(child.id);
            if (q.exec() && q.next())
                names << q.value(0).toString();
        }
        // The order of the content plays no part: expected lists are written alphabetically.
        names.sort();
        return names;
    }

    DbID folder, sub;
    std::unique_ptr<BrowsingViews> views;
};

TEST_F(Controller, ChangeInOneViewClearsTheCompetingChoices)
{
    // Each row starts with all four choices made, lets one view report a change and lists what
    // survives. For example, "metadata" with add false keeps only the metadata choice, while the
    // same source with add true keeps the tree and the search too and empties just the folder
    // tree.
    struct Case
    {
        const char* name;
        int source; // 0 tree, 1 metadata tree, 2 metadata browser, 3 search, 4 folder tree
        bool add;
        // Copied to record().countingSelection. The two plain metadata rows differ in nothing
        // else: with it set, the tree's selection survives the metadata change.
        bool counting;
        // still chosen afterwards: tree, metadata, search, folder
        bool tree, meta, search, dir;
    } cases[] = {
        {"tree", 0, false, false, true, false, false, false},
        {"tree, added", 0, true, false, true, true, false, false},
        {"metadata", 1, false, false, false, true, false, false},
        {"metadata while counting the selection", 1, false, true, true, true, false, false},
        {"metadata, control-click", 1, true, false, true, true, true, false},
        {"metadata browser", 2, true, false, true, true, true, true},
        {"search", 3, false, false, false, false, true, false},
        {"folder tree", 4, false, false, false, false, false, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // The round before has cleared some of the choices, so all four are made again here.
        select({folder});
        // The real selection model tells a linked controller; setting the scene up must not.
        ContainerSelectionController* linked = views->browser.m_view->controller;
        views->browser.m_view->controller = nullptr;
        views->browser.m_view->selectionModel()->select(views->metaModel.index(QStringLiteral(";Rating;4")),
                                                         QItemSelectionModel::ClearAndSelect);
        views->browser.m_view->controller = linked;
        views->search.setText("dog");
        views->folderTree.folder = "/photos";
        record().countingSelection = t.counting;
        // The order must match the numbers in Case::source. Entries 1 and 2 are different senders:
        // the view inside the metadata browser and the browser itself, which clears nothing.
        QWidget* sources[] = {&views->tree, views->browser.m_view, &views->browser, &views->search, &views->folderTree};
        // Has to come before the change is reported; a report without it, as in
        // ChangeWithoutAnOpenStepUpdatesCountsOnly, leads to new counts but no command.
        views->controller->containerSelectionAboutToChange(sources[t.source]);
        views->controller->containerSelectionChanged(sources[t.source], t.add);
        EXPECT_EQ(!views->tree.selectedContainerIds().isEmpty(), t.tree);
        EXPECT_EQ(!views->metaSelection().isEmpty(), t.meta);
        EXPECT_EQ(!views->search.text().isEmpty(), t.search);
        EXPECT_EQ(!views->folderTree.folder.isEmpty(), t.dir);
    }
}

TEST_F(Controller, ChosenFolderIsBrowsedWithoutAVirtualContainer)
{
    select({folder});
    views->browseFolder("/photos/2020");
    EXPECT_EQ(views->window.m_browseDir, QStringLiteral("/photos/2020"));
    EXPECT_EQ(record().shownCount, 0);
    EXPECT_TRUE(views->tree.selectedContainerIds().isEmpty());
    // Clearing the tree and browsing the folder make one command together, not two.
    EXPECT_EQ(Commander::instance()->count(), 1);
}

TEST_F(Controller, ChosenContainerDropsTheSearchAndShowsItsVersions)
{
    views->search.setText("bird");
    views->chooseFolders({folder});
    EXPECT_TRUE(views->search.text().isEmpty());
    // The old search word would have matched only bird.jpg, so this list also shows that the
    // search no longer takes part.
    EXPECT_EQ(shownNames(), (QStringList{"cat.jpg", "dog.jpg"}));
    // Counting follows the chosen folder.
    ASSERT_FALSE(record().countedContainers.isEmpty());
    EXPECT_EQ(record().countedContainers.last().first, QList<DbID>{folder});
}

TEST_F(Controller, SearchClearsTheTreeAndListsMatchesOfTheMountedCatalogues)
{
    // A search clears the container choice, so the catalogues to look in come from what is
    // mounted.
    DbManager::instance()->mount(db);
    select({folder});
    views->searchFor("bird dog");
    EXPECT_TRUE(views->tree.selectedContainerIds().isEmpty());
    // The words are alternatives: no name holds both, yet each finds its own picture.
    EXPECT_EQ(shownNames(), (QStringList{"bird.jpg", "dog.jpg"}));
    // Pasted into the statement, this text would close the literal and start a new command. As a
    // bound value it is just a search text that matches no name, so the list is empty and the
    // three imported versions are still counted below.
    views->searchFor("x'); DROP TABLE Version; --");
    EXPECT_EQ(shownNames(), QStringList());
    BSqlQuery q(db, false);
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Version")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    DbManager::instance()->unmount(db);
}

TEST_F(Controller, StackingIsOfferedForOneContainerShownAlone)
{
    // Stacking needs exactly one container, no sub-folders and no metadata refinement. The first
    // row meets all three, and each later row breaks one of them.
    struct Case
    {
        const char* name;
        QList<DbID> chosen;
        bool recursive;
        bool refined;
        bool stacking;
    } cases[] = {
        {"one folder", {folder}, false, false, true},
        {"two folders", {folder, sub}, false, false, false},
        {"with sub-folders", {folder}, true, false, false},
        {"with a metadata refinement", {folder}, false, true, false},
        {"nothing chosen", {}, false, false, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        views->tree.setRecursive(t.recursive);
        // record() outlives a row, so the refinement of an earlier row must be emptied before this
        // one is set up.
        record().metaRefinement = RefinementStrings();
        // The condition travels as text with a placeholder plus its bound value, filed under the
        // catalogue it applies to.
        if (t.refined)
            record().metaRefinement.insert(db, RefinementCondition(QStringLiteral("C.type = ?"), {2}));
        // Emptied so that last() below can only be an answer given for this row; the assertion
        // before it guards against reading an empty list.
        record().stacking.clear();
        views->chooseFolders(t.chosen);
        ASSERT_FALSE(record().stacking.isEmpty());
        EXPECT_EQ(record().stacking.last(), t.stacking);
    }
}

TEST_F(Controller, ChangeWithoutAnOpenStepUpdatesCountsOnly)
{
    select({folder});
    // Raised by hand to show that the controller lowers it even when the change does nothing more
    // than update the counts.
    views->browser.m_view->refinementChanged = true;
    views->controller->containerSelectionChanged(views->browser.m_view, true);
    EXPECT_FALSE(views->browser.m_view->refinementChanged);
    EXPECT_EQ(record().countedContainers.size(), 1);
    EXPECT_EQ(record().shownCount, 0);
    EXPECT_EQ(Commander::instance()->count(), 0);
}

} // namespace

// Settings of its own: the catalogue tree reads its subfolder switch from them.
LMV_XDG_SANDBOX_MAIN
