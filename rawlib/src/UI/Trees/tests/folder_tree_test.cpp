// The folder tree on real folders: lazy listing, favourites, the path walk, selection and
// its settings, and the node's context menu with its folder-name checks.
#include "UI/Trees/BaseDirectory.h"
#include "../../Kit/tests/UiDrain.h"
#include "Batch/BatchQueue.h"
#include "Commands/Commander.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Trees/DirectoryViewPopupMenu.h"
#include "UI/Trees/FolderQueue.h"
#include "Batch/FileExportBatch.h"
#include "Print/FilePrintBatch.h"
#include "Globals/Globals.h"
#include "Print/PrintQueue.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "Batch/RoundtripQueue.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The function-local static is made on the first call and lives until the process ends, so the
// folder outlasts every single test and is removed with its content at exit.
QTemporaryDir& configDir()
{
    static QTemporaryDir d;
    return d;
}

// Returns the one application of the process, making it on the first call. Anything that builds a
// widget has to come after this call, which is why the fixtures call it from a member initialiser
// as well as from SetUp.
QApplication* widgets()
{
    // QApplication keeps a reference to argc and the argv pointers for as long as it lives, so
    // these must be static rather than locals of one call.
    static int argc = 1;
    static char name[] = "rawlib_folder_tree_test";
    static char* argv[] = {name, nullptr};
    // The lambda runs once, on the first call. The XDG variables are set before the application is
    // constructed, so settings and caches looked up later land in the temporary folder instead of
    // the user's own. Qt allows one application object, so an existing one is reused.
    static QApplication* app = [] {
        qputenv("XDG_CONFIG_HOME", configDir().path().toUtf8());
        qputenv("XDG_DATA_HOME", configDir().path().toUtf8());
        qputenv("XDG_CACHE_HOME", configDir().path().toUtf8());
        return QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                        : new QApplication(argc, argv);
    }();
    return app;
}

// Creates a file of one byte. The ASSERT only leaves this helper: the caller goes on, with the
// test already marked as failed.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

[[maybe_unused]] QStringList childNames(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0) + ":" + item->child(i)->text(1);
    names.sort();
    return names;
}

// Gives each test a fresh folder on disk: a with b and c in it, .hidden, empty, file.txt, linkdir
// pointing to a, and linkfile pointing to file.txt. The globals object is shared by all tests of
// the process, so SetUp puts the parts that matter here back to a known state.
class FolderTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgets();
        if (!globals)
            globals = new Globals;
        if (!globals->folderQueues)
            globals->folderQueues = new QList<FolderQueue*>;
        // Clears the pointers without deleting the queues; those belong to the fixture's own list.
        globals->folderQueues->clear();
        // The settings survive from test to test. With both keys blank, a tree built here does not
        // go back to a folder that an earlier test browsed.
        globals->settings.setValue("/Browser/dir", QString());
        globals->settings.setValue("LastSelection/active", QString());
        // Links in the working directory's path are resolved here, because expected names are
        // compared as text against paths built from root. canonicalPath gives an empty text for a
        // path that does not exist, so the folder must already be there.
        root = QDir(dir.path()).canonicalPath();
        QDir().mkpath(root + "/a/b");
        QDir().mkpath(root + "/a/c");
        QDir().mkpath(root + "/.hidden");
        QDir().mkpath(root + "/empty");
        touch(root + "/file.txt");
        QFile::link(root + "/a", root + "/linkdir");
        QFile::link(root + "/file.txt", root + "/linkfile");
    }
    void TearDown() override
    {
        // The fixture owns what addQueue made; the global list merely borrows the pointers and is
        // emptied right after.
        qDeleteAll(queues);
        globals->folderQueues->clear();
        // The commander is a singleton. Emptying it lets the checks on undoText and count see only
        // what their own test did.
        Commander::instance()->clear();
    }
    // Enters the queue in the fixture's list for deletion and in the global list where the tree
    // and the menu look for favourites. No tree is told: a tree already set up needs itemAdded,
    // while one set up afterwards picks the queue up itself.
    FolderQueue* addQueue(QString name, QString path)
    {
        auto* q = new FolderQueue(name, path);
        queues << q;
        globals->folderQueues->append(q);
        return q;
    }

    // Widgets of the fixtures need the application before they are made.
    bool appReady = (widgets(), true);
    // Beside the test rather than in the shared temporary folder: the path walk lists every
    // folder on the way, and a crowded /tmp makes that slow.
    QTemporaryDir dir{QDir::currentPath() + "/folder-tree-XXXXXX"};
    QString root;
    QList<FolderQueue*> queues;
};

