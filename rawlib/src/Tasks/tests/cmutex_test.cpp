#include "Tasks/CMutex.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>

namespace {

// The trace lines the mutex writes while a test runs.
QStringList* s_lines = nullptr;

void keepLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (s_lines)
        s_lines->append(text);
}

class TraceCapture
{
public:
    TraceCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(keepLine);
    }
    ~TraceCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    // Each line with the mutex's address taken out, so that a table can name it.
    QStringList lines(const void* mutex) const
    {
        QStringList out;
        const QString address = QString::asprintf("%p", mutex);
        for (const QString& line : m_lines)
            out << QString(line).replace(address, QStringLiteral("M"));
        return out;
    }

private:
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// Stand-ins for assets: the mutex only compares and passes the pointer on.
Asset* const kTraced = reinterpret_cast<Asset*>(0x10);
Asset* const kOther = reinterpret_cast<Asset*>(0x20);

bool tracesOnlyTheFirst(Asset* owner) { return owner == kTraced; }
bool tracesAnyone(Asset*) { return true; }

struct TracerScope
{
    explicit TracerScope(bool (*f)(Asset*)) { CMutex::s_tracedOwner = f; }
    ~TracerScope() { CMutex::s_tracedOwner = nullptr; }
};

} // namespace

// A traced owner's mutex logs each lock, try-lock and unlock with its depth; a second holder
// (a nested lock seen by the counter) is called out on unlock.
TEST(TracingMutex, LogsEveryLockOfATracedOwnerWithItsDepth)
{
    TracerScope tracer(tracesOnlyTheFirst);
    CMutex mutex(kTraced);
    TraceCapture log;
    mutex.lock();
    EXPECT_FALSE(mutex.tryLock()) << "held by this thread already";
    EXPECT_EQ(mutex.count(), 1);
    mutex.unlock();
    EXPECT_EQ(mutex.count(), 0);
    ASSERT_TRUE(mutex.tryLock());
    EXPECT_EQ(mutex.count(), 1);
    EXPECT_FALSE(mutex.tryLock(10));
    mutex.unlock();
    ASSERT_TRUE(mutex.tryLock(10));
    mutex.unlock();
    EXPECT_EQ(log.lines(&mutex), QStringList({
                                     QStringLiteral("<+> Locked M (1)"),
                                     QStringLiteral("<+> TryLocked() M (1) false"),
                                     QStringLiteral("<-> Unlocked M (0)"),
                                     QStringLiteral("<+> TryLocked() M (1) True"),
                                     QStringLiteral("<+> TryLocked(timeout) M (1), false"),
                                     QStringLiteral("<-> Unlocked M (0)"),
                                     QStringLiteral("<+> TryLocked(timeout) M (1), True"),
                                     QStringLiteral("<-> Unlocked M (0)"),
                                 }));
}

// The counter is the mutex's own view of its holders: one still counted after an unlock means a
// lock was taken whose unlock was not seen (here, tracing was off for it), and the unlock says so.
TEST(TracingMutex, AnUnlockThatLeavesAHolderCountedSaysSo)
{
    TracerScope tracer(tracesOnlyTheFirst);
    CMutex mutex(kTraced);
    mutex.lock();
    CMutex::s_tracedOwner = nullptr;
    mutex.unlock();
    CMutex::s_tracedOwner = tracesOnlyTheFirst;
    TraceCapture log;
    mutex.lock();
    EXPECT_EQ(mutex.count(), 2);
    mutex.unlock();
    EXPECT_EQ(mutex.count(), 1);
    EXPECT_TRUE(mutex.tryLock()) << "the unlock freed it";
    CMutex::s_tracedOwner = nullptr;
    mutex.unlock();
    EXPECT_EQ(log.lines(&mutex), QStringList({
                                     QStringLiteral("<+> Locked M (2)"),
                                     QStringLiteral("Gotcha!"),
                                     QStringLiteral("<-> Unlocked M (1)"),
                                     QStringLiteral("<+> TryLocked() M (2) True"),
                                 }));
}

// Unlocking frees the mutex for the next taker; an untraced mutex writes nothing, whichever
// owner it has or lacks.
TEST(TracingMutex, UntracedMutexesWriteNothingAndStillLock)
{
    struct Case
    {
        bool (*tracer)(Asset*);
        Asset* owner;
    } cases[] = {
        {nullptr, kTraced},
        {nullptr, nullptr},
        {tracesOnlyTheFirst, kOther},
        {tracesAnyone, nullptr}, // no owner, nothing to trace
    };
    for (const Case& c : cases) {
        TracerScope tracer(c.tracer);
        CMutex mutex(c.owner);
        TraceCapture log;
        mutex.lock();
        mutex.unlock();
        EXPECT_TRUE(mutex.tryLock()) << "the unlock freed it";
        mutex.unlock();
        EXPECT_TRUE(mutex.tryLock(10));
        mutex.unlock();
        EXPECT_EQ(mutex.count(), 0);
        EXPECT_TRUE(log.lines(&mutex).isEmpty()) << log.lines(&mutex).join(QLatin1Char('\n')).toStdString();
    }
}
