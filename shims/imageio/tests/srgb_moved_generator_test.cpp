// The build-time generator of the colours lcms moves between the common sRGB profile and the
// built-in one: what the build compiles in is what it writes, and where it cannot do its work it
// fails with the reason and leaves no table behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct Outcome {
    int status = -1;  // the exit status, -1 when the program did not exit by itself
    std::string err;
};

Outcome runGenerator(const std::vector<std::string>& args, const std::string& errPath)
{
    Outcome r;
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(LMV_GEN_SRGB_MOVED)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.err = fileText(errPath);
    return r;
}

const std::string kPhoto = std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png";

}  // namespace

TEST(SrgbMovedGenerator, WritesTheTableTheBuildCompiles)
{
    TempDir dir;
    const Outcome r = runGenerator({kPhoto, dir / "moved.inc"}, dir / "err");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("gen_srgb_moved"), std::string::npos) << r.err;
    const std::string made = fileText(dir / "moved.inc");
    EXPECT_NE(made.find("kBuiltMovedIn[]"), std::string::npos);
    EXPECT_NE(made.find("kBuiltMovedOut[]"), std::string::npos);
    EXPECT_EQ(made, fileText(LMV_SRGB_MOVED_BUILT));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"err", "moved.inc"}));
}

TEST(SrgbMovedGenerator, FailsWithTheReasonAndWritesNothing)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "taken").c_str(), 0700), 0);
    const std::string noProfile = std::string(LMV_TESTDATA_DIR) + "/photos/camera.png";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {"no folder", {kPhoto, dir / "missing/moved.inc"}, 1, "gen_srgb_moved: cannot write " + (dir / "missing/moved.inc")},
        {"a folder in the way", {kPhoto, dir / "taken"}, 1, "gen_srgb_moved: cannot write " + (dir / "taken")},
        {"photo without a profile", {noProfile, dir / "moved.inc"}, 1,
         "gen_srgb_moved: " + noProfile + " carries no colour profile"},
        {"no photo", {dir / "none.png", dir / "moved.inc"}, 1, "carries no colour profile"},
        {"one argument", {kPhoto}, 2, "usage: gen_srgb_moved PHOTO.png OUT.inc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runGenerator(c.args, dir / "err");
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"err", "taken"}));
    }
}