// Most of the checking is done by the model tester, which aborts on the first inconsistent row,
// parent or signal. The explicit expectations only confirm that the steps really reached the
// folders.
TEST_F(FolderTree, ModelStaysSoundWhileFoldersExpandFavouritesChangeAndRefreshRebuilds)
{
    DirectoryView tree(nullptr, "Directory View", true);
    // Attached before setup, so the tester watches the model from its first row on.
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    tree.setup();
    BaseDirectory* b = tree.getItem(root + "/a/b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fullName(), root + "/a/b");
    FolderQueue* q = addQueue(root + "/a/", root + "/a");
    tree.itemAdded(q);
    tree.itemUpdated(q);
    tree.itemRemoved(q);
    // Added once more so that refresh has to rebuild a tree that holds a favourite.
    tree.itemAdded(q);
    tree.refresh();
    EXPECT_NE(tree.getItem(root + "/a/c"), nullptr);
    // A path whose last part is missing gives null, not the nearest folder that was reached.
    EXPECT_EQ(tree.getItem(root + "/a/nothere"), nullptr);
}

TEST_F(FolderTree, ListingFollowsTheDirectoriesOnlyFlag)
{
    struct Case { bool dirsOnly; QStringList expected; };
    // The same folder is listed twice. With folders only, linkdir counts as a directory, while
    // file.txt and linkfile drop out; with files, both links are reported as symbolic links. The
    // .hidden folder is in neither list.
    const Case cases[] = {
        {true, {"a:Directory", "empty:Directory", "linkdir:Directory"}},
        {false, {"a:Directory", "empty:Directory", "file.txt:File", "linkdir:Symbolic Link", "linkfile:Symbolic Link"}},
    };
    for (const Case& c : cases) {
        DirectoryView tree(nullptr, "", c.dirsOnly);
        auto* node = new Directory(&tree, root, nullptr);
        // Listing is lazy: the children are read from disk when the node is expanded, not when it
        // is made.
        node->setExpanded(true);
        QStringList names;
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            // QTreeWidgetItem::text is not virtual, so folders are asked through BaseDirectory to
            // get whatever text that class itself provides. Plain file rows fail the cast and are
            // asked directly.
            auto* folder = dynamic_cast<BaseDirectory*>(child);
            names << (folder ? folder->text(0) + ":" + folder->text(1) : child->text(0) + ":" + child->text(1));
        }
        // Sorting keeps the comparison independent of the order in which the tree shows its rows.
        names.sort();
        EXPECT_EQ(names, c.expected) << c.dirsOnly;
    }
}

