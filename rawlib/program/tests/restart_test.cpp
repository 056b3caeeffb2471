// The program restarted as the library restarts it ("-restart", a detached new process): the
// restarted program shows its window where the first left it and opens the same catalogue with
// the photographs imported before. Both run in a sandbox of their own folders.
#include "../../testsupport/StandInProgram.h"
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Until `done` holds, with no time limit of its own.
bool waitFor(const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

QMap<QString, QString> readReport(const QString& file)
{
    QMap<QString, QString> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}

bool running(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

TEST(Restart, KeepsTheWindowsGeometryAndTheCatalogue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.path() + QStringLiteral("/report");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = dir.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QLatin1String(name), folder);
    }
    // The default catalogue folder lies under the home folder: a shared one would be locked by
    // another run's station.
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DORRIN_RESTART_REPORT"), report);

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(LMV_STAGE_DIR "/bin/dorrin_restart_check"), QStringList());
    ASSERT_TRUE(first.waitForStarted(-1));
    ASSERT_TRUE(first.waitForFinished(-1));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    // The restarted program is detached from the first: its report is the sign it ran.
    // The first started it before it ended: once no process runs the program, none will write.
    const QString program = QStringLiteral(LMV_STAGE_DIR "/bin/dorrin_restart_check");
    waitFor([&] { return QFile::exists(report) || !lmvtest::standInRuns(program); });
    ASSERT_TRUE(QFile::exists(report)) << "the program did not restart";
    const QMap<QString, QString> before = readReport(report + QStringLiteral(".first"));
    const QMap<QString, QString> after = readReport(report);
    const qint64 restartedPid = after.value(QStringLiteral("pid")).toLongLong();
    // Its folders go with the sandbox: it must have ended first.
    EXPECT_TRUE(waitFor([&] { return !running(restartedPid); }));

    EXPECT_EQ(before.value(QStringLiteral("arguments")), QString());
    EXPECT_EQ(after.value(QStringLiteral("arguments")), QStringLiteral("-restart"));
    EXPECT_EQ(before.value(QStringLiteral("geometry")), QStringLiteral("140,90,1010,690"));
    EXPECT_EQ(after.value(QStringLiteral("geometry")), before.value(QStringLiteral("geometry")));
    EXPECT_FALSE(before.value(QStringLiteral("catalogue")).isEmpty());
    EXPECT_EQ(after.value(QStringLiteral("catalogue")), before.value(QStringLiteral("catalogue")));
    EXPECT_EQ(before.value(QStringLiteral("photographs")),
              QStringLiteral("photo_1.jpg,photo_2.jpg,photo_3.jpg,photo_4.jpg"));
    EXPECT_EQ(after.value(QStringLiteral("photographs")), before.value(QStringLiteral("photographs")));

    // The develop tools stand in the right tool box, which "Toggle Right Panel" folds and opens.
    for (const auto* start : {&before, &after}) {
        EXPECT_EQ(start->value(QStringLiteral("rightToolBox")),
                  QStringLiteral("Standard,Color,Tone,Detail,Metadata,Watermark,Get More"));
        EXPECT_EQ(start->value(QStringLiteral("rightPanels")), QStringLiteral("Histogram,Basic,Presets"));
        EXPECT_EQ(start->value(QStringLiteral("toggleRightPanel")), QStringLiteral("folded open"));
    }
}

} // namespace
