// The hidden export session end to end: the staged program as the session and as its senders,
// on temporary copies of the sample photographs, with the cases that must lose nothing.
#include "ExportSession.h"

#include "../../rawlib/testsupport/ChildGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "SingleApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A folder of its own for every test: the program linked into a stage of its own (so its
// single-instance key is this test's alone), and its settings, data, cache and temporary folders.
struct Sandbox {
    QTemporaryDir dir{QStringLiteral(LMV_STAGE_DIR "/../lr-flow-XXXXXX")};
    QString program, photos;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every process started here that a test did not finish (an assertion ended it early): killed
    // and reaped when the sandbox goes, before its folders do.
    QList<QPointer<QProcess>> started;
    ~Sandbox()
    {
        for (const QPointer<QProcess>& p : started)
            if (p) {
                p->kill();
                p->waitForFinished(10000);
                delete p;
            }
    }

    Sandbox()
    {
        QDir root(dir.path());
        for (const char* sub : {"bin", "lib", "share", "home/config", "home/data", "home/cache", "tmp", "photos"})
            root.mkpath(sub);
        program = root.filePath("bin/LumivantOmnisLR");
        if (::link(LMV_LR_PROGRAM, QFile::encodeName(program).constData()) != 0)
            QFile::copy(LMV_LR_PROGRAM, program);
        QFile::link(LMV_STAGE_DIR "/lib/lumivant", root.filePath("lib/lumivant"));
        QFile::link(LMV_STAGE_DIR "/share/lumivant", root.filePath("share/lumivant"));
        photos = root.filePath("photos");
        env.insert("XDG_CONFIG_HOME", root.filePath("home/config"));
        env.insert("XDG_DATA_HOME", root.filePath("home/data"));
        env.insert("XDG_CACHE_HOME", root.filePath("home/cache"));
        env.insert("TMPDIR", root.filePath("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QString photo(const QString& name) const { return photos + '/' + name; }
    QString copyPhoto(const QString& name)
    {
        QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name, photo(name));
        return photo(name);
    }
    QProcess* start(const QStringList& args, const QString& folder = QString())
    {
        auto* p = new QProcess;
        started << p;
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(folder.isEmpty() ? dir.path() : folder);
        p->start(program, args);
        p->waitForStarted(10000);
        return p;
    }
    // Starts the session and returns once it has its start-up lock (a later process waits
    // for it, so it cannot take the session's role).
    QProcess* startSession(const QStringList& extra = {})
    {
        QProcess* session = start(QStringList{"-p", "Zentro '21", "-q", "0.9"} + extra);
        const QString db = dir.path() + "/home/data/Orvalis/Lumivant Omnis LR v3/metrics.db";
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(db) && t.elapsed() < 30000 && session->state() == QProcess::Running)
            QThread::msleep(20);
        return session;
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
    QStringList eventFiles() const
    {
        QStringList files;
        QDirIterator it(dir.path() + "/home/cache", {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
    QStringList leftovers() const { return QDir(photos).entryList(QDir::Files | QDir::Hidden); }
    // Starts the program under a file-size limit of `bytes` (the shell's ulimit -f, in blocks of 512).
    QProcess* startLimited(qint64 bytes, const QStringList& args)
    {
        const QString script = QStringLiteral("ulimit -f %1 && exec \"$0\" \"$@\"").arg(bytes / 512);
        auto* p = new QProcess;
        started << p;
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir.path());
        p->start("/bin/sh", QStringList{"-c", script, program} + args);
        p->waitForStarted(10000);
        return p;
    }
    // Runs the program on arguments given as bytes, which QProcess would re-encode; its exit status.
    int runBytes(const QList<QByteArray>& args, int ms = 120000)
    {
        QList<QByteArray> envBytes;
        for (const QString& e : env.toStringList())
            envBytes << QFile::encodeName(e);
        const QByteArray exe = QFile::encodeName(program), cwd = QFile::encodeName(dir.path());
        std::vector<char*> argv{const_cast<char*>(exe.constData())}, envp;
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        for (const QByteArray& e : envBytes)
            envp.push_back(const_cast<char*>(e.constData()));
        envp.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(cwd.constData()) != 0)
                _exit(126);
            ::execve(exe.constData(), argv.data(), envp.data());
            _exit(127);
        }
        QElapsedTimer t;
        t.start();
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (t.elapsed() > ms) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return -1000;
            }
            QThread::msleep(10);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
    }
};

QByteArray bytesOfPath(const QByteArray& path)
{
    FILE* file = ::fopen(path.constData(), "rb");
    QByteArray bytes;
    if (!file)
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = ::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, int(n));
    ::fclose(file);
    return bytes;
}

