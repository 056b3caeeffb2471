#pragma once
// The file as the reader's parallel reads see it, for the tests of a file that shrinks while it is
// read (one replaced on a share), reads that fail, are interrupted or give fewer bytes than asked,
// none of which a test can time. The program's own definition of pread is the one its statically
// linked reader calls: include this in one file of a test program only.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
// Reads from g_preadEnd on find the file's end (-1: none); each read gives at most g_preadMost bytes
// (-1: all it asks for). While g_preadLeft is set, the reads after that many find the end (errno
// saying EIO), so that a reader going round without end stops and the test sees it; before any
// other, the next g_preadFailing reads fail with an I/O error, then the next g_preadInterrupted are
// interrupted by a signal before they read a byte.
std::atomic<int64_t> g_preadEnd{-1};
std::atomic<int64_t> g_preadMost{-1};
std::atomic<int> g_preadFailing{0};
std::atomic<int> g_preadInterrupted{0};
std::atomic<int64_t> g_preadLeft{-1};

ssize_t hookedPread(int fd, void* to, size_t n, off_t at)
{
    if (g_preadLeft.load() >= 0 && g_preadLeft.fetch_sub(1) <= 0) {
        g_preadLeft = 0;
        errno = EIO;
        return 0;
    }
    for (int left = g_preadFailing.load(); left > 0;)
        if (g_preadFailing.compare_exchange_weak(left, left - 1)) {
            errno = EIO;
            return -1;
        }
    for (int left = g_preadInterrupted.load(); left > 0;)
        if (g_preadInterrupted.compare_exchange_weak(left, left - 1)) {
            errno = EINTR;
            return -1;
        }
    const int64_t end = g_preadEnd.load();
    if (end >= 0)
        n = at >= end ? 0 : std::min<size_t>(n, size_t(end - at));
    const int64_t most = g_preadMost.load();
    if (most > 0)
        n = std::min<size_t>(n, size_t(most));
    // errno is left as it was, as a successful read leaves it.
    return n == 0 ? 0 : ssize_t(::syscall(SYS_pread64, fd, to, n, at));
}
} // namespace

extern "C" ssize_t pread(int fd, void* to, size_t n, off_t at) { return hookedPread(fd, to, n, at); }
extern "C" ssize_t pread64(int fd, void* to, size_t n, off_t at) { return hookedPread(fd, to, n, at); }
