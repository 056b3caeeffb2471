// The organize window's tool box: its three tabs and their panels, the status messages around the
// folder tree's set-up, the panel menu, the stored current tab, drags that open it and show a
// tab, and the search field narrowing the metadata browser over a real catalogue. The search
// condition itself is run against a small catalogue in SQLite: which versions each search text
// finds, and that words only ever act as search text.
#include "Metadata/BModulator.h"
#include "UI/Kit/BToolBoxContainer.h"
#include "UI/Kit/BToolBoxTabBar.h"
#include "UI/Browse/BrowseMetaView.h"
#include "UI/Browse/BrowseMetaWidget.h"
#include "UI/Kit/CEHandler.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "UI/Kit/CatalogsDWidget.h"
#include "Asset/ContainerSelectionController.h"
#include "UI/Kit/CustomEvents.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"
#include "UI/Panels/DWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Trees/MacDirectoryView.h"
#include "Asset/MemoryManager.h"
#include "MetaBrowser/MetaDataModel.h"
#include "Asset/NContainerAsset.h"
#include "UI/Organize/QueueToolBox.h"
#include "UI/Queues/QueueWidget.h"
#include "Browser/SelectionList.h"
#include "Tasks/TmTask.h"
#include "UI/Organize/UberWindow.h"

#include "../../../../testsupport/CatalogueSupport.h"
#include "../../../Asset/tests/QtApp.h"
#include "../../../Asset/tests/TestAssets.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../Kit/tests/ShotCheck.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the condition built by createSearchQuery against real SQL instead of comparing its text.
// SetUp builds a new in-memory catalogue for each test, found() places the condition in a select
// over Container under the alias C, and the ids that come back show which versions the text
// matched.
class Search : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The connection has its own name, so the application's default connection is left alone,
        // and TearDown removes it under that same name. A ":memory:" database ends with its
        // connection, so no rows pass from one test to the next.
        db = QSqlDatabase::addDatabase("QSQLITE", "search");
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        // Each version stands for one way to match or to miss: 1 has "car" in its name, 2 the
        // keyword "red", 3 an IPTC value with an apostrophe, 4 "red" as EXIF only, 5 a keyword
        // with a literal percent sign, and 6 nothing but its name. A browse row joins a metadata
        // id to the version in childid.
        const char* setup[] = {
            "CREATE TABLE Version (id INTEGER, name TEXT)",
            "CREATE TABLE metadata (id INTEGER, type TEXT)",
            "CREATE TABLE browse (id INTEGER, childid INTEGER, value TEXT)",
            "CREATE TABLE Container (childid INTEGER)",
            "INSERT INTO Version VALUES (1, 'blue car.jpg'), (2, 'house.jpg'), (3, 'portrait.jpg'),"
            " (4, 'beach.jpg'), (5, 'sale.jpg'), (6, 'tree.jpg')",
            "INSERT INTO metadata VALUES (10, 'KW'), (11, 'IPTC'), (12, 'EXIF'), (13, 'KW')",
            "INSERT INTO browse VALUES (10, 2, 'red'), (11, 3, 'Mr O''Brien'), (12, 4, 'red'), (13, 5, '100% off')",
            "INSERT INTO Container VALUES (1), (2), (3), (4), (5), (6)",
        };
        for (const char* s : setup) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(s)) << s << q.lastError().text().toStdString();
        }
    }
    void TearDown() override
    {
        db.close();
        // The member is a handle to the connection too. It has to be emptied before
        // removeDatabase, or Qt warns that the connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("search");
    }
    QList<int> found(const QString& text)
    {
        // The condition is joined into the statement as text, not bound, so a quote left unescaped
        // would make exec fail here. A failed query also returns an empty list, and the EXPECT is
        // what tells that apart from a search that finds nothing.
        const QString condition = QueueToolBox::createSearchQuery(text);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("SELECT C.childid FROM Container C WHERE " + condition + " ORDER BY C.childid"))
            << q.lastError().text().toStdString();
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }
    QSqlDatabase db;
};

TEST_F(Search, TextWithoutWordsGivesNoCondition)
{
    // Blank text gives an empty string and not a condition that is true for all rows, so a caller
    // has to test for it before writing WHERE. That is why found() is not used here: "WHERE  ORDER
    // BY" would not parse.
    for (const char* text : {"", " ", "     "})
        EXPECT_TRUE(QueueToolBox::createSearchQuery(text).isEmpty()) << '"' << text << '"';
    EXPECT_EQ(QueueToolBox::createSearchQuery("   red  "), QueueToolBox::createSearchQuery("red"));
}

