// One photograph's steps take turns on the threads the first of them started: the threads the
// program starts grow with the number it works on, not with the number of its steps (a couple of
// hundred, each of which would start its own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "RunProgram.h"

namespace {

struct KeptThreads : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/lmv-kept-threads-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // What lmv-correct did correcting the photograph: the threads it started and the pieces of
    // work its pool handed to threads; -1 each when it failed.
    struct Counts {
        long started = -1, handedOut = -1;
    };
    Counts run(std::vector<std::string> args, const std::string& threads)
    {
        const std::string count = dir + "/starts";
        std::filesystem::remove(count);
        args.push_back(std::string(LMV_TESTDATA_DIR) + "/photos/rocket.jpg");
        args.push_back(dir + "/out.png");
        const testrun::Outcome r =
            testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct", args, dir,
                         {{"XDG_DATA_HOME", dir + "/.data"}, {"LMV_THREADS", threads},
                          {"LD_PRELOAD", LMV_THREAD_STARTS}, {"LMV_TEST_THREAD_STARTS", count}});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string text = testrun::ReadAll(count);
        EXPECT_FALSE(text.empty()) << "no count written";
        Counts c;
        if (r.status == 0 && !text.empty()) {
            char* end = nullptr;
            c.started = std::strtol(text.c_str(), &end, 10);
            c.handedOut = std::strtol(end, nullptr, 10);
        }
        return c;
    }
};

// On four threads instead of one, the engine's steps start a handful more threads (those of the
// nested splits among them), the platform's a few dozen; a step that started its own would start
// some forty and a hundred more. Which kept thread takes a piece, and so how many are started,
// depends on which are free at that moment (on a busy machine four may start as many as one, or
// fewer); what the steps hand out does not: the engine's split on four threads hands out more
// pieces than on one.
TEST_F(KeptThreads, FourThreadsStartAFewMoreThreadsNotSomeForEachStep)
{
    const struct {
        const char* what;
        std::vector<std::string> one, four;
        long most;  // more threads started on four than on one
        bool grows;  // more pieces handed out on four
    } cases[] = {
        {"through the engine", {"--preset", "7", "--threads", "1"}, {"--preset", "7", "--threads", "4"}, 16, true},
        {"through the platform", {"--platform"}, {"--platform"}, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Counts one = run(c.one, "1"), four = run(c.four, "4");
        ASSERT_GT(one.started, 0);
        ASSERT_GT(four.started, 0);
        ASSERT_GE(one.handedOut, 0) << "no work pool in the program";
        if (c.grows) {
            EXPECT_GT(four.handedOut, one.handedOut) << "four threads work";
        }
        EXPECT_LE(four.started - one.started, c.most) << one.started << " on one thread, " << four.started << " on four";
        // Kept threads: far fewer started than pieces handed out.
        EXPECT_LT(four.started, four.handedOut) << four.handedOut << " pieces handed out";
    }
}

}  // namespace
