/*
 * Converts pixels between Lab, XYZ and RGB, one at a time or over whole images in place.
 * SLabbyParam holds what a conversion needs: white point, the two matrices and the curve tables it
 * owns, filled from a gamma with primaries or from an ICC profile read through lcms2. The
 * single-pixel functions chain through XYZ and take these parameters as an argument, while the Lab
 * image conversion uses m_param and a gamma table chosen by InitGammaLut. The matrix kernels at
 * the end decode samples, multiply by a 3x3 matrix and encode again, with AVX-512, SSE2 and plain
 * loops sharing one row.
 */
#include "ICCManager/LabbyConversion.h"
#include "ICCManager/Avx512Lanes.h"

#include <QDebug>
#include <QFile>
#include <cmath>
#include <cstring>
#include <lcms2_plugin.h>
#include <mutex>
#ifdef __SSE2__
#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#endif

#include "Utilities/Image/BImage.h"
#include "Utilities/Image/CSIMDUtils.h"

// m_sbHasSIMD selects the rounding rules of ConvertLabToRGBSingle, and s_nSIMDVersion above 1
// sends the 16-bit planar kernels to their SIMD form. They are filled during static
// initialisation.
bool CLabbyConversion::m_sbHasSIMD = CLabbyConversion::CheckSIMD(false);
bool CLabbyConversion::m_sbHasSSE2 = CLabbyConversion::CheckSIMD(true);
int CLabbyConversion::s_nSIMDVersion = CSIMDUtils::getSIMDVersion();

