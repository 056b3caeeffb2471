// The staged lmv-import as a user runs it: what an import and a folder import job say of every
// file they are given (imported, unchanged, of a kind that is not read, skipped for not being a
// regular file), the counts of their last lines, their exit statuses, the folders they refuse
// before any catalogue is made, and their usage errors.
#include <gtest/gtest.h>
#include "../../../rawlib/testsupport/TestWaitLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <sys/types.h>

namespace {

struct Outcome {
    int status = -1;
    QStringList out, err;  // lines; Qt's note on a missing runtime folder left out
};

class LmvImportReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(run({"generate", path("photos")}).status, 0);
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The user folders every run of a test shares, unless it switched to another user's.
    QProcessEnvironment runEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), m_dir.filePath(m_user));
        if (m_user != QLatin1String("xdg"))
            env.insert(QStringLiteral("HOME"), m_dir.filePath(m_user + QStringLiteral("-home")));
        return env;
    }
    QString m_user = QStringLiteral("xdg");

    // Starts a job of `folder` into `catalogue` and returns once it copied its first photograph
    // into the library, or ended.
    void startJobUntilItsFirstCopy(QProcess& p, const QString& catalogue, const QString& folder) const
    {
        p.setProcessEnvironment(runEnvironment());
        p.start(QStringLiteral(LMV_IMPORT), {"job", catalogue, folder});
        ASSERT_TRUE(p.waitForStarted(int(lmvtest::kWaitLimitMs)));
        // A new look each time: a QDir keeps what it listed.
        const QString copies = catalogue + "/library/" + QFileInfo(folder).fileName();
        while (p.state() == QProcess::Running && QDir(copies).entryList({"*.jpg"}, QDir::Files).isEmpty())
            p.waitForFinished(1);
    }

    // Starts a job of `folder` into `catalogue` held between its claim file's opening and its lock
    // (the catalogue open and locked by then), by a preloaded hook that waits on the FIFO `fifo`;
    // returns once it is held there. letGo() lets it go on.
    // With `heldIn` instead, at its first lock of a file or folder directly in that folder.
    void startJobHeldAtItsClaim(QProcess& p, const QString& catalogue, const QString& folder, const QByteArray& fifo,
                                const QString& heldIn = QString()) const
    {
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
        QProcessEnvironment env = runEnvironment();
        env.insert("LD_PRELOAD", LMV_PAUSE_BEFORE_FLOCK);
        env.insert("LMV_TEST_PAUSE_FLOCK_IN", heldIn.isEmpty() ? catalogue : heldIn);
        if (!heldIn.isEmpty())
            env.insert("LMV_TEST_PAUSE_FLOCK_ANY", "1");
        env.insert("LMV_TEST_PAUSE_FIFO", QFile::decodeName(fifo));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_IMPORT), {"job", catalogue, folder});
        ASSERT_TRUE(p.waitForStarted(int(lmvtest::kWaitLimitMs)));
        // Its word that it is there, read as it comes (the FIFO opened without waiting for a writer).
        const int here = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(here, 0);
        char byte = 0;
        while (::read(here, &byte, 1) != 1 && p.state() == QProcess::Running)
            p.waitForFinished(5);
        ::close(here);
        ASSERT_EQ(byte, 'p') << "the job ended before its claim: " << p.readAllStandardError().toStdString();
    }
    static void letGo(QProcess& p, const QByteArray& fifo)
    {
        release(p, fifo);
        ASSERT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs)));
    }
    // Lets the held run go on, without waiting for it to end.
    static void release(QProcess& p, const QByteArray& fifo)
    {
        // The FIFO opened for writing, once the held run has opened it for reading.
        int go = -1;
        while ((go = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && p.state() == QProcess::Running)
            p.waitForFinished(5);
        ASSERT_GE(go, 0) << "the job ended while held";
        ::close(go);
    }

    // In `cwd` when given, where a relative folder is.
    // With `extra` in its environment besides.
    Outcome run(const QStringList& args, const QString& cwd = QString(),
                const QString& program = QStringLiteral(LMV_IMPORT),
                const QMap<QString, QString>& extra = QMap<QString, QString>()) const
    {
        QProcess p;
        if (!cwd.isEmpty())
            p.setWorkingDirectory(cwd);
        QProcessEnvironment env = runEnvironment();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.start(program, args);
        Outcome r;
        if (!p.waitForFinished(int(lmvtest::kWaitLimitMs)) || p.exitStatus() != QProcess::NormalExit)
            return r;
        r.status = p.exitCode();
        auto lines = [](const QByteArray& bytes) {
            QStringList l = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            l.erase(std::remove_if(l.begin(), l.end(),
                                   [](const QString& s) { return s.startsWith(QLatin1String("QStandardPaths: ")); }),
                    l.end());
            return l;
        };
        r.out = lines(p.readAllStandardOutput());
        r.err = lines(p.readAllStandardError());
        return r;
    }

    // A copy of the generated photographs with files beside them that are not imported: FIFOs
    // (one named as a photograph, one without an extension), a file without an extension, a kind
    // of camera file that is not read, a hidden file and a hidden FIFO, and below, a photograph
    // and a FIFO.
    QString mixedFolder()
    {
        const QString mix = path("mixed");
        EXPECT_TRUE(QDir().mkpath(mix + "/sub"));
        for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(path("photos") + "/" + name, mix + "/" + name));
        EXPECT_TRUE(QFile::copy(path("photos") + "/photo00.jpg", mix + "/sub/deep.jpg"));
        for (const char* fifo : {"pipe.jpg", "other", "sub/deep.fifo", ".hidden.fifo"})
            EXPECT_EQ(::mkfifo(QFile::encodeName(mix + "/" + fifo).constData(), 0644), 0);
        for (const char* plain : {"notes", "shot.x3f", ".hidden.jpg"}) {
            QFile f(mix + "/" + plain);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a photograph\n");
        }
        return mix;
    }

    QTemporaryDir m_dir;
};

const QString kUsage = QStringLiteral("usage: lmv-import generate <folder> | import|job|check <catalogue> <folder>");

}  // namespace

// The generated photographs alone: each imported with its size and thumbnail, the counts, status
// 0 and nothing on the standard error; run again, each unchanged; and a check reads them all.
TEST_F(LmvImportReports, PhotographsAloneImportWithStatusZeroAndAgainUnchanged)
{
    const Outcome first = run({"import", path("cat"), path("photos")});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, QStringList());
    const QStringList kinds = {"photo00.jpg: master \\d+, version \\d+, GenericJpeg, 64x48, EXIF, thumbnail",
                               "photo01.tif: master \\d+, version \\d+, GenericTiff, 48x64, EXIF, thumbnail",
                               "photo02.jpg: master \\d+, version \\d+, GenericJpeg, 80x60, EXIF, thumbnail",
                               "photo03.dng: master \\d+, version \\d+, DngReader, 56x40, EXIF, thumbnail",
                               "imported 4 files: 0 re-imported, 0 unchanged, 0 skipped"};
    ASSERT_EQ(first.out.size(), kinds.size()) << first.out.join('\n').toStdString();
    for (int i = 0; i < kinds.size(); ++i)
        EXPECT_TRUE(QRegularExpression("^" + kinds[i] + "$").match(first.out[i]).hasMatch())
            << first.out[i].toStdString();
    const Outcome again = run({"import", path("cat"), path("photos")});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, QStringList({"imported 0 files: 0 re-imported, 4 unchanged, 0 skipped"}));
    EXPECT_EQ(again.err, QStringList());
    const Outcome check = run({"check", path("cat"), path("photos")});
    EXPECT_EQ(check.status, 0);
    ASSERT_FALSE(check.out.isEmpty());
    // Every metadata index row of the catalogue's versions is counted, once.
    qint64 indexRows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("index"));
        db.setDatabaseName(path("cat") + "/meta");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Browse where coalesce(remove, 0) = 0")) && q.next());
        indexRows = q.value(0).toLongLong();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("index"));
    EXPECT_GT(indexRows, 4);
    EXPECT_EQ(check.out.last(), QStringLiteral("checked 4 masters, 4 with EXIF, 4 with thumbnails, 4 with keywords, "
                                               "4 versions, %1 index rows")
                                    .arg(QString::number(indexRows)));

    // Through the folder import job, into a new catalogue and into the same one again.
    const Outcome job = run({"job", path("jobcat"), path("photos")});
    EXPECT_EQ(job.status, 0);
    EXPECT_EQ(job.err, QStringList());
    EXPECT_EQ(job.out, QStringList({"import job done",
                                    "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 0 other files skipped"}));
    const Outcome jobAgain = run({"job", path("jobcat"), path("photos")});
    EXPECT_EQ(jobAgain.status, 0);
    EXPECT_EQ(jobAgain.out, QStringList({"import job done",
                                         "of 4 photographs: 0 imported, 4 unchanged, 0 not imported; 0 other files skipped"}));
}

// A name holding bytes that print nothing (a DEL, an escape, a newline) is named with them escaped
// on one line, by the import and by the check, whose every line names its photograph.
TEST_F(LmvImportReports, NamesWithBytesThatPrintNothingAreEscapedByTheImportAndTheCheck)
{
    const QByteArray folder = QFile::encodeName(path("odd"));
    ASSERT_TRUE(QDir().mkpath(path("odd")));
    const QByteArray name("ro\x7f\x1b[1m\nck.jpg");
    ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), QFile::decodeName(folder + '/' + name)));
    const QString shown = QStringLiteral("ro\\x7f\\x1b[1m\\x0ack.jpg");
    const Outcome imported = run({"import", path("cat"), path("odd")});
    EXPECT_EQ(imported.status, 0) << imported.err.join('\n').toStdString();
    ASSERT_EQ(imported.out.size(), 2) << imported.out.join('\n').toStdString();
    EXPECT_TRUE(imported.out[0].startsWith(shown + ": master ")) << imported.out[0].toStdString();
    const Outcome check = run({"check", path("cat"), path("odd")});
    EXPECT_EQ(check.status, 0) << check.err.join('\n').toStdString();
    ASSERT_EQ(check.out.size(), 2) << check.out.join('\n').toStdString();
    EXPECT_TRUE(check.out[0].startsWith(shown + ": version ")) << check.out[0].toStdString();
    EXPECT_TRUE(check.out[1].startsWith("checked 1 masters")) << check.out[1].toStdString();
}

// Every file that is not imported is named with why, once, in the order of the names; the last
// line counts them; the run ends with status 1; a hidden file is passed over. The import reads
// the folder itself, the job the folders below it too.
TEST_F(LmvImportReports, EachFileLeftOutIsNamedAndCountedWithStatusOne)
{
    const QString mix = mixedFolder();
    const QString notes =
        "lmv-import: notes: a file without an extension is not read (the extension says what kind of file it is); "
        "not imported";
    const QString x3f = "lmv-import: shot.x3f: files of this kind (.x3f) are not read; not imported";
    const QString other = "lmv-import: other: it is a FIFO, not a regular file; skipped, not imported";
    const QString pipe = "lmv-import: pipe.jpg: it is a FIFO, not a regular file; skipped, not imported";
    const QString deep = "lmv-import: sub/deep.fifo: it is a FIFO, not a regular file; skipped, not imported";

    const Outcome import = run({"import", path("cat"), mix});
    EXPECT_EQ(import.status, 1);
    EXPECT_EQ(import.err, QStringList({notes, x3f, other, pipe}));
    ASSERT_FALSE(import.out.isEmpty());
    EXPECT_EQ(import.out.last(), "imported 4 files: 0 re-imported, 0 unchanged, 2 skipped, 2 of a kind that is not read");
    const Outcome importAgain = run({"import", path("cat"), mix});
    EXPECT_EQ(importAgain.status, 1);
    EXPECT_EQ(importAgain.err, QStringList({notes, x3f, other, pipe}));
    EXPECT_EQ(importAgain.out,
              QStringList({"imported 0 files: 0 re-imported, 4 unchanged, 2 skipped, 2 of a kind that is not read"}));

    const Outcome job = run({"job", path("jobcat"), mix});
    EXPECT_EQ(job.status, 1);
    EXPECT_EQ(job.err, QStringList({notes, x3f, other, pipe, deep}));
    EXPECT_EQ(job.out, QStringList({"import job done, 2 of a kind that is not read, 3 skipped",
                                    "of 5 photographs: 5 imported, 0 unchanged, 0 not imported; 3 other files skipped"}));
    // A FIFO alone beside the photographs is a file left out too.
    const QString fifo = path("fifo");
    ASSERT_TRUE(QDir().mkpath(fifo));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, fifo + "/" + name));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo + "/pipe.jpg").constData(), 0644), 0);
    for (const char* mode : {"import", "job"}) {
        SCOPED_TRACE(mode);
        const Outcome r = run({mode, path(QString("fifocat-") + mode), fifo});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, QStringList({pipe}));
    }

    const Outcome jobAgain = run({"job", path("jobcat"), mix});
    EXPECT_EQ(jobAgain.status, 1);
    EXPECT_EQ(jobAgain.out,
              QStringList({"import job done, 2 of a kind that is not read, 3 skipped",
                           "of 5 photographs: 0 imported, 5 unchanged, 0 not imported; 3 other files skipped"}));
}

