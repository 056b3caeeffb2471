// Clip-art detection: gradient descriptors, feature scaling and threshold, the built-in model on
// photographs and drawings it was not trained on, the re-check on the largest face, and the
// histogram-mode test.
#include <gtest/gtest.h>

#include <svm.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "Core.h"
#include "FdFake.h"
#include "calc_test_photo.h"
#include "cartoon_model.h"
#include "test_photos_cv.h"
#include "LmvDrivers.h"
#include "LmvFaces.h"
#include "cd_detect.h"

namespace {

using testphotos::loadBgr;

struct Record {
    LVIMAGEPARAM* p = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    ~Record()
    {
        FreeFaceInfoList(p->pFAEFaces);
        free(p);
    }
};

LumivantImageTransfer viewOf(cv::Mat& m)
{
    return LumivantImageTransfer{0, m.cols, m.rows, (int)m.step, 3, m.data + 2, m.data + 1, m.data};
}

cv::Mat photo(const char* name) { return loadBgr(name); }

// The whole analysis pass's verdict on an image.
struct Verdict {
    bool cartoon;
    double score, threshold;
};
Verdict analyse(cv::Mat& m)
{
    LumivantImageTransfer v = viewOf(m);
    LUMIVANTIMAGEBLOB* blob = AllocImageBlob(&v);
    void* result = CalcImageBlobParam(blob, 0x80, 0, nullptr, nullptr, 1);
    FreeImageBlob(blob);
    EXPECT_GT(reinterpret_cast<uintptr_t>(result), 3u);
    if (reinterpret_cast<uintptr_t>(result) <= 3)
        return {false, 0, 0};
    auto* p = static_cast<LVIMAGEPARAM*>(result);
    const Verdict out{p->bCartoon, p->dCartoonScore, p->dCartoonThreshold};
    ReleaseLMVBlock(p);
    return out;
}

// A flat-colour drawing made with a seed the trainer never used.
cv::Mat drawing(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> c(0, 255), px(0, 399);
    cv::Mat m(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int i = 0; i < 8; ++i) {
        const cv::Scalar colour(c(rng), c(rng), c(rng));
        cv::rectangle(m, cv::Point(px(rng), px(rng) * 3 / 4), cv::Point(px(rng), px(rng) * 3 / 4), colour, cv::FILLED);
        cv::circle(m, cv::Point(px(rng), px(rng) * 3 / 4), 10 + px(rng) / 10, colour, cv::FILLED, cv::LINE_AA);
    }
    cv::putText(m, "Open day", cv::Point(40, 260), cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0, 0, 0), 4, cv::LINE_AA);
    return m;
}

}  // namespace

TEST(GradientDescriptors, AFlatImageHasOnlyTheZeroGradientBin)
{
    Record r;
    std::vector<uint8_t> grey(3 * 17 * 9, 120);
    calcGradientDescriptors(r.p, grey.data(), 9, 17, 3 * 17);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(r.p->dGradientHistogram[i], i == 21 ? 1.0 : 0.0) << i;
    EXPECT_EQ(r.p->dGradientMean, 0.0);
    EXPECT_EQ(r.p->dGradientDeviation, 0.0);
}

// An image with no pixels leaves the descriptors at 0: a division by its pixel count gives NaN.
TEST(GradientDescriptors, AnImageWithoutPixelsLeavesTheDescriptorsAtZero)
{
    const struct { int width, height; } sizes[] = {{17, 0}, {0, 9}, {0, 0}, {17, -2}, {-3, 9}};
    std::vector<uint8_t> rgb(3 * 17 * 9, 200);
    for (const auto& s : sizes) {
        Record r;
        calcGradientDescriptors(r.p, rgb.data(), s.height, s.width, 3 * 17);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(r.p->dGradientHistogram[i], 0.0) << s.width << "x" << s.height << " bin " << i;
        EXPECT_EQ(r.p->dGradientMean, 0.0) << s.width << "x" << s.height;
        EXPECT_EQ(r.p->dGradientDeviation, 0.0) << s.width << "x" << s.height;
    }
}

TEST(GradientDescriptors, EveryPixelLandsInTheHistogramAndNothingBeyondIt)
{
    // Strong random edges: the histogram holds every pixel (element 0 never counts), and the
    // fields after it are the mean and deviation of the modules, not stray counts.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> level(0, 255);
    const int w = 64, h = 48;
    std::vector<uint8_t> rgb(3 * w * h);
    for (auto& b : rgb)
        b = (uint8_t)level(rng);
    Record r;
    r.p->dPeakShare = 12.5;
    calcGradientDescriptors(r.p, rgb.data(), h, w, 3 * w);
    double sum = 0;
    for (int i = 0; i < 40; ++i)
        sum += r.p->dGradientHistogram[i];
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(r.p->dGradientHistogram[0], 0.0);
    EXPECT_GT(r.p->dGradientMean, 0.0);
    EXPECT_LT(r.p->dGradientMean, 100.0 / 255.0);
    EXPECT_GT(r.p->dGradientDeviation, 0.0);
    EXPECT_EQ(r.p->dPeakShare, 12.5);
}

