#include "Asset/SafeFileCommit.h"

#include "Utilities/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <QDateTime>
#include <QDirIterator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFileCommit {

namespace {
// Temporary files of ours that a killed run left: ".NAME.HEX.part", older than a day.
void removeStaleTemporaries(const QString& folder)
{
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    QDirIterator it(folder, {QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        static const QRegularExpression ours(QStringLiteral("^\\..+\\.[0-9a-f]{1,8}\\.part$"));
        if (ours.match(f.fileName()).hasMatch() && f.lastModified().toUTC() < dayAgo)
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)QFile::remove(f.absoluteFilePath());
    }
}

// The bytes reach the disk before the name does; a file whose data cannot be flushed is not
// complete, whatever the writes answered.
bool flushToDisk(const QByteArray& path, qint64 expectedSize)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    int why = errno;  // the caller says why
    if (ok && expectedSize >= 0 && st.st_size != expectedSize) {
        ok = false;
        why = EIO;
    }
    (void)::close(fd);  // flushed and checked just above: its answer is that of the checks
    errno = why;
    return ok;
}

void flushFolder(const QString& target)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Some file systems cannot flush a folder; the file itself was flushed and checked.
        (void)::fsync(fd);
        (void)::close(fd);  // a folder opened to be flushed: nothing was written through it
    }
}
} // namespace

bool openTemporary(const QString& target, QFile& file, QString& tempPath)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    removeStaleTemporaries(folder);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString candidate = QStringLiteral("%1/.%2.%3.part")
                                      .arg(folder, info.fileName().left(100),
                                           QString::number(QRandomGenerator::global()->generate(), 16));
        file.setFileName(candidate);
        if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            tempPath = candidate;
            return true;
        }
        if (QFileInfo::exists(candidate))
            continue;
        break;
    }
    tempPath.clear();
    return false;
}

bool commit(const QString& tempPath, QString& target, bool overwrite, qint64 expectedSize)
{
    const QByteArray from = QFile::encodeName(tempPath);
    if (!flushToDisk(from, expectedSize)) {
        const int why = errno;
        discard(tempPath);
        errno = why;
        return false;
    }
    if (overwrite) {
        // A replaced file keeps its permissions.
        struct stat old;
        if (::stat(QFile::encodeName(target).constData(), &old) == 0)
            ::chmod(from.constData(), old.st_mode & 07777);
        if (::rename(from.constData(), QFile::encodeName(target).constData()) == 0) {
            flushFolder(target);
            return true;
        }
        const int why = errno;  // the caller says why
        discard(tempPath);
        errno = why;
        return false;
    }
    // The final step refuses an existing name, so a file that appears between the choice of a
    // name and the rename is never replaced.
    QString last;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = uniqueName(target);
        if (candidate == last)
            break;
        last = candidate;
        const QByteArray to = QFile::encodeName(candidate);
        int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // A file system without the no-replace rename: a hard link fails where a file exists.
            rc = ::link(from.constData(), to.constData());
            if (rc == 0)
                // The target is whole under its name; the temporary's second name only stays.
                (void)::unlink(from.constData());
        }
        if (rc == 0) {
            target = candidate;
            flushFolder(target);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    discard(tempPath);
    return false;
}

bool writeWhole(const QString& target, const QByteArray& bytes, bool overwrite, QString* error)
{
    QFile file;
    QString temp;
    if (!openTemporary(target, file, temp)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString why = file.errorString();
    file.close();
    QString name = target;
    if (written && commit(temp, name, overwrite, bytes.size()))
        return true;
    if (!written)
        discard(temp);
    if (error)
        *error = written ? QStringLiteral("the file could not be flushed or put in place") : why;
    return false;
}

void discard(const QString& tempPath)
{
    if (!tempPath.isEmpty())
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)QFile::remove(tempPath);
}

} // namespace SafeFileCommit
