// lmv-correct --platform renders the preview only when --json reports it: the saved file is the
// same byte for byte whether the preview was rendered before the save or not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

struct Photo {
    const char* name;
    bool tint;  // what the preview's render finds
};

struct PlatformPreview : ::testing::TestWithParam<Photo> {
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/lmv-preview-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    testrun::Outcome correct(const std::vector<std::string>& options, const std::string& out)
    {
        std::vector<std::string> args = options;
        args.push_back(std::string(LMV_TESTDATA_DIR) + "/photos/" + GetParam().name);
        args.push_back(out);
        return testrun::Run(std::string(LMV_STAGE_DIR) + "/bin/lmv-correct", args, dir,
                            {{"XDG_DATA_HOME", dir + "/.data"}, {"XDG_CONFIG_HOME", dir + "/.config"},
                             {"XDG_CACHE_HOME", dir + "/.cache"}});
    }
};

TEST_P(PlatformPreview, TheSaveIsTheSameWithAndWithoutThePreviewRender)
{
    const std::string plain = dir + "/plain.jpg", reported = dir + "/reported.jpg";
    const testrun::Outcome a = correct({"--platform"}, plain);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_TRUE(a.out.empty()) << a.out;
    const testrun::Outcome b = correct({"--platform", "--json"}, reported);
    ASSERT_EQ(b.status, 0) << b.err;
    // The preview was rendered: its status is the interface's OK, and the findings are the render's.
    EXPECT_NE(b.out.find("\"preview_render\":0,"), std::string::npos) << b.out;
    const std::string tint = std::string("\"tint_detected\":") + (GetParam().tint ? "true" : "false");
    EXPECT_NE(b.out.find(tint), std::string::npos) << b.out;
    const std::string bytes = testrun::ReadAll(plain);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == testrun::ReadAll(reported)) << GetParam().name << ": the outputs differ";
}

// A face to retouch, a turned JPEG, a 16-bit file whose loaded pixels the save copies instead of
// taking, a photograph with a sky.
INSTANTIATE_TEST_SUITE_P(Photos, PlatformPreview,
                         ::testing::Values(Photo{"astronaut.png", false}, Photo{"chelsea_orient6.jpg", true},
                                           Photo{"coffee_rgb16.tif", true}, Photo{"rocket_sky.png", false}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
