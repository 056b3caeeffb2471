/*
 * Turns a raw file's colour matrices into ICC profiles and converts between white-balance
 * multipliers and colour temperature. Both directions rest on the same choice: a fixed matrix is
 * taken first, and a blend of two replaces it when both illuminants are known and differ. For a
 * profile, profileMatrix() finds the matrix of the as-shot white, inverts it and adapts it to D50;
 * writeProfile() then stores the result under a name derived from the matrix, so equal matrices
 * share one file. The functions keep no state between calls apart from the lock around writing.
 */
#include "cameras/CameraProfileBuilder.h"
#include "ICCManager/Matrix3.h"
#include "CameraReader/WhiteBalanceCoordinates.h"

#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Utilities/md5.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <lcms2.h>

#include <cmath>
#include <mutex>

namespace {

// The D50 white of the ICC connection space, as XYZ with Y = 1.
const double kD50[3] = {0.9642, 1.0, 0.8249};

// Works in a local array and copies at the end, so `out` may be the same array as `a` or `b`.
void multiply(const double a[9], const double b[9], double out[9])
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    std::copy(r, r + 9, out);
}

// Writes `out` while still reading `v`, so the two must be different arrays.
void apply(const double m[9], const double v[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
}

using matrix3::invert;

// Bradford adaptation from white `from` to white `to`.
bool bradford(const double from[3], const double to[3], double out[9])
{
    static const double kB[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    double inv[9];
    if (!invert(kB, inv))
        return false;
    // The two whites as cone responses; their ratio per cone is the whole adaptation.
    double s[3], d[3];
    apply(kB, from, s);
    apply(kB, to, d);
    double scale[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(s[k]) < 1e-12)
            return false;
        // Index k * 4 walks the diagonal 0, 4, 8 of the row-by-row matrix.
        scale[k * 4] = d[k] / s[k];
    }
    double t[9];
    // Read from right to left: XYZ to cone responses, scaling, then back to XYZ. Another order
    // would scale the wrong axes.
    multiply(scale, kB, t);
    multiply(inv, t, out);
    return true;
}

} // namespace

// The 0 for codes without a temperature is relied on by weightAt(), which then refuses to blend,
// and by fixedMatrix(), which then ranks the matrix last.
double CameraProfileBuilder::illuminantTemperature(int code)
{
    switch (code) {
    case 1: case 4: case 9: return 5500;
    case 2: case 14: return 4150;
    case 3: return 2850;
    case 10: return 6500;
    case 11: return 7500;
    case 12: return 6430;
    case 13: return 5000;
    case 15: return 3450;
    case 17: return 2856;
    case 18: return 4874;
    case 19: return 6774;
    case 20: return 5503;
    case 21: return 6504;
    case 22: return 7504;
    case 23: return 5003;
    case 24: return 3200;
    default: return 0;
    }
}

