// Text and record helpers shared by the lens database files.

#include "lens/LensDbUtils.h"

#include "lens/LensProfile.h"

#include <algorithm>
#include <cmath>

namespace {
// Ascending focal length; a value that is not a number goes last, so the order stays strict.
bool focalBefore(double l, double r)
{
    if (std::isnan(r))
        return !std::isnan(l);
    return l < r;
}
}

std::string LensProfile::DbUtils::toLower(const std::string& utf8)
{
    return QString::fromStdString(utf8).toLower().toStdString();
}

QString LensProfile::DbUtils::updateLensName(QString name)
{
    return name.replace(QLatin1String("mm F"), QLatin1String("mm f/"), Qt::CaseSensitive);
}

void LensProfile::DbUtils::updateLensName(LensNode& lens)
{
    lens.name = updateLensName(QString::fromStdString(lens.name)).toStdString();
}

void LensProfile::DbUtils::sortCoefficients(LensNode& lens)
{
    // Equal focal lengths keep their order in the distortion list (the first one is picked).
    std::stable_sort(lens.distortion.begin(), lens.distortion.end(),
                     [](const Coefficients& l, const Coefficients& r) { return focalBefore(l.focal, r.focal); });
    std::stable_sort(lens.vignetting.begin(), lens.vignetting.end(),
                     [](const VignettingEntry& l, const VignettingEntry& r) { return focalBefore(l.focal, r.focal); });
    std::stable_sort(lens.chromaticAberration.begin(), lens.chromaticAberration.end(),
                     [](const ChromaticAberrationEntry& l, const ChromaticAberrationEntry& r) {
                         return focalBefore(l.focal, r.focal);
                     });
}

QString LensProfile::DbUtils::profileName(const LensNode& lens)
{
    QString name = QString::fromStdString(lens.name);
    if (name == LensProfile::standardTagName() && !lens.mounts.empty())
        name += QLatin1Char('_') + QString::fromStdString(lens.mounts.front());
    return name;
}

void LensProfile::DbUtils::ensureLensMountedToCamera(LensNode& lens, CameraNode& camera, const std::string& mount)
{
    for (const std::string& m : lens.mounts)
        if (std::find(camera.mounts.begin(), camera.mounts.end(), m) != camera.mounts.end())
            return;
    if (std::find(camera.mounts.begin(), camera.mounts.end(), mount) == camera.mounts.end())
        camera.mounts.push_back(mount);
    if (std::find(lens.mounts.begin(), lens.mounts.end(), mount) == lens.mounts.end())
        lens.mounts.push_back(mount);
}