namespace {
constexpr float kL16ToL = 0.0015318628f; // 100 / 65280
constexpr float kInv116 = 0.00862069f;
constexpr float kEpsilon = 0.008856f;
constexpr float kKappa = 903.3f;
constexpr float kInvKappa = 0.001107052f;
// The L at which the cube and the linear segment meet: 0.008856 * 903.3. It must change together
// with kEpsilon and kKappa.
constexpr float kEpsilonKappa = 7.999625f;
constexpr float kInv256 = 0.00390625f;
constexpr float kThird = 0.33333334f;

// The two branches join at kEpsilon, where both give about 0.2069. Zero gives 16/116, which
// becomes L = 0 in the callers, and negative input takes the linear branch, so pow never sees a
// negative base.
float labF(float t) { return t > kEpsilon ? std::pow(t, kThird) : (kKappa * t + 16.0f) * kInv116; }

// Lab to XYZ of the formula; `strict` selects the linear-segment test of the vector kernels.
void labToXyz(float L, float a, float b, const float* white, float* xyz, bool strict)
{
    float yr;
    // For L = 50, t is 66/116 = 0.569 and yr is about 0.184. At or below kEpsilonKappa the curve
    // is a straight line, so L = 0 gives exactly 0.
    if (L > kEpsilonKappa) {
        float t = (L + 16.0f) * kInv116;
        yr = t * t * t;
    } else {
        yr = L * kInvKappa;
    }
    // In both branches this comes to (L + 16) / 116, because on the linear segment kKappa * yr
    // restores L. The factors 0.002 and 0.005 undo the 500 and 200 by which XYZToLab scales a and
    // b.
    const float fy = ((yr > kEpsilon ? L : kKappa * yr) + 16.0f) * kInv116;
    const float fx = fy + a * 0.002f;
    const float fz = fy - b * 0.005f;
    auto inv = [strict](float f) {
        const float f3 = f * f * f;
        // The two tests choose differently when f3 equals kEpsilon exactly: strict takes the cube,
        // the other the linear segment.
        const bool cube = strict ? !(f3 < kEpsilon) : f3 > kEpsilon;
        return cube ? f3 : (116.0f * f - 16.0f) * kInvKappa;
    };
    xyz[0] = white[0] * inv(fx);
    xyz[1] = white[1] * yr;
    xyz[2] = white[2] * inv(fz);
}

// The fourth column of the matrix takes no part; toFMatrix sets it to zero.
float dot(const FMatrixType& m, int row, const float* v)
{
    return m.m[row][0] * v[0] + m.m[row][1] * v[1] + m.m[row][2] * v[2];
}

// Samples the three tone curves of a profile into a new table that the caller must delete[]. With
// reverse the table runs from linear to encoded values, otherwise from encoded to linear. Answers
// null, leaving kind untouched, when a curve tag is missing or cannot be reversed. The 8-bit form
// returns a uint8_t array behind the uint16_t pointer, so callers must cast it back before reading
// or deleting it.
uint16_t* readCurvesTable(cmsHPROFILE profile, int& kind, bool reverse, bool sixteenBit)
{
    const cmsTagSignature sigs[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    cmsToneCurve* curves[3];
    for (int c = 0; c < 3; ++c) {
        // The curves read here belong to the profile and must not be freed; only the reversed
        // copies made below are ours.
        curves[c] = static_cast<cmsToneCurve*>(cmsReadTag(profile, sigs[c]));
        if (!curves[c])
            return nullptr;
    }
    cmsToneCurve* reversed[3] = {nullptr, nullptr, nullptr};
    if (reverse) {
        for (int c = 0; c < 3; ++c) {
            reversed[c] = cmsReverseToneCurve(curves[c]);
            if (!reversed[c]) {
                // Frees the curves already reversed, for instance red and green when blue fails.
                for (int k = 0; k < c; ++k)
                    cmsFreeToneCurve(reversed[k]);
                return nullptr;
            }
            curves[c] = reversed[c];
        }
    }
    bool same = true;
    // Compares the curves at all 65536 codes and stops at the first difference. Equal curves share
    // one table (kind 1); otherwise three follow each other in the order red, green, blue (kind
    // 3), with channel c starting at c * 65536, or c * 256 in the 8-bit form.
    for (int i = 0; i < 65536 && same; ++i) {
        const cmsUInt16Number r = cmsEvalToneCurve16(curves[0], cmsUInt16Number(i));
        same = r == cmsEvalToneCurve16(curves[1], cmsUInt16Number(i)) &&
               r == cmsEvalToneCurve16(curves[2], cmsUInt16Number(i));
    }
    kind = same ? 1 : 3;
    const int tables = kind;
    uint16_t* out = nullptr;
    if (sixteenBit) {
        out = new uint16_t[size_t(tables) * 65536];
        for (int c = 0; c < tables; ++c)
            for (int i = 0; i < 65536; ++i)
                out[c * 65536 + i] = cmsEvalToneCurve16(curves[c], cmsUInt16Number(i));
    } else {
        // An 8-bit code is widened by 257, so that 255 becomes 65535, evaluated at 16 bits and
        // then rounded back. With a straight curve, 128 goes to 32896 and returns as 128.
        uint8_t* o8 = new uint8_t[size_t(tables) * 256];
        for (int c = 0; c < tables; ++c)
            for (int j = 0; j < 256; ++j)
                o8[c * 256 + j] =
                    uint8_t(std::trunc(double(cmsEvalToneCurve16(curves[c], cmsUInt16Number(257 * j))) / 257.0 + 0.5));
        out = reinterpret_cast<uint16_t*>(o8);
    }
    for (auto* r : reversed)
        if (r)
            cmsFreeToneCurve(r);
    return out;
}
// RGB to XYZ for a white point and primaries, adapted to D50 with lcms2's Bradford
// adaptation, as ICC matrix-shaper profiles hold it.
bool buildRgbToXyzD50(cmsMAT3& out, const cmsCIExyY& white, const cmsCIExyYTRIPLE& p)
{
    const cmsCIExyY* prim[3] = {&p.Red, &p.Green, &p.Blue};
    cmsMAT3 P, Pinv;
    for (int c = 0; c < 3; ++c) {
        // A primary with y = 0 has no finite XYZ at Y = 1, so the build fails before the divisions
        // below.
        if (prim[c]->y == 0.0)
            return false;
        P.v[0].n[c] = prim[c]->x / prim[c]->y;
        P.v[1].n[c] = 1.0;
        P.v[2].n[c] = (1.0 - prim[c]->x - prim[c]->y) / prim[c]->y;
    }
    if (white.y == 0.0 || !_cmsMAT3inverse(&P, &Pinv))
        return false;
    const double W[3] = {white.x / white.y, 1.0, (1.0 - white.x - white.y) / white.y};
    cmsCIEXYZ wXYZ = {W[0], W[1], W[2]};
    for (int c = 0; c < 3; ++c) {
        // Scales each primary so that the three columns add up to the white point: RGB (1, 1, 1)
        // then gives exactly W. Without it the columns would hold only the direction of each
        // primary, not its strength.
        const double s = Pinv.v[c].n[0] * W[0] + Pinv.v[c].n[1] * W[1] + Pinv.v[c].n[2] * W[2];
        cmsCIEXYZ col = {P.v[0].n[c] * s, P.v[1].n[c] * s, P.v[2].n[c] * s}, adapted;
        // Adapting the scaled columns one by one is enough because the adaptation is linear: their
        // sum, the white, moves to D50 with them.
        if (!cmsAdaptToIlluminant(&adapted, &wXYZ, cmsD50_XYZ(), &col))
            return false;
        out.v[0].n[c] = adapted.X;
        out.v[1].n[c] = adapted.Y;
        out.v[2].n[c] = adapted.Z;
    }
    return true;
}
} // namespace

// ---- SLabbyParam ---------------------------------------------------------------------------

SLabbyParam::SLabbyParam(const SLabbyParam& o) { copyFrom(o); }

// The self-assignment test is needed because freeTables would otherwise delete the very tables
// that copyFrom is about to read.
SLabbyParam& SLabbyParam::operator=(const SLabbyParam& o)
{
    if (this != &o) {
        freeTables();
        copyFrom(o);
    }
    return *this;
}

SLabbyParam::~SLabbyParam() { freeTables(); }

// The pointers are cleared after deletion because operator= goes on using the object; a second
// call then deletes only nulls, which does nothing.
void SLabbyParam::freeTables()
{
    delete[] gammaLut;
    delete[] inverseGammaLut;
    delete[] gammaLut8;
    delete[] inverseGammaLut8;
    gammaLut = inverseGammaLut = nullptr;
    gammaLut8 = inverseGammaLut8 = nullptr;
}

// Makes deep copies of the tables, so both objects can delete their own. It overwrites the table
// pointers without freeing them: an object that already owns tables must go through freeTables
// first, as operator= does.
void SLabbyParam::copyFrom(const SLabbyParam& o)
{
    gamma = o.gamma;
    hasGammaLut = o.hasGammaLut;
    srgbCurve = o.srgbCurve;
    std::memcpy(whitePoint, o.whitePoint, sizeof whitePoint);
    xyzToRgb = o.xyzToRgb;
    rgbToXyz = o.rgbToXyz;
    curveKind = o.curveKind;
    // A curveKind of 3 means one table per channel, 196608 entries at 16 bits or 768 at 8 bits;
    // any other value means a single table of 65536 or 256.
    const size_t n16 = size_t(curveKind == 3 ? 3 : 1) * 65536, n8 = size_t(curveKind == 3 ? 3 : 1) * 256;
    auto dup16 = [n16](const uint16_t* s) {
        if (!s)
            return static_cast<uint16_t*>(nullptr);
        uint16_t* d = new uint16_t[n16];
        std::memcpy(d, s, n16 * 2);
        return d;
    };
    auto dup8 = [n8](const uint8_t* s) {
        if (!s)
            return static_cast<uint8_t*>(nullptr);
        uint8_t* d = new uint8_t[n8];
        std::memcpy(d, s, n8);
        return d;
    };
    gammaLut = dup16(o.gammaLut);
    inverseGammaLut = dup16(o.inverseGammaLut);
    gammaLut8 = dup8(o.gammaLut8);
    inverseGammaLut8 = dup8(o.inverseGammaLut8);
    // Not carried over, so gammaLutCL of a fresh copy answers null.
    clGammaLut = nullptr;
}

// Sets up a conversion by gamma alone. A null m keeps the current xyzToRgb, and rgbToXyz is not
// touched. Tables already held stay allocated, but clearing hasGammaLut makes XYZToRGB and
// InitGammaLut pass over gammaLut.
bool SLabbyParam::Init(float g, float X, float Y, float Z, const FMatrixType* m, bool srgb)
{
    gamma = g;
    whitePoint[0] = X;
    whitePoint[1] = Y;
    whitePoint[2] = Z;
    if (m)
        xyzToRgb = *m;
    srgbCurve = srgb;
    hasGammaLut = false;
    return true;
}

// Takes the white and the primaries as xyY and derives both matrices from them. It answers false
// when a y is zero or a matrix cannot be inverted; by then gamma, srgbCurve and whitePoint have
// already been replaced, so the object should not be used after a failure.
bool SLabbyParam::Init(float g, UPixelF white, UPixelF red, UPixelF green, UPixelF blue, bool srgb)
{
    gamma = g;
    srgbCurve = srgb;
    cmsCIExyY w = {white[0], white[1], white[2]};
    cmsCIEXYZ wXYZ;
    cmsxyY2XYZ(&wXYZ, &w);
    whitePoint[0] = float(wXYZ.X);
    whitePoint[1] = float(wXYZ.Y);
    whitePoint[2] = float(wXYZ.Z);
    cmsCIExyYTRIPLE primaries = {{red[0], red[1], red[2]}, {green[0], green[1], green[2]}, {blue[0], blue[1], blue[2]}};
    cmsMAT3 m, inv;
    if (!buildRgbToXyzD50(m, w, primaries))
        return false;
    toFMatrix(rgbToXyz, m);
    if (!_cmsMAT3inverse(&m, &inv))
        return false;
    toFMatrix(xyzToRgb, inv);
    hasGammaLut = false;
    return true;
}

bool SLabbyParam::Init(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    if (!profile)
        return false;
    // The profile can be closed right after this call, since Init copies the numbers and samples
    // the curves into its own arrays instead of keeping the handle.
    const bool ok = Init(static_cast<void*>(profile));
    cmsCloseProfile(profile);
    return ok;
}

// Derives white point, matrices, encoding table and gamma from an open profile, which stays the
// caller's to close. It fails only for a null handle; a profile that lacks RGB data or curves
// still answers true, with zero matrices or a null gammaLut.
bool SLabbyParam::Init(void* handle)
{
    cmsHPROFILE profile = static_cast<cmsHPROFILE>(handle);
    if (!profile)
        return false;
    if (auto* wp = static_cast<cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag))) {
        whitePoint[0] = float(wp->X);
        whitePoint[1] = float(wp->Y);
        whitePoint[2] = float(wp->Z);
    }
    // The profile's own media white, read above, survives only if this XYZ profile cannot be
    // created. Otherwise the white of the connection space takes its place: the tag of the XYZ
    // profile, or lcms2's D50 without it.
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    if (xyz) {
        if (auto* wp = static_cast<cmsCIEXYZ*>(cmsReadTag(xyz, cmsSigMediaWhitePointTag))) {
            whitePoint[0] = float(wp->X);
            whitePoint[1] = float(wp->Y);
            whitePoint[2] = float(wp->Z);
        } else {
            const cmsCIEXYZ* d50 = cmsD50_XYZ();
            whitePoint[0] = float(d50->X);
            whitePoint[1] = float(d50->Y);
            whitePoint[2] = float(d50->Z);
        }
    }
    cmsMAT3 m;
    // Zeros stand for "no matrix": when the profile is not RGB or the transform fails, m stays
    // singular, the inversion below fails and both matrices end up zero.
    std::memset(&m, 0, sizeof m);
    if (xyz && cmsGetColorSpace(profile) == cmsSigRgbData) {
        // Optimisation is switched off so that the doubles go through the full calculation instead
        // of a precomputed table, which would blur the matrix measured from it.
        cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_PERCEPTUAL,
                                             cmsFLAGS_NOOPTIMIZE);
        if (t) {
            CLabbyConversion::createMatrix(t, m);
            cmsDeleteTransform(t);
        }
    }
    if (xyz)
        cmsCloseProfile(xyz);
    toFMatrix(rgbToXyz, m);
    cmsMAT3 inv;
    if (_cmsMAT3inverse(&m, &inv))
        toFMatrix(xyzToRgb, inv);
    else
        std::memset(&xyzToRgb, 0, sizeof xyzToRgb);

    delete[] gammaLut;
    int kind = 0;
    // The reversed curves turn linear values into encoded ones, the direction XYZToRGB needs.
    gammaLut = createGammaLut(profile, kind, true, true);
    curveKind = gammaLut ? kind : 0;
    // Set even if no table could be built, which is why users of the table test both hasGammaLut
    // and the pointer before they read it and otherwise fall back to gamma.
    hasGammaLut = true;
    // The estimate comes from the red curve alone. It serves the code that works with a power
    // instead of a table, such as RGBToXYZ.
    if (auto* red = static_cast<cmsToneCurve*>(cmsReadTag(profile, cmsSigRedTRCTag)))
        gamma = float(cmsEstimateGamma(red, 0.01));
    return true;
}

