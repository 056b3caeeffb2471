// Correction values of a lens at a focal length, and the constant terms of the distortion
// polynomial that keep blank edges out of the corrected image.

#include "lens/LensDB.h"

#include "Utilities/Image/BTiledImageAsset.h"
#include "lens/LensDbPrivate.h"

#include <algorithm>
#include <cmath>

// Turns a lens's stored profile into the values for one shot. The lookups by name fetch camera and
// lens under the lock, then pass them to the static getCoefficients, which works on its arguments
// alone. Distortion is interpolated between focal lengths and rescaled to the camera's crop, while
// vignetting and chromatic aberration need an exact focal match. calcResizeRadius is a separate
// step that derives the constant term from the other three.
#define LENS_DB_LOCK std::lock_guard<std::recursive_mutex> lensDbLock(d->mutex)

namespace {
// A value that is not a number counts as non-zero.
bool nonZero(double value)
{
    // Written as a negated <= because comparisons with NaN are false; a plain > would count NaN as
    // zero.
    return !(std::fabs(value) <= 1e-9);
}
}

bool LensDB::getCoefficients(const LensNode& lens, double cameraCrop, double focal, Coefficients& coefficients)
{
    // Allows 10% beyond either end: a 24-70 lens accepts 75, which is then treated as 70, but
    // refuses 20.
    if (focal > 1.1 * lens.focalMax || focal < 0.9 * lens.focalMin)
        return false;
    double f = focal;
    if (f <= lens.focalMin)
        f = lens.focalMin;
    if (f >= lens.focalMax)
        f = lens.focalMax;

    const auto& list = lens.distortion;
    auto entry = std::find_if(list.begin(), list.end(), [&](const Coefficients& c) { return c.focal >= f; });
    // Happens when the entries stop short of focalMax, such as 60 on a 24-70 lens whose last entry
    // is at 50.
    if (entry == list.end())
        return false;
    // Below the first entry its values are used as they are, without extrapolation. This also
    // guarantees the branch below a predecessor.
    if (std::fabs(entry->focal - f) <= 1e-9 || list.size() == 1 || entry == list.begin()) {
        coefficients = *entry;
    } else {
        const Coefficients& p = *(entry - 1);
        const Coefficients& e = *entry;
        // The predecessor lies strictly below f, so the divisor is positive. Between 24 and 70, f
        // = 47 gives t = 0.5.
        const double t = (f - p.focal) / (e.focal - p.focal);
        coefficients.a = p.a + t * (e.a - p.a);
        coefficients.b = p.b + t * (e.b - p.b);
        coefficients.c = p.c + t * (e.c - p.c);
    }
    if (std::fabs(lens.cropMultiplier - cameraCrop) > 1e-9) {
        // Rescaling the radius by s multiplies each term by s to its power of r. A profile made at
        // crop 1.5 and used at 1.0 has s = 1.5, so a grows by 3.375, b by 2.25 and c by 1.5.
        const double s = lens.cropMultiplier / cameraCrop;
        coefficients.a *= s * s * s;
        coefficients.b *= s * s;
        coefficients.c *= s;
    }
    return true;
}

bool LensDB::isCalibrated(const LensNode& lens)
{
    for (const Coefficients& c : lens.distortion)
        if (c.focal > 0 && (nonZero(c.a) || nonZero(c.b) || nonZero(c.c)))
            return true;
    for (const ChromaticAberrationEntry& ca : lens.chromaticAberration)
        if (ca.focal > 0 && (nonZero(ca.rc) || nonZero(ca.by)))
            return true;
    for (const VignettingEntry& v : lens.vignetting)
        if (v.focal > 0 && (v.radius != 0 || nonZero(v.strength)))
            return true;
    return false;
}

// Returns -1 if camera or lens isn't found, 0 if the lens has no values for this focal length, and
// 1 on success. With 0, calibrated can still be true.
int LensDB::getCoefficients(const QString& maker, const QString& model, const QString& lens, double focal,
                            Coefficients& coefficients, bool& calibrated) const
{
    LENS_DB_LOCK;
    calibrated = false;
    std::unique_ptr<CameraNode> camera;
    std::unique_ptr<LensNode> lensNode;
    if (!getCameraAndLensNodes(maker, model, lens, camera, lensNode))
        return -1;
    calibrated = isCalibrated(*lensNode);
    return getCoefficients(*lensNode, camera->cropMultiplier, focal, coefficients) ? 1 : 0;
}

bool LensDB::getCoefficients(double focal, LensCorrectionInfo& info) const
{
    LENS_DB_LOCK;
    // Zeroed first so that a focal left from an earlier call can't pass for a match.
    info.coefficients.focal = 0;
    info.vignetting.focal = 0;
    info.chromaticAberration.focal = 0;
    std::unique_ptr<CameraNode> camera;
    std::unique_ptr<LensNode> lens;
    if (!getCameraAndLensNodes(info.maker, info.model, info.lens, camera, lens))
        return false;
    const bool found = getCoefficients(*lens, camera->cropMultiplier, focal, info.coefficients);
    bool copied = false;
    for (const VignettingEntry& v : lens->vignetting)
        if (std::fabs(v.focal - focal) <= 1e-9) {
            info.vignetting = v;
            copied = true;
            break;
        }
    for (const ChromaticAberrationEntry& ca : lens->chromaticAberration)
        if (std::fabs(ca.focal - focal) <= 1e-9) {
            info.chromaticAberration = ca;
            copied = true;
            break;
        }
    info.calibrated = isCalibrated(*lens);
    return found || copied;
}

// Both sides must be above zero. Radius 1 is half the short side, so 3000 x 2000 has its corner at
// sqrt(1.5 * 1.5 + 1), about 1.803.
void LensDB::calcResizeRadius(warpCoeff& coeff, int width, int height)
{
    const double a = coeff.coeffA;
    const double b = coeff.coeffB;
    const double c = coeff.coeffC;
    const double q = double(std::max(width, height)) / double(std::min(width, height));
    const double corner = std::sqrt(q * q + 1.0);
    auto f = [&](double r) { return a * r * r * r + b * r * r + c * r; };

    std::vector<double> radii{corner};
    auto keep = [&](double r) {
        if (r >= 1.0 && r <= corner)
            radii.push_back(r);
    };
    // The maximum lies at an end of the range or where the derivative 3ar² + 2br + c is zero. With
    // a = 0, b = -0.1 and c = 0.3 that is r = 1.5, where f is 0.225, above both ends.
    if (a != 0.0) {
        const double disc = b * b - 3.0 * a * c;
        if (disc >= 0.0) {
            keep((-b + std::sqrt(disc)) / (3.0 * a));
            keep((-b - std::sqrt(disc)) / (3.0 * a));
        }
    } else if (b != 0.0) {
        keep(-c / (2.0 * b));
    }
    double m = a + b + c;
    for (double r : radii)
        m = std::max(m, f(r));
    // Makes the whole polynomial at most 1 between radius 1 and the corner, reaching 1 at the
    // maximum; the example above gives 0.775.
    for (double& term : coeff.coeffD)
        term = 1.0 - m;
}
