// The row jobs of the tiles' kernels and the threads they ask for. This program brings its own
// work pool in place of the engine's: it counts the threads asked for and can refuse them, as a
// process that has run out of threads does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Calculate.h"
#include "Core.h"
#include "LMV.h"
#include "VibDrCVX.h"
#include "WorkPool.h"
#include "apply_test_support.h"
#include "calc_test_photo.h"

namespace {

std::atomic<int> asked{0};        // threads asked for since the last reset
std::atomic<int> granted{INT_MAX};  // how many more are given

void resetPool(int give)
{
    asked = 0;
    granted = give;
}

}  // namespace

extern "C" {

void* LmvWorkStart(void* (*work)(void*), void* arg)
{
    ++asked;
    if (granted.fetch_sub(1) <= 0)
        return nullptr;
    return new std::thread(work, arg);
}

void LmvWorkWait(void* ticket)
{
    auto* t = static_cast<std::thread*>(ticket);
    t->join();
    delete t;
}

void LmvWorkKeepThreads() {}

int LmvWorkIdleThreads() { return 0; }
}

namespace {

using calctest::Rgb8;

using applytest::analyse;
using applytest::Record;

struct Image8 {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    explicit Image8(const Rgb8& src) : width(src.width), height(src.height), stride(src.width * 3)
    {
        bytes = src.rgb;
    }
    LumivantImageTransfer view() { return LumivantImageTransfer{0, width, height, stride, 3, &bytes[0], &bytes[1], &bytes[2]}; }
};

// Tiles of the given heights stacked over an image, with the kernel settings of a correction whose
// rows are each corrected from themselves (no local contrast).
std::vector<ApplyTile> tilesOf(Image8& image, LVIMAGEPARAM* p, const std::vector<int>& heights)
{
    LumivantImageTransfer v = image.view();
    std::vector<ApplyTile> tiles(heights.size());
    int y = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        ApplyTile& t = tiles[i];
        std::memset(&t, 0, sizeof t);
        t.iFormat = 0;
        t.iWidth = v.iWidth;
        t.iHeight = heights[i];
        t.iStride = v.iStride;
        t.iColumnStep = v.iColumnStep;
        t.pRed = v.pRed;
        t.pGreen = v.pGreen;
        t.pBlue = v.pBlue;
        t.pImageParam = p;
        t.iTileY = y;
        t.iGridSize = 2;
        t.iFrameWidth = v.iWidth;
        t.iFrameHeight = v.iHeight;
        t.fScale = 1.0f;
        t.bTint = 1, t.eTintMode = 3, t.fTintScale = 1.0f, t.bVibrancy = 1, t.eAggressiveness = 2;
        t.iMaxStrength = 100, t.iStrength = 60, t.eContrastMode = 1, t.iBlackEnhancement = 12;
        t.eBiasMode = 3, t.fBiasScale = 1.0f, t.iHighlightPreservation = 50, t.bSharpen = 1;
        t.fSharpenScale = 1.0f, t.bInfrared = 1, t.fInfrared = 1.0f, t.fDCF = 1.0f, t.fLightDiffusion = 1.0f;
        t.bDynamicRange = 1;
        t.iResult = 999;
        y += heights[i];
    }
    return tiles;
}

struct Photo {
    Rgb8 rgb = calctest::photo("coffee.png");
    Record record = analyse(rgb);
};

const Photo& photo()
{
    static const Photo p;
    return p;
}

// The image corrected by one tile's kernel on the calling thread alone.
Image8 reference()
{
    Image8 image(photo().rgb);
    std::vector<ApplyTile> one = tilesOf(image, photo().record.get(), {image.height});
    thread_start(&one[0]);
    EXPECT_EQ(0, one[0].iResult);
    return image;
}

}  // namespace

// The calling thread is one of the workers: a single worker asks for no thread, and no more
// threads are asked for than there are jobs; every row is corrected once, as by one kernel.
TEST(TileRowsThreads, TheCallingThreadIsOneWorkerAndNoThreadIsAskedBeyondTheJobs)
{
    ASSERT_TRUE(photo().record);
    const Image8 expected = reference();
    const int h = expected.height;
    ASSERT_GE(h, 256);
    struct Case {
        int workers, minRows;
        std::vector<int> heights;
        int threads;  // asked for
    } cases[] = {
        {1, 8, {h}, 0},
        {0, 8, {h}, 0},   // no worker given: the calling thread still does the work
        {-3, 8, {h}, 0},
        {2, 8, {h}, 1},
        {4, 8, {h / 2, h - h / 2}, 3},
        {4, 8, {h / 4, h / 4, h / 4, h - 3 * (h / 4)}, 3},
        {5, 8, {16, h - 16}, 4},
        // Two jobs at most: a tile shorter than two jobs' rows is one job.
        {6, h / 2, {h}, 1},
        {6, h, {h}, 0},
        {6, h + 1, {h}, 0},
        {3, 8, {0, h}, 2},  // an empty tile still counts as a job of no rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "workers " << c.workers << ", at least " << c.minRows << " rows, "
                                        << c.heights.size() << " tiles");
        Image8 image(photo().rgb);
        std::vector<ApplyTile> tiles = tilesOf(image, photo().record.get(), c.heights);
        resetPool(INT_MAX);
        EXPECT_EQ(0, RunTileRows(tiles.data(), int(tiles.size()), c.workers, c.minRows));
        EXPECT_EQ(c.threads, asked.load());
        for (const ApplyTile& t : tiles)
            EXPECT_EQ(0, t.iResult);
        EXPECT_TRUE(image.bytes == expected.bytes);
    }
}

