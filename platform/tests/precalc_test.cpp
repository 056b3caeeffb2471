// The analysis cache: how the engine's verdict becomes the result (a failed analysis is never a
// success), the face and clip-art findings, red eyes through the red-eye library, faces of the
// face beautification, and the fingerprint.
#include "LMVPlatformImpl.h"
#include "LmvLibraryNames.h"
#include "PortraitFixture.h"
#include "PrecalcParams.h"
#include "SfbEngine.h"
#include "fakeengine/FakeEngine.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const std::string kStageLib = std::string(LMV_STAGE_DIR) + "/lib/lumivant";

// A platform object over the stand-in engine and the real red-eye library.
class Analysis : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {LMV_ENGINE_LIB_NAME, LMV_ENGINE_AVX_LIB_NAME})
            ASSERT_TRUE(QFile::link(FAKE_ENGINE_PATH, dir.filePath(name)));
        ASSERT_TRUE(QFile::link(QString::fromStdString(kStageLib + "/" LMV_REDEYE_LIB_NAME),
                                dir.filePath(LMV_REDEYE_LIB_NAME)));
        platform = static_cast<LMVPlatformImpl*>(
            LmvPlatformCreate("test", dir.path().toUtf8().constData(), nullptr, nullptr, false, false));
        ASSERT_FALSE(platform->isReleased());
        engineLib = dlopen(FAKE_ENGINE_PATH, RTLD_LAZY | RTLD_LOCAL);
        config = static_cast<FakeEngineConfig*>(dlsym(engineLib, FAKE_ENGINE_CONFIG));
        ASSERT_NE(config, nullptr);
        *config = FakeEngineConfig{};
        config->returnProfile = true;
        portrait = Portrait::load();
        view = Portrait::view(portrait.rgb);
    }
    void TearDown() override
    {
        if (config) {
            EXPECT_EQ(config->profilesAlive, 0) << "every profile is released with its analysis";
        }
        platform->Release();
        dlclose(engineLib);
    }

    int analyse(PrecalcParams& p, bool run, bool noise, bool redEye, bool sfb, LumivantImageTransfer* reImage = nullptr,
                bool flashNotFired = false)
    {
        return p.precalculateParams(&view, reImage ? reImage : &view, nullptr, 200, "Maker Model", flashNotFired,
                                    nullptr, run, noise, redEye, sfb, false, false, false, 0, nullptr, 0, nullptr,
                                    nullptr);
    }

    QTemporaryDir dir;
    LMVPlatformImpl* platform = nullptr;
    void* engineLib = nullptr;
    FakeEngineConfig* config = nullptr;
    Portrait portrait;
    LumivantImageTransfer view{};
};

