// The lens database: construction, start-up load, the insertion rules and the lens id tables
// read across makers.

#include "lens/LensDB.h"

#include "lens/LensDbPrivate.h"
#include "lens/LensDbUtils.h"
#include "lens/LensProfile.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

// Fills the database and reads its id tables back. Cameras are stored under EXIF maker plus model,
// with a second index from menu maker plus model to that key. A lens is stored once per mount, and
// a name index points into those stored records, so a record must leave the name index before it
// is erased. The public operations that touch this state hold the recursive mutex, which lets the
// start-up load call other locking operations; the LensDbPrivate helpers take no lock and count on
// their caller.
#define LENS_DB_LOCK std::lock_guard<std::recursive_mutex> lensDbLock(d->mutex)

LensCorrectionInfo::LensCorrectionInfo()
    : maker(LensProfile::makerUiName()), model(LensProfile::modelUiName()), lens(LensProfile::lensUiName())
{
}

// Ignores case and outer blanks only: " Zoom A" matches "zoom a", but blanks inside the text still
// count.
bool strMatches(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).trimmed().compare(QString::fromStdString(b).trimmed(), Qt::CaseInsensitive) ==
           0;
}

LensDB::LensDB() : d(new LensDbPrivate) {}

// Defaulted here because the header only forward-declares LensDbPrivate, and unique_ptr needs the
// complete type to delete it.
LensDB::~LensDB() = default;

bool LensDB::initLensProfileDb()
{
    LENS_DB_LOCK;
    // The id tables come before the lens files, since insertOrUpdateLens adds a lens's EXIF ids to
    // tables that already exist.
    LoadLensIDMap(LensProfile::systemHomePath() + QLatin1Char('/'));
    {
        QString error;
        if (!loadDatabaseXml(LensProfile::systemHomePath() + QLatin1String("/lens-cameras-db.xml"),
                             QStringLiteral("lens cameras database"), error, false)) {
            qWarning() << "LensDB -" << error;
            return false;
        }
    }
    {
        QString error;
        if (!loadDatabaseXml(LensProfile::systemLensDbPath(), QStringLiteral("lens database"), error, false)) {
            qWarning() << "LensDB -" << error;
            return false;
        }
    }
    // From here on a file that fails is logged and passed over; only the two built-in databases
    // above can end the load with false.
    for (const QString& path : LensProfile::filePathsFromCameraModules()) {
        QString error;
        if (!loadDatabaseXml(path, QStringLiteral("camera module lens profile"), error, false))
            qWarning() << "LensDB -" << error;
    }
    for (const QString& path : LensProfile::userDefinedFilePaths()) {
        QString error;
        if (!loadUserXmlProfile(path, error))
            qWarning() << "LensDB -" << error;
    }
    return true;
}

bool LensDB::LoadLensIDMap(const QString& folder)
{
    LENS_DB_LOCK;
    for (const auto& table : d->lookupTables.tables)
        table->load(folder);
    return true;
}

void LensDB::registerMaker(const QString& maker)
{
    LENS_DB_LOCK;
    d->lookupTables.addTableFor(maker.toStdString(), false);
}

// Takes a new camera or merges it into the stored one. A merge touches mounts and crop multiplier
// only, and true also comes back when nothing changed.
bool LensDB::insertOrUpdateCamera(CameraNode camera)
{
    LENS_DB_LOCK;
    if (camera.model.empty() || camera.exifMaker.empty() || camera.skip || camera.mounts.empty())
        return false;
    camera.menuMaker = LensProfile::DbUtils::convertExif2MenuMaker(camera.exifMaker);
    const std::string key = camera.exifMaker + camera.model;
    const std::string menuKey = camera.menuMaker + camera.model;
    auto stored = d->cameraIndex.find(key);
    if (stored == d->cameraIndex.end()) {
        d->cameraIndex.emplace(key, camera);
        // If two EXIF makers map to one menu maker and share a model name, the menu leads to the
        // camera that came first, while both stay reachable by their EXIF key.
        d->menuIndex.emplace(menuKey, key);  // an existing menu entry stays
        return true;
    }
    CameraNode& old = stored->second;
    if (old.mounts != camera.mounts) {
        // Appending, sorting and then dropping neighbours that are equal gives the union: {B}
        // merged with {A, B} becomes {A, B}. std::unique needs the sort before it.
        old.mounts.insert(old.mounts.end(), camera.mounts.begin(), camera.mounts.end());
        std::sort(old.mounts.begin(), old.mounts.end());
        old.mounts.erase(std::unique(old.mounts.begin(), old.mounts.end()), old.mounts.end());
    }
    // The larger crop multiplier wins, so the load order of two records doesn't affect it.
    if (camera.cropMultiplier > old.cropMultiplier)
        old.cropMultiplier = camera.cropMultiplier;
    return true;
}