namespace {

// The weight of the first matrix at a colour temperature (inverse temperature between the
// two illuminants, limited to 0..1); false when the two matrices cannot be blended.
bool weightAt(const CameraProfileBuilder::Input& in, double temperature, double& w)
{
    const double t1 = CameraProfileBuilder::illuminantTemperature(in.illuminant1);
    const double t2 = CameraProfileBuilder::illuminantTemperature(in.illuminant2);
    // Equal temperatures would make the divisor below zero, and blend() reads nine values from
    // both matrices, so a true result here is its precondition.
    if (in.colorMatrix1.size() != 9 || in.colorMatrix2.size() != 9 || !(t1 > 0) || !(t2 > 0) || t1 == t2)
        return false;
    // With illuminants 17 (2856 K) and 21 (6504 K), a white of 5000 K gives (0.0002000 -
    // 0.0001538) / (0.0003501 - 0.0001538), about 0.235 of the first matrix.
    w = (1.0 / temperature - 1.0 / t2) / (1.0 / t1 - 1.0 / t2);
    w = std::min(1.0, std::max(0.0, w));
    return true;
}

void blend(const CameraProfileBuilder::Input& in, double w, double out[9])
{
    for (int k = 0; k < 9; ++k)
        out[k] = w * in.colorMatrix1[k] + (1.0 - w) * in.colorMatrix2[k];
}

// The correlated colour temperature of an XYZ white: Robertson's isotemperature lines, and
// McCamy's approximation for whites beyond them; 0 when there is no white.
double temperatureOf(const double xyz[3])
{
    const double sum = xyz[0] + xyz[1] + xyz[2];
    // Written as a negated comparison so that a NaN sum is refused too.
    if (!(sum > 1e-12))
        return 0;
    cmsCIExyY white = {xyz[0] / sum, xyz[1] / sum, 1.0};
    const double t = Robertson(&white);
    if (t > 0)
        return t;
    // McCamy's formula divides by this difference.
    if (std::fabs(0.1858 - white.y) < 1e-9)
        return 0;
    // For the D65 white (0.3127, 0.3290), n is about 0.1348 and the cubic gives about 6505 K.
    const double n = (white.x - 0.3320) / (0.1858 - white.y);
    const double mccamy = ((449.0 * n + 3525.0) * n + 6823.3) * n + 5520.33;
    // Far from the white curve the cubic can turn negative or huge; the limits keep the result
    // positive, as weightAt() takes its reciprocal.
    return std::min(100000.0, std::max(1000.0, mccamy));
}

// Picks one stored matrix without blending: the fallback whenever no weight can be found.
bool fixedMatrix(const CameraProfileBuilder::Input& in, double out[9])
{
    const QVector<double>* chosen = nullptr;
    const bool has1 = in.colorMatrix1.size() == 9, has2 = in.colorMatrix2.size() == 9;
    if (has1 && has2) {
        // An unknown illuminant counts as far from D65.
        const double t1 = CameraProfileBuilder::illuminantTemperature(in.illuminant1);
        const double t2 = CameraProfileBuilder::illuminantTemperature(in.illuminant2);
        // Distance in mireds (a million over the temperature). Illuminant 17 lies about 196 from
        // D65 and illuminant 21 lies at 0, so that pair yields the second matrix.
        const double d1 = t1 > 0 ? std::fabs(1e6 / t1 - 1e6 / 6504.0) : 1e9;
        const double d2 = t2 > 0 ? std::fabs(1e6 / t2 - 1e6 / 6504.0) : 1e9;
        // The strict comparison leaves a tie, two unknown illuminants included, with the first
        // matrix.
        chosen = d2 < d1 ? &in.colorMatrix2 : &in.colorMatrix1;
    } else if (has1) {
        chosen = &in.colorMatrix1;
    } else if (has2) {
        chosen = &in.colorMatrix2;
    } else {
        return false;
    }
    std::copy(chosen->constBegin(), chosen->constEnd(), out);
    return true;
}

} // namespace

bool CameraProfileBuilder::matrixForNeutral(const Input& in, const double neutral[3], double xyzToCamera[9])
{
    // Filled in first, so that the early returns of true below leave a usable matrix in the
    // output.
    if (!fixedMatrix(in, xyzToCamera))
        return false;
    double w;
    // Asks only whether the matrices can be blended; 5000 is an arbitrary positive temperature and
    // the weight it gives is not used.
    if (!weightAt(in, 5000, w))
        return true;
    // The weight whose matrix takes the neutral to a white of that same weight: the weight
    // the white asks for falls as the weight grows, so halving the interval finds it.
    auto asked = [&](double weight, double& out) {
        double m[9], inv[9], xyz[3];
        blend(in, weight, m);
        if (!invert(m, inv))
            return false;
        apply(inv, neutral, xyz);
        const double t = temperatureOf(xyz);
        return t > 0 && weightAt(in, t, out);
    };
    double lo = 0, hi = 1, a;
    if (!asked(lo, a))
        return true;
    // At weight 0 the white asks for no more than 0: it lies at or beyond the second illuminant,
    // and the second matrix is used alone.
    if (a <= lo) {
        hi = lo;
    } else if (asked(hi, a) && a >= hi) {
        // The opposite end: the full first matrix still asks for weight 1.
        lo = hi;
    } else {
        // Forty halvings narrow the interval to about 1e-12. When a blend cannot be inverted or
        // yields no temperature, the search stops and the middle reached so far is used.
        for (int round = 0; round < 40; ++round) {
            const double w = 0.5 * (lo + hi);
            if (!asked(w, a))
                break;
            (a > w ? lo : hi) = w;
        }
    }
    // In the two end cases lo equals hi, so their mean is exactly 0 or 1.
    blend(in, 0.5 * (lo + hi), xyzToCamera);
    return true;
}

