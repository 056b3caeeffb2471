/*
 * Moves catalogue folders on disk and in the catalogue as one step, and confirms folder deletion.
 * Both constructors ask the user first and throw when the answer is no, so the later redo() runs
 * without a question of its own. For a move, redo() loads all folders, then takes them one by one:
 * rows are written in an open transaction, the assets in memory are relinked, the directory is
 * moved, and only then is the transaction committed. A failure after the relink has to put back
 * memory, rows and directory, since a rollback reaches the rows alone.
 */
#include "Commands/MoveContainerCommand.h"

#include "Asset/AssetManager.h"
#include "Utilities/BError.h"
#include "Utilities/UserPrompt.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/Database.h"
#include "Commands/FolderCommandSupport.h"
#include "Globals/Globals.h"
#include "Asset/ImportFilePlacement.h"
#include "Asset/PathAsset.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QWriteLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Milliseconds slept before each attempt but the first. With 10 attempts at 200 ms, a series that
// keeps failing sleeps 9 times, about 1.8 seconds, before the user is asked. Zero or less means no
// pause.
int MoveContainerCommand::s_retryPauseMs = 200;
std::function<bool(const QString&, const QString&, QString&)> MoveContainerCommand::s_moveDirectory;

namespace {

// A free function has no tr() of its own; this one names the command's class as translation
// context, and both commands here use it.
QString tr(const char* text) { return QCoreApplication::translate("MoveContainerCommand", text); }

QWidget* dialogParent() { return globals ? globals->dialogParent() : nullptr; }

// A modal question needs a widget application; without one the answer is no.
bool confirmed(const QString& headline, const QString& id, const QString& text, const QString& accept)
{
    // The cast fails for a console or test application, so a command made there is declined and
    // its constructor throws.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    UserPrompt::Warning question;
    question.heading = headline;
    question.id = id;
    question.parent = dialogParent();
    question.message = text;
    question.acceptText = accept;
    return UserPrompt::run(question);
}

// Renames without replacing anything at the target; false with errno set.
bool renameNoReplace(const QString& from, const QString& to)
{
    // RENAME_NOREPLACE lets the kernel refuse an existing target in the same step as the rename.
    // Where the call is not supported, an lstat() stands in for the flag and sets EEXIST itself,
    // so the caller reads errno the same way on both paths. lstat() does not follow links, so a
    // dangling link at the target counts as existing too.
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    int rc = ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == ENOSYS || errno == ENOTSUP)) {
        struct stat st;
        if (::lstat(t.constData(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        rc = ::rename(f.constData(), t.constData());
    }
    return rc == 0;
}

QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Copies the tree below `from` into the new directory `to`, each file verified against its source.
bool copyTree(const QString& from, const QString& to, QString& error)
{
    // mkdir() fails when the directory is already there, so a copy is never merged into an
    // existing folder. The same holds for each subfolder, as the function calls itself for them.
    if (!QDir().mkdir(to)) {
        error = QStringLiteral("cannot make ") + to;
        return false;
    }
    // Hidden and system entries have to be listed by name of filter: the source is removed after
    // the copy, and an entry left out here would be lost with it. System also brings in broken
    // links and special files.
    const QStringList names = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        const QByteArray s = QFile::encodeName(source);
        // lstat() looks at the entry itself, so a link to a directory is copied as a link below
        // and not walked into.
        struct stat st;
        if (::lstat(s.constData(), &st) != 0) {
            error = QStringLiteral("cannot read ") + source + QStringLiteral(": ") + errorText();
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!copyTree(source, target, error))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!ImportFilePlacement::copyVerified(source, target, error))
                return false;
        } else if (S_ISLNK(st.st_mode)) {
            // One byte more than the link's reported length shows whether it grew in between. A
            // 5-byte link gets a 6-byte buffer: 5 bytes read is the whole text, 6 means it may be
            // cut off and the copy fails. readlink() adds no terminator, which is why left() takes
            // exactly the bytes read.
            QByteArray link(int(st.st_size) + 1, '\0');
            const ssize_t n = ::readlink(s.constData(), link.data(), size_t(link.size()));
            if (n < 0 || n >= link.size() || ::symlink(link.left(int(n)).constData(), QFile::encodeName(target).constData()) != 0) {
                error = QStringLiteral("cannot copy the link ") + source;
                return false;
            }
        } else {
            // Sockets, pipes and devices fail the whole copy instead of being passed over, because
            // the source is removed after a copy that reports success.
            error = QStringLiteral("cannot copy the special file ") + source;
            return false;
        }
    }
    // Last, so that a read-only source folder still receives its files.
    if (!QFile::setPermissions(to, QFileInfo(from).permissions())) {
        error = QStringLiteral("cannot set the permissions of ") + to;
        return false;
    }
    return true;
}

