// Fidelity correction and light diffusion: the colour models' stated colours, the two 8-bit paths,
// the 16-bit path, layouts, limits and the once-only table preparation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "dcf.h"

namespace {

class Dcf : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef LMV_TEST_AVX2_BUILD
        if (!__builtin_cpu_supports("avx2"))
            GTEST_SKIP() << "no AVX2 on this processor";
#endif
    }
};

enum Which { kStandard, kVivid, kDiffusion };

// Runs one model over an interleaved RGB 8-bit buffer.
void Correct8(Which which, float s, uint8_t* rgb, int width, int height, int step, int stride)
{
    if (which == kDiffusion)
        LightDiffusion8(s, rgb, rgb + 1, rgb + 2, width, height, step, stride);
    else
        DCF_correction8(which == kVivid ? DCF_VIVID : DCF_STANDARD, s, 0, 0.0f, rgb, rgb + 1, rgb + 2, width, height,
                        step, stride);
}

void Correct16(Which which, float s, uint16_t* rgb, int width, int height, int step, int stride)
{
    if (which == kDiffusion)
        LightDiffusion16(s, rgb, rgb + 1, rgb + 2, width, height, step, stride);
    else
        DCF_correction16(which == kVivid ? DCF_VIVID : DCF_STANDARD, s, 0, 0.0f, rgb, rgb + 1, rgb + 2, width,
                         height, step, stride);
}

std::vector<uint8_t> RandomPixels(size_t bytes, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(bytes);
    for (auto& b : v)
        b = uint8_t(gen());
    return v;
}

struct Checkpoint {
    Which which;
    uint8_t in[3];
    uint8_t out[3];
};

const Checkpoint kCheckpoints[] = {
    {kStandard, {16, 16, 16}, {17, 15, 15}},
    {kStandard, {128, 128, 128}, {128, 128, 128}},
    {kStandard, {0, 255, 0}, {83, 254, 0}},
    {kStandard, {0, 0, 255}, {38, 0, 255}},
    {kStandard, {200, 60, 40}, {197, 65, 40}},
    {kVivid, {32, 32, 32}, {25, 25, 25}},
    {kVivid, {64, 64, 64}, {55, 55, 55}},
    {kVivid, {200, 200, 200}, {208, 208, 208}},
    {kVivid, {224, 224, 224}, {230, 230, 230}},
    {kVivid, {200, 60, 40}, {204, 56, 32}},
    {kDiffusion, {16, 16, 16}, {18, 18, 18}},
    {kDiffusion, {64, 64, 64}, {69, 69, 69}},
    {kDiffusion, {200, 200, 200}, {194, 194, 194}},
    {kDiffusion, {224, 224, 224}, {220, 220, 220}},
    {kDiffusion, {255, 255, 255}, {254, 254, 254}},
    {kDiffusion, {255, 0, 0}, {255, 0, 0}},
    {kDiffusion, {0, 255, 0}, {0, 255, 0}},
    {kDiffusion, {0, 0, 255}, {0, 0, 255}},
    {kDiffusion, {0, 0, 0}, {0, 0, 0}},
    {kDiffusion, {230, 190, 160}, {227, 183, 150}},
};

// At strength 0.5 a pixel becomes the model's output: every stated colour of the three models, in
// a row of 17 so that pixels 0..15 take the group path and pixel 16 the per-pixel path, and at 16
// bits.
TEST_F(Dcf, StatedColoursOfTheModelsHoldOnEveryPath)
{
    for (const Checkpoint& c : kCheckpoints) {
        SCOPED_TRACE(::testing::Message() << "model " << c.which << " colour " << int(c.in[0]) << ","
                                          << int(c.in[1]) << "," << int(c.in[2]));
        std::vector<uint8_t> row(17 * 3);
        std::vector<uint16_t> row16(17 * 3);
        for (int x = 0; x < 17; ++x)
            for (int k = 0; k < 3; ++k) {
                row[3 * x + k] = c.in[k];
                row16[3 * x + k] = uint16_t(c.in[k] * 256);
            }
        Correct8(c.which, 0.5f, row.data(), 17, 1, 3, 17 * 3);
        Correct16(c.which, 0.5f, row16.data(), 17, 1, 3, 17 * 3);
        for (int x = 0; x < 17; ++x)
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(row[3 * x + k], c.out[k], 1) << "pixel " << x << " channel " << k;
                EXPECT_NEAR(row16[3 * x + k] >> 8, c.out[k], 1) << "16-bit pixel " << x << " channel " << k;
            }
    }
}

