// The folder tree's commands on real directories and on the favourites list, over doubles of
// the folder tree, its items, the queue views and the favourites file.
#include "Commands/DirViewCommands.h"

#include "UI/Trees/BaseDirectory.h"
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "UI/Queues/QueueWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// What the doubles note down and the tests read back. SetUp replaces it as a whole, so counts and
// messages start afresh in each test.
struct Record {
    int refreshes = 0;
    QStringList announced;
    QString favouritesFile;
    QStringList log;
};
// The message handler and the announcement callback are plain functions without access to the
// fixture, so the record is reached through this function.
Record& record()
{
    static Record r;
    return r;
}

class TreeDouble : public DirectoryView
{
public:
    void refresh() override { ++record().refreshes; }
    // The height of 77 is an arbitrary mark that the favourites test finds again as the tree's
    // maximum height.
    QSize sizeHint() const override { return QSize(100, 77); }
};

// Made on the first call, because a widget needs the application object to exist; SetUp calls
// widgets() first. The same tree serves all tests, so what one test changes on it is seen by the
// next.
TreeDouble* tree()
{
    static TreeDouble* t = new TreeDouble;
    return t;
}

class FolderItem : public BaseDirectory
{
public:
    explicit FolderItem(const QString& path) : m_path(path) {}
    QString fullName() override { return m_path; }

private:
    QString m_path;
};

// Drops the message's type and context, so the tests compare bare text.
void messages(QtMsgType, const QMessageLogContext&, const QString& text) { record().log << text; }

} // namespace

// The doubles of what the commands call.
QWidget* CommandServices::folderTree() { return tree(); }
// Reads the queue's name at the time of the call, so a favourite must be announced before it is
// deleted, also when undoing an add.
void announced(bool added, Queue* q) { record().announced << (added ? "added " : "removed ") + q->name(); }
namespace {

// Qt allows one application object per process and keeps references to argc and argv for as long
// as it lives, hence the statics. An application that already exists is used instead of making a
// second.
QApplication* widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_dir_view_commands_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return app;
}

