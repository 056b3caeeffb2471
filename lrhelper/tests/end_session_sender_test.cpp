// The end-of-session sender (-s) only ever sends: with no session running it ends without taking
// the primary role, which would clear the session's channel and make a session started just
// after it refuse to run. A process taking the role first removes whatever lies at the channel's
// name; a file left there shows that the sender never did.
#include "ExportSession.h"
#include "SingleApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <signal.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every wait of these tests has a bound of its own, far past what a loaded machine takes: one
// that runs out fails naming what it waited for, instead of holding the test to the test
// command's limit.
constexpr int WaitLimitMs = 180000;

QString commandOf(const QProcess* p) { return (QStringList{QFileInfo(p->program()).fileName()} + p->arguments()).join(' '); }

// True once `p` has ended (within the bound); otherwise a failure naming it, and it is killed.
bool endsInTime(QProcess* p)
{
    if (p->state() == QProcess::NotRunning || p->waitForFinished(WaitLimitMs))
        return true;
    ADD_FAILURE() << "waited " << WaitLimitMs / 1000 << " s for '" << commandOf(p).toStdString() << "' to end";
    p->kill();
    p->waitForFinished(WaitLimitMs);
    return false;
}

// The channel's socket path of a sandbox in `base`: a local socket's name holds 107 bytes.
constexpr int SocketPathBound = 107;
// Where the sandboxes go: the temporary folder, unless its channel's socket would not fit there.
QString sandboxBase()
{
    const QString base = QDir::tempPath();
    const int channel = QFile::encodeName(base).size() + int(sizeof "/lr-sender-XXXXXX/home/cache/") - 1 +
                        SingleApplication::privateFolderName().size() + 1 + 44;  // the key's 44 characters
    return channel <= SocketPathBound ? base : QStringLiteral("/tmp");
}

// The program linked into a stage of its own (its single-instance key is this test's alone),
// with its own settings, data, cache and temporary folders. The stage lies in the temporary
// folder (or /tmp, when that is deep): below a deep folder the channel's socket path would pass a
// local socket's bound.
struct Sandbox {
    QTemporaryDir dir{sandboxBase() + QStringLiteral("/lr-sender-XXXXXX")};
    QString program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every process started here that a test did not finish (an assertion ended it early): killed
    // and reaped when the sandbox goes, before its folders do.
    QList<QPointer<QProcess>> started;
    ~Sandbox()
    {
        for (const QPointer<QProcess>& p : started)
            if (p) {
                p->kill();
                p->waitForFinished(WaitLimitMs);
                delete p;
            }
    }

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
        env.remove("XDG_RUNTIME_DIR");  // the channel then lives in a private folder in the cache folder
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QString tmp() const { return dir.path() + "/tmp"; }
    // The folder of the channel's socket and lock.
    QString channel() const { return dir.path() + "/home/cache/" + SingleApplication::privateFolderName(); }
    QProcess* start(const QStringList& args, bool waitForStart = true)
    {
        auto* p = new QProcess;
        started << p;
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir.path());
        p->start(program, args);
        if (waitForStart && !p->waitForStarted(WaitLimitMs))
            ADD_FAILURE() << "waited " << WaitLimitMs / 1000 << " s for '" << commandOf(p).toStdString() << "' to start";
        return p;
    }
    // Waits for `p` to end (within the bound) and deletes it; its exit status (-2000 for a crash,
    // -3000 when it did not end).
    static int finish(QProcess* p)
    {
        const bool ended = endsInTime(p);
        const int code = !ended ? -3000 : p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2000;
        delete p;
        return code;
    }
    // The sockets in the channel's folder: the channel a session listens on.
    QStringList sockets() const
    {
        QStringList names;
        for (const QFileInfo& f : QDir(channel()).entryInfoList(QDir::System | QDir::Files | QDir::Hidden)) {
            struct stat st;
            if (::lstat(QFile::encodeName(f.absoluteFilePath()).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                names << f.fileName();
        }
        return names;
    }
    // Until a session listens on the channel or ends (the wait for its end between the looks
    // is what lets its state follow).
    void waitForListening(QProcess* session) const
    {
        QElapsedTimer waited;
        waited.start();
        while (sockets().isEmpty() && session->state() == QProcess::Running) {
            if (waited.elapsed() > WaitLimitMs) {
                ADD_FAILURE() << "waited " << WaitLimitMs / 1000 << " s for '" << commandOf(session).toStdString()
                              << "' to listen on its channel";
                return;
            }
            session->waitForFinished(20);
        }
    }
    // A session whose process outlasts its channel by `ms`, or with `ms` null until the file
    // `release()` names exists; later processes start without that.
    QProcess* startSlowExitingSession(const char* ms)
    {
        const QProcessEnvironment plain = env;
        env.insert("LD_PRELOAD", LMV_LR_SLOW_EXIT);
        if (ms)
            env.insert("LMV_TEST_SLOW_EXIT_MS", ms);
        else
            env.insert("LMV_TEST_SLOW_EXIT_UNTIL", release());
        QProcess* session = start({"-p", "Zentro '21", "-q", "0.9"});
        env = plain;
        return session;
    }
    QString release() const { return dir.path() + "/release"; }
    // An end of session with its bound set to `boundMs`.
    QProcess* startEnd(int boundMs)
    {
        const QProcessEnvironment plain = env;
        env.insert("LMV_TEST_END_SESSION_WAIT_MS", QString::number(boundMs));
        QProcess* end = start({"-s"});
        env = plain;
        return end;
    }
};

// Takes the start-up lock at once. The lock names its holder by program: this test's, or the lock
// would be taken as stale.
bool lockAsThisTest(QLockFile& lock)
{
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const bool locked = lock.tryLock(0);
    QCoreApplication::setApplicationName(application);
    return locked;
}

QByteArray bytesOfFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A process is gone once it has ended, reaped or not.
bool gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return state == "Z" || state == "X";
}

