// The hidden export session end to end: the staged program as the session and as its senders,
// on temporary copies of the sample photographs, with the cases that must lose nothing.
#include "ExportSession.h"

#include "../../rawlib/testsupport/ChildGuard.h"
#include "../../rawlib/testsupport/VirtualScreen.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "ImageIO.h"
#include "PresetLookup.h"
#include "PresetUsage.h"
#include "SingleApplication.h"

#include "../../shims/imageio/tests/DamagedPhotos.h"
#include "../../standalone/tests/channel/ForeignNames.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include <sys/statvfs.h>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A wait's bound: `running()` is true until the bound has passed, then fails once, naming `what`.
struct Bound {
    std::string what;
    QElapsedTimer clock;
    bool failed = false;
    explicit Bound(std::string waitedFor) : what(std::move(waitedFor)) { clock.start(); }
    bool running()
    {
        if (clock.elapsed() <= WaitLimitMs)
            return true;
        if (!failed)
            ADD_FAILURE() << "waited " << WaitLimitMs / 1000 << " s for " << what;
        failed = true;
        return false;
    }
};

// How closely two pictures of one size follow each other: the correlation of their grey values
// on a coarse grid, so that a correction's change of colour and tone counts for little.
double likeness(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8).scaled(64, 64);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8).scaled(64, 64);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const int n = 64 * 64;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            const double u = x.constScanLine(r)[c], v = y.constScanLine(r)[c];
            sx += u;
            sy += v;
            sxx += u * u;
            syy += v * v;
            sxy += u * v;
        }
    const double cov = sxy / n - (sx / n) * (sy / n);
    const double vx = sxx / n - (sx / n) * (sx / n), vy = syy / n - (sy / n) * (sy / n);
    return vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0.0;
}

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
                p->waitForFinished(WaitLimitMs);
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
        env.remove("XDG_RUNTIME_DIR");  // the channel then lives in a private folder in the cache folder
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    // The folder of the channel's socket and lock.
    QString channel() const { return dir.path() + "/home/cache/" + SingleApplication::privateFolderName(); }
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
        if (!p->waitForStarted(WaitLimitMs))
            ADD_FAILURE() << "waited " << WaitLimitMs / 1000 << " s for '" << commandOf(p).toStdString() << "' to start";
        return p;
    }
    // Starts the session and returns once it has its start-up lock (a later process waits
    // for it, so it cannot take the session's role), or has ended.
    QProcess* startSession(const QStringList& extra = {})
    {
        QProcess* session = start(QStringList{"-p", "Zentro '21", "-q", "0.9"} + extra);
        const QString db = dir.path() + "/home/data/Orvalis/Lumivant Omnis LR v3/metrics.db";
        Bound bound("the session to start its usage store");
        while (!QFile::exists(db) && session->state() == QProcess::Running && bound.running())
            session->waitForFinished(20);
        return session;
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
        if (!p->waitForStarted(WaitLimitMs))
            ADD_FAILURE() << "waited " << WaitLimitMs / 1000 << " s for '" << commandOf(p).toStdString() << "' to start";
        return p;
    }
    // Runs the program on arguments given as bytes, which QProcess would re-encode; its exit status.
    int runBytes(const QList<QByteArray>& args)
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
        int status = 0;
        Bound bound("'" + exe.toStdString() + "' on arguments given as bytes to end");
        pid_t got = 0;
        while ((got = ::waitpid(child, &status, WNOHANG)) == 0 && bound.running())
            QThread::msleep(5);
        if (got != child) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -3000;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
    }
};

// Waits until a socket is in `folder` (a process listens there); false once the process ended.
bool listensIn(const QString& folder, QProcess* process)
{
    Bound bound("'" + commandOf(process).toStdString() + "' to listen");
    while (process->state() == QProcess::Running && bound.running()) {
        for (const QString& name : QDir(folder).entryList(QDir::System | QDir::Hidden)) {
            struct stat st;
            if (::lstat(QFile::encodeName(folder + '/' + name).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                return true;
        }
        process->waitForFinished(20);
    }
    return false;
}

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
        EXPECT_GT(likeness(a, b), likeness(a, b.mirrored(true, false)) + 0.1) << name.toStdString() << " not mirrored";
        EXPECT_GT(likeness(a, b), likeness(a, b.mirrored(false, true)) + 0.1) << name.toStdString() << " not flipped";
        // Corrected as stored: the pixels keep their layout and the file its orientation tag.
        QImageReader storedCorrected(p), storedOriginal(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name);
        EXPECT_EQ(storedCorrected.size(), storedOriginal.size()) << name.toStdString();
        EXPECT_EQ(storedCorrected.transformation(), storedOriginal.transformation()) << name.toStdString();
    }
    EXPECT_EQ(box.leftovers().size(), before.size());  // no temporary file left behind

    // A second session ends at once; a quality outside 0.1 to 1 is refused.
    EXPECT_EQ(Sandbox::finish(box.start({"-p", "Zentro '21", "-q", "0.8"})), LRStatus::SessionAlreadyRunning);
    EXPECT_EQ(Sandbox::finish(box.start({"-p", "Zentro '21", "-q", "90"})), LRStatus::BadQuality);

    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
    const QStringList events = box.eventFiles();
    ASSERT_EQ(events.size(), 1);
    // Each corrected photograph is counted once as opened and once as saved, the save with the
    // session's preset and no crop (the session never crops).
    const std::string preset = getEventStringForParams(getPresetWithName(QStringLiteral("Zentro '21")), false);
    int opened = 0, saved = 0;
    for (const QJsonValue& e : QJsonDocument::fromJson(bytesOf(events.first())).object().value("Events").toArray()) {
        if (e["category"].toString() == "import" && e["name"].toString() == "image_opened") {
            ++opened;
            EXPECT_EQ(e["value"].toDouble(), 1.0);
        } else if (e["category"].toString() == "export" && e["name"].toString() == "image_saved") {
            ++saved;
            EXPECT_EQ(e["text"].toString().toStdString(), preset);
        }
    }
    EXPECT_GT(saved, 0);
    EXPECT_EQ(opened, saved);
}

