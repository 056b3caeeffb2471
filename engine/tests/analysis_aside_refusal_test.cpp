// The analysis's measures made aside, on a work thread (the saturation and the gradient
// descriptors of the clip-art verdict), when one of their picture-sized buffers is refused: the call
// fails or gives the record of no refusal; descriptors that could not be measured are no verdict.
// The refusal counts the buffers of every thread, since those measures are not made on the caller's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "Calculate.h"
#include "analysis_pictures.h"

namespace {
// The `refuseAt`-th allocation of exactly `refusedSize` bytes, on any thread, fails.
std::atomic<bool> armed{false};
std::atomic<long> made{0};
long refuseAt = 0;
size_t refusedSize = 0;
}  // namespace

bool lmvRefuseAllocation(size_t size)
{
    return armed.load() && size == refusedSize && made.fetch_add(1) + 1 == refuseAt;
}

#include "../../include/lmv/ReplacedAllocation.h"

namespace {

using analysistest::picture;
using analysistest::Record;

TEST(AnalysisAsideRefusal, ARefusedPictureSizedBufferOnAnyThreadFailsOrGivesTheRecordOfNoRefusal)
{
    // A size no other buffer of the analysis has: one byte a pixel.
    const int w = 241, h = 157;
    int stride = 0;
    std::vector<uint8_t> data = picture(w, h, stride);
    LUMIVANTIMAGEBLOB blob{data.data(), 0, h, w, stride};
    refusedSize = size_t(w) * size_t(h);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        void* r = CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, threads);
        ASSERT_GT(uintptr_t(r), 3u);
        const Record clean(static_cast<LVIMAGEPARAM*>(r));
        int refusals = 0;
        for (refuseAt = 1;; ++refuseAt) {
            SCOPED_TRACE(testing::Message() << "picture-sized buffer " << refuseAt << " refused");
            made = 0;
            armed = true;
            void* got = nullptr;
            try {
                got = CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, threads);
            } catch (const std::bad_alloc&) {
                got = nullptr;
            }
            armed = false;
            const bool refused = made.load() >= refuseAt;
            if (uintptr_t(got) <= 3u) {
                ASSERT_TRUE(refused) << "failed with no allocation refused";
                ASSERT_NE(uintptr_t(got), 3u) << "a refusal is no verdict on clip art";
            } else {
                const Record p(static_cast<LVIMAGEPARAM*>(got));
                analysistest::expectSameRecord(*clean, *p);
            }
            if (testing::Test::HasFailure() || !refused)
                break;
            ++refusals;
        }
        // The planes kept for the aside measures and the descriptors' own buffers.
        EXPECT_GE(refusals, 3);
    }
}

}  // namespace
