// The pyramid filter: transforms, luminance blend, pixel layouts, 16-bit samples and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "nr.h"
#include "noise_photo.h"

using namespace noisetest;

namespace {

LMVNProfile builtIn(int index) {
    LMVNProfile p;
    GetProfileParams(index, &p);
    return p;
}

int filter(std::vector<uint8_t>& pixels, unsigned long layout, int w, int h, int stride,
           int strength, int detail, LMVNProfile profile, int mode = 0) {
    LMVNParams params{-1, 0, strength, detail, nullptr};
    return NoiseFilter(&params, mode, pixels.data(), layout, w, h, 0.0, stride, nullptr, nullptr,
                       &profile.sigma[0][0][0]);
}

// `bytes` bytes that end where an unreadable page begins: a read past them faults.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t bytes) : page_(size_t(sysconf(_SC_PAGESIZE))) {
        span_ = (bytes + page_ - 1) / page_ * page_ + page_;
        void* m = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(m);
        if (mprotect(base_ + span_ - page_, page_, PROT_NONE) != 0) return;
        data_ = base_ + span_ - page_ - bytes;
    }
    ~GuardedBytes() {
        if (base_) munmap(base_, span_);
    }
    uint8_t* data() const { return data_; }

private:
    size_t page_, span_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// A plane filtered with the caller's own plane and work plane reads no row past either of them
// (each ends at an unreadable page here), and gives the bytes the same plane gives in ordinary
// memory; for heights a band's last rows reach in several ways.
TEST(NoisePyramid, ReadsNothingPastTheCallersPlanes) {
    const LMVNProfile profile = builtIn(3);
    for (int height : {48, 37}) {
        SCOPED_TRACE(height);
        const int width = 64;
        const size_t n = size_t(width) * height;
        std::mt19937 rng(11u + unsigned(height));
        std::vector<uint8_t> source(n);
        for (size_t i = 0; i < n; ++i)
            source[i] = uint8_t(100 + int(i % 7) * 9 + int(rng() % 24));
        std::vector<uint8_t> plane = source, work(n);
        int position = 0;
        ASSERT_TRUE(ProcessYUVPyramid(plane.data(), work.data(), width, height, 4, 0, 0, 9, 0, 256, 0.5, 5,
                                      &profile, SharedNoiseTables(), &position));
        ASSERT_NE(plane, source) << "the plane is filtered";
        GuardedBytes guardedPlane(n), guardedWork(n);
        ASSERT_TRUE(guardedPlane.data() && guardedWork.data());
        std::memcpy(guardedPlane.data(), source.data(), n);
        position = 0;
        ASSERT_TRUE(ProcessYUVPyramid(guardedPlane.data(), guardedWork.data(), width, height, 4, 0, 0, 9, 0, 256, 0.5,
                                      5, &profile, SharedNoiseTables(), &position));
        EXPECT_EQ(std::memcmp(guardedPlane.data(), plane.data(), n), 0);
    }
}

TEST(NoiseTransforms, ConstantImagesStayConstant) {
    NoiseTables* t = CreateNoiseTables();
    for (int value : {0, 1, 127, 200, 255}) {
        std::vector<uint8_t> img(32 * 16, uint8_t(value));
        int position = 0;
        Transform2DByte(img.data(), 32, 16, &position, t->largeDither);
        for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(img[i], value) << i;
        EXPECT_EQ(position, 16 + 16);  // one step per transformed row and column
        Invert2DByte(img.data(), 32, 16, &position, t->smallDither, t->largeDither);
        for (int i = 0; i < 32 * 16; ++i) ASSERT_EQ(img[i], value) << i;
    }
    ReleaseNoiseTables(t);
}

TEST(NoiseTransforms, ReduceThenExpandKeepsSmoothImages) {
    NoiseTables* t = CreateNoiseTables();
    const int w = 64, h = 32;
    std::vector<uint8_t> img(w * h), orig;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img[y * w + x] = uint8_t(40 + 2 * x + y);
    orig = img;
    int position = 0;
    Transform2DByte(img.data(), w, h, &position, t->largeDither);
    // The half-size image samples the ramp at even positions.
    EXPECT_NEAR(img[5 * (w / 2) + 7], orig[10 * w + 14], 2);
    Invert2DByte(img.data(), w, h, &position, t->smallDither, t->largeDither);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) ASSERT_NEAR(img[y * w + x], orig[y * w + x], 3) << x << "," << y;
    ReleaseNoiseTables(t);
}