// Returns the button pressed. Without a widget application the answer is Abort, which ends the
// retry loop in redo(); Retry would keep it going with nobody there to stop it.
int askUser(const QString& from, const QString& to)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QMessageBox::Abort;
    const QString text = tr("Cannot Move Catalog Folder:\n") + tr("From: ") + from + QLatin1Char('\n') + tr("  To: ") +
                         to + QLatin1Char('\n') +
                         tr("\n*** Stopping will not affect the folders that have already been moved.**");
    return QMessageBox::critical(dialogParent(), tr("Unable to move folder."), text,
                                 QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Abort, QMessageBox::Retry);
}

// Uses the replaceable mover when one is set, otherwise moveDirectory(). The error text goes to
// the log only; the question put to the user names the two paths without the reason.
bool moveOnce(const QString& from, const QString& to)
{
    QString error;
    const bool moved = MoveContainerCommand::s_moveDirectory ? MoveContainerCommand::s_moveDirectory(from, to, error)
                                                             : MoveContainerCommand::moveDirectory(from, to, error);
    if (!moved)
        qDebug().noquote() << "MoveContainerCommand:" << error;
    return moved;
}

// One series of attempts, paused between.
bool moveWithRetries(const QString& from, const QString& to)
{
    for (int attempt = 0; attempt < MoveContainerCommand::kAttempts; ++attempt) {
        if (attempt > 0 && MoveContainerCommand::s_retryPauseMs > 0)
            QThread::msleep(unsigned(MoveContainerCommand::s_retryPauseMs));
        if (moveOnce(from, to))
            return true;
    }
    return false;
}

// Whether `path` is `folder` or lies below it.
bool isWithin(AssetPtr<PathAsset> path, const AssetPtr<PathAsset>& folder)
{
    // Climbs from the path itself to the root and compares asset pointers, not path text. For a
    // folder A, both A and A/B/C answer true, while a sibling whose name merely begins with A does
    // not.
    for (; !path.isNull(); path = path->parentPath())
        if (path.get() == folder.get())
            return true;
    return false;
}

// What one move needs, loaded up front. The parent and its path are those before the move;
// relink() is given them again when the move has to be taken back.
struct Folder {
    AssetPtr<ContainerAsset> folder;
    AssetPtr<PathAsset> path;
    AssetPtr<ContainerAsset> parent;
    AssetPtr<PathAsset> parentPath;
};

// Places the folder below `to` in memory: container, record and path asset.
void relink(const Folder& f, const AssetPtr<ContainerAsset>& to, const AssetPtr<PathAsset>& toPath)
{
    {
        // The lock covers the container's two fields, which have to change together: the pointer
        // to the parent and the parent id in its record. The path asset is changed after the lock
        // is released. No row is written here, so the caller has to keep the tables in step.
        QMutexLocker lock(f.folder->dataLock());
        f.folder->parent = to;
        f.folder->item.parentID = to->dbId();
    }
    f.path->setParentPath(toPath);
}

} // namespace

// ---------------------------------------------------------------- MoveContainerCommand

