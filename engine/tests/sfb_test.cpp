// Face-beautification glue: the empty block and its queries, the kit's helpers and the
// RGB/UYVY conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "LmvFaces.h"
#include "Sfb.h"

namespace {

// Four samples a pixel (blue, green, red, alpha), padded rows.
struct Bgra {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    // Four spare bytes end each row, so a 3-pixel row takes 16 bytes, not 12. The buffer starts as
    // zeros, so samples a test leaves alone are black with zero alpha.
    Bgra(int w, int h) : width(w), height(h), stride(4 * w + 4), bytes((size_t)stride * h, 0) {}
    uint8_t* at(int x, int y) { return &bytes[(size_t)y * stride + 4 * x]; }
    // The view points into bytes and owns nothing, so this picture must outlive it. Blue comes
    // first in memory: red is at offset 2, green at 1 and alpha at 3.
    LumivantImageAlphaTransfer view(int step = 4)
    {
        LumivantImageAlphaTransfer t;
        t.image = LumivantImageTransfer{0, width, height, stride, step, bytes.data() + 2, bytes.data() + 1, bytes.data()};
        t.pAlpha = bytes.data() + 3;
        return t;
    }
};

// The same seed gives the same samples on each run with one standard library, so a failure can be
// repeated. The row padding stays zero.
Bgra randomImage(int w, int h, unsigned seed)
{
    Bgra img(w, h);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> v(0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                img.at(x, y)[c] = (uint8_t)v(rng);
    return img;
}

// The rectangle is left, top, width, height, not right and bottom. The other fields are zero,
// which leaves both eyes missing and the landmarks absent.
SFB_FACE face(int l, int t, int w, int h)
{
    SFB_FACE f{};
    f.rect[0] = l;
    f.rect[1] = t;
    f.rect[2] = w;
    f.rect[3] = h;
    return f;
}

}  // namespace

TEST(SfbBlock, AnalysisGivesAnEmptyBlockWithStatusOne)
{
    EXPECT_EQ(PrecalcSFB(nullptr, nullptr), nullptr);
    LMVENGINE* engine = reinterpret_cast<LMVENGINE*>(0x10);  // only tested for NULL
    DOCFBBLOCK* block = PrecalcSFB(nullptr, engine);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(SfbBlockStatus(block), 1);
    EXPECT_EQ(GetFaceCount(block), 0);
    LMVFBFACEINFO info{};
    // With a count of 0, even index 0 is out of range.
    EXPECT_FALSE(GetFaceInfo(block, &info, 0));
    EXPECT_EQ(SfbBlockStatus(nullptr), 6);
    block->pBuffer = malloc(64);  // owned: freed with the block
    ReleaseDOCFBBLOCK(block);
    ReleaseDOCFBBLOCK(nullptr);
    EXPECT_EQ(ApplySFB(nullptr, nullptr, 1, 2, 3), 1);
    EXPECT_EQ(InitFaceBeautificationEngine(), 1);
}

TEST(SfbBlock, FaceInfoCopiesEyesThenRectangleAndRefusesOtherIndices)
{
    SFB_FACE faces[2] = {face(10, 20, 30, 40), face(1, 2, 3, 4)};
    faces[0].eye1[0] = 15;
    faces[0].eye1[1] = 25;
    faces[0].eye2[0] = 32;
    faces[0].eye2[1] = 26;
    // This block sits on the stack and borrows the faces array, so it must not be passed to
    // ReleaseDOCFBBLOCK.
    DOCFBBLOCK block{faces, 2, nullptr, 1};
    LMVFBFACEINFO info{};
    ASSERT_TRUE(GetFaceInfo(&block, &info, 0));
    EXPECT_EQ(std::vector<int>({info.iEye1X, info.iEye1Y, info.iEye2X, info.iEye2Y, info.iLeft, info.iTop,
                                info.iWidth, info.iHeight}),
              std::vector<int>({15, 25, 32, 26, 10, 20, 30, 40}));
    // The indices just outside 0..1 must be refused without touching the output, so the whole
    // struct is compared with this copy.
    const LMVFBFACEINFO before = info;
    for (int index : {-1, 2})
        EXPECT_FALSE(GetFaceInfo(&block, &info, index));
    EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0);
}

