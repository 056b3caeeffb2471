// White balance, colour temperature and the colour utilities readers share.

#include "CameraReader/CameraReaderPrivate.h"
#include "CameraReader/WhiteBalanceCoordinates.h"

#include "Utilities/Image/BufferedPointer.h"
#include "ICCManager/ICCManager.h"
#include "ICCManager/LabbyConversion.h"

#include <QDebug>
#include <QMutex>
#include <cmath>
#include <lcms2.h>
#include <lcms2_plugin.h>
#include <memory>

namespace {

// Robertson's isotemperature lines: reciprocal temperature (mired), u, v, slope.
struct TempLine
{
    // u and v are CIE 1960 coordinates of the point where the line crosses the Planckian locus; t
    // is dv/du along the line.
    double r, u, v, t;
};
// Rows must stay in ascending r, since both searches below stop at the first row that passes, and
// their literal 30 is the index of the last row. That row, 600 mired, is about 1667 K.
const TempLine kTempTable[31] = {
    {0, 0.18006, 0.26352, -0.24341},     {10, 0.18066, 0.26589, -0.25479},   {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},    {40, 0.18293, 0.27407, -0.30470},   {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},    {70, 0.18611, 0.28342, -0.37915},   {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},    {100, 0.19032, 0.29326, -0.47888},  {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471},   {175, 0.20525, 0.31647, -0.84901},  {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},    {250, 0.22511, 0.33439, -1.4512},   {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},    {325, 0.24792, 0.34655, -2.4681},   {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},    {400, 0.27218, 0.35407, -4.3633},   {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},    {475, 0.29685, 0.35823, -8.5955},   {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},    {550, 0.32129, 0.36011, -23.325},   {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};
// Converts between tint and distance in the uv plane. get_xy_coord divides by it and getTemp
// multiplies, so the two stay inverses only while they share it: tint 30 is a step of -0.01 along
// the line.
const double kTintScale = -3000.0;

const int kPresetKeys[6] = {0, 1, 2, 3, 4, 5};
// Matched by position with kPresetKeys: mode 0 gets 3000 K, mode 5 gets 5400 K.
const double kPresetTemps[6] = {3000, 4200, 5200, 6000, 7000, 5400};

// Guards both the pointer below and the map it leads to, which all readers share and which is
// keyed by profile name.
QMutex s_wbCameraMapLock;
QMap<QString, QMap<int, WbValues>>* s_wbCameraMap = nullptr;

const char* const kToneNames[10] = {"lin.icm",     "low2.icm",       "lowfinal.icm", "lownormal.icm", "normfinal.icm",
                                    "highnormal.icm", "highfinal.icm", "high2.icm",    "lin.icm",       "lin.icm"};
} // namespace

namespace DNG {

__attribute__((visibility("default"))) void get_xy_coord(double temperature, double tint, double& x, double& y)
{
    // Temperature must be above zero. Working in mired suits the table: 5000 K becomes 200, and
    // the search stops at row 15 (225).
    const double r = 1.0e6 / temperature;
    const double offset = tint / kTintScale;
    int i = 1;
    while (i < 30 && !(r < kTempTable[i].r))
        ++i;
    // Weight of the row before i: for 200 mired it is (225 - 200) / 25 = 1, so row 14 alone
    // counts. Below about 1667 K the search halts at the last row, the weight turns negative and
    // the result is extrapolated.
    const double f = (kTempTable[i].r - r) / (kTempTable[i].r - kTempTable[i - 1].r);
    double u = kTempTable[i - 1].u * f + kTempTable[i].u * (1.0 - f);
    double v = kTempTable[i - 1].v * f + kTempTable[i].v * (1.0 - f);
    // The slopes are turned into unit vectors before they are blended; mixing raw slopes would let
    // the steep ones, down to -116.45, dominate.
    const double len0 = std::sqrt(1.0 + kTempTable[i - 1].t * kTempTable[i - 1].t);
    const double len1 = std::sqrt(1.0 + kTempTable[i].t * kTempTable[i].t);
    double du = (1.0 / len0) * f + (1.0 / len1) * (1.0 - f);
    double dv = (kTempTable[i - 1].t / len0) * f + (kTempTable[i].t / len1) * (1.0 - f);
    // A blend of two unit vectors is shorter than one, so it is normalised again to keep the tint
    // offset a true distance.
    const double len = std::sqrt(du * du + dv * dv);
    du /= len;
    dv /= len;
    u += du * offset;
    v += dv * offset;
    // Back from CIE 1960 uv to xy.
    x = 1.5 * u / (u - 4.0 * v + 2.0);
    y = v / (u - 4.0 * v + 2.0);
}

__attribute__((visibility("default"))) void getTemp(double x, double y, double& temperature, double& tint)
{
    // xy to CIE 1960 uv, the reverse of the last step of get_xy_coord.
    const double u = 2.0 * x / (1.5 - x + 6.0 * y);
    const double v = 3.0 * y / (1.5 - x + 6.0 * y);
    double lastDt = 0, lastDu = 0, lastDv = 0;
    double dt = 0, du = 0, dv = 0;
    int i = 1;
    for (; i <= 30; ++i) {
        const double len = std::sqrt(1.0 + kTempTable[i].t * kTempTable[i].t);
        du = 1.0 / len;
        dv = kTempTable[i].t / len;
        dt = -(u - kTempTable[i].u) * dv + (v - kTempTable[i].v) * du;
        // Signed distance of the point from line i. It stays positive while the point lies on the
        // far side and drops to zero or below once the line is reached, so the point sits between
        // rows i - 1 and i. The last row ends the search in either case.
        if (dt <= 0 || i == 30)
            break;
        // The previous row's distance and direction are kept for the interpolation after the loop.
        lastDt = dt;
        lastDu = du;
        lastDv = dv;
    }
    if (i > 30)
        i = 30;
    // Becomes the distance to line i as a positive number; a point beyond the last line gets 0 and
    // so takes that line's temperature.
    dt = -std::min(dt, 0.0);
    // The nearer line weighs more: distances of 3 to the previous line and 1 to this one give f =
    // 0.25 for the previous. Row 1 has no measured predecessor, so f is fixed at 0. Results
    // therefore lie between about 1667 K and 100000 K.
    const double f = i == 1 ? 0.0 : double(float(dt / (lastDt + dt)));
    temperature = 1.0e6 / (kTempTable[i - 1].r * f + kTempTable[i].r * (1.0 - f));
    // Offset of the point from the interpolated locus; its projection on the blended line
    // direction gives the tint.
    const double uu = u - (kTempTable[i - 1].u * f + kTempTable[i].u * (1.0 - f));
    const double vv = v - (kTempTable[i - 1].v * f + kTempTable[i].v * (1.0 - f));
    du = du * (1.0 - f) + lastDu * f;
    dv = dv * (1.0 - f) + lastDv * f;
    const double len = std::sqrt(du * du + dv * dv);
    du /= len;
    dv /= len;
    tint = (uu * du + vv * dv) * kTintScale;
}

} // namespace DNG

void CameraReader::getOWB(float& r, float& g, float& b)
{
    // A descriptor without a binary that carries its own white is answered directly and the plugin
    // is not asked. Green above 0.01 is the sign that a white was given.
    const CameraDescriptor& desc = *d->descriptor;
    if (!desc.hasBinary() && desc.whiteG() > 0.01f) {
        r = desc.whiteR();
        g = desc.whiteG();
        b = desc.whiteB();
        return;
    }
    float pr = 0, pg = 0, pb = 0;
    // 1 means the plugin supplied the values and -1 sends the call to the descriptor's white; any
    // other code, or -1 without such a white, ends in neutral 1, 1, 1. The local copies keep
    // values the plugin wrote but did not confirm from reaching the caller.
    const int rc = plug()->getOWB(pr, pg, pb);
    if (rc == 1) {
        r = pr;
        g = pg;
        b = pb;
    } else if (rc == -1 && desc.whiteG() > 0.01f) {
        r = desc.whiteR();
        g = desc.whiteG();
        b = desc.whiteB();
    } else {
        r = g = b = 1.0f;
    }
}

bool CameraReader::getWB(float& r, float& g, float& b, int mode)
{
    if (d->descriptor->hasBinary()) {
        // The plugin works on copies, so if it does not answer 1 the caller's values are still
        // intact for the profile path.
        float pr = r, pg = g, pb = b;
        if (plug()->getWB(pr, pg, pb, mode) == 1) {
            r = pr;
            g = pg;
            b = pb;
            return true;
        }
    }
    // The profile path always produces some values, which is why the method has no false result.
    getCameraProfileWb(r, g, b, mode);
    return true;
}

void CameraReader::getCameraProfileWb(float& r, float& g, float& b, int mode)
{
    // As-shot gains belong to the single image, so they bypass the shared preset map.
    if (mode == kWbAsShot) {
        r = d->oWbRed;
        g = d->oWbGreen;
        b = d->oWbBlue;
        return;
    }
    const QString name = getCameraProfileNew(0);
    QMap<int, WbValues> presets;
    bool found = false;
    {
        // The lock covers just the lookup. The presets are copied out, so they can be used after
        // it is released even if another thread changes the map.
        QMutexLocker lock(&s_wbCameraMapLock);
        if (!s_wbCameraMap)
            s_wbCameraMap = new QMap<QString, QMap<int, WbValues>>;
        auto it = s_wbCameraMap->constFind(name);
        if (it != s_wbCameraMap->constEnd()) {
            presets = *it;
            found = true;
        }
    }
    if (!found) {
        // Built without holding the lock, because it loads a profile and may call the plugin. Two
        // threads may both build the presets for one name; the later insert then replaces the
        // earlier. An empty result is stored as well, so a profile that gave none is not tried
        // again.
        presets = createWbMap();
        QMutexLocker lock(&s_wbCameraMapLock);
        s_wbCameraMap->insert(name, presets);
    }
    auto it = presets.constFind(mode);
    if (it != presets.constEnd()) {
        r = it->red;
        g = it->green;
        b = it->blue;
    } else {
        // A mode with no preset gets equal gains at the 0.25 level that the presets use for green.
        r = g = b = 0.25f;
    }
}

QMap<int, WbValues> CameraReader::createWbMap()
{
    QMap<int, WbValues> map;
    BString name = getCameraProfileNew(0);
    ICCManager* manager = ICCManager::instance();
    // Without a profile or its matrix the map stays empty, and getCameraProfileWb falls back to
    // equal gains.
    QSharedPointer<ICCProfile> profile = manager ? manager->getProfile(name, nullptr, CM_LCMS) : nullptr;
    if (!profile)
        return map;
    const SLabbyParam* param = profile->rgbToXyzParam();
    if (!param)
        return map;
    for (int k = 0; k < 6; ++k)
        map.insert(kPresetKeys[k], createWb(param, kPresetTemps[k]));
    return map;
}

WbValues CameraReader::createWb(const SLabbyParam* param, double temperature)
{
    double x = 0, y = 0;
    DNG::get_xy_coord(temperature, 0, x, y);
    // XYZ of the light with Y set to 1, ready for the camera matrix.
    const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = double(param->xyzToRgb.m[i][0]) * X + double(param->xyzToRgb.m[i][1]) * Y +
               double(param->xyzToRgb.m[i][2]) * Z;
    // The red and blue response relative to green, so the brightness of the light drops out.
    const double a = c[0] / c[1], bb = c[2] / c[1];
    float oR = 0, oG = 0, oB = 0;
    getOWB(oR, oG, oB);
    WbValues v;
    // The gain undoes the camera's response to the light, taken relative to getOWB's multipliers,
    // with green fixed at 0.25. For oR/oG = 2 and a = 1.25, red becomes 0.25 / (1.25 / 2) = 0.4.
    v.red = float(0.25 / (a / (double(oR) / double(oG))));
    v.green = 0.25f;
    v.blue = float(0.25 / (bb / (double(oB) / double(oG))));
    return v;
}

namespace CameraWhiteBalance {
// lcms2's RGB-to-XYZ matrix of a profile: the primaries' columns scaled so that camera white
// (1, 1, 1) gives the white point, then adapted from that white to D50 (Bradford), as the
// profile connection space is. A white that is D50 as a profile stores it (to its 16-bit
// fractions) is taken as D50 and not adapted: the D50 profiles' answers stay bit for bit.
void cameraToXYZ(const double white[2], const double primaries[3][2], const double cam[3], double xyz[3])
{
    double P[3][3];
    for (int i = 0; i < 3; ++i) {
        // Each column is a primary's XYZ at Y = 1, so no primary may have a y of 0.
        P[0][i] = primaries[i][0] / primaries[i][1];
        P[1][i] = 1.0;
        P[2][i] = (1.0 - primaries[i][0] - primaries[i][1]) / primaries[i][1];
    }
    const double W[3] = {white[0] / white[1], 1.0, (1.0 - white[0] - white[1]) / white[1]};
    cmsMAT3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.v[r].n[c] = P[r][c];
    cmsMAT3 inv;
    double S[3] = {1, 1, 1};
    // Solves P times S = W for the amount of each primary that adds up to white. If the matrix
    // cannot be inverted, S stays at 1 and the columns are used unscaled.
    if (_cmsMAT3inverse(&m, &inv)) {
        for (int r = 0; r < 3; ++r)
            S[r] = inv.v[r].n[0] * W[0] + inv.v[r].n[1] * W[1] + inv.v[r].n[2] * W[2];
    }
    cmsCIEXYZ value{0, 0, 0};
    double* out[3] = {&value.X, &value.Y, &value.Z};
    for (int r = 0; r < 3; ++r)
        *out[r] = P[r][0] * S[0] * cam[0] + P[r][1] * S[1] * cam[1] + P[r][2] * S[2] * cam[2];
    const cmsCIEXYZ source{W[0], W[1], W[2]};
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    const double stored = 1.0 / 65536.0;
    const bool isD50 = std::fabs(W[0] - d50->X) <= stored && std::fabs(W[2] - d50->Z) <= stored;
    cmsCIEXYZ adapted = value;
    // The arguments are result, source white, target white, value. If the adaptation fails, the
    // unadapted colour is used.
    if (!isD50 && !cmsAdaptToIlluminant(&adapted, &source, d50, &value))
        adapted = value;
    xyz[0] = adapted.X;
    xyz[1] = adapted.Y;
    xyz[2] = adapted.Z;
}
} // namespace CameraWhiteBalance

bool CameraReader::calcTempFromCameraProfile(float r, float g, float b, int* temp, int* tint)
{
    // Gains are divisors below. The check also turns away the -1 of as-shot gains that were never
    // set.
    if (r <= 0 || g <= 0 || b <= 0)
        return false;
    float oR = 0, oG = 0, oB = 0;
    getOWB(oR, oG, oB);
    // Camera colour of the light on a 16-bit scale: a larger gain means the light is weaker in
    // that channel. A multiplier of 1 with gain 0.5 gives 32768, and with gain 0.25 gives 65536,
    // which is clipped to full scale below.
    const float q[3] = {(oR / r) * 16384.0f, (oG / g) * 16384.0f, (oB / b) * 16384.0f};

    cmsCIExyY white{0, 0, 1};
    cmsCIExyYTRIPLE primaries;
    bool haveProfile = false;
    BString name = getCameraProfileNew(0);
    ICCManager* manager = ICCManager::instance();
    QSharedPointer<ICCProfile> profile = manager ? manager->getProfile(name, nullptr, CM_LCMS) : nullptr;
    // Also null when there is no profile at all, which leads to the built-in primaries.
    if (auto* lcms = dynamic_cast<LCMSICCProfile*>(profile.data())) {
        // cmsReadTag returns pointers into memory the profile owns, so the lock is held until the
        // values have been converted into the local variables.
        lcms->lock();
        cmsHPROFILE h = lcms->handle();
        auto* wtpt = h ? static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigMediaWhitePointTag)) : nullptr;
        if (wtpt) {
            cmsCIEXYZ zero{0, 0, 0};
            auto colorant = [&](cmsTagSignature sig) {
                auto* p = static_cast<cmsCIEXYZ*>(cmsReadTag(h, sig));
                return p ? *p : zero;
            };
            cmsCIEXYZ rc = colorant(cmsSigRedColorantTag), gc = colorant(cmsSigGreenColorantTag),
                      bc = colorant(cmsSigBlueColorantTag);
            cmsXYZ2xyY(&white, wtpt);
            cmsXYZ2xyY(&primaries.Red, &rc);
            cmsXYZ2xyY(&primaries.Green, &gc);
            cmsXYZ2xyY(&primaries.Blue, &bc);
            haveProfile = true;
        }
        lcms->unlock();
    }
    // Fallback primaries with a D50 white, which cameraToXYZ recognises and does not adapt. Only x
    // and y are used later, so the third number of each primary has no effect.
    if (!haveProfile) {
        primaries.Red = {0.725753, 0.25714, 0.98};
        primaries.Green = {0.196071, 0.795189, 0.98};
        primaries.Blue = {0.130187, 0.028704, 0.98};
        cmsCIEXYZ w{0.9642, 1.0, 0.8249};
        cmsXYZ2xyY(&white, &w);
    }
    double cam[3];
    for (int i = 0; i < 3; ++i)
        cam[i] = q[i] > 65535.0f ? 1.0 : double(int(q[i]) % 65536) / 65535.0;

    double XYZ[3];
    const double whiteXy[2] = {white.x, white.y};
    const double primariesXy[3][2] = {
        {primaries.Red.x, primaries.Red.y}, {primaries.Green.x, primaries.Green.y}, {primaries.Blue.x, primaries.Blue.y}};
    CameraWhiteBalance::cameraToXYZ(whiteXy, primariesXy, cam, XYZ);
    const double sum = XYZ[0] + XYZ[1] + XYZ[2];
    // Written as a negation so that NaN is refused too; sum <= 0 would let it through.
    if (!(sum > 0))
        return false;
    double T = 0, t = 0;
    DNG::getTemp(XYZ[0] / sum, XYZ[1] / sum, T, t);
    // Stored on success only; a false return leaves the earlier temperature and tint in place.
    // Fractions are cut off, not rounded.
    d->temp = int(T);
    if (temp)
        *temp = int(T);
    if (tint)
        *tint = int(t);
    else
        d->tint = int(t);
    return true;
}