class DirView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgets();
        if (!globals)
            globals = new Globals;
        if (!globals->folderQueues)
            globals->folderQueues = new QList<FolderQueue*>;
        // The list owns its favourites. Those left by the previous test are deleted first, and
        // clear() then drops the pointers, which qDeleteAll() leaves in the list.
        qDeleteAll(*globals->folderQueues);
        globals->folderQueues->clear();
        record() = Record();
        // The bookmarks save into the user's folder: this test's own.
        savedHome = globals->userHome;
        // The order matters: listFile() is asked for its path right after this, so that the path
        // lies in the temporary directory.
        globals->userHome = BString(dir.path());
        record().favouritesFile = FolderQueue::listFile();
        root = dir.path() + "/disk";
        QDir().mkpath(root);
        // The shared tree may still have the limit of 77 that an earlier favourites test gave it.
        tree()->setMaximumHeight(QWIDGETSIZE_MAX);
        previous = qInstallMessageHandler(messages);
        QueueWidget::s_announced = announced;
    }
    void TearDown() override
    {
        // Taken off before the stack is cleared, so nothing that happens while the commands are
        // destroyed is announced.
        QueueWidget::s_announced = nullptr;
        globals->userHome = savedHome;
        qInstallMessageHandler(previous);
        Commander::instance()->clear();
    }

    bool push(BUndoCommand* cmd) { return Commander::instance()->push(cmd); }
    QString favourites()
    {
        QFile file(record().favouritesFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
    }
    // Sorted by name, which is why the expected lists are in alphabetical order. Hidden files are
    // left out; a test that needs them has to list with QDir::Hidden itself.
    QStringList entries(const QString& path) { return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
    QString root;
    BString savedHome;
    QtMessageHandler previous = nullptr;
};

TEST_F(DirView, NewFolderMakesTheLastLevelAndUndoRemovesIt)
{
    QString path = root + "/Trip";
    ASSERT_TRUE(push(new DirViewNewFolderCommand(path)));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(record().refreshes, 1);
    Commander::instance()->undo();
    EXPECT_FALSE(QFileInfo::exists(path));
    Commander::instance()->redo();
    EXPECT_TRUE(QFileInfo(path).isDir());
    // One refresh each for the push, the undo and the redo.
    EXPECT_EQ(record().refreshes, 3);

    QString missingParent = root + "/none/Trip";
    // Only the last level may be made. The parent "none" is missing, so the command has to fail
    // and not create both.
    EXPECT_FALSE(push(new DirViewNewFolderCommand(missingParent)));
    EXPECT_FALSE(push(new DirViewNewFolderCommand(path))) << "an existing folder";
    EXPECT_EQ(Commander::instance()->count(), 1);
}

TEST_F(DirView, ATypedNameThatLeavesTheChosenFolderMakesNothing)
{
    QDir().mkpath(root + "/chosen");
    // Joined to the folder, these give root/x, the chosen folder itself, root, and the chosen
    // folder with a trailing slash. None of them names a new folder inside "chosen".
    for (const QString& typed : {QStringLiteral("../x"), QStringLiteral("."), QStringLiteral(".."), QString()}) {
        record().log.clear();
        QString path = root + "/chosen/" + typed;
        EXPECT_FALSE(push(new DirViewNewFolderCommand(path))) << typed.toStdString();
        EXPECT_FALSE(record().log.isEmpty()) << typed.toStdString() << ": the status line says why";
    }
    EXPECT_EQ(entries(root), QStringList({"chosen"}));
    EXPECT_EQ(entries(root + "/chosen"), QStringList());
    EXPECT_EQ(record().refreshes, 0);
}

TEST_F(DirView, RenameAndBackAndATargetThatExistsIsRefused)
{
    QDir().mkpath(root + "/old/inner");
    QDir().mkpath(root + "/taken");
    QString from = root + "/old", to = root + "/new";
    ASSERT_TRUE(push(new DirViewRenameFolderCommand(from, to)));
    // "inner" is there to show that the contents move along with the folder.
    EXPECT_EQ(entries(root), QStringList({"new", "taken"}));
    EXPECT_EQ(entries(to), QStringList({"inner"}));
    Commander::instance()->undo();
    EXPECT_EQ(entries(root), QStringList({"old", "taken"}));
    Commander::instance()->redo();
    EXPECT_EQ(entries(root), QStringList({"new", "taken"}));

    // The three targets are an existing folder, a place beside the test's disk directory, and a
    // new name inside another folder. The last two would be moves, not renames.
    QString taken = root + "/taken", escape = root + "/../escaped", nested = root + "/taken/x";
    for (QString* target : {&taken, &escape, &nested}) {
        record().log.clear();
        EXPECT_FALSE(push(new DirViewRenameFolderCommand(to, *target))) << target->toStdString();
        EXPECT_FALSE(record().log.isEmpty());
    }
    record().log.clear();
    EXPECT_FALSE(push(new DirViewRenameFolderCommand(to, taken)));
    EXPECT_TRUE(record().log.join('\n').contains("Unable to rename folder.")) << record().log.join('\n').toStdString();
    EXPECT_EQ(entries(root), QStringList({"new", "taken"}));
    // "taken" is empty on purpose: POSIX rename() may replace an empty directory, so the system's
    // own refusal cannot be counted on here. Nothing may have been moved into it either.
    EXPECT_EQ(entries(root + "/taken"), QStringList());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/escaped"));
}

TEST_F(DirView, RemoveTakesOnlyAnEmptyFolderAndUndoMakesItAgain)
{
    QString empty = root + "/empty";
    QDir().mkpath(empty);
    ASSERT_TRUE(push(new DirViewRemoveEmptyFolderCommand(empty)));
    EXPECT_FALSE(QFileInfo::exists(empty));
    Commander::instance()->undo();
    EXPECT_TRUE(QFileInfo(empty).isDir());
    EXPECT_EQ(entries(empty), QStringList());
}

// A folder that stays (a file in it, hidden files only, gone already) is said with the system's
// reason, and the command keeps no undo step; its files are never touched.
TEST_F(DirView, AFolderThatStaysIsSaidWithItsReasonAndKeepsNoUndoStep)
{
    // A null file means that the folder is never made, which gives the "gone already" case.
    struct Case {
        const char* what;
        const char* folder;
        const char* file;
        int error;
    };
    const Case cases[] = {{"a visible file", "full", "keep.jpg", ENOTEMPTY},
                          {"hidden files only", "hidden", ".keep", ENOTEMPTY},
                          {"gone already", "gone", nullptr, ENOENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString path = root + "/" + c.folder;
        if (c.file) {
            QDir().mkpath(path);
            QFile keep(path + "/" + c.file);
            ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
            keep.write("bytes");
            keep.close();
        }
        record().log.clear();
        // Compared with the count before the push, so the check holds for each case whatever the
        // earlier ones left.
        const int steps = Commander::instance()->count();
        EXPECT_FALSE(push(new DirViewRemoveEmptyFolderCommand(path)));
        EXPECT_EQ(Commander::instance()->count(), steps) << "no undo step";
        const QString said = record().log.join('\n');
        EXPECT_TRUE(said.contains("Unable to remove folder '" + path + "'")) << said.toStdString();
        // The reason must be the system's own text for the expected error number, so a general
        // message without a cause would not pass.
        EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(c.error)))) << said.toStdString();
        if (c.file) {
            // Lists hidden entries too; without that flag ".keep" would not show and the check
            // would fail for the second case.
            EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{c.file});
        }
    }

    // The undo of a removal whose parent went meanwhile cannot make the folder again: it says so.
    QString inner = root + "/outer/inner";
    QDir().mkpath(inner);
    ASSERT_TRUE(push(new DirViewRemoveEmptyFolderCommand(inner)));
    // Takes away the parent behind the command's back. Undo makes one level only, so it meets
    // ENOENT, the same error a missing parent gives on a new folder.
    ASSERT_TRUE(QDir(root + "/outer").removeRecursively());
    record().log.clear();
    Commander::instance()->undo();
    const QString said = record().log.join('\n');
    EXPECT_TRUE(said.contains("Unable to create folder '" + inner + "' again")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inner));
}

