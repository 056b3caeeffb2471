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

    const int refused = refusingEachRequest(100, [&] { return load(p.p, path, 320); }, [&](long n, int rc) {
        SCOPED_TRACE(n);
        expectLoadedWholeOrNothingShown(p.p, rc, reference);
    });
    EXPECT_GE(refused, 2) << "the decoded picture and the preview";
}
