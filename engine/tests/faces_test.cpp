// Face lists: the UYVY copy, what the detector is asked, how its results become records, and the
// real detector on photographs.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "FdFake.h"
#include "calc_test_photo.h"
#include "test_photos_cv.h"
#include "LmvFaces.h"

namespace {

using testphotos::loadBgr;

// A blue-green-red image with a column step of 3 and padded rows, as the engine's copies are.
struct Bgr {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    // The default padding makes the stride differ from 3 * width: 18 bytes for a width of 5. Only
    // the vector owns memory, so a copied Bgr is independent of its source.
    Bgr(int w, int h, int pad = 3) : width(w), height(h), stride(3 * w + pad), bytes((size_t)stride * h + 1, 0) {}
    // Takes red, green, blue but stores them in reverse, blue at the lowest address.
    void set(int x, int y, int r, int g, int b)
    {
        uint8_t* p = &bytes[(size_t)y * stride + 3 * x];
        p[0] = (uint8_t)b;
        p[1] = (uint8_t)g;
        p[2] = (uint8_t)r;
    }
    // Built anew on each call and pointing into bytes, so a view sees later changes to the pixels,
    // including an in-place conversion, and is valid only while the vector lives.
    LumivantImageTransfer view()
    {
        return LumivantImageTransfer{0, width, height, stride, 3, bytes.data() + 2, bytes.data() + 1, bytes.data()};
    }
};

Bgr loadPhoto(const std::string& name)
{
    cv::Mat m = loadBgr(name.c_str());
    Bgr out(m.cols, m.rows);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(&out.bytes[(size_t)y * out.stride], m.ptr(y), 3 * (size_t)m.cols);
    return out;
}

// Copies the nodes and leaves ownership of the list with the caller, who must still free it. The
// pNext pointers in the copies refer to the original nodes, so they must not be followed after
// that.
std::vector<LMVFACEINFO> toVector(LMVFACEINFO* head)
{
    std::vector<LMVFACEINFO> v;
    for (LMVFACEINFO* f = head; f; f = f->pNext)
        v.push_back(*f);
    return v;
}

}  // namespace

TEST(Uyvy, PairsTakeUFromTheFirstPixelAndVFromTheSecond)
{
    struct Case {
        int a[3], b[3];
        uint8_t expected[4];  // U, Ya, V, Yb
    };
    // The last two cases tell the pixels of a pair apart. Blue then red takes U = 240 from blue
    // and V = 240 from red; swapping the two gives U = 90 from red and V = 110 from blue. Averaged
    // chroma would match neither.
    const Case cases[] = {
        {{255, 255, 255}, {255, 255, 255}, {128, 235, 128, 235}},
        {{0, 0, 0}, {0, 0, 0}, {128, 16, 128, 16}},
        {{0, 0, 255}, {255, 0, 0}, {240, 41, 240, 82}},  // blue then red: both chroma samples at their top
        {{255, 0, 0}, {0, 0, 255}, {90, 82, 110, 41}},
    };
    for (const Case& c : cases) {
        Bgr img(2, 1);
        img.set(0, 0, c.a[0], c.a[1], c.a[2]);
        img.set(1, 0, c.b[0], c.b[1], c.b[2]);
        LumivantImageTransfer v = img.view();
        EXPECT_EQ(TR_RGB_To_UYVY422(&v), 0);
        // The result replaces the input from the first byte of the buffer: two pixels of 3 bytes
        // become 4 bytes.
        EXPECT_EQ(std::vector<uint8_t>(img.bytes.begin(), img.bytes.begin() + 4),
                  std::vector<uint8_t>(c.expected, c.expected + 4));
    }
}