void CameraReader::erimmi2XYZd(unsigned short* rgb, double* xyz) const
{
    double lin[3];
    for (int i = 0; i < 3; ++i) {
        const unsigned e = rgb[i];
        // Linear near black and logarithmic above. The two parts meet at 5170, where both give
        // about 0.0027. Full scale gives 10 to the power 2.5, about 316, so the results are not
        // confined to 0..1.
        lin[i] = e <= 5170 ? e * 0.002718 / 65535.0 * 12.6436 : std::pow(10.0, e / 65535.0 * 5.5 - 3.0);
    }
    xyz[0] = 0.797675 * lin[0] + 0.135192 * lin[1] + 0.0313534 * lin[2];
    xyz[1] = 0.28804 * lin[0] + 0.711874 * lin[1] + 0.000086 * lin[2];
    xyz[2] = 0.82521 * lin[2];
}

QString CameraReader::getToneProfile(int index) const
{
    // An index outside 0..9 falls back to the first name, so the caller gets a usable name in
    // every case.
    if (index < 0 || index > 9)
        return QString::fromLatin1(kToneNames[0]);
    return QString::fromLatin1(kToneNames[index]);
}

bool CameraReader::isValidIccProfile(QByteArray data) const
{
    cmsHPROFILE in = cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size()));
    if (!in)
        return false;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (!srgb) {
        cmsCloseProfile(in);
        return false;
    }
    // The real test is whether a transform to sRGB can be built: data that opens as a profile but
    // cannot serve as 16-bit RGB input fails here. No pixels are converted.
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    const bool ok = t != nullptr;
    if (t)
        cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(in);
    return ok;
}

