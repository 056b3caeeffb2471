// Zip archives of folders: plug-in and camera-module bundles.

#include "Utilities/QuaZipUtil.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <memory>
#include "Utilities/SaveFileCommit.h"
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipfileinfo.h>
#include <quazip5/quazipnewinfo.h>

bool QuaZipUtil::zip(const QDir& folder, const QString* extension, QString* archivePath)
{
    if (!folder.exists())
        return false;
    QString suffix = extension ? *extension : QStringLiteral(".zip");
    if (!suffix.startsWith(QLatin1Char('.')))
        suffix.prepend(QLatin1Char('.'));
    const QFileInfo info(folder.absolutePath());
    QDir parent = info.absoluteDir();
    const QString path = parent.absolutePath() + QLatin1Char('/') + info.completeBaseName() + suffix;

    // Written beside the final name and put in place only once whole: quazip does not report a
    // failed last flush on close, and an earlier archive of this name must survive a failed pack.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("QuaZipUtil::zip(): cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    auto archive = std::make_unique<QuaZip>(&file);
    archive->setAutoClose(false); // QSaveFile must not be closed, only committed
    if (!archive->open(QuaZip::mdCreate)) {
        qWarning("QuaZipUtil::zip(): zip.open(): %d", archive->getZipError());
        file.cancelWriting();
        return false;
    }
    const bool packed = zipFolder(folder, *archive, parent);
    if (!packed)
        qDebug() << "Error zipping folder: " + folder.absolutePath() + ", err = " << archive->getZipError();
    archive->close();
    if (archive->getZipError() != 0) {
        qDebug() << "Error zipping folder: " + folder.absolutePath() + ", zip.close(): err = "
                 << archive->getZipError();
        // A failed close has freed quazip's state but leaves the archive marked open, and its
        // destructor would close (and free) it again: the small object is left behind instead.
        archive.release();
        file.cancelWriting();
        return false;
    }
    if (!packed) {
        file.cancelWriting();
        return false;
    }
    if (!commitSaveFile(file)) {
        qDebug() << "Error zipping folder: " + folder.absolutePath() + ", writing " + path + ": " + file.errorString();
        return false;
    }
    if (archivePath)
        *archivePath = path;
    return true;
}

bool QuaZipUtil::zipFolder(const QDir& folder, QuaZip& archive, const QDir& base)
{
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A link back to this folder or one above it would be followed for ever.
            const QString resolved = entry.canonicalFilePath();
            const QString here = QFileInfo(folder.absolutePath()).canonicalFilePath();
            if (entry.isSymLink() && (here == resolved || here.startsWith(resolved + QLatin1Char('/'))))
                continue;
            if (!zipFolder(QDir(entry.absoluteFilePath()), archive, base))
                return false;
            continue;
        }
        if (!entry.isFile())
            continue;
        QFile in(entry.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly)) {
            qDebug() << "QuaZipUtil::zipFolder - unable t o open file: " + entry.absoluteFilePath();
            qDebug() << "   " + in.errorString();
            return false;
        }
        QuaZipNewInfo info(base.relativeFilePath(entry.absoluteFilePath()));
        info.dateTime = entry.lastModified();
        info.externalAttr = 0;
        QuaZipFile out(&archive);
        if (!out.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION)) {
            qDebug() << "QuaZipUtil::zipFolder - outFile.open(): " << out.getZipError();
            return false;
        }
        char buffer[4096];
        while (in.bytesAvailable() > 0) {
            const qint64 read = in.read(buffer, sizeof buffer);
            if (read < 0) {
                qDebug() << "QuaZipUtil::zipFolder - error reading: " + in.errorString();
                return false;
            }
            const qint64 written = out.write(buffer, read);
            if (written < 0) {
                qDebug() << "QuaZipUtil::zipFolder - error writing: " + out.errorString();
                return false;
            }
            if (written != read) {
                qDebug().nospace() << "QuaZipUtil::zipFolder - bytes read (" << read << ") != bytes written ("
                                   << written << ").";
                return false;
            }
        }
        out.close();
        in.close();
        if (out.getZipError() != UNZ_OK) {
            qDebug() << "QuaZipUtil::zipFolder - outFile.close(): " << out.getZipError();
            return false;
        }
    }
    return true;
}

