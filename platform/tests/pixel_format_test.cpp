// Format codes for the engine and the red-eye library, chosen by depth, the stride test for
// alpha and the sample order; and the two channel swaps.
#include "PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a one-row record with every other field zero, so its sample pointer is null. That is
// enough for the code lookups; a test whose samples are read sets pRed itself.
LumivantImageTransfer image(int depth, int width, int stride)
{
    LumivantImageTransfer t{};
    t.iFormat = depth;
    t.iWidth = width;
    t.iHeight = 1;
    t.iStride = stride;
    return t;
}

TEST(PixelFormat, CodeTables)
{
    struct Case {
        int depth, stride;  // for a width of 10
        bool alpha;
        int lv, lvBlue, re, reBlue;
    };
    // For a known depth the stride decides alpha: at a width of 10, 8-bit samples need 4 * 10 = 40
    // bytes and 16-bit ones 8 * 10 = 80, so 39 and 79 fall one byte short. An unknown depth has no
    // alpha even at a stride of 80.
    const Case cases[] = {
        {0, 30, false, 1, 0, 5, 2},
        {0, 39, false, 1, 0, 5, 2},   // four bytes a pixel need a stride of 40
        {0, 40, true, 2, 5, 21, 3},
        {1, 60, false, 6, 3, 7, 15},
        {1, 79, false, 6, 3, 7, 15},
        {1, 80, true, 7, 4, 22, 22},  // the library has no blue-first code with alpha
        {2, 80, false, 1, 0, 5, 2},   // any other depth: 8-bit without alpha
        {-1, 40, false, 1, 0, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " stride " << c.stride);
        const LumivantImageTransfer t = image(c.depth, 10, c.stride);
        EXPECT_EQ(hasAlpha(&t), c.alpha);
        EXPECT_EQ(getLVFmt(&t, false), c.lv);
        EXPECT_EQ(getLVFmt(&t, true), c.lvBlue);
        EXPECT_EQ(getReFmt(&t, false), c.re);
        EXPECT_EQ(getReFmt(&t, true), c.reBlue);
    }
}

TEST(PixelFormat, PropertiesOfEachEngineCode)
{
    // The index is the code; the columns are 16-bit, blue first and alpha. Row 4 is {1, 1, 1}, the
    // code CodeTables expects for depth 1, stride 80 and blue first.
    const bool expected[8][3] = {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}};
    for (int code = -1; code <= 8; ++code) {
        // These start as true while codes -1 and 8 expect false, so a call that left them
        // untouched would fail the test.
        bool is16 = true, blue = true, alpha = true;
        lmvimagePropertiesFromFormat(code, &is16, &blue, &alpha);
        const bool known = code >= 0 && code < 8;
        EXPECT_EQ(is16, known && expected[code][0]) << code;
        EXPECT_EQ(blue, known && expected[code][1]) << code;
        EXPECT_EQ(alpha, known && expected[code][2]) << code;
        // Every known code leads back to itself through the format chooser.
        if (known) {
            // The stride is rebuilt from the properties: 16-bit with alpha gives 2 * 4 * 10 = 80,
            // 8-bit without it 1 * 3 * 10 = 30.
            LumivantImageTransfer t = image(is16 ? 1 : 0, 10, (is16 ? 2 : 1) * (alpha ? 4 : 3) * 10);
            EXPECT_EQ(getLVFmt(&t, blue), code);
        }
    }
}

TEST(PixelFormat, SixteenBitBlueFirstWithAlphaIsSwappedAndNothingElse)
{
    struct Case {
        int depth, bytesPerPixel;
        bool blueFirst;
        bool swapped;
    };
    for (const Case& c : {Case{1, 8, true, true}, Case{1, 8, false, false}, Case{1, 6, true, false},
                          Case{0, 4, true, false}}) {
        std::vector<uint16_t> px = {1, 2, 3, 4, 5, 6, 7, 8};
        LumivantImageTransfer t = image(c.depth, 1, c.bytesPerPixel);
        t.iColumnStep = c.bytesPerPixel;
        t.pRed = reinterpret_cast<uint8_t*>(px.data());
        swapRBinBGRA16(&t, c.blueFirst);
        EXPECT_EQ(px[0], c.swapped ? 3 : 1);
        EXPECT_EQ(px[2], c.swapped ? 1 : 3);
        EXPECT_EQ(px[3], 4);
        // A second swap undoes the first, so the first sample is 1 again in the swapped case and
        // still 1 in the others.
        swapRBinBGRA16(&t, c.blueFirst);
        EXPECT_EQ(px[0], 1);
    }
}

TEST(PixelFormat, EightBitToBlueFirstOnce)
{
    std::vector<uint8_t> px = {1, 2, 3, 9, 4, 5, 6, 9};
    LMVImageTransfer t{};
    t.iDepth = 0;
    t.iWidth = 2;
    t.iHeight = 1;
    t.iStride = 8;
    t.iBytesPerPixel = 4;
    t.channels[0] = px.data();
    BGR8from8(&t);
    EXPECT_EQ(px, (std::vector<uint8_t>{3, 2, 1, 9, 6, 5, 4, 9}));
    EXPECT_TRUE(t.bBGR);
    // The bBGR flag set by the first call must stop this one; another swap would bring the 1 back
    // to the front.
    BGR8from8(&t);  // already blue first
    EXPECT_EQ(px[0], 3);
    t.bBGR = false;
    // With the flag cleared, the depth of 1 is what has to keep the samples as they are.
    t.iDepth = 1;
    BGR8from8(&t);
    EXPECT_EQ(px[0], 3);
}

TEST(PixelFormat, RedEyeRecord)
{
    std::vector<uint8_t> px(40 * 4);
    LumivantImageTransfer t = image(0, 10, 40);
    t.iHeight = 4;
    t.pRed = px.data();
    RE_IMAGE r;
    // Filling with 0xEE gives the zero checks their meaning: frameWidth and reserved20 read 0 only
    // if fillReImage writes them.
    memset(&r, 0xEE, sizeof r);
    fillReImage(&r, &t, true);
    EXPECT_EQ(r.size, 96u);
    EXPECT_EQ(r.width, 10);
    EXPECT_EQ(r.height, 4);
    EXPECT_EQ(r.format, RE_FMT_BGRA8);
    EXPECT_EQ(r.stride, 40);
    EXPECT_EQ(r.pixels, px.data());
    EXPECT_EQ(r.frameWidth, 0);
    EXPECT_EQ(r.reserved20, 0);
}

}  // namespace