// A photograph of a kind no reader takes (a PNG or BMP, what a phone or the web gives, whatever
// the case of its extension) is named and counted as not read, by the import and the job alike;
// a side file (a note, a list) beside it is still passed over without a word.
TEST_F(LmvImportReports, APhotographOfAKindNotReadIsNamedNotPassedOver)
{
    const QString kinds = path("kinds");
    ASSERT_TRUE(QDir().mkpath(kinds));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, kinds + "/" + name));
    const QStringList unread = {"a.png", "b.BMP", "c.gif", "d.webp", "e.HEIC", "f.heif", "g.avif", "h.jxl", "i.jp2"};
    for (const QString& name : unread + QStringList{"readme.txt", "list.csv"}) {
        QFile f(kinds + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("an image\n"), 9);
    }
    QStringList said;
    for (const QString& name : unread)
        said << QStringLiteral("lmv-import: %1: files of this kind (.%2) are not read; not imported")
                    .arg(name, QFileInfo(name).suffix());
    const Outcome import = run({"import", path("cat"), kinds});
    EXPECT_EQ(import.status, 1);
    EXPECT_EQ(import.err, said);
    ASSERT_FALSE(import.out.isEmpty());
    EXPECT_EQ(import.out.last(), "imported 4 files: 0 re-imported, 0 unchanged, 0 skipped, 9 of a kind that is not read");
    const Outcome job = run({"job", path("jobcat"), kinds});
    EXPECT_EQ(job.status, 1);
    EXPECT_EQ(job.err, said);
    EXPECT_EQ(job.out, QStringList({"import job done, 9 of a kind that is not read",
                                    "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 0 other files skipped"}));
}

// A catalogue that refuses a row (here a trigger of the test's, no full disk) stops the run with
// one line: a refused master or version is the failed write it is, said once and never also as a
// file skipped; the files before it are kept. A folder the catalogue cannot take is said without
// a write failure's reason when no write failed.
TEST_F(LmvImportReports, ARowTheCatalogueRefusesIsSaidOnceAsTheFailedWrite)
{
    const QString wrote = "the catalogue could not be written: a write of it failed; that file's rows were rolled back, "
                          "the files before it are kept";
    const struct {
        const char* refused;
        QStringList err;
        QStringList out;
    } cases[] = {
        {"MasterFile when new.filename = 'photo01.tif'",
         {"lmv-import: photo01.tif: " + wrote},
         {"photo00.jpg: master \\d+, version \\d+, GenericJpeg, 64x48, EXIF, thumbnail"}},
        {"Version", {"lmv-import: photo00.jpg: " + wrote}, {}},
        {"Paths", {"lmv-import: the folder could not be entered in the catalogue"}, {}},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        const QString cat = path(QStringLiteral("refusing%1").arg(++serial));
        ASSERT_TRUE(QDir().mkpath(path("empty")));
        ASSERT_EQ(run({"import", cat, path("empty")}).status, 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refusing"));
            db.setDatabaseName(cat + "/base");
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("create trigger refuse before insert on %1 begin select "
                                              "raise(abort, 'refused by the test'); end")
                                   .arg(QLatin1String(c.refused))));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("refusing"));
        const Outcome r = run({"import", cat, path("photos")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err) << r.err.join('\n').toStdString();
        ASSERT_EQ(r.out.size(), c.out.size()) << r.out.join('\n').toStdString();
        for (int i = 0; i < c.out.size(); ++i)
            EXPECT_TRUE(QRegularExpression("^" + c.out[i] + "$").match(r.out[i]).hasMatch()) << r.out[i].toStdString();
    }
}

// A folder that is missing or no folder at all is refused by both with one line and status 1,
// before a catalogue is made.
TEST_F(LmvImportReports, AFolderThatIsNoFolderIsRefusedBeforeACatalogueIsMade)
{
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString source, why;
    } cases[] = {
        {path("missing"), "it does not exist"},
        {path("plain"), "it is not a folder"},
        {"/dev/zero", "it is not a folder"},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"import", "job"}) {
            SCOPED_TRACE(std::string(mode) + " of " + c.source.toStdString());
            const Outcome r = run({mode, path("cat"), c.source});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, QStringList({"lmv-import: the folder '" + c.source + "' cannot be imported: " + c.why +
                                          "; nothing was imported"}));
            EXPECT_EQ(r.out, QStringList());
            EXPECT_FALSE(QFileInfo::exists(path("cat")));
        }
    }
}

// A command line it cannot take is status 2 with the usage on the standard error; help is the
// usage on the standard output and status 0.
TEST_F(LmvImportReports, ACommandLineItCannotTakeIsStatusTwo)
{
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{}, kUsage},
        {{"frob", path("a"), path("b")}, kUsage},
        {{"import", path("a")}, kUsage},
        {{"import", path("a"), path("b"), path("c")}, kUsage},
        {{"check", path("a")}, kUsage},
        {{"generate"}, kUsage},
        {{"--bogus"}, "lmv-import: unknown option '--bogus' (" + kUsage + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, QStringList({c.err}));
        EXPECT_EQ(r.out, QStringList());
    }
    for (const char* help : {"-h", "--help"}) {
        const Outcome r = run({help});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out.value(0), kUsage) << help;
        EXPECT_EQ(r.err, QStringList()) << help;
    }
    // A catalogue that is not there is not checked, with why.
    const Outcome r = run({"check", path("nocat"), path("photos")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, QStringList({"lmv-import: the catalogue could not be opened: it does not exist"}));
}

// A symbolic link is taken for what it names: one to a photograph is imported under its own name,
// one to a FIFO or a device is named as what it leads to (a socket beside them as a socket); one to a
// folder or to nothing is passed over.
TEST_F(LmvImportReports, ALinkIsTakenForWhatItNames)
{
    const QString links = path("links");
    ASSERT_TRUE(QDir().mkpath(links));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, links + "/" + name));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("outside.fifo")).constData(), 0644), 0);
    const struct {
        const char* name;
        QString target;
    } made[] = {{"linked.jpg", path("photos") + "/photo02.jpg"},
                {"fifolink.jpg", path("outside.fifo")},
                {"folderlink.jpg", path("photos")},
                {"dangling.jpg", path("nowhere.jpg")},
                {"devlink.jpg", QStringLiteral("/dev/null")}};
    for (const auto& m : made)
        ASSERT_EQ(::symlink(QFile::encodeName(m.target).constData(), QFile::encodeName(links + "/" + m.name).constData()), 0)
            << m.name;
    // A socket beside them, named as a photograph.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(links + "/socket.jpg");
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
    const Outcome r = run({"import", path("cat"), links});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, QStringList({"lmv-import: devlink.jpg: it is a device, not a regular file; skipped, not imported",
                                  "lmv-import: fifolink.jpg: it is a FIFO, not a regular file; skipped, not imported",
                                  "lmv-import: socket.jpg: it is a socket, not a regular file; skipped, not imported"}));
    ASSERT_FALSE(r.out.isEmpty());
    EXPECT_TRUE(QRegularExpression("^linked\\.jpg: master \\d+, version \\d+, GenericJpeg, 80x60, EXIF, thumbnail$")
                    .match(r.out.value(0))
                    .hasMatch())
        << r.out.join('\n').toStdString();
    EXPECT_EQ(r.out.last(), "imported 5 files: 0 re-imported, 0 unchanged, 3 skipped");
}

// The first "--", wherever it stands (first of all too), ends the options and is no argument: a
// folder after it may start with a dash; before it, or without one, a dash starts an option.
TEST_F(LmvImportReports, TheFirstDoubleDashEndsTheOptionsWhereverItStands)
{
    const struct {
        QStringList args;
        int status;
        const char* made; // the folder the run makes, in the test's folder
    } cases[] = {
        {{"--", "generate", "-first"}, 0, "-first"},
        {{"generate", "--", "-second"}, 0, "-second"},
        {{"generate", "-third", "--"}, 2, nullptr},
        {{"generate", "-fourth"}, 2, nullptr},
        {{"--", "generate", "--", "-fifth"}, 2, nullptr}, // the second "--" is an argument: three of them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = run(c.args, m_dir.path());
        EXPECT_EQ(r.status, c.status) << r.err.join('\n').toStdString();
        if (c.made) {
            EXPECT_TRUE(QFileInfo(path(c.made)).isDir());
            EXPECT_EQ(QDir(path(c.made)).entryList(QDir::Files).size(), 4);
        } else {
            EXPECT_EQ(r.err.size(), 1) << r.err.join('\n').toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path("-third")));
    EXPECT_FALSE(QFileInfo::exists(path("-fourth")));
}

// A run whose standard input is closed (started from a service) imports and checks as any other:
// the descriptors it opens for its own probes may be 0.
TEST_F(LmvImportReports, ARunWithItsStandardInputClosedImportsAsAnyOther)
{
    for (const char* mode : {"import", "job"}) {
        SCOPED_TRACE(mode);
        const QString cat = path(QString("closed-") + mode);
        const Outcome r = run({"-c", QStringLiteral("exec <&- && exec \"$0\" \"$@\""), QStringLiteral(LMV_IMPORT), mode,
                               cat, path("photos")},
                              QString(), QStringLiteral("/bin/sh"));
        EXPECT_EQ(r.status, 0) << r.err.join('\n').toStdString();
        EXPECT_EQ(r.err, QStringList());
        ASSERT_FALSE(r.out.isEmpty());
        EXPECT_TRUE(r.out.last().contains(QLatin1String("4 imported")) || r.out.last().startsWith("imported 4 files"))
            << r.out.last().toStdString();
    }
}

