// The engine's noise services: presets, blocks, verdicts, and removal on overlapping strips.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "LMVNoise.h"
#include "nr.h"
#include "noise_photo.h"

using namespace noisetest;

namespace {

TEST(NoisePresets, ClassIsoAndPreset) {
    struct Case { const char* model; int iso, preset; int sensitivity, strength, detail; };
    // The pairs 250/251, 800/801 and 1250/1251 sit on either side of the ISO at which each
    // camera's expected values change, so moving a limit by one breaks a row. An ISO of 0 or -1
    // expects 60 and 10 rather than the low-ISO 55 and 15. Presets 9 and -1 at ISO 1600 expect
    // what preset 0 gives there.
    const Case cases[] = {
        {nullptr, -1, 0, 0, 60, 10},          {nullptr, 0, 0, 0, 60, 10},
        {nullptr, 100, 0, 0, 55, 15},         {nullptr, 250, 0, 0, 60, 10},
        {nullptr, 251, 0, 1, 65, 5},          {"Canon EOS 5D", 6400, 0, 0, 55, 15},
        {"Nikon D700", 800, 0, 0, 55, 15},    {"Nikon D700", 801, 0, 0, 60, 10},
        {"Nikon D90", 0, 0, 0, 60, 10},       {"Nikon D90", 400, 0, 0, 55, 15},
        {"Nikon D90", 1250, 0, 0, 60, 10},    {"Nikon D90", 1251, 0, 1, 65, 5},
        {"Unknown Cam", 1600, 0, 1, 65, 5},   {nullptr, 1600, 1, 1, 75, 4},
        {nullptr, 1600, 2, 1, 60, 10},        {nullptr, 100, 3, 5, 50, 7},
        {nullptr, 100, 4, 5, 55, 15},         {nullptr, 1600, 4, 5, 65, 5},
        {nullptr, 1600, 9, 1, 65, 5},         {nullptr, 1600, -1, 1, 65, 5},
    };
    for (const Case& c : cases) {
        // The -7 is none of the expected values, so a field that PrefillParams leaves unwritten
        // fails its check.
        LMVNParams p{c.iso, -7, -7, -7, const_cast<char*>(c.model)};
        PrefillParams(&p, c.preset);
        EXPECT_EQ(p.iSensitivity, c.sensitivity) << (c.model ? c.model : "-") << " " << c.iso << " " << c.preset;
        EXPECT_EQ(p.iStrength, c.strength) << (c.model ? c.model : "-") << " " << c.iso << " " << c.preset;
        EXPECT_EQ(p.iDetail, c.detail) << (c.model ? c.model : "-") << " " << c.iso << " " << c.preset;
    }
}

TEST(NoisePresets, OffsetsAreClamped) {
    struct Case { int strength, detail, so, dof, strengthOut, detailOut; };
    // Strength is held to 0..100 and detail to 0..10. In the second case 95 + 10 = 105 becomes
    // 100; in the third 10 - 20 and 5 - 9 both become 0. The first case shows that the detail
    // limit applies even with zero offsets: 15 comes back as 10.
    const Case cases[] = {{60, 15, 0, 0, 60, 10}, {95, 5, 10, 0, 100, 5}, {10, 5, -20, -9, 0, 0},
                          {50, 4, 5, 3, 55, 7}};
    for (const Case& c : cases) {
        LMVNParams p{-1, 0, c.strength, c.detail, nullptr};
        AdjustNoiseParams(&p, c.so, c.dof);
        EXPECT_EQ(p.iStrength, c.strengthOut);
        EXPECT_EQ(p.iDetail, c.detailOut);
    }
}

// Holds a hand-built block whose two statuses are chosen by the test. The destructor passes the
// block to ReleaseLMVNBLOCK, so it is also released when an ASSERT leaves the test early.
struct BlockOwner {
    LMVNBLOCK* b;
    BlockOwner(int base, int sensitive) : b(new LMVNBLOCK{}) {
        b->baseStatus = base;
        b->sensitiveStatus = sensitive;
        b->baseProfile = new LMVNProfile{};
        b->sensitiveProfile = new LMVNProfile{};
        b->iISO = -1;
        // Eleven bytes hold the ten characters of the name and its terminator; a longer name needs
        // a larger buffer.
        b->pCameraModel = static_cast<char*>(std::malloc(11));
        std::strcpy(b->pCameraModel, "Nikon D700");
    }
    ~BlockOwner() { ReleaseLMVNBLOCK(b); }
};

TEST(NoiseVerdict, PresetPicksTheDetector) {
    EXPECT_FALSE(IsNoiseDetected(nullptr, 0));
    // Status 0 means the detection measured noise; 4 stands here for one that did not. Each block
    // has just one usable detection, so the answer shows which of the two a preset consults.
    BlockOwner baseOnly(0, 4), sensitiveOnly(4, 0);
    // Preset 7 is outside the presets 0 to 4 and is expected to go by the base detection, like 0,
    // 1 and 2.
    for (int preset : {0, 1, 2, 7}) {
        EXPECT_TRUE(IsNoiseDetected(baseOnly.b, preset)) << preset;
        EXPECT_FALSE(IsNoiseDetected(sensitiveOnly.b, preset)) << preset;
    }
    for (int preset : {3, 4}) {
        EXPECT_FALSE(IsNoiseDetected(baseOnly.b, preset)) << preset;
        EXPECT_TRUE(IsNoiseDetected(sensitiveOnly.b, preset)) << preset;
    }
    // The second argument selects the status returned: 0 gives the base detection's, 1 the
    // sensitive one's.
    EXPECT_EQ(NoiseBlockResult(baseOnly.b, 0), 0);
    EXPECT_EQ(NoiseBlockResult(baseOnly.b, 1), 4);
}

TEST(NoiseVerdict, GetProfileBlendsTheTwoDetections) {
    BlockOwner o(0, 0);
    // Fills both profiles as flat runs of 120 values starting at sigma. Each value gives its
    // position, and the added 1000 its source, so a blend that mixes up elements or profiles gives
    // a wrong number.
    for (int i = 0; i < 120; ++i) {
        (&o.b->baseProfile->sigma[0][0][0])[i] = i;
        (&o.b->sensitiveProfile->sigma[0][0][0])[i] = 1000 + i;
    }
    LMVNProfile out;
    ASSERT_EQ(GetProfile(0, &out, o.b), 0);
    EXPECT_EQ(std::memcmp(&out, o.b->baseProfile, sizeof(out)), 0);
    ASSERT_EQ(GetProfile(2, &out, o.b), 0);
    // The weight has to start from the float 0.2f: a double 0.2 would differ by more than
    // EXPECT_DOUBLE_EQ allows. Level 2 weighs the sensitive profile by about 0.4, so the last
    // element is about 119 * 0.6 + 1119 * 0.4 = 519.
    const double w = 2 * double(0.2f);
    EXPECT_DOUBLE_EQ(out.levelFactor[2][3], 119 * (1 - w) + 1119 * w);
    // A known byte pattern makes a write by the refused levels 6 and -1 visible.
    std::memset(&out, 0x11, sizeof(out));
    const LMVNProfile before = out;
    EXPECT_EQ(GetProfile(6, &out, o.b), -1);
    EXPECT_EQ(GetProfile(-1, &out, o.b), -1);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof(out)), 0);
}

