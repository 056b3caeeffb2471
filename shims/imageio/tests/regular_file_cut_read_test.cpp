// The regular-file opener's whole-file read (include/lmv/RegularFile.h) when another program cuts
// the file while it is read: the read that meets the new end returns 0, and the loop must stop
// there and say so. This program's own read() does the cutting at a chosen byte, before the
// system's read runs, and counts every read asked of the file after one returned 0: a loop that
// does not stop at 0 would ask forever, and is told an I/O error instead so that the test ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "TempDir.h"
#include "lmv/RegularFile.h"

namespace {

struct Cut {
    std::atomic<bool> armed{false};
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
    off_t at = 0;            // the file's length once cut
    bool cut = false;
    bool endSeen = false;    // a read of it returned 0
    int readsAfterEnd = 0;   // reads asked of it after that
    int reads = 0;
};
Cut g_cut;

bool isTheFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == g_cut.dev && st.st_ino == g_cut.ino;
}

}  // namespace

// Every read of the program comes here; only the armed file's are changed.
extern "C" ssize_t read(int fd, void* buffer, size_t n)
{
    if (!g_cut.armed.load() || !isTheFile(fd))
        return ssize_t(syscall(SYS_read, fd, buffer, n));
    ++g_cut.reads;
    if (g_cut.endSeen) {
        ++g_cut.readsAfterEnd;
        errno = EIO;
        return -1;
    }
    const off_t from = lseek(fd, 0, SEEK_CUR);
    if (!g_cut.cut && n > 0 && from + off_t(n) > g_cut.at) {
        g_cut.cut = true;
        if (truncate(g_cut.path.c_str(), g_cut.at) != 0)
            _exit(99);
    }
    const ssize_t got = ssize_t(syscall(SYS_read, fd, buffer, n));
    if (got == 0)
        g_cut.endSeen = true;
    return got;
}

TEST(RegularFileCutRead, AFileCutWhileItIsReadIsRefusedAtTheReadThatReturnsZero)
{
    TempDir dir;
    const std::string path = dir / "photo.jpg";
    const std::string whole(100000, 'x');
    // Cut at its start (the first read returns 0), inside it (a short read, then 0) and one byte
    // before its end.
    for (const off_t at : {off_t(0), off_t(1), off_t(40000), off_t(whole.size() - 1)}) {
        SCOPED_TRACE(at);
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, whole.data(), whole.size()), ssize_t(whole.size()));
            ::close(fd);
        }
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        g_cut.dev = st.st_dev;
        g_cut.ino = st.st_ino;
        g_cut.path = path;
        g_cut.at = at;
        g_cut.cut = g_cut.endSeen = false;
        g_cut.readsAfterEnd = g_cut.reads = 0;
        std::string bytes = "left from before";
        std::string why;
        g_cut.armed = true;
        const bool read = lmv::readRegularFile(path.c_str(), bytes, &why);
        g_cut.armed = false;
        EXPECT_TRUE(g_cut.cut);
        EXPECT_FALSE(read);
        EXPECT_EQ(why, "was cut short while it was read");
        EXPECT_TRUE(bytes.empty()) << bytes.size() << " bytes kept";
        EXPECT_TRUE(g_cut.endSeen);
        EXPECT_EQ(g_cut.readsAfterEnd, 0) << "the loop read on after the end";
        EXPECT_EQ(g_cut.reads, at == 0 ? 1 : 2);
    }
    // Left whole, the same file reads to its end.
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, whole.data(), whole.size()), ssize_t(whole.size()));
        ::close(fd);
    }
    std::string bytes, why;
    EXPECT_TRUE(lmv::readRegularFile(path.c_str(), bytes, &why)) << why;
    EXPECT_EQ(bytes, whole);
}