namespace {
// The path of an entry inside target, or an empty text when the entry would land outside it:
// an absolute name, ".." segments that climb out, or a link in the target that leads out.
QString placeInside(const QString& target, const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QString();
    const QString root = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + name);
    if (!path.startsWith(root + QLatin1Char('/')))
        return QString();
    // Every part of the path that exists already must resolve inside the target: a link placed
    // there (by an earlier unpack or by anyone else) must not carry the write elsewhere.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    QString partial = root;
    for (const QString& part : path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        partial += QLatin1Char('/') + part;
        const QFileInfo info(partial);
        if (!info.exists() && !info.isSymLink())
            break;
        const QString resolved = info.canonicalFilePath();
        if (resolved.isEmpty() || canonicalRoot.isEmpty() || !resolved.startsWith(canonicalRoot + QLatin1Char('/')))
            return QString();
        if (info.isSymLink() && info.isFile())
            return QString(); // never write through a link
    }
    return path;
}
} // namespace

bool QuaZipUtil::unzip(const QFileInfo& archiveInfo, QString target)
{
    if (!archiveInfo.exists())
        return false;
    if (target.isEmpty())
        target = archiveInfo.absolutePath();
    QuaZip archive(archiveInfo.absoluteFilePath());
    if (!archive.open(QuaZip::mdUnzip)) {
        qDebug() << "QuaZipUtil::unzip: Error opening zip archive: " << archive.getZipError();
        return false;
    }
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(target);

    // Refuse the whole archive before writing anything when one entry would land outside.
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        // The whole stored name, as the unpack below reads it: the short form cuts long names,
        // and a climb out of the target could hide past the cut.
        QuaZipFileInfo64 info;
        if (!archive.getCurrentFileInfo(&info))
            continue; // reported by the unpack
        const QString name = info.name;
        if (placeInside(target, name).isEmpty()) {
            qDebug() << "Refusing archive entry outside the target folder: " << name;
            archive.close();
            return false;
        }
    }

    bool result = true;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!archive.getCurrentFileInfo(&info)) {
            qDebug() << "Error getting file information: " << archive.getZipError();
            result = false;
            continue;
        }
        const QString name = info.name;
        const QString path = placeInside(target, name);
        if (path.isEmpty()) {
            result = false;
            continue;
        }
        if (name.endsWith(QLatin1Char('/')) && info.uncompressedSize == 0) {
            if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
                qDebug() << "Error - unable to create path: " + path;
                result = false;
            }
            continue;
        }
        if (info.uncompressedSize == 0)
            continue;
        QuaZipFile in(&archive);
        if (!in.open(QIODevice::ReadOnly)) {
            qDebug() << "Error openening file in archive: " + name + ": " << in.getZipError();
            result = false;
            continue;
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            qDebug() << "Error - unable to create path: " + folder;
            result = false;
        }
        // The folders just made could not have been links; check again before writing.
        if (placeInside(target, name).isEmpty()) {
            in.close();
            result = false;
            continue;
        }
        // The file is replaced only when the entry was read whole and intact, so a damaged
        // entry never leaves an existing file cut short.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly)) {
            qDebug() << "Unable to open file for writing: " + path;
            result = false;
            in.close();
            continue;
        }
        const QByteArray bytes = in.readAll();
        const qint64 written = out.write(bytes);
        bool entryOk = true;
        if (written != bytes.size()) {
            qDebug().nospace() << "QuaZipUtil::unzip - bytes read (" << bytes.size() << ") != bytes written ("
                               << written << ").";
            entryOk = false;
        }
        in.close();
        if (in.getZipError() != UNZ_OK) {
            qDebug() << "QuaZipUtil::zipFolder - inFile.close(): " << in.getZipError();
            entryOk = false;
        }
        if (!entryOk) {
            out.cancelWriting();
            result = false;
        }
        if (entryOk && !commitSaveFile(out))
            result = false;
    }
    archive.close();
    if (archive.getZipError() != UNZ_OK) {
        qDebug() << "Error unzipping file: " + archiveInfo.absoluteFilePath() + ", zip.close(): err = "
                 << archive.getZipError();
        return false;
    }
    return result;
}