TEST(NoiseStrips, PlanCoversTheImage) {
    size_t bytes = 0;
    std::vector<NoiseStrip> s = PlanNoiseStrips(1024, 3000, 8, &bytes);
    ASSERT_EQ(s.size(), 8u);
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i].start, int(128 * i));
        EXPECT_EQ(s[i].own, 128);
        // The 16 extra rows overlap the strip below, so the last strip has none.
        EXPECT_EQ(s[i].extra, i + 1 < s.size() ? 16 : 0) << i;
    }
    // The seven overlaps are stored twice: 1024 + 112 = 1136 rows of 3000 bytes, or 3,408,000
    // bytes.
    EXPECT_EQ(bytes, size_t(1024 + 7 * 16) * 3000);

    // Steps of 37 give mostly heights that do not divide evenly among the workers, where rounding
    // could lose or repeat rows.
    for (int height = 256; height < 4000; height += 37) {
        // Dividing by 128 leaves at least 128 rows per worker; 256 rows allow two workers at most.
        for (int n = 2; n <= std::min(8, height / 128); ++n) {
            SCOPED_TRACE(testing::Message() << height << " rows, " << n << " workers");
            s = PlanNoiseStrips(height, 10, n, &bytes);
            ASSERT_FALSE(s.empty());
            // Rows left over from the division may form one strip more than there are workers.
            EXPECT_LE(s.size(), size_t(n + 1));
            int next = 0;
            size_t offset = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                EXPECT_EQ(s[i].start, next);
                EXPECT_EQ(s[i].offset, offset);
                // A strip must own more than the 16 rows blended at its top, or the overlap from
                // above would reach past it into the next strip.
                EXPECT_GT(s[i].own, 16);
                if (i + 1 < s.size()) {
                    EXPECT_EQ(s[i].extra, 16);
                }
                next += s[i].own;
                offset += size_t(s[i].own + s[i].extra) * 10;
            }
            EXPECT_EQ(next + s.back().extra, height);
            EXPECT_EQ(bytes, offset);
            EXPECT_LE(bytes, size_t(height + 16 * n) * 10);
        }
    }
}

