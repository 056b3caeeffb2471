#pragma once
// How long a test waits for a state before it gives up and fails, naming the wait: far past what
// any wait of the suite takes on a loaded machine (seconds), and well inside the time the test
// command gives a case (300 s), so that a state that never comes fails its case at the wait that
// needed it instead of holding it until the case is killed without a word.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace lmvtest {

constexpr std::int64_t kWaitLimitMs = 90 * 1000;

// Started when made; over() once the limit has passed.
class WaitLimit
{
public:
    bool over() const { return std::chrono::steady_clock::now() - m_start > std::chrono::milliseconds(kWaitLimitMs); }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The failure of a wait that gave up, at the wait's own place (file and line of its caller).
inline void waitGaveUp(const char* file, int line, const char* what)
{
    ADD_FAILURE_AT(file, line) << "gave up after " << kWaitLimitMs / 1000 << " s waiting for " << what;
}

} // namespace lmvtest
