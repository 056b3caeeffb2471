// The face analysis of a precalculation runs beside the other steps or, where the red-eye step
// swaps the samples of a 16-bit BGR picture in place, after them: either way the portrait's one
// face is found, in the same place.
#include "PortraitFixture.h"
#include "ParametersLV.h"
#include "PrecalcParams.h"
#include "SFB.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The portrait as 16-bit samples, RGBA or BGRA.
struct Deep {
    std::vector<uint16_t> px;
    LumivantImageTransfer view{};

    Deep(const lmv::imageio::Image& rgb, bool bgr)
    {
        const int w = rgb.width, h = rgb.height;
        px.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = rgb.row(y) + size_t(x) * rgb.bytesPerPixel();
                uint16_t* d = px.data() + (size_t(y) * w + x) * 4;
                d[bgr ? 2 : 0] = uint16_t(s[0] * 257);
                d[1] = uint16_t(s[1] * 257);
                d[bgr ? 0 : 2] = uint16_t(s[2] * 257);
                d[3] = 0xFFFF;
            }
        auto* base = reinterpret_cast<uint8_t*>(px.data());
        view = LumivantImageTransfer{1, w, h, w * 8, 8, base, base + 2, base + 4};
    }
};

// The portrait, its one face found by a precalculation, and a layer that smooths its skin.
struct Analysed {
    Portrait portrait = Portrait::load();
    LumivantImageTransfer view = Portrait::view(portrait.rgb);
    PrecalcParams params{nullptr};
    ParametersLV layer;
};

// Fails the test unless the analysis finds the portrait's one face.
void analyse(Analysed& a)
{
    ASSERT_EQ(a.params.precalculateParams(&a.view, &a.view, nullptr, -1, "", false, nullptr, false, false, false,
                                          true, false, false, false, 0, nullptr, 0, nullptr, nullptr),
              0);
    ASSERT_EQ(a.params.sfbFaceCount, 1);
    a.layer.fbSmoothOn = true;
    a.layer.fbSmooth = 80;
}

}  // namespace

TEST(FaceAnalysisOrder, TheFaceIsFoundBesideTheOtherStepsOrAfterThem)
{
    const Portrait portrait = Portrait::load();
    ASSERT_EQ(portrait.rgb.bitsPerSample, 8);
    const struct {
        const char* what;
        bool deep, bgr, redEye, flashNotFired;
    } cases[] = {
        {"8-bit, no red-eye step", false, false, false, false},
        {"16-bit BGR, red eyes sought in a flash photograph (after the other steps)", true, true, true, false},
        {"16-bit BGR, red eyes sought without a flash", true, true, true, true},
        {"16-bit RGB, red eyes sought in a flash photograph", true, false, true, false},
        {"16-bit BGR, no red-eye step", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lmv::imageio::Image rgb = portrait.rgb;
        LumivantImageTransfer view = Portrait::view(rgb);
        std::unique_ptr<Deep> deep;
        if (c.deep) {
            deep = std::make_unique<Deep>(portrait.rgb, c.bgr);
            view = deep->view;
        }
        PrecalcParams params(nullptr);
        ASSERT_EQ(params.precalculateParams(&view, &view, nullptr, -1, "", c.flashNotFired, nullptr, false, false,
                                            c.redEye, true, false, false, c.bgr, 0, nullptr, 0, nullptr, nullptr),
                  0);
        ASSERT_EQ(params.sfbFaceCount, 1);
        const SFB_FACE& f = params.sfbFaces[0];
        EXPECT_NEAR(f.left, portrait.face.x, portrait.face.width / 8);
        EXPECT_NEAR(f.top, portrait.face.y, portrait.face.height / 8);
        EXPECT_EQ(params.sfbAnalysisLongSide, std::max(portrait.rgb.width, portrait.rgb.height));
    }
}

// After an analysis that found the face, a picture without pixels has nothing to retouch: done,
// and said to be done; one of a depth that is not read is refused.
TEST(FaceAnalysisOrder, APictureWithoutPixelsHasNothingToRetouch)
{
    Analysed analysed;
    ASSERT_NO_FATAL_FAILURE(analyse(analysed));
    Portrait& portrait = analysed.portrait;
    LumivantImageTransfer& view = analysed.view;
    PrecalcParams& params = analysed.params;
    ParametersLV& layer = analysed.layer;
    ASSERT_TRUE(layer.doFB());
    const struct {
        const char* what;
        int width, height;
        bool pixels;
        int format;
        bool done;
    } cases[] = {
        {"no columns", 0, view.iHeight, true, 0, true},   {"no rows", view.iWidth, 0, true, 0, true},
        {"no pixels", view.iWidth, view.iHeight, false, 0, true}, {"no columns, 16-bit", 0, view.iHeight, true, 1, true},
        {"an unknown depth", view.iWidth, view.iHeight, true, 2, false},
    };
    const std::vector<uint8_t> before(portrait.rgb.pixels.begin(), portrait.rgb.pixels.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LumivantImageTransfer t = view;
        t.iWidth = c.width;
        t.iHeight = c.height;
        t.iFormat = c.format;
        if (!c.pixels)
            t.pRed = t.pGreen = t.pBlue = nullptr;
        EXPECT_EQ(SFB_Process(layer, &t, false, true, true, &params), c.done);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), portrait.rgb.pixels.begin()));
    }
}

namespace {

QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type >= QtWarningMsg)
        g_warnings << text;
}

}  // namespace

// A picture without pixels is not a shortage of memory: nothing to retouch, and nothing said
// about a copy that was never needed (the log would send the user after a memory fault).
TEST(FaceAnalysisOrder, APictureWithoutPixelsIsNoMemoryFailure)
{
    Analysed analysed;
    ASSERT_NO_FATAL_FAILURE(analyse(analysed));
    LumivantImageTransfer& view = analysed.view;
    PrecalcParams& params = analysed.params;
    ParametersLV& layer = analysed.layer;
    const struct {
        const char* what;
        int width, height, format;
    } cases[] = {
        {"no columns", 0, view.iHeight, 0},       {"no columns, 16-bit", 0, view.iHeight, 1},
        {"no rows", view.iWidth, 0, 0},           {"no rows, 16-bit", view.iWidth, 0, 1},
        {"fewer than no columns", -1, view.iHeight, 0}, {"fewer than no rows", view.iWidth, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LumivantImageTransfer t = view;
        t.iWidth = c.width;
        t.iHeight = c.height;
        t.iFormat = c.format;
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
        const bool done = SFB_Process(layer, &t, false, true, true, &params);
        qInstallMessageHandler(previous);
        EXPECT_TRUE(done);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('|').toStdString();
    }
    // The same picture with its pixels is retouched without a word.
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    EXPECT_TRUE(SFB_Process(layer, &view, false, true, true, &params));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('|').toStdString();
}
