// The face kit on a real portrait: detection order and placement, and each retouching setting
// of the beautification engine changing only its own part of the face, in the expected direction
// and more with a higher level.
#include "FaceDetector.h"
#include "ImageIO.h"
#include "SfbEngine.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using lmv::facekit::DetectedFace;
using lmv::facekit::FaceDetector;

struct Yuv {
    int width = 0, height = 0;
    std::vector<uint8_t> data;
    SFB_IMAGE image{};
    int cw() const { return (width + 1) / 2; }
    uint8_t& Y(int x, int y) { return data[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t& U(int x, int y) { return data[size_t(width) * size_t(height) + size_t(y) * size_t(cw()) + size_t(x)]; }
    uint8_t& V(int x, int y)
    {
        return data[size_t(width) * size_t(height) + size_t(cw()) * size_t((height + 1) / 2) + size_t(y) * size_t(cw()) +
                    size_t(x)];
    }
    void describe()
    {
        image = SFB_IMAGE{};
        image.format = SFB_FORMAT_YUV420P;
        image.width = width;
        image.height = height;
        image.planes[0] = SFB_PLANE{width, 0, data.data()};
        image.planes[1] = SFB_PLANE{cw(), 0, &U(0, 0)};
        image.planes[2] = SFB_PLANE{cw(), 0, &V(0, 0)};
    }
};

Yuv loadPortrait()
{
    lmv::imageio::Image rgb;
    std::string error;
    EXPECT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png", rgb, error)) << error;
    Yuv out;
    out.width = rgb.width;
    out.height = rgb.height;
    out.data.resize(size_t(rgb.width) * size_t(rgb.height) + 2 * size_t(out.cw()) * size_t((rgb.height + 1) / 2));
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* p = rgb.row(y) + size_t(x) * rgb.bytesPerPixel();
            const int r = p[0], g = p[1], b = p[2];
            out.Y(x, y) = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            if (!(x & 1) && !(y & 1)) {
                out.U(x / 2, y / 2) = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                out.V(x / 2, y / 2) = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
            }
        }
    out.describe();
    return out;
}

TEST(FaceDetector, FindsTheOneFaceOfAPortraitWithBothEyes)
{
    const Yuv portrait = loadPortrait();
    FaceDetector detector;
    ASSERT_TRUE(detector.isReady());
    const auto faces = detector.detect(portrait.data.data(), portrait.width, portrait.height, portrait.width);
    ASSERT_EQ(faces.size(), 1u);
    const DetectedFace& f = faces[0];
    // The face sits in the upper middle of the picture.
    EXPECT_GT(f.face.width, 80);
    EXPECT_GT(f.face.centreX(), 150);
    EXPECT_LT(f.face.centreX(), 300);
    EXPECT_LT(f.face.centreY(), 250);
    ASSERT_EQ(f.eyes.size(), 2u);
    EXPECT_LT(f.eyes[0].centreX(), f.eyes[1].centreX());
    for (const auto& eye : f.eyes) {
        EXPECT_GT(eye.centreY(), f.face.y);
        EXPECT_LT(eye.centreY(), f.face.centreY());
        EXPECT_GT(eye.centreX(), f.face.x);
        EXPECT_LT(eye.centreX(), f.face.x + f.face.width);
    }
    EXPECT_GT(f.mouth.centreY(), f.face.centreY());
    // The same picture gives the same answer.
    const auto again = detector.detect(portrait.data.data(), portrait.width, portrait.height, portrait.width);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].face.x, f.face.x);
    EXPECT_EQ(again[0].eyes[1].x, f.eyes[1].x);
}

// The one detector of the process serves several threads at once, each getting what a lone
// caller gets.
TEST(FaceDetector, SharedDetectorAnswersEveryThreadAlike)
{
    const Yuv portrait = loadPortrait();
    const FaceDetector& shared = FaceDetector::shared();
    ASSERT_TRUE(shared.isReady());
    EXPECT_EQ(&shared, &FaceDetector::shared());
    const auto alone = shared.detect(portrait.data.data(), portrait.width, portrait.height, portrait.width);
    ASSERT_EQ(alone.size(), 1u);
    std::vector<std::vector<DetectedFace>> found(4);
    std::vector<std::thread> threads;
    for (auto& f : found)
        threads.emplace_back([&] { f = shared.detect(portrait.data.data(), portrait.width, portrait.height, portrait.width); });
    for (auto& t : threads)
        t.join();
    for (const auto& f : found) {
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].face.x, alone[0].face.x);
        EXPECT_EQ(f[0].face.width, alone[0].face.width);
        ASSERT_EQ(f[0].eyes.size(), alone[0].eyes.size());
        for (size_t e = 0; e < f[0].eyes.size(); ++e)
            EXPECT_EQ(f[0].eyes[e].x, alone[0].eyes[e].x);
    }
}

// A plane asked about again, even in another buffer with another stride, is answered from the
// first detection; a plane that differs in one pixel, or another size, is detected anew.
TEST(FaceDetector, TheSamePixelsAreDetectedOnce)
{
    const Yuv portrait = loadPortrait();
    FaceDetector detector;
    const int w = portrait.width, h = portrait.height;
    const int before = FaceDetector::detections();
    const auto first = detector.detect(portrait.data.data(), w, h, w);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(FaceDetector::detections(), before + 1);

    std::vector<uint8_t> padded(size_t(w + 3) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        std::memcpy(&padded[size_t(y) * (w + 3)], &portrait.data[size_t(y) * w], size_t(w));
    const auto again = detector.detect(padded.data(), w, h, w + 3);
    EXPECT_EQ(FaceDetector::detections(), before + 1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].face.x, first[0].face.x);
    EXPECT_EQ(again[0].face.width, first[0].face.width);
    EXPECT_EQ(again[0].eyes.size(), first[0].eyes.size());

    // A face hidden by one changed pixel is still a new question, as is the top part of the plane.
    std::vector<uint8_t> changed = portrait.data;
    changed[size_t(h / 2) * w + w / 2] ^= 1;
    detector.detect(changed.data(), w, h, w);
    EXPECT_EQ(FaceDetector::detections(), before + 2);
    detector.detect(portrait.data.data(), w, h - 1, w);
    EXPECT_EQ(FaceDetector::detections(), before + 3);
    // A flat plane (no faces) is remembered too; the first plane is still known after the others.
    std::vector<uint8_t> flat(size_t(w) * h, 128);
    EXPECT_TRUE(detector.detect(flat.data(), w, h, w).empty());
    EXPECT_TRUE(detector.detect(flat.data(), w, h, w).empty());
    detector.detect(portrait.data.data(), w, h, w);
    EXPECT_EQ(FaceDetector::detections(), before + 4);
}

// A detection that fails (here: a damaged eye cascade, read once a face is found) leaves nothing
// behind: the same plane asked about again is detected afresh, not answered with the old failure
// (which may have been passing, such as no memory).
TEST(FaceDetector, AFailedDetectionIsTriedAgainNextTime)
{
    const std::string installed = FaceDetector::defaultCascadeFolder();
    if (installed.empty())
        GTEST_SKIP() << "no cascade files";
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/facekit-retried-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string folder = pattern;
    {
        std::ifstream face(installed + "/haarcascade_frontalface_default.xml", std::ios::binary);
        std::ofstream copy(folder + "/haarcascade_frontalface_default.xml", std::ios::binary);
        copy << face.rdbuf();
        std::ofstream eye(folder + "/haarcascade_eye.xml", std::ios::binary);
        eye << "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade type_id=\"opencv-cascade-classifier\">\n"
               "<stageType>BOOST</stageType>\n<featureType>HAAR<";
    }
    const Yuv portrait = loadPortrait();
    const int w = portrait.width, h = portrait.height;
    FaceDetector detector(folder);
    ASSERT_TRUE(detector.isReady());
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const int before = FaceDetector::detections();
        EXPECT_ANY_THROW(detector.detect(portrait.data.data(), w, h, w));
        EXPECT_EQ(FaceDetector::detections(), before + 1) << "each attempt detects again";
    }
    for (const char* name : {"haarcascade_frontalface_default.xml", "haarcascade_eye.xml"})
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

// The answers kept are those of the last four planes: a plane asked about after four others is
// detected again (nothing of its first detection is held on to), with the same answer.
TEST(FaceDetector, APlaneAskedAboutAfterFourOthersIsDetectedAgain)
{
    const Yuv portrait = loadPortrait();
    FaceDetector detector;
    const int w = portrait.width, h = portrait.height;
    const int before = FaceDetector::detections();
    const auto first = detector.detect(portrait.data.data(), w, h, w);
    ASSERT_EQ(first.size(), 1u);
    for (int others = 1; others <= 4; ++others) {
        const std::vector<uint8_t> flat(size_t(w) * h, uint8_t(40 * others));
        EXPECT_TRUE(detector.detect(flat.data(), w, h, w).empty());
    }
    EXPECT_EQ(FaceDetector::detections(), before + 5);
    const auto again = detector.detect(portrait.data.data(), w, h, w);
    EXPECT_EQ(FaceDetector::detections(), before + 6);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].face.x, first[0].face.x);
    EXPECT_EQ(again[0].face.width, first[0].face.width);
}

// "Last" counts from when a plane was last asked about, not first detected: a plane asked about
// again outlives the planes detected before that question, which go first.
TEST(FaceDetector, APlaneAskedAboutAgainIsKeptLongest)
{
    const int w = 64, h = 48;
    std::vector<std::vector<uint8_t>> planes;
    for (int i = 0; i < 5; ++i)
        planes.emplace_back(size_t(w) * h, uint8_t(30 + 40 * i));
    FaceDetector detector;
    const int before = FaceDetector::detections();
    for (int i = 0; i < 4; ++i)
        detector.detect(planes[size_t(i)].data(), w, h, w);
    detector.detect(planes[0].data(), w, h, w);  // the oldest, asked about again
    EXPECT_EQ(FaceDetector::detections(), before + 4);
    detector.detect(planes[4].data(), w, h, w);  // a fifth plane: the least recently asked goes
    EXPECT_EQ(FaceDetector::detections(), before + 5);
    detector.detect(planes[0].data(), w, h, w);
    EXPECT_EQ(FaceDetector::detections(), before + 5) << "the plane asked about again is kept";
    detector.detect(planes[1].data(), w, h, w);
    EXPECT_EQ(FaceDetector::detections(), before + 6) << "the plane asked about least recently went";
}

// Threads that ask about the same new plane at once wait for one detection and get its answer.
TEST(FaceDetector, ThreadsAskingAtOnceShareOneDetection)
{
    const Yuv portrait = loadPortrait();
    const int w = portrait.width, h = portrait.height;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        FaceDetector detector;
        const int before = FaceDetector::detections();
        std::vector<std::vector<DetectedFace>> found(6);
        std::vector<std::thread> threads;
        for (auto& f : found)
            threads.emplace_back([&] { f = detector.detect(portrait.data.data(), w, h, w); });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(FaceDetector::detections(), before + 1);
        for (const auto& f : found) {
            ASSERT_EQ(f.size(), 1u);
            EXPECT_EQ(f[0].face.x, found[0][0].face.x);
            EXPECT_EQ(f[0].face.width, found[0][0].face.width);
            EXPECT_EQ(f[0].eyes.size(), found[0][0].eyes.size());
        }
    }
}

