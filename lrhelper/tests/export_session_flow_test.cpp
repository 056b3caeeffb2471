// The hidden export session end to end: the staged program as the session and as its senders,
// on temporary copies of the sample photographs, with the cases that must lose nothing.
#include "ExportSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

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
};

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

}  // namespace
