// The entry's selectors up to the platform object: handles, image modes, buffer space, the
// 16-bit sample conversions and the rectangles.
#include "HostImage.h"
#include "StackFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <malloc.h>

using namespace pshost;
using namespace pshost::sim;
using namespace psplugin;

namespace {

struct SelectorFixture : ::testing::Test {
    SimulatedHost host{smallDocument()};
    void SetUp() override
    {
        resetPluginState();
        resetDescriptorLog();
    }
    void TearDown() override
    {
        resetPluginState();
        disposeAllHandles();
    }
    int16_t call(int16_t selector) { return host.call(&PluginMain, selector); }
    uint8_t* dataBlock()
    {
        Handle h = reinterpret_cast<Handle>(host.dataSlot());
        return static_cast<uint8_t*>(handleProcs()->lockProc(h, true));
    }
    uint8_t flag()
    {
        Handle h = reinterpret_cast<Handle>(host.dataSlot());
        const uint8_t v = dataBlock()[0];
        handleProcs()->unlockProc(h);
        return v;
    }
};

}  // namespace

TEST_F(SelectorFixture, ParametersMakesBothHandlesAndSetsTheFlag)
{
    EXPECT_EQ(call(selectorParameters), 0);
    Handle data = reinterpret_cast<Handle>(host.dataSlot());
    ASSERT_TRUE(isLiveHandle(data));
    ASSERT_TRUE(isLiveHandle(host.record().parameters));
    EXPECT_EQ(handleBytes(data).size(), 64u);
    EXPECT_EQ(handleBytes(host.record().parameters).size(), 616u);
    EXPECT_EQ(flag(), 1);
    // Every call ends with the handles unlocked.
    EXPECT_EQ(lockCount(data), 0);
}

TEST_F(SelectorFixture, PrepareKeepsTheFlagOfExistingHandlesAndSetsANewOne)
{
    ASSERT_EQ(call(selectorParameters), 0);
    Handle data = reinterpret_cast<Handle>(host.dataSlot());
    dataBlock()[0] = 0;
    handleProcs()->unlockProc(data);
    EXPECT_EQ(call(selectorPrepare), 0);
    EXPECT_EQ(flag(), 0);

    // The host lost the data handle: prepare makes it again, with the flag set.
    host.dataSlot() = 0;
    EXPECT_EQ(call(selectorPrepare), 0);
    EXPECT_NE(reinterpret_cast<Handle>(host.dataSlot()), data);
    EXPECT_EQ(flag(), 1);
}

TEST_F(SelectorFixture, AHandleTheHostCannotMakeGives108)
{
    failNextNewHandles(1);
    EXPECT_EQ(call(selectorParameters), -108);
    EXPECT_EQ(host.record().parameters, nullptr);
}