uint16_t* SLabbyParam::createGammaLut(void* profile, int& kind, bool reverse, bool sixteenBit) const
{
    if (!profile)
        return nullptr;
    return readCurvesTable(static_cast<cmsHPROFILE>(profile), kind, reverse, sixteenBit);
}

// Builds the table from encoded to linear values, the opposite direction to gammaLut. The new
// table is made before the old one is deleted, so a failure leaves the object as it was.
bool SLabbyParam::InitInverseGamma(void* profile)
{
    int kind = 0;
    uint16_t* t = createGammaLut(profile, kind, false, true);
    if (!t)
        return false;
    delete[] inverseGammaLut;
    inverseGammaLut = t;
    return true;
}

// Builds the 8-bit tables of both directions and replaces the old pair only when both exist, so
// they never come from different profiles. The casts restore the type the arrays were allocated
// with, which delete[] needs.
bool SLabbyParam::Init8bitGamma(void* profile)
{
    int k1 = 0, k2 = 0;
    uint8_t* fwd = reinterpret_cast<uint8_t*>(createGammaLut(profile, k1, true, false));
    uint8_t* inv = reinterpret_cast<uint8_t*>(createGammaLut(profile, k2, false, false));
    if (!fwd || !inv) {
        delete[] fwd;
        delete[] inv;
        return false;
    }
    delete[] gammaLut8;
    delete[] inverseGammaLut8;
    gammaLut8 = fwd;
    inverseGammaLut8 = inv;
    return true;
}

void* SLabbyParam::gammaLutCL() const { return clGammaLut; }

// Copies the 3x3 part and drops the fourth column, which toFMatrix fills with zeros on the way
// back.
void SLabbyParam::toCmsMAT3(cmsMAT3& out, const FMatrixType& in)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.v[r].n[c] = in.m[r][c];
}

void SLabbyParam::toFMatrix(FMatrixType& out, const cmsMAT3& in)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = float(in.v[r].n[c]);
        out.m[r][3] = 0.0f;
    }
}

// ---- CLabbyConversion: per-pixel --------------------------------------------------------------

