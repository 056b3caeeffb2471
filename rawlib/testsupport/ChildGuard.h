// A child process a test started, ended on every path: when the guard goes (a failed assertion
// returns from the test early, or the test is done) a child still running is killed and reaped,
// so that no test leaves a process behind nor waits for one that never ends.
#pragma once

#include <cerrno>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace testsupport {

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
