// The platform object with an image: loading and the low-resolution modes, preview and
// full-size renders (unchanged stacks, cancellation, bursts), the look catalogue, histograms,
// thumbnails, masks, copies, saving, and concurrent saves with full-size requests.
#include "PlatformObjectFixture.h"

#include "LMVPlatformObject.h"
#include "MD5.h"
#include "ParametersLV.h"
#include "StackedCorrection.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

using namespace fixture;

namespace {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string picture(int w = 240, int h = 160, const std::string& name = "picture.png")
    {
        return writePicture(m_dir, name, w, h);
    }
    std::string temp(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }

    LibraryFolder m_libs;
    QTemporaryDir m_dir;
};

int load(LMVPlatformImpl* p, const std::string& path, int previewSize, float* scaling = nullptr)
{
    float s = 0;
    return p->LoadImageFromPath(path.c_str(), nullptr, previewSize, scaling ? scaling : &s, nullptr, nullptr,
                                nullptr);
}

}  // namespace

// ---- loading and resolution modes ------------------------------------------------------------

TEST_F(PlatformTest, LoadsPreviewAndFullSizeWithTheirScaling)
{
    Owned p{create(m_libs.path())};
    float scaling = 0;
    ASSERT_EQ(load(p.p, picture(240, 160), 120, &scaling), LMVSTATUS_OK);
    EXPECT_FLOAT_EQ(scaling, 0.5f);
    LMVImageTransfer preview{}, full{};
    ASSERT_EQ(p->GetImage(&preview, true, false), LMVSTATUS_OK);
    ASSERT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK);
    EXPECT_EQ(preview.iWidth, 120);
    EXPECT_EQ(preview.iHeight, 80);
    EXPECT_EQ(full.iWidth, 240);
    EXPECT_EQ(full.iHeight, 160);
    // The full-size pixels are the file's.
    const auto picturePixels = testPicture(240, 160);
    EXPECT_EQ(full.channels[0][full.iBytesPerPixel * 7 + 0], picturePixels.row(0)[3 * 7 + 0]);
    EXPECT_EQ(full.channels[0][size_t(full.iStride) * 100 + 2], picturePixels.row(100)[2]);
    // An analysis exists once the load returns on a thread without an event loop.
    std::string fingerprint;
    p->GetImageFingerprint(fingerprint);
    EXPECT_NE(fingerprint, std::string(32, '0'));
    p->GetImageFingerprint(fingerprint);
    EXPECT_EQ(fingerprint.size(), 64u);
    bool isRaw = true;
    std::string camera, lens;
    int w = 0, h = 0;
    EXPECT_EQ(p->GetImageProperties(&isRaw, camera, lens, &w, &h), LMVSTATUS_OK);
    EXPECT_FALSE(isRaw);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 160);
}

TEST_F(PlatformTest, BrokenFilesAndUnusableObjectsFailToLoad)
{
    Owned p{create(m_libs.path())};
    writeText(temp("broken.jpg"), "not a picture");
    EXPECT_EQ(load(p.p, temp("broken.jpg"), 100), LMVSTATUS_FAIL);
    EXPECT_EQ(load(p.p, temp("missing.png"), 100), LMVSTATUS_FAIL);
    LMVImageTransfer t{};
    EXPECT_EQ(p->GetImage(&t, true, false), LMVSTATUS_FAIL);
    std::string fingerprint;
    p->GetImageFingerprint(fingerprint);
    EXPECT_EQ(fingerprint, std::string(32, '0'));
    Owned unusable{create("/nonexistent")};
    EXPECT_EQ(load(unusable.p, picture(), 100), LMVSTATUS_FAIL);
}

TEST_F(PlatformTest, LowResolutionModes)
{
    const std::string path = picture(240, 160);
    struct Case {
        bool lowRes, lowResPrecalc;
        bool fullKept;     // a full-size request describes the full size
        bool fullRenders;  // a full-size correction renders
    };
    const Case cases[] = {
        {false, false, true, true},
        {true, false, false, true},   // full-size requests fall back to the preview
        {true, true, false, true},
        {false, true, true, true},    // the analysis mode needs the resolution mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lowRes " << c.lowRes << " lowResPrecalc " << c.lowResPrecalc);
        Owned p{create(m_libs.path(), c.lowRes, c.lowResPrecalc)};
        EXPECT_EQ(p->isLowRes(), c.lowRes);
        EXPECT_EQ(p->isLowResPrecalc(), c.lowRes && c.lowResPrecalc);
        ASSERT_EQ(load(p.p, path, 100), LMVSTATUS_OK);
        LMVImageTransfer full{};
        ASSERT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK);
        EXPECT_EQ(full.iWidth, c.fullKept ? 240 : 100);
        Request r = Request::corrective();
        LMVDetector d{};
        EXPECT_EQ(p->ApplyCorrection(&r.stack, &d, true), c.fullRenders ? LMVSTATUS_OK : LMVSTATUS_FAIL);
        EXPECT_TRUE(d.bDone);
        int w = 0, h = 0;
        bool raw;
        std::string a, b;
        p->GetImageProperties(&raw, a, b, &w, &h);
        EXPECT_EQ(w, 240);  // the full-size geometry is known in every mode
    }
}

TEST_F(PlatformTest, ToLowResFreesTheFullSizeAndKeepsThePreview)
{
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(240, 160), 100), LMVSTATUS_OK);
    EXPECT_EQ(p->toLowRes(), LMVSTATUS_OK);
    EXPECT_TRUE(p->isLowRes());
    LMVImageTransfer full{};
    ASSERT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK);
    EXPECT_EQ(full.iWidth, 100);
    EXPECT_TRUE(p->getOriginalRep(true).pixels.empty());
    EXPECT_FALSE(p->getOriginalRep(false).pixels.empty());
}

TEST_F(PlatformTest, CopyShowsTheSourceImageWithoutReadingTheFile)
{
    const std::string path = picture(240, 160);
    Owned source{create(m_libs.path())};
    ASSERT_EQ(load(source.p, path, 100), LMVSTATUS_OK);
    QFile::remove(QString::fromStdString(path));
    Owned copy{static_cast<LMVPlatformImpl*>(LmvPlatformCreateCopy(source.p, 100, false, false))};
    LMVImageTransfer a{}, b{};
    ASSERT_EQ(source->GetImage(&a, true, true), LMVSTATUS_OK);
    ASSERT_EQ(copy->GetImage(&b, true, true), LMVSTATUS_OK);
    EXPECT_EQ(pixelsOf(a), pixelsOf(b));
    EXPECT_NE(a.channels[0], b.channels[0]);
    EXPECT_EQ(copy->sourceFilePath, path);
    Owned lowCopy{static_cast<LMVPlatformImpl*>(LmvPlatformCreateCopy(source.p, 100, true, false))};
    ASSERT_EQ(lowCopy->GetImage(&b, true, true), LMVSTATUS_OK);
    EXPECT_EQ(b.iWidth, 100);
}

// ---- corrections --------------------------------------------------------------------------------

TEST_F(PlatformTest, UnchangedStackAnswersFailWithTheDetectorFilled)
{
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(), 160), LMVSTATUS_OK);
    Request r = Request::corrective();
    LMVDetector first{}, second{};
    ASSERT_EQ(p->ApplyCorrection(&r.stack, &first, false), LMVSTATUS_OK);
    EXPECT_TRUE(first.bDone);
    LMVImageTransfer before{};
    p->GetImage(&before, false, false);
    const auto rendered = pixelsOf(before);
    EXPECT_EQ(p->ApplyCorrection(&r.stack, &second, false), LMVSTATUS_FAIL);
    EXPECT_TRUE(second.bDone);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    // A changed stack renders again; the full size keeps its own last stack.
    r.params.ASSOn = 0;
    r.params.strength = 40;
    EXPECT_EQ(p->ApplyCorrection(&r.stack, &second, false), LMVSTATUS_OK);
    EXPECT_EQ(p->ApplyCorrection(&r.stack, &second, true), LMVSTATUS_OK);
    // The corrected preview differs from the original and the original stays pristine.
    LMVImageTransfer original{};
    p->GetImage(&original, true, false);
    EXPECT_NE(pixelsOf(original), rendered);
    // A request for the background colour always renders.
    LMVDetector bg{};
    bg.bDoBGDetection = true;
    EXPECT_EQ(p->ApplyCorrection(&r.stack, &bg, false), LMVSTATUS_OK);
    EXPECT_TRUE(bg.bDoBGDetection);
    // Face retouching depends on face data outside the stack: the same stack renders again.
    Request faces = Request::corrective(true);
    EXPECT_EQ(p->ApplyCorrection(&faces.stack, &second, false), LMVSTATUS_OK);
    EXPECT_EQ(p->ApplyCorrection(&faces.stack, &second, false), LMVSTATUS_OK);
}

