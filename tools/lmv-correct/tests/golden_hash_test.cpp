// The corrected pixels of every sample photograph, through the engine with every built-in preset
// and through the platform object, and of a generated 24-megapixel photograph on one and four
// engine threads, pinned by hash: work on speed or memory must leave every output unchanged. After a deliberate change of results, regenerate the table with
//   LMV_GOLDEN_RECORD=/tmp/golden.txt ctest -R golden_hash ; sort /tmp/golden.txt > golden_hashes.txt
#include <gtest/gtest.h>

#include "GoldenTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../../bench/BenchPhoto.h"
#include "ImageIO.h"
#include "RunProgram.h"

namespace io = lmv::imageio;

namespace {

const char* const kPhotos[] = {"astronaut.png", "coffee.png",          "chelsea.png",         "rocket.jpg",
                               "camera.png",    "coffee_rgb16.tif",    "chelsea_orient6.jpg", "rocket_sky.png"};

using golden::pixelHash;

std::map<std::string, std::string> expectedHashes() { return golden::readTable(std::string(LMV_GOLDEN_TABLE)); }

// Runs lmv-correct in a temporary folder and checks the hashes of its outputs against the table.
struct GoldenRun : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/lmv-golden-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Runs lmv-correct and returns the hash of what it wrote, empty on failure.
    std::string correctFile(const std::vector<std::string>& options, const std::string& input,
                            const std::string& output)
    {
        std::vector<std::string> args = options;
        args.push_back(input);
        args.push_back(dir + "/" + output);
        const testrun::Outcome r = testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct", args, dir,
                                                {{"XDG_DATA_HOME", dir + "/.data"}});
        EXPECT_EQ(r.status, 0) << r.err;
        io::Image img;
        std::string error;
        if (r.status != 0 || !io::readImage(dir + "/" + output, img, error)) {
            ADD_FAILURE() << error;
            return {};
        }
        return pixelHash(img);
    }

    void checkPhoto(const std::string& photo, const std::string& run, const std::string& hash)
    {
        static const std::map<std::string, std::string> table = expectedHashes();
        const std::string key = photo + " " + run;
        if (const char* record = getenv("LMV_GOLDEN_RECORD")) {
            const std::string line = key + " " + hash + "\n";
            const int fd = open(record, O_WRONLY | O_CREAT | O_APPEND, 0644);
            ASSERT_GE(fd, 0) << record;
            EXPECT_EQ(write(fd, line.data(), line.size()), ssize_t(line.size()));
            close(fd);
            return;
        }
        const auto it = table.find(key);
        ASSERT_NE(it, table.end()) << "no golden hash for " << key << " (" << hash << ")";
        EXPECT_EQ(hash, it->second) << key;
    }
};

struct GoldenHash : GoldenRun, ::testing::WithParamInterface<const char*> {
    // lmv-correct on the sample photograph.
    std::string correct(const std::vector<std::string>& options, const std::string& output)
    {
        return correctFile(options, std::string(LMV_TESTDATA_DIR) + "/photos/" + GetParam(), output);
    }
    void check(const std::string& run, const std::string& hash) { checkPhoto(GetParam(), run, hash); }
};

TEST_P(GoldenHash, EngineEveryPreset)
{
    for (int preset = 0; preset <= 8; ++preset) {
        const std::string p = std::to_string(preset);
        check("engine-preset" + p, correct({"--preset", p, "--threads", "4"}, "engine" + p + ".png"));
    }
    // One thread gives the same pixels as four.
    check("engine-preset7", correct({"--preset", "7", "--threads", "1"}, "engine7-1.png"));
}

TEST_P(GoldenHash, Platform)
{
    if (std::string(GetParam()) == "camera.png") {
        // The platform reads RGB only: a greyscale photograph is refused and nothing is written.
        const std::string out = dir + "/platform.png";
        const testrun::Outcome r =
            testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct",
                         {"--platform", std::string(LMV_TESTDATA_DIR) + "/photos/camera.png", out}, dir,
                         {{"XDG_DATA_HOME", dir + "/.data"}});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("greyscale and CMYK images are not supported"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        return;
    }
    check("platform-png", correct({"--platform"}, "platform.png"));
    check("platform-jpg", correct({"--platform"}, "platform.jpg"));
    check("platform-tif", correct({"--platform"}, "platform.tif"));
}

// The engine places the analysis's local-contrast map at the scale of a photograph this large (its
// analysis runs on a third of it, 2,000 pixels wide): four tiles must place it as one image does.
TEST_F(GoldenRun, Generated24MegapixelsOnOneAndFourThreads)
{
    const std::string input = dir + "/generated24mp.jpg";
    std::string error;
    ASSERT_TRUE(benchphoto::makeJpeg(std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png", input, 6000, 4000, 92,
                                     error))
        << error;
    const std::string one = correctFile({"--preset", "7", "--threads", "1"}, input, "large1.tif");
    const std::string four = correctFile({"--preset", "7", "--threads", "4"}, input, "large4.tif");
    EXPECT_EQ(one, four);
    checkPhoto("generated24mp.jpg", "engine-preset7-threads1", one);
    checkPhoto("generated24mp.jpg", "engine-preset7-threads4", four);
}

INSTANTIATE_TEST_SUITE_P(Photos, GoldenHash, ::testing::ValuesIn(kPhotos), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

}  // namespace
