// The detector kit: its refusals, its use of the caller's heap, and its results on a photograph.
#include <gtest/gtest.h>

#include "ImageIO.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FdDetector.h"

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
    EXPECT_NE(FdDetectorCreate(&heap.base, &noFaces, &d), 0);

    FdConfig good = config(2562);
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
    };
    for (const Bad& b : bad) {
        FdRequest r = request(32, 32, pixels);
        b.spoil(r);
        EXPECT_NE(d->vft->detect(d, &r, nullptr, nullptr), 0) << b.what;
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