bool CameraProfileBuilder::neutralForWhite(const Input& in, double x, double y, double neutral[3])
{
    if (!(y > 1e-6))
        return false;
    // Chromaticity to XYZ at Y = 1: (0.3457, 0.3585) becomes about (0.964, 1, 0.825). A y near
    // zero was refused above because of this division.
    const double xyz[3] = {x / y, 1.0, (1.0 - x - y) / y};
    double m[9];
    if (!fixedMatrix(in, m))
        return false;
    double w;
    const double t = temperatureOf(xyz);
    // Here the temperature is known from the start, so one weight suffices and no search is
    // needed. Without a weight the fixed matrix stays.
    if (t > 0 && weightAt(in, t, w))
        blend(in, w, m);
    apply(m, xyz, neutral);
    // All three must be positive: green divides the others here, and multipliersForTemperature()
    // divides by red and blue.
    if (!(neutral[1] > 1e-9) || !(neutral[0] > 1e-9) || !(neutral[2] > 1e-9))
        return false;
    // Green is set to 1 last, since both divisions need its old value.
    neutral[0] /= neutral[1];
    neutral[2] /= neutral[1];
    neutral[1] = 1;
    return true;
}

// The result takes decoded (1, 1, 1), the white after the gains, to D50.
bool CameraProfileBuilder::profileMatrix(const Input& in, double matrix[9])
{
    for (int k = 0; k < 3; ++k)
        if (!(in.gains[k] > 0) || !std::isfinite(in.gains[k]))
            return false;
    // The gains make the as-shot white neutral.
    const double neutral[3] = {1.0 / in.gains[0], 1.0 / in.gains[1], 1.0 / in.gains[2]};
    double xyzToCamera[9], cameraToXyz[9];
    if (!matrixForNeutral(in, neutral, xyzToCamera))
        return false;
    if (!invert(xyzToCamera, cameraToXyz))
        return false;
    // Undo the decoder's gains: decoded value = camera value x gain.
    for (int k = 0; k < 3; ++k) {
        if (!(in.gains[k] > 0) || !std::isfinite(in.gains[k]))
            return false;
        // Column k is what channel k is multiplied by. With a gain of 2, camera value 0.5 is
        // decoded as 1, and halving the column gives the same XYZ as before.
        for (int r = 0; r < 3; ++r)
            cameraToXyz[r * 3 + k] /= in.gains[k];
    }
    const double one[3] = {1, 1, 1};
    double white[3];
    apply(cameraToXyz, one, white);
    if (!(white[1] > 1e-9) || !(white[0] > 0) || !(white[2] > 0))
        return false;
    // The divisor is read once: white[1] itself changes in the loop.
    const double luminance = white[1];
    // Scales the matrix so that decoded white has Y = 1, the level of kD50; Bradford is then left
    // with the colour of the white alone.
    for (double& v : cameraToXyz)
        v /= luminance;
    for (double& v : white)
        v /= luminance;
    double adapt[9];
    if (!bradford(white, kD50, adapt))
        return false;
    multiply(adapt, cameraToXyz, matrix);
    for (int k = 0; k < 9; ++k)
        if (!std::isfinite(matrix[k]))
            return false;
    return true;
}

QByteArray CameraProfileBuilder::profileBytes(const double m[9])
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    if (!p)
        return QByteArray();
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigInputClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigXYZData);
    cmsSetHeaderRenderingIntent(p, INTENT_RELATIVE_COLORIMETRIC);
    cmsCIEXYZ colorants[3];
    // A colorant is the XYZ of one channel at full value, hence a column of the row-by-row matrix.
    for (int k = 0; k < 3; ++k)
        colorants[k] = {m[k], m[3 + k], m[6 + k]};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    const QByteArray name = QByteArray("Camera matrix ") + CameraProfileBuilder::matrixKey(m).left(8).toLatin1();
    cmsMLUsetASCII(description, "en", "US", name.constData());
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    // The chain stops at the first failure, and red's curve must be written before green and blue
    // can link to it.
    bool ok = linear && description && copyright && cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
              cmsWriteTag(p, cmsSigRedColorantTag, &colorants[0]) &&
              cmsWriteTag(p, cmsSigGreenColorantTag, &colorants[1]) &&
              cmsWriteTag(p, cmsSigBlueColorantTag, &colorants[2]) && cmsWriteTag(p, cmsSigRedTRCTag, linear) &&
              cmsLinkTag(p, cmsSigGreenTRCTag, cmsSigRedTRCTag) && cmsLinkTag(p, cmsSigBlueTRCTag, cmsSigRedTRCTag) &&
              cmsWriteTag(p, cmsSigProfileDescriptionTag, description) &&
              cmsWriteTag(p, cmsSigCopyrightTag, copyright);
    QByteArray bytes;
    cmsUInt32Number size = 0;
    // The first call, without a buffer, reports the size; the second writes the profile. If either
    // fails, the returned array is empty.
    if (ok && cmsSaveProfileToMem(p, nullptr, &size) && size > 0) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(p, bytes.data(), &size))
            bytes.clear();
    }
    // lcms2 keeps its own copies of written tags, so these objects are still ours to free, on the
    // failure path as well.
    if (linear)
        cmsFreeToneCurve(linear);
    if (description)
        cmsMLUfree(description);
    if (copyright)
        cmsMLUfree(copyright);
    cmsCloseProfile(p);
    return bytes;
}

