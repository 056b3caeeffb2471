// The 8-bit skin-tone modification against its per-pixel rule at several strengths, one after
// another and at the same time.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "SkinTone.h"

namespace {

// Runs an in-place 8-bit skin modification over interleaved pixels and compares it with a scalar
// rule that works out table indices and blend afresh for each pixel. Weights fills the lookup
// tables with the functions from SkinTone.h, so the expected values rest on those functions too.
// One test sends the full colour cube through several strengths in turn; the other prepares
// expected pixels for two strengths, then has four threads call the function with both in
// alternation.
struct Weights {
    float red[256], blue[101], hue[101];
    Weights()
    {
        s_make_strn_wght_1a(128, (256 + 128 - 1) / 2, red, 256);
        s_make_gbra_wght_1a(-0.2f, blue);
        s_make_grra_wght_1a(0.35f, 0.6f, 0.85f, hue);
    }
};

// The rule one pixel at a time, with its divisions; returns the new green and blue.
void Rule(const Weights& w, float strength, int r, int g, int b, uint8_t* out)
{
    out[0] = uint8_t(g);
    out[1] = uint8_t(b);
    if (r <= 128)
        return;
    // Red above 128 keeps this divisor nonzero, and a ratio below 0.85 means green is below red,
    // so r - g is positive further down.
    const float ratio = (float)g / (float)r;
    if (!(ratio > 0.35f && ratio < 0.85f))
        return;
    const float excess = (float)(g - b) / (float)(r - g);
    if (!(excess > -0.2f))
        return;
    float wB = 1.0f;
    // With blue above green the index is the used share of the 0.2 limit in percent: (200, 120,
    // 128) gives 8 / 80 = 0.1, so index 50.
    if (b > g)
        wB = w.blue[(int)(100.0f * ((float)(b - g) / (float)(r - g)) / 0.2f)];
    const float wH = w.hue[(int)(100.0f * ratio)];
    // The last factor is 0.35 at hue weight 0 and 0 at hue weight 1. At strength 4, f can
    // therefore reach 1.4 and overshoot the target colour, which is why the results are clamped.
    const float f = strength * w.red[r] * wB * (1.0f - (0.65f + wH * (1.0f - 0.65f)));
    float ng = (float)g * (1.0f - f) + (float)(int)(0.77f * (float)r) * f;
    float nb = (float)b * (1.0f - f) + (float)(int)(0.6f * (float)r) * f;
    ng = ng < 0.0f ? 0.0f : ng > 255.0f ? 255.0f : ng;
    nb = nb < 0.0f ? 0.0f : nb > 255.0f ? 255.0f : nb;
    out[0] = uint8_t((int)ng);
    out[1] = uint8_t((int)nb);
}

// Every colour at each strength in turn (so a table left from the strength before would show),
// three bytes a pixel.
TEST(SkinToneTables, EveryColourAtEachStrengthFollowsThePixelRule)
{
    const Weights w;
    const int rows = 256 * 256, columns = 256;
    std::vector<uint8_t> cube(size_t(rows) * columns * 3);
    for (const float strength : {0.35f, 1.0f, 0.0f, 4.0f, 0.35f}) {
        // The call overwrites the cube, so it is refilled for each strength; the index itself
        // spells the colour, red in its highest byte.
        for (size_t i = 0; i < size_t(rows) * columns; ++i) {
            cube[3 * i] = uint8_t(i >> 16);
            cube[3 * i + 1] = uint8_t(i >> 8);
            cube[3 * i + 2] = uint8_t(i);
        }
        sdf_modi_skin_ia8(&cube[0], &cube[1], &cube[2], rows, columns, 3, columns * 3, strength);
        long differing = 0, changed = 0;
        for (size_t i = 0; i < size_t(rows) * columns; ++i) {
            const int r = int(i >> 16), g = int((i >> 8) & 255), b = int(i & 255);
            uint8_t want[2];
            Rule(w, strength, r, g, b, want);
            const uint8_t* p = &cube[3 * i];
            // The && reaches differing++ on a mismatch only, so each one is counted but just the
            // first is printed.
            if ((p[0] != r || p[1] != want[0] || p[2] != want[1]) && differing++ == 0)
                ADD_FAILURE() << "strength " << strength << ": (" << r << "," << g << "," << b << ") gives ("
                              << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << "), the rule (" << r << ","
                              << int(want[0]) << "," << int(want[1]) << ")";
            changed += p[1] != g || p[2] != b;
        }
        EXPECT_EQ(differing, 0) << "strength " << strength;
        // Strength 0 makes f zero and changes no colour, so only the other strengths must show a
        // minimum of changes.
        if (strength > 0.0f) {
            EXPECT_GT(changed, 100000) << "strength " << strength;
        }
    }
}

// Calls with different strengths at the same time each get their own strength's result.
TEST(SkinToneTables, ConcurrentCallsWithDifferentStrengths)
{
    const Weights w;
    const float strengths[2] = {0.5f, 1.5f};
    // Reddish colours, most of them skin candidates, some with blue above green.
    const int n = 4096;
    std::vector<uint8_t> source(size_t(n) * 3);
    unsigned seed = 7;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Green is 30 to 89 percent of red, at most 226, so g + 3 still fits a byte.
        const int r = 129 + int((seed >> 8) % 127), g = r * (30 + int((seed >> 16) % 60)) / 100;
        source[3 * i] = uint8_t(r);
        source[3 * i + 1] = uint8_t(g);
        source[3 * i + 2] = uint8_t(i % 5 == 0 ? g + 3 : int((seed >> 24) % (g + 1)));
    }
    std::vector<uint8_t> want[2];
    for (int k = 0; k < 2; ++k) {
        want[k] = source;
        for (int i = 0; i < n; ++i)
            Rule(w, strengths[k], source[3 * i], source[3 * i + 1], source[3 * i + 2], &want[k][3 * i + 1]);
        ASSERT_NE(want[k], source);
    }
    int wrong[4] = {0, 0, 0, 0};
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it. Each thread writes its own px
    // and wrong[t] and only reads the shared vectors, so no lock is needed.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const int k = (t + round) % 2;
                std::vector<uint8_t> px = source;
                sdf_modi_skin_ia8(&px[0], &px[1], &px[2], n / 64, 64, 3, 64 * 3, strengths[k]);
                wrong[t] += px != want[k];
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
