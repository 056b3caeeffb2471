// Noise removal reads rows of three and four 8-bit samples (either colour order) and rows of
// 16-bit samples' high bytes to the same filtered pixels, at widths whose last pixels fill no
// whole step of the row readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KnownProfiles.h"
#include "LMVNoise.h"
#include "nr.h"
#include "noise_photo.h"
#include "avx2_only.h"

using namespace noisetest;

namespace {

TEST(NoiseFilterLayouts, EveryPixelLayoutFiltersToTheSameColours) {
    const Rgb8 photo = withNoise(loadPhoto("coffee.png"), 6.0);
    ASSERT_GT(photo.width, 0);
    LMVNProfile measured{};
    ASSERT_EQ(CalcNoiseProfile(photo.pixels.data(), kLayoutRedFirst, photo.width, photo.height, photo.stride(), 5,
                               -1, nullptr, &measured, 1),
              1);
    struct Layout {
        unsigned long word;
        const char* name;
    };
    const Layout layouts[] = {{kLayoutRedFirst, "RGB"},
                              {kLayoutRedFirst | kLayoutFourSamples, "RGBA"},
                              {kLayoutFourSamples | kLayoutAlphaFirst, "ABGR"},
                              {0, "BGR"},
                              {kLayoutRedFirst | kLayout16Bit | kLayoutUpperByte, "RGB16"}};
    for (int width : {photo.width, photo.width - 5, 203}) {
        const int height = 160;
        std::vector<uint8_t> reference;
        for (const Layout& l : layouts) {
            const NoisePixelLayout pl = noisePixelLayout(l.word);
            const int stride = width * pl.pixelBytes + 3;
            std::vector<uint8_t> data(size_t(stride) * height, 0x3c);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* s = &photo.pixels[size_t(y) * photo.stride() + size_t(x) * 3];
                    uint8_t* d = &data[size_t(y) * stride + size_t(x) * pl.pixelBytes];
                    d[pl.red] = s[0];
                    d[pl.green] = s[1];
                    d[pl.blue] = s[2];
                }
            LMVNParams params{-1, 5, 60, 10, nullptr};
            LMVNProfile profile = measured;
            ASSERT_EQ(NoiseFilter(&params, 0, data.data(), l.word, width, height, 0.0, stride, nullptr, nullptr,
                                  reinterpret_cast<double*>(&profile)),
                      0)
                << l.name;
            std::vector<uint8_t> colours(size_t(width) * height * 3);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* d = &data[size_t(y) * stride + size_t(x) * pl.pixelBytes];
                    uint8_t* c = &colours[(size_t(y) * width + x) * 3];
                    c[0] = d[pl.red];
                    c[1] = d[pl.green];
                    c[2] = d[pl.blue];
                }
            if (reference.empty()) {
                reference = colours;
                std::vector<uint8_t> source(colours.size());
                for (int y = 0; y < height; ++y)
                    std::memcpy(&source[size_t(y) * width * 3], &photo.pixels[size_t(y) * photo.stride()], size_t(width) * 3);
                ASSERT_NE(reference, source) << "nothing was filtered";
            } else {
                EXPECT_TRUE(colours == reference) << l.name << " width " << width;
            }
        }
    }
}

}  // namespace

