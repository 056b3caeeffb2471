// The folder tree on real folders: lazy listing, favourites, the path walk, selection and
// its settings, and the node's context menu with its folder-name checks.
#include "BaseDirectory.h"
#include "Commander.h"
#include "DirectoryView.h"
#include "DirectoryViewPopupMenu.h"
#include "FolderQueue.h"
#include "Globals.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QTemporaryDir& configDir()
{
    static QTemporaryDir d;
    return d;
}

QApplication* widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_folder_tree_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("XDG_CONFIG_HOME", configDir().path().toUtf8());
        qputenv("XDG_DATA_HOME", configDir().path().toUtf8());
        qputenv("XDG_CACHE_HOME", configDir().path().toUtf8());
        return QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                        : new QApplication(argc, argv);
    }();
    return app;
}

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

QStringList childNames(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0) + ":" + item->child(i)->text(1);
    names.sort();
    return names;
}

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
        globals->folderQueues->clear();
        globals->settings.setValue("/Browser/dir", QString());
        globals->settings.setValue("LastSelection/active", QString());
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
        qDeleteAll(queues);
        globals->folderQueues->clear();
        Commander::instance()->clear();
    }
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

TEST_F(FolderTree, ModelStaysSoundWhileFoldersExpandFavouritesChangeAndRefreshRebuilds)
{
    DirectoryView tree(nullptr, "Directory View", true);
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    tree.setup();
    BaseDirectory* b = tree.getItem(root + "/a/b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fullName(), root + "/a/b");
    FolderQueue* q = addQueue(root + "/a/", root + "/a");
    tree.itemAdded(q);
    tree.itemUpdated(q);
    tree.itemRemoved(q);
    tree.itemAdded(q);
    tree.refresh();
    EXPECT_NE(tree.getItem(root + "/a/c"), nullptr);
    EXPECT_EQ(tree.getItem(root + "/a/nothere"), nullptr);
}

TEST_F(FolderTree, ListingFollowsTheDirectoriesOnlyFlag)
{
    struct Case { bool dirsOnly; QStringList expected; };
    const Case cases[] = {
        {true, {"a:Directory", "empty:Directory", "linkdir:Directory"}},
        {false, {"a:Directory", "empty:Directory", "file.txt:File", "linkdir:Symbolic Link", "linkfile:Symbolic Link"}},
    };
    for (const Case& c : cases) {
        DirectoryView tree(nullptr, "", c.dirsOnly);
        auto* node = new Directory(&tree, root, nullptr);
        node->setExpanded(true);
        QStringList names;
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            auto* folder = dynamic_cast<BaseDirectory*>(child);
            names << (folder ? folder->text(0) + ":" + folder->text(1) : child->text(0) + ":" + child->text(1));
        }
        names.sort();
        EXPECT_EQ(names, c.expected) << c.dirsOnly;
    }
}

