#include "SafeFileCommit.h"

#include "FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace SafeFileCommit {

bool openTemporary(const QString& target, QFile& file, QString& tempPath)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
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

bool commit(const QString& tempPath, QString& target, bool overwrite)
{
    const QByteArray from = QFile::encodeName(tempPath);
    if (overwrite) {
        if (::rename(from.constData(), QFile::encodeName(target).constData()) == 0)
            return true;
        discard(tempPath);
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
                ::unlink(from.constData());
        }
        if (rc == 0) {
            target = candidate;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    discard(tempPath);
    return false;
}

void discard(const QString& tempPath)
{
    if (!tempPath.isEmpty())
        QFile::remove(tempPath);
}

} // namespace SafeFileCommit
