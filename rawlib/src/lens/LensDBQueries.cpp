// Read-only questions to the lens database, and the refiling of a camera under the EXIF maker
// that an image carries.

#include "Options/OptionIds.h"
#include "lens/LensDB.h"

#include "Utilities/BString.h"
#include "Options/BaseOptionList.h"
#include "lens/LensDbPrivate.h"
#include "lens/LensDbUtils.h"
#include "lens/LensProfile.h"

#include <QMap>
#include <QtDebug>

#include <algorithm>

// Answers questions from three linked indexes. Cameras are filed under EXIF maker plus model, menu
// entries under menu maker plus model with the camera's key as their value, and lenses under each
// mount. Lens queries go from a camera to its mounts and from there to the lenses, and they hand
// out copies, so a caller can change a result without touching the database. Refiling a camera has
// to keep the camera and menu indexes in step, since getExifMaker follows one into the other.
#define LENS_DB_LOCK std::lock_guard<std::recursive_mutex> lensDbLock(d->mutex)

namespace {
// One text, trimmed; matches candidates that are equal to it once trimmed (case-sensitive).
class TrimmedStringsMatcher
{
public:
    explicit TrimmedStringsMatcher(const std::string& utf8) : m_text(QString::fromStdString(utf8).trimmed()) {}
    explicit TrimmedStringsMatcher(const char* text) : m_text(QString::fromUtf8(text).trimmed()) {}
    bool operator()(const std::string& candidate) const
    {
        return QString::fromStdString(candidate).trimmed() == m_text;
    }

private:
    QString m_text;
};

std::string fromBString(const BString& text)
{
    return text.toQString().toLocal8Bit().toStdString();
}

// One common mount is enough. Names are compared exactly, with no trimming or change of case.
bool sharesMount(const LensNode& lens, const CameraNode& camera)
{
    for (const std::string& m : lens.mounts)
        if (std::find(camera.mounts.begin(), camera.mounts.end(), m) != camera.mounts.end())
            return true;
    return false;
}

bool isUnsetMaker(const QString& maker)
{
    return maker.isEmpty() || LensProfile::isMakerPlaceholder(maker);
}

bool isUnsetModel(const QString& model)
{
    return model.isEmpty() || LensProfile::isModelPlaceholder(model);
}

// Sorting has to come first, since std::unique drops only neighbouring repeats.
void sortUnique(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Keeps the first of each name and the order of the list, so it also suits lists that were not
// sorted.
void removeRepeats(QStringList& list)
{
    QStringList kept;
    for (const QString& name : list)
        if (!kept.contains(name))
            kept << name;
    list = kept;
}
}

// The key is the maker followed directly by the model, with no separator, and each lookup in this
// index has to build it the same way. Returns a copy, or null if the camera is unknown.
std::unique_ptr<CameraNode> LensDB::getCamera(const std::string& maker, const std::string& model) const
{
    LENS_DB_LOCK;
    auto hit = d->cameraIndex.find(maker + model);
    return hit != d->cameraIndex.end() ? std::make_unique<CameraNode>(hit->second) : nullptr;
}

// Collects the lenses on the camera's mounts, one for each name, and files each under all its own
// mounts, including those the camera lacks. With checkCrop, lenses with a larger crop factor than
// the camera are dropped and the largest remaining one wins: for a camera at 1.5 and records at
// 1.0, 1.5 and 1.6, the one at 1.5 is kept. Without it, the last record seen for a name wins.
void LensDB::getLensesForCamera(std::multimap<std::string, LensNode>& lenses, const CameraNode& camera,
                                const bool& checkCrop) const
{
    LENS_DB_LOCK;
    QMap<QString, LensNode> byName;
    for (const std::string& mount : camera.mounts) {
        auto it = d->lensIndex.lower_bound(mount);
        // lower_bound may stop at a later key when the mount has no lenses, so the key has to be
        // checked before the walk starts.
        if (it == d->lensIndex.end() || it->first != mount)
            continue;
        for (; it != d->lensIndex.end() && strMatches(it->first, mount); ++it) {
            const LensNode& lens = it->second;
            if (checkCrop && lens.cropMultiplier > camera.cropMultiplier)
                continue;
            const QString name = QString::fromStdString(lens.name);
            auto held = byName.find(name);
            if (held == byName.end())
                byName.insert(name, lens);
            else if (!checkCrop || held->cropMultiplier < lens.cropMultiplier)
                *held = lens;
        }
    }
    // Earlier content of the result is dropped, so the map holds only this camera's lenses.
    lenses.clear();
    for (const LensNode& lens : byName)
        for (const std::string& mount : lens.mounts)
            lenses.emplace(mount, lens);
}

// Finds the lens by trimmed name and prefers the largest crop factor the camera allows; among
// equals the first is kept. Null means no camera was given or no lens matched.
std::unique_ptr<LensNode> LensDB::getLens(const CameraNode* camera, const std::string& lensName) const
{
    LENS_DB_LOCK;
    if (!camera)
        return nullptr;
    std::multimap<std::string, LensNode> lenses;
    getLensesForCamera(lenses, *camera, true);
    const TrimmedStringsMatcher matches(lensName);
    const LensNode* best = nullptr;
    for (const auto& entry : lenses) {
        const LensNode& lens = entry.second;
        if (lens.cropMultiplier > camera->cropMultiplier || !matches(lens.name) || !sharesMount(lens, *camera))
            continue;
        if (!best || lens.cropMultiplier > best->cropMultiplier)
            best = &lens;
    }
    // The best match points into the local map, so it is copied before the map goes away.
    return best ? std::make_unique<LensNode>(*best) : nullptr;
}

// True only if both were found. If only the lens is missing, camera is still filled in, and
// callers use that to tell which of the two was not there. With an unset maker or model both
// pointers are left as they came in.
bool LensDB::getCameraAndLensNodes(const QString& maker, const QString& model, const QString& lens,
                                   std::unique_ptr<CameraNode>& camera, std::unique_ptr<LensNode>& lensNode) const
{
    LENS_DB_LOCK;
    if (isUnsetMaker(maker) || isUnsetModel(model))
        return false;
    camera = getCamera(maker.toStdString(), model.toStdString());
    if (!camera)
        return false;
    lensNode = getLens(camera.get(), lens.toStdString());
    return lensNode != nullptr;
}

// Many cameras share a maker, so the names are gathered from all cameras and then reduced to one
// each, in byte order.
std::vector<std::string> LensDB::getMenuMakers() const
{
    LENS_DB_LOCK;
    std::vector<std::string> makers;
    for (const auto& entry : d->cameraIndex)
        makers.push_back(entry.second.menuMaker);
    sortUnique(makers);
    return makers;
}

// Appends to the list without clearing it. The loop runs over a returned copy, so the lock need
// not be held here.
void LensDB::getMenuMakers(QStringList& list) const
{
    for (const std::string& maker : getMenuMakers())
        list << QString::fromStdString(maker);
}

std::vector<std::string> LensDB::getModelsForMenuMaker(const std::string& menuMaker) const
{
    LENS_DB_LOCK;
    std::vector<std::string> models;
    for (const auto& entry : d->cameraIndex)
        if (entry.second.menuMaker == menuMaker)
            models.push_back(entry.second.model);
    sortUnique(models);
    return models;
}

void LensDB::getModelsForMenuMaker(QStringList& list, const BString& menuMaker) const
{
    for (const std::string& model : getModelsForMenuMaker(fromBString(menuMaker)))
        list << QString::fromStdString(model);
}

// Replaces the list with the camera's lens names, specific lenses first and generic ones after
// them. An empty maker or model, or an unknown camera, gives an empty list.
void LensDB::getLensesForCamera(QStringList& list, const std::string& maker, const std::string& model,
                                bool sort) const
{
    LENS_DB_LOCK;
    list.clear();
    if (maker.empty() || model.empty())
        return;
    const std::unique_ptr<CameraNode> camera = getCamera(maker, model);
    if (!camera)
        return;
    std::multimap<std::string, LensNode> lenses;
    getLensesForCamera(lenses, *camera, true);
    if (lenses.empty())
        return;
    QStringList specific;
    QStringList generic;
    for (const auto& entry : lenses) {
        const LensNode& lens = entry.second;
        // One generic mount is enough to put the lens in the second group; case and outer spaces
        // do not count.
        const bool isGeneric = std::any_of(lens.mounts.begin(), lens.mounts.end(), [](const std::string& m) {
            return QString::fromStdString(m).trimmed().compare(QLatin1String("genericSLR"), Qt::CaseInsensitive) == 0;
        });
        (isGeneric ? generic : specific) << QString::fromStdString(lens.name);
    }
    if (sort) {
        specific.sort(Qt::CaseSensitive);
        generic.sort(Qt::CaseSensitive);
    }
    // The map holds a lens once for each mount, so a lens with two mounts would otherwise be
    // listed twice.
    removeRepeats(specific);
    removeRepeats(generic);
    list = specific + generic;
}

void LensDB::getLensesForExifCamera(QStringList& list, const BString& maker, const BString& model) const
{
    getLensesForCamera(list, fromBString(maker), fromBString(model), true);
}

// Turns a lens ID into possible names for this camera. Some cameras are answered from one
// particular table, chosen by menu maker and in one case also by the first mount; all others go
// through lookupLens, which can give several names.
bool LensDB::LensLookUp(const QString& lensId, const CameraNode* camera, QStringList& names) const
{
    LENS_DB_LOCK;
    names.clear();
    if (!camera || camera->mounts.empty())
        return false;
    const std::string mount = camera->mounts.front();
    const std::string id = lensId.trimmed().toStdString();
    const LensLookupTable* single = nullptr;
    if (mount.find("micro43") != std::string::npos && camera->menuMaker.find("Olympus") != std::string::npos)
        single = d->lookupTables.olympus;
    else if (camera->menuMaker.find("Panasonic") != std::string::npos)
        single = d->lookupTables.panasonic;
    if (single) {
        std::string name;
        // A miss in the chosen table is final: the general lookup is not tried after it.
        if (!single->getLensId(id, name))
            return false;
        names << QString::fromStdString(name);
        return true;
    }
    // lookupLens reports which provider answered, but that is not needed here.
    std::string provider;
    for (const std::string& name : lookupLens(id, mount, provider))
        names << QString::fromStdString(name);
    return !names.isEmpty();
}

// Replaces an outdated maker or model in the options by its current name, and returns true only if
// a new value was written. For 109 the value is read as a model, for 108 as a maker.
bool LensDB::isOptionFixed(int optionId, BaseOptionList& options) const
{
    if (optionId != 108 && optionId != 109)
        return false;
    bool found = false;
    const QString value = options.getString(optionId, 0, found).toQString().trimmed();
    if (optionId == 109) {
        // The model is looked up under the maker now in the options. If the maker is converted
        // first, this lookup therefore sees the new one.
        const QString maker = options.getString(OptionId::kProfilemake, 0, found).toQString().trimmed();
        if (isUnsetMaker(maker))
            return false;
        const QString model = getNewExifModelForMakeAndOldMenuModel(maker, value);
        if (model.isEmpty() || model == value)
            return false;
        options.setString(OptionId::kProfilemodel, 0, model, false);
        return true;
    }
    if (isUnsetMaker(value))
        return false;
    const QString maker = QString::fromStdString(LensProfile::DbUtils::convertOld2NewMenuMaker(value.toStdString()));
    if (maker.isEmpty() || maker == value)
        return false;
    options.setString(OptionId::kProfilemake, 0, maker, false);
    return true;
}

// Tries the exact EXIF key first, then converts the maker to its menu name and asks the menu
// index. If a camera is stored under maker "A" and the image says "B", and "B" converts to that
// camera's menu maker, the second step still finds it. The result is then true although the EXIF
// makers differ, which fixExifMakerIfIncorrect settles afterwards.
bool LensDB::getMenuMake(const BString& exifMaker, const BString& exifModel, BString& menuMake) const
{
    LENS_DB_LOCK;
    const std::string maker = fromBString(exifMaker);
    const std::string model = fromBString(exifModel);
    auto hit = d->cameraIndex.find(maker + model);
    if (hit != d->cameraIndex.end()) {
        menuMake = QString::fromStdString(hit->second.menuMaker);
        return true;
    }
    const std::string converted = LensProfile::DbUtils::convertExif2MenuMaker(maker);
    auto menu = d->menuIndex.find(converted + model);
    if (menu == d->menuIndex.end())
        return false;
    menuMake = QString::fromStdString(converted);
    // Needed only for the log message; menuMake is already set.
    auto stored = d->cameraIndex.find(menu->second);
    const std::string actual = stored != d->cameraIndex.end() ? stored->second.exifMaker : std::string();
    qDebug() << "LensDB: Incorrect exif maker for camera:" << QString::fromStdString(model)
             << "expected:" << QString::fromStdString(maker) << "actual:" << QString::fromStdString(actual);
    return true;
}

// The way back from menu names to the EXIF maker: the menu entry gives the camera's key, and the
// camera gives the maker. An empty string means that either step failed.
QString LensDB::getExifMaker(const QString& menuMaker, const QString& model) const
{
    LENS_DB_LOCK;
    auto menu = d->menuIndex.find(menuMaker.toStdString() + model.toStdString());
    if (menu == d->menuIndex.end())
        return QString();
    auto camera = d->cameraIndex.find(menu->second);
    return camera != d->cameraIndex.end() ? QString::fromStdString(camera->second.exifMaker) : QString();
}

// Moves a camera from its stored EXIF maker to the one the image carries. Nothing happens if the
// camera is unknown or the makers already agree.
void LensDB::fixExifMakerIfIncorrect(QString exifMaker, QString model, QString menuMake)
{
    LENS_DB_LOCK;
    const QString stored = getExifMaker(menuMake, model);
    if (stored.isEmpty() || stored == exifMaker)
        return;
    auto hit = d->cameraIndex.find(stored.toStdString() + model.toStdString());
    if (hit == d->cameraIndex.end())
        return;
    // The node and its key are copied because erasing the entry below makes the iterator and
    // everything it refers to invalid.
    const CameraNode original = hit->second;
    const std::string oldKey = hit->first;
    const std::string menuKey = menuMake.toStdString() + model.toStdString();
    const auto oldMenu = d->menuIndex.find(menuKey);
    const std::string oldMenuTarget = oldMenu != d->menuIndex.end() ? oldMenu->second : oldKey;
    CameraNode copy = original;
    copy.exifMaker = exifMaker.toStdString();
    // Both old entries go before the insertion, so that the camera is not left filed under two
    // makers.
    d->cameraIndex.erase(hit);
    d->menuIndex.erase(menuKey);
    if (!insertOrUpdateCamera(copy)) {
        // A refused copy must not take the camera out of the database.
        d->cameraIndex.emplace(oldKey, original);
        d->menuIndex.emplace(menuKey, oldMenuTarget);
        return;
    }
    // A camera already filed under the new key was merged, not inserted, and so got no menu
    // entry back: without one the panel would list nothing for it.
    const std::string newKey = copy.exifMaker + copy.model;
    auto merged = d->cameraIndex.find(newKey);
    // emplace does not replace an existing entry, so this changes nothing when the insertion has
    // already made one.
    if (merged != d->cameraIndex.end())
        d->menuIndex.emplace(merged->second.menuMaker + merged->second.model, newKey);
}