// The bytes removal writes, pinned: one pass and overlapping strips on any number of workers, in
// 8-bit layouts with alpha and padding, 16-bit samples, and heights whose last strip is filtered
// in pieces. The plain and the vector builds give the same bytes.
namespace {

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

struct HashCase {
    int format, width, height, pixelBytes, threads;
    uint64_t expected;
};

TEST(NoiseRemovalBytes, StripsAndOnePassKeepTheirBytes) {
    const Rgb8 photo = withNoise(loadPhoto("astronaut.png"), 8.0);
    ASSERT_EQ(photo.width, 512);
    LMVIMAGE probe{photo.width, photo.height, photo.stride(), LMV_PF_RGB8, const_cast<uint8_t*>(photo.pixels.data())};
    LMVNBLOCK* block = PrecalcNoise(&probe, -1, nullptr);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->sensitiveStatus, 0);
    // The picture tiled to any size: rows and columns mirrored past its edges.
    auto sample = [&](int x, int y, int c) {
        const int px = (x / 512) % 2 ? 511 - x % 512 : x % 512;
        const int py = (y / 512) % 2 ? 511 - y % 512 : y % 512;
        return photo.pixels[(size_t(py) * 512 + px) * 3 + c];
    };
    const HashCase cases[] = {
        {LMV_PF_RGB8, 512, 1024, 3, 1, 0x66eb7af613fc908bull},  {LMV_PF_RGB8, 512, 1024, 3, 8, 0x3023f37a0f9b1fc2ull},
        {LMV_PF_RGBA8, 509, 1000, 4, 8, 0x1c3b302efbb1130bull}, {LMV_PF_BGRA8, 509, 1000, 4, 1, 0xd5c15b12457902f6ull},
        {LMV_PF_RGBA8, 700, 777, 4, 8, 0x7d5c9a47a47fc05aull},  {LMV_PF_RGB16, 400, 600, 6, 8, 0xb2c76dc0696b2c0full},
        {LMV_PF_RGB16, 400, 600, 6, 1, 0x920cd8389ce7a4f6ull},  {LMV_PF_BGR8, 333, 300, 3, 8, 0x5c361f1588084cb3ull},
        // Strips whose coarser levels are large enough to be split among helping threads.
        {LMV_PF_RGBA8, 2401, 1800, 4, 8, 0xe94dfe611bac0924ull},
    };
    for (const HashCase& c : cases) {
        const int stride = c.width * c.pixelBytes + 5;
        std::vector<uint8_t> px(size_t(stride) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int i = 0; i < stride; ++i) {
                const int x = i / c.pixelBytes, s = i % c.pixelBytes;
                uint8_t v = uint8_t(i * 7 + y);  // alpha, low bytes and padding
                if (x < c.width) {
                    if (c.pixelBytes == 6 && s % 2 == 1) v = sample(x, y, s / 2);
                    if (c.pixelBytes < 6 && s < 3) v = sample(x, y, s);
                }
                px[size_t(y) * stride + i] = v;
            }
        const std::vector<uint8_t> before = px;
        uint64_t first = 0;
        // Threaded removal: strips filtered at once as the caller's count allows, the work threads
        // beyond them helping with the strips' rows (2 callers' threads on 16 work threads: 8 parts).
        const int callerThreads[] = {c.threads, c.threads > 1 ? 2 : 1, c.threads > 1 ? 3 : 1};
        for (int callerCount : callerThreads)
            for (const char* workers : {"1", "3", "8", "16"}) {
                setenv("LMV_THREADS", workers, 1);
                std::vector<uint8_t> out = before;
                LMVIMAGE v{c.width, c.height, stride, static_cast<LMVPIXELFORMAT>(c.format), out.data()};
                ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, callerCount), 0);
                ASSERT_NE(out, before);
                const uint64_t h = fnv1a(out);
                if (!first) first = h;
                EXPECT_EQ(h, first) << "format " << c.format << " height " << c.height << " caller's threads "
                                    << callerCount << " on " << workers;
            }
        unsetenv("LMV_THREADS");
        EXPECT_EQ(first, c.expected) << "format " << c.format << " height " << c.height;
    }
    ReleaseLMVNBLOCK(block);
}

}  // namespace

// A filter call's rows split among a crew, in any number of parts (more than the rows of a
// smoothing band's reach among them) and taken in any order by any thread, give the bytes of the
// call alone: every part judges and smooths the rows beside its own as they were.
namespace {

TEST(NoiseRowSplit, AnyCutOfTheRowsGivesTheBytesOfOneCall) {
    const Rgb8 photo = withNoise(loadPhoto("astronaut.png"), 8.0);
    ASSERT_EQ(photo.width, 512);
    LMVNProfile measured{};
    ASSERT_EQ(CalcNoiseProfile(photo.pixels.data(), kLayoutRedFirst, photo.width, photo.height, photo.stride(), 5,
                               -1, nullptr, &measured, 1),
              1);
    // 333 rows: filtered as 336, cut by no part count below; 509 columns: planes of 512.
    const int width = 509, height = 333, stride = width * 4 + 7;
    const unsigned long layout = kLayoutRedFirst | kLayoutFourSamples;
    std::vector<uint8_t> source(size_t(stride) * height, 0x5a);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&source[size_t(y) * stride + size_t(x) * 4], &photo.pixels[size_t(y) * photo.stride() + size_t(x) * 3],
                        3);
    // Details 0 and 20: the most and the fewest smoothing steps.
    for (int detail : {0, 10, 20}) {
        LMVNParams params{-1, 0, 60, detail, nullptr};
        std::vector<uint8_t> alone = source;  // filtered in place
        ASSERT_EQ(NoiseFilterRows(&params, 1, alone.data(), nullptr, layout, width, height, stride, 0.0, nullptr,
                                  reinterpret_cast<double*>(&measured), nullptr),
                  0);
        ASSERT_NE(alone, source) << "nothing was filtered";

        const int threads = 3;
        std::vector<NoiseRowScratch*> rows;
        for (int i = 0; i < threads; ++i) {
            rows.push_back(CreateNoiseRowScratch());
            ASSERT_TRUE(ReserveNoiseRowScratch(rows.back(), width));
        }
        for (int parts : {2, 3, 7, 40, 400}) {
            NoiseCrew crew;
            crew.parts = parts;
            crew.threads = threads;
            crew.rows = rows.data();
            crew.leastPixels = 0;  // the coarser levels in parts too
            // Last part first, each on another thread's scratch: nothing may rest on the order.
            int partsRun = 0;
            crew.run = [&](int n, const std::function<void(int, int)>& task) {
                for (int i = n - 1; i >= 0; --i) task(i, i % threads);
                partsRun += n;
            };
            NoiseFilterScratch* scratch = CreateNoiseFilterScratch();
            ASSERT_TRUE(SetNoiseFilterCrew(scratch, &crew));
            ASSERT_TRUE(ReserveNoiseFilterScratch(scratch, width, height, stride, 0.0));
            std::vector<uint8_t> out = source;
            ASSERT_EQ(NoiseFilterRows(&params, 1, out.data(), nullptr, layout, width, height, stride, 0.0, nullptr,
                                      reinterpret_cast<double*>(&measured), scratch),
                      0);
            EXPECT_TRUE(out == alone) << "detail " << detail << " in " << parts << " parts";
            // Row scratch reserved for the width: the rows are the crew's, not the call's alone.
            EXPECT_GT(partsRun, 1) << "detail " << detail << " in " << parts << " parts";
            ReleaseNoiseFilterScratch(scratch);
        }
        for (NoiseRowScratch* r : rows) ReleaseNoiseRowScratch(r);
    }
}

}  // namespace

