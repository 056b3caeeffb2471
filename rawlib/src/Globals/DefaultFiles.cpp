// Fills the user folder from the installation's default files, keeping the user's own edits:
// each copied default's digest is remembered, and a user copy is replaced only when it still
// equals the default last copied.

#include "Globals/Globals.h"

#include "Utilities/Hashes.h"
#include "lmv/BoundedSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {
const char* const kAlwaysRestore[] = {
    "cropsize.txt", "rename.txt", "Download.batch", "Print.queue", "SaveAs.batch", "softProofProfiles.xml",
    "metaDataSets.xml", "printFixedSizes.txt", "keywordSets.xml", "keywords.xml", "DefaultRaw.xmp",
    "DefaultRendered.xmp",
};

bool alwaysRestored(const QString& path)
{
    for (const char* name : kAlwaysRestore) {
        if (path.endsWith(QLatin1String(name)))
            return true;
    }
    return false;
}

QString digestOf(const QString& path)
{
    BString file(path);
    BString out;
    HashMDF(&file, out);
    return out;
}

// Writes the whole source over the target through a temporary file, so that a failed copy never
// leaves the user's file truncated or gone; true once the target holds the whole source.
bool copyOver(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    const QString tmp = target + QLatin1String(".tmp");
    QFile out(tmp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    // rename(2) replaces the target in one step: the old copy stays until the new one is whole.
    if (ok && out.error() == QFileDevice::NoError
        && ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // Clean-up of a temporary or of a failed step: the answer already given stands.
    (void)QFile::remove(tmp);
    return false;
}
} // namespace

void copyFiles(QString source, QString target, bool force)
{
    const QDir from(source);
    const QDir to(target);
    if (!from.exists() || !to.exists() || !globals)
        return;
    const QString prefix = QString(globals->systemHome) + QLatin1String("/defaults/");
    const QFileInfoList entries =
        from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString destination = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!QFileInfo::exists(destination)) {
                if (QDir().mkdir(destination))
                    copyFiles(entry.absoluteFilePath(), destination, true);
            } else {
                copyFiles(entry.absoluteFilePath(), destination, force);
            }
            continue;
        }
        const QString sourcePath = entry.absoluteFilePath();
        const QString sourceDigest = digestOf(sourcePath);
        QString relative = sourcePath;
        relative.remove(prefix);
        const QString key = QStringLiteral("/DefaultFiles/") + relative;
        const bool known = globals->settings.contains(key);
        const QString stored = lmv::readText(globals->settings, key);
        const bool targetExists = QFileInfo::exists(destination);

        bool copy = force;
        if (!targetExists)
            copy = copy || !known || alwaysRestored(sourcePath);
        else if (known)
            copy = copy || (sourceDigest != stored && digestOf(destination) == stored);
        if (!copy) {
            // A user file that no record covers is the user's own: keep it, and remember the
            // default so that later changes of the default leave it alone too.
            if (targetExists && !known)
                globals->settings.setValue(key, sourceDigest);
            continue;
        }
        // Recorded only once copied: a copy that failed is tried again on the next run, where a
        // record would call it done and leave the user's copy behind for good.
        if (copyOver(sourcePath, destination))
            globals->settings.setValue(key, sourceDigest);
    }
}

void createDefaultFiles()
{
    if (!globals)
        return;
    const QString source = QString(globals->systemHome) + QLatin1String("/defaults");
    const QString target = globals->userHome;
    bool created = false;
    if (!QFileInfo::exists(target)) {
        if (!QDir().mkpath(target))
            return;
        created = true;
    }
    copyFiles(source, target, created);
}
