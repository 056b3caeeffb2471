#include "Asset/ImportFilePlacement.h"
#include "lmv/RegularQFile.h"

#include "Asset/SafeFileCommit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ImportFilePlacement {

namespace {

const qint64 kChunk = 1 << 20;

// Renames without ever replacing a file; false with errno set.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    int rc = ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // Without the no-replace rename a hard link refuses an existing name.
        rc = ::link(f.constData(), t.constData());
        if (rc == 0)
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)::unlink(f.constData());
    }
    return rc == 0;
}

bool hashOf(QFile& file, QByteArray& digest)
{
    if (!file.seek(0))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    digest = hash.result();
    return true;
}

} // namespace

bool isTemporaryName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]+\\.part$"));
    return pattern.match(fileName).hasMatch();
}

bool copyVerified(const QString& source, const QString& target, QString& error)
{
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        error = QStringLiteral("the target exists: ") + target;
        return false;
    }
    QFile in(source);
    QString why;
    if (!lmv::openRegular(in, &why)) {
        // The file's own error text says nothing when the look before the opening refused it.
        error = QStringLiteral("'") + source + QStringLiteral("' ") + why;
        return false;
    }
    QFile out;
    QString temp;
    if (!SafeFileCommit::openTemporary(target, out, temp)) {
        error = QStringLiteral("cannot write beside ") + target;
        return false;
    }
    // Held until the temporary is named or gone: a sweep by another import leaves it alone.
    ::flock(out.handle(), LOCK_EX);
    QCryptographicHash sourceHash(QCryptographicHash::Sha256);
    qint64 copied = 0;
    bool ok = true;
    while (ok) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty()) {
            ok = in.error() == QFileDevice::NoError && in.atEnd();
            break;
        }
        sourceHash.addData(chunk);
        ok = out.write(chunk) == chunk.size();
        copied += chunk.size();
    }
    ok = ok && out.flush() && ::fsync(out.handle()) == 0 && out.size() == copied && copied == in.size();
    QByteArray written;
    ok = ok && hashOf(out, written) && written == sourceHash.result();
    if (ok)
        // A copy that keeps the default mode still holds every byte.
        (void)out.setPermissions(in.permissions());
    if (!ok) {
        SafeFileCommit::discard(temp);
        out.close();
        error = QStringLiteral("the copy of ") + source + QStringLiteral(" did not match it");
        return false;
    }
    if (!renameNoReplace(temp, target)) {
        error = QStringLiteral("cannot name ") + target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        SafeFileCommit::discard(temp);
        out.close();
        return false;
    }
    out.close();
    return true;
}

bool moveVerified(const QString& source, const QString& target, QString& error)
{
    if (renameNoReplace(source, target))
        return true;
    if (errno != EXDEV) {
        error = QStringLiteral("cannot move ") + source + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!copyVerified(source, target, error))
        return false;
    if (!QFile::remove(source))
        error = QStringLiteral("copied, but the source stays: ") + source;
    return true;
}

bool sameContent(const QString& first, const QString& second)
{
    const QFileInfo a(first), b(second);
    if (!a.isFile() || !b.isFile() || a.size() != b.size())
        return false;
    if (a.canonicalFilePath() == b.canonicalFilePath())
        return true;
    QFile fa(first), fb(second);
    QByteArray da, db;
    return lmv::openRegular(fa) && lmv::openRegular(fb) && hashOf(fa, da) && hashOf(fb, db) &&
           da == db;
}

int removeStaleTemporaries(const QString& folder)
{
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        // A temporary that another import is still writing holds a lock; only orphans go.
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace ImportFilePlacement