TEST_F(Dcf, TablesShareTheGridAndTheDiffusionModelStartsAsStated)
{
    for (const s_QuenbyCoeffs* t : {&coeffs_full, &coeffs_vivid, &coeffs_diffusion}) {
        EXPECT_EQ(t->degree, 1);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(t->cellCount[a], 8);
            const uint8_t grid[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
            EXPECT_EQ(memcmp(t->breakpoints[a], grid, 9), 0);
        }
    }
    const int32_t red[8] = {-128, 0, 0, 4849664, 0, 0, 0, 0};
    const int32_t green[8] = {-128, 0, 0, 0, 0, 4849664, 0, 0};
    const int32_t blue[8] = {-128, 0, 0, 0, 0, 0, 4849664, 0};
    EXPECT_EQ(memcmp(coeffs_diffusion.coefficients[0], red, sizeof(red)), 0);
    EXPECT_EQ(memcmp(coeffs_diffusion.coefficients[1], green, sizeof(green)), 0);
    EXPECT_EQ(memcmp(coeffs_diffusion.coefficients[2], blue, sizeof(blue)), 0);
}

// The 8-bit sums run in 32-bit lanes: no partial sum of any cell may leave that range for offsets
// 0..31.
TEST_F(Dcf, NoPartialSumCanOverflow)
{
    const int64_t terms[8] = {31 * 31 * 31, 31 * 31, 31 * 31, 31, 31 * 31, 31, 31, 1};
    for (const s_QuenbyCoeffs* t : {&coeffs_full, &coeffs_vivid, &coeffs_diffusion})
        for (int c = 0; c < 3; ++c)
            for (int cell = 0; cell < 512; ++cell) {
                int64_t bound = 0;
                for (int k = 0; k < 8; ++k)
                    bound += std::llabs(int64_t(t->coefficients[c][8 * cell + k])) * terms[k];
                ASSERT_LT(bound, int64_t(1) << 31) << "channel " << c << " cell " << cell;
            }
}

TEST_F(Dcf, DerivedTables)
{
    QuenbyInit16();
    for (int v = 0; v < 256; ++v) {
        const int cell = v == 255 ? 7 : v / 32;
        EXPECT_EQ(search_Rlut[v], cell);
        EXPECT_EQ(search_Glut[v], cell);
        EXPECT_EQ(search_Blut[v], cell);
    }
    EXPECT_EQ(coeffs_diffusion_float.coefficients[0][3], 1.15625);
    EXPECT_EQ(coeffs_diffusion_float.coefficients[0][0], -128.0 / 4194304.0);
    EXPECT_EQ(coeffs_vivid_float.breakpoints[2][8], 255.0);
    EXPECT_EQ(convert_coefftype_to_double(INT32_MIN), -512.0);
}

// Pixels 0..15 of a row of 17 take the group path; each must match the same pixel corrected alone
// (per-pixel path) except where the change is negative and fractional: the group truncates the sum,
// one level lower.
TEST_F(Dcf, GroupPathMatchesThePixelModel)
{
    const int width = 17;
    for (Which which : {kStandard, kVivid, kDiffusion})
        for (float s : {0.5f, 0.3f, 1.0f}) {
            std::vector<uint8_t> row = RandomPixels(width * 3, 7u + unsigned(which) + unsigned(s * 10));
            std::vector<uint8_t> alone = row;
            Correct8(which, s, row.data(), width, 1, 3, width * 3);
            for (int x = 0; x < width; ++x)
                Correct8(which, s, alone.data() + 3 * x, 1, 1, 3, 3);
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) {
                    const int grouped = row[3 * x + k], single = alone[3 * x + k];
                    if (x == 16 || s == 0.5f)
                        EXPECT_EQ(grouped, single) << "pixel " << x << " channel " << k;
                    else
                        EXPECT_TRUE(grouped == single || grouped == single - 1)
                            << "pixel " << x << " channel " << k << ": " << grouped << " vs " << single;
                }
        }
}

