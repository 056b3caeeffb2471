// The program that writes the fuzz target's starting inputs: what it writes are the seeds kept
// beside it, byte for byte, every one of them; where it cannot write it says so and fails.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

Outcome runSeeds(const std::vector<std::string>& args, const std::string& errPath)
{
    Outcome r;
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(LMV_FUZZ_SEEDS)};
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

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kSeeds = std::string(LMV_TESTDATA_DIR) + "/../shims/imageio/fuzz/seeds";

}  // namespace

TEST(FuzzSeeds, TheProgramWritesTheSeedsKeptBesideIt)
{
    TempDir dir, err;
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    const Outcome r = runSeeds({dir / "out"}, err / "err");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> names = namesIn(kSeeds);
    ASSERT_GE(names.size(), 20u);
    EXPECT_EQ(namesIn(dir / "out"), names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string made = fileText(dir / ("out/" + name));
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(made == fileText(kSeeds + "/" + name)) << "the kept seed is not what the program writes";
    }
}

TEST(FuzzSeeds, AFolderItCannotWriteInFailsTheProgram)
{
    TempDir dir;
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {"no such folder", {dir / "missing"}, 1, "cannot create a file in '" + dir / "missing" + "'"},
        {"a file in the folder's place", {dir / "err"}, 1, "cannot create a file in '" + dir / "err" + "'"},
        {"no argument", {}, 2, "usage: "},
        {"two arguments", {dir.path, dir.path}, 2, "usage: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runSeeds(c.args, dir / "err");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("OUTPUT_FOLDER"), std::string::npos) << r.err;
        }
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"err"});
    }
}

// Run with every heap block ending at a page nothing may touch, the program (and the writers it
// calls) never reads or writes past a block: a step past one stops it, else the seeds would be
// made of whatever lay beyond.
TEST(FuzzSeeds, TheProgramStaysInsideItsBuffers)
{
    TempDir dir, err;
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open((err / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            _exit(127);
        setenv("LD_PRELOAD", LMV_FENCED_ALLOC, 1);
        execl(LMV_FUZZ_SEEDS, LMV_FUZZ_SEEDS, (dir / "out").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": "
                                   << fileText(err / "err");
    ASSERT_EQ(WEXITSTATUS(status), 0) << fileText(err / "err");
    EXPECT_EQ(fileText(err / "err"), "");
    const std::vector<std::string> names = namesIn(kSeeds);
    EXPECT_EQ(namesIn(dir / "out"), names);
    for (const std::string& name : names)
        EXPECT_TRUE(fileText(dir / ("out/" + name)) == fileText(kSeeds + "/" + name)) << name;
}

// Each seed is written its own way: any one of them that cannot be written (a folder in its
// place) fails the program, and the others are still written as kept.
TEST(FuzzSeeds, AnySeedThatCannotBeWrittenFailsTheProgram)
{
    const std::vector<std::string> names = namesIn(kSeeds);
    ASSERT_GE(names.size(), 20u);
    for (const std::string& blocked : names) {
        SCOPED_TRACE(blocked);
        TempDir dir, err;
        ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir / ("out/" + blocked)).c_str(), 0700), 0);
        const Outcome r = runSeeds({dir / "out"}, err / "err");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(namesIn(dir / "out"), names);
        for (const std::string& name : names) {
            if (name != blocked) {
                EXPECT_TRUE(fileText(dir / ("out/" + name)) == fileText(kSeeds + "/" + name)) << name;
            }
        }
    }
}

// A seed written in place (not through a file made aside and renamed) whose bytes the disk will
// not take fails the program: a write refused at once, as a full disk does, is never taken for a
// seed written.
TEST(FuzzSeeds, ASeedTheDiskWillNotTakeFailsTheProgram)
{
    const char* const inPlace[] = {
        "rle8.bmp",       "rle4.bmp",         "photo.jpg",        "progressive.jpg",
        "restarts.jpg",   "arithmetic.jpg",   "grey-progressive-restarts.jpg",
        "jpeg-strips.tif", "jpeg-tiles.tif",  "g4.tif",           "g3.tif",
        "packbits.tif",   "deflate-tiles.tif", "lzw-tiles.tif",   "text-profile.png",
        "interlaced-palette.png", "frame.gif", "interlaced.gif",
    };
    for (const char* full : inPlace) {
        SCOPED_TRACE(full);
        TempDir dir, err;
        ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
        const std::string fullPath = dir / (std::string("out/") + full);
        ASSERT_TRUE(std::ofstream(fullPath).good());
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open((err / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0)
                _exit(127);
            setenv("LMV_FULL_FILE", fullPath.c_str(), 1);
            setenv("LD_PRELOAD", LMV_FULL_DISK, 1);
            execl(LMV_FUZZ_SEEDS, LMV_FUZZ_SEEDS, (dir / "out").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 1) << fileText(err / "err");
    }
}

// A disk that fills once a TIFF's strips are written refuses its directory, which libtiff writes
// when the file is closed: the seed is not written, and the program says so.
TEST(FuzzSeeds, ATiffWhoseDirectoryTheDiskRefusesFailsTheProgram)
{
    for (const char* name : {"jpeg-strips.tif", "g4.tif", "packbits.tif", "lzw-tiles.tif"}) {
        SCOPED_TRACE(name);
        struct stat kept {};
        ASSERT_EQ(stat((kSeeds + "/" + name).c_str(), &kept), 0);
        TempDir dir, err;
        ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
        const std::string fullPath = dir / (std::string("out/") + name);
        ASSERT_TRUE(std::ofstream(fullPath).good());
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open((err / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0)
                _exit(127);
            setenv("LMV_FULL_FILE", fullPath.c_str(), 1);
            setenv("LMV_FULL_AFTER", std::to_string(kept.st_size - 1).c_str(), 1);
            setenv("LD_PRELOAD", LMV_FULL_DISK, 1);
            execl(LMV_FUZZ_SEEDS, LMV_FUZZ_SEEDS, (dir / "out").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << fileText(err / "err");
    }
}