// The names in a folder as bytes (QDir would decode them, and names that are not UTF-8 fall
// together or out).
QList<QByteArray> namesIn(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                names << QByteArray(e->d_name);
        ::closedir(d);
    }
    return names;
}

// Removes the files QTemporaryDir cannot, since it works on decoded names.
void removeAllIn(const QByteArray& folder)
{
    for (const QByteArray& name : namesIn(folder))
        ::unlink((folder + '/' + name).constData());
}

bool writeBytesToPath(const QByteArray& path, const QByteArray& bytes)
{
    FILE* file = ::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool ok = ::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    return ::fclose(file) == 0 && ok;
}

TEST(ExportSessionFlow, CorrectsInPlaceAndRefusesWhatWouldLoseData)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QString png = box.copyPhoto("chelsea.png");
    const QString tif = box.copyPhoto("coffee_rgb16.tif");
    const QString rotated = box.copyPhoto("chelsea_orient6.jpg");
    // A JPEG cut short, a BMP with a different photograph under its JPEG name beside it.
    const QByteArray whole = bytesOf(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"));
    const QString cut = box.photo("cut.jpg");
    {
        QFile f(cut);
        f.open(QIODevice::WriteOnly);
        f.write(whole.left(whole.size() / 3));
    }
    const QString bmp = box.photo("scene.bmp");
    ASSERT_TRUE(QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/camera.png")).save(bmp, "BMP"));
    QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), box.photo("scene.jpg"));
    QMap<QString, QByteArray> before;
    for (const QString& name : QDir(box.photos).entryList(QDir::Files))
        before[name] = bytesOf(box.photo(name));

    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);

    // Several senders at once; the relative one runs in the photographs' folder, not the session's.
    struct Sent {
        QString path;
        QProcess* process;
    };
    QList<Sent> sent;
    for (const QString& p : {jpg, png, tif, rotated, cut, bmp})
        sent << Sent{p, box.start({p})};
    sent << Sent{"relative", box.start({"rocket.jpg"}, box.photos)};
    QMap<QString, int> status;
    for (const Sent& s : sent)
        status[s.path] = Sandbox::finish(s.process);

    EXPECT_EQ(status[jpg], 0);
    EXPECT_EQ(status["relative"], 0);
    EXPECT_EQ(status[png], 0);
    EXPECT_EQ(status[tif], 0);
    EXPECT_EQ(status[rotated], 0);
    EXPECT_EQ(status[cut], 255);  // the failing status -1, never 0
    EXPECT_EQ(status[bmp], 255);

    EXPECT_EQ(bytesOf(cut), before["cut.jpg"]);
    EXPECT_EQ(bytesOf(bmp), before["scene.bmp"]);
    EXPECT_EQ(bytesOf(box.photo("scene.jpg")), before["scene.jpg"]);
    for (const QString& p : {jpg, png, tif, rotated}) {
        const QString name = QFileInfo(p).fileName();
        EXPECT_NE(bytesOf(p), before[name]) << name.toStdString();
        QImageReader corrected(p), original(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name);
        corrected.setAutoTransform(true);
        original.setAutoTransform(true);
        const QImage a = corrected.read(), b = original.read();
        EXPECT_FALSE(a.isNull()) << name.toStdString();
        EXPECT_EQ(a.size(), b.size()) << name.toStdString();  // same size, upright as before
    }
    EXPECT_EQ(box.leftovers().size(), before.size());  // no temporary file left behind

    // A second session ends at once; a quality outside 0.1 to 1 is refused.
    EXPECT_EQ(Sandbox::finish(box.start({"-p", "Zentro '21", "-q", "0.8"})), LRStatus::SessionAlreadyRunning);
    EXPECT_EQ(Sandbox::finish(box.start({"-p", "Zentro '21", "-q", "90"})), LRStatus::BadQuality);

    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
    const QStringList events = box.eventFiles();
    ASSERT_EQ(events.size(), 1);
    const QByteArray text = bytesOf(events.first());
    EXPECT_TRUE(text.contains("image_opened"));
    EXPECT_TRUE(text.contains("image_saved"));
}

