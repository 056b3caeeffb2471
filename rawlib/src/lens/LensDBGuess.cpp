// Guessing the lens an image was shot with, and adding the cameras and lenses that images name
// but the database does not hold.

#include "lens/LensDB.h"

#include "Utilities/BString.h"
#include "lens/LensDbPrivate.h"
#include "lens/LensDbUtils.h"
#include "lens/LensProfile.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <map>

// Picks a lens name for an image and makes sure the database has a record to go with it. An EXIF
// lens ID or text is first turned into candidate names through lookup tables, an unknown camera is
// added, and guessBestLens then weighs the lenses that fit the camera's mounts.
// ensureLensPresentInDb takes the result, or the table names if the guess failed, and stores a
// simple record where none fits. The camera has to be stored before the guess, which looks it up
// again by maker and model.
#define LENS_DB_LOCK std::lock_guard<std::recursive_mutex> lensDbLock(d->mutex)

namespace {
using GuessAccuracy = int;

// The tolerance is inclusive, and a NaN on either side gives false.
bool near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// Builds a record from focal lengths alone. The range is stretched to take in the focal length
// actually used, and one default coefficient entry is made for each distinct end and for the used
// length. With 24, 70 and 50 the entries are at 24, 50 and 70; with no range given and 50 used
// there is one entry, at 50.
LensNode createSimpleLensNode(const std::string& name, const std::string& mount, double focalMin, double focalMax,
                              double focalLength)
{
    LensNode lens;
    lens.name = name;
    lens.mounts = {mount};
    lens.focalMin = focalMin > 0 ? std::min(focalMin, focalLength) : focalLength;
    lens.focalMax = focalMax > 0 ? std::max(focalMax, focalLength) : focalLength;
    // An aperture of 0 passes the "not wider than used" test in guessBestLens for every shot, so
    // such a record is not ruled out there by its aperture.
    lens.aperture = 0;
    Coefficients zero;
    zero.focal = lens.focalMin;
    lens.distortion.push_back(zero);
    if (std::fabs(focalLength - lens.focalMin) > 0.001) {
        zero.focal = focalLength;
        lens.distortion.push_back(zero);
    }
    if (std::fabs(lens.focalMax - focalLength) > 0.001) {
        zero.focal = lens.focalMax;
        lens.distortion.push_back(zero);
    }
    return lens;
}

// Also files the lens under its EXIF ID, with the mount serving as the provider of that ID.
LensNode createSimpleLensNode(const std::string& name, const std::string& mount, const std::string& exifId,
                              double focalMin, double focalMax, double focalLength)
{
    LensNode lens = createSimpleLensNode(name, mount, focalMin, focalMax, focalLength);
    lens.exifIds.push_back(LensExifEntry{exifId, mount});
    return lens;
}

// Does nothing without a camera. The camera's crop factor is copied only from 1 upwards, so a
// smaller or unset value leaves the lens's own in place.
void adaptToCamera(LensNode& lens, CameraNode* camera, const std::string& mount)
{
    if (!camera)
        return;
    LensProfile::DbUtils::ensureLensMountedToCamera(lens, *camera, mount);
    if (camera->cropMultiplier >= 1)
        lens.cropMultiplier = camera->cropMultiplier;
}

QString trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed();
}
}

