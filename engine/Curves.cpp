// Tone-curve builders. The arithmetic follows a fixed precision per expression (single precision
// unless stated); the analysis reproduces its statistics bit for bit only if it is kept so.
#include "Curves.h"

#include "Calculate.h"

#include "BiasShapes.inc"

#include <cmath>
#include <mutex>
#include <vector>

namespace {

constexpr float kPi = 3.1415925f;  // one step below the nearest single to pi, on purpose

// Entry 0 becomes 1; every other entry is divided by its level.
void toGains(float* table, int levels)
{
    // Level 0 has no ratio to take, and dividing by it must be avoided.
    table[0] = 1.0f;
    for (int j = 1; j < levels; ++j)
        table[j] = table[j] / (float)j;
}

// The primary curve of variants 5 and 11: shadow segment below L, logarithmic highlight segment
// from L up. The shadow values also go to `shadowCopy`. Returns L.
int buildDualPrimary(float* P, float* shadowCopy, int knee, int linearShadows, int strength, int levels)
{
    // q is one 8-bit step in the table's own units: 1 for 256 levels, 256 for 65536. D, the level
    // treated as full scale, is then 255 or 65280.
    const int q = levels / 256;
    const float D = (float)(levels - q);
    const float e = (float)knee / D;
    int L = knee;
    if (L < 1) L = 1;
    if (L > levels - 2 * q) L = levels - 2 * q;

    for (int j = 0; j < L; ++j) {
        float value;
        if (linearShadows) {
            value = (float)j;
        } else {
            const float t = (float)j / D;
            // The ends stay put: u is 0 at t = 0 and e at t = e. Between them it sags, reaching
            // about 0.24 e at half the knee, and strength 100 takes it in full.
            const float u = e * (powf(10.0f, t / e) - 1.0f) / 9.0f;
            const float x = t + (u - t) * (float)strength / 100.0f;
            // With knee 0, t / e is 0 / 0 and x is NaN. The comparison is false for NaN and yields
            // 0, so it has to keep this form.
            value = D * (x > 0.0f ? x : 0.0f);
        }
        P[j] = value;
        shadowCopy[j] = value;
    }

    // These constants make the logarithm's argument run from 1 at the knee to 10 at full scale, so
    // v starts at e and ends at 1.
    const float nineOver = 9.0f / (1.0f - e);
    const float factor = (1.0f - e) / (float)M_LN10;
    // Above 100 the strength is halved in integers, 151 giving 0.75, because callers then apply
    // the curve twice through composeHighlights.
    const float s = strength <= 100 ? (float)strength / 100.0f : (float)(strength / 2) / 100.0f;
    for (int j = L; j < levels; ++j) {
        const float t = (float)j / D;
        const double lg = std::log(10.0 - (double)nineOver * (1.0 - (double)t));
        const float v = (float)(e + factor * lg);
        const float x = t + (v - t) * s;
        P[j] = D * (x > 0.0f ? x : 0.0f);
    }
    return L;
}

// Strengths above 100: the half-strength curve applied to itself, in place, in ascending order.
void composeHighlights(float* P, int L, int levels)
{
    // Between the knee and full scale the curve lies on or above the straight line, so index
    // normally points at j or ahead, to entries not yet composed. A descending pass would read
    // composed ones.
    for (int j = L; j < levels; ++j) {
        int index = (int)P[j];
        if (index > levels - 1) index = levels - 1;
        if (index < 0) index = 0;
        P[j] = P[index];
    }
}

// C is scratch space of `levels` entries. Below L it holds the primary's shadow values, so the
// blend leaves both curves alike there; only the highlights differ.
void buildCor11(float* primary, float* secondary, float* C, int knee, int linearShadows, int strength,
                float blend, int segmentDivisor, float highlightSlope, int levels)
{
    const int L = buildDualPrimary(primary, C, knee, linearShadows, strength, levels);
    if (strength > 100)
        composeHighlights(primary, L, levels);
    const int q = levels / 256;
    // With 256 levels, knee 55 and divisor 2, K is 55 + 200 / 2 = 155. A highlightSlope of 0.5 and
    // blend 0.5 give slope 0.75, so C ends at 100 * 0.75 + 155 = 230. The divisor must not be 0.
    const int K = knee + (levels - q - knee) / segmentDivisor;
    const float slope = highlightSlope + (1.0f - highlightSlope) * blend;
    for (int j = L; j < levels; ++j)
        C[j] = j < K ? (float)j : (float)(j - K) * slope + (float)K;
    for (int j = 0; j < levels; ++j)
        secondary[j] = primary[j] * blend + C[j] * (1.0f - blend);
    // Conversion to gains comes last, because both composing and blending work on level values.
    toGains(primary, levels);
    toGains(secondary, levels);
}

// ---- built-in shapes -------------------------------------------------------------------------
//
// k1 is given exactly by its rule. k2, k3, k4 and kY are authored: each passes exactly through the
// levels and values that describe it (ends, extrema, telling rows), follows the stated straight
// lines exactly where they hold, and is a monotone cubic (Fritsch-Carlson) between those anchors,
// so no overshoot adds extrema of its own.

struct Anchor {
    int level;
    double value;
};

// Needs at least two anchors in strictly ascending level order, since level differences are
// divisors. Only the entries from the first anchor to the last are written.
void fillMonotoneCubic(double* out, const std::vector<Anchor>& a)
{
    const size_t n = a.size();
    std::vector<double> delta(n - 1), slope(n);
    for (size_t i = 0; i + 1 < n; ++i)
        delta[i] = (a[i + 1].value - a[i].value) / (double)(a[i + 1].level - a[i].level);
    slope[0] = delta[0];
    slope[n - 1] = delta[n - 2];
    for (size_t i = 1; i + 1 < n; ++i) {
        // Neighbouring secants of opposite sign, or a flat one, make this anchor a turning point;
        // slope 0 keeps the curve from passing beyond it.
        if (delta[i - 1] * delta[i] <= 0.0) {
            slope[i] = 0.0;
        } else {
            const double h0 = a[i].level - a[i - 1].level, h1 = a[i + 1].level - a[i].level;
            const double w1 = 2.0 * h1 + h0, w2 = h1 + 2.0 * h0;
            // A weighted harmonic mean, which leans towards the gentler secant: at equal spacing,
            // secants 1 and 3 give 1.5, not 2.
            slope[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i]);
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const double h = a[i + 1].level - a[i].level;
        for (int j = a[i].level; j <= a[i + 1].level; ++j) {
            const double s = (j - a[i].level) / h;
            const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
            const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
            out[j] = h00 * a[i].value + h10 * h * slope[i] + h01 * a[i + 1].value + h11 * h * slope[i + 1];
        }
    }
}

struct Shapes {
    float k1[256], k2[256], k3[256], k4[256], kY[256];
};

void buildShapes(Shapes& s)
{
    for (int j = 0; j < 256; ++j) {
        double v;
        // Flat at 0.2 up to 115, and from 140 a line falling to 0.1 at 255. Two parabolas of 12
        // levels each join them without a jump: 0.19765 at 127, 0.19725 at 128.
        if (j <= 115) v = 0.2;
        else if (j <= 127) v = 0.2 - (j - 115.0) * (j - 115.0) / 61200.0;
        else if (j <= 139) v = 0.1 + (255.0 - j) / 1275.0 - (140.0 - j) * (140.0 - j) / 61200.0;
        else v = 0.1 + (255.0 - j) / 1275.0;
        s.k1[j] = (float)v;
    }

    double t[256];

    // k2 and k3: the generated tables (tools/gen_bias_tables.py builds them from their description).
    for (int j = 0; j < 256; ++j) {
        s.k2[j] = kBiasShapeK2[j];
        s.k3[j] = kBiasShapeK3[j];
    }
    auto k3Line = [](int j) { return (j - 51) / 3825.0; };

    // k4: k3 from 63 up; below, a dip to level 19, a straight rise of 1/765 a level from 26 to 39,
    // then a bend that crosses 0 between 55 and 56 and meets k3 at 63.
    const double rise = 1.0 / 765.0;
    auto k4Line = [&](int j) { return -0.0248366 + (j - 32) * rise; };
    double u[256];
    fillMonotoneCubic(u, {{0, 0.0}, {1, -0.0038671}, {8, -0.0248366}, {16, -0.0364379}, {19, -0.0375817},
                          {26, k4Line(26)}});
    for (int j = 26; j <= 39; ++j) u[j] = k4Line(j);
    // A separate array, because the fill also writes the ends 39 and 63. Only 40 to 62 are taken
    // over.
    double bend[256];
    fillMonotoneCubic(bend, {{39, k4Line(39)}, {55, -0.0003}, {56, 0.0003}, {63, k3Line(63)}});
    for (int j = 40; j < 63; ++j) u[j] = bend[j];
    // u is set only up to 62, so the test on j also keeps unset entries from being read. k3 has to
    // be filled by now.
    for (int j = 0; j < 256; ++j) s.k4[j] = j >= 63 ? s.k3[j] : (float)u[j];

    // kY: down to its least value at 51, through 0 at 102, up to its greatest at 168, 0 at 255.
    fillMonotoneCubic(t, {{0, 0.0}, {1, -0.0019591}, {8, -0.0156706}, {16, -0.0312478}, {32, -0.0602026},
                          {51, -0.0771015}, {64, -0.0686786}, {102, 0.0}, {128, 0.0505032}, {168, 0.0951117},
                          {192, 0.0805032}, {240, 0.0196078}, {254, 0.0013072}, {255, 0.0}});
    for (int j = 0; j < 256; ++j) s.kY[j] = (float)t[j];
}

const Shapes& shapes()
{
    static Shapes s;
    static std::once_flag once;
    // The tables are built on first use, once even when several threads arrive together, and only
    // read afterwards.
    std::call_once(once, [] { buildShapes(s); });
    return s;
}

// Gives output values on a 0 to 1 scale, not gains, and does not clamp. With k4 at strength 1,
// level 8 becomes 0.0314 - 0.0248 = 0.0065.
void preferenceCurve(float* table, float strength, const float* k)
{
    for (int j = 0; j < 256; ++j)
        table[j] = (float)j / 255.0f + strength * k[j];
}

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void sCurveGains(float* gain, int n, float strength, const float* v)
{
    gain[0] = 1.0f;
    for (int i = 1; i < n; ++i)
        gain[i] = (v[i] * (float)(n - 1) / (float)i - 1.0f) * strength + 1.0f;
}

}  // namespace

