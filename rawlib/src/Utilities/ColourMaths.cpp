// Colour maths of the raw library. The matrix is the sRGB primaries adapted to a D50 white, each
// entry a multiple of 1/65536; its row sums are the fixed Lab white.

#include "Utilities/ColourMaths.h"

#include <cmath>
#include <utility>

namespace {
const double kM[3][3] = {
    {28578 / 65536.0, 25241 / 65536.0, 9376 / 65536.0},
    {14581 / 65536.0, 46981 / 65536.0, 3972 / 65536.0},
    {912 / 65536.0, 6362 / 65536.0, 46799 / 65536.0},
};
const double kInv[3][3] = {
    {3.134112153323845, -1.6173924595518705, -0.4906334045647202},
    {-0.9787872961391831, 1.9162795864266207, 0.03345471423138195},
    {0.07198304438569492, -0.22898585024754492, 1.405385131584499},
};
const double kXn = 63195 / 65536.0;
const double kYn = 65534 / 65536.0;
const double kZn = 54073 / 65536.0;
const double kEpsilon = 216.0 / 24389.0;
const double kKappa = 24389.0 / 27.0;

// Odd-symmetric application of a transfer defined for v >= 0.
template <typename F>
double odd(double v, F f)
{
    return v < 0 ? -f(-v) : f(v);
}

double labF(double t)
{
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116;
}

unsigned char saturate(double t)
{
    const double truncated = std::trunc(t);
    if (!(truncated >= 0))
        return 0;
    if (truncated > 255)
        return 255;
    return static_cast<unsigned char>(truncated);
}

double hue(double r, double g, double b, double max, double d)
{
    double h;
    if (r == max)
        h = (g - b) / d;
    else if (g == max)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h *= 60;
    if (h < 0)
        h += 360;
    if (h >= 360)
        h -= 360;
    return h;
}
} // namespace

unsigned short quick_select(unsigned short* a, int count)
{
    int low = 0, high = count - 1;
    const int median = (low + high) / 2;
    for (;;) {
        if (high <= low)
            return a[median];
        if (high == low + 1) {
            if (a[low] > a[high])
                std::swap(a[low], a[high]);
            return a[median];
        }
        const int middle = (low + high) / 2;
        if (a[middle] > a[high])
            std::swap(a[middle], a[high]);
        if (a[low] > a[high])
            std::swap(a[low], a[high]);
        if (a[middle] > a[low])
            std::swap(a[middle], a[low]);
        std::swap(a[middle], a[low + 1]);
        int ll = low + 1, hh = high;
        for (;;) {
            do
                ++ll;
            while (a[low] > a[ll]);
            do
                --hh;
            while (a[hh] > a[low]);
            if (hh < ll)
                break;
            std::swap(a[ll], a[hh]);
        }
        std::swap(a[low], a[hh]);
        if (hh <= median)
            low = ll;
        if (hh >= median)
            high = hh - 1;
    }
}

void calcXYFromTemp(int kelvin, double& x, double& y)
{
    const double t = kelvin == 0 ? 1.0 : double(kelvin);
    x = 0.244063 + 0.09911 * (1e3 / t) + 2.9678 * (1e6 / (t * t)) - 4.607 * (1e9 / (t * t * t));
    y = -3 * x * x + 2.87 * x - 0.275;
}

void calcUVFromTemp(int kelvin, double& u, double& v)
{
    double x, y;
    calcXYFromTemp(kelvin, x, y);
    double d = 6 * y - x + 1.5;
    if (d == 0)
        d = 1;
    u = 2 * x / d;
    v = 3 * y / d;
}

void RGBtoHSV(double r, double g, double b, double* h, double* s, double* v)
{
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    *v = max;
    if (max == 0) {
        *s = 0;
        *h = 0;
        return;
    }
    const double d = max - min;
    *s = d / max;
    *h = d == 0 ? 0 : hue(r, g, b, max, d);
}

void HSVtoRGB(double* r, double* g, double* b, double h, double s, double v)
{
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    const int i = int(std::floor(h / 60));
    const double f = h / 60 - i;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: *r = v, *g = t, *b = p; break;
    case 1: *r = q, *g = v, *b = p; break;
    case 2: *r = p, *g = v, *b = t; break;
    case 3: *r = p, *g = q, *b = v; break;
    case 4: *r = t, *g = p, *b = v; break;
    default: *r = v, *g = p, *b = q; break;
    }
}

void RGBtoHSL(double r, double g, double b, double* h, double* s, double* l)
{
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    const double light = (max + min) / 2;
    double hh = 0, ss = 0;
    if (max != min) {
        const double d = max - min;
        hh = hue(r, g, b, max, d);
        ss = light <= 0.5 ? d / (max + min) : d / (2 - max - min);
    }
    if (h)
        *h = hh;
    if (s)
        *s = ss;
    if (l)
        *l = light;
}

void HSLtoRGB(double* r, double* g, double* b, double h, double s, double l)
{
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    const double k = h / 360;
    auto channel = [&](double t) {
        if (t < 1.0 / 6)
            return m1 + (m2 - m1) * 6 * t;
        if (t < 0.5)
            return m2;
        if (t < 2.0 / 3)
            return m1 + (m2 - m1) * (2.0 / 3 - t) * 6;
        return m1;
    };
    double tr = k + 1.0 / 3;
    if (tr > 1)
        tr -= 1;
    double tb = k - 1.0 / 3;
    if (tb < 0)
        tb += 1;
    if (r)
        *r = channel(tr);
    if (g)
        *g = channel(k);
    if (b)
        *b = channel(tb);
}

double DtoY(double v)
{
    return odd(v, [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); });
}

double YtoD(double v)
{
    return odd(v, [](double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; });
}