MoveContainerCommand::MoveContainerCommand(DbID target, QList<DbID> folders)
    : m_folders(std::move(folders)), m_target(target)
{
    if (!confirmed(tr("Are you sure you want to move the selected folder?"), QStringLiteral("MoveContainer"),
                   tr("Moving a folder in your catalog will also move the associated files on your drive/computer. "
                      "<br><b>This action is cannot be undone and will clear your undo history.</b>"),
                   tr("Move"))) {
        Commander::instance()->showMessage(tr("Cancelling move catalog folder"), 2.0, true);
        throw 1;
    }
}

bool MoveContainerCommand::moveDirectory(const QString& from, const QString& to, QString& error)
{
    // exists() follows links and answers false for a dangling one, so isSymLink() is asked as
    // well.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        error = QStringLiteral("the target exists: ") + to;
        return false;
    }
    if (renameNoReplace(from, to))
        return true;
    // EXDEV is the one error that a copy can get round. Any other, such as a missing right or a
    // target that has appeared, is reported at once and the source is left alone.
    if (errno != EXDEV) {
        error = QStringLiteral("cannot move ") + from + QStringLiteral(": ") + errorText();
        return false;
    }
    // Another file system: the source goes only once the whole copy is there and verified.
    if (!copyTree(from, to, error)) {
        if (QFileInfo(to).isDir()) {
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            (void)QDir(to).removeRecursively();
        }
        return false;
    }
    // Everything is in the verified copy now; what cannot be removed of the source stays behind.
    if (!QDir(from).removeRecursively())
        qDebug().noquote() << "MoveContainerCommand: moved, but parts of the source stay in" << from;
    return true;
}