TEST_F(FolderTree, EmptyFolderIsListedAgainAndUnreadableLosesItsIndicator)
{
    DirectoryView tree(nullptr, "", true);
    auto* node = new Directory(&tree, root + "/empty", nullptr);
    node->setPixmap(DirectoryView::folderClosed);
    node->setExpanded(true);
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(node->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QDir().mkpath(root + "/empty/new");
    node->setExpanded(true);
    EXPECT_EQ(node->childCount(), 1);

    auto* gone = new Directory(&tree, root + "/missing", nullptr);
    gone->setExpanded(true);
    EXPECT_EQ(gone->text(1), "Unreadable Directory");
    EXPECT_EQ(gone->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

TEST_F(FolderTree, FullNamesAndFavouriteTexts)
{
    DirectoryView tree(nullptr, "", true);
    auto* top = new Directory(&tree, "/", nullptr);
    auto* child = new Directory(top, "tmp");
    EXPECT_EQ(child->fullName(), "/tmp");
    EXPECT_EQ((new Directory(child, "x"))->fullName(), "/tmp/x");

    FolderQueue* q = addQueue("/Users/a/Pictures/", "/Users/a/Pictures");
    tree.itemAdded(q);
    BaseDirectory* fav = tree.findItem("/Users/a/Pictures", 0);
    ASSERT_NE(fav, nullptr);
    EXPECT_TRUE(fav->isFavorite);
    EXPECT_EQ(fav->fullName(), "/Users/a/Pictures/");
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
    tree.slotFolderSelected(fav);
    EXPECT_EQ(globals->settings.value("/Browser/dir").toString(), root + "/a");
    EXPECT_EQ(globals->settings.value("/Browser/lastselectedpath").toString(), "Trip");
    EXPECT_EQ(tree.cleanDir(), root + "/a");
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_EQ(static_cast<BaseDirectory*>(tree.currentItem())->fullName(), root + "/a");

    fav->setSelected(true);
    QSignalSpy spy(&tree, &DirectoryView::folderSelected);
    tree.itemRemoved(q);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString());
    EXPECT_EQ(tree.findItem("Trip", 0), nullptr);
    tree.itemRemoved(q);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(FolderTree, CaptureNodeIsHiddenAndFound)
{
    DirectoryView tree(nullptr, "", true);
    tree.setup();
    BaseDirectory* capture = tree.getItem("[CAPTURE]");
    ASSERT_NE(capture, nullptr);
    EXPECT_TRUE(capture->isHidden());
    EXPECT_EQ(tree.currentItem(), capture);
}

TEST_F(FolderTree, RefreshWithNoLastFolderSelectsNothing)
{
    DirectoryView tree(nullptr, "", true);
    tree.refresh();
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_TRUE(tree.cleanDir().isEmpty());
}

TEST_F(FolderTree, RefreshReselectsTheLastFolderOnlyWhenTheFileSystemChoseIt)
{
    struct Case { const char* active; bool browsed; };
    const Case cases[] = {{"FileSystem", true}, {"Library", false}, {"", false}};
    for (const Case& c : cases) {
        DirectoryView tree(nullptr, "", true);
        globals->settings.setValue("/Browser/dir", root + "/a/b");
        globals->settings.setValue("LastSelection/active", QString(c.active));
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

class FolderMenu : public FolderTree
{
protected:
    bool enabled(const char* key) { return tree.popupMenu->actionMap.value(key)->isEnabled(); }
    QString text(const char* key) { return tree.popupMenu->actionMap.value(key)->text(); }
    void openOn(BaseDirectory* node)
    {
        tree.popupMenu->currentDir = node;
        tree.popupMenu->updateMenu();
    }
    // Answers the next input dialog with the text (or cancels it with an empty one).
    void answer(const QString& reply, QString* offered = nullptr)
    {
        QTimer::singleShot(0, [reply, offered] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QInputDialog*>(w)) {
                    if (offered)
                        *offered = d->textValue();
                    d->setTextValue(reply);
                    reply.isNull() ? d->reject() : d->accept();
                }
            // A refused name is explained in a message box that follows.
            QTimer::singleShot(0, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->inherits("QMessageBox"))
                        w->close();
            });
        });
    }
    DirectoryView tree{nullptr, "", true};
};

TEST_F(FolderMenu, EnablingFollowsFavouritesBookmarksAndEmptiness)
{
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

    FolderQueue* q = addQueue(root + "/a", root + "/a");
    openOn(plain);
    EXPECT_EQ(text("Bookmark"), "Remove Bookmark");
    EXPECT_TRUE(enabled("Shortcut"));

    tree.itemAdded(q);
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
    const Case cases[] = {{"2024", true}, {"a b", true}, {".x", true}, {"", false},
                          {"a/b", false}, {"..", false}, {".", false}, {"../x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryViewPopupMenu::folderNameProblem(c.name).isEmpty(), c.ok) << c.name;
}

TEST_F(FolderMenu, NewFolderMakesOneLevelAndRefusesPathsOutOfTheFolder)
{
    auto* node = new Directory(&tree, root + "/a", nullptr);
    tree.popupMenu->currentDir = node;
    answer("../escape");
    tree.popupMenu->doNewDir();
    EXPECT_FALSE(QFileInfo::exists(root + "/escape"));

    answer("2024");
    tree.popupMenu->doNewDir();
    EXPECT_TRUE(QFileInfo(root + "/a/2024").isDir());
    EXPECT_EQ(Commander::instance()->undoText(), "New Folder '" + root + "/a/2024'");
}

TEST_F(FolderMenu, RenameOffersTheLastComponentAndKeepsTheParent)
{
    auto* node = new Directory(&tree, root + "/a/b", nullptr);
    tree.popupMenu->currentDir = node;
    QString offered;
    answer("b", &offered);
    tree.popupMenu->doRenameDir();
    EXPECT_EQ(offered, "b");
    EXPECT_TRUE(QFileInfo(root + "/a/b").isDir());

    answer("renamed");
    tree.popupMenu->doRenameDir();
    EXPECT_TRUE(QFileInfo(root + "/a/renamed").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/a/b"));
    EXPECT_EQ(Commander::instance()->undoText(), "Rename Folder '" + root + "/a/b'");
}

TEST_F(FolderMenu, BookmarkTwiceAddsThenRemoves)
{
    auto* node = new Directory(&tree, root + "/a", nullptr);
    tree.popupMenu->currentDir = node;
    tree.popupMenu->doFavorite();
    EXPECT_EQ(Commander::instance()->undoText(), "New Favorite '" + root + "/a'");
    ASSERT_EQ(globals->folderQueues->size(), 1);
    queues << globals->folderQueues->first();
    tree.popupMenu->doFavorite();
    EXPECT_EQ(Commander::instance()->undoText(), "Remove Favorite '" + root + "/a'");
    EXPECT_TRUE(globals->folderQueues->isEmpty());
    queues.clear();
}

} // namespace