// Waits for `end` and deletes it: it ended with 0 and said nothing of a session never listening
// (it was meant for no session still starting).
void expectEndWaitedForNoSession(QProcess* end)
{
    ASSERT_TRUE(endsInTime(end));
    const QByteArray err = end->readAllStandardError().trimmed();
    EXPECT_EQ(end->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(end->exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("never listened")) << err.toStdString();
    delete end;
}

// An end of a session whose process outlasts its channel, timed.
struct TimedEnd {
    QProcess* session = nullptr;
    qint64 pid = 0;      // the session's process
    int status = -1;     // the end's
    qint64 waited = 0;   // ms until the end answered
};

// Starts a session whose process outlasts its channel by `slowExitMs` and, once it listens, ends
// it with an end whose bound is an hour: only the session's end ends its wait.
void endSlowExitingSession(Sandbox& box, const char* slowExitMs, TimedEnd& end)
{
    end.session = box.startSlowExitingSession(slowExitMs);
    box.waitForListening(end.session);
    ASSERT_EQ(box.sockets().size(), 1) << "the session never listened";
    end.pid = end.session->processId();
    QElapsedTimer t;
    t.start();
    end.status = Sandbox::finish(box.startEnd(3600 * 1000));
    end.waited = t.elapsed();
}

// The quality a JPEG was written at, from its luminance quantisation table: the scale of the
// standard table whose scaled entries sum closest to the file's.
int jpegQuality(const QByteArray& jpeg)
{
    static const int standard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    long table = -1;
    for (int at = 2; at + 4 < jpeg.size();) {
        if (uchar(jpeg[at]) != 0xff)
            return -1;
        const int marker = uchar(jpeg[at + 1]);
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        if (marker == 0xdb && (uchar(jpeg[at + 4]) & 0x0f) == 0 && (uchar(jpeg[at + 4]) >> 4) == 0 &&
            at + 5 + 64 <= jpeg.size()) {
            table = 0;
            for (int i = 0; i < 64; ++i)
                table += uchar(jpeg[at + 5 + i]);
            break;
        }
        at += 2 + length;
    }
    if (table < 0)
        return -1;
    int best = -1;
    long bestDistance = 1L << 30;
    for (int q = 1; q <= 100; ++q) {
        const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
        long sum = 0;
        for (int v : standard)
            sum += qBound(1, (v * scale + 50) / 100, 255);
        if (std::labs(sum - table) < bestDistance) {
            bestDistance = std::labs(sum - table);
            best = q;
        }
    }
    return best;
}

// One export: its session at `quality`, one photograph sent to it, its end. The quality the
// photograph was written at, or -1 when a step did not answer as it should.
int exportAt(Sandbox& box, const QString& quality, const QString& photo)
{
    QFile::remove(photo);
    if (!QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), photo))
        return -1;
    QProcess* session = box.start({"-p", "Zentro '21", "-q", quality});
    box.waitForListening(session);
    const int sent = Sandbox::finish(box.start({photo}));
    const int ended = Sandbox::finish(box.start({"-s"}));
    const int session_ = Sandbox::finish(session);
    if (sent != 0 || ended != 0 || session_ != 0) {
        ADD_FAILURE() << "export at " << quality.toStdString() << ": sender " << sent << ", end " << ended
                      << ", session " << session_;
        return -1;
    }
    QFile f(photo);
    return f.open(QIODevice::ReadOnly) ? jpegQuality(f.readAll()) : -1;
}

}  // namespace

