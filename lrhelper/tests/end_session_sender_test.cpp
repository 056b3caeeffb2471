// The end-of-session sender (-s) only ever sends: with no session running it ends without taking
// the primary role, which would clear the session's channel and make a session started just
// after it refuse to run. A process taking the role first removes whatever lies at the channel's
// name; a file left there shows that the sender never did.
#include "ExportSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program linked into a stage of its own (its single-instance key is this test's alone),
// with its own settings, data, cache and temporary folders.
struct Sandbox {
    QTemporaryDir dir{QStringLiteral(LMV_STAGE_DIR "/../lr-sender-XXXXXX")};
    QString program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Sandbox()
    {
        QDir root(dir.path());
        for (const char* sub : {"bin", "lib", "share", "home/config", "home/data", "home/cache", "tmp"})
            root.mkpath(sub);
        program = root.filePath("bin/LumivantOmnisLR");
        if (::link(LMV_LR_PROGRAM, QFile::encodeName(program).constData()) != 0)
            QFile::copy(LMV_LR_PROGRAM, program);
        QFile::link(LMV_STAGE_DIR "/lib/lumivant", root.filePath("lib/lumivant"));
        QFile::link(LMV_STAGE_DIR "/share/lumivant", root.filePath("share/lumivant"));
        env.insert("XDG_CONFIG_HOME", root.filePath("home/config"));
        env.insert("XDG_DATA_HOME", root.filePath("home/data"));
        env.insert("XDG_CACHE_HOME", root.filePath("home/cache"));
        env.insert("TMPDIR", root.filePath("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QString tmp() const { return dir.path() + "/tmp"; }
    QProcess* start(const QStringList& args)
    {
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir.path());
        p->start(program, args);
        p->waitForStarted(10000);
        return p;
    }
    static int finish(QProcess* p, int ms = 120000)
    {
        if (!p->waitForFinished(ms)) {
            p->kill();
            p->waitForFinished();
            delete p;
            return -1000;
        }
        const int code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2000;
        delete p;
        return code;
    }
    // The sockets in the temporary folder: the channel a session listens on.
    QStringList sockets() const
    {
        QStringList names;
        for (const QFileInfo& f : QDir(tmp()).entryInfoList(QDir::System | QDir::Files | QDir::Hidden)) {
            struct stat st;
            if (::lstat(QFile::encodeName(f.absoluteFilePath()).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                names << f.fileName();
        }
        return names;
    }
};

}  // namespace

TEST(EndSessionSender, NeverTakesThePrimaryRole)
{
    Sandbox box;
    // A session names the channel; the sender ends it.
    QProcess* session = box.start({"-p", "Zentro '21", "-q", "0.9"});
    QElapsedTimer t;
    t.start();
    while (box.sockets().isEmpty() && t.elapsed() < 30000 && session->state() == QProcess::Running)
        QThread::msleep(20);
    const QStringList channel = box.sockets();
    ASSERT_EQ(channel.size(), 1) << "the session never listened";
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);

    // With no session running, the sender ends at once, and what lies at the channel's name stays.
    const QString marker = box.tmp() + "/" + channel.first();
    QFile::remove(marker);
    {
        QFile f(marker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left here");
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Sandbox::finish(box.start({"-s"}), 30000), 0);
        EXPECT_TRUE(QFileInfo::exists(marker)) << "the sender took the primary role";
    }
    QFile::remove(marker);

    // A session started after those senders still runs.
    session = box.start({"-p", "Zentro '21", "-q", "0.9"});
    t.restart();
    while (box.sockets().isEmpty() && t.elapsed() < 30000 && session->state() == QProcess::Running)
        QThread::msleep(20);
    EXPECT_EQ(session->state(), QProcess::Running);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}
