#pragma once
// Stand-in programs that a test has started (detached, so the test holds no handle on them): each
// says its process id first, so a wait for what it records ends when it has recorded it, or as
// soon as it has ended without, however busy the machine is.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>

#include <fstream>
#include <string>

#include "TestWaitLimit.h"

namespace lmvtest {
// The first line of a stand-in's script after "#!/bin/sh": its id in "<script>.pid", whole.
inline QByteArray standInSaysItsId() { return "echo $$ > \"$0.pid.tmp\" && mv \"$0.pid.tmp\" \"$0.pid\"\n"; }

// Whether process `pid` still runs (not gone, not a zombie).
inline bool processRuns(qint64 pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    return close != std::string::npos && close + 2 < s.size() && s[close + 2] != 'Z';
}

// Until `record` exists, or the stand-in at `program` that was started has ended without making
// it; true when it exists. The stand-in's id goes with the wait, for the next start. Past the
// tests' wait limit a failure at the caller's line names the record.
inline bool waitForStandIn(const QString& program, const QString& record, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE())
{
    const QString idFile = program + QStringLiteral(".pid");
    const WaitLimit limit;
    for (;;) {
        if (QFileInfo::exists(record))
            break;
        if (limit.over()) {
            waitGaveUp(file, line, qPrintable(QStringLiteral("the stand-in '%1' to write '%2'").arg(program, record)));
            break;
        }
        QFile f(idFile);
        bool ok = false;
        const qint64 pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong(&ok) : 0;
        if (ok && !processRuns(pid))
            break;
        QThread::msleep(2);
    }
    QFile::remove(idFile);
    return QFileInfo::exists(record);
}
// Whether a process runs the stand-in at `program` (its command line names the script). A
// program started detached has run its script once the start returned, so after a start that
// returned, no process here means each stand-in it started has ended.
inline bool standInRuns(const QString& program)
{
    const QByteArray wanted = QFile::encodeName(program);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        if (cmdline.readAll().split('\0').contains(wanted) && processRuns(id))
            return true;
    }
    return false;
}

// Until no process runs the stand-in at `program`.
inline void waitUntilStandInsEnded(const QString& program)
{
    while (standInRuns(program))
        QThread::msleep(1);
}
} // namespace lmvtest