TEST_F(Search, WordsFindKeywordsIptcValuesAndNames)
{
    struct Case { const char* text; QList<int> ids; };
    // One matching word is enough: for "red car", version 1 matches only "car" and version 2 only
    // "red", and both are found. The last text has no space and so is a single word; if its quote
    // closed the SQL literal, the OR would hold for each row and all six ids would come back
    // instead of none.
    const Case cases[] = {
        {"red car", {1, 2}},          // 4's "red" is EXIF, never searched
        {"O'Brien", {3}},
        {"%", {1, 2, 3, 4, 5, 6}},    // a wildcard inside a word keeps its meaning
        {"100%", {5}},
        {"nothing", {}},
        {"x')OR('1'='1", {}},         // stays search text
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.text), c.ids) << c.text;
}

// ------------------------------------------------------------------------------- the tool box

// The tool box over one mounted catalogue, in the sandbox's settings.
class ToolBox : public ::testing::Test
{
protected:
    // The catalogue is mounted once and shared by the suite, so rows that one test inserts are
    // still there for the tests after it. An existing globals or modulator is kept, and globals
    // has to exist before its modulator and systemHome can be assigned.
    static void SetUpTestSuite()
    {
        ensureResources();
        MemoryManager::instance();
        if (!globals)
            globals = new Globals;
        if (!globals->modulator)
            globals->modulator = new BModulator;
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        dir = new QTemporaryDir;
        db = registerTestCatalogue(dir->path() + QStringLiteral("/cat"));
        DbManager::instance()->mount(db);
    }
    static void TearDownTestSuite()
    {
        // Listings and counts may still run on workers: they end before the catalogue goes.
        spinUntil([] { return TmTask::activeCount() == 0; });
        // Unmounted before the QTemporaryDir is deleted, because that deletion removes the folder
        // the catalogue lies in.
        DbManager::instance()->unmount(db);
        delete dir;
    }
    // The tool box stores its current tab in these settings, so without the clear a test would
    // open on the tab that an earlier one had left.
    void SetUp() override { globals->settings.clear(); }
    void TearDown() override
    {
        box.reset();
        // No event loop runs between tests, so whatever was handed to deleteLater while the tool
        // box was destroyed would stay alive into the next test unless it is deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The new tool box is constructed before reset() deletes the old one, so on a second call in
    // one test both exist for a moment. Pointers taken from the earlier tool box must not be used
    // afterwards.
    QueueToolBox* make()
    {
        box.reset(new QueueToolBox(nullptr, "Organize"));
        return box.get();
    }
    // The dock panel that carries a widget of the tool box.
    static DWidget* panelOf(QWidget* w)
    {
        // The climb starts at the widget itself, so a panel passed in is returned as it is. A null
        // widget, or one with no panel above it, gives null.
        for (; w; w = w->parentWidget())
            if (auto* panel = qobject_cast<DWidget*>(w))
                return panel;
        return nullptr;
    }
    bool exec(const QString& sql)
    {
        BSqlQuery q(db, true);
        const bool ok = q.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << q.lastError().text().toStdString();
        return ok;
    }
    // An accepted enter makes the tool box the drag's target, which the moves then go to.
    void sendDragEnter(QMimeData* mime, bool expectAccepted)
    {
        QDragEnterEvent e(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the event can live on the stack and its
        // accepted flag is already the tool box's answer on the next line.
        QCoreApplication::sendEvent(box.get(), &e);
        EXPECT_EQ(e.isAccepted(), expectAccepted);
    }
    // Ends the drag for the application, so no target is left behind.
    void sendDragLeave()
    {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(box.get(), &e);
    }

    static QTemporaryDir* dir;
    static DbIndex db;
    std::unique_ptr<QueueToolBox> box;
};
QTemporaryDir* ToolBox::dir = nullptr;
DbIndex ToolBox::db = 0;

TEST_F(ToolBox, ThreeTabsAndTheirPanels)
{
    make();
    EXPECT_EQ(box->objectName(), QStringLiteral("QueueToolBox")) << "the given name reaches only the base";
    EXPECT_STREQ(box->metaObject()->className(), "QueueToolBox");
    EXPECT_EQ(box->tabs(), QStringList({"Library", "File System", "Output"}));
    // The page is looked up through the tab's title, so the check holds for the mapping from tab
    // to page and does not rest on tabs and pages sharing one numbering.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(box->tabBar()->pageIndexForTab(box->tabs().at(page)), page);
    EXPECT_TRUE(box->acceptDrops());
    EXPECT_TRUE(box->tabBar()->discloseOnClick());
    EXPECT_EQ(box->tabBar()->objectName(), QStringLiteral("left_ToolBoxBar"));

    // The page is the tab that holds the panel, and position is its place within that page,
    // counted from 0. In these rows underline is set just for a panel with another one below it,
    // so the folder tree, alone on its page, has none.
    struct Row { const char* what; DWidget* panel; int page; int position; bool underline; };
    const Row rows[] = {
        {"catalogue panel", box->catalogsPanel(), 0, 0, true},
        {"metadata browser", panelOf(box->metaBrowser()), 0, 1, false},
        {"folder tree", panelOf(box->folderView()), 1, 0, false},
        {"batch queues", box->batchPanel(), 2, 0, true},
        {"print queues", box->printPanel(), 2, 1, false},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.panel, nullptr) << r.what;
        EXPECT_EQ(box->dWidgets()->pageIndexForDWidget(r.panel), r.page) << r.what;
        EXPECT_EQ(r.panel->position, r.position) << r.what;
        EXPECT_EQ(r.panel->underline, r.underline) << r.what;
        EXPECT_FALSE(r.panel->fixedHeightWhenOpen()) << r.what;
    }
    EXPECT_EQ(panelOf(box->metaBrowser())->widget(), box->metaBrowser());
    EXPECT_EQ(panelOf(box->folderView())->widget(), box->folderView());
}

TEST_F(ToolBox, FolderTreeIsSetUpAndRegisteredWhileTheToolBoxLives)
{
    make();
    MacDirectoryView* tree = box->folderView();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->objectName(), QStringLiteral("Directory View"));
    EXPECT_TRUE(tree->dirsOnly);
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_GT(tree->topLevelItemCount(), 0) << "set up: the home folder at least";
    EXPECT_NE(tree->getItem(QDir::homePath()), nullptr);
    ASSERT_NE(globals->directoryViews, nullptr);
    EXPECT_EQ(globals->directoryViews->count(tree), 1);
    box.reset();
    // The tool box is gone at this point, so the tree is used only as an address to look up and
    // must not be dereferenced. An entry left behind would be a dangling pointer in a list that
    // outlives the tool box.
    EXPECT_FALSE(globals->directoryViews->contains(tree));
}

