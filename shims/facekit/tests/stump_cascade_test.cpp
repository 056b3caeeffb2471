// The face cascade's own scan against OpenCV's classifier on real photographs: the same
// windows accepted and the same grouped faces, block by block and one window at a time.
#include "StumpCascade.h"

#include "FaceDetector.h"
#include "ImageIO.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

using lmv::facekit::FaceDetector;
using lmv::facekit::StumpCascade;

std::string cascade(const char* name) { return FaceDetector::defaultCascadeFolder() + "/" + name; }

struct Case {
    const char* photo;
    double scale;     // of the photograph
    double noise;     // deviation of added grain
    int minSide;      // 0: the detector's own, a tenth of the shorter side
    int maxSide;      // 0: none
    const char* cascade = "haarcascade_frontalface_default.xml";
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.cascade << " on " << c.photo << " x" << c.scale << " grain " << c.noise << " sides " << c.minSide << ".." << c.maxSide;
}

// Grey, resized and grained.
cv::Mat greyOf(const Case& c)
{
    lmv::imageio::Image rgb;
    std::string error;
    EXPECT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/" + c.photo, rgb, error)) << error;
    cv::Mat grey(rgb.height, rgb.width, CV_8UC1);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* p = rgb.row(y) + size_t(x) * rgb.bytesPerPixel();
            grey.at<uint8_t>(y, x) = uint8_t(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
        }
    if (c.scale != 1)
        cv::resize(grey, grey, cv::Size(), c.scale, c.scale, cv::INTER_LINEAR);
    if (c.noise > 0) {
        std::mt19937 random(7);
        std::normal_distribution<double> grain(0, c.noise);
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x)
                grey.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(grey.at<uint8_t>(y, x) + grain(random));
    }
    return grey;
}

// Equalised as well, as the detector's cascades see it.
cv::Mat planeOf(const Case& c)
{
    cv::Mat equalised;
    cv::equalizeHist(greyOf(c), equalised);
    return equalised;
}

bool before(const cv::Rect& a, const cv::Rect& b)
{
    return std::tie(a.y, a.x, a.width, a.height) < std::tie(b.y, b.x, b.width, b.height);
}

std::vector<cv::Rect> sorted(std::vector<cv::Rect> v)
{
    std::sort(v.begin(), v.end(), before);
    return v;
}

// A portrait, a cat, a still life and a rocket; enlarged and grained like the export's photographs
// (many windows then get deep into the cascade); scales below 2, where every other window is
// tried; a largest size; a smallest size no window reaches (the nearest scale is used).
const Case kCases[] = {
    {"astronaut.png", 1.0, 0, 0, 0},
    {"astronaut.png", 1.0, 0, 24, 0},
    {"astronaut.png", 2.0, 8, 0, 0},
    {"astronaut.png", 1.0, 0, 24, 120},
    {"astronaut.png", 1.0, 0, 600, 0},
    {"chelsea.png", 2.5, 8, 0, 0},
    {"coffee.png", 1.0, 0, 24, 0},
    {"rocket.jpg", 1.5, 4, 30, 0},
    // The eye cascade (a window of 20), over the whole plane and between an eye search's sizes.
    {"astronaut.png", 1.0, 0, 20, 0, "haarcascade_eye.xml"},
    {"astronaut.png", 2.0, 8, 25, 100, "haarcascade_eye.xml"},
    // Sizes between two scales' windows, as near to the one below as to the one above (24 and 26,
    // 20 and 22): the first of the two nearest serves.
    {"astronaut.png", 1.0, 0, 25, 25},
    {"astronaut.png", 1.0, 0, 21, 21, "haarcascade_eye.xml"},
};

class StumpCascadeMatchesOpenCV : public ::testing::TestWithParam<Case> {};

