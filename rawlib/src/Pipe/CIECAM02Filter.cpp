/*
 * Turns adapted cone responses into lightness, chroma and hue and back, with whatever depends on
 * the viewing conditions worked out once in the constructor. That derives the scalars, fills the
 * power, root and angle tables, and folds the white adaptation into one matrix each way. The
 * matrix fwd yields the cones that hpe_to_jch_ciecam02 expects, and bwd takes the result of
 * jch_to_hpe_ciecam02 back to RGB. The per-colour methods are const and share the tables and
 * scalars without changing them.
 */
#include "Pipe/CIECAM02Filter.h"

#include <cmath>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// RGB (100, 100, 100) gives about X 95.05, Y 100, Z 108.88, the white set in the header, so RGB
// has to be scaled with white at 100 to agree with Aw.
const double kRgbToXyz[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                                {0.2126729, 0.7151522, 0.072175},
                                {0.0193339, 0.119192, 0.9503041}};
const double kXyzToRgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                {-0.969266, 1.8760108, 0.041556},
                                {0.0556434, -0.2040259, 1.0572252}};
const double kCat02[3][3] = {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0.003, 0.0136, 0.9834}};
const double kCat02Inv[3][3] = {{1.096124, -0.278869, 0.182745},
                                {0.454369, 0.473533, 0.072098},
                                {-0.009628, -0.005698, 1.015326}};
// This matrix and the next are inverses of each other up to rounding. Change them as a pair, or
// the way back no longer undoes the way there.
const double kHpeCat02Inv[3][3] = {{0.7409792, 0.218025, 0.0410058},
                                   {0.2853532, 0.6242014, 0.0904454},
                                   {-0.009628, -0.005698, 1.015326}};
const double kCat02HpeInv[3][3] = {{1.55915468, -0.544721656, -0.014444648},
                                   {-0.714329095, 1.850300007, -0.135980851},
                                   {0.01077552, 0.00521872, 0.984005594}};
const double kPi = 3.14159265358979323846;
const double kDegPerRad = 57.29577951308232;
const double kTwoRadInDeg = 114.59155902616465;

void mulVec(const double m[3][3], const double in[3], double out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2];
}
} // namespace

CIECAM02Filter::CIECAM02Filter()
{
    // The order matters, as later factors are built from earlier ones. With the header's values n
    // is 0.2, z about 1.927 and cz about 1.33.
    D = d_factor();
    FL = calculate_fl_from_la_ciecam02();
    FLdiv100 = FL / 100.0;
    n = Yb / Yw;
    Nbb = Ncb = 0.725 * std::pow(1.0 / n, 0.2);
    invNbb = 1.0 / Nbb;
    z = 1.48 + std::sqrt(n);
    DYw = D * Yw;
    oneMinusD = 1.0 - D;
    cz = c * z;
    invCz = 1.0 / cz;
    chromaFactor = std::pow(1.64 - std::pow(0.29, n), 0.73);
    // The division by 4 of the eccentricity term is folded in here, so both directions just
    // multiply by cos + 3.8.
    eccFactor = (50000.0 / 13.0) * Nc * Ncb / 4.0;
    hundredOverFL = 100.0 / FL;

    const double white[3] = {Xw, Yw, Zw};
    double rgbW[3];
    mulVec(kCat02, white, rgbW);
    for (int i = 0; i < 3; ++i) {
        // Gain that pulls the white's response towards Yw: D = 1 would give Yw / rgbW, D = 0 would
        // give 1.
        DR[i] = DYw / rgbW[i] + oneMinusD;
        invDR[i] = 1.0 / DR[i];
    }
    calcSinCosTable();
    calcSqrtTable();
    calcPowTable(cz, invCz);
    // Needs DYw, oneMinusD, FLdiv100 and Nbb, and comes after the tables so that the white passes
    // through the same interpolation as the colours later divided by it.
    Aw = achromatic_response_to_white();

    // Fwd = (M_HPE x M_CAT02^-1) x diag(D) x M_CAT02 x M_RGB->XYZ
    double diag[3][3] = {{DR[0], 0, 0}, {0, DR[1], 0}, {0, 0, DR[2]}};
    double t1[3][3], t2[3][3];
    mulMat3Mat3(kRgbToXyz, kCat02, t1); // kCat02 x kRgbToXyz
    mulMat3Mat3(t1, diag, t2);
    mulMat3Mat3(t2, kHpeCat02Inv, fwd);
    // Bwd = M_XYZ->RGB x M_CAT02^-1 x diag(1/D) x (M_CAT02 x M_HPE^-1)
    double idiag[3][3] = {{invDR[0], 0, 0}, {0, invDR[1], 0}, {0, 0, invDR[2]}};
    mulMat3Mat3(kCat02HpeInv, idiag, t1);
    mulMat3Mat3(t1, kCat02Inv, t2);
    mulMat3Mat3(t2, kXyzToRgb, bwd);
}