TEST_F(ToolBox, CatalogueAndMetadataPanelsShareOneSelectionController)
{
    make();
    ASSERT_NE(box->dbView(), nullptr);
    ASSERT_NE(box->searchWidget(), nullptr);
    EXPECT_EQ(box->dbView(), box->catalogsPanel()->dbView());
    EXPECT_EQ(box->searchWidget(), box->catalogsPanel()->searchWidget());
    // The view shows the catalogue model through a sort and filter proxy, so an index taken from
    // the view belongs to the proxy and has to be mapped before it is used with catalogModel().
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(box->dbView()->model());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->sourceModel(), box->catalogModel());
    // The call names QObject because the item model's own parent(index) hides the version without
    // arguments. Neither this model nor the metadata model has a parent, so Qt's object tree does
    // not delete them.
    EXPECT_EQ(box->catalogModel()->QObject::parent(), nullptr);
    EXPECT_EQ(box->catalogModel()->itemFont, box->font());
    QFont bold = box->font();
    // 75 is QFont::Bold on the weight scale of Qt 5.
    bold.setWeight(75);
    EXPECT_EQ(box->catalogModel()->boldFont, bold);
    // The row need not be there when the constructor returns, so the test waits for it instead of
    // reading the count once.
    EXPECT_TRUE(spinUntil([this] { return box->catalogModel()->rowCount() == 1; }))
        << "the mounted catalogue's row";

    BrowseMetaWidget* browser = box->metaBrowser();
    EXPECT_EQ(browser->objectName(), QStringLiteral("Metadata Browser"));
    EXPECT_EQ(browser->m_toolBox, box.get()) << "the browser reaches the tool box's search";
    EXPECT_EQ(browser->m_view->model(), box->metaModel());
    EXPECT_EQ(box->metaModel()->QObject::parent(), nullptr);
    auto* selection = qobject_cast<MetaSelectionModel*>(browser->m_view->selectionModel());
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->model(), box->metaModel());
    EXPECT_EQ(selection->view, browser->m_view);

    // The links run both ways: the controller knows the catalogue view, the metadata browser, the
    // search field and the folder tree, and each of those four points back to it. As a child of
    // the tool box it is deleted with it.
    ContainerSelectionController* c = box->selectionController();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent(), box.get());
    EXPECT_EQ(c->dbView(), box->dbView());
    EXPECT_EQ(c->metaWidget(), browser);
    EXPECT_EQ(c->searchWidget(), box->searchWidget());
    EXPECT_EQ(c->dirView(), box->folderView());
    EXPECT_EQ(box->dbView()->controller, c);
    EXPECT_EQ(box->searchWidget()->controller, c);
    EXPECT_EQ(box->folderView()->selectionController, c);
    EXPECT_EQ(browser->m_controller, c);
}

