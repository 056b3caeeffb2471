// The staged lmv-develop on what it cannot develop or write, run as a user runs it: one line
// that says what the input is or what happened to the write, status 2 for a wrong command line
// and 1 for bad input or a failed write, and an earlier output left as it was.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const QByteArray kPhotos = LMV_TESTDATA_DIR "/photos/";

struct Outcome
{
    int status = -1;
    QByteArray err;
};

// Runs the program with these argument bytes (names that are not UTF-8 included), under a
// file-size limit in bytes when `fileLimit` is not 0.
Outcome run(const QTemporaryDir& home, const std::vector<QByteArray>& args, rlim_t fileLimit = 0)
{
    const QByteArray errFile = QFile::encodeName(home.filePath(QStringLiteral(".stderr")));
    const QByteArray program = LMV_DEVELOP;
    const QByteArray data = QFile::encodeName(home.path());
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen(errFile.constData(), "w", stderr))
            _exit(126);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(v, data.constData(), 1);
        if (fileLimit) {
            const rlimit limit{fileLimit, fileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(program.constData())};
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        execv(program.constData(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Outcome r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    QFile f(QFile::decodeName(errFile));
    if (f.open(QIODevice::ReadOnly))
        r.err = f.readAll();
    return r;
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5) : QByteArray();
}

class LmvDevelopRefusals : public ::testing::Test
{
protected:
    QByteArray at(const char* name) const { return QFile::encodeName(dir.path()) + "/" + name; }
    QTemporaryDir dir;
};

TEST_F(LmvDevelopRefusals, InputsThatAreNoRawFileSayWhatTheyAre)
{
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(kPhotos + "rocket.jpg"), QFile::decodeName(at("renamed.dng"))));
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(at("folder.dng"))));
    // A name that is not UTF-8, of a file that exists.
    const QByteArray latin = at("caf\xe9.dng");
    {
        FILE* f = fopen(latin.constData(), "w");
        ASSERT_TRUE(f);
        fputs("not a raw file", f);
        fclose(f);
    }
    struct Case
    {
        const char* name;
        QByteArray input;
        int status;
        QByteArray says;
    };
    const Case cases[] = {
        {"a JPEG renamed .dng", at("renamed.dng"), 1, "'" + at("renamed.dng") + "' is a JPEG image, not a camera raw file"},
        {"a JPEG", kPhotos + "rocket.jpg", 1, "is a JPEG image, not a camera raw file"},
        {"a PNG", kPhotos + "coffee.png", 1, "is a PNG image, not a camera raw file"},
        {"a TIFF photograph", kPhotos + "coffee_rgb16.tif", 1, "is a TIFF image, not a camera raw file"},
        {"a folder", at("folder.dng"), 1, "is a folder, not a raw file"},
        {"a name that is not UTF-8", latin, 1, "whose name is not valid"},
        {"a missing file", at("missing.dng"), 1, "missing.dng' does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(dir, {c.input, at("out.tif")});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        for (const char* misleading : {"does not exist", "tile could not be rendered", "Tiffer"})
            if (!c.says.contains(misleading))
                EXPECT_FALSE(r.err.contains(misleading)) << r.err.constData();
        EXPECT_FALSE(QFile::exists(QFile::decodeName(at("out.tif"))));
    }
}

TEST_F(LmvDevelopRefusals, AWrongCommandLineIsStatusTwo)
{
    for (const std::vector<QByteArray>& args :
         {std::vector<QByteArray>{"--bogus", "a.dng", "b.tif"}, std::vector<QByteArray>{"a.dng"},
          std::vector<QByteArray>{"a.dng", "b.tif", "9"}}) {
        const Outcome r = run(dir, args);
        EXPECT_EQ(r.status, 2) << args[0].constData();
        EXPECT_TRUE(r.err.startsWith("usage: lmv-develop")) << r.err.constData();
    }
}

// A write that does not fit says so, and says an earlier file is kept only where there was one.
TEST_F(LmvDevelopRefusals, AWriteThatDoesNotFitSaysWhatIsLeft)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    // Room for the working catalogue, not for the 1.8 MB TIFF.
    const rlim_t limit = 512 * 1024;
    const Outcome fresh = run(dir, {at("in.dng"), at("new.tif")}, limit);
    EXPECT_EQ(fresh.status, 1);
    EXPECT_TRUE(fresh.err.contains("larger than the file-size limit allows; nothing was written\n")) << fresh.err.constData();
    EXPECT_FALSE(fresh.err.contains("earlier")) << fresh.err.constData();
    EXPECT_FALSE(QFile::exists(QFile::decodeName(at("new.tif"))));

    ASSERT_EQ(run(dir, {at("in.dng"), at("old.tif")}).status, 0);
    const QByteArray before = digest(QFile::decodeName(at("old.tif")));
    const Outcome over = run(dir, {at("in.dng"), at("old.tif")}, limit);
    EXPECT_EQ(over.status, 1);
    EXPECT_TRUE(over.err.contains("nothing was written and the earlier file is left as it was")) << over.err.constData();
    EXPECT_EQ(digest(QFile::decodeName(at("old.tif"))), before);
}

} // namespace