int s_vfsp_dual_cor5_univ_1a(float* primary, float* secondary, int knee, int linearShadows, int strength,
                             float waveDamping, int levels)
{
    const int L = buildDualPrimary(primary, secondary, knee, linearShadows, strength, levels);
    const int M = levels - L;
    const int m = L + M / 4;
    // m is a quarter of the way through the highlights, where the sine peaks, so without damping
    // the secondary meets the primary there. The sample must be taken before composeHighlights and
    // toGains change the primary.
    const float amplitude = (primary[m] - (float)m) * (1.0f - waveDamping);
    for (int j = L; j < levels; ++j)
        secondary[j] = (float)j + amplitude * sinf((float)(j - L) * 2.0f * kPi / (float)M);
    if (strength > 100)
        composeHighlights(primary, L, levels);
    toGains(primary, levels);
    toGains(secondary, levels);
    return 1;
}

int s_vfsp_dual_cor11_univ_1a(float* primary, float* secondary, int knee, int linearShadows, int strength,
                              float blend, int segmentDivisor, float highlightSlope, int levels)
{
    // Scratch sized by `levels` comes from the engine's allocator; if that fails, 0 is returned
    // with both outputs untouched. The overload for 256 levels uses the stack and cannot fail this
    // way.
    float* C = reinterpret_cast<float*>(AllocBuffer((size_t)levels * sizeof(float)));
    if (!C)
        return 0;
    buildCor11(primary, secondary, C, knee, linearShadows, strength, blend, segmentDivisor, highlightSlope, levels);
    DeallocBuffer(C);
    return 1;
}