CIECAM02Filter::~CIECAM02Filter() = default;

void CIECAM02Filter::initVars(CachedVars& vars) const
{
    // These point into this object, so vars must not be used after the filter is destroyed.
    vars.fwd = fwd;
    vars.bwd = bwd;
}

// With LA = 4 the exponent is -46 / 92 = -0.5, which gives a D of about 0.83.
double CIECAM02Filter::d_factor() const { return F * (1.0 - (1.0 / 3.6) * std::exp((-LA - 42.0) / 92.0)); }

double CIECAM02Filter::calculate_fl_from_la_ciecam02() const
{
    // For LA = 4, la5 is 20 and k is 1/21, so k4 is tiny and FL, about 0.271, comes almost wholly
    // from the cube root term.
    const double la5 = 5.0 * LA;
    const double k = 1.0 / (la5 + 1.0);
    const double k4 = k * k * k * k;
    return 0.2 * k4 * la5 + 0.1 * (1.0 - k4) * (1.0 - k4) * std::pow(la5, 1.0 / 3.0);
}

void CIECAM02Filter::calcSinCosTable()
{
    m_sin.v.resize(2880);
    m_cos.v.resize(2880);
    m_sin.s = m_cos.s = 4;
    for (int i = 0; i < 2880; ++i) {
        // Entry i holds the angle i / 4 - 360, but lookup reads it for i / 4; the full turn
        // between them makes no difference. 90 degrees reads entry 360, which holds sin(-270) = 1.
        // Hue plus 114.6 stays below 475 and so within the table.
        const double rad = (i / 4.0 - 360.0) / kDegPerRad;
        m_sin.v[size_t(i)] = std::sin(rad);
        m_cos.v[size_t(i)] = std::cos(rad);
    }
}

void CIECAM02Filter::calcSqrtTable()
{
    m_sqrt1.v.resize(12800);
    m_sqrt2.v.resize(12800);
    m_sqrt1.s = 128;
    m_sqrt2.s = 128000;
    for (int i = 0; i < 12800; ++i) {
        m_sqrt1.v[size_t(i)] = std::sqrt(i / 12800.0);
        m_sqrt2.v[size_t(i)] = std::sqrt(0.1 * i / 12800.0);
    }
}

void CIECAM02Filter::calcPowTable(double czv, double invCzv)
{
    const int size = 102400;
    for (Table* t : {&m_pow1, &m_pow2, &m_pow3, &m_pow4, &m_pow5, &m_pow6})
        t->v.resize(size);
    // Each scale sets the range a table covers: 0 to 0.25 for the first two, 0 to 1 for m_pow3, J
    // from 0 to 100 for m_pow4 and 0 to 1000 for the last two.
    m_pow1.s = m_pow2.s = 409600;
    m_pow3.s = 102400;
    m_pow4.s = 1024;
    m_pow5.s = m_pow6.s = 102.4;
    // 600 000 calls of pow, on the thread that builds the pipe before anything renders: each
    // table on a core of its own.
    auto fill = [size](Table& t, double step, double exponent) {
        for (int i = 0; i < size; ++i)
            t.v[size_t(i)] = std::pow(i / step, exponent);
    };
    struct Job
    {
        Table* table;
        double step, exponent;
    };
    const Job jobs[6] = {{&m_pow1, 409600.0, 0.42},    {&m_pow2, 409600.0, 1.0 / 0.42}, {&m_pow3, 102400.0, czv},
                         {&m_pow4, 102400.0, invCzv}, {&m_pow5, 102.4, 0.9},          {&m_pow6, 102.4, 1.0 / 0.9}};
    // A thread the system refuses leaves its table and the later ones to this thread.
    std::vector<std::thread> others;
    try {
        for (size_t k = 1; k < 6; ++k)
            others.emplace_back(fill, std::ref(*jobs[k].table), jobs[k].step, jobs[k].exponent);
    } catch (const std::system_error&) {
    }
    fill(m_pow1, jobs[0].step, jobs[0].exponent);
    // If the thread for job 4 was refused, others holds jobs 1 to 3 and this loop fills 4 and 5.
    for (size_t k = others.size() + 1; k < 6; ++k)
        fill(*jobs[k].table, jobs[k].step, jobs[k].exponent);
    // The constructor reads m_pow1 right after this call, and destroying an unjoined thread would
    // end the program.
    for (std::thread& t : others)
        t.join();
}