// A photograph its user cannot open (here as another user than its owner) is named once with
// its name as it is, and counted as not readable; the others are imported; the status is 1.
TEST_F(LmvImportReports, APhotographItsUserCannotReadIsNamedOnceAndCounted)
{
    if (QProcess::execute(QStringLiteral("setpriv"), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"}) != 0)
        GTEST_SKIP() << "no other user to run as";
    // Below /tmp, where the other user reaches it.
    char tmpl[] = "/tmp/lmv-import-other-user-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const QString root = QString::fromLocal8Bit(tmpl);
    ASSERT_EQ(::chmod(tmpl, 0777), 0);
    const QString source = root + "/source";
    ASSERT_TRUE(QDir().mkpath(source));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name,
                                source + "/" + (name == "photo02.jpg" ? QStringLiteral("φωτό02.jpg") : name)));
    ASSERT_EQ(::chmod(QFile::encodeName(source + "/φωτό02.jpg").constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0755), 0);
    for (const char* mode : {"import", "job"}) {
        SCOPED_TRACE(mode);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), root);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("setpriv"), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", LMV_IMPORT, mode,
                                            root + "/cat-" + mode, source});
        ASSERT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs)));
        EXPECT_EQ(p.exitCode(), 1);
        QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        err.erase(std::remove_if(err.begin(), err.end(), [](const QString& l) { return l.startsWith("QStandardPaths: "); }),
                  err.end());
        ASSERT_EQ(err.size(), 1) << err.join('\n').toStdString();
        EXPECT_TRUE(err[0].startsWith("lmv-import: φωτό02.jpg: ")) << err[0].toStdString();
        EXPECT_TRUE(err[0].endsWith("; not imported")) << err[0].toStdString();
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (std::string(mode) == "import")
            EXPECT_EQ(out.value(out.size() - 1), "imported 3 files: 0 re-imported, 0 unchanged, 0 skipped, 1 not readable");
        else
            EXPECT_EQ(out, QStringList({"import job done, 1 not readable",
                                        "of 4 photographs: 3 imported, 0 unchanged, 1 not imported; 0 other files skipped"}));
    }
    QDir(root).removeRecursively();
}

// A photograph that is damaged (not the kind its name says, or cut short) is named with the
// reader's reason and counted as not readable; the others are imported; the status is 1.
TEST_F(LmvImportReports, ADamagedPhotographIsNamedWithItsReasonAndCounted)
{
    const QString folder = path("damaged");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, folder + "/" + name));
    {
        QFile bad(folder + "/bad.jpg");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a jpeg at all\n");
        QFile dng(path("photos") + "/photo03.dng");
        ASSERT_TRUE(dng.open(QIODevice::ReadOnly));
        QFile cut(folder + "/cut.dng");
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(dng.read(2000));
    }
    const QString badWhy = "it is not a JPEG file; not imported";
    const QString cutWhy = "the file is cut off or damaged: a sub-directory offset (8670) lies past the end of the file; not imported";

    const Outcome import = run({"import", path("cat"), folder});
    EXPECT_EQ(import.status, 1);
    EXPECT_EQ(import.err, QStringList({"lmv-import: bad.jpg: " + badWhy, "lmv-import: cut.dng: " + cutWhy}));
    ASSERT_FALSE(import.out.isEmpty());
    EXPECT_EQ(import.out.last(), "imported 4 files: 0 re-imported, 0 unchanged, 0 skipped, 2 not readable");

    const Outcome job = run({"job", path("jobcat"), folder});
    EXPECT_EQ(job.status, 1);
    // Named as the import names them: below the folder given.
    EXPECT_EQ(job.err, QStringList({"lmv-import: bad.jpg: " + badWhy, "lmv-import: cut.dng: " + cutWhy}));
    EXPECT_EQ(job.out, QStringList({"import job done, 2 not readable",
                                    "of 6 photographs: 4 imported, 0 unchanged, 2 not imported; 0 other files skipped"}));
}

namespace {

// Writes `bytes` to a file whose path is given as the bytes on disk (a name that is no valid
// UTF-8 cannot pass through QString).
void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    QFile f;
    ASSERT_TRUE(f.open(::fdopen(::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), "w"),
                       QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        << path.constData();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Every file of a run is counted once and every line names its file below the folder the run was
// given, whether that folder is given as an absolute or a relative path, by the import (the
// folder itself) and by the job (the folders below it too): names that are no valid UTF-8 (of a
// photograph, of a kind not read, of a FIFO, of a folder), names in other scripts, nested
// folders, a damaged photograph below. The job's catalogue holds every photograph with its
// thumbnail, as the import's does.
TEST_F(LmvImportReports, EveryFileOfARunIsCountedOnceAndNamedBelowTheFolderGiven)
{
    const QByteArray tree = QFile::encodeName(path("tree"));
    // Qt's removal cannot name what is no valid UTF-8.
    struct Removal {
        QString folder;
        ~Removal() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), folder}); }
    } removal{path("tree")};
    ASSERT_TRUE(QDir().mkpath(path("tree/sub")));
    ASSERT_EQ(::mkdir(tree + "/b\xff" "d", 0755), 0);
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, path("tree/") + name));
    const QByteArray jpeg = contents(path("photos/photo00.jpg"));
    const QByteArray tiff = contents(path("photos/photo01.tif"));
    writeRaw(tree + "/caf\xe9.jpg", jpeg);
    writeRaw(tree + "/n\xff", "not a photograph\n");
    writeRaw(tree + "/notes", "not a photograph\n");
    writeRaw(tree + "/" + QString("φωτό.jpg").toUtf8(), jpeg);
    writeRaw(tree + "/" + QString("снимок.x3f").toUtf8(), "not a photograph\n");
    writeRaw(tree + "/sidecar.xmp", "<x/>\n");
    writeRaw(tree + "/sub/deep.tif", tiff);
    writeRaw(tree + "/sub/t\xfa.jpg", jpeg);
    writeRaw(tree + "/sub/deep.x3f", "not a photograph\n");
    writeRaw(tree + "/sub/bad.jpg", "not a jpeg at all\n");
    writeRaw(tree + "/b\xff" "d/in.jpg", jpeg);
    ASSERT_EQ(::mkfifo(tree + "/f\xfe.jpg", 0644), 0);
    ASSERT_EQ(::mkfifo(tree + "/sub/" + QString("κανάλι").toUtf8(), 0644), 0);

    auto names = [](const char* why, std::initializer_list<QString> files) {
        QStringList lines;
        for (const QString& f : files)
            lines << "lmv-import: " + f + ": " + why + "; not imported";
        return lines;
    };
    const char* notCarried = "the name is not valid UTF-8 and cannot be kept exactly";
    const char* noExtension = "a file without an extension is not read (the extension says what kind of file it is)";
    auto fifos = [](std::initializer_list<QString> files) {
        QStringList lines;
        for (const QString& f : files)
            lines << "lmv-import: " + f + ": it is a FIFO, not a regular file; skipped, not imported";
        return lines;
    };
    const QStringList importErr = names(notCarried, {"caf\\xe9.jpg", "n\\xff"}) + names(noExtension, {"notes"}) +
                                  names("files of this kind (.x3f) are not read", {"снимок.x3f"}) +
                                  fifos({"f\\xfe.jpg"});
    const QStringList jobErr =
        names("it is not a JPEG file", {"sub/bad.jpg"}) +
        names(notCarried, {"b\\xffd/in.jpg", "caf\\xe9.jpg", "n\\xff", "sub/t\\xfa.jpg"}) + names(noExtension, {"notes"}) +
        QStringList{"lmv-import: sub/deep.x3f: files of this kind (.x3f) are not read; not imported",
                    "lmv-import: снимок.x3f: files of this kind (.x3f) are not read; not imported"} +
        fifos({"f\\xfe.jpg", "sub/κανάλι"});
    const struct {
        const char* mode;
        QString folder;  // relative ones to the test's folder
        QStringList err, first, again;
    } cases[] = {
        {"import", path("tree"), importErr,
         {"imported 5 files: 0 re-imported, 0 unchanged, 1 skipped, 2 of a kind that is not read, 2 not imported for "
          "their names"},
         {"imported 0 files: 0 re-imported, 5 unchanged, 1 skipped, 2 of a kind that is not read, 2 not imported for "
          "their names"}},
        {"import", "tree", importErr,
         {"imported 5 files: 0 re-imported, 0 unchanged, 1 skipped, 2 of a kind that is not read, 2 not imported for "
          "their names"},
         {"imported 0 files: 0 re-imported, 5 unchanged, 1 skipped, 2 of a kind that is not read, 2 not imported for "
          "their names"}},
        {"job", path("tree"), jobErr,
         {"import job done, 1 not readable, 3 of a kind that is not read, 2 skipped, 4 not imported for their names",
          "of 10 photographs: 6 imported, 0 unchanged, 4 not imported; 2 other files skipped"},
         {"import job done, 1 not readable, 3 of a kind that is not read, 2 skipped, 4 not imported for their names",
          "of 10 photographs: 0 imported, 6 unchanged, 4 not imported; 2 other files skipped"}},
        {"job", "tree", jobErr,
         {"import job done, 1 not readable, 3 of a kind that is not read, 2 skipped, 4 not imported for their names",
          "of 10 photographs: 6 imported, 0 unchanged, 4 not imported; 2 other files skipped"},
         {"import job done, 1 not readable, 3 of a kind that is not read, 2 skipped, 4 not imported for their names",
          "of 10 photographs: 0 imported, 6 unchanged, 4 not imported; 2 other files skipped"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " of " + c.folder.toStdString());
        const QString catalogue = path(QStringLiteral("cat%1").arg(QString::number(++n)));
        for (const QStringList* expected : {&c.first, &c.again}) {
            const Outcome r = run({c.mode, catalogue, c.folder}, m_dir.path());
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.join('\n').toStdString(), c.err.join('\n').toStdString());
            ASSERT_GE(r.out.size(), expected->size());
            EXPECT_EQ(r.out.mid(r.out.size() - expected->size()).join('\n').toStdString(),
                      expected->join('\n').toStdString());
        }
        // What an import leaves, a job leaves: each photograph with its EXIF and its thumbnail (the
        // TIFFs embed none), in the folder and below it.
        const bool job = std::string(c.mode) == "job";
        const struct {
            QString folder, checked;
        } checks[] = {
            {job ? catalogue + "/library/tree" : path("tree"), "checked 5 masters, 5 with EXIF, 5 with thumbnails, "
                                                               "5 with keywords, 5 versions"},
            {catalogue + "/library/tree/sub", "checked 1 masters, 1 with EXIF, 1 with thumbnails, 1 with keywords, "
                                              "1 versions"},
        };
        for (const auto& k : checks) {
            if (!job && k.folder.contains("/library/"))
                continue;
            const Outcome check = run({"check", catalogue, k.folder});
            EXPECT_EQ(check.status, 0) << check.err.join('\n').toStdString();
            ASSERT_FALSE(check.out.isEmpty());
            EXPECT_TRUE(check.out.last().startsWith(k.checked)) << check.out.last().toStdString();
        }
    }
}

// A job killed midway is resumed by the next run, which then files the same import: the
// photographs the resumed job makes masters of are this run's imports, and each damaged one it
// leaves out is named once, by the new job (the resumed job's own line would be a second one).
// The kill comes once the job has copied a photograph into the library; a try where the job ended
// first is tried again.
TEST_F(LmvImportReports, AResumedJobsFilesAreCountedAndNamedOnce)
{
    const QString folder = path("many");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int copies = 60;
    for (int i = 0; i < copies; ++i)
        ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), folder + QStringLiteral("/p%1.jpg").arg(QString::number(i))));
    // Damaged ones among them, some of which the killed run has not met yet.
    const int damaged = 10;
    QStringList named;
    for (int i = 0; i < damaged; ++i) {
        const QString name = QStringLiteral("bad%1.jpg").arg(QString::number(i));
        writeRaw(QFile::encodeName(folder + "/" + name), "not a jpeg at all\n");
        named << "lmv-import: " + name + ": it is not a JPEG file; not imported";
    }
    const QString given = QString::number(copies + damaged);
    bool resumedOne = false;
    for (int attempt = 0; attempt < 20 && !resumedOne; ++attempt) {
        const QString catalogue = path(QStringLiteral("killed%1").arg(QString::number(attempt)));
        QProcess p;
        startJobUntilItsFirstCopy(p, catalogue, folder);
        p.kill();
        EXPECT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs))) << "the program it started to end";
        // The masters the killed run left, counted in a copy of its catalogue file (opening it rolls
        // back what the kill left open, as the next run does): the catalogue itself is left as the
        // kill left it.
        const QString copy = path(QStringLiteral("counted%1").arg(QString::number(attempt)));
        ASSERT_TRUE(QDir().mkpath(copy));
        for (const char* f : {"/base", "/base-journal"})
            QFile::copy(catalogue + f, copy + f);
        int kept = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), copy);
            db.setDatabaseName(copy + "/base");
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("select count(*) from MasterFile where coalesce(remove, 0) = 0")) && q.next())
                    kept = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(copy);
        const Outcome next = run({"job", catalogue, folder});
        if (!next.out.value(0).contains("1 unfinished one resumed"))
            continue;
        resumedOne = true;
        EXPECT_EQ(next.status, 1);
        QStringList err = next.err;
        err.sort();
        EXPECT_EQ(err.join('\n').toStdString(), named.join('\n').toStdString());
        EXPECT_EQ(next.out.value(1).toStdString(),
                  QStringLiteral("of %1 photographs: %2 imported, %3 unchanged, %4 not imported; 0 other files skipped")
                      .arg(given, QString::number(copies - kept), QString::number(kept), QString::number(damaged))
                      .toStdString());
    }
    if (!resumedOne)
        GTEST_SKIP() << "every job ended before it could be killed";
}

