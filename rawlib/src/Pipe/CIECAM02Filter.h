#pragma once
// A colour appearance model after CIECAM02 with fixed viewing conditions (LA 4 cd/m2, Yb 20,
// D65 white, average surround): linear sRGB-primaries RGB to adapted cone responses and on to
// lightness J, chroma C and hue h, and back. Powers, roots and the trigonometric functions come
// from interpolated tables built once per object; the inverse uses the rounded coefficients.

#include <vector>

class CIECAM02Filter
{
public:
    struct CachedVars
    {
        double rgb[3] = {0, 0, 0};
        double cones[3] = {0, 0, 0};
        const double (*fwd)[3] = nullptr;
        const double (*bwd)[3] = nullptr;
    };

    CIECAM02Filter();
    ~CIECAM02Filter();
    CIECAM02Filter(const CIECAM02Filter&) = delete;
    CIECAM02Filter& operator=(const CIECAM02Filter&) = delete;

    void initVars(CachedVars& vars) const;

    double d_factor() const;
    double calculate_fl_from_la_ciecam02() const;
    void calcSinCosTable();
    void calcSqrtTable();
    void calcPowTable(double cz, double invCz);
    // out = b x a
    static void mulMat3Mat3(const double a[3][3], const double b[3][3], double out[3][3]);
    double achromatic_response_to_white() const;

    double fast_atan2(double y, double x) const;
    double nonlinear_adaptation(double x) const;
    double inverse_nonlinear_adaptation(double a) const;
    void hpe_to_jch_ciecam02(double* J, double* C, double* h, double R, double G, double B) const;
    void jch_to_hpe_ciecam02(double* R, double* G, double* B, double J, double C, double h) const;
    void calculate_ab(double h, double e, double t, double A, double& a, double& b) const;

    // Table look-ups: sin/cos in degrees, sqrt(J/100), and the powers of the model.
    double sinDeg(double deg) const;
    double cosDeg(double deg) const;
    double sqrtJ(double J) const;     // sqrt(J / 100)
    double sqrtSmall(double x) const; // sqrt(x), 0 .. 0.1
    double pow042(double x) const;
    double powInv042(double x) const;
    double powCz(double x) const;
    double powJInvCz(double J) const; // (J / 100)^(1 / cz)
    double pow09(double x) const;
    double powInv09(double x) const;

    // Constants (doubles as the model stores them).
    double LA = 4.0, Yb = 20.0, Xw = 95.05, Yw = 100.0, Zw = 108.88, F = 1.0, c = 0.69, Nc = 1.0;
    double D = 0, FL = 0, FLdiv100 = 0, n = 0, Nbb = 0, Ncb = 0, invNbb = 0, z = 0, DYw = 0, oneMinusD = 0;
    double cz = 0, invCz = 0, chromaFactor = 0, eccFactor = 0, hundredOverFL = 0, Aw = 0;
    double DR[3] = {0, 0, 0}, invDR[3] = {0, 0, 0};
    double fwd[3][3] = {};
    double bwd[3][3] = {};

private:
    struct Table
    {
        std::vector<double> v;
        double s = 1;
    };
    static double lookup(const Table& t, double x, bool strictLow, double direct);

    Table m_sin, m_cos, m_sqrt1, m_sqrt2, m_pow1, m_pow2, m_pow3, m_pow4, m_pow5, m_pow6;
};
