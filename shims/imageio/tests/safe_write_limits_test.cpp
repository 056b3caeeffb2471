// What a save leaves alone beside its target, and how it says a write the system cut short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "Codecs.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

constexpr time_t kDay = 24 * 60 * 60;

void age(const std::string& path, time_t now, time_t by)
{
    const timespec t[2] = {{now - by, 0}, {now - by, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path << ": " << strerror(errno);
}

// Only old regular files named as our temporaries go: a link, a pipe or a folder of that name is
// someone else's, however old.
TEST(SafeWriteLimits, OnlyRegularTemporariesAreRemovedAsStale)
{
    TempDir dir;
    const time_t now = time(nullptr);
    std::ofstream(dir / "photo.jpg") << "the user's";
    std::ofstream(dir / ".old.jpg.tmp-Aa11Bb") << "x";
    age(dir / ".old.jpg.tmp-Aa11Bb", now, 2 * kDay);
    ASSERT_EQ(symlink("photo.jpg", (dir / ".link.jpg.tmp-Cc22Dd").c_str()), 0);
    age(dir / ".link.jpg.tmp-Cc22Dd", now, 2 * kDay);
    ASSERT_EQ(symlink("gone.jpg", (dir / ".dangling.jpg.tmp-Gg44Hh").c_str()), 0);
    age(dir / ".dangling.jpg.tmp-Gg44Hh", now, 2 * kDay);
    ASSERT_EQ(mkfifo((dir / ".pipe.jpg.tmp-Ee33Ff").c_str(), 0600), 0);
    age(dir / ".pipe.jpg.tmp-Ee33Ff", now, 2 * kDay);
    ASSERT_EQ(mkdir((dir / ".dir.jpg.tmp-Jj55Kk").c_str(), 0700), 0);
    age(dir / ".dir.jpg.tmp-Jj55Kk", now, 2 * kDay);

    io::detail::removeStaleTemporaries(dir.path, now);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{".dangling.jpg.tmp-Gg44Hh", ".dir.jpg.tmp-Jj55Kk",
                                                       ".link.jpg.tmp-Cc22Dd", ".pipe.jpg.tmp-Ee33Ff", "photo.jpg"}));
    struct stat st {};
    EXPECT_EQ(lstat((dir / ".link.jpg.tmp-Cc22Dd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Whether files in `dir` take direct writes of 4096-byte blocks.
bool takesDirectWrites(const std::string& dir)
{
    const std::string probe = dir + "/.probe";
    const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_DIRECT, 0600);
    if (fd < 0)
        return false;
    struct statx sx {};
    const bool takes = statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 && (sx.stx_mask & STATX_DIOALIGN) &&
                       sx.stx_dio_offset_align > 0 && sx.stx_dio_offset_align <= 4096 && sx.stx_dio_mem_align > 0 &&
                       sx.stx_dio_mem_align <= 4096;
    close(fd);
    unlink(probe.c_str());
    return takes;
}

// The process's file size limit for one test, the signal it sends ignored (the write fails instead).
struct FileSizeLimit {
    rlimit before{};
    void (*signalBefore)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        signalBefore = signal(SIGXFSZ, SIG_IGN);
        rlimit r = before;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, signalBefore);
    }
};

// A large write the system takes only in part, directly or not: the save fails, says why, and
// leaves the earlier file as it was and no temporary.
TEST(SafeWriteLimits, AWriteCutShortFailsWithItsCause)
{
    TempDir dir;
    const bool direct = takesDirectWrites(dir.path);
    const size_t MiB = size_t(1) << 20;
    std::vector<char> source(4 * MiB + 4096);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = char(i * 131 + 7);
    char* aligned = source.data() + (4096 - reinterpret_cast<uintptr_t>(source.data()) % 4096) % 4096;
    const std::string target = dir / "big.jpg";
    std::ofstream(target) << "earlier";
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "direct writes refused" : (direct ? "written directly" : "no direct writes here"));
        io::testing::refuseDirectWrites(refused);
        std::string error;
        bool created = false, wrote = false;
        {
            io::detail::AtomicFile file(target);
            // Cut at a block boundary inside the write's whole blocks.
            FileSizeLimit limit(2 * MiB);
            created = file.create(error);
            wrote = created && file.write(aligned, 4 * MiB, error);
        }
        io::testing::refuseDirectWrites(false);
        ASSERT_TRUE(created) << error;
        EXPECT_FALSE(wrote);
        EXPECT_EQ(error, "cannot write '" + target + "': " + strerror(EFBIG));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.jpg"});
        std::ifstream in(target);
        std::string kept;
        std::getline(in, kept);
        EXPECT_EQ(kept, "earlier");
    }
}

}  // namespace
