// Face-aware exposure: the blend of face and image strengths, the per-face measures, and what the
// analysis records, with scripted faces and with the real detector.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AutoStrength.h"
#include "FdFake.h"
#include "calc_test_photo.h"
#include "test_photos_cv.h"
#include "LmvDrivers.h"
#include "LmvFAE.h"
#include "LmvFaces.h"

namespace {

using testphotos::loadBgr;

struct Bgr {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    Bgr(int w, int h, uint8_t fill = 0) : width(w), height(h), stride(3 * w + 1), bytes((size_t)stride * h + 1, fill) {}
    void fillRect(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t* p = &bytes[(size_t)y * stride + 3 * x];
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    }
    LumivantImageTransfer view()
    {
        return LumivantImageTransfer{0, width, height, stride, 3, bytes.data() + 2, bytes.data() + 1, bytes.data()};
    }
};

struct Record {
    LVIMAGEPARAM* p = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    ~Record()
    {
        FreeFaceInfoList(p->pFAEFaces);
        free(p);
    }
};

float confidenceOf(const int32_t out[8])
{
    float c;
    std::memcpy(&c, &out[5], sizeof c);
    return c;
}

}  // namespace

TEST(SmartFaceExposure2, BlendsFaceAndImageStrengths)
{
    struct Case {
        int f, g, c;
        float a, r;
        int expected;
    };
    const Case cases[] = {
        {120, 80, 100, 0.2f, 0.0f, 122},  // above the cap: a logarithmic share of the excess
        {90, 80, 100, 0.2f, 0.0f, 90},    // above the image, within the cap: the face's own
        {60, 80, 100, 0.2f, 0.0f, 71},    // below the image: raised by a share of the difference
        {60, 80, 100, 0.05f, 0.0f, 74},   // small faces are raised more
        {300, 0, 150, 0.2f, 0.0f, 150},   // never above 150
        {40, 200, 50, 0.3f, 0.1f, 55},    // clipping in the faces damps the raise
        {0, 60, 50, 0.0f, 0.0f, 19},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmartFaceExposure2(c.f, c.g, c.c, c.a, c.r), c.expected) << c.f << " " << c.g << " " << c.c;
}

TEST(ClipRatio, CountsPixelsWithASampleAbove250InsideTheMargin)
{
    Bgr img(20, 20, 100);
    img.fillRect(0, 0, 20, 2, 255, 255, 255);  // a clipped band inside the margin: not counted
    img.fillRect(4, 4, 12, 3, 100, 251, 100);  // 36 of the inner 12 x 12 pixels: one sample at 251
    img.fillRect(4, 7, 12, 1, 250, 250, 250);  // 250 is not clipped
    LumivantImageTransfer v = img.view();
    EXPECT_FLOAT_EQ(ClipRatio(&v, 0, 0, 20, 20, 0.2f), 36.0f / 144.0f);
    EXPECT_FLOAT_EQ(ClipRatio(&v, 0, 0, 20, 20, 0.0f), (40.0f + 36.0f) / 400.0f);
    EXPECT_TRUE(std::isnan(ClipRatio(&v, 5, 5, 2, 2, 0.5f))) << "a rectangle shrunk to nothing";
    // Kept inside the image: columns 10 to 19 of rows 0 to 9, of which the band's 20 and 18 of the
    // 251 block are clipped.
    EXPECT_FLOAT_EQ(ClipRatio(&v, 10, -10, 40, 20, 0.0f), 38.0f / 100.0f);
}