// A job of one folder that resumes the killed job of another counts only its own folder's
// photographs: the masters the resumed job makes elsewhere are not this folder's imports.
TEST_F(LmvImportReports, AnotherFoldersResumedJobIsNotCountedAsThisFoldersImports)
{
    const QString other = path("other");
    ASSERT_TRUE(QDir().mkpath(other));
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), other + QStringLiteral("/o%1.jpg").arg(QString::number(i))));
    const QString photos = path("photos");
    const QString given = QString::number(QDir(photos).entryList(QDir::Files).size());  // photographs alone
    bool resumedOne = false;
    for (int attempt = 0; attempt < 20 && !resumedOne; ++attempt) {
        const QString catalogue = path(QStringLiteral("shared%1").arg(QString::number(attempt)));
        QProcess p;
        startJobUntilItsFirstCopy(p, catalogue, other);
        p.kill();
        EXPECT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs))) << "the program it started to end";
        const Outcome next = run({"job", catalogue, photos});
        if (!next.out.value(0).contains("1 unfinished one resumed"))
            continue;
        resumedOne = true;
        EXPECT_EQ(next.status, 0) << next.err.join('\n').toStdString();
        EXPECT_EQ(next.out.value(1).toStdString(),
                  QStringLiteral("of %1 photographs: %1 imported, 0 unchanged, 0 not imported; 0 other files skipped")
                      .arg(given)
                      .toStdString());
    }
    if (!resumedOne)
        GTEST_SKIP() << "every job ended before it could be killed";
}

// Two runs at once on one catalogue: the job of a run that is still going is not taken for one a
// killed run left. The other run files and counts its own import alone, and the first ends its
// job whole.
TEST_F(LmvImportReports, AJobOfARunStillGoingIsNotResumedByAnother)
{
    const QString other = path("other");
    ASSERT_TRUE(QDir().mkpath(other));
    const int copies = 400;
    for (int i = 0; i < copies; ++i)
        ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), other + QStringLiteral("/o%1.jpg").arg(QString::number(i))));
    const QString photos = path("photos");
    const QString given = QString::number(QDir(photos).entryList(QDir::Files).size());
    bool overlapped = false;
    for (int attempt = 0; attempt < 5 && !overlapped; ++attempt) {
        const QString catalogue = path(QStringLiteral("both%1").arg(QString::number(attempt)));
        QProcess p;
        startJobUntilItsFirstCopy(p, catalogue, other);
        const Outcome next = run({"job", catalogue, photos});
        // The first run's job must still have been going when the second one ended.
        overlapped = p.state() == QProcess::Running;
        ASSERT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs)));
        if (!overlapped)
            continue;
        EXPECT_EQ(next.status, 0) << next.err.join('\n').toStdString();
        // Each counts its own folder's photographs alone, not the masters the other run made.
        EXPECT_EQ(next.out.value(0).toStdString(), "import job done");
        EXPECT_EQ(next.out.value(1).toStdString(),
                  QStringLiteral("of %1 photographs: %1 imported, 0 unchanged, 0 not imported; 0 other files skipped")
                      .arg(given)
                      .toStdString());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QStringList first = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(first.value(0).toStdString(), "import job done");
        EXPECT_EQ(first.value(1).toStdString(),
                  QStringLiteral("of %1 photographs: %1 imported, 0 unchanged, 0 not imported; 0 other files skipped")
                      .arg(QString::number(copies))
                      .toStdString());
        // Both imports whole: each run again finds every photograph of its folder unchanged.
        for (const QString& folder : {other, photos}) {
            const Outcome again = run({"job", catalogue, folder});
            EXPECT_EQ(again.status, 0) << again.err.join('\n').toStdString();
            EXPECT_EQ(again.out.value(0).toStdString(), "import job done");
            const QString n = QString::number(QDir(folder).entryList(QDir::Files).size());
            EXPECT_EQ(again.out.value(1).toStdString(),
                      QStringLiteral("of %1 photographs: 0 imported, %1 unchanged, 0 not imported; 0 other files skipped")
                          .arg(n)
                          .toStdString());
        }
    }
    if (!overlapped)
        GTEST_SKIP() << "every first job ended before the second run did";
}

// A catalogue file that another program holds locked past the wait is said to be in use, not
// damaged, and nothing is imported; once it is let go the same import runs.
TEST_F(LmvImportReports, ACatalogueFileLockedByAnotherProgramIsSaidToBeInUseNotDamaged)
{
    const QString catalogue = path("cat");
    const QString photos = path("photos");
    for (const char* mode : {"import", "job"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(run({"import", catalogue, photos}).status, 0);
        for (const char* file : {"base", "thumbs"}) {
            SCOPED_TRACE(file);
            const QString connection = QStringLiteral("holder-%1").arg(QLatin1String(file));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
                db.setDatabaseName(catalogue + "/" + file);
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
                const Outcome held = run({mode, catalogue, photos});
                EXPECT_EQ(held.status, 1);
                EXPECT_TRUE(held.out.isEmpty()) << held.out.join('\n').toStdString();
                ASSERT_EQ(held.err.size(), 1) << held.err.join('\n').toStdString();
                EXPECT_EQ(held.err.value(0).toStdString(),
                          QStringLiteral("lmv-import: the catalogue could not be opened: its file '%1' is in use by "
                                         "another program (database is locked); nothing was imported or changed")
                              .arg(QLatin1String(file))
                              .toStdString());
                ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
            }
            QSqlDatabase::removeDatabase(connection);
            const Outcome free = run({mode, catalogue, photos});
            EXPECT_EQ(free.status, 0) << free.err.join('\n').toStdString();
        }
    }
}

// A damaged file of the catalogue is named with the first thing the check found, and with a count
// of the others only when there are others; nothing is written and the status is 1.
TEST_F(LmvImportReports, ADamagedCatalogueFileIsNamedWithItsFirstFindingAndTheCountOfTheRest)
{
    ASSERT_EQ(run({"import", path("cat"), path("photos")}).status, 0);
    // One finding: the header of the thumbnails' file overwritten.
    const QString thumbs = path("cat") + "/thumbs";
    {
        QFile f(thumbs);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(QByteArray(100, 'x')), 100);
    }
    // 32 findings, seen only by the whole check: two indexes of the meta file swapped.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("swap"));
        db.setDatabaseName(path("cat") + "/meta");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"create table t (v text)", "create index i on t (v)", "create table e (v text)",
                                "create index j on e (v)"})
            ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql;
        for (int n = 0; n < 30; ++n)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into t values ('row %1')").arg(n)));
        ASSERT_TRUE(q.exec(QStringLiteral("select name, rootpage from sqlite_master where name in ('i', 'j') "
                                          "order by name")));
        int pages[2] = {0, 0};
        for (int& p : pages)
            ASSERT_TRUE(q.next() && ((p = q.value(1).toInt()) > 0));
        q.finish();
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA writable_schema = ON")));
        ASSERT_TRUE(q.exec(QStringLiteral("update sqlite_master set rootpage = %1 where name = 'i'")
                               .arg(QString::number(pages[1]))));
        ASSERT_TRUE(q.exec(QStringLiteral("update sqlite_master set rootpage = %1 where name = 'j'")
                               .arg(QString::number(pages[0]))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("swap"));
    const QString thumbsLine =
        "lmv-import: the catalogue could not be opened: its file 'thumbs' is damaged: it is not a database file "
        "(its header is damaged)";
    const struct {
        const char* mode;
        QStringList err;
    } cases[] = {
        {"check",
         {"lmv-import: the catalogue could not be opened: its file 'meta' is damaged: wrong # of entries in index j "
          "(and 31 more findings)",
          thumbsLine}},
        {"import", {thumbsLine}},  // the quick check an import makes does not cross-check the indexes
    };
    QFile meta(path("cat") + "/meta");
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QByteArray metaBefore = meta.readAll();
    meta.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const Outcome r = run({c.mode, path("cat"), path("photos")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, QStringList());
        ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
        EXPECT_EQ(meta.readAll(), metaBefore) << "the damaged catalogue was written";
        meta.close();
    }
}

// A job run's claim on its job (a lock file in the catalogue) goes with the run. A claim a killed
// run left before it filed its job goes with the next job run, and one a live run holds stays, as
// does a file of that pattern that names no job.
TEST_F(LmvImportReports, AClaimGoesWithItsRunAndAKilledRunsClaimWithTheNextRun)
{
    const QString cat = path("claims");
    const auto claims = [&] {
        return QDir(cat).entryList({QStringLiteral("import-*.lock")}, QDir::Files | QDir::Hidden);
    };
    const Outcome first = run({"job", cat, path("photos")});
    ASSERT_EQ(first.status, 0) << first.err.join('\n').toStdString();
    EXPECT_EQ(claims(), QStringList());

    const auto claimName = [](const QUuid& uid) {
        return QStringLiteral("import-") + uid.toString(QUuid::WithoutBraces) + QStringLiteral(".lock");
    };
    const QString killed = claimName(QUuid::createUuid()), live = claimName(QUuid::createUuid()),
                  noJob = QStringLiteral("import-not-a-job.lock");
    for (const QString& name : {killed, live, noJob}) {
        QFile f(cat + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    // The live run's lock, held by this process for as long as the next run goes.
    const int held = ::open(QFile::encodeName(cat + "/" + live).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const Outcome next = run({"job", cat, path("photos")});
    ::close(held);
    EXPECT_EQ(next.status, 0) << next.err.join('\n').toStdString();
    EXPECT_EQ(next.out.value(1), "of 4 photographs: 0 imported, 4 unchanged, 0 not imported; 0 other files skipped");
    QStringList left = claims();
    left.sort();
    QStringList expected = {live, noJob};
    expected.sort();
    EXPECT_EQ(left, expected);
}

// A thumbnail the job's photographs get after the job (one that embeds none) whose catalogue write
// fails: said with the reason, status 1, that thumbnail rolled back and the job's files kept; the
// next run gives the photograph its thumbnail.
TEST_F(LmvImportReports, AThumbnailWriteThatFailsAfterTheJobIsSaidAndTheNextRunMakesIt)
{
    const QString tiffs = path("tiffs");
    ASSERT_TRUE(QDir().mkpath(tiffs));
    // A TIFF embeds no thumbnail: the job leaves it without one.
    ASSERT_TRUE(QFile::copy(path("photos/photo01.tif"), tiffs + "/photo01.tif"));
    ASSERT_TRUE(QDir().mkpath(path("empty")));
    const QString cat = path("cat");
    ASSERT_EQ(run({"job", cat, path("empty")}).status, 0);
    // The masters that have a thumbnail.
    const auto thumbs = [&] {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("thumbs"));
            db.setDatabaseName(cat + "/base");
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("select count(*) from Master where coalesce(thumbID, 0) != 0")) && q.next())
                    n = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("thumbs"));
        return n;
    };
    QProcess p;
    QProcessEnvironment env = runEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LMV_DISK_FULL_FOR));
    env.insert(QStringLiteral("LMV_TEST_FULL_FOR"), cat + "/thumbs");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LMV_IMPORT), {"job", cat, tiffs});
    ASSERT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs)));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    err.erase(std::remove_if(err.begin(), err.end(), [](const QString& l) { return l.startsWith("QStandardPaths: "); }),
              err.end());
    EXPECT_EQ(err, QStringList({"lmv-import: the catalogue could not be written: the disk is full; the thumbnail of a "
                                "photograph the job imported was rolled back, the job's files are kept"}));
    EXPECT_EQ(thumbs(), 0);

    const Outcome next = run({"job", cat, tiffs});
    EXPECT_EQ(next.status, 0) << next.err.join('\n').toStdString();
    EXPECT_EQ(next.out, QStringList({"import job done",
                                     "of 1 photographs: 0 imported, 1 unchanged, 0 not imported; 0 other files skipped"}));
    EXPECT_EQ(thumbs(), 1);
}

