// The cascade scan reads its summed planes past the last column of the image (a row's last block
// of windows); every cell it reads must have been written first, the last row's included. Every
// array this program allocates during a scan is handed out filled with a pattern no plane of a
// dark image can hold, and looked over when it is freed.
#include "StumpCascade.h"

#include "FaceDetector.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kFill = 0xA5;
constexpr size_t kHeader = 16;  // the block's size, keeping malloc's alignment
std::atomic<bool> watching{false};
std::atomic<int> arraysSeen{0};
std::atomic<int> arraysWithUnwrittenWords{0};

void* allocate(size_t n)
{
    void* p = std::malloc(n + kHeader);
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
    unsigned char* block = static_cast<unsigned char*>(p) + kHeader;
    if (watching.load())
        std::memset(block, kFill, n);
    return block;
}

void release(void* q)
{
    if (!q)
        return;
    unsigned char* p = static_cast<unsigned char*>(q) - kHeader;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    if (watching.load()) {
        arraysSeen.fetch_add(1);
        // A word of four pattern bytes is one nothing wrote (a dark plane has no byte of 0xA5, and
        // its sums no such word).
        const unsigned char* block = static_cast<unsigned char*>(q);
        for (size_t i = 0; i + 4 <= n; i += 4)
            if (block[i] == kFill && block[i + 1] == kFill && block[i + 2] == kFill && block[i + 3] == kFill) {
                arraysWithUnwrittenWords.fetch_add(1);
                break;
            }
    }
    std::free(p);
}

}  // namespace

void* operator new[](size_t n) { return allocate(n); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }

namespace {

using lmv::facekit::FaceDetector;
using lmv::facekit::StumpCascade;

TEST(StumpCascadePlanes, EveryCellOfTheSummedPlanesIsWrittenBeforeTheScan)
{
    StumpCascade scan;
    ASSERT_TRUE(scan.load(FaceDetector::defaultCascadeFolder() + "/haarcascade_frontalface_default.xml"));
    // Widths whose rows end at, just before and well before the planes' padded width; a dark
    // textured plane (values below 0xA5) so no written cell can look like the pattern.
    for (const cv::Size size : {cv::Size(96, 80), cv::Size(111, 64), cv::Size(127, 100), cv::Size(160, 121)}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        cv::Mat plane(size, CV_8UC1);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                plane.at<uint8_t>(y, x) = uint8_t((x * 37 + y * 91) % 151);
        std::vector<cv::Rect> faces;
        arraysSeen = 0;
        arraysWithUnwrittenWords = 0;
        watching = true;
        scan.detectMultiScale(plane, faces, 1.1, 3, cv::Size(24, 24));
        watching = false;
        ASSERT_GT(arraysSeen.load(), 0) << "the scan's planes were not allocated here";
        EXPECT_EQ(arraysWithUnwrittenWords.load(), 0);
    }
}

}  // namespace