TEST(Uyvy, OddWidthRowsAreTwiceTheWidthAndConvertInPlace)
{
    // Width 5, two rows: each output row is 10 bytes (two pairs and a U-and-Y for the fifth pixel)
    // and the second starts 10 bytes in, although its input started 18 bytes in.
    Bgr img(5, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            img.set(x, y, 40 * x + 10 * y, 200 - 30 * x, 17 * x + 100 * y);
    // The conversion overwrites its input, so the source pixels must be saved before it.
    Bgr copy = img;
    LumivantImageTransfer v = img.view();
    TR_RGB_To_UYVY422(&v);
    for (int y = 0; y < 2; ++y) {
        auto px = [&](int x) { return &copy.bytes[(size_t)y * copy.stride + 3 * x]; };
        // Output rows follow each other at 2 * 5 = 10 bytes, without the padding of the input
        // rows.
        const uint8_t* row = &img.bytes[(size_t)10 * y];
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = px(x);
            // Luma is at the odd bytes for each pixel. The even byte holds U for an even column
            // and V for an odd one, so the unpaired fifth pixel, column 4, ends its row with U and
            // Y.
            EXPECT_EQ(row[2 * x + 1], UyvyY(p[2], p[1], p[0])) << x << "," << y;
            if (x % 2 == 0)
                EXPECT_EQ(row[2 * x], UyvyU(p[2], p[1], p[0]));
            else
                EXPECT_EQ(row[2 * x], UyvyV(p[2], p[1], p[0]));
        }
    }
}

TEST(FaceList, AsksTheDetectorForUyvyAndCopiesEveryResultInOrder)
{
    fdfake::Script script;
    const int eyeA[4] = {12, 14, 6, 4}, eyeB[4] = {24, 14, 6, 4};
    fdfake::Result first = fdfake::Face(10, 8, 20, 22, eyeA, eyeB, 80, 10);
    // Each slot gets a distinct value, so a result copied to the wrong field shows in the checks
    // below: slot 4 must arrive as 104 and slot 26 as 126.
    for (int i : {4, 5, 11, 12, 26, 27})
        first[i] = 100 + i;
    for (int i = 21; i < 25; ++i)
        first[i] = i - 10;
    for (int i = 28; i < 32; ++i)
        first[i] = i - 20;
    first[6] = first[7] = first[8] = first[25] = 999;  // not copied
    script.results = {first, fdfake::Face(2, 1, 5, 6)};
    // The fake records calls into the script. Declared after it, the fake is destroyed first, so
    // the script outlives it.
    fdfake::ScopedFake fake(script);

    // An odd width checks that rowBytes is exactly 2 * 41 = 82, with no rounding up to a whole
    // pair. Two white pixels followed by black give the packed bytes checked below.
    Bgr img(41, 30);
    img.set(0, 0, 255, 255, 255);
    img.set(1, 0, 255, 255, 255);
    LMVFACEINFO* list = CreateFaceList(0, img.view());
    const std::vector<LMVFACEINFO> faces = toVector(list);
    ASSERT_EQ(faces.size(), 2u);

    EXPECT_EQ(script.createFlags, std::vector<uint32_t>{2562});
    ASSERT_EQ(script.requests.size(), 1u);
    const FdRequest& r = script.requests[0];
    EXPECT_EQ(r.size, 96u);
    EXPECT_EQ(r.width, 41u);
    EXPECT_EQ(r.height, 30u);
    EXPECT_EQ(r.rowBytes, 82u);
    EXPECT_EQ(r.layout, 4u);
    EXPECT_EQ(r.pixels, (uint64_t)(uintptr_t)img.bytes.data());  // the lower of the red and blue addresses
    EXPECT_EQ(std::vector<uint8_t>(script.packed.begin(), script.packed.begin() + 6),
              (std::vector<uint8_t>{128, 235, 128, 235, 128, 16}));
    // The detector is already destroyed when the list is returned, so the records cannot depend on
    // it.
    EXPECT_EQ(script.alive, 0);

    const LMVFACEINFO& f = faces[0];
    EXPECT_EQ(std::vector<int>(f.face, f.face + 4), (std::vector<int>{10, 8, 20, 22}));
    EXPECT_EQ(std::vector<int>(f.eye1, f.eye1 + 4), (std::vector<int>{12, 14, 6, 4}));
    EXPECT_EQ(std::vector<int>(f.eye2, f.eye2 + 4), (std::vector<int>{24, 14, 6, 4}));
    // Slots 21 to 24 were set to 11 to 14 and slots 28 to 31 to 8 to 11, which ties rect3 and
    // points to those ranges.
    EXPECT_EQ(std::vector<int>(f.rect3, f.rect3 + 4), (std::vector<int>{11, 12, 13, 14}));
    EXPECT_EQ(std::vector<int>(f.points, f.points + 4), (std::vector<int>{8, 9, 10, 11}));
    EXPECT_EQ(f.iValueA, 104);
    EXPECT_EQ(f.iValueE, 105);
    EXPECT_EQ(f.iSmileScore, 80);
    EXPECT_EQ(f.iBlinkScore, 10);
    EXPECT_EQ(f.iValueB, 111);
    EXPECT_EQ(f.iValueC, 112);
    EXPECT_EQ(f.iValueD, 126);
    EXPECT_EQ(f.iValueF, 127);
    EXPECT_EQ(f.iAnalysedWidth, 41);
    EXPECT_EQ(f.iAnalysedHeight, 30);
    EXPECT_EQ(faces[1].face[0], 2);
    EXPECT_EQ(FreeFaceInfoList(list), nullptr);
}

