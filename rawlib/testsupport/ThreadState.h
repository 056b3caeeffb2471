#pragma once
// What a thread of this process is doing now, read from the system: a test waits until a thread
// is seen inside the call that must block it, instead of sleeping long enough for it to get there.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "TestWaitLimit.h"

namespace lmvtest {
inline pid_t currentThreadId() { return pid_t(::syscall(SYS_gettid)); }

// Whether thread `tid` of this process is inside system call `nr` (SYS_flock, SYS_futex...).
inline bool threadInSyscall(pid_t tid, long nr)
{
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long seen = -1;
    return (f >> seen) && seen == nr;
}

// Whether thread `tid` of this process sleeps in a wait: a lock or a condition (futex), a timed
// sleep of a polling loop, a file lock or a wait for a descriptor.
inline bool threadWaits(pid_t tid)
{
    for (long nr : {long(SYS_futex), long(SYS_nanosleep), long(SYS_clock_nanosleep), long(SYS_flock),
                    long(SYS_poll), long(SYS_ppoll), long(SYS_pselect6), long(SYS_epoll_wait)})
        if (threadInSyscall(tid, nr))
            return true;
    return false;
}

// Until thread `*tid` (0 while the thread has not said it yet) is seen waiting, or `ended` holds;
// past the tests' wait limit a failure at the caller's line.
template <typename Ended>
void waitUntilWaiting(const std::atomic<pid_t>& tid, Ended ended, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE())
{
    const WaitLimit limit;
    while (!ended() && (tid.load() == 0 || !threadWaits(tid.load()))) {
        if (limit.over()) {
            waitGaveUp(file, line, tid.load() == 0 ? "the thread to say which it is" : "the thread to wait");
            return;
        }
        std::this_thread::yield();
    }
}

// Until thread `*tid` (0 while the thread has not said it yet) is inside system call `nr`, or
// `ended` holds (what the call was to wait for has happened, or can no longer happen); past the
// tests' wait limit a failure at the caller's line.
template <typename Ended>
void waitUntilInSyscall(const std::atomic<pid_t>& tid, long nr, Ended ended, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE())
{
    const WaitLimit limit;
    while (!ended() && (tid.load() == 0 || !threadInSyscall(tid.load(), nr))) {
        if (limit.over()) {
            const std::string what = "the thread to enter system call " + std::to_string(nr);
            waitGaveUp(file, line, what.c_str());
            return;
        }
        std::this_thread::yield();
    }
}
} // namespace lmvtest
