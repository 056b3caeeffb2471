// The deep pass's tinted count with lent threads on a system that refuses some or all of the
// threads it asks for: a slot whose thread cannot be had is left out and the others count its
// rows, so the record is the one the pass gives on one thread, whichever starts were refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Calculate.h"
#include "DeepCalc.h"
#include "analysis_pictures.h"
#include "refused_threads.h"

namespace {

TEST(DeepLentRefused, RefusedThreadsLeaveTheirRowsToTheOthers)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "a sanitizer's runtime starts the threads";
    analysistest::Blob b(900, 700);
    auto alone = analysistest::tinted();
    ASSERT_EQ(1, DeepCalcImageParam8(&b.blob, alone.get(), 1, 6, nullptr, nullptr));
    struct Case {
        int threads, lent, busyAnswers, started;  // `started` thread starts allowed, the rest refused
    };
    const Case cases[] = {{1, 3, 0, 0}, {1, 3, 2, 0}, {1, 3, 2, 1}, {2, 2, 1, 0}, {2, 2, 1, 1},
                          {2, 2, 0, 2}, {2, 1, 3, 2}, {1, 2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.lent << " lent, free after "
                                        << c.busyAnswers << ", " << c.started << " starts allowed");
        std::atomic<int> asked{0};
        LaterThreads later;
        later.count = c.lent;
        later.freeWithin = [&asked, &c](int) { return asked.fetch_add(1) >= c.busyAnswers; };
        auto helped = analysistest::tinted();
        const int refusedBefore = g_refused.load();
        int done;
        {
            RefusedThreadsAfter refuse(c.started);
            done = DeepCalcImageParam8Lent(&b.blob, helped.get(), c.threads, later, 6);
        }
        ASSERT_EQ(done, 1);
        EXPECT_GT(g_refused.load(), refusedBefore) << "no thread start was refused";
        analysistest::expectSameDeepLevels(*alone, *helped);
    }
}

}  // namespace
