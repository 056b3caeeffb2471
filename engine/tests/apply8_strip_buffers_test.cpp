// An 8-bit correction with pixel-local stages only and no progress callback runs strip by strip:
// it asks for no buffer the size of the brightness plane, and gives the bytes of the pass stage
// by stage over the whole plane (which a progress callback asks for).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Apply.h"
#include "Calculate.h"
#include "Core.h"
#include "VibDrCVX.h"
#include "apply_test_support.h"
#include "calc_test_photo.h"

namespace {

using calctest::Rgb8;

// Host buffers that remember the largest request.
struct Host : applytest::HostBlocks {
    static int32_t largest;
    static int16_t Allocate(int32_t size, int64_t* id)
    {
        *id = next++;
        largest = std::max(largest, size);
        blocks()[*id].resize(size_t(size));
        return 0;
    }
};
int32_t Host::largest = 0;

using applytest::analyse;
using applytest::Record;

TEST(Kernel8Strips, PixelLocalStagesAskForNoPlaneSizedBuffer)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    ASSERT_GT(photo.height, 4 * 32) << "a photograph of a few strips";
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    const int W4 = (photo.width + 3) / 4 * 4;
    const int32_t plane = int32_t(size_t(photo.height) * W4 * sizeof(int16_t));
    LmvBufferProcs procs{Host::Allocate, Host::Lock, Host::Unlock, Host::Free};
    LmvFilterRecord host{&procs};
    struct Restore {
        ~Restore() { SetFilterRecord(nullptr); }
    } restore;
    auto never = [](int, int, void*) { return 0; };
    for (int tint : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "tint " << tint);
        std::vector<uint8_t> results[2];
        int32_t largest[2] = {};
        for (int whole = 0; whole < 2; ++whole) {
            std::vector<uint8_t> rgb = photo.rgb;
            LumivantImageTransfer v{0, photo.width, photo.height, photo.width * 3, 3, &rgb[0], &rgb[1], &rgb[2]};
            int strength = 60;
            Host::largest = 0;
            SetFilterRecord(&host);
            // Contrast and sharpening off, percentile levels 0: every stage is pixel-local.
            const int done = ApplyImageUnifiedParam8(&v, nullptr, p.get(), 0, 0, 1.0f, 1, tint, 3, 1.0f, 1, 0, 12, 0,
                                                     2, 100, &strength, 0, 0.87f, 0, 1.0f, 1, 0, 1.0f, 0, 0, 1.0f, 0,
                                                     1.0f, 18, 3, 1.0f, 50, 0, 1, 1, whole ? +never : nullptr, nullptr);
            SetFilterRecord(nullptr);
            ASSERT_EQ(done, 1);
            EXPECT_TRUE(Host::blocks().empty()) << "every host buffer is given back";
            results[whole] = rgb;
            largest[whole] = Host::largest;
        }
        EXPECT_LT(largest[0], plane) << "strip by strip";
        EXPECT_GE(largest[1], plane) << "stage by stage over the whole plane";
        EXPECT_EQ(results[0], results[1]);
        EXPECT_NE(results[0], photo.rgb);
    }
}

}  // namespace