TEST(CalcLocalExposure, DarkFacesNeedMoreThanBrightOnesAndTheClassIsOptional)
{
    Bgr img(60, 40, 0);
    img.fillRect(0, 0, 30, 40, 60, 50, 40);     // dark half
    img.fillRect(30, 0, 30, 40, 230, 220, 210); // bright half
    LumivantImageTransfer v = img.view();
    int32_t dark[8], bright[8], noClass[8];
    CalcLocalExposure(dark, &v, 0, 0, 30, 40, 0.2f, true);
    CalcLocalExposure(bright, &v, 30, 0, 30, 40, 0.2f, true);
    CalcLocalExposure(noClass, &v, 0, 0, 30, 40, 0.2f, false);
    EXPECT_GT(dark[0], 0);
    EXPECT_LE(dark[0], dark[1]);  // targets 153, 173, 193
    EXPECT_LE(dark[1], dark[2]);
    EXPECT_EQ(bright[0], 0);
    EXPECT_EQ(bright[2], 0);
    EXPECT_EQ(dark[4], 1);  // one low peak
    EXPECT_FLOAT_EQ(confidenceOf(dark), 1.0f);
    EXPECT_EQ(bright[4], 0);
    EXPECT_EQ(noClass[4], 0);
    EXPECT_EQ(confidenceOf(noClass), 0.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(noClass[k], dark[k]);
    int32_t none[8];
    CalcLocalExposure(none, &v, 100, 100, 10, 10, 0.2f, false);
    EXPECT_EQ(none[0], 0) << "a rectangle outside the image measures nothing";
}

TEST(FaceAwareExposure, WeighsFacesByAreaAndBlendsEveryLevelAndVariant)
{
    Bgr img(200, 100, 128);
    img.fillRect(10, 10, 40, 40, 220, 215, 210);  // bright face: the first of two equal largest
    img.fillRect(100, 10, 40, 40, 50, 45, 40);    // dark face of the same area
    img.fillRect(160, 60, 20, 20, 90, 80, 70);    // a smaller one
    fdfake::Script script;
    script.results = {fdfake::Face(10, 10, 40, 40), fdfake::Face(100, 10, 40, 40), fdfake::Face(160, 60, 20, 20)};
    fdfake::ScopedFake fake(script);

    Record r;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 5; ++v)
            r.p->iExposureStrengthDark[k][v] = 20 * v + 10 * k;
    LumivantImageTransfer view = img.view();
    EXPECT_EQ(FaceAwareExposure(&view, r.p, 0, 0), 0);

    ASSERT_EQ(r.p->iFAEFaceCount, 3);
    EXPECT_EQ(r.p->iFAEImageWidth, 200);
    EXPECT_EQ(r.p->iFAEImageHeight, 100);
    EXPECT_FLOAT_EQ(r.p->fFAEFaceArea, (1600.0f + 1600.0f + 400.0f) / 20000.0f);
    EXPECT_EQ(r.p->fFAEClipRatio, 0.0f);
    // The class comes from the first of the equal largest faces (bright: not low), not the second.
    EXPECT_EQ(r.p->iFAEFaceClass, 0);
    EXPECT_EQ(r.p->fFAEFaceClassConfidence, 1.0f);

    std::vector<LMVFACEINFO*> faces;
    for (LMVFACEINFO* f = r.p->pFAEFaces; f; f = f->pNext)
        faces.push_back(f);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_GT(faces[1]->iFaceStrength[0], faces[0]->iFaceStrength[0]);
    for (int k = 0; k < 3; ++k) {
        const int expected = (int)((float)faces[0]->iFaceStrength[k] * 1600.0f / 3600.0f) +
                             (int)((float)faces[1]->iFaceStrength[k] * 1600.0f / 3600.0f) +
                             (int)((float)faces[2]->iFaceStrength[k] * 400.0f / 3600.0f);
        EXPECT_EQ(r.p->iFAEFaceStrength[k], expected);
        for (int v = 0; v < 5; ++v)
            EXPECT_EQ(r.p->iFAEStrength[k][v],
                      SmartFaceExposure2(expected, r.p->iExposureStrengthDark[k][v], 50 + 50 * k, r.p->fFAEFaceArea, 0.0f));
    }
}

TEST(FaceAwareExposure, ClippedFacesAndNoFaces)
{
    Bgr img(100, 100, 128);
    img.fillRect(20, 20, 50, 50, 255, 200, 180);
    {
        fdfake::Script script;
        script.results = {fdfake::Face(20, 20, 50, 50)};
        fdfake::ScopedFake fake(script);
        Record r;
        LumivantImageTransfer view = img.view();
        FaceAwareExposure(&view, r.p, 0, 0);
        EXPECT_FLOAT_EQ(r.p->fFAEClipRatio, 1.0f);
    }
    {
        fdfake::Script script;
        fdfake::ScopedFake fake(script);
        Record r;
        r.p->iExposureStrengthDark[1][2] = 80;
        LumivantImageTransfer view = img.view();
        FaceAwareExposure(&view, r.p, 0, 0);
        EXPECT_EQ(r.p->iFAEFaceCount, 0);
        EXPECT_EQ(r.p->pFAEFaces, nullptr);
        EXPECT_EQ(r.p->fFAEFaceArea, 0.0f);
        EXPECT_EQ(r.p->iFAEFaceStrength[1], 0);
        EXPECT_EQ(r.p->iFAEStrength[1][2], SmartFaceExposure2(0, 80, 100, 0.0f, 0.0f)) << "still filled";
    }
}

TEST(FaceAwareExposure, SkipWritesOnlyTheCount)
{
    fdfake::Script script;
    script.results = {fdfake::Face(1, 1, 5, 5)};
    fdfake::ScopedFake fake(script);
    Bgr img(20, 20, 50);
    Record r;
    std::memset(r.p, 0x5A, sizeof(LVIMAGEPARAM));
    r.p->pFAEFaces = nullptr;
    std::vector<uint8_t> before((uint8_t*)r.p, (uint8_t*)r.p + sizeof(LVIMAGEPARAM));
    LumivantImageTransfer view = img.view();
    FaceAwareExposure(&view, r.p, 0, 1);
    EXPECT_EQ(r.p->iFAEFaceCount, 0);
    r.p->iFAEFaceCount = 0x5A5A5A5A;
    EXPECT_EQ(0, std::memcmp(before.data(), r.p, sizeof(LVIMAGEPARAM)));
    EXPECT_TRUE(script.requests.empty());
}