// A detection that fails (here: a damaged eye cascade, read when the first face needs it) fails
// for every caller with its own error: the one that ran it and each thread that waited for it,
// and nothing is remembered, so the next caller runs it again.
TEST(FaceDetector, AFailedDetectionGivesItsErrorToEveryThreadThatWaited)
{
    const std::string installed = FaceDetector::defaultCascadeFolder();
    if (installed.empty())
        GTEST_SKIP() << "no cascade files";
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/facekit-damaged-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string folder = pattern;
    {
        std::ifstream face(installed + "/haarcascade_frontalface_default.xml", std::ios::binary);
        std::ofstream copy(folder + "/haarcascade_frontalface_default.xml", std::ios::binary);
        copy << face.rdbuf();
        std::ofstream eye(folder + "/haarcascade_eye.xml", std::ios::binary);
        eye << "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade type_id=\"opencv-cascade-classifier\">\n"
               "<stageType>BOOST</stageType>\n<featureType>HAAR<";
    }
    const Yuv portrait = loadPortrait();
    const int w = portrait.width, h = portrait.height;
    FaceDetector detector(folder);
    ASSERT_TRUE(detector.isReady());
    auto outcome = [&] {
        try {
            detector.detect(portrait.data.data(), w, h, w);
            return std::string("no error");
        } catch (const cv::Exception&) {
            return std::string("the cascade's error");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(outcome(), "the cascade's error");
    // Until one round has threads that waited for another's detection (fewer detections than
    // threads): each thread's outcome is the detection's error either way.
    bool waited = false;
    for (int round = 0; round < 50 && !waited; ++round) {
        const int before = FaceDetector::detections();
        std::vector<std::string> outcomes(6);
        std::vector<std::thread> threads;
        for (auto& o : outcomes)
            threads.emplace_back([&] { o = outcome(); });
        for (auto& t : threads)
            t.join();
        for (const auto& o : outcomes)
            EXPECT_EQ(o, "the cascade's error") << "round " << round;
        waited = FaceDetector::detections() - before < int(outcomes.size());
    }
    EXPECT_TRUE(waited) << "no thread ever waited for another's detection";
    for (const char* name : {"/haarcascade_frontalface_default.xml", "/haarcascade_eye.xml"})
        std::remove((folder + name).c_str());
    rmdir(folder.c_str());
}

// An eye is at most half as wide as the region searched (the upper half of a face): a magnified
// eye that fills the region is not taken at its full size.
TEST(FaceDetector, EyesAreAtMostHalfTheRegionWide)
{
    const Yuv portrait = loadPortrait();
    FaceDetector detector;
    const auto faces = detector.detect(portrait.data.data(), portrait.width, portrait.height, portrait.width);
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_EQ(faces[0].eyes.size(), 2u);
    const cv::Mat luma(portrait.height, portrait.width, CV_8UC1, const_cast<uint8_t*>(portrait.data.data()));
    cv::Mat equalised;
    cv::equalizeHist(luma, equalised);
    for (const auto& eye : faces[0].eyes) {
        // 30 pixels around the eye, three times larger: an eye of some 50 pixels in a region of 90.
        const cv::Rect crop(eye.centreX() - 15, eye.centreY() - 15, 30, 30);
        cv::Mat large;
        cv::resize(equalised(crop), large, cv::Size(), 3.0, 3.0, cv::INTER_LINEAR);
        const auto found = detector.detectEyes(large.data, large.cols, large.rows, int(large.step),
                                               lmv::facekit::Rect{0, 0, large.cols, large.rows});
        ASSERT_FALSE(found.empty()) << eye.centreX();
        for (const auto& e : found) {
            EXPECT_LE(e.width, large.cols / 2) << eye.centreX();
            EXPECT_GE(e.width, large.cols / 8) << eye.centreX();
        }
    }
}

// A face cascade that takes a window whose middle quarter is much brighter than the rest (a bright
// square on a dark plane, seen in a window twice its side), written into `folder`.
void writeBrightSquareFaceCascade(const std::string& folder)
{
    std::FILE* f = std::fopen((folder + "/haarcascade_frontalface_default.xml").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>\n"
               "  <stageType>BOOST</stageType>\n  <featureType>HAAR</featureType>\n"
               "  <height>4</height>\n  <width>4</width>\n"
               "  <stageParams><maxWeakCount>1</maxWeakCount></stageParams>\n"
               "  <featureParams><maxCatCount>0</maxCatCount></featureParams>\n"
               "  <stageNum>1</stageNum>\n  <stages>\n    <_>\n      <maxWeakCount>1</maxWeakCount>\n"
               "      <stageThreshold>0.</stageThreshold>\n      <weakClassifiers>\n        <_>\n"
               "          <internalNodes>0 -1 0 1.3</internalNodes>\n          <leafValues>-1. 1.</leafValues></_>\n"
               "      </weakClassifiers></_></stages>\n  <features>\n    <_>\n      <rects>\n"
               "        <_>0 0 4 4 -1.</_>\n        <_>1 1 2 2 4.</_></rects></_></features></cascade>\n"
               "</opencv_storage>\n",
               f);
    std::fclose(f);
}

// Faces come in reading order: a row is the faces whose centre lies within the height of the
// highest face left, rows top to bottom, each left to right. Here the squares of the top row are
// not level (its highest face is on the right) and the bottom row's square is the farthest left;
// a square may give more than one face.
TEST(FaceDetector, FacesComeInReadingOrder)
{
    char folder[] = "/tmp/lmv-facekit-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    writeBrightSquareFaceCascade(folder);
    FaceDetector detector(folder);
    ASSERT_TRUE(detector.isReady());
    const int W = 400, H = 300, side = 32;
    cv::Mat plane(H, W, CV_8UC1, cv::Scalar(10));
    const cv::Point squares[] = {{320, 60}, {190, 78}, {60, 220}};
    for (const cv::Point& q : squares)
        plane(cv::Rect(q.x - side / 2, q.y - side / 2, side, side)).setTo(240);
    const auto faces = detector.detect(plane.data, W, H, int(plane.step));
    std::string centres;
    for (const DetectedFace& f : faces)
        centres += "(" + std::to_string(f.face.centreX()) + "," + std::to_string(f.face.centreY()) + ")";
    SCOPED_TRACE(centres);
    // Each square is found, and nothing else.
    for (const cv::Point& q : squares)
        EXPECT_TRUE(std::any_of(faces.begin(), faces.end(), [&](const DetectedFace& f) {
            return std::abs(f.face.centreX() - q.x) <= side && std::abs(f.face.centreY() - q.y) <= side;
        })) << q.x << "," << q.y;
    for (const DetectedFace& f : faces)
        EXPECT_TRUE(std::any_of(std::begin(squares), std::end(squares), [&](const cv::Point& q) {
            return std::abs(f.face.centreX() - q.x) <= side && std::abs(f.face.centreY() - q.y) <= side;
        }));
    size_t lead = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
        const auto& f = faces[i].face;
        const auto& l = faces[lead].face;
        if (i > lead && f.centreY() >= l.y && f.centreY() < l.y + l.height) {
            EXPECT_GE(f.x, faces[i - 1].face.x) << "face " << i << " is left of the one before it in its row";
            continue;
        }
        // A row starts with a face of the highest one left (the first row: of the highest of all).
        lead = i;
        const auto highest = std::min_element(faces.begin() + long(i), faces.end(),
                                              [](const DetectedFace& a, const DetectedFace& b) { return a.face.y < b.face.y; });
        EXPECT_TRUE(f.centreY() >= highest->face.y && f.centreY() < highest->face.y + highest->face.height)
            << "face " << i << " starts a row below the highest face left";
    }
    std::remove((std::string(folder) + "/haarcascade_frontalface_default.xml").c_str());
    ::rmdir(folder);
}

// An eye cascade whose one stage takes every window of `side` pixels, written into `folder`.
void writeAcceptingEyeCascade(const std::string& folder, int side)
{
    const std::string n = std::to_string(side);
    std::FILE* f = std::fopen((folder + "/haarcascade_eye.xml").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f,
                 "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>\n"
                 "  <stageType>BOOST</stageType>\n  <featureType>HAAR</featureType>\n"
                 "  <height>%s</height>\n  <width>%s</width>\n"
                 "  <stageParams><maxWeakCount>1</maxWeakCount></stageParams>\n"
                 "  <featureParams><maxCatCount>0</maxCatCount></featureParams>\n"
                 "  <stageNum>1</stageNum>\n  <stages>\n    <_>\n      <maxWeakCount>1</maxWeakCount>\n"
                 "      <stageThreshold>-1.</stageThreshold>\n      <weakClassifiers>\n        <_>\n"
                 "          <internalNodes>0 -1 0 0.</internalNodes>\n          <leafValues>1. 1.</leafValues></_>\n"
                 "      </weakClassifiers></_></stages>\n  <features>\n    <_>\n      <rects>\n"
                 "        <_>0 0 %s %s -1.</_>\n        <_>0 0 1 %s 2.</_></rects></_></features></cascade>\n"
                 "</opencv_storage>\n",
                 n.c_str(), n.c_str(), n.c_str(), n.c_str(), n.c_str());
    std::fclose(f);
}

// Eyes are sought only in a region of at least 12 by 8 pixels, as clamped to the image: what is
// found there is given in the image's coordinates, inside the region, at most two that do not
// overlap, left to right. (A cascade that takes every window finds eyes wherever it looks.)
TEST(FaceDetector, EyesAreSoughtInRegionsOfTwelveByEightAndUp)
{
    char folder[] = "/tmp/lmv-eyes-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    writeAcceptingEyeCascade(folder, 4);
    FaceDetector detector(folder);
    const int W = 64, H = 48;
    std::vector<uint8_t> grey(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            grey[size_t(y) * W + size_t(x)] = uint8_t((x * 37 + y * 91) % 251);
    using lmv::facekit::Rect;
    struct Case {
        Rect region, searched;  // searched: the region clamped to the image (empty: none)
    } cases[] = {
        {{30, 2, 12, 44}, {30, 2, 12, 44}}, {{30, 2, 11, 44}, {}},          {{20, 10, 30, 8}, {20, 10, 30, 8}},
        {{20, 10, 30, 7}, {}},              {{-4, 2, 16, 44}, {0, 2, 12, 44}}, {{52, 2, 30, 44}, {52, 2, 12, 44}},
        {{53, 2, 30, 44}, {}},              {{20, 43, 30, 20}, {}},         {{20, 10, 30, 20}, {20, 10, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.x << "," << c.region.y << " " << c.region.width << " x "
                                        << c.region.height);
        const auto eyes = detector.detectEyes(grey.data(), W, H, W, c.region);
        if (c.searched.width == 0) {
            EXPECT_TRUE(eyes.empty()) << eyes.size();
            continue;
        }
        ASSERT_FALSE(eyes.empty());
        EXPECT_LE(eyes.size(), 2u);
        for (size_t i = 0; i < eyes.size(); ++i) {
            const Rect& e = eyes[i];
            EXPECT_GE(e.x, c.searched.x) << i;
            EXPECT_GE(e.y, c.searched.y) << i;
            EXPECT_LE(e.x + e.width, c.searched.x + c.searched.width) << i;
            EXPECT_LE(e.y + e.height, c.searched.y + c.searched.height) << i;
            if (i > 0) {
                const Rect& l = eyes[i - 1];
                EXPECT_LE(l.x, e.x);
                const bool apart = l.x + l.width <= e.x || e.x + e.width <= l.x || l.y + l.height <= e.y ||
                                   e.y + e.height <= l.y;
                EXPECT_TRUE(apart) << "overlapping eyes";
            }
        }
    }
    std::remove((std::string(folder) + "/haarcascade_eye.xml").c_str());
    ::rmdir(folder);
}

TEST(FaceDetector, NoFacesInAFlatImageOrWithoutPixels)
{
    FaceDetector detector;
    std::vector<uint8_t> flat(200 * 150, 128);
    EXPECT_TRUE(detector.detect(flat.data(), 200, 150, 200).empty());
    FaceDetector missing("/nonexistent");
    EXPECT_FALSE(missing.isReady());

    // A plane that is no plane is refused before any detection is run; one just inside each bound
    // (a row, a column, rows exactly as long as the stride) is detected.
    const struct {
        const char* what;
        const FaceDetector* detector;
        bool pixels;
        int width, height, stride;
        bool detected;
    } cases[] = {
        {"no pixels", &detector, false, 200, 150, 200, false},
        {"no width", &detector, true, 0, 150, 200, false},
        {"no height", &detector, true, 200, 0, 200, false},
        {"a negative width", &detector, true, -1, 150, 200, false},
        {"a negative height", &detector, true, 200, -1, 200, false},
        {"rows shorter than the width", &detector, true, 200, 150, 199, false},
        {"no cascade", &missing, true, 200, 150, 200, false},
        {"one column", &detector, true, 1, 150, 200, true},
        {"one row", &detector, true, 200, 1, 200, true},
        {"rows as long as the stride", &detector, true, 200, 150, 200, true},
    };
    std::vector<uint8_t> detail(200 * 150);
    for (size_t i = 0; i < detail.size(); ++i)
        detail[i] = uint8_t(i * 37 % 251);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        detail[0] ^= 0x55;  // a plane not asked about before
        const int before = FaceDetector::detections();
        EXPECT_TRUE(c.detector->detect(c.pixels ? detail.data() : nullptr, c.width, c.height, c.stride).empty());
        EXPECT_EQ(FaceDetector::detections(), before + (c.detected ? 1 : 0));
    }
}

struct Box {
    int x0, y0, x1, y1;  // inclusive-exclusive
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

class Retouching : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_portrait = new Yuv(loadPortrait());
        SfbEngine* engine = nullptr;
        ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
        SFB_FACE* faces = nullptr;
        int count = 0;
        ASSERT_EQ(engine->DetectFaces(&s_portrait->image, &faces, &count), SFB_OK);
        ASSERT_EQ(count, 1);
        s_face = faces[0];
        engine->FreeFaceSet(faces, count);
        engine->Destroy();
        ASSERT_NE(s_face.eye1X, 0);
    }
    static void TearDownTestSuite() { delete s_portrait; }

    float d() const { return std::hypot(float(s_face.eye2X - s_face.eye1X), float(s_face.eye2Y - s_face.eye1Y)); }
    Box around(float cx, float cy, float rx, float ry) const
    {
        return Box{int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2};
    }
    Box faceBox() const { return Box{s_face.left, s_face.top, s_face.left + s_face.width, s_face.top + s_face.height}; }

    Yuv run(const SFB_CONFIG& config, const std::function<void(Yuv&)>& prepare = nullptr)
    {
        Yuv out = *s_portrait;
        if (prepare)
            prepare(out);
        out.describe();
        SfbEngine* engine = nullptr;
        EXPECT_EQ(SfbEngineCreate(&engine), SFB_OK);
        EXPECT_EQ(engine->Process(&out.image, &s_face, 1, &config), SFB_OK);
        engine->Destroy();
        return out;
    }

    static Yuv* s_portrait;
    static SFB_FACE s_face;
};
Yuv* Retouching::s_portrait = nullptr;
SFB_FACE Retouching::s_face{};

double meanOver(Yuv& img, const Box& b, const std::function<double(Yuv&, int, int)>& f)
{
    double sum = 0;
    int n = 0;
    for (int y = std::max(0, b.y0); y < std::min(img.height, b.y1); ++y)
        for (int x = std::max(0, b.x0); x < std::min(img.width, b.x1); ++x) {
            sum += f(img, x, y);
            ++n;
        }
    return n ? sum / n : 0;
}

double lumaAt(Yuv& img, int x, int y) { return img.Y(x, y); }
double redAt(Yuv& img, int x, int y) { return img.V(x / 2, y / 2); }
double textureAt(Yuv& img, int x, int y)
{
    if (x < 1 || y < 1 || x >= img.width - 1 || y >= img.height - 1)
        return 0;
    const double m = (img.Y(x - 1, y) + img.Y(x + 1, y) + img.Y(x, y - 1) + img.Y(x, y + 1)) / 4.0;
    return std::fabs(img.Y(x, y) - m);
}
double spreadAt(Yuv& img, int x, int y, double mean) { return std::fabs(img.Y(x, y) - mean); }

// Every changed sample lies in one of the boxes (chroma samples at their luma position).
void expectChangesOnlyIn(Yuv& before, Yuv& after, const std::vector<Box>& boxes, const char* what)
{
    size_t changed = 0, outside = 0;
    auto inBoxes = [&](int x, int y) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.contains(x, y); });
    };
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            if (before.Y(x, y) != after.Y(x, y)) {
                ++changed;
                outside += !inBoxes(x, y);
            }
    for (int y = 0; y < (before.height + 1) / 2; ++y)
        for (int x = 0; x < before.cw(); ++x)
            if (before.U(x, y) != after.U(x, y) || before.V(x, y) != after.V(x, y)) {
                ++changed;
                outside += !inBoxes(2 * x, 2 * y) && !inBoxes(2 * x + 1, 2 * y + 1);
            }
    EXPECT_GT(changed, 0u) << what;
    EXPECT_EQ(outside, 0u) << what;
}