// in 100, model 99, strength 0.25: the change is -0.5, which the pixel path drops and the group path
// rounds down. Found on the grey diagonal of the vivid model.
TEST_F(Dcf, TheTwoPathsRoundANegativeFractionDifferently)
{
    // Vivid grey 112 lies between 90 (at 96) and 128 (at 128): a model below the input.
    std::vector<uint8_t> row(17 * 3, 112);
    std::vector<uint8_t> alone(3, 112);
    Correct8(kVivid, 0.25f, row.data(), 17, 1, 3, 17 * 3);
    Correct8(kVivid, 0.25f, alone.data(), 1, 1, 3, 3);
    std::vector<uint8_t> model(3, 112);
    Correct8(kVivid, 0.5f, model.data(), 1, 1, 3, 3);
    const int change = model[0] - 112;  // negative, odd: half of it has a fraction
    ASSERT_LT(change, 0);
    ASSERT_NE(change % 2, 0);
    EXPECT_EQ(alone[0], 112 + change / 2);          // truncated toward zero
    EXPECT_EQ(row[0], 112 + change / 2 - 1);        // group: one lower
    EXPECT_EQ(row[16 * 3], 112 + change / 2);       // the row's last pixel goes per pixel
}

TEST_F(Dcf, StrengthZeroChangesNothing8Bit)
{
    for (int width : {1, 16, 17, 33}) {
        std::vector<uint8_t> img = RandomPixels(size_t(width) * 3 * 3, unsigned(width));
        const std::vector<uint8_t> before = img;
        DCF_correction8(DCF_VIVID, 0.0f, 1, 0.0f, img.data(), img.data() + 1, img.data() + 2, width, 3, 3, width * 3);
        EXPECT_EQ(img, before) << "width " << width;
    }
}

TEST_F(Dcf, StrengthZeroOn16BitKeepsFullScaleAndCapsAbove)
{
    std::vector<uint16_t> img;
    for (unsigned v : {0u, 1u, 255u, 256u, 8191u, 8192u, 32768u, 65279u, 65280u, 65281u, 65400u, 65535u})
        for (int k = 0; k < 3; ++k)
            img.push_back(uint16_t(v));
    std::vector<uint16_t> before = img;
    const int width = int(img.size() / 3);
    DCF_correction16(DCF_STANDARD, 0.0f, 1, 0.0f, img.data(), img.data() + 1, img.data() + 2, width, 1, 3,
                     width * 3);
    for (size_t i = 0; i < img.size(); ++i)
        EXPECT_EQ(img[i], before[i] > 65280 ? 65280 : before[i]) << "value " << before[i];
}

// A strength of 1 or more doubles the change or more; results stop at the ends of the range.
TEST_F(Dcf, StrongCorrectionsAreLimitedToTheRange)
{
    // Vivid darkens grey 32 (to 25) and brightens grey 224 (to 230).
    for (int width : {1, 17}) {
        std::vector<uint8_t> img;
        std::vector<uint16_t> img16;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) {
                const int v = x % 2 ? 224 : 32;
                img.push_back(uint8_t(v));
                img16.push_back(uint16_t(v * 256));
            }
        Correct8(kVivid, 20.0f, img.data(), width, 1, 3, width * 3);
        Correct16(kVivid, 20.0f, img16.data(), width, 1, 3, width * 3);
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(img[3 * x], x % 2 ? 255 : 0);
            EXPECT_EQ(img16[3 * x], x % 2 ? 65280 : 0);
        }
    }
}