// The expected values fit a scale whose neutral point is 128. Below it the value shrinks towards
// 0: 100 x 64 / 128 = 50. Above it the value moves towards 255: 100 + 155 x 64 / 128 = 177.5, cut
// to 177.
TEST(SfbHelpers, RelativeValue)
{
    EXPECT_EQ(SFB_getRelativeValue(100, 128), 100);
    EXPECT_EQ(SFB_getRelativeValue(100, 192), 177);
    EXPECT_EQ(SFB_getRelativeValue(100, 64), 50);
    EXPECT_EQ(SFB_getRelativeValue(100, 255), 253);
    EXPECT_EQ(SFB_getRelativeValue(100, 0), 0);
}

TEST(SfbHelpers, DefaultConfiguration)
{
    _SFB_ENGINE_CFG cfg;
    // The fill makes an unwritten field visible. Without it, the entries expected to be 0 could
    // pass although nothing had set them.
    std::memset(&cfg, 0xEE, sizeof cfg);
    ASSERT_EQ(initSfbeCfg(&cfg), &cfg);
    // Takes a byte offset, not a word index. Copying through memcpy avoids an aliased read of the
    // byte array.
    auto word = [&](int at) {
        int32_t v;
        std::memcpy(&v, cfg.bytes + at, 4);
        return v;
    };
    const std::pair<int, int> words[] = {{0, 39}, {4, 1}, {8, 3}, {12, 120}, {16, 39}, {20, 0}, {24, 1}, {28, 1},
                                         {52, 3}, {68, 3}, {72, 3}, {80, 4}, {108, 4}, {124, 3}, {128, 122}, {132, 0}};
    for (const auto& [at, v] : words)
        EXPECT_EQ(word(at), v) << at;
    const std::pair<int, int> bytes[] = {{60, 254}, {61, 80},   {62, 80}, {87, 254}, {88, 130}, {89, 87},
                                         {100, 255}, {101, 40}, {102, 40}, {116, 120}, {117, 40}, {63, 0}};
    for (const auto& [at, v] : bytes)
        EXPECT_EQ(cfg.bytes[at], v) << at;
}

TEST(SfbHelpers, MissingEyesAreEstimatedInsideTheFaceOnly)
{
    int32_t marks[24][2] = {};
    for (int k = 12; k <= 17; ++k) {
        marks[k][0] = 180 + k;  // mean 194.5
        marks[k][1] = 210;
    }
    for (int k = 18; k <= 23; ++k) {
        marks[k][0] = 300;
        marks[k][1] = 200 + k;  // mean 220.5
    }
    // The faces are, in order: first eye missing, the same with a rectangle too far right, both
    // eyes missing, second eye missing, and both missing with landmarks at hand.
    SFB_FACE faces[5] = {face(150, 150, 200, 200), face(250, 150, 200, 200), face(150, 150, 200, 200),
                         face(150, 150, 200, 200), face(150, 150, 200, 200)};
    faces[0].eye2[0] = faces[1].eye2[0] = 300;
    faces[0].eye2[1] = faces[1].eye2[1] = 200;
    faces[3].eye1[0] = 200;
    faces[3].eye1[1] = 210;
    faces[4].pLandmarks = &marks[0][0];
    faces[4].nLandmarks = 24;
    SFB_FACE* list = faces;
    int count = 5;
    SFB_FillEmptyEyeCenters(&list, &count);
    EXPECT_EQ(faces[0].eye1[0], 209);  // 300 - 0.455 x 200
    EXPECT_EQ(faces[0].eye1[1], 200);
    EXPECT_EQ(faces[1].eye1[0], 0) << "the estimate 209 lies left of the face: still missing";
    EXPECT_EQ(faces[2].eye1[0], 210);  // both missing: 0.3 of the rectangle from each side
    EXPECT_EQ(faces[2].eye1[1], 210);
    EXPECT_EQ(faces[2].eye2[0], 290);
    EXPECT_EQ(faces[2].eye2[1], 210);
    EXPECT_EQ(faces[3].eye2[0], 291);  // 200 + 91
    EXPECT_EQ(faces[3].eye2[1], 210);
    // The means 194.5 and 220.5 lose their fraction. Without the landmarks this face would match
    // faces[2] and get 210 for both values.
    EXPECT_EQ(faces[4].eye1[0], 194);  // landmark means
    EXPECT_EQ(faces[4].eye2[1], 220);
    count = 0;
    SFB_FillEmptyEyeCenters(&list, &count);  // nothing to do
}