TEST_F(SelectorFixture, PrepareLowersMaxSpaceToTwiceTheImage)
{
    struct Case {
        const char* name;
        int32_t width, height;
        bool mask;
        int32_t maxSpace, expected;
        bool bigDocument;
    } cases[] = {
        {"100 x 100 RGB", 100, 100, false, 100000, 60000, false},
        {"already below", 100, 100, false, 50000, 50000, false},
        {"a mask plane counts", 100, 100, true, 100000, 80000, false},
        // 100000 x 100000 x 3 overflows 32 bits; the true size is far above the space.
        {"a large document keeps its space", 100000, 100000, false, 1 << 30, 1 << 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BigDocumentData big{};
        FilterRecord& r = host.record();
        r.imageSize = {int16_t(std::min(c.height, 32767)), int16_t(std::min(c.width, 32767))};
        r.bigDocumentData = c.bigDocument ? &big : nullptr;
        big.imageSize32 = {c.height, c.width};
        uint8_t maskByte = 0;
        r.maskData = c.mask ? &maskByte : nullptr;
        r.maxSpace = c.maxSpace;
        r.bufferSpace = 77;
        EXPECT_EQ(call(selectorPrepare), 0);
        EXPECT_EQ(r.maxSpace, c.expected);
        EXPECT_EQ(r.bufferSpace, 0);
        EXPECT_EQ(big.PluginUsing32BitCoordinates, c.bigDocument ? 1 : 0);
        r.bigDocumentData = nullptr;
        r.maskData = nullptr;
    }
}

TEST_F(SelectorFixture, ContinueEmptiesTheRectanglesAndLaterSelectorsDoNothing)
{
    FilterRecord& r = host.record();
    r.inRect = r.outRect = r.maskRect = {0, 0, 6, 8};
    EXPECT_EQ(call(selectorContinue), 0);
    for (const VRect& v : {r.inRect, r.outRect, r.maskRect})
        EXPECT_TRUE(v.top == 0 && v.left == 0 && v.bottom == 0 && v.right == 0);

    BigDocumentData big{};
    big.inRect32 = big.outRect32 = big.maskRect32 = {0, 0, 6, 8};
    r.bigDocumentData = &big;
    EXPECT_EQ(call(selectorContinue), 0);
    EXPECT_EQ(big.inRect32.bottom + big.outRect32.right + big.maskRect32.bottom, 0);
    r.bigDocumentData = nullptr;

    const FilterRecord before = r;
    EXPECT_EQ(call(6), 0);
    EXPECT_EQ(call(100), 0);
    EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

// A run the host leaves at its start (no finish follows) keeps its stack and platform object
// until the next start or the plug-in's reset: the reset gives every byte of them back.
TEST_F(SelectorFixture, TheResetFreesWhatAnUnfinishedStartLeft)
{
    auto heapInUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return size_t(m.uordblks + m.hblkhd);
    };
    {
        const size_t before = heapInUse();
        std::vector<uint8_t> probe(size_t(8) << 20, 1);
        if (heapInUse() < before + probe.size())
            GTEST_SKIP() << "the allocator gives no figures of its heap (a sanitizer's)";
    }
    ASSERT_EQ(call(selectorParameters), 0);
    call(selectorStart);  // here no platform object can be made: the start ends with its stack made
    resetPluginState();
    const size_t start = heapInUse();
    for (int i = 0; i < 200; ++i) {
        call(selectorStart);
        resetPluginState();
    }
    EXPECT_LT(heapInUse(), start + (size_t(64) << 10));
}

TEST_F(SelectorFixture, OnlyRgbModesAreAccepted)
{
    struct Case {
        int16_t mode;
        bool accepted;
    } cases[] = {{modeBitmap, false}, {modeGrayScale, false}, {modeIndexedColor, false}, {modeCMYKColor, false},
                 {modeLabColor, false}, {modeRGBColor, true}, {modeRGB48, true}, {modeRGB96, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SimulatedHost h(smallDocument());
        RunOptions options;
        options.imageMode = c.mode;
        const std::string before = documentDigest(h.document());
        const RunResult run = h.run(&PluginMain, options);
        if (!c.accepted) {
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(h.advanceCalls(), 0);
            EXPECT_EQ(documentDigest(h.document()), before);
        } else {
            // The pixels are asked for (the test has no engine beside it, so the run stops there).
            EXPECT_GE(h.advanceCalls(), 1);
        }
        resetPluginState();
    }
}

TEST(SixteenBitSamples, HostAndPlatformRanges)
{
    struct Case {
        uint16_t host, up;
    } up[] = {{32768, 65535}, {1, 2}, {0, 0}, {16384, 32768}, {32767, 65534}};
    for (const Case& c : up)
        EXPECT_EQ(sampleUp(c.host), c.up) << c.host;
    struct DownCase {
        uint16_t platform, host;
    } down[] = {{65535, 32768}, {65534, 32767}, {2, 1}, {1, 0}, {0, 0}};
    for (const DownCase& c : down)
        EXPECT_EQ(sampleDown(c.platform), c.host) << c.platform;
    // Every host sample survives the round trip.
    for (uint32_t v = 0; v <= 32768; ++v)
        ASSERT_EQ(sampleDown(sampleUp(uint16_t(v))), v);
}

TEST(SixteenBitSamples, ConvertTheRequestedRectangleOnly)
{
    // Three rows of four pixels, three planes, rows padded to 30 bytes; the rectangle starts at
    // row 2 of the document, so its first buffer row is the document's row 2.
    std::vector<uint16_t> buffer(15 * 3, 32768);
    FilterRecord r{};
    r.depth = 16;
    r.inData = buffer.data();
    r.inRowBytes = 30;
    r.inRect = {2, 1, 5, 5};
    r.inLoPlane = 0;
    r.inHiPlane = 2;
    TweakInData(&r);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(buffer[size_t(row) * 15 + i], i < 12 ? 65535 : 32768) << row << "," << i;

    // Output, one plane, 32-bit rectangle.
    BigDocumentData big{};
    big.PluginUsing32BitCoordinates = 1;
    big.outRect32 = {0, 0, 1, 3};
    std::vector<uint16_t> out = {65535, 4, 65534, 9};
    r.bigDocumentData = &big;
    r.outData = out.data();
    r.outRowBytes = 8;
    r.outLoPlane = r.outHiPlane = 1;
    TweakOutData(&r);
    EXPECT_EQ(out, (std::vector<uint16_t>{32768, 2, 32767, 9}));

    // A rectangle without columns (its right before its left) or a plane range that ends before
    // it starts asks for no samples: the buffer stays as it is.
    struct Empty {
        VRect rect;
        int16_t lo, hi;
    } empties[] = {{{0, 4, 3, 2}, 0, 2}, {{0, 0, 3, 4}, 2, 0}, {{0, 4, 3, 4}, 0, 2}};
    for (const Empty& e : empties) {
        std::vector<uint16_t> kept(15 * 3, 32768);
        FilterRecord k{};
        k.depth = 16;
        k.inData = kept.data();
        k.inRowBytes = 30;
        k.inRect = e.rect;
        k.inLoPlane = e.lo;
        k.inHiPlane = e.hi;
        TweakInData(&k);
        EXPECT_EQ(kept, std::vector<uint16_t>(15 * 3, 32768)) << e.rect.left << "-" << e.rect.right << ", planes "
                                                                << e.lo << "-" << e.hi;
    }

    // 8-bit documents and missing buffers are left alone.
    r.depth = 8;
    TweakOutData(&r);
    EXPECT_EQ(out[1], 2);
    r.depth = 16;
    r.outData = nullptr;
    TweakOutData(&r);
}