TEST(FaceAwareExposure, LargeImagesAreMeasuredOnAPointSampledCopy)
{
    struct Case {
        int w, h, reduced, copyW, copyH;
    };
    const Case cases[] = {
        {3000, 2000, 0, 1500, 1000},
        {3000, 2000, 1, 333, 222},
        {2048, 1000, 0, 2048, 1000},
    };
    for (const Case& c : cases) {
        fdfake::Script script;
        fdfake::ScopedFake fake(script);
        Bgr img(c.w, c.h, 90);
        Record r;
        LumivantImageTransfer view = img.view();
        FaceAwareExposure(&view, r.p, c.reduced, 0);
        ASSERT_EQ(script.requests.size(), 1u);
        EXPECT_EQ((int)script.requests[0].width, c.copyW);
        EXPECT_EQ((int)script.requests[0].height, c.copyH);
        EXPECT_EQ(r.p->iFAEImageWidth, c.copyW);
    }
}

// Mode 2 searches the reduced copy, mode 1 the full one, whether the faces are found beside the
// statistics or after them.
TEST(FaceAwareExposure, TheAnalysisModeChoosesTheReducedSearchAtEveryThreadCount)
{
    Bgr img(1000, 700, 90);
    for (int x = 0; x < 1000; x += 10)  // a ramp: a flat picture is not analysed
        img.fillRect(x, 0, 10, 700, uint8_t(20 + x / 5), uint8_t(15 + x / 5), uint8_t(10 + x / 5));
    LumivantImageTransfer view = img.view();
    int reducedWidth = 0;
    {
        fdfake::Script script;
        fdfake::ScopedFake fake(script);
        Record r;
        FaceAwareExposure(&view, r.p, 1, 0);
        ASSERT_EQ(script.requests.size(), 1u);
        reducedWidth = (int)script.requests[0].width;
    }
    ASSERT_LT(reducedWidth, 640);
    for (int threads : {1, 2}) {
        for (int mode : {1, 2}) {
            fdfake::Script script;
            fdfake::ScopedFake fake(script);
            LVIMAGEPARAM* p = PrecalcLMV(&view, 0, true, mode, false, threads);
            ASSERT_GT(reinterpret_cast<uintptr_t>(p), 3u);
            ASSERT_EQ(script.requests.size(), 1u) << threads << " " << mode;
            EXPECT_EQ((int)script.requests[0].width, mode == 2 ? reducedWidth : 1000) << threads << " " << mode;
            EXPECT_EQ(p->iFAEImageWidth, mode == 2 ? reducedWidth : 1000) << threads << " " << mode;
            ReleaseLMVBlock(p);
        }
    }
}

// Skipping still takes the faces found aside: the call owns what it is handed.
TEST(FaceAwareExposure, SkipReleasesTheFacesItIsHanded)
{
    fdfake::Script script;
    script.results = {fdfake::Face(10, 10, 40, 40)};
    fdfake::ScopedFake fake(script);
    Bgr img(3000, 2000, 90);
    LumivantImageTransfer view = img.view();
    FaeFaces found;
    FindFaeFaces(&view, 0, &found);
    ASSERT_NE(found.faces, nullptr);
    ASSERT_TRUE(found.haveWork);
    ASSERT_TRUE(found.haveScratch);
    Record r;
    EXPECT_EQ(FaceAwareExposureOf(r.p, 1, &found), 0);
    EXPECT_EQ(r.p->iFAEFaceCount, 0);
    EXPECT_EQ(found.faces, nullptr);
    EXPECT_FALSE(found.haveWork);
    EXPECT_FALSE(found.haveScratch);
}

TEST(FaceAwareExposure, TheAstronautsFaceChangesTheAutomaticStrength)
{
    cv::Mat m = loadBgr("astronaut.png");
    ASSERT_FALSE(m.empty());
    LumivantImageTransfer view{0, m.cols, m.rows, (int)m.step, 3, m.data + 2, m.data + 1, m.data};
    LVIMAGEPARAM* p = PrecalcLMV(&view, 0, true, 1, false, 1);
    ASSERT_GT(reinterpret_cast<uintptr_t>(p), 3u);
    ASSERT_EQ(p->iFAEFaceCount, 1);
    const LMVFACEINFO* face = p->pFAEFaces;
    EXPECT_GT(face->face[0], 150);
    EXPECT_LT(face->face[0] + face->face[2], 300);
    bool changed = false;
    for (AGGRESSIVENESS a : {AGGRESSIVENESS_CONSERVATIVE, AGGRESSIVENESS_MODERATE, AGGRESSIVENESS_AGGRESSIVE}) {
        const int withFaces = getAutoStrength(p, 1, a, 0, TINTCORRECT_DEFAULT, 1.0f, 200);
        const int without = getAutoStrength(p, 0, a, 0, TINTCORRECT_DEFAULT, 1.0f, 200);
        EXPECT_EQ(withFaces, p->iFAEStrength[a][0]);
        changed = changed || withFaces != without;
    }
    EXPECT_TRUE(changed);
    ReleaseLMVBlock(p);
}