size_t difference(Yuv& a, Yuv& b)
{
    size_t sum = 0;
    for (size_t i = 0; i < a.data.size(); ++i)
        sum += size_t(std::abs(int(a.data[i]) - int(b.data[i])));
    return sum;
}

// A colour laid on a face reaches its rectangle's first and last columns and nothing beside them:
// here eye shadow on lids whose eyes sit on the face's left and right edges, in a flat picture.
TEST(RetouchingEdges, ATintReachesTheFacesEdgeColumnsAndNoFurther)
{
    Yuv img;
    img.width = 64;
    img.height = 64;
    img.data.assign(size_t(64 * 64 + 2 * 32 * 32), 128);
    img.describe();
    SFB_FACE face{};
    face.left = 20;
    face.top = 10;
    face.width = 30;  // columns 20 to 49
    face.height = 40;
    face.eye1X = 20;
    face.eye1Y = 30;
    face.eye2X = 49;
    face.eye2Y = 30;
    face.mouthX = 35;
    face.mouthY = 44;
    SFB_CONFIG config{};
    config.eyeshadowLevel = 255;
    config.eyeshadowColours[3] = 0;
    config.eyeshadowColours[4] = 0;
    config.eyeshadowColours[5] = 255;
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    ASSERT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_OK);
    engine->Destroy();
    // Chroma column c covers the picture's columns 2c and 2c + 1.
    auto tinted = [&](int column) {
        for (int row = 0; row < 32; ++row)
            if (img.U(column, row) != 128 || img.V(column, row) != 128)
                return true;
        return false;
    };
    EXPECT_TRUE(tinted(10)) << "the face's first column";
    EXPECT_TRUE(tinted(24)) << "the face's last columns";
    EXPECT_FALSE(tinted(9)) << "left of the face";
    EXPECT_FALSE(tinted(25)) << "right of the face";
}

