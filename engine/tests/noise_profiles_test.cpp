// Camera classes, built-in phone profiles, pixel layouts and profile rescaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "KnownProfiles.h"

namespace {

// Checks table lookups and profile arithmetic against literal expected values, without reading an
// image. The lookups turn a model name into a class, a phone and ISO into a profile index, an
// index into a profile, and a format into a layout word with its byte offsets. The rescaling tests
// feed a profile of recognisable numbers from numberedProfile() through ScaledownNoiseProfile, and
// expectLevel() tells which input level each output level came from. The tests share no state and
// can run in any order.
TEST(NoiseCameraClass, WholeNameWithoutCase) {
    struct Case { const char* model; int cls; };
    // Class 0 means no match. One character too many ("Mark IIx", or the space after "E-1") or too
    // few ("EOS 5") is enough to miss, so a prefix search would fail here.
    const Case cases[] = {
        {"Canon EOS 5D", 1},          {"canon eos 5d", 1},        {"Canon EOS 5D Mark II", 1},
        {"Canon EOS 5D Mark IIx", 0}, {"Canon EOS 5", 0},         {"DCS Pro SLR/n", 1},
        {"Nikon D700", 2},            {"NIKON D3X", 2},           {"Canon EOS 400D DIGITAL", 2},
        {"SIGMA SD15", 3},            {"pentax *ist ds2", 3},     {"E-1", 3},
        {"E-1 ", 0},                  {"", 0},                    {"iPhone", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CameraTypeFromModelString(c.model), c.cls) << c.model;
    EXPECT_EQ(CameraTypeFromModelString(nullptr), 0);
}

TEST(NoiseBuiltinProfiles, IndexByPhoneAndIso) {
    struct Case { int iso, phone, index; };
    // Phone -1 gives -1 and phone 0 gives 0 at the ISO values tried. For phone 1 the lower bound
    // of each step is inclusive: 199 gives 2 and 200 gives 3. An ISO of -1 falls into the lowest
    // step.
    const Case cases[] = {
        {400, -1, -1}, {1600, 0, 0}, {-1, 0, 0}, {50, 1, 1},  {99, 1, 1},   {100, 1, 2},
        {199, 1, 2},   {200, 1, 3},  {299, 1, 3}, {300, 1, 4}, {499, 1, 4}, {500, 1, 5},
        {799, 1, 5},   {800, 1, 6},  {3200, 1, 6}, {-1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetProfileIndex(c.iso, c.phone), c.index) << c.iso << " " << c.phone;
}

TEST(NoiseBuiltinProfiles, MeasuredRowsAreKeptExactly) {
    LMVNProfile p;
    EXPECT_EQ(GetProfileParams(0, &p), 60.0);
    // Levels 3 and 0 of plane 0 are compared with exact equality, so these values must be stored
    // as given, not recomputed with rounding.
    const double p0l3[9] = {2.624, 2.795, 2.667, 2.5, 2.524, 2.327, 2.177, 1.901, 1.555};
    const double p0l0[9] = {0.704, 1.856, 1.528, 0.84, 0.836, 0.624, 0.977, 0.797, 0.705};
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(p.sigma[0][3][b], p0l3[b]) << b;
        EXPECT_EQ(p.sigma[0][0][b], p0l0[b]) << b;
    }
    EXPECT_EQ(GetProfileParams(6, &p), 60.0);
    const double p6l3[9] = {4.939, 7.005, 8.276, 9.743, 9.156, 8.683, 8.086, 6.854, 0.511};
    const double p6l0[9] = {1.029, 1.621, 1.489, 1.758, 1.722, 1.679, 1.54, 1.408, 0.559};
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(p.sigma[0][3][b], p6l3[b]) << b;
        EXPECT_EQ(p.sigma[0][0][b], p6l0[b]) << b;
    }
}

TEST(NoiseBuiltinProfiles, LevelFactorsAndUnknownIndex) {
    struct Case { int index; double y3, cb0, cb3; };
    // Index 1 is the one row where plane 1 has factors of its own, 0.965 and 2.94; plane 2 still
    // follows plane 0 there, with 3.263 at level 3.
    const Case cases[] = {{0, 3.467, 1, 3.467}, {1, 3.263, 0.965, 2.94}, {2, 3.233, 1, 3.233},
                          {3, 3.3, 1, 3.3},     {4, 3.38, 1, 3.38},       {5, 3.611, 1, 3.611},
                          {6, 3.78, 1, 3.78}};
    for (const Case& c : cases) {
        LMVNProfile p;
        GetProfileParams(c.index, &p);
        EXPECT_EQ(p.levelFactor[0][3], c.y3) << c.index;
        EXPECT_EQ(p.levelFactor[0][0], 1.0) << c.index;
        EXPECT_EQ(p.levelFactor[1][0], c.cb0) << c.index;
        EXPECT_EQ(p.levelFactor[1][3], c.cb3) << c.index;
        EXPECT_EQ(p.levelFactor[2][3], c.y3) << c.index;
    }
    // An index outside the table falls back to profile 0. Neither struct is initialised, so the
    // byte comparison also relies on both calls filling them completely.
    LMVNProfile a, b;
    GetProfileParams(0, &a);
    GetProfileParams(9, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}

// The derived values must behave like the model says: positive, the middle levels between the
// coarsest and the finest, and the ISO profiles of the second phone rising with ISO.
TEST(NoiseBuiltinProfiles, DerivedValuesArePlausible) {
    LMVNProfile prof[7];
    for (int k = 0; k < 7; ++k) GetProfileParams(k, &prof[k]);
    for (int k = 0; k < 7; ++k)
        for (int p = 0; p < 3; ++p)
            for (int b = 0; b < 9; ++b) {
                // Level 3 is not always the larger end: in profile 6, plane 0, bin 8 it is 0.511
                // against 0.559 at level 0. The bounds are therefore sorted for each bin.
                const double lo = std::min(prof[k].sigma[p][0][b], prof[k].sigma[p][3][b]);
                const double hi = std::max(prof[k].sigma[p][0][b], prof[k].sigma[p][3][b]);
                for (int l = 0; l < 4; ++l) {
                    EXPECT_GT(prof[k].sigma[p][l][b], 0.0);
                    EXPECT_GE(prof[k].sigma[p][l][b], lo - 0.001);
                    EXPECT_LE(prof[k].sigma[p][l][b], hi + 0.001);
                }
            }
    // Starts at 2 so that the first comparison is with profile 1; profile 0 belongs to the other
    // phone and is not part of the ISO series.
    for (int k = 2; k < 7; ++k)
        for (int b = 0; b < 9; ++b) EXPECT_GT(prof[k].sigma[0][3][b], prof[k - 1].sigma[0][3][b]);
}

TEST(NoisePixelLayout, WordPerFormat) {
    struct Case { int format; unsigned long word; int bytes; bool sixteen, alpha; int red, green, blue; };
    // Formats 8 and -1 lie outside the known range and get the same answer as format 1. In the
    // 16-bit rows the offsets are odd because they name the second byte of each sample: red as
    // third sample is 2 * 2 + 1 = 5.
    const Case cases[] = {
        {0, 0, 3, false, false, 2, 1, 0},  {1, 1, 3, false, false, 0, 1, 2},
        {2, 3, 4, false, true, 0, 1, 2},   {3, 24, 6, true, false, 5, 3, 1},
        {4, 26, 8, true, true, 5, 3, 1},   {5, 2, 4, false, true, 2, 1, 0},
        {6, 25, 6, true, false, 1, 3, 5},  {7, 27, 8, true, true, 1, 3, 5},
        {8, 1, 3, false, false, 0, 1, 2},  {-1, 1, 3, false, false, 0, 1, 2},
    };
    for (const Case& c : cases) {
        int bytes = 0;
        // Both flags start true and the byte count at 0, so an output the call fails to write
        // shows up as a mismatch.
        bool sixteen = true, alpha = true;
        EXPECT_EQ(datatypeFromLMVFormat(c.format, &bytes, &sixteen, &alpha), c.word) << c.format;
        EXPECT_EQ(bytes, c.bytes) << c.format;
        EXPECT_EQ(sixteen, c.sixteen) << c.format;
        EXPECT_EQ(alpha, c.alpha) << c.format;
        const NoisePixelLayout l = noisePixelLayout(c.word);
        EXPECT_EQ(l.red, c.red) << c.format;
        EXPECT_EQ(l.green, c.green) << c.format;
        EXPECT_EQ(l.blue, c.blue) << c.format;
    }
}

// A profile whose every value names its plane, level and bin, so moved levels are visible.
LMVNProfile numberedProfile() {
    LMVNProfile p;
    for (int pl = 0; pl < 3; ++pl)
        for (int l = 0; l < 4; ++l) {
            // Plane 1, level 2, bin 3 becomes 100 + 30 + 3 = 133. Using l + 1 keeps the smallest
            // value at 10, and the factors start at 2, so no input equals the 0 and 1 of an
            // emptied level.
            for (int b = 0; b < 9; ++b) p.sigma[pl][l][b] = 100 * pl + 10 * (l + 1) + b;
            p.levelFactor[pl][l] = 2.0 + l;
        }
    return p;
}

// A negative from stands for a level with no source: its sigmas must be 0 and its factor 1.
void expectLevel(const LMVNProfile& out, int level, const LMVNProfile& in, int from) {
    for (int pl = 0; pl < 3; ++pl) {
        for (int b = 0; b < 9; ++b)
            EXPECT_DOUBLE_EQ(out.sigma[pl][level][b], from < 0 ? 0.0 : in.sigma[pl][from][b])
                << "level " << level << " plane " << pl << " bin " << b;
        EXPECT_DOUBLE_EQ(out.levelFactor[pl][level], from < 0 ? 1.0 : in.levelFactor[pl][from]);
    }
}

TEST(NoiseRescale, WholeSteps) {
    LMVNProfile in = numberedProfile();
    struct Case { double scale; int status; int from[4]; };
    // Each halving moves the levels up by one: at 0.5 output level 3 comes from input level 2, and
    // level 0 is emptied. The shift stops at three steps, so 0.05 and 0.0 act like 0.125. Scales
    // 1.5 and -0.5 return status 3 but still write a full profile.
    const Case cases[] = {
        {1.0, 0, {0, 1, 2, 3}},   {0.9, 0, {0, 1, 2, 3}},   {1.5, 3, {0, 1, 2, 3}},
        {0.5, 0, {-1, 0, 1, 2}},  {0.25, 0, {-1, -1, 0, 1}}, {0.125, 0, {-1, -1, -1, 0}},
        {0.05, 0, {-1, -1, -1, 0}}, {0.0, 0, {-1, -1, -1, 0}}, {-0.5, 3, {-1, -1, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        LMVNProfile out;
        // The filler makes a level that is never written differ from both a moved and an emptied
        // one.
        std::memset(&out, 0x55, sizeof(out));
        // The input is passed as a pointer to its first sigma, yet the factors must move as well,
        // so the call depends on the memory layout of the whole profile.
        EXPECT_EQ(ScaledownNoiseProfile(&out, &in.sigma[0][0][0], c.scale), c.status);
        for (int l = 0; l < 4; ++l) expectLevel(out, l, in, c.from[l]);
    }
}

TEST(NoiseRescale, BlendsBetweenSteps) {
    LMVNProfile in = numberedProfile();
    LMVNProfile out;
    // 0.7: halfway-ish between the unscaled profile and one step finer, w = 0.4.
    ASSERT_EQ(ScaledownNoiseProfile(&out, &in.sigma[0][0][0], 0.7), 0);
    const double w = (0.7 - 0.5) / 0.5;
    // Level 0 has no source one step down, so it blends towards 0: 14 * 0.4 = 5.6. Its factor
    // blends towards 1 instead: 1 + (2 - 1) * 0.4 = 1.4.
    EXPECT_DOUBLE_EQ(out.sigma[0][0][4], 0 + (in.sigma[0][0][4] - 0) * w);
    EXPECT_DOUBLE_EQ(out.levelFactor[0][0], 1 + (in.levelFactor[0][0] - 1) * w);
    // Between 132 and 142 at weight 0.4 this gives 136.
    EXPECT_DOUBLE_EQ(out.sigma[1][3][2], in.sigma[1][2][2] + (in.sigma[1][3][2] - in.sigma[1][2][2]) * w);
    // 0.35: between one and two steps, w = 0.4.
    ASSERT_EQ(ScaledownNoiseProfile(&out, &in.sigma[0][0][0], 0.35), 0);
    EXPECT_DOUBLE_EQ(out.sigma[2][0][0], 0.0);
    // One step takes level 1 from input level 0 and two steps empty it, which leaves 210 * 0.4 =
    // 84.
    EXPECT_DOUBLE_EQ(out.sigma[2][1][0], in.sigma[2][0][0] * 0.4);
    EXPECT_DOUBLE_EQ(out.sigma[2][3][0], in.sigma[2][1][0] + (in.sigma[2][2][0] - in.sigma[2][1][0]) * 0.4);
    // 0.175: w = 0.4 between two and three steps.
    ASSERT_EQ(ScaledownNoiseProfile(&out, &in.sigma[0][0][0], 0.175), 0);
    EXPECT_DOUBLE_EQ(out.sigma[0][1][0], 0.0);
    // Here 10 * 0.4 = 4, and level 3 below blends 10 and 20 to 14. The small tolerance allows for
    // rounding in the weight.
    EXPECT_NEAR(out.sigma[0][2][0], in.sigma[0][0][0] * 0.4, 1e-9);
    EXPECT_NEAR(out.sigma[0][3][0], in.sigma[0][0][0] + (in.sigma[0][1][0] - in.sigma[0][0][0]) * 0.4, 1e-9);
    // The upper boundary is 0.8 as single-precision arithmetic gives it: 0.8 itself copies,
    // a value just below that boundary blends.
    ASSERT_EQ(ScaledownNoiseProfile(&out, &in.sigma[0][0][0], 0.8), 0);
    EXPECT_EQ(out.sigma[0][3][0], in.sigma[0][3][0]);
    ASSERT_EQ(ScaledownNoiseProfile(&out, &in.sigma[0][0][0], 0.799999996), 0);
    // The result jumps at the boundary: bin 0 is 40 when copied, but just below it the weight is
    // about 0.6, giving roughly 36.
    EXPECT_NE(out.sigma[0][3][0], in.sigma[0][3][0]);
}

TEST(NoiseRescale, NullInputWritesNothing) {
    // Starting from known numbers rather than zeros shows that a refused call neither clears nor
    // changes the output.
    LMVNProfile out = numberedProfile();
    const LMVNProfile before = out;
    EXPECT_EQ(ScaledownNoiseProfile(&out, nullptr, 0.5), 4);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof(out)), 0);
}

}  // namespace