const float* CLabbyConversion::xyzLut()
{
    // Built on the first call and kept for the life of the process. Initialisation of a local
    // static is thread-safe, so several threads may make that first call together.
    static const float* table = [] {
        float* t = new float[65536];
        for (int i = 0; i < 65536; ++i)
            t[i] = labF(float(double(i) * 65537.0 / 4294967296.0));
        return t;
    }();
    return table;
}

// Builds the shared table up front, so that its 65536 evaluations do not fall into the first image
// conversion.
CLabbyConversion::CLabbyConversion() { xyzLut(); }

// Only m_ownedLut is deleted. m_gammaLut is a borrowed pointer to it or to the table inside
// m_param.
CLabbyConversion::~CLabbyConversion() { delete[] m_ownedLut; }

void CLabbyConversion::LabToXYZ(const UPixelF& lab, UPixelF* xyz, const SLabbyParam* p)
{
    labToXyz(lab[0], lab[1], lab[2], p->whitePoint, xyz->c, false);
}

void CLabbyConversion::XYZToRGB(const UPixelF& xyz, UPixelF* rgb, const SLabbyParam* p)
{
    for (int c = 0; c < 3; ++c) {
        const float lin = dot(p->xyzToRgb, c, xyz.c);
        if (p->hasGammaLut && p->gammaLut) {
            // The table index is rounded and limited to 0..65535, so values outside the gamut end
            // at the first or last entry: 0.5 becomes 32768, and -0.1 becomes 0. The power branch
            // below does no such limiting.
            float k = std::trunc(lin * 65535.0f + 0.5f);
            int idx = k < 0 ? 0 : k > 65535 ? 65535 : int(k);
            (*rgb)[c] = p->gammaLut[idx] / 65535.0f;
        } else {
            (*rgb)[c] = std::pow(lin, 1.0f / p->gamma);
        }
    }
}

void CLabbyConversion::LabToRGB(const UPixelF& lab, UPixelF* rgb, const SLabbyParam* p)
{
    UPixelF xyz;
    LabToXYZ(lab, &xyz, p);
    XYZToRGB(xyz, rgb, p);
}

void CLabbyConversion::RGBToXYZ(const UPixelF& rgb, UPixelF* xyz, const SLabbyParam* p)
{
    float v[3] = {rgb[0], rgb[1], rgb[2]};
    // Decoding is a plain power of gamma, and the curve tables play no part. A gamma of 1 means
    // linear data, and pow is skipped.
    if (p->gamma != 1.0f)
        for (float& x : v)
            x = std::pow(x, p->gamma);
    for (int c = 0; c < 3; ++c)
        (*xyz)[c] = dot(p->rgbToXyz, c, v);
}

// Dividing by the white point first makes white itself come out neutral: the three ratios are 1,
// so L is 100 and a and b are 0. No component of the white point may be zero.
void CLabbyConversion::XYZToLab(const UPixelF& xyz, UPixelF* lab, const SLabbyParam* p)
{
    const float fx = labF(xyz[0] / p->whitePoint[0]);
    const float fy = labF(xyz[1] / p->whitePoint[1]);
    const float fz = labF(xyz[2] / p->whitePoint[2]);
    (*lab)[0] = 116.0f * fy - 16.0f;
    (*lab)[1] = 500.0f * (fx - fy);
    (*lab)[2] = 200.0f * (fy - fz);
}

void CLabbyConversion::RGBToLab(const UPixelF& rgb, UPixelF* lab, const SLabbyParam* p)
{
    UPixelF xyz;
    RGBToXYZ(rgb, &xyz, p);
    XYZToLab(xyz, lab, p);
}

void CLabbyConversion::RGBFToRGB16(const UPixelF& in, UPixel16* out)
{
    for (int c = 0; c < 3; ++c) {
        // Adding 0.5 before cutting rounds to nearest: 0.5 becomes 32768. Values outside 0..1 are
        // limited, since casting them to uint16_t directly would not give a usable result.
        float k = std::trunc(in[c] * 65535.0f + 0.5f);
        (*out)[c] = uint16_t(k < 0 ? 0 : k > 65535 ? 65535 : k);
    }
}

void CLabbyConversion::RGB16ToRGBF(const UPixel16& in, UPixelF* out)
{
    for (int c = 0; c < 3; ++c)
        (*out)[c] = in[c] / 65535.0f;
}

// Encodes L 0..100 as 0..65280 and shifts a and b by 128 into 256 steps per unit, so neutral a = 0
// is stored as 32768 and L = 50 as 32640. Fractions are cut off, not rounded.
void CLabbyConversion::LabFToLab16(const UPixelF& in, UPixel16* out)
{
    if (!out)
        return;
    float L = std::max(in[0], 0.0f);
    (*out)[0] = L > 100.0f ? 65280 : uint16_t(L * 652.8f);
    for (int c = 1; c < 3; ++c) {
        float v = std::max(in[c], -128.0f);
        (*out)[c] = v > 127.996f ? 65534 : uint16_t((v + 128.0f) * 256.0f);
    }
}

// The reverse of LabFToLab16: 65280 reads as L = 100, and 32768 as a or b of 0.
void CLabbyConversion::Lab16ToLabF(const UPixel16& in, UPixelF* out)
{
    if (!out)
        return;
    (*out)[0] = in[0] * 100.0f / 65280.0f;
    (*out)[1] = in[1] / 256.0f - 128.0f;
    (*out)[2] = in[2] / 256.0f - 128.0f;
}

// ---- whole images ---------------------------------------------------------------------------

void CLabbyConversion::InitGammaLut()
{
    // A table taken from a profile wins over one computed from gamma. m_gammaLut then points into
    // m_param, so it is valid only while m_param keeps that table; the conversion therefore calls
    // this function again before it reads pixels.
    if (m_param.hasGammaLut && m_param.gammaLut) {
        m_gammaLut = m_param.gammaLut;
        return;
    }
    // The computed table is rebuilt only when gamma or the curve type has changed since the last
    // time.
    if (m_ownedLut && m_lutGamma == m_param.gamma && m_lutSrgb == m_param.srgbCurve) {
        m_gammaLut = m_ownedLut;
        return;
    }
    if (!m_ownedLut)
        m_ownedLut = new uint16_t[65536];
    for (int i = 0; i < 65536; ++i) {
        // Dividing by 65536 keeps x below 1 even for the last entry. Index 32768 gives x = 0.5,
        // which the sRGB branch turns into about 0.735.
        const float x = float(i) / 65536.0f;
        float y;
        if (m_param.srgbCurve)
            y = x > 0.0031308f ? 1.055f * std::pow(x, 0.41666666f) - 0.055f : 12.92f * x;
        else
            y = std::pow(x, 1.0f / m_param.gamma);
        float k = std::trunc(y * 65535.0f + 0.5f);
        m_ownedLut[i] = uint16_t(k < 0 ? 0 : k > 65535 ? 65535 : k);
    }
    m_lutGamma = m_param.gamma;
    m_lutSrgb = m_param.srgbCurve;
    m_gammaLut = m_ownedLut;
}