// Records the status messages posted to the event handler.
class StatusSpy : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == StatusBarEvent::kType) {
            auto* s = static_cast<StatusBarEvent*>(e);
            // Text and timeout are joined into one string, such as "File system view initialized.
            // @4000", so a single list comparison checks wording, timeout and order together.
            texts << QString(s->text()) + QStringLiteral(" @") + QString::number(s->timeout());
        }
        // False lets the event go on to the handler, so watching it changes nothing.
        return false;
    }
    QStringList texts;
};

TEST_F(ToolBox, StatusMessagesAroundTheFolderTreeSetUp)
{
    CEHandler handler;
    StatusSpy spy;
    handler.installEventFilter(&spy);
    CEHandler* saved = globals->eventHandler;
    globals->eventHandler = &handler;
    make();
    // The messages are posted, so they wait in the queue until they are flushed here. This has to
    // happen before the comparison and while the local handler still exists.
    QCoreApplication::sendPostedEvents(&handler);
    globals->eventHandler = saved;
    EXPECT_EQ(spy.texts, QStringList({"Initializing file system view... @4000", "File system view initialized. @4000"}));
}

TEST_F(ToolBox, PanelMenuOnlyForARecordedOrganizeWindow)
{
    // The test goes through three states, with no main window, with one that has no organize
    // window, and with both, and builds a new tool box for each, so each check sees a menu, or
    // none, made under that state.
    make();
    EXPECT_EQ(box->panelMenu(), nullptr) << "no main window";
    EXPECT_EQ(box->findChild<QTBUberPopupMenu*>(), nullptr);

    DorrinMainWindow* savedMain = globals->mainWindow;
    auto* main = new DorrinMainWindow;
    globals->mainWindow = main;
    make();
    EXPECT_EQ(box->panelMenu(), nullptr) << "a main window without an organize window";

    UberWindow organize(UberWindow::Bare);
    main->m_topWindow = &organize;
    make();
    QTBUberPopupMenu* menu = box->panelMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->metaObject()->className(), "QTBUberPopupMenu");
    EXPECT_EQ(menu->objectName(), QStringLiteral("vcrmenu"));
    EXPECT_EQ(menu->parent(), box.get());
    EXPECT_TRUE(menu->actions().isEmpty());
    // A QPointer becomes null when its object is deleted, which shows that the menu goes together
    // with the tool box that is its parent.
    QPointer<QTBUberPopupMenu> guard(menu);
    box.reset();
    EXPECT_TRUE(guard.isNull());
    // organize lives on the stack and ends with the test, so main has to let go of it before main
    // itself is deleted.
    main->m_topWindow = nullptr;
    delete main;
    globals->mainWindow = savedMain;
}

