/*
 * Converts XYZ colours to CIECAM02 lightness, chroma and hue and back, for a given white point and
 * surround. Each exported function first turns the white, background and adapting luminance into a
 * Viewing record; the two forward ones pass it to the same helper, and the inverse undoes that
 * helper's steps in reverse order. A round trip needs the same viewing arguments both ways. No
 * state is kept between calls.
 */
#include "ICCManager/Ciecam02.h"

#include <cmath>

namespace {
const double kCat02[3][3] = {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0.0030, 0.0136, 0.9834}};
const double kCat02Inv[3][3] = {{1.096124, -0.278869, 0.182745}, {0.454369, 0.473533, 0.072098}, {-0.009628, -0.005698, 1.015326}};
// The Hunt-Pointer-Estevez matrix multiplied by the inverse of kCat02, which takes adapted CAT02
// values to cone space in one step.
const double kHpeCat02Inv[3][3] = {{0.7409792, 0.218025, 0.0410058}, {0.2853532, 0.6242014, 0.0904454}, {-0.009628, -0.005698, 1.015326}};
const double kHpeInv[3][3] = {{1.9102, -1.11212, 0.20191}, {0.37095, 0.62905, -0.00001}, {0, 0, 1}};
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// The two arrays must differ, because out[0] is written before in[0] is read for the next row.
void mul(const double m[3][3], const double in[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
}

struct Viewing {
    double D, FL, n, Nbb, Ncb, z, DR, DG, DB, Aw;
};

// Compresses a cone value towards a limit of 400.1; zero gives 0.1. A negative v is outside its
// range, as pow yields NaN for a negative base with this exponent.
double response(double FL, double v)
{
    const double t = std::pow(FL * v / 100.0, 0.42);
    return 400.0 * t / (t + 27.13) + 0.1;
}

Viewing viewing(double Xw, double Yw, double Zw, double Yb, double La, double F)
{
    Viewing vc;
    vc.D = F * (1.0 - std::exp((-La - 42.0) / 92.0) / 3.6);
    const double k = 1.0 / (5.0 * La + 1.0);
    const double k4 = k * k * k * k;
    vc.FL = 0.2 * k4 * (5.0 * La) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * La);
    // With Yb 20 and Yw 100, n is 0.2, Nbb and Ncb come to about 1.0003 and z to about 1.927.
    vc.n = Yb / Yw;
    vc.Nbb = vc.Ncb = 0.725 * std::pow(1.0 / vc.n, 0.2);
    vc.z = 1.48 + std::sqrt(vc.n);
    const double w[3] = {Xw, Yw, Zw};
    double rgbW[3];
    mul(kCat02, w, rgbW);
    // With D at 1 these gains bring all three channels of the white to Yw; with D at 0 they are 1
    // and nothing is adapted.
    vc.DR = Yw * vc.D / rgbW[0] + 1.0 - vc.D;
    vc.DG = Yw * vc.D / rgbW[1] + 1.0 - vc.D;
    vc.DB = Yw * vc.D / rgbW[2] + 1.0 - vc.D;
    const double adapted[3] = {vc.DR * rgbW[0], vc.DG * rgbW[1], vc.DB * rgbW[2]};
    double cone[3];
    mul(kHpeCat02Inv, adapted, cone);
    const double ra = response(vc.FL, cone[0]), ga = response(vc.FL, cone[1]), ba = response(vc.FL, cone[2]);
    vc.Aw = (2.0 * ra + ga + ba / 20.0 - 0.305) * vc.Nbb;
    return vc;
}

void forward(double X, double Y, double Z, const Viewing& vc, double c, double Nc, double& J, double& C, double& h)
{
    const double xyz[3] = {X, Y, Z};
    double rgb[3];
    mul(kCat02, xyz, rgb);
    const double adapted[3] = {vc.DR * rgb[0], vc.DG * rgb[1], vc.DB * rgb[2]};
    double cone[3];
    mul(kHpeCat02Inv, adapted, cone);
    const double ra = response(vc.FL, cone[0]), ga = response(vc.FL, cone[1]), ba = response(vc.FL, cone[2]);
    const double a = ra - 12.0 * ga / 11.0 + ba / 11.0;
    const double b = (ra + ga - 2.0 * ba) / 9.0;
    h = std::atan2(b, a) * kRadToDeg;
    if (h < 0.0)
        h += 360.0;
    // The 0.305 cancels the 0.1 offsets added by response (0.2 + 0.1 + 0.005), so black has A = 0.
    // The white itself has A = Aw and therefore J = 100.
    const double A = (2.0 * ra + ga + ba / 20.0 - 0.305) * vc.Nbb;
    J = 100.0 * std::pow(A / vc.Aw, c * vc.z);
    const double t = std::sqrt(a * a + b * b) * (12500.0 / 13.0) * Nc * vc.Ncb * (std::cos(h * kPi / 180.0 + 2.0) + 3.8) /
                     (ra + ga + 1.05 * ba);
    C = std::pow(t, 0.9) * std::sqrt(J / 100.0) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
}
} // namespace