bool MoveContainerCommand::redo()
{
    AutoUser user;
    AssetPtr<ContainerAsset> target = FolderAssets::container(m_target, user);
    if (target.isNull())
        return false;
    AssetPtr<PathAsset> targetPath = FolderAssets::pathOf(target, user);
    if (targetPath.isNull())
        return false;
    // Everything is loaded before anything changes.
    QList<Folder> folders;
    // One folder that cannot be loaded ends the command here, while no row or directory has been
    // touched.
    for (const DbID& id : qAsConst(m_folders)) {
        Folder f;
        f.folder = FolderAssets::container(id, user);
        if (f.folder.isNull()) {
            qDebug("MoveContainerCommand unable to get container asset");
            return false;
        }
        f.path = FolderAssets::pathOf(f.folder, user);
        {
            QMutexLocker lock(f.folder->dataLock());
            f.parent = f.folder->parent;
        }
        if (f.path.isNull() || f.parent.isNull())
            return false;
        f.parent->waitBlock(user);
        f.parentPath = FolderAssets::pathOf(f.parent, user);
        if (!f.parent->valid() || f.parentPath.isNull())
            return false;
        folders.append(f);
    }

    // No path is built from a half-moved folder, also while the error box is open.
    QWriteLocker write(&PathAsset::s_rwlock);
    for (const Folder& f : qAsConst(folders)) {
        // A folder that already lies in the target, or is the target, needs no move and does not
        // count as a failure.
        if (f.parent.get() == target.get() || f.folder.get() == target.get())
            continue;
        // Moving A below A/B would cut the branch off from the root. The chain of parents is read
        // anew for each folder, so moves made earlier in this loop are taken into account.
        if (isWithin(targetPath, f.path)) {
            qDebug("MoveContainerCommand cannot move a folder below itself");
            continue;
        }
        const DbID folderId = f.folder->dbId();
        try {
            // The transaction belongs to this one folder. When a later folder fails, those
            // committed before it stay moved.
            BSqlQuery query(folderId.db, true);
            TransactionLevel level(query);
            ContainerChildItem entry;
            bool found = false;
            {
                // The folder's row in its parent is looked up by child id, as the map is keyed by
                // hid. It is copied out under the lock because it is used long after the lock has
                // gone.
                QMutexLocker lock(f.parent->dataLock());
                const QMap<HID, ContainerChildItem>& children = f.parent->item.childItemMap();
                for (auto it = children.constBegin(); it != children.constEnd() && !found; ++it) {
                    if (it.value().childID == folderId) {
                        entry = it.value();
                        found = true;
                    }
                }
            }
            if (!found)
                return false; // the level rolls back
            // Changing the owner's id in the copied row moves the row itself: its hid stays the
            // same, and no second row is added.
            entry.id = target->dbId();
            ContainerItem record;
            {
                QMutexLocker lock(f.folder->dataLock());
                record = f.folder->item;
            }
            record.parentID = target->dbId();
            if (!AssetManager::instance()->containerTable.updateChildItem(entry) ||
                !AssetManager::instance()->containerInfoTable.updateItem(record))
                return false;
            // Must be read before relink(), because the directory follows from the chain of parent
            // paths. For a folder A moved into B, this gives the place of A, and the same call
            // after relink() gives A below B.
            const QString source = FolderAssets::directoryOf(f.path);
            if (!f.path->updatePTI(targetPath->dbId()))
                return false;
            relink(f, target, targetPath);
            const QString destination = FolderAssets::directoryOf(f.path);
            bool moved = moveWithRetries(source, destination);
            int answer = QMessageBox::Retry;
            while (!moved) {
                answer = askUser(source, destination);
                if (answer != QMessageBox::Retry)
                    break;
                moved = moveWithRetries(source, destination);
            }
            if (!moved) {
                // Memory was changed before the directory move, so it is put back by hand; the
                // rollback then returns the rows. After Ignore the loop goes on with the next
                // folder.
                relink(f, f.parent, f.parentPath);
                (void)level.rollback(); // failing already; the handle logs a refused one
                if (answer == QMessageBox::Ignore)
                    continue;
                return false;
            }
            bool committed = false;
            // A commit that throws is handled like one that answers false. Left to the outer
            // handler, the exception would skip moving the directory back.
            try {
                committed = level.commit();
            } catch (const BError&) {
                committed = false;
            }
            if (!committed) {
                // The rows stay where they were: so does the directory.
                qDebug().noquote() << "MoveContainerCommand could not commit; moving back" << destination;
                if (!moveWithRetries(destination, source))
                    qDebug().noquote() << "MoveContainerCommand could not move" << destination << "back to" << source;
                relink(f, f.parent, f.parentPath);
                return false;
            }
            // The child lists of both parents change only after the commit, so none of the earlier
            // failure paths has to repair them.
            QList<ContainerChildItem> one{entry};
            f.parent->removeChildrenRefs(one, false, true);
            target->addChildrenRefs(one, true);
        } catch (const BError&) {
            qDebug("MoveContainerCommand: catalogue failure");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- DeleteContainerCommand

DeleteContainerCommand::DeleteContainerCommand(QList<DbID> folders)
{
    if (!confirmed(tr("Are you sure you want to delete the selected folder?"), QStringLiteral("DeleteContainer"),
                   tr("Deleting a folder from your catalog will also delete the associated files on your "
                      "drive/computer.<br><b>This action is cannot be undone and will clear your undo history.</b>"),
                   tr("Delete"))) {
        Commander::instance()->showMessage(tr("Delete catalog folder cancelled"), 2.0, true);
        throw 1;
    }
    // Taken over only after the confirmation; a declined command throws before this point.
    m_folders = std::move(folders);
}

bool DeleteContainerCommand::redo()
{
    AutoUser user;
    for (const DbID& id : qAsConst(m_folders)) {
        AssetPtr<ContainerAsset> folder(AssetManager::instance()->getAsset(id, "", false));
        if (folder.isNull()) {
            qDebug("DeleteContainerCommand unable to get container asset");
            return false;
        }
        folder->waitBlock(user);
        AssetPtr<PathAsset> path = folder->pathAsset();
        // A folder without a path asset is accepted. Only a container that cannot be had makes the
        // result false.
        if (!path.isNull())
            path->waitBlock(user);
    }
    return true;
}