TEST_F(Retouching, EachSettingChangesItsOwnRegionInItsDirection)
{
    const float dd = d();
    const float ex[2] = {float(s_face.eye1X), float(s_face.eye2X)}, ey[2] = {float(s_face.eye1Y), float(s_face.eye2Y)};
    const Box eyes[2] = {around(ex[0], ey[0], 0.3f * dd, 0.2f * dd), around(ex[1], ey[1], 0.3f * dd, 0.2f * dd)};
    const Box under[2] = {around(ex[0], ey[0] + 0.32f * dd, 0.28f * dd, 0.13f * dd),
                          around(ex[1], ey[1] + 0.32f * dd, 0.28f * dd, 0.13f * dd)};
    const Box cheeks[2] = {around(ex[0] - 0.12f * dd, ey[0] + 0.75f * dd, 0.26f * dd, 0.22f * dd),
                           around(ex[1] + 0.12f * dd, ey[1] + 0.75f * dd, 0.26f * dd, 0.22f * dd)};
    const Box mouth = around(float(s_face.mouthX), float(s_face.mouthY), 0.5f * dd, 0.22f * dd);
    const Box lenses[2] = {around(ex[0], ey[0], 0.45f * dd, 0.45f * dd), around(ex[1], ey[1], 0.45f * dd, 0.45f * dd)};
    const Box lids[2] = {around(ex[0], ey[0] - 0.25f * dd, 0.32f * dd, 0.13f * dd),
                         around(ex[1], ey[1] - 0.25f * dd, 0.32f * dd, 0.13f * dd)};
    const Box lines[2] = {around(ex[0], ey[0] - 0.16f * dd, 0.3f * dd, 0.07f * dd),
                          around(ex[1], ey[1] - 0.16f * dd, 0.3f * dd, 0.07f * dd)};
    const Box face = faceBox();
    const Box lowerFace{face.x0, int((ey[0] + ey[1]) / 2 + 0.5f * dd), face.x1, face.y1};
    // Inner cheek areas, away from the eyes, nose and mouth: skin.
    const Box skin[2] = {around(ex[0] - 0.1f * dd, ey[0] + 0.75f * dd, 0.12f * dd, 0.1f * dd),
                         around(ex[1] + 0.1f * dd, ey[1] + 0.75f * dd, 0.12f * dd, 0.1f * dd)};

    // A dark spot and a shiny spot painted on the skin for the blemish and de-flash settings.
    const int spotX = (skin[0].x0 + skin[0].x1) / 2, spotY = (skin[0].y0 + skin[0].y1) / 2;
    const Box spot{spotX - 2, spotY - 2, spotX + 3, spotY + 3};
    auto paint = [&](uint8_t value) {
        return [=](Yuv& img) {
            for (int y = spot.y0; y < spot.y1; ++y)
                for (int x = spot.x0; x < spot.x1; ++x)
                    img.Y(x, y) = value;
        };
    };

    struct Control {
        const char* name;
        std::function<void(SFB_CONFIG&, int)> set;
        std::vector<Box> region;
        std::function<double(Yuv&)> measure;
        int direction;  // +1: the measure grows, -1: it falls
        std::function<void(Yuv&)> prepare;
    };
    auto skinMean = [&](auto f) {
        return [=](Yuv& img) { return (meanOver(img, skin[0], f) + meanOver(img, skin[1], f)) / 2; };
    };
    auto eyeSpread = [&](Yuv& img) {
        double total = 0;
        for (const Box& b : eyes) {
            const double mean = meanOver(img, b, lumaAt);
            total += meanOver(img, b, [&](Yuv& i, int x, int y) { return spreadAt(i, x, y, mean); });
        }
        return total;
    };
    auto pupils = [&](Yuv& img) {
        return meanOver(img, around(ex[0], ey[0], 0.12f * dd, 0.12f * dd), lumaAt) +
               meanOver(img, around(ex[1], ey[1], 0.12f * dd, 0.12f * dd), lumaAt);
    };
    auto brightMouth = [&](Yuv& img) {
        const double mean = meanOver(*s_portrait, mouth, lumaAt);
        double sum = 0;
        int n = 0;
        for (int y = mouth.y0; y < mouth.y1; ++y)
            for (int x = mouth.x0; x < mouth.x1; ++x)
                if (s_portrait->Y(x, y) > mean + 12) {
                    sum += img.Y(x, y);
                    ++n;
                }
        return n ? sum / n : 0.0;
    };
    auto toothColour = [&](Yuv& img) {
        const double mean = meanOver(*s_portrait, mouth, lumaAt);
        double sum = 0;
        for (int y = mouth.y0 & ~1; y < mouth.y1; y += 2)
            for (int x = mouth.x0 & ~1; x < mouth.x1; x += 2)
                if (s_portrait->Y(x, y) > mean + 12)
                    sum += std::abs(img.U(x / 2, y / 2) - 128) + std::abs(img.V(x / 2, y / 2) - 128);
        return sum;
    };
    const std::vector<Control> controls = {
        {"smoothing", [](SFB_CONFIG& c, int l) { c.smoothLevel = l; }, {face}, skinMean(textureAt), -1, nullptr},
        {"skin toning", [](SFB_CONFIG& c, int l) { c.toningLevel = l; c.toningColour[0] = 255; c.toningColour[1] = 160; c.toningColour[2] = 120; },
         {face}, skinMean(redAt), +1, nullptr},
        {"blemishes", [](SFB_CONFIG& c, int l) { c.blemishLevel = l; }, {face},
         [=](Yuv& img) { return meanOver(img, spot, lumaAt); }, +1, paint(20)},
        {"de-flash", [](SFB_CONFIG& c, int l) { c.deflashLevel = l; }, {face},
         [=](Yuv& img) { return meanOver(img, spot, lumaAt); }, -1, paint(250)},
        {"eye enhancement", [](SFB_CONFIG& c, int l) { c.eyeEnhanceLevel = l; }, {eyes[0], eyes[1]}, eyeSpread, +1, nullptr},
        {"eye enlargement", [](SFB_CONFIG& c, int l) { c.eyeEnlargeLevel = l; }, {lenses[0], lenses[1]},
         [&](Yuv& img) { return double(difference(img, *s_portrait)); }, +1, nullptr},
        {"dark circles", [](SFB_CONFIG& c, int l) { c.darkCircleLevel = l; }, {under[0], under[1]},
         [&](Yuv& img) { return meanOver(img, under[0], lumaAt) + meanOver(img, under[1], lumaAt); }, +1, nullptr},
        {"catch-lights", [](SFB_CONFIG& c, int l) { c.catchlightLevel = l; }, {eyes[0], eyes[1]}, pupils, +1, nullptr},
        {"lipstick", [](SFB_CONFIG& c, int l) { c.lipstickLevel = l; c.lipstickColour[0] = 200; c.lipstickColour[1] = 0; c.lipstickColour[2] = 40; },
         {mouth}, [&](Yuv& img) { return meanOver(img, mouth, redAt); }, +1, nullptr},
        {"teeth", [](SFB_CONFIG& c, int l) { c.teethLevel = l; }, {mouth}, brightMouth, +1, nullptr},
        // Whitening takes the colour out of the teeth too: their chroma moves to neutral.
        {"teeth's colour", [](SFB_CONFIG& c, int l) { c.teethLevel = l; }, {mouth}, toothColour, -1, nullptr},
        {"blush", [](SFB_CONFIG& c, int l) { c.blushLevel = l; c.blushColour[0] = 230; c.blushColour[1] = 80; c.blushColour[2] = 110; },
         {cheeks[0], cheeks[1]}, [&](Yuv& img) { return meanOver(img, cheeks[0], redAt) + meanOver(img, cheeks[1], redAt); }, +1, nullptr},
        {"eye shadow", [](SFB_CONFIG& c, int l) { c.eyeshadowLevel = l; c.eyeshadowColours[3] = 220; c.eyeshadowColours[4] = 30; c.eyeshadowColours[5] = 120; },
         {lids[0], lids[1]}, [&](Yuv& img) { return meanOver(img, lids[0], redAt) + meanOver(img, lids[1], redAt); }, +1, nullptr},
        {"eyeliner", [](SFB_CONFIG& c, int l) { c.eyelinerLevel = l; }, {lines[0], lines[1]},
         [&](Yuv& img) { return meanOver(img, lines[0], lumaAt) + meanOver(img, lines[1], lumaAt); }, -1, nullptr},
        {"mascara", [](SFB_CONFIG& c, int l) { c.mascaraLevel = l; }, {lines[0], lines[1]},
         [&](Yuv& img) { return meanOver(img, lines[0], lumaAt) + meanOver(img, lines[1], lumaAt); }, -1, nullptr},
        {"lip liner", [](SFB_CONFIG& c, int l) { c.liplinerLevel = l; c.liplinerColour[0] = 160; c.liplinerColour[1] = 0; c.liplinerColour[2] = 30; },
         {mouth}, [&](Yuv& img) { return meanOver(img, mouth, redAt); }, +1, nullptr},
        {"lip sharpening", [](SFB_CONFIG& c, int l) { c.lipSharpLevel = l; c.lipSharpType = 1; }, {mouth},
         [&](Yuv& img) { return meanOver(img, mouth, textureAt); }, +1, nullptr},
        {"slimming", [](SFB_CONFIG& c, int l) { c.slimLevel = l; }, {lowerFace},
         [&](Yuv& img) { return double(difference(img, *s_portrait)); }, +1, nullptr},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        Yuv before = *s_portrait;
        if (c.prepare)
            c.prepare(before);
        SFB_CONFIG off{}, mild{}, strong{};
        c.set(off, 0);
        c.set(mild, 100);
        c.set(strong, 255);
        Yuv none = run(off, c.prepare);
        EXPECT_EQ(difference(none, before), 0u) << "level 0 changes nothing";
        Yuv a = run(mild, c.prepare);
        Yuv b = run(strong, c.prepare);
        expectChangesOnlyIn(before, b, c.region, c.name);
        const double m0 = c.measure(before), m1 = c.measure(a), m2 = c.measure(b);
        EXPECT_GT(c.direction * (m1 - m0), 0) << m0 << " -> " << m1;
        EXPECT_GT(c.direction * (m2 - m1), 0) << m1 << " -> " << m2;
    }
}

// The eye enlargement's magnifier is round: it moves pixels as far above and below each eye as
// beside it (0.3 to 0.44 eye distances from its centre, inside the lens of 0.45).
TEST_F(Retouching, EyeEnlargementReachesAsFarUpAndDownAsSideways)
{
    const float dd = d();
    SFB_CONFIG config{};
    config.eyeEnlargeLevel = 255;
    const Yuv after = run(config);
    const float ex[2] = {float(s_face.eye1X), float(s_face.eye2X)}, ey[2] = {float(s_face.eye1Y), float(s_face.eye2Y)};
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(e ? "second eye" : "first eye");
        auto changedIn = [&](const Box& b) {
            int n = 0;
            for (int y = b.y0; y < b.y1; ++y)
                for (int x = b.x0; x < b.x1; ++x)
                    n += after.data[size_t(y) * size_t(after.width) + size_t(x)] != s_portrait->Y(x, y);
            return n;
        };
        const int near = int(0.3f * dd), far = int(0.44f * dd), side = int(0.12f * dd);
        const int cx = int(ex[e]), cy = int(ey[e]);
        EXPECT_GT(changedIn(Box{cx - side, cy - far, cx + side, cy - near}), 0) << "above";
        EXPECT_GT(changedIn(Box{cx - side, cy + near, cx + side, cy + far}), 0) << "below";
        EXPECT_GT(changedIn(Box{cx - far, cy - side, cx - near, cy + side}), 0) << "left";
        EXPECT_GT(changedIn(Box{cx + near, cy - side, cx + far, cy + side}), 0) << "right";
    }
}

// Blemish removal lifts dark spots and nothing else: no sample gets darker, and a shiny spot or
// skin within a few levels of its surroundings keeps its value, however strong the setting.
TEST_F(Retouching, BlemishRemovalOnlyLiftsWhatIsDarkerThanItsSurroundings)
{
    const float dd = d();
    const float ex[2] = {float(s_face.eye1X), float(s_face.eye2X)}, ey[2] = {float(s_face.eye1Y), float(s_face.eye2Y)};
    const Box skin[2] = {around(ex[0] - 0.1f * dd, ey[0] + 0.75f * dd, 0.12f * dd, 0.1f * dd),
                         around(ex[1] + 0.1f * dd, ey[1] + 0.75f * dd, 0.12f * dd, 0.1f * dd)};
    auto centre = [](const Box& b) { return Box{(b.x0 + b.x1) / 2 - 2, (b.y0 + b.y1) / 2 - 2, (b.x0 + b.x1) / 2 + 3, (b.y0 + b.y1) / 2 + 3}; };
    const Box dark = centre(skin[0]), shiny = centre(skin[1]);
    auto paint = [&](Yuv& img) {
        for (int y = dark.y0; y < dark.y1; ++y)
            for (int x = dark.x0; x < dark.x1; ++x)
                img.Y(x, y) = 20;
        for (int y = shiny.y0; y < shiny.y1; ++y)
            for (int x = shiny.x0; x < shiny.x1; ++x)
                img.Y(x, y) = 250;
    };
    Yuv before = *s_portrait;
    paint(before);
    for (int level : {60, 255}) {
        SCOPED_TRACE(level);
        SFB_CONFIG config{};
        config.blemishLevel = level;
        Yuv after = run(config, paint);
        EXPECT_GT(meanOver(after, dark, lumaAt), meanOver(before, dark, lumaAt) + 10) << "the dark spot is lifted";
        size_t darker = 0, shinyMoved = 0;
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) {
                darker += after.Y(x, y) < before.Y(x, y);
                shinyMoved += shiny.contains(x, y) && after.Y(x, y) != before.Y(x, y);
            }
        EXPECT_EQ(darker, 0u);
        EXPECT_EQ(shinyMoved, 0u);
    }
}

