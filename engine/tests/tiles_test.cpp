// Apply tiling and the interleaved image copy.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "Calculate.h"
#include "Core.h"
#include "Lumivant.h"

namespace {

TEST(Tiles, GridSizeByThreadCount)
{
    struct Case {
        int threads, grid;
    } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {16, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(TileGridSize(c.threads), c.grid) << c.threads;
}

TEST(Tiles, FiveByThreeImage)
{
    // Single-thread mode: one tile covering the image.
    const TileGeometry one = TileRect(5, 3, TileGridSize(1), 0);
    EXPECT_EQ(one.x, 0);
    EXPECT_EQ(one.y, 0);
    EXPECT_EQ(one.width, 5);
    EXPECT_EQ(one.height, 3);
    // Four tiles: the odd pixel goes to the right column and the bottom row.
    const TileGeometry expected[4] = {{0, 0, 2, 1}, {2, 0, 3, 1}, {0, 1, 2, 2}, {2, 1, 3, 2}};
    for (int i = 0; i < 4; ++i) {
        const TileGeometry t = TileRect(5, 3, 2, i);
        EXPECT_EQ(t.x, expected[i].x) << i;
        EXPECT_EQ(t.y, expected[i].y) << i;
        EXPECT_EQ(t.width, expected[i].width) << i;
        EXPECT_EQ(t.height, expected[i].height) << i;
    }
}

TEST(Tiles, OnePixelWideImageLeavesTheLeftTilesEmpty)
{
    EXPECT_EQ(TileRect(1, 9, 2, 0).width, 0);
    EXPECT_EQ(TileRect(1, 9, 2, 2).width, 0);
    EXPECT_EQ(TileRect(1, 9, 2, 1).width, 1);
    EXPECT_EQ(TileRect(1, 9, 2, 3).x, 0);
    EXPECT_EQ(TileRect(1, 9, 2, 3).height, 5);
}

// A depth with no kernel: every tile succeeds and the pixels stay as they were.
TEST(Tiles, UnknownDepthSucceedsWithoutTouchingPixels)
{
    std::vector<uint8_t> px(5 * 3 * 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i);
    const std::vector<uint8_t> before = px;
    LumivantImageTransfer view{2, 5, 3, 15, 3, px.data(), px.data() + 1, px.data() + 2};
    for (int threads : {1, 4}) {
        int strength = 50;
        EXPECT_EQ(_ApplyImageParamMT(&view, nullptr, 1.0f, 0, 1, 1.0f, 0, 0, 0, 1, 100, &strength, 1, 0.5f, 0, 12, 4,
                                     1.0f, 0, 0, 1, 1.0f, 0, 0, 1.0f, 0, 0, 0.5f, 0, 0.2f, 1, threads),
                  0);
        EXPECT_EQ(px, before);
    }
}

TEST(Blob, EightBitCopyIsBlueGreenRedWithPaddedRows)
{
    // A 5 x 2 planar source.
    std::vector<uint8_t> r(10), g(10), b(10);
    for (int i = 0; i < 10; ++i) {
        r[size_t(i)] = uint8_t(100 + i);
        g[size_t(i)] = uint8_t(50 + i);
        b[size_t(i)] = uint8_t(i);
    }
    LumivantImageTransfer view{0, 5, 2, 5, 1, r.data(), g.data(), b.data()};
    LUMIVANTIMAGEBLOB* blob = _AllocImageBlob(&view);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->iStride, 16);
    EXPECT_EQ(blob->iWidth, 5);
    EXPECT_EQ(blob->iHeight, 2);
    auto* d = static_cast<uint8_t*>(blob->pData);
    EXPECT_EQ(d[16 + 3 * 4 + 0], 9);
    EXPECT_EQ(d[16 + 3 * 4 + 1], 59);
    EXPECT_EQ(d[16 + 3 * 4 + 2], 109);
    _FreeImageBlob(blob);
}

// A frame large enough to be copied in bands: every pixel of every band lands in its place.
TEST(Blob, EightBitFrameInBandsIsEveryPixelInPlace)
{
    const int w = 301, h = 517, stride = w * 4 + 12;
    std::vector<uint8_t> px(size_t(stride) * h);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 7 + i / 4093);
    for (const char* threads : {"1", "7"}) {
        setenv("LMV_THREADS", threads, 1);
        LumivantImageTransfer view{0, w, h, stride, 4, px.data() + 2, px.data() + 1, px.data()};
        LUMIVANTIMAGEBLOB* blob = AllocImageBlob(&view);
        ASSERT_NE(blob, nullptr);
        const auto* d = static_cast<const uint8_t*>(blob->pData);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = &px[size_t(y) * stride + size_t(x) * 4];
                const uint8_t* o = d + size_t(y) * blob->iStride + size_t(x) * 3;
                wrong += o[0] != s[0] || o[1] != s[1] || o[2] != s[2];
            }
        EXPECT_EQ(wrong, 0) << threads << " threads";
        FreeImageBlob(blob);
    }
    unsetenv("LMV_THREADS");
}