// With two threads or more the faces are found while the statistics are computed; the record's
// face-aware fields are those of the one-thread analysis, which finds them afterwards.
TEST(FaceAwareExposure, FacesFoundBesideTheStatisticsGiveTheOneThreadRecord)
{
    cv::Mat m = loadBgr("astronaut.png");
    ASSERT_FALSE(m.empty());
    LumivantImageTransfer view{0, m.cols, m.rows, (int)m.step, 3, m.data + 2, m.data + 1, m.data};
    LVIMAGEPARAM* one = PrecalcLMV(&view, 0, true, 1, false, 1);
    ASSERT_GT(reinterpret_cast<uintptr_t>(one), 3u);
    ASSERT_EQ(one->iFAEFaceCount, 1);
    for (int threads : {2, 4}) {
        LVIMAGEPARAM* many = PrecalcLMV(&view, 0, true, 1, false, threads);
        ASSERT_GT(reinterpret_cast<uintptr_t>(many), 3u);
        EXPECT_EQ(many->iFAEFaceCount, one->iFAEFaceCount) << threads;
        EXPECT_EQ(many->iFAEImageWidth, one->iFAEImageWidth) << threads;
        EXPECT_EQ(many->iFAEImageHeight, one->iFAEImageHeight) << threads;
        EXPECT_EQ(0, std::memcmp(many->iFAEFaceStrength, one->iFAEFaceStrength, sizeof one->iFAEFaceStrength));
        EXPECT_EQ(0, std::memcmp(many->iFAEStrength, one->iFAEStrength, sizeof one->iFAEStrength));
        EXPECT_EQ(many->fFAEFaceArea, one->fFAEFaceArea);
        EXPECT_EQ(many->fFAEClipRatio, one->fFAEClipRatio);
        EXPECT_EQ(many->iFAEFaceClass, one->iFAEFaceClass);
        EXPECT_EQ(many->fFAEFaceClassConfidence, one->fFAEFaceClassConfidence);
        const LMVFACEINFO *a = one->pFAEFaces, *b = many->pFAEFaces;
        for (; a && b; a = a->pNext, b = b->pNext) {
            EXPECT_EQ(0, std::memcmp(a->face, b->face, sizeof a->face));
            EXPECT_EQ(0, std::memcmp(a->iFaceStrength, b->iFaceStrength, sizeof a->iFaceStrength));
        }
        EXPECT_TRUE(a == nullptr && b == nullptr) << "face lists of different lengths";
        ReleaseLMVBlock(many);
    }
    ReleaseLMVBlock(one);
}

// A face's strength at a level is the share of the way the brightening must go for the face's mean
// (the brightest channel, counted from 1) to reach that level's target: 153, 173 and 193. A level
// whose target the face already reaches asks for nothing, one a step below it asks for a little.
TEST(CalcLocalExposure, EachLevelAsksForNothingOnceTheFaceReachesItsTarget)
{
    struct Case {
        int brightest;  // the face's mean reads one above it
        bool wants[3];
    };
    const Case cases[] = {
        {150, {true, true, true}},
        {151, {true, true, true}},   // mean 152: one below the first target
        {152, {false, true, true}},  // mean 153: the first target
        {171, {false, true, true}},
        {172, {false, false, true}},  // mean 173: the second
        {191, {false, false, true}},
        {192, {false, false, false}},  // mean 193: the third
        {200, {false, false, false}},
    };
    for (const Case& c : cases) {
        Bgr img(20, 20, 0);
        img.fillRect(0, 0, 20, 20, uint8_t(c.brightest), uint8_t(c.brightest - 30), uint8_t(c.brightest - 60));
        LumivantImageTransfer v = img.view();
        int32_t out[8];
        CalcLocalExposure(out, &v, 0, 0, 20, 20, 0.0f, false);
        for (int k = 0; k < 3; ++k) {
            if (c.wants[k])
                EXPECT_GT(out[k], 0) << "brightest " << c.brightest << ", level " << k;
            else
                EXPECT_EQ(out[k], 0) << "brightest " << c.brightest << ", level " << k;
        }
    }
}