// Counts the engine's mask fills and keeps a copy of the mask each balancing is given.
struct MaskSpy {
    static decltype(&::LMV_FillBGMask) fill;
    static decltype(&::LMV_BGSyncApply) apply;
    static std::atomic<int> fills;
    static std::vector<uint8_t> lastMask;
    static const unsigned char* lastPointer;
    static bool lastHadMask;
    static int countingFill(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, unsigned char* mask,
                            const LMVBGMASKPARAM* settings)
    {
        ++fills;
        return fill(image, engine, profile, mask, settings);
    }
    static int recordingApply(LMVIMAGE* image, const unsigned char* mask, LMVENGINE* engine,
                              const LMVBGPROFILE* profile, double tr, double tg, double tb, int strength, double br,
                              double bg, double bb, int tolerance, int high, int low)
    {
        lastHadMask = mask != nullptr;
        lastPointer = mask;
        lastMask.assign(mask, mask ? mask + size_t(image->width) * image->height : mask);
        return apply(image, mask, engine, profile, tr, tg, tb, strength, br, bg, bb, tolerance, high, low);
    }
    explicit MaskSpy(LMVPlatformImpl* p)
    {
        fill = p->LMV_FillBGMask;
        apply = p->LMV_BGSyncApply;
        fills = 0;
        p->LMV_FillBGMask = &countingFill;
        p->LMV_BGSyncApply = &recordingApply;
    }
};
decltype(&::LMV_FillBGMask) MaskSpy::fill = nullptr;
decltype(&::LMV_BGSyncApply) MaskSpy::apply = nullptr;
std::atomic<int> MaskSpy::fills{0};
std::vector<uint8_t> MaskSpy::lastMask;
bool MaskSpy::lastHadMask = false;
const unsigned char* MaskSpy::lastPointer = nullptr;

// What the engine is asked, in order: the background mask's fill ('F') and the render's background
// profile ('P'), which a render asks for only once it holds the render lock.
struct EngineOrder {
    static decltype(&::LMV_FillBGMask) fill;
    static decltype(&::LMV_CreateBGProfile) profile;
    static std::mutex lock;
    static std::string calls;
    static int orderedFill(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* p, unsigned char* mask,
                           const LMVBGMASKPARAM* settings)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            calls += 'F';
        }
        return fill(image, engine, p, mask, settings);
    }
    static LMVBGPROFILE* orderedProfile()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            calls += 'P';
        }
        return profile();
    }
    explicit EngineOrder(LMVPlatformImpl* p)
    {
        fill = p->LMV_FillBGMask;
        profile = p->LMV_CreateBGProfile;
        calls.clear();
        p->LMV_FillBGMask = &orderedFill;
        p->LMV_CreateBGProfile = &orderedProfile;
    }
    static std::string take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(calls, std::string());
    }
};
decltype(&::LMV_FillBGMask) EngineOrder::fill = nullptr;
decltype(&::LMV_CreateBGProfile) EngineOrder::profile = nullptr;
std::mutex EngineOrder::lock;
std::string EngineOrder::calls;

// Making a mask takes the reload lock, which comes before the render lock (a low-resolution render
// holds it all through): a save makes the loaded image's mask before its render, whether it is
// given the loaded pixels or not, and a render that finds its mask made makes none.
TEST_F(PlatformTest, ASaveMakesItsBackgroundMaskBeforeItsRender)
{
    const std::string photo = picture(240, 160);
    for (bool given : {false, true}) {
        SCOPED_TRACE(given ? "given the loaded pixels" : "decoding afresh");
        Owned p{create(m_libs.path())};
        ASSERT_EQ(load(p.p, photo, 120), LMVSTATUS_OK);
        EngineOrder order(p.p);
        Request r;
        r.params.bgm_bEnabled = true;
        r.params.bgm_iMaskLevel = 40;
        r.params.bgm_iMinRegion = 50;
        r.params.bgm_iExposure = 20;
        LMVSaveSettings settings{};
        settings.fJpegQuality = 0.92f;
        if (given)
            p->giveLoadedImageToNextSave();
        ASSERT_EQ(p->ProcessImageFromPath(photo.c_str(), temp("first.png").c_str(), &r.stack, false, &settings,
                                          &r.crop, true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr,
                                          nullptr),
                  LMVSTATUS_OK);
        EXPECT_EQ(EngineOrder::take(), "FP");
        // Other mask parameters: a new mask, again before the render.
        r.params.bgm_iMaskLevel = 60;
        ASSERT_EQ(p->ProcessImageFromPath(photo.c_str(), temp("second.png").c_str(), &r.stack, false, &settings,
                                          &r.crop, true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr,
                                          nullptr),
                  LMVSTATUS_OK);
        EXPECT_EQ(EngineOrder::take(), given ? "P" : "FP");
    }
}

// Background balancing uses the object's mask, made once per image and mask parameters from the
// uncorrected image: renders of the same pair, at either size, make no second one.
// The backdrop mask counts backdrop that the subject encloses (the middle of a ring) as the
// subject's: balancing must not recolour a hole in the subject as if it were the backdrop.
TEST_F(PlatformTest, BackdropEnclosedByTheSubjectIsMaskedAsTheSubject)
{
    Owned p{create(m_libs.path())};
    const int w = 240, h = 160;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - w / 2.0, y - h / 2.0);
            const bool ring = r >= 18 && r <= 50;
            uint8_t* q = &px[(size_t(y) * w + x) * 3];
            q[0] = ring ? 210 : 40;
            q[1] = ring ? 60 : 110;
            q[2] = ring ? 50 : 200;
        }
    Request r;
    r.params.bgm_bEnabled = true;
    r.params.bgm_iMaskLevel = 40;
    r.params.bgm_iMinRegion = 50;
    const LMVParams record = r.params;
    BGMaskManager masks(p.p, nullptr);
    ASSERT_TRUE(masks.calcBGMaskFull(&record, px.data(), w, h, w * 3, false, false, false));
    const unsigned char* mask = masks.getBGMask(&record, true);
    ASSERT_NE(mask, nullptr);
    const auto at = [&](int x, int y) { return int(mask[size_t(y) * w + x]); };
    const int hole = at(w / 2, h / 2), ring = at(w / 2 + 34, h / 2), outside = at(8, 8);
    EXPECT_GT(std::abs(ring - outside), 128) << "the ring is told from the backdrop: " << ring << " " << outside;
    EXPECT_LT(std::abs(hole - ring), 32) << "the ring's middle is the subject's: " << hole << " " << ring;
}

// A mask request without a picture to make it from (no pixels, no side, no record) is refused
// before anything is touched: the mask made last stays current, byte for byte.
TEST_F(PlatformTest, ARefusedBackdropMaskRequestKeepsTheMaskMadeLast)
{
    Owned p{create(m_libs.path())};
    const int w = 96, h = 64;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t((i / 3 % w) < size_t(w / 2) ? 40 : 210);
    Request r;
    r.params.bgm_bEnabled = true;
    r.params.bgm_iMaskLevel = 40;
    r.params.bgm_iMinRegion = 50;
    const LMVParams record = r.params;
    BGMaskManager masks(p.p, nullptr);
    ASSERT_TRUE(masks.calcBGMaskFull(&record, px.data(), w, h, w * 3, false, false, false));
    ASSERT_TRUE(masks.hasBGMask(&record, true));
    const std::vector<uint8_t> made(masks.getBGMask(&record, true), masks.getBGMask(&record, true) + size_t(w) * h);

    struct Case { const char* what; const uint8_t* pixels; int width, height; const LMVParams* record; };
    const Case refused[] = {
        {"no pixels", nullptr, w, h, &record},
        {"no width", px.data(), 0, h, &record},
        {"a negative width", px.data(), -w, h, &record},
        {"no height", px.data(), w, 0, &record},
        {"a negative height", px.data(), w, -1, &record},
        {"no record", px.data(), w, h, nullptr},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(masks.calcBGMaskFull(c.record, c.pixels, c.width, c.height, w * 3, false, false, false)) << c.what;
        EXPECT_TRUE(masks.hasBGMask(&record, true)) << c.what;
        EXPECT_EQ(masks.maskWidth(), w) << c.what;
        const unsigned char* now = masks.getBGMask(&record, true);
        ASSERT_NE(now, nullptr) << c.what;
        EXPECT_TRUE(std::equal(made.begin(), made.end(), now)) << c.what;
    }
}

