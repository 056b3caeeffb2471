// A host's document whose memory runs out part way through its load or its final render: the call
// fails, with the host's output left as it was, or gives what it gives with all its memory. It is
// never reported done with an empty or half picture, and no exception reaches the host. This
// program replaces the global allocator so that the picture-sized requests can be refused one at
// a time.
#include "FakeHost.h"
#include "PlatformObjectFixture.h"

#include "LMVPlatformObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "RefusedPictureAllocation.h"
#include "ShownPicture.h"

using namespace fixture;
using namespace refusal;

namespace {

// Every picture is under a megabyte: larger ones come from the process's block pool, which this
// program does not replace.
constexpr int kWidth = 300, kHeight = 200;

void paint(FakeHost& host)
{
    for (int y = 0; y < host.height; ++y)
        for (int x = 0; x < host.width; ++x) {
            const uint8_t r = uint8_t(30 + x * 150 / host.width + (x * 7 + y * 3) % 13);
            const uint8_t g = uint8_t(20 + y * 120 / host.height + (x * 5 + y * 11) % 9);
            const uint8_t b = uint8_t(60 + (x + y) % 40);
            if (host.depth == 16)
                host.set16(x, y, uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257));
            else
                host.set8(x, y, r, g, b);
        }
}

Picture pristineOf(LMVPlatformImpl* p)
{
    const LmvBitmap b = p->getOriginalRep(true);
    Picture s;
    s.width = b.width;
    s.height = b.height;
    s.bytes.assign(b.pixels.begin(), b.pixels.end());
    return s;
}

// A refusal that escaped would reach the host's entry, which has no handler: it counts as a fault.
template <typename Call>
int hostCall(Call call)
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "a refused allocation escapes the call";
        return LMVSTATUS_FAIL;
    }
}

int loadFrom(LMVPlatformImpl* p, FakeHost& host, int previewSize, float* scaling)
{
    return hostCall([&] {
        return p->LoadImageFromPhotoshop(&host.record, nullptr, previewSize, scaling, false, nullptr);
    });
}

}  // namespace

// The document's copy, the full-size picture, the preview, and the display-coloured copies the
// host's window shows: each refused in turn.
TEST(HostMemory, ARefusedPictureBufferFailsTheHostLoadOrItIsLoadedWhole)
{
    LibraryFolder libs;
    FakeHost host(kWidth, kHeight, 8);
    paint(host);
    caller = std::this_thread::get_id();
    Owned p{create(libs.path())};
    float referenceScaling = 0;
    ASSERT_EQ(loadFrom(p.p, host, 200, &referenceScaling), LMVSTATUS_OK);
    const Picture preview = shownOf(p.p, false), full = shownOf(p.p, true), pristine = pristineOf(p.p);
    ASSERT_EQ(preview.width, 200);
    ASSERT_EQ(full.width, kWidth);
    ASSERT_EQ(pristine.height, kHeight);

    int refused = 0;
    for (long n = 1; n < 200; ++n) {
        SCOPED_TRACE(n);
        float scaling = 0;
        const int rc = refusingRequest(n, [&] { return loadFrom(p.p, host, 200, &scaling); });
        if (rc == LMVSTATUS_OK) {
            EXPECT_FLOAT_EQ(scaling, referenceScaling);
            EXPECT_TRUE(shownOf(p.p, false) == preview) << "a loaded document shows its whole preview";
            EXPECT_TRUE(shownOf(p.p, true) == full) << "and its whole full-size picture";
            EXPECT_TRUE(pristineOf(p.p) == pristine);
        } else {
            LMVImageTransfer t{};
            EXPECT_NE(p->GetImage(&t, true, false), LMVSTATUS_OK) << "a failed load shows nothing";
            EXPECT_NE(p->GetImage(&t, true, true), LMVSTATUS_OK);
        }
        if (everyRequestRefused(n))
            break;  // every picture-sized request has been refused once
        ++refused;
    }
    EXPECT_GE(refused, 4) << "the document, the full-size picture, the preview and their shown copies";
}

// The final render, of a document loaded for the window (8 bits, its analysis kept) and of one
// analysed by the render itself (16 bits, as a deep document is), with a masked second layer:
// each picture-sized request of the render refused in turn.
TEST(HostMemory, ARefusedPictureBufferFailsTheRenderWithTheHostsOutputUntouchedOrItRendersWhole)
{
    struct Case {
        int bits;
        bool analyse;
        int requests;  // picture-sized requests the render makes at the least
        const char* what;
    };
    for (const Case& c : {Case{8, false, 2, "the document's copy and the layer's work copy"},
                          Case{16, true, 3, "the document's copy, its analysis copy and the layer's work copy"}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits");
        LibraryFolder libs;
        FakeHost host(kWidth, kHeight, c.bits);
        paint(host);
        caller = std::this_thread::get_id();
        Owned p{create(libs.path())};
        Request r = Request::corrective();
        // A masked second layer: its work copy of the document is one more picture-sized buffer.
        r.masks[1].type = MASK_ALL;
        r.layers[1].lvOpacity = 100;
        const std::vector<uint8_t> untouched = host.output;
        auto render = [&] {
            return hostCall(
                [&] { return p->ProcessImageForPhotoshop(&host.record, &r.stack, c.analyse, 200, nullptr); });
        };
        float scaling = 0;
        if (!c.analyse) {
            ASSERT_EQ(loadFrom(p.p, host, 200, &scaling), LMVSTATUS_OK);
        }
        ASSERT_EQ(render(), LMVSTATUS_OK);
        const std::vector<uint8_t> reference = host.output;
        ASSERT_NE(reference, untouched);
        const Picture preview = shownOf(p.p, false);
        ASSERT_GT(preview.height, 0);

        int refused = 0;
        for (long n = 1; n < 400; ++n) {
            SCOPED_TRACE(n);
            if (!c.analyse) {
                ASSERT_EQ(loadFrom(p.p, host, 200, &scaling), LMVSTATUS_OK);
            }
            host.output = untouched;
            const int rc = refusingRequest(n, [&] { return render(); });
            if (rc == LMVSTATUS_OK) {
                EXPECT_TRUE(host.output == reference) << "a finished render writes the whole correction";
                EXPECT_TRUE(shownOf(p.p, false) == preview) << "and keeps the whole picture it analysed";
            } else {
                EXPECT_TRUE(host.output == untouched) << "a failed render writes nothing to the host";
            }
            if (everyRequestRefused(n))
                break;
            ++refused;
        }
        EXPECT_GE(refused, c.requests) << c.what;
    }
}