// The result comes back in lens: a name, or the placeholder if nothing could be found. The mount
// starts as the lower-case menu maker and may change during the table lookup, so the camera and
// lens records are created after it.
void LensDB::guessAndEnsureCameraAndLensPresentInDb(const LensGuessInfo& info, double maxAperture, QString menuMaker,
                                                    QString lensId, QString lensText, QString& lens)
{
    LENS_DB_LOCK;
    std::string mount = LensProfile::DbUtils::toLower(menuMaker.toStdString());
    CameraNode* camera = d->getExifCamera(info.maker, info.model);
    lens = lensId;

    // With no stored camera and no usable maker or model, no camera can be created or guessed for.
    // A lens can still be stored if both its ID and its text are known, and lens then becomes that
    // text.
    if (!camera && (info.maker.isEmpty() || LensProfile::isMakerPlaceholder(info.maker) || info.model.isEmpty() ||
                    LensProfile::isModelPlaceholder(info.model))) {
        lens = LensProfile::lensTagName();
        ensureLensPresentInDb(info, mount, {}, nullptr, lensId, lensText, lens);
        return;
    }

    std::vector<std::string> names;
    if (!lensId.isEmpty() || !lensText.isEmpty()) {
        // A hit sets the mount to the answering table's maker.
        names = lookupLens(lensId.trimmed().toStdString(), mount, mount);
        // The text is tried only after the ID has given no names.
        if (names.empty())
            names = lookupLens(lensText.trimmed().toStdString(), mount, mount);
        if (names.empty())
            qDebug() << "Lens with exif id/model" << lensId << lensText << "not found!";
    }

    // The new camera gets the mount found by the lookup and a crop factor of 1. It is fetched
    // again so that the pointer refers to the stored node and not to the local one; it can still
    // be null if the insertion was refused, which the later steps allow for.
    if (!camera) {
        CameraNode created;
        created.mounts = {mount};
        created.exifMaker = info.maker.toStdString();
        created.model = info.model.toStdString();
        created.cropMultiplier = 1.0;
        insertOrUpdateCamera(created);
        camera = d->getExifCamera(info.maker, info.model);
    }

    // Goes in as the lens ID and comes out as a lens name. A failed guess may have emptied it, so
    // it is read only on success.
    BString guessed(lensId);
    if (guessBestLens(BString(info.maker), BString(info.model), info.focalLength, info.minFocalLength,
                      info.maxFocalLength, info.aperture, maxAperture, guessed))
        lens = guessed.toQString();
    else
        lens = LensProfile::lensTagName();

    ensureLensPresentInDb(info, mount, names, camera, lensId, lensText, lens);
}

// Works in two ways. If lens is the placeholder, it is replaced by the first usable source: a
// table name the database holds, then the first table name, then the EXIF text. If lens is already
// a name, a record is added only when none with that name shares a mount with the camera.
void LensDB::ensureLensPresentInDb(const LensGuessInfo& info, const std::string& mount,
                                   const std::vector<std::string>& names, CameraNode* camera, QString lensId,
                                   QString lensText, QString& lens)
{
    LENS_DB_LOCK;
    // Placeholder text must not become the name of a stored lens.
    if (lensText == LensProfile::lensTagName() || lensText == LensProfile::lensUiName())
        lensText.clear();

    if (lens == LensProfile::lensTagName()) {
        for (const std::string& name : names) {
            auto entry = d->lensNameIndex.find(name);
            if (entry == d->lensNameIndex.end() || entry->second.empty())
                continue;
            // The index holds pointers to stored nodes, so the changes are made on a copy and
            // reach the database through insertOrUpdateLens.
            LensNode copy = *entry->second.front();
            copy.aperture = 0;
            adaptToCamera(copy, camera, mount);
            lens = QString::fromStdString(copy.name);
            insertOrUpdateLens(copy);
            return;
        }
        // None of the names is in the database, so the first one is stored with the focal range
        // from the image.
        if (!names.empty()) {
            LensNode simple = createSimpleLensNode(names.front(), mount, lensId.toStdString(), info.minFocalLength,
                                                   info.maxFocalLength, info.focalLength);
            adaptToCamera(simple, camera, mount);
            lens = QString::fromStdString(names.front());
            insertOrUpdateLens(simple);
            return;
        }
        // Both are needed here: the text becomes the name and the ID becomes the EXIF entry. With
        // one of them missing the placeholder stays.
        if (!lensText.isEmpty() && !lensId.isEmpty()) {
            LensNode simple = createSimpleLensNode(lensText.toStdString(), mount, lensId.toStdString(),
                                                   info.minFocalLength, info.maxFocalLength, info.focalLength);
            adaptToCamera(simple, camera, mount);
            insertOrUpdateLens(simple);
            lens = lensText;
            return;
        }
        lens = LensProfile::lensTagName();
        return;
    }

    const std::string name = lens.toStdString();
    auto entry = d->lensNameIndex.find(name);
    // A name can stand for several records on different mounts, so a hit on the name alone is not
    // enough. Mounts are compared exactly, and without a camera the check is skipped and a record
    // is built.
    if (entry != d->lensNameIndex.end() && camera) {
        for (const LensNode* stored : entry->second)
            for (const std::string& m : stored->mounts)
                if (std::find(camera->mounts.begin(), camera->mounts.end(), m) != camera->mounts.end())
                    return;
    }

    LensNode simple = createSimpleLensNode(name, mount, info.minFocalLength, info.maxFocalLength, info.focalLength);
    const QList<QPair<QString, QString>> pairs = collectLensExifIDs(name);
    if (pairs.isEmpty()) {
        // With no IDs known for this name, the image's own ID is used, or the name itself if that
        // is empty.
        simple.exifIds.push_back(LensExifEntry{lensId.isEmpty() ? name : lensId.toStdString(), mount});
    } else {
        bool makerMatches = false;
        for (const auto& pair : pairs) {
            simple.exifIds.push_back(LensExifEntry{pair.first.toStdString(), pair.second.toStdString()});
            makerMatches = makerMatches || strMatches(pair.second.toStdString(), mount);
        }
        // If none of the ID providers matches the mount, the first provider is added as a second
        // mount, in lower case. With mount "foo" and one provider "Bar" the lens ends up on "foo"
        // and "bar".
        if (!makerMatches) {
            const std::string extra = LensProfile::DbUtils::toLower(pairs.front().second.toStdString());
            if (std::find(simple.mounts.begin(), simple.mounts.end(), extra) == simple.mounts.end())
                simple.mounts.push_back(extra);
        }
    }
    adaptToCamera(simple, camera, mount);
    insertOrUpdateLens(simple);
}