// A job's rows live beside its catalogue: a job a killed run left is resumed by the next job run
// into that catalogue whatever the user folders of that run, and a check of the catalogue made
// meanwhile, under yet other ones, leaves them to it. Every photograph is then in the catalogue
// once.
TEST_F(LmvImportReports, AKilledJobIsResumedWhateverTheUserFoldersOfTheRunsAfterIt)
{
    const QString folder = path("many");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int copies = 60;
    for (int i = 0; i < copies; ++i)
        ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), folder + QStringLiteral("/p%1.jpg").arg(QString::number(i))));
    bool resumedOne = false;
    for (int attempt = 0; attempt < 20 && !resumedOne; ++attempt) {
        m_user = QStringLiteral("xdg");
        const QString catalogue = path(QStringLiteral("killed%1").arg(QString::number(attempt)));
        QProcess p;
        startJobUntilItsFirstCopy(p, catalogue, folder);
        const bool running = p.state() == QProcess::Running;
        p.kill();
        EXPECT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs))) << "the program it started to end";
        if (!running)
            continue; // the job ended before it could be killed
        resumedOne = true;
        m_user = QStringLiteral("checker");
        run({"check", catalogue, catalogue + "/library/many"});
        m_user = QStringLiteral("resumer");
        const Outcome next = run({"job", catalogue, folder});
        EXPECT_EQ(next.status, 0) << next.err.join('\n').toStdString();
        ASSERT_EQ(next.out.size(), 2) << next.out.join('\n').toStdString();
        EXPECT_EQ(next.out[0].toStdString(), "import job done, 1 unfinished one resumed");
        const QRegularExpressionMatch counts =
            QRegularExpression("^of 60 photographs: (\\d+) imported, (\\d+) unchanged, 0 not imported; 0 other files "
                               "skipped$")
                .match(next.out[1]);
        ASSERT_TRUE(counts.hasMatch()) << next.out[1].toStdString();
        EXPECT_EQ(counts.captured(1).toInt() + counts.captured(2).toInt(), copies);
        QFileInfoList placed = QDir(catalogue + "/library/many").entryInfoList({"*.jpg"}, QDir::Files);
        EXPECT_EQ(placed.size(), copies);
    }
    if (!resumedOne)
        GTEST_SKIP() << "every job ended before it could be killed";
}

// A photograph whose opening is refused although its permissions let it be read (as a security
// module refuses it): named once with status 1 and counted as not imported, by the job that
// tried to copy it (the run's own line on a file it cannot open would be a second one) and by
// an import; the others are imported.
TEST_F(LmvImportReports, APhotographWhoseOpeningIsRefusedIsNamedOnce)
{
    for (const char* mode : {"job", "import"}) {
        SCOPED_TRACE(mode);
        QProcess p;
        QProcessEnvironment env = runEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LMV_OPEN_REFUSED));
        env.insert(QStringLiteral("LMV_TEST_OPEN_REFUSED"), path("photos/photo02.jpg"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_IMPORT), {mode, path(QStringLiteral("cat-") + mode), path("photos")});
        ASSERT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs)));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        err.erase(std::remove_if(err.begin(), err.end(), [](const QString& l) { return l.startsWith("QStandardPaths: "); }),
                  err.end());
        ASSERT_EQ(err.size(), 1) << err.join('\n').toStdString();
        EXPECT_TRUE(err[0].startsWith("lmv-import: photo02.jpg: ")) << err[0].toStdString();
        EXPECT_TRUE(err[0].endsWith("; not imported")) << err[0].toStdString();
        // The system's reason, not a damage guess nor a file's empty error text.
        EXPECT_TRUE(err[0].contains(QString::fromLocal8Bit(std::strerror(EACCES)), Qt::CaseInsensitive)) << err[0].toStdString();
        EXPECT_FALSE(err[0].contains("damaged") || err[0].contains("Unknown error")) << err[0].toStdString();
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (std::string(mode) == "import")
            EXPECT_EQ(out.value(out.size() - 1), "imported 3 files: 0 re-imported, 0 unchanged, 0 skipped, 1 not readable");
        else
            EXPECT_EQ(out, QStringList({"import job done, 1 not readable",
                                        "of 4 photographs: 3 imported, 0 unchanged, 1 not imported; 0 other files skipped"}));
    }
}

// A new catalogue whose identity file cannot be written (its disk full there) is not left half
// made: the run says the catalogue could not be opened, with status 1, and leaves no file in its
// folder, its temporary one included; the next run makes it.
TEST_F(LmvImportReports, ANewCatalogueThatCannotBeWrittenLeavesNoFile)
{
    for (const char* mode : {"import", "job"}) {
        SCOPED_TRACE(mode);
        const QString cat = path(QStringLiteral("new-") + mode);
        QProcess p;
        QProcessEnvironment env = runEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LMV_DISK_FULL_FOR));
        // The hidden temporary files a file is written to before it takes its name.
        env.insert(QStringLiteral("LMV_TEST_FULL_FOR"), cat + "/.");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_IMPORT), {mode, cat, path("photos")});
        ASSERT_TRUE(p.waitForFinished(int(lmvtest::kWaitLimitMs)));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        err.erase(std::remove_if(err.begin(), err.end(), [](const QString& l) { return l.startsWith("QStandardPaths: "); }),
                  err.end());
        EXPECT_EQ(err, QStringList({"lmv-import: the catalogue could not be opened"}));
        EXPECT_EQ(QDir(cat).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        const Outcome next = run({mode, cat, path("photos")});
        EXPECT_EQ(next.status, 0) << next.err.join('\n').toStdString();
    }
}

// An importing run removes the super-journals of the catalogue's folders (its own, and a job's home
// and cache folders) that no journal names: a super-journal is a regular file named as SQLite
// names one (NAME-mj and 8 or 9 capital hex digits). One a journal names stays, one a process
// holds open stays, and all stay beside a journal too large to read (over 256 MiB); a check
// removes none.
TEST_F(LmvImportReports, AnImportRemovesTheSuperJournalsNoJournalNames)
{
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const QString cat = path("cat");
    ASSERT_EQ(run({"job", cat, path("photos")}).status, 0);
    const QString home = cat + "/home";
    ASSERT_TRUE(QFileInfo(home).isDir());
    const struct {
        QString name;
        bool stale; // goes when no journal names it and nothing holds it
    } files[] = {
        {cat + "/stray.db-mj0A1B2C3D", true},
        {cat + "/stray.db-mj0A1B2C3D4", true},
        {cat + "/short.db-mj0A1B2C3", false},
        {cat + "/lower.db-mj0a1b2c3d", false},
        {cat + "/long.db-mj0A1B2C3D4E", false},
        {home + "/root.db-mjDEADBEEF", true},
        {home + "/cache/cache.db-mj12345678", true},
    };
    const QString link = cat + "/linked.db-mjABCDEF01", held = cat + "/held.db-mjABCDEF02";
    const QString journal = cat + "/other.db-journal";
    const auto place = [&] {
        for (const auto& f : files)
            EXPECT_TRUE(write(f.name, "stray.db")) << f.name.toStdString();
        EXPECT_TRUE(write(held, "held.db"));
        QFile::remove(link);
        EXPECT_EQ(::symlink(QFile::encodeName(files[0].name).constData(), QFile::encodeName(link).constData()), 0);
    };
    const auto left = [&](const QString& file) { return QFileInfo::exists(file) || QFileInfo(file).isSymLink(); };

    // No journal: the stale ones go, the held one and the link stay; a check removes nothing.
    ASSERT_TRUE(QDir().mkpath(home + "/cache"));
    place();
    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    EXPECT_EQ(run({"check", cat, cat + "/library/photos"}).status, 0);
    for (const auto& f : files)
        EXPECT_TRUE(left(f.name)) << "a check removed " << f.name.toStdString();
    for (const char* mode : {"job", "import"}) {
        SCOPED_TRACE(mode);
        place();
        EXPECT_EQ(run({mode, cat, path("photos")}).status, 0);
        for (const auto& f : files)
            EXPECT_EQ(left(f.name), !f.stale || (std::string(mode) == "import" && f.name.startsWith(home)))
                << f.name.toStdString();
        EXPECT_TRUE(left(held));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    holder.close();

    // A journal that names one keeps it; the others still go.
    place();
    ASSERT_TRUE(write(journal, "header stray.db-mj0A1B2C3D trailer"));
    EXPECT_EQ(run({"job", cat, path("photos")}).status, 0);
    EXPECT_TRUE(left(files[0].name));
    EXPECT_FALSE(left(files[1].name));
    EXPECT_FALSE(left(held));

    // A journal of 256 MiB is read (it names nothing: they go); one byte more is not, and all stay.
    for (const qint64 size : {qint64(256) << 20, (qint64(256) << 20) + 1}) {
        SCOPED_TRACE(size);
        place();
        QFile::remove(journal);
        QFile sparse(journal);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(size));
        sparse.close();
        EXPECT_EQ(run({"job", cat, path("photos")}).status, 0);
        const bool read = size == qint64(256) << 20;
        for (const auto& f : files)
            EXPECT_EQ(left(f.name), !(f.stale && read)) << f.name.toStdString();
        EXPECT_EQ(QFileInfo(journal).size(), size);
    }
    QFile::remove(journal);
}

// The thumbnails a job develops after its copies are for the masters the catalogue holds: a
// photograph that lies in the library folder without being imported (put there by another
// program) gets no master row from it, while the job's own photograph keeps its one master.
TEST_F(LmvImportReports, APhotographInTheLibraryTheCatalogueDoesNotHoldGetsNoMaster)
{
    const QString tiffs = path("tiffs");
    ASSERT_TRUE(QDir().mkpath(tiffs));
    ASSERT_TRUE(QFile::copy(path("photos/photo01.tif"), tiffs + "/photo01.tif"));
    ASSERT_TRUE(QDir().mkpath(path("empty")));
    const QString cat = path("cat");
    const auto masters = [&] {
        QStringList names;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("masters"));
            db.setDatabaseName(cat + "/base");
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("select count(*), count(nullif(coalesce(thumbID, 0), 0)) from Master")) &&
                    q.next())
                    names << q.value(0).toString() << q.value(1).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("masters"));
        return names;
    };
    const Outcome first = run({"job", cat, tiffs});
    ASSERT_EQ(first.status, 0) << first.err.join('\n').toStdString();
    ASSERT_EQ(masters(), QStringList({"1", "1"}));
    const QString copies = cat + "/library/tiffs";
    ASSERT_TRUE(QFileInfo(copies + "/photo01.tif").isFile());
    // A TIFF embeds no thumbnail: nothing but this step would give the stray one a row.
    ASSERT_TRUE(QFile::copy(path("photos/photo01.tif"), copies + "/stray.tif"));

    const Outcome next = run({"job", cat, path("empty")});
    EXPECT_EQ(next.status, 0) << next.err.join('\n').toStdString();
    EXPECT_EQ(masters(), QStringList({"1", "1"}));
    EXPECT_TRUE(QFileInfo(copies + "/stray.tif").isFile());
}

