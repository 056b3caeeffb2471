// A child process a test started, ended on every path: when the guard goes (a failed assertion
// returns from the test early, or the test is done) a child still running is killed and reaped,
// so that no test leaves a process behind nor waits for one that never ends.
#pragma once

#include <cerrno>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Called first in a forked child, with the test's pid from before the fork: the child is killed
// when the test's process ends by any means (a crash or a timeout's kill runs no guard), so that
// nothing it started outlives it holding the test's output open.
inline void endWithTheTest(pid_t test)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test)
        ::_exit(125);
}

class ChildGuard
{
public:
    ChildGuard() = default;
    explicit ChildGuard(pid_t pid) : m_pid(pid) {}
    ChildGuard(ChildGuard&& other) noexcept : m_pid(other.m_pid) { other.m_pid = -1; }
    ChildGuard& operator=(ChildGuard&& other) noexcept
    {
        if (this != &other) {
            end();
            m_pid = other.m_pid;
            other.m_pid = -1;
        }
        return *this;
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard() { end(); }

    pid_t pid() const { return m_pid; }

    // Waits for the child to end by itself; its wait status, or -1 when there is no child.
    int wait()
    {
        int status = -1;
        if (m_pid > 0) {
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
        return status;
    }

    // Kills the child (it may have ended already) and reaps it.
    void end()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }

private:
    pid_t m_pid = -1;
};

}  // namespace testsupport
