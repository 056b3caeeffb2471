// A photograph whose memory runs out part way through its load fails to load, with a reason, or
// is loaded whole; it is never reported loaded without the picture it is shown by. This program
// replaces the global allocator so that the picture-sized requests can be refused one at a time.
#include "PlatformObjectFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "RefusedPictureAllocation.h"
#include "ShownPicture.h"

using namespace fixture;
using namespace refusal;

namespace {

int load(LMVPlatformImpl* p, const std::string& path, int previewSize)
{
    float scaling = 0;
    return p->LoadImageFromPath(path.c_str(), nullptr, previewSize, &scaling, nullptr, nullptr, nullptr);
}

}  // namespace

// The decode, the upright full-size picture and the preview scaled from it: each refused in turn.
TEST(LoadMemory, ARefusedPictureBufferFailsTheLoadOrItIsLoadedWhole)
{
    LibraryFolder libs;
    QTemporaryDir dir;
    const std::string path = writePicture(dir, "source.png", 640, 400);
    caller = std::this_thread::get_id();
    Owned p{create(libs.path())};
    ASSERT_EQ(load(p.p, path, 320), LMVSTATUS_OK);
    const Picture reference = shownOf(p.p);
    ASSERT_EQ(reference.width, 320);
    ASSERT_EQ(reference.height, 200);

    int refused = 0;
    for (long n = 1; n < 100; ++n) {
        SCOPED_TRACE(n);
        const int rc = refusingRequest(n, [&] { return load(p.p, path, 320); });
        if (rc == LMVSTATUS_OK) {
            const Picture made = shownOf(p.p);
            EXPECT_EQ(made.width, reference.width);
            EXPECT_EQ(made.height, reference.height);
            EXPECT_TRUE(made.bytes == reference.bytes) << "a loaded photograph shows the whole picture";
        } else {
            EXPECT_FALSE(p->lastFailure().empty()) << "a failed load says why";
            LMVImageTransfer t{};
            EXPECT_NE(p->GetImage(&t, true, false), LMVSTATUS_OK) << "a failed load shows nothing";
        }
        if (everyRequestRefused(n))
            break;  // every picture-sized request has been refused once
        ++refused;
    }
    EXPECT_GE(refused, 2) << "the decoded picture and the preview";
}