// A mask asked of a manager with no engine to make it (no platform object, or an engine library
// without the mask's entry) is refused, not called through a missing function.
TEST_F(PlatformTest, ABackdropMaskWithoutAnEngineToMakeItIsRefused)
{
    Owned p{create(m_libs.path())};
    const int w = 96, h = 64;
    std::vector<uint8_t> px(size_t(w) * h * 3, 120);
    Request r;
    r.params.bgm_bEnabled = true;
    const LMVParams record = r.params;
    {
        BGMaskManager orphan(nullptr, nullptr);
        EXPECT_FALSE(orphan.calcBGMaskFull(&record, px.data(), w, h, w * 3, false, false, false));
        EXPECT_FALSE(orphan.calcBGMask(&record));
        EXPECT_FALSE(orphan.hasBGMask(&record, true));
    }
    ASSERT_NE(p.p->LMV_FillBGMask, nullptr);
    const auto fill = p.p->LMV_FillBGMask;
    p.p->LMV_FillBGMask = nullptr;  // as bound from an engine library that lacks it
    BGMaskManager masks(p.p, nullptr);
    EXPECT_FALSE(masks.calcBGMaskFull(&record, px.data(), w, h, w * 3, false, false, false));
    EXPECT_FALSE(masks.hasBGMask(&record, true));
    EXPECT_EQ(masks.getBGMask(&record, true), nullptr);
    p.p->LMV_FillBGMask = fill;
    EXPECT_TRUE(masks.calcBGMaskFull(&record, px.data(), w, h, w * 3, false, false, false));
}

TEST_F(PlatformTest, BackgroundBalancingUsesTheMaskOfTheUncorrectedImageMadeOnce)
{
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(240, 160), 120), LMVSTATUS_OK);
    MaskSpy spy(p.p);
    Request r;
    r.params.bgm_bEnabled = true;
    r.params.bgm_iMaskLevel = 40;
    r.params.bgm_iMinRegion = 50;
    r.params.bgm_colorTarget = 0x2060C0;
    r.params.bgm_iTolerance = 1;
    r.params.bgm_iExposure = 20;
    r.params.iDeltaR = 90;  // the composite differs from the uncorrected image
    r.params.iDeltaB = -60;
    ASSERT_EQ(p->ApplyCorrection(&r.stack, nullptr, false), LMVSTATUS_OK);
    EXPECT_EQ(MaskSpy::fills, 1);
    ASSERT_TRUE(MaskSpy::lastHadMask);
    const std::vector<uint8_t> previewMask = MaskSpy::lastMask;
    // Another render of the pair (another exposure is not a mask parameter), then the full size.
    r.params.bgm_iExposure = 30;
    ASSERT_EQ(p->ApplyCorrection(&r.stack, nullptr, false), LMVSTATUS_OK);
    ASSERT_EQ(p->ApplyCorrection(&r.stack, nullptr, true), LMVSTATUS_OK);
    EXPECT_EQ(MaskSpy::fills, 1);
    const std::vector<uint8_t> fullMask = MaskSpy::lastMask;

    // The same masks made directly from the uncorrected full-size pixels.
    LMVImageTransfer original{}, preview{};
    ASSERT_EQ(p->GetImage(&original, true, true), LMVSTATUS_OK);
    ASSERT_EQ(p->GetImage(&preview, true, false), LMVSTATUS_OK);
    const LMVParams record = r.params;
    BGMaskManager direct(p.p, p->getMac()->getPrecalcParams());
    ASSERT_TRUE(direct.calcBGMaskFull(&record, original.channels[0], original.iWidth, original.iHeight,
                                      original.iStride, false, false, original.bAlpha));
    const unsigned char* made = direct.getBGMask(&record, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(fullMask, std::vector<uint8_t>(made, made + size_t(original.iWidth) * original.iHeight));
    std::vector<uint8_t> resized(size_t(preview.iWidth) * preview.iHeight);
    BGMaskManager::resizeGreyMask(resized.data(), made, preview.iWidth, preview.iHeight, original.iWidth,
                                  original.iHeight);
    EXPECT_EQ(previewMask, resized);
    // A mask of the corrected composite would differ: the comparison above can tell them apart.
    LMVImageTransfer corrected{};
    ASSERT_EQ(p->GetImage(&corrected, false, true), LMVSTATUS_OK);
    BGMaskManager fromComposite(p.p, p->getMac()->getPrecalcParams());
    ASSERT_TRUE(fromComposite.calcBGMaskFull(&record, corrected.channels[0], corrected.iWidth, corrected.iHeight,
                                             corrected.iStride, false, false, corrected.bAlpha));
    const unsigned char* other = fromComposite.getBGMask(&record, true);
    EXPECT_NE(fullMask, std::vector<uint8_t>(other, other + size_t(corrected.iWidth) * corrected.iHeight));

    // New mask parameters make a new mask, once.
    const int before = MaskSpy::fills;
    r.params.bgm_iMaskLevel = 60;
    ASSERT_EQ(p->ApplyCorrection(&r.stack, nullptr, false), LMVSTATUS_OK);
    ASSERT_EQ(p->ApplyCorrection(&r.stack, nullptr, true), LMVSTATUS_OK);
    EXPECT_EQ(MaskSpy::fills, before + 1);
}

// Saving another picture while one is loaded cannot balance with the loaded one's mask (of
// another size): a mask of the saved picture is made for that call.
TEST_F(PlatformTest, SavingAnotherPictureBalancesWithAMaskOfItsOwn)
{
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(240, 160), 120), LMVSTATUS_OK);
    MaskSpy spy(p.p);
    Request r;
    r.params.bgm_bEnabled = true;
    r.params.bgm_iMaskLevel = 40;
    r.params.bgm_iMinRegion = 50;
    ASSERT_EQ(p->ApplyCorrection(&r.stack, nullptr, false), LMVSTATUS_OK);
    ASSERT_EQ(MaskSpy::fills, 1);
    const unsigned char* full = p->getBGMask(&r.stack, true);
    const unsigned char* preview = p->getBGMask(&r.stack, false);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(preview, nullptr);
    LMVSaveSettings save{};
    save.fJpegQuality = 0.9f;
    const std::string other = picture(150, 200, "other.png");
    ASSERT_EQ(p->ProcessImageFromPath(other.c_str(), temp("other.tif").c_str(), &r.stack, true, &save, &r.crop, true,
                                      "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
              LMVSTATUS_OK);
    EXPECT_EQ(MaskSpy::fills, 2);
    EXPECT_TRUE(MaskSpy::lastHadMask);
    EXPECT_NE(MaskSpy::lastPointer, full);
    EXPECT_NE(MaskSpy::lastPointer, preview);
    EXPECT_EQ(MaskSpy::lastMask.size(), size_t(150) * 200);
    // The loaded picture's masks stay as they were.
    EXPECT_EQ(p->getBGMask(&r.stack, true), full);
    EXPECT_EQ(MaskSpy::fills, 2);
}