TEST_F(DirView, AddFavouriteUndoRedoRewriteTheFavouritesFile)
{
    FolderItem folder(root + "/Pictures");
    ASSERT_TRUE(push(new DirViewAddFavoriteCommand(&folder)));
    // A line holds the name, the path and the hotkey, each of the first two followed by three
    // bars. A favourite made from a folder uses its full path for both, and with no hotkey the
    // line ends at the bars.
    const QString line = root + "/Pictures|||" + root + "/Pictures|||\n";
    EXPECT_EQ(favourites(), line);
    EXPECT_EQ(tree()->maximumHeight(), 77) << "the tree's height follows its size hint";
    Commander::instance()->undo();
    EXPECT_EQ(favourites(), "");
    EXPECT_TRUE(globals->folderQueues->isEmpty());
    Commander::instance()->redo();
    EXPECT_EQ(favourites(), line) << "a new favourite, without hotkey";
    ASSERT_EQ(globals->folderQueues->size(), 1);
    EXPECT_TRUE(globals->folderQueues->first()->hotkey.isEmpty());
    EXPECT_EQ(record().announced, QStringList({"added " + root + "/Pictures", "removed " + root + "/Pictures",
                                               "added " + root + "/Pictures"}));
}

TEST_F(DirView, RemovedFavouriteComesBackLastAndOutlivesItsDiscardedCommand)
{
    QString a = root + "/a", b = root + "/b";
    auto* first = new FolderQueue(a, a);
    auto* second = new FolderQueue(b, b);
    second->hotkey = QKeySequence(QStringLiteral("Ctrl+1"));
    *globals->folderQueues << second << first;
    // The list starts as b, a. Taking out b and undoing gives a, b, so the favourite returns at
    // the end and not in its old place, with its hotkey kept.
    ASSERT_TRUE(push(new DirViewRemoveFavoriteCommand(second)));
    EXPECT_EQ(favourites(), a + "|||" + a + "|||\n");
    Commander::instance()->undo();
    EXPECT_EQ(favourites(), a + "|||" + a + "|||\n" + b + "|||" + b + "|||Ctrl+1\n");
    // A new command drops the undone one; the favourite is the list's again.
    QString path = root + "/later";
    // Pushing after an undo discards the undone removal. If that command still deleted the
    // favourite it had held, the name read below would come from freed memory.
    ASSERT_TRUE(push(new DirViewNewFolderCommand(path)));
    ASSERT_EQ(globals->folderQueues->size(), 2);
    EXPECT_EQ(globals->folderQueues->last()->name(), b);
    EXPECT_EQ(record().announced, QStringList({"removed " + b, "added " + b}));
}