TEST(CartoonModel, ScalingHitsTheBoundsExactlyAndDoesNotClamp)
{
    const cd_model& m = cdBuiltinModel();
    for (int f : {0, 31, 58}) {
        EXPECT_EQ(cdScaleFeature(&m, f, m.range[f][0]), -1.0);
        EXPECT_EQ(cdScaleFeature(&m, f, m.range[f][1]), 1.0);
        const double span = (double)m.range[f][1] - m.range[f][0];
        EXPECT_LT(cdScaleFeature(&m, f, m.range[f][0] - span), -1.5);
        EXPECT_GT(cdScaleFeature(&m, f, m.range[f][1] + span), 1.5);
    }
    EXPECT_EQ(m.gamma, 0.5f);
    EXPECT_EQ(m.nSVClass[0] + m.nSVClass[1], m.nSV);
    for (int i = 0; i < m.nSV; ++i)
        EXPECT_EQ(m.sv[i][0] > 0, i < m.nSVClass[0]) << "clip-art vectors first, with positive coefficients";
}

TEST(CartoonModel, SensitivityMovesTheThreshold)
{
    struct Case {
        int s;
        double threshold;
    };
    const float rho = cdBuiltinModel().rho;
    const Case cases[] = {{0, (double)rho}, {100, 6.0}, {-100, -8.0}, {50, (double)(rho + 50.0f * (6.0f - rho) / 100.0f)}};
    for (const Case& c : cases) {
        Record r;
        const bool verdict = isCartoon(r.p, c.s);
        EXPECT_FLOAT_EQ((float)r.p->dCartoonThreshold, (float)c.threshold) << c.s;  // single precision
        EXPECT_EQ(verdict, r.p->dCartoonScore > r.p->dCartoonThreshold);
        EXPECT_EQ(r.p->bCartoon, verdict);
    }
}

TEST(CartoonModel, AHandMadeModelReadsTheListedDescriptors)
{
    // One vector per class: +1 at the top of every range, -1 at the bottom.
    static float sv[2][kCdFeatures + 1];
    cd_model m = cartoontest::twoVectorModel(0.0f, sv);
    Record high, low, unlisted;
    for (int f = 0; f < kCdFeatures; ++f) {
        (&high.p->dBrightShare)[m.features[f] - 1] = 2.0;
        (&unlisted.p->dBrightShare)[m.features[f] - 1] = 0.0;
    }
    (&unlisted.p->dBrightShare)[2] = 2.0;  // descriptor 3 is not a feature
    EXPECT_TRUE(isCartoonWithModel(&m, high.p, 0));
    EXPECT_FALSE(isCartoonWithModel(&m, low.p, 0));
    EXPECT_FALSE(isCartoonWithModel(&m, unlisted.p, 0));
    EXPECT_NEAR(high.p->dCartoonScore, 1.0 - std::exp(-0.5 * 4.0 * kCdFeatures), 1e-9);

    svm_model* model = create_model(&m);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->param.svm_type, C_SVC);
    EXPECT_EQ(model->param.kernel_type, RBF);
    EXPECT_EQ(model->label[0], 1);
    EXPECT_EQ(model->label[1], -1);
    EXPECT_EQ(model->SV[1][kCdFeatures].index, -1);
    svm_free_and_destroy_model(&model);
    m.nSVClass[1] = 5;
    EXPECT_EQ(create_model(&m), nullptr) << "inconsistent counts";
}

TEST(CartoonModel, PhotographsAreNotClipArtAndUnseenDrawingsAre)
{
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "camera.png"}) {
        cv::Mat m = photo(name);
        ASSERT_FALSE(m.empty()) << name;
        EXPECT_FALSE(analyse(m).cartoon) << name;
    }
    int drawings = 0;
    for (unsigned seed : {101u, 202u, 303u, 404u, 505u}) {
        cv::Mat m = drawing(seed);
        drawings += analyse(m).cartoon;
    }
    EXPECT_GE(drawings, 4);
}

