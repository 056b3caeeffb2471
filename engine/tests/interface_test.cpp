// Entry checks, lifecycle, status tables, version text and the image-transfer helpers of the
// exported interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LMV.h"
#include "LmvDrivers.h"

namespace {

// Calls the exported functions as a client would and looks mostly at the edges: null arguments,
// unknown formats, tiny images and absent results. Tests of engine calls mostly share a fixture
// that supplies a new engine, while the query and status tests fill profile records by hand and
// need no analysis. The pixel tests write values that depend on position, so a sample taken from
// the wrong place shows. TestImage owns its bytes and its record points into them, so a copied
// record still refers to the same pixels and needs the TestImage alive.
struct TestImage {
    std::vector<uint8_t> bytes;
    LMVIMAGE image{};
    // The format has to be one that LmvLayoutOf can describe, since the stride is built from its
    // answer. Tests that want an invalid format therefore make a valid image and change the format
    // in a copy of the record.
    TestImage(int w, int h, LMVPIXELFORMAT f, uint8_t fill = 0)
    {
        LmvPixelLayout l;
        LmvLayoutOf(f, &l);
        const int stride = w * l.bytesPerPixel + 4;  // padded rows catch stride mistakes
        bytes.assign(size_t(stride) * size_t(h), fill);
        image = {w, h, stride, f, bytes.data()};
    }
};

// googletest builds a new fixture object for each test, so a thread count changed in one does not
// reach the next. The destructor also runs after a failed ASSERT, which ends the test body early.
struct EngineFixture : ::testing::Test {
    LMVENGINE* engine = LMV_CreateEngine();
    ~EngineFixture() override { LMV_DestroyEngine(engine); }
};

using InterfaceTest = EngineFixture;

TEST_F(InterfaceTest, EngineStartsWithFourThreadsAndSwitchesToOne)
{
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->pSettings, nullptr);
    EXPECT_EQ(engine->pSettings->iThreadCount, 4);
    EXPECT_EQ(engine->iFlags, 0);
    LMV_SetSingleThreadedEngine(engine, true);
    EXPECT_EQ(engine->pSettings->iThreadCount, 1);
    LMV_SetSingleThreadedEngine(engine, false);
    EXPECT_EQ(engine->pSettings->iThreadCount, 4);
    LMV_SetSingleThreadedEngine(nullptr, true);  // ignored
    LMV_DestroyEngine(nullptr);
}