// The 16-bit path evaluates the same model in double precision: at u = 256 v it agrees with the
// 8-bit pixel model to within a level, for any colour.
TEST_F(Dcf, SixteenBitsAgreeWithEightBits)
{
    const int width = 1;
    std::vector<uint8_t> px = RandomPixels(3 * 4000, 99);
    for (Which which : {kStandard, kVivid, kDiffusion})
        for (size_t i = 0; i < px.size(); i += 3) {
            uint8_t a[3] = {px[i], px[i + 1], px[i + 2]};
            uint16_t b[3] = {uint16_t(a[0] * 256), uint16_t(a[1] * 256), uint16_t(a[2] * 256)};
            Correct8(which, 0.5f, a, width, 1, 3, 3);
            Correct16(which, 0.5f, b, width, 1, 3, 3);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(b[k] >> 8, a[k], 1) << "model " << which << " pixel " << i / 3;
        }
    // 65535 lies in the last cell with an offset of 31.996, next to 65280.
    uint16_t top[3] = {65535, 65535, 65535}, full[3] = {65280, 65280, 65280};
    Correct16(kDiffusion, 0.5f, top, 1, 1, 3, 3);
    Correct16(kDiffusion, 0.5f, full, 1, 1, 3, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(full[k] >> 8, 254);
        EXPECT_NEAR(top[k] >> 8, full[k] >> 8, 1);
    }
}

struct Layout {
    const char* name;
    int step;
    int red, green, blue, alpha;  // byte of each channel, -1 when none
};

// Red first or blue first, 3 or 4 bytes: the same colours come out; the fourth byte and the bytes
// past each row are never written.
TEST_F(Dcf, LayoutsGiveTheSameColoursAndLeaveOtherBytesAlone)
{
    const Layout layouts[] = {{"RGB", 3, 0, 1, 2, -1}, {"BGR", 3, 2, 1, 0, -1}, {"RGBA", 4, 0, 1, 2, 3},
                              {"BGRA", 4, 2, 1, 0, 3}, {"ARGB", 4, 1, 2, 3, 0}};
    const int width = 37, height = 4;
    const std::vector<uint8_t> colours = RandomPixels(size_t(width) * height * 3, 5);
    std::vector<std::vector<uint8_t>> results;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const int stride = width * l.step + 7;
        std::vector<uint8_t> img = RandomPixels(size_t(stride) * height, 11);  // padding and alpha: noise
        const std::vector<uint8_t> before = img;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &img[size_t(y) * stride + size_t(x) * l.step];
                const uint8_t* c = &colours[3 * (size_t(y) * width + x)];
                p[l.red] = c[0];
                p[l.green] = c[1];
                p[l.blue] = c[2];
            }
        DCF_correction8(DCF_STANDARD, 0.7f, 1, 0.6f, img.data() + l.red, img.data() + l.green, img.data() + l.blue,
                        width, height, l.step, stride);
        std::vector<uint8_t> out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t at = size_t(y) * stride + size_t(x) * l.step;
                out.insert(out.end(), {img[at + l.red], img[at + l.green], img[at + l.blue]});
                if (l.alpha >= 0) {
                    EXPECT_EQ(img[at + l.alpha], before[at + l.alpha]) << "alpha at " << x << "," << y;
                }
            }
            for (int b = width * l.step; b < stride; ++b)
                EXPECT_EQ(img[size_t(y) * stride + b], before[size_t(y) * stride + b]) << "padding of row " << y;
        }
        results.push_back(out);
    }
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i], results[0]) << layouts[i].name;
    EXPECT_NE(results[0], colours);
}

// Red, green and blue not side by side in that order or its reverse (green elsewhere, or blue
// three bytes from red) cannot take the group path either: each pixel comes out as corrected
// alone, and the fourth byte is left as it was.
TEST_F(Dcf, GreenNotBetweenRedAndBlueIsPerPixel)
{
    const Layout layouts[] = {{"RABG", 4, 0, 3, 2, 1}, {"BARG", 4, 2, 3, 0, 1}, {"GRAB", 4, 1, 0, 3, 2},
                              {"RGAB", 4, 0, 1, 3, 2}};
    const int width = 37;
    const std::vector<uint8_t> rgb = RandomPixels(size_t(width) * 3, 21);
    std::vector<uint8_t> alone = rgb;
    for (int x = 0; x < width; ++x)
        Correct8(kVivid, 0.5f, alone.data() + 3 * x, 1, 1, 3, 3);
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        std::vector<uint8_t> img = RandomPixels(size_t(width) * 4, 23);
        const std::vector<uint8_t> before = img;
        for (int x = 0; x < width; ++x) {
            img[size_t(x) * 4 + size_t(l.red)] = rgb[3 * x];
            img[size_t(x) * 4 + size_t(l.green)] = rgb[3 * x + 1];
            img[size_t(x) * 4 + size_t(l.blue)] = rgb[3 * x + 2];
        }
        DCF_correction8(DCF_VIVID, 0.5f, 0, 0.0f, img.data() + l.red, img.data() + l.green, img.data() + l.blue, width,
                        1, 4, width * 4);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &img[size_t(x) * 4];
            EXPECT_EQ(p[l.red], alone[3 * x]) << "red of " << x;
            EXPECT_EQ(p[l.green], alone[3 * x + 1]) << "green of " << x;
            EXPECT_EQ(p[l.blue], alone[3 * x + 2]) << "blue of " << x;
            EXPECT_EQ(p[l.alpha], before[size_t(x) * 4 + size_t(l.alpha)]) << "the fourth byte of " << x;
        }
    }
}