// An object that works on the reduced image makes its full-size mask from the full-size copy it
// was given; a copy of no pixels, no row length or no rows is no copy: the earlier one is gone
// too, and no mask is made (none of the full size could be read from it).
TEST_F(PlatformTest, AReducedObjectMasksFromTheFullSizeCopyItKeeps)
{
    const std::string path = picture(240, 160);
    Owned whole{create(m_libs.path())};
    ASSERT_EQ(load(whole.p, path, 100), LMVSTATUS_OK);
    LMVImageTransfer full{};
    ASSERT_EQ(whole->GetImage(&full, true, true), LMVSTATUS_OK);
    ASSERT_EQ(full.iWidth, 240);
    Owned reduced{create(m_libs.path(), true)};
    ASSERT_EQ(load(reduced.p, path, 100), LMVSTATUS_OK);
    LMVImageTransfer shown{};
    ASSERT_EQ(reduced->GetImage(&shown, true, true), LMVSTATUS_OK);
    ASSERT_EQ(shown.iWidth, 100);  // the kept copy is the only full-size source

    Request r;
    r.params.bgm_bEnabled = true;
    r.params.bgm_iMaskLevel = 40;
    r.params.bgm_iMinRegion = 50;
    const LMVParams record = r.params;
    PrecalcParams* precalc = reduced->getMac()->getPrecalcParams();
    BGMaskManager direct(reduced.p, precalc);
    ASSERT_TRUE(direct.calcBGMaskFull(&record, full.channels[0], 240, 160, full.iStride, false, false, full.bAlpha));
    const unsigned char* expected = direct.getBGMask(&record, true);
    ASSERT_NE(expected, nullptr);

    BGMaskManager kept(reduced.p, precalc);
    kept.createCopyOfOriginal(full.channels[0], full.iStride, 240, 160);
    const unsigned char* made = kept.getBGMask(&record, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(made, made + 240 * 160), std::vector<uint8_t>(expected, expected + 240 * 160));
    ASSERT_NE(kept.getBGMask(&record, false), nullptr);
    EXPECT_EQ(kept.previewWidth(), 100);

    struct Case {
        const char* name;
        const unsigned char* pixels;
        int stride, height;
    };
    const Case cases[] = {
        {"no pixels", nullptr, full.iStride, 160},
        {"no row length", full.channels[0], 0, 160},
        {"no rows", full.channels[0], full.iStride, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BGMaskManager m(reduced.p, precalc);
        m.createCopyOfOriginal(full.channels[0], full.iStride, 240, 160);
        m.createCopyOfOriginal(c.pixels, c.stride, 240, c.height);
        EXPECT_EQ(m.getBGMask(&record, true), nullptr);
    }
}

// A save that fails leaves the analysis of an object that works on the reduced image as its load
// made it from the full-size picture: a face edit afterwards is analysed at the full size (the
// object has no full-size pixels to make that copy again), as it is without the failed save.
TEST_F(PlatformTest, AFailedSaveLeavesAReducedObjectsFullSizeFaceAnalysis)
{
    const std::string photo = std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png";
    struct Edited {
        int status = -1;
        std::vector<int32_t> faces;  // id, rectangle, eyes of each face
        std::vector<uint8_t> shown;  // the preview with the faces retouched
    };
    auto edit = [&](bool failedSaveFirst) {
        Edited e;
        Owned p{create(m_libs.path(), true)};
        EXPECT_EQ(load(p.p, photo, 128), LMVSTATUS_OK);
        Request r = Request::corrective(true);
        if (failedSaveFirst) {
            LMVSaveSettings save{};
            save.fJpegQuality = 0.9f;
            EXPECT_NE(p->ProcessImageFromPath(photo.c_str(), temp("out.xyz").c_str(), &r.stack, false, &save, &r.crop,
                                              true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
                      LMVSTATUS_OK);
        }
        LMV_FACE* list = nullptr;
        int count = 0;
        EXPECT_EQ(p->GetFaceList(&list, &count), LMVSTATUS_OK);
        EXPECT_EQ(count, 1);
        if (count < 1)
            return e;
        LMV_FACE face = list[0];
        face.left += 4;  // the user moved the face a little
        e.status = p->ReplaceFace(&face);
        EXPECT_EQ(p->GetFaceList(&list, &count), LMVSTATUS_OK);
        for (int i = 0; i < count; ++i)
            e.faces.insert(e.faces.end(), {list[i].id, list[i].left, list[i].top, list[i].width, list[i].height,
                                           list[i].eye1X, list[i].eye1Y, list[i].eye2X, list[i].eye2Y});
        EXPECT_EQ(p->ApplyCorrection(&r.stack, nullptr, false), LMVSTATUS_OK);
        LMVImageTransfer shown{};
        EXPECT_EQ(p->GetImage(&shown, false, false), LMVSTATUS_OK);
        e.shown = pixelsOf(shown);
        return e;
    };
    const Edited plain = edit(false);
    ASSERT_EQ(plain.status, LMVSTATUS_OK);
    const Edited afterFailure = edit(true);
    EXPECT_EQ(afterFailure.status, plain.status);
    EXPECT_EQ(afterFailure.faces, plain.faces);
    EXPECT_TRUE(afterFailure.shown == plain.shown) << "the retouched preview differs";
}

TEST_F(PlatformTest, NullStackIsRefused)
{
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(), 120), LMVSTATUS_OK);
    LMVDetector d{};
    d.bDone = true;
    EXPECT_EQ(p->ApplyCorrection(nullptr, &d, false), LMVSTATUS_FAIL);
    EXPECT_FALSE(d.bDone);
    // Nothing is queued, so no report will come: the caller must not be told otherwise.
    EXPECT_EQ(p->ApplyCorrectionFullAsync(nullptr, nullptr, nullptr), LMVSTATUS_FAIL);
}

namespace {

// Progress of full-size corrections: counts finished renders and can hold or stop them.
struct Progress {
    std::mutex m;
    std::condition_variable cv;
    int finished = 0;
    int skipped = 0;
    bool gateOpen = true;
    int stopFromStep = -1;  // ask to stop at this step or later
    static bool callback(int step, int total, void* self)
    {
        auto* p = static_cast<Progress*>(self);
        std::unique_lock<std::mutex> lock(p->m);
        p->cv.wait(lock, [p] { return p->gateOpen; });
        if (step == total)
            ++p->finished;
        if (step == total + 1)
            ++p->skipped;
        p->cv.notify_all();
        return p->stopFromStep >= 0 && step >= p->stopFromStep && step < total;
    }
    void waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return finished + skipped >= count; });
    }
};

}  // namespace

TEST_F(PlatformTest, OnlyTheNewestOfABurstCompletesAndEqualsASynchronousRender)
{
    const std::string path = picture(320, 200);
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, path, 100), LMVSTATUS_OK);
    Progress progress;
    progress.gateOpen = false;  // the first request waits at its first report until all are queued
    Request r = Request::corrective();
    r.params.ASSOn = 0;
    for (int strength = 10; strength <= 100; strength += 10) {
        r.params.strength = strength;
        ASSERT_EQ(p->ApplyCorrectionFullAsync(&r.stack, &Progress::callback, &progress), LMVSTATUS_OK);
    }
    {
        std::lock_guard<std::mutex> lock(progress.m);
        progress.gateOpen = true;
    }
    progress.cv.notify_all();
    // The queue is serial: once the newest request has finished, every one before it has run or
    // gone, and the count is final.
    progress.waitFor(1);
    EXPECT_EQ(progress.finished, 1);
    LMVImageTransfer async{};
    ASSERT_EQ(p->GetImage(&async, false, true), LMVSTATUS_OK);

    Owned reference{create(m_libs.path())};
    ASSERT_EQ(load(reference.p, path, 100), LMVSTATUS_OK);
    LMVDetector d{};
    ASSERT_EQ(reference->ApplyCorrection(&r.stack, &d, true), LMVSTATUS_OK);
    LMVImageTransfer sync{};
    ASSERT_EQ(reference->GetImage(&sync, false, true), LMVSTATUS_OK);
    EXPECT_EQ(pixelsOf(async), pixelsOf(sync));
    // The full-size render of the newest stack is the last applied one.
    EXPECT_EQ(p->ApplyCorrection(&r.stack, &d, true), LMVSTATUS_FAIL);
}