int s_vfsp_dual_cor11_univ_1a(float* primary, float* secondary, int knee, int linearShadows, int strength,
                              float blend, int segmentDivisor, float highlightSlope)
{
    float C[256];
    buildCor11(primary, secondary, C, knee, linearShadows, strength, blend, segmentDivisor, highlightSlope, 256);
    return 1;
}

int s_vfsp_dual_cor20_univ_1a(float* primary, float* secondary, int knee, int strength, float blend, int levels)
{
    enum { kRatio, kLog, kExp, kTempCount = 11 };
    float* temp[kTempCount] = {};
    for (int i = 0; i < kTempCount; ++i) {
        temp[i] = reinterpret_cast<float*>(AllocBuffer((size_t)levels * sizeof(float)));
        if (!temp[i]) {
            for (int k = 0; k < i; ++k)
                DeallocBuffer(temp[k]);
            return 0;
        }
    }
    float* r = temp[kRatio];
    float* logCurve = temp[kLog];
    float* expCurve = temp[kExp];

    const float E = (float)(levels - 1);
    const float F = (float)levels;
    for (int j = 0; j < levels; ++j)
        r[j] = (float)j / E;

    const int first = knee < 0 ? 0 : knee;
    // h is a divisor below, so the knee has to lie under levels - 1.
    const float g = (float)knee / E;
    const float h = 1.0f - g;
    for (int j = first; j < levels; ++j) {
        const float l = (r[j] - g) / h;
        // Both curves run from g at the knee to 1 at the top and bend opposite ways: halfway, the
        // logarithm gives 0.74 of h and the exponential 0.24.
        logCurve[j] = logf(9.0f * l + 1.0f) / logf(10.0f) * h + g;
        expCurve[j] = (powf(10.0f, l) * 0.11111111f - 0.11111111f) * h + g;
    }
    // Strength counts up to 150. Combined with the 1.25 below, 75 moves the primary 0.625 of the
    // way to the log curve, and 150 goes a quarter beyond it.
    const float weight = (float)(strength < 150 ? strength : 150) / 150.0f;
    for (int j = first; j < levels; ++j) {
        primary[j] = ((logCurve[j] - r[j]) * weight * 1.25f + r[j]) * F;
        secondary[j] = ((expCurve[j] - r[j]) * blend + r[j]) * F;
    }
    // Fades by level: dark levels follow the primary, the top one keeps its own value. The primary
    // must therefore be complete first.
    for (int j = first; j < levels; ++j)
        secondary[j] = (r[j] * secondary[j] / F + (1.0f - r[j]) * primary[j] / F) * F;
    for (int j = 0; j < first && j < levels; ++j) {
        primary[j] = r[j] * F;
        secondary[j] = r[j] * F;
    }

    for (int i = 0; i < kTempCount; ++i)
        DeallocBuffer(temp[i]);
    toGains(primary, levels);
    toGains(secondary, levels);
    return 1;
}

