// White points described by correlated colour temperature and tint (the signed distance from
// the daylight locus in CIE 1960 u, v).

#include <cmath>

#include "ICCManager/ICCManager.h"

namespace {
// One line of constant temperature: its place in mired (a million divided by kelvin, so 100 means
// 10000 K and 0 is infinitely hot), a point (u, v) on it and its slope `t`.
struct IsoTemp {
    double mired, u, v, t;
};
// Robertson's isotemperature lines.
const IsoTemp isotempdata[31] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};

void toUV(double x, double y, double& u, double& v)
{
    const double d = 6.0 * y - x + 1.5;
    u = 2.0 * x / d;
    v = 3.0 * y / d;
}

// `T` is in kelvin and must not be 0. At 6500 it gives about x 0.3128, y 0.3292.
void daylightLocus(double T, double& x, double& y)
{
    x = 0.244063 + 0.09911e3 / T + 2.9678e6 / (T * T) - 4.607e9 / (T * T * T);
    y = -3.0 * x * x + 2.87 * x - 0.275;
}

int tintAt(double x, double y, int temperature)
{
    double lx, ly, lu, lv, u, v;
    daylightLocus(double(temperature), lx, ly);
    toUV(lx, ly, lu, lv);
    toUV(x, y, u, v);
    const double d = std::sqrt((u - lu) * (u - lu) + (v - lv) * (v - lv));
    // Positive on or above the locus in v, negative below it.
    const double signedD = lv > v ? -d : d;
    return int(std::trunc(signedD / 0.02 * 100.0));
}
} // namespace

// Measures the signed distance to each line in turn; a change of sign means the point lies between
// that line and the one before. Returns -1 when no pair encloses it.
double Robertson(cmsCIExyY* white)
{
    double u, v;
    toUV(white->x, white->y, u, v);
    double prev = 0.0;
    for (int i = 0; i < 31; ++i) {
        const IsoTemp& l = isotempdata[i];
        const double d = ((v - l.v) - l.t * (u - l.u)) / std::sqrt(1.0 + l.t * l.t);
        if (i >= 1 && prev / d < 0.0) {
            const double m0 = isotempdata[i - 1].mired, m1 = l.mired;
            const double mired = m0 + (m1 - m0) * prev / (prev - d);
            return mired > 0.0 ? 1.0e6 / mired : -1.0;
        }
        prev = d;
    }
    return -1.0;
}

// A closed formula on the slope from a fixed point in x, y, with no table search; x 0.3127, y
// 0.3291 gives about 6500.
int tempFromWhitePoint(cmsCIExyY* white)
{
    const double n = (white->x - 0.3366) / (white->y - 0.1735);
    const double T = -949.86315 + 6253.80338 * std::exp(-n / 0.92159) + 28.70599 * std::exp(-n / 0.20039) +
                     0.00004 * std::exp(-n / 0.07125);
    return int(std::trunc(T));
}

void ICCManager::identifyTint(cmsCIExyY& white, int& temperature, int& tint)
{
    tint = tintAt(white.x, white.y, temperature);
}

// Tries known whites first and Robertson() after that. Both outputs keep their old values if
// `white` is null or no temperature is found.
void ICCManager::identifyWhitePoint(cmsCIEXYZ* white, int& temperature, int& tint)
{
    if (!white)
        return;
    cmsCIExyY xyY;
    cmsXYZ2xyY(&xyY, white);
    struct Named {
        double x, y;
        int temperature;
    };
    // Three fixed whites, then 110 daylight ones from 4000 K to 14900 K.
    Named named[113] = {{0.4476, 0.4074, 2856}, {0.3101, 0.3162, 6770}, {0.3127, 0.3291, 6500}};
    for (int i = 0; i < 110; ++i) {
        const int T = 4000 + 100 * i;
        cmsCIExyY wp{0, 0, 1};
        cmsWhitePointFromTemp(&wp, double(T));
        named[3 + i] = {wp.x, wp.y, T};
    }
    for (const Named& n : named) {
        const double dx = xyY.x - n.x, dy = xyY.y - n.y;
        // A squared distance, so the radius is about 0.0022. The first entry within it wins, not
        // the nearest, which makes the table's order matter.
        if (dx * dx + dy * dy <= 0.000005) {
            temperature = n.temperature;
            tint = tintAt(xyY.x, xyY.y, temperature);
            return;
        }
    }
    const double T = Robertson(&xyY);
    if (T > 0.0) {
        temperature = int(std::trunc(T));
        tint = tintAt(xyY.x, xyY.y, temperature);
    }
}
