// The set-up phase of a batch item: wait for the version and the master, tie the item to the
// master's raw data, turn destination, sub-folders and name templates into concrete names, and
// choose the level of the tile stack the item renders from.
#include "Batch/BatchAsset.h"

#include "Batch/BatchItem.h"
#include "Asset/CameraReaderAsset.h"
#include "DbManager/DbManager.h"
#include "Asset/ExifAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/PathAsset.h"
#include "Asset/ProxyVersionAsset.h"
#include "Asset/RawDataAsset.h"
#include "Rename/Rename.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/TileStack.h"

#include <QDebug>
#include <QDir>
#include <QReadLocker>

namespace {

// Both kinds of slash count, on each platform.
bool endsInSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

// The template's final token, compared without regard to case, replaced or kept.
QString fixEnding(QString tmpl, const char* const keep[], int keepCount, const char* const from[],
                  const char* const to[], int swapCount, const char* append)
{
    // Endings in the keep list win first and leave the template untouched. Otherwise a known wrong
    // ending is swapped: for a JPEG-like output "[vname][OEXT]" loses its last six characters and
    // becomes "[vname][ext]". A template with neither, such as "[vname]", gets the default ending
    // added.
    for (int i = 0; i < keepCount; ++i)
        if (tmpl.endsWith(QLatin1String(keep[i]), Qt::CaseInsensitive))
            return tmpl;
    for (int i = 0; i < swapCount; ++i) {
        const QString ending = QLatin1String(from[i]);
        if (tmpl.endsWith(ending, Qt::CaseInsensitive)) {
            tmpl.chop(ending.size());
            return tmpl + QLatin1String(to[i]);
        }
    }
    return tmpl + QLatin1String(append);
}

Rename* renamer()
{
    // The shared renamer is preferred. The static one is built on the first call that finds none,
    // and it then serves later calls in the same situation.
    if (globals && globals->rename)
        return globals->rename;
    static Rename s_fallback;
    return &s_fallback;
}

} // namespace

// Makes sure a copy keeps the source's extension and a rendered file gets its own, whatever the
// user typed. Other output types, and files with fileformat 5, get their template back unchanged,
// even an empty one.
QString BatchAsset::normalizedTemplate(const OutputFormat* format)
{
    const QString tmpl = format->rename;
    if (format->getType() == OutputFormat::copy) {
        if (tmpl.isEmpty())
            return QStringLiteral("[ofullname]");
        static const char* const keep[] = {"[oext]", "[>oext]", "[<oext]", "[ofullname]", "[>ofullname]",
                                           "[<ofullname]"};
        static const char* const from[] = {"[ext]", "[>ext]", "[<ext]"};
        static const char* const to[] = {"[oext]", "[>oext]", "[<oext]"};
        return fixEnding(tmpl, keep, 6, from, to, 3, "[oext]");
    }
    if ((format->getType() == OutputFormat::file || format->getType() == OutputFormat::gallery)
        && format->fileformat != 5) {
        if (tmpl.isEmpty())
            return QStringLiteral("[vname][ext]");
        static const char* const keep[] = {"[ext]", "[>ext]", "[<ext]"};
        static const char* const from[] = {"[oext]", "[>oext]", "[<oext]"};
        static const char* const to[] = {"[ext]", "[>ext]", "[<ext]"};
        return fixEnding(tmpl, keep, 3, from, to, 3, "[ext]");
    }
    return tmpl;
}

// Picks the highest level that still covers the needed size in both directions, which is the
// smallest one as long as sizes shrink with the level. With 6000x4000 halved at each level and
// 1400x900 needed, 375x250 and 750x500 fail and level 2, 1500x1000, is returned. Level 0 is the
// answer when nothing else is large enough.
int BatchAsset::chooseLevel(const QSize sizes[5], QSize needed)
{
    for (int level = 4; level >= 1; --level) {
        const QSize at = sizes[level];
        if (at.width() >= needed.width() && at.height() >= needed.height())
            return level;
    }
    return 0;
}

// A name expanded from a template must stay one path component, so "a/b" becomes "a_b" rather than
// a folder and a file. An empty name stays empty.
QString BatchAsset::safeFileName(const QString& name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    safe.replace(QLatin1Char('\\'), QLatin1Char('_'));
    safe.replace(QChar(0), QLatin1Char('_'));
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_");
    return safe;
}

// Reduces the text to a relative path that cannot climb: "\\a\\..\\b/" gives "a/b/". Dot parts are
// dropped, not resolved, so "a" survives the ".." after it. The closing separator is kept only if
// some part is left.
QString BatchAsset::safeSubFolder(const QString& folder)
{
    QStringList kept;
    QString text = folder;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String(".") && part != QLatin1String(".."))
            kept << part;
    QString joined = kept.join(QLatin1Char('/'));
    if (!joined.isEmpty() && endsInSeparator(folder))
        joined += QLatin1Char('/');
    return joined;
}

