// A virtual X server of the caller's own. The server takes a free display number itself and says
// which (-displayfd): tests that start one at the same moment, in one process or many, never pick
// the same number, as they did when each probed /tmp/.X11-unix and started the server after.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace lmvtest {

// Whether an Xvfb is there to be started.
inline bool haveVirtualScreens() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

// A display number that no server holds nor takes: a server asked to find one itself stops below
// 59536 (its TCP port range), so one above it stays unreachable while the test uses it.
inline QString unreachableDisplay()
{
    for (int n = 61000;; ++n) {
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(n);
        const QByteArray lock = "/tmp/.X" + QByteArray::number(n) + "-lock";
        if (::access(socket.constData(), F_OK) != 0 && ::access(lock.constData(), F_OK) != 0)
            return QStringLiteral(":%1").arg(n);
    }
}

// Starts Xvfb on the display it finds, with `options` (the screen's size, a frame-buffer folder),
// and waits until it says the display: then it accepts clients. Returns the display (":N"), or an
// empty string when the server could not start or ended first. The server gets SIGTERM when the
// thread that started it ends, even by a crash of its process, so none is left behind.
inline QByteArray startVirtualScreen(const QStringList& options, pid_t* serverPid)
{
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0)
        return {};
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    // -noreset: as a user's display, it does not reset when its last client goes; a program
    // started just after another ended would meet the reset and find no display.
    QList<QByteArray> args{QFile::encodeName(program), "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
    for (const QString& o : options)
        args << QFile::encodeName(o);
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
        }
        ::dup2(said[1], 3);  // dup2 clears close-on-exec on the copy
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(said[1]);
    if (pid < 0) {
        ::close(said[0]);
        return {};
    }
    QByteArray number;
    char c;
    // The write end closes when the server ends, so a server that fails ends this read too.
    while (::read(said[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(said[0]);
    if (number.isEmpty()) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return {};
    }
    *serverPid = pid;
    return ":" + number;
}

struct VirtualScreen {
    QString display;
    pid_t pid = -1;
    // `options` default to a 1280×1024 screen of 24 bits.
    bool start(const QStringList& options = {QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x1024x24")})
    {
        if (!haveVirtualScreens())
            return false;
        display = QString::fromLatin1(startVirtualScreen(options, &pid));
        return !display.isEmpty();
    }
    ~VirtualScreen()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace lmvtest