// Only a claim a run could have made is taken for a killed run's: a file of the claims' pattern
// whose middle is no job id a run gives (the null id, an id in braces, no id at all) is the
// user's and stays, while a killed run's claim beside them goes.
TEST_F(LmvImportReports, FilesOfTheClaimsPatternThatNoRunMadeStay)
{
    const QString cat = path("claims");
    const Outcome first = run({"job", cat, path("photos")});
    ASSERT_EQ(first.status, 0) << first.err.join('\n').toStdString();
    const QUuid killedRun = QUuid::createUuid();
    const QString killed = QStringLiteral("import-") + killedRun.toString(QUuid::WithoutBraces) + QStringLiteral(".lock");
    const QStringList kept = {
        QStringLiteral("import-00000000-0000-0000-0000-000000000000.lock"),
        QStringLiteral("import-") + QUuid::createUuid().toString() + QStringLiteral(".lock"),
        QStringLiteral("import-.lock"),
    };
    for (const QString& name : kept + QStringList{killed}) {
        QFile f(cat + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write("the user's\n");
    }
    const Outcome next = run({"job", cat, path("photos")});
    EXPECT_EQ(next.status, 0) << next.err.join('\n').toStdString();
    for (const QString& name : kept) {
        QFile f(cat + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString() << " was removed";
        EXPECT_EQ(f.readAll(), QByteArray("the user's\n")) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(cat + "/" + killed));
}

// A catalogue folder that cannot be made, or that is there but takes no file, is refused by both
// with the system's reason, status 1, and nothing made or changed; a missing one, however deep,
// is made first and the import goes on.
TEST_F(LmvImportReports, ACatalogueFolderThatCannotBeWrittenIsRefusedWithTheSystemsReason)
{
    {
        QFile plain(path("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("the user's\n");
    }
    const struct {
        QString catalogue;
        int error;
    } cases[] = {
        {path("plain/cat"), ENOTDIR},                                   // made below a file
        {path("cat-") + QString(300, QLatin1Char('n')), ENAMETOOLONG},  // a name no folder can have
        {path("plain"), ENOTDIR},                                       // there, but a file
    };
    for (const auto& c : cases) {
        for (const char* mode : {"import", "job"}) {
            SCOPED_TRACE(std::string(mode) + " into " + c.catalogue.left(80).toStdString());
            const Outcome r = run({mode, c.catalogue, path("photos")});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.join('\n').toStdString(),
                      ("lmv-import: the catalogue folder '" + c.catalogue + "' cannot be written: " +
                       QString::fromLocal8Bit(std::strerror(c.error)) + "; nothing was imported")
                          .toStdString());
            EXPECT_EQ(r.out, QStringList());
            EXPECT_FALSE(QFileInfo::exists(c.catalogue + "/base"));
        }
    }
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), QByteArray("the user's\n"));

    const QString deep = path("new/deeper/cat");
    const Outcome made = run({"import", deep, path("photos")});
    EXPECT_EQ(made.status, 0) << made.err.join('\n').toStdString();
    EXPECT_EQ(made.out.value(made.out.size() - 1), "imported 4 files: 0 re-imported, 0 unchanged, 0 skipped");
    EXPECT_TRUE(QFileInfo(deep + "/base").isFile());
}

namespace {

// The lines of a run's standard error that name an entry, by the name they give it.
QStringList namedIn(const QStringList& err)
{
    static const QRegularExpression named(QStringLiteral("^lmv-import: (.*?): .*; (skipped, )?not imported$"));
    QStringList names;
    for (const QString& line : err) {
        const QRegularExpressionMatch m = named.match(line);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

// The counts of a job's last line: given, imported, unchanged, not imported; empty without one.
QList<int> jobCounts(const QStringList& out)
{
    static const QRegularExpression counts(
        QStringLiteral("^of (\\d+) photographs: (\\d+) imported, (\\d+) unchanged, (\\d+) not imported; \\d+ other files "
                       "skipped(?:; (\\d+) entr(?:y|ies) that could not be read)?$"));
    const QRegularExpressionMatch m = counts.match(out.value(out.size() - 1));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
            m.captured(5).toInt()};
}

}  // namespace

// Every entry the walk of a run meets, and every way it meets it, failing in turn: each is named
// (itself, or what the job met below it), counted as not imported (a photograph) or as an entry
// that could not be read (a folder, whose photographs are unknown), and the run ends with status 1.
// The entries and the ways are not listed here: a first run of each mode writes down every
// opening, listing and look of an entry below the folder it is given (the preloaded shim's log),
// and each entry found there then fails as a damaged one (every call on it), and each folder that
// was opened also as one closed to its user, one that can be listed but not entered, and one
// whose listing breaks off. The failures come from the shim, so they hold for root as well.
TEST_F(LmvImportReports, EveryEntryTheWalkMeetsIsNamedWhenItCannotBeOpenedOrLookedAt)
{
    const QString tree = path("tree");
    ASSERT_TRUE(QDir().mkpath(tree + "/sub/deeper"));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, tree + "/" + name));
    ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), tree + "/sub/deep.jpg"));
    ASSERT_TRUE(QFile::copy(path("photos/photo02.jpg"), tree + "/sub/deeper/d.jpg"));
    writeRaw(QFile::encodeName(tree + "/notes"), "not a photograph\n");
    writeRaw(QFile::encodeName(tree + "/side.xmp"), "<x/>\n");
    ASSERT_EQ(::symlink("photo00.jpg", QFile::encodeName(tree + "/link.jpg").constData()), 0);
    ASSERT_EQ(::symlink("loop.jpg", QFile::encodeName(tree + "/loop.jpg").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree + "/pipe.jpg").constData(), 0644), 0);
    int runs = 0;
    for (const char* mode : {"import", "job"}) {
        SCOPED_TRACE(mode);
        const bool job = std::string(mode) == "job";
        const QString log = path(QStringLiteral("walk-%1.log").arg(QLatin1String(mode)));
        const QMap<QString, QString> shim = {{"LD_PRELOAD", LMV_WALK_FAULTS}, {"LMV_TEST_WALK_ROOT", tree}};
        QMap<QString, QString> recording = shim;
        recording.insert("LMV_TEST_WALK_LOG", log);
        const Outcome clean = run({mode, path(QStringLiteral("clean-%1").arg(QLatin1String(mode))), tree}, QString(),
                                  QStringLiteral(LMV_IMPORT), recording);
        ASSERT_EQ(clean.status, 1);  // the notes, the FIFO and the link that leads round
        const QStringList cleanNamed = namedIn(clean.err);
        // What the run met: the entries that are there, and the folders it opened.
        QMap<QString, bool> met;  // path -> opened as a folder
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() != 2)
                continue;
            QString entry = QFile::decodeName(fields[1]);
            if (entry.endsWith("/."))
                entry.chop(2);
            struct stat st;
            if (::lstat(QFile::encodeName(entry).constData(), &st) != 0)
                continue;  // a side file looked for and not there
            met[entry] = met.value(entry) || (S_ISDIR(st.st_mode) && fields[0].startsWith("open"));
        }
        ASSERT_TRUE(met.contains(tree) && met.value(tree)) << "the folder given was not met";
        ASSERT_TRUE(met.contains(tree + "/photo01.tif"));
        ASSERT_EQ(met.contains(tree + "/sub/deeper/d.jpg"), job) << "only a job walks the folders below";
        // Of what the clean run met, what cannot be looked at or followed as it is is named already.
        for (auto it = met.begin(); it != met.end(); ++it) {
            struct stat st;
            const QByteArray entry = QFile::encodeName(it.key());
            if (::stat(entry.constData(), &st) != 0 && errno != ENOENT) {
                EXPECT_TRUE(cleanNamed.contains(it.key().mid(tree.size() + 1))) << it.key().toStdString();
            }
        }
        for (auto it = met.begin(); it != met.end(); ++it) {
            QStringList kinds{"broken"};
            if (it.value())
                kinds << "closed" << "unenterable" << "cut";
            const QString below = it.key() == tree ? QString() : it.key().mid(tree.size() + 1);
            for (const QString& kind : kinds) {
                SCOPED_TRACE((kind + " " + (below.isEmpty() ? QStringLiteral("(the folder given)") : below)).toStdString());
                QMap<QString, QString> faulty = shim;
                faulty.insert("LMV_TEST_WALK_FAULT", kind + ":" + it.key());
                const QString catalogue = path(QStringLiteral("cat-%1").arg(QString::number(++runs)));
                const Outcome r = run({mode, catalogue, tree}, QString(), QStringLiteral(LMV_IMPORT), faulty);
                EXPECT_EQ(r.status, 1) << r.err.join('\n').toStdString();
                if (below.isEmpty() && kind != "cut") {
                    // Refused before a catalogue is made, with why.
                    ASSERT_EQ(r.err.size(), 1) << r.err.join('\n').toStdString();
                    EXPECT_TRUE(r.err[0].startsWith("lmv-import: the folder '" + tree + "' cannot be imported: ") &&
                                r.err[0].endsWith("; nothing was imported"))
                        << r.err[0].toStdString();
                    EXPECT_FALSE(QFileInfo::exists(catalogue));
                    continue;
                }
                // Named, itself or what lies below it, and each entry once.
                const QStringList named = namedIn(r.err);
                const QString shown = below.isEmpty() ? tree : below;
                EXPECT_TRUE(std::any_of(named.begin(), named.end(),
                                        [&](const QString& n) { return n == shown || n.startsWith(shown + "/"); }))
                    << r.err.join('\n').toStdString();
                EXPECT_EQ(QSet<QString>(named.begin(), named.end()).size(), named.size()) << r.err.join('\n').toStdString();
                // What the clean run named is still named, but for what lies below the entry.
                for (const QString& n : cleanNamed) {
                    if (!below.isEmpty() && n != shown && !n.startsWith(shown + "/") && !shown.startsWith(n + "/")) {
                        EXPECT_TRUE(named.contains(n)) << n.toStdString() << ": " << r.err.join('\n').toStdString();
                    }
                }
                if (job) {
                    const QList<int> c = jobCounts(r.out);
                    ASSERT_EQ(c.size(), 5) << r.out.join('\n').toStdString();
                    EXPECT_EQ(c[0], c[1] + c[2] + c[3]) << r.out.last().toStdString();
                    // a photograph not imported, or an entry not read that may hold some
                    EXPECT_GE(c[3] + c[4], 1) << r.out.last().toStdString();
                } else {
                    EXPECT_TRUE(r.out.value(r.out.size() - 1).contains(" not readable")) << r.out.join('\n').toStdString();
                }
            }
        }
    }
    EXPECT_GE(runs, 20);
}

