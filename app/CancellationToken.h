// A stop request shared by copies: whoever holds a copy can stop a task that has not started
// yet. The task reads the flag once, when a pool thread takes it up.
#pragma once

#include <atomic>
#include <memory>

class CancellationToken {
public:
    CancellationToken() : m_flag(std::make_shared<std::atomic_bool>(false)) {}
    void cancel() { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};