void CIECAM02Filter::mulMat3Mat3(const double a[3][3], const double b[3][3], double out[3][3])
{
    // Built in a local array, so out may be the same array as a or b.
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = r[i][j];
}

double CIECAM02Filter::achromatic_response_to_white() const
{
    const double white[3] = {Xw, Yw, Zw};
    double rgbW[3], adapted[3], cones[3];
    mulVec(kCat02, white, rgbW);
    // Equals DR[i] * rgbW[i], the adaptation that fwd applies to a colour.
    for (int i = 0; i < 3; ++i)
        adapted[i] = DYw + oneMinusD * rgbW[i];
    mulVec(kHpeCat02Inv, adapted, cones);
    const double Ra = nonlinear_adaptation(cones[0]), Ga = nonlinear_adaptation(cones[1]),
                 Ba = nonlinear_adaptation(cones[2]);
    return (2.0 * Ra + Ga + 0.05 * Ba - 0.305) * Nbb;
}

double CIECAM02Filter::lookup(const Table& t, double x, bool strictLow, double direct)
{
    const double xs = x * t.s;
    const long size = long(t.v.size());
    // Checked before the cast, because converting NaN or a value too large for long is undefined.
    if (!(xs >= 0.0) || xs >= double(size)) // outside the table, NaN included
        return direct;
    const long i = long(xs);
    const bool inside = strictLow ? (i > 0 && i < size - 1) : (i >= 0 && i <= size - 2);
    if (!inside)
        return direct;
    // cosDeg(10.1) has xs = 40.4 and lands 0.4 of the way from entry 40 to entry 41.
    return t.v[size_t(i)] + (t.v[size_t(i + 1)] - t.v[size_t(i)]) * (xs - double(i));
}

double CIECAM02Filter::sinDeg(double deg) const { return lookup(m_sin, deg, false, std::sin(deg / kDegPerRad)); }
double CIECAM02Filter::cosDeg(double deg) const { return lookup(m_cos, deg, false, std::cos(deg / kDegPerRad)); }
double CIECAM02Filter::sqrtJ(double J) const { return lookup(m_sqrt1, J, false, std::sqrt(J / 100.0)); }
// The root rises vertically from 0, so a straight line across the first cell would be far off;
// strictLow sends that cell to the direct value.
double CIECAM02Filter::sqrtSmall(double x) const { return lookup(m_sqrt2, x, true, std::sqrt(x)); }
double CIECAM02Filter::pow042(double x) const { return lookup(m_pow1, x, true, std::pow(x, 0.42)); }
double CIECAM02Filter::powInv042(double x) const { return lookup(m_pow2, x, true, std::pow(x, 1.0 / 0.42)); }
double CIECAM02Filter::powCz(double x) const { return lookup(m_pow3, x, false, std::pow(x, cz)); }
double CIECAM02Filter::powJInvCz(double J) const { return lookup(m_pow4, J, false, std::pow(J / 100.0, invCz)); }
double CIECAM02Filter::pow09(double x) const { return lookup(m_pow5, x, false, std::pow(x, 0.9)); }
double CIECAM02Filter::powInv09(double x) const { return lookup(m_pow6, x, false, std::pow(x, 1.0 / 0.9)); }