TEST(NoiseFilterBlend, StrengthZeroWritesUnfilteredLuminanceLessOne) {
    // Grey pixels have neutral chroma, so the written samples are the blended luminance.
    const int w = 48, h = 40;
    std::vector<uint8_t> px(w * h * 3);
    std::mt19937 rng(3);
    for (int i = 0; i < w * h; ++i) px[3 * i] = px[3 * i + 1] = px[3 * i + 2] = uint8_t(rng() & 255);
    std::vector<uint8_t> out = px;
    ASSERT_EQ(filter(out, 1, w, h, w * 3, 0, 10, builtIn(6)), 0);
    for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(out[i], px[i] ? px[i] - 1 : 0) << i;
}

TEST(NoiseFilterBlend, FullStrengthSmoothsNoise) {
    const int w = 96, h = 64;
    std::vector<uint8_t> flat(w * h * 3, 120);
    Rgb8 noisy = withNoise(Rgb8{w, h, flat}, 4.0, 11);
    std::vector<uint8_t> out = noisy.pixels;
    ASSERT_EQ(filter(out, 1, w, h, w * 3, 100, 10, builtIn(6)), 0);
    EXPECT_GT(psnr(out, flat), psnr(noisy.pixels, flat) + 3.0);
}

// The written luminance is (Yf * w + Y0 * (255 - w)) >> 8 with w = strength * 255 / 100: full
// strength gives Yf - 1 for grey (so Yf is known), and any other strength the blend of the two.
TEST(NoiseFilterBlend, StrengthWeighsFilteredAgainstUnfilteredLuminance) {
    const int w = 64, h = 48;
    std::vector<uint8_t> flat(w * h * 3, 120);
    Rgb8 noisy = withNoise(Rgb8{w, h, flat}, 6.0, 17);
    for (size_t i = 0; i < noisy.pixels.size(); i += 3)  // grey: the samples are the luminance
        noisy.pixels[i + 1] = noisy.pixels[i + 2] = noisy.pixels[i];
    std::vector<uint8_t> full = noisy.pixels;
    ASSERT_EQ(filter(full, 1, w, h, w * 3, 100, 10, builtIn(6)), 0);
    int differing = 0;
    for (int strength : {1, 50, 99}) {
        std::vector<uint8_t> out = noisy.pixels;
        ASSERT_EQ(filter(out, 1, w, h, w * 3, strength, 10, builtIn(6)), 0);
        const int weight = strength * 255 / 100;
        for (size_t i = 0; i < out.size(); i += 3) {
            const int y0 = noisy.pixels[i], yf = full[i] + 1;  // no sample is near 0
            ASSERT_EQ(out[i], (yf * weight + y0 * (255 - weight)) >> 8) << strength << " " << i;
            differing += yf != y0;
        }
    }
    EXPECT_GT(differing, 1000);  // the filter changed enough pixels for the weights to show
}

// A piece's seam rows go from the kept rows (row 0) toward its own (row 10), rounded to nearest.
TEST(NoiseFilterPieces, SeamRowsBlendByElevenths) {
    const int w = 3;
    std::vector<uint8_t> plane(11 * w), kept(11 * w);
    for (int r = 0; r < 11; ++r) {
        plane[r * w] = 200, kept[r * w] = 100;      // a difference of 100
        plane[r * w + 1] = 1, kept[r * w + 1] = 0;  // rounding of a tiny difference
        plane[r * w + 2] = 255, kept[r * w + 2] = 255;
    }
    BlendPieceSeam(plane.data(), kept.data(), w);
    for (int r = 0; r < 11; ++r) {
        EXPECT_EQ(plane[r * w], (200 * r + 100 * (11 - r) + 5) / 11) << r;
        EXPECT_EQ(plane[r * w + 1], r >= 6 ? 1 : 0) << r;  // r / 11 rounds up from 5.5 / 11
        EXPECT_EQ(plane[r * w + 2], 255) << r;
    }
    EXPECT_EQ(plane[0], 100);
    EXPECT_EQ(plane[5 * w], 145);
}