// Without a private folder for its channel and lock (the cache folder is a file), a sender
// and a session alike end at once with their own status and say why; the photograph is not touched.
TEST(ExportSessionFlow, NoPrivateFolderForTheChannelEndsWithItsOwnStatus)
{
    Sandbox box;
    const QString photo = box.copyPhoto("chelsea.png");
    const QByteArray before = bytesOf(photo);
    const QString missing = box.dir.path() + "/cache-is-a-file";
    {
        QFile file(missing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    box.env.insert("XDG_CACHE_HOME", missing);
    for (const QStringList& args : {QStringList{photo}, QStringList{"-p", "Zentro '21", "-q", "0.9"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess* p = box.start(args);
        ASSERT_TRUE(endsInTime(p));
        const QByteArray said = p->readAllStandardError();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        // 255 stands for a photograph the session could not correct: the sender reaches no
        // session (69), the session cannot start (1).
        EXPECT_EQ(p->exitCode(), args.size() == 1 ? LRStatus::SessionUnreachable : LRStatus::BadCommandLine);
        EXPECT_TRUE(said.contains("the cache folder '" + QFile::encodeName(missing) + "' cannot be made"))
            << said.constData();
        delete p;
    }
    EXPECT_EQ(bytesOf(photo), before);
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
    ASSERT_TRUE(endsInTime(sender));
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

// A quality no session could take is refused whatever else the command line holds: with every
// combination of the other options (a preset, the end of the session, a list file) and none, one
// or two photographs, status 2 and one line, at once, and the photographs stay as they were.
TEST(ExportSessionFlow, AQualityOutOfRangeIsRefusedWhateverElseIsGiven)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg"), png = box.copyPhoto("chelsea.png");
    const QByteArray jpgBefore = bytesOf(jpg), pngBefore = bytesOf(png);
    const QList<QStringList> others = {{"-p", "Zentro '21"}, {"-s"}, {"-l", box.dir.path() + "/list.txt"}};
    const QList<QStringList> photographs = {{}, {jpg}, {jpg, png}};
    for (int subset = 0; subset < (1 << others.size()); ++subset)
        for (const QStringList& photos : photographs)
            for (const char* quality : {"2", "0", "abc"}) {
                QStringList args{"-q", quality};
                for (int i = 0; i < others.size(); ++i)
                    if (subset & (1 << i))
                        args += others[i];
                args += photos;
                SCOPED_TRACE(args.join(' ').toStdString());
                QProcess* p = box.start(args);
                ASSERT_TRUE(endsInTime(p));
                EXPECT_EQ(p->readAllStandardError(),
                          QByteArray("LumivantOmnisLR: the JPEG quality (-q) must be a number from 0.1 to 1\n"));
                EXPECT_EQ(p->exitCode(), LRStatus::BadQuality);
                delete p;
            }
    EXPECT_EQ(bytesOf(jpg), jpgBefore);
    EXPECT_EQ(bytesOf(png), pngBefore);
    EXPECT_TRUE(box.eventFiles().isEmpty());
}

// A photograph its file system marks as not to be replaced (immutable, append-only) is left as it
// is; the sender gives the system's reason.
TEST(ExportSessionFlow, APhotographMarkedNotToBeReplacedIsNamedWithTheSystemsReason)
{
    Sandbox box;
    const struct {
        int flag;
        const char* said;
    } marks[] = {{FS_IMMUTABLE_FL, "immutable"}, {FS_APPEND_FL, "append-only"}};
    // Marked while the test runs, unmarked on every way out (the folder could not go otherwise).
    struct Marked {
        QByteArray path;
        int flag;
        bool set(int with)
        {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                              ::ioctl(fd, FS_IOC_SETFLAGS, &(flags = (flags & ~flag) | with)) == 0;
            if (fd >= 0)
                ::close(fd);
            return done;
        }
        ~Marked() { set(0); }
    };
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    for (const auto& m : marks) {
        SCOPED_TRACE(m.said);
        const QString photo = box.photo(QStringLiteral("%1.jpg").arg(QLatin1String(m.said)));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), photo));
        const QByteArray before = bytesOf(photo);
        Marked marked{QFile::encodeName(photo), m.flag};
        if (!marked.set(m.flag))
            GTEST_SKIP() << "the file system, or this user, cannot mark a file " << m.said << ": "
                         << std::strerror(errno);
        QProcess* sender = box.start({photo});
        ASSERT_TRUE(endsInTime(sender));
        EXPECT_EQ(sender->exitCode(), 255);
        EXPECT_EQ(sender->readAllStandardError().toStdString(),
                  ("LumivantOmnisLR: '" + QFile::encodeName(photo) + "' could not be written: it is marked " + m.said +
                   " (" + QByteArray(std::strerror(EPERM)) + "); it was not corrected (status 255)\n")
                      .toStdString());
        delete sender;
        EXPECT_EQ(bytesOf(photo), before);
    }
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// Waits for `marker`; false at once if `process` ended.
bool waitForMarker(const QString& marker, QProcess* process)
{
    Bound bound("the marker '" + marker.toStdString() + "'");
    while (!QFile::exists(marker) && process->state() == QProcess::Running && bound.running())
        process->waitForFinished(20);
    return QFile::exists(marker);
}

// The session is killed inside the save of the first photograph (held by the preload just
// before the rename over it), with the second photograph's request sent and waiting.
TEST(ExportSessionFlow, SendersOfAKilledSessionEndWithNoAnswer)
{
    Sandbox box;
    const QString first = box.photo("first.jpg");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), first));
    const QString small = box.copyPhoto("rocket.jpg");
    const QByteArray firstBefore = bytesOf(first), smallBefore = bytesOf(small);
    const QString held = box.dir.filePath("save-held"), sent = box.dir.filePath("second-sent");

    box.env.insert("LD_PRELOAD", LMV_LR_HOLD_SAVE);
    box.env.insert("LMV_TEST_HOLD_RENAME_INTO", box.photos);
    box.env.insert("LMV_TEST_HOLD_MARKER", held);
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    box.env.remove("LMV_TEST_HOLD_RENAME_INTO");
    box.env.remove("LMV_TEST_HOLD_MARKER");
    QProcess* firstSender = box.start({first});
    ASSERT_TRUE(waitForMarker(held, session)) << "the session never reached the save's rename";
    box.env.insert("LMV_TEST_SENT_NEEDLE", small);
    box.env.insert("LMV_TEST_SENT_MARKER", sent);
    QProcess* second = box.start({small});
    ASSERT_TRUE(waitForMarker(sent, second)) << "the second request was never sent";
    box.env.remove("LD_PRELOAD");
    box.env.remove("LMV_TEST_SENT_NEEDLE");
    box.env.remove("LMV_TEST_SENT_MARKER");
    ASSERT_EQ(session->state(), QProcess::Running);
    session->kill();
    Sandbox::finish(session);

    // Each sender says in one line that nobody answered.
    for (QProcess* sender : {firstSender, second}) {
        ASSERT_TRUE(endsInTime(sender));
        EXPECT_EQ(sender->readAllStandardError(), "LumivantOmnisLR: the export session ended without answering\n");
        EXPECT_EQ(sender->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sender->exitCode(), LRStatus::NoAnswer);
    }
    EXPECT_EQ(bytesOf(first), firstBefore);
    EXPECT_EQ(bytesOf(small), smallBefore);
    // The killed save's temporary file stays beside its photograph, and nothing else.
    QStringList left = box.leftovers();
    EXPECT_EQ(left.size(), 3) << left.join(' ').toStdString();
    left.removeAll("first.jpg");
    left.removeAll("rocket.jpg");
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().startsWith(".first.jpg.tmp-")) << left.first().toStdString();

    // The killed session's role is taken by the next one, which answers and clears that litter.
    session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running) << "the next session did not take the role";
    EXPECT_EQ(Sandbox::finish(box.start({small})), 0);
    EXPECT_NE(bytesOf(small), smallBefore);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
    EXPECT_EQ(box.leftovers().join(' ').toStdString(), "first.jpg rocket.jpg");
}

