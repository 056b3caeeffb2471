#pragma once
// ICC profiles for the colour pages' tests, made with lcms2 when a test runs: RGB ones, a CMYK
// and a grey one, and a file that is no profile at all.

#include <QFile>
#include <QString>

#include <lcms2.h>

namespace testprofiles {

inline bool save(cmsHPROFILE p, const QString& path)
{
    const bool ok = p && cmsSaveProfileToFile(p, QFile::encodeName(path).constData());
    if (p)
        cmsCloseProfile(p);
    return ok;
}

// A matrix-shaper RGB profile with the given gamma.
inline bool writeRgb(const QString& path, double gamma = 2.2)
{
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const bool ok = save(cmsCreateRGBProfile(&d65, &primaries, curves), path);
    cmsFreeToneCurve(curve);
    return ok;
}

// An output profile of the CMYK colour space (Lab to CMYK through a small table).
inline bool writeCmyk(const QString& path)
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 2.1); // lut16 tables: a lone table is enough
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsPipeline* toDevice = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 2, 3, 4, nullptr);
    cmsPipelineInsertStage(toDevice, cmsAT_BEGIN, clut);
    cmsWriteTag(p, cmsSigBToA0Tag, toDevice);
    cmsPipeline* toPcs = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(toPcs, cmsAT_BEGIN, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr));
    cmsWriteTag(p, cmsSigAToB0Tag, toPcs);
    cmsPipelineFree(toDevice);
    cmsPipelineFree(toPcs);
    return save(p, path);
}

inline bool writeGrey(const QString& path)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    const bool ok = save(cmsCreateGrayProfile(cmsD50_xyY(), curve), path);
    cmsFreeToneCurve(curve);
    return ok;
}

inline bool writeBroken(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("acsp: this is not a colour profile\n") > 0;
}

} // namespace testprofiles