double YtoL(double v)
{
    return odd(v, [](double x) { return (x <= kEpsilon ? x * 24389 / 27 : 116 * std::cbrt(x) - 16) * 0.01; });
}

double LtoY(double v)
{
    return odd(v, [](double x) {
        const double a = 100 * x;
        return a <= 8 ? a * 27 / 24389 : (((48 + a) * a + 768) * a + 4096) / 1560896;
    });
}

double DtoL(double v) { return YtoL(DtoY(v)); }
double LtoD(double v) { return YtoD(LtoY(v)); }

void RGBDtoRGBY(double r, double g, double b, double& R, double& G, double& B)
{
    R = DtoY(r), G = DtoY(g), B = DtoY(b);
}

void RGBDtoRGBL(double r, double g, double b, double& R, double& G, double& B)
{
    R = DtoL(r), G = DtoL(g), B = DtoL(b);
}

void RGBLtoRGBY(double r, double g, double b, double& R, double& G, double& B)
{
    R = LtoY(r), G = LtoY(g), B = LtoY(b);
}

void RGBYtoRGBL(double r, double g, double b, double& R, double& G, double& B)
{
    R = YtoL(r), G = YtoL(g), B = YtoL(b);
}

double RGBYGetY(double r, double g, double b)
{
    return kM[1][0] * r + kM[1][1] * g + kM[1][2] * b;
}

double RGBLGetY(double r, double g, double b)
{
    return RGBYGetY(LtoY(r), LtoY(g), LtoY(b));
}

double RGBLGetL(double r, double g, double b)
{
    return YtoL(RGBLGetY(r, g, b));
}

double RGBYGetC(double r, double g, double b)
{
    if (r == g && g == b)
        return 0;
    double L, A, B;
    RGBYtoLab(r, g, b, L, A, B);
    return std::sqrt(A * A + B * B);
}

double RGBLGetC(double r, double g, double b)
{
    return RGBYGetC(LtoY(r), LtoY(g), LtoY(b));
}

void RGBYtoXYZ(double r, double g, double b, double& X, double& Y, double& Z)
{
    X = kM[0][0] * r + kM[0][1] * g + kM[0][2] * b;
    Y = kM[1][0] * r + kM[1][1] * g + kM[1][2] * b;
    Z = kM[2][0] * r + kM[2][1] * g + kM[2][2] * b;
}

void XYZtoRGBY(double X, double Y, double Z, double& r, double& g, double& b)
{
    r = kInv[0][0] * X + kInv[0][1] * Y + kInv[0][2] * Z;
    g = kInv[1][0] * X + kInv[1][1] * Y + kInv[1][2] * Z;
    b = kInv[2][0] * X + kInv[2][1] * Y + kInv[2][2] * Z;
}

void XYZtoLab(double X, double Y, double Z, double& L, double& a, double& b, double Xn, double Yn, double Zn)
{
    const double fx = labF(X / Xn), fy = labF(Y / Yn), fz = labF(Z / Zn);
    L = 116 * fy - 16;
    a = 500 * (fx - fy);
    b = 200 * (fy - fz);
}

void LabtoXYZ(double L, double a, double b, double& X, double& Y, double& Z, double Xn, double Yn, double Zn)
{
    const double yr = L > 8 ? std::pow((L + 16) / 116, 3) : L / kKappa;
    const double fy = yr <= kEpsilon ? (kKappa * yr + 16) / 116 : (L + 16) / 116;
    const double fx = a * 0.002 + fy;
    const double fz = fy - b * 0.005;
    const double fx3 = fx * fx * fx, fz3 = fz * fz * fz;
    const double xr = fx3 < kEpsilon ? (116 * fx - 16) / kKappa : fx3;
    const double zr = fz3 < kEpsilon ? (116 * fz - 16) / kKappa : fz3;
    X = xr * Xn;
    Y = yr * Yn;
    Z = zr * Zn;
}

void RGBYtoLab(double r, double g, double b, double& L, double& A, double& B)
{
    double X, Y, Z;
    RGBYtoXYZ(r, g, b, X, Y, Z);
    XYZtoLab(X, Y, Z, L, A, B, kXn, kYn, kZn);
}

void RGBDtoLab(double r, double g, double b, double& L, double& A, double& B)
{
    RGBYtoLab(DtoY(r), DtoY(g), DtoY(b), L, A, B);
}

void LabtoRGBY(double L, double a, double b, double& R, double& G, double& B)
{
    double X, Y, Z;
    LabtoXYZ(L, a, b, X, Y, Z, kXn, kYn, kZn);
    XYZtoRGBY(X, Y, Z, R, G, B);
}

void LabtoRGBL(double L, double a, double b, double& R, double& G, double& B)
{
    LabtoRGBY(L, a, b, R, G, B);
    R = YtoL(R), G = YtoL(G), B = YtoL(B);
}

void EncodeLab(double L, double a, double b, unsigned char& Lbyte, unsigned char& abyte, unsigned char& bbyte,
               bool percent)
{
    const double S = percent ? 100 : 255;
    Lbyte = saturate(L / S * 255.9999);
    abyte = saturate((a + 128) / 255 * 255.9999);
    bbyte = saturate((b + 128) / 255 * 255.9999);
}

void DecodeLab(unsigned char Lbyte, unsigned char abyte, unsigned char bbyte, double& L, double& a, double& b,
               bool percent)
{
    const double S = percent ? 100 : 255;
    L = Lbyte / 255.0 * S;
    a = abyte / 255.0 * 255 - 128;
    b = bbyte / 255.0 * 255 - 128;
}

unsigned char CastReal64toFF(double v)
{
    return saturate(v * 255.9999);
}

double CastFFtoReal64(unsigned char byte)
{
    return byte / 255.0;
}