// Each refused call has one deciding fault among otherwise usable arguments, so its code points to
// a single check: -4 for no image, -5 for a bad format, -1 for no profile, -2 for no engine.
TEST_F(InterfaceTest, ApplyEntryChecks)
{
    TestImage img(40, 40, LMV_PF_RGB8);
    // An empty feature mask is enough: the checks below need a profile that exists, not one with
    // results.
    LMVPROFILE* profile = LMV_Calc(&img.image, nullptr, engine, 0, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(profile, nullptr);
    LMVPARAM param;
    LMV_SetParam(&param, 2);

    EXPECT_EQ(LMV_Apply(nullptr, engine, profile, &param, nullptr, 100, nullptr), -4);
    LMVIMAGE bad = img.image;
    // 8 and -1 lie just outside the valid formats 0 to 7, one on each side.
    bad.format = LMVPIXELFORMAT(8);
    EXPECT_EQ(LMV_Apply(&bad, engine, profile, &param, nullptr, 100, nullptr), -5);
    bad.format = LMVPIXELFORMAT(-1);
    EXPECT_EQ(LMV_Apply(&bad, engine, profile, &param, nullptr, 100, nullptr), -5);
    EXPECT_EQ(LMV_Apply(&img.image, engine, nullptr, &param, nullptr, 100, nullptr), -1);
    EXPECT_EQ(LMV_Apply(&img.image, nullptr, profile, &param, nullptr, 100, nullptr), -2);
    EXPECT_EQ(LMV_Apply(&img.image, engine, profile, nullptr, nullptr, 100, nullptr), LMV_ERR_NO_PARAM);
    // The same arguments with nothing missing succeed, which shows that the refusals above came
    // from the one argument changed in each.
    EXPECT_EQ(LMV_Apply(&img.image, engine, profile, &param, nullptr, 100, nullptr), 0);

    EXPECT_EQ(LMV_ApplyLocal(nullptr, 0, 0, 40, 40, engine, profile, &param, 100), -4);
    EXPECT_EQ(LMV_ApplyLocal(&bad, 0, 0, 40, 40, engine, profile, &param, 100), -5);
    EXPECT_EQ(LMV_ApplyLocal(&img.image, 0, 0, 40, 40, engine, nullptr, &param, 100), -1);
    EXPECT_EQ(LMV_ApplyLocal(&img.image, 0, 0, 40, 40, nullptr, profile, &param, 100), -2);
    EXPECT_EQ(LMV_ApplyLocal(&img.image, 0, 0, 40, 40, engine, profile, nullptr, 100), LMV_ERR_NO_PARAM);

    EXPECT_EQ(LMV_AutoCorrect(nullptr, nullptr, &param, -1, nullptr, false, nullptr), -4);
    // The image is judged first: other pointers are null here as well, yet the answer names the
    // format.
    EXPECT_EQ(LMV_AutoCorrect(&bad, nullptr, &param, -1, nullptr, false, nullptr), -5);
    LMV_ReleaseProfile(profile);
}

// LMV_Calc has no error code to give, so a refusal is a null profile.
TEST_F(InterfaceTest, CalcEntryChecks)
{
    TestImage rgb(40, 40, LMV_PF_RGB8);
    TestImage bgr(40, 40, LMV_PF_BGR8);
    EXPECT_EQ(LMV_Calc(nullptr, nullptr, engine, 0x81, -1, nullptr, nullptr, nullptr, 0), nullptr);
    LMVIMAGE bad = rgb.image;
    bad.format = LMVPIXELFORMAT(8);
    EXPECT_EQ(LMV_Calc(&bad, nullptr, engine, 0x81, -1, nullptr, nullptr, nullptr, 0), nullptr);
    // The two images share one repack layout, so their formats must agree.
    EXPECT_EQ(LMV_Calc(&rgb.image, &bgr.image, engine, 0x81, -1, nullptr, nullptr, nullptr, 0), nullptr);
    // The reduced image alone gives the format.
    LMVPROFILE* p = LMV_Calc(nullptr, &rgb.image, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
    // Fatal, because the calls and reads that follow need a real profile.
    ASSERT_NE(p, nullptr);
    LMV_ReleaseProfile(p);
    LMV_ReleaseProfile(nullptr);
}

TEST_F(InterfaceTest, SmallImageSetsEveryStatusInOneStep)
{
    // The height is ample, so the width of 31 has to bring this about. All four statuses must hold
    // their final values after a single call, while the feature mask stays as it was passed in.
    TestImage img(31, 1000, LMV_PF_RGB8);
    LMVPROFILE* p = LMV_Calc(&img.image, nullptr, engine, 0x8F, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->iCoreStatus, 6);
    EXPECT_EQ(p->iNoiseStatus, 3);
    EXPECT_EQ(p->iFBStatus, 4);
    EXPECT_EQ(p->iRedEyeStatus, 7);
    EXPECT_EQ(p->iFailureBits, 0xF);
    EXPECT_EQ(p->iFeatureMask, 0x8F);
    LMV_ReleaseProfile(p);
}

TEST(StatusWord, ReportsNotDoneAsZero)
{
    // One byte for each status, from the lowest up: noise, core, fb, re, so {3, 6, 4, 7} reads
    // 0x07040603. Which values count as not done differs by field: 2 becomes zero for fb but is
    // kept for core, as 0x205 shows.
    struct Case {
        int noise, core, fb, re;
        int word;
    } cases[] = {
        {1, 1, 1, 1, 0},
        {7, 0, 2, 3, 0},
        {0, 0, 0, 0, 0},
        {4, 0, 0, 0, 0x4},
        {5, 2, 0, 0, 0x205},
        {0, 4, 0, 0, 0x400},
        {0, 0, 6, 0, 0x60000},
        {0, 0, 8, 7, 0x07080000},
        {3, 6, 4, 7, 0x07040603},
    };
    for (const Case& c : cases) {
        LMVPROFILE p{};
        p.iNoiseStatus = c.noise;
        p.iCoreStatus = c.core;
        p.iFBStatus = c.fb;
        p.iRedEyeStatus = c.re;
        EXPECT_EQ(LmvStatusWord(&p), c.word) << c.noise << " " << c.core << " " << c.fb << " " << c.re;
    }
}

TEST(Queries, MissingProfileOrBlocksAnswerNothing)
{
    EXPECT_FALSE(LMV_IsNoiseDetected(nullptr, 0));
    EXPECT_FALSE(LMV_IsNoiseDetected(nullptr, 4));
    // Value-initialised, so its pointers are null: a profile that exists but holds no results must
    // answer just as a missing one does.
    LMVPROFILE empty{};
    EXPECT_FALSE(LMV_IsNoiseDetected(&empty, 0));
    EXPECT_FALSE(LMV_AbnormalTintDetected(nullptr, 1));
    EXPECT_FALSE(LMV_AbnormalTintDetected(&empty, 1));
    EXPECT_EQ(LMV_FAEFaceCount(nullptr), 0);
    EXPECT_EQ(LMV_FAEFaceCount(&empty), 0);
    EXPECT_EQ(LMV_EnumFAEFaceRect(&empty, nullptr), nullptr);
    EXPECT_EQ(LMV_EnumFAEFaceRect(nullptr, nullptr), nullptr);
    EXPECT_EQ(LMV_FBFaceCount(&empty), 0);
    LMVFBFACEINFO info;
    EXPECT_FALSE(LMV_GetFaceInfo(&empty, &info, 0));
    EXPECT_FALSE(LMV_GetFaceInfo(nullptr, &info, 0));
    EXPECT_FALSE(LMV_HasFaceBeautification(nullptr));
    LMVENGINE* e = LMV_CreateEngine();
    // This question is put to an engine, not a profile, so it holds before any image has been
    // analysed.
    EXPECT_TRUE(LMV_HasFaceBeautification(e));
    LMV_DestroyEngine(e);
    EXPECT_EQ(myCallBack(50), 0);
}

TEST(Version, SizeQueryFullCopyAndTruncation)
{
    int n = 0;
    // A null buffer asks for the size alone. It includes the terminating zero, hence the + 1 where
    // the text's length is compared with n.
    LMV_GetVersion(nullptr, &n, true);
    std::vector<char> buf(size_t(n), 'x');
    // The size is passed by address, so a separate variable keeps n intact for the comparison
    // below.
    int size = n;
    LMV_GetVersion(buf.data(), &size, true);
    const std::string text(buf.data());
    EXPECT_EQ(int(text.size()) + 1, n);
    EXPECT_EQ(text.rfind("version=9.0.2.0;commit=", 0), 0u);
    // 7 is the length of "commit=", so the id starts right after the sign and runs to the next
    // semicolon.
    const size_t commit = text.find("commit=") + 7;
    const std::string id = text.substr(commit, text.find(';', commit) - commit);
    EXPECT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(text.find(";avx=1;sfb=1;resize=1;clipart_detection=1;LMVCOREONLY=1;NO_V3PARAM=1;build_type=ci;"),
              std::string::npos);

    char small[16];
    memset(small, 'x', sizeof small);
    // Ten bytes hold nine characters and the terminator, which cuts the text to "version=9".
    size = 10;
    LMV_GetVersion(small, &size, true);
    EXPECT_STREQ(small, "version=9");

    memset(small, 'x', sizeof small);
    // With room for only 2 bytes nothing is written at all, not even a terminator, so the filler
    // must survive.
    size = 2;
    LMV_GetVersion(small, &size, true);
    EXPECT_EQ(small[0], 'x');

    // The plain form has another length, so the size is asked for again. Its commit must be the id
    // read from the first form.
    LMV_GetVersion(nullptr, &n, false);
    std::vector<char> plain(static_cast<size_t>(n));
    LMV_GetVersion(plain.data(), &n, false);
    const std::string p(plain.data());
    EXPECT_EQ(p, "9.0.2.0 " + id + " avx sfb resize clipart_detection LMVCOREONLY NO_V3PARAM ci ");
}

TEST(AddonPath, ReleaseClearsTheVariable)
{
    LMV_SetAddonPath();
    _addonPath = static_cast<char**>(malloc(sizeof(char*)));
    LMV_ReleaseAddonPath();
    EXPECT_EQ(_addonPath, nullptr);
    // The variable is already null by now, and a repeated release has to accept that.
    LMV_ReleaseAddonPath();
}

TEST(PixelFormats, PropertiesFollowTheTable)
{
    struct Case {
        int format, is16, bgr, alpha;
    } cases[] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {2, 0, 0, 1}, {3, 1, 1, 0}, {4, 1, 1, 1},
                 {5, 0, 1, 1}, {6, 1, 0, 0}, {7, 1, 0, 1}, {8, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        // 9 is no valid answer, so an output left unwritten fails. Unknown formats such as 8 and
        // -1 must still set all three to 0.
        int a = 9, b = 9, d = 9;
        getPropertiesFromFormat(c.format, &a, &b, &d);
        EXPECT_EQ(a, c.is16) << c.format;
        EXPECT_EQ(b, c.bgr) << c.format;
        EXPECT_EQ(d, c.alpha) << c.format;
    }
}

TEST(PixelFormats, SwappingRedAndBlueOnlyForTheirFormat)
{
    // A row is 3 * 4 + 4 = 16 bytes, so the 32 bytes get the values 0 to 31, all different, and
    // each move can be traced. Byte 12 is the first byte of padding.
    TestImage img(3, 2, LMV_PF_BGRA8);
    for (size_t i = 0; i < img.bytes.size(); ++i)
        img.bytes[i] = uint8_t(i);
    const std::vector<uint8_t> before = img.bytes;
    EXPECT_EQ(ABGR2ARGB(&img.image), 0);  // format 5 is not format 2
    EXPECT_EQ(img.bytes, before);
    EXPECT_EQ(ARGB2ABGR(&img.image), 1);
    EXPECT_EQ(img.image.format, LMV_PF_RGBA8);
    EXPECT_EQ(img.bytes[0], before[2]);
    EXPECT_EQ(img.bytes[2], before[0]);
    EXPECT_EQ(img.bytes[3], before[3]);
    EXPECT_EQ(img.bytes[12], before[12]);  // row padding untouched
    EXPECT_EQ(ARGB2ABGR(&img.image), 0);  // already format 2: nothing changes
    // The two calls are opposites, each acting on one format only: this one takes format 2, the
    // other format 5. They return 1 when they swapped and 0 when they left the image alone, so
    // swapping there and back restores every byte.
    EXPECT_EQ(ABGR2ARGB(&img.image), 1);
    EXPECT_EQ(img.bytes, before);
}

TEST(Repack, SixteenBitImagesBecomeHighByteCopies)
{
    struct Case {
        LMVPIXELFORMAT format;
        LMVPIXELFORMAT expected;
    } cases[] = {{LMV_PF_RGB16, LMV_PF_RGB8},
                 {LMV_PF_BGR16, LMV_PF_BGR8},
                 {LMV_PF_BGRA16, LMV_PF_BGR8},
                 {LMV_PF_RGBA16, LMV_PF_RGB8}};
    for (const Case& c : cases) {
        TestImage img(5, 2, c.format);
        LmvPixelLayout l;
        LmvLayoutOf(c.format, &l);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                for (int s = 0; s < l.bytesPerPixel / 2; ++s) {
                    // High bytes reach at most 50 + 40 + 3 = 93, well below the 0xEE in the low
                    // bytes, so a copy that took the wrong half could not match.
                    uint8_t* at = img.bytes.data() + y * img.image.stride + x * l.bytesPerPixel + 2 * s;
                    at[0] = 0xEE;                       // low byte
                    at[1] = uint8_t(y * 50 + x * 10 + s);  // high byte
                }
        LMVIMAGE out{};
        // The channel order is kept and a fourth sample is dropped, which is why the same
        // three-sample comparison works for all four formats.
        ASSERT_TRUE(LmvRepack16To8(&img.image, c.format, &out));
        EXPECT_EQ(out.format, c.expected);
        EXPECT_EQ(out.stride, 16);  // (5 * 24 + 31) / 32 * 4
        auto* d = static_cast<uint8_t*>(out.data);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                for (int s = 0; s < 3; ++s)
                    EXPECT_EQ(d[y * 16 + x * 3 + s], y * 50 + x * 10 + s);
        // The copy belongs to the caller, who releases it with free.
        free(out.data);
    }
}

TEST(ImageTransfer, DownSampleTakesEveryFourthPixel)
{
    const int w = 4000, h = 3000;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 3];
            // Values wrap at 256, but neighbouring columns and rows still differ, so a pick that
            // is one pixel off shows. Column 999 of the copy comes from column 3996, stored as
            // 3996 - 15 * 256 = 156.
            p[0] = uint8_t(x);        // red
            p[1] = uint8_t(y);        // green
            p[2] = uint8_t(x ^ y);    // blue
        }
    // The channel pointers enter one interleaved buffer at offsets 0, 1 and 2, and each then
    // advances by the column step of 3.
    LumivantImageTransfer src{0, w, h, w * 3, 3, px.data(), px.data() + 1, px.data() + 2};
    LumivantImageTransfer copy{};
    ASSERT_EQ(DownSampleLMVImageTransfer(&src, &copy, 1000), 1);
    EXPECT_EQ(copy.iWidth, 1000);
    EXPECT_EQ(copy.iHeight, 750);
    EXPECT_EQ(copy.iColumnStep, 3);
    EXPECT_EQ(copy.iStride, 3000);
    for (int y : {0, 1, 749})
        for (int x : {0, 3, 999}) {
            const size_t at = size_t(y) * copy.iStride + size_t(x) * 3;
            EXPECT_EQ(copy.pRed[at], uint8_t(4 * x));
            EXPECT_EQ(copy.pGreen[at], uint8_t(4 * y));
            EXPECT_EQ(copy.pBlue[at], uint8_t((4 * x) ^ (4 * y)));
        }
    // Must come before `copy` is handed over again. The two calls below are refused, for a width
    // of 0 and for one wider than the source, so nothing is left to free after them.
    FreeLMVImageTransfer(&copy);
    EXPECT_EQ(DownSampleLMVImageTransfer(&src, &copy, 0), 0);
    EXPECT_EQ(DownSampleLMVImageTransfer(&src, &copy, 4001), 0);
}