TEST(ExportSessionFlow, AWindowTakesFilesFromLaterProcesses)
{
    Sandbox box;
    const QString a = box.copyPhoto("rocket.jpg");
    const QString b = box.copyPhoto("chelsea.png");
    QProcess* window = box.start({});  // the edit-in window, empty
    ASSERT_TRUE(listensIn(box.channel(), window)) << "the window ended before it listened";
    // The forwarder's list and a single request, relative to the sender's folder: the list is
    // opened as asked (0); the request's photograph is open there, not corrected, and its sender
    // says so (a photograph answered 0 is a photograph corrected).
    EXPECT_EQ(Sandbox::finish(box.start({"rocket.jpg", "chelsea.png"}, box.photos)), 0);
    QProcess* sender = box.start({"chelsea.png"}, box.photos);
    ASSERT_TRUE(endsInTime(sender));
    EXPECT_EQ(sender->readAllStandardError(),
              "LumivantOmnisLR: 'chelsea.png' went to the export helper's window, which corrects it only at its Save; "
              "it was not corrected (status 1)\n");
    EXPECT_EQ(Sandbox::finish(sender), LRStatus::WriteFailed);
    window->terminate();
    EXPECT_EQ(Sandbox::finish(window), 128 + 15);
    EXPECT_EQ(bytesOf(a), bytesOf(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg")));
    Q_UNUSED(b);
}

// A list file whose preset name matches no preset opens its window with the first built-in one,
// and the helper says so, naming the list file, the name and the preset used; a name that
// matches is used without a word.
TEST(ExportSessionFlow, AListFilesUnknownPresetIsNamedWithThePresetUsedInstead)
{
    const struct {
        const char* preset;
        bool said;
    } cases[] = {{"No Such Look", true}, {"Zentro '21", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        Sandbox box;
        const QString photo = box.copyPhoto("rocket.jpg");
        const QString list = box.dir.path() + "/list.txt";
        {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("export\n" + QByteArray(c.preset) + "\n-\n93\n" + QFile::encodeName(photo) + "\n");
        }
        QProcess* window = box.start({"-l", list});
        ASSERT_TRUE(listensIn(box.channel(), window)) << "the window ended before it listened";
        // Answered from the window's event loop, which runs only after the list's preset was found.
        Sandbox::finish(box.start({"x.jpg", "y.jpg"}, box.photos));
        window->terminate();
        ASSERT_TRUE(endsInTime(window));
        const QByteArray said = window->readAllStandardError();
        EXPECT_EQ(Sandbox::finish(window), 128 + 15);
        const QByteArray line = "LumivantOmnisLR: the list file '" + QFile::encodeName(list) + "' names the preset '" +
                                c.preset + "', which is none of the presets; the window starts with \"Zentro '21\" instead\n";
        EXPECT_EQ(said.contains(line), c.said) << said.constData();
        EXPECT_EQ(said.contains("none of the presets"), c.said) << said.constData();
    }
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
    ASSERT_TRUE(listensIn(box.channel(), window)) << "the window ended before it listened";
    const QByteArray photos = QFile::encodeName(box.photos);
    ASSERT_TRUE(writeBytesToPath(photos + "/a\xe9.jpg", "x"));
    ASSERT_TRUE(writeBytesToPath(photos + "/b.jpg", "x"));
    EXPECT_EQ(box.runBytes({photos + "/a\xe9.jpg", photos + "/b.jpg"}), LRStatus::PathNotCarried);
    EXPECT_EQ(box.runBytes({photos + "/b.jpg", photos + "/b.jpg"}), 0);
    window->terminate();
    EXPECT_EQ(Sandbox::finish(window), 128 + 15);
    removeAllIn(photos);
}

// The helper's window opens JPEG, TIFF, BMP and PNG files and no other type, camera raws
// included: the others are refused with the message that names the helper's types, and a window
// left with no file to open ends with 1 without showing.
TEST(ExportSessionFlow, AWindowOpensOnlyTheHelpersFileTypes)
{
    Sandbox box;
    const QString log = box.dir.path() + "/messages.txt";
    box.env.insert("LD_PRELOAD", LMV_LR_MESSAGE_BOX_LOG);
    box.env.insert("LMV_TEST_MESSAGE_LOG", log);
    const QString bmp = box.photo("scan.bmp"), gif = box.photo("clip.gif"), raw = box.photo("shot.cr2");
    ASSERT_TRUE(QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/camera.png")).save(bmp, "BMP"));
    ASSERT_TRUE(writeBytesToPath(QFile::encodeName(gif), "GIF89a"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), raw));
    const QByteArray types = "Supported files formats are: JPEG TIF BMP PNG\n";

    // Not one of them opens: the window says so and the program ends.
    QProcess* window = box.start({gif, raw});
    EXPECT_EQ(Sandbox::finish(window), 1);
    EXPECT_EQ(bytesOf(log), "Files are in unsupported format, the application will close\n" + types);

    // The BMP opens; the window refuses the GIF and stays.
    ASSERT_TRUE(QFile::remove(log));
    window = box.start({bmp, gif});
    Bound bound("the window to say what it refused");
    while (bytesOf(log).isEmpty() && window->state() == QProcess::Running && bound.running())
        window->waitForFinished(50);
    EXPECT_EQ(bytesOf(log), "One or more files are in unsupported format\n" + types);
    EXPECT_EQ(window->state(), QProcess::Running);
    window->terminate();
    EXPECT_EQ(Sandbox::finish(window), 128 + 15);
}

// A photograph's process waits for a session that may still be starting: one started once the
// process is looking gets the photograph. With none at all, by the end of the wait the process
// opens the edit-in window on the photograph, which answers later photographs, refuses a session
// meanwhile and changes no file; closed, it gives the role back. The wait's bound is set for each
// process: one that never runs out, and one that ends at the first look.
TEST(ExportSessionFlow, ALonePhotographOpensTheEditInWindowAfterTheWait)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QString png = box.copyPhoto("chelsea.png");
    const QByteArray before = bytesOf(jpg), pngBefore = bytesOf(png);
    auto listening = [&] {
        const QString tmp = box.channel();
        for (const QString& name : QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden)) {
            struct stat st;
            if (::lstat(QFile::encodeName(tmp + '/' + name).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                return true;
        }
        return false;
    };
    // The end of a session that does not run sends nothing and ends with 0.
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);

    box.env.insert("LMV_TEST_SESSION_WAIT_MS", "3600000");
    QProcess* early = box.start({jpg});
    box.env.remove("LMV_TEST_SESSION_WAIT_MS");
    // Its look has begun once it holds the start-up lock.
    const QString lockPath = box.channel() + "/LumivantLightRoomPlugin.lock";
    Bound lockBound("the early sender to hold the start-up lock");
    for (qint64 holder = 0; holder != early->processId() && early->state() == QProcess::Running && lockBound.running();) {
        QString host, application;
        if (!QLockFile(lockPath).getLockInfo(&holder, &host, &application))
            holder = 0;
        early->waitForFinished(1);
    }
    QProcess* session = box.startSession();
    EXPECT_EQ(Sandbox::finish(early), 0);
    EXPECT_NE(bytesOf(jpg), before);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
    ASSERT_TRUE(QFile::remove(jpg));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), jpg));

    box.env.insert("LMV_TEST_SESSION_WAIT_MS", "0");
    QProcess* lone = box.start({jpg});
    box.env.remove("LMV_TEST_SESSION_WAIT_MS");
    Bound bound("the lone photograph's window to listen");
    while (!listening() && lone->state() == QProcess::Running && bound.running())
        lone->waitForFinished(50);
    ASSERT_EQ(lone->state(), QProcess::Running);
    ASSERT_TRUE(listening());
    // Answered by the window, not corrected: never 0.
    EXPECT_EQ(Sandbox::finish(box.start({png})), LRStatus::WriteFailed);
    EXPECT_EQ(Sandbox::finish(box.start({"-p", "Zentro '21", "-q", "0.9"})), LRStatus::SessionAlreadyRunning);
    EXPECT_EQ(lone->state(), QProcess::Running);
    EXPECT_EQ(bytesOf(jpg), before);
    EXPECT_EQ(bytesOf(png), pngBefore);
    lone->terminate();
    EXPECT_EQ(Sandbox::finish(lone), 128 + 15);
    EXPECT_FALSE(listening());

    session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    EXPECT_EQ(Sandbox::finish(box.start({jpg})), 0);
    EXPECT_NE(bytesOf(jpg), before);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// The photograph whose sender found no session and opened the edit-in window is corrected only by
// the window's Save: the window closed without Save (here as soon as it shows) leaves it as it
// was, and its sender ends with 1 and says so, never with the 0 of a corrected photograph.
TEST(ExportSessionFlow, APhotographWhoseWindowClosesWithoutSaveIsNotAnsweredAsCorrected)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QByteArray before = bytesOf(jpg);
    box.env.insert("LMV_TEST_SESSION_WAIT_MS", "0");
    box.env.insert("LD_PRELOAD", LMV_LR_MESSAGE_BOX_LOG);
    box.env.insert("LMV_TEST_MESSAGE_LOG", box.dir.path() + "/messages.txt");
    box.env.insert("LMV_TEST_CLOSE_WINDOW", "1");
    QProcess* lone = box.start({jpg});
    ASSERT_TRUE(endsInTime(lone));
    const QByteArray said = lone->readAllStandardError();
    EXPECT_EQ(Sandbox::finish(lone), LRStatus::WriteFailed) << said.constData();
    EXPECT_TRUE(said.endsWith("LumivantOmnisLR: '" + QFile::encodeName(jpg) +
                              "' was not corrected: the window it opened in closed without Save\n"))
        << said.constData();
    EXPECT_EQ(bytesOf(jpg), before);
}

// Senders started while the session is still starting are each answered, and the session keeps
// its role. Offsets run from 0.4 s before the session's start (a session slow to reach its
// start-up lock, as on a loaded machine) to 1 s after it; the offsets only vary the order, as a
// sender looks for the session until one listens, however long its start takes.
TEST(ExportSessionFlow, SendersStartedWithTheSessionAreAllAnswered)
{
    Sandbox box;
    box.env.insert("LMV_TEST_SESSION_WAIT_MS", "3600000");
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
        const QString tmp = box.channel();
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
    Bound bound("the session to start its usage store");
    while (!QFile::exists(db) && session->state() == QProcess::Running && bound.running())
        session->waitForFinished(20);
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
    const QString tmp = box.channel();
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
    if (!socket.waitForConnected(WaitLimitMs)) {
        ADD_FAILURE() << "waited " << WaitLimitMs / 1000 << " s to connect to the session";
        return QByteArray();
    }
    socket.write(SingleApplication::handshake(key, 'R', 4711) + SingleApplication::frame(message));
    socket.flush();
    QByteArray got;
    Bound bound("the session's answer to a message");
    while (socket.state() == QLocalSocket::ConnectedState && bound.running()) {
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

// A request with a zero byte anywhere in it, the first byte included, is answered with its own
// status and opens nothing: the photograph its bytes name around the zero stays as it was.
TEST(ExportSessionFlow, ARequestWithAZeroByteAnywhereIsRefusedAndTouchesNothing)
{
    Sandbox box;
    const QByteArray photo = QFile::encodeName(box.copyPhoto("rocket.jpg"));
    const QByteArray original = bytesOfPath(photo);
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    const QByteArray zero(1, '\0');
    const QByteArray requests[] = {zero + photo, photo + zero, photo.left(1) + zero + photo.mid(1),
                                   photo + zero + photo};
    for (const QByteArray& message : requests) {
        EXPECT_EQ(askSession(box, message), QByteArray::number(LRStatus::PathNotCarried))
            << message.toHex().constData();
        EXPECT_EQ(session->state(), QProcess::Running);
    }
    EXPECT_TRUE(askSession(box, "quit").isNull());
    EXPECT_EQ(Sandbox::finish(session), 0);
    EXPECT_EQ(bytesOfPath(photo), original);
}


// A process that held a save's temporary file open in `folder`: killed (what a session killed in its
// save leaves), or still holding it (a save still running), ended when its guard goes.
testsupport::ChildGuard holdTemporary(const QByteArray& path, bool killed)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return testsupport::ChildGuard();
    const pid_t test = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        testsupport::endWithTheTest(test);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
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
        // A sender that had not yet reached the session looks for one and then opens its window,
        // which runs on: its end is not what this looks at.
        sender->kill();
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
// A 4 x 4 JPEG of `components` samples a pixel in `space`, in memory.
QByteArray smallJpeg(int components, J_COLOR_SPACE space)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = 4;
    c.image_height = 4;
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    unsigned char row[16] = {10, 200, 30, 0, 10, 200, 30, 0, 10, 200, 30, 0, 10, 200, 30, 0};
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), int(size));
    free(buffer);
    return bytes;
}