// A camera raw cannot be developed without the raw library, which the export helper does not
// open: the session answers the failing status, writes nothing (not even from the preview a raw's
// first directory may hold) and the sender says why.
TEST(ExportSessionFlow, ACameraRawIsRefusedWithTheReason)
{
    Sandbox box;
    const QString raw = box.photo("shot.dng");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), raw));
    const QByteArray before = bytesOf(raw);
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);

    QProcess* sender = box.start({raw});
    ASSERT_TRUE(sender->waitForFinished(120000));
    const QByteArray said = sender->readAllStandardError();
    EXPECT_EQ(sender->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sender->exitCode(), 255);
    delete sender;
    EXPECT_TRUE(said.contains("LumivantOmnisLR: '" + QFile::encodeName(raw) +
                              "' is a camera raw file: open it in LumivantOmnis or develop it with lmv-develop first\n"))
        << said.constData();
    EXPECT_EQ(bytesOf(raw), before);
    EXPECT_EQ(box.leftovers(), QStringList{"shot.dng"});

    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// The quality is checked before the running session is: with one running, an accepted quality
// ends as a second session (3), a refused one with status 2.
TEST(ExportSessionFlow, QualityFromZeroPointOneToOneInclusive)
{
    Sandbox box;
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    const struct {
        const char* quality;
        int status;
    } cases[] = {{"0.1", 3},  {"1", 3},      {"1.0", 3},    {"0.5", 3}, {"0.0999", 2}, {"0.09", 2},
                 {"1.001", 2}, {"1.1", 2},   {"0", 2},      {"-0.5", 2}, {"90", 2},    {"nan", 2},
                 {"abc", 2},   {"", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(Sandbox::finish(box.start({"-p", "Zentro '21", "-q", c.quality})), c.status) << "-q " << c.quality;
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

TEST(ExportSessionFlow, SendersOfAKilledSessionEndWithNoAnswer)
{
    Sandbox box;
    // A photograph large enough that the session is still busy with it when it is killed.
    const QString large = box.photo("large.jpg");
    ASSERT_TRUE(QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/astronaut.png"))
                    .scaled(4096, 4096, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(large, "JPEG", 90));
    const QString small = box.copyPhoto("rocket.jpg");
    const QByteArray largeBefore = bytesOf(large), smallBefore = bytesOf(small);

    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    QProcess* first = box.start({large});
    QThread::msleep(300);
    QProcess* second = box.start({small});
    QThread::msleep(700);
    session->kill();
    Sandbox::finish(session);

    EXPECT_EQ(Sandbox::finish(first, 20000), LRStatus::NoAnswer);
    EXPECT_EQ(Sandbox::finish(second, 20000), LRStatus::NoAnswer);
    EXPECT_EQ(bytesOf(large), largeBefore);
    EXPECT_EQ(bytesOf(small), smallBefore);
    EXPECT_EQ(box.leftovers().size(), 2);
}

TEST(ExportSessionFlow, AWindowTakesFilesFromLaterProcesses)
{
    Sandbox box;
    const QString a = box.copyPhoto("rocket.jpg");
    const QString b = box.copyPhoto("chelsea.png");
    QProcess* window = box.start({});  // the edit-in window, empty
    QThread::msleep(2000);
    ASSERT_EQ(window->state(), QProcess::Running);
    // The forwarder's list and a single request, relative to the sender's folder: each answered 0.
    EXPECT_EQ(Sandbox::finish(box.start({"rocket.jpg", "chelsea.png"}, box.photos)), 0);
    EXPECT_EQ(Sandbox::finish(box.start({"chelsea.png"}, box.photos)), 0);
    window->terminate();
    EXPECT_EQ(Sandbox::finish(window), 128 + 15);
    EXPECT_EQ(bytesOf(a), bytesOf(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg")));
    Q_UNUSED(b);
}

// A name that is not UTF-8 is corrected under its own bytes; the file whose name is the UTF-8
// reading of those bytes (what a re-encoding would have opened) is left alone.
TEST(ExportSessionFlow, NamesThatAreNotUtf8AreCorrectedByteForByte)
{
    Sandbox box;
    const QByteArray photos = QFile::encodeName(box.photos);
    const QByteArray original = bytesOf(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"));
    const QByteArray latin = photos + "/caf\xe9 \xff.jpg";
    const QByteArray lookalike = photos + "/caf\xef\xbf\xbd \xef\xbf\xbd.jpg";  // U+FFFD for each
    ASSERT_TRUE(writeBytesToPath(latin, original));
    ASSERT_TRUE(writeBytesToPath(lookalike, original));

    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    EXPECT_EQ(box.runBytes({latin}), 0);
    // Relative to the sender's folder, made absolute in bytes too.
    const QByteArray second = photos + "/\xe9t\xe9.jpg";
    ASSERT_TRUE(writeBytesToPath(second, original));
    EXPECT_EQ(box.runBytes({"photos/\xe9t\xe9.jpg"}), 0);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);

    const QByteArray corrected = bytesOfPath(latin);
    EXPECT_NE(corrected, original);
    EXPECT_FALSE(QImage::fromData(corrected).isNull());
    EXPECT_NE(bytesOfPath(second), original);
    EXPECT_EQ(bytesOfPath(lookalike), original);
    EXPECT_EQ(namesIn(photos).size(), 3);  // no temporary file left behind
    removeAllIn(photos);
}

// A window opens files by their text: a name it cannot carry is refused with its own status,
// never opened as the file its text would name.
TEST(ExportSessionFlow, AWindowRefusesANameItCannotCarry)
{
    Sandbox box;
    QProcess* window = box.start({"-l", "/nonexistent-list-file"});  // unreadable list: ends with 1
    EXPECT_EQ(Sandbox::finish(window), 1);
    window = box.start({});  // the edit-in window, empty
    QThread::msleep(2000);
    ASSERT_EQ(window->state(), QProcess::Running);
    const QByteArray photos = QFile::encodeName(box.photos);
    ASSERT_TRUE(writeBytesToPath(photos + "/a\xe9.jpg", "x"));
    ASSERT_TRUE(writeBytesToPath(photos + "/b.jpg", "x"));
    EXPECT_EQ(box.runBytes({photos + "/a\xe9.jpg", photos + "/b.jpg"}), LRStatus::PathNotCarried);
    EXPECT_EQ(box.runBytes({photos + "/b.jpg", photos + "/b.jpg"}), 0);
    window->terminate();
    EXPECT_EQ(Sandbox::finish(window), 128 + 15);
    removeAllIn(photos);
}

// With no session at all, a photograph's sender neither becomes a window nor waits for ever: it
// says nothing listens and ends with 69, the file untouched.
TEST(ExportSessionFlow, ASenderWithoutASessionEndsWith69)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QByteArray before = bytesOf(jpg);
    QProcess* sender = box.start({jpg});
    EXPECT_EQ(Sandbox::finish(sender, 60000), LRStatus::SessionUnreachable);
    EXPECT_EQ(bytesOf(jpg), before);
    // The end of a session that does not run sends nothing and ends with 0.
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    // Neither took the channel: a session started now is the primary.
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    EXPECT_EQ(Sandbox::finish(box.start({jpg})), 0);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// Senders started while the session is still starting are each answered, and the session keeps
// its role. Offsets run from 0.4 s before the session's start (a session slow to reach its
// start-up lock, as on a loaded machine) to 1 s after it.
TEST(ExportSessionFlow, SendersStartedWithTheSessionAreAllAnswered)
{
    Sandbox box;
    const int tries = 12, sendersPerTry = 3;
    std::mt19937 random(20261228);
    std::uniform_int_distribution<int> offset(-400, 1000);
    QList<QString> copies;
    for (int i = 0; i < sendersPerTry; ++i) {
        copies << box.photo(QStringLiteral("sky%1.png").arg(i));
        QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket_sky.png"), copies.last());
    }
    int answered = 0;
    for (int t = 0; t < tries; ++t) {
        QList<int> offsets;
        for (int i = 0; i < sendersPerTry; ++i)
            offsets << offset(random);
        offsets << 0;  // the session
        std::sort(offsets.begin(), offsets.end());
        const int first = offsets.first();
        QElapsedTimer clock;
        clock.start();
        QProcess* session = nullptr;
        QList<QProcess*> senders;
        QList<int> senderOffsets;
        for (int at : offsets) {
            while (clock.elapsed() < at - first)
                QThread::msleep(1);
            if (at == 0 && !session) {
                session = box.start({"-p", "Zentro '21", "-q", "0.9"});
            } else {
                senders << box.start({copies[senders.size()]});
                senderOffsets << at;
            }
        }
        for (int i = 0; i < senders.size(); ++i) {
            const int status = Sandbox::finish(senders[i]);
            EXPECT_EQ(status, 0) << "try " << t << ", sender at " << senderOffsets[i] << " ms";
            answered += status == 0;
        }
        EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
        EXPECT_EQ(Sandbox::finish(session), 0) << "try " << t;
    }
    EXPECT_EQ(answered, tries * sendersPerTry);
}

// The export plug-in starts the next export's session as soon as the last one's `-s` returns:
// by then the old session has closed its channel (its socket in the temporary folder is gone)
// and given up its role, so the new one takes it (never "already running") and answers.
TEST(ExportSessionFlow, ASessionStartedRightAfterTheEndTakesTheRole)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    auto sockets = [&] {
        QStringList found;
        const QString tmp = box.dir.path() + "/tmp";
        for (const QString& name : QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden)) {
            struct stat st;
            if (::lstat(QFile::encodeName(tmp + '/' + name).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                found << name;
        }
        return found;
    };
    QProcess* session = box.startSession();
    for (int cycle = 0; cycle < 8; ++cycle) {
        ASSERT_EQ(session->state(), QProcess::Running) << "cycle " << cycle;
        EXPECT_EQ(Sandbox::finish(box.start({jpg})), 0) << "cycle " << cycle;
        EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0) << "cycle " << cycle;
        EXPECT_EQ(sockets(), QStringList()) << "cycle " << cycle << ": the ended session still listens";
        QProcess* next = box.start({"-p", "Zentro '21", "-q", "0.9"});
        EXPECT_EQ(Sandbox::finish(session), 0) << "cycle " << cycle;
        session = next;
    }
    EXPECT_EQ(Sandbox::finish(box.start({jpg})), 0);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// Past the file-size limit only that photograph fails: the session answers it with a failure,
// leaves the original whole and goes on with the next one.
TEST(ExportSessionFlow, AFileSizeLimitFailsOnlyThatPhotograph)
{
    Sandbox box;
    const QString large = box.photo("large.png");
    ASSERT_TRUE(QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/astronaut.png"))
                    .scaled(2048, 2048, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(large, "PNG"));
    const QString small = box.copyPhoto("chelsea_orient6.jpg");
    const QByteArray largeBefore = bytesOf(large), smallBefore = bytesOf(small);
    ASSERT_GT(largeBefore.size(), 2 * 1024 * 1024);

    QProcess* session = box.startLimited(1024 * 1024, {"-p", "Zentro '21", "-q", "0.9"});
    const QString db = box.dir.path() + "/home/data/Orvalis/Lumivant Omnis LR v3/metrics.db";
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(db) && t.elapsed() < 30000 && session->state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(session->state(), QProcess::Running);
    EXPECT_EQ(Sandbox::finish(box.start({large})), 255);
    EXPECT_EQ(Sandbox::finish(box.start({small})), 0);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);  // not ended by the signal (128 + 25)
    EXPECT_EQ(bytesOf(large), largeBefore);
    EXPECT_NE(bytesOf(small), smallBefore);
    EXPECT_EQ(box.leftovers().size(), 2);
}


// Sends one message to the session as a sender's connection carries it and returns the answer;
// null when the session closed the connection without one.
QByteArray askSession(const Sandbox& box, const QByteArray& message)
{
    const QString tmp = box.dir.path() + "/tmp";
    QString key;
    for (const QString& name : QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden)) {
        struct stat st;
        if (::lstat(QFile::encodeName(tmp + '/' + name).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            key = name;
    }
    if (key.isEmpty())
        return QByteArray();
    QLocalSocket socket;
    socket.connectToServer(tmp + '/' + key);
    if (!socket.waitForConnected(10000))
        return QByteArray();
    socket.write(SingleApplication::handshake(key, 'R', 4711) + SingleApplication::frame(message));
    socket.flush();
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 && socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForReadyRead(100);
        got += socket.readAll();
        if (got.size() >= 4 && got.size() >= 4 + int(qFromBigEndian<quint32>(got.constData())))
            return got.mid(4);
    }
    return QByteArray();
}

// Only the four bytes "quit" end a session: "quit" and one more character is the name of a file,
// answered with its failure while the session goes on. Every request is recorded as opened and
// saved, the failed ones too.
TEST(ExportSessionFlow, QuitAndOneMoreCharacterIsAFileRequest)
{
    Sandbox box;
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    const QByteArray nearQuit[] = {"quitx", "quit ", QByteArray("quit\0", 5), "/quit"};
    for (const QByteArray& message : nearQuit) {
        const QByteArray answer = askSession(box, message);
        EXPECT_FALSE(answer.isEmpty()) << message.constData() << ": no answer";
        EXPECT_NE(answer, "0") << message.constData();
        EXPECT_EQ(session->state(), QProcess::Running) << message.constData();
    }
    EXPECT_TRUE(askSession(box, "quit").isNull());
    EXPECT_EQ(Sandbox::finish(session), 0);
    const QStringList events = box.eventFiles();
    ASSERT_EQ(events.size(), 1);
    const QByteArray text = bytesOf(events.first());
    EXPECT_EQ(text.count("image_opened"), 4) << text.constData();
    EXPECT_EQ(text.count("image_saved"), 4) << text.constData();
}


// A process that held a save's temporary file open in `folder`: killed (what a session killed in its
// save leaves), or still holding it (a save still running), ended when its guard goes.
testsupport::ChildGuard holdTemporary(const QByteArray& path, bool killed)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return testsupport::ChildGuard();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.constData(), O_CREAT | O_RDWR, 0644);
        (void)!::write(fd, "part of a photograph", 20);
        (void)!::write(ready[1], "r", 1);
        ::pause();
        _exit(0);
    }
    testsupport::ChildGuard holder(pid);
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    if (killed)
        holder.end();
    return holder;
}

QStringList saveTemporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.tmp-*")}, QDir::Files | QDir::Hidden);
}

// The temporary file of a save killed midway goes with the next request into its folder, at once;
// a save still running keeps its own. Sessions killed in their saves, many times, leave nothing
// the next session keeps, and two sessions saving into one folder at once both succeed.
TEST(ExportSessionFlow, ASavesLitterGoesWithTheNextRequest)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QByteArray photos = QFile::encodeName(box.photos);
    holdTemporary(photos + "/.rocket.jpg.tmp-Ab12Cd", true);
    testsupport::ChildGuard saving = holdTemporary(photos + "/.other.jpg.tmp-Zz99Yy", false);
    ASSERT_EQ(saveTemporaries(box.photos).size(), 2);
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    EXPECT_EQ(Sandbox::finish(box.start({jpg})), 0);
    EXPECT_EQ(saveTemporaries(box.photos), QStringList{".other.jpg.tmp-Zz99Yy"});
    saving.end();
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);

    // Kills spread over a request's save.
    const QString large = box.photo("large.png");
    ASSERT_TRUE(QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/astronaut.png"))
                    .scaled(1600, 1600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(large, "PNG"));
    std::mt19937 random(1435);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        session = box.startSession();
        ASSERT_EQ(session->state(), QProcess::Running);
        QProcess* sender = box.start({large});
        QThread::msleep(std::uniform_int_distribution<int>(100, 1500)(random));
        ::kill(pid_t(session->processId()), SIGKILL);
        Sandbox::finish(session);
        Sandbox::finish(sender);
        session = box.startSession();
        EXPECT_EQ(Sandbox::finish(box.start({jpg})), 0);
        EXPECT_EQ(saveTemporaries(box.photos), QStringList());
        EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
        EXPECT_EQ(Sandbox::finish(session), 0);
        EXPECT_FALSE(QImage(large).isNull());
    }

    // A second session of another stage saving into the same folder at the same time.
    Sandbox other;
    QStringList mine, theirs;
    for (int i = 0; i < 3; ++i) {
        mine << box.photo(QStringLiteral("m%1.jpg").arg(i));
        theirs << box.photo(QStringLiteral("t%1.jpg").arg(i));
        QFile::copy(jpg, mine.last());
        QFile::copy(jpg, theirs.last());
    }
    QProcess* first = box.startSession();
    QProcess* second = other.startSession();
    QList<QProcess*> senders;
    for (int i = 0; i < 3; ++i)
        senders << box.start({mine[i]}) << other.start({theirs[i]});
    for (QProcess* p : senders)
        EXPECT_EQ(Sandbox::finish(p), 0);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(other.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(first), 0);
    EXPECT_EQ(Sandbox::finish(second), 0);
    EXPECT_EQ(saveTemporaries(box.photos), QStringList());
}