TEST(ImageTransfer, DuplicateKeepsChannelsAndStoresBlueGreenRed)
{
    const uint8_t rgb[2 * 3] = {10, 20, 30, 40, 50, 60};
    LumivantImageTransfer src{0, 2, 1, 6, 3, const_cast<uint8_t*>(rgb), const_cast<uint8_t*>(rgb) + 1,
                              const_cast<uint8_t*>(rgb) + 2};
    LumivantImageTransfer copy{};
    ASSERT_EQ(DupLMVImageTransfer(&src, &copy), 1);
    // Rows are padded to a multiple of four bytes: 2 * 3 = 6 becomes 8, although the source was
    // packed.
    EXPECT_EQ(copy.iStride, 8);
    EXPECT_EQ(copy.pRed[0], 10);
    // Index 3 is the second pixel, one column step along. Reading through the channel pointers
    // gives the same colours whatever the memory order, so the source's red-first layout need not
    // be kept.
    EXPECT_EQ(copy.pGreen[3], 50);
    EXPECT_EQ(copy.pBlue[3], 60);
    EXPECT_EQ(copy.pBlue[0], 30);   // memory order blue, green, red
    EXPECT_EQ(copy.pRed, copy.pBlue + 2);
    FreeLMVImageTransfer(&copy);
}

}  // namespace
