// dorrin's log: once the program runs, every message of the process goes to dorrin.log in the
// user's data folder, one line with its kind in front; a critical one also reaches the terminal,
// without the kind, and nothing else does.
#include "../DorrinProgram.h"

#include "../../src/Globals/tests/XdgSandbox.h"

#include "UI/Kit/FramelessDialog.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DorrinLog, MessagesGoToTheLogAndOnlyCriticalOnesToTheTerminal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString terminal = dir.filePath(QStringLiteral("stderr"));
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    bool redirected = false;
    const int status = dorrinprogram::run(*app, [&](FramelessDialog* frame, DorrinMainWindow*) {
        QTimer::singleShot(0, frame, [&, frame] {
            // The standard error goes to a file while the messages are given.
            std::fflush(stderr);
            const int saved = dup(2);
            const int file = open(QFile::encodeName(terminal).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            redirected = saved >= 0 && file >= 0 && dup2(file, 2) == 2;
            if (file >= 0)
                close(file);
            qDebug("probe: a debug line");
            qInfo("probe: an info line");
            qWarning("probe: a warning line");
            qCritical("probe: a critical line");
            std::fflush(stderr);
            if (saved >= 0) {
                dup2(saved, 2);
                close(saved);
            }
            frame->close();
        });
    });
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(redirected);

    const QByteArray log = readAll(dorrinprogram::logFile());
    for (const char* line : {"Debug: probe: a debug line\n", "Info: probe: an info line\n",
                             "Warning: probe: a warning line\n", "Critical: probe: a critical line\n"})
        EXPECT_TRUE(log.contains(line)) << line;
    // The library's own lines from the start-up are there too.
    EXPECT_GT(log.count('\n'), 4);

    const QByteArray seen = readAll(terminal);
    EXPECT_TRUE(seen.contains("probe: a critical line\n")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("Critical: ")) << seen.toStdString();
    for (const char* quiet : {"debug line", "info line", "warning line"})
        EXPECT_FALSE(seen.contains(quiet)) << quiet;
}

} // namespace

LMV_XDG_SANDBOX_MAIN
