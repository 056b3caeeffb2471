// The metadata browser panel: locked refinement rows with " AND " and "why?", removing a row,
// replacing the locked refinements, "Link to Catalogs" with and without catalogue folders and the
// tool box's search, all with and without a container selection controller. A picture of the
// panel over a catalogue, not blank and no label cut, goes to LMV_SNAPSHOT_DIR (a temporary folder
// when it is not set).
#include "UI/Browse/BrowseDisplayDelegate.h"
#include "BrowseFixture.h"
#include "UI/Browse/BrowseMetaView.h"
#include "UI/Browse/BrowseMetaWidget.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "Commands/Commander.h"
#include "Asset/ContainerSelectionController.h"
#include "DbManager/DbManager.h"
#include "UI/Organize/QueueToolBox.h"

#include "../../../../testsupport/CatalogueSupport.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../Kit/tests/ShotCheck.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include "Tasks/TmTask.h"

#include <QTemporaryDir>

namespace {

// Builds a refinement with a single condition filed under one catalogue. Equal arguments give
// equal values, so a test can build its expected refinement afresh and compare it with what the
// panel holds.
RefinementStrings refinement(DbIndex db, const QString& text)
{
    RefinementStrings r;
    r.insert(db, RefinementCondition(text));
    return r;
}

// The catalogue is mounted once for the whole suite, while the tool box, panel, selection model
// and signal records are made anew for each test. Tests run without a container selection
// controller unless they call link().
class Panel : public BrowseTest
{
protected:
    static void SetUpTestSuite()
    {
        browseApp();
        testApp();
        dir = new QTemporaryDir;
        db = registerTestCatalogue(dir->path() + QStringLiteral("/cat"));
        DbManager::instance()->mount(db);
    }
    static void TearDownTestSuite()
    {
        // The container's listing may still run on a worker: it ends before the catalogue goes.
        spinUntil([] { return TmTask::activeCount() == 0; });
        // Unmounting comes before deleting dir because the catalogue lies inside that folder, and
        // QTemporaryDir removes the folder from disk when it is destroyed.
        DbManager::instance()->unmount(db);
        delete dir;
    }

    void SetUp() override
    {
        BrowseTest::SetUp();
        showCatalogue();
        toolBox.reset(new QueueToolBox(nullptr, "Organize"));
        // The field the tests fill; the tool box's own controller is kept out of these cases.
        searchField = toolBox->searchWidget();
        searchField->controller = nullptr;
        panel = new BrowseMetaWidget(toolBox.get());
        panel->m_view->setModel(model.get());
        // The view gets its model first: Qt's setModel installs a selection model of its own, and
        // setSelectionModel accepts only one that works on the view's current model. Keeping the
        // pointer lets the tests select rows without mouse events.
        selection = new MetaSelectionModel(model.get(), panel->m_view);
        panel->m_view->setSelectionModel(selection);
        // The connection has no receiver object, so the lambda runs directly in the emitting
        // thread and stays connected until the container is destroyed. The same holds for the
        // connection below.
        QObject::connect(model->container().get(), &NContainerAsset::containsTheWorldChanged,
                         [this](bool world) { worldChanges << world; });
        QObject::connect(model->container().get(), &NContainerAsset::refinementsChanged, [this] { ++refinementChanges; });
    }
    void TearDown() override
    {
        // The controller was handed a raw pointer to the panel, so it is destroyed before the tool
        // box that the panel was created with.
        controller.reset();
        toolBox.reset();
        searchField = nullptr;
        BrowseTest::TearDown();
    }

    // Only the panel is supplied; the other collaborators are null, so the tests reach the panel's
    // side of the controller alone.
    void link() { controller.reset(new ContainerSelectionController(nullptr, nullptr, panel, nullptr, nullptr)); }
    // Select adds to the current selection instead of replacing it, so the paths build up in the
    // order given. RefineLocksTheSelectedValuesInOneRow relies on that order for the label and the
    // stored paths.
    void selectPaths(const QStringList& paths)
    {
        for (const QString& p : paths)
            selection->select(model->index(p), QItemSelectionModel::Select);
    }
    // QList::at needs a valid index, which is why several tests stop with ASSERT_EQ on the number
    // of rows before they look inside one.
    QLabel* rowLabel(int i) { return panel->m_refinementRows.at(i)->findChild<QLabel*>(); }
    QPushButton* rowButton(int i) { return panel->m_refinementRows.at(i)->findChild<QPushButton*>(); }
    // Commander is a shared instance whose count may already be above zero, so tests compare the
    // count before and after an action and not its absolute value.
    int steps() { return Commander::instance()->count(); }
    // Delivers pending deleteLater() requests at once; without it a removed row could still exist
    // when a test checks that it is gone.
    static void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The refinements are copied while the container's lock is held; the returned value is
    // complete before the locker lets go, so callers can compare it without locking.
    RefinementStrings containerRefinement()
    {
        QMutexLocker lock(model->container()->lock());
        return model->container()->refinements;
    }
    bool containerOverFolders()
    {
        QMutexLocker lock(model->container()->lock());
        return !model->container()->wholeCatalogues;
    }
    // Locks three rows with distinguishable contents: i = 1 gives condition "c1", path ";p1" and
    // name "n1". A mix-up between the parallel lists of conditions, paths and names therefore
    // shows in the comparison.
    void lockThree()
    {
        for (int i = 0; i < 3; ++i)
            panel->doRefine(refinement(db, QStringLiteral("c%1").arg(i)), {QStringLiteral(";p%1").arg(i)},
                            {QStringLiteral("n%1").arg(i)});
    }