TEST(ExportSessionFlow, ASenderSaysWhyItsPhotographWasNotCorrected)
{
    Sandbox box;
    const QByteArray jpeg = bytesOf(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;  // after the name and a space
        const char* saysRight = nullptr;  // what follows the name right after it, when not `says`
        const char* shown = nullptr;  // the name as the line shows it, when not as it is
    } cases[] = {
        // A name holding a newline keeps the line one line.
        {"new\nline.jpg", "some words\n", "holds no image of a kind that is read (JPEG, TIFF, PNG or BMP)", nullptr,
         "new\\x0aline.jpg"},
        // A TIFF structure the image layer cannot read as a photograph, as a camera raw is.
        {"raw.jpg", bytesOf(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif")).left(4096),
         "is named as a JPEG image but holds a TIFF file (a camera raw file is one)"},
        {"notes.jpg", "some words, not a photograph\n", "holds no image of a kind that is read (JPEG, TIFF, PNG or BMP)"},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), "is a cut-off JPEG: its image data ends early"},
        {"empty.jpg", QByteArray(), "is empty"},
        // Cut in half with its end marker put back: the reader's own reason.
        {"half.jpg", jpeg.left(jpeg.size() / 2) + QByteArray("\xff\xd9", 2),
         "is a damaged JPEG file: its image data end before the picture does (the header gives 640 x 427 pixels)"},
        // What the session does not correct, in its own words (a greyscale one was "could not be
        // read or written", a CMYK one named twice).
        {"grey.jpg", smallJpeg(1, JCS_GRAYSCALE), "is a greyscale JPEG file: greyscale and CMYK JPEG files are not supported"},
        {"cmyk.jpg", smallJpeg(4, JCS_CMYK), "", ": CMYK JPEG files are not supported"},
        // Its JPEG would go over the file of that name beside it (notes.jpg, above).
        {"notes.txt", jpeg, nullptr, nullptr},
        {"gone.jpg", QByteArray(), "does not exist"},
        {"album.jpg", QByteArray(), "is a folder, not a photograph"},
    };
    for (const auto& c : cases) {
        if (!std::strcmp(c.name, "gone.jpg"))
            continue;
        if (!std::strcmp(c.name, "album.jpg")) {
            ASSERT_TRUE(QDir().mkpath(box.photo(c.name)));
            continue;
        }
        QFile f(box.photo(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    // The loader's account of what each sender loads: the reason is said without the full program
    // (its library, the toolkit and every plug-in).
    const QString loads = box.dir.path() + "/loads";
    const QProcessEnvironment plain = box.env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(loads).removeRecursively();
        QDir().mkpath(loads);
        box.env.insert("LD_DEBUG", "files");
        box.env.insert("LD_DEBUG_OUTPUT", loads + "/ld");
        QProcess* sender = box.start({box.photo(c.name)});
        box.env = plain;
        ASSERT_TRUE(endsInTime(sender));
        const QByteArray said = sender->readAllStandardError();
        const int status = sender->exitCode();
        delete sender;
        EXPECT_EQ(status, 255);
        QByteArray loaded;
        for (const QString& name : QDir(loads).entryList(QDir::Files))
            loaded += bytesOf(loads + '/' + name);
        EXPECT_TRUE(loaded.contains("LumivantOmnisLR-explain.so")) << "the loader kept no account of the reason's library";
        EXPECT_FALSE(loaded.contains("LumivantOmnisLR-roles.so")) << "said through the full program";
        const QByteArray says = c.says ? QByteArray(c.says)
                                       : "would be written as '" + QFile::encodeName(box.photo("notes.jpg")) +
                                             "', which is another file";
        EXPECT_EQ(said, "LumivantOmnisLR: '" + QFile::encodeName(box.photo(c.shown ? c.shown : c.name)) + "'" +
                            (c.saysRight ? QByteArray(c.saysRight) : " " + says) +
                            "; it was not corrected (status 255)\n");
        if (QFileInfo(box.photo(c.name)).isFile()) {
            EXPECT_EQ(bytesOf(box.photo(c.name)), c.bytes);
        }
    }
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// A memory file system mounted on a folder for one test, where one can be mounted; unmounted at
// the test's end.
struct MemoryDisk {
    QString at;
    bool mounted;
    MemoryDisk(const QString& folder, const char* size)
        : at(folder),
          mounted(std::system(("mount -t tmpfs -o size=" + QByteArray(size) + " tmpfs '" + QFile::encodeName(folder) +
                               "' 2>/dev/null")
                                  .constData()) == 0)
    {
    }
    ~MemoryDisk()
    {
        if (mounted)
            std::system(("umount '" + QFile::encodeName(at) + "'").constData());
    }
};

// A photograph on a disk without room for its corrected picture (a memory file system, where one
// can be mounted): the sender says the disk is full, and the photograph is left as it was.
TEST(ExportSessionFlow, ASenderSaysTheDiskIsFull)
{
    Sandbox box;
    const QString mnt = box.dir.path() + "/full";
    ASSERT_TRUE(QDir().mkpath(mnt));
    const MemoryDisk disk(mnt, "1m");
    if (!disk.mounted)
        GTEST_SKIP() << "no memory file system can be mounted here";
    QString photo = mnt + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), photo));
    // A PNG's corrected picture is about as large as the photograph.
    const QString png = mnt + "/coffee.png";
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"), png));
    const QByteArray pngBefore = bytesOf(png);
    QByteArray before = bytesOf(photo);
    // Room for a small part of the corrected picture only.
    std::system(("dd if=/dev/zero of='" + QFile::encodeName(mnt) + "/filler' bs=4k 2>/dev/null; truncate -s -24k '" +
                 QFile::encodeName(mnt) + "/filler'")
                    .constData());
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    // Room for a small part of it; then, for a PNG, room for more than half its size (300 KB of
    // 456 KB) but not for the whole: the sender needs twice the size, and says the disk is full.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            ASSERT_EQ(std::system(("truncate -s -276k '" + QFile::encodeName(mnt) + "/filler'").constData()), 0);
            photo = png;
            before = pngBefore;
        }
        QProcess* sender = box.start({photo});
        ASSERT_TRUE(endsInTime(sender));
        const QByteArray said = sender->readAllStandardError();
        EXPECT_EQ(sender->exitCode(), 255);
        delete sender;
        EXPECT_TRUE(said.startsWith("LumivantOmnisLR: '" + QFile::encodeName(photo) +
                                    "' could not be written: the disk is full ("))
            << said.constData();
        // The room the disk has, in KB as the system counts it: nothing was written since.
        struct statvfs disk;
        ASSERT_EQ(::statvfs(QFile::encodeName(mnt).constData(), &disk), 0);
        EXPECT_TRUE(said.contains("the disk is full (" +
                                  QByteArray::number(quint64(disk.f_bavail) * disk.f_frsize / 1024) + " KB free)"))
            << said.constData();
        EXPECT_EQ(said.count('\n'), 1) << said.constData();
        EXPECT_EQ(bytesOf(photo), before);
    }
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
    EXPECT_EQ(QDir(mnt).entryList(QDir::Files | QDir::Hidden), (QStringList{"coffee.png", "filler", "rocket.jpg"}));
}