void s_vosk_cur1_1a(float* table, float strength)
{
    const float* k1 = shapes().k1;
    for (int j = 0; j < 256; ++j)
        table[j] = 1.0f - strength * k1[j];
}

void s_vosk_cur2_1a(float* table, float strength) { preferenceCurve(table, strength, shapes().k2); }
void s_vosk_cur3_1a(float* table, float strength) { preferenceCurve(table, strength, shapes().k3); }
void s_vosk_cur4_1a(float* table, float strength) { preferenceCurve(table, strength, shapes().k4); }

// v is 3t - 2y, an S-shape: 0.25 becomes 0.164 and 0.75 becomes 0.836. With n = 1, t is 0 / 0, but
// only gain[0] = 1 is written.
void s_Y3V1_univ_1a(float* gain, int n, float strength)
{
    std::vector<float> v(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) {
        const float t = (float)i / (float)(n - 1);
        const float y = 0.5f + 0.5f * tanf(t * kPi / 2.0f - kPi / 4.0f);
        v[i] = clamp01(t - 2.0f * (y - t));
    }
    if (n > 0) sCurveGains(gain, n, strength, v.data());
}

void s_Y3V2_univ_1a(float* gain, int n, float strength)
{
    std::vector<float> v(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) {
        const float t = (float)i / (float)(n - 1);
        // The factor 1.3 steepens the tangent, and 1.63185, its value at the end of the range,
        // brings y back to 0 to 1.
        const float y = (tanf((t * kPi / 2.0f - kPi / 4.0f) * 1.3f) + 1.63185f) / 1.63185f / 2.0f;
        v[i] = clamp01(2.0f * t - y);
    }
    if (n > 0) sCurveGains(gain, n, strength, v.data());
}

void s_Y3V3_univ_1a(float* gain, int n, float strength)
{
    std::vector<float> v(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) {
        const float t = (float)i / 255.0f;
        const float b = -2.0f * (0.5f + 0.5f * tanf(t * 1.5707963f - 0.7853981f) - t);
        const float c = t + 0.5f * b;
        float w = 1.0f;
        // The full offset b applies from 48 to 207 and eases to half of it at both ends; at level
        // 24, w = 0.5 gives t + 0.75 b. These bounds and the 255 do not scale with n.
        if (i <= 48) w = (float)i / 48.0f;
        else if (i >= 207) w = 1.0f - (float)(i - 207) / 48.0f;
        v[i] = clamp01((t + b) * w + c * (1.0f - w));
    }
    if (n > 0) sCurveGains(gain, n, strength, v.data());
}

void s_Y3V4_univ_1a(float* gain, float strength)
{
    const float* kY = shapes().kY;
    gain[0] = 1.0f;
    for (int j = 1; j < 256; ++j) {
        // Strength acts before the clamp here, not on the finished gain: level 51 at strength 1
        // gives 0.2 - 0.0771 = 0.1229, a gain of 0.614.
        const float v = clamp01((float)j / 255.0f + strength * kY[j]);
        gain[j] = 255.0f * v / (float)j;
    }
}

// The result points into the shared static tables of 256 entries, which the caller must not free;
// numbers outside 1 to 5 give null.
const float* curveShapeTable(int which)
{
    const Shapes& s = shapes();
    switch (which) {
    case 1: return s.k1;
    case 2: return s.k2;
    case 3: return s.k3;
    case 4: return s.k4;
    case 5: return s.kY;
    default: return nullptr;
    }
}