TEST_F(Analysis, TheEnginesVerdictDecidesTheResult)
{
    struct Case {
        const char* what;
        bool profile;
        int failureBits, coreStatus;
        int expected;
        bool noiseQueried;
    };
    const Case cases[] = {
        {"success", true, 0, 0, 0, true},
        {"no profile", false, 0, 0, -1, false},
        {"error 5", true, 1, 5, -9, false},
        {"error 7", true, 1, 7, -10, false},
        {"another error", true, 1, 3, -1, true},
        {"another error, noise not run", true, 3, 4, -1, false},
        {"error code without the status bit", true, 0, 4, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config->returnProfile = c.profile;
        config->failureBits = c.failureBits;
        config->coreStatus = c.coreStatus;
        config->noise[0] = config->noise[4] = true;
        config->faceCount = 2;
        config->cartoon = true;
        PrecalcParams p(platform);
        EXPECT_EQ(analyse(p, true, true, false, false), c.expected);
        EXPECT_EQ(p.noiseDetectedForPreset(0), c.noiseQueried);
        EXPECT_EQ(p.noiseDetectedForPreset(3), c.noiseQueried);
        if (c.expected != 0) {
            // Nothing after the verdict runs on a failed analysis.
            EXPECT_EQ(p.faceRectCount, 0);
            float d[90];
            float threshold, value;
            int version;
            bool detected, monolith;
            p.getCartoonDetection(d, &threshold, &value, &version, &detected, &monolith);
            EXPECT_EQ(version, 0);
        }
    }
}

TEST_F(Analysis, WhatTheEngineIsGiven)
{
    PrecalcParams p(platform);
    ASSERT_EQ(analyse(p, true, false, false, false), 0);
    EXPECT_EQ(config->lastMask, 0x81);
    EXPECT_EQ(config->lastIso, 200);
    EXPECT_STREQ(config->lastModel, "Maker Model");
    EXPECT_EQ(config->lastFormat, LMV_PF_RGB8);
    EXPECT_EQ(config->lastWidth, 512);
    PrecalcParams q(platform);
    ASSERT_EQ(analyse(q, true, true, false, false), 0);
    EXPECT_EQ(config->lastMask, 0x83);
    EXPECT_TRUE(q.IsNoiseEnabled());
    EXPECT_FALSE(q.IsRedEyeEnabled());
}

TEST_F(Analysis, AnEngineWithoutItsAnalysisFails)
{
    QTemporaryDir partial;
    for (const char* name : {LMV_ENGINE_LIB_NAME, LMV_ENGINE_AVX_LIB_NAME, LMV_REDEYE_LIB_NAME})
        ASSERT_TRUE(QFile::link(PARTIAL_LIBRARY_PATH, partial.filePath(name)));
    auto* other = static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate("test", partial.path().toUtf8().constData(), nullptr, nullptr, false, false));
    ASSERT_EQ(other->LMV_Calc, nullptr);
    {
        PrecalcParams p(other);
        EXPECT_EQ(p.precalculateParams(&view, &view, nullptr, -1, nullptr, false, nullptr, true, true, false, false,
                                       false, false, false, 0, nullptr, 0, nullptr, nullptr),
                  -1);
        EXPECT_FALSE(p.tintDetected(2));
    }
    other->Release();
}

TEST_F(Analysis, FacesAreScaledToTheImageAndFlaggedAboveFifty)
{
    config->faceCount = 2;
    PrecalcParams p(platform);
    ASSERT_EQ(analyse(p, true, false, false, false), 0);
    ASSERT_EQ(p.faceRectCount, 2);
    // Found at a width of 100, the image is 512 wide.
    const LMV_FACE_FD& second = p.faceRectsFD[1];
    EXPECT_EQ(second.face[0], int(30 * 5.12));
    EXPECT_EQ(second.face[3], int(33 * 5.12));
    EXPECT_EQ(second.eye2[2], int(40 * 5.12));
    for (int k = 0; k < 4; ++k) {  // the face and both eyes, every corner
        EXPECT_EQ(second.face[k], int((30 + k) * 5.12)) << k;
        EXPECT_EQ(second.eye1[k], int((34 + k) * 5.12)) << k;
        EXPECT_EQ(second.eye2[k], int((38 + k) * 5.12)) << k;
    }
    EXPECT_TRUE(p.faceRectsFD[0].flag1);
    EXPECT_FALSE(p.faceRectsFD[0].flag2);
    EXPECT_FALSE(second.flag1);
    EXPECT_TRUE(second.flag2);
}

// The faces kept are those the engine both counts and lists: a list longer than the count is cut
// at the count (the table is made for the count), a shorter one gives only what it lists.
TEST_F(Analysis, FacesKeptAreNoMoreThanCountedNorListed)
{
    const struct {
        int counted, listed, kept;
    } cases[] = {{1, 3, 1}, {2, 4, 2}, {3, 1, 1}, {2, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counted << " counted, " << c.listed << " listed");
        config->faceCount = c.counted;
        config->facesListed = c.listed;
        PrecalcParams p(platform);
        ASSERT_EQ(analyse(p, true, false, false, false), 0);
        ASSERT_EQ(p.faceRectCount, c.kept);
        for (int i = 0; i < c.kept; ++i)  // in the list's order
            EXPECT_EQ(p.faceRectsFD[i].face[0], int((10 + 20 * i) * 5.12)) << i;
    }
}