// The sender blames a full disk only when the disk has less than twice the photograph's size
// free: with exactly twice free (a coarse JPEG, whose finer corrected picture still does not fit)
// it gives no such reason, with one page less it does. The photograph is left as it was.
TEST(ExportSessionFlow, ASenderBlamesTheDiskOnlyBelowTwiceThePhotographsSize)
{
    Sandbox box;
    const QString mnt = box.dir.path() + "/edge";
    ASSERT_TRUE(QDir().mkpath(mnt));
    const MemoryDisk disk(mnt, "2m");
    if (!disk.mounted)
        GTEST_SKIP() << "no memory file system can be mounted here";
    const QByteArray m = QFile::encodeName(mnt);
    const QByteArray photo = m + "/coarse.jpg";
    std::string error;
    lmv::imageio::Image image;
    lmv::imageio::SourceInfo info;
    ASSERT_TRUE(lmv::imageio::readImage(LMV_TESTDATA_DIR "/photos/rocket.jpg", image, info, error)) << error;
    lmv::imageio::WriteOptions coarse;
    coarse.jpegQuality = 5;
    ASSERT_TRUE(lmv::imageio::writeImage(photo.toStdString(), image, lmv::imageio::FileType::Jpeg, coarse, error)) << error;
    // Padded with a comment to whole half pages, so that twice its size is a number of free pages.
    QByteArray bytes = bytesOfPath(photo);
    int pad = (2048 - bytes.size() % 2048) % 2048;
    if (pad < 4)
        pad += 2048;
    QByteArray comment("\xff\xfe", 2);
    comment.append(char((pad - 2) >> 8)).append(char((pad - 2) & 0xff)).append(QByteArray(pad - 4, ' '));
    bytes.insert(2, comment);
    ASSERT_TRUE(writeBytesToPath(photo, bytes));
    const qint64 twice = 2 * qint64(bytes.size());
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    const struct {
        qint64 free;
        bool blamesTheDisk;
    } cases[] = {{twice, false}, {twice - 4096, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        ::unlink((m + "/filler").constData());
        std::system(("dd if=/dev/zero of='" + m + "/filler' bs=4k 2>/dev/null; truncate -s -" +
                     QByteArray::number(c.free) + " '" + m + "/filler'")
                        .constData());
        struct statvfs disk;
        ASSERT_EQ(::statvfs(m.constData(), &disk), 0);
        ASSERT_EQ(qint64(disk.f_bavail) * qint64(disk.f_frsize), c.free);
        QProcess* sender = box.start({QFile::decodeName(photo)});
        ASSERT_TRUE(endsInTime(sender));
        const QByteArray said = sender->readAllStandardError();
        EXPECT_EQ(sender->exitCode(), 255) << said.constData();
        delete sender;
        EXPECT_TRUE(said.startsWith("LumivantOmnisLR: '" + photo + "' could not be ")) << said.constData();
        EXPECT_EQ(said.contains("the disk is full"), c.blamesTheDisk) << said.constData();
        EXPECT_EQ(bytesOfPath(photo), bytes);
    }
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// A photograph in the root folder of a full disk: the sender looks at the disk of "/" itself and
// blames it. The session and its senders run in a private mount namespace whose root is a small
// memory file system (the system's folders bound into it), so nothing of it reaches this process.
TEST(ExportSessionFlow, ASenderSaysTheDiskIsFullForAPhotographInTheRootFolder)
{
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "no private mount namespace can be made here";
    Sandbox box;
    const QString root = box.dir.path() + "/root", out = box.dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QDir().mkpath(out));
    // The system's own folders bound read-only where it allows; the namespace ends with its last process.
    const QString script = QStringLiteral(
        "set -u; R=\"$1\"; OUT=\"$2\"; PROGRAM=\"$3\"; PHOTO=\"$4\"; DB=\"$5\"\n"
        "mount -t tmpfs -o size=1m tmpfs \"$R\" || exit 90\n"
        "for e in /*; do\n"
        "  d=${e#/}\n"
        "  if [ -L \"$e\" ]; then cp -P \"$e\" \"$R/$d\"; continue; fi\n"
        "  [ -d \"$e\" ] || continue\n"
        "  mkdir \"$R/$d\" && mount --rbind \"$e\" \"$R/$d\" || exit 91\n"
        "  case $d in usr|etc) mount -o remount,bind,ro \"$R/$d\" 2>/dev/null;; esac\n"
        "done\n"
        "cp \"$PHOTO\" \"$R/rocket.jpg\" || exit 92\n"
        "dd if=/dev/zero of=\"$R/filler\" bs=4k 2>/dev/null; truncate -s -24k \"$R/filler\"\n"
        "CHROOT=$(command -v chroot || echo /usr/sbin/chroot)\n"
        "\"$CHROOT\" \"$R\" \"$PROGRAM\" -p \"Zentro '21\" -q 0.9 >/dev/null 2>&1 & S=$!\n"
        "trap 'kill $S 2>/dev/null' EXIT\n"
        "n=0; while [ ! -e \"$DB\" ] && kill -0 $S 2>/dev/null && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
        "\"$CHROOT\" \"$R\" \"$PROGRAM\" /rocket.jpg 2>\"$OUT/said\"; echo $? >\"$OUT/status\"\n"
        "stat -f -c '%a %S' \"$R\" >\"$OUT/free\"\n"
        "cmp -s \"$PHOTO\" \"$R/rocket.jpg\" && echo same >\"$OUT/photo\"\n"
        "ls -A \"$R\" >\"$OUT/entries\"\n"
        "\"$CHROOT\" \"$R\" \"$PROGRAM\" -s >/dev/null 2>&1; echo $? >\"$OUT/ended\"\n"
        "wait $S; echo $? >\"$OUT/session\"\n");
    QProcess run;
    run.setProcessEnvironment(box.env);
    run.start(QStringLiteral("unshare"),
              {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
               QStringLiteral("-c"), script, QStringLiteral("sh"), root, out, box.program,
               QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"),
               box.dir.path() + "/home/data/Orvalis/Lumivant Omnis LR v3/metrics.db"});
    ASSERT_TRUE(endsInTime(&run));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "the memory disk stays in its namespace";
    auto text = [&](const char* name) { return bytesOf(out + '/' + name).trimmed(); };
    const QByteArray said = bytesOf(out + "/said");
    EXPECT_EQ(text("status"), "255") << said.constData();
    const QList<QByteArray> free = text("free").split(' ');
    ASSERT_EQ(free.size(), 2) << text("free").constData();
    const QByteArray kb = QByteArray::number(free[0].toULongLong() * free[1].toULongLong() / 1024);
    EXPECT_EQ(said.toStdString(), ("LumivantOmnisLR: '/rocket.jpg' could not be written: the disk is full (" + kb +
                                   " KB free); it was not corrected (status 255)\n")
                                      .toStdString());
    EXPECT_EQ(text("photo"), "same");
    const QList<QByteArray> entries = text("entries").split('\n');
    EXPECT_EQ(entries.count("rocket.jpg"), 1);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const QByteArray& e) { return e.contains("rocket"); }), 1)
        << text("entries").constData();
    EXPECT_EQ(text("ended"), "0");
    EXPECT_EQ(text("session"), "0");
}

// A whole JPEG with more after its end marker (a phone's trailer, padding) is no cut-off JPEG:
// when it cannot be corrected for a full disk, the sender blames the disk.
TEST(ExportSessionFlow, AWholeJpegWithATrailerIsNotCalledCutOff)
{
    Sandbox box;
    const QString mnt = box.dir.path() + "/trailer";
    ASSERT_TRUE(QDir().mkpath(mnt));
    const MemoryDisk disk(mnt, "2m");
    if (!disk.mounted)
        GTEST_SKIP() << "no memory file system can be mounted here";
    const QByteArray m = QFile::encodeName(mnt);
    std::string error;
    lmv::imageio::Image image;
    lmv::imageio::SourceInfo info;
    ASSERT_TRUE(lmv::imageio::readImage(LMV_TESTDATA_DIR "/photos/rocket.jpg", image, info, error)) << error;
    lmv::imageio::WriteOptions coarse;
    coarse.jpegQuality = 5;
    const QByteArray whole = m + "/whole.jpg";
    ASSERT_TRUE(lmv::imageio::writeImage(whole.toStdString(), image, lmv::imageio::FileType::Jpeg, coarse, error)) << error;
    const QByteArray bytes = bytesOfPath(whole);
    const struct {
        const char* name;
        QByteArray after;  // appended after the end marker
        bool cutOff;
    } cases[] = {
        {"zeros.jpg", QByteArray(200, '\0'), false},
        {"trailer.jpg", QByteArray("TRAILER").repeated(100), false},
        {"cut.jpg", QByteArray(), true},
    };
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray photo = m + "/" + c.name;
        const QByteArray content = c.cutOff ? bytes.left(bytes.size() / 2) : bytes + c.after;
        ASSERT_TRUE(writeBytesToPath(photo, content));
        ::unlink((m + "/filler").constData());
        // The disk full but for a little less than the room a save needs.
        std::system(("dd if=/dev/zero of='" + m + "/filler' bs=4k 2>/dev/null; truncate -s -" +
                     QByteArray::number(qint64(content.size()) / 4096 * 4096) + " '" + m + "/filler'")
                        .constData());
        QProcess* sender = box.start({QFile::decodeName(photo)});
        ASSERT_TRUE(endsInTime(sender));
        const QByteArray said = sender->readAllStandardError();
        EXPECT_EQ(sender->exitCode(), 255) << said.constData();
        delete sender;
        EXPECT_EQ(said.contains("is a cut-off JPEG"), c.cutOff) << said.constData();
        if (!c.cutOff) {
            EXPECT_TRUE(said.contains("the disk is full")) << said.constData();
        }
        EXPECT_EQ(bytesOfPath(photo), content);
        ::unlink(photo.constData());
    }
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// A photograph in a folder that cannot be written (a read-only file system, where one can be
// mounted): the sender gives the system's reason, and the photograph is left as it was.
TEST(ExportSessionFlow, ASenderSaysWhyAReadOnlyFolderCannotBeWritten)
{
    Sandbox box;
    const QString mnt = box.dir.path() + "/readonly";
    ASSERT_TRUE(QDir().mkpath(mnt));
    const MemoryDisk disk(mnt, "4m");
    if (!disk.mounted)
        GTEST_SKIP() << "no memory file system can be mounted here";
    const QString photo = mnt + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), photo));
    const QByteArray before = bytesOf(photo);
    ASSERT_EQ(std::system(("mount -o remount,ro '" + QFile::encodeName(mnt) + "'").constData()), 0);
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    QProcess* sender = box.start({photo});
    ASSERT_TRUE(endsInTime(sender));
    const QByteArray said = sender->readAllStandardError();
    EXPECT_EQ(sender->exitCode(), 255);
    delete sender;
    EXPECT_EQ(said, "LumivantOmnisLR: '" + QFile::encodeName(photo) +
                        "' could not be written: its folder cannot be written (Read-only file system); it was not "
                        "corrected (status 255)\n");
    EXPECT_EQ(bytesOf(photo), before);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// A process of the export helper that a test may leave early: stopped ones go on, and it is