// The lens argument carries the EXIF lens ID in and the chosen name out. If the maker or model is
// unset or the camera is not stored, it returns false with lens unchanged; once the search has
// begun, a false result leaves lens empty.
bool LensDB::guessBestLens(const BString& maker, const BString& model, double focalLength, double minFocalLength,
                           double maxFocalLength, double aperture, double maxAperture, BString& lens) const
{
    LENS_DB_LOCK;
    const QString makerText = maker.toQString();
    const QString modelText = model.toQString();
    if (makerText.isEmpty() || LensProfile::isMakerPlaceholder(makerText) || modelText.isEmpty() ||
        LensProfile::isModelPlaceholder(modelText))
        return false;
    const std::unique_ptr<CameraNode> camera =
        getCamera(makerText.toLocal8Bit().toStdString(), modelText.toLocal8Bit().toStdString());
    if (!camera)
        return false;

    QStringList filter;
    if (!lens.isEmpty()) {
        LensLookUp(lens.toQString(), camera.get(), filter);
        // A single table answer is taken as it is, even if the database has no such lens;
        // ensureLensPresentInDb adds it afterwards.
        if (filter.size() == 1) {
            lens = filter.front();
            return true;
        }
    }
    const bool filterOn = !filter.isEmpty();

    // Crop factors are not checked here. The map holds a lens once for each of its mounts, so the
    // same lens can be a candidate more than once. The candidates point into this map, which must
    // stay unchanged while they are used.
    std::multimap<std::string, LensNode> byMount;
    getLensesForCamera(byMount, *camera, false);
    std::vector<const LensNode*> candidates;
    for (const auto& entry : byMount)
        candidates.push_back(&entry.second);

    QString firstMatch;
    if (filterOn) {
        std::vector<const LensNode*> kept;
        // Candidates are narrowed to the table's names, in the table's order. The first one found
        // is remembered as a fallback in case none fits the focal lengths.
        for (const QString& wanted : filter) {
            const QString name = wanted.trimmed();
            auto hit = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const LensNode* c) { return trimmed(c->name) == name; });
            if (hit == candidates.end()) {
                qDebug() << "LensDB:: Could not find lens node in database:" << name;
                continue;
            }
            kept.push_back(*hit);
            if (firstMatch.isNull())
                firstMatch = QString::fromStdString((*hit)->name);
        }
        candidates = kept;
    }

    lens = QString();
    if (candidates.empty())
        return false;

    std::map<GuessAccuracy, std::string> ranks;
    // The only candidate is accepted without looking at its focal range or aperture.
    if (candidates.size() == 1) {
        ranks[0] = candidates.front()->name;
    } else {
        // Converts exponents to f-numbers: 4 gives 4.0 and 3 gives about 2.83, which is within 0.1
        // of a lens listed as 2.8. A maximum near 0 counts as unknown and stays 0.
        const double used = std::pow(2.0, aperture / 2.0);
        const double widest = std::fabs(maxAperture) <= 1e-9 ? 0.0 : std::pow(2.0, maxAperture / 2.0);
        const bool exifRange = std::fabs(minFocalLength) > 1e-9 && std::fabs(maxFocalLength) > 1e-9;
        bool decided = false;
        // Mounts are tried in the camera's order, and a rank of 0 ends both loops through decided.
        for (const std::string& cameraMount : camera->mounts) {
            if (decided)
                break;
            const QString wantedMount = trimmed(cameraMount);
            for (const LensNode* candidate : candidates) {
                if (decided)
                    break;
                const bool onMount = std::any_of(candidate->mounts.begin(), candidate->mounts.end(),
                                                 [&](const std::string& m) { return trimmed(m) == wantedMount; });
                if (!onMount)
                    continue;
                // A lens named "standard" wins at once, whatever ranks were found before it.
                if (trimmed(candidate->name) == QLatin1String("standard")) {
                    ranks[0] = candidate->name;
                    qDebug("LensDB: guessBestLens choosing the standard lens");
                    decided = true;
                    break;
                }
                const bool inside = candidate->focalMin <= focalLength && focalLength <= candidate->focalMax;
                const bool apertureFits = near(widest, candidate->aperture, 0.1);
                // The table has already vouched for these names, so the tests are fewer: the focal
                // length must lie inside the range, and the range must agree with the image if the
                // image gives both ends. An unknown maximum aperture is accepted as a fit. For
                // rank 1 a later candidate replaces an earlier one, unlike in the unfiltered
                // ranking below.
                if (filterOn) {
                    if (!inside)
                        continue;
                    if (exifRange && (!near(minFocalLength, candidate->focalMin, 1e-9) ||
                                      !near(maxFocalLength, candidate->focalMax, 1e-9)))
                        continue;
                    if (apertureFits || widest == 0.0) {
                        ranks[0] = candidate->name;
                        decided = true;
                    } else if (candidate->aperture < widest) {
                        ranks[1] = candidate->name;
                    }
                    continue;
                }
                const bool range = near(minFocalLength, candidate->focalMin, 1e-9) &&
                                   near(maxFocalLength, candidate->focalMax, 1e-9);
                const bool prime =
                    near(candidate->focalMin, focalLength, 1e-9) && near(candidate->focalMax, focalLength, 1e-9);
                const bool opens = candidate->aperture <= used;
                // Lower is better, and -1 means no match. For an image with range 24 to 70, focal
                // length 50 and maximum exponent 3, a 24-70 lens at 2.8 gets 0. The same lens
                // listed at 4 gets 1 if the shot was taken at f/8, since 4 <= 8.
                GuessAccuracy rank = -1;
                if (range && inside && apertureFits)
                    rank = 0;
                else if (range && inside && !apertureFits && opens)
                    rank = 1;
                else if (range && !inside && apertureFits)
                    rank = 2;
                else if (range && !inside && !apertureFits && opens)
                    rank = 3;
                else if (!range && prime && apertureFits)
                    rank = 4;
                else if (!range && prime && !apertureFits && opens)
                    rank = 5;
                else if (!range && !prime && inside && apertureFits)
                    rank = 6;
                else if (range && !apertureFits && !opens)
                    rank = 7;
                else if (!range && inside && !apertureFits)
                    rank = 8;
                // The first candidate of a rank keeps it, so earlier mounts take precedence.
                if (rank < 0 || ranks.count(rank))
                    continue;
                ranks[rank] = candidate->name;
                if (rank == 0) {
                    decided = true;
                } else {
                    qDebug() << "Gess Lens Goodness #" << rank;
                }
            }
        }
    }

    // The map is ordered, so the first entry is the best rank. Ranks 2 to 8 are recorded but are
    // not good enough to name a lens.
    if (!ranks.empty() && ranks.begin()->first <= 1) {
        lens = QString::fromStdString(ranks.begin()->second);
        return true;
    }
    // Set only when the table gave names, so without them a weak match ends in false.
    if (!firstMatch.isNull()) {
        lens = firstMatch;
        return true;
    }
    return false;
}