TEST(FaceList, RetriesWithoutScoresThenGivesUp)
{
    struct Case {
        int failCreates;
        bool failDetect;
        std::vector<uint32_t> flags;
        bool listed;
    };
    // The second set of flags lacks one bit, 512, of the first. A failed creation is tried once
    // more with it, and a second failure ends in null. A failed detection is not retried, so only
    // 2562 is recorded.
    const Case cases[] = {
        {0, false, {2562}, true},
        {1, false, {2562, 2050}, true},
        {2, false, {2562, 2050}, false},
        {0, true, {2562}, false},
    };
    for (const Case& c : cases) {
        fdfake::Script script;
        script.results = {fdfake::Face(1, 1, 4, 4)};
        script.failCreates = c.failCreates;
        script.failDetect = c.failDetect;
        fdfake::ScopedFake fake(script);
        Bgr img(8, 8);
        LMVFACEINFO* list = CreateFaceList(1, img.view());
        EXPECT_EQ(list != nullptr, c.listed) << c.failCreates << c.failDetect;
        EXPECT_EQ(script.createFlags, c.flags);
        EXPECT_EQ(script.alive, 0) << "every detector is destroyed";
        // Also reached with a null list, which FreeFaceInfoList accepts.
        FreeFaceInfoList(list);
    }
}

TEST(FaceList, RectanglesAreKeptInsideTheImage)
{
    fdfake::Script script;
    // The first eye lies outside its face yet inside the image for its first 5 columns, which
    // shows that eyes are clipped to the image and not to the face.
    const int eyeOut[4] = {35, 2, 10, 4}, eyeIn[4] = {3, 3, 2, 2};
    script.results = {
        fdfake::Face(-10, -5, 30, 20, eyeOut, eyeIn, 0, 0),  // overhangs the top-left corner
        fdfake::Face(100, 100, 10, 10),                    // wholly outside: dropped
        fdfake::Face(30, 25, 50, 50),                      // overhangs the bottom-right corner
        fdfake::Face(5, 5, -3, 8),                         // negative width: nothing left
    };
    fdfake::ScopedFake fake(script);
    Bgr img(40, 30);
    LMVFACEINFO* list = CreateFaceList(0, img.view());
    const std::vector<LMVFACEINFO> faces = toVector(list);
    ASSERT_EQ(faces.size(), 2u);
    // Clipping moves the corner and shortens the sides: from x = -10 a width of 30 ends at 20, and
    // from y = -5 a height of 20 ends at 15.
    EXPECT_EQ(std::vector<int>(faces[0].face, faces[0].face + 4), (std::vector<int>{0, 0, 20, 15}));
    EXPECT_EQ(std::vector<int>(faces[0].eye1, faces[0].eye1 + 4), (std::vector<int>{35, 2, 5, 4}));
    EXPECT_EQ(std::vector<int>(faces[0].eye2, faces[0].eye2 + 4), (std::vector<int>{3, 3, 2, 2}));
    // Only 10 columns and 5 rows remain between (30, 25) and the 40x30 border. This is the third
    // result, second in the list because the outside one was dropped.
    EXPECT_EQ(std::vector<int>(faces[1].face, faces[1].face + 4), (std::vector<int>{30, 25, 10, 5}));
    FreeFaceInfoList(list);
}

