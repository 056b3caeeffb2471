// The analysis when one allocation alone is refused and the ones after it are granted: each buffer
// is checked on its own, so the call fails or measures as if nothing was refused; a refusal taken for
// a buffer that was had would let the call work on a missing one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "Calculate.h"
#include "Core.h"

namespace {
// The `refuseAt`-th allocation of the thread that armed the count fails; the others are made.
thread_local bool armed = false;
thread_local long made = 0;
long refuseAt = 0;
}  // namespace

bool lmvRefuseAllocation(size_t) { return armed && ++made == refuseAt; }

#include "../../include/lmv/ReplacedAllocation.h"

namespace {

struct RecordDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;

// A BGR picture of `w` x `h` with rows padded to four bytes and every level in use.
std::vector<uint8_t> picture(int w, int h, int& stride)
{
    stride = (w * 24 + 31) / 32 * 4;
    std::vector<uint8_t> data(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &data[size_t(y) * stride + x * 3];
            p[0] = uint8_t((x * 7 + y) % 220 + 10);
            p[1] = uint8_t((y * 3 + x / 5) % 200 + 20);
            p[2] = uint8_t(((x ^ y) >> 2) % 240 + 5);
        }
    return data;
}

// Refuses the first allocation of `call` alone, then the second alone, and so on until a run makes
// fewer than the one refused; `check` judges each run (made >= refuseAt: one was refused).
void refuseEachAlone(const std::function<void()>& call, const std::function<void(bool refused)>& check)
{
    int refusals = 0;
    for (refuseAt = 1;; ++refuseAt) {
        SCOPED_TRACE(testing::Message() << "allocation " << refuseAt << " refused alone");
        made = 0;
        armed = true;
        call();
        armed = false;
        const bool refused = made >= refuseAt;
        check(refused);
        if (testing::Test::HasFatalFailure() || !refused)
            break;
        ++refusals;
    }
    EXPECT_GT(refusals, 0) << "the call allocates on the calling thread";
}

TEST(AnalysisOneRefusal, EightBitAnalysisFailsOrGivesTheRecordOfNoRefusal)
{
    const int w = 240, h = 160;
    int stride = 0;
    std::vector<uint8_t> data = picture(w, h, stride);
    const std::vector<uint8_t> original = data;
    LUMIVANTIMAGEBLOB blob{data.data(), 0, h, w, stride};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        void* r = CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, threads);
        ASSERT_GT(uintptr_t(r), 3u);
        const Record clean(static_cast<LVIMAGEPARAM*>(r));
        void* got = nullptr;
        refuseEachAlone(
            [&] {
                try {
                    got = CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, threads);
                } catch (const std::bad_alloc&) {
                    got = nullptr;
                }
            },
            [&](bool refused) {
                ASSERT_TRUE(data == original) << "the caller's image was left changed";
                if (uintptr_t(got) <= 3u) {
                    ASSERT_TRUE(refused) << "failed with no allocation refused";
                    ASSERT_NE(uintptr_t(got), 2u) << "a refusal is no verdict on the histogram";
                    ASSERT_NE(uintptr_t(got), 3u) << "a refusal is no verdict on clip art";
                    return;
                }
                const Record p(static_cast<LVIMAGEPARAM*>(got));
                EXPECT_EQ(0, memcmp(clean.get(), p.get(), offsetof(LVIMAGEPARAM, iFAEFaceStrength)));
                EXPECT_EQ(0, memcmp(&clean->dBrightShare, &p->dBrightShare, 90 * sizeof(double)));
                EXPECT_EQ(clean->bNarrowHistogram, p->bNarrowHistogram);
                EXPECT_EQ(clean->whitePoint, p->whitePoint);
                EXPECT_EQ(clean->blackPoint, p->blackPoint);
            });
    }
}

TEST(AnalysisOneRefusal, SixteenBitAnalysisFailsOrGivesTheRecordOfNoRefusal)
{
    const int w = 160, h = 120;
    std::vector<uint16_t> data(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t* p = &data[(size_t(y) * w + x) * 3];
            p[0] = uint16_t(((x * 7 + y) % 220 + 10) * 240);
            p[1] = uint16_t(((y * 3 + x / 5) % 200 + 20) * 250);
            p[2] = uint16_t((((x ^ y) >> 2) % 240 + 5) * 260);
        }
    const std::vector<uint16_t> original = data;
    LUMIVANTIMAGEBLOB blob{data.data(), 1, h, w, w * 6};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        auto clean = std::make_unique<LVIMAGEPARAM>();
        ASSERT_EQ(1, CalcImageBlobParamOrig16(&blob, clean.get(), threads));
        std::unique_ptr<LVIMAGEPARAM> p;
        int result = -1;
        refuseEachAlone(
            [&] {
                armed = false;  // the record is the test's, not the call's
                p = std::make_unique<LVIMAGEPARAM>();
                armed = true;
                try {
                    result = CalcImageBlobParamOrig16(&blob, p.get(), threads);
                } catch (const std::bad_alloc&) {
                    result = 0;
                }
            },
            [&](bool refused) {
                ASSERT_TRUE(data == original) << "the caller's image was left changed";
                if (result == 0 || result == -1) {
                    ASSERT_TRUE(refused) << "failed with no allocation refused";
                    return;
                }
                ASSERT_EQ(1, result);
                EXPECT_EQ(0, memcmp(clean.get(), p.get(), offsetof(LVIMAGEPARAM, iFAEFaceStrength)));
            });
    }
}

}  // namespace