// killed and reaped on every way out.
struct Running {
    QProcess* p;
    ~Running()
    {
        if (p && p->state() != QProcess::NotRunning) {
            ::kill(pid_t(p->processId()), SIGCONT);
            p->kill();
            p->waitForFinished(WaitLimitMs);
        }
        delete p;
    }
    // The exit status, within the bound (-2000 for a crash, -3000 when it did not end), with its
    // standard error in `err`.
    int finish(QByteArray* err = nullptr)
    {
        if (!endsInTime(p))
            return -3000;
        if (err)
            *err = p->readAllStandardError();
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2000;
    }
};

// Lock files of another user: the one every user's processes shared in the temporary folder, and
// one in a folder that holds the private folder's name (each with a live process in it and kept
// fresh, as a start-up of that user's in progress). In the shared temporary folder besides, the
// other user's files, locked by a process of theirs, at every other name the channel keeps in its
// folder and at Qt's key files of a shared block and its semaphore for the channel's key, that
// semaphore at 0 and a block of theirs, and their listener at the socket's name. None of it blocks
// this user's session, its sender nor its end, the listener gets nothing, and nothing is written
// into the other user's folder.
TEST(ExportSessionFlow, LockFilesOfAnotherUserBlockNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "makes files of another user, which needs root";
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QByteArray before = bytesOf(jpg);
    // The channel's key (its socket's name) and the files it keeps, from a session run first.
    QString key;
    QStringList kept;
    {
        Running first{box.start({"-p", "Zentro '21", "-q", "0.9"})};
        ASSERT_TRUE(listensIn(box.channel(), first.p));
        for (const QString& name : QDir(box.channel()).entryList(QDir::System | QDir::Hidden | QDir::Files)) {
            struct stat st;
            if (::lstat(QFile::encodeName(box.channel() + '/' + name).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                key = name;
        }
        Running end{box.start({"-s"})};
        ASSERT_EQ(end.finish(), 0);
        ASSERT_EQ(first.finish(), 0);
        kept = QDir(box.channel()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        ASSERT_TRUE(QDir(box.channel()).removeRecursively());
    }
    ASSERT_FALSE(key.isEmpty());
    kept.removeAll("LumivantLightRoomPlugin.lock");  // taken below, as a start-up's lock
    kept.prepend(key + ".lock");
    kept.removeDuplicates();
    kept << ForeignNames::qtKeyFileName("qipc_sharedmemory_", key)
         << ForeignNames::qtKeyFileName("qipc_systemsem_", key);
    ForeignNames foreign;
    QString why;
    ASSERT_TRUE(foreign.take(box.dir.path() + "/tmp", kept, {key}, key, &why)) << why.toStdString();
    // The names the channel's folder once took in the shared temporary folder, made first by
    // the other user: they block nothing, as the channel lives in the user's own cache folder.
    const QString theirs = box.dir.path() + "/tmp/" + SingleApplication::privateFolderName();
    for (int n = 0; n < 10; ++n) {
        const QString name = theirs + (n ? QStringLiteral(".%1").arg(n) : QString());
        ASSERT_EQ(::mkdir(QFile::encodeName(name).constData(), 0700), 0);
        if (n) {
            ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
        }
    }
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                              QFile::encodeName(QCoreApplication::applicationFilePath()) + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    const QStringList locks{box.dir.path() + "/tmp/LumivantLightRoomPlugin.lock",
                            theirs + "/LumivantLightRoomPlugin.lock"};
    for (const QString& lock : locks) {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(holder);
        f.close();
        ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    std::atomic<bool> stop{false};
    std::thread fresh([&] {
        while (!stop) {
            for (const QString& lock : locks)
                ::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), nullptr, 0);
            QThread::msleep(200);
        }
    });
    struct Stop {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Stop()
        {
            stop = true;
            thread.join();
        }
    } stopFresh{stop, fresh};

    Running session{box.start({"-p", "Zentro '21", "-q", "0.9"})};
    EXPECT_TRUE(listensIn(box.channel(), session.p)) << "the session did not listen in its own folder";
    Running sender{box.start({jpg})};
    EXPECT_EQ(sender.finish(), 0);
    EXPECT_NE(bytesOf(jpg), before);
    Running end{box.start({"-s"})};
    EXPECT_EQ(end.finish(), 0);
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"LumivantLightRoomPlugin.lock"});
    EXPECT_FALSE(foreign.receivedBytes()) << "the other user's listener received bytes";
}