    static QTemporaryDir* dir;
    static DbIndex db;
    std::unique_ptr<QueueToolBox> toolBox;
    CSimpleSearchWidget* searchField = nullptr;
    BrowseMetaWidget* panel = nullptr;
    MetaSelectionModel* selection = nullptr;
    std::unique_ptr<ContainerSelectionController> controller;
    QList<bool> worldChanges;
    int refinementChanges = 0;
};
QTemporaryDir* Panel::dir = nullptr;
DbIndex Panel::db = 0;

TEST_F(Panel, ControlsAndToolBox)
{
    EXPECT_EQ(panel->m_toolBox, toolBox.get());
    EXPECT_EQ(panel->m_linkCheckBox->text(), QStringLiteral("Link to Catalogs"));
    EXPECT_EQ(panel->m_linkCheckBox->toolTip(), QStringLiteral("Limit Counts to Selected Catalog Folders"));
    EXPECT_EQ(panel->m_refineButton->text(), QStringLiteral("Refine"));
    EXPECT_EQ(panel->m_refineButton->toolTip(), QStringLiteral("Lock the Current Categories as a Filter"));
    EXPECT_EQ(panel->m_refineButton->maximumSize(), QSize(100, 20));
    // The panel must also be constructible with no tool box, and then keeps a null pointer.
    BrowseMetaWidget alone(nullptr);
    EXPECT_EQ(alone.m_toolBox, nullptr);
}

TEST_F(Panel, RefineLocksTheSelectedValuesInOneRow)
{
    link();
    selectPaths({";Rating;3", ";Rating;4", ";Keywords;Animals;Dogs"});
    // Read before the click, because refining clears the selection that this value is computed
    // from.
    const RefinementStrings selected = panel->m_view->refinementString();
    const int before = steps();
    panel->m_refineButton->click();
    ASSERT_EQ(panel->m_refinementRows.size(), 1);
    const QString joined = QStringLiteral("3 Stars AND 4 Stars AND Keywords: Animals; Dogs");
    EXPECT_EQ(rowLabel(0)->text(), joined);
    EXPECT_EQ(rowLabel(0)->toolTip(), joined);
    EXPECT_EQ(rowButton(0)->text(), QStringLiteral("X"));
    EXPECT_EQ(rowButton(0)->toolTip(), joined);
    EXPECT_EQ(rowButton(0)->maximumSize(), QSize(20, 20));
    EXPECT_EQ(panel->m_refinements, QList<RefinementStrings>{selected});
    EXPECT_EQ(panel->m_refinementPaths.value(0), (QList<QString>{";Rating;3", ";Rating;4", ";Keywords;Animals;Dogs"}));
    // The keys of pathsInPlay come out sorted, so the keyword path leads here, while
    // m_refinementPaths above keeps the order of selection.
    EXPECT_EQ(panel->pathsInPlay().keys(), (QList<QString>{";Keywords;Animals;Dogs", ";Rating;3", ";Rating;4"}));
    auto* delegate = dynamic_cast<BrowseDisplayDelegate*>(panel->m_view->itemDelegate());
    EXPECT_EQ(delegate->pathsInPlay, panel->pathsInPlay());
    EXPECT_FALSE(selection->hasSelection()) << "the view starts afresh";
    EXPECT_GT(steps(), before);
    // What the controller does next with the catalogue tree's folders (here none).
    panel->useContainers({}, false);
    EXPECT_EQ(containerRefinement(), selected) << "the container counts within the locked values";
    EXPECT_EQ(panel->refinementString(), selected) << "with nothing selected now";
}

// An empty selection must leave no trace: no row, no step in Commander and no command waiting in
// the controller.
TEST_F(Panel, RefineWithNothingSelectedDoesNothing)
{
    link();
    const int before = steps();
    panel->m_refineButton->click();
    EXPECT_TRUE(panel->m_refinementRows.isEmpty());
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(controller->pendingCommand(), nullptr);
}

TEST_F(Panel, ARowWithoutNamesSaysWhy)
{
    panel->doRefine(refinement(db, "c"), {";x"}, {});
    ASSERT_EQ(panel->m_refinementRows.size(), 1);
    EXPECT_EQ(rowLabel(0)->text(), QStringLiteral("why?"));
}

TEST_F(Panel, RemovingTheMiddleRowKeepsTheOthersInOrder)
{
    link();
    lockThree();
    QFrame* first = panel->m_refinementRows[0];
    QFrame* last = panel->m_refinementRows[2];
    // A QPointer turns null when the frame is really destroyed. The click comes from a button
    // inside that frame, so the frame has to outlive the slot and is gone only after
    // flushDeletions().
    QPointer<QFrame> middle = panel->m_refinementRows[1];
    const int before = steps();
    rowButton(1)->click();
    EXPECT_EQ(panel->m_refinementRows, (QList<QFrame*>{first, last}));
    EXPECT_EQ(panel->m_refinements, (QList<RefinementStrings>{refinement(db, "c0"), refinement(db, "c2")}));
    EXPECT_EQ(panel->m_refinementPaths, (QList<QList<QString>>{{";p0"}, {";p2"}}));
    EXPECT_EQ(panel->m_refinementNames, (QList<QList<QString>>{{"n0"}, {"n2"}}));
    EXPECT_EQ(steps(), before + 1);
    flushDeletions();
    EXPECT_TRUE(middle.isNull());
    EXPECT_EQ(panel->pathsInPlay().keys(), (QList<QString>{";p0", ";p2"}));

    // Only a row's own button removes anything.
    QPushButton stranger;
    QObject::connect(&stranger, SIGNAL(clicked()), panel, SLOT(removeRefine()));
    stranger.click();
    EXPECT_EQ(panel->m_refinementRows.size(), 2);
}

// Both refining and removing have to work while m_controller is null, so neither may rely on a
// controller being there.
TEST_F(Panel, WithoutAControllerRowsComeAndGo)
{
    ASSERT_EQ(panel->m_controller, nullptr);
    selectPaths({";Rating;5"});
    panel->m_refineButton->click();
    ASSERT_EQ(panel->m_refinementRows.size(), 1);
    EXPECT_EQ(rowLabel(0)->text(), QStringLiteral("5 Stars"));
    rowButton(0)->click();
    EXPECT_TRUE(panel->m_refinementRows.isEmpty());
}

TEST_F(Panel, SetRefinementsKeepsEqualListsAndRebuildsOthers)
{
    link();
    lockThree();
    const QList<QFrame*> rows = panel->m_refinementRows;
    const int before = steps();
    // Passing the panel's own lists back is the equal case: the same frame pointers must remain,
    // which shows that the rows were not rebuilt with identical text.
    panel->setRefinements(panel->m_refinements, panel->m_refinementPaths, panel->m_refinementNames);
    EXPECT_EQ(panel->m_refinementRows, rows);
    EXPECT_EQ(steps(), before) << "nothing is sent for the same refinements";

    // The first entry equals the row already locked, yet its frame is replaced as well: the lists
    // are compared as a whole, not row by row.
    panel->setRefinements({refinement(db, "c0"), refinement(db, "d")}, {{";p0"}, {";d"}}, {{"n0"}, {"dee"}});
    ASSERT_EQ(panel->m_refinementRows.size(), 2);
    EXPECT_FALSE(rows.contains(panel->m_refinementRows[0])) << "every row is rebuilt";
    EXPECT_EQ(rowLabel(1)->text(), QStringLiteral("dee"));
    // Three rows go and two come, but the count rises by 2 and not 5: clearing the old rows adds
    // no step of its own, unlike a click on a row's button.
    EXPECT_EQ(steps(), before + 2) << "one step per rebuilt row";
    EXPECT_EQ(panel->pathsInPlay().keys(), (QList<QString>{";d", ";p0"}));

    panel->setRefinements({}, {}, {});
    EXPECT_TRUE(panel->m_refinementRows.isEmpty());
    // Setting empty lists on an already empty panel is the equal case again and must leave it
    // empty.
    panel->setRefinements({}, {}, {});
    EXPECT_TRUE(panel->m_refinements.isEmpty());
}

TEST_F(Panel, LinkToCatalogsSwitchesTheContainerOnlyWithFolders)
{
    searchField->setText(QStringLiteral("beach"));
    panel->useContainers({}, false);
    // Drops whatever the set-up and the call above recorded, so that only the two toggles below
    // are counted.
    worldChanges.clear();
    refinementChanges = 0;
    panel->m_linkCheckBox->setChecked(true);
    panel->m_linkCheckBox->setChecked(false);
    EXPECT_TRUE(worldChanges.isEmpty());
    EXPECT_EQ(refinementChanges, 0) << "no folder: the container is not touched";

    const QList<DbID> folders{DbID(db, 7), DbID(db, 8)};
    // The folders are handed over while the box is unticked: the panel has to remember them, since
    // ticking the box later applies them without another call. The true flag is what shows up as
    // mode 3 below.
    panel->useContainers(folders, true);
    EXPECT_FALSE(containerOverFolders()) << "not linked: every catalogue";
    EXPECT_TRUE(containerRefinement().isEmpty()) << "not linked: no search";
    panel->m_linkCheckBox->setChecked(true);
    EXPECT_EQ(worldChanges, QList<bool>{false});
    EXPECT_TRUE(containerOverFolders());
    {
        // The inner block releases the lock before containerRefinement() takes it again; holding
        // it any longer would deadlock on a mutex that is not recursive.
        QMutexLocker lock(model->container()->lock());
        EXPECT_EQ(model->container()->containers, folders);
        EXPECT_EQ(model->container()->mode, 3) << "recursive";
    }
    EXPECT_EQ(containerRefinement().value(db).text,
              QueueToolBox::createSearchQuery(QStringLiteral("beach")))
        << "linked: the search applies to every mounted catalogue";
    panel->m_linkCheckBox->setChecked(false);
    // The list holds both signals so far: false when linking limited the container to folders,
    // then true when unlinking returned it to whole catalogues.
    EXPECT_EQ(worldChanges, (QList<bool>{false, true}));
    EXPECT_TRUE(containerRefinement().isEmpty());
}

TEST_F(Panel, LockedRefinementsAndTheSearchJoinInTheContainer)
{
    panel->doRefine(refinement(db, "c0"), {";p0"}, {"n0"});
    searchField->setText(QStringLiteral("beach"));
    panel->m_linkCheckBox->setChecked(true);
    panel->useContainers({DbID(db, 7)}, false);
    // With a locked condition and a search, each part gets its own parentheses, giving "(c0) and
    // (...)". Once the search is cleared the single part stands bare as "c0".
    EXPECT_EQ(containerRefinement().value(db).text,
              QStringLiteral("(c0) and (%1)").arg(QueueToolBox::createSearchQuery(QStringLiteral("beach"))));
    searchField->clear();
    // Called again after clearing the field so that the container receives the refinement without
    // the search.
    panel->useContainers({DbID(db, 7)}, false);
    EXPECT_EQ(containerRefinement().value(db).text, QStringLiteral("c0"));
}

TEST_F(Panel, Snapshot)
{
    const QString folder = shotcheck::folder();
    // Taken out of any parent, the panel becomes a top-level window owned by the unique_ptr, so
    // the tool box cannot delete it a second time in TearDown.
    panel->setParent(nullptr);
    std::unique_ptr<BrowseMetaWidget> owned(panel);
    selectPaths({";Keywords;Animals;Dogs"});
    panel->m_refineButton->click();
    panel->m_linkCheckBox->setChecked(true);
    for (const char* p : {";Rating", ";Color Label", ";Tag", ";Keywords", ";Keywords;Animals", ";EXIF"})
        panel->m_view->setExpanded(model->index(QString::fromLatin1(p)), true);
    // Selected only after the click on Refine, which empties the selection; the picture thus shows
    // a locked row and a selected value together.
    selection->select(model->index(QStringLiteral(";Rating;4")), QItemSelectionModel::Select);
    // The library's dark colours, which the white flag icons are drawn for.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::Base, QColor(0x2e, 0x2e, 0x2e));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xdd, 0xdd, 0xdd));
    dark.setColor(QPalette::Button, QColor(0x4a, 0x4a, 0x4a));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb6));
    panel->setPalette(dark);
    panel->resize(260, 560);
    panel->show();
    QCoreApplication::processEvents();
    // Expanding asks the counting asset for those paths; the picture shows the placed counts.
    showCatalogue();
    QCoreApplication::processEvents();
    shotcheck::check(panel, panel->grab().toImage(), QStringLiteral("metadata_browser"));
    // The panel goes while the model and tool box it refers to still exist, and the fixture's
    // pointer is then cleared because it would dangle.
    owned.reset();
    panel = nullptr;
}

} // namespace

// The tool box lists the home folder and keeps its state in the settings: both in a sandbox.
LMV_XDG_SANDBOX_MAIN
