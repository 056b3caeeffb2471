// The 8-bit dynamic-range correction against its per-pixel rule, on every 8-bit colour.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "VibDrCVX.h"
#include "avx2_only.h"

namespace {

// Runs the 8-bit dynamic-range correction and compares its output byte for byte with a plain
// scalar rule. The dictionary supplies the locus and limit tables, Settings gathers one set of
// inputs, Rule computes the expected pixel and Correct runs the engine in place on the same
// inputs. One test covers all 16,777,216 colours under several settings in turn, the other runs
// two settings from four threads at once. Correct writes the share into the dictionary it is
// given, so the default share must be read first and threads need their own copies.
LMVV8DICTIONARY dictionary()
{
    LMVV8DICTIONARY d;
    memset(&d, 0, sizeof d);
    s_init_dict(&d);
    return d;
}

// Only the curve is held by value. The locus and limit pointers are borrowed from the tables a
// test assigns, which must outlive the settings. The tables are indexed by a sample level.
struct Settings {
    uint16_t curve[256];
    const uint16_t *locusG, *locusB, *limitG;
    colr colour;
    float share;
};

// The rule one pixel at a time, with its divisions: gains of the brightest level, and red-dominant
// pixels blended toward their locus.
void Rule(const Settings& u, int R, int G, int B, uint8_t* out)
{
    // The floor of 1 keeps the division defined for the colour {0, 0, 0}, where e and both
    // thresholds become 0.
    const float cr = u.colour.r < 1 ? 1.0f : (float)u.colour.r;
    const float e = (float)u.colour.g / cr;
    // The thresholds lie below the colour's green-to-red ratio e. For {200, 150, 120}, e is 0.75,
    // so t1 = 0.75 - 0.125 = 0.625 and t2 = 0.75 - 0.375 = 0.375. Negative results are raised to
    // 0.
    float t1 = e - 0.5f * (1.0f - e), t2 = e - 1.5f * (1.0f - e);
    t1 = t1 > 0.0f ? t1 : 0.0f;
    t2 = t2 > 0.0f ? t2 : 0.0f;
    int m = R > G ? R : G;
    m = m > B ? m : B;
    // Black would divide by zero. With m set to 1, R no longer equals m, so black also skips the
    // blend below and stays 0.
    if (m == 0) m = 1;
    const float k = (float)u.curve[m] / (float)m;
    // One gain for the three samples keeps their proportions. The cut to int happens here and
    // again after the blend; the comparison is exact, so neither cut can be moved or merged.
    int r = (int)((float)R * k), g = (int)((float)G * k), b = (int)((float)B * k);
    // A tie counts as red-dominant, so greys enter this branch too.
    if (R == m) {
        const int a = u.locusG[m], c = u.curve[m];
        const float ratio = (float)G / (float)R;
        float wR;
        if (ratio > 1.0f)
            wR = 0.0f;
        else if (ratio > t1)
            wR = 1.0f;
        else if (ratio >= t2) {
            const float span = t1 - t2;
            // The divisor is at least 1. With thresholds 0.625 and 0.375, a ratio of 0.5 weighs
            // 0.5 - 0.375 = 0.125.
            wR = (ratio - t2) / (span > 1.0f ? span : 1.0f);
        } else
            wR = 0.0f;
        float wG = 1.0f;
        // Below the limit green keeps full weight. From the limit on, the weight is 1 at the locus
        // and falls to 0 where green equals red: with R = 200, a = 150 and G = 175 it is 1 - 25 /
        // 50 = 0.5.
        if (G >= u.limitG[R]) {
            const int span = R - a;
            wG = 1.0f - (float)(G - a) / (float)(span > 1 ? span : 1);
        }
        const float w = wR * wG, s = u.share;
        // Y and Z add up to 1, and s is the part the plain gain keeps even at full weight. With w
        // = 1 and s = 0.3 they are 0.3 and 0.7; with w = 0 only the plain gain counts.
        const float Y = (1.0f - w) * (1.0f - s) + s, Z = w * (1.0f - s);
        r = (int)((float)r * Y + (float)c * Z);
        // The target keeps the pixel's distance from the locus: a green 10 below the locus at
        // level m aims for 10 below the locus at the corrected level c. This can leave 0..255,
        // hence the clamp.
        g = (int)((float)g * Y + (float)(u.locusG[c] - (a - G)) * Z);
        b = (int)((float)b * Y + (float)(u.locusB[c] - (u.locusB[m] - B)) * Z);
    }
    auto clamp = [](int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    out[0] = clamp(r);
    out[1] = clamp(g);
    out[2] = clamp(b);
}

void Correct(LMVV8DICTIONARY& d, const Settings& u, LumivantImageData* image)
{
    // The share travels inside the dictionary, not as an argument, so this call changes d for
    // later calls as well.
    d.plainShare = u.share;
    s_corr_imag_drng_8b___ua(image, &d, u.curve, u.locusG, u.locusB, u.limitG, u.colour);
}

// One row per red and green, a column per blue; `step` bytes a pixel, rows padded by 5 bytes.
struct Cube {
    int step, stride;
    std::vector<uint8_t> bytes;
    // The row padding makes code that assumes tightly packed rows go wrong. With a step of 3 the
    // stride is 773 bytes and the cube takes about 51 MB.
    explicit Cube(int pixelStep) : step(pixelStep), stride(256 * pixelStep + 5), bytes(size_t(65536) * stride)
    {
        for (int r = 0; r < 256; ++r)
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b) {
                    uint8_t* p = at(r, g, b);
                    p[0] = uint8_t(r);
                    p[1] = uint8_t(g);
                    p[2] = uint8_t(b);
                    // A marker in the fourth sample, which the correction must leave alone.
                    if (step == 4)
                        p[3] = 77;
                }
    }
    uint8_t* at(int r, int g, int b) { return &bytes[size_t(r * 256 + g) * stride + size_t(b) * step]; }
    LumivantImageData data() { return {0, 3, 256, 65536, stride, step, &bytes[0], &bytes[1], &bytes[2]}; }
};

// Every colour, one setting after another in the same process: the corrected cube must hold the
// rule's result for each, whatever the settings before it were.
TEST(DynamicRangeTables, EveryColourFollowsThePixelRule)
{
    LMVV8DICTIONARY d = dictionary();
    // Read before the loop, because Correct overwrites d.plainShare with the share of each case.
    const float share = d.plainShare;
    struct Case {
        int whitePoint;
        int locus;  // 0 dark, 1 middle, 2 light skin
        colr colour;
        float share;
        int step;
    };
    const Case cases[] = {
        {255, 1, colr{0, 0, 0}, share, 3},       {200, 1, colr{0, 0, 0}, share, 4},
        {200, 1, colr{200, 150, 120}, share, 3}, {131, 0, colr{90, 80, 10}, share, 3},
        // the next two differ in the share alone: the tables of the first must not serve the second
        {131, 2, colr{90, 80, 10}, share, 3},    {131, 2, colr{90, 80, 10}, 0.3f, 3},
        {40, 2, colr{230, 120, 90}, share, 3},
    };
    for (const Case& c : cases) {
        Settings u;
        s_find_phot_drng_curv_ia(c.whitePoint, u.curve);
        u.locusG = c.locus == 0 ? d.blckG : c.locus == 2 ? d.whitG : d.hispG;
        u.locusB = c.locus == 0 ? d.blckB : c.locus == 2 ? d.whitB : d.hispB;
        u.limitG = d.whitG;
        u.colour = c.colour;
        u.share = c.share;
        // A new cube for each case, since the correction works in place and would otherwise start
        // from the previous result.
        Cube cube(c.step);
        LumivantImageData image = cube.data();
        Correct(d, u, &image);
        long differing = 0, changed = 0;
        for (int r = 0; r < 256; ++r)
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b) {
                    const uint8_t* p = cube.at(r, g, b);
                    uint8_t want[3];
                    Rule(u, r, g, b, want);
                    // The counter moves only on a mismatch and its old value is tested, so the
                    // first one is described and the rest are merely counted.
                    if (memcmp(p, want, 3) != 0 && differing++ == 0)
                        ADD_FAILURE() << "white point " << c.whitePoint << " colour " << c.colour.r << ": (" << r
                                      << "," << g << "," << b << ") gives (" << int(p[0]) << "," << int(p[1]) << ","
                                      << int(p[2]) << "), the rule (" << int(want[0]) << "," << int(want[1]) << ","
                                      << int(want[2]) << ")";
                    changed += p[0] != r || p[1] != g || p[2] != b;
                    if (c.step == 4 && p[3] != 77 && differing++ == 0)
                        ADD_FAILURE() << "the fourth sample changed at (" << r << "," << g << "," << b << ")";
                }
        EXPECT_EQ(differing, 0) << "white point " << c.whitePoint;
        // Guards against an engine and a rule that agree because neither does anything. White
        // point 255 is exempt from this demand.
        if (c.whitePoint < 255) {
            EXPECT_GT(changed, 1000000) << "white point " << c.whitePoint;
        }
    }
}

