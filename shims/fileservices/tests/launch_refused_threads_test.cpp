// Starting an outside program on a system that refuses new threads: the program starts and the
// start says so (no exception out of it), and the exit that no thread could wait on is collected
// by a later start, so the process keeps no zombie child.
#include "Launch.h"

#include "RefusedThreads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// Waits on state, however long it takes: a state that never comes is a fault, which the test
// command's own limit ends.
bool waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QThread::msleep(5);
    return true;
}

// This process's children that ended and were not waited on.
int zombieChildren()
{
    int zombies = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks and brackets, so read after the last ')'.
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].toLongLong() == ::getpid())
            ++zombies;
    }
    return zombies;
}

TEST(LaunchRefusedThreads, TheProgramStartsAndItsExitIsCollectedLater)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "the sanitizer's runtime starts the threads";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first"));
    ASSERT_EQ(zombieChildren(), 0);

    const int refusedBefore = g_refused.load();
    bool started = false;
    {
        RefusedThreads refused;
        EXPECT_NO_THROW(started = FileServices::startDetached(QStringLiteral("touch"), {first}));
    }
    EXPECT_GT(g_refused.load(), refusedBefore) << "the start asked for no thread";
    EXPECT_TRUE(started) << "the program was started";
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(first); })) << "the program ran";
    ASSERT_TRUE(waitUntil([] { return zombieChildren() == 1; })) << "the ended program waits to be collected";

    // The next start, with threads to be had, collects it (and its own thread its program).
    const QString second = dir.filePath(QStringLiteral("second"));
    ASSERT_TRUE(FileServices::startDetached(QStringLiteral("touch"), {second}));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(second); }));
    EXPECT_TRUE(waitUntil([] { return zombieChildren() == 0; })) << zombieChildren() << " zombie children left";
}

} // namespace