// A listener of another user at the session's own socket name is no session of this user's: a
// photograph for the session and the end of a session are each refused at once as unreachable,
// saying who holds the channel; nothing reaches that listener and the photograph is left as it was.
TEST(ExportSessionFlow, AListenerOfAnotherUserAtTheChannelIsNoSession)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "makes a listener of another user, which needs root";
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QByteArray before = bytesOf(jpg);
    // The socket's name, from a session run first and ended.
    QString key;
    {
        Running first{box.start({"-p", "Zentro '21", "-q", "0.9"})};
        ASSERT_TRUE(listensIn(box.channel(), first.p));
        for (const QString& name : QDir(box.channel()).entryList(QDir::System | QDir::Hidden | QDir::Files)) {
            struct stat st;
            if (::lstat(QFile::encodeName(box.channel() + '/' + name).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                key = name;
        }
        Running end{box.start({"-s"})};
        ASSERT_EQ(end.finish(), 0);
        ASSERT_EQ(first.finish(), 0);
    }
    ASSERT_FALSE(key.isEmpty());
    ForeignNames foreign;
    QString why;
    ASSERT_TRUE(foreign.take(box.channel(), {}, {key}, QString(), &why)) << why.toStdString();
    const struct {
        const char* what;
        QStringList args;
    } senders[] = {{"a photograph", {jpg}}, {"the end of a session", {"-s"}}};
    for (const auto& s : senders) {
        SCOPED_TRACE(s.what);
        Running sender{box.start(s.args)};
        QByteArray err;
        EXPECT_EQ(sender.finish(&err), LRStatus::SessionUnreachable) << err.constData();
        EXPECT_TRUE(err.contains("is held by a process of another user (uid 65534); nothing was sent")) << err.constData();
    }
    EXPECT_EQ(bytesOf(jpg), before);
    EXPECT_FALSE(foreign.receivedBytes()) << "the other user's listener received bytes";
}

// -s asks a session that does not answer (stopped) to end, and gives up at its bound with one
// line, as it does when a start-up holding the lock hangs; a photograph request's own wait is not
// this one. The bound is set to a second here: what it waits for never comes, so only the bound
// ends the wait, and not before it has passed.
TEST(ExportSessionFlow, EndingAStoppedSessionGivesUpWithinItsBound)
{
    Sandbox box;
    const int boundMs = 1000;
    const QString jpg = box.copyPhoto("rocket.jpg");
    Running session{box.start({"-p", "Zentro '21", "-q", "0.9"})};
    ASSERT_TRUE(listensIn(box.channel(), session.p));
    Running sender{box.start({jpg})};
    ASSERT_EQ(sender.finish(), 0);  // the session is past its start, waiting for requests
    ASSERT_EQ(::kill(pid_t(session.p->processId()), SIGSTOP), 0);
    const struct {
        const char* what;
        bool holdLock;
        int status;
        const char* line;
    } cases[] = {{"a stopped session", false, 70, "did not end within 1 s"},
                 {"a start-up that holds the lock", true, 255, "was not released within 1 s"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A process of this user holding the start-up lock: this one.
        QLockFile held(box.channel() + "/LumivantLightRoomPlugin.lock");
        if (c.holdLock) {
            ASSERT_TRUE(held.tryLock(0));
        }
        box.env.insert("LMV_TEST_END_SESSION_WAIT_MS", QString::number(boundMs));
        QElapsedTimer t;
        t.start();
        Running end{box.start({"-s"})};
        box.env.remove("LMV_TEST_END_SESSION_WAIT_MS");
        QByteArray err;
        EXPECT_EQ(end.finish(&err), c.status);
        EXPECT_GE(t.elapsed(), boundMs) << "it gave up before its bound";
        const QList<QByteArray> lines = err.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1) << err.toStdString();
        EXPECT_TRUE(lines[0].contains(c.line)) << lines[0].toStdString();
    }
    // Going on, the session finds the end asked for and ends.
    ::kill(pid_t(session.p->processId()), SIGCONT);
    EXPECT_EQ(session.finish(), 0);
}

// The session and its senders show nothing: with no display at all they run; a window role says
// that it has nowhere to show its window.

class ExportSessionDisplay : public ::testing::TestWithParam<bool>
{
};

// Without a display, or with one that cannot be reached, the session and its senders work, and
// the window says in one line that it has nowhere to go.
TEST_P(ExportSessionDisplay, TheSessionAndItsSendersNeedNoDisplay)
{
    Sandbox box;
    const bool unreachable = GetParam();
    box.env.remove("DISPLAY");
    box.env.remove("WAYLAND_DISPLAY");
    box.env.remove("QT_QPA_PLATFORM");
    if (unreachable)
        box.env.insert("DISPLAY", lmvtest::unreachableDisplay());  // the toolkit aborted on one (134)
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QByteArray before = bytesOf(jpg);
    Running session{box.start({"-p", "Zentro '21", "-q", "0.9"})};
    ASSERT_TRUE(listensIn(box.channel(), session.p));
    Running sender{box.start({jpg})};
    EXPECT_EQ(sender.finish(), 0);
    EXPECT_NE(bytesOf(jpg), before);
    Running end{box.start({"-s"})};
    EXPECT_EQ(end.finish(), 0);
    EXPECT_EQ(session.finish(), 0);

    Running window{box.start({})};
    QByteArray err;
    EXPECT_EQ(window.finish(&err), 1);
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("no display to show the window on " +
                             (unreachable ? "(the display '" + box.env.value("DISPLAY").toUtf8() + "' cannot be reached)"
                                          : QByteArray("(DISPLAY is not set)"))))
        << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(NoneAndUnreachable, ExportSessionDisplay, ::testing::Bool());

// A session that cannot listen would run on and answer nobody: it ends with one line.
TEST(ExportSessionFlow, ASessionThatCannotListenEndsWithOneLine)
{
    Sandbox box;
    // A cache folder whose channel path is longer than a local socket's name can be.
    QString deep = box.dir.path() + "/home/cache";
    while (deep.size() < 100)
        deep += "/deeper";
    ASSERT_TRUE(QDir().mkpath(deep));
    box.env.insert("XDG_CACHE_HOME", deep);
    Running session{box.start({"-p", "Zentro '21", "-q", "0.9"})};
    QByteArray err;
    EXPECT_EQ(session.finish(&err), 1);
    const QList<QByteArray> lines = err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << err.toStdString();
    EXPECT_TRUE(lines[0].contains("the single-instance channel cannot be set up")) << lines[0].toStdString();
}

}  // namespace

namespace {

// A photograph whose image data is missing or unreadable (its frame header claiming 30000 rows
// its scan does not hold, a copy cut in half with the end marker put back, a tiled TIFF some of
// whose tiles cannot be read) is not corrected: its bytes stay as they were, nothing is left
// beside it, and its sender answers the failing status with one line (it answered 0 and the
// photograph was replaced by one of made-up rows). A whole progressive one is corrected.
TEST(ExportSessionFlow, ADamagedPhotographIsLeftAsItWasAndItsSenderSaysSo)
{
    Sandbox box;
    const damaged::Bytes baseline = damaged::rocket(), progressive = damaged::transcoded(baseline, true);
    const struct {
        const char* name;
        damaged::Bytes bytes;  // empty: the tiled TIFF
    } cases[] = {
        {"tall.jpg", damaged::claimingRows(baseline, 30000)},
        {"half.jpg", damaged::cutInHalf(baseline)},
        {"half-progressive.jpg", damaged::cutInHalf(progressive)},
        {"tiles.tif", {}},
    };
    for (const auto& c : cases) {
        const std::string path = QFile::encodeName(box.photo(c.name)).toStdString();
        ASSERT_TRUE(c.bytes.empty() ? damaged::writeTiff(path, damaged::decode(baseline), true, {3, 11, 12, 20, 33, 41})
                                    : damaged::writeFile(path, c.bytes));
    }
    ASSERT_TRUE(damaged::writeFile(QFile::encodeName(box.photo("whole.jpg")).toStdString(), progressive));
    QMap<QString, QByteArray> before;
    for (const QString& name : QDir(box.photos).entryList(QDir::Files))
        before[name] = bytesOf(box.photo(name));

    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess* sender = box.start({box.photo(c.name)});
        ASSERT_TRUE(endsInTime(sender));
        const QByteArray said = sender->readAllStandardError();
        const int status = sender->exitStatus() == QProcess::NormalExit ? sender->exitCode() : -1;
        delete sender;
        EXPECT_EQ(status, 255);
        EXPECT_TRUE(said.startsWith("LumivantOmnisLR: '" + QFile::encodeName(box.photo(c.name)) + "' ")) << said.constData();
        EXPECT_TRUE(said.endsWith("; it was not corrected (status 255)\n")) << said.constData();
        EXPECT_EQ(said.count('\n'), 1) << said.constData();
        // The reader's own reason, as the window gives it, with the photograph named once.
        {
            lmv::imageio::Image image;
            lmv::imageio::SourceInfo source;
            std::string error;
            const std::string path = QFile::encodeName(box.photo(c.name)).toStdString(), quoted = "'" + path + "'";
            ASSERT_FALSE(lmv::imageio::readImage(path, image, source, error));
            ASSERT_EQ(error.compare(0, quoted.size(), quoted), 0) << error;
            EXPECT_EQ(said.toStdString(), "LumivantOmnisLR: " + error + "; it was not corrected (status 255)\n");
            EXPECT_EQ(said.count(QByteArray::fromStdString(quoted)), 1) << said.constData();
        }
        // libtiff's unset strip number of a tile is no reason.
        EXPECT_FALSE(said.contains("4294967295")) << said.constData();
        EXPECT_EQ(bytesOf(box.photo(c.name)), before[c.name]);
    }
    EXPECT_EQ(Sandbox::finish(box.start({box.photo("whole.jpg")})), 0);
    EXPECT_NE(bytesOf(box.photo("whole.jpg")), before["whole.jpg"]);
    EXPECT_EQ(box.leftovers().size(), before.size());
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

// The corrected copy of a BMP, a new JPEG beside it, is made as the user's umask says (it was
// 0644 beside a 0600 BMP whatever the umask); a photograph corrected in place keeps its own mode.
TEST(ExportSessionFlow, AJpegBesideABmpFollowsTheUmaskAndAPhotoCorrectedInPlaceKeepsItsMode)
{
    auto modeOf = [](const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(-1);
    };
    const mode_t saved = ::umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        Sandbox box;
        const QString bmp = box.photo("scene.bmp");
        ASSERT_TRUE(QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).save(bmp, "BMP"));
        ASSERT_EQ(::chmod(QFile::encodeName(bmp).constData(), 0600), 0);
        const QString jpg = box.copyPhoto("rocket.jpg");
        const mode_t own = mask == 022 ? 0640 : 0664;
        ASSERT_EQ(::chmod(QFile::encodeName(jpg).constData(), own), 0);
        ::umask(mask);  // the session's, from its start
        QProcess* session = box.startSession();
        ::umask(022);
        ASSERT_EQ(session->state(), QProcess::Running);
        EXPECT_EQ(Sandbox::finish(box.start({bmp})), 0);
        EXPECT_EQ(Sandbox::finish(box.start({jpg})), 0);
        EXPECT_EQ(modeOf(box.photo("scene.jpg")), 0666 & ~mask);
        EXPECT_EQ(modeOf(jpg), own);
        EXPECT_EQ(modeOf(bmp), mode_t(0600));
        EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
        EXPECT_EQ(Sandbox::finish(session), 0);
    }
    ::umask(saved);
}

}  // namespace

