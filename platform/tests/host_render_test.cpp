// The photo-editor host paths against a fake host record: loading the document, the final
// render written back in the host's 16-bit range, and the tiled display conversion.
#include "FakeHost.h"
#include "FakeHostSuite.h"
#include "PlatformObjectFixture.h"

#include "LMVPlatformObject.h"
#include "PsHost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fixture;
using namespace pshost;

namespace {

// fixture::Owned releases the object: a host's object stays allocated after Release, for its
// plug-in; in the test it goes with the process.

}  // namespace

TEST(HostRender, LoadsTheDocumentAndShowsItInTheHostsDisplayColours)
{
    LibraryFolder libs;
    FakeHost host(200, 100, 8);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            host.set8(x, y, uint8_t(x), uint8_t(y), 40);
    Owned p{create(libs.path())};
    float scaling = 0;
    ASSERT_EQ(p.p->LoadImageFromPhotoshop(&host.record, nullptr, 100, &scaling, true, nullptr), LMVSTATUS_OK);
    EXPECT_FLOAT_EQ(scaling, 0.5f);
    EXPECT_EQ(host.record.inRect.right, 200);
    EXPECT_EQ(host.record.inHiPlane, 2);
    LMVImageTransfer shown{};
    ASSERT_EQ(p.p->GetImage(&shown, true, true), LMVSTATUS_OK);
    EXPECT_EQ(shown.iWidth, 200);
    // Shown pixels are the host's conversion; the pristine pixels stay the document's.
    const uint8_t* px = shown.channels[0] + size_t(shown.iStride) * 30 + shown.iBytesPerPixel * 70;
    EXPECT_EQ(px[0], 255 - 70);
    EXPECT_EQ(px[1], 255 - 30);
    const LmvBitmap pristine = p.p->getOriginalRep(true);
    EXPECT_EQ(pristine.row(30)[70 * pristine.bytesPerPixel()], 70);
    // Inside the host, going to low resolution changes nothing.
    EXPECT_EQ(p.p->toLowRes(), LMVSTATUS_OK);
    EXPECT_FALSE(p.p->getOriginalRep(true).pixels.empty());

    FakeHost refusing(20, 10, 8);
    refusing.refuse = true;
    EXPECT_EQ(p.p->LoadImageFromPhotoshop(&refusing.record, nullptr, 100, &scaling, true, nullptr), LMVSTATUS_FAIL);
}

TEST(HostRender, DisplayConversionWorksInTilesOf512)
{
    LibraryFolder libs;
    FakeHost host(1000, 600, 8);
    Owned p{create(libs.path())};
    float scaling = 0;
    ASSERT_EQ(p.p->LoadImageFromPhotoshop(&host.record, nullptr, 1000, &scaling, true, nullptr), LMVSTATUS_OK);
    // The preview (1000 x 600) is converted first, in reading order.
    ASSERT_GE(host.tiles.size(), 4u);
    const std::vector<std::pair<int, int>> first4(host.tiles.begin(), host.tiles.begin() + 4);
    const std::vector<std::pair<int, int>> expected = {{512, 512}, {488, 512}, {512, 88}, {488, 88}};
    EXPECT_EQ(first4, expected);
}

TEST(HostRender, FinalRenderWritesSixteenBitSamplesInTheHostsRange)
{
    LibraryFolder libs;
    FakeHost host(64, 32, 16);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            host.set16(x, y, 65535, 65534, uint16_t(1000 + x));
    Owned p{create(libs.path())};
    Request r;
    r.params.bSkip = true;  // the document is written back as it was corrected: unchanged
    ASSERT_EQ(p.p->ProcessImageForPhotoshop(&host.record, &r.stack, true, 32, nullptr), LMVSTATUS_OK);
    EXPECT_EQ(host.out16(0, 0, 0), 0x8000);
    EXPECT_EQ(host.out16(5, 9, 1), 32767);
    EXPECT_EQ(host.out16(7, 3, 2), (1000 + 7) / 2);
    // The padding after each row belongs to the host and stays.
    EXPECT_EQ(host.output[size_t(64 * 6)], 0xEE);

    host.refuse = true;
    EXPECT_EQ(p.p->ProcessImageForPhotoshop(&host.record, &r.stack, true, 32, nullptr), LMVSTATUS_FAIL);
}

// A render with a fresh analysis replaces the analysis: the background-mask keeper made for the
// old one goes with it instead of pointing at freed memory.
TEST(HostRender, FreshAnalysisDropsTheMaskKeeperOfTheOldOne)
{
    LibraryFolder libs;
    FakeHost host(64, 48, 8);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            host.set8(x, y, uint8_t(x * 3), uint8_t(y * 4), uint8_t(100 + (x > 32 ? 80 : 0)));
    Owned p{create(libs.path())};
    float scaling = 0;
    ASSERT_EQ(p.p->LoadImageFromPhotoshop(&host.record, nullptr, 64, &scaling, true, nullptr), LMVSTATUS_OK);
    Request r;
    r.params.bgm_bEnabled = true;
    r.params.bgm_iMaskLevel = 32;
    p.p->getMac()->getPrecalcParams();
    EXPECT_NE(p.p->getBGMask(&r.stack, true), nullptr);
    Request skip;
    skip.params.bSkip = true;
    ASSERT_EQ(p.p->ProcessImageForPhotoshop(&host.record, &skip.stack, true, 32, nullptr), LMVSTATUS_OK);
    EXPECT_EQ(p.p->getBGMask(&r.stack, true), nullptr);
}