TEST_F(PlatformTest, CancelledRenderIsNotRecordedAsApplied)
{
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(), 100), LMVSTATUS_OK);
    Request r = Request::corrective();
    Progress stopping;
    stopping.stopFromStep = 2;  // stops inside the pipeline
    p->ApplyCorrectionFullAsync(&r.stack, &Progress::callback, &stopping);
    p->getMac()->cancelAndWaitFullProcessingQueue();
    EXPECT_EQ(stopping.finished, 0);
    // The same stack again renders instead of being taken as already applied.
    Progress normal;
    p->ApplyCorrectionFullAsync(&r.stack, &Progress::callback, &normal);
    normal.waitFor(1);
    EXPECT_EQ(normal.finished, 1);
    EXPECT_EQ(normal.skipped, 0);
    // And once finished, the same stack is skipped.
    p->ApplyCorrectionFullAsync(&r.stack, &Progress::callback, &normal);
    normal.waitFor(2);
    EXPECT_EQ(normal.skipped, 1);
}

namespace {

// Counts the progress reports of full-size renders, so a test can act while one is under way.
struct Reports {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    static bool callback(int, int, void* self)
    {
        auto* r = static_cast<Reports*>(self);
        {
            std::lock_guard<std::mutex> lock(r->m);
            ++r->count;
        }
        r->cv.notify_all();
        return false;
    }
    void waitPast(int seen)
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return count > seen; });
    }
};

}  // namespace

// A save of the loaded file hands the face analysis's full-size copy back to the pool; a face
// edit afterwards makes it again from the pristine full-size pixels, neither the preview nor a
// full-size correction rendered before: each edit gives the faces and the retouched preview it
// gives without the save.
TEST_F(PlatformTest, FaceEditsAfterASaveAreAnalysedAtTheFullSize)
{
    const std::string photo = std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png";
    using Edit = int (*)(LMVPlatformImpl*, LMV_FACE);
    const struct {
        const char* name;
        Edit edit;
    } edits[] = {
        {"replace", [](LMVPlatformImpl* p, LMV_FACE f) { f.left += 4; return p->ReplaceFace(&f); }},
        {"add", [](LMVPlatformImpl* p, LMV_FACE f) { f.id += 100; f.left += 8; return p->AddFaces(&f, 1); }},
        {"reset", [](LMVPlatformImpl* p, LMV_FACE) { return p->ResetFaces(); }},
    };
    struct Edited {
        int status = -1;
        std::vector<int32_t> faces;  // id, rectangle, eyes of each face
        std::vector<uint8_t> shown;  // the preview with the faces retouched
    };
    for (const auto& e : edits) {
        for (bool rendered : {false, true}) {
            SCOPED_TRACE(testing::Message() << e.name << (rendered ? " after a full-size render" : ""));
            auto edit = [&](bool savedFirst) {
                Edited out;
                Owned p{create(m_libs.path())};
                EXPECT_EQ(load(p.p, photo, 128), LMVSTATUS_OK);
                Request r = Request::corrective(true);
                if (savedFirst) {
                    LMVSaveSettings save{};
                    save.fJpegQuality = 0.9f;
                    EXPECT_EQ(p->ProcessImageFromPath(photo.c_str(), temp("out.jpg").c_str(), &r.stack, false, &save,
                                                      &r.crop, true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr,
                                                      nullptr),
                              LMVSTATUS_OK);
                }
                if (rendered) {
                    Progress progress;
                    EXPECT_EQ(p->ApplyCorrectionFullAsync(&r.stack, &Progress::callback, &progress), LMVSTATUS_OK);
                    progress.waitFor(1);
                }
                LMV_FACE* list = nullptr;
                int count = 0;
                EXPECT_EQ(p->GetFaceList(&list, &count), LMVSTATUS_OK);
                EXPECT_EQ(count, 1);
                if (count < 1)
                    return out;
                out.status = e.edit(p.p, list[0]);
                EXPECT_EQ(p->GetFaceList(&list, &count), LMVSTATUS_OK);
                for (int i = 0; i < count; ++i)
                    out.faces.insert(out.faces.end(), {list[i].id, list[i].left, list[i].top, list[i].width,
                                                       list[i].height, list[i].eye1X, list[i].eye1Y, list[i].eye2X,
                                                       list[i].eye2Y});
                EXPECT_EQ(p->ApplyCorrection(&r.stack, nullptr, false), LMVSTATUS_OK);
                LMVImageTransfer shown{};
                EXPECT_EQ(p->GetImage(&shown, false, false), LMVSTATUS_OK);
                out.shown = pixelsOf(shown);
                return out;
            };
            const Edited plain = edit(false);
            ASSERT_EQ(plain.status, LMVSTATUS_OK);
            const Edited afterSave = edit(true);
            EXPECT_EQ(afterSave.status, plain.status);
            EXPECT_EQ(afterSave.faces, plain.faces);
            EXPECT_TRUE(afterSave.shown == plain.shown) << "the retouched preview differs";
        }
    }
}

TEST_F(PlatformTest, FaceEditsDuringAFullSizeRenderNeitherHangNorLeaveItRunning)
{
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(320, 200), 100), LMVSTATUS_OK);
    Request r = Request::corrective();
    const LMV_FACE face{};
    using Edit = int (*)(LMVPlatformImpl*, const LMV_FACE*);
    const Edit edits[] = {
        [](LMVPlatformImpl* o, const LMV_FACE* f) { return o->ReplaceFace(f); },
        [](LMVPlatformImpl* o, const LMV_FACE* f) { return o->AddFaces(f, 0); },
        [](LMVPlatformImpl* o, const LMV_FACE*) { return o->ResetFaces(); },
    };
    Reports reports;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        r.params.strength = 20 + round % 80;
        int seen;
        {
            std::lock_guard<std::mutex> lock(reports.m);
            seen = reports.count;
        }
        ASSERT_EQ(p->ApplyCorrectionFullAsync(&r.stack, &Reports::callback, &reports), LMVSTATUS_OK);
        // Edit while the render is between two of its reports.
        reports.waitPast(seen);
        // A hang is ended by the test's own time limit, with this case named.
        edits[round % 3](p.p, &face);
        // The edit waited for the render to stop: no report comes after it, also once the queue
        // has run everything it still held.
        int after;
        {
            std::lock_guard<std::mutex> lock(reports.m);
            after = reports.count;
        }
        p->getMac()->cancelAndWaitFullProcessingQueue();
        std::lock_guard<std::mutex> lock(reports.m);
        ASSERT_EQ(reports.count, after);
    }
}

// ---- looks --------------------------------------------------------------------------------------

namespace {

LMV_GUID guidOf(const std::string& text) { return ParametersLV::guidFromString(text); }

}  // namespace

// An empty catalogue is looked for again when the list is asked: looks added since the object
// was made are listed (a catalogue that has looks is kept as it is).
TEST_F(PlatformTest, AnEmptyLookCatalogueIsReadAgainWhenListed)
{
    const std::string luts = temp("looks");
    QDir().mkpath(QString::fromStdString(luts));
    const std::string identity = cubeTable([](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; });
    Owned p{create(m_libs.path(), false, false, luts)};
    EXPECT_TRUE(p->GetListOfLuts().empty());
    writeText(luts + "/Input/Warm/Soft.cube", identity);
    EXPECT_EQ(p->GetListOfLuts(), std::vector<std::string>{md5("Input/Warm/Soft.cube")});
    writeText(luts + "/Input/Warm/Later.cube", identity);
    EXPECT_EQ(p->GetListOfLuts(), std::vector<std::string>{md5("Input/Warm/Soft.cube")});
}

// A look's identifier is made from a 512-byte text: a relative path of 511 bytes is listed, one
// of 512 is not (it could not be named).
TEST_F(PlatformTest, LooksWithPathsTooLongToNameAreNotListed)
{
    const std::string luts = temp("looks");
    const std::string identity = cubeTable([](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; });
    const std::string folder(250, 'f');
    // "Input/" + folder + "/" + name + ".cube": 262 bytes besides the name.
    const std::string fits = "Input/" + folder + "/" + std::string(511 - 262, 'a') + ".cube";
    const std::string over = "Input/" + folder + "/" + std::string(512 - 262, 'b') + ".cube";
    ASSERT_EQ(fits.size(), 511u);
    ASSERT_EQ(over.size(), 512u);
    writeText(luts + "/" + fits, identity);
    writeText(luts + "/" + over, identity);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(luts + "/" + over)));
    Owned p{create(m_libs.path(), false, false, luts)};
    EXPECT_EQ(p->GetListOfLuts(), std::vector<std::string>{md5(fits)});
}