TEST(NoiseStrips, BufferSizeOfLargeSixteenBitImages) {
    // 70,000 pixels of 8 bytes a row, 40,000 rows: far beyond the range of int.
    size_t bytes = 0;
    const std::vector<NoiseStrip> s = PlanNoiseStrips(40000, 560000, 8, &bytes);
    ASSERT_FALSE(s.empty());
    EXPECT_GT(bytes, size_t(INT_MAX));
    // Each boundary adds 16 rows. With eight strips that is 40,112 rows of 560,000 bytes, about
    // 22.5 billion, so the product must be formed in size_t.
    EXPECT_EQ(bytes, size_t(40000 + 16 * (s.size() - 1)) * 560000);
    EXPECT_GT(s.back().offset, size_t(INT_MAX));
}

// Gives each test a clean picture, a noisy copy and the block analysed from that copy. SetUp runs
// anew for each test, so a test may change the block's statuses, profiles or width without
// affecting another.
class NoiseRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        const Rgb8 face = loadPhoto("astronaut.png");
        // The tests pass 512 to NoiseFilter as a literal width, so a photograph of another width
        // has to stop here.
        ASSERT_EQ(face.width, 512);
        // Two copies one above the other: 1,024 rows, eight strips of 128.
        clean = face;
        clean.height = 1024;
        clean.pixels.insert(clean.pixels.end(), face.pixels.begin(), face.pixels.end());
        noisy = withNoise(clean, 8.0);
        LMVIMAGE v = view(noisy);
        block = PrecalcNoise(&v, -1, nullptr);
        // Most tests use preset 4, which goes by the sensitive detection, so that one must have
        // measured noise.
        ASSERT_EQ(block->sensitiveStatus, 0);
    }
    void TearDown() override { ReleaseLMVNBLOCK(block); }
    // The view points into the image's own pixels, so removal changes img itself. Make a new view
    // after replacing the pixels, since the vector may have moved them.
    static LMVIMAGE view(Rgb8& img) {
        return LMVIMAGE{img.width, img.height, img.stride(), LMV_PF_RGB8, img.pixels.data()};
    }
    // The parameters and profile removal derives from the block for `preset`.
    LMVNParams paramsFor(int preset, LMVNProfile* profile, double scale = 1.0) {
        LMVNParams p{block->iISO, 0, 0, 0, nullptr};
        // This has to come first: it sets iSensitivity, which picks the profile on the next line.
        PrefillParams(&p, preset);
        ScaledownNoiseProfile(profile, &(p.iSensitivity ? block->sensitiveProfile : block->baseProfile)->sigma[0][0][0], scale);
        // Zero offsets still matter, because the call also limits detail: at ISO 100, preset 4
        // fills in 15 and this lowers it to 10.
        AdjustNoiseParams(&p, 0, 0);
        return p;
    }
    Rgb8 clean, noisy;
    LMVNBLOCK* block = nullptr;
};

