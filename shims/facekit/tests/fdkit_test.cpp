// The detector kit: its refusals, its use of the caller's heap, and its results on a photograph.
#include <gtest/gtest.h>

#include "ImageIO.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FaceDetector.h"
#include "FdDetector.h"
#include "FdFake.h"

#include <opencv2/imgproc.hpp>

namespace {

// A heap that counts what is outstanding.
struct CountingHeap {
    FD_HEAP base;
    int outstanding = 0;
};
void heapDestroy(FD_HEAP*) {}
void* heapAlloc(FD_HEAP* h, unsigned size)
{
    ++reinterpret_cast<CountingHeap*>(h)->outstanding;
    return malloc(size);
}
void heapFree(FD_HEAP* h, void* p)
{
    if (p)
        --reinterpret_cast<CountingHeap*>(h)->outstanding;
    free(p);
}
const FdHeapVft kVft = {heapDestroy, heapAlloc, heapFree};

FdConfig config(uint32_t flags)
{
    FdConfig c{};
    c.size = sizeof c;
    c.flags = flags;
    c.value40 = 5;
    c.value44 = 50;
    return c;
}

// UYVY with neutral chroma from an 8-bit photograph's green samples.
std::vector<uint8_t> packGrey(const lmv::imageio::Image& img)
{
    std::vector<uint8_t> out((size_t)2 * img.width * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            out[(size_t)2 * (y * img.width + x)] = 128;
            out[(size_t)2 * (y * img.width + x) + 1] = img.row(y)[(size_t)x * img.channels + 1];
        }
    return out;
}

FdRequest request(int w, int h, const std::vector<uint8_t>& pixels)
{
    FdRequest r{};
    r.size = sizeof r;
    r.width = w;
    r.height = h;
    r.rowBytes = 2 * w;
    r.layout = kFdLayoutUYVY;
    r.pixels = (uint64_t)(uintptr_t)pixels.data();
    return r;
}

}  // namespace

TEST(FaceKit, RefusesMalformedConfigurationsAndRequests)
{
    CountingHeap heap{{&kVft}};
    FdDetector* d = reinterpret_cast<FdDetector*>(1);
    FdConfig wrongSize = config(2562);
    wrongSize.size = 64;
    EXPECT_NE(FdDetectorCreate(&heap.base, &wrongSize, &d), 0);
    EXPECT_EQ(d, nullptr);
    FdConfig noFaces = config(0x800);
    EXPECT_EQ(FdDetectorCreate(&heap.base, &noFaces, &d), 2);
    FdConfig good = config(2562);
    d = reinterpret_cast<FdDetector*>(1);
    EXPECT_EQ(FdDetectorCreate(nullptr, &good, &d), 1) << "no heap";
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(FdDetectorCreate(&heap.base, nullptr, &d), 1) << "no configuration";
    CountingHeap noTable{{nullptr}};
    EXPECT_EQ(FdDetectorCreate(&noTable.base, &good, &d), 1) << "a heap without operations";
    EXPECT_EQ(FdDetectorCreate(&heap.base, &good, nullptr), 1) << "nowhere to put the detector";
    EXPECT_EQ(heap.outstanding, 0);

    ASSERT_EQ(FdDetectorCreate(&heap.base, &good, &d), 0);
    std::vector<uint8_t> pixels(2 * 32 * 32, 128);
    struct Bad {
        const char* what;
        void (*spoil)(FdRequest&);
    };
    const Bad bad[] = {
        {"layout", [](FdRequest& r) { r.layout = 3; }},
        {"short rows", [](FdRequest& r) { r.rowBytes = r.width; }},
        {"no pixels", [](FdRequest& r) { r.pixels = 0; }},
        {"size", [](FdRequest& r) { r.size = 80; }},
        {"empty", [](FdRequest& r) { r.width = 0; }},
        {"no rows", [](FdRequest& r) { r.height = 0; }},
        {"wider than 65535", [](FdRequest& r) { r.width = 65536; r.height = 1; r.rowBytes = 2 * 65536; }},
        {"taller than 65535", [](FdRequest& r) { r.width = 1; r.height = 65536; r.rowBytes = 2; }},
        {"rows a byte short", [](FdRequest& r) { r.rowBytes = 2 * r.width - 1; }},
    };
    for (const Bad& b : bad) {
        FdRequest r = request(32, 32, pixels);
        b.spoil(r);
        EXPECT_EQ(d->vft->detect(d, &r, nullptr, nullptr), 2) << b.what;
    }
    EXPECT_EQ(d->vft->detect(d, nullptr, nullptr, nullptr), 1) << "no request";
    EXPECT_EQ(d->vft->detect(nullptr, &pixels, nullptr, nullptr), 1) << "no detector";
    // The largest sides, and rows with room to spare, are taken.
    std::vector<uint8_t> line(2 * 65535, 128);
    const struct {
        uint32_t width, height, rowBytes;
    } edges[] = {{65535, 1, 2 * 65535}, {1, 65535, 2}, {16, 16, 2 * 16 + 1}};
    for (const auto& e : edges) {
        FdRequest r = request(32, 32, line);
        r.width = e.width;
        r.height = e.height;
        r.rowBytes = e.rowBytes;
        EXPECT_EQ(d->vft->detect(d, &r, nullptr, nullptr), 0) << e.width << " x " << e.height;
    }
    FdRequest plain = request(32, 32, pixels);
    EXPECT_EQ(d->vft->detect(d, &plain, nullptr, nullptr), 0);
    EXPECT_EQ(d->vft->next(d, nullptr), nullptr) << "a flat image has no face";
    d->vft->destroy(d);
    EXPECT_EQ(heap.outstanding, 0);
}

