// The simulated host: its descriptors (text form, list grouping, failing values), its delivery
// of rectangles on advance-state and the taking back of output, and its 16-bit sample range.
#include "HostDescriptor.h"
#include "HostHandles.h"
#include "SimulatedHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

using namespace pshost;
using namespace pshost::sim;

namespace {

Document gradient(int w, int h, int depth)
{
    Document d;
    d.width = w;
    d.height = h;
    d.depth = depth;
    d.samples.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < d.samples.size(); ++i)
        d.samples[i] = uint16_t(depth == 16 ? (i * 331) % 32769 : i % 256);
    return d;
}

}  // namespace

TEST(HostDescriptor, TextFormKeepsEveryValueExactly)
{
    Descriptor d;
    DescEntry list;
    list.key = fourCharCode("fCo0");
    list.counted = true;
    list.count = 3;
    list.items = {DescValue::ofFloat(double(0.1f)), DescValue::failing(typeFloat, -7), DescValue::ofFloat(-1e-300)};
    DescEntry text;
    text.key = fourCharCode("tILn");
    text.items = {DescValue::ofText(std::string("a b\n\0c", 6))};
    DescEntry empty;
    empty.key = fourCharCode("cIFp");
    empty.items = {DescValue::ofText("")};
    DescEntry broken;
    broken.key = fourCharCode("iFId");
    broken.counted = true;
    broken.countError = -5;
    d.entries = {list, text, empty, broken};

    const std::optional<Descriptor> back = Descriptor::fromText(d.toText());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->entries.size(), 4u);
    EXPECT_EQ(back->entries[0].items[0].real, double(0.1f));
    EXPECT_EQ(back->entries[0].items[1].error, -7);
    EXPECT_EQ(back->entries[0].items[2].real, -1e-300);
    EXPECT_EQ(back->entries[1].items[0].text, std::string("a b\n\0c", 6));
    EXPECT_FALSE(back->entries[1].counted);
    EXPECT_EQ(back->entries[2].items[0].text, "");
    EXPECT_EQ(back->entries[3].countError, -5);

    for (const char* junk : {"zz", "62546930 626f6f6c 1 2\n", "62546930 6c6f6e67 1 x\n", "6254693 6c6f6e67 - 1\n"})
        EXPECT_FALSE(Descriptor::fromText(junk)) << junk;
}

TEST(HostDescriptor, WriterGroupsItemsUnderTheirCount)
{
    WriteDescriptorProcs* w = writeDescriptorProcs();
    WriteDescriptorToken t = w->openWriteDescriptorProc();
    ASSERT_NE(t, nullptr);
    w->putCountProc(t, fourCharCode("iSt0"), 2);
    w->putIntegerProc(t, fourCharCode("iSt0"), 1);
    w->putIntegerProc(t, fourCharCode("iSt0"), 2);
    w->putIntegerProc(t, fourCharCode("iSt0"), 3);  // beyond the count: a value of its own
    const std::string longText(300, 'x');
    w->putStringProc(t, fourCharCode("tILn"), longText.c_str());
    Handle h = nullptr;
    ASSERT_EQ(w->closeWriteDescriptorProc(t, &h), 0);
    const std::optional<Descriptor> d = descriptorOf(h);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->entries.size(), 3u);
    EXPECT_EQ(d->entries[0].items.size(), 2u);
    EXPECT_FALSE(d->entries[1].counted);
    EXPECT_EQ(d->entries[2].items[0].text.size(), 255u);
    handleProcs()->disposeProc(h);
    EXPECT_EQ(liveHandles(), 0u);
}

