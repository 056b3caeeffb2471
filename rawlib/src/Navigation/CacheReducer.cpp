/*
 * Keeps the preview cache within the size and age set in the preferences. A session counter in the
 * shared settings decides when reduceCache runs; it then makes a pass by size and a pass by age.
 * Each pass picks the versions of the least recently viewed containers from the catalogue index
 * and hands them to deleteVersions, which removes their rows in one transaction. Preview files are
 * deleted only after that commit has succeeded, so a failed database step leaves the files alone.
 * The remaining functions measure folders and disk space and turn path ids into cache folders.
 */
#include "Navigation/CacheReducer.h"

#include "Catalogue/AssetDB.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/statfs.h>

namespace {

// The counter is the one key written here; the other four are only read.
const char* const kRuns = "/Preferences/Cache/runsSinceClean";
const char* const kSessions = "/Preferences/Cache/sessions";
const char* const kSizeLimit = "/Preferences/Cache/sizeLimit";
const char* const kTime = "/Preferences/Cache/time";
const char* const kTimeUnits = "/Preferences/Cache/timeUnits";
// Far above the most sessions the page offers between two cleanings (50).
constexpr int kMostRuns = 1 << 20;
// Largest unit first and fixed width, so that comparing two such texts also compares their times,
// as the age query does with viewed.
const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss.zzz";

QString userHome()
{
    return globals ? QString(globals->userHome) : QString();
}

// Listings never follow links: a link back into the cache would be walked without end, and a
// link out of it would let the cleaning delete elsewhere.
const QDir::Filters kListing = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks;

// Ids as SQL text, numbers only: the lists are pasted into statements.
QString sqlList(const QStringList& ids)
{
    // Entries that are not unsigned whole numbers are dropped: 12, abc, 007 becomes '12','7'. With
    // no usable id the result is empty.
    QStringList quoted;
    for (const QString& id : ids) {
        bool ok = false;
        const qulonglong value = id.trimmed().toULongLong(&ok);
        if (ok)
            quoted << QStringLiteral("'%1'").arg(value);
    }
    return quoted.join(QLatin1Char(','));
}

// Undoes sqlList: '12','7' gives 12 and 7, and an empty text gives no ids instead of one empty id.
QStringList idsOf(const QString& list)
{
    QString plain = list;
    plain.remove(QLatin1Char('\''));
    return plain.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QStringList column(BSqlQuery& query, int index)
{
    QStringList values;
    while (query.next())
        values << query.value(index).toString();
    return values;
}

// Compares text only, so both paths must be canonical already. The added slash keeps /a/cache2
// from counting as inside /a/cache, and an empty path, which canonicalFilePath returns for a
// missing file, is refused.
bool within(const QString& path, const QString& folder)
{
    return !path.isEmpty() && !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

} // namespace

QString cacheFolder()
{
    return userHome() + QStringLiteral("/cache");
}

void countCacheRun()
{
    if (!globals)
        return;
    QSettings& store = globals->settings;
    // Sessions since the last cleaning: counted up to where no comparison with the sessions page needs more.
    store.setValue(QLatin1String(kRuns), lmv::readWhole(store, QLatin1String(kRuns), 0, 0, kMostRuns - 1) + 1);
}

// Returns true only if a pass removed something.
bool reduceCache(const DbSpec& catalogue)
{
    if (!globals)
        return false;
    QSettings& store = globals->settings;
    const int runs = lmv::readWhole(store, QLatin1String(kRuns), 0, 0, kMostRuns);
    const int sessions = lmv::readWhole(store, QLatin1String(kSessions), 1, 0, 50);
    // Zero sessions switches the cleaning off. With 3 sessions, counts 0 to 2 return here and a
    // count of 3 goes on.
    if (sessions == 0 || runs < sessions)
        return false;
    qDebug("Scheduled Cache Cleaning");

    bool reduced = false;
    // Bytes to whole megabytes, rounded down.
    unsigned long megabytes = folderSize(QString(), 0) >> 20;
    const unsigned long limit = (unsigned long)lmv::readWhole(store, QLatin1String(kSizeLimit), 1024, 0, 50000);
    // A limit of 0 asks for an empty cache, so the excess is doubled to reach more versions: 300
    // MB becomes 600, a target of 3600 versions in reduceCacheBySize.
    if (limit == 0)
        megabytes <<= 1;
    if (megabytes > limit)
        reduced = reduceCacheBySize((unsigned int)(megabytes - limit), catalogue) || reduced;

    int days = lmv::readWhole(store, QLatin1String(kTime), 14, 0, 99);
    // Unit 0 is days, 1 weeks and 2 months of 30 days, so a time of 14 with unit 1 means 98 days.
    // A time of 0 skips the age pass.
    const int units = lmv::readWhole(store, QLatin1String(kTimeUnits), 0, 0, 2);
    if (units == 1)
        days *= 7;
    else if (units == 2)
        days *= 30;
    // The call stands left of the ||, so this pass runs even when the size pass has already
    // removed something.
    if (days > 0)
        reduced = reduceCacheByAge(days, catalogue) || reduced;

    // The counter is kept when nothing was removed, so the next call tries again without waiting
    // for more sessions.
    if (reduced)
        store.setValue(QLatin1String(kRuns), 0);
    return reduced;
}

bool reduceCacheByAge(int days, const DbSpec& catalogue)
{
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-days);
    QStringList versions;
    {
        // The block ends this query before deleteVersions opens its own on the same index.
        BSqlQuery query(catalogue.index, false);
        if (AssetDB::run(query,
                         QStringLiteral("SELECT DISTINCT childID FROM container WHERE type='2' AND id in (select id "
                                        "from containerinfo where viewed < ?)"),
                         {cutoff.toString(QLatin1String(kDateFormat))}))
            versions = column(query, 0);
    }
    const int count = versions.size();
    bool removed = false;
    if (count >= 1 && deleteVersions(sqlList(versions), catalogue)) {
        // Goes by file date, not by version: old preview files anywhere under the assets folder
        // are removed, whichever version they belong to.
        killOldFiles(QString(), cutoff);
        removed = true;
    }
    qDebug() << "CacheReducer removed" << count << "versions due to age older than" << cutoff;
    return removed;
}

bool reduceCacheBySize(unsigned int megabytes, const DbSpec& catalogue)
{
    // Reckons six versions to a megabyte, so an excess of 100 MB aims at 600 versions. Actual file
    // sizes are not looked at.
    const unsigned long long target = (unsigned long long)megabytes * 6;
    unsigned long long total = 0;
    QStringList containers;
    QStringList paths;
    QStringList versions;
    {
        BSqlQuery query(catalogue.index, false);
        if (AssetDB::run(query, QStringLiteral("select C.id, count(childID),CI.viewed,CI.pathID from container C join "
                                               "ContainerInfo CI on CI.id = C.id where C.type = 2 group by Ci.viewed "
                                               "order by viewed asc"))) {
            // Containers come longest unviewed first and are taken whole, so the total may pass
            // the target: with 600 wanted and 250 in each, three are taken, making 750.
            while (total < target && query.next()) {
                total += query.value(1).toULongLong();
                containers << query.value(0).toString();
                paths << query.value(3).toString();
            }
        }
    }
    if (!containers.isEmpty()) {
        // The first query only counted children. This one fetches their ids, each once even if it
        // sits in several of the chosen containers.
        BSqlQuery query(catalogue.index, false);
        if (AssetDB::run(query, QStringLiteral("SELECT DISTINCT childID FROM container WHERE type='2' AND id in (%1)")
                                    .arg(sqlList(containers))))
            versions = column(query, 0);
    }
    bool removed = false;
    if (total >= 1 && deleteVersions(sqlList(versions), catalogue)) {
        // These are ids from the Paths table, not file paths; killPreviews resolves them to
        // folders.
        killPreviews(sqlList(paths), catalogue);
        removed = true;
    }
    qDebug() << "CacheReducer removed" << total << "versions due to cache size";
    return removed;
}

// Accepts ids with or without quotes and filters them again, because the text is pasted into each
// statement. True means that the deletion was committed, which callers wait for before they touch
// files.
bool deleteVersions(const QString& versionList, const DbSpec& catalogue)
{
    const QString versions = sqlList(idsOf(versionList));
    BSqlQuery query(catalogue.index, true);
    TransactionLevel level(query, true);
    QString masters;
    // The masters must be read now: once the version rows are gone, nothing here links the two any
    // more.
    bool ok = AssetDB::run(query, QStringLiteral("SELECT DISTINCT masterID FROM version WHERE id in (%1)").arg(versions));
    if (ok)
        masters = sqlList(column(query, 0));
    // The order matters. Thumbs, exif and settings are found through version and master rows, and
    // ContainerInfo through container rows, so the rows that are looked through go after those
    // found by them. ofMasters tells which id list fills %1.
    const struct {
        const char* sql;
        bool ofMasters;
    } statements[] = {
        {"DELETE FROM thumb WHERE id IN (SELECT thumbID FROM version WHERE id IN (%1))", false},
        {"DELETE FROM thumb WHERE id IN (SELECT thumbID FROM master WHERE id IN (%1))", true},
        {"DELETE FROM exif WHERE id IN (SELECT exifID FROM master WHERE id IN (%1))", true},
        {"DELETE FROM NewSettings WHERE settingsID IN (SELECT importSettingID FROM version WHERE id IN (%1))", false},
        {"DELETE FROM NewSettings WHERE settingsID IN (SELECT settingID FROM version WHERE id IN (%1))", false},
        {"DELETE FROM NewSettingsMulti WHERE settingsID IN (SELECT importSettingID FROM version WHERE id IN (%1))", false},
        {"DELETE FROM NewSettingsMulti WHERE settingsID IN (SELECT settingID FROM version WHERE id IN (%1))", false},
        {"DELETE FROM browse WHERE childid IN (%1)", false},
        {"DELETE FROM ContainerInfo WHERE id IN (SELECT DISTINCT id FROM container WHERE childID in (%1))", false},
        {"DELETE FROM container WHERE childID in (%1)", false},
        {"DELETE FROM version WHERE id in (%1)", false},
        {"DELETE FROM masterfile WHERE id in (%1)", true},
        {"DELETE FROM master WHERE id in (%1)", true},
    };
    // Every statement must succeed: a commit after a failed one would leave half-deleted versions.
    for (const auto& s : statements) {
        if (!ok)
            break;
        ok = AssetDB::run(query, QString::fromLatin1(s.sql).arg(s.ofMasters ? masters : versions));
    }
    if (!ok) {
        (void)level.rollback(); // failing already; the handle logs a refused one
        return false;
    }
    return level.commit();
}

// Walks the tree below path, or below cache/assets when path is empty. The result is true even if
// a file could not be removed.
bool killOldFiles(const QString& path, const QDateTime& cutoff)
{
    const QString folder = path.isEmpty() ? userHome() + QStringLiteral("/cache/assets") : path;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(kListing, QDir::Type);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // Contents first: a folder can be removed only once it is empty, and one that still
            // holds something stays.
            killOldFiles(entry.filePath(), cutoff);
            // A cache file that stays is taken up again or cleared later.
            (void)dir.rmpath(entry.fileName());
        } else if (entry.fileName().endsWith(QLatin1String("prv.noindex")) && entry.lastModified() < cutoff) {
            // A cache file that stays is taken up again or cleared later.
            (void)QFile::remove(entry.filePath());
        }
    }
    return true;
}

