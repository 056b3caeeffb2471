// Lent threads that are free by the time the deep pass starts join it at once, in its own count
// of threads: none of them is then waited for a second time as a thread still to come (that would
// run more threads than were lent). The record is the one the analysis gives on one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Calculate.h"
#include "ImageBlob.h"
#include "analysis_pictures.h"

namespace {

struct Picture {
    std::vector<uint8_t> data;
    LUMIVANTIMAGEBLOB blob{};
    Picture(int w, int h)
    {
        const int stride = (w * 24 + 31) / 32 * 4;
        data.assign(size_t(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &data[size_t(y) * stride + x * 3];
                p[0] = uint8_t((x * 3 + y) % 200 + 20);
                p[1] = uint8_t((y * 5 + x / 3) % 180 + 30);
                p[2] = uint8_t(((x * y) >> 4) % 230 + 10);
            }
        blob = {data.data(), 0, h, w, stride};
    }
};

TEST(AnalysisLentThreads, ThreadsFreeAtOnceAreNotWaitedForAgain)
{
    Picture b(1800, 1200);
    analysistest::Record alone(static_cast<LVIMAGEPARAM*>(CalcImageBlobParam(&b.blob, 1, 1, nullptr, nullptr, 1)));
    ASSERT_GT(uintptr_t(alone.get()), 3u);
    const LVIMAGEPARAM& a = *alone;
    ASSERT_TRUE(a.bTintFound[0] || a.bTintFound[1] || a.bTintFound[2] || a.bTintFound[3])
        << "the deep pass counts tinted variants only for a cast";
    const std::thread::id caller = std::this_thread::get_id();
    // One or two lent threads beside the caller's leave room in the deep pass for more: the ones
    // it took at once must not be counted there twice.
    for (int count : {1, 2}) {
        SCOPED_TRACE(count);
        std::atomic<int> waited{0}, elsewhere{0};
        LaterThreads later;
        later.count = count;
        later.freeWithin = [&](int ms) {
            if (ms > 0)
                ++waited;
            if (std::this_thread::get_id() != caller)
                ++elsewhere;
            return true;
        };
        for (int pass = 0; pass < 8; ++pass) {
            Picture copy = b;
            copy.blob.pData = copy.data.data();
            analysistest::Record helped(static_cast<LVIMAGEPARAM*>(
                CalcImageBlobParamLent(&copy.blob, 1, 1, nullptr, nullptr, 1, {}, later)));
            ASSERT_GT(uintptr_t(helped.get()), 3u);
            analysistest::expectSameRecord(a, *helped);
            EXPECT_EQ(copy.data, b.data) << "the samples come back as they were";
        }
        EXPECT_EQ(waited.load(), 0);
        EXPECT_EQ(elsewhere.load(), 0);
    }
}

}  // namespace