// Each strip is filtered on its own, own rows copied back and the 16 rows below a boundary
// blended from the upper strip's result into the lower one's.
TEST_F(NoiseRemoval, StripsAreFilteredAndBlendedAcrossBoundaries) {
    Rgb8 out = noisy;
    LMVIMAGE v = view(out);
    ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 8), 0);

    LMVNProfile profile;
    LMVNParams params = paramsFor(4, &profile);
    const int stride = noisy.stride();
    std::vector<std::vector<uint8_t>> strips;
    for (int k = 0; k < 8; ++k) {
        // The first seven strips carry 128 rows of their own plus the 16 overlapping ones; the
        // last ends with the image.
        const int rows = k < 7 ? 144 : 128;
        // Strips are cut from the noisy input, not from filtered output, so a strip never sees its
        // neighbour's result.
        std::vector<uint8_t> s(noisy.pixels.begin() + size_t(128 * k) * stride,
                               noisy.pixels.begin() + size_t(128 * k + rows) * stride);
        ASSERT_EQ(NoiseFilter(&params, 4, s.data(), 1, 512, rows, 0.0, stride, nullptr, nullptr,
                              &profile.sigma[0][0][0]), 0);
        strips.push_back(std::move(s));
    }
    for (int y = 0; y < 1024; ++y) {
        const int k = y / 128, r = y % 128;
        const uint8_t* got = out.pixels.data() + size_t(y) * stride;
        // The first strip has nothing above it, so its top 16 rows are not blended.
        if (k == 0 || r >= 16) {
            ASSERT_EQ(std::memcmp(got, strips[k].data() + size_t(r) * stride, stride), 0) << "row " << y;
            continue;
        }
        // The upper strip's weight falls down the seam in whole numbers: 255 at r = 0, 128 at r =
        // 8 and 16 at r = 15. The lower strip gets the rest of 255.
        const int w = 255 - r * 255 / 16;
        // Both pointers address the same image row. For y = 130, k is 1 and r is 2: row 130 of
        // strip 0 and row 2 of strip 1.
        const uint8_t* a = strips[k - 1].data() + size_t(128 + r) * stride;
        const uint8_t* b = strips[k].data() + size_t(r) * stride;
        for (int i = 0; i < stride; ++i)
            ASSERT_EQ(got[i], (a[i] * w + b[i] * (255 - w)) / 255) << "row " << y << " sample " << i;
    }
}

TEST_F(NoiseRemoval, StripsMatchOnePassUpToTheDither) {
    Rgb8 one = noisy, many = noisy;
    LMVIMAGE v1 = view(one), v8 = view(many);
    ASSERT_EQ(RemoveNoisePreset(&v1, block, 4, 0, 0, 1), 0);
    ASSERT_EQ(RemoveNoisePreset(&v8, block, 4, 0, 0, 8), 0);
    // Each strip starts its own dither sequence, so samples differ by a level or two; the
    // pictures agree far more closely than either agrees with the clean original.
    double sum = 0;
    for (size_t i = 0; i < one.pixels.size(); ++i) sum += std::abs(one.pixels[i] - many.pixels[i]);
    EXPECT_LT(sum / one.pixels.size(), 1.5);
    EXPECT_GT(psnr(one.pixels, many.pixels), psnr(one.pixels, clean.pixels) + 3.0);
    // Two images left unfiltered would also agree with each other, so this checks that noise was
    // really removed.
    EXPECT_GT(psnr(many.pixels, clean.pixels), psnr(noisy.pixels, clean.pixels) + 1.0);
}