TEST_F(Analysis, ClipArtDescriptorsAndTint)
{
    float d[90];
    float threshold = -1, value = -1;
    int version = -1;
    bool detected = false, monolith = false;
    {
        PrecalcParams p(platform);
        ASSERT_EQ(analyse(p, true, false, false, false), 0);
        // Without descriptors: an image that reads as clip-art and a single colour.
        p.getCartoonDetection(d, &threshold, &value, &version, &detected, &monolith);
        EXPECT_TRUE(detected && monolith);
        EXPECT_EQ(version, 0);
        EXPECT_EQ(d[89], 0.0f);
        EXPECT_TRUE(p.tintDetected(2));
        EXPECT_FALSE(p.tintDetected(1));
    }
    config->cartoon = true;
    PrecalcParams p(platform);
    ASSERT_EQ(analyse(p, true, false, false, false), 0);
    p.getCartoonDetection(d, &threshold, &value, &version, &detected, &monolith);
    EXPECT_EQ(threshold, 0.25f);
    EXPECT_EQ(value, 0.75f);
    EXPECT_EQ(version, 1);
    EXPECT_TRUE(detected);
    EXPECT_TRUE(monolith);
    EXPECT_EQ(d[89], 44.5f);
    p.getCartoonDetection(nullptr, &threshold, &value, &version, &detected, &monolith);  // nothing to fill
}

TEST_F(Analysis, RedEyesAreFoundWithoutTheEngineAnalysis)
{
    portrait.paintRedPupils();
    auto small = Portrait::half(portrait.rgb);
    LumivantImageTransfer smallView = Portrait::view(small);
    PrecalcParams p(platform);
    ASSERT_EQ(analyse(p, false, false, true, false, &smallView), 0);
    EXPECT_EQ(p.getLMVProfile(), nullptr);
    EXPECT_FALSE(p.tintDetected(2));
    EXPECT_TRUE(p.redeyeDetected());
    // The correction list is in the full image's pixels, the second list in the reduced copy's.
    int found = 0;
    for (RE_LIST* n = p.getReList()->next; n != p.getReList(); n = n->next, ++found) {
        const auto* r = reinterpret_cast<RE_REGION*>(n);
        EXPECT_EQ(r->frameWidth, 512);
        EXPECT_NEAR(r->centreX, portrait.eyes[size_t(found)].centreX(), 3);
    }
    EXPECT_EQ(found, 2);
    const auto* tag = reinterpret_cast<RE_REGION*>(p.getTagReList()->next);
    ASSERT_NE(p.getTagReList()->next, p.getTagReList());
    EXPECT_EQ(tag->frameWidth, 256);
    EXPECT_NEAR(tag->centreX, portrait.eyes[0].centreX() / 2, 2);
    EXPECT_EQ(p.getReTagWidth(), 256);
}

TEST_F(Analysis, NoRedEyeSearchWhenTheFlashDidNotFire)
{
    portrait.paintRedPupils();
    PrecalcParams p(platform);
    ASSERT_EQ(analyse(p, false, false, true, false, nullptr, true), 0);
    EXPECT_FALSE(p.redeyeDetected());
    EXPECT_EQ(p.getReList()->next, p.getReList());
}

TEST_F(Analysis, FaceBeautificationFindsThePortraitsFace)
{
    PrecalcParams p(platform);
    ASSERT_EQ(analyse(p, true, false, false, true), 0);
    ASSERT_EQ(p.sfbFaceCount, 1);
    EXPECT_NE(p.sfbEngine, nullptr);
    EXPECT_NE(p.sfbFaceConfigs, nullptr);
    EXPECT_EQ(p.sfbAnalysisLongSide, 512);
    const SFB_FACE& f = p.sfbFaces[0];
    EXPECT_NEAR(f.left, portrait.face.x, 2);
    EXPECT_NEAR(f.eye1X, portrait.eyes[0].centreX(), 2);
}

