// The tool box's folder tree over the file services layer: home and volumes at the top,
// hidden folders and packages left out, favourites, and the path walk to a deep folder.
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "UI/Trees/MacDirectoryView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../../../Globals/tests/XdgSandbox.h"

namespace {

// Points HOME at a temporary folder with known content, so that the tree's home entry can be
// checked. Here the global list owns the queues, unlike the other folder tree fixture: TearDown
// deletes whatever is still in it, so a test must not delete a queue it has appended.
class PlatformTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        if (!globals->folderQueues)
            globals->folderQueues = new QList<FolderQueue*>;
        globals->folderQueues->clear();
        home = QDir(dir.path()).canonicalPath();
        // The environment belongs to the whole process, so the old value is kept and put back in
        // TearDown.
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        // Pictures gets one ordinary folder, one hidden folder and one package. Only 2024 may show
        // up in a tree of folders.
        for (const char* d : {"/Pictures/2024", "/Pictures/.cache", "/Pictures/Show.app/Contents", "/Music"})
            QDir().mkpath(home + d);
        QFile f(home + "/Pictures/a.jpg");
        // Opening for writing is enough to create the file; it stays empty and is closed when
        // SetUp returns.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qDeleteAll(*globals->folderQueues);
        globals->folderQueues->clear();
    }
    QTemporaryDir dir{QDir::currentPath() + "/platform-tree-XXXXXX"};
    QString home;
    QByteArray savedHome;
};

// Gives the names in display order, unsorted, so a comparison checks the order too.
QStringList names(QTreeWidgetItem* item)
{
    QStringList n;
    for (int i = 0; i < item->childCount(); ++i)
        n << item->child(i)->text(0);
    return n;
}

TEST_F(PlatformTree, HomeFolderIsReadWhenOpenedWithoutHiddenFoldersOrPackages)
{
    MacDirectoryView tree(nullptr, "Directory View", true);
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    tree.setup();
    BaseDirectory* pictures = tree.getItem(home + "/Pictures");
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->fullName(), home + "/Pictures");
    EXPECT_EQ(pictures->text(1), "MacDirectory");
    // Nobody opened Pictures explicitly: looking it up has already read its content. The file
    // a.jpg is left out because this tree shows folders only.
    EXPECT_EQ(names(pictures), QStringList({"2024"}));
    BaseDirectory* deep = tree.getItem(home + "/Pictures/2024");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->fullName(), home + "/Pictures/2024");
    EXPECT_EQ(tree.getItem(home + "/Nothing"), nullptr);

    auto* name = new QString(home + "/Music/");
    auto* path = new QString(home + "/Music");
    auto* q = new FolderQueue(*name, *path);
    globals->folderQueues->append(q);
    tree.itemAdded(q);
    BaseDirectory* fav = tree.findItem(home + "/Music", 0);
    ASSERT_NE(fav, nullptr);
    EXPECT_TRUE(fav->isFavorite);
    EXPECT_EQ(fav->fullName(), home + "/Music/");
    // The cast is needed because setOpen is called through MacDirectory, the type of this tree's
    // nodes.
    static_cast<MacDirectory*>(fav)->setOpen(true);
    EXPECT_EQ(fav->childCount(), 0);
    fav->setSelected(true);
    QSignalSpy spy(&tree, &DirectoryView::folderSelected);
    tree.itemRemoved(q);
    EXPECT_EQ(spy.count(), 1);
    // A second setup on a filled tree, with the model tester still attached, checks that the
    // rebuild keeps the model sound.
    tree.setup();
    delete name;
    delete path;
}

TEST_F(PlatformTree, FilesAndLinksShowInATreeOfFilesToo)
{
    QFile::link(home + "/Music", home + "/Pictures/link");
    MacDirectoryView tree(nullptr, "", false);
    tree.setup();
    BaseDirectory* pictures = tree.getItem(home + "/Pictures");
    ASSERT_NE(pictures, nullptr);
    QStringList kinds;
    for (int i = 0; i < pictures->childCount(); ++i) {
        QTreeWidgetItem* c = pictures->child(i);
        // Folder nodes are reduced to one word, so the check turns on which entries become folder
        // nodes. The link leads to a folder but must come out as a link, and .cache and Show.app
        // stay out of this tree as well.
        kinds << c->text(0) + ":" + (dynamic_cast<BaseDirectory*>(c) ? QString("folder") : c->text(1));
    }
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({"2024:folder", "a.jpg:File", "link:Symbolic Link"}));
}

TEST_F(PlatformTree, APathWalkNeverLandsInAnOpenedSiblingsFolderOfTheSameName)
{
    // Two folders share the name Photos, one inside Archive and one directly under home, and each
    // has a different year below it. Searching by name alone could end in the wrong one.
    for (const char* d : {"/Archive/Photos/2021", "/Photos/2022"})
        QDir().mkpath(home + d);
    MacDirectoryView tree(nullptr, "", true);
    tree.setup();
    // The open sibling's Photos comes first in display order.
    ASSERT_NE(tree.getItem(home + "/Archive/Photos/2021"), nullptr);
    BaseDirectory* photos = tree.getItem(home + "/Photos/2022");
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(photos->fullName(), home + "/Photos/2022");
    // A part that is missing under the reached folder is not looked for in the folders after it.
    EXPECT_EQ(tree.getItem(home + "/Archive/2022"), nullptr);
    // 2022 exists, but only under home/Photos, so a walk that has reached Archive/Photos must give
    // null and not move on.
    EXPECT_EQ(tree.getItem(home + "/Archive/Photos/2022"), nullptr);
}

TEST_F(PlatformTree, UnreadableFolderLosesItsIndicator)
{
    MacDirectoryView tree(nullptr, "", true);
    // The path was never created, so opening the node fails to read it. The kind column then
    // reports this and the indicator goes.
    auto* gone = new MacDirectory(&tree, home + "/gone", nullptr);
    gone->setOpen(true);
    EXPECT_EQ(gone->text(1), "Unreadable MacDirectory");
    EXPECT_EQ(gone->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