// Smoothing pulls the skin toward its local mean over a square of 2 r + 1 pixels: r is a twelfth of
// the eye distance (type 1), half as much again and one more (type 2) or two thirds of it (type 3).
// Vertical stripes of that period with a mean of 128 have that mean in every window of the size, so
// a stripe at 128 stays at 128 wherever it is smoothed, and the others move.
TEST_F(Retouching, SmoothingAveragesOverTheRadiusOfItsType)
{
    const int radius = std::max(1, int(d() / 12));
    const int radiusOf[4] = {radius, radius, radius * 3 / 2 + 1, std::max(1, radius * 2 / 3)};
    const float ex[2] = {float(s_face.eye1X), float(s_face.eye2X)}, ey[2] = {float(s_face.eye1Y), float(s_face.eye2Y)};
    const float dd = d();
    const Box skin[2] = {around(ex[0] - 0.1f * dd, ey[0] + 0.75f * dd, 0.12f * dd, 0.1f * dd),
                         around(ex[1] + 0.1f * dd, ey[1] + 0.75f * dd, 0.12f * dd, 0.1f * dd)};
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE(type);
        const int period = 2 * radiusOf[type] + 1;
        // 128 at the first column of a period, a bright stripe beside it and the rest a little darker:
        // no symmetry that would give a window of another size the same mean there.
        ASSERT_LE(period, 11);
        auto level = [period](int x) {
            const int k = x % period;
            return k == 0 ? 128 : k == 1 ? 128 + 14 * (period - 2) : 128 - 14;
        };
        auto stripes = [&](Yuv& img) {
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    img.Y(x, y) = uint8_t(level(x));
        };
        SFB_CONFIG config{};
        config.smoothLevel = 255;
        config.smoothType = type;
        Yuv out = run(config, stripes);
        size_t kept = 0, moved = 0;
        for (const Box& b : skin)
            for (int y = b.y0; y < b.y1; ++y)
                for (int x = b.x0; x < b.x1; ++x) {
                    if (level(x) == 128) {
                        ASSERT_EQ(out.Y(x, y), 128) << x << "," << y;
                        ++kept;
                    } else if (out.Y(x, y) != level(x)) {
                        ++moved;
                    }
                }
        EXPECT_GT(kept, 0u);
        EXPECT_GT(moved, kept) << "the skin is smoothed";
    }
}

// Fine, medium and coarse lip sharpening sharpen against windows of three sizes: each type gives
// its own result, the coarse one too.
TEST_F(Retouching, EachLipSharpeningTypeHasItsOwnWindow)
{
    std::vector<Yuv> out;
    for (int type = 1; type <= 3; ++type) {
        SFB_CONFIG config{};
        config.lipSharpLevel = 255;
        config.lipSharpType = type;
        out.push_back(run(config));
    }
    Yuv before = *s_portrait;
    for (int a = 0; a < 3; ++a) {
        EXPECT_GT(difference(out[size_t(a)], before), 0u) << "type " << a + 1 << " sharpens";
        for (int b = a + 1; b < 3; ++b)
            EXPECT_GT(difference(out[size_t(a)], out[size_t(b)]), 0u) << "types " << a + 1 << " and " << b + 1;
    }
}

TEST_F(Retouching, WithoutAFaceNothingChanges)
{
    Yuv img = *s_portrait;
    img.describe();
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    SFB_CONFIG config{};
    config.smoothLevel = config.blushLevel = config.slimLevel = 255;
    EXPECT_EQ(engine->Process(&img.image, nullptr, 0, &config), SFB_OK);
    EXPECT_EQ(difference(img, *s_portrait), 0u);
    EXPECT_EQ(engine->Process(nullptr, &s_face, 1, &config), SFB_ERR_IMAGE);
    EXPECT_EQ(engine->Process(&img.image, &s_face, 1, nullptr), SFB_ERR_ARGUMENT);
    engine->Destroy();
    EXPECT_EQ(SfbEngineCreate(nullptr), SFB_ERR_ARGUMENT);
}

TEST_F(Retouching, RecommendationsFollowTheFace)
{
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    SFB_FACE* set = nullptr;
    int count = 0;
    ASSERT_EQ(engine->BuildFaceSet(&s_face, 1, &set, &count), SFB_OK);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(engine->AnalyzeFaces(&s_portrait->image, set, count), SFB_OK);
    SFB_CONFIG config{};
    ASSERT_EQ(engine->GetRecommendedConfigs(&s_portrait->image, set, count, &config), SFB_OK);
    EXPECT_GT(config.smoothLevel, 0);
    EXPECT_EQ(config.smoothArea, 1);
    EXPECT_EQ(config.lipstickLevel, 0);
    SFB_FACE tiny = s_face;
    tiny.width = 2;
    EXPECT_NE(engine->AnalyzeFaces(&s_portrait->image, &tiny, 1), SFB_OK);
    engine->FreeFaceSet(set, count);
    engine->Destroy();
}

}  // namespace

namespace {

// A picture with room around its planes: each row's padding and a band after each plane hold a
// mark that no retouching may change, so a write past the picture's last row or column shows.
struct GuardedYuv {
    static constexpr uint8_t kMark = 0xA5;
    static constexpr int kPad = 8, kBand = 3;
    int width, height, ys, cs;
    std::vector<uint8_t> data;
    SFB_IMAGE image{};
    size_t yAt = 0, uAt = 0, vAt = 0;

    GuardedYuv(int w, int h) : width(w), height(h), ys(w + kPad), cs((w + 1) / 2 + kPad)
    {
        const int ch = (h + 1) / 2;
        uAt = size_t(ys) * size_t(h + kBand);
        vAt = uAt + size_t(cs) * size_t(ch + kBand);
        data.assign(vAt + size_t(cs) * size_t(ch + kBand), kMark);
        uint32_t seed = 7;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                data[yAt + size_t(y) * ys + size_t(x)] = uint8_t(60 + (seed >> 26) * 2 + (x / 6 % 2) * 40);
            }
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < (w + 1) / 2; ++x) {
                data[uAt + size_t(y) * cs + size_t(x)] = uint8_t(120 + x % 5);
                data[vAt + size_t(y) * cs + size_t(x)] = uint8_t(140 - y % 7);
            }
        image.format = SFB_FORMAT_YUV420P;
        image.width = w;
        image.height = h;
        image.planes[0] = SFB_PLANE{ys, 0, data.data() + yAt};
        image.planes[1] = SFB_PLANE{cs, 0, data.data() + uAt};
        image.planes[2] = SFB_PLANE{cs, 0, data.data() + vAt};
    }
    // Where byte i lies: its plane (0, 1, 2), column and row; -1 for a byte outside the picture.
    int where(size_t i, int* x, int* y) const
    {
        const int plane = i < uAt ? 0 : i < vAt ? 1 : 2;
        const size_t start = plane == 0 ? yAt : plane == 1 ? uAt : vAt;
        const int stride = plane == 0 ? ys : cs;
        const int w = plane == 0 ? width : (width + 1) / 2, h = plane == 0 ? height : (height + 1) / 2;
        *x = int((i - start) % size_t(stride));
        *y = int((i - start) / size_t(stride));
        return *x < w && *y < h ? plane : -1;
    }
};

// A face the detector found at the picture's edge runs past it; its rectangle is clipped, and its
// eyes (placed by the engine when the face gives none) may lie outside the picture. Every setting
// then changes the picture inside the clipped rectangle only, and nothing beside the picture.
TEST(RetouchingEdges, AFaceOverThePicturesEdgeChangesOnlyItsPartOfThePicture)
{
    const struct {
        const char* name;
        SFB_FACE face;
    } faces[] = {
        {"over the bottom edge", [] { SFB_FACE f{}; f.left = 12; f.top = 35; f.width = 40; f.height = 40; return f; }()},
        {"over the right edge", [] { SFB_FACE f{}; f.left = 44; f.top = 4; f.width = 40; f.height = 40; return f; }()},
        {"over the top left corner", [] { SFB_FACE f{}; f.left = -14; f.top = -16; f.width = 40; f.height = 40; return f; }()},
        {"larger than the picture", [] { SFB_FACE f{}; f.left = -20; f.top = -24; f.width = 110; f.height = 100; return f; }()},
        {"eyes on its last row", [] {
             SFB_FACE f{}; f.left = 8; f.top = 6; f.width = 44; f.height = 36;
             f.eye1X = 18; f.eye1Y = 41; f.eye2X = 40; f.eye2Y = 41; f.mouthX = 29; f.mouthY = 41; return f; }()},
    };
    const struct {
        const char* name;
        void (*set)(SFB_CONFIG&);
    } settings[] = {
        {"smoothing", [](SFB_CONFIG& c) { c.smoothLevel = 255; c.smoothArea = 1; c.smoothType = 3; }},
        {"toning", [](SFB_CONFIG& c) { c.toningLevel = 255; c.toningArea = c.toningType = 1; c.toningColour[0] = 255; }},
        {"blemishes", [](SFB_CONFIG& c) { c.blemishLevel = 255; }},
        {"de-flash", [](SFB_CONFIG& c) { c.deflashLevel = 255; }},
        {"eye enhancement", [](SFB_CONFIG& c) { c.eyeEnhanceLevel = 255; }},
        {"eye enlargement", [](SFB_CONFIG& c) { c.eyeEnlargeLevel = 255; }},
        {"dark circles", [](SFB_CONFIG& c) { c.darkCircleLevel = 255; }},
        {"catch-lights", [](SFB_CONFIG& c) { c.catchlightLevel = 255; c.catchlightMode = 1; }},
        {"eye shadow", [](SFB_CONFIG& c) { c.eyeshadowLevel = 255; c.eyeshadowColours[5] = 255; }},
        {"eyeliner", [](SFB_CONFIG& c) { c.eyelinerLevel = 255; }},
        {"mascara", [](SFB_CONFIG& c) { c.mascaraLevel = 255; }},
        {"blush", [](SFB_CONFIG& c) { c.blushLevel = 255; c.blushColour[0] = 255; }},
        {"lipstick", [](SFB_CONFIG& c) { c.lipstickLevel = 255; c.lipstickColour[0] = 255; }},
        {"teeth", [](SFB_CONFIG& c) { c.teethLevel = 255; }},
        {"lip liner", [](SFB_CONFIG& c) { c.liplinerLevel = 255; c.liplinerColour[2] = 255; }},
        {"lip sharpening", [](SFB_CONFIG& c) { c.lipSharpLevel = 255; c.lipSharpType = 1; }},
        {"slimming", [](SFB_CONFIG& c) { c.slimLevel = 255; }},
    };
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    const GuardedYuv original(64, 48);
    for (const auto& f : faces) {
        size_t changed = 0;
        const int left = std::max(0, f.face.left), top = std::max(0, f.face.top);
        const int right = std::min(64, f.face.left + f.face.width), bottom = std::min(48, f.face.top + f.face.height);
        for (const auto& s : settings) {
            SCOPED_TRACE(std::string(f.name) + ", " + s.name);
            GuardedYuv img = original;
            img.image.planes[0].data = img.data.data() + img.yAt;
            img.image.planes[1].data = img.data.data() + img.uAt;
            img.image.planes[2].data = img.data.data() + img.vAt;
            SFB_CONFIG config{};
            s.set(config);
            ASSERT_EQ(engine->Process(&img.image, &f.face, 1, &config), SFB_OK);
            size_t outside = 0, beside = 0;
            for (size_t i = 0; i < img.data.size(); ++i) {
                if (img.data[i] == original.data[i])
                    continue;
                int x, y;
                const int plane = img.where(i, &x, &y);
                if (plane < 0)
                    ++beside;
                else if (plane == 0 ? !(x >= left && x < right && y >= top && y < bottom)
                                    : !(x >= left / 2 && x < (right + 1) / 2 && y >= top / 2 && y < (bottom + 1) / 2))
                    ++outside;
            }
            EXPECT_EQ(beside, 0u) << "bytes written beside the picture";
            EXPECT_EQ(outside, 0u) << "pixels changed outside the face";
            changed += img.data != original.data;
        }
        EXPECT_GT(changed, 0u) << f.name << ": no setting reached the face";
    }
    engine->Destroy();
}