extern "C" void xyz2jch_ciecam02(double* J, double* C, double* h, double X, double Y, double Z, double Xw, double Yw,
                                 double Zw, double Yb, double La, double F, double c, double Nc)
{
    const Viewing vc = viewing(Xw, Yw, Zw, Yb, La, F);
    forward(X, Y, Z, vc, c, Nc, *J, *C, *h);
}

extern "C" void xyz2jchqms_ciecam02(double* J, double* C, double* h, double* Q, double* M, double* s, double X,
                                    double Y, double Z, double Xw, double Yw, double Zw, double Yb, double La, double F,
                                    double c, double Nc)
{
    const Viewing vc = viewing(Xw, Yw, Zw, Yb, La, F);
    // Results go to locals first, since Q, M and s need J and C even when the caller passes null
    // for those.
    double j, cc, hh;
    forward(X, Y, Z, vc, c, Nc, j, cc, hh);
    if (J)
        *J = j;
    if (C)
        *C = cc;
    if (h)
        *h = hh;
    const double fl4 = std::pow(vc.FL, 0.25);
    const double q = (4.0 / c) * std::sqrt(j / 100.0) * (vc.Aw + 4.0) * fl4;
    const double m = cc * fl4;
    if (Q)
        *Q = q;
    if (M)
        *M = m;
    if (s)
        *s = 100.0 * std::sqrt(m / q);
}

extern "C" void jch2xyz_ciecam02(double* X, double* Y, double* Z, double J, double C, double h, double Xw, double Yw,
                                 double Zw, double Yb, double La, double F, double c, double Nc)
{
    const Viewing vc = viewing(Xw, Yw, Zw, Yb, La, F);
    const double hr = h * kPi / 180.0;
    // Solves the chroma formula of forward for t; J has to be above zero because its root is a
    // divisor.
    const double t = std::pow(C / (std::sqrt(J / 100.0) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73)), 1.0 / 0.9);
    const double A = vc.Aw * std::pow(J / 100.0, 1.0 / (c * vc.z));
    const double p2 = A / vc.Nbb + 0.305;
    const double q = 3.05 * 0.32787 * p2;
    const double e = (12500.0 / 13.0) * Nc * vc.Ncb * (std::cos(hr + 2.0) + 3.8);
    const double sh = std::sin(hr), ch = std::cos(hr);
    double a = 0.0, b = 0.0;
    if (t != 0.0) {
        // Finds a and b from t along the hue direction. Dividing by the larger of sine and cosine
        // keeps that divisor at about 0.707 or more in size: hue 0 takes the cosine branch, hue 90
        // the sine branch.
        if (std::fabs(sh) >= std::fabs(ch)) {
            b = q / (e / (t * sh) + 0.4782705 * ch / sh + 4.695659);
            a = b * ch / sh;
        } else {
            a = q / (e / (t * ch) + 0.4782705 + 4.695659 * sh / ch);
            b = a * sh / ch;
        }
    }
    const double resp[3] = {0.32787 * p2 + 0.32145 * a + 0.20527 * b, 0.32787 * p2 - 0.63507 * a - 0.18603 * b,
                            0.32787 * p2 - 0.15681 * a - 4.49038 * b};
    double cone[3];
    for (int i = 0; i < 3; ++i) {
        // Inverse of response: the offset comes off first, and the absolute value keeps the base
        // of pow from being negative when a response lies below 0.1.
        const double u = std::fabs(resp[i] - 0.1);
        cone[i] = (100.0 / vc.FL) * std::pow(27.13 * u / (400.0 - u), 1.0 / 0.42);
    }
    double xyzP[3], rgb[3];
    mul(kHpeInv, cone, xyzP);
    mul(kCat02, xyzP, rgb);
    rgb[0] /= vc.DR;
    rgb[1] /= vc.DG;
    rgb[2] /= vc.DB;
    double out[3];
    mul(kCat02Inv, rgb, out);
    *X = out[0];
    *Y = out[1];
    *Z = out[2];
}