void CLabbyConversion::ConvertLabToRGBSingle(BImage* image) { convertLabToRgb(image, m_sbHasSIMD); }
void CLabbyConversion::ConvertLabToRGBScalar(BImage* image) { convertLabToRgb(image, false); }

// Converts a 16-bit Lab image to encoded RGB in place, stripe by stripe, padding included. Images
// with another sample size or fewer than three channels are left unchanged without a message. With
// vector set, the arithmetic follows the rules of the vector kernels, though the loop is the same.
// It keeps its position in members, so one object must not convert two images at once.
void CLabbyConversion::convertLabToRgb(BImage* image, bool vector)
{
    if (!image || !image->data8 || image->bytesPerChannel != 2 || image->numChannels < 3)
        return;
    m_image = image;
    m_rowCount = image->height + 2 * image->padLines;
    const int stripes = image->stripeCount > 0 ? image->stripeCount : 1;
    for (int s = 0; s < stripes; ++s) {
        // An image without a stripe list is treated as its own single stripe.
        BImage* stripe = image->stripes ? image->stripes[s] : image;
        m_image = stripe;
        const int rows = stripe->height + 2 * stripe->padLines;
        for (m_row = 0; m_row < image->height + 2 * image->padLines; m_row += m_rowCount) {
            InitGammaLut();
            // m_rowCount spans the full image, so the row loop makes one pass per stripe, and this
            // limit keeps that pass within the stripe's own rows.
            const int last = std::min(m_row + m_rowCount, rows);
            const int pw = stripe->paddedWidth();
            const int plane = stripe->planeBytes / 2;
            for (int y = m_row; y < last; ++y) {
                uint16_t* row = reinterpret_cast<uint16_t*>(stripe->data8 + size_t(y) * stripe->rowBytes);
                for (int x = 0; x < pw; ++x) {
                    // Pixels are nextPixel16 samples apart and the channels lie plane samples
                    // apart, both counted in 16-bit units; hence the halving of planeBytes above.
                    uint16_t* p0 = row + x * stripe->nextPixel16;
                    uint16_t* p[3] = {p0, p0 + plane, p0 + 2 * plane};
                    const float L = *p[0] * kL16ToL, a = *p[1] * kInv256 - 128.0f, b = *p[2] * kInv256 - 128.0f;
                    float xyz[3];
                    labToXyz(L, a, b, m_param.whitePoint, xyz, vector);
                    for (int c = 0; c < 3; ++c) {
                        float lin = dot(m_param.xyzToRgb, c, xyz);
                        int idx;
                        // The two forms can pick neighbouring table entries. For lin = 0.5 the
                        // product is 32767.5: the vector form rounds to the even 32768, the scalar
                        // form cuts to 32767. Both limit the index to 0..65535, the size of the
                        // table.
                        if (vector) {
                            lin = lin < 0.0f ? 0.0f : lin > 1.0f ? 1.0f : lin;
                            idx = int(std::nearbyint(lin * 65535.0f));
                        } else {
                            lin = std::max(lin, 0.0f);
                            idx = lin > 1.0f ? 65535 : int(lin * 65535.0f);
                        }
                        *p[c] = m_gammaLut[idx];
                    }
                }
            }
        }
    }
}

// Converts planar 16-bit RGB to Lab in place. No curve is applied, so the samples must already be
// linear, and m must lead to XYZ relative to the given white. A width or height of zero or less
// means the whole padded image; a positive one is extended by the padding on both sides.
void CLabbyConversion::ConvertMatrixRgbToLab(BImage* image, const cmsCIEXYZ& white, const cmsMAT3& m, int width,
                                             int height)
{
    if (!image || !image->data8)
        return;
    const float* lut = xyzLut();
    const int pixels = width <= 0 ? image->paddedWidth() : width + 2 * image->padWidth;
    const int rows = height <= 0 ? image->paddedHeight() : height + 2 * image->padWidth;
    if (rows <= 0)
        return;
    const float inv = 1.5259022e-05f;
    // Multiplying by the reciprocal saves a division per sample, but no component of white may be
    // zero.
    const float iw[3] = {float(1.0 / white.X), float(1.0 / white.Y), float(1.0 / white.Z)};
    float mf[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            mf[r][c] = float(m.v[r].n[c]);
    const int plane = image->planeBytes / 2;
    for (int y = 0; y < rows; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(image->data8 + size_t(y) * image->rowBytes);
        for (int x = 0; x < pixels; ++x) {
            uint16_t* p[3] = {row + x, row + x + plane, row + x + 2 * plane};
            const float rgb[3] = {*p[0] * inv, *p[1] * inv, *p[2] * inv};
            float f[3];
            for (int c = 0; c < 3; ++c) {
                // The ratio to white becomes an index into the table of f, which replaces a cube
                // root per sample. Ratios above 1 are limited to the last entry, so L cannot pass
                // 100 here.
                float v = std::trunc((mf[c][0] * rgb[0] + mf[c][1] * rgb[1] + mf[c][2] * rgb[2]) * iw[c] * 65535.0f + 0.5f);
                int ix = v < 0 ? 0 : v > 65535 ? 65535 : int(v);
                f[c] = lut[ix];
            }
            const float L = std::max(116.0f * f[1] - 16.0f, 0.0f);
            *p[0] = L > 100.0f ? 65280 : uint16_t(std::trunc(L * 652.8f + 0.5f));
            const float ab[2] = {std::max(500.0f * (f[0] - f[1]), -128.0f), std::max(200.0f * (f[1] - f[2]), -128.0f)};
            for (int c = 0; c < 2; ++c)
                *p[c + 1] = ab[c] > 127.996f ? 65535 : uint16_t(std::trunc((ab[c] + 128.0f) * 256.0f + 0.5f));
        }
    }
}

// Builds a single matrix that goes from one linear RGB space to XYZ and on to the other. The order
// matters: the factor on the right, rgbToXyz of the source, acts first on the pixel. With a null
// parameter, out keeps its old content.
void CLabbyConversion::CreateRgbToRgbMatrix(FMatrixType& out, const SLabbyParam* from, const SLabbyParam* to)
{
    if (!from || !to) {
        qDebug("CLabbyConversion::CreateRgbToRgbMatrix - parameters must not be NULL.");
        return;
    }
    cmsMAT3 a, b, r;
    SLabbyParam::toCmsMAT3(a, to->xyzToRgb);
    SLabbyParam::toCmsMAT3(b, from->rgbToXyz);
    _cmsMAT3per(&r, &a, &b);
    SLabbyParam::toFMatrix(out, r);
}

void CLabbyConversion::MatrixMult(FMatrixType& out, const FMatrixType& a, const FMatrixType& b)
{
    // The product is collected in a local matrix, so out may be the same object as a or b.
    FMatrixType r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        r.m[i][3] = 0.0f;
    }
    out = r;
}

