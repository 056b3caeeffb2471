// The lens correction options of an image from its EXIF data, in one pass under the database's
// lock: the camera and lens are found or added, then the profile's values are copied.

#include "lens/LensDB.h"

#include "Utilities/BString.h"
#include "Metadata/ExifList.h"
#include "lens/LensDbPrivate.h"
#include "lens/LensDbUtils.h"
#include "lens/LensProfile.h"
#include "Options/OptionList.h"

#include <vector>

#define LENS_DB_LOCK std::lock_guard<std::recursive_mutex> lensDbLock(d->mutex)

namespace {
// EXIF list ids.
enum ExifId { kMake = 0, kModel = 1, kAperture = 18, kMaxAperture = 19, kFocalLength = 21, kFocalMax = 46,
              kFocalMin = 47, kLens = 49, kLensId = 154 };
// Processing option ids.
enum OptionId { kWarpOn = 107, kProfileMake = 108, kProfileModel = 109, kProfileLens = 110, kWarpFocal = 111,
                kWarpResize = 112, kWarpA = 197, kWarpB = 198, kWarpC = 199, kWarpCaOn = 200, kWarpCaRc = 201,
                kWarpCaBy = 202, kVignetteOn = 203, kVignetteRadius = 204, kVignetteAmount = 205, kMetaLens = 207 };

QString exifText(ExifList* exif, int id)
{
    bool found = false;
    return exif->getString(id, 0, found).toQString();
}

double exifDouble(ExifList* exif, int id)
{
    bool found = false;
    return exif->getDouble(id, 0, found);
}
}

bool LensDB::getSettingsFromEXIF(ExifList* exif, OptionList* options, const bool& overwrite)
{
    if (!exif || !options)
        return false;
    LENS_DB_LOCK;
    QString maker = LensProfile::makerTagName();
    QString model = LensProfile::modelTagName();
    if (exif->contains(kMake, 0))
        maker = exifText(exif, kMake).trimmed();
    if (exif->contains(kModel, 0))
        model = exifText(exif, kModel).trimmed();

    const double focal = exifDouble(exif, kFocalLength);
    const double focalMax = exifDouble(exif, kFocalMax);
    const double focalMin = exifDouble(exif, kFocalMin);
    const double aperture = exifDouble(exif, kAperture);
    const double maxAperture = exifDouble(exif, kMaxAperture);
    const double guessAperture = maxAperture > 0 ? maxAperture : aperture;

    if (overwrite || !options->contains(kWarpFocal, 0))
        options->setDouble(kWarpFocal, 0, focal, false);

    const bool makerSet = !maker.isEmpty() && !LensProfile::isMakerPlaceholder(maker);
    const bool modelSet = !model.isEmpty() && !LensProfile::isModelPlaceholder(model);
    QString menuMaker;
    BString known;
    if (makerSet && modelSet && getMenuMake(BString(maker), BString(model), known)) {
        menuMaker = known.toQString();
        fixExifMakerIfIncorrect(maker, model, menuMaker);
    } else {
        menuMaker = makerSet ? LensProfile::DbUtils::convertExif2MenuMaker(maker) : LensProfile::makerTagName();
    }
    if (overwrite || !options->contains(kProfileMake, 0))
        options->setString(kProfileMake, 0, menuMaker, false);
    if (overwrite || !options->contains(kProfileModel, 0))
        options->setString(kProfileModel, 0, model, false);

    LensGuessInfo info;
    info.maker = maker;
    info.model = model;
    info.focalLength = focal;
    info.minFocalLength = focalMin;
    info.maxFocalLength = focalMax;
    info.aperture = aperture;
    QString lens;
    guessAndEnsureCameraAndLensPresentInDb(info, guessAperture, menuMaker, exifText(exif, kLensId),
                                           exifText(exif, kLens), lens);

    bool found = false;
    if (options->getString(kMetaLens, 0, found).toQString() == LensProfile::lensTagName()) {
        options->setString(kMetaLens, 0, lens, false);
        exif->setString(kLens, 0, lens, false);
    }
    if (!overwrite && options->contains(kProfileLens, 0))
        return true;
    if (lens.isNull())
        lens = LensProfile::lensTagName();
    else
        exif->setString(kLens, 0, lens, false);
    options->setString(kProfileLens, 0, lens, false);
    options->setString(kMetaLens, 0, lens, false);
    if (lens == LensProfile::lensTagName())
        return true;

    LensCorrectionInfo values;
    values.maker = maker;
    values.model = model;
    values.lens = lens;
    if (getCoefficients(focal, values) && values.calibrated) {
        options->setDouble(kWarpA, 0, values.coefficients.a, false);
        options->setDouble(kWarpB, 0, values.coefficients.b, false);
        options->setDouble(kWarpC, 0, values.coefficients.c, false);
        options->setDouble(kWarpCaBy, 0, values.chromaticAberration.by, false);
        options->setDouble(kWarpCaRc, 0, values.chromaticAberration.rc, false);
        options->setInt(kVignetteRadius, 0, values.vignetting.radius, false);
        options->setDouble(kVignetteAmount, 0, values.vignetting.strength, false);
    } else {
        options->resetToDefaults(std::vector<int>{kWarpA, kWarpB, kWarpC, kWarpResize, kWarpCaRc, kWarpCaBy,
                                                  kVignetteRadius, kVignetteAmount, kWarpCaOn, kWarpOn, kVignetteOn},
                                 0);
    }
    return true;
}