// The session answers a number only: a sender whose photograph was not corrected says why in one
// line with its status, as the camera-raw sentence does for a raw under its own extension.
TEST(ExportSessionFlow, ASenderSaysWhyItsPhotographWasNotCorrected)
{
    Sandbox box;
    const QByteArray jpeg = bytesOf(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        // A TIFF structure the image layer cannot read as a photograph, as a camera raw is.
        {"raw.jpg", bytesOf(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif")).left(4096),
         "is named as a JPEG image but holds a TIFF file (a camera raw file is one)"},
        {"notes.jpg", "some words, not a photograph\n", "holds no image of a kind that is read (JPEG, TIFF, PNG or BMP)"},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), "is a cut-off JPEG: its image data ends early"},
        {"empty.jpg", QByteArray(), "is empty"},
    };
    for (const auto& c : cases) {
        QFile f(box.photo(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess* sender = box.start({box.photo(c.name)});
        ASSERT_TRUE(sender->waitForFinished(120000));
        const QByteArray said = sender->readAllStandardError();
        const int status = sender->exitCode();
        delete sender;
        EXPECT_EQ(status, 255);
        EXPECT_EQ(said, "LumivantOmnisLR: '" + QFile::encodeName(box.photo(c.name)) + "' " + c.says +
                            "; it was not corrected (status 255)\n");
        EXPECT_EQ(bytesOf(box.photo(c.name)), c.bytes);
    }
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

}  // namespace