// The face analysis runs beside the engine's analysis and the red-eye search: what it finds is
// what it finds alone, on every run, and a failed analysis leaves no face state behind.
TEST_F(Analysis, TheFacesBesideTheRestAreTheFacesAloneAndAFailureLeavesNone)
{
    auto facesOf = [](const PrecalcParams& p) {
        std::vector<std::vector<double>> out;
        for (int i = 0; i < p.sfbFaceCount; ++i) {
            const SFB_FACE& f = p.sfbFaces[i];
            out.push_back({double(f.left), double(f.top), double(f.width), double(f.height), double(f.angle),
                           double(f.eye1X), double(f.eye1Y), double(f.eye2X), double(f.eye2Y)});
        }
        return out;
    };
    auto configsOf = [](const PrecalcParams& p) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(p.sfbFaceConfigs);
        return bytes ? std::vector<uint8_t>(bytes, bytes + size_t(p.sfbFaceCount) * sizeof(SFB_CONFIG))
                     : std::vector<uint8_t>();
    };
    PrecalcParams alone(platform);
    ASSERT_EQ(analyse(alone, false, false, false, true), 0);
    ASSERT_EQ(alone.sfbFaceCount, 1);
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        PrecalcParams p(platform);
        ASSERT_EQ(analyse(p, true, true, true, true), 0);
        EXPECT_EQ(facesOf(p), facesOf(alone));
        EXPECT_EQ(configsOf(p), configsOf(alone));
        EXPECT_EQ(p.sfbAnalysisLongSide, alone.sfbAnalysisLongSide);
    }
    struct Case {
        const char* what;
        bool profile;
        int failureBits, coreStatus;
    };
    for (const Case& c : {Case{"no profile", false, 0, 0}, Case{"error 5", true, 1, 5}, Case{"error 7", true, 1, 7},
                          Case{"another error", true, 1, 3}}) {
        SCOPED_TRACE(c.what);
        config->returnProfile = c.profile;
        config->failureBits = c.failureBits;
        config->coreStatus = c.coreStatus;
        PrecalcParams p(platform);
        EXPECT_NE(analyse(p, true, false, true, true), 0);
        EXPECT_EQ(p.sfbFaceCount, 0);
        EXPECT_EQ(p.sfbFaces, nullptr);
        EXPECT_EQ(p.sfbFaceConfigs, nullptr);
        EXPECT_EQ(p.fullYUV, nullptr);
        EXPECT_EQ(p.sfbEngine, nullptr);
        EXPECT_EQ(p.sfbAnalysisLongSide, 0);
    }
}

// The faces are analysed only when an analysis asks for them: one that does not (of another
// picture, after a first that did) leaves what the first found, and one of an object never asked
// makes no face state at all.
TEST_F(Analysis, AnAnalysisThatDoesNotAskForFacesLeavesTheFaceStateAlone)
{
    lmv::imageio::Image grey;
    ASSERT_TRUE(grey.allocate(300, 200, 3, 8, lmv::imageio::Image::Fill::None));
    std::fill(grey.pixels.begin(), grey.pixels.end(), uint8_t(128));
    const LumivantImageTransfer portraitView = view;

    PrecalcParams p(platform);
    ASSERT_EQ(analyse(p, false, false, false, true), 0);
    ASSERT_EQ(p.sfbFaceCount, 1);
    const SFB_FACE face = p.sfbFaces[0];
    const int longSide = p.sfbAnalysisLongSide;
    view = Portrait::view(grey);
    ASSERT_EQ(analyse(p, true, true, false, false), 0);
    ASSERT_EQ(p.sfbFaceCount, 1);
    EXPECT_EQ(p.sfbFaces[0].left, face.left);
    EXPECT_EQ(p.sfbFaces[0].eye1X, face.eye1X);
    EXPECT_EQ(p.sfbAnalysisLongSide, longSide);

    view = portraitView;
    PrecalcParams never(platform);
    ASSERT_EQ(analyse(never, true, false, false, false), 0);
    EXPECT_EQ(never.sfbFaceCount, 0);
    EXPECT_EQ(never.sfbEngine, nullptr);
    EXPECT_EQ(never.fullYUV, nullptr);
    EXPECT_EQ(never.sfbAnalysisLongSide, 0);
}