TEST_P(StumpCascadeMatchesOpenCV, SameWindowsAndFaces)
{
    const Case c = GetParam();
    const cv::Mat plane = planeOf(c);
    ASSERT_FALSE(plane.empty());
    const int side = c.minSide ? c.minSide : std::max(24, std::min(plane.cols, plane.rows) / 10);
    const cv::Size minSize(side, side), maxSize(c.maxSide, c.maxSide);

    cv::CascadeClassifier reference(cascade(c.cascade));
    ASSERT_FALSE(reference.empty());
    std::vector<cv::Rect> windows, faces;
    reference.detectMultiScale(plane, windows, 1.1, 0, 0, minSize, maxSize);  // no grouping
    reference.detectMultiScale(plane, faces, 1.1, 5, 0, minSize, maxSize);
    windows = sorted(windows);
    faces = sorted(faces);

    for (const bool blocks : {true, false}) {
        SCOPED_TRACE(blocks ? "blocks" : "one window at a time");
        StumpCascade scan;
        ASSERT_TRUE(scan.load(cascade(c.cascade)));
        scan.setBlocks(blocks);
        std::vector<cv::Rect> raw, grouped;
        scan.candidates(plane, raw, 1.1, minSize, maxSize);
        // OpenCV cuts its windows to the plane.
        std::vector<cv::Rect> cut;
        for (const cv::Rect& r : raw)
            if ((r & cv::Rect(0, 0, plane.cols, plane.rows)).area() > 0)
                cut.push_back(r & cv::Rect(0, 0, plane.cols, plane.rows));
        EXPECT_EQ(sorted(cut), windows);
        scan.detectMultiScale(plane, grouped, 1.1, 5, minSize, maxSize);
        EXPECT_EQ(sorted(grouped), faces);
    }
}

