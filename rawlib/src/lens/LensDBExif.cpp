// The lens correction options of an image from its EXIF data, in one pass under the database's
// lock: the camera and lens are found or added, then the profile's values are copied.

#include "lens/LensDB.h"

#include "Metadata/ExifIds.h"
#include "Options/OptionIds.h"
#include "Utilities/BString.h"
#include "Metadata/ExifList.h"
#include "lens/LensDbPrivate.h"
#include "lens/LensDbUtils.h"
#include "lens/LensProfile.h"
#include "Options/OptionList.h"

#include <vector>

// Turns the EXIF tags of one image into lens options, and adds the camera and lens to the database
// when they are not there yet. Maker and model are settled first, because the menu maker, the lens
// guess and the coefficient lookup build on them. With overwrite off, options that are already set
// are kept, and a profile lens that is already set ends the work before any coefficients are
// touched. The mutex is recursive because the methods called under this lock take it again.
#define LENS_DB_LOCK std::lock_guard<std::recursive_mutex> lensDbLock(d->mutex)

namespace {
QString exifText(ExifList* exif, ExifId id)
{
    bool found = false;
    return exif->getString(id, 0, found).toQString();
}

double exifDouble(ExifList* exif, ExifId id)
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
    // The placeholder stands in only when the tag is absent. A tag that is present but blank gives
    // an empty string, so the later tests treat both as unset.
    QString maker = LensProfile::makerTagName();
    QString model = LensProfile::modelTagName();
    if (exif->contains(ExifId::kMake, 0))
        maker = exifText(exif, ExifId::kMake).trimmed();
    if (exif->contains(ExifId::kModel, 0))
        model = exifText(exif, ExifId::kModel).trimmed();

    const double focal = exifDouble(exif, ExifId::kFocallength);
    const double focalMax = exifDouble(exif, ExifId::kFocalmax);
    const double focalMin = exifDouble(exif, ExifId::kFocalmin);
    const double aperture = exifDouble(exif, ExifId::kAperture);
    const double maxAperture = exifDouble(exif, ExifId::kMaxaperture);
    // Both values are exponents that guessBestLens turns into f-numbers as 2^(x/2). With a maximum
    // of 0 and an aperture of 4, 4 is passed on and becomes f/4.
    const double guessAperture = maxAperture > 0 ? maxAperture : aperture;

    if (overwrite || !options->contains(OptionId::kWarpfocal, 0))
        options->setDouble(OptionId::kWarpfocal, 0, focal, false);

    const bool makerSet = !maker.isEmpty() && !LensProfile::isMakerPlaceholder(maker);
    const bool modelSet = !model.isEmpty() && !LensProfile::isModelPlaceholder(model);
    QString menuMaker;
    BString known;
    // getMenuMake also succeeds when the camera is stored under another EXIF maker. The camera is
    // then refiled under this image's maker, before the guess below looks it up by maker and
    // model.
    if (makerSet && modelSet && getMenuMake(BString(maker), BString(model), known)) {
        menuMaker = known.toQString();
        fixExifMakerIfIncorrect(maker, model, menuMaker);
    } else {
        menuMaker = makerSet ? LensProfile::DbUtils::convertExif2MenuMaker(maker) : LensProfile::makerTagName();
    }
    if (overwrite || !options->contains(OptionId::kProfilemake, 0))
        options->setString(OptionId::kProfilemake, 0, menuMaker, false);
    if (overwrite || !options->contains(OptionId::kProfilemodel, 0))
        options->setString(OptionId::kProfilemodel, 0, model, false);

    LensGuessInfo info;
    info.maker = maker;
    info.model = model;
    info.focalLength = focal;
    info.minFocalLength = focalMin;
    info.maxFocalLength = focalMax;
    info.aperture = aperture;
    QString lens;
    // Runs even if the profile lens is kept, so the database still learns the camera and lens.
    guessAndEnsureCameraAndLensPresentInDb(info, guessAperture, menuMaker, exifText(exif, ExifId::kLensid),
                                           exifText(exif, ExifId::kLens), lens);

    bool found = false;
    // The lens option follows the guess here only while it still holds the placeholder; a real
    // name stays until the profile lens itself is set.
    if (options->getString(OptionId::kLens, 0, found).toQString() == LensProfile::lensTagName()) {
        options->setString(OptionId::kLens, 0, lens, false);
        exif->setString(ExifId::kLens, 0, lens, false);
    }
    if (!overwrite && options->contains(OptionId::kProfilelens, 0))
        return true;
    if (lens.isNull())
        lens = LensProfile::lensTagName();
    else
        exif->setString(ExifId::kLens, 0, lens, false);
    options->setString(OptionId::kProfilelens, 0, lens, false);
    options->setString(OptionId::kLens, 0, lens, false);
    // Without a real lens there is nothing to look up, so the function ends before the correction
    // values are written or reset.
    if (lens == LensProfile::lensTagName())
        return true;

    LensCorrectionInfo values;
    values.maker = maker;
    values.model = model;
    values.lens = lens;
    // A profile that is found but not calibrated counts as no profile. The reset then also covers
    // the on/off options and kWarpresize, which the copying branch leaves alone.
    if (getCoefficients(focal, values) && values.calibrated) {
        options->setDouble(OptionId::kWarpa, 0, values.coefficients.a, false);
        options->setDouble(OptionId::kWarpb, 0, values.coefficients.b, false);
        options->setDouble(OptionId::kWarpc, 0, values.coefficients.c, false);
        options->setDouble(OptionId::kWarpcaby, 0, values.chromaticAberration.by, false);
        options->setDouble(OptionId::kWarpcarc, 0, values.chromaticAberration.rc, false);
        options->setInt(OptionId::kVignetterad, 0, values.vignetting.radius, false);
        options->setDouble(OptionId::kVignetteamt, 0, values.vignetting.strength, false);
    } else {
        options->resetToDefaults(std::vector<int>{OptionId::kWarpa, OptionId::kWarpb, OptionId::kWarpc,
                                 OptionId::kWarpresize, OptionId::kWarpcarc, OptionId::kWarpcaby,
                                                  OptionId::kVignetterad, OptionId::kVignetteamt,
                                                      OptionId::kWarpcaon, OptionId::kWarpon,
                                                      OptionId::kVignetteon},
                                 0);
    }
    return true;
}