TEST_F(PlatformTest, LooksAreListedByTheDigestOfTheirRelativePaths)
{
    const std::string luts = temp("looks");
    const std::string identity = cubeTable([](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; });
    writeText(luts + "/Input/Warm/Soft.cube", identity);
    writeText(luts + "/Input/Warm/Loud.CUBE", identity);
    writeText(luts + "/Input/Warm/Other.3dl", identity);  // another type: not listed
    writeText(luts + "/Input/Direct.cube", identity);     // not inside a folder: not listed
    writeText(luts + "/Output/Film/.Hidden.cube", identity);
    writeText(luts + "/Output/Film/Deep/Nested.cube", identity);  // two folders down: not listed
    Owned p{create(m_libs.path(), false, false, luts)};
    std::vector<std::string> expected = {md5("Input/Warm/Soft.cube"), md5("Input/Warm/Loud.CUBE"),
                                         md5("Output/Film/.Hidden.cube")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(p->GetListOfLuts(), expected);
    EXPECT_EQ(md5("Input/Warm/Soft.cube"), LMVPlatformObject::stringFromGuid(guidOf(md5("Input/Warm/Soft.cube"))));

    // Loaded once per image, and again after a new load.
    ASSERT_EQ(load(p.p, picture(), 100), LMVSTATUS_OK);
    LMVPlatformObject* mac = p->getMac();
    AVFilterContext* a = mac->getLut(md5("Input/Warm/Soft.cube"), false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mac->getLut(md5("Input/Warm/Soft.cube"), false), a);
    EXPECT_EQ(mac->getLut(md5("Input/Warm/Soft.cube"), true), a);  // the cache answers either catalogue
    EXPECT_EQ(mac->getLutWithGuid(ParametersLV::zeroGuid(), false), nullptr);
    EXPECT_EQ(mac->getLut(md5("Input/Warm/Other.3dl"), false), nullptr);

    Owned empty{create(m_libs.path(), false, false, temp("no-such-folder"))};
    EXPECT_TRUE(empty->GetListOfLuts().empty());
}

TEST_F(PlatformTest, BuiltInLooksComeFromTheLibraryFolder)
{
    const std::string identity = cubeTable([](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; });
    writeText(m_libs.file("lut/Sky/Blue.cube"), identity);
    writeText(m_libs.file("lut/foliage/Green/Forest.cube"), identity);
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(), 100), LMVSTATUS_OK);
    LMVPlatformObject* mac = p->getMac();
    EXPECT_NE(mac->getLut(md5("Sky/Blue.cube"), true), nullptr);
    EXPECT_NE(mac->getLut(md5("foliage/Green/Forest.cube"), true), nullptr);
    // Built-in looks are not in the user catalogue unless already loaded.
    EXPECT_EQ(mac->getLut(md5("lut/Sky/Blue.cube"), true), nullptr);
    EXPECT_TRUE(p->GetListOfLuts().empty());
}

TEST_F(PlatformTest, BuiltInLooksAlsoAnswerToTheirAliases)
{
    const std::string identity = cubeTable([](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; });
    writeText(m_libs.file("lut/sky/Royal.cube"), identity);
    writeText(m_libs.file("lut/foliage/green/Max.cube"), identity);
    writeText(m_libs.file("outside.cube"), identity);
    writeText(m_libs.file("lut/aliases"), "# identifier path\n"
                                          "9b898c586addc5d7f27a03b2790523f4 sky/Royal.cube\n"
                                          "ACBCB87325E4EEAB427DAAB1DDB6BDA3 foliage/green/Max.cube\n"
                                          "00000000000000000000000000000001 ../outside.cube\n"
                                          "00000000000000000000000000000002 sky/Missing.cube\n"
                                          "short sky/Royal.cube\n");
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, picture(), 100), LMVSTATUS_OK);
    LMVPlatformObject* mac = p->getMac();
    EXPECT_NE(mac->getLut("9b898c586addc5d7f27a03b2790523f4", true), nullptr);
    EXPECT_NE(mac->getLut("acbcb87325e4eeab427daab1ddb6bda3", true), nullptr);
    EXPECT_NE(mac->getLut(md5("sky/Royal.cube"), true), nullptr);  // the path's own key stays
    EXPECT_EQ(mac->getLut("00000000000000000000000000000001", true), nullptr);
    EXPECT_EQ(mac->getLut("00000000000000000000000000000002", true), nullptr);
}

TEST_F(PlatformTest, LooksChangeThePixelsOfARender)
{
    const std::string luts = temp("looks");
    writeText(luts + "/Output/Test/Identity.cube",
              cubeTable([](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; }));
    writeText(luts + "/Output/Test/Swap.cube",
              cubeTable([](float r, float g, float b, float* o) { o[0] = b; o[1] = g; o[2] = r; }));
    Owned p{create(m_libs.path(), false, false, luts)};
    ASSERT_EQ(load(p.p, picture(200, 120), 200), LMVSTATUS_OK);
    LMVImageTransfer original{};
    ASSERT_EQ(p->GetImage(&original, true, false), LMVSTATUS_OK);
    const auto before = pixelsOf(original);
    const int step = original.iBytesPerPixel;

    const auto render = [&](const std::string& look, int strength) {
        Request r;
        r.params.boutLUT = true;
        r.params.outLUT = guidOf(md5(look));
        r.params.iOutLUTstrength = strength;
        LMVDetector d{};
        EXPECT_EQ(p->ApplyCorrection(&r.stack, &d, false), LMVSTATUS_OK);
        LMVImageTransfer out{};
        p->GetImage(&out, false, false);
        return pixelsOf(out);
    };
    const auto identity = render("Output/Test/Identity.cube", 100);
    int worst = 0;
    for (size_t i = 0; i < before.size(); ++i)
        worst = std::max(worst, std::abs(int(identity[i]) - int(before[i])));
    EXPECT_LE(worst, 1);

    const auto swapped = render("Output/Test/Swap.cube", 100);
    const auto half = render("Output/Test/Swap.cube", 50);
    for (size_t i = 0; i + 2 < before.size(); i += size_t(step)) {
        ASSERT_NEAR(swapped[i], before[i + 2], 1) << i;
        ASSERT_NEAR(swapped[i + 2], before[i], 1) << i;
        ASSERT_NEAR(swapped[i + 1], before[i + 1], 1) << i;
        ASSERT_NEAR(half[i], (before[i] + before[i + 2]) / 2.0, 1.5) << i;
        ASSERT_NEAR(half[i + 2], (before[i] + before[i + 2]) / 2.0, 1.5) << i;
    }
}

// ---- histogram, thumbnails, masks, resized copies ------------------------------------------

TEST_F(PlatformTest, HistogramCountsTheRegionAndSurvivesAnEmptyOne)
{
    // Two flat halves: left (10, 20, 30), right (200, 100, 50).
    lmv::imageio::Image img;
    img.allocate(100, 60, 3, 8);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            uint8_t* px = img.row(y) + 3 * x;
            px[0] = x < 50 ? 10 : 200;
            px[1] = x < 50 ? 20 : 100;
            px[2] = x < 50 ? 30 : 50;
        }
    std::string error;
    ASSERT_TRUE(lmv::imageio::writeImage(temp("halves.png"), img, lmv::imageio::FileType::Png,
                                         lmv::imageio::WriteOptions(), error));
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, temp("halves.png"), 100), LMVSTATUS_OK);
    LMV_HISTOGRAM h{};
    ASSERT_EQ(p->GetHistogram(&h, nullptr, true, 0), LMVSTATUS_OK);
    // Each half is a quarter of the largest four-bin sum: 254 / (3000 / 4) per pixel, capped.
    EXPECT_EQ(h.red[10], 255);
    EXPECT_EQ(h.red[200], 255);
    EXPECT_EQ(h.red[11], 0);
    EXPECT_EQ(h.green[100], 255);
    EXPECT_EQ(h.luminance[int(0.3 * 10 + 0.59 * 20 + 0.11 * 30)], 255);

    // A crop over the right half only.
    LMVCropSettings right{false, false, 0.0f, 0.75f, 0.5f, 0.5f, 1.0f};
    ASSERT_EQ(p->GetHistogram(&h, &right, true, 0), LMVSTATUS_OK);
    EXPECT_EQ(h.red[10], 0);
    EXPECT_EQ(h.red[200], 255);

    // With smoothing the peak is spread over neighbours.
    ASSERT_EQ(p->GetHistogram(&h, nullptr, true, 1), LMVSTATUS_OK);
    EXPECT_GT(h.red[10], h.red[12]);
    EXPECT_GT(h.red[12], 0);

    // A region that misses the image leaves every bin 0 in both modes.
    LMVCropSettings outside{false, false, 0.0f, 5.0f, 5.0f, 0.1f, 0.1f};
    for (int smoothing : {0, 1}) {
        std::memset(&h, 7, sizeof h);
        ASSERT_EQ(p->GetHistogram(&h, &outside, true, smoothing), LMVSTATUS_OK);
        EXPECT_EQ(*std::max_element(h.red, h.red + 256), 0);
        EXPECT_EQ(*std::max_element(h.luminance, h.luminance + 256), 0);
    }
    Owned none{create(m_libs.path())};
    EXPECT_EQ(none->GetHistogram(&h, nullptr, true, 0), LMVSTATUS_FAIL);
}