TEST(NoiseFilterLayout, ChannelOrderAndAlpha) {
    const Rgb8 photo = loadPhoto("chelsea.png");
    ASSERT_GT(photo.width, 0);
    const int w = photo.width, h = photo.height;
    std::vector<uint8_t> rgb = withNoise(photo, 6.0).pixels, bgra(size_t(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        bgra[4 * i + 0] = rgb[3 * i + 2];
        bgra[4 * i + 1] = rgb[3 * i + 1];
        bgra[4 * i + 2] = rgb[3 * i + 0];
        bgra[4 * i + 3] = uint8_t(i * 7);
    }
    ASSERT_EQ(filter(rgb, 1, w, h, w * 3, 60, 10, builtIn(6)), 0);
    ASSERT_EQ(filter(bgra, 2 /* format 5 */, w, h, w * 4, 60, 10, builtIn(6)), 0);
    for (int i = 0; i < w * h; ++i) {
        ASSERT_EQ(bgra[4 * i + 0], rgb[3 * i + 2]) << i;
        ASSERT_EQ(bgra[4 * i + 1], rgb[3 * i + 1]) << i;
        ASSERT_EQ(bgra[4 * i + 2], rgb[3 * i + 0]) << i;
        ASSERT_EQ(bgra[4 * i + 3], uint8_t(i * 7)) << i;
    }
}

TEST(NoiseFilterLayout, SixteenBitKeepsLowBytes) {
    const Rgb8 photo = withNoise(loadPhoto("coffee.png"), 6.0);
    ASSERT_GT(photo.width, 0);
    const int w = photo.width, h = photo.height;
    // 16-bit RGB with alpha whose low bytes carry a pattern unrelated to the picture.
    std::vector<uint8_t> wide(size_t(w) * h * 8);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 4; ++c) {
            wide[8 * i + 2 * c] = uint8_t(i * 31 + c * 5);
            wide[8 * i + 2 * c + 1] = c < 3 ? photo.pixels[3 * i + c] : uint8_t(i);
        }
    const std::vector<uint8_t> before = wide;
    std::vector<uint8_t> narrow = photo.pixels;
    ASSERT_EQ(filter(narrow, 1, w, h, w * 3, 60, 10, builtIn(5)), 0);
    ASSERT_EQ(filter(wide, 27 /* format 7 */, w, h, w * 8, 60, 10, builtIn(5)), 0);
    size_t unchanged = 0;
    for (int i = 0; i < w * h; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Only the upper byte is filtered, exactly as the 8-bit image of the upper bytes.
            ASSERT_EQ(wide[8 * i + 2 * c + 1], narrow[3 * i + c]) << i;
            ASSERT_EQ(wide[8 * i + 2 * c], before[8 * i + 2 * c]) << i;
            if (wide[8 * i + 2 * c + 1] == before[8 * i + 2 * c + 1]) ++unchanged;
        }
        ASSERT_EQ(wide[8 * i + 6], before[8 * i + 6]);  // alpha untouched
        ASSERT_EQ(wide[8 * i + 7], before[8 * i + 7]);
    }
    EXPECT_GT(unchanged, 0u);
    EXPECT_LT(unchanged, size_t(w) * h * 3);
}