QString BatchAsset::masterFolder(const AssetPtr<ImageMasterAsset>& master)
{
    QString folder;
    AssetPtr<PathAsset> path = master->pathAsset();
    if (!path.isNull()) {
        // The lock covers both reading the stored path and expanding it for the master's
        // catalogue.
        QReadLocker hold(&PathAsset::s_rwlock);
        const BString stored = path->getPath();
        DbManager* catalogues = DbManager::instance();
        folder = catalogues ? QString(catalogues->expandFilesystemPath(master->dbId().db, stored)) : QString(stored);
    }
    if (!endsInSeparator(folder))
        folder += QLatin1Char('/');
    return folder;
}

// Each asset is passed to need() before its own getters are used, so the order of these steps
// matters. The null checks rely on finishAndThrow() not returning, because the pointers are used
// right after them.
void BatchAsset::doInit()
{
    m_settingsChanged = false;
    if (m_version.isNull()) {
        qDebug("BatchAsset::doInit() - No version set");
        finishAndThrow(1);
    }
    AutoUser user;
    need(user, m_version.get());
    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    if (master.isNull()) {
        qDebug("BatchAsset::doInit() - No version set");
        finishAndThrow(1);
    }
    need(user, master.get());
    AssetPtr<PathAsset> folder = master->pathAsset();
    if (!folder.isNull())
        need(user, folder.get());
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    if (!reader.isNull())
        need(user, reader.get());
    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    if (!settings.isNull())
        need(user, settings.get());
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (!exif.isNull())
        need(user, exif.get());

    // Registers this asset as a dependent only when the raw data is first set, so a repeated run
    // does not register it again.
    if (m_rawData.isNull()) {
        m_rawData = master->rawDataAsset();
        if (!m_rawData.isNull())
            m_rawData->addDependent(this, -1);
    }

    Rename* names = renamer();
    // All name generation below happens between this call and sessionEnd().
    names->sessionStart(false, false);
    QSize needed(0, 0);
    const AssetPtr<VersionAsset> version(m_version.get());
    for (int p = 0; p < m_item->outputs.size(); ++p) {
        OutputFormat* format = m_item->outputs.at(p);
        if (!format)
            continue;
        // Done for the first output only, because the result replaces the item's destination,
        // which the later outputs build on.
        if (p == 0 && m_item->relativeDestination) {
            const QString base = masterFolder(master);
            const BString savedSubdir = format->subdir;
            // generateDirname() is given the output's index, not a template, so the destination is
            // lent to the format's subdir for one call and the real value is put back.
            format->subdir = m_item->destination;
            const QString expanded = safeSubFolder(names->generateDirname(master, version, m_item, p, nullptr));
            format->subdir = savedSubdir;
            QDir destination(base + expanded);
            destination.makeAbsolute();
            m_item->destination = BString(destination.absolutePath());
        }
        QString destination = m_item->destination;
        if (!endsInSeparator(destination)) {
            destination += QLatin1Char('/');
            m_item->destination = BString(destination);
        }
        QString subdir = format->subdir;
        if (!subdir.isEmpty())
            subdir = safeSubFolder(names->generateDirname(master, version, m_item, p, nullptr));
        // After this the subdir is a full path: destination "/out/" and subdir "web" give
        // "/out/web/", and an empty subdir gives "/out/".
        subdir = destination + subdir;
        if (!endsInSeparator(subdir))
            subdir += QLatin1Char('/');
        format->subdir = BString(subdir);

        // The corrected template has to be stored before the name is generated, since only the
        // index is passed. Afterwards the field holds the finished file name instead of a
        // template.
        format->rename = BString(normalizedTemplate(format));
        const QString name = safeFileName(names->generateFilename(master, version, m_item, p, nullptr));
        format->rename = BString(name);
        if (p == 0)
            m_item->leading1 = BString(name);
        if (format->getType() == OutputFormat::copy)
            m_item->jobName = BString(static_cast<CopyOutputFormat*>(format)->importSettings.jobName);

        // Copy and exif outputs ask for no rendered size. If there are no others, needed stays 0x0
        // and any valid size at level 4 satisfies it.
        if (format->getType() != OutputFormat::copy && format->getType() != OutputFormat::exif) {
            const QSize size = master->mipSize(format->mipQuality != 0 ? 1 : 0);
            if (size.width() > needed.width())
                needed = size;
        }
    }
    names->sessionEnd();

    // chooseLevel() reads indexes 0 to 4, so all five entries are filled.
    QSize sizes[5];
    for (int level = 0; level < 5; ++level)
        sizes[level] = master->mipSize(level);
    m_tileStack = m_version->tileStack(chooseLevel(sizes, needed));
    m_currentFormat = 0;
    m_state = Processing;
    waitList()->setError(0);
    yield();
}