// A scale step whose scales land on 2 exactly (a step of 2: 1, 2, 4, ...) and steps whose scales
// pass it: the rows a scale steps over are OpenCV's at 2 itself too.
TEST(StumpCascade, WindowsAtAScaleOfExactlyTwoAreOpenCVs)
{
    // Enlarged and grained photographs: many windows get deep into the cascade at every scale.
    for (const Case& c : {kCases[2], kCases[5]}) {
        for (const double step : {2.0, 1.5, 2.5}) {
            SCOPED_TRACE(testing::Message() << c.photo << ", step " << step);
            const cv::Mat plane = planeOf(c);
            ASSERT_FALSE(plane.empty());
            const cv::Size minSize(24, 24), maxSize;
            cv::CascadeClassifier reference(cascade(c.cascade));
            ASSERT_FALSE(reference.empty());
            StumpCascade scan;
            ASSERT_TRUE(scan.load(cascade(c.cascade)));
            std::vector<cv::Rect> windows, raw, cut;
            reference.detectMultiScale(plane, windows, step, 0, 0, minSize, maxSize);
            scan.candidates(plane, raw, step, minSize, maxSize);
            for (const cv::Rect& r : raw)
                if ((r & cv::Rect(0, 0, plane.cols, plane.rows)).area() > 0)
                    cut.push_back(r & cv::Rect(0, 0, plane.cols, plane.rows));
            EXPECT_FALSE(windows.empty());
            EXPECT_EQ(sorted(cut), sorted(windows));
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const std::string photo = info.param.photo;
    const std::string kind = std::string(info.param.cascade).find("eye") != std::string::npos ? "eyes_" : "";
    return kind + photo.substr(0, photo.find('.')) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Photographs, StumpCascadeMatchesOpenCV, ::testing::ValuesIn(kCases), caseName);

// Windows are found at all: a comparison of two empty lists would prove nothing.
TEST(StumpCascade, FindsThePortraitsFace)
{
    StumpCascade scan;
    ASSERT_TRUE(scan.load(cascade("haarcascade_frontalface_default.xml")));
    const cv::Mat plane = planeOf(Case{"astronaut.png", 1.0, 0, 0, 0});
    std::vector<cv::Rect> faces;
    scan.detectMultiScale(plane, faces, 1.1, 5, cv::Size(51, 51));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GT(faces[0].width, 80);
    // A scale step that never grows the window finds nothing, and ends.
    for (const double step : {1.0, 0.9}) {
        scan.detectMultiScale(plane, faces, step, 5, cv::Size(51, 51));
        EXPECT_TRUE(faces.empty()) << step;
    }
}

// What it cannot scan it refuses, so the detector keeps OpenCV's classifier for it.
TEST(StumpCascade, RefusesWhatItCannotScan)
{
    StumpCascade scan;
    EXPECT_FALSE(scan.load(cascade("haarcascade_smile.xml")));  // tilted features
    EXPECT_TRUE(scan.empty());
    EXPECT_FALSE(scan.load(cascade("no_such_cascade.xml")));
    EXPECT_TRUE(scan.empty());
    std::vector<cv::Rect> none{cv::Rect(1, 2, 3, 4)};
    scan.candidates(cv::Mat(100, 100, CV_8UC1, cv::Scalar(0)), none, 1.1, cv::Size(24, 24));
    EXPECT_TRUE(none.empty());
    // Nor on a plane with detail, after a cascade that failed once its window was read.
    EXPECT_FALSE(scan.load(cascade("haarcascade_smile.xml")));
    cv::Mat detail(120, 120, CV_8UC1);
    cv::randu(detail, 0, 256);
    none.assign(1, cv::Rect(1, 2, 3, 4));
    scan.candidates(detail, none, 1.1, cv::Size(4, 4));
    EXPECT_TRUE(none.empty());
}

// A face cascade the scan cannot read (here one with tilted features) still detects, through
// OpenCV's classifier: the detector finds what that classifier finds.
TEST(StumpCascade, DetectorKeepsOpenCVForACascadeItCannotScan)
{
    char folder[] = "/tmp/lmv-cascade-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string face = std::string(folder) + "/haarcascade_frontalface_default.xml";
    {
        std::ifstream in(cascade("haarcascade_smile.xml"), std::ios::binary);
        std::ofstream out(face, std::ios::binary);
        out << in.rdbuf();
    }
    StumpCascade scan;
    EXPECT_FALSE(scan.load(face));
    FaceDetector detector(folder);
    EXPECT_TRUE(detector.isReady());

    const cv::Mat grey = greyOf(Case{"astronaut.png", 1.0, 0, 0, 0});
    const cv::Mat plane = planeOf(Case{"astronaut.png", 1.0, 0, 0, 0});
    std::vector<cv::Rect> expected;
    cv::CascadeClassifier reference(face);
    ASSERT_FALSE(reference.empty());
    reference.detectMultiScale(plane, expected, 1.1, 5, 0, cv::Size(51, 51));
    std::vector<cv::Rect> found;
    for (const auto& f : detector.detect(grey.data, grey.cols, grey.rows, int(grey.step)))
        found.emplace_back(f.face.x, f.face.y, f.face.width, f.face.height);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(sorted(found), sorted(expected));
    std::remove(face.c_str());
    ::rmdir(folder);
}

// A one-stage cascade on a 4 x 4 window: its stump compares the left half of a window with the
// right half (threshold 0) and gives a leaf a hair under the stage's threshold for "not darker".
// On columns of 0 and 200 the halves are often equal (the comparison's edge), many windows just
// pass (the stage threshold's slack decides) and many a rejected window has a neighbour that
// would pass (the walk skips it).
TEST(StumpCascade, EdgesOfTheComparisonsAndTheWalkAsOpenCV)
{
    char folder[] = "/tmp/lmv-cascade-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/halves.xml";
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>\n"
               "  <stageType>BOOST</stageType>\n  <featureType>HAAR</featureType>\n"
               "  <height>4</height>\n  <width>4</width>\n"
               "  <stageParams><maxWeakCount>1</maxWeakCount></stageParams>\n"
               "  <featureParams><maxCatCount>0</maxCatCount></featureParams>\n"
               "  <stageNum>1</stageNum>\n  <stages>\n    <_>\n      <maxWeakCount>1</maxWeakCount>\n"
               "      <stageThreshold>5.0000000000000000e-01</stageThreshold>\n      <weakClassifiers>\n"
               "        <_>\n          <internalNodes>0 -1 0 0.</internalNodes>\n"
               "          <leafValues>-1. 4.9999900000000000e-01</leafValues></_>\n"
               "      </weakClassifiers></_></stages>\n  <features>\n    <_>\n      <rects>\n"
               "        <_>0 0 4 4 -1.</_>\n        <_>0 0 2 4 2.</_></rects></_></features></cascade>\n"
               "</opencv_storage>\n";
    }
    cv::Mat plane(12, 96, CV_8UC1);
    std::mt19937 random(11);
    for (int x = 0; x < plane.cols; ++x) {
        const uint8_t v = random() % 2 ? 200 : 0;
        for (int y = 0; y < plane.rows; ++y)
            plane.at<uint8_t>(y, x) = v;
    }
    cv::CascadeClassifier reference(file);
    ASSERT_FALSE(reference.empty());
    // The smallest and largest window sizes asked for bound each side on its own, as OpenCV's do;
    // a largest size with a side of 0 is none.
    const struct {
        cv::Size min, max;
    } sizes[] = {
        {{4, 4}, {}}, {{7, 4}, {}}, {{4, 7}, {}}, {{4, 4}, {9, 40}}, {{4, 4}, {40, 9}}, {{4, 4}, {0, 6}}, {{4, 4}, {6, 0}},
    };
    for (const auto& z : sizes) {
        SCOPED_TRACE(testing::Message() << "from " << z.min << " to " << z.max);
        std::vector<cv::Rect> expected;
        reference.detectMultiScale(plane, expected, 1.1, 0, 0, z.min, z.max);
        EXPECT_GT(expected.size(), 20u);
        for (const bool blocks : {true, false}) {
            SCOPED_TRACE(blocks ? "blocks" : "one window at a time");
            StumpCascade scan;
            ASSERT_TRUE(scan.load(file));
            scan.setBlocks(blocks);
            std::vector<cv::Rect> raw, cut;
            scan.candidates(plane, raw, 1.1, z.min, z.max);
            for (const cv::Rect& r : raw)
                if ((r & cv::Rect(0, 0, plane.cols, plane.rows)).area() > 0)
                    cut.push_back(r & cv::Rect(0, 0, plane.cols, plane.rows));
            EXPECT_EQ(sorted(cut), sorted(expected));
        }
    }
    std::remove(file.c_str());
    ::rmdir(folder);
}

// A one-stage cascade's file with each of its parts replaceable: the base is a cascade the scan
// reads (a 4 x 4 window, one stump over one feature of two rectangles).
struct CascadeText {
    std::string stageType = "BOOST", featureType = "HAAR", width = "4", height = "4";
    std::string featureParams = "<featureParams><maxCatCount>0</maxCatCount></featureParams>";
    std::string nodes = "0 -1 0 0.", leaves = "-1. 1.";
    std::string weak = "";  // replaces the weak classifiers when set
    std::string stages = "";  // replaces the stages when set
    std::string tilted = "";
    std::string rects = "<_>0 0 4 4 -1.</_><_>0 0 2 4 2.</_>";

    std::string text() const
    {
        const std::string classifiers = weak.empty() ? "<weakClassifiers><_><internalNodes>" + nodes +
                                                           "</internalNodes><leafValues>" + leaves +
                                                           "</leafValues></_></weakClassifiers>"
                                                     : weak;
        const std::string stageList =
            stages.empty() ? "<stages><_><maxWeakCount>1</maxWeakCount><stageThreshold>0.5</stageThreshold>" +
                                 classifiers + "</_></stages>"
                           : stages;
        return "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>\n<stageType>" + stageType +
               "</stageType><featureType>" + featureType + "</featureType><height>" + height + "</height><width>" +
               width + "</width><stageParams><maxWeakCount>1</maxWeakCount></stageParams>" + featureParams +
               "<stageNum>1</stageNum>" + stageList + "<features><_>" + tilted + "<rects>" + rects +
               "</rects></_></features></cascade>\n</opencv_storage>\n";
    }
};

// On one thread (a process whose threads OpenCV will not use, or a scan started while another is
// running) every scale's rows are walked in one go with the same scratch rows: each window is
// still tried once and none past a scale's last column. A cascade that takes every window of
// grain shows each place tried.
TEST(StumpCascade, OnOneThreadEveryScaleTriesItsOwnWindowsOnly)
{
    char folder[] = "/tmp/lmv-cascade-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/all.xml";
    CascadeText all;
    all.leaves = "1. 1.";
    {
        std::ofstream out(file);
        out << all.text();
    }
    cv::Mat plane(30, 40, CV_8UC1);
    std::mt19937 random(5);
    for (int y = 0; y < plane.rows; ++y)
        for (int x = 0; x < plane.cols; ++x)
            plane.at<uint8_t>(y, x) = uint8_t(random() % 256);
    // Back to the program's threads however the test ends.
    struct OneThread {
        const int threads = cv::getNumThreads();
        OneThread() { cv::setNumThreads(1); }
        ~OneThread() { cv::setNumThreads(threads); }
    } oneThread;
    cv::CascadeClassifier reference(file);
    ASSERT_FALSE(reference.empty());
    // A step of 2 makes scales of one row step after one of two; 1.1 many scales of two.
    for (const double step : {2.0, 1.1}) {
        std::vector<cv::Rect> expected;
        reference.detectMultiScale(plane, expected, step, 0, 0, cv::Size(4, 4));
        EXPECT_GT(expected.size(), 400u);
        for (const bool blocks : {true, false}) {
            SCOPED_TRACE(testing::Message() << "step " << step << (blocks ? ", blocks" : ", one window at a time"));
            StumpCascade scan;
            ASSERT_TRUE(scan.load(file));
            scan.setBlocks(blocks);
            std::vector<cv::Rect> raw, cut;
            scan.candidates(plane, raw, step, cv::Size(4, 4));
            for (const cv::Rect& r : raw)
                if ((r & cv::Rect(0, 0, plane.cols, plane.rows)).area() > 0)
                    cut.push_back(r & cv::Rect(0, 0, plane.cols, plane.rows));
            EXPECT_EQ(sorted(cut), sorted(expected));
        }
    }
    std::remove(file.c_str());
    ::rmdir(folder);
}

// Every part of a cascade the scan cannot run as OpenCV does is refused, and leaves the scan empty
// (the detector then keeps OpenCV's classifier); the parts on the edge of what it can are read.
TEST(StumpCascade, EachPartItCannotScanIsRefusedAndItsEdgesAreRead)
{
    char folder[] = "/tmp/lmv-cascade-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/case.xml";
    struct Case {
        const char* what;
        std::function<void(CascadeText&)> change;
        bool read;
    };
    const Case cases[] = {
        {"the base", [](CascadeText&) {}, true},
        {"a rectangle ending on the window's right and bottom edges",
         [](CascadeText& c) { c.rects = "<_>0 0 4 4 -1.</_><_>2 1 2 3 2.</_>"; }, true},
        {"three rectangles", [](CascadeText& c) { c.rects = "<_>0 0 4 4 -1.</_><_>0 0 2 4 1.</_><_>2 0 2 4 1.</_>"; },
         true},
        {"a window of width 1", [](CascadeText& c) { c.width = "1"; c.rects = "<_>0 0 1 4 -1.</_>"; }, true},
        {"a window of height 1", [](CascadeText& c) { c.height = "1"; c.rects = "<_>0 0 4 1 -1.</_>"; }, true},
        {"a window of width 0", [](CascadeText& c) { c.width = "0"; c.rects = "<_>0 0 0 4 -1.</_>"; }, false},
        {"a window of height 0", [](CascadeText& c) { c.height = "0"; c.rects = "<_>0 0 4 0 -1.</_>"; }, false},
        {"a window of negative width", [](CascadeText& c) { c.width = "-4"; }, false},
        {"a window of negative height", [](CascadeText& c) { c.height = "-4"; }, false},
        {"another stage type", [](CascadeText& c) { c.stageType = "GAB"; }, false},
        {"another feature type", [](CascadeText& c) { c.featureType = "LBP"; }, false},
        {"no feature parameters", [](CascadeText& c) { c.featureParams.clear(); }, false},
        {"categorical features", [](CascadeText& c) { c.featureParams = "<featureParams><maxCatCount>1</maxCatCount></featureParams>"; }, false},
        {"no stages", [](CascadeText& c) { c.stages = "<stageCount>1</stageCount>"; }, false},
        {"an empty stage list", [](CascadeText& c) { c.stages = "<stages></stages>"; }, false},
        {"a stage list of one empty element", [](CascadeText& c) { c.stages = "<stages/>"; }, false},
        {"a stage list of blanks", [](CascadeText& c) { c.stages = "<stages>\n  </stages>"; }, false},
        {"a stage without weak classifiers", [](CascadeText& c) { c.weak = "<weakCount>1</weakCount>"; }, false},
        {"a stage of a threshold only",
         [](CascadeText& c) { c.stages = "<stages><_><stageThreshold>0.5</stageThreshold></_></stages>"; }, false},
        {"a tree of two splits", [](CascadeText& c) { c.nodes = "1 2 0 0. -1 -2 0 0."; c.leaves = "-1. 1. 1."; }, false},
        {"three leaves on one split", [](CascadeText& c) { c.leaves = "-1. 1. 1."; }, false},
        {"one leaf", [](CascadeText& c) { c.leaves = "-1."; }, false},
        {"a tilted feature", [](CascadeText& c) { c.tilted = "<tilted>1</tilted>"; }, false},
        {"four rectangles",
         [](CascadeText& c) { c.rects = "<_>0 0 4 4 -1.</_><_>0 0 2 4 1.</_><_>2 0 2 4 1.</_><_>0 0 1 1 1.</_>"; }, false},
        {"a rectangle left of the window", [](CascadeText& c) { c.rects = "<_>-1 0 2 4 -1.</_>"; }, false},
        {"a rectangle above the window", [](CascadeText& c) { c.rects = "<_>0 -1 4 2 -1.</_>"; }, false},
        {"a rectangle of negative width", [](CascadeText& c) { c.rects = "<_>2 0 -1 4 -1.</_>"; }, false},
        {"a rectangle of negative height", [](CascadeText& c) { c.rects = "<_>0 2 4 -1 -1.</_>"; }, false},
        {"a rectangle past the right edge", [](CascadeText& c) { c.rects = "<_>1 0 4 4 -1.</_>"; }, false},
        {"a rectangle past the bottom edge", [](CascadeText& c) { c.rects = "<_>0 1 4 4 -1.</_>"; }, false},
        {"a stump of a feature before the first", [](CascadeText& c) { c.nodes = "0 -1 -1 0."; }, false},
        {"a stump of a feature past the last", [](CascadeText& c) { c.nodes = "0 -1 1 0."; }, false},
        {"a file OpenCV cannot parse", [](CascadeText& c) { c.stageType = "<"; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CascadeText c;
        k.change(c);
        {
            std::ofstream out(file);
            out << c.text();
        }
        StumpCascade scan;
        // A cascade read before does not stay behind a refusal.
        ASSERT_TRUE(scan.load(cascade("haarcascade_frontalface_default.xml")));
        EXPECT_EQ(scan.load(file), k.read);
        EXPECT_EQ(scan.empty(), !k.read);
    }
    std::remove(file.c_str());
    ::rmdir(folder);
}

}  // namespace