TEST(FaceKit, FindsTheFaceAndItsFeaturesInsideThePhotograph)
{
    lmv::imageio::Image grey;
    std::string error;
    ASSERT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png", grey, error)) << error;
    ASSERT_EQ(grey.bitsPerSample, 8);
    const std::vector<uint8_t> pixels = packGrey(grey);
    CountingHeap heap{{&kVft}};
    FdConfig c = config(2562);
    FdDetector* d = nullptr;
    ASSERT_EQ(FdDetectorCreate(&heap.base, &c, &d), 0);
    FdRequest r = request(grey.width, grey.height, pixels);
    ASSERT_EQ(d->vft->detect(d, &r, nullptr, nullptr), 0);
    std::vector<const int32_t*> results;
    for (const int32_t* w = d->vft->next(d, nullptr); w; w = d->vft->next(d, w))
        results.push_back(w);
    ASSERT_EQ(results.size(), 1u);
    const int32_t* w = results[0];
    EXPECT_GT(w[kFdFaceWidth], 0);
    EXPECT_GE(w[kFdFaceLeft], 0);
    EXPECT_LE(w[kFdFaceLeft] + w[kFdFaceWidth], grey.width);
    EXPECT_LE(w[kFdFaceTop] + w[kFdFaceHeight], grey.height);
    for (int e : {kFdEye1, kFdEye2}) {
        if (w[e + 2] == 0)
            continue;
        EXPECT_GE(w[e], w[kFdFaceLeft]);
        EXPECT_LE(w[e] + w[e + 2], w[kFdFaceLeft] + w[kFdFaceWidth]);
    }
    if (w[kFdEye1 + 2] > 0 && w[kFdEye2 + 2] > 0) {
        EXPECT_LT(w[kFdEye1], w[kFdEye2]) << "eyes left to right";
    }
    for (int s : {kFdSmile, kFdBlink}) {
        EXPECT_GE(w[s], 0);
        EXPECT_LE(w[s], 100);
    }
    EXPECT_EQ(w[kFdFaceIndex], 0);

    // Detecting again replaces the results; destroying returns every block to the heap.
    ASSERT_EQ(d->vft->detect(d, &r, nullptr, nullptr), 0);
    ASSERT_NE(d->vft->next(d, nullptr), nullptr);
    d->vft->destroy(d);
    EXPECT_EQ(heap.outstanding, 0);
}

namespace {

// The portrait's green samples, resized: at these scales the core finds a face with both eyes and
// a smile, both eyes and no smile, one eye, and no eye.
cv::Mat portraitAt(double scale)
{
    lmv::imageio::Image img;
    std::string error;
    EXPECT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png", img, error)) << error;
    cv::Mat g(img.height, img.width, CV_8UC1);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            g.at<uint8_t>(y, x) = img.row(y)[(size_t)x * img.channels + 1];
    if (scale != 1)
        cv::resize(g, g, cv::Size(), scale, scale, cv::INTER_AREA);
    return g;
}

std::vector<uint8_t> packed(const cv::Mat& g)
{
    std::vector<uint8_t> out((size_t)2 * g.cols * g.rows);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x) {
            out[(size_t)2 * (y * g.cols + x)] = 128;
            out[(size_t)2 * (y * g.cols + x) + 1] = g.at<uint8_t>(y, x);
        }
    return out;
}