TEST(SfbHelpers, ScalingAFaceSetHalvesCoordinatesAndKeepsTheRest)
{
    // The odd coordinates show the rounding at half scale: 401 gives 200 and 7 gives 3.
    int32_t marks[3][2] = {{100, 200}, {300, 401}, {-50, 7}};
    SFB_FACE faces[2] = {face(100, 200, 300, 400), face(11, 13, 15, 17)};
    faces[0].iValue0 = 5;
    faces[0].iValue20 = 6;
    faces[0].iValue24 = 7;
    faces[0].iValue68 = 8;
    faces[0].eye1[0] = 150;
    faces[0].eye2[1] = 251;
    faces[0].point3[0] = 999;
    faces[0].pLandmarks = &marks[0][0];
    faces[0].nLandmarks = 3;
    // The value needs more than 32 bits, so a copy through a narrower type would fail the check
    // below.
    faces[0].lValue80 = 0x123456789ull;
    SFB_FACE* out = nullptr;
    ASSERT_TRUE(utilScaleSfbFaceSet(faces, 2, &out, 1000, 500));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<int>(out[0].rect, out[0].rect + 4), (std::vector<int>{50, 100, 150, 200}));
    EXPECT_EQ(out[0].eye1[0], 75);
    EXPECT_EQ(out[0].eye2[1], 125);
    EXPECT_EQ(out[0].point3[0], 499);
    EXPECT_EQ(out[0].iValue0, 5);
    EXPECT_EQ(out[0].iValue20, 6);
    EXPECT_EQ(out[0].iValue24, 7);
    EXPECT_EQ(out[0].iValue68, 8);
    EXPECT_EQ(out[0].nLandmarks, 3u);
    EXPECT_EQ(out[0].lValue80, 0x123456789ull);
    ASSERT_NE(out[0].pLandmarks, nullptr);
    // The scaled set must have its own landmark array, since sharing the source's would tie the
    // two sets' lifetimes together.
    EXPECT_NE(out[0].pLandmarks, &marks[0][0]);
    EXPECT_EQ(std::vector<int>(out[0].pLandmarks, out[0].pLandmarks + 6), (std::vector<int>{50, 100, 150, 200, -25, 3}));
    EXPECT_EQ(out[1].pLandmarks, nullptr);
    EXPECT_EQ(out[1].rect[0], 5);
    // The set must be destroyed before out is used again, because the next call overwrites the
    // pointer. Out still holds the old address here, so the null check after that call proves a
    // refused call clears it.
    utilDestroySfbFaceSet(2, out);
    EXPECT_FALSE(utilScaleSfbFaceSet(faces, 0, &out, 1000, 500));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(utilScaleSfbFaceSet(faces, 2, &out, 0, 500)) << "no scale from 0";
}