// A run that asks for the faces starts from none: the engine's faces of the run before are gone,
// whether this run finds fewer, none, or fails; a run that finds some lists only its own.
TEST_F(Analysis, ARunAskingForFacesDropsTheEnginesFacesOfTheRunBefore)
{
    const struct {
        const char* what;
        int faces;
        bool profile;
        int expected;
    } cases[] = {{"none found", 0, true, 0}, {"one found", 1, true, 1}, {"a failed run", 2, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config->returnProfile = true;
        config->faceCount = 3;
        PrecalcParams p(platform);
        ASSERT_EQ(analyse(p, true, false, false, false), 0);
        ASSERT_EQ(p.faceRectCount, 3);
        config->faceCount = c.faces;
        config->returnProfile = c.profile;
        analyse(p, true, false, false, true);
        ASSERT_EQ(p.faceRectCount, c.expected);
        if (c.expected)
            EXPECT_EQ(p.faceRectsFD[0].face[0], int(10 * 5.12));
        else
            EXPECT_EQ(p.faceRectsFD, nullptr);
    }
}

TEST_F(Analysis, StoredFacesAreUsedWhenTheFingerprintMatches)
{
    LMV_FACE stored{};
    stored.id = 9;
    stored.eye1X = 100;
    stored.eye1Y = 100;
    stored.eye2X = 140;
    stored.eye2Y = 100;
    PrecalcParams probe(platform);
    probe.calcImageFingerprint(&view);
    const std::string mine = probe.imageFingerprint();
    int hostRecord = 0;
    struct Case {
        void* host;
        std::string fingerprint;
        int expectedId;
    };
    // Outside a photo editor host the stored faces are always taken; inside it only when the
    // fingerprint matches.
    for (const Case& c : {Case{nullptr, "nonsense", 9}, Case{&hostRecord, mine, 9}, Case{&hostRecord, "nonsense", 1}}) {
        PrecalcParams p(platform);
        ASSERT_EQ(p.precalculateParams(&view, &view, nullptr, -1, "", false, c.host, false, false, false, true, false,
                                       false, false, 0, &stored, 1, c.fingerprint.c_str(), nullptr),
                  0);
        ASSERT_EQ(p.sfbFaceCount, 1);
        EXPECT_EQ(p.sfbFaces[0].id, c.expectedId);
    }
}

LumivantImageTransfer grid(std::vector<uint8_t>& pixels, int width, int height, int depth, uint32_t seed)
{
    const int bpp = depth ? 6 : 3;
    pixels.assign(size_t(width) * size_t(height) * size_t(bpp), 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels[i] = uint8_t(seed >> 16);
    }
    LumivantImageTransfer t{};
    t.iFormat = depth;
    t.iWidth = width;
    t.iHeight = height;
    t.iStride = width * bpp;
    t.iColumnStep = bpp;
    t.pRed = pixels.data();
    t.pGreen = t.pRed + (depth ? 2 : 1);
    t.pBlue = t.pRed + (depth ? 4 : 2);
    return t;
}

TEST(Fingerprint, TextAndComparison)
{
    PrecalcParams p(nullptr);
    EXPECT_EQ(p.imageFingerprint(), "00000000000000000000000000000000");
    std::vector<uint8_t> pixels;

    // Fewer than nine rows or columns: no samples, the hash is 0, printed right-aligned.
    LumivantImageTransfer small = grid(pixels, 40, 8, 0, 1);
    p.calcImageFingerprint(&small);
    EXPECT_EQ(p.imageFingerprint(), "0000002800000008               0");
    small = grid(pixels, 8, 40, 0, 1);
    p.calcImageFingerprint(&small);
    EXPECT_EQ(p.imageFingerprint(), "0000000800000028               0");

    // A left-to-right ramp: every sample brighter than the one before, except the first of
    // each row after the first.
    const int w = 90, h = 90;
    std::vector<uint8_t> ramp(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ramp[size_t(y) * w * 3 + size_t(x) * 3 + size_t(c)] = uint8_t(x * 2 + 10);
    LumivantImageTransfer r{0, w, h, w * 3, 3, ramp.data(), ramp.data() + 1, ramp.data() + 2};
    p.calcImageFingerprint(&r);
    EXPECT_EQ(p.imageFingerprint(), "0000005a0000005a" "ff7f7f7f7f7f7f7f");

    // A sample as bright as the one before gives a 0 bit, as a darker one does: a flat picture
    // has only the first sample's bit (brighter than nothing).
    std::vector<uint8_t> flat(size_t(w) * h * 3, 120);
    LumivantImageTransfer f{0, w, h, w * 3, 3, flat.data(), flat.data() + 1, flat.data() + 2};
    PrecalcParams flatPrint(nullptr);
    flatPrint.calcImageFingerprint(&f);
    EXPECT_EQ(flatPrint.imageFingerprint(), "0000005a0000005a" "8000000000000000");

    // 16-bit pixels are judged by their sum over 768.
    std::vector<uint8_t> ramp16(size_t(w) * h * 6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint16_t v = uint16_t((x * 2 + 10) * 256);
                memcpy(&ramp16[size_t(y) * w * 6 + size_t(x) * 6 + size_t(c) * 2], &v, 2);
            }
    LumivantImageTransfer r16{1, w, h, w * 6, 6, ramp16.data(), ramp16.data() + 2, ramp16.data() + 4};
    PrecalcParams q(nullptr);
    q.calcImageFingerprint(&r16);
    EXPECT_EQ(q.imageFingerprint(), "0000005a0000005a" "ff7f7f7f7f7f7f7f");

    // Comparison: same size and at most two bits apart.
    struct Case {
        const char* text;
        bool same;
    };
    const Case cases[] = {
        {"0000005a0000005aff7f7f7f7f7f7f7f", true},
        {"0000005a0000005aff7f7f7f7f7f7f7c", true},   // two bits
        {"0000005a0000005aff7f7f7f7f7f7f78", false},  // three bits
        {"0000005b0000005aff7f7f7f7f7f7f7f", false},  // other width
        {"0000005a0000005bff7f7f7f7f7f7f7f", false},  // other height
        {"0000005a0000005aff7f7f7f7f7f7f7", false},   // 31 characters
        {"0000005a0000005aff7f7f7f7f7f7f7f0", false}, // 33 characters
        {"0000005a0000005axx7f7f7f7f7f7f7f", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.compareToImageFingerprint(c.text), c.same) << c.text;
    EXPECT_FALSE(p.compareToImageFingerprint(nullptr));
    // A hash printed with leading spaces reads back.
    PrecalcParams zero(nullptr);
    zero.calcImageFingerprint(&small);
    EXPECT_TRUE(zero.compareToImageFingerprint("0000000800000028               3"));
    EXPECT_FALSE(zero.compareToImageFingerprint("0000000800000028               7"));
}

TEST(SixteenBit, HighBytesOutAndChangedSamplesBackIn)
{
    const uint16_t src[6] = {0x1234, 0xABCD, 0x00FF, 0x8001, 0x7F7F, 0xFFFF};
    uint8_t eight[6];
    get8From16(src, eight, 2, 1, 6, 12);
    EXPECT_EQ(eight[0], 0x12);
    EXPECT_EQ(eight[1], 0xAB);
    EXPECT_EQ(eight[5], 0xFF);
    uint16_t dst[6];
    memcpy(dst, src, sizeof dst);
    eight[1] = 0x10;  // one sample changed by an 8-bit step
    blend8on16ifChanged(dst, eight, 2, 1, 6, 12);
    EXPECT_EQ(dst[0], 0x1234);  // unchanged: low bits kept
    EXPECT_EQ(dst[1], 0x1000);
    EXPECT_EQ(dst[5], 0xFFFF);
}

}  // namespace