// Channels kept in separate planes (column step 1) cannot take the group path; they are corrected
// per pixel.
TEST_F(Dcf, PlanarChannelsArePerPixel)
{
    const int width = 40;
    std::vector<uint8_t> rgb = RandomPixels(size_t(width) * 3, 21);
    std::vector<uint8_t> planes(size_t(width) * 3);
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k)
            planes[size_t(k) * width + x] = rgb[3 * x + k];
    DCF_correction8(DCF_VIVID, 0.5f, 0, 0.0f, planes.data(), planes.data() + width, planes.data() + 2 * width, width,
                    1, 1, width);
    for (int x = 0; x < width; ++x)
        Correct8(kVivid, 0.5f, rgb.data() + 3 * x, 1, 1, 3, 3);
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(planes[size_t(k) * width + x], rgb[3 * x + k]);
}

// Both flags: the fidelity pass, then diffusion on its result. An unknown mode has no fidelity
// model: only the diffusion pass runs.
TEST_F(Dcf, DiffusionFollowsFidelityAndUnknownModesSkipFidelity)
{
    const int width = 21, height = 3, stride = width * 3;
    const std::vector<uint8_t> img = RandomPixels(size_t(stride) * height, 3);
    const std::vector<uint16_t> img16 = [&] {
        std::vector<uint16_t> v(img.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint16_t(img[i] * 257);
        return v;
    }();

    std::vector<uint8_t> both = img, steps = img, unknown = img, diffused = img, untouched = img;
    DCF_correction8(DCF_VIVID, 0.8f, 1, 0.4f, both.data(), both.data() + 1, both.data() + 2, width, height, 3, stride);
    DCF_correction8(DCF_VIVID, 0.8f, 0, 0.4f, steps.data(), steps.data() + 1, steps.data() + 2, width, height, 3,
                    stride);
    LightDiffusion8(0.4f, steps.data(), steps.data() + 1, steps.data() + 2, width, height, 3, stride);
    EXPECT_EQ(both, steps);

    DCF_correction8(DCFMODE(7), 0.8f, 1, 0.4f, unknown.data(), unknown.data() + 1, unknown.data() + 2, width, height,
                    3, stride);
    LightDiffusion8(0.4f, diffused.data(), diffused.data() + 1, diffused.data() + 2, width, height, 3, stride);
    EXPECT_EQ(unknown, diffused);
    DCF_correction8(DCFMODE(-1), 0.8f, 0, 0.4f, untouched.data(), untouched.data() + 1, untouched.data() + 2, width,
                    height, 3, stride);
    EXPECT_EQ(untouched, img);

    std::vector<uint16_t> both16 = img16, steps16 = img16;
    DCF_correction16(DCF_STANDARD, 0.8f, 1, 0.4f, both16.data(), both16.data() + 1, both16.data() + 2, width, height,
                     3, stride);
    DCF_correction16(DCF_STANDARD, 0.8f, 0, 0.4f, steps16.data(), steps16.data() + 1, steps16.data() + 2, width,
                     height, 3, stride);
    LightDiffusion16(0.4f, steps16.data(), steps16.data() + 1, steps16.data() + 2, width, height, 3, stride);
    EXPECT_EQ(both16, steps16);
}

TEST_F(Dcf, EmptyImagesAndUnusableStrengthsChangeNothing)
{
    std::vector<uint8_t> img = RandomPixels(60, 8);
    const std::vector<uint8_t> before = img;
    EXPECT_EQ(DCF_correction8(DCF_STANDARD, 0.5f, 1, 0.5f, img.data(), img.data() + 1, img.data() + 2, 0, 5, 3, 30), 1);
    EXPECT_EQ(LightDiffusion8(0.5f, img.data(), img.data() + 1, img.data() + 2, 10, -1, 3, 30), 1);
    EXPECT_EQ(DCF_correction8(DCF_STANDARD, NAN, 1, INFINITY, img.data(), img.data() + 1, img.data() + 2, 10, 2, 3, 30),
              1);
    EXPECT_EQ(img, before);
}

// The first corrections of a process may start on several threads at once; the tables are
// prepared once and every thread sees them complete.
TEST_F(Dcf, ConcurrentFirstUseGivesTheSameResult)
{
    const int width = 64, height = 8, stride = width * 3;
    const std::vector<uint8_t> img = RandomPixels(size_t(stride) * height, 42);
    std::vector<uint16_t> img16(img.size());
    for (size_t i = 0; i < img.size(); ++i)
        img16[i] = uint16_t(img[i] << 8 | img[i]);

    std::vector<std::vector<uint8_t>> out8(4, img);
    std::vector<std::vector<uint16_t>> out16(4, img16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            DCF_correction16(DCF_VIVID, 0.6f, 1, 0.5f, out16[t].data(), out16[t].data() + 1, out16[t].data() + 2,
                             width, height, 3, stride);
            DCF_correction8(DCF_VIVID, 0.6f, 1, 0.5f, out8[t].data(), out8[t].data() + 1, out8[t].data() + 2, width,
                            height, 3, stride);
        });
    for (auto& th : threads)
        th.join();
    std::vector<uint8_t> ref = img;
    std::vector<uint16_t> ref16 = img16;
    DCF_correction8(DCF_VIVID, 0.6f, 1, 0.5f, ref.data(), ref.data() + 1, ref.data() + 2, width, height, 3, stride);
    DCF_correction16(DCF_VIVID, 0.6f, 1, 0.5f, ref16.data(), ref16.data() + 1, ref16.data() + 2, width, height, 3,
                     stride);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(out8[t], ref);
        EXPECT_EQ(out16[t], ref16);
    }
}