TEST_F(NoiseRemoval, SmallImagesAndOneThreadUseOnePass) {
    // Fewer than 256 rows: one piece whatever the thread count.
    Rgb8 top = noisy;
    // One row below the 256 from which an image is split.
    top.height = 255;
    top.pixels.resize(size_t(255) * top.stride());
    Rgb8 a = top, b = top;
    LMVIMAGE va = view(a), vb = view(b);
    ASSERT_EQ(RemoveNoisePreset(&va, block, 4, 0, 0, 8), 0);
    ASSERT_EQ(RemoveNoisePreset(&vb, block, 4, 0, 0, 1), 0);
    EXPECT_EQ(a.pixels, b.pixels);
    // Without this, two removals that did nothing would pass as equal.
    EXPECT_NE(a.pixels, top.pixels);
}

TEST_F(NoiseRemoval, PreviewUsesTheRescaledProfile) {
    // The block says the analysis saw an image four times as wide as this one.
    block->analysisWidth = 4 * noisy.width;
    Rgb8 out = noisy;
    LMVIMAGE v = view(out);
    ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 1), 0);

    LMVNProfile quarter, full;
    // The factor is this image's width over the analysed one: 512 / 2048 = 0.25.
    LMVNParams params = paramsFor(4, &quarter, 0.25);
    // Only the profile is wanted; the scale does not enter the parameters, so the returned ones
    // are dropped.
    paramsFor(4, &full, 1.0);
    Rgb8 expected = noisy, unscaled = noisy;
    ASSERT_EQ(NoiseFilter(&params, 4, expected.pixels.data(), 1, 512, 1024, 0.0, expected.stride(),
                          nullptr, nullptr, &quarter.sigma[0][0][0]), 0);
    ASSERT_EQ(NoiseFilter(&params, 4, unscaled.pixels.data(), 1, 512, 1024, 0.0, unscaled.stride(),
                          nullptr, nullptr, &full.sigma[0][0][0]), 0);
    EXPECT_EQ(out.pixels, expected.pixels);
    // Shows that the scale affects the result, without which the match above would prove nothing
    // about it.
    EXPECT_NE(out.pixels, unscaled.pixels);
}

// A preset whose own detection measured nothing filters with the detection that did: that
// detection wrote no noise levels, and the image is left only when neither measured noise.
TEST_F(NoiseRemoval, UnmeasuredDetectionIsNotUsed) {
    // The test depends on this photograph failing the base detection and passing the sensitive
    // one; with both measured there would be no fallback to see.
    ASSERT_NE(block->baseStatus, 0);
    ASSERT_FALSE(IsNoiseDetected(block, 0));
    ASSERT_TRUE(IsNoiseDetected(block, 4));
    // The filter the preset asks for, run with the one profile that was measured.
    auto expectFilteredWith = [&](int preset, LMVNProfile* measured) {
        Rgb8 out = noisy;
        LMVIMAGE v = view(out);
        ASSERT_EQ(RemoveNoisePreset(&v, block, preset, 0, 0, 1), 0) << preset;
        LMVNParams params{block->iISO, 0, 0, 0, nullptr};
        PrefillParams(&params, preset);
        AdjustNoiseParams(&params, 0, 0);
        LMVNProfile profile;
        // Takes the measured profile whatever iSensitivity says, which is why paramsFor cannot be
        // used here.
        ScaledownNoiseProfile(&profile, &measured->sigma[0][0][0], 1.0);
        Rgb8 expected = noisy;
        ASSERT_EQ(NoiseFilter(&params, preset, expected.pixels.data(), 1, 512, 1024, 0.0, expected.stride(),
                              nullptr, nullptr, &profile.sigma[0][0][0]), 0);
        EXPECT_EQ(out.pixels, expected.pixels) << preset;
        EXPECT_GT(psnr(out.pixels, clean.pixels), psnr(noisy.pixels, clean.pixels) + 1.0) << preset;
    };
    // Only the sensitive detection measured: the base presets filter with its profile.
    expectFilteredWith(0, block->sensitiveProfile);
    expectFilteredWith(2, block->sensitiveProfile);
    // Only the base detection measured: the sensitive presets filter with the base profile.
    std::swap(block->baseProfile, block->sensitiveProfile);
    // Profiles and statuses must be swapped together, so that status 0 stays with the profile that
    // holds measured levels. The block still owns both profiles.
    std::swap(block->baseStatus, block->sensitiveStatus);
    expectFilteredWith(4, block->baseProfile);
    expectFilteredWith(3, block->baseProfile);
}