// The plug-in ends a session at once after starting it (an export of nothing, or cancelled): the
// end is meant for that session even while it is still starting. Each end answers only once the
// session is gone, so the next export's session takes the role and writes at its own quality.
TEST(EndSessionSender, EndsASessionStartedJustBeforeIt)
{
    Sandbox box;
    const QString photo = box.dir.path() + "/photo.jpg";
    ASSERT_EQ(exportAt(box, "0.9", photo), 90);  // the reading of the quality
    const int pairs = 50;
    int leftRunning = 0;
    for (int i = 0; i < pairs; ++i) {
        QProcess* session = box.start({"-p", "Zentro '21", "-q", "0.9"}, false);
        QProcess* end = box.start({"-s"}, false);
        ASSERT_TRUE(session->waitForStarted(WaitLimitMs)) << "the session did not start";
        const qint64 pid = session->processId();
        EXPECT_EQ(Sandbox::finish(end), 0) << "pair " << i;
        if (!gone(pid)) {
            ++leftRunning;
            // What the next export then meets: the left session answers for it.
            EXPECT_EQ(exportAt(box, "0.2", photo), 20) << "pair " << i;
            Sandbox::finish(box.start({"-s"}));
        }
        EXPECT_EQ(Sandbox::finish(session), 0) << "pair " << i;
    }
    EXPECT_EQ(leftRunning, 0) << "of " << pairs << " pairs";
    EXPECT_EQ(exportAt(box, "0.2", photo), 20);
}

// The end answers once the session's process has ended, not when it closes its channel: here the
// session's process outlasts its channel, a session still starting is looked for not at all
// (its wait's bound set to 0) and an ending one for an hour, and the end waits for the process
// and says it ended.
TEST(EndSessionSender, AnswersOnlyOnceTheSessionsProcessHasEnded)
{
    Sandbox box;
    box.env.insert("LMV_TEST_SESSION_WAIT_MS", "0");
    TimedEnd end;
    ASSERT_NO_FATAL_FAILURE(endSlowExitingSession(box, "500", end));
    EXPECT_EQ(end.status, 0);
    EXPECT_TRUE(gone(end.pid)) << "the end answered after " << end.waited << " ms, with the session still running";
    EXPECT_GE(end.waited, 500) << "the session's slow exit did not take";
    EXPECT_EQ(Sandbox::finish(end.session), 0);
}