TEST_F(ToolBox, CurrentTabIsKeptAndTakenAtTheNextShow)
{
    make();
    box->show();
    EXPECT_EQ(box->tabBar()->pageIndexForCurrentTab(), 0) << "a first run opens on \"Library\"";
    box->setCurrentTab(2);
    EXPECT_EQ(box->tabBar()->pageIndexForCurrentTab(), 2);
    EXPECT_EQ(globals->settings.value(QStringLiteral("LastRun/QueueToolBox/currentTab")).toInt(), 2);
    // invokeMethod finds the function by name in the meta-object and returns false when it is not
    // declared as a slot or invokable. Within one thread the call is direct, so the stored value
    // can be read on the next line.
    const bool slot = QMetaObject::invokeMethod(box.get(), "setCurrentTab", Q_ARG(int, 1));
    EXPECT_TRUE(slot);
    EXPECT_EQ(globals->settings.value(QStringLiteral("LastRun/QueueToolBox/currentTab")).toInt(), 1);

    // A second tool box over the same settings plays the part of the next run: the stored 1 has to
    // win over the first-run tab 0.
    make();
    box->show();
    EXPECT_EQ(box->tabBar()->pageIndexForCurrentTab(), 1);
    // The stack has its own index for each page, so the page number goes through indexForPageIndex
    // before the two are compared.
    EXPECT_EQ(box->dWidgets()->tabStack()->currentIndex(), box->dWidgets()->indexForPageIndex(1));
}

TEST_F(ToolBox, DraggedVersionsOpenAFoldedToolBoxUntilThePointerLeaves)
{
    // Kept for comparison only: opening by a drag must leave both global hover settings as they
    // were.
    const bool allowHover = globals->allowHover;
    const int hovertime = globals->hovertime;
    make();
    box->show();
    box->undisclose();
    ASSERT_FALSE(box->isDisclosed());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/a.jpg"))});
    sendDragEnter(&files, false);
    sendDragLeave();
    EXPECT_FALSE(box->isDisclosed()) << "files from outside do not open it";

    // The selection is empty, so it is the type of the mime data that opens the tool box, not its
    // contents. The braces matter, since with round ones the line would declare a function.
    SelectionMime versions{SelectionList()};
    sendDragEnter(&versions, true);
    sendDragLeave();
    EXPECT_TRUE(box->isDisclosed());
    // hoverArmed records that the drag did the opening. The Leave event below folds the tool box
    // only in that state; after disclose() the same drag is accepted but arms nothing, and the
    // same Leave keeps it open.
    EXPECT_TRUE(box->hoverArmed());
    EXPECT_EQ(globals->allowHover, allowHover);
    EXPECT_EQ(globals->hovertime, hovertime);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(box.get(), &leave);
    EXPECT_FALSE(box->isDisclosed()) << "opened by the drag, it folds again";

    box->disclose();
    sendDragEnter(&versions, true);
    sendDragLeave();
    EXPECT_TRUE(box->isDisclosed());
    EXPECT_FALSE(box->hoverArmed()) << "already open: left as it is";
    QCoreApplication::sendEvent(box.get(), &leave);
    EXPECT_TRUE(box->isDisclosed());
}

TEST_F(ToolBox, DragMoveShowsTheTabUnderThePointer)
{
    make();
    // The strip needs a real size before the tab's rectangle is turned into a point on the screen.
    box->resize(400, 600);
    box->show();
    ASSERT_EQ(box->tabBar()->pageIndexForCurrentTab(), 0);
    QTabBar* strip = box->tabBar()->tabStrip();
    // The tab is found by its page, 2, since its index in the strip need not be the same number.
    // The -1 stays if no tab matches, and the ASSERT then stops the test before tabRect uses it.
    int output = -1;
    for (int i = 0; i < strip->count(); ++i)
        if (box->tabBar()->pageIndexForTab(i) == 2)
            output = i;
    ASSERT_GE(output, 0);
    const QPoint at = strip->mapToGlobal(strip->tabRect(output).center());
    QCursor::setPos(at);
    // Not every platform lets a program move the pointer, and without the move the rest of the
    // test would say nothing about the tab under it.
    ASSERT_EQ(QCursor::pos(), at);
    SelectionMime versions{SelectionList()};
    sendDragEnter(&versions, true);
    // The event's position is in the tool box's own coordinates, so the screen point is mapped
    // back. It names the same place as the real pointer.
    QDragMoveEvent move(box->mapFromGlobal(at), Qt::MoveAction, &versions, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box.get(), &move);
    sendDragLeave();
    EXPECT_EQ(box->tabBar()->pageIndexForCurrentTab(), 2);
    EXPECT_TRUE(box->batchPanel()->isVisibleTo(box.get()));
}

