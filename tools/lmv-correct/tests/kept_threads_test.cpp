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

    // The threads lmv-correct started correcting the photograph; -1 when it failed.
    long started(std::vector<std::string> args, const std::string& threads)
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
        return r.status == 0 && !text.empty() ? std::atol(text.c_str()) : -1;
    }
};

// On four threads instead of one, the engine's steps start a handful more threads (those of the
// nested splits among them), the platform's a few dozen; a step that started its own would start
// some forty and a hundred more.
TEST_F(KeptThreads, FourThreadsStartAFewMoreThreadsNotSomeForEachStep)
{
    const struct {
        const char* what;
        std::vector<std::string> one, four;
        long most;  // more threads started on four than on one
        // The platform's pieces take only the cores the machine has free: on a busy machine four
        // may start one or two fewer than one, so only the engine's fixed split must show them.
        bool grows;
    } cases[] = {
        {"through the engine", {"--preset", "7", "--threads", "1"}, {"--preset", "7", "--threads", "4"}, 16, true},
        {"through the platform", {"--platform"}, {"--platform"}, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long one = started(c.one, "1"), four = started(c.four, "4");
        ASSERT_GT(one, 0);
        ASSERT_GT(four, 0);
        if (c.grows) {
            EXPECT_GT(four, one) << "four threads work";
        }
        EXPECT_LE(four - one, c.most) << one << " on one thread, " << four << " on four";
    }
}

}  // namespace