// Makes `img` a 64 by 64 picture of fine luma texture on neutral chroma, and describes it.
void fillTextured64(Yuv& img)
{
    img.width = 64;
    img.height = 64;
    img.data.assign(size_t(64 * 64 + 2 * 32 * 32), 128);
    for (size_t i = 0; i < size_t(64 * 64); ++i)
        img.data[i] = uint8_t(40 + (i * 7) % 150);
    img.describe();
}

// A face rectangle of four pixels or less across or down is too small to place its parts in: the
// picture is left as it was; one a pixel larger in both is retouched.
TEST(RetouchingEdges, AFaceOfFourPixelsOrLessIsLeftAlone)
{
    const struct {
        int width, height;
        bool changes;
    } cases[] = {{4, 30, false}, {30, 4, false}, {3, 3, false}, {30, 30, true}};
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Yuv img;
        fillTextured64(img);
        const std::vector<uint8_t> before = img.data;
        SFB_FACE face{};
        face.left = 20;
        face.top = 20;
        face.width = c.width;
        face.height = c.height;
        face.eye1X = 20 + c.width / 4;
        face.eye2X = 20 + 3 * c.width / 4;
        face.eye1Y = face.eye2Y = 20 + c.height / 3;
        face.mouthX = 20 + c.width / 2;
        face.mouthY = 20 + 3 * c.height / 4;
        SFB_CONFIG config{};
        config.smoothLevel = config.blushLevel = config.eyelinerLevel = config.darkCircleLevel = 255;
        config.smoothArea = 1;
        config.blushColour[0] = 230;
        ASSERT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_OK);
        EXPECT_EQ(img.data != before, c.changes);
    }
    engine->Destroy();
}

// A face on a 64-pixel picture: eyes 20 apart at row 24, the mouth at (32, 46).
SFB_FACE FaceOfSixtyFour()
{
    SFB_FACE face{};
    face.left = 12;
    face.top = 8;
    face.width = 40;
    face.height = 48;
    face.eye1X = 22;
    face.eye2X = 42;
    face.eye1Y = face.eye2Y = 24;
    face.mouthX = 32;
    face.mouthY = 46;
    return face;
}

// Each of the three skin settings works at its lowest level with the other two off: one pixel of
// skin, 250 from its flat surroundings, moves by a step at level 1 and stays at level 0.
TEST(RetouchingEdges, EachSkinSettingActsAloneFromItsLowestLevel)
{
    const struct {
        const char* name;
        int32_t SFB_CONFIG::*level;
        uint8_t around, spot;
        int direction;
    } cases[] = {
        {"blemishes", &SFB_CONFIG::blemishLevel, 250, 0, +1},
        {"smoothing", &SFB_CONFIG::smoothLevel, 0, 255, -1},
        {"de-flash", &SFB_CONFIG::deflashLevel, 0, 255, -1},
    };
    // Eyes 20 apart; the spot between the eyes and the mouth, where the skin counts whole.
    const SFB_FACE face = FaceOfSixtyFour();
    const int spotX = 32, spotY = 34;
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    for (const auto& c : cases) {
        for (const int level : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            Yuv img;
            img.width = 64;
            img.height = 64;
            img.data.assign(size_t(64 * 64 + 2 * 32 * 32), 128);
            std::fill_n(img.data.begin(), 64 * 64, c.around);
            img.Y(spotX, spotY) = c.spot;
            img.describe();
            const std::vector<uint8_t> before = img.data;
            SFB_CONFIG config{};
            config.*c.level = level;
            ASSERT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_OK);
            if (level == 0) {
                EXPECT_EQ(img.data, before);
                continue;
            }
            EXPECT_EQ(int(img.Y(spotX, spotY)), int(c.spot) + c.direction);
        }
    }
    engine->Destroy();
}

// Dark circles lift the skin under the eyes toward the cheeks' brightness and never past it, at
// the ellipses' soft edges too: here luma grows down the picture, so the cheeks are the brighter.
TEST(RetouchingEdges, DarkCirclesAreNeverLiftedPastTheCheeks)
{
    Yuv img;
    img.width = 96;
    img.height = 96;
    img.data.assign(size_t(96 * 96 + 2 * 48 * 48), 128);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            img.Y(x, y) = uint8_t(30 + y);
    img.describe();
    SFB_FACE face{};
    face.left = 18;
    face.top = 10;
    face.width = 60;
    face.height = 76;
    face.eye1X = 36;
    face.eye2X = 60;
    face.eye1Y = face.eye2Y = 34;
    face.mouthX = 48;
    face.mouthY = 68;
    for (const int level : {255, 128}) {
        SCOPED_TRACE(level);
        Yuv work = img;
        work.describe();
        SFB_CONFIG config{};
        config.darkCircleLevel = level;
        SfbEngine* engine = nullptr;
        ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
        ASSERT_EQ(engine->Process(&work.image, &face, 1, &config), SFB_OK);
        engine->Destroy();
        int lifted = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                ASSERT_GE(work.Y(x, y), img.Y(x, y)) << x << "," << y;
                if (work.Y(x, y) != img.Y(x, y)) {
                    ++lifted;
                    // No reference is brighter than the face's lowest row.
                    EXPECT_LE(work.Y(x, y), 30 + face.top + face.height) << x << "," << y;
                }
            }
        EXPECT_GT(lifted, 0);
    }
}

// An image the engine cannot address is refused by every call before a pixel is read or
// written: a plane missing, a luma row shorter than the picture, chroma rows shorter than half of
// it, the two chroma planes of different strides, another format or no size.
TEST(SfbImage, AnImageWithoutUsablePlanesIsRefusedByEveryCall)
{
    const struct {
        const char* name;
        void (*spoil)(SFB_IMAGE&);
    } spoils[] = {
        {"no luma plane", [](SFB_IMAGE& i) { i.planes[0].data = nullptr; }},
        {"no U plane", [](SFB_IMAGE& i) { i.planes[1].data = nullptr; }},
        {"no V plane", [](SFB_IMAGE& i) { i.planes[2].data = nullptr; }},
        {"luma rows a pixel short", [](SFB_IMAGE& i) { i.planes[0].stride = i.width - 1; }},
        {"chroma rows a pixel short", [](SFB_IMAGE& i) { i.planes[1].stride = i.planes[2].stride = (i.width + 1) / 2 - 1; }},
        {"V stride not U's", [](SFB_IMAGE& i) { i.planes[2].stride = i.planes[1].stride + 2; }},
        {"another format", [](SFB_IMAGE& i) { i.format = 0; }},
        {"no width", [](SFB_IMAGE& i) { i.width = 0; }},
        {"no height", [](SFB_IMAGE& i) { i.height = -3; }},
        {"no rows", [](SFB_IMAGE& i) { i.height = 0; }},
        {"no columns", [](SFB_IMAGE& i) { i.width = -1; }},
    };
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    SFB_FACE face{};
    face.left = 10;
    face.top = 8;
    face.width = 30;
    face.height = 30;
    SFB_CONFIG config{};
    config.eyelinerLevel = config.blushLevel = config.smoothLevel = 255;
    config.smoothArea = 1;
    // The untouched image is taken, so each refusal below is its spoiling's.
    {
        GuardedYuv img(51, 41);
        ASSERT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_OK);
        ASSERT_EQ(engine->AnalyzeFaces(&img.image, &face, 1), SFB_OK);
    }
    for (const auto& s : spoils) {
        SCOPED_TRACE(s.name);
        GuardedYuv img(51, 41);
        s.spoil(img.image);
        const std::vector<uint8_t> before = img.data;
        EXPECT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_ERR_IMAGE);
        EXPECT_EQ(engine->AnalyzeFaces(&img.image, &face, 1), SFB_ERR_IMAGE);
        SFB_CONFIG recommended{};
        EXPECT_EQ(engine->GetRecommendedConfigs(&img.image, &face, 1, &recommended), SFB_ERR_IMAGE);
        SFB_FACE* found = nullptr;
        int count = -1;
        EXPECT_EQ(engine->DetectFaces(&img.image, &found, &count), SFB_ERR_IMAGE);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(img.data == before) << "the pixels were changed";
    }
    engine->Destroy();
}

// Every call refuses a face list it cannot use (none, no count, a negative count, nowhere to put
// the answer) with the argument error, and takes the smallest list it can: one face, or for a new
// set no face at all. A detection that finds no face succeeds with an empty set.
TEST(SfbArguments, EachCallTakesTheFaceListsItCanUseAndRefusesTheRest)
{
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    GuardedYuv img(51, 41);
    SFB_FACE face{};
    face.left = 10;
    face.top = 8;
    face.width = 30;
    face.height = 30;
    SFB_CONFIG configs[2]{};
    const struct {
        const SFB_FACE* faces;
        int count;
        int analyse, recommend;
    } lists[] = {
        {&face, 1, SFB_OK, SFB_OK},
        {&face, 0, SFB_ERR_ARGUMENT, SFB_ERR_ARGUMENT},
        {&face, -1, SFB_ERR_ARGUMENT, SFB_ERR_ARGUMENT},
        {nullptr, 1, SFB_ERR_ARGUMENT, SFB_ERR_ARGUMENT},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(testing::Message() << (l.faces ? "a face" : "no list") << ", count " << l.count);
        SFB_FACE copy = face;
        EXPECT_EQ(engine->AnalyzeFaces(&img.image, l.faces ? &copy : nullptr, l.count), l.analyse);
        EXPECT_EQ(engine->GetRecommendedConfigs(&img.image, l.faces, l.count, configs), l.recommend);
    }
    EXPECT_EQ(engine->GetRecommendedConfigs(&img.image, &face, 1, nullptr), SFB_ERR_ARGUMENT) << "no configurations";

    // A new set: from none to a face; refused without its records, its count or a place for it.
    const struct {
        const SFB_FACE* records;
        int count;
        bool out, outCount;
        int result;
    } sets[] = {
        {&face, 1, true, true, SFB_OK},           {nullptr, 0, true, true, SFB_OK},
        {&face, 0, true, true, SFB_OK},           {nullptr, 1, true, true, SFB_ERR_ARGUMENT},
        {&face, -1, true, true, SFB_ERR_ARGUMENT}, {&face, 1, false, true, SFB_ERR_ARGUMENT},
        {&face, 1, true, false, SFB_ERR_ARGUMENT},
    };
    for (const auto& c : sets) {
        SCOPED_TRACE(testing::Message() << (c.records ? "records" : "no records") << ", count " << c.count
                                        << (c.out ? "" : ", no set") << (c.outCount ? "" : ", no count"));
        SFB_FACE* set = reinterpret_cast<SFB_FACE*>(&face);
        int count = 7;
        EXPECT_EQ(engine->BuildFaceSet(c.records, c.count, c.out ? &set : nullptr, c.outCount ? &count : nullptr),
                  c.result);
        if (c.result == SFB_OK) {
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(set != nullptr, c.count > 0);
            if (set) {
                EXPECT_EQ(set[0].left, face.left);
                EXPECT_EQ(set[0].width, face.width);
            }
            engine->FreeFaceSet(set, count);
        }
    }

    // A detection: refused without a place for the set or its count; on a flat picture, no face.
    SFB_FACE* found = reinterpret_cast<SFB_FACE*>(&face);
    int count = 3;
    EXPECT_EQ(engine->DetectFaces(&img.image, nullptr, &count), SFB_ERR_ARGUMENT);
    EXPECT_EQ(engine->DetectFaces(&img.image, &found, nullptr), SFB_ERR_ARGUMENT);
    EXPECT_EQ(engine->DetectFaces(&img.image, &found, &count), SFB_NO_FACE);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(engine->FreeFaceSet(nullptr, 0), SFB_OK);
    engine->Destroy();
}

