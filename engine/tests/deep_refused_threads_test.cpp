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

TEST(DeepRefusedThreads, BandsAndLentSlotsWithoutThreadsAreCountedByTheOthers)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "a sanitizer's runtime starts the threads";
    analysistest::Blob picture(640, 480);
    auto alone = analysistest::tinted();
    ASSERT_EQ(1, DeepCalcImageParam8(&picture.blob, alone.get(), 1, 6, nullptr, nullptr));
    LaterThreads later;
    later.count = 3;
    later.freeWithin = [](int) { return true; };
    for (int started : {0, 1, 2}) {
        for (int threads : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << started << " threads start, " << threads << " bands");
            auto banded = analysistest::tinted(), lent = analysistest::tinted();
            int plain, helped;
            {
                RefusedThreadsAfter refused(started);
                plain = DeepCalcImageParam8(&picture.blob, banded.get(), threads, 6, nullptr, nullptr);
                helped = DeepCalcImageParam8Lent(&picture.blob, lent.get(), threads, later, 6);
            }
            ASSERT_EQ(1, plain);
            ASSERT_EQ(1, helped);
            analysistest::expectSameDeepLevels(*alone, *banded);
            analysistest::expectSameDeepLevels(*alone, *lent);
        }
    }
    EXPECT_GT(g_refused.load(), 0) << "no thread start was refused";
}

}  // namespace