using Record = std::array<int32_t, kFdResultWords>;

void put(Record& w, int at, const lmv::facekit::Rect& r)
{
    w[at] = r.x;
    w[at + 1] = r.y;
    w[at + 2] = r.width;
    w[at + 3] = r.height;
}

// The record the kit's layout gives for a face the core found: words it does not name stay 0.
Record recordOf(const lmv::facekit::DetectedFace& f, int index, uint32_t flags)
{
    Record w{};
    put(w, kFdFaceLeft, f.face);
    w[kFdFaceIndex] = index;
    const bool eyes = flags & kFdFlagEyes, scores = flags & kFdFlagScores;
    const int count = eyes ? (int)std::min<size_t>(f.eyes.size(), 2) : 0;
    w[kFdEyeCount] = count;
    for (int e = 0; e < count; ++e) {
        put(w, e ? kFdEye2 : kFdEye1, f.eyes[e]);
        w[kFdPoints + 2 * e] = f.eyes[e].centreX();
        w[kFdPoints + 2 * e + 1] = f.eyes[e].centreY();
    }
    if (f.mouthFound)
        put(w, kFdMouth, f.mouth);
    if (scores) {
        w[kFdSmile] = f.mouthFound ? 75 : 0;  // above the threshold of 50 for a smile
        if (eyes)
            w[kFdBlink] = count == 2 ? 0 : count == 1 ? 25 : 60;
    }
    return w;
}

}  // namespace

// Every word of every result: the face, its place in the order, the eyes (rectangles and centres,
// left first), the smile's rectangle and the smile and blink scores, for each set of flags, on
// faces with two eyes, one and none, with and without a smile, and two faces in one picture.
TEST(FaceKit, EachResultHoldsTheFaceItsEyesItsSmileAndItsScores)
{
    // The portrait and, to its right, the portrait at half its size.
    const cv::Mat big = portraitAt(1.0), small = portraitAt(0.5);
    cv::Mat pair(big.rows, big.cols + small.cols, CV_8UC1, cv::Scalar(0));
    big.copyTo(pair(cv::Rect(0, 0, big.cols, big.rows)));
    small.copyTo(pair(cv::Rect(big.cols, 0, small.cols, small.rows)));
    const struct {
        const char* what;
        cv::Mat plane;
        size_t faces;
        size_t eyes;  // of the first face
        bool smile;
    } planes[] = {
        {"both eyes and a smile", portraitAt(1.0), 1, 2, true},
        {"both eyes, no smile", portraitAt(0.6), 1, 2, false},
        {"one eye", portraitAt(0.5), 1, 1, false},
        {"no eye", portraitAt(0.3), 1, 0, false},
        {"two faces", pair, 2, 2, false},
    };
    const uint32_t flagSets[] = {kFdFlagFaces, kFdFlagFaces | kFdFlagEyes, kFdFlagFaces | kFdFlagScores,
                                 kFdFlagFaces | kFdFlagEyes | kFdFlagScores};
    for (const auto& p : planes) {
        const std::vector<lmv::facekit::DetectedFace> faces =
            lmv::facekit::FaceDetector::shared().detect(p.plane.data, p.plane.cols, p.plane.rows, (int)p.plane.step);
        // The pictures are what this test needs of the core.
        ASSERT_EQ(faces.size(), p.faces) << p.what;
        ASSERT_EQ(faces[0].eyes.size(), p.eyes) << p.what;
        ASSERT_EQ(faces[0].mouthFound, p.smile) << p.what;
        const std::vector<uint8_t> pixels = packed(p.plane);
        for (const uint32_t flags : flagSets) {
            SCOPED_TRACE(testing::Message() << p.what << ", flags 0x" << std::hex << flags);
            CountingHeap heap{{&kVft}};
            FdConfig c = config(flags);
            FdDetector* d = nullptr;
            ASSERT_EQ(FdDetectorCreate(&heap.base, &c, &d), 0);
            FdRequest r = request(p.plane.cols, p.plane.rows, pixels);
            ASSERT_EQ(d->vft->detect(d, &r, nullptr, nullptr), 0);
            const int32_t* w = d->vft->next(d, nullptr);
            for (size_t i = 0; i < faces.size(); ++i, w = d->vft->next(d, w)) {
                ASSERT_NE(w, nullptr) << "result " << i;
                const Record expected = recordOf(faces[i], (int)i, flags);
                for (int k = 0; k < kFdResultWords; ++k)
                    EXPECT_EQ(w[k], expected[k]) << "result " << i << ", word " << k;
            }
            EXPECT_EQ(w, nullptr) << "one result a face";
            d->vft->destroy(d);
            EXPECT_EQ(heap.outstanding, 0);
        }
    }
}