// A name that is no regular file (a pipe without a writer, a device) and a photograph cut short
// while the session reads it each get one line from their sender, and the session goes on with
// the next photograph: a pipe held it in its open for good, a map of the cut file killed it.
TEST(ExportSessionFlow, APipeADeviceAndAFileCutWhileItIsReadStopNothing)
{
    Sandbox box;
    ASSERT_EQ(::mkfifo(QFile::encodeName(box.photo("pipe.jpg")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(box.photo("pipe.tif")).constData(), 0600), 0);
    const QString cut = box.copyPhoto("coffee_rgb16.tif");
    const QByteArray cutBefore = bytesOf(cut);
    const QString whole = box.copyPhoto("rocket.jpg");
    const QByteArray wholeBefore = bytesOf(whole);
    // Only the session reads under the cut; its senders read the file as it is left.
    box.env.insert("LD_PRELOAD", LMV_CUT_WHILE_READ);
    box.env.insert("LMV_CUT_FILE", cut);
    box.env.insert("LMV_CUT_AT", QString::number(cutBefore.size() / 2));
    QProcess* session = box.startSession();
    ASSERT_EQ(session->state(), QProcess::Running);
    box.env.remove("LD_PRELOAD");
    const struct {
        QString path;
        QByteArray says;
    } cases[] = {
        {box.photo("pipe.jpg"), "is a pipe, not a regular file"},
        {box.photo("pipe.tif"), "is a pipe, not a regular file"},
        {QStringLiteral("/dev/zero"), "is a device, not a regular file"},
        {cut, ""},  // the reader's reason for the cut file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QProcess* sender = box.start({c.path});
        ASSERT_TRUE(endsInTime(sender));
        const QByteArray said = sender->readAllStandardError();
        const int status = sender->exitStatus() == QProcess::NormalExit ? sender->exitCode() : -1;
        delete sender;
        EXPECT_EQ(status, 255);
        EXPECT_TRUE(said.startsWith("LumivantOmnisLR: '" + QFile::encodeName(c.path) + "' " + c.says)) << said.constData();
        EXPECT_TRUE(said.endsWith("; it was not corrected (status 255)\n")) << said.constData();
        EXPECT_EQ(said.count('\n'), 1) << said.constData();
        ASSERT_EQ(session->state(), QProcess::Running);
    }
    EXPECT_EQ(bytesOf(cut), cutBefore.left(cutBefore.size() / 2)) << "the file was cut while the session read it";
    EXPECT_EQ(Sandbox::finish(box.start({whole})), 0);
    EXPECT_NE(bytesOf(whole), wholeBefore);
    EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
    EXPECT_EQ(Sandbox::finish(session), 0);
}

namespace {

// The events a session writes out at its end go from the usage store with that file: a later
// session's file holds its own photographs only, and no photograph is counted twice.
TEST(ExportSessionFlow, EachSessionsEventFileCountsOnlyItsOwnPhotographs)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg"), png = box.copyPhoto("chelsea.png");
    const QList<QStringList> rounds = {{jpg}, {jpg, png}};
    for (int round = 0; round < rounds.size(); ++round) {
        SCOPED_TRACE(round);
        QProcess* session = round == 0 ? box.startSession() : box.start({"-p", "Zentro '21", "-q", "0.9"});
        for (const QString& photo : rounds[round])
            EXPECT_EQ(Sandbox::finish(box.start({photo})), 0);
        EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
        EXPECT_EQ(Sandbox::finish(session), 0);
        ASSERT_EQ(box.eventFiles().size(), round + 1);
    }
    // Each file's opened photographs, in the order the sessions ran (one file each).
    QList<int> opened;
    for (const QString& file : box.eventFiles()) {
        int n = 0;
        for (const QJsonValue& e : QJsonDocument::fromJson(bytesOf(file)).object().value("Events").toArray())
            n += e["category"].toString() == "import" && e["name"].toString() == "image_opened";
        opened << n;
    }
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (QList<int>{1, 2}));
}

}  // namespace

namespace {

// A session's requests take turns on the threads its first one started: the threads a session
// starts grow little with the photographs it corrects (each request's steps would start their
// own anew, some hundred and eighty a photograph).
TEST(ExportSessionFlow, ASessionsLaterPhotographsReuseItsThreads)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QString count = box.dir.path() + "/thread-starts";
    auto started = [&](int photographs) -> long {
        QFile::remove(count);
        const QProcessEnvironment plain = box.env;
        box.env.insert("LD_PRELOAD", LMV_LR_THREAD_STARTS);
        box.env.insert("LMV_TEST_THREAD_STARTS", count);
        QProcess* session = box.start({"-p", "Zentro '21", "-q", "0.9"});
        box.env = plain;
        for (int i = 0; i < photographs; ++i)
            EXPECT_EQ(Sandbox::finish(box.start({jpg})), 0);
        EXPECT_EQ(Sandbox::finish(box.start({"-s"})), 0);
        EXPECT_EQ(Sandbox::finish(session), 0);
        const QByteArray text = bytesOf(count);
        EXPECT_FALSE(text.isEmpty()) << "no count written";
        // The count of threads started comes first; the pieces the work pool handed out follow it.
        return text.isEmpty() ? -1 : text.trimmed().split(' ').first().toLong();
    };
    const long one = started(1), five = started(5);
    ASSERT_GT(one, 0);
    ASSERT_GT(five, 0);
    EXPECT_LE(five - one, 4 * 40) << one << " threads for one photograph, " << five << " for five";
}

// What the helper cannot do is said with its reason in one line: a list file it cannot read with
// the system's words; a photograph that no session takes and no window can show in its place with
// the display that is missing. Nothing is written.
TEST(ExportSessionFlow, WhatCannotBeDoneIsSaidWithItsReason)
{
    Sandbox box;
    const QString jpg = box.copyPhoto("rocket.jpg");
    const QByteArray before = bytesOf(jpg);
    const QString missing = box.dir.path() + "/missing.txt", folder = box.dir.path() + "/photos";
    const QString display = lmvtest::unreachableDisplay();
    const struct {
        const char* name;
        QStringList args;
        const char* platform;  // null: none set
        QString display;
        QByteArray says;
        int status;
    } cases[] = {
        {"missing list file", {"-l", missing}, "offscreen", QString(),
         "LumivantOmnisLR: the list file '" + missing.toUtf8() + "' cannot be read: No such file or directory\n", 1},
        {"list file that is a folder", {"-l", folder}, "offscreen", QString(),
         "LumivantOmnisLR: the list file '" + folder.toUtf8() + "' cannot be read: Is a directory\n", 1},
        {"sender with no display set", {jpg}, nullptr, QString(),
         "LumivantOmnisLR: no running export helper could be reached, and no window can open in its place: there is "
         "no display to show it on (DISPLAY is not set); nothing was sent\n",
         LRStatus::SessionUnreachable},
        {"sender with a display no server holds", {jpg}, "xcb", display,
         "LumivantOmnisLR: no running export helper could be reached, and no window can open in its place: there is "
         "no display to show it on (the display '" + display.toUtf8() + "' cannot be reached); nothing was sent\n",
         LRStatus::SessionUnreachable},
    };
    const QProcessEnvironment plain = box.env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box.env = plain;
        box.env.insert("LMV_TEST_SESSION_WAIT_MS", "0");
        box.env.remove("WAYLAND_DISPLAY");
        if (c.platform)
            box.env.insert("QT_QPA_PLATFORM", c.platform);
        else
            box.env.remove("QT_QPA_PLATFORM");
        if (c.display.isEmpty())
            box.env.remove("DISPLAY");
        else
            box.env.insert("DISPLAY", c.display);
        QProcess* p = box.start(c.args);
        ASSERT_TRUE(endsInTime(p));
        // The toolkit's own note of a missing runtime folder is not the helper's line.
        const QByteArray err =
            QString::fromUtf8(p->readAllStandardError()).remove(QRegularExpression("QStandardPaths: [^\n]*\n")).toUtf8();
        EXPECT_EQ(err, c.says);
        EXPECT_EQ(p->exitCode(), c.status);
        delete p;
    }
    box.env = plain;
    EXPECT_EQ(bytesOf(jpg), before);
}

}  // namespace
