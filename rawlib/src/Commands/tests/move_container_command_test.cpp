// Moving catalogue folders with their directories below another folder, and the delete
// confirmation: the user's answers are given to the real dialogs, the folder rows are read by
// SQL and the directories listed with their digests after each run.
#include "Commands/MoveContainerCommand.h"
#include "../../../testsupport/Unprivileged.h"

#include "UI/Dialogs/CWarningDialog.h"
#include "FolderCommandFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the process's one QApplication on the first call and hands back the same one afterwards.
// It is made with new and not deleted here, so it stays alive across all tests.
QApplication* widgets()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must be
    // static and not locals of the first call.
    static int argc = 1;
    static char name[] = "rawlib_move_container_test";
    static char* argv[] = {name, nullptr};
    // The dialogs' choices go to a settings folder of the test's own.
    static QTemporaryDir config;
    // A static initialiser runs once, so the variable is set on the first call only. It has to
    // come before the application is constructed below, or settings paths could already be
    // resolved to the user's own folder.
    static bool set = (qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()), true);
    (void)set;
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return app;
}

// Answers the modal dialogs shown while it lives: the confirmation with `confirm`, each
// error box with the next of `buttons` (Abort once they run out), noting the boxes' texts.
class Answers
{
public:
    // Must be alive before the code that opens a dialog runs: a modal dialog blocks its caller, so
    // the test cannot answer it afterwards.
    explicit Answers(bool confirm, QList<QMessageBox::StandardButton> buttons = {})
        : m_confirm(confirm), m_buttons(std::move(buttons))
    {
        // The timer is a member and the sender of this connection, so no call can reach the lambda
        // once the object is gone.
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answer(); });
        // A modal dialog spins its own event loop, which delivers these timeouts while the test
        // itself is stuck inside the command.
        m_poll.start(5);
    }
    QStringList boxes;
    int confirmations = 0;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog can be modal a moment before it is shown. It is left alone then, and the next
        // tick looks again.
        if (!modal || !modal->isVisible())
            return;
        if (auto* dialog = qobject_cast<CWarningDialog*>(modal)) {
            ++confirmations;
            (m_confirm ? dialog->btnAccept : dialog->btnCancel)->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The text is noted before the click, since the click closes the box. A title "T" with
            // text "x" is stored as "T: x".
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            // Answers are used up from the front: {Retry, Abort} retries at the first box and
            // aborts at the second. An unexpected further box gets Abort, which ends the run
            // instead of leaving it waiting.
            const auto button = m_buttons.isEmpty() ? QMessageBox::Abort : m_buttons.takeFirst();
            // QMessageBox::button gives null for a button the box does not have, so a test may
            // list only answers that the box offers.
            box->button(button)->click();
        }
    }

    bool m_confirm;
    QList<QMessageBox::StandardButton> m_buttons;
    QTimer m_poll;
};