double CIECAM02Filter::fast_atan2(double y, double x) const
{
    if (x == 0.0) {
        if (y > 0.0)
            return kPi / 2;
        if (y == 0.0)
            return 0.0;
        return -kPi / 2;
    }
    const double r = y / x;
    double theta;
    // A rational approximation, kept to ratios below 1 in size; steeper ones use the reciprocal
    // and pi / 2. For y = x = 1 it gives 0.7895 rad, or 45.2 degrees instead of 45.
    if (std::fabs(r) < 1.0) {
        theta = r / (1.0 + 0.28 * r * r);
        if (x < 0.0)
            theta = y < 0.0 ? theta - kPi : theta + kPi;
    } else {
        theta = kPi / 2 - r / (r * r + 0.28);
        if (y < 0.0)
            theta -= kPi;
    }
    return theta;
}

double CIECAM02Filter::nonlinear_adaptation(double x) const
{
    const double p = pow042(x * FLdiv100);
    return 400.0 * p / (p + 27.13) + 0.1;
}

double CIECAM02Filter::inverse_nonlinear_adaptation(double a) const
{
    // Undoes nonlinear_adaptation step by step. A power of 27.13 became 200.1 there; here y is 200
    // and 27.13 * 200 / 200 restores it.
    double y = std::fabs(a - 0.1);
    y = 27.13 * y / (400.0 - y);
    return powInv042(y) * hundredOverFL;
}

void CIECAM02Filter::hpe_to_jch_ciecam02(double* J, double* C, double* h, double R, double G, double B) const
{
    const double Ra = nonlinear_adaptation(R), Ga = nonlinear_adaptation(G), Ba = nonlinear_adaptation(B);
    const double a = Ra - 12.0 * Ga / 11.0 + Ba / 11.0;
    const double b = (Ra + Ga - 2.0 * Ba) / 9.0;
    double hue = fast_atan2(b, a) * kDegPerRad;
    // Brings the hue to 0 to 360, where the angle table can serve it.
    if (hue < 0)
        hue += 360.0;
    // The 0.305 cancels the 0.1 added to each response: 0.2 + 0.1 + 0.005 for black. The white has
    // A = Aw and so J = 100.
    const double A = (2.0 * Ra + Ga + 0.05 * Ba - 0.305) * Nbb;
    const double j = 100.0 * powCz(A / Aw);
    const double e = (cosDeg(hue + kTwoRadInDeg) + 3.8) * eccFactor;
    const double t = e * sqrtSmall(a * a + b * b) / (Ra + Ga + 1.05 * Ba);
    *J = j;
    *C = sqrtJ(j) * pow09(t) * chromaFactor;
    *h = hue;
}

void CIECAM02Filter::calculate_ab(double h, double e, double t, double A, double& a, double& b) const
{
    const double sh = sinDeg(h), ch = cosDeg(h);
    const double p2 = (A * invNbb + 0.305) * 0.32787 * 3.05;
    // Dividing by the larger of sine and cosine keeps the ratio within 1 and avoids a zero divisor
    // at 0 or 90 degrees. For t = 0 the term with e is infinite, so a and b become 0, a grey.
    if (std::fabs(sh) >= std::fabs(ch)) {
        b = p2 / (e / (t * sh) + 0.47827050000000004 * ch / sh + 4.695659);
        a = b * ch / sh;
    } else {
        a = p2 / (e / (t * ch) + 0.47827050000000004 + 4.695659 * sh / ch);
        b = a * sh / ch;
    }
}

void CIECAM02Filter::jch_to_hpe_ciecam02(double* R, double* G, double* B, double J, double C, double h) const
{
    const double e = (cosDeg(h + kTwoRadInDeg) + 3.8) * eccFactor;
    const double A = powJInvCz(J) * Aw;
    // Solves the chroma formula of hpe_to_jch_ciecam02 for t, with the same sqrtJ and
    // chromaFactor.
    const double t = powInv09(C / (sqrtJ(J) * chromaFactor));
    double a = 0, b = 0;
    calculate_ab(h, e, t, A, a, b);
    const double p = (A * invNbb + 0.305) * 0.32787;
    const double Ra = p + 0.32145 * a + 0.20527 * b;
    const double Ga = p - 0.63507 * a - 0.18603 * b;
    const double Ba = p - 0.15681 * a - 4.49038 * b;
    *R = inverse_nonlinear_adaptation(Ra);
    *G = inverse_nonlinear_adaptation(Ga);
    *B = inverse_nonlinear_adaptation(Ba);
}