// A job is given its photographs by the run's one walk. A folder below that closes or fails once
// the walk has listed it (as a chmod 000 or a failing disk between two walks would) loses none of
// its photographs in silence: each is named, and none is counted unchanged. An entry the walk could
// not look at is named and not imported, even though a second look would work. A link to a device
// is one entry skipped, not also a photograph not imported. Run again, what the catalogue holds is
// unchanged because it was found there, and what is still out of reach is named again.
TEST_F(LmvImportReports, AJobImportsWhatItsOneWalkFoundAndNamesEveryOtherPhotograph)
{
    const QString tree = path("one-walk");
    ASSERT_TRUE(QDir().mkpath(tree + "/sub"));
    for (const char* name : {"photo00.jpg", "photo02.jpg"})
        ASSERT_TRUE(QFile::copy(path("photos/") + name, tree + "/" + name));
    ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), tree + "/sub/a.jpg"));
    ASSERT_TRUE(QFile::copy(path("photos/photo02.jpg"), tree + "/sub/b.jpg"));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(tree + "/zero.jpg").constData()), 0);
    const QString zero = "lmv-import: zero.jpg: it is a device, not a regular file; skipped, not imported";
    struct Case {
        const char* fault;  // kind:entry below the tree, or none
        QStringList named;  // besides the link
        const char* counts;
        bool secondRun;  // on the catalogue of the case before
    } cases[] = {
        {"", {}, "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 1 other files skipped", false},
        {"", {}, "of 4 photographs: 0 imported, 4 unchanged, 0 not imported; 1 other files skipped", true},
        {"shut:sub", {"sub/a.jpg", "sub/b.jpg"},
         "of 4 photographs: 2 imported, 0 unchanged, 2 not imported; 1 other files skipped", false},
        {"failing:sub", {"sub/a.jpg", "sub/b.jpg"},
         "of 4 photographs: 2 imported, 0 unchanged, 2 not imported; 1 other files skipped", false},
        {"shut:sub", {"sub/a.jpg", "sub/b.jpg"},
         "of 4 photographs: 0 imported, 2 unchanged, 2 not imported; 1 other files skipped", true},
        {"firstlook:sub/a.jpg", {"sub/a.jpg"},
         "of 4 photographs: 3 imported, 0 unchanged, 1 not imported; 1 other files skipped", false},
    };
    QString catalogue;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        if (!c.secondRun)
            catalogue = path(QStringLiteral("cat-one-walk-%1").arg(++n));
        QMap<QString, QString> shim = {{"LD_PRELOAD", LMV_WALK_FAULTS}, {"LMV_TEST_WALK_ROOT", tree}};
        const QString fault = QString::fromLatin1(c.fault);
        if (!fault.isEmpty())
            shim.insert("LMV_TEST_WALK_FAULT", fault.section(':', 0, 0) + ":" + tree + "/" + fault.section(':', 1));
        const Outcome r = run({"job", catalogue, tree}, QString(), QStringLiteral(LMV_IMPORT), shim);
        EXPECT_EQ(r.status, 1) << r.err.join('\n').toStdString();
        EXPECT_EQ(r.out.value(r.out.size() - 1), QString::fromLatin1(c.counts)) << r.out.join('\n').toStdString();
        QStringList named = namedIn(r.err);
        EXPECT_EQ(named.count("zero.jpg"), 1) << r.err.join('\n').toStdString();
        EXPECT_TRUE(r.err.contains(zero)) << r.err.join('\n').toStdString();
        named.removeAll("zero.jpg");
        EXPECT_EQ(named, c.named) << r.err.join('\n').toStdString();
        EXPECT_EQ(r.err.size(), c.named.size() + 1) << r.err.join('\n').toStdString();
        // What was named left nothing in the library.
        for (const QString& left : c.named) {
            EXPECT_FALSE(QFileInfo::exists(catalogue + "/library/one-walk/" + left)) << left.toStdString();
        }
    }
}

// Folders closed in the ways the system closes them to a user (run as root, to another user than
// their owner, since root passes through): a folder below that cannot be read (0700 of another
// owner), one below that can be listed but not entered (0744), and the folder given readable but
// not enterable. Each is named with the system's reason and counted, and the run ends with status 1;
// the folder given is refused before a catalogue is made.
TEST_F(LmvImportReports, FoldersClosedToTheirUserAreNamedAndCounted)
{
    const bool root = ::geteuid() == 0;
    if (root && QProcess::execute(QStringLiteral("setpriv"), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"}) != 0)
        GTEST_SKIP() << "run as root, with no other user to run as: permissions would not close a folder";
    char tmpl[] = "/tmp/lmv-import-closed-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const QString base = QString::fromLocal8Bit(tmpl);
    struct Removal {
        QString folder;
        ~Removal()
        {
            QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), folder});
            QDir(folder).removeRecursively();
        }
    } removal{base};
    ASSERT_EQ(::chmod(tmpl, 0777), 0);
    const QString given = base + "/photos";
    ASSERT_TRUE(QDir().mkpath(given + "/closed"));
    ASSERT_TRUE(QDir().mkpath(given + "/listed"));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, given + "/" + name));
    ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), given + "/closed/c.jpg"));
    ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), given + "/listed/l.jpg"));
    const QString unenterable = base + "/unenterable";
    ASSERT_TRUE(QDir().mkpath(unenterable));
    ASSERT_TRUE(QFile::copy(path("photos/photo00.jpg"), unenterable + "/u.jpg"));
    // Closed to another user by the bits of others (0700, 0744), to their owner by the owner's.
    const int closed = root ? 0700 : 0000, listedOnly = root ? 0744 : 0644;
    for (const auto& mode : {std::make_pair(given, 0755), std::make_pair(given + "/closed", closed),
                             std::make_pair(given + "/listed", listedOnly), std::make_pair(unenterable, listedOnly)})
        ASSERT_EQ(::chmod(QFile::encodeName(mode.first).constData(), mode.second), 0);
    // As another user when run as root; the folders then belong to another owner than the run's.
    auto runAs = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), base + "/home");
        p.setProcessEnvironment(env);
        if (root)
            p.start(QStringLiteral("setpriv"), QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", LMV_IMPORT} + args);
        else
            p.start(QStringLiteral(LMV_IMPORT), args);
        Outcome r;
        if (!p.waitForFinished(int(lmvtest::kWaitLimitMs)))
            return r;
        r.status = p.exitCode();
        for (const QString& l : QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts))
            if (!l.startsWith("QStandardPaths: "))
                r.err << l;
        r.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return r;
    };
    ASSERT_TRUE(QDir().mkpath(base + "/home"));
    ASSERT_EQ(::chmod(QFile::encodeName(base + "/home").constData(), 0777), 0);
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES)).toLower();
    const Outcome job = runAs({"job", base + "/cat-job", given});
    EXPECT_EQ(job.status, 1);
    EXPECT_EQ(job.err, QStringList({"lmv-import: closed: the folder cannot be read: permission denied; not imported",
                                    "lmv-import: listed: the folder cannot be entered: permission denied; not imported"}))
        << denied.toStdString();
    // The two folders are no photographs: the four photographs are counted, then the two.
    EXPECT_EQ(job.out, QStringList({"import job done, 2 not readable",
                                    "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 0 other files "
                                    "skipped; 2 entries that could not be read"}));
    // An import reads the folder itself only: the folders below are none of its entries.
    const Outcome import = runAs({"import", base + "/cat-import", given});
    EXPECT_EQ(import.status, 0) << import.err.join('\n').toStdString();
    for (const char* mode : {"import", "job"}) {
        SCOPED_TRACE(mode);
        const QString catalogue = base + "/cat-unenterable-" + mode;
        const Outcome r = runAs({mode, catalogue, unenterable});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, QStringList({"lmv-import: the folder '" + unenterable +
                                      "' cannot be imported: it cannot be entered: permission denied; nothing was imported"}));
        EXPECT_FALSE(QFileInfo::exists(catalogue));
    }
}

// A path given whose bytes are no valid UTF-8 (the folder's own name, a folder on its way, the
// working folder of a relative one) is refused with why, never called missing, in every place the
// command line takes a path; a missing one is called missing.
TEST_F(LmvImportReports, APathThatIsNoValidUtf8IsRefusedWithWhy)
{
    // Qt's removal cannot name what is no valid UTF-8: all of it lies in a folder that it can.
    const QString topText = path("bytes");
    const QByteArray top = QFile::encodeName(topText);
    struct Removal {
        QString folder;
        ~Removal() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), folder}); }
    } removal{topText};
    ASSERT_EQ(::mkdir(top, 0755), 0);
    ASSERT_EQ(::mkdir(top + "/caf\xe9", 0755), 0);
    ASSERT_EQ(::mkdir(top + "/caf\xe9/photos", 0755), 0);
    writeRaw(top + "/caf\xe9/photos/photo00.jpg", contents(path("photos/photo00.jpg")));
    // A folder beside it, whose own path is valid UTF-8.
    ASSERT_EQ(::mkdir(top + "/plain", 0755), 0);
    writeRaw(top + "/plain/photo00.jpg", contents(path("photos/photo00.jpg")));
    const QString real = QFileInfo(topText).canonicalFilePath();
    const QString notCarried = "its path is not valid UTF-8 and cannot be kept exactly";
    // The command line byte for byte, which QProcess's text would re-encode; the standard error
    // into a file.
    const QByteArray errFile = QFile::encodeName(path("bytes.err"));
    QList<QByteArray> envBytes;
    for (const QString& e : runEnvironment().toStringList())
        envBytes << QFile::encodeName(e);
    auto runBytes = [&](const QList<QByteArray>& args, const QByteArray& cwd) {
        std::vector<char*> argv{const_cast<char*>(LMV_IMPORT)}, envp;
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        for (const QByteArray& e : envBytes)
            envp.push_back(const_cast<char*>(e.constData()));
        envp.push_back(nullptr);
        Outcome r;
        const pid_t child = ::fork();
        if (child == 0) {
            const int err = ::open(errFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || ::dup2(err, 2) < 0 || ::chdir(cwd.constData()) != 0)
                _exit(126);
            ::execve(LMV_IMPORT, argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return r;
        r.status = WEXITSTATUS(status);
        for (const QString& l : QString::fromUtf8(contents(QFile::decodeName(errFile))).split('\n', Qt::SkipEmptyParts))
            if (!l.startsWith("QStandardPaths: "))
                r.err << l;
        return r;
    };
    const struct {
        QList<QByteArray> args;
        QByteArray cwd;
        QString said;
    } cases[] = {
        {{"job", top + "/cat", top + "/caf\xe9/photos"}, top,
         "the folder '" + topText + "/caf\\xe9/photos' cannot be imported: " + notCarried + "; nothing was imported"},
        {{"import", top + "/cat", top + "/caf\xe9"}, top,
         "the folder '" + topText + "/caf\\xe9' cannot be imported: " + notCarried + "; nothing was imported"},
        // A relative path of its own valid UTF-8 is not called so: the working folder's path is at
        // fault. The advice works: the folder to rename, or the same place spelt in valid UTF-8.
        {{"job", top + "/cat", "photos"}, top + "/caf\xe9",
         "the folder 'photos' cannot be imported: it lies in the working folder '" + topText +
             "/caf\\xe9', whose path is not valid UTF-8 and cannot be kept exactly (rename '" + real +
             "/caf\\xe9' to a name of valid UTF-8 first); nothing was imported"},
        {{"job", "../h/c4", "."}, top + "/caf\xe9/photos",
         "the catalogue folder '../h/c4' cannot be written: it lies in the working folder '" + topText +
             "/caf\\xe9/photos', whose path is not valid UTF-8 and cannot be kept exactly (rename '" + real +
             "/caf\\xe9' to a name of valid UTF-8 first); nothing was imported"},
        {{"job", top + "/cat", "../plain"}, top + "/caf\xe9",
         "the folder '../plain' cannot be imported: it lies in the working folder '" + topText +
             "/caf\\xe9', whose path is not valid UTF-8 and cannot be kept exactly (give it as '" + real +
             "/plain'); nothing was imported"},
        {{"import", top + "/caf\xe9/cat", path("photos").toUtf8()}, top,
         "the catalogue folder '" + topText + "/caf\\xe9/cat' cannot be written: " + notCarried + "; nothing was imported"},
        {{"check", top + "/cat", "caf\xe9"}, top, "the folder 'caf\\xe9' cannot be checked: " + notCarried},
        // Bytes that print nothing are escaped beside the ones that are no text: a DEL too.
        {{"check", top + "/cat", "d\x7f\x1b\x1f~caf\xe9"}, top,
         "the folder 'd\\x7f\\x1b\\x1f~caf\\xe9' cannot be checked: it does not exist"},
        {{"check", "caf\xe9", top + "/photos"}, top, "the catalogue 'caf\\xe9' cannot be checked: " + notCarried},
        {{"generate", "caf\xe9/more"}, top, "the folder 'caf\\xe9/more' cannot be made: " + notCarried},
        {{"job", top + "/cat", top + "/gon\xe9"}, top,
         "the folder '" + topText + "/gon\\xe9' cannot be imported: it does not exist; nothing was imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        const Outcome r = runBytes(c.args, c.cwd);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, QStringList({"lmv-import: " + c.said}));
        EXPECT_FALSE(QFileInfo::exists(topText + "/cat"));
    }
    // The place given as advised is taken, from the same working folder.
    const Outcome advised = runBytes({"job", top + "/cat", QFile::encodeName(real + "/plain")}, top + "/caf\xe9");
    EXPECT_EQ(advised.status, 0) << advised.err.join('\n').toStdString();
    // Nothing was made beside the folder that was there.
    QList<QByteArray> names;
    if (DIR* d = ::opendir((top + "/caf\xe9").constData())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                names << QByteArray(e->d_name);
        ::closedir(d);
    }
    EXPECT_EQ(names, QList<QByteArray>({"photos"}));
}

// What the refusal above must leave alone: folders and catalogues named in UTF-8 beyond ASCII (the
// names photographers give their folders) are imported, by both commands and by a relative name,
// and checked.
TEST_F(LmvImportReports, APathOfValidUtf8BeyondAsciiIsImportedAndChecked)
{
    const QString top = path(QStringLiteral("Z\u00fcrich caf\u00e9 \u5199\u771f"));
    ASSERT_TRUE(QDir().mkpath(top + "/Fotos"));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, top + "/Fotos/" + name));
    ASSERT_TRUE(QFile::rename(top + "/Fotos/photo02.jpg", top + QStringLiteral("/Fotos/Stra\u00dfe \u00e9t\u00e9.jpg")));
    const QString cat = top + QStringLiteral("/K\u00e4se");
    const Outcome import = run({"import", cat, top + "/Fotos"});
    EXPECT_EQ(import.status, 0) << import.err.join('\n').toStdString();
    EXPECT_EQ(import.err, QStringList());
    ASSERT_FALSE(import.out.isEmpty());
    EXPECT_EQ(import.out.last(), "imported 4 files: 0 re-imported, 0 unchanged, 0 skipped");
    const Outcome check = run({"check", cat, top + "/Fotos"});
    EXPECT_EQ(check.status, 0) << check.err.join('\n').toStdString();
    ASSERT_FALSE(check.out.isEmpty());
    EXPECT_TRUE(check.out.last().startsWith("checked 4 masters, 4 with EXIF, 4 with thumbnails"))
        << check.out.last().toStdString();
    // The job, with the folder named relative to a working folder of such a name.
    const Outcome job = run({"job", QStringLiteral("J\u00f6b"), "Fotos"}, top);
    EXPECT_EQ(job.status, 0) << job.err.join('\n').toStdString();
    EXPECT_EQ(job.out, QStringList({"import job done",
                                    "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 0 other files skipped"}));
}