// Makes a directory impossible to move: read-only parent, or for the superuser (whom
// permissions do not bind) the directory's immutable flag.
class Unmovable
{
public:
    // Takes one of two ways by effective user and leaves the outcome in ok(), which a test must
    // check before relying on the block. The directory has to exist already.
    explicit Unmovable(const QString& path) : m_path(path)
    {
        if (::geteuid() == 0) {
            // The descriptor stays open for the object's life, because the destructor clears the
            // flag through it.
            m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                // FS_IOC_SETFLAGS replaces the whole set, so the present flags are read first and
                // one bit is added to them.
                flags |= FS_IMMUTABLE_FL;
                m_ok = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
        } else {
            // Renaming a directory needs write permission on its parent, not on itself. For
            // "/locked/stuck" it is therefore "/locked" that loses the permission, which also
            // holds any sibling in place.
            m_parent = QFileInfo(path).absolutePath();
            // Read and search stay allowed, so the parent's entries can still be listed and
            // opened.
            m_ok = QFile::setPermissions(m_parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    // Lifts the block on every way out of the test, early returns included. Left in place, it
    // would also keep the directory from being deleted.
    ~Unmovable()
    {
        if (m_fd >= 0) {
            int flags = 0;
            if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                // Takes out the one bit and writes the others back as they are now. If the flag
                // was never set, this changes nothing.
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(m_fd);
        }
        // Set only on the unprivileged way. The owner's full rights are written outright, not a
        // remembered earlier mode.
        if (!m_parent.isEmpty())
            QFile::setPermissions(m_parent, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    // Stays empty for the superuser, which tells the destructor that no mode has to be restored.
    QString m_parent;
    // Stays -1 when the parent's mode was used or the directory could not be opened.
    int m_fd = -1;
    // Remains false if any step fails, for example on a file system that knows no immutable flag.
    bool m_ok = false;
};

// Fixture for the move and delete tests. It changes static members of MoveContainerCommand, which
// outlive a test, so TearDown has to put them back.
class MoveFolders : public FolderCommands
{
protected:
    void SetUp() override
    {
        // Comes first because Qt allows no widget without an application, and the confirmation is
        // one.
        widgets();
        FolderCommands::SetUp();
        // A choice stored by an earlier test would otherwise carry over into this one's
        // confirmation.
        CWarningDialog::store().remove(QStringLiteral("WarningDialog"));
        // With no pause, a test that answers Retry does not have to wait.
        MoveContainerCommand::s_retryPauseMs = 0;
        other = folderOf(library + "/other");
    }
    void TearDown() override
    {
        // A test may have put in a lambda that refers to its own locals, so it must not stay
        // behind for the next test.
        MoveContainerCommand::s_moveDirectory = nullptr;
        MoveContainerCommand::s_retryPauseMs = 200;
        FolderCommands::TearDown();
    }

    // Runs the move as the catalogue tree does: confirmed, run once, the undo history cleared.
    // -1 when the constructor threw, else redo's answer.
    int move(const DbID& target, const QList<DbID>& folders, Answers& answers)
    {
        // Something to undo before the move.
        auto* earlier = new BCommand;
        // With one entry in the history, a count of 0 after the move shows that it was cleared and
        // not merely empty from the start.
        earlier->setText(QStringLiteral("earlier"));
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(Commander::instance()->push(earlier));
        int result;
        try {
            // The confirmation is asked in the constructor, which throws an int when it is
            // declined. That is why the caller must hold a living Answers, even though the
            // parameter itself is not used.
            MoveContainerCommand cmd(target, folders);
            cmd.setText(QStringLiteral("Move catalog folder"));
            // redo is called directly and the command is not pushed, so the move itself does not
            // become an undo step.
            result = cmd.redo() ? 1 : 0;
            Commander::instance()->showMessage(QStringLiteral("Moving catalog folder"), 1.0, false);
            // Runs after a failed redo as well as after a good one. Only a throwing constructor
            // skips it.
            Commander::instance()->clear();
        } catch (int) {
            result = -1;
        }
        (void)answers;
        return result;
    }
    // Reads the folder's parent from three tables in one row: the container that holds it, the
    // parent in its info row, and whether its path row hangs below that container's path. With
    // parent 7 everywhere this gives "7|7|1"; a path row left at the old place would turn the last
    // part into 0. Two live rows are joined by ";" and so never equal at().
    QString placeOfFolder(const DbID& folder)
    {
        return rows("select c.id, i.parentID, p.parentID = (select pathID from ContainerInfo where id = c.id) from "
                    "Container c join ContainerInfo i on i.id = c.childID join Paths p on p.id = i.pathID where "
                    "c.childID = ? and c.type = 4 and c.remove = 0",
                    {qlonglong(folder.id)})
            .join(';');
    }
    // Where the folder is: "container|parent|1" when its three rows agree.
    QString at(const DbID& parent) { return QString::number(parent.id) + "|" + QString::number(parent.id) + "|1"; }
    // The tree's entries below `prefix`, with the prefix taken off.
    QMap<QString, QString> below(const QMap<QString, QString>& all, const QString& prefix)
    {
        // The prefix should end in a slash, or "library/in" would match "library/inside" too. With
        // "library/other/in/" the key "library/other/in/IMG_0001.jpg" becomes "IMG_0001.jpg", so
        // listings taken at two places can be compared.
        QMap<QString, QString> out;
        for (auto it = all.constBegin(); it != all.constEnd(); ++it)
            if (it.key().startsWith(prefix))
                out.insert(it.key().mid(prefix.size()), it.value());
        return out;
    }

    // The target of most moves here, looked up anew for each test.
    DbID other;
};

TEST_F(MoveFolders, AFolderMovesWithItsImagesAndTheHistoryIsCleared)
{
    const DbID lib = folderOf(library);
    const DbID in = folderOf(this->in());
    const SelectionRecord image = item(QStringLiteral("IMG_0001.jpg"));
    const auto before = everything();
    Answers answers(true);
    ASSERT_EQ(move(other, {in}, answers), 1);
    EXPECT_EQ(answers.confirmations, 1);
    EXPECT_EQ(Commander::instance()->count(), 0) << "the undo history is empty";
    EXPECT_EQ(placeOfFolder(in), at(other));
    const auto after = everything();
    // The values are digests, so equal maps mean the same names with the same contents.
    EXPECT_EQ(below(after, "library/other/in/"), below(before, "library/in/"));
    EXPECT_FALSE(QFileInfo::exists(this->in()));
    EXPECT_EQ(masterPath(image), library + "/other/in/IMG_0001.jpg");
    EXPECT_EQ(importfixture::digest(masterPath(image)), importfixture::digest(library + "/other/in/IMG_0001.jpg"));
    EXPECT_EQ(folderOf(library + "/other/in"), in) << "the new path finds the same folder";
    // The folder tree held in memory has to follow the rows, so both the new and the old parent
    // are looked at.
    EXPECT_TRUE(childrenInMemory(other).contains(in.id));
    EXPECT_FALSE(childrenInMemory(lib).contains(in.id));
}

TEST_F(MoveFolders, OntoItselfItsParentOrBelowItselfNothingMoves)
{
    const DbID lib = folderOf(library);
    const DbID in = folderOf(this->in());
    const DbID inside = folderOf(this->in() + "/sub");
    const QStringList rowsBefore = folderRows();
    const auto treeBefore = everything();
    // The three targets are the folder's present parent, the folder itself and a folder inside it.
    // The snapshots are taken once, since no round may change anything.
    for (const DbID& target : {lib, in, inside}) {
        Answers answers(true);
        // Such a move counts as done and not as failed: redo answers true and no error box comes
        // up.
        EXPECT_EQ(move(target, {in}, answers), 1) << target.id;
        EXPECT_EQ(answers.boxes, QStringList()) << target.id;
        EXPECT_EQ(folderRows(), rowsBefore) << target.id;
        EXPECT_EQ(everything(), treeBefore) << target.id;
        EXPECT_EQ(placeOfFolder(in), at(lib)) << target.id;
    }
}

TEST_F(MoveFolders, DeclinedMovesNothingAndSaysSo)
{
    const DbID in = folderOf(this->in());
    const QStringList rowsBefore = folderRows();
    const auto treeBefore = everything();
    LogCapture log;
    Answers answers(false);
    // The constructor threw, so redo was not reached.
    EXPECT_EQ(move(other, {in}, answers), -1);
    EXPECT_TRUE(log.lines().join('\n').contains("Cancelling move catalog folder"));
    EXPECT_EQ(folderRows(), rowsBefore);
    EXPECT_EQ(everything(), treeBefore);
}

TEST_F(MoveFolders, IgnoreLeavesAnUnmovableFolderWhereItIsAndMovesTheOthers)
{
    const DbID lib = folderOf(library);
    const DbID in = folderOf(this->in());
    const DbID locked = folderOf(library + "/locked");
    const DbID stuck = folderOf(library + "/locked/stuck");
    // Whole rows are kept, so a change in any column of the path row would show.
    QStringList rowsStuck = rows("select * from Paths where nodeName = 'stuck'");
    Unmovable guard(library + "/locked/stuck");
    if (!guard.ok()) {
        // No immutable flag for root here: the whole test again as a user whom a folder's mode binds.
        switch (testsupport::rerunUnprivileged()) {
        // With these two answers no other run has taken the test's place, so it is reported as
        // skipped.
        case testsupport::Rerun::NotNeeded:
        case testsupport::Rerun::Unavailable:
            GTEST_SKIP() << "cannot make a directory unmovable here";
        default:
            return;
        }
    }
    // One Ignore for one expected box. A second box would be answered with Abort and make the move
    // return 0.
    Answers answers(true, {QMessageBox::Ignore});
    ASSERT_EQ(move(other, {in, stuck}, answers), 1);
    // Fatal, because first() below must not be called on an empty list.
    ASSERT_EQ(answers.boxes.size(), 1);
    // Only the start is compared: the box may go on after the last line break with a reason that
    // depends on the system.
    EXPECT_TRUE(answers.boxes.first().startsWith("Unable to move folder.: Cannot Move Catalog Folder:\nFrom: " +
                                                 library + "/locked/stuck\n  To: " + library + "/other/stuck\n"))
        << answers.boxes.first().toStdString();
    EXPECT_EQ(placeOfFolder(in), at(other));
    EXPECT_EQ(placeOfFolder(stuck), at(locked)) << "the ignored folder's rows stay";
    EXPECT_EQ(rows("select * from Paths where nodeName = 'stuck'"), rowsStuck);
    EXPECT_TRUE(QFileInfo(library + "/locked/stuck").isDir());
    EXPECT_FALSE(QFileInfo::exists(library + "/other/stuck"));
    EXPECT_TRUE(childrenInMemory(locked).contains(stuck.id)) << "and so does memory";
    EXPECT_FALSE(childrenInMemory(other).contains(stuck.id));
    // Looking the old path up again must find the same folder and not enter a new one.
    EXPECT_EQ(folderOf(library + "/locked/stuck"), stuck);
    (void)lib;
}

TEST_F(MoveFolders, AbortStopsWithTheFoldersBeforeMovedAndTheRestInPlace)
{
    const DbID lib = folderOf(library);
    const DbID first = folderOf(library + "/a");
    const DbID locked = folderOf(library + "/locked");
    const DbID stuck = folderOf(library + "/locked/stuck");
    const DbID last = folderOf(library + "/c");
    Unmovable guard(library + "/locked/stuck");
    if (!guard.ok()) {
        // No immutable flag for root here: the whole test again as a user whom a folder's mode binds.
        switch (testsupport::rerunUnprivileged()) {
        case testsupport::Rerun::NotNeeded:
        case testsupport::Rerun::Unavailable:
            GTEST_SKIP() << "cannot make a directory unmovable here";
        default:
            return;
        }
    }
    // The Retry leads to a second attempt at the same folder, which fails in the same way and
    // brings up the second box.
    Answers answers(true, {QMessageBox::Retry, QMessageBox::Abort});
    // Folders are handled in list order: "a" is moved already, "stuck" fails, and "c" is not
    // reached. The move made before the abort is not taken back.
    EXPECT_EQ(move(other, {first, stuck, last}, answers), 0);
    EXPECT_EQ(answers.boxes.size(), 2) << "Retry tries again, then asks again";
    EXPECT_EQ(placeOfFolder(first), at(other));
    EXPECT_EQ(placeOfFolder(stuck), at(locked));
    EXPECT_EQ(placeOfFolder(last), at(lib));
    EXPECT_TRUE(QFileInfo(library + "/other/a").isDir());
    EXPECT_TRUE(QFileInfo(library + "/locked/stuck").isDir());
    EXPECT_TRUE(QFileInfo(library + "/c").isDir());
    EXPECT_EQ(Commander::instance()->count(), 0);
}

TEST_F(MoveFolders, AFolderOnAnotherFileSystemIsCopiedVerifiedAndThenRemoved)
{
    // A rename cannot cross file systems, so the copying way is taken only if the two device
    // numbers differ.
    struct stat shm, disk;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(library).constData(), &disk) != 0 ||
        shm.st_dev == disk.st_dev)
        GTEST_SKIP() << "no separate memory file system";
    QTemporaryDir memory(QStringLiteral("/dev/shm/lmv-move-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    const QString shoot = memory.path() + "/shoot";
    // The parent is entered as a folder too, so that the place of "shoot" can be checked against
    // it after the failed move.
    const DbID from = folderOf(memory.path());
    const DbID folder = folderOf(shoot);
    ASSERT_TRUE(importfixture::writeJpeg(shoot + "/a.jpg", "Acme Co.", "X-100", 1, "2021:06:06 10:20:30", 7));
    ASSERT_TRUE(importfixture::writeTiff(shoot + "/day 2/b.tif", 5));
    // Directory listings leave out names with a leading dot unless asked for them. This folder
    // shows whether the copy takes them along.
    QDir().mkpath(shoot + "/.cache.noindex");
    QFile preview(shoot + "/.cache.noindex/x.prv.noindex");
    ASSERT_TRUE(preview.open(QIODevice::WriteOnly));
    preview.write("preview");
    preview.close();
    // Taken before the pipe is added, so the same listing serves for the source after the failed
    // move and for the target after the good one.
    const auto source = tree(shoot);

    // A file that cannot be copied: nothing is left at the target and the source stays.
    ASSERT_EQ(::mkfifo(QFile::encodeName(shoot + "/day 2/pipe").constData(), 0600), 0);
    const QStringList rowsBefore = folderRows();
    {
        // Kept in a scope of its own so that its timer is gone before the second Answers starts.
        // Two of them would compete for the same dialog.
        Answers answers(true, {QMessageBox::Abort});
        EXPECT_EQ(move(other, {folder}, answers), 0);
        EXPECT_EQ(answers.boxes.size(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(library + "/other/shoot"));
    // Nothing at all may remain below the target, not even a partial copy under another name.
    EXPECT_EQ(tree(library + "/other"), (QMap<QString, QString>()));
    EXPECT_EQ(folderRows(), rowsBefore);
    EXPECT_EQ(placeOfFolder(folder), at(from));
    ASSERT_TRUE(QFile::remove(shoot + "/day 2/pipe"));
    EXPECT_EQ(tree(shoot), source);

    Answers answers(true);
    ASSERT_EQ(move(other, {folder}, answers), 1);
    EXPECT_EQ(answers.boxes, QStringList());
    EXPECT_EQ(tree(library + "/other/shoot"), source);
    EXPECT_FALSE(QFileInfo::exists(shoot));
    EXPECT_EQ(placeOfFolder(folder), at(other));
}

TEST_F(MoveFolders, ARefusedCommitMovesTheDirectoryBack)
{
    const DbID lib = folderOf(library);
    const DbID in = folderOf(this->in());
    const SelectionRecord image = item(QStringLiteral("IMG_0003.tif"));
    const QStringList rowsBefore = folderRows();
    const auto treeBefore = everything();
    int calls = 0;
    // Stands in for the step that moves the directory and calls the real one, so the files really
    // are at the target when the commit fails.
    MoveContainerCommand::s_moveDirectory = [&](const QString& from, const QString& to, QString& error) {
        const bool moved = MoveContainerCommand::moveDirectory(from, to, error);
        // Only the first call spoils the transaction. The second is the way back and has to run
        // undisturbed.
        if (calls++ == 0) {
            // The catalogue refuses the commit: a nested level of the folder's transaction fails.
            BSqlQuery query(db, true);
            query.connection().transaction(false);
            query.connection().rollback();
        }
        // The real result is passed on, so the command believes the move worked and goes on to its
        // commit.
        return moved;
    };
    Answers answers(true);
    EXPECT_EQ(move(other, {in}, answers), 0);
    EXPECT_EQ(calls, 2) << "moved, then moved back";
    EXPECT_EQ(folderRows(), rowsBefore);
    EXPECT_EQ(everything(), treeBefore);
    EXPECT_EQ(placeOfFolder(in), at(lib));
    EXPECT_EQ(masterPath(image), this->in() + "/IMG_0003.tif");
    EXPECT_TRUE(childrenInMemory(lib).contains(in.id));
    EXPECT_FALSE(childrenInMemory(other).contains(in.id));
}

TEST_F(MoveFolders, DeleteAsksThenOnlyLoadsTheFolders)
{
    const DbID in = folderOf(this->in());
    const QStringList rowsBefore = folderRows();
    const auto treeBefore = everything();
    {
        LogCapture log;
        Answers answers(false);
        // Declining throws from the constructor, as with the move, so there is no command to run.
        EXPECT_THROW(DeleteContainerCommand({in, other}), int);
        EXPECT_TRUE(log.lines().join('\n').contains("Delete catalog folder cancelled"));
    }
    Answers answers(true);
    DeleteContainerCommand cmd({in, other});
    EXPECT_EQ(cmd.folders(), QList<DbID>({in, other}));
    EXPECT_TRUE(cmd.redo());
    // The command offers no undo, and its redo leaves rows and files as they were.
    EXPECT_FALSE(cmd.undo());
    EXPECT_EQ(folderRows(), rowsBefore);
    EXPECT_EQ(everything(), treeBefore);
    // The confirmation is still accepted by the Answers above. It is redo that fails, as no folder
    // has this id.
    DeleteContainerCommand missing({DbID(db, 999999)});
    EXPECT_FALSE(missing.redo());
}

} // namespace

// A folder is never moved onto something already there, not even onto a dangling link.
TEST(MoveDirectory, AnExistingTargetIsRefusedAndTheSourceStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = dir.path() + "/from", taken = dir.path() + "/taken", link = dir.path() + "/link";
    ASSERT_TRUE(QDir().mkpath(from));
    QFile file(from + "/a.jpg");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();
    ASSERT_TRUE(QDir().mkpath(taken));
    // QFile::exists follows links and says false for this one, so a plain existence check would
    // take the name for free.
    ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", link));
    for (const QString& to : {taken, link}) {
        SCOPED_TRACE(to.toStdString());
        QString error;
        EXPECT_FALSE(MoveContainerCommand::moveDirectory(from, to, error));
        EXPECT_EQ(error, "the target exists: " + to);
        EXPECT_TRUE(QFile::exists(from + "/a.jpg"));
    }
    // The source was not put inside the existing directory either.
    EXPECT_TRUE(QDir(taken).isEmpty());
}