bool killPreviews(const QString& pathList, const DbSpec& catalogue)
{
    QStringList folders;
    for (const QString& id : idsOf(pathList))
        folders << getPreviewsAt(id, QString(), catalogue);
    // Resolved like each folder below, so that links and ".." cannot fool the comparison. If the
    // cache folder does not exist this is empty, and within refuses every folder.
    const QString cache = QFileInfo(cacheFolder()).canonicalFilePath();
    bool result = true;
    for (const QString& folderPath : qAsConst(folders)) {
        const QString folder = cacheFolder() + folderPath + QStringLiteral("/.cache.noindex");
        // A damaged node name ("..", a link) must not lead the removal out of the cache.
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        if (!within(resolved, cache)) {
            if (QFileInfo::exists(folder))
                qDebug().noquote() << "CacheReducer: skipped previews outside the cache:" << folder;
            continue;
        }
        // Takes the plain files of this one folder; subfolders and links are left.
        const QFileInfoList files =
            QDir(resolved).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Unsorted);
        for (const QFileInfo& file : files)
            result = QFile::remove(file.filePath());
    }
    return result;
}

// Adds the sizes below path to total and returns the sum. Each subfolder counts 4096 bytes for
// itself: a 1000-byte file beside a subfolder holding 500 bytes gives 5596.
unsigned long folderSize(const QString& path, unsigned long total)
{
    const QString folder = path.isEmpty() ? cacheFolder() : path;
    const QFileInfoList entries = QDir(folder).entryInfoList(kListing, QDir::Type);
    for (const QFileInfo& entry : entries) {
        // The running total goes in and comes back, hence the plain assignment; adding the result
        // would count everything so far twice.
        if (entry.isDir())
            total = folderSize(entry.filePath(), total) + 4096;
        else
            total += (unsigned long)entry.size();
    }
    return total;
}