// A run's new claim is never taken, and removed, by another run's sweep of the claims killed runs
// left: the first run is held between its claim file's opening and its lock (a preloaded hook
// waits there until the test lets it go), the second run imports its own folder whole meanwhile,
// and then the first one files and ends its job as well.
TEST_F(LmvImportReports, AClaimBeingMadeIsNotSweptByAnotherRun)
{
    const QString catalogue = path("shared");
    const QString other = path("other");
    ASSERT_TRUE(QDir().mkpath(other));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, other + "/" + name));
    const QByteArray fifo = QFile::encodeName(path("at-the-lock"));
    QProcess first;
    startJobHeldAtItsClaim(first, catalogue, path("photos"), fifo);
    if (HasFatalFailure())
        return;
    const Outcome second = run({"job", catalogue, other});
    EXPECT_EQ(second.status, 0) << second.err.join('\n').toStdString();
    EXPECT_EQ(second.out, QStringList({"import job done",
                                       "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 0 other files skipped"}));
    letGo(first, fifo);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(first.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              QStringList({"import job done",
                           "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 0 other files skipped"}));
    EXPECT_EQ(QDir(catalogue).entryList({QStringLiteral("import-*.lock")}, QDir::Files | QDir::Hidden), QStringList());
}

// A job and an import at once on one catalogue, under the user folders of two users (two
// stations): the one that finds the catalogue held says which program holds it, by name and
// process id, and changes nothing; once the job is done the import goes ahead.
TEST_F(LmvImportReports, ARunThatFindsTheCatalogueHeldSaysWhichProgramHoldsIt)
{
    const QString catalogue = path("cat-held");
    ASSERT_TRUE(QDir().mkpath(catalogue));
    const QByteArray fifo = QFile::encodeName(path("held.fifo"));
    QProcess job;
    startJobHeldAtItsClaim(job, catalogue, path("photos"), fifo);
    if (HasFatalFailure())
        return;
    m_user = QStringLiteral("other");
    const QString lock = catalogue + "/kestravon.lock";
    const QByteArray before = contents(lock);
    const Outcome held = run({"import", catalogue, path("photos")});
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(held.err, QStringList({QStringLiteral("lmv-import: the catalogue could not be opened: it is in use by "
                                                    "another program (lmv-import, process %1), which holds its lock "
                                                    "file '%2'")
                                         .arg(job.processId())
                                         .arg(lock)}));
    EXPECT_EQ(contents(lock), before);
    letGo(job, fifo);
    EXPECT_EQ(job.exitCode(), 0) << job.readAllStandardError().toStdString();
    const Outcome after = run({"import", catalogue, path("photos")});
    EXPECT_EQ(after.status, 0) << after.err.join('\n').toStdString();
}

// A check of a catalogue whose making was stopped before its uuid was written (the state a run
// killed then leaves: its files and no uuid) says why it cannot be opened, as does one of a folder
// that holds no catalogue.
TEST_F(LmvImportReports, ACheckOfACatalogueNeverCompletedSaysWhy)
{
    const QString catalogue = path("cat-unfinished");
    ASSERT_EQ(run({"import", catalogue, path("photos")}).status, 0);
    ASSERT_TRUE(QFile::remove(catalogue + "/lmv-import.uuid"));
    const Outcome unfinished = run({"check", catalogue, path("photos")});
    EXPECT_EQ(unfinished.status, 1);
    EXPECT_EQ(unfinished.err, QStringList({"lmv-import: the catalogue could not be opened: it was never completed (the "
                                           "run that made it was stopped); an import makes it again"}));
    ASSERT_TRUE(QDir().mkpath(path("no-catalogue")));
    const Outcome none = run({"check", path("no-catalogue"), path("photos")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, QStringList({"lmv-import: the catalogue could not be opened: there is no catalogue in it"}));
    // The import it speaks of makes it again.
    const Outcome again = run({"import", catalogue, path("photos")});
    EXPECT_EQ(again.status, 0) << again.err.join('\n').toStdString();
    EXPECT_EQ(run({"check", catalogue, path("photos")}).status, 0);
}

// Whether process `pid` waits for a lock on a file (the kernel's list of locks marks a waiter "->").
bool waitsForALock(qint64 pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "->" && fields[5].toLongLong() == pid)
            return true;
    }
    return false;
}

// Two jobs that make one new catalogue at once: the second waits until the first has made it, and
// then opens the same catalogue. The first is held while it opens the catalogue it is making (at
// the library's lock of the catalogue folder); the second runs meanwhile, and is let go on once it
// ended or waits. Each imports its photographs, and each run again finds them in the catalogue.
TEST_F(LmvImportReports, TwoJobsThatMakeOneCatalogueAtOnceMakeItOnce)
{
    const QString other = path("other-photos");
    ASSERT_TRUE(QDir().mkpath(other));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, other + "/" + name));
    const QString above = path("new");
    ASSERT_TRUE(QDir().mkpath(above));
    const QString catalogue = above + "/cat";
    const QByteArray fifo = QFile::encodeName(path("making.fifo"));
    QProcess first;
    startJobHeldAtItsClaim(first, catalogue, path("photos"), fifo, above);
    if (HasFatalFailure())
        return;
    QProcess second;
    second.setProcessEnvironment(runEnvironment());
    second.start(QStringLiteral(LMV_IMPORT), {"job", catalogue, other});
    ASSERT_TRUE(second.waitForStarted(int(lmvtest::kWaitLimitMs)));
    while (second.state() == QProcess::Running && !waitsForALock(second.processId()))
        second.waitForFinished(5);
    letGo(first, fifo);
    if (second.state() != QProcess::NotRunning) {
        ASSERT_TRUE(second.waitForFinished(int(lmvtest::kWaitLimitMs)));
    }
    const QString done = "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 0 other files skipped";
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(first.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(1), done);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(1), done);
    // Made once: one catalogue registered for the folder, under the uuid kept beside it.
    {
        QSqlDatabase root = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made-once"));
        root.setDatabaseName(catalogue + "/home/rootdb");
        ASSERT_TRUE(root.open());
        QSqlQuery q(root);
        ASSERT_TRUE(q.exec(QStringLiteral("select guid from DB where name = 'import'")));
        QStringList registered;
        while (q.next())
            registered << q.value(0).toString();
        EXPECT_EQ(registered, QStringList({QUuid(QString::fromLatin1(contents(catalogue + "/lmv-import.uuid").trimmed()))
                                               .toString()}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("made-once"));
    for (const QString& folder : {path("photos"), other}) {
        const Outcome again = run({"job", catalogue, folder});
        EXPECT_EQ(again.status, 0) << again.err.join('\n').toStdString();
        EXPECT_EQ(again.out.value(1), "of 4 photographs: 0 imported, 4 unchanged, 0 not imported; 0 other files skipped")
            << folder.toStdString();
    }
}

// Two jobs on one new catalogue, the second started while the first files its job. The library's
// opening of a catalogue deletes the rows of each job it does not find filed, from a listing taken
// before the delete: a job filed in between loses its rows while it imports, and then counts none
// of its photographs. The first makes the catalogue and is held at its claim (its job not filed
// yet); the second is held while it opens the catalogue (at the library's lock of the catalogue
// folder). The first, let go, waits until the second has opened it before it files its job; each
// then imports and counts its own photographs.
TEST_F(LmvImportReports, AJobIsFiledOnlyWhileNoOtherRunOpensTheCatalogue)
{
    const QString other = path("other-photos");
    ASSERT_TRUE(QDir().mkpath(other));
    for (const QString& name : QDir(path("photos")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(path("photos") + "/" + name, other + "/" + name));
    const QString above = path("filed");
    ASSERT_TRUE(QDir().mkpath(above));
    const QString catalogue = above + "/cat";
    const QByteArray atClaim = QFile::encodeName(path("claim.fifo"));
    const QByteArray atOpen = QFile::encodeName(path("open.fifo"));
    QProcess first, second;
    startJobHeldAtItsClaim(first, catalogue, path("photos"), atClaim);
    if (HasFatalFailure())
        return;
    startJobHeldAtItsClaim(second, catalogue, other, atOpen, above);
    if (HasFatalFailure())
        return;
    release(first, atClaim);
    if (HasFatalFailure())
        return;
    while (first.state() == QProcess::Running && !waitsForALock(first.processId()))
        first.waitForFinished(5);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first job was filed and ran while the second opened the "
                                                   "catalogue";
    letGo(second, atOpen);
    if (first.state() != QProcess::NotRunning) {
        ASSERT_TRUE(first.waitForFinished(int(lmvtest::kWaitLimitMs)));
    }
    const QString done = "of 4 photographs: 4 imported, 0 unchanged, 0 not imported; 0 other files skipped";
    for (QProcess* p : {&first, &second}) {
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(1), done);
    }
}