TEST(FaceList, NoFaceGivesNullAndBadCopiesAreRefused)
{
    fdfake::Script script;
    fdfake::ScopedFake fake(script);
    Bgr img(16, 16);
    EXPECT_EQ(CreateFaceList(0, img.view()), nullptr);
    LumivantImageTransfer wide = img.view();
    // A copy with another format value or without width is refused before the detector is asked,
    // so the request count below stays at the one made for the plain image.
    wide.iFormat = 1;
    EXPECT_EQ(CreateFaceList(0, wide), nullptr);
    LumivantImageTransfer empty = img.view();
    empty.iWidth = 0;
    EXPECT_EQ(CreateFaceList(0, empty), nullptr);
    EXPECT_EQ(script.requests.size(), 1u);
    EXPECT_EQ(FreeFaceInfoList(nullptr), nullptr);
}

// The real detector.

TEST(FaceListDetector, OneFaceOnTheAstronautsFace)
{
    Bgr photo = loadPhoto("astronaut.png");
    // The position bounds below are in pixels of the 512-wide photograph, so another size would
    // make them meaningless.
    ASSERT_EQ(photo.width, 512);
    LMVFACEINFO* list = CreateFaceList(0, photo.view());
    const std::vector<LMVFACEINFO> faces = toVector(list);
    ASSERT_EQ(faces.size(), 1u);
    const LMVFACEINFO& f = faces[0];
    // Her face lies about between x 180 and 280, y 60 and 170.
    const int cx = f.face[0] + f.face[2] / 2, cy = f.face[1] + f.face[3] / 2;
    EXPECT_GT(cx, 200);
    EXPECT_LT(cx, 260);
    EXPECT_GT(cy, 90);
    EXPECT_LT(cy, 140);
    EXPECT_GT(f.face[2], 60);
    EXPECT_LT(f.face[2], 150);
    EXPECT_EQ(f.iAnalysedWidth, 512);
    // Found eyes lie inside the face, the first left of the second.
    if (f.eye1[2] > 0 && f.eye2[2] > 0) {
        EXPECT_LT(f.eye1[0], f.eye2[0]);
    }
    FreeFaceInfoList(list);
}

TEST(FaceListDetector, TiledFacesAreAllListedInReadingOrder)
{
    Bgr one = loadPhoto("astronaut.png");
    // The photograph is repeated two by two, so each quarter holds one face at the same relative
    // place.
    Bgr tiled(2 * one.width, 2 * one.height);
    for (int y = 0; y < tiled.height; ++y)
        for (int x = 0; x < tiled.width; ++x) {
            const uint8_t* p = &one.bytes[(size_t)(y % one.height) * one.stride + 3 * (x % one.width)];
            tiled.set(x, y, p[2], p[1], p[0]);
        }
    std::vector<std::vector<LMVFACEINFO>> runs;
    for (int run = 0; run < 2; ++run) {
        // CreateFaceList turns the pixels into UYVY in place, so each run needs its own copy of
        // the tiled image.
        Bgr copy = tiled;
        LMVFACEINFO* list = CreateFaceList(0, copy.view());
        // The records are copied before the list is freed, because both runs are compared after
        // the loop.
        runs.push_back(toVector(list));
        FreeFaceInfoList(list);
    }
    const std::vector<LMVFACEINFO>& faces = runs[0];
    ASSERT_EQ(faces.size(), 4u);
    // Tiles as column and row: left to right first, then down.
    const int tiles[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const int cx = faces[i].face[0] + faces[i].face[2] / 2, cy = faces[i].face[1] + faces[i].face[3] / 2;
        // Integer division of the face's centre by the tile size gives the tile: with a width of
        // 512, a centre at x = 742 falls in column 1.
        EXPECT_EQ(cx / one.width, tiles[i][0]) << i;
        EXPECT_EQ(cy / one.height, tiles[i][1]) << i;
    }
    // Checked first because the loop below indexes both runs by the size of the first.
    ASSERT_EQ(runs[1].size(), faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        EXPECT_EQ(0, std::memcmp(faces[i].face, runs[1][i].face, sizeof faces[i].face)) << "same order every time";
}