TEST(HostDescriptor, ReaderDeliversKeysCountsAndFailures)
{
    Descriptor d;
    DescEntry a;
    a.key = fourCharCode("iSt0");
    a.counted = true;
    a.count = 2;
    a.items = {DescValue::ofInt(5), DescValue::failing(typeInteger, -9)};
    DescEntry b;
    b.key = fourCharCode("bTi0");
    b.items = {DescValue::ofBool(true)};
    d.entries = {a, b};
    Handle h = descriptorHandle(d);
    ReadDescriptorProcs* r = readDescriptorProcs();
    const DescriptorKeyID keys[] = {fourCharCode("iSt0"), 0};
    ReadDescriptorToken t = r->openReadDescriptorProc(h, keys);
    ASSERT_NE(t, nullptr);
    DescriptorKeyID key = 0;
    DescType type = 0;
    uint32_t count = 0;
    int32_t i = 0;
    uint8_t flag = 0;
    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(key, fourCharCode("iSt0"));
    EXPECT_EQ(r->getCountProc(t, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(r->getBooleanProc(t, &flag), resultWrongType);  // an integer asked for as a boolean
    EXPECT_EQ(r->getIntegerProc(t, &i), -9);
    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(type, typeBoolean);
    EXPECT_NE(r->getCountProc(t, &count), 0);  // a plain value has no count
    EXPECT_EQ(r->getBooleanProc(t, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(r->getKeyProc(t, &key, &type, nullptr));
    r->closeReadDescriptorProc(t);
    EXPECT_EQ(descriptorLog().openKeys.size(), 1u);
    handleProcs()->disposeProc(h);
    // A handle that is no descriptor gives no token.
    const std::string junk = "junk";
    Handle j = newHandleWith(std::vector<uint8_t>(junk.begin(), junk.end()));
    EXPECT_EQ(r->openReadDescriptorProc(j, keys), nullptr);
    disposeAllHandles();
}

// Values that fail, kinds that do not match and a missing token give the error and leave the
// plug-in's variable as it was.
TEST(HostDescriptor, ReaderFailuresLeaveTheValueAlone)
{
    Descriptor d;
    DescEntry a;
    a.key = fourCharCode("fCo0");
    a.items = {DescValue::failing(typeFloat, -7), DescValue::ofFloat(0.5)};
    DescEntry b;
    b.key = fourCharCode("bTi0");
    b.items = {DescValue::ofBool(true)};
    d.entries = {a, b};
    Handle h = descriptorHandle(d);
    ReadDescriptorProcs* r = readDescriptorProcs();
    ReadDescriptorToken t = r->openReadDescriptorProc(h, nullptr);
    ASSERT_NE(t, nullptr);
    DescriptorKeyID key = 0;
    DescType type = 0;
    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    double real = 9.0;
    EXPECT_EQ(r->getFloatProc(t, &real), -7);
    EXPECT_EQ(real, 9.0);
    EXPECT_EQ(r->getFloatProc(t, &real), 0);
    EXPECT_EQ(real, 0.5);
    EXPECT_NE(r->getFloatProc(t, &real), 0) << "past the last value";
    EXPECT_EQ(real, 0.5);
    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(r->getFloatProc(t, &real), resultWrongType);
    EXPECT_EQ(real, 0.5);
    r->closeReadDescriptorProc(t);
    handleProcs()->disposeProc(h);

    // No token: nothing to read.
    int32_t i = 4;
    uint32_t count = 5;
    uint8_t flag = 6;
    EXPECT_FALSE(r->getKeyProc(nullptr, &key, &type, nullptr));
    EXPECT_NE(r->getIntegerProc(nullptr, &i), 0);
    EXPECT_NE(r->getFloatProc(nullptr, &real), 0);
    EXPECT_NE(r->getBooleanProc(nullptr, &flag), 0);
    EXPECT_NE(r->getCountProc(nullptr, &count), 0);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(flag, 6);
}

// Text comes zero-terminated and cut to the host's buffer; a failing or mistyped value leaves the
// buffer as it was.
TEST(HostDescriptor, TextIsCutToTheBufferAndFailuresLeaveItAlone)
{
    Descriptor d;
    DescEntry text;
    text.key = fourCharCode("tXt0");
    const std::string longText(400, 'x');
    text.items = {DescValue::ofText("short"), DescValue::failing(typeText, -5), DescValue::ofText(longText)};
    DescEntry number;
    number.key = fourCharCode("iNt0");
    number.items = {DescValue::ofInt(3)};
    d.entries = {text, number};
    Handle h = descriptorHandle(d);
    ReadDescriptorProcs* r = readDescriptorProcs();
    ReadDescriptorToken t = r->openReadDescriptorProc(h, nullptr);
    ASSERT_NE(t, nullptr);
    DescriptorKeyID key = 0;
    DescType type = 0;
    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    std::vector<char> buffer(descriptorStringBytes, '#');
    ASSERT_EQ(r->getStringProc(t, buffer.data()), 0);
    EXPECT_STREQ(buffer.data(), "short");
    EXPECT_EQ(buffer.back(), '\0') << "the rest of the buffer is cleared";
    EXPECT_EQ(r->getStringProc(t, buffer.data()), -5);
    EXPECT_STREQ(buffer.data(), "short");
    ASSERT_EQ(r->getStringProc(t, buffer.data()), 0);
    const std::string cut = longText.substr(0, size_t(descriptorStringBytes - 1));
    EXPECT_EQ(std::string(buffer.data()), cut);
    EXPECT_NE(r->getStringProc(t, buffer.data()), 0) << "past the last value";
    EXPECT_EQ(std::string(buffer.data()), cut);
    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(r->getStringProc(t, buffer.data()), resultWrongType);
    EXPECT_EQ(std::string(buffer.data()), cut);
    r->closeReadDescriptorProc(t);
    handleProcs()->disposeProc(h);
    EXPECT_NE(r->getStringProc(nullptr, buffer.data()), 0);
}

TEST(SimulatedHost, DeliversRequestsAndTakesBackOutput)
{
    SimulatedHost host(gradient(5, 4, 16));
    FilterRecord& r = host.record();
    r.inRect = {1, 2, 3, 5};
    r.inLoPlane = 1;
    r.inHiPlane = 2;
    ASSERT_EQ(r.advanceState(&r), 0);
    ASSERT_NE(r.inData, nullptr);
    EXPECT_EQ(r.inRowBytes, 3 * 2 * 2);
    auto* in = static_cast<uint16_t*>(r.inData);
    EXPECT_EQ(in[0], host.document().at(2, 1, 1));
    EXPECT_EQ(in[5], host.document().at(4, 1, 2));
    EXPECT_EQ(in[6], host.document().at(2, 2, 1));
    // The same request again keeps what the plug-in did to the buffer.
    in[0] = 7;
    ASSERT_EQ(r.advanceState(&r), 0);
    EXPECT_EQ(static_cast<uint16_t*>(r.inData)[0], 7);

    r.outRect = {0, 0, 1, 2};
    r.outLoPlane = 0;
    r.outHiPlane = 0;
    ASSERT_EQ(r.advanceState(&r), 0);
    auto* out = static_cast<uint16_t*>(r.outData);
    out[0] = 40000;  // beyond the host's range: kept at its largest
    out[1] = 123;
    r.outRect = {};
    ASSERT_EQ(r.advanceState(&r), 0);
    EXPECT_EQ(host.document().at(0, 0, 0), 32768);
    EXPECT_EQ(host.document().at(1, 0, 0), 123);

    // All three planes at once.
    r.outRect = {3, 4, 4, 5};
    r.outLoPlane = 0;
    r.outHiPlane = 2;
    ASSERT_EQ(r.advanceState(&r), 0);
    ASSERT_NE(r.outData, nullptr);
    EXPECT_EQ(r.outRowBytes, 3 * 2);
    out = static_cast<uint16_t*>(r.outData);
    EXPECT_EQ(out[2], host.document().at(4, 3, 2));
    out[0] = 11;
    out[1] = 12;
    out[2] = 13;
    r.outRect = {};
    ASSERT_EQ(r.advanceState(&r), 0);
    EXPECT_EQ(host.document().at(4, 3, 0), 11);
    EXPECT_EQ(host.document().at(4, 3, 1), 12);
    EXPECT_EQ(host.document().at(4, 3, 2), 13);

    r.inRect = {0, 0, 5, 5};  // beyond the document
    EXPECT_NE(r.advanceState(&r), 0);
}

TEST(SimulatedHost, SixteenBitFilesMapOntoTheHostRange)
{
    EXPECT_EQ(hostFrom16(65535), 32768);
    EXPECT_EQ(hostFrom16(0), 0);
    EXPECT_EQ(fileFromHost(32768), 65535);
    for (uint32_t v = 0; v <= 32768; ++v)
        ASSERT_EQ(hostFrom16(fileFromHost(uint16_t(v))), v);

    char dir[] = "/tmp/lmv-pshost-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/doc.tif";
    const Document doc = gradient(7, 3, 16);
    std::string error;
    ASSERT_TRUE(writeDocument(path, doc, error)) << error;
    Document back;
    ASSERT_TRUE(readDocument(path, back, error)) << error;
    EXPECT_EQ(back.depth, 16);
    EXPECT_EQ(back.samples, doc.samples);
    EXPECT_EQ(documentDigest(back), documentDigest(doc));
    std::remove(path.c_str());

    // A document that cannot be read is refused with the reason.
    Document none;
    error.clear();
    EXPECT_FALSE(readDocument(path, none, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(none.samples.empty());
    rmdir(dir);
}

// A plug-in asks for any run of the three planes, one plane alone included: the input holds those
// planes of the rectangle in order, and the output it fills goes back to those planes only. A run
// that is no run of the three (reversed, below the first, past the last) gets no buffer.
TEST(SimulatedHost, EveryRunOfPlanesIsDeliveredAndTakenBack)
{
    const struct {
        int lo, hi;
        bool delivered;
    } runs[] = {{0, 0, true},  {1, 1, true},   {2, 2, true},   {0, 1, true},  {1, 2, true}, {0, 2, true},
                {1, 0, false}, {2, 1, false},  {-1, 0, false}, {-1, -1, false}, {2, 3, false}, {3, 3, false}};
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << "planes " << run.lo << " to " << run.hi);
        SimulatedHost host(gradient(6, 5, 8));
        const Document before = host.document();
        FilterRecord& r = host.record();
        r.inRect = {1, 2, 3, 5};  // rows 1 and 2, columns 2 to 4
        r.inLoPlane = int16_t(run.lo);
        r.inHiPlane = int16_t(run.hi);
        r.outRect = {2, 1, 4, 3};  // rows 2 and 3, columns 1 and 2
        r.outLoPlane = int16_t(run.lo);
        r.outHiPlane = int16_t(run.hi);
        ASSERT_EQ(r.advanceState(&r), 0);
        if (!run.delivered) {
            EXPECT_EQ(r.inData, nullptr);
            EXPECT_EQ(r.outData, nullptr);
            continue;
        }
        const int planes = run.hi - run.lo + 1;
        ASSERT_NE(r.inData, nullptr);
        ASSERT_EQ(r.inRowBytes, 3 * planes);
        const auto* in = static_cast<const uint8_t*>(r.inData);
        for (int y = 1; y < 3; ++y)
            for (int x = 2; x < 5; ++x)
                for (int p = 0; p < planes; ++p)
                    ASSERT_EQ(in[(y - 1) * r.inRowBytes + (x - 2) * planes + p], before.at(x, y, run.lo + p))
                        << x << "," << y << " plane " << run.lo + p;
        ASSERT_NE(r.outData, nullptr);
        ASSERT_EQ(r.outRowBytes, 2 * planes);
        auto* out = static_cast<uint8_t*>(r.outData);
        const int outRow = r.outRowBytes;
        for (int i = 0; i < 2 * outRow; ++i)
            out[i] = uint8_t(200 + i);
        r.inRect = r.outRect = {};
        ASSERT_EQ(r.advanceState(&r), 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                for (int p = 0; p < 3; ++p) {
                    const bool written = y >= 2 && y < 4 && x >= 1 && x < 3 && p >= run.lo && p <= run.hi;
                    const int expected =
                        written ? 200 + (y - 2) * outRow + (x - 1) * planes + (p - run.lo) : before.at(x, y, p);
                    ASSERT_EQ(host.document().at(x, y, p), expected) << x << "," << y << " plane " << p;
                }
    }
}

// The host's handles: every block it made is live until disposed once; a second disposal, or one
// of a block it never made, is counted as foreign and frees nothing. Sizes and locks answer only
// for live blocks, and the failures asked for come exactly that many times.
TEST(HostHandles, EachHandleIsLiveUntilDisposedOnceAndForeignOnesAreCounted)
{
    disposeAllHandles();
    HandleProcs* p = handleProcs();
    ASSERT_EQ(p->numHandleProcs, 5);

    Handle a = p->newProc(12);
    Handle b = p->newProc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(p->newProc(-1), nullptr) << "a negative size";
    EXPECT_EQ(liveHandles(), 2u);
    EXPECT_EQ(p->getSizeProc(a), 12);
    EXPECT_EQ(p->getSizeProc(b), 0);
    EXPECT_EQ(handleBytes(a), std::vector<uint8_t>(12, 0)) << "a new block is cleared";

    // Locks count up and down, never below none; a zero-sized block still has an address.
    auto* bytes = static_cast<uint8_t*>(p->lockProc(a, true));
    ASSERT_NE(bytes, nullptr);
    bytes[11] = 9;
    EXPECT_EQ(p->lockProc(a, false), bytes) << "the block does not move while locked";
    EXPECT_EQ(lockCount(a), 2);
    EXPECT_NE(p->lockProc(b, false), nullptr);
    p->unlockProc(a);
    p->unlockProc(a);
    p->unlockProc(a);
    EXPECT_EQ(lockCount(a), 0);
    EXPECT_EQ(handleBytes(a)[11], 9);

    // Disposing a live handle frees it and is no foreign disposal.
    p->disposeProc(a);
    EXPECT_FALSE(isLiveHandle(a));
    EXPECT_EQ(liveHandles(), 1u);
    EXPECT_EQ(foreignDisposals(), 0u);
    p->disposeProc(nullptr);
    EXPECT_EQ(foreignDisposals(), 0u) << "a null handle is nothing to dispose";

    // The same handle again, and one the host never made: counted, nothing else freed.
    p->disposeProc(a);
    EXPECT_EQ(foreignDisposals(), 1u);
    HostHandleRecord* stranger = reinterpret_cast<HostHandleRecord*>(&bytes);
    p->disposeProc(stranger);
    EXPECT_EQ(foreignDisposals(), 2u);
    EXPECT_TRUE(isLiveHandle(b));
    EXPECT_EQ(liveHandles(), 1u);

    // Nothing answers for a handle that is not live.
    EXPECT_EQ(p->getSizeProc(a), 0);
    EXPECT_EQ(p->lockProc(a, true), nullptr);
    EXPECT_EQ(lockCount(a), 0);
    EXPECT_TRUE(handleBytes(a).empty());
    EXPECT_EQ(p->getSizeProc(stranger), 0);

    // Failures asked for: exactly that many new handles fail, the next one is made.
    failNextNewHandles(2);
    EXPECT_EQ(p->newProc(4), nullptr);
    EXPECT_EQ(newHandleWith({1, 2}), nullptr);
    Handle c = p->newProc(4);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(liveHandles(), 2u);

    disposeAllHandles();
    EXPECT_EQ(liveHandles(), 0u);
    EXPECT_EQ(foreignDisposals(), 0u);
    EXPECT_NE(p->newProc(1), nullptr) << "no failure asked for outlives the reset";
    disposeAllHandles();
}

// The input buffer is kept as the plug-in left it only while the request is the same rectangle and
// the same planes and the plug-in still holds the buffer; any change gets the document's samples
// of the new request.
TEST(SimulatedHost, TheInputIsDeliveredAfreshWhenTheRequestChanges)
{
    const struct {
        const char* what;
        VRect rect;
        int lo, hi;
        bool dropBuffer;
        bool kept;
    } cases[] = {
        {"the same request", {1, 1, 3, 4}, 0, 1, false, true},
        {"another top", {0, 1, 3, 4}, 0, 1, false, false},
        {"another left", {1, 0, 3, 4}, 0, 1, false, false},
        {"another bottom", {1, 1, 2, 4}, 0, 1, false, false},
        {"another right", {1, 1, 3, 3}, 0, 1, false, false},
        {"another first plane", {1, 1, 3, 4}, 1, 1, false, false},
        {"another last plane", {1, 1, 3, 4}, 0, 2, false, false},
        {"the buffer let go", {1, 1, 3, 4}, 0, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedHost host(gradient(5, 4, 8));
        FilterRecord& r = host.record();
        r.inRect = {1, 1, 3, 4};
        r.inLoPlane = 0;
        r.inHiPlane = 1;
        ASSERT_EQ(r.advanceState(&r), 0);
        ASSERT_NE(r.inData, nullptr);
        std::memset(r.inData, 0xEE, size_t(r.inRowBytes) * 2);
        if (c.dropBuffer)
            r.inData = nullptr;
        r.inRect = c.rect;
        r.inLoPlane = int16_t(c.lo);
        r.inHiPlane = int16_t(c.hi);
        ASSERT_EQ(r.advanceState(&r), 0);
        ASSERT_NE(r.inData, nullptr);
        const int planes = c.hi - c.lo + 1;
        ASSERT_EQ(r.inRowBytes, (c.rect.right - c.rect.left) * planes);
        const auto* in = static_cast<const uint8_t*>(r.inData);
        for (int y = c.rect.top; y < c.rect.bottom; ++y)
            for (int x = c.rect.left; x < c.rect.right; ++x)
                for (int p = 0; p < planes; ++p) {
                    const int got = in[(y - c.rect.top) * r.inRowBytes + (x - c.rect.left) * planes + p];
                    ASSERT_EQ(got, c.kept ? 0xEE : host.document().at(x, y, c.lo + p)) << x << "," << y << " plane " << p;
                }
    }
}

// A key's name is its four characters, first to last; fourCharCode gives the key back.
TEST(HostDescriptor, KeyNamesAreTheFourCharactersInOrder)
{
    for (const char* name : {"iSt0", "fCo0", "abcd", "    "}) {
        const DescriptorKeyID key = (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
                                    (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
        EXPECT_EQ(keyName(key), name);
    }
    EXPECT_EQ(keyName(fourCharCode("tILn")), "tILn");
    EXPECT_EQ(keyName(0x41424300u), std::string("ABC\0", 4));
}

// Every kind of value read past a key's last value, and before the first key or past the last
// one, fails with the read error and leaves the variable alone; a count asked of a plain value is
// the wrong kind.
TEST(HostDescriptor, ReadingPastTheValuesFailsWithTheReadError)
{
    Descriptor d;
    DescEntry i;
    i.key = fourCharCode("iNt0");
    i.counted = true;
    i.count = 1;
    i.items = {DescValue::ofInt(4)};
    DescEntry f;
    f.key = fourCharCode("fLt0");
    f.items = {DescValue::ofFloat(0.25)};
    DescEntry b;
    b.key = fourCharCode("bOl0");
    b.items = {DescValue::ofBool(true)};
    DescEntry s;
    s.key = fourCharCode("tXt0");
    s.items = {DescValue::ofText("x")};
    d.entries = {i, f, b, s};
    Handle h = descriptorHandle(d);
    ReadDescriptorProcs* r = readDescriptorProcs();
    ReadDescriptorToken t = r->openReadDescriptorProc(h, nullptr);
    ASSERT_NE(t, nullptr);
    int32_t integer = 0;
    double real = 0;
    uint8_t flag = 0;
    uint32_t count = 0;
    std::vector<char> text(descriptorStringBytes, '#');
    // Before the first key: nothing is current.
    EXPECT_EQ(r->getIntegerProc(t, &integer), resultReadFailed);
    EXPECT_EQ(r->getCountProc(t, &count), resultReadFailed);
    DescriptorKeyID key = 0;
    DescType type = 0;

    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(r->getIntegerProc(t, &integer), 0);
    EXPECT_EQ(integer, 4);
    EXPECT_EQ(r->getIntegerProc(t, &integer), resultReadFailed);
    EXPECT_EQ(r->getIntegerProc(t, &integer), resultReadFailed) << "and again";
    EXPECT_EQ(integer, 4);
    EXPECT_EQ(r->getCountProc(t, &count), 0);
    EXPECT_EQ(count, 1u);

    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(r->getCountProc(t, &count), resultWrongType);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(r->getFloatProc(t, &real), 0);
    EXPECT_EQ(r->getFloatProc(t, &real), resultReadFailed);
    EXPECT_EQ(real, 0.25);

    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(r->getBooleanProc(t, &flag), 0);
    flag = 7;
    EXPECT_EQ(r->getBooleanProc(t, &flag), resultReadFailed);
    EXPECT_EQ(flag, 7);

    ASSERT_TRUE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(type, typeText);
    EXPECT_EQ(r->getStringProc(t, text.data()), 0);
    EXPECT_EQ(r->getStringProc(t, text.data()), resultReadFailed);
    EXPECT_STREQ(text.data(), "x");

    // Past the last key.
    EXPECT_FALSE(r->getKeyProc(t, &key, &type, nullptr));
    EXPECT_EQ(r->getStringProc(t, text.data()), resultReadFailed);
    EXPECT_EQ(r->getCountProc(t, &count), resultReadFailed);
    r->closeReadDescriptorProc(t);
    handleProcs()->disposeProc(h);
}

// A rectangle of no rows or no columns is no request: no buffer. One that leaves the document by
// any edge, or is turned inside out, is refused; one on the document's own edges is delivered.
TEST(SimulatedHost, RectanglesAreDeliveredInsideTheDocumentOnly)
{
    const struct {
        const char* what;
        VRect rect;
        OSErr result;
        bool buffer;
    } cases[] = {
        {"the whole document", {0, 0, 4, 5}, 0, true},
        {"one pixel in the last corner", {3, 4, 4, 5}, 0, true},
        {"no rows", {2, 1, 2, 4}, 0, false},
        {"no columns", {1, 3, 3, 3}, 0, false},
        {"nothing", {0, 0, 0, 0}, 0, false},
        {"above the top", {-1, 0, 2, 2}, resultBadParameters, false},
        {"left of the left", {0, -1, 2, 2}, resultBadParameters, false},
        {"below the bottom", {2, 0, 5, 2}, resultBadParameters, false},
        {"right of the right", {0, 2, 2, 6}, resultBadParameters, false},
        {"bottom over top", {3, 0, 2, 2}, resultBadParameters, false},
        {"right over left", {0, 3, 2, 2}, resultBadParameters, false},
    };
    for (const bool input : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (input ? "input: " : "output: ") << c.what);
            SimulatedHost host(gradient(5, 4, 8));
            FilterRecord& r = host.record();
            r.inLoPlane = r.outLoPlane = 0;
            r.inHiPlane = r.outHiPlane = 2;
            (input ? r.inRect : r.outRect) = c.rect;
            EXPECT_EQ(r.advanceState(&r), c.result);
            if (c.result != 0)
                continue;
            void* data = input ? r.inData : r.outData;
            const int32_t rowBytes = input ? r.inRowBytes : r.outRowBytes;
            EXPECT_EQ(data != nullptr, c.buffer);
            EXPECT_EQ(rowBytes, c.buffer ? (c.rect.right - c.rect.left) * 3 : 0);
        }
    }
}

// A run goes on with continue while the plug-in leaves a rectangle to fill, and ends when every
// rectangle it leaves is empty, one of no columns included.
namespace {
int g_continues = 0;
void asksTwice(int16_t selector, void* record, intptr_t*, int16_t* result)
{
    auto* r = static_cast<FilterRecord*>(record);
    *result = 0;
    if (selector == selectorStart || (selector == selectorContinue && ++g_continues < 2)) {
        r->inRect = {0, 0, 1, 1};
        r->inLoPlane = 0;
        r->inHiPlane = 2;
    } else if (selector == selectorContinue) {
        r->inRect = {0, 1, 2, 1};  // rows, but no columns
        r->outRect = {1, 0, 1, 2};  // columns, but no rows
        r->maskRect = {};
    }
}
}  // namespace

TEST(SimulatedHost, ARunEndsWhenThePlugInLeavesOnlyEmptyRectangles)
{
    SimulatedHost host(gradient(3, 3, 8));
    g_continues = 0;
    const RunResult run = host.run(asksTwice, RunOptions());
    std::vector<int16_t> selectors;
    for (const auto& c : run.calls)
        selectors.push_back(c.first);
    EXPECT_EQ(selectors, (std::vector<int16_t>{selectorParameters, selectorPrepare, selectorStart, selectorContinue,
                                               selectorContinue, selectorFinish}));
    EXPECT_EQ(run.result, 0);
}

// The text form, a line a key: key and type in eight hex digits, the count ("-" for none, "!N"
// for a failing count), then the values in the type's form ("!N" for a failing one). Each word
// is read whole and in its range; a line that breaks any rule refuses the whole text.
TEST(HostDescriptor, TextFormReadsEachWordWholeAndInRange)
{
    const std::string b = "62546930 626f6f6c ", i = "69537430 6c6f6e67 ", f = "66436f30 646f7562 ",
                      t = "74494c6e 54455854 ";
    const struct {
        std::string text;
        bool read;
    } cases[] = {
        {b + "- 1 0", true},
        {b + "- 2", false},
        {b + "- 01", false},
        {i + "- 2147483647 -2147483648", true},
        {i + "- 2147483648", false},
        {i + "- -2147483649", false},
        {i + "- 12x", false},
        {f + "- 0x1p-2 -1.5e3", true},
        {f + "- 1.5e", false},
        {t + "- 6162 \"\"", true},
        {t + "- 616", false},
        {t + "- 6g", false},
        {t + "- zz", false},
        {t + "- \"", false},
        {i + "- !-7", true},
        {i + "- !0", false},
        {i + "- !x", false},
        {i + "3 1 2 3", true},
        {i + "4294967295", true},
        {i + "4294967296", false},
        {i + "3x 1", false},
        {i + "!-5", true},
        {i + "!0", false},
        {i + "!-5x", false},
        {"6953743 6c6f6e67 - 1", false},
        {"69537430z 6c6f6e67 - 1", false},
        {"6953743z 6c6f6e67 - 1", false},
        {"69537430 6c6f6e6z - 1", false},
        {"69537430 6c6f6e67", false},
        {"69537430 61626364 - 1", false},  // a type without a value form
        {"69537430 61626364 -", true},     // the same without values
        {"\n\n" + i + "- 1\n\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Descriptor::fromText(c.text).has_value(), c.read);
    }
    // What is read is what the words say.
    const std::optional<Descriptor> d =
        Descriptor::fromText(b + "- 1 0\n" + t + "- 6162 \"\"\n" + i + "!-5\n" + i + "3 -2147483648 !-7\n");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->entries.size(), 4u);
    EXPECT_EQ(d->entries[0].key, fourCharCode("bTi0"));
    ASSERT_EQ(d->entries[0].items.size(), 2u);
    EXPECT_TRUE(d->entries[0].items[0].boolean);
    EXPECT_FALSE(d->entries[0].items[1].boolean);
    EXPECT_FALSE(d->entries[0].counted);
    EXPECT_EQ(d->entries[1].items[0].text, "ab");
    EXPECT_EQ(d->entries[1].items[1].text, "");
    EXPECT_TRUE(d->entries[2].counted);
    EXPECT_EQ(d->entries[2].countError, -5);
    EXPECT_TRUE(d->entries[3].counted);
    EXPECT_EQ(d->entries[3].count, 3u);
    EXPECT_EQ(d->entries[3].items[0].integer, INT32_MIN);
    EXPECT_EQ(d->entries[3].items[1].error, -7);
    EXPECT_EQ(d->entries[3].items[1].type, typeInteger);
}

// A document that cannot be written is refused with the reason, and no file is left.
TEST(SimulatedHost, ADocumentThatCannotBeWrittenIsRefusedWithTheReason)
{
    char dir[] = "/tmp/lmv-pshost-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    Document none;  // no pixels
    Document odd = gradient(3, 2, 8);
    odd.depth = 12;
    const struct {
        const char* what;
        const Document* doc;
        const char* name;
        const char* error;
    } cases[] = {
        {"no pixels", &none, "out.png", "the document does not fit in memory"},
        {"twelve bits a sample", &odd, "out.tif", "the document does not fit in memory"},
        {"an unknown type", &odd, "out.webq", "unknown output type (use .png, .tif or .jpg)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string(dir) + "/" + c.name;
        std::string error;
        EXPECT_FALSE(writeDocument(path, *c.doc, error));
        EXPECT_EQ(error, c.error);
        EXPECT_NE(access(path.c_str(), F_OK), 0) << "a file was left";
    }
    rmdir(dir);
}

// The host's documents are at most 32767 pixels a side, each side on its own.
TEST(SimulatedHost, ADocumentOfMoreThan32767PixelsASideIsRefused)
{
    char dir[] = "/tmp/lmv-pshost-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const struct {
        int width, height;
        bool read;
    } cases[] = {{32767, 1, true}, {1, 32767, true}, {32768, 1, false}, {1, 32768, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::string path = std::string(dir) + "/side.png";
        std::string error;
        ASSERT_TRUE(writeDocument(path, gradient(c.width, c.height, 8), error)) << error;
        Document back;
        error.clear();
        EXPECT_EQ(readDocument(path, back, error), c.read);
        if (c.read) {
            EXPECT_EQ(back.width, c.width);
            EXPECT_EQ(back.height, c.height);
        } else {
            EXPECT_EQ(error, "the document is larger than 32767 pixels a side");
            EXPECT_TRUE(back.samples.empty());
        }
        std::remove(path.c_str());
    }
    rmdir(dir);
}