// Rounds to nine significant digits, so matrices that differ only beyond them share one key and
// one file. Changing the digits or the separator renames every profile and leaves the cached ones
// unused.
QString CameraProfileBuilder::matrixKey(const double m[9])
{
    QByteArray text;
    for (int k = 0; k < 9; ++k)
        text += QByteArray::number(m[k], 'g', 9) + ' ';
    md5_state_t state;
    md5_byte_t digest[16];
    md5_init(&state);
    md5_append(&state, reinterpret_cast<const md5_byte_t*>(text.constData()), text.size());
    md5_finish(&state, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 16).toHex());
}

QString CameraProfileBuilder::writeProfile(const double m[9], const QString& folder)
{
    // One writer at a time in this process; the rename keeps other processes from seeing a
    // half-written file.
    static std::mutex lock;
    // Held over both the check and the write, so a second thread wanting the same matrix waits and
    // then finds the file.
    std::lock_guard<std::mutex> hold(lock);
    const QString path = QDir(folder).filePath(matrixKey(m) + QStringLiteral(".icc"));
    // An ICC header alone takes 128 bytes, so a file no larger than that is written anew.
    if (QFileInfo(path).isFile() && QFileInfo(path).size() > 128)
        return path;
    if (!QDir().mkpath(folder))
        return QString();
    const QByteArray bytes = profileBytes(m);
    if (bytes.isEmpty())
        return QString();
    QSaveFile file(path);
    // Data reach the final name at commit(); on an earlier return QSaveFile drops its temporary
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QString();
    return path;
}

QString CameraProfileBuilder::profileFolder()
{
    QString base = globals ? QString(globals->cacheFolder) : QString();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base + QStringLiteral("/CameraProfiles");
}

int CameraProfileBuilder::presetTemperature(int mode)
{
    static const int kTemperatures[6] = {3000, 4200, 5200, 6000, 7000, 5400};
    return mode >= 0 && mode < 6 ? kTemperatures[mode] : 0;
}

bool CameraProfileBuilder::multipliersForTemperature(const Input& input, int kelvin, int tint, float& r, float& g,
                                                     float& b)
{
    if (kelvin <= 0)
        return false;
    double x = 0, y = 0, neutral[3];
    DNG::get_xy_coord(double(kelvin), double(tint), x, y);
    if (!neutralForWhite(input, x, y, neutral))
        return false;
    // A multiplier is the reciprocal of the neutral, scaled to green 0.25: a red neutral of 0.5
    // gives 0.25 / 0.5 = 0.5.
    r = float(0.25 * neutral[1] / neutral[0]);
    g = 0.25f;
    b = float(0.25 * neutral[1] / neutral[2]);
    return true;
}

bool CameraProfileBuilder::temperatureOfMultipliers(const Input& input, float r, float g, float b, double& kelvin,
                                                    double& tint)
{
    if (!(r > 0) || !(g > 0) || !(b > 0))
        return false;
    // Dividing by green makes the common scale irrelevant: 0.5, 0.25 gives the same red neutral
    // 0.5 as 2, 1.
    const double neutral[3] = {double(g) / double(r), 1.0, double(g) / double(b)};
    double toCamera[9], toXyz[9];
    if (!matrixForNeutral(input, neutral, toCamera) || !matrix3::invert(toCamera, toXyz))
        return false;
    double xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = toXyz[i * 3] * neutral[0] + toXyz[i * 3 + 1] * neutral[1] + toXyz[i * 3 + 2] * neutral[2];
    const double sum = xyz[0] + xyz[1] + xyz[2];
    if (!(sum > 0))
        return false;
    DNG::getTemp(xyz[0] / sum, xyz[1] / sum, kelvin, tint);
    return true;
}

// `input` is taken by value, so replacing its gains leaves the caller's copy alone.
QString CameraProfileBuilder::profileForMultipliers(Input input, const float* whitebal)
{
    input.gains[0] = whitebal[0];
    input.gains[1] = whitebal[1];
    // Blue is at index 3, after the two greens; the second green is not used.
    input.gains[2] = whitebal[3];
    double matrix[9];
    return profileMatrix(input, matrix) ? writeProfile(matrix, profileFolder()) : QString();
}
