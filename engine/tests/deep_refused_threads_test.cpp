// The deep analysis on a system that refuses threads: the bands and the lent threads' slots whose
// threads cannot be had are counted by the threads that run, and the record is the one the calling
// thread gives alone.
#include <gtest/gtest.h>

#include "../../rawlib/testsupport/RefusedThreads.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Calculate.h"
#include "DeepCalc.h"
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
                uint8_t* p = &data[size_t(y) * stride + size_t(x) * 3];
                p[0] = uint8_t((x * 7 + y) % 220 + 10);
                p[1] = uint8_t((y * 3 + x / 5) % 200 + 20);
                p[2] = uint8_t(((x ^ y) >> 2) % 240 + 5);
            }
        blob = {data.data(), 0, h, w, stride};
    }
};

std::unique_ptr<LVIMAGEPARAM> tinted()
{
    auto p = std::make_unique<LVIMAGEPARAM>();
    analysistest::setTints(*p);
    return p;
}

void expectSameMeasures(const LVIMAGEPARAM& want, const LVIMAGEPARAM& got)
{
    EXPECT_EQ(0, memcmp(want.iPercentileLevel, got.iPercentileLevel, sizeof want.iPercentileLevel));
    EXPECT_EQ(0, memcmp(want.iWhiteLevel, got.iWhiteLevel, sizeof want.iWhiteLevel));
    EXPECT_EQ(0, memcmp(want.iExposureStrength, got.iExposureStrength, sizeof want.iExposureStrength));
    EXPECT_EQ(0, memcmp(want.iExposureStrengthDark, got.iExposureStrengthDark, sizeof want.iExposureStrengthDark));
}

TEST(DeepRefusedThreads, BandsAndLentSlotsWithoutThreadsAreCountedByTheOthers)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "a sanitizer's runtime starts the threads";
    Picture picture(640, 480);
    auto alone = tinted();
    ASSERT_EQ(1, DeepCalcImageParam8(&picture.blob, alone.get(), 1, 6, nullptr, nullptr));
    LaterThreads later;
    later.count = 3;
    later.freeWithin = [](int) { return true; };
    for (int started : {0, 1, 2}) {
        for (int threads : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << started << " threads start, " << threads << " bands");
            auto banded = tinted(), lent = tinted();
            int plain, helped;
            {
                RefusedThreadsAfter refused(started);
                plain = DeepCalcImageParam8(&picture.blob, banded.get(), threads, 6, nullptr, nullptr);
                helped = DeepCalcImageParam8Lent(&picture.blob, lent.get(), threads, later, 6);
            }
            ASSERT_EQ(1, plain);
            ASSERT_EQ(1, helped);
            expectSameMeasures(*alone, *banded);
            expectSameMeasures(*alone, *lent);
        }
    }
    EXPECT_GT(g_refused.load(), 0) << "no thread start was refused";
}

}  // namespace