TEST(Blob, SixteenBitOddStrideStepsByWholeSamples)
{
    // Rows 13 bytes apart: the copy steps rows by 6 samples (12 bytes).
    std::vector<uint16_t> px(40, 0);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint16_t(1000 + i);
    auto* base = reinterpret_cast<uint8_t*>(px.data());
    LumivantImageTransfer view{1, 2, 3, 13, 6, base, base + 2, base + 4};
    LUMIVANTIMAGEBLOB* blob = AllocImageBlob(&view);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->iStride, 12);
    auto* d = static_cast<uint16_t*>(blob->pData);
    // Pixel (1, 2): sample index 2 * 6 + 1 * 3 = 15; blue is sample 2 of the pixel.
    EXPECT_EQ(d[2 * 6 + 3 + 0], px[15 + 2]);
    EXPECT_EQ(d[2 * 6 + 3 + 1], px[15 + 1]);
    EXPECT_EQ(d[2 * 6 + 3 + 2], px[15 + 0]);
    FreeImageBlob(blob);
}

TEST(Blob, OtherDepthGivesARecordWithoutPixels)
{
    uint8_t px[3] = {};
    LumivantImageTransfer view{2, 1, 1, 3, 3, px, px + 1, px + 2};
    LUMIVANTIMAGEBLOB* blob = AllocImageBlob(&view);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->pData, nullptr);
    FreeImageBlob(blob);
}

TEST(LegacyInterface, NullRecords)
{
    EXPECT_EQ(NeedTintCorrection(nullptr, 2), 0);
    EXPECT_EQ(GetParamWidth(nullptr), 0);
    EXPECT_EQ(GetParamHeight(nullptr), 0);
    _FreeImageParam(nullptr);
    _FreeImageBlob(nullptr);
}

// A record with non-zero words just before it, as memory beside a record may hold.
struct Guarded {
    int32_t before[4];
    LVIMAGEPARAM record;
};
struct FreeRecord {
    void operator()(LVIMAGEPARAM* p) const { free(reinterpret_cast<char*>(p) - offsetof(Guarded, record)); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, FreeRecord>;

Record TintRecord(const int32_t (&found)[4], float gainBase)
{
    auto* g = static_cast<Guarded*>(calloc(1, sizeof(Guarded)));
    for (int32_t& w : g->before)
        w = 0x5A5A5A5A;
    Record p(&g->record);
    for (int m = 0; m < 4; ++m) {
        p->bTintFound[m] = found[m];
        for (int k = 0; k < 3; ++k)
            p->fTintGain[m][k] = gainBase + float(m * 3 + k) / 16.0f;
    }
    p->iStaticWhite = 17;
    return p;
}

// Each mode reads its own flag; a mode outside 0..3 is no mode (never the memory beside the flags,
// here the non-zero gains that follow them).
TEST(LegacyInterface, TintNeededPerModeAndNoneOutsideTheModes)
{
    Record p = TintRecord({0, 1, 0, 0}, 1.0f);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(NeedTintCorrection(p.get(), m), m == 1 ? 1 : 0) << m;
    Record q = TintRecord({1, 0, 1, 1}, 1.0f);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(NeedTintCorrection(q.get(), m), m == 1 ? 0 : 1) << m;
    for (int m : {4, 5, 12, -1, -4, INT_MIN, INT_MAX})
        EXPECT_EQ(NeedTintCorrection(q.get(), m), 0) << m;
}

// The older copy takes the source first: the four flags and twelve gains cross, nothing else does,
// and a missing record on either side copies nothing.
TEST(LegacyInterface, CopyTintParamCopiesFlagsAndGainsFromTheFirst)
{
    Record from = TintRecord({1, 0, 1, 0}, 2.0f);
    Record to = TintRecord({0, 0, 0, 0}, 0.5f);
    to->iStaticWhite = 99;
    Record want = TintRecord({0, 0, 0, 0}, 0.0f);
    memcpy(want.get(), to.get(), sizeof(LVIMAGEPARAM));
    memcpy(want->bTintFound, from->bTintFound, sizeof from->bTintFound);
    memcpy(want->fTintGain, from->fTintGain, sizeof from->fTintGain);
    _CopyTintParam(from.get(), to.get());
    EXPECT_EQ(memcmp(to.get(), want.get(), sizeof(LVIMAGEPARAM)), 0);
    EXPECT_EQ(from->bTintFound[2], 1);
    EXPECT_EQ(from->fTintGain[3][2], 2.0f + 11.0f / 16.0f);  // the source unchanged
    EXPECT_EQ(to->fTintGain[3][2], 2.0f + 11.0f / 16.0f);
    EXPECT_EQ(to->iStaticWhite, 99);

    Record kept = TintRecord({0, 1, 1, 1}, 3.0f);
    memcpy(want.get(), kept.get(), sizeof(LVIMAGEPARAM));
    _CopyTintParam(nullptr, kept.get());
    _CopyTintParam(kept.get(), nullptr);
    EXPECT_EQ(memcmp(kept.get(), want.get(), sizeof(LVIMAGEPARAM)), 0);
}

}  // namespace