// A session whose process goes on long after closing its channel is waited for within the end's
// bound only: the end then says so in one line and answers that the session did not end, while
// the session goes on ending by itself.
// The session's process is held until the end has answered, and the end's bound is set to a second.
TEST(EndSessionSender, GivesUpOnASessionThatOutlivesItsChannelPastTheBound)
{
    Sandbox box;
    QProcess* session = box.startSlowExitingSession(nullptr);
    box.waitForListening(session);
    ASSERT_EQ(box.sockets().size(), 1) << "the session never listened";
    const qint64 pid = session->processId();
    QElapsedTimer t;
    t.start();
    QProcess* end = box.startEnd(1000);
    ASSERT_TRUE(endsInTime(end));
    const qint64 waited = t.elapsed();
    const QByteArray err = end->readAllStandardError().trimmed();
    EXPECT_EQ(end->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(end->exitCode(), LRStatus::NoAnswer);
    delete end;
    EXPECT_GE(waited, 1000) << "the end gave up before its bound";
    EXPECT_FALSE(gone(pid)) << "the session's slow exit did not take";
    EXPECT_EQ(err.split('\n').size(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("closed its channel but did not end within 1 s")) << err.toStdString();
    QFile(box.release()).open(QIODevice::WriteOnly);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// An end asked for is meant for the session started before it: a session started after the end,
// still starting when the end looks (here held before listening), is neither waited for nor
// ended, and goes on to run.
TEST(EndSessionSender, LeavesASessionStartedAfterIt)
{
    Sandbox box;
    ASSERT_EQ(Sandbox::finish(box.start({"-s"})), 0);  // makes the channel's folder
    // The start-up lock held here keeps both processes short of their work until both run.
    QLockFile held(box.channel() + "/LumivantLightRoomPlugin.lock");
    ASSERT_TRUE(lockAsThisTest(held));
    QProcess* end = box.start({"-s"});
    QThread::msleep(100);  // start times are counted in clock ticks
    QProcess* session = box.start({"-p", "Zentro '21", "-q", "0.9"});
    ASSERT_EQ(session->state(), QProcess::Running);
    const qint64 pid = session->processId();
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    held.unlock();
    ASSERT_NO_FATAL_FAILURE(expectEndWaitedForNoSession(end));
    ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);
    box.waitForListening(session);
    EXPECT_EQ(box.sockets().size(), 1) << "the later session did not come to listen";
    EXPECT_EQ(session->state(), QProcess::Running);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

TEST(EndSessionSender, NeverTakesThePrimaryRole)
{
    Sandbox box;
    // A session names the channel; the sender ends it.
    QProcess* session = box.start({"-p", "Zentro '21", "-q", "0.9"});
    box.waitForListening(session);
    const QStringList channel = box.sockets();
    ASSERT_EQ(channel.size(), 1) << "the session never listened";
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);

    // With no session running, the sender ends at once, and what lies at the channel's name stays.
    const QString marker = box.channel() + "/" + channel.first();
    QFile::remove(marker);
    {
        QFile f(marker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left here");
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
        EXPECT_TRUE(QFileInfo::exists(marker)) << "the sender took the primary role";
    }
    QFile::remove(marker);

    // A session started after those senders still runs.
    session = box.start({"-p", "Zentro '21", "-q", "0.9"});
    box.waitForListening(session);
    EXPECT_EQ(session->state(), QProcess::Running);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// An end waiting for a session still starting lets go of the start-up lock between its looks, so
// that the session can get to listening. Taken by another process in such a pause and not given
// back, the lock cannot be had again: the end says whose it is and ends with -1 at once, rather
// than going on without the lock and reporting, after the session's wait, a session that never
// listened.
TEST(EndSessionSender, AStartUpLockNotHadAgainAfterAPauseEndsTheWait)
{
    Sandbox box;
    ASSERT_EQ(Sandbox::finish(box.start({"-s"})), 0);  // makes the channel's folder
    const QString lockPath = box.channel() + "/LumivantLightRoomPlugin.lock";
    // The lock names its holder by program: this test's, or the lock would be taken as stale.
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // A session that is still starting: stopped before it could take the lock or listen (the lock,
    // held here while it starts, keeps a loaded machine from letting it get that far).
    QLockFile starting(lockPath);
    ASSERT_TRUE(starting.tryLock(0));
    QProcess* session = box.start({"-p", "Zentro '21", "-q", "0.9"});
    ASSERT_EQ(session->state(), QProcess::Running);
    const qint64 sessionPid = session->processId();
    ASSERT_EQ(::kill(pid_t(sessionPid), SIGSTOP), 0);
    starting.unlock();
    QThread::msleep(100);  // start times are counted in clock ticks
    // Its bound of a second runs out while the lock is held here: the wait for it then ends at
    // once, and the end goes on looking for the session (never listening) until the lock is had.
    QProcess* end = box.startEnd(1000);
    const qint64 endPid = end->processId();

    QLockFile held(lockPath);
    // First the end holds the lock (its start); the lock had here after that is had in a pause.
    bool endHeldIt = false, taken = false;
    QElapsedTimer looked;
    looked.start();
    while (!taken && end->state() == QProcess::Running && looked.elapsed() < WaitLimitMs) {
        qint64 holder = 0;
        QString host, app;
        if (!endHeldIt)
            endHeldIt = QLockFile(lockPath).getLockInfo(&holder, &host, &app) && holder == endPid;
        else
            taken = held.tryLock(0);
        end->waitForFinished(1);
    }
    QCoreApplication::setApplicationName(application);
    ASSERT_TRUE(endHeldIt) << "the end never held the start-up lock";
    ASSERT_TRUE(taken) << "the end never let go of the start-up lock";

    ASSERT_TRUE(endsInTime(end));
    const QByteArray err = end->readAllStandardError().trimmed();
    EXPECT_EQ(end->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(end->exitCode(), 255) << err.toStdString();
    // One line: the lock's, naming this test as its holder; nothing said of a session never listening.
    const QString pattern = QStringLiteral("LumivantOmnisLR: the start-up lock '%1' is held by process %2 and was not "
                                           "released within [0-9]+ s")
                                .arg(QRegularExpression::escape(QFileInfo(lockPath).absoluteFilePath()),
                                     QString::number(QCoreApplication::applicationPid()));
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(QString::fromUtf8(err)).hasMatch())
        << err.toStdString();
    delete end;

    held.unlock();
    ASSERT_EQ(::kill(pid_t(sessionPid), SIGCONT), 0);
    box.waitForListening(session);
    EXPECT_EQ(box.sockets().size(), 1) << "the session did not come to listen";
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// The end is meant for a session still starting in its own channel, whatever the spelling of the
// folder that names the channel: a home, cache or runtime folder given with a doubled first slash
// is the same folder, and the end waits for that session (which, held stopped here, never comes to
// listen). A session of another home is another channel's and not waited for.
TEST(EndSessionSender, WaitsForAStartingSessionOfItsChannelHoweverTheFolderIsSpelled)
{
    struct Case {
        const char* name;
        const char* variable;  // spelled with a doubled first slash for the end; null: another home
        bool meant;
    };
    const Case cases[] = {
        {"home", "HOME", true},
        {"cache folder", "XDG_CACHE_HOME", true},
        {"runtime folder", "XDG_RUNTIME_DIR", true},
        {"another home", nullptr, false},
    };
    struct Run {
        std::unique_ptr<Sandbox> box;
        QProcess* session = nullptr;
        QProcess* end = nullptr;
        qint64 pid = 0;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run run;
        run.box = std::make_unique<Sandbox>();
        Sandbox& box = *run.box;
        const QString home = box.dir.path() + "/h";
        ASSERT_TRUE(QDir().mkpath(home));
        const QString runtime = box.dir.path() + "/run";
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        if (c.variable && QByteArray(c.variable) == "XDG_RUNTIME_DIR")
            box.env.insert("XDG_RUNTIME_DIR", runtime);
        else if (!c.variable || QByteArray(c.variable) == "HOME")
            box.env.remove("XDG_CACHE_HOME");  // the channel then lives below the home folder
        box.env.insert("HOME", home);
        const QProcessEnvironment sessions = box.env;
        QProcessEnvironment ends = sessions;
        // The session, held stopped, never listens: a short look for it gives the same answer.
        ends.insert("LMV_TEST_SESSION_WAIT_MS", "300");
        if (c.variable)
            ends.insert(c.variable, "/" + sessions.value(c.variable));
        else
            ends.insert("HOME", box.dir.path() + "/other");
        ASSERT_EQ(Sandbox::finish(box.start({"-s"})), 0);  // makes the channel's folder
        // The channel's folder: the runtime folder itself, else a private one in the cache folder.
        const QString channel = box.env.contains("XDG_RUNTIME_DIR") ? runtime
                                : box.env.contains("XDG_CACHE_HOME")
                                    ? box.channel()
                                    : home + "/.cache/" + SingleApplication::privateFolderName();
        ASSERT_TRUE(QFileInfo(channel).isDir()) << "no channel folder " << channel.toStdString();
        // Held here while the session starts, the start-up lock keeps it from listening however far
        // it gets before it is stopped (on a loaded machine it may get as far as the lock).
        QLockFile held(channel + "/LumivantLightRoomPlugin.lock");
        ASSERT_TRUE(lockAsThisTest(held)) << "the start-up lock could not be had";
        run.session = box.start({"-p", "Zentro '21", "-q", "0.9"});
        ASSERT_EQ(run.session->state(), QProcess::Running);
        run.pid = run.session->processId();
        ASSERT_EQ(::kill(pid_t(run.pid), SIGSTOP), 0);  // still starting: no lock taken, not listening
        held.unlock();
        QThread::msleep(100);  // start times are counted in clock ticks
        box.env = ends;
        run.end = box.start({"-s"});
        box.env = sessions;
        runs.push_back(std::move(run));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        Run& run = runs[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(endsInTime(run.end));
        const QByteArray err = run.end->readAllStandardError().trimmed();
        EXPECT_EQ(run.end->exitStatus(), QProcess::NormalExit);
        if (c.meant) {
            EXPECT_EQ(run.end->exitCode(), 70) << err.toStdString();
            EXPECT_TRUE(err.endsWith("the export session being started never listened; it was not ended"))
                << err.toStdString();
        } else {
            EXPECT_EQ(run.end->exitCode(), 0) << err.toStdString();
            EXPECT_EQ(err, QByteArray());
        }
        // Let go, the session comes to listen, and an end from its own environment ends it.
        ASSERT_EQ(::kill(pid_t(run.pid), SIGCONT), 0);
        EXPECT_EQ(Sandbox::finish(run.box->start({"-s"})), 0);
        EXPECT_EQ(Sandbox::finish(run.session), 0);
    }
}

// A command line the helper cannot read ends it with its status and the parser's one line, named
// as the program's, before it takes any role; one asking for help (the helper declares none) is
// shown the usage too. The usage and a missing value after a lone option are said without the
// full program (its library, the toolkit and every plug-in) being loaded.
TEST(EndSessionSender, ACommandLineThatDoesNotParseIsSaidSoAndAHelpGetsTheUsage)
{
    Sandbox box;
    const QByteArray usage =
        "usage: LumivantOmnisLR -p PRESET -q QUALITY (start the hidden export session) | "
        "LumivantOmnisLR PHOTO (correct PHOTO in place through the session) | "
        "LumivantOmnisLR -s (end the session) | LumivantOmnisLR -l LISTFILE | "
        "LumivantOmnisLR PHOTO PHOTO... (open the helper's window)\n";
    const struct {
        QStringList args;
        QByteArray says;
        int status = LRStatus::BadCommandLine;
        bool light = false;  // said without the full program
    } cases[] = {
        {{"--help"}, "LumivantOmnisLR: Unknown option 'help'.\n" + usage, LRStatus::BadCommandLine, true},
        {{"-h"}, "LumivantOmnisLR: Unknown option 'h'.\n" + usage, LRStatus::BadCommandLine, true},
        {{"-x"}, "LumivantOmnisLR: Unknown option 'x'.\n"},
        {{"--frobnicate", "photo.jpg"}, "LumivantOmnisLR: Unknown option 'frobnicate'.\n"},
        {{"-p"}, "LumivantOmnisLR: Missing value after '-p'.\n", LRStatus::BadCommandLine, true},
        {{"-l"}, "LumivantOmnisLR: Missing value after '-l'.\n", LRStatus::BadCommandLine, true},
        // A quality with no value is a wrong quality, whatever else is given.
        {{"-q"}, "LumivantOmnisLR: Missing value after '-q'.\n", LRStatus::BadQuality, true},
        {{"photo.jpg", "-q"}, "LumivantOmnisLR: Missing value after '-q'.\n", LRStatus::BadQuality},
        {{"-p", "x", "-q"}, "LumivantOmnisLR: Missing value after '-q'.\n", LRStatus::BadQuality},
    };
    const QString loads = box.dir.path() + "/loads";
    const QProcessEnvironment plain = box.env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QDir(loads).removeRecursively();
        QDir().mkpath(loads);
        box.env.insert("LD_DEBUG", "files");
        box.env.insert("LD_DEBUG_OUTPUT", loads + "/ld");
        QProcess* p = box.start(c.args);
        box.env = plain;
        ASSERT_TRUE(endsInTime(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), c.status);
        EXPECT_EQ(p->readAllStandardError(), c.says);
        EXPECT_TRUE(box.sockets().isEmpty()) << "it took the primary role";
        delete p;
        QByteArray loaded;
        for (const QString& name : QDir(loads).entryList(QDir::Files))
            loaded += bytesOfFile(loads + '/' + name);
        ASSERT_FALSE(loaded.isEmpty()) << "the loader kept no account of the program's libraries";
        if (c.light) {
            EXPECT_FALSE(loaded.contains("LumivantOmnisLR-roles.so")) << "said through the full program";
        }
    }
}

// A channel whose socket path passes a local socket's 107 bytes (a deep cache folder) can hold no
// session: a sender says so at once, in one line that names the bound, and sends nothing.
TEST(EndSessionSender, AChannelPathPastTheSocketsBoundIsRefusedAtOnce)
{
    Sandbox box;
    const QString deep = box.dir.path() + "/home/" + QString(100, QLatin1Char('c'));
    ASSERT_TRUE(QDir().mkpath(deep));
    box.env.insert("XDG_CACHE_HOME", deep);
    // No look for a session that may still be starting: what is said is the sender's first word.
    box.env.insert("LMV_TEST_SESSION_WAIT_MS", "0");
    QFile photo(box.dir.path() + "/photo.jpg");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write(bytesOfFile(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg")));
    photo.close();
    const QByteArray before = bytesOfFile(photo.fileName());
    QProcess* session = box.start({"-p", "Zentro '21", "-q", "0.9"});
    ASSERT_TRUE(endsInTime(session));
    EXPECT_EQ(session->exitCode(), 1);
    EXPECT_TRUE(session->readAllStandardError().contains("at most 107)")) << "the session did not name the bound";
    delete session;
    QProcess* sender = box.start({photo.fileName()});
    ASSERT_TRUE(endsInTime(sender));
    const QByteArray err = sender->readAllStandardError();
    EXPECT_EQ(sender->exitCode(), LRStatus::SessionUnreachable) << err.toStdString();
    delete sender;
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("LumivantOmnisLR: the channel's path '" + QFile::encodeName(deep))) << err.toStdString();
    EXPECT_TRUE(err.contains("is too long for a local socket (") && err.contains(" bytes, at most 107)"))
        << err.toStdString();
    EXPECT_EQ(bytesOfFile(photo.fileName()), before);
}

// The end answers as soon as the session's process has ended, not at the end of its bound (here
// an hour, which an end waiting for it would keep this test waiting past the test command's limit):
// a session that outlasts its channel by a moment is answered for once it has ended.
TEST(EndSessionSender, AnswersSoonAfterTheSessionEndsNotAtItsBound)
{
    Sandbox box;
    TimedEnd end;
    ASSERT_NO_FATAL_FAILURE(endSlowExitingSession(box, "200", end));
    EXPECT_EQ(end.status, 0);
    EXPECT_TRUE(gone(end.pid));
    EXPECT_GE(end.waited, 200) << "the session's slow exit did not take";
    EXPECT_EQ(Sandbox::finish(end.session), 0);
}

// Within one clock tick the lower process id came first: a session started just after the end,
// in the same tick, is a later one, neither waited for nor ended; one started just before it is
// the one the end is meant for, waited for while it starts (held stopped here, it never listens).
// The end reads every start in one tick, as two starts back to back on an idle machine may be.
TEST(EndSessionSender, LeavesASessionStartedAfterItInTheSameClockTick)
{
    const struct {
        const char* name;
        bool endFirst;
    } cases[] = {{"session after the end", true}, {"session before the end", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        ASSERT_EQ(Sandbox::finish(box.start({"-s"})), 0);  // makes the channel's folder
        // Both wait for the start-up lock held here, as in LeavesASessionStartedAfterIt.
        QLockFile held(box.channel() + "/LumivantLightRoomPlugin.lock");
        ASSERT_TRUE(lockAsThisTest(held));
        const QProcessEnvironment plain = box.env;
        QProcessEnvironment ends = plain;
        ends.insert("LMV_TEST_START_TICK", "1000");
        // The session waited for never listens: a short look for it gives the same answer.
        ends.insert("LMV_TEST_SESSION_WAIT_MS", "300");
        auto startEnd = [&] {
            box.env = ends;
            QProcess* end = box.start({"-s"});
            box.env = plain;
            return end;
        };
        QProcess* end = nullptr;
        QProcess* session = nullptr;
        qint64 pid = 0;
        // Ids are handed out in order; ids wrapping round between the two starts do not give the
        // case, and the pair is started again.
        while (!end || (pid > end->processId()) != c.endFirst) {
            if (end) {
                for (QProcess* p : {end, session}) {
                    p->kill();
                    Sandbox::finish(p);
                }
                end = nullptr;
            }
            if (c.endFirst)
                end = startEnd();
            session = box.start({"-p", "Zentro '21", "-q", "0.9"});
            ASSERT_EQ(session->state(), QProcess::Running);
            pid = session->processId();
            ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
            if (!end)
                end = startEnd();
            ASSERT_EQ(end->state(), QProcess::Running);
        }
        held.unlock();
        if (c.endFirst) {
            ASSERT_NO_FATAL_FAILURE(expectEndWaitedForNoSession(end));
        } else {
            ASSERT_TRUE(endsInTime(end));
            const QByteArray err = end->readAllStandardError().trimmed();
            EXPECT_EQ(end->exitCode(), LRStatus::NoAnswer) << err.toStdString();
            EXPECT_TRUE(err.endsWith("the export session being started never listened; it was not ended"))
                << err.toStdString();
            delete end;
        }
        ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);
        box.waitForListening(session);
        EXPECT_EQ(box.sockets().size(), 1) << "the session did not come to listen";
        EXPECT_EQ(session->state(), QProcess::Running) << "the session was ended";
        EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
        EXPECT_EQ(Sandbox::finish(session), 0);
    }
}