bool LensDB::insertOrUpdateLens(LensNode lens)
{
    LENS_DB_LOCK;
    if (lens.skip || lens.mounts.empty())
        return false;
    // Has to run first: the name is what goes into the id tables, and it decides below which
    // stored lens is replaced.
    LensProfile::DbUtils::updateLensName(lens);

    for (const LensExifEntry& entry : lens.exifIds) {
        LensLookupTable* table = d->lookupTables.get(entry.exifMaker);
        if (table && table->insertLensInfo(entry.exifId, lens.name))
            qDebug() << "New lens exif id/value info:" << entry.exifId.c_str() << "|" << lens.name.c_str()
                     << "added into lookup table:" << table->maker.c_str();
    }

    // Turns focal lengths into those with the converter mounted. With factor 1.4, entries at 70
    // and 200 become 98 and 280; a 70-200 range becomes 70-280, because the range is only widened.
    // The flag keeps a lens that is inserted again from being scaled twice.
    if (!lens.converterDetected && !(std::fabs(lens.converterFactor - 1.0) <= 1e-9)) {
        // A factor that is not a number cannot scale anything; the record is still marked, so
        // that every stored lens has its converter settled.
        if (std::isfinite(lens.converterFactor)) {
            for (Coefficients& c : lens.distortion) {
                c.focal *= lens.converterFactor;
                lens.focalMin = std::min(lens.focalMin, c.focal);
                lens.focalMax = std::max(lens.focalMax, c.focal);
            }
        }
        lens.converterDetected = true;
    }
    // Must follow the scaling and precede storing: getCoefficients searches the distortion entries
    // in ascending focal order.
    LensProfile::DbUtils::sortCoefficients(lens);

    for (const std::string& mount : lens.mounts) {
        auto range = d->lensIndex.equal_range(mount);
        auto same = std::find_if(range.first, range.second, [&](const std::pair<const std::string, LensNode>& e) {
            return e.second.name == lens.name;
        });
        std::multimap<std::string, LensNode>::iterator stored;
        if (same != range.second) {
            // The pointer is taken out before the erase, which would otherwise leave it dangling.
            // The hint then puts the new record in the old one's place among the lenses of this
            // mount.
            d->removeLensPtrFromNamedMap(same->second);
            auto next = d->lensIndex.erase(same);
            stored = d->lensIndex.emplace_hint(next, mount, lens);
        } else {
            // The hint places a new lens ahead of those already stored for the mount.
            stored = d->lensIndex.emplace_hint(range.first, mount, lens);
        }
        d->insertLensPtrToNamedMap(&stored->second);
    }
    return true;
}

// Drops at most one pointer, matched by mount list alone; the lists passed in hold lenses of a
// single name.
void LensDbPrivate::removeLensPtrFromList(const LensNode& lens, std::vector<LensNode*>& list)
{
    auto hit = std::find_if(list.begin(), list.end(), [&](const LensNode* p) { return p->mounts == lens.mounts; });
    if (hit != list.end())
        list.erase(hit);
}

// Keeps one pointer per name and mount list. For a lens with mounts {A, B}, the copy under A is
// listed first and then gives way to the copy under B. The pointers survive other inserts and
// erases because multimap elements don't move.
void LensDbPrivate::insertLensPtrToNamedMap(LensNode* lens)
{
    std::vector<LensNode*>& list = lensNameIndex[lens->name];
    removeLensPtrFromList(*lens, list);
    list.push_back(lens);
}

void LensDbPrivate::removeLensPtrFromNamedMap(const LensNode& lens)
{
    auto hit = lensNameIndex.find(lens.name);
    if (hit != lensNameIndex.end())
        removeLensPtrFromList(lens, hit->second);
}

// Returns a pointer into cameraIndex, or null for empty or placeholder names and unknown cameras.
// The key is built as in insertOrUpdateCamera, so the match is exact, including case.
CameraNode* LensDbPrivate::getExifCamera(const QString& exifMaker, const QString& model)
{
    if (exifMaker.isEmpty() || LensProfile::isMakerPlaceholder(exifMaker) || model.isEmpty() ||
        LensProfile::isModelPlaceholder(model))
        return nullptr;
    auto hit = cameraIndex.find(exifMaker.toStdString() + model.toStdString());
    return hit != cameraIndex.end() ? &hit->second : nullptr;
}

std::vector<std::string> LensDB::lookupLens(const std::string& id, const std::string& maker,
                                            std::string& provider) const
{
    LENS_DB_LOCK;
    // The guess hands in one text as both maker and provider: the filter is the maker on entry.
    const std::string filter = maker;
    std::vector<std::string> names;
    for (const auto& table : d->lookupTables.tables) {
        // A table is skipped unless one name contains the other, so "abc corporation" finds table
        // "abc". The comparison is against lower case, so the maker must come in lower case; an
        // empty one admits all tables.
        if (!filter.empty() && filter.find(table->lowerMaker) == std::string::npos &&
            table->lowerMaker.find(filter) == std::string::npos)
            continue;
        std::string name;
        if (!table->getLensId(id, name))
            continue;
        provider = table->lowerMaker;
        names.push_back(name);
        if (!table->numberedAlternatives)
            break;
        // A name with " or " stands for several lenses sharing one id. For id "12" the loop reads
        // "12.1", "12.2" and so on up to the first gap, and the combined name stays first in the
        // result.
        if (QString::fromStdString(name).trimmed().indexOf(QLatin1String(" or ")) > 0) {
            for (int n = 1;; ++n) {
                std::string alternative;
                if (!table->getLensId(QStringLiteral("%1.%2")
                    .arg(QString::fromStdString(id), QString::number(n)).toStdString(),
                                      alternative))
                    break;
                names.push_back(alternative);
            }
            break;
        }
    }
    return names;
}

// The reverse of lookupLens: gives each id stored for the name, paired with its table's maker. An
// empty name gives an empty list.
QList<QPair<QString, QString>> LensDB::collectLensExifIDs(const std::string& name) const
{
    LENS_DB_LOCK;
    QList<QPair<QString, QString>> pairs;
    if (name.empty())
        return pairs;
    for (const auto& table : d->lookupTables.tables)
        for (const std::string& id : table->getKeysForValue(name))
            pairs.append(qMakePair(QString::fromStdString(id), QString::fromStdString(table->maker)));
    return pairs;
}