TEST(NoiseFilterRefusal, BadParametersLeaveTheImage) {
    const int w = 32, h = 32;
    Rgb8 noisy = withNoise(Rgb8{w, h, std::vector<uint8_t>(w * h * 3, 100)}, 5.0);
    struct Case { int strength, detail, status; };
    const Case cases[] = {{101, 10, 3}, {-1, 10, 3}, {60, 21, 3}, {60, -1, 3}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px = noisy.pixels;
        EXPECT_EQ(filter(px, 1, w, h, w * 3, c.strength, c.detail, builtIn(0)), c.status);
        EXPECT_EQ(px, noisy.pixels);
    }
    LMVNParams params{-1, 0, 60, 10, nullptr};
    std::vector<uint8_t> px = noisy.pixels;
    EXPECT_EQ(NoiseFilter(&params, 0, px.data(), 1, w, h, 0.0, w * 3, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(NoiseFilter(&params, 0, px.data(), 1, w, h, 0.0, w * 2, nullptr, nullptr, nullptr), 3);
    // Too many pixels is refused before any pixel is read.
    LMVNProfile p = builtIn(0);
    EXPECT_EQ(NoiseFilter(&params, 0, px.data(), 1, 20000, 12501, 0.0, 60000, nullptr, nullptr,
                          &p.sigma[0][0][0]), 2);
    EXPECT_EQ(px, noisy.pixels);
}

bool cancelAtOnce(int, int) { return true; }

TEST(NoiseFilterRefusal, CancelStopsBeforeWriting) {
    const int w = 32, h = 32;
    Rgb8 noisy = withNoise(Rgb8{w, h, std::vector<uint8_t>(w * h * 3, 100)}, 5.0);
    LMVNParams params{-1, 0, 60, 10, nullptr};
    LMVNProfile p = builtIn(0);
    std::vector<uint8_t> px = noisy.pixels;
    EXPECT_EQ(NoiseFilter(&params, 0, px.data(), 1, w, h, 0.0, w * 3, cancelAtOnce, nullptr,
                          &p.sigma[0][0][0]), 1);
    EXPECT_EQ(px, noisy.pixels);
}

// The filter reports its work as a share of 100, from 10 on, never going back.
static std::vector<std::pair<int, int>> gReported;
static bool recordProgress(int done, int total) {
    gReported.emplace_back(done, total);
    return false;
}

TEST(NoiseFilterProgress, ReportsAShareOfOneHundredThatNeverGoesBack) {
    for (const int h : {32, 300}) {
        const int w = 40;
        Rgb8 noisy = withNoise(Rgb8{w, h, std::vector<uint8_t>(w * h * 3, 100)}, 5.0);
        LMVNParams params{-1, 0, 60, 10, nullptr};
        LMVNProfile p = builtIn(0);
        gReported.clear();
        ASSERT_EQ(NoiseFilter(&params, 0, noisy.pixels.data(), 1, w, h, 0.0, w * 3, recordProgress, nullptr,
                              &p.sigma[0][0][0]), 0);
        ASSERT_FALSE(gReported.empty()) << h;
        int last = 0;
        for (const auto& [done, total] : gReported) {
            EXPECT_EQ(total, 100) << h;
            EXPECT_GE(done, std::max(10, last)) << h;
            EXPECT_LE(done, 100) << h;
            last = done;
        }
    }
}

// Pieces: a tall image whose height is no multiple of 16 is filtered in four overlapping pieces
// with blended seams; rows at the seams must come out as clean as the rows between them.
TEST(NoiseFilterPieces, SeamsStayInvisible) {
    const int w = 300, h = 2001;  // 1.8 MB: a third of it exceeds the 0.1 MB floor, four pieces
    std::vector<uint8_t> clean(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                clean[(size_t(y) * w + x) * 3 + c] = uint8_t(50 + x / 4 + y / 25 + 20 * c);
    Rgb8 noisy = withNoise(Rgb8{w, h, clean}, 5.0, 5);
    std::vector<uint8_t> out = noisy.pixels;
    ASSERT_EQ(filter(out, 1, w, h, w * 3, 60, 10, builtIn(6)), 0);
    std::vector<double> rowError(h);
    double total = 0;
    for (int y = 0; y < h; ++y) {
        double se = 0;
        for (int i = 0; i < w * 3; ++i) {
            const double d = double(out[size_t(y) * w * 3 + i]) - clean[size_t(y) * w * 3 + i];
            se += d * d;
        }
        rowError[y] = std::sqrt(se / (w * 3));
        total += rowError[y];
    }
    const double mean = total / h;
    EXPECT_LT(mean, 4.0);
    // Pieces advance by 506 rows; the 11 rows after each advance are the blended seam.
    for (int seam : {506, 1012, 1518})
        for (int y = seam - 12; y < seam + 12; ++y) EXPECT_LT(rowError[y], 1.5 * mean) << "row " << y;
}

}  // namespace

// Planes only a few columns wide, filtered to as many levels as halve them: every level's column
// scratch is sized for its columns, and a flat plane stays flat.
TEST(NoisePyramid, FiltersPlanesOnlyAFewColumnsWide) {
    const LMVNProfile profile = builtIn(3);
    for (int width : {2, 3, 4, 5, 8, 34}) {
        for (int levels = 1; levels <= 4 && (width >> levels) >= 1; ++levels) {
            SCOPED_TRACE(testing::Message() << width << " columns, " << levels << " levels");
            const int height = 32;
            std::vector<uint8_t> plane(size_t(width) * height, 120), work(plane.size());
            int position = 0;
            ASSERT_TRUE(ProcessYUVPyramid(plane.data(), work.data(), width, height, levels, 0, 0, 9, 0, 256, 0.5, 5,
                                          &profile, SharedNoiseTables(), &position));
            for (size_t i = 0; i < plane.size(); ++i) ASSERT_EQ(plane[i], 120) << i;
        }
    }
}