// Reads the matrix out of a transform by sending the three unit vectors through it; each answer is
// one column. The transform must take and give three doubles per pixel and be linear, or have
// curves that keep 0 and 1 in place, for the columns to describe it.
void CLabbyConversion::createMatrix(void* transform, cmsMAT3& m)
{
    const double in[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int c = 0; c < 3; ++c) {
        double out[3] = {0, 0, 0};
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), in[c], out, 1);
        for (int r = 0; r < 3; ++r)
            m.v[r].n[c] = out[r];
    }
}

// ---- matrix kernels -------------------------------------------------------------------------

namespace Labby {

namespace {
// Turns a sample into a float where inMax stands for 1. Kind 0 uses the sample itself, 1 looks it
// up in a table shared by the channels, and 3 in one of three tables of T_len entries laid end to
// end: with T_len 256, channel 2 and sample 10 read entry 522. With clampIndex, samples above
// inMax read the entry at inMax.
template <int Kind, typename T>
inline float decode(T s, int c, const T* lut, int inMax, int T_len, bool clampIndex)
{
    const int idx = clampIndex ? std::min<int>(s, inMax) : int(s);
    if (Kind == 0)
        return float(std::min<int>(s, inMax)) / float(inMax);
    if (Kind == 1)
        return float(lut[idx]) / float(inMax);
    return float(lut[c * T_len + idx]) / float(inMax);
}
} // namespace

// Applies a matrix to a planar 16-bit image in place. In and Out say how samples are decoded and
// encoded: 0 without a table, 1 with one table for all channels, 3 with one per channel. If a
// needed table is null the image is left unchanged.
template <int In, int Out>
void matrixRgbToRgbPlanar16(BImage* image, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut,
                            int inMax, int outMax, int width, int height)
{
    if (!image || !image->data8 || (In != 0 && !inLut) || (Out != 0 && !outLut))
        return;
    // Limits outside 1..65535 fall back to full 16 bits. This has to come before the call of the
    // SIMD form, which uses both limits as they are and divides by inMax.
    if (inMax < 1 || inMax > 65535)
        inMax = 65535;
    if (outMax < 1 || outMax > 65535)
        outMax = 65535;
    if (CLabbyConversion::s_nSIMDVersion > 1) {
        matrixRgbToRgbPlanar16SIMD<In, Out>(image, m, inLut, outLut, inMax, outMax, width, height);
        return;
    }
    // The plain loop rounds halves up and limits to 65535, the last table index, while the SIMD
    // form rounds ties to even and limits to 0..1 before scaling. Results can therefore differ
    // slightly between processors.
    const int pixels = width <= 0 ? image->paddedWidth() : width + 2 * image->padWidth;
    const int rows = height <= 0 ? image->paddedHeight() : height + 2 * image->padWidth;
    const int plane = image->planeBytes / 2;
    for (int y = 0; y < rows; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(image->data8 + size_t(y) * image->rowBytes);
        for (int x = 0; x < pixels; ++x) {
            uint16_t* p[3] = {row + x, row + x + plane, row + x + 2 * plane};
            float v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = decode<In>(*p[c], c, inLut, inMax, 65536, true);
            for (int c = 0; c < 3; ++c) {
                const float o = dot(m, c, v);
                float kf = std::trunc(o * float(outMax) + 0.5f);
                // NaN is tested first because converting it to int is undefined; it becomes 0.
                int k = std::isnan(kf) ? 0 : kf < 0 ? 0 : kf > 65535 ? 65535 : int(kf);
                *p[c] = Out == 0 ? uint16_t(k) : Out == 1 ? outLut[k] : outLut[c * 65536 + k];
            }
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// All four feature sets are required because matrixRow16 is compiled for all of them, and a
// processor lacking one could meet an instruction it does not know. The answer is worked out once.
bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return has;
}

// The four-pixel form below sixteen pixels at a time where the processor has AVX-512: the same
// operations in the same order (no multiply-add fused), so the same bits. Answers the pixel it
// stopped at.
template <int In, int Out>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"), optimize("fp-contract=off"))) int
matrixRow16(uint16_t* row, int plane, int pixels, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut,
            int inMax, int outMax)
{
    const __m512 inScale = _mm512_set1_ps(float(inMax)), outScale = _mm512_set1_ps(float(outMax));
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    __m512 coef[3][3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            coef[c][k] = _mm512_set1_ps(m.m[c][k]);
    int x = 0;
    // Runs only while sixteen whole pixels remain, so no load or store passes the row's pixels;
    // the caller finishes the rest.
    for (; x + 16 <= pixels; x += 16) {
        uint16_t* p[3] = {row + x, row + x + plane, row + x + 2 * plane};
        __m512 v[3];
        for (int c = 0; c < 3; ++c) {
            __m512i codes;
            if (In == 0) {
                codes = avx512::widenU16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p[c])));
            } else {
                const uint16_t* lut = In == 1 ? inLut : inLut + c * 65536;
                // The entries are fetched one by one into an array aligned to 64 bytes, as the
                // aligned load below demands.
                alignas(64) int32_t at[16];
                for (int i = 0; i < 16; ++i)
                    at[i] = lut[p[c][i]];
                codes = _mm512_load_si512(at);
            }
            v[c] = avx512::minPs(_mm512_div_ps(avx512::floatsOf(codes), inScale), one);
        }
        for (int c = 0; c < 3; ++c) {
            __m512 o = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(coef[c][0], v[0]), _mm512_mul_ps(coef[c][1], v[1])),
                                     _mm512_mul_ps(coef[c][2], v[2]));
            o = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(o, o, _CMP_ORD_Q), o); // NaN is 0
            // The limit to 0..1 keeps k within 0..outMax, and so within the 65536 entries of the
            // output table.
            o = avx512::minPs(avx512::maxPs(o, zero), one);
            const __m512i k = avx512::roundedInts(_mm512_mul_ps(o, outScale));
            if (Out == 0) {
                // 0..65535 in each lane: narrowed without loss.
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p[c]), avx512::narrowTo16(k));
            } else {
                // Two table entries from each entry's place (k and k + 1) in one 32-bit load,
                // from 65534 at most so that no load passes the table's end: the last entry
                // is then the upper half.
                const uint16_t* lut = Out == 1 ? outLut : outLut + c * 65536;
                const __m512i last = _mm512_set1_epi32(65535);
                const __m512i pairs = avx512::gather32<2>(avx512::minEpi32(k, _mm512_set1_epi32(65534)), lut);
                // For k = 100 the load holds entries 100 and 101, with the wanted one in the lower
                // half. For k = 65535 it starts at 65534, so the wanted entry is the upper half
                // and only those lanes are shifted down by 16 bits.
                const __m512i value = _mm512_mask_srli_epi32(pairs, _mm512_cmpeq_epi32_mask(k, last), pairs, 16);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p[c]), avx512::narrowTo16(value));
            }
        }
    }
    return x;
}
} // namespace
#endif