// The search field's text, with "Link to Catalogs" on, narrows the metadata browser's container
// over the selected folder; the condition runs on the catalogue's own tables.
TEST_F(ToolBox, SearchFieldNarrowsTheLinkedMetadataBrowser)
{
    // Folder 9007 holds four versions that differ in how they match: 9101 by name, 9102 by a
    // keyword, 9103 with "red" as EXIF only and 9104 by an IPTC value. The high ids keep these
    // rows apart from the low ones.
    exec("INSERT INTO Version (id, name, remove) VALUES (9101, 'blue car.jpg', 0), (9102, 'house.jpg', 0),"
         " (9103, 'tree.jpg', 0), (9104, 'portrait.jpg', 0)");
    exec("INSERT INTO Container (id, childID, type, remove) VALUES (9007, 9101, 2, 0), (9007, 9102, 2, 0),"
         " (9007, 9103, 2, 0), (9007, 9104, 2, 0)");
    exec("INSERT INTO MetaData (id, parent, path, value, type, private, remove) VALUES"
         " (9500, 0, ';qtb;kw', '', 'KW', 0, 0), (9501, 0, ';qtb;exif', '', 'EXIF', 0, 0),"
         " (9502, 0, ';qtb;iptc', '', 'IPTC', 0, 0)");
    exec("INSERT INTO Browse (id, childID, value) VALUES (9500, 9102, 'red'), (9501, 9103, 'red'),"
         " (9502, 9104, 'Mr O''Brien')");
    make();
    BrowseMetaWidget* browser = box->metaBrowser();
    browser->m_linkCheckBox->setChecked(true);

    struct Case { const char* text; QList<int> ids; };
    const Case cases[] = {
        {"red car", {9101, 9102}},
        {"O'Brien", {9104}},
        {"%", {9101, 9102, 9103, 9104}},
    };
    for (const Case& c : cases) {
        // Each round sets the text first and then selects the folder again, so the refinement read
        // below belongs to this text and not to the round before.
        box->searchWidget()->setText(QString::fromUtf8(c.text));
        browser->useContainers({DbID(db, 9007)}, false);
        QString condition;
        {
            // The lock guards the container's refinements and is held just for the copy, so the
            // query below runs without it. value() gives a default entry when the catalogue has
            // none, which would show up as an empty condition in the comparison.
            QMutexLocker lock(box->metaModel()->container()->lock());
            condition = box->metaModel()->container()->refinements.value(db).text;
        }
        EXPECT_EQ(condition, QueueToolBox::createSearchQuery(QString::fromUtf8(c.text))) << c.text;
        BSqlQuery q(db, false);
        // The brackets around the condition are needed because AND binds tighter than OR. In "id =
        // 9007 AND remove = 0 AND a OR b", any row matching b would be found, even from another
        // folder.
        ASSERT_TRUE(q.exec("SELECT C.childID FROM Container C WHERE C.id = 9007 AND C.remove = 0 AND (" + condition
                           + ") ORDER BY C.childID"))
            << q.lastError().text().toStdString();
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        EXPECT_EQ(ids, c.ids) << c.text;
    }
    box->searchWidget()->setText(QString());
    browser->useContainers({DbID(db, 9007)}, false);
    QMutexLocker lock(box->metaModel()->container()->lock());
    // Without words the entry itself has to go; one kept with an empty text would give "AND ()" in
    // a query like the one above.
    EXPECT_TRUE(box->metaModel()->container()->refinements.isEmpty()) << "no words: no search";
}

// A picture of each tab in the library's style, not blank and no label cut, goes to
// LMV_SNAPSHOT_DIR (a temporary folder when it is not set).
TEST_F(ToolBox, Snapshot)
{
    KestravonStyle::Style* saved = globals->style;
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    // The style is set before make(), so the tool box is built with it.
    globals->style = style.get();
    make();
    spinUntil([this] { return box->catalogModel()->rowCount() == 1; });
    box->resize(320, 640);
    box->show();
    for (int tab = 0; tab < 3; ++tab) {
        box->setCurrentTab(tab);
        // Pending layout and paint events of the newly shown tab are handled first, so the grab
        // does not catch a half-arranged page.
        QCoreApplication::processEvents();
        shotcheck::check(box.get(), box->grab().toImage(), QStringLiteral("tool_box_tab%1").arg(tab));
    }
    // The local style is destroyed when the test body ends, before TearDown runs, so the tool box
    // that was drawn with it has to go here.
    box.reset();
    globals->style = saved;
}

} // namespace

LMV_XDG_SANDBOX_MAIN
