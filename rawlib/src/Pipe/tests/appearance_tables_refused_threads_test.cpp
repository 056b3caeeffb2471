// The appearance model fills its power tables on a few threads as the pipe is built. On a system
// that refuses new threads (all of them, or all after the first few) the builder fills the
// tables no thread took: each look-up gives what it gives with every thread started.

#include "Pipe/CIECAM02Filter.h"

#include "../../../testsupport/RefusedThreads.h"

#include <gtest/gtest.h>

#include <memory>

TEST(AppearanceTablesRefusedThreads, TheBuilderFillsTheTablesNoThreadTook)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "the sanitizer's runtime starts the threads";
    const CIECAM02Filter threaded;
    using Lookup = double (CIECAM02Filter::*)(double) const;
    const struct
    {
        const char* name;
        Lookup lookup;
        double top; // the table's range of arguments
    } tables[] = {
        {"pow 0.42", &CIECAM02Filter::pow042, 0.25},     {"pow 1/0.42", &CIECAM02Filter::powInv042, 0.25},
        {"pow cz", &CIECAM02Filter::powCz, 1.0},         {"pow J 1/cz", &CIECAM02Filter::powJInvCz, 100.0},
        {"pow 0.9", &CIECAM02Filter::pow09, 1000.0},     {"pow 1/0.9", &CIECAM02Filter::powInv09, 1000.0},
    };
    for (int started : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << started << " threads started, the others refused");
        const int refusedBefore = g_refused.load();
        std::unique_ptr<CIECAM02Filter> alone;
        {
            RefusedThreadsAfter refusing(started);
            ASSERT_NO_THROW(alone.reset(new CIECAM02Filter));
        }
        EXPECT_GT(g_refused.load(), refusedBefore) << "the model asked for no more threads";
        for (const auto& t : tables)
            for (int k = 1; k < 64; ++k) {
                const double x = t.top * k / 64.0;
                ASSERT_EQ(((*alone).*t.lookup)(x), (threaded.*t.lookup)(x)) << t.name << " at " << x;
            }
    }
}