// Same arithmetic as the vector kernels: tables indexed by the sample itself, decoded values
// limited to 1, results limited to 0..1 and rounded to nearest, ties to even.
template <int In, int Out>
void matrixRgbToRgbPlanar16SIMD(BImage* image, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut,
                                int inMax, int outMax, int width, int height)
{
    // Repeated from the caller because this form is instantiated on its own and can be called
    // directly. A direct caller must pass inMax and outMax within 1..65535.
    if (!image || !image->data8 || (In != 0 && !inLut) || (Out != 0 && !outLut))
        return;
    const int pixels = width <= 0 ? image->paddedWidth() : width + 2 * image->padWidth;
    const int rows = height <= 0 ? image->paddedHeight() : height + 2 * image->padWidth;
    const int plane = image->planeBytes / 2;
#ifdef __SSE2__
    const __m128 inScale = _mm_set1_ps(float(inMax)), outScale = _mm_set1_ps(float(outMax));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128 coef[3][3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            coef[c][k] = _mm_set1_ps(m.m[c][k]);
#endif
    for (int y = 0; y < rows; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(image->data8 + size_t(y) * image->rowBytes);
        int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        // The three loops share x, each taking over where the one before stopped. With AVX-512, a
        // row of 39 pixels is done as 32, then 4 by SSE2, then 3 singly.
        if (hasAvx512())
            x = matrixRow16<In, Out>(row, plane, pixels, m, inLut, outLut, inMax, outMax);
#endif
#ifdef __SSE2__
        // Four pixels at a time through the same operations in the same order as below.
        for (; x + 4 <= pixels; x += 4) {
            uint16_t* p[3] = {row + x, row + x + plane, row + x + 2 * plane};
            __m128 v[3];
            for (int c = 0; c < 3; ++c) {
                __m128i codes;
                if (In == 0) {
                    // Loads just four samples (8 bytes) and widens them with zeros, so codes above
                    // 32767 stay positive.
                    codes = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[c])), _mm_setzero_si128());
                } else {
                    const uint16_t* lut = In == 1 ? inLut : inLut + c * 65536;
                    codes = _mm_set_epi32(lut[p[c][3]], lut[p[c][2]], lut[p[c][1]], lut[p[c][0]]);
                }
                v[c] = _mm_min_ps(_mm_div_ps(_mm_cvtepi32_ps(codes), inScale), one);
            }
            for (int c = 0; c < 3; ++c) {
                __m128 o = _mm_add_ps(_mm_add_ps(_mm_mul_ps(coef[c][0], v[0]), _mm_mul_ps(coef[c][1], v[1])),
                                      _mm_mul_ps(coef[c][2], v[2]));
                o = _mm_and_ps(o, _mm_cmpord_ps(o, o)); // NaN is 0
                o = _mm_min_ps(_mm_max_ps(o, zero), one);
                alignas(16) int32_t k[4];
                // This conversion follows the processor's rounding mode, by default nearest with
                // ties to even. The scalar tail uses nearbyint, which follows the mode too, so a
                // pixel's result does not depend on which loop reached it.
                _mm_store_si128(reinterpret_cast<__m128i*>(k), _mm_cvtps_epi32(_mm_mul_ps(o, outScale)));
                for (int i = 0; i < 4; ++i)
                    p[c][i] = Out == 0 ? uint16_t(k[i]) : Out == 1 ? outLut[k[i]] : outLut[c * 65536 + k[i]];
            }
        }
#endif
        for (; x < pixels; ++x) {
            uint16_t* p[3] = {row + x, row + x + plane, row + x + 2 * plane};
            float v[3];
            for (int c = 0; c < 3; ++c) {
                // The sample is the index without a limit to inMax, so each input table needs its
                // full 65536 entries even for data of fewer bits.
                float d = In == 0 ? float(*p[c]) / float(inMax)
                          : In == 1 ? float(inLut[*p[c]]) / float(inMax)
                                    : float(inLut[c * 65536 + *p[c]]) / float(inMax);
                v[c] = std::min(d, 1.0f);
            }
            for (int c = 0; c < 3; ++c) {
                float o = dot(m, c, v);
                // A comparison with NaN is false, so the limits on the next line would let it
                // through to the integer conversion.
                if (std::isnan(o))
                    o = 0.0f;
                o = o < 0.0f ? 0.0f : o > 1.0f ? 1.0f : o;
                int k = int(std::nearbyint(o * float(outMax)));
                k = std::min(std::max(k, 0), 65535);
                *p[c] = Out == 0 ? uint16_t(k) : Out == 1 ? outLut[k] : outLut[c * 65536 + k];
            }
        }
    }
}