void CameraReader::calculateAutoWB(IMemoryBufferPtr<unsigned short>& raw, float* gains)
{
    // gains must have room for four values: only entries 0 and 3 are written, and on this early
    // return none are.
    if (!gains || raw.size() == 0 || !isRawSizeValid() || raw.spanSize() <= 0)
        return;
    const QRect& clip = d->rawClipRect;
    const int W = d->rawWidth;
    uint64_t sumR = 0, sumG = 0, sumB = 0;
    unsigned maxR = 0, maxG = 0, maxB = 0;
    uint64_t nR = 0, nB = 0;
    // Positions beyond the buffer read as 0. Each call moves raw's position.
    auto sampleAt = [&](int r, int c) -> unsigned {
        const uint64_t pos = uint64_t(r) * uint64_t(W) + uint64_t(c);
        if (pos >= raw.size())
            return 0;
        raw.seek((unsigned long)pos);
        return *raw;
    };
    for (int r0 = clip.top(); r0 <= clip.bottom(); ++r0) {
        // Rows are sampled in pairs at multiples of 8, counted from the top of the frame and not
        // of the clip. A pair holds one red and one blue row, so both colours get samples.
        if (r0 % 8 != 0)
            continue;
        for (int r = r0; r <= r0 + 1 && r < d->rawHeight; ++r) {
            const bool redRow = (r & 1) == (gry() & 1);
            int c = clip.left();
            // Starts on a green column, so c is green and c + 1 is red or blue. The step of 32 is
            // even and keeps it that way.
            const int greenParity = redRow ? (grx() & 1) : ((grx() & 1) ^ 1);
            if ((c & 1) != greenParity)
                ++c;
            for (; c <= clip.right() && c + 1 < W; c += 32) {
                const unsigned g = sampleAt(r, c), o = sampleAt(r, c + 1);
                sumG += g;
                maxG = qMax(maxG, g);
                if (redRow) {
                    sumR += o;
                    maxR = qMax(maxR, o);
                    ++nR;
                } else {
                    sumB += o;
                    maxB = qMax(maxB, o);
                    ++nB;
                }
            }
        }
    }
    uint64_t avgR = 1, avgG = 1, avgB = 1;
    // Both colours must have been seen before dividing; otherwise the averages stay 1.
    if (nR && nB) {
        avgR = sumR / nR;
        avgG = sumG / (nR + nB);
        avgB = sumB / nB;
    }
    auto ratio = [](double a, double b) { return b != 0 ? a / b : 0.0; };
    // Mean of two estimates, one from the brightest samples and one from the averages. Maxima of
    // 4000 and 2000 with averages of 900 and 600 give (2 + 1.5) / 2 = 1.75.
    const float gainR = float((ratio(maxG, maxR) + ratio(double(avgG), double(avgR))) * 0.5);
    const float gainB = float((ratio(maxG, maxB) + ratio(double(avgG), double(avgB))) * 0.5);
    qDebug().noquote() << QStringLiteral("---------------- Auto White Balance: %1, %2, %3")
                              .arg(QString::number(gainR * 0.25), QString::number(0.25), QString::number(gainB * 0.25));
    gains[0] = gainR;
    gains[3] = gainB;
}