// Threads that cannot be had leave their jobs to the threads that run: the image is corrected in
// full, each tile says it succeeded, and the call says that threads were missing (-2).
TEST(TileRowsThreads, AThreadThatCannotBeHadLeavesItsJobsToTheOthers)
{
    ASSERT_TRUE(photo().record);
    const Image8 expected = reference();
    const int h = expected.height;
    for (int give : {0, 1, 2}) {
        SCOPED_TRACE(give);
        Image8 image(photo().rgb);
        std::vector<ApplyTile> tiles = tilesOf(image, photo().record.get(), {h / 2, h - h / 2});
        resetPool(give);
        EXPECT_EQ(-2, RunTileRows(tiles.data(), 2, 4, 8));
        EXPECT_EQ(give + 1, asked.load());  // no more asked once one was refused
        EXPECT_EQ(0, tiles[0].iResult);
        EXPECT_EQ(0, tiles[1].iResult);
        EXPECT_TRUE(image.bytes == expected.bytes);
    }
}

// A row job that fails marks its own tile and the call, whatever thread ran it; the missing
// threads are told before a tile's failure.
TEST(TileRowsThreads, AFailedJobMarksItsTileOnAnyThread)
{
    ASSERT_TRUE(photo().record);
    const int h = photo().rgb.height;
    for (int give : {INT_MAX, 0}) {
        SCOPED_TRACE(give);
        Image8 image(photo().rgb);
        std::vector<ApplyTile> tiles = tilesOf(image, photo().record.get(), {h / 2, h - h / 2});
        tiles[0].pImageParam = nullptr;  // its kernel cannot run
        resetPool(give);
        EXPECT_EQ(give == 0 ? -2 : -1, RunTileRows(tiles.data(), 2, 4, 8));
        EXPECT_EQ(-1, tiles[0].iResult);
        EXPECT_EQ(0, tiles[1].iResult);
    }
}

// A correction with local contrast through the driver: the first stores the record's contrast map,
// and any number of workers then corrects the photograph as two did; when threads cannot be had
// the correction is whole all the same or says it failed, never a part of it reported as done.
TEST(TileRowsThreads, ALocalContrastCorrectionIsWholeOrFailsWhateverThreadsItHas)
{
    ASSERT_TRUE(photo().record);
    auto correct = [](Image8& image, int threads) {
        LumivantImageTransfer v = image.view();
        return ApplyImageParamMT(&v, photo().record.get(), 1.0f, 1, 3, 1.0f, 1, 0, 0, 2, 100, 60, 1, 0.87f, 1, 12,
                                 3, 1.0f, 50, 0, 1, 1.0f, 1, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 1, threads);
    };
    Image8 expected(photo().rgb);
    resetPool(INT_MAX);
    ASSERT_EQ(0, correct(expected, 2));
    EXPECT_FALSE(expected.bytes == photo().rgb.rgb);
    for (int threads : {3, 8}) {
        Image8 image(photo().rgb);
        resetPool(INT_MAX);
        EXPECT_EQ(0, correct(image, threads));
        EXPECT_TRUE(image.bytes == expected.bytes) << threads << " threads";
    }
    for (int give = 0; give < 12; ++give) {
        Image8 image(photo().rgb);
        resetPool(give);
        const int result = correct(image, 4);
        if (result == 0) {
            EXPECT_TRUE(image.bytes == expected.bytes) << give << " threads given";
        }
    }
}

namespace {

struct Image16 {
    int width, height, stride;
    std::vector<uint16_t> samples;
    explicit Image16(const Rgb8& src) : width(src.width), height(src.height), stride(src.width * 6)
    {
        for (uint8_t v : src.rgb)
            samples.push_back(uint16_t(v * 257));
    }
    LumivantImageTransfer view()
    {
        auto* bytes = reinterpret_cast<uint8_t*>(samples.data());
        return LumivantImageTransfer{1, width, height, stride, 6, bytes, bytes + 2, bytes + 4};
    }
};

int correct16(Image16& image, int threads)
{
    LumivantImageTransfer v = image.view();
    return ApplyImageParamMT(&v, photo().record.get(), 1.0f, 1, 3, 1.0f, 1, 0, 0, 2, 100, 60, 0, 0.87f, 1, 12, 3,
                             1.0f, 50, 0, 1, 1.0f, 1, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 1, threads);
}

}  // namespace

// The tiles of a 16-bit image each run on a thread of their own; a tile whose thread cannot be had
// makes the call fail (-2) rather than pass as done.
TEST(TileRowsThreads, SixteenBitTilesEachTakeAThreadAndAMissingOneFailsTheCall)
{
    ASSERT_TRUE(photo().record);
    Image16 image(photo().rgb);
    resetPool(INT_MAX);
    ASSERT_EQ(0, correct16(image, 4));
    EXPECT_EQ(4, asked.load());
    EXPECT_FALSE(image.samples == Image16(photo().rgb).samples) << "the correction changed nothing";
    Image16 one(photo().rgb);
    resetPool(INT_MAX);
    ASSERT_EQ(0, correct16(one, 1));
    EXPECT_EQ(0, asked.load()) << "a single tile runs on the calling thread";
    EXPECT_TRUE(image.samples == one.samples) << "four tiles and one give other pixels";
    for (int give : {0, 2}) {
        SCOPED_TRACE(give);
        Image16 refused(photo().rgb);
        resetPool(give);
        EXPECT_EQ(-2, correct16(refused, 4));
        EXPECT_EQ(give + 1, asked.load()) << "no more asked once one was refused";
    }
}
