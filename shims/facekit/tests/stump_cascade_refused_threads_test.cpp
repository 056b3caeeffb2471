// The scan on a system that refuses OpenCV's pool its threads: it runs on the calling thread and
// finds what it finds with threads, each window once.
#include "StumpCascade.h"

#include "FaceDetector.h"
#include "ImageIO.h"

#include "RefusedThreads.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

cv::Mat portrait()
{
    lmv::imageio::Image rgb;
    std::string error;
    EXPECT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png", rgb, error)) << error;
    cv::Mat grey(rgb.height, rgb.width, CV_8UC1);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* p = rgb.row(y) + size_t(x) * rgb.bytesPerPixel();
            grey.at<uint8_t>(y, x) = uint8_t(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
        }
    cv::Mat equalised;
    cv::equalizeHist(grey, equalised);
    return equalised;
}

}  // namespace

TEST(StumpCascadeRefusedThreads, ScansOnTheCallersThreadAndFindsEachWindowOnce)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "the sanitizer's runtime owns pthread_create: no thread can be refused";
    using lmv::facekit::StumpCascade;
    StumpCascade scan;
    ASSERT_TRUE(scan.load(lmv::facekit::FaceDetector::defaultCascadeFolder() + "/haarcascade_frontalface_default.xml"));
    const cv::Mat plane = portrait();
    ASSERT_FALSE(plane.empty());
    // No grouping: every window found is kept, so one found twice shows.
    std::vector<cv::Rect> refused;
    {
        RefusedThreads none;
        ASSERT_NO_THROW(scan.detectMultiScale(plane, refused, 1.1, 0, cv::Size(51, 51)));
        EXPECT_GT(g_refused.load(), 0);
    }
    std::vector<cv::Rect> threaded;
    scan.detectMultiScale(plane, threaded, 1.1, 0, cv::Size(51, 51));
    EXPECT_GT(threaded.size(), 1u);
    EXPECT_EQ(refused, threaded);
}