bool CameraReader::equalizeGreens(IMemoryBufferPtr<unsigned short>& raw)
{
    if (raw.size() == 0 || !isRawSizeValid())
        return false;
    const int W = d->rawWidth, H = d->rawHeight;
    auto isGreen = [&](int r, int c) {
        const bool redRow = (r & 1) == (gry() & 1);
        return redRow ? ((c & 1) == (grx() & 1)) : ((c & 1) != (grx() & 1));
    };
    // Averages the greens of red rows and of blue rows separately, inside the clip only, and
    // returns the combined sum and count for the overall mean.
    auto averages = [&](double& redRowAvg, double& blueRowAvg) {
        double sr = 0, sb = 0;
        uint64_t nr = 0, nb = 0;
        const QRect& clip = d->rawClipRect;
        for (int r = qMax(0, clip.top()); r <= clip.bottom() && r < H; ++r) {
            const bool redRow = (r & 1) == (gry() & 1);
            // After the seek, raw[c] is relative to the start of row r.
            raw.seek((unsigned long)(uint64_t(r) * uint64_t(W)));
            for (int c = qMax(0, clip.left()); c <= clip.right() && c < W; ++c) {
                if (!isGreen(r, c))
                    continue;
                const unsigned v = raw[c];
                if (redRow) {
                    sr += v;
                    ++nr;
                } else {
                    sb += v;
                    ++nb;
                }
            }
        }
        redRowAvg = nr ? sr / double(nr) : 0;
        blueRowAvg = nb ? sb / double(nb) : 0;
        return std::make_pair(sr + sb, nr + nb);
    };
    double gr = 0, gb = 0;
    const auto total = averages(gr, gb);
    const double totalAvg = total.second ? total.first / double(total.second) : 0;
    // Brings the red-row greens to the overall mean: averages of 1000 and 1200 over equal counts
    // give 1100 and a factor of 1.1. With no signal in the red rows the factor is 1.
    const double factor = gr > 0 ? totalAvg / gr : 1.0;
    qDebug("WB Gains: Red = %f, Blue = %f", double(d->oWbRed) * 4, double(d->oWbBlue) * 4);
    qDebug("Total Average: %f", totalAvg);
    qDebug("Green Red Avg: %f,\tEqualization: %f", gr, factor);
    qDebug("Green Blu Avg: %f,\tEqualization: %f", gb, 1.2);
    // The scaling runs over the whole frame, not just the clip in which the averages were
    // measured.
    for (int r = 0; r < H; ++r) {
        const bool redRow = (r & 1) == (gry() & 1);
        const uint64_t start = uint64_t(r) * uint64_t(W);
        if (start + uint64_t(W) > raw.size())
            break;
        raw.seek((unsigned long)start);
        for (int c = 0; c < W; ++c) {
            if (!isGreen(r, c))
                continue;
            unsigned short& v = raw[c];
            v = (unsigned short)(unsigned(double(v) * (redRow ? factor : 1.2)) & 0xFFFF);
        }
    }
    double gr2 = 0, gb2 = 0;
    // Measured again for the log only; the samples are not changed any more.
    averages(gr2, gb2);
    const double mean = (gr2 + gb2) / 2;
    qDebug("After Compensation:");
    qDebug(" ");
    qDebug("Green Red Avg: %f,\tEqualization: %f", gr2, gr2 > 0 ? mean / gr2 : 0.0);
    qDebug("Green Blu Avg: %f,\tEqualization: %f", gb2, gb2 > 0 ? mean / gb2 : 0.0);
    return true;
}