TEST_F(Dcf, TransposeMovesEveryElement)
{
    LmvVec8f rows[8];
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            rows[j].lane[k] = float(10 * j + k);
    transpose8x8(rows);
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(rows[k].lane[j], float(10 * j + k));
}

}  // namespace

namespace {

// Each lane's model value is its own cell's eight coefficients times that lane's terms, summed
// and shifted down by the 22 fraction bits; the call writes the eight lanes and nothing beside
// them (the result is built in place in the record below, so a ninth lane would show).
TEST_F(Dcf, EachLaneEvaluatesItsOwnCellAndNothingBeyondTheEightLanes)
{
    std::vector<int32_t> block(8 * 16);
    std::mt19937 random(7);
    for (int32_t& c : block)
        c = int32_t(random() % 20001) - 10000;
    LmvVec8f terms[8];
    for (int k = 0; k < 8; ++k)
        for (int lane = 0; lane < 8; ++lane)
            terms[k].lane[lane] = float(int(random() % 20000));
    LmvVec8i cells;
    const int cellOf[8] = {0, 15, 3, 3, 9, 1, 14, 7};
    for (int lane = 0; lane < 8; ++lane)
        cells.lane[lane] = cellOf[lane];
    struct Guarded {
        LmvVec8f value;
        float after[8];
    } out{evaluate_polynomial_vectorized(terms, block.data(), cells), {-1, -1, -1, -1, -1, -1, -1, -1}};
    for (int lane = 0; lane < 8; ++lane) {
        int64_t sum = 0;
        for (int k = 0; k < 8; ++k)
            sum += int64_t(block[size_t(8 * cellOf[lane] + k)]) * int64_t(terms[k].lane[lane]);
        EXPECT_EQ(out.value.lane[lane], float(sum >> 22)) << "lane " << lane;
    }
    for (float f : out.after)
        EXPECT_EQ(f, -1.0f);
}

}  // namespace