// Megabytes that an unprivileged user can still fill, for the cache's file system if path is
// empty. 2621440 free blocks of 4096 bytes give 10240. A failed call returns 0, the same as a full
// disk.
unsigned long availableDiskSpace(const QString& path)
{
    const QString target = path.isEmpty() ? cacheFolder() : path;
    struct statfs info;
    if (statfs(QFile::encodeName(target).constData(), &info) != 0)
        return 0;
    return (unsigned long)(((unsigned long long)info.f_bsize * info.f_bavail) >> 20);
}

namespace {

// Damaged parent links could form a loop; no real folder tree is this deep.
const int kMaxDepth = 4096;

// Climbs from a Paths row to the top, putting each node's name in front of suffix. The top node,
// whose parent is 0, adds no name: b under a under the top gives "/a/b".
QString previewsAt(const QString& id, const QString& suffix, const DbSpec& catalogue, int depth)
{
    QString nodeName;
    QString parentID;
    {
        // Closed before the recursion below, so a deep path does not hold one open query per
        // level.
        BSqlQuery query(catalogue.index, false);
        if (AssetDB::run(query, QStringLiteral("SELECT nodeName,parentID from Paths where id = ?"), {id})) {
            while (query.next()) {
                nodeName = query.value(0).toString();
                parentID = query.value(1).toString();
            }
        }
    }
    // An id without a row leaves parentID empty and ends the climb, as does reaching the depth
    // limit; what was gathered so far is returned.
    if (parentID != QLatin1String("0") && !parentID.isEmpty() && depth < kMaxDepth)
        return previewsAt(parentID, QLatin1Char('/') + nodeName + suffix, catalogue, depth + 1);
    return suffix;
}

} // namespace

// Starts the climb at depth 0. The result is empty or begins with a slash, so killPreviews can
// append it straight to cacheFolder().
QString getPreviewsAt(const QString& id, const QString& suffix, const DbSpec& catalogue)
{
    return previewsAt(id, suffix, catalogue, 0);
}