void CameraReader::rgbHSL(unsigned short R, unsigned short G, unsigned short B, float& h, float& s, float& l) const
{
    // Hue, saturation and lightness all come out in 0..1, so hue is in turns, not degrees.
    const float r = R / 65535.0f, g = G / 65535.0f, b = B / 65535.0f;
    const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    l = (mx + mn) / 2;
    // A grey has no hue, and returning here avoids dividing by a spread of 0.
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const float dd = mx - mn;
    s = l < 0.5f ? dd / (mx + mn) : dd / (2 - mx - mn);
    const float dR = ((mx - r) / 6 + dd / 2) / dd;
    const float dG = ((mx - g) / 6 + dd / 2) / dd;
    const float dB = ((mx - b) / 6 + dd / 2) / dd;
    // Comparing floats exactly is sound here because mx is a copy of one of the three. Pure red
    // gives dB - dG = 0, pure green 1/3, pure blue 2/3.
    if (r == mx)
        h = dB - dG;
    else if (g == mx)
        h = 1.0f / 3 + dR - dB;
    else
        h = 2.0f / 3 + dG - dR;
    // Reds that lean towards blue come out negative and wrap round to just below 1.
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
}

float CameraReader::Hue_2_RGB(float p, float q, float h) const
{
    // Wraps by one turn only, which suffices for the callers' h plus or minus a third when h is in
    // 0..1.
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    // Over one turn the channel climbs from p to q in the first sixth, holds q until a half, falls
    // back to p by two thirds and stays there.
    if (6 * h < 1)
        return p + (q - p) * 6 * h;
    if (2 * h < 1)
        return q;
    if (3 * h < 2)
        return p + (q - p) * (2.0f / 3 - h) * 6;
    return p;
}

void CameraReader::rgbHSL(unsigned short& r, unsigned short& g, unsigned short& b, float h, float s, float l) const
{
    // The reverse of the overload above, told apart by which arguments are references. s and l
    // must lie in 0..1 or the results leave the 16-bit range.
    if (s == 0) {
        r = g = b = (unsigned short)(l * 65535);
        return;
    }
    // q is the highest and p the lowest channel value, with l midway between. For l = 0.5 and s =
    // 1 they are 1 and 0, and hue 0 then gives 65535, 0, 0.
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float p = 2 * l - q;
    // The three channels follow the same curve, a third of a turn apart. The casts cut fractions
    // off, so a round trip can lose a unit.
    r = (unsigned short)(65535 * Hue_2_RGB(p, q, h + 1.0f / 3));
    g = (unsigned short)(65535 * Hue_2_RGB(p, q, h));
    b = (unsigned short)(65535 * Hue_2_RGB(p, q, h - 1.0f / 3));
}