// Add, remove, Undo, Undo, Redo, Redo: undoing the add deletes the favourite that the remove took
// out, so the remove's redo must take out the favourite the redone add made.
TEST_F(DirView, RemovingAFavouriteThatAnUndoneAddMadeAgain)
{
    const QString p = root + "/Pictures";
    const QString line = p + "|||" + p + "|||\n";
    FolderItem folder(p);
    ASSERT_TRUE(push(new DirViewAddFavoriteCommand(&folder)));
    ASSERT_EQ(globals->folderQueues->size(), 1);
    // The remove is given the very object that the add made, and the undo of the add later deletes
    // it.
    ASSERT_TRUE(push(new DirViewRemoveFavoriteCommand(globals->folderQueues->first())));
    EXPECT_TRUE(globals->folderQueues->isEmpty());
    Commander::instance()->undo();
    EXPECT_EQ(favourites(), line);
    Commander::instance()->undo();
    EXPECT_TRUE(globals->folderQueues->isEmpty());
    EXPECT_EQ(favourites(), "");
    // Holds the deleted favourite's memory, so the redone one cannot take its address.
    QString occupantName = QStringLiteral("occupant");
    std::unique_ptr<FolderQueue> occupant(new FolderQueue(occupantName, root));
    Commander::instance()->redo();
    ASSERT_EQ(globals->folderQueues->size(), 1);
    EXPECT_EQ(favourites(), line);
    Commander::instance()->redo();
    EXPECT_TRUE(globals->folderQueues->isEmpty()) << "the redone favourite is taken out";
    EXPECT_EQ(favourites(), "");
    EXPECT_EQ(record().announced, QStringList({"added " + p, "removed " + p, "added " + p, "removed " + p,
                                               "added " + p, "removed " + p}));
    // And back down and up once more; the stack's end deletes what the remove holds.
    Commander::instance()->undo();
    EXPECT_EQ(favourites(), line);
    Commander::instance()->undo();
    EXPECT_TRUE(globals->folderQueues->isEmpty());
    Commander::instance()->redo();
    Commander::instance()->redo();
    EXPECT_TRUE(globals->folderQueues->isEmpty());
    // Six announcements up to the check above, then one for each of the two undos and two redos.
    EXPECT_EQ(record().announced.size(), 10);
}

// The mirror: remove a favourite, add the folder again, Undo, Undo, Redo, Redo. The undone remove
// brings back the very favourite, hotkey and all; the redone one takes it out again.
TEST_F(DirView, AddingAFolderAgainAfterItsFavouriteWasRemoved)
{
    QString p = root + "/Pictures", other = root + "/other";
    auto* kept = new FolderQueue(other, other);
    auto* favourite = new FolderQueue(p, p);
    favourite->hotkey = QKeySequence(QStringLiteral("Ctrl+2"));
    *globals->folderQueues << favourite << kept;
    ASSERT_TRUE(push(new DirViewRemoveFavoriteCommand(favourite)));
    FolderItem folder(p);
    ASSERT_TRUE(push(new DirViewAddFavoriteCommand(&folder)));
    EXPECT_EQ(favourites(), other + "|||" + other + "|||\n" + p + "|||" + p + "|||\n");
    Commander::instance()->undo();
    EXPECT_EQ(favourites(), other + "|||" + other + "|||\n");
    Commander::instance()->undo();
    // The old favourite is back with Ctrl+2, while the one added in between had no hotkey; the
    // hotkey tells the two apart in the file.
    EXPECT_EQ(favourites(), other + "|||" + other + "|||\n" + p + "|||" + p + "|||Ctrl+2\n");
    QString occupantName = QStringLiteral("occupant");
    // Keeps the freed memory of the undone add's favourite in use, so the redone add is unlikely
    // to succeed merely by getting the same address.
    std::unique_ptr<FolderQueue> occupant(new FolderQueue(occupantName, root));
    Commander::instance()->redo();
    EXPECT_EQ(favourites(), other + "|||" + other + "|||\n");
    Commander::instance()->redo();
    EXPECT_EQ(favourites(), other + "|||" + other + "|||\n" + p + "|||" + p + "|||\n");
    ASSERT_EQ(globals->folderQueues->size(), 2);
    // Compared by address: the unrelated favourite must be the same object throughout, neither
    // rebuilt nor moved behind the others.
    EXPECT_EQ(globals->folderQueues->first(), kept);
    EXPECT_TRUE(globals->folderQueues->last()->hotkey.isEmpty());
}

TEST_F(DirView, NullFolderOrFavouriteIsRefused)
{
    // The constructor itself throws, so no command comes into being that could be pushed. The
    // reason is logged before the throw, and contains() on the list matches whole messages, not
    // parts.
    EXPECT_THROW(DirViewAddFavoriteCommand(nullptr), int);
    EXPECT_THROW(DirViewRemoveFavoriteCommand(nullptr), int);
    EXPECT_TRUE(record().log.contains("DirViewAddFavoriteCommand invalid BaseDirectory"));
    EXPECT_TRUE(record().log.contains("DirViewRemoveFavoriteCommand invalid FolderQueue"));
}

} // namespace
