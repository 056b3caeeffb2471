#pragma once
// The first `n` blocking waits of the scheduler give up at once, as when their time ran out (the
// clock jumps by the whole wait); the later ones wait as usual. A test of what follows a wait that
// timed out gets such waits by count, not by how far the code got within some milliseconds.
#include "Tasks/TMMangler.h"

#include <QElapsedTimer>

#include <atomic>

namespace lmvtest {
class FirstBlocksTimeOut : public TMMangler::BlockWait
{
public:
    explicit FirstBlocksTimeOut(int n) : m_left(n)
    {
        m_clock.start();
        TMMangler::s_blockWait.store(this);
    }
    ~FirstBlocksTimeOut() override { TMMangler::s_blockWait.store(nullptr); }
    // How many waits gave up at once.
    int timedOut() const { return m_timedOut.load(); }

    qint64 nowMs() override { return m_clock.elapsed() + m_skipped.load(); }
    bool wait(QWaitCondition* c, QMutex* m, unsigned long ms) override
    {
        if (m_left.fetch_sub(1) > 0) {
            m_skipped += qint64(ms);
            ++m_timedOut;
            return false;
        }
        return c->wait(m, ms);
    }

private:
    QElapsedTimer m_clock;
    std::atomic<int> m_left;
    std::atomic<qint64> m_skipped{0};
    std::atomic<int> m_timedOut{0};
};
} // namespace lmvtest