// The 8-bit counterpart for interleaved QImages, with tables of 256 entries per channel. It needs
// 32 bits per pixel and changes other images not at all. A width or height that is not positive,
// or is larger than the image, means the full size.
template <int In, int Out>
void matrixRgbToRgbChunky8(QImage* image, const FMatrixType& m, const uint8_t* inLut, const uint8_t* outLut,
                           int inMax, int outMax, int width, int height)
{
    if (!image || image->isNull() || image->depth() != 32 || (In != 0 && !inLut) || (Out != 0 && !outLut))
        return;
    if (width <= 0 || width > image->width())
        width = image->width();
    if (height <= 0 || height > image->height())
        height = image->height();
    if (inMax < 1 || inMax > 255)
        inMax = 255;
    if (outMax <= 0 || outMax >= 256)
        outMax = 255;
    // Channel order red, green, blue mapped to the byte order blue, green, red in memory. The
    // fourth byte of each pixel is neither read nor written.
    const int byteOf[3] = {2, 1, 0};
    for (int y = 0; y < height; ++y) {
        // The non-const scanLine detaches a QImage that shares its pixels, so other copies keep
        // their content.
        uint8_t* line = image->scanLine(y);
        for (int x = 0; x < width; ++x) {
            uint8_t* px = line + 4 * x;
            float v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = decode<In>(px[byteOf[c]], c, inLut, inMax, 256, true);
            for (int c = 0; c < 3; ++c) {
                const float o = dot(m, c, v);
                // Rounds to nearest, halves up: 0.5 with outMax 255 gives 128. The result is
                // limited to 255, the last index of the output table.
                float kf = std::trunc(o * float(outMax) + 0.5f);
                int k = std::isnan(kf) ? 0 : kf < 0 ? 0 : kf > 255 ? 255 : int(kf);
                px[byteOf[c]] = Out == 0 ? uint8_t(k) : Out == 1 ? outLut[k] : outLut[c * 256 + k];
            }
        }
    }
}

// The templates are defined in this source file, so other files can link only to the combinations
// instantiated here. A new pairing of In and Out needs its own line below.
#define LABBY_INSTANCES(I, O)                                                                                     \
    template void matrixRgbToRgbPlanar16<I, O>(BImage*, const FMatrixType&, const uint16_t*, const uint16_t*, int, \
                                               int, int, int);                                                   \
    template void matrixRgbToRgbPlanar16SIMD<I, O>(BImage*, const FMatrixType&, const uint16_t*, const uint16_t*, \
                                                   int, int, int, int);                                          \
    template void matrixRgbToRgbChunky8<I, O>(QImage*, const FMatrixType&, const uint8_t*, const uint8_t*, int, int, \
                                              int, int);
LABBY_INSTANCES(0, 0)
LABBY_INSTANCES(0, 1)
LABBY_INSTANCES(0, 3)
LABBY_INSTANCES(1, 1)
LABBY_INSTANCES(3, 1)
LABBY_INSTANCES(1, 3)
LABBY_INSTANCES(3, 3)
#undef LABBY_INSTANCES

} // namespace Labby

// Without an output table the result is written as linear codes. The wrappers below that name a
// table kind have no such fallback: given a null table, the kernel returns with the image
// unchanged.
void CLabbyConversion::matrixLinearRgbToRgb_P16(BImage* i, const FMatrixType& m, const uint16_t* o, int a, int b, int w, int h)
{
    if (o)
        Labby::matrixRgbToRgbPlanar16<0, 1>(i, m, nullptr, o, a, b, w, h);
    else
        Labby::matrixRgbToRgbPlanar16<0, 0>(i, m, nullptr, nullptr, a, b, w, h);
}
// The output table must hold three curves of 65536 entries end to end, as createGammaLut returns
// them with kind 3. A single shared table would be read past its end.
void CLabbyConversion::matrixLinearRgbToRgbGamma3_P16(BImage* i, const FMatrixType& m, const uint16_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbPlanar16<0, 3>(i, m, nullptr, o, a, b, w, h);
}
void CLabbyConversion::matrixRgbToRgb_P16(BImage* i, const FMatrixType& m, const uint16_t* in, const uint16_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbPlanar16<1, 1>(i, m, in, o, a, b, w, h);
}
// Here the input table is the one with three curves, while the output table is shared by the
// channels.
void CLabbyConversion::matrixRgbGamma3ToRgb_P16(BImage* i, const FMatrixType& m, const uint16_t* in, const uint16_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbPlanar16<3, 1>(i, m, in, o, a, b, w, h);
}
void CLabbyConversion::matrixRgbToRgbGamma3_P16(BImage* i, const FMatrixType& m, const uint16_t* in, const uint16_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbPlanar16<1, 3>(i, m, in, o, a, b, w, h);
}
void CLabbyConversion::matrixRgbGamma3ToRgbGamma3_P16(BImage* i, const FMatrixType& m, const uint16_t* in, const uint16_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbPlanar16<3, 3>(i, m, in, o, a, b, w, h);
}
// As in the 16-bit form, a null output table selects plain linear output. The tables of the 8-bit
// wrappers have 256 entries per curve, as Init8bitGamma builds them.
void CLabbyConversion::matrixLinearRgbToRgb_C8(QImage* i, const FMatrixType& m, const uint8_t* o, int a, int b, int w, int h)
{
    if (o)
        Labby::matrixRgbToRgbChunky8<0, 1>(i, m, nullptr, o, a, b, w, h);
    else
        Labby::matrixRgbToRgbChunky8<0, 0>(i, m, nullptr, nullptr, a, b, w, h);
}
void CLabbyConversion::matrixLinearRgbToRgbGamma3_C8(QImage* i, const FMatrixType& m, const uint8_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbChunky8<0, 3>(i, m, nullptr, o, a, b, w, h);
}
void CLabbyConversion::matrixRgbToRgb_C8(QImage* i, const FMatrixType& m, const uint8_t* in, const uint8_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbChunky8<1, 1>(i, m, in, o, a, b, w, h);
}
void CLabbyConversion::matrixRgbGamma3ToRgb_C8(QImage* i, const FMatrixType& m, const uint8_t* in, const uint8_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbChunky8<3, 1>(i, m, in, o, a, b, w, h);
}
void CLabbyConversion::matrixRgbToRgbGamma3_C8(QImage* i, const FMatrixType& m, const uint8_t* in, const uint8_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbChunky8<1, 3>(i, m, in, o, a, b, w, h);
}
// Both tables must hold three curves, 768 entries each.
void CLabbyConversion::matrixRgbGamma3ToRgbGamma3_C8(QImage* i, const FMatrixType& m, const uint8_t* in, const uint8_t* o, int a, int b, int w, int h)
{
    Labby::matrixRgbToRgbChunky8<3, 3>(i, m, in, o, a, b, w, h);
}