// A flat picture with one face given by hand: a 120 x 140 face at (10, 0), eyes 48 apart at
// (46, 60) and (94, 60) (or moved down with `eyesDown`), the mouth at (70, mouthY).
struct HandFace {
    Yuv img;
    SFB_FACE face{};

    explicit HandFace(int eyesDown = 0, int mouthY = 115)
    {
        img.width = 160;
        img.height = 180;
        img.data.assign(size_t(160 * 180 + 2 * 80 * 90), 128);
        std::fill(img.data.begin(), img.data.begin() + 160 * 180, uint8_t(100));
        img.describe();
        face.left = 10;
        face.top = 0;
        face.width = 120;
        face.height = 140;
        face.eye1X = 46;
        face.eye2X = 94;
        face.eye1Y = face.eye2Y = 60 + eyesDown;
        face.mouthX = 70;
        face.mouthY = mouthY;
    }
    void process(const SFB_CONFIG& config)
    {
        img.describe();  // a copy of the face describes its own pixels
        SfbEngine* engine = nullptr;
        ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
        EXPECT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_OK);
        engine->Destroy();
    }
};

// The skin settings weigh the skin by where the eyes, lids and mouth are: nothing at the centre
// of an eye or of the mouth, half at the centre of a lid. Skin toning toward white shows each
// pixel's weight as its rise in luma; the same face with its eyes and mouth moved away shows the
// skin's own weight at the same pixels.
TEST(RetouchingWeights, SkinSettingsSpareTheEyesAndMouthAndHalveTheLids)
{
    SFB_CONFIG config{};
    config.toningLevel = 255;
    config.toningColour[0] = config.toningColour[1] = config.toningColour[2] = 255;
    HandFace face;
    face.process(config);
    HandFace away(40, 150);  // eyes at y 100, mouth at 150: none of the pixels below is near them
    away.process(config);
    const struct {
        const char* where;
        int x, y;
        double share;  // of the rise the skin alone gets there
    } points[] = {
        {"the left eye's centre", 46, 60, 0.0},  {"the right eye's centre", 94, 60, 0.0},
        {"the mouth's centre", 70, 115, 0.0},    {"the left lid's centre", 46, 48, 0.5},
        {"the right lid's centre", 94, 48, 0.5}, {"the forehead between the lids", 70, 40, 1.0},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.where);
        const int skinRise = away.img.Y(p.x, p.y) - 100;
        ASSERT_GT(skinRise, 2) << "the skin itself is toned there";
        EXPECT_NEAR(face.img.Y(p.x, p.y) - 100, p.share * skinRise, 1.0);
    }
    // The mouth's colour is its own too, where the skin around it takes the toning's.
    config.toningColour[1] = 120;
    config.toningColour[2] = 80;
    HandFace tinted;
    tinted.process(config);
    EXPECT_EQ(tinted.img.V(35, 57), 128) << "the chroma sample at the mouth's centre";
    EXPECT_EQ(tinted.img.U(35, 57), 128);
    EXPECT_GT(tinted.img.V(35, 20), 128) << "the forehead's";
}

// A face given without its eye or mouth points gets them from its box and its eyes: the eyes at
// three and seven tenths of its width, 0.38 of its height down (both, when either is missing), the
// mouth midway below the eyes, 1.1 eye distances lower; eyes given right to left are the same
// eyes. Each face retouches exactly as the face with those points given.
TEST(RetouchingWeights, PointsLeftOutComeFromTheFaceBox)
{
    SFB_CONFIG config{};
    config.toningLevel = 255;
    config.toningColour[0] = config.toningColour[1] = config.toningColour[2] = 255;
    config.liplinerLevel = 255;
    config.liplinerColour[0] = 200;
    config.liplinerColour[1] = 0;
    config.liplinerColour[2] = 30;
    // A 120 x 150 box at (10, 0): default eyes at (46, 57) and (94, 57), 48 apart.
    auto face = [](int e1x, int e1y, int e2x, int e2y, int mx, int my) {
        HandFace f;
        f.face.height = 150;
        f.face.eye1X = e1x;
        f.face.eye1Y = e1y;
        f.face.eye2X = e2x;
        f.face.eye2Y = e2y;
        f.face.mouthX = mx;
        f.face.mouthY = my;
        return f;
    };
    const struct {
        const char* what;
        HandFace given, leftOut;
    } cases[] = {
        // Eyes 50 apart (48 across and 14 down in the second): the mouth 55 below their midpoint.
        {"no mouth", face(45, 60, 95, 60, 70, 115), face(45, 60, 95, 60, 0, 0)},
        {"no mouth, the eyes at different heights", face(46, 53, 94, 67, 70, 115), face(46, 53, 94, 67, 0, 0)},
        {"no eyes", face(46, 57, 94, 57, 70, 120), face(0, 0, 0, 0, 70, 120)},
        {"no first eye", face(46, 57, 94, 57, 70, 120), face(0, 0, 90, 64, 70, 120)},
        {"no second eye", face(46, 57, 94, 57, 70, 120), face(40, 64, 0, 0, 70, 120)},
        {"the eyes right to left", face(45, 60, 95, 62, 70, 120), face(95, 62, 45, 60, 70, 120)},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        c.given.process(config);
        c.leftOut.process(config);
        EXPECT_NE(c.given.img.data, HandFace().img.data) << "the face was retouched";
        EXPECT_TRUE(c.leftOut.img.data == c.given.img.data);
    }
    // A mouth point on the picture's top row or left column is a point given.
    HandFace top = face(45, 60, 95, 60, 70, 0), left = face(45, 60, 95, 60, 0, 115);
    HandFace none = face(45, 60, 95, 60, 0, 0);
    top.process(config);
    left.process(config);
    none.process(config);
    EXPECT_FALSE(top.img.data == none.img.data);
    EXPECT_FALSE(left.img.data == none.img.data);
}

// Lip liner colours a ring of the mouth's ellipse, from seven tenths of the way to its rim up to
// the rim: the lips' middle and the skin around them keep their colour.
TEST(RetouchingWeights, LipLinerColoursOnlyTheRingOfTheMouth)
{
    SFB_CONFIG config{};
    config.liplinerLevel = 255;
    config.liplinerColour[0] = 200;
    config.liplinerColour[1] = 0;
    config.liplinerColour[2] = 30;
    HandFace face;
    face.process(config);
    // The mouth's ellipse: half the eye distance wide, 0.22 of it high, around the mouth.
    const double rx = 0.5 * 48, ry = 0.22 * 48;
    size_t ring = 0, inner = 0, outer = 0, ringChanged = 0, innerChanged = 0, outerChanged = 0;
    for (int cy = 0; cy < 90; ++cy)
        for (int cx = 0; cx < 80; ++cx) {
            const double dist = std::hypot((2 * cx + 0.5 - 70) / rx, (2 * cy + 0.5 - 115) / ry);
            const bool changed = face.img.V(cx, cy) != 128 || face.img.U(cx, cy) != 128;
            if (dist < 0.68) {
                ++inner;
                innerChanged += changed;
            } else if (dist > 0.72 && dist < 0.98) {
                ++ring;
                ringChanged += changed;
            } else if (dist > 1.02) {
                ++outer;
                outerChanged += changed;
            }
        }
    ASSERT_GT(inner, 10u);
    ASSERT_GT(ring, 10u);
    EXPECT_EQ(innerChanged, 0u);
    EXPECT_EQ(ringChanged, ring);
    EXPECT_EQ(outerChanged, 0u);
    // A strong red: the ring's red difference rises.
    EXPECT_GT(face.img.V(int((70 + 0.85 * rx) / 2), 115 / 2), 128);
    // Lip liner leaves the luma alone.
    for (size_t i = 0; i < size_t(160 * 180); ++i)
        ASSERT_EQ(face.img.data[i], 100) << i;
}

}  // namespace

// The surroundings a blemish is judged against reach the face's own first and last rows and
// columns: a bright line on any edge of a flat face lifts the skin within the window of it.
TEST(RetouchingEdges, TheSurroundingsOfTheSkinReachEveryEdgeOfTheFace)
{
    const int left = 20, top = 20, size = 60;
    const struct {
        const char* what;
        bool row;   // a row, else a column
        int at;     // of the picture
    } edges[] = {
        {"the face's first row", true, top},
        {"the face's last row", true, top + size - 1},
        {"the face's first column", false, left},
        {"the face's last column", false, left + size - 1},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.what);
        Yuv img;
        img.width = 100;
        img.height = 100;
        img.data.assign(size_t(100 * 100), 100);
        img.data.resize(size_t(100 * 100 + 2 * 50 * 50), 128);
        for (int k = 0; k < size; ++k)
            (e.row ? img.Y(left + k, e.at) : img.Y(e.at, top + k)) = 250;
        const Yuv before = img;
        img.describe();
        SFB_FACE face{};
        face.left = left;
        face.top = top;
        face.width = size;
        face.height = size;
        face.eye1X = 35;
        face.eye1Y = 43;
        face.eye2X = 65;
        face.eye2Y = 43;
        face.mouthX = 50;
        face.mouthY = 65;
        SFB_CONFIG config{};
        config.blemishLevel = 255;
        SfbEngine* engine = nullptr;
        ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
        ASSERT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_OK);
        engine->Destroy();
        // Within the widest window (three times the radius of an eye distance of 30) of the line.
        size_t lifted = 0;
        for (int d = 1; d <= 6; ++d)
            for (int k = 0; k < size; ++k) {
                const int along = e.row ? left + k : top + k;
                const int off = e.at == top || e.at == left ? e.at + d : e.at - d;
                const int x = e.row ? along : off, y = e.row ? off : along;
                EXPECT_GE(img.Y(x, y), 100) << x << "," << y;
                lifted += img.Y(x, y) > 100;
            }
        EXPECT_GT(lifted, 0u);
        // Nothing outside the face moves.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (x < left || x >= left + size || y < top || y >= top + size) {
                    ASSERT_EQ(img.Y(x, y), before.data[size_t(y) * 100 + size_t(x)]) << x << "," << y;
                }
    }
}