TEST(CartoonModel, AWideSkyItNeverSawIsAPhotograph)
{
    // rocket.jpg is kept out of the model's training (see docs/DEVELOPERS.md): its dusk sky, a cut of it
    // and that cut reduced, mirrored and darkened stand for the smooth skies users bring.
    cv::Mat sky = photo("rocket_sky.png");
    ASSERT_FALSE(sky.empty());
    cv::Mat half, mirrored, darker;
    cv::resize(sky, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    cv::flip(sky, mirrored, 1);
    sky.convertTo(darker, -1, 0.8);
    struct Case {
        const char* what;
        cv::Mat img;
    };
    const Case cases[] = {{"as cut", sky}, {"half size", half}, {"mirrored", mirrored}, {"darker", darker}};
    for (const Case& c : cases) {
        cv::Mat m = c.img.clone();
        const Verdict v = analyse(m);
        EXPECT_FALSE(v.cartoon) << c.what << ": score " << v.score << ", threshold " << v.threshold;
    }
}

TEST(CartoonDescriptors, ExportedCountValuesAndVerdict)
{
    int count = -1;
    LMV_GetCartoonDetectionDescriptors(nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 0);
    LMVPROFILE profile{};
    LMV_GetCartoonDetectionDescriptors(&profile, nullptr, &count, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 0);

    Record r;
    for (int i = 0; i < 90; ++i)
        (&r.p->dBrightShare)[i] = i * 0.5;
    r.p->dCartoonThreshold = -0.25;
    r.p->dCartoonScore = 1.5;
    r.p->bNarrowHistogram = true;
    r.p->bCartoon = false;
    profile.pCore = r.p;
    LMV_GetCartoonDetectionDescriptors(&profile, nullptr, &count, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 90);
    float values[90], threshold = 0, score = 0;
    int narrow = 0, valid = 0;
    LMV_GetCartoonDetectionDescriptors(&profile, values, &count, &threshold, &score, &narrow, &valid);
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ(values[i], i * 0.5f);
    EXPECT_EQ(threshold, -0.25f);
    EXPECT_EQ(score, 1.5f);
    EXPECT_EQ(narrow, 1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(getCdDescriptor(r.p, 0), 0.0);
    EXPECT_EQ(getCdDescriptor(r.p, 89), 44.5);
    EXPECT_EQ(getCdDescriptor(r.p, 90), 0.0);
    EXPECT_EQ(getCdDescriptor(r.p, -1), 0.0);
}

TEST(FaceCrop, AClipArtVerdictOnAPortraitIsTakenBackByItsFace)
{
    cv::Mat m = photo("astronaut.png");
    Record r;
    r.p->dCartoonThreshold = -0.5;
    r.p->dCartoonScore = 3.0;  // the whole image judged clip art
    r.p->bCartoon = true;
    // Two faces of the same width: the first (the astronaut's, in a copy half the size) is used.
    fdfake::Script script;
    script.results = {fdfake::Face(90, 35, 45, 48), fdfake::Face(0, 0, 45, 20)};
    fdfake::ScopedFake fake(script);
    cv::Mat half;
    cv::resize(m, half, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
    r.p->pFAEFaces = CreateFaceList(0, viewOf(half));
    r.p->iFAEFaceCount = 2;

    LumivantImageTransfer view = viewOf(m);
    LumivantImageTransfer copy = view;
    detectCartoonInFaceCrop(r.p, &copy, 1);
    // Face (180, 70, 90, 96) in the view's pixels, enlarged by half about its centre.
    EXPECT_EQ(copy.iWidth, 135);
    EXPECT_EQ(copy.iHeight, 144);
    EXPECT_EQ(copy.pBlue - view.pBlue, 46 * view.iStride + 157 * 3);
    EXPECT_FALSE(r.p->bCartoon);
    EXPECT_LT(r.p->dCartoonScore, r.p->dCartoonThreshold);
    EXPECT_EQ(r.p->dCartoonThreshold, -0.5) << "the image's threshold stays";
}

TEST(FaceCrop, CornerFacesStartAtTheOriginAndPhotosAreLeftAlone)
{
    cv::Mat m = photo("coffee.png");
    fdfake::Script script;
    script.results = {fdfake::Face(2, 3, 40, 40)};
    fdfake::ScopedFake fake(script);
    Record r;
    cv::Mat scratch = m.clone();
    r.p->pFAEFaces = CreateFaceList(0, viewOf(scratch));
    r.p->iFAEFaceCount = 1;

    r.p->dCartoonThreshold = 0.0;
    r.p->dCartoonScore = -1.0;  // a photograph: nothing to re-check
    LumivantImageTransfer view = viewOf(m), copy = view;
    detectCartoonInFaceCrop(r.p, &copy, 1);
    EXPECT_EQ(copy.pBlue, view.pBlue);
    EXPECT_EQ(copy.iWidth, view.iWidth);

    r.p->dCartoonScore = 1.0;
    detectCartoonInFaceCrop(r.p, &copy, 1);
    EXPECT_EQ(copy.pBlue, view.pBlue) << "a crop at the top-left corner starts at (0, 0)";
    EXPECT_EQ(copy.iWidth, 60);  // left 2 - 10 = -8 becomes 0; the width stays 1.5 x 40
    EXPECT_EQ(copy.iHeight, 60);

    r.p->iFAEFaceCount = 0;
    LumivantImageTransfer untouched = view;
    r.p->dCartoonScore = 1.0;
    detectCartoonInFaceCrop(r.p, &untouched, 1);
    EXPECT_EQ(untouched.iWidth, view.iWidth) << "no faces: no re-check";
    EXPECT_EQ(r.p->dCartoonScore, 1.0);
}

// A face whose enlarged crop lies wholly below the view (here a view of the picture's upper rows
// only) has no pixels to judge: the image's clip-art verdict stays, and the view is as it was.
TEST(FaceCrop, AFaceCropWithoutPixelsLeavesTheVerdictAndTheView)
{
    cv::Mat m = photo("astronaut.png");
    cv::Mat half;
    cv::resize(m, half, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
    // In the view's pixels the crop starts at 2 x 150 - 10 = 290, and the view is 200 rows high.
    fdfake::Script script;
    script.results = {fdfake::Face(90, 150, 45, 20)};
    fdfake::ScopedFake fake(script);
    Record r;
    r.p->dCartoonThreshold = -0.5;
    r.p->dCartoonScore = 3.0;
    r.p->bCartoon = true;
    r.p->pFAEFaces = CreateFaceList(0, viewOf(half));
    r.p->iFAEFaceCount = 1;
    ASSERT_NE(r.p->pFAEFaces, nullptr);
    LumivantImageTransfer view = viewOf(m);
    view.iHeight = 200;
    LumivantImageTransfer copy = view;
    detectCartoonInFaceCrop(r.p, &copy, 1);
    EXPECT_EQ(copy.iWidth, view.iWidth);
    EXPECT_EQ(copy.iHeight, view.iHeight);
    EXPECT_EQ(copy.pBlue, view.pBlue);
    EXPECT_TRUE(r.p->bCartoon);
    EXPECT_EQ(r.p->dCartoonScore, 3.0);
}

TEST(HistogramMode, PeaksDecideTheClass)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint64_t>> counts;
        int low;
        double confidence;
        bool broad = false;  // counts of 150 from 190 to 240 as well
    };
    const Case cases[] = {
        {"empty", {}, 1, 1.0},
        {"all in 200: the plateau's first bin 193 is the peak", {{200, 1000}}, 0, 1.0},
        {"one dark peak", {{60, 1000}}, 1, 1.0},
        {"two dark peaks", {{40, 1000}, {120, 500}}, 1, 0.5},
        {"two bright peaks", {{190, 1000}, {240, 500}}, 0, 0.5},
        // A higher peak replaces the highest and the old one is dropped, not kept as second.
        {"a small dark peak, then a higher bright one", {{220, 5000}, {50, 200}}, 0, 1.0},
        {"a high dark peak, then a small narrow bright one", {{220, 200}, {50, 5000}}, 1, 0.5},
        {"a high dark spike, then a broad bright mode", {{50, 3000}}, 0, 0.5, true},
    };
    for (const Case& c : cases) {
        uint64_t hist[256] = {};
        for (const auto& [bin, n] : c.counts)
            hist[bin] = n;
        if (c.broad)
            for (int i = 190; i <= 240; ++i)
                hist[i] = 150;
        int low = -1;
        double confidence = -1;
        EXPECT_TRUE(getHistogramMode(hist, &low, &confidence));
        EXPECT_EQ(low, c.low) << c.what;
        EXPECT_EQ(confidence, c.confidence) << c.what;
    }
}

// Only a refused buffer is a failure (the analysis then gives up rather than judge on zeros): an
// image without pixels, or no image at all, has nothing to describe and succeeds, as a real one does.
TEST(GradientDescriptors, OnlyARefusedBufferIsAFailure)
{
    std::vector<uint8_t> rgb(3 * 17 * 9, 90);
    const struct {
        int width, height;
        bool image;
    } cases[] = {{17, 9, true}, {17, 0, true}, {0, 9, true}, {-3, 9, true}, {17, 9, false}};
    for (const auto& c : cases) {
        Record r;
        EXPECT_TRUE(calcGradientDescriptors(r.p, c.image ? rgb.data() : nullptr, c.height, c.width, 3 * 17))
            << c.width << "x" << c.height << (c.image ? "" : " without an image");
    }
    EXPECT_TRUE(calcGradientDescriptors(nullptr, rgb.data(), 9, 17, 3 * 17)) << "without a record";
}