// Corrections with different settings at the same time each get their own settings' result.
TEST(DynamicRangeTables, ConcurrentCallsWithDifferentSettings)
{
    LMVV8DICTIONARY base = dictionary();
    Settings u[2];
    s_find_phot_drng_curv_ia(180, u[0].curve);
    s_find_phot_drng_curv_ia(120, u[1].curve);
    for (int i = 0; i < 2; ++i) {
        u[i].locusG = i ? base.whitG : base.hispG;
        u[i].locusB = i ? base.whitB : base.hispB;
        u[i].limitG = base.whitG;
        u[i].colour = i ? colr{90, 80, 10} : colr{0, 0, 0};
        u[i].share = base.plainShare;
    }
    // Red-dominant and other colours.
    const int n = 4096;
    std::vector<uint8_t> source(size_t(n) * 3);
    // A fixed seed makes the pixels the same in each run; unsigned arithmetic wraps without
    // undefined behaviour.
    unsigned seed = 99;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int r = (seed >> 8) & 255, g = (seed >> 16) & 255, b = (seed >> 24) & 255;
        source[3 * i] = uint8_t(i % 2 ? r : g);
        // For odd i green is scaled by red and cannot exceed it: r = 200 and g = 128 give 100.
        // Even pixels take the two values unscaled and swapped.
        source[3 * i + 1] = uint8_t(i % 2 ? g * r / 255 : r);
        source[3 * i + 2] = uint8_t(b);
    }
    std::vector<uint8_t> want[2];
    for (int i = 0; i < 2; ++i) {
        want[i] = source;
        for (int p = 0; p < n; ++p)
            Rule(u[i], source[3 * p], source[3 * p + 1], source[3 * p + 2], &want[i][3 * p]);
    }
    int wrong[4] = {0, 0, 0, 0};
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes t while the threads run. The
    // objects captured by reference are only read, apart from wrong.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            LMVV8DICTIONARY d = base;
            for (int round = 0; round < 40; ++round) {
                // Threads alternate between the two settings and neighbours start on different
                // ones, so both are likely to be in use at the same moment.
                const int which = (t + round) % 2;
                std::vector<uint8_t> px = source;
                LumivantImageData image{0, 3, 64, n / 64, 64 * 3, 3, &px[0], &px[1], &px[2]};
                Correct(d, u[which], &image);
                // Each thread counts in its own element, so no lock is needed; the totals are read
                // only after the joins.
                wrong[t] += px != want[which];
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