// Unsmoothed, a bin is its count over a quarter of the largest sum of four neighbouring bins,
// times 254: here values below 128 are three times as frequent as the others, which come out at
// a third of their height.
TEST_F(PlatformTest, HistogramBinsAreInProportionToTheirCounts)
{
    lmv::imageio::Image img;
    img.allocate(256, 64, 3, 8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t v = uint8_t(y < 32 ? x : x % 128);
            uint8_t* px = img.row(y) + 3 * x;
            px[0] = px[1] = px[2] = v;
        }
    std::string error;
    ASSERT_TRUE(lmv::imageio::writeImage(temp("ramps.png"), img, lmv::imageio::FileType::Png,
                                         lmv::imageio::WriteOptions(), error));
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, temp("ramps.png"), 256), LMVSTATUS_OK);
    // The record sits in a caller's memory: nothing past its last bin is written, in either mode.
    struct {
        LMV_HISTOGRAM h;
        uint8_t after[64];
    } guarded;
    LMV_HISTOGRAM& h = guarded.h;
    for (int smoothing : {0, 1}) {
        std::memset(&guarded, 0x5a, sizeof guarded);
        ASSERT_EQ(p->GetHistogram(&h, nullptr, true, smoothing), LMVSTATUS_OK);
        for (uint8_t b : guarded.after)
            ASSERT_EQ(b, 0x5a) << "smoothing " << smoothing;
        if (smoothing)
            continue;
        for (const uint8_t* bins : {h.red, h.green, h.blue})
            for (int v = 0; v < 256; ++v)
                ASSERT_EQ(bins[v], v < 128 ? 254 : 84) << v;  // 96 and 32 of 96
    }
}

TEST_F(PlatformTest, ThumbnailsAreScaledCopiesTheObjectFreesOnce)
{
    const std::string path = picture(240, 160);
    Owned p{create(m_libs.path())};
    LMVImageTransfer t{};
    int orientation = 1;
    ASSERT_EQ(p->CreateThumbnail(path.c_str(), 60, &t, &orientation, nullptr), LMVSTATUS_OK);
    EXPECT_EQ(t.iWidth, 60);
    EXPECT_EQ(t.iHeight, 40);
    EXPECT_EQ(t.iDepth, 0);
    EXPECT_FALSE(t.bBGR);
    EXPECT_EQ(t.iBytesPerPixel, t.bAlpha ? 4 : 3);
    EXPECT_EQ(p->thumbnails.size(), 1u);
    // The pixels are the picture reduced: a flat corner keeps its colour roughly.
    const auto ref = testPicture(240, 160);
    EXPECT_NEAR(t.channels[0][2], ref.row(0)[2], 6);
    EXPECT_EQ(p->ReleaseThumbnail(&t), LMVSTATUS_OK);
    EXPECT_TRUE(p->thumbnails.empty());
    EXPECT_EQ(p->ReleaseThumbnail(&t), LMVSTATUS_OK);  // not listed any more: nothing freed twice
    LMVImageTransfer none{};
    EXPECT_EQ(p->CreateThumbnail(temp("missing.png").c_str(), 60, &none, &orientation, nullptr), LMVSTATUS_FAIL);
    EXPECT_TRUE(p->thumbnails.empty());
}

TEST_F(PlatformTest, MasksAreHalfOpaqueRedAndBlueOverlays)
{
    Owned p{create(m_libs.path())};
    LMVParams layers[3];
    LMVMask masks[3] = {};
    for (int i = 0; i < 3; ++i) {
        initializeEmptyParams(&layers[i]);
        masks[i].centerX = masks[i].centerY = 0.5f;
        masks[i].width = masks[i].height = 0.5f;
        masks[i].feather = 0.2f;
    }
    masks[1].type = MASK_RADIAL;
    masks[2].type = MASK_ALL;
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    LMVParamsStack stack{3, layers, masks, &crop, nullptr, 0};
    LMVImageTransfer first{}, second{};
    EXPECT_EQ(p->CreateMask(&first, &second, &stack, 0, 0, 1.0f, 64, 1), LMVSTATUS_FAIL);
    EXPECT_EQ(p->CreateMask(&first, &second, &stack, 1, 3, 1.0f, 64, 1), LMVSTATUS_FAIL);
    EXPECT_EQ(first.channels[0], nullptr);
    ASSERT_EQ(p->CreateMask(&first, &second, &stack, 2, 1, 1.0f, 64, 1), LMVSTATUS_OK);
    EXPECT_EQ(p->thumbnails.size(), 2u);
    for (const LMVImageTransfer* t : {&first, &second}) {
        EXPECT_EQ(t->iBytesPerPixel, 4);
        EXPECT_TRUE(t->bAlpha);
        EXPECT_EQ(t->iStride, 4 * t->iWidth);
        EXPECT_GT(t->iWidth, 0);
    }
    // Layer 1 (radial) went to second, a blue overlay (v, 0, 0, v); layer 2 to first, red (0, 0, v, v).
    int secondMax = 0, secondMin = 255;
    for (int i = 0; i < second.iWidth * second.iHeight; ++i) {
        const uint8_t* px = second.channels[0] + 4 * i;
        ASSERT_EQ(px[0], px[3]);
        ASSERT_EQ(px[1], 0);
        ASSERT_EQ(px[2], 0);
        ASSERT_LE(px[3], 127);
        secondMax = std::max<int>(secondMax, px[3]);
        secondMin = std::min<int>(secondMin, px[3]);
    }
    EXPECT_GT(secondMax, secondMin);  // a radial mask is not flat
    for (int i = 0; i < first.iWidth * first.iHeight; ++i) {
        const uint8_t* px = first.channels[0] + 4 * i;
        ASSERT_EQ(px[0], 0);
        ASSERT_EQ(px[1], 0);
        ASSERT_EQ(px[2], px[3]);
    }
    p->ReleaseThumbnail(&first);
    p->ReleaseThumbnail(&second);
    EXPECT_TRUE(p->thumbnails.empty());
}

