// The noise strips, the sharpening with its copy and the look split one photograph over as many
// threads as the machine has (LMV_THREADS holds the count): one, three, all of them and more than
// the rows allow give the same bytes, through the engine and through the platform, run after run.
#include <gtest/gtest.h>

#include "GoldenTable.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../../bench/BenchPhoto.h"
#include "ImageIO.h"
#include "RunProgram.h"

namespace io = lmv::imageio;

namespace {

struct PhotographThreads : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/lmv-threads-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The pixel hash of what lmv-correct wrote with the given thread count; empty on failure.
    std::string correct(const std::vector<std::string>& options, const std::string& input, const std::string& threads)
    {
        std::vector<std::string> args = options;
        const std::string out = dir + "/out" + threads + ".png";
        args.push_back(input);
        args.push_back(out);
        const testrun::Outcome r = testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct", args, dir,
                                                {{"XDG_DATA_HOME", dir + "/.data"}, {"LMV_THREADS", threads}});
        EXPECT_EQ(r.status, 0) << r.err;
        io::Image img;
        std::string error;
        if (r.status != 0 || !io::readImage(out, img, error)) {
            ADD_FAILURE() << error;
            return {};
        }
        return golden::pixelHash(img);
    }
};

TEST_F(PhotographThreads, OnePhotographGivesTheSameBytesOnAnyNumberOfThreads)
{
    // Rows that no count divides evenly, tall enough for eight noise strips and many look bands.
    const std::string input = dir + "/generated.jpg";
    std::string error;
    ASSERT_TRUE(benchphoto::makeJpeg(std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png", input, 1600, 1201, 92,
                                     error))
        << error;
    const std::string all = std::to_string(std::max(2u, std::thread::hardware_concurrency()));
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{"--preset", "7", "--threads", "4"}, {"--platform"}}) {
        const std::string one = correct(options, input, "1");
        ASSERT_FALSE(one.empty());
        for (const std::string& threads : {std::string("3"), all, std::string("64"), std::string("3")})
            EXPECT_EQ(correct(options, input, threads), one) << options[0] << " on " << threads << " threads";
    }
}

}  // namespace
