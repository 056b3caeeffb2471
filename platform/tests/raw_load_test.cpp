// Loading a camera raw file into the platform object through the stand-in raw library: the
// developed pixels arrive whole (8- and 16-bit deliveries), turned as the file's orientation says,
// with the raw settings the caller gave; the sizes and properties are the raw library's; a full
// object develops the final image and a low-resolution one the preview; a delivery that fails or
// a final size of nothing refuses the load.
#include "PlatformObjectFixture.h"

#include "LMVPlatformObject.h"
#include "LMVRawEngine.h"
#include "fakeraw/FakeDorrin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

using namespace fixture;

namespace {

constexpr int kW = 48, kH = 36;

// Stored pixel (x, y) of the test raw file: every sample tells its place.
void storedPixel(int x, int y, uint8_t out[3])
{
    out[0] = uint8_t(x * 5);
    out[1] = uint8_t(y * 7);
    out[2] = uint8_t(3 * x + 2 * y + 1);
}

class RawLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_self = dlopen(FAKE_DORRIN_PATH, RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(m_self, nullptr);
        m_config = static_cast<FakeDorrinConfig*>(dlsym(m_self, FAKE_DORRIN_CONFIG));
        m_reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(m_self, FAKE_DORRIN_RESET));
        m_log = reinterpret_cast<FakeDorrinLogFn>(dlsym(m_self, FAKE_DORRIN_LOG));
        ASSERT_TRUE(m_config && m_reset && m_log);
        const std::wstring support = L"/support", cache = L"/cache";
        m_raw = LmvPlatformRawInit(FAKE_DORRIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                   reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
        ASSERT_NE(m_raw, nullptr);
        m_reset();
    }
    void TearDown() override
    {
        if (m_raw)
            LmvPlatformRawTerminate(m_raw);
        if (m_self) {
            m_reset();
            dlclose(m_self);
        }
    }

    // A binary PPM under a raw name: the stand-in develops it from its own pixels.
    std::string ppmRaw(const std::string& name = "shot.raw")
    {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        std::string bytes = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t p[3];
                storedPixel(x, y, p);
                bytes.append(reinterpret_cast<const char*>(p), 3);
            }
        writeText(path, bytes);
        return path;
    }
    std::string plainRaw()
    {
        const std::string path = m_dir.filePath("plain.raw").toStdString();
        writeText(path, "not a picture");
        return path;
    }
    int load(LMVPlatformImpl* p, const std::string& path, LMVRAWParams* params = nullptr)
    {
        float scaling = 0;
        return p->LoadImageFromPath(path.c_str(), nullptr, 40, &scaling, m_raw, params, nullptr);
    }

    LibraryFolder m_libs;
    QTemporaryDir m_dir;
    void* m_self = nullptr;
    FakeDorrinConfig* m_config = nullptr;
    FakeDorrinResetFn m_reset = nullptr;
    FakeDorrinLogFn m_log = nullptr;
    LMVLIBHANDLE m_raw = nullptr;
};

// Every pixel of the full-size image against the stored file seen through `orientation`
// (1: as stored, 6: turned a quarter clockwise), each sample scaled by `gain`.
void expectDeveloped(const LMVImageTransfer& full, int orientation, double gain = 1.0)
{
    const bool turned = orientation == 6;
    ASSERT_EQ(full.iWidth, turned ? kH : kW);
    ASSERT_EQ(full.iHeight, turned ? kW : kH);
    ASSERT_EQ(full.iDepth, 0);
    int wrong = 0;
    for (int y = 0; y < full.iHeight; ++y)
        for (int x = 0; x < full.iWidth; ++x) {
            uint8_t want[3];
            if (turned)
                storedPixel(y, kH - 1 - x, want);
            else
                storedPixel(x, y, want);
            const uint8_t* got = full.channels[0] + size_t(y) * size_t(full.iStride) + size_t(x) * full.iBytesPerPixel;
            for (int c = 0; c < 3; ++c) {
                const double v = double(want[c]) * gain;
                const int expected = v > 255.0 ? 255 : int(v + 0.5);
                if (got[c] != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " sample " << c << ": " << int(got[c])
                                  << " instead of " << expected;
            }
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

TEST_F(RawLoad, TheDevelopedPixelsArriveWholeAndTurnedAsTheFileSays)
{
    struct Case {
        int exifItems;    // 6: the stand-in's table with its orientation 6; 3: without it
        int orientation;
        int bitDepth;     // LMVRAWParams::iBitDepth: 1 asks 16-bit samples
    } const cases[] = {{6, 6, 0}, {3, 1, 0}, {6, 6, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", depth " + std::to_string(c.bitDepth));
        m_reset();
        m_config->exifCount = c.exifItems;
        Owned p{create(m_libs.path())};
        LMVRAWParams params{};
        LMVRawEngine::setToDefault(&params);
        params.iBitDepth = c.bitDepth;
        ASSERT_EQ(load(p.p, ppmRaw(), &params), LMVSTATUS_OK) << p->getMac()->loadError();
        EXPECT_NE(std::string(m_log()).find("dorrinDeliverImage stride=" +
                                            std::to_string(kW * 3 * (c.bitDepth ? 2 : 1))),
                  std::string::npos)
            << m_log();
        LMVImageTransfer full{};
        ASSERT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK);
        expectDeveloped(full, c.orientation);

        bool isRaw = false;
        std::string camera, lens;
        int w = 0, h = 0;
        EXPECT_EQ(p->GetImageProperties(&isRaw, camera, lens, &w, &h), LMVSTATUS_OK);
        EXPECT_TRUE(isRaw);
        EXPECT_EQ(camera, "Fakemaker FX-1");
        EXPECT_EQ(lens, "50mm F1.8");
        EXPECT_EQ(w, c.orientation == 6 ? kH : kW);
        EXPECT_EQ(h, c.orientation == 6 ? kW : kH);
    }
}

// The caller's raw settings develop the file; without any, the library's defaults do.
TEST_F(RawLoad, TheCallersRawSettingsDevelopTheFile)
{
    m_config->exifCount = 3;
    {
        Owned p{create(m_libs.path())};
        LMVRAWParams brighter{};
        LMVRawEngine::setToDefault(&brighter);
        brighter.bExposure = true;
        brighter.fExposure = 1.0f;
        ASSERT_EQ(load(p.p, ppmRaw(), &brighter), LMVSTATUS_OK);
        EXPECT_NE(std::string(m_log()).find("dorrinSetExposure 1\n"), std::string::npos) << m_log();
        LMVImageTransfer full{};
        ASSERT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK);
        expectDeveloped(full, 1, 2.0);
    }
    m_reset();
    m_config->exifCount = 3;
    Owned p{create(m_libs.path())};
    ASSERT_EQ(load(p.p, ppmRaw()), LMVSTATUS_OK);
    const std::string log = m_log();
    EXPECT_NE(log.find("dorrinSetExposure 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dorrinSetSharpen 3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dorrinSetHighlightRange 25\n"), std::string::npos) << log;
    LMVImageTransfer full{};
    ASSERT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK);
    expectDeveloped(full, 1);
}

