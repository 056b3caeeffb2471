// A save over a file system whose write calls do less than asked: a call that takes no byte, a
// few bytes at a time, an interrupted call, a full or failing disk. The program's own write() stands
// in for the system's on the files of one folder, so each answer is given exactly once.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// How write() answers on the folder's files while a case runs.
enum class Answer { Normal, TakesNothing, SevenBytesAtATime, InterruptedOnce, DiskFull, DiskFails };

std::mutex g_mutex;
std::string g_folder;  // empty: every call goes to the system
Answer g_answer = Answer::Normal;
int g_calls = 0;  // calls on the folder's files in this case
// A call that takes nothing may be asked again; past this many the stand-in fails it (EIO), so
// that a save which keeps asking ends instead of hanging.
constexpr int kMaxCalls = 100000;

bool inFolder(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return strncmp(target, g_folder.c_str(), g_folder.size()) == 0 && target[g_folder.size()] == '/';
}

ssize_t systemWrite(int fd, const void* data, size_t size) { return ssize_t(syscall(SYS_write, fd, data, size)); }

std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

io::Image noise(int w, int h)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, 3, 8));
    uint32_t state = 4242;
    for (uint8_t& b : img.pixels) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return img;
}

// Sets how write() answers on the files of `folder` until it goes.
struct WriteAnswers {
    WriteAnswers(const std::string& folder, Answer answer)
    {
        // The system names an open file by its resolved path.
        char resolved[PATH_MAX];
        const std::string real = realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
        std::lock_guard<std::mutex> lock(g_mutex);
        g_folder = real;
        g_answer = answer;
        g_calls = 0;
    }
    ~WriteAnswers()
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_folder.clear();
        g_answer = Answer::Normal;
    }
    static int calls()
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_calls;
    }
};

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    Answer answer = Answer::Normal;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_folder.empty() && inFolder(fd)) {
            answer = g_answer;
            if (++g_calls > kMaxCalls) {
                errno = EIO;
                return -1;
            }
            if (answer == Answer::InterruptedOnce && g_calls > 1)
                answer = Answer::Normal;
        }
    }
    switch (answer) {
    case Answer::Normal: return systemWrite(fd, data, size);
    case Answer::TakesNothing: return 0;
    case Answer::SevenBytesAtATime: return systemWrite(fd, data, size < 7 ? size : 7);
    case Answer::InterruptedOnce: errno = EINTR; return -1;
    case Answer::DiskFull: errno = ENOSPC; return -1;
    case Answer::DiskFails: errno = EIO; return -1;
    }
    return -1;
}

namespace {

// A call that takes no byte of a write means no room is left: the save fails at once, as on a
// full disk, and the old file stays; short and interrupted calls are carried on until all is
// written, and the file is the same as one written in a single call.
TEST(WriteResults, EachAnswerOfTheSystemGivesTheSaveItsOutcome)
{
    const io::Image picture = noise(48, 32);
    TempDir reference;
    std::string error;
    ASSERT_TRUE(io::writeImage(reference / "out.png", picture, io::FileType::Png, {}, error)) << error;
    const std::string whole = readAll(reference / "out.png");
    ASSERT_GT(whole.size(), 100u);

    const struct {
        const char* name;
        Answer answer;
        bool saved;
        const char* reason;  // in the error of a failed save
    } cases[] = {
        {"takes nothing", Answer::TakesNothing, false, "the disk is full"},
        {"disk full", Answer::DiskFull, false, "the disk is full"},
        {"disk fails", Answer::DiskFails, false, strerror(EIO)},
        {"seven bytes at a time", Answer::SevenBytesAtATime, true, ""},
        {"interrupted once", Answer::InterruptedOnce, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir / "out.png";
        ASSERT_TRUE(io::writeImage(target, noise(4, 4), io::FileType::Png, {}, error)) << error;
        const std::string before = readAll(target);
        bool saved;
        int calls;
        {
            WriteAnswers answers(dir.path, c.answer);
            error.clear();
            saved = io::writeImage(target, picture, io::FileType::Png, {}, error);
            calls = WriteAnswers::calls();
        }
        ASSERT_GT(calls, 0) << "the save never wrote through write()";
        EXPECT_EQ(saved, c.saved) << error;
        if (c.saved) {
            EXPECT_EQ(readAll(target), whole);
        } else {
            EXPECT_EQ(error, "cannot write '" + target + "': " + c.reason);
            EXPECT_EQ(calls, 1) << "a write that cannot go on is not asked again";
            EXPECT_EQ(readAll(target), before);
        }
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.png"}) << "nothing else is left";
    }
}

}  // namespace
