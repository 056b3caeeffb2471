// A thumbnail whose memory runs out part way through fails, or is made whole on the second try;
// it is never handed out unmade. This program replaces the global allocator so that the
// picture-sized requests can be refused one at a time.
#include "PlatformObjectFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Small requests (names, tables) are never refused: only the picture-sized buffers are in question.
constexpr size_t kPictureSized = 64 * 1024;
// A thumbnail large enough to be one of them.
constexpr int kSide = 200;
std::atomic<bool> armed{false};
std::atomic<long> refuseAt{0};  // the picture-sized request refused, counted from 1 while armed
std::atomic<long> seen{0};
}  // namespace

bool lmvRefuseAllocation(size_t size)
{
    return armed.load() && size >= kPictureSized && seen.fetch_add(1) + 1 == refuseAt.load();
}

#include "../../include/lmv/ReplacedAllocation.h"

using namespace fixture;

namespace {

struct Thumbnail {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bytes;
};

Thumbnail copyOf(const LMVImageTransfer& t)
{
    Thumbnail c;
    c.width = t.iWidth;
    c.height = t.iHeight;
    c.stride = t.iStride;
    if (t.channels[0] && t.iHeight > 0 && t.iStride > 0)
        c.bytes.assign(t.channels[0], t.channels[0] + size_t(t.iHeight) * size_t(t.iStride));
    return c;
}

}  // namespace

// The turned photograph (stored on its side) needs a second picture-sized buffer beside the
// decoded one: each of them refused in turn.
TEST(ThumbnailMemory, ARefusedPictureBufferFailsTheThumbnailOrItIsMadeWhole)
{
    LibraryFolder libs;
    const std::string path = std::string(LMV_TESTDATA_DIR) + "/photos/chelsea_orient6.jpg";
    Owned p{create(libs.path())};
    int orientation = 1;
    LMVImageTransfer whole{};
    ASSERT_EQ(p->CreateThumbnail(path.c_str(), kSide, &whole, &orientation, nullptr), LMVSTATUS_OK);
    const Thumbnail reference = copyOf(whole);
    ASSERT_EQ(p->ReleaseThumbnail(&whole), LMVSTATUS_OK);
    ASSERT_EQ(reference.width, kSide) << "stored on its side, taller than wide: upright it is wider";
    ASSERT_LT(reference.height, reference.width);

    int refused = 0;
    for (long n = 1; n < 100; ++n) {
        SCOPED_TRACE(n);
        LMVImageTransfer t{};
        seen = 0;
        refuseAt = n;
        armed = true;
        const int rc = p->CreateThumbnail(path.c_str(), kSide, &t, &orientation, nullptr);
        armed = false;
        if (rc == LMVSTATUS_OK) {
            const Thumbnail made = copyOf(t);
            EXPECT_EQ(made.width, reference.width);
            EXPECT_EQ(made.height, reference.height);
            EXPECT_EQ(made.stride, reference.stride);
            EXPECT_TRUE(made.bytes == reference.bytes) << "a thumbnail handed out is the whole thumbnail";
            EXPECT_EQ(p->ReleaseThumbnail(&t), LMVSTATUS_OK);
        } else {
            EXPECT_TRUE(p->thumbnails.empty());
        }
        if (seen.load() < n)
            break;  // every picture-sized request has been refused once
        ++refused;
    }
    EXPECT_GE(refused, 3) << "the decoded picture, its turned copy and the thumbnail";
    EXPECT_TRUE(p->thumbnails.empty());
}