TEST_F(FolderTree, EmptyFolderIsListedAgainAndUnreadableLosesItsIndicator)
{
    DirectoryView tree(nullptr, "", true);
    auto* node = new Directory(&tree, root + "/empty", nullptr);
    node->setPixmap(DirectoryView::folderClosed);
    // Finding nothing must not take the indicator away, or the user could not open the folder
    // again once something is in it.
    node->setExpanded(true);
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(node->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QDir().mkpath(root + "/empty/new");
    // The node is already expanded and has no children, so this second call has to read the disk
    // again to find the folder made one line earlier.
    node->setExpanded(true);
    EXPECT_EQ(node->childCount(), 1);

    // A path that was never created is reported as unreadable: the kind column says so and the
    // indicator goes, since there is nothing to open.
    auto* gone = new Directory(&tree, root + "/missing", nullptr);
    gone->setExpanded(true);
    EXPECT_EQ(gone->text(1), "Unreadable Directory");
    EXPECT_EQ(gone->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

TEST_F(FolderTree, FullNamesAndFavouriteTexts)
{
    DirectoryView tree(nullptr, "", true);
    // Names are joined from the parents. The top "/" already ends in a slash, so "tmp" gives
    // "/tmp" and not "//tmp", and "x" below it gives "/tmp/x".
    auto* top = new Directory(&tree, "/", nullptr);
    auto* child = new Directory(top, "tmp");
    EXPECT_EQ(child->fullName(), "/tmp");
    EXPECT_EQ((new Directory(child, "x"))->fullName(), "/tmp/x");

    // The queue's name ends in a slash and its path does not. findItem finds the node by the text
    // without the slash, whereas fullName returns the queue's name with it.
    FolderQueue* q = addQueue("/Users/a/Pictures/", "/Users/a/Pictures");
    tree.itemAdded(q);
    BaseDirectory* fav = tree.findItem("/Users/a/Pictures", 0);
    ASSERT_NE(fav, nullptr);
    EXPECT_TRUE(fav->isFavorite);
    EXPECT_EQ(fav->fullName(), "/Users/a/Pictures/");
    // The hotkey is set after the node was added and without itemUpdated, yet it shows at once, so
    // the text is worked out from the queue whenever it is asked for.
    q->hotkey = QKeySequence("Ctrl+1");
    EXPECT_EQ(fav->text(0), "<Ctrl+1>  /Users/a/Pictures");
    fav->setExpanded(true);
    EXPECT_EQ(fav->childCount(), 0);
}

TEST_F(FolderTree, EmptyTreeSizeHintIs27High)
{
    DirectoryView tree(nullptr, "", true);
    EXPECT_EQ(tree.sizeHint().height(), 27);
}

TEST_F(FolderTree, SelectingAFavouriteBrowsesItsFolderAndRemovingItWhileSelectedAnnouncesEmpty)
{
    DirectoryView tree(nullptr, "", true);
    FolderQueue* q = addQueue("Trip", root + "/a");
    tree.setup();
    BaseDirectory* fav = tree.findItem("Trip", 0);
    ASSERT_NE(fav, nullptr);
    // Selecting the favourite stores two things: the folder it stands for as the browsed
    // directory, and its name, "Trip", as the last selected path. The current item then moves from
    // the favourite to the real node of root/a.
    tree.slotFolderSelected(fav);
    EXPECT_EQ(globals->settings.value("/Browser/dir").toString(), root + "/a");
    EXPECT_EQ(globals->settings.value("/Browser/lastselectedpath").toString(), "Trip");
    EXPECT_EQ(tree.cleanDir(), root + "/a");
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_EQ(static_cast<BaseDirectory*>(tree.currentItem())->fullName(), root + "/a");

    fav->setSelected(true);
    // The spy is made after setSelected, so signals caused by the selection itself are not
    // counted.
    QSignalSpy spy(&tree, &DirectoryView::folderSelected);
    tree.itemRemoved(q);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString());
    EXPECT_EQ(tree.findItem("Trip", 0), nullptr);
    // Removing a queue whose node is already gone must stay silent, so the count remains 1.
    tree.itemRemoved(q);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(FolderTree, CaptureNodeIsHiddenAndFound)
{
    DirectoryView tree(nullptr, "", true);
    tree.setup();
    // The bracketed name is not a path on disk, yet getItem resolves it like one. The node is
    // hidden and can be the current item all the same.
    BaseDirectory* capture = tree.getItem("[CAPTURE]");
    ASSERT_NE(capture, nullptr);
    EXPECT_TRUE(capture->isHidden());
    EXPECT_EQ(tree.currentItem(), capture);
}

TEST_F(FolderTree, RefreshWithNoLastFolderSelectsNothing)
{
    DirectoryView tree(nullptr, "", true);
    // SetUp left the stored directory blank, so the rebuild has no folder to return to and must
    // not select a substitute.
    tree.refresh();
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_TRUE(tree.cleanDir().isEmpty());
}

TEST_F(FolderTree, RefreshReselectsTheLastFolderOnlyWhenTheFileSystemChoseIt)
{
    struct Case { const char* active; bool browsed; };
    // The folder is browsed again only for "FileSystem". For "Library" the tree still walks to
    // root/a/b and makes it current, but selects nothing, sends no signal and leaves cleanDir
    // empty, so the other source's selection is not disturbed.
    const Case cases[] = {{"FileSystem", true}, {"Library", false}, {"", false}};
    for (const Case& c : cases) {
        DirectoryView tree(nullptr, "", true);
        globals->settings.setValue("/Browser/dir", root + "/a/b");
        globals->settings.setValue("LastSelection/active", QString(c.active));
        // Made before refresh because the signal, if there is one, is sent during that call.
        QSignalSpy spy(&tree, &DirectoryView::containerSelectionChanged);
        tree.refresh();
        EXPECT_EQ(spy.count(), c.browsed ? 1 : 0) << c.active;
        EXPECT_EQ(tree.cleanDir(), c.browsed ? root + "/a/b" : QString()) << c.active;
        if (QString(c.active) == "Library") {
            ASSERT_NE(tree.currentItem(), nullptr);
            EXPECT_EQ(static_cast<BaseDirectory*>(tree.currentItem())->fullName(), root + "/a/b");
            EXPECT_TRUE(tree.selectedItems().isEmpty());
        }
    }
}

TEST_F(FolderTree, SharedIconsAreTheBundlesFolderPictures)
{
    DirectoryView tree(nullptr, "", true);
    // The array copies the static pointers, so it is filled after a tree has been constructed.
    const struct {
        QPixmap* pixmap;
        const char* file;
    } icons[] = {{DirectoryView::folderClosed, "folder_closed.png"},
                 {DirectoryView::folderOpen, "folder_open.png"},
                 {DirectoryView::folderLocked, "folder_locked.png"},
                 {DirectoryView::fileNormal, "pix_file.png"}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.file);
        ASSERT_NE(icon.pixmap, nullptr);
        EXPECT_EQ(icon.pixmap->size(), QSize(16, 16));
        // QPixmap has no comparison of its own, so the pictures are compared as images, pixel by
        // pixel.
        EXPECT_EQ(icon.pixmap->toImage(), QPixmap(QStringLiteral(":/images/") + icon.file).toImage());
    }
    // Matching each file would not show two files holding the same picture; these checks make sure
    // the states can be told apart.
    EXPECT_NE(DirectoryView::folderClosed->toImage(), DirectoryView::folderOpen->toImage());
    EXPECT_NE(DirectoryView::folderClosed->toImage(), DirectoryView::folderLocked->toImage());
    // A later tree shares them.
    QPixmap* closed = DirectoryView::folderClosed;
    DirectoryView second(nullptr, "", true);
    EXPECT_EQ(DirectoryView::folderClosed, closed);

    // With LMV_SCREENSHOT_DIR set, the tree with open, closed, unreadable folders and files.
    const QString shots = qEnvironmentVariable("LMV_SCREENSHOT_DIR");
    // Without the variable the test ends here. The rest writes a picture for a person to look at
    // and checks little more than that it could be saved.
    if (shots.isEmpty())
        return;
    QDir().mkpath(root + "/locked");
    // Without read permission an ordinary user cannot list the folder, which gives the picture its
    // unreadable row.
    QFile::setPermissions(root + "/locked", QFileDevice::WriteOwner);
    DirectoryView shown(nullptr, "", false);
    auto* top = new Directory(&shown, root, nullptr);
    top->setExpanded(true);
    for (int i = 0; i < top->childCount(); ++i)
        if (auto* folder = dynamic_cast<BaseDirectory*>(top->child(i)))
            folder->setExpanded(folder->text(0) == "a" || folder->text(0) == "locked");
    shown.setStyleSheet(QStringLiteral("QTreeWidget { background: #2a2a2a; }"));
    shown.resize(320, 260);
    shown.show();
    ASSERT_TRUE(uidrain::waitExposed(&shown));
    EXPECT_TRUE(shown.grab().save(shots + "/folder_tree.png"));
    // The owner's full rights are put back so that the temporary folder can be removed with
    // everything in it.
    QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Drives the context menu without a mouse: a test sets currentDir and then calls updateMenu or a
// handler directly. The tree is not set up, so it holds just the nodes that a test makes.
class FolderMenu : public FolderTree
{
protected:
    // The key must be in actionMap, since value() gives a null pointer for an unknown key and the
    // result is used at once.
    bool enabled(const char* key) { return tree.popupMenu->actionMap.value(key)->isEnabled(); }
    QString text(const char* key) { return tree.popupMenu->actionMap.value(key)->text(); }
    void openOn(BaseDirectory* node)
    {
        // updateMenu works from currentDir, so the node has to be set first. The menu itself is
        // not shown.
        tree.popupMenu->currentDir = node;
        tree.popupMenu->updateMenu();
    }
    // Answers the next input dialog with the text (or cancels it with an empty one).
    void answer(const QString& reply, QString* offered = nullptr)
    {
        // Must be queued before the handler is called. The handler blocks in its dialog, and the
        // zero timer fires inside that dialog's event loop. The offered pointer is written at that
        // moment, so it must still be valid then.
        QTimer::singleShot(0, [reply, offered] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QInputDialog*>(w)) {
                    // The preset has to be read before the reply overwrites it.
                    if (offered)
                        *offered = d->textValue();
                    d->setTextValue(reply);
                    // Only a null QString cancels; an empty but non-null text would be accepted as
                    // the reply.
                    reply.isNull() ? d->reject() : d->accept();
                }
            // A refused name is explained in a message box that follows.
            QTimer::singleShot(0, [] {
                // By the time this runs the input dialog has been answered, so a message box that
                // followed is closed and the blocked handler can return. After an accepted name
                // there is no such box and the loop does nothing.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->inherits("QMessageBox"))
                        w->close();
            });
        });
    }
    // The base class part is constructed first, and with it the application, so a widget can be a
    // plain member here.
    DirectoryView tree{nullptr, "", true};
};

TEST_F(FolderMenu, EnablingFollowsFavouritesBookmarksAndEmptiness)
{
    // A folder that holds nothing but a hidden folder counts as empty for the menu, so Delete
    // stays enabled for it.
    QDir().mkpath(root + "/onlyhidden/.x");
    auto* top = new Directory(&tree, root, nullptr);
    auto* plain = new Directory(top, "a");
    auto* empty = new Directory(top, "empty");
    auto* hiddenOnly = new Directory(top, "onlyhidden");

    openOn(plain);
    EXPECT_EQ(text("Bookmark"), "Bookmark this folder");
    EXPECT_FALSE(enabled("Shortcut"));
    EXPECT_FALSE(enabled("DelFolder"));
    EXPECT_TRUE(enabled("NewFolder"));
    openOn(empty);
    EXPECT_TRUE(enabled("DelFolder"));
    openOn(hiddenOnly);
    EXPECT_TRUE(enabled("DelFolder"));

    // The queue is only in the global list and the tree has not been told. The menu still offers
    // to remove the bookmark, so it compares the folder with the queues and not with the favourite
    // nodes.
    FolderQueue* q = addQueue(root + "/a", root + "/a");
    openOn(plain);
    EXPECT_EQ(text("Bookmark"), "Remove Bookmark");
    EXPECT_TRUE(enabled("Shortcut"));

    tree.itemAdded(q);
    // Now the favourite's own node: it is a bookmark and not the folder, so making, renaming and
    // deleting folders are switched off while the shortcut stays available.
    openOn(tree.findItem(root + "/a", 0));
    EXPECT_EQ(text("Bookmark"), "Remove Bookmark");
    EXPECT_FALSE(enabled("NewFolder"));
    EXPECT_FALSE(enabled("RenFolder"));
    EXPECT_FALSE(enabled("DelFolder"));
    EXPECT_TRUE(enabled("Shortcut"));

    openOn(nullptr);
    EXPECT_FALSE(tree.popupMenu->isEnabled());
}

TEST_F(FolderMenu, FolderNamesMustBeOnePlainName)
{
    struct Case { const char* name; bool ok; };
    // An empty answer from folderNameProblem means the name is fine. A leading dot or an inner
    // space is allowed; "." and ".." are refused although they hold no slash, and "a/b" and "../x"
    // would lead to another level.
    const Case cases[] = {{"2024", true}, {"a b", true}, {".x", true}, {"", false},
                          {"a/b", false}, {"..", false}, {".", false}, {"../x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryViewPopupMenu::folderNameProblem(c.name).isEmpty(), c.ok) << c.name;
}

TEST_F(FolderMenu, NewFolderMakesOneLevelAndRefusesPathsOutOfTheFolder)
{
    auto* node = new Directory(&tree, root + "/a", nullptr);
    tree.popupMenu->currentDir = node;
    // From root/a this name would lead to root/escape, which is the path checked below.
    answer("../escape");
    tree.popupMenu->doNewDir();
    EXPECT_FALSE(QFileInfo::exists(root + "/escape"));

    answer("2024");
    tree.popupMenu->doNewDir();
    EXPECT_TRUE(QFileInfo(root + "/a/2024").isDir());
    // The undo text carries the whole path of the new folder, not just the name that was typed.
    EXPECT_EQ(Commander::instance()->undoText(), "New Folder '" + root + "/a/2024'");
}

TEST_F(FolderMenu, RenameOffersTheLastComponentAndKeepsTheParent)
{
    auto* node = new Directory(&tree, root + "/a/b", nullptr);
    tree.popupMenu->currentDir = node;
    QString offered;
    // Accepting the preset unchanged must leave the folder as it is.
    answer("b", &offered);
    tree.popupMenu->doRenameDir();
    EXPECT_EQ(offered, "b");
    EXPECT_TRUE(QFileInfo(root + "/a/b").isDir());

    answer("renamed");
    tree.popupMenu->doRenameDir();
    EXPECT_TRUE(QFileInfo(root + "/a/renamed").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/a/b"));
    // The undo text names the old path, the one an undo brings back.
    EXPECT_EQ(Commander::instance()->undoText(), "Rename Folder '" + root + "/a/b'");
}

// The preset is the folder's last non-empty component, also for a folder right under "/".
TEST_F(FolderMenu, RenameOffersTheFoldersOwnNameWhereverItIs)
{
    struct Case
    {
        QString path, offered;
    };
    // Slashes at the end or doubled at the start leave empty components, which are passed over:
    // "/photos/" and "//photos" both give "photos". The first three folders need not exist, since
    // the dialog opens on the text alone and is cancelled.
    const Case cases[] = {{"/photos", "photos"}, {"/photos/", "photos"}, {"//photos", "photos"},
                          {root + "/a/", "a"}, {root + "/a/b", "b"}};
    for (const Case& c : cases) {
        auto* node = new Directory(&tree, c.path, nullptr);
        tree.popupMenu->currentDir = node;
        QString offered;
        answer(QString(), &offered); // cancelled: nothing is renamed
        tree.popupMenu->doRenameDir();
        EXPECT_EQ(offered, c.offered) << c.path.toStdString();
        // The menu must let go of the node before it is deleted, or currentDir would point to
        // freed memory.
        tree.popupMenu->currentDir = nullptr;
        delete node;
    }
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_TRUE(QFileInfo(root + "/a/b").isDir());
}

TEST_F(FolderMenu, BookmarkTwiceAddsThenRemoves)
{
    auto* node = new Directory(&tree, root + "/a", nullptr);
    tree.popupMenu->currentDir = node;
    // The same handler works both ways: it adds a favourite when the folder has none and removes
    // it when it has one.
    tree.popupMenu->doFavorite();
    EXPECT_EQ(Commander::instance()->undoText(), "New Favorite '" + root + "/a'");
    ASSERT_EQ(globals->folderQueues->size(), 1);
    queues << globals->folderQueues->first();
    tree.popupMenu->doFavorite();
    EXPECT_EQ(Commander::instance()->undoText(), "Remove Favorite '" + root + "/a'");
    EXPECT_TRUE(globals->folderQueues->isEmpty());
    queues.clear();
}


// What the menu's handlers write to the debug log while it lives.
class DebugLines
{
public:
    // Installing returns the handler that was active before, which the destructor puts back. Lines
    // left by an earlier object are dropped, because the list is shared.
    DebugLines() : m_previous(qInstallMessageHandler(&DebugLines::handle)) { s_lines.clear(); }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // Qt takes a plain function pointer here, so the handler and its list have to be static.
    // Messages are collected and not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Replaces the links to the main window with recorders, so that sending a folder to a queue leaves
// one line of text in sent and needs no real window.
class FolderMenuQueues : public FolderMenu
{
protected:
    void SetUp() override
    {
        FolderMenu::SetUp();
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        if (!globals->printQueues)
            globals->printQueues = new QList<PrintQueue*>;
        QueueWindowLinks::reset();
        // Only the address is used, as a window pointer that is not null. The recorders leave that
        // parameter unnamed and never look behind it.
        static char window;
        QueueWindowLinks::mainOrganizeWindow = [] { return reinterpret_cast<UberWindow*>(&window); };
        // The recorders capture the fixture, so TearDown has to reset the links before it is gone.
        // A line reads "batch", the path, the queue's name and the flags, the last being 1 with
        // subfolders and 0 without.
        QueueWindowLinks::sendFolderToBatchQueue = [this](UberWindow*, const QString& path, BatchQueue* q, int flags) {
            sent << QStringLiteral("batch %1 %2 %3").arg(path, q->name()).arg(flags);
        };
        QueueWindowLinks::sendFolderToPrintQueue = [this](UberWindow*, const QString& path, PrintQueue* q, int flags) {
            sent << QStringLiteral("print %1 %2 %3").arg(path, q->name()).arg(flags);
        };
    }
    void TearDown() override
    {
        // The keyboard state belongs to the application, so a Shift left down would carry over
        // into the next test.
        releaseShift();
        // The built-in queues are singletons: they are taken off the global list but not deleted.
        // The fixture's own queues are first taken off and then deleted.
        for (BatchQueue* q : builtIn)
            globals->batchQueues->removeAll(q);
        for (BatchQueue* q : ownBatches)
            globals->batchQueues->removeAll(q);
        qDeleteAll(ownBatches);
        for (PrintQueue* q : ownPrints)
            globals->printQueues->removeAll(q);
        qDeleteAll(ownPrints);
        globals->printQueues->removeAll(FilePrintBatch::instance());
        QueueWindowLinks::reset();
        FolderMenu::TearDown();
    }
    BatchQueue* batch(const QString& name)
    {
        auto* q = new BatchQueue(BString(name));
        q->setName(BString(name));
        ownBatches << q;
        globals->batchQueues->append(q);
        return q;
    }
    PrintQueue* print(const QString& name)
    {
        auto* q = new PrintQueue(BString(name));
        q->setName(BString(name));
        ownPrints << q;
        globals->printQueues->append(q);
        return q;
    }
    void builtInBatch(BatchQueue* q)
    {
        builtIn << q;
        globals->batchQueues->append(q);
    }
    // "shown text|name|subfolders": the text is empty, so the menu shows the name literally.
    static QStringList entries(QMenu* menu)
    {
        QStringList out;
        // In an action's text a single & marks a shortcut key, so "Beta & Co" appears there as
        // "Beta && Co". The icon text keeps the name as it is, which is why entry() searches by
        // it.
        for (QAction* a : menu->actions())
            out << a->text() + "|" + a->iconText() + "|" + (a->data().toBool() ? "sub" : "alone");
        return out;
    }
    static QAction* entry(QMenu* menu, const QString& name)
    {
        for (QAction* a : menu->actions())
            if (a->iconText() == name)
                return a;
        return nullptr;
    }
    // Shift as the keyboard reports it, through a window of the application.
    void pressShift()
    {
        // windowHandle() is null until the window has been created, so the window is shown and
        // awaited before a key is sent to it.
        keys.show();
        ASSERT_TRUE(uidrain::waitExposed(&keys));
        QTest::keyPress(keys.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        // Reached only when the key was really sent; a failed wait returns earlier, and
        // releaseShift then has nothing to undo.
        shiftDown = true;
    }
    void releaseShift()
    {
        if (!shiftDown)
            return;
        QTest::keyRelease(keys.windowHandle(), Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::processEvents();
        shiftDown = false;
    }

    QList<BatchQueue*> ownBatches;
    QList<BatchQueue*> builtIn;
    QList<PrintQueue*> ownPrints;
    QStringList sent;
    QWidget keys;
    bool shiftDown = false;
};

TEST_F(FolderMenuQueues, WithoutQueuesBothSubmenusAreEmpty)
{
    // The global lists live as long as the process and SetUp does not empty them, so a test that
    // counts entries clears them itself.
    globals->batchQueues->clear();
    globals->printQueues->clear();
    auto* node = new Directory(&tree, root + "/a", nullptr);
    openOn(node);
    EXPECT_TRUE(tree.popupMenu->batchMenu->actions().isEmpty());
    EXPECT_TRUE(tree.popupMenu->printMenu->actions().isEmpty());
}

TEST_F(FolderMenuQueues, SubmenusLeaveOutBuiltInAndImportQueuesAndShiftSendsTheFolderAlone)
{
    globals->batchQueues->clear();
    globals->printQueues->clear();
    // Wanted and unwanted queues are mixed on purpose. Out of six batch queues the menu must keep
    // Alpha and Beta & Co, in list order.
    batch("Alpha");
    builtInBatch(FileDownloadBatch::instance());
    builtInBatch(RoundtripQueue::instance());
    builtInBatch(FileExportBatch::instance(FileExportBatch::exportFiles));
    // A job id that is not null is all that marks this queue as an import queue; its name plays no
    // part.
    batch("Imported")->importJobId = QUuid::createUuid();
    batch("Beta & Co");
    globals->printQueues->append(FilePrintBatch::instance());
    print("Proofs");
    auto* node = new Directory(&tree, root + "/a", nullptr);
    DirectoryViewPopupMenu* menu = tree.popupMenu;

    openOn(node);
    EXPECT_EQ(menu->batchMenu->title(), "Send to batch (include subfolders)");
    EXPECT_EQ(menu->batchMenu->menuAction()->statusTip(),
              "Send all images in this folder and its sub-folders to a batch queue.");
    EXPECT_EQ(menu->printMenu->title(), "Send to print (include subfolders)");
    EXPECT_EQ(menu->printMenu->menuAction()->statusTip(), "Send all images in this folder and its sub-folders to print.");
    EXPECT_EQ(entries(menu->batchMenu), QStringList({"Alpha|Alpha|sub", "Beta && Co|Beta & Co|sub"}));
    EXPECT_EQ(entries(menu->printMenu), QStringList({"Proofs|Proofs|sub"}));
    entry(menu->batchMenu, "Beta & Co")->trigger();
    entry(menu->printMenu, "Proofs")->trigger();
    EXPECT_EQ(sent, QStringList({"batch " + root + "/a Beta & Co 1", "print " + root + "/a Proofs 1"}));

    sent.clear();
    pressShift();
    // Stops here if the key did not register, as the texts checked below depend on it. The menu is
    // filled again after the press because the entries carry the choice made while it was updated.
    ASSERT_TRUE(QApplication::keyboardModifiers() & Qt::ShiftModifier);
    openOn(node);
    EXPECT_EQ(menu->batchMenu->title(), "Send to batch (no subfolders)");
    EXPECT_EQ(menu->batchMenu->menuAction()->statusTip(), "Send all images in this folder to a batch queue.");
    EXPECT_EQ(menu->printMenu->title(), "Send to print (no subfolderse)");
    EXPECT_EQ(menu->printMenu->menuAction()->statusTip(), "Send all images in this folder to print.");
    EXPECT_EQ(entries(menu->batchMenu), QStringList({"Alpha|Alpha|alone", "Beta && Co|Beta & Co|alone"}));
    entry(menu->batchMenu, "Alpha")->trigger();
    entry(menu->printMenu, "Proofs")->trigger();
    EXPECT_EQ(sent, QStringList({"batch " + root + "/a Alpha 0", "print " + root + "/a Proofs 0"}));

    // A queue gone between opening and choosing is not found: nothing is sent.
    sent.clear();
    QAction* alpha = entry(menu->batchMenu, "Alpha");
    // The first queue made is Alpha. It leaves the global list but is not deleted, so the action
    // still exists and only the lookup fails.
    globals->batchQueues->removeAll(ownBatches.first());
    alpha->trigger();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(FolderMenu, ImportIsCancelledWhenTheDialogIsOrHoldsNoLocation)
{
    auto* node = new Directory(&tree, root + "/a", nullptr);
    tree.popupMenu->currentDir = node;
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        QTimer poll;
        // doImport blocks in a modal dialog, so the answer must come from a timer running in that
        // dialog's loop. It fires every 5 ms until the dialog is up, and does nothing while there
        // is none.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                accept ? dialog->accept() : dialog->reject();
        });
        poll.start(5);
        DebugLines log;
        tree.popupMenu->doImport();
        // qDebug puts QString values in quotes and adds a space between items, hence the inner
        // quotes and the double space.
        EXPECT_TRUE(log.lines().contains("Show message:  \"Import cancelled\""));
        EXPECT_FALSE(log.lines().join("\n").contains("Importing from"));
    }
}

TEST_F(FolderMenu, EmptySpaceOffersRefreshAloneAndItRebuildsTheTree)
{
    QStringList texts;
    for (QAction* a : tree.uberPopupMenu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList({"Refresh"}));

    // A top node that setup would not make, so its absence after the refresh proves that the tree
    // was rebuilt.
    new Directory(&tree, root, nullptr);
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(uidrain::waitExposed(&tree));
    // Five pixels above the lower edge of a tree 400 high, well below its single row, so the point
    // hits no item.
    tree.openMenu(QPoint(5, tree.viewport()->height() - 5));
    EXPECT_TRUE(tree.uberPopupMenu->isVisible());
    EXPECT_FALSE(tree.popupMenu->isVisible());
    tree.uberPopupMenu->close();
    tree.uberPopupMenu->actions().first()->trigger();
    EXPECT_EQ(tree.findItem(root, 0), nullptr) << "refresh rebuilt the tree from the drives";
    EXPECT_NE(tree.findItem("/", 0), nullptr);
}

} // namespace