TEST(SfbConversions, RgbRoundTripsThroughUyvyAndOddPixelsBorrowTheRowsV)
{
    // The widths cover a lone pixel, pairs followed by a lone pixel, and pairs only.
    for (int width : {1, 5, 8}) {
        Bgra img = randomImage(width, 3, 11u + width);
        // Grey pixels survive the 4:2:2 round trip almost exactly; their chroma is neutral.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = img.at(x, y);
                p[1] = p[2] = p[0];
            }
        const Bgra original = img;
        LumivantImageAlphaTransfer t = img.view();
        ASSERT_EQ(RGB_To_UYVY422(&t, nullptr), 0);
        ASSERT_EQ(UYVY422_To_RGB(&t), 0);
        // Alpha is left out of the comparison: packing in place writes two bytes a pixel from the
        // start of the buffer, over alpha samples too.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(img.at(x, y)[c], const_cast<Bgra&>(original).at(x, y)[c], 2) << width << " " << x;
    }
    // A red pair then a lone blue pixel: the fifth pixel's own U with the previous pair's V.
    Bgra img(3, 1);
    for (int x = 0; x < 2; ++x)
        img.at(x, 0)[2] = 255;
    img.at(2, 0)[0] = 255;
    LumivantImageAlphaTransfer t = img.view();
    RGB_To_UYVY422(&t, nullptr);
    const int U = UyvyU(0, 0, 255), V = UyvyV(255, 0, 0), Y = UyvyY(0, 0, 255);
    // The red pair fills bytes 0 to 3 as U, Y, V, Y, so the lone pixel's U and Y follow at 4 and
    // 5.
    EXPECT_EQ(img.bytes[4], U);
    EXPECT_EQ(img.bytes[5], Y);
    UYVY422_To_RGB(&t);
    // Luma is offset by 16 and chroma by 128. The factors below are scaled by 256, so adding 128
    // before the shift rounds to nearest. Red depends on the borrowed V, blue on the pixel's own
    // U.
    const int yy = Y - 16, u = U - 128, v = V - 128;
    EXPECT_EQ(img.at(2, 0)[2], clip((298 * yy + 409 * v + 128) >> 8));
    EXPECT_EQ(img.at(2, 0)[0], clip((298 * yy + 516 * u + 128) >> 8));
}

TEST(SfbConversions, OutputBufferAndAlphaForms)
{
    Bgra img = randomImage(5, 2, 3);
    const Bgra original = img;
    {
        LumivantImageAlphaTransfer t = img.view();
        // Two rows of five pixels at two bytes each make exactly 20 bytes.
        std::vector<uint8_t> out(20, 0xAA);
        RGB_To_UYVY422(&t, out.data());
        EXPECT_EQ(std::memcmp(img.bytes.data(), original.bytes.data(), img.bytes.size()), 0) << "the image is untouched";
        Bgra copy = img;
        LumivantImageAlphaTransfer c = copy.view();
        RGB_To_UYVY422(&c, nullptr);
        // Packing in place drops the row padding: the second row starts at byte 10, not at the
        // stride of 24, so the first 20 bytes match the separate buffer.
        EXPECT_EQ(std::vector<uint8_t>(copy.bytes.begin(), copy.bytes.begin() + 20), out);
    }
    {
        // Interleaved alpha: U, Ya, Aa, V, Yb, Ab; the alpha survives exactly.
        Bgra copy = img;
        LumivantImageAlphaTransfer t = copy.view();
        ARGB_To_UYVY422_Interleaf(&t);
        EXPECT_EQ(copy.bytes[2], const_cast<Bgra&>(original).at(0, 0)[3]);
        EXPECT_EQ(copy.bytes[5], const_cast<Bgra&>(original).at(1, 0)[3]);
        // Two pairs take 2 x 6 = 12 bytes, so the last pixel's U, Y and alpha lie at 12, 13 and
        // 14.
        EXPECT_EQ(copy.bytes[14], const_cast<Bgra&>(original).at(4, 0)[3]);  // the odd last pixel
        UYVY422_To_ARGB_Interleaf(&t);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(copy.at(x, y)[3], const_cast<Bgra&>(original).at(x, y)[3]);
    }
    {
        // Plain form: packed rows, then the alpha plane.
        Bgra copy = img;
        LumivantImageAlphaTransfer t = copy.view();
        ASSERT_EQ(ARGB_To_UYVY422(&t), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(copy.bytes[20 + 5 * y + x], const_cast<Bgra&>(original).at(x, y)[3]);
        // Unpacking works in the same buffer, where the alpha plane at bytes 20 to 29 overlaps the
        // first pixels of row 1, which start at 24. Alpha overwritten before it is read would fail
        // the check below.
        ASSERT_EQ(UYVY422_To_ARGB(&t), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(copy.at(x, y)[3], const_cast<Bgra&>(original).at(x, y)[3]);
    }
    EXPECT_EQ(clip(-3), 0);
    EXPECT_EQ(clip(300), 255);
    EXPECT_EQ(clip(77), 77);
}