TEST_F(NoiseRemoval, NoMeasurementLeavesTheImage) {
    // Two different nonzero statuses, both of which must count as not measured.
    block->baseStatus = 4;
    block->sensitiveStatus = 1;
    Rgb8 out = noisy;
    LMVIMAGE v = view(out);
    EXPECT_EQ(RemoveNoisePreset(&v, block, 0, 0, 0, 8), 7);
    EXPECT_EQ(RemoveNoise(&v, block, 4, 0, 0, 1), 7);
    EXPECT_EQ(out.pixels, noisy.pixels);
}

TEST_F(NoiseRemoval, SixteenBitStripsKeepLowBytesOutsideTheSeams) {
    std::vector<uint8_t> wide(size_t(512) * 1024 * 6);
    for (size_t i = 0; i < noisy.pixels.size(); ++i) {
        // The low byte gets a running pattern and the high byte the noisy 8-bit sample, so a
        // change to either can be told apart.
        wide[2 * i] = uint8_t(i * 13);
        wide[2 * i + 1] = noisy.pixels[i];
    }
    const std::vector<uint8_t> before = wide;
    LMVIMAGE v{512, 1024, 512 * 6, LMV_PF_RGB16, wide.data()};
    ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 8), 0);
    size_t kept = 0;
    for (int y = 0; y < 1024; ++y) {
        if (y >= 128 && y % 128 < 16) continue;  // blended rows mix two strips' samples
        for (int i = 0; i < 512 * 3; ++i) {
            const size_t at = (size_t(y) * 512 * 3 + i) * 2;
            // Outside the seams, filtering is expected to leave the low byte of each sample as it
            // was.
            ASSERT_EQ(wide[at], before[at]) << "row " << y;
            if (wide[at + 1] == before[at + 1]) ++kept;
        }
    }
    EXPECT_GT(kept, 0u);
}

// A batch removes noise from thousands of photographs in one process, so nothing a removal in
// strips opens may stay open.
TEST_F(NoiseRemoval, RemovalInStripsLeavesNoFileOpen) {
    const char* held = std::getenv("LMV_THREADS");
    // Copied because the pointer from getenv may no longer be valid once the variable is unset.
    const std::string kept = held ? held : "";
    unsetenv("LMV_THREADS");  // the machine's own count of work threads
    auto openFiles = [] {
        int n = 0;
        // The count includes the "." and ".." entries and the descriptor opendir itself uses. They
        // are the same in both counts and cancel out.
        if (DIR* d = opendir("/proc/self/fd")) {
            while (readdir(d)) ++n;
            closedir(d);
        }
        return n;
    };
    Rgb8 out = noisy;
    LMVIMAGE v = view(out);
    ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 8), 0);  // anything opened once a process
    const int before = openFiles();
    for (int i = 0; i < 3; ++i) {
        out = noisy;
        v = view(out);
        ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 8), 0);
    }
    const int after = openFiles();
    if (held) setenv("LMV_THREADS", kept.c_str(), 1);
    // If the directory could not be opened both counts would be 0 and equal, so the comparison
    // needs a nonzero start.
    EXPECT_GT(before, 0);
    EXPECT_EQ(after, before);
}

}  // namespace