// The scripted detector: creations fail as many times as asked, each attempt's flags are kept, a
// detector hands back the script's results in order only once a detection has succeeded, and what
// it was asked (the request and its pixels) is kept. The real detector is back when it ends.
TEST(FaceKitFake, HandsBackTheScriptOnlyAfterADetection)
{
    CountingHeap heap{{&kVft}};
    std::vector<uint8_t> pixels(2 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 3);
    FdRequest r = request(8, 4, pixels);
    {
        fdfake::Script script;
        script.results = {fdfake::Face(1, 2, 3, 4), fdfake::Face(5, 6, 7, 8)};
        script.failCreates = 1;
        fdfake::ScopedFake fake(script);
        FdConfig c = config(kFdFlagFaces | kFdFlagEyes);
        FdDetector* d = reinterpret_cast<FdDetector*>(1);
        EXPECT_NE(FdDetectorCreate(&heap.base, &c, &d), 0);
        EXPECT_EQ(d, nullptr);
        ASSERT_EQ(FdDetectorCreate(&heap.base, &c, &d), 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(script.createFlags, (std::vector<uint32_t>{kFdFlagFaces | kFdFlagEyes, kFdFlagFaces | kFdFlagEyes}));
        EXPECT_EQ(script.alive, 1);
        EXPECT_EQ(d->vft->next(d, nullptr), nullptr) << "no results before a detection";

        script.failDetect = true;
        EXPECT_NE(d->vft->detect(d, &r, nullptr, nullptr), 0);
        EXPECT_EQ(d->vft->next(d, nullptr), nullptr) << "nor after a failed one";
        script.failDetect = false;
        ASSERT_EQ(d->vft->detect(d, &r, nullptr, nullptr), 0);
        ASSERT_EQ(script.requests.size(), 2u);
        EXPECT_EQ(script.requests[1].width, 8u);
        EXPECT_EQ(script.requests[1].height, 4u);
        EXPECT_EQ(script.packed, pixels);
        const int32_t* first = d->vft->next(d, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first[kFdFaceLeft], 1);
        EXPECT_EQ(first[kFdFaceHeight], 4);
        const int32_t* second = d->vft->next(d, first);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second[kFdFaceTop], 6);
        EXPECT_EQ(d->vft->next(d, second), nullptr);
        d->vft->destroy(d);
        EXPECT_EQ(script.alive, 0);
        EXPECT_EQ(heap.outstanding, 0);
    }
    // The real detector again: a flat picture has no face, whatever a script said.
    FdConfig c = config(kFdFlagFaces);
    FdDetector* d = nullptr;
    ASSERT_EQ(FdDetectorCreate(&heap.base, &c, &d), 0);
    std::vector<uint8_t> flat(2 * 32 * 32, 128);
    FdRequest plain = request(32, 32, flat);
    ASSERT_EQ(d->vft->detect(d, &plain, nullptr, nullptr), 0);
    EXPECT_EQ(d->vft->next(d, nullptr), nullptr);
    d->vft->destroy(d);
    EXPECT_EQ(heap.outstanding, 0);
}

// A face whose smile is not found gets a mouth estimated from the face: three tenths in, seven
// tenths down, two fifths of its width wide and a sixth of its height high.
TEST(FaceKit, AMouthNotFoundIsEstimatedFromTheFace)
{
    const cv::Mat plane = portraitAt(0.6);
    const auto faces =
        lmv::facekit::FaceDetector::shared().detect(plane.data, plane.cols, plane.rows, (int)plane.step);
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_FALSE(faces[0].mouthFound);
    const lmv::facekit::Rect& f = faces[0].face;
    const lmv::facekit::Rect& m = faces[0].mouth;
    EXPECT_EQ(m.x, f.x + f.width * 3 / 10);
    EXPECT_EQ(m.y, f.y + f.height * 7 / 10);
    EXPECT_EQ(m.width, f.width * 2 / 5);
    EXPECT_EQ(m.height, f.height / 6);
}