// An object that analyses at full resolution develops the final image; one that analyses at low
// resolution (a low-resolution object asked so) the preview.
TEST_F(RawLoad, TheFinalImageOrThePreviewIsDevelopedAsTheObjectAnalyses)
{
    struct Case {
        bool lowRes, lowResPrecalc, preview;
    } const cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lowRes ? "low" : "full") + " resolution, " +
                     (c.lowResPrecalc ? "low" : "full") + "-resolution analysis asked");
        m_reset();
        m_config->exifCount = 3;
        Owned p{create(m_libs.path(), c.lowRes, c.lowResPrecalc)};
        ASSERT_EQ(load(p.p, ppmRaw()), LMVSTATUS_OK);
        const std::string log = m_log();
        EXPECT_EQ(log.find("dorrinPrepareFinalImage") != std::string::npos, !c.preview) << log;
        EXPECT_EQ(log.find("dorrinPreparePreviewImage") != std::string::npos, c.preview) << log;
    }
}

// The size the raw library gives for the final image is the photograph's; a final size of
// nothing, a failed development or an unopenable file refuse the load.
TEST_F(RawLoad, TheRawLibrarysFinalSizeIsThePhotographsAndNothingIsRefused)
{
    struct Case {
        const char* what;
        int finalWidth, finalHeight;
        bool deliverOk, openOk;
        int status;
    } const cases[] = {
        {"a final size", 300, 200, true, true, LMVSTATUS_OK},
        {"no final width", 0, 200, true, true, LMVSTATUS_FAIL},
        {"no final height", 300, 0, true, true, LMVSTATUS_FAIL},
        {"a failed development", 300, 200, false, true, LMVSTATUS_FAIL},
        {"a file the library cannot open", 300, 200, true, false, LMVSTATUS_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_reset();
        m_config->exifCount = 3;
        m_config->width = 64;  // the developed picture (not a PPM: the stand-in's gradient)
        m_config->height = 40;
        m_config->finalWidth = c.finalWidth;
        m_config->finalHeight = c.finalHeight;
        m_config->deliverOk = c.deliverOk;
        m_config->openOk = c.openOk;
        Owned p{create(m_libs.path())};
        ASSERT_EQ(load(p.p, plainRaw()), c.status) << p->getMac()->loadError();
        if (c.status != LMVSTATUS_OK)
            continue;
        bool isRaw = false;
        std::string camera, lens;
        int w = 0, h = 0;
        EXPECT_EQ(p->GetImageProperties(&isRaw, camera, lens, &w, &h), LMVSTATUS_OK);
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 200);
        LMVImageTransfer full{};
        ASSERT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK);
        EXPECT_EQ(full.iWidth, 64);
        EXPECT_EQ(full.iHeight, 40);
        const uint8_t* last = full.channels[0] + size_t(39) * full.iStride + size_t(63) * full.iBytesPerPixel;
        EXPECT_EQ(last[0], 63);
        EXPECT_EQ(last[1], 39);
        EXPECT_EQ(last[2], 200);
    }
}

// The file's orientation turns the photograph a quarter exactly for the orientations that turn it
// (5 to 8): its sizes and its developed picture come crosswise, the others keep them.
TEST_F(RawLoad, OnlyTheTurningOrientationsSwapTheSizes)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        m_reset();
        m_config->orientation = orientation;
        Owned p{create(m_libs.path())};
        ASSERT_EQ(load(p.p, ppmRaw()), LMVSTATUS_OK) << p->getMac()->loadError();
        const bool turned = orientation > 4;
        bool isRaw = false;
        std::string camera, lens;
        int w = 0, h = 0;
        EXPECT_EQ(p->GetImageProperties(&isRaw, camera, lens, &w, &h), LMVSTATUS_OK);
        EXPECT_EQ(w, turned ? kH : kW);
        EXPECT_EQ(h, turned ? kW : kH);
        LMVImageTransfer full{};
        ASSERT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK);
        EXPECT_EQ(full.iWidth, turned ? kH : kW);
        EXPECT_EQ(full.iHeight, turned ? kW : kH);
    }
}