namespace {

// A colour laid on at level 1 already moves the chroma where its weight is whole, by the one step
// its share of the distance rounds to: here blue (U 239) on a picture whose U is 0 everywhere.
TEST(RetouchingEdges, EachColourSettingActsFromItsLowestLevel)
{
    const uint8_t blue[3] = {0, 0, 255};
    const struct {
        const char* name;
        int32_t SFB_CONFIG::*level;
        uint8_t* (*colour)(SFB_CONFIG&);
    } cases[] = {
        {"eye shadow", &SFB_CONFIG::eyeshadowLevel, [](SFB_CONFIG& c) { return &c.eyeshadowColours[3]; }},
        {"skin toning", &SFB_CONFIG::toningLevel, [](SFB_CONFIG& c) { return &c.toningColour[0]; }},
        {"lipstick", &SFB_CONFIG::lipstickLevel, [](SFB_CONFIG& c) { return &c.lipstickColour[0]; }},
        {"lip liner", &SFB_CONFIG::liplinerLevel, [](SFB_CONFIG& c) { return &c.liplinerColour[0]; }},
    };
    const SFB_FACE face = FaceOfSixtyFour();
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    for (const auto& c : cases)
        for (const int level : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            Yuv img;
            img.width = 64;
            img.height = 64;
            img.data.assign(size_t(64 * 64), 128);
            img.data.resize(size_t(64 * 64 + 2 * 32 * 32), 0);
            img.describe();
            const std::vector<uint8_t> before = img.data;
            SFB_CONFIG config{};
            config.*c.level = level;
            std::copy(blue, blue + 3, c.colour(config));
            ASSERT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_OK);
            int highest = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    highest = std::max(highest, int(img.U(x, y)));
            if (level == 0)
                EXPECT_EQ(img.data, before);
            else
                EXPECT_EQ(highest, 1);
        }
    engine->Destroy();
}

}  // namespace

namespace {

// An eye cascade whose window is twice as wide as it is tall and takes every window.
void writeWideAcceptingEyeCascade(const std::string& folder)
{
    std::FILE* f = std::fopen((folder + "/haarcascade_eye.xml").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>\n"
               "  <stageType>BOOST</stageType>\n  <featureType>HAAR</featureType>\n"
               "  <height>4</height>\n  <width>8</width>\n"
               "  <stageParams><maxWeakCount>1</maxWeakCount></stageParams>\n"
               "  <featureParams><maxCatCount>0</maxCatCount></featureParams>\n"
               "  <stageNum>1</stageNum>\n  <stages>\n    <_>\n      <maxWeakCount>1</maxWeakCount>\n"
               "      <stageThreshold>-1.</stageThreshold>\n      <weakClassifiers>\n        <_>\n"
               "          <internalNodes>0 -1 0 0.</internalNodes>\n          <leafValues>1. 1.</leafValues></_>\n"
               "      </weakClassifiers></_></stages>\n  <features>\n    <_>\n      <rects>\n"
               "        <_>0 0 8 4 -1.</_>\n        <_>0 0 1 4 2.</_></rects></_></features></cascade>\n"
               "</opencv_storage>\n",
               f);
    std::fclose(f);
}

}  // namespace

// The smallest eye sought is an eighth of the region's width, on both sides. A region too low for
// that (288 by 30: eyes of 36 by 36 and up) is searched at the one window size nearest it: of the
// sizes a window of 8 by 4 takes at steps of 1.1 within 30 rows (40x20, 44x22, 48x24, 53x27,
// 59x29), 44x22 (squared distance 260; 40x20 is 272 from it, 48x24 288).
TEST(FaceDetector, ARegionTooLowForTheSmallestEyeIsSearchedAtTheNearestSize)
{
    char folder[] = "/tmp/lmv-eyes-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    writeWideAcceptingEyeCascade(folder);
    FaceDetector detector(folder);
    const int W = 300, H = 40;
    std::vector<uint8_t> grey(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            grey[size_t(y) * W + size_t(x)] = uint8_t((x * 37 + y * 91) % 251);
    const auto eyes = detector.detectEyes(grey.data(), W, H, W, lmv::facekit::Rect{6, 5, 288, 30});
    ASSERT_FALSE(eyes.empty());
    for (const auto& e : eyes) {
        EXPECT_EQ(e.width, 44);
        EXPECT_EQ(e.height, 22);
    }
    std::remove((std::string(folder) + "/haarcascade_eye.xml").c_str());
    ::rmdir(folder);
}

// What counts for the size rule of a face over the picture's edge is the part inside the picture:
// four rows or columns of it are retouched (there and nowhere else), three are left alone.
TEST(RetouchingEdges, AFaceOverTheEdgeIsRetouchedFromFourPixelsOfItInside)
{
    const struct {
        const char* edge;
        int left, top;  // of a 30 by 30 face on a 64 by 64 picture
        bool retouched;
    } cases[] = {
        {"top, 4 rows inside", 20, -26, true},      {"top, 3 rows inside", 20, -27, false},
        {"bottom, 4 rows inside", 20, 60, true},    {"bottom, 3 rows inside", 20, 61, false},
        {"left, 4 columns inside", -26, 20, true},  {"left, 3 columns inside", -27, 20, false},
        {"right, 4 columns inside", 60, 20, true},  {"right, 3 columns inside", 61, 20, false},
    };
    SfbEngine* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), SFB_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        Yuv img;
        fillTextured64(img);
        const std::vector<uint8_t> before = img.data;
        SFB_FACE face{};
        face.left = c.left;
        face.top = c.top;
        face.width = face.height = 30;
        SFB_CONFIG config{};
        config.smoothLevel = config.toningLevel = 255;
        config.smoothArea = config.smoothType = config.toningArea = config.toningType = 1;
        config.toningColour[0] = 255;
        ASSERT_EQ(engine->Process(&img.image, &face, 1, &config), SFB_OK);
        const int left = std::max(0, c.left), top = std::max(0, c.top);
        const int right = std::min(64, c.left + 30), bottom = std::min(64, c.top + 30);
        size_t outside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                outside += img.Y(x, y) != before[size_t(y) * 64 + size_t(x)] &&
                           !(x >= left && x < right && y >= top && y < bottom);
        EXPECT_EQ(outside, 0u);
        if (c.retouched)
            EXPECT_NE(img.data, before) << "four pixels of the face inside the picture were not retouched";
        else
            EXPECT_EQ(img.data, before) << "a face with three pixels inside the picture was retouched";
    }
    engine->Destroy();
}

namespace {

// An eye cascade that takes a window whose middle quarter is much brighter than the rest, written
// into `folder`.
void writeBrightSquareEyeCascade(const std::string& folder, const char* threshold)
{
    std::FILE* f = std::fopen((folder + "/haarcascade_eye.xml").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f,
                 "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>\n"
                 "  <stageType>BOOST</stageType>\n  <featureType>HAAR</featureType>\n"
                 "  <height>4</height>\n  <width>4</width>\n"
                 "  <stageParams><maxWeakCount>1</maxWeakCount></stageParams>\n"
                 "  <featureParams><maxCatCount>0</maxCatCount></featureParams>\n"
                 "  <stageNum>1</stageNum>\n  <stages>\n    <_>\n      <maxWeakCount>1</maxWeakCount>\n"
                 "      <stageThreshold>0.</stageThreshold>\n      <weakClassifiers>\n        <_>\n"
                 "          <internalNodes>0 -1 0 %s</internalNodes>\n          <leafValues>-1. 1.</leafValues></_>\n"
                 "      </weakClassifiers></_></stages>\n  <features>\n    <_>\n      <rects>\n"
                 "        <_>0 0 4 4 -1.</_>\n        <_>1 1 2 2 4.</_></rects></_></features></cascade>\n"
                 "</opencv_storage>\n",
                 threshold);
    std::fclose(f);
}

}  // namespace

// Of more than two eyes found, the two largest are kept, wherever they lie; then they come left
// to right. Three bright squares of three sizes, far enough apart to be found each on its own (what
// each gives alone is its eye), in every order.
TEST(FaceDetector, OfThreeEyesTheTwoLargestAreKeptLeftToRight)
{
    char folder[] = "/tmp/lmv-eyes-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    writeBrightSquareEyeCascade(folder, "1.3");
    FaceDetector detector(folder);
    using lmv::facekit::Rect;
    const int W = 240, H = 840;
    const cv::Point centres[] = {{60, 100}, {120, 380}, {180, 660}};
    const int orders[][3] = {{14, 20, 28}, {14, 28, 20}, {20, 14, 28}, {20, 28, 14}, {28, 14, 20}, {28, 20, 14}};
    auto draw = [&](cv::Mat& plane, int i, int side) {
        plane(cv::Rect(centres[i].x - side / 2, centres[i].y - side / 2, side, side)).setTo(240);
    };
    auto eyesOf = [&](const cv::Mat& plane) {
        return detector.detectEyes(plane.data, W, H, int(plane.step), Rect{0, 0, W, H});
    };
    auto text = [](const std::vector<Rect>& eyes) {
        std::string t;
        for (const Rect& e : eyes)
            t += "(" + std::to_string(e.x) + "," + std::to_string(e.y) + " " + std::to_string(e.width) + "x" +
                 std::to_string(e.height) + ")";
        return t;
    };
    for (const auto& sides : orders) {
        SCOPED_TRACE(testing::Message() << sides[0] << " " << sides[1] << " " << sides[2]);
        std::vector<Rect> alone;
        cv::Mat all(H, W, CV_8UC1, cv::Scalar(10));
        for (int i = 0; i < 3; ++i) {
            cv::Mat one(H, W, CV_8UC1, cv::Scalar(10));
            draw(one, i, sides[i]);
            draw(all, i, sides[i]);
            const auto eyes = eyesOf(one);
            ASSERT_EQ(eyes.size(), 1u) << "square " << i << ": " << text(eyes);
            alone.push_back(eyes[0]);
        }
        ASSERT_TRUE(alone[0].width * alone[0].height != alone[1].width * alone[1].height &&
                    alone[1].width * alone[1].height != alone[2].width * alone[2].height &&
                    alone[0].width * alone[0].height != alone[2].width * alone[2].height)
            << text(alone);
        size_t smallest = 0;
        for (size_t i = 1; i < 3; ++i)
            if (alone[i].width * alone[i].height < alone[smallest].width * alone[smallest].height)
                smallest = i;
        std::vector<Rect> expected;
        for (size_t i = 0; i < 3; ++i)
            if (i != smallest)
                expected.push_back(alone[i]);
        const auto eyes = eyesOf(all);
        EXPECT_EQ(text(eyes), text(expected)) << "alone: " << text(alone);
    }
    std::remove((std::string(folder) + "/haarcascade_eye.xml").c_str());
    ::rmdir(folder);
}