// A crew one of whose threads has no row scratch, or one reserved for narrower rows, is not
// handed the call's rows: the call filters alone, to the same bytes.
namespace {

TEST(NoiseRowSplit, ACrewWithoutScratchForTheRowsIsNotUsed) {
    const Rgb8 photo = withNoise(loadPhoto("astronaut.png"), 8.0);
    ASSERT_EQ(photo.width, 512);
    LMVNProfile measured{};
    ASSERT_EQ(CalcNoiseProfile(photo.pixels.data(), kLayoutRedFirst, photo.width, photo.height, photo.stride(), 5,
                               -1, nullptr, &measured, 1),
              1);
    const int width = 509, height = 200, stride = width * 3;
    const unsigned long layout = kLayoutRedFirst;
    std::vector<uint8_t> source(size_t(stride) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&source[size_t(y) * stride], &photo.pixels[size_t(y) * photo.stride()], size_t(stride));
    LMVNParams params{-1, 0, 60, 10, nullptr};
    std::vector<uint8_t> alone = source;
    ASSERT_EQ(NoiseFilterRows(&params, 1, alone.data(), nullptr, layout, width, height, stride, 0.0, nullptr,
                              reinterpret_cast<double*>(&measured), nullptr),
              0);
    ASSERT_NE(alone, source);
    // The last thread's scratch: reserved for the rows, for rows of 256 (the planes are 512 wide),
    // or none. The levels above the finest are too small to share out.
    for (int narrow : {width, 256, 0}) {
        SCOPED_TRACE(narrow == width ? "scratch for the rows" : narrow ? "narrower scratch" : "no scratch");
        const int threads = 3;
        std::vector<NoiseRowScratch*> rows;
        for (int i = 0; i < threads; ++i) {
            rows.push_back(CreateNoiseRowScratch());
            ASSERT_TRUE(ReserveNoiseRowScratch(rows.back(), i + 1 < threads ? width : std::max(narrow, 1)));
        }
        NoiseRowScratch* const last = rows.back();
        if (!narrow) rows.back() = nullptr;
        NoiseCrew crew;
        crew.parts = 3;
        crew.threads = threads;
        crew.rows = rows.data();
        int partsRun = 0;
        crew.run = [&](int n, const std::function<void(int, int)>& task) {
            partsRun += n;
            for (int i = 0; i < n; ++i) task(i, i % threads);
        };
        NoiseFilterScratch* scratch = CreateNoiseFilterScratch();
        ASSERT_TRUE(SetNoiseFilterCrew(scratch, &crew));
        ASSERT_TRUE(ReserveNoiseFilterScratch(scratch, width, height, stride, 0.0));
        std::vector<uint8_t> out = source;
        ASSERT_EQ(NoiseFilterRows(&params, 1, out.data(), nullptr, layout, width, height, stride, 0.0, nullptr,
                                  reinterpret_cast<double*>(&measured), scratch),
                  0);
        if (narrow == width)
            EXPECT_GT(partsRun, 0);
        else
            EXPECT_EQ(partsRun, 0);
        EXPECT_TRUE(out == alone);
        ReleaseNoiseFilterScratch(scratch);
        rows.back() = last;
        for (NoiseRowScratch* r : rows) ReleaseNoiseRowScratch(r);
    }
}

}  // namespace
