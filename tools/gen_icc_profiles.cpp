// Writes the working-space and monitor profiles that no Debian package provides under the
// names the raw library asks for, built with lcms2 from published primaries, white points and
// tone curves. Usage: gen_icc_profiles OUTPUT_FOLDER
//
//   LStar-RGB.icc            eciRGB primaries, D50, the CIE L* tone curve
//   rimm.icm                 ROMM primaries, D50, the RIMM encoding curve (Rec. 709 form)
//   Kestravon Linear RGB.icc ROMM primaries, D50, linear (the library's linear working space)
//   nklab.icm                CIE Lab (ICC version 2 encoding), D50
//   DCS*.icm                 the nine look profiles chained behind ERIMM input profiles:
//                            neutral ROMM RGB (gamma 1.8, D50) with A2B0/B2A0 tables, so a
//                            look changes no colour

#include <lcms2.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
const cmsCIExyY kD50 = {0.3457, 0.3585, 1.0};

bool save(cmsHPROFILE p, const std::string& folder, const char* name, const char* description)
{
    if (!p)
        return false;
    cmsSetProfileVersion(p, 2.1);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description);
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    cmsWriteTag(p, cmsSigCopyrightTag, copyright);
    cmsMLUfree(mlu);
    cmsMLUfree(copyright);
    const std::string path = folder + "/" + name;
    const bool ok = cmsSaveProfileToFile(p, path.c_str());
    cmsCloseProfile(p);
    if (!ok)
        std::fprintf(stderr, "gen_icc_profiles: cannot write %s\n", path.c_str());
    return ok;
}

cmsHPROFILE rgb(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve)
{
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&kD50, &primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
}

// RIMM RGB decoding: the encoding is 1.099 E^0.45 - 0.099 above E = 0.018 and 4.5 E below,
// scaled so that an encoded 1.0 decodes to the extended-range clip E = 2.0; the profile
// holds it relative to that clip.
cmsToneCurve* rimmCurve()
{
    const double clip = 1.099 * std::pow(2.0, 0.45) - 0.099;
    std::vector<float> table(4096);
    for (size_t i = 0; i < table.size(); ++i) {
        const double v = double(i) / double(table.size() - 1) * clip;
        const double e = v < 4.5 * 0.018 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
        table[i] = float(e / 2.0);
    }
    return cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(table.size()), table.data());
}
// Samples a transform from `from` to `to` into a 17-point table stage.
cmsStage* sampled(cmsHPROFILE from, cmsUInt32Number inType, cmsHPROFILE to, cmsUInt32Number outType)
{
    cmsHTRANSFORM t = cmsCreateTransform(from, inType, to, outType, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_HIGHRESPRECALC);
    if (!t)
        return nullptr;
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), in, out, 1);
            return 1;
        },
        t, 0);
    cmsDeleteTransform(t);
    return clut;
}

// A neutral look: ROMM RGB both ways through 16-bit tables with a Lab connection space.
cmsHPROFILE neutralLook(const cmsCIExyYTRIPLE& romm)
{
    cmsHPROFILE p = rgb(romm, cmsBuildGamma(nullptr, 1.8));
    cmsCIExyY d50 = kD50;
    cmsHPROFILE lab = cmsCreateLab2Profile(&d50);
    cmsStage* toLab = sampled(p, TYPE_RGB_16, lab, TYPE_Lab_16);
    cmsStage* fromLab = sampled(lab, TYPE_Lab_16, p, TYPE_RGB_16);
    cmsCloseProfile(lab);
    if (!toLab || !fromLab) {
        cmsCloseProfile(p);
        return nullptr;
    }
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(a2b, cmsAT_END, toLab);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(b2a, cmsAT_END, fromLab);
    cmsSetPCS(p, cmsSigLabData);
    const bool ok = cmsWriteTag(p, cmsSigAToB0Tag, a2b) && cmsWriteTag(p, cmsSigBToA0Tag, b2a);
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    if (!ok) {
        cmsCloseProfile(p);
        return nullptr;
    }
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: gen_icc_profiles OUTPUT_FOLDER\n"
                        "Writes LStar-RGB.icc, rimm.icm, Kestravon Linear RGB.icc, nklab.icm and the\n"
                        "nine neutral DCS*.icm look profiles into the folder.\n");
            return 0;
        }
    if (argc == 2 && argv[1][0] == '-') {
        std::fprintf(stderr, "gen_icc_profiles: unknown option '%s' (see gen_icc_profiles --help)\n", argv[1]);
        return 2;
    }
    if (argc != 2) {
        std::fprintf(stderr, "gen_icc_profiles: needs one OUTPUT_FOLDER (see gen_icc_profiles --help)\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = true;

    const cmsCIExyYTRIPLE eci = {{0.67, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.14, 0.08, 1.0}};
    // L*: Y = ((x + 0.16) / 1.16)^3 above x = 0.08, x / 9.033 below (parametric type 4).
    const cmsFloat64Number lstar[5] = {3.0, 1.0 / 1.16, 0.16 / 1.16, 1.0 / 9.033, 0.08};
    ok &= save(rgb(eci, cmsBuildParametricToneCurve(nullptr, 4, lstar)), out, "LStar-RGB.icc", "L*-RGB");

    const cmsCIExyYTRIPLE romm = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    ok &= save(rgb(romm, rimmCurve()), out, "rimm.icm", "RIMM RGB");
    ok &= save(rgb(romm, cmsBuildGamma(nullptr, 1.0)), out, "Kestravon Linear RGB.icc", "Kestravon Linear RGB");

    cmsCIExyY d50 = kD50;
    ok &= save(cmsCreateLab2Profile(&d50), out, "nklab.icm", "Lab D50");

    for (const char* look : {"DCSPortraitLook.icm", "DCSProductLook.icm", "DCSWeddingLook.icm", "DCSEventLook.icm",
                             "DCSProductLookRed.icm", "DCSProductGrayscale.icm", "DCSPortraitLookRed.icm",
                             "DCSPortraitGrayscale.icm", "DCSHiContrast.icm"})
        ok &= save(neutralLook(romm), out, look, "Neutral look (ROMM RGB)");
    return ok ? 0 : 1;
}