// A stack without crop settings masks the whole frame as it stands: its masks are those of the
// whole-frame crop, unturned and unmirrored (a mirrored crop gives the mirror image).
TEST_F(PlatformTest, MasksWithoutCropSettingsAreThoseOfTheWholeFrame)
{
    Owned p{create(m_libs.path())};
    LMVParams layers[2];
    LMVMask masks[2] = {};
    for (int i = 0; i < 2; ++i) {
        initializeEmptyParams(&layers[i]);
        masks[i].type = MASK_RADIAL;
        masks[i].centerX = 0.3f;  // off the middle both ways: every mirror and turn shows
        masks[i].centerY = 0.25f;
        masks[i].width = 0.3f;
        masks[i].height = 0.2f;
        masks[i].feather = 0.1f;
    }
    auto alphaOf = [&](const LMVCropSettings* crop) {
        LMVParamsStack stack{2, layers, masks, const_cast<LMVCropSettings*>(crop), nullptr, 0};
        LMVImageTransfer first{}, second{};
        EXPECT_EQ(p->CreateMask(&first, &second, &stack, 0, 1, 1.5f, 64, 1), LMVSTATUS_OK);
        std::vector<std::vector<uint8_t>> rows(size_t(std::max(first.iHeight, 0)));
        for (int y = 0; y < first.iHeight; ++y)
            for (int x = 0; x < first.iWidth; ++x)
                rows[size_t(y)].push_back(first.channels[0][size_t(y) * first.iStride + 4 * size_t(x) + 3]);
        p->ReleaseThumbnail(&first);
        p->ReleaseThumbnail(&second);
        return rows;
    };
    const LMVCropSettings whole{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    const auto framed = alphaOf(&whole);
    ASSERT_GT(framed.size(), 1u);
    EXPECT_EQ(alphaOf(nullptr), framed);
    LMVCropSettings mirrored = whole;
    mirrored.bFlipY = true;
    auto flipped = alphaOf(&mirrored);
    EXPECT_NE(flipped, framed);
    mirrored = whole;
    mirrored.bFlipX = true;
    EXPECT_NE(alphaOf(&mirrored), framed);
}

TEST_F(PlatformTest, ResizedCopyKeepsTheAspectWhenAsked)
{
    Owned p{create(m_libs.path())};
    LMVImageTransfer out{};
    EXPECT_EQ(p->CopyImageResizedForAI(&out, true, 100, true), LMVSTATUS_FAIL);
    ASSERT_EQ(load(p.p, picture(300, 200), 300), LMVSTATUS_OK);
    ASSERT_EQ(p->CopyImageResizedForAI(&out, true, 100, true), LMVSTATUS_OK);
    EXPECT_EQ(out.iWidth, 150);
    EXPECT_EQ(out.iHeight, 100);
    std::vector<uint8_t> buffer(size_t(out.iStride) * out.iHeight);
    out.channels[0] = buffer.data();
    ASSERT_EQ(p->CopyImageResizedForAI(&out, true, 100, true), LMVSTATUS_OK);
    EXPECT_NEAR(buffer[2], testPicture(300, 200).row(0)[2], 8);
    LMVImageTransfer square{};
    ASSERT_EQ(p->CopyImageResizedForAI(&square, true, 100, false), LMVSTATUS_OK);
    EXPECT_EQ(square.iWidth, 100);
    EXPECT_EQ(square.iHeight, 100);
}

// ---- saving ---------------------------------------------------------------------------------------

TEST_F(PlatformTest, SavesThroughThePipelineAndNeverTouchesTheSourceOnFailure)
{
    const std::string path = picture(240, 160, "source.png");
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, path, 100), LMVSTATUS_OK);
    Request r = Request::corrective();
    LMVSaveSettings save{};
    save.fJpegQuality = 0.9f;
    const std::string out = temp("out.tif");
    ASSERT_EQ(p->ProcessImageFromPath(path.c_str(), out.c_str(), &r.stack, false, &save, &r.crop, true, "", nullptr,
                                      nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
              LMVSTATUS_OK);
    lmv::imageio::Image written;
    std::string error;
    ASSERT_TRUE(lmv::imageio::readImage(out, written, error)) << error;
    EXPECT_EQ(written.width, 240);
    EXPECT_EQ(written.height, 160);
    // Corrected like the full-size render of the same stack.
    LMVDetector d{};
    ASSERT_EQ(p->ApplyCorrection(&r.stack, &d, true), LMVSTATUS_OK);
    LMVImageTransfer full{};
    p->GetImage(&full, false, true);
    EXPECT_NEAR(written.row(80)[3 * 120], full.channels[0][size_t(full.iStride) * 80 + full.iBytesPerPixel * 120], 2);

    // A broken source fails and leaves the existing target as it was.
    writeText(temp("broken.png"), "broken");
    const QByteArray kept = [&] {
        QFile f(QString::fromStdString(out));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_NE(p->ProcessImageFromPath(temp("broken.png").c_str(), out.c_str(), &r.stack, true, &save, &r.crop, true,
                                      "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
              LMVSTATUS_OK);
    QFile f(QString::fromStdString(out));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);
}

TEST_F(PlatformTest, ParallelSavesWithABurstOfFullSizeRequests)
{
    const std::string path = picture(320, 200, "source.png");
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, path, 100), LMVSTATUS_OK);
    Request r = Request::corrective();
    r.params.ASSOn = 0;
    std::atomic<int> saved{0};
    std::vector<std::thread> savers;
    // Half the saves share the loaded object (its lock takes them in turn), half run on copies
    // of it with engines of their own, truly at once.
    for (int i = 0; i < 8; ++i)
        savers.emplace_back([&, i] {
            Request mine = Request::corrective();
            LMVSaveSettings save{};
            const std::string out = temp("out" + std::to_string(i) + ".jpg");
            LMVPlatformImpl* target =
                i % 2 ? static_cast<LMVPlatformImpl*>(LmvPlatformCreateCopy(p.p, 100, false, false)) : p.p;
            if (target->ProcessImageFromPath(path.c_str(), out.c_str(), &mine.stack, i % 4 == 0, &save, &mine.crop,
                                             true, "", nullptr, nullptr, nullptr, i + 1, 8, nullptr, nullptr,
                                             nullptr) == LMVSTATUS_OK)
                ++saved;
            if (target != p.p)
                target->Release();
        });
    Progress progress;
    for (int strength = 10; strength <= 100; strength += 10) {
        r.params.strength = strength;
        p->ApplyCorrectionFullAsync(&r.stack, &Progress::callback, &progress);
        LMVDetector d{};
        p->ApplyCorrection(&r.stack, &d, false);
    }
    for (std::thread& t : savers)
        t.join();
    progress.waitFor(1);
    // Renders still queued report into `progress`: end them before it goes.
    p->getMac()->cancelAndWaitFullProcessingQueue();
    EXPECT_EQ(saved.load(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(temp("out" + std::to_string(i) + ".jpg"))));
}

// Every background profile a background-balancing render or save asks the engine for is given
// back to it: none are left with the engine however many renders are made.
struct BGProfiles {
    static decltype(&::LMV_CreateBGProfile) make;
    static decltype(&::LMV_ReleaseBGProfile) release;
    static std::atomic<int> made, released;
    static LMVBGPROFILE* counted() { return ++made, make(); }
    static void given(LMVBGPROFILE* profile)
    {
        ++released;
        release(profile);
    }
    explicit BGProfiles(LMVPlatformImpl* p)
    {
        make = p->LMV_CreateBGProfile;
        release = p->LMV_ReleaseBGProfile;
        made = released = 0;
        p->LMV_CreateBGProfile = &counted;
        p->LMV_ReleaseBGProfile = &given;
    }
};
decltype(&::LMV_CreateBGProfile) BGProfiles::make = nullptr;
decltype(&::LMV_ReleaseBGProfile) BGProfiles::release = nullptr;
std::atomic<int> BGProfiles::made{0};
std::atomic<int> BGProfiles::released{0};

TEST_F(PlatformTest, EveryBackgroundProfileOfARenderOrSaveIsGivenBack)
{
    const std::string photo = picture(240, 160);
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, photo, 120), LMVSTATUS_OK);
    ASSERT_TRUE(p->LMV_CreateBGProfile && p->LMV_ReleaseBGProfile);
    BGProfiles counting(p.p);
    Request r;
    r.params.bgm_bEnabled = true;
    r.params.bgm_iMaskLevel = 40;
    r.params.bgm_iMinRegion = 50;
    r.params.bgm_iExposure = 20;
    LMVDetector d{};
    ASSERT_EQ(p->ApplyCorrection(&r.stack, &d, false), LMVSTATUS_OK);
    LMVSaveSettings settings{};
    settings.fJpegQuality = 0.92f;
    ASSERT_EQ(p->ProcessImageFromPath(photo.c_str(), temp("balanced.png").c_str(), &r.stack, false, &settings, &r.crop,
                                      true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
              LMVSTATUS_OK);
    EXPECT_GE(BGProfiles::made.load(), 2) << "the render and the save each balance the background";
    EXPECT_EQ(BGProfiles::released.load(), BGProfiles::made.load());
}