// The final render reports 1 of 10 itself and then each report point of each layer to the host's
// progress procedure (a masked layer's steps start again from its own base, 0 for the first); the
// half-opaque layer's copy of the document is the host's memory, returned once the blend is done.
TEST(HostRender, ReportsProgressToTheHostAndReturnsEveryBufferItLent)
{
    LibraryFolder libs;
    FakeHost host(64, 32, 8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            host.set8(x, y, uint8_t(60 + x), uint8_t(90 + y), 150);
    FakeHostSuite suite;
    suite.attach(host.record);
    Owned p{create(libs.path())};
    Request r;
    r.params.bPreprocessEV = true;
    r.params.iPreprocessEV = 0;  // darkens
    r.params.lvOpacity = 50;
    ASSERT_EQ(p.p->ProcessImageForPhotoshop(&host.record, &r.stack, true, 32, nullptr), LMVSTATUS_OK);
    using Steps = std::vector<std::pair<int, int>>;
    EXPECT_EQ(suite.progress, (Steps{{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 10}}));
    const std::string document = "allocate " + std::to_string(64 * 3 * 32);
    EXPECT_EQ(suite.calls, (std::vector<std::string>{document, "lock high", "unlock", "free"}));
    const std::vector<uint8_t> halfway = host.output;

    // A masked second layer runs the six report points again from base 0.
    suite.progress.clear();
    suite.calls.clear();
    r.masks[1].type = MASK_ALL;
    r.layers[1].lvOpacity = 100;
    ASSERT_EQ(p.p->ProcessImageForPhotoshop(&host.record, &r.stack, true, 32, nullptr), LMVSTATUS_OK);
    EXPECT_EQ(suite.progress, (Steps{{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 10},
                                     {1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}}));
    EXPECT_EQ(suite.count("allocate"), 1);
    EXPECT_EQ(suite.count("free"), 1);

    // Refused, the copy is skipped: the render still succeeds, at full strength, holding nothing.
    r.masks[1].type = MASK_NONE;
    suite.calls.clear();
    suite.refuse = true;
    ASSERT_EQ(p.p->ProcessImageForPhotoshop(&host.record, &r.stack, true, 32, nullptr), LMVSTATUS_OK);
    EXPECT_EQ(suite.calls, std::vector<std::string>{document});
    const std::vector<uint8_t> refused = host.output;
    r.params.lvOpacity = 100;
    suite.refuse = false;
    suite.calls.clear();
    ASSERT_EQ(p.p->ProcessImageForPhotoshop(&host.record, &r.stack, true, 32, nullptr), LMVSTATUS_OK);
    EXPECT_TRUE(suite.calls.empty());
    EXPECT_EQ(refused, host.output);
    EXPECT_NE(halfway, host.output);
}

// The document is taken at any size from one pixel up, in 8 or 16 bits (a record that gives no
// depth is 8-bit), its samples as the host gave them; a size of nothing or another depth is
// refused.
TEST(HostRender, TakesADocumentOfAnySizeAndEachDepthItReadsAndRefusesTheRest)
{
    struct Case {
        int width, height, bits, recordDepth;
        bool loads;
    };
    LibraryFolder libs;
    Owned p{create(libs.path())};
    for (const Case& c : {Case{1, 1, 8, 8, true}, Case{1, 9, 8, 8, true}, Case{9, 1, 8, 8, true},
                          Case{1, 1, 16, 16, true}, Case{1, 7, 16, 16, true}, Case{7, 1, 16, 16, true},
                          Case{5, 3, 8, 0, true}, Case{5, 3, 16, 32, false}, Case{5, 3, 8, 4, false},
                          Case{0, 3, 8, 8, false}, Case{3, 0, 8, 8, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.bits << " bits, depth "
                                        << c.recordDepth);
        FakeHost host(c.width, c.height, c.bits);
        host.record.depth = c.recordDepth;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                if (c.bits == 8)
                    host.set8(x, y, uint8_t(10 + 20 * x), uint8_t(200 - 15 * y), uint8_t(7 * x + 3 * y));
                else
                    host.set16(x, y, uint16_t(1000 + 5000 * x), uint16_t(60000 - 3000 * y), uint16_t(77 * x + 999 * y));
            }
        float scaling = 0;
        const int status = p.p->LoadImageFromPhotoshop(&host.record, nullptr, 100, &scaling, false, nullptr);
        if (!c.loads) {
            EXPECT_EQ(status, LMVSTATUS_FAIL);
            continue;
        }
        ASSERT_EQ(status, LMVSTATUS_OK);
        const LmvBitmap pristine = p.p->getOriginalRep(true);
        ASSERT_EQ(pristine.width, c.width);
        ASSERT_EQ(pristine.height, c.height);
        ASSERT_EQ(pristine.bitsPerSample, c.bits);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int s = 0; s < 3; ++s) {
                    const uint8_t* given = host.input.data() + size_t(y) * host.record.inRowBytes;
                    const size_t at = size_t(x) * 3 + size_t(s);
                    const size_t kept = size_t(x) * pristine.channels + size_t(s);
                    const unsigned want = c.bits == 8 ? given[at] : reinterpret_cast<const uint16_t*>(given)[at];
                    const unsigned got = c.bits == 8 ? pristine.row(y)[kept]
                                                     : reinterpret_cast<const uint16_t*>(pristine.row(y))[kept];
                    wrong += got != want ? 1 : 0;
                }
        EXPECT_EQ(wrong, 0);
    }
}
