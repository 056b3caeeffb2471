// The staged lmv-develop on what it cannot develop or write, run as a user runs it: one line
// that says what the input is or what happened to the write, status 2 for a wrong command line
// and 1 for bad input or a failed write, and an earlier output left as it was.
#include "../../../rawlib/testsupport/ChildGuard.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <random>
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
// file-size limit in bytes when `fileLimit` is not 0, with `env` ("NAME=value") added, in the
// folder `cwd` when one is given.
Outcome run(const QTemporaryDir& home, const std::vector<QByteArray>& args, rlim_t fileLimit = 0,
            const std::vector<QByteArray>& env = {}, const QByteArray& cwd = QByteArray())
{
    const QByteArray errFile = QFile::encodeName(home.filePath(QStringLiteral(".stderr")));
    const QByteArray program = LMV_DEVELOP;
    const QByteArray data = QFile::encodeName(home.path());
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        testsupport::endWithTheTest(test);
        if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
            !freopen(errFile.constData(), "w", stderr))
            _exit(126);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(v, data.constData(), 1);
        for (const QByteArray& e : env)
            putenv(const_cast<char*>(e.constData()));
        if (!cwd.isEmpty() && chdir(cwd.constData()) != 0)
            _exit(126);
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

QStringList litter(const QString& folder);

class LmvDevelopRefusals : public ::testing::Test
{
protected:
    QByteArray at(const char* name) const { return QFile::encodeName(dir.path()) + "/" + name; }
    QTemporaryDir dir;
};

TEST_F(LmvDevelopRefusals, InputsThatAreNoRawFileSayWhatTheyAre)
{
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(kPhotos + "rocket.jpg"), QFile::decodeName(at("renamed.dng"))));
    // A raw file under a photograph's name (it got "the image has no size", without its name).
    ASSERT_EQ(run(dir, {"generate", at("raw.dng")}).status, 0);
    for (const char* name : {"raw.jpg", "raw.png", "raw.BMP"})
        ASSERT_TRUE(QFile::copy(QFile::decodeName(at("raw.dng")), QFile::decodeName(at(name))));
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
        {"a raw file named .jpg", at("raw.jpg"), 1, "'" + at("raw.jpg") + "' is named as a .jpg image but holds no such image"},
        {"a raw file named .png", at("raw.png"), 1, "'" + at("raw.png") + "' is named as a .png image but holds no such image"},
        {"a raw file named .BMP", at("raw.BMP"), 1, "'" + at("raw.BMP") + "' is named as a .bmp image but holds no such image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(dir, {c.input, at("out.tif")});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        for (const char* misleading : {"does not exist", "tile could not be rendered", "Tiffer"})
            if (!c.says.contains(misleading)) {
                EXPECT_FALSE(r.err.contains(misleading)) << r.err.constData();
            }
        EXPECT_FALSE(QFile::exists(QFile::decodeName(at("out.tif"))));
    }
}

// What is written is a TIFF: an output named as another kind of file is a wrong command line, and
// nothing is written (a TIFF was written under .jpg without a word).
TEST_F(LmvDevelopRefusals, AnOutputNamedAsAnotherKindIsRefused)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    {
        QFile kept(QFile::decodeName(at("kept.jpg")));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("keep me");
    }
    for (const char* name : {"out.jpg", "kept.jpg", "out.png", "out.dng"}) {
        SCOPED_TRACE(name);
        const bool existed = QFile::exists(QFile::decodeName(at(name)));
        const Outcome r = run(dir, {at("in.dng"), at(name)});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "lmv-develop: the output '" + at(name) + "' would be a TIFF named ." +
                             QByteArray(name).mid(QByteArray(name).indexOf('.') + 1) + "; name it .tif or .tiff\n");
        EXPECT_EQ(QFile::exists(QFile::decodeName(at(name))), existed);
    }
    QFile kept(QFile::decodeName(at("kept.jpg")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    for (const char* name : {"out.tif", "out.TIFF", "out"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(dir, {at("in.dng"), at(name)}).status, 0);
    }
}

TEST_F(LmvDevelopRefusals, AWrongCommandLineIsStatusTwo)
{
    // Too few or too many arguments, and a help option that "--" made a file's name.
    for (const std::vector<QByteArray>& args :
         {std::vector<QByteArray>{"a.dng"}, std::vector<QByteArray>{"a.dng", "b.tif", "0", "Step", "x"},
          std::vector<QByteArray>{"--", "--help"}, std::vector<QByteArray>{}}) {
        const Outcome r = run(dir, args);
        QByteArray line;
        for (const QByteArray& a : args)
            line += " " + a;
        EXPECT_EQ(r.status, 2) << line.constData();
        EXPECT_TRUE(r.err.startsWith("usage: lmv-develop")) << line.constData() << ": " << r.err.constData();
    }
    // Help alone does no work and says nothing on the standard error; beside anything else it is
    // an unknown option.
    for (const QByteArray& help : {QByteArray("--help"), QByteArray("-h")}) {
        const Outcome alone = run(dir, {help});
        EXPECT_EQ(alone.status, 0) << help.constData();
        EXPECT_EQ(alone.err, QByteArray()) << help.constData();
        const Outcome beside = run(dir, {help, at("in.dng"), at("out.tif")});
        EXPECT_EQ(beside.status, 2) << help.constData();
        EXPECT_TRUE(beside.err.startsWith("lmv-develop: unknown option '" + help + "'")) << beside.err.constData();
    }
    // An unknown option is named, wherever it stands; a MIP that is no number or past the last
    // level (4) is named with the levels there are (a negative one is no option).
    const QByteArray levels = "' is not one of 0 (full size) to 4\n";
    const struct {
        std::vector<QByteArray> args;
        QByteArray says;
    } named[] = {{{"--bogus", "a.dng", "b.tif"}, "lmv-develop: unknown option '--bogus' (usage: lmv-develop"},
                 {{"a.dng", "b.tif", "-x"}, "lmv-develop: unknown option '-x' (usage: lmv-develop"},
                 {{"a.dng", "b.tif", "-1"}, "lmv-develop: the MIP level '-1" + levels},
                 {{"a.dng", "b.tif", "5"}, "lmv-develop: the MIP level '5" + levels},
                 {{"a.dng", "b.tif", "7"}, "lmv-develop: the MIP level '7" + levels},
                 {{"a.dng", "b.tif", "two"}, "lmv-develop: the MIP level 'two" + levels},
                 {{"a.dng", "b.tif", "2x", "Demosaic"}, "lmv-develop: the MIP level '2x" + levels}};
    for (const auto& c : named) {
        const Outcome r = run(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.says.constData();
        EXPECT_TRUE(r.err.startsWith(c.says)) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    }
    // A STEP the main pipe has no step of is a wrong command line too, not the end of the process.
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    const Outcome unknownStep = run(dir, {at("in.dng"), at("out.tif"), "0", "Nope"});
    EXPECT_EQ(unknownStep.status, 2) << unknownStep.err.constData();
    EXPECT_EQ(unknownStep.err, "lmv-develop: 'Nope' is no step of the main pipe\n");
    EXPECT_FALSE(QFile::exists(QFile::decodeName(at("out.tif"))));
    // The last level is taken.
    const Outcome last = run(dir, {at("in.dng"), at("last.tif"), "4"});
    EXPECT_EQ(last.status, 0) << last.err.constData();
    EXPECT_TRUE(QFile::exists(QFile::decodeName(at("last.tif"))));
}

// A step the main pipe does not have is a wrong command line, said in one line (the pipe's own
// lookup would end the program); "--" ends the options, so a file whose name starts with a dash
// is developed; a name with a newline stays one line; a TIFF name longer than the folder takes is
// refused with the reason, one it just takes is written.
TEST_F(LmvDevelopRefusals, StepsNamesAndTheEndOfTheOptions)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    const Outcome step = run(dir, {at("in.dng"), at("out.tif"), "0", "NoSuchStep"});
    EXPECT_EQ(step.status, 2);
    EXPECT_EQ(step.err, "lmv-develop: 'NoSuchStep' is no step of the main pipe\n");
    EXPECT_FALSE(QFile::exists(QFile::decodeName(at("out.tif"))));

    ASSERT_TRUE(QFile::copy(QFile::decodeName(at("in.dng")), QFile::decodeName(at("-in.dng"))));
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const Outcome dashed = run(dir, {"--", "-in.dng", "-out.tif", "2"});
    EXPECT_EQ(dashed.status, 0) << dashed.err.constData();
    EXPECT_TRUE(QFile::exists(QFile::decodeName(at("-out.tif"))));
    // Only the first "--" ends the options: a second is a name (here of the TIFF).
    const Outcome second = run(dir, {"--", "-in.dng", "--"});
    EXPECT_EQ(second.status, 0) << second.err.constData();
    EXPECT_TRUE(QFile::exists(QFile::decodeName(at("--"))));
    const Outcome option = run(dir, {"-in.dng", "-out.tif", "2"});
    EXPECT_EQ(option.status, 2);
    EXPECT_TRUE(option.err.startsWith("lmv-develop: unknown option '-in.dng'")) << option.err.constData();

    const Outcome newline = run(dir, {at("in\nput.dng"), at("out.tif")});
    EXPECT_EQ(newline.status, 1);
    EXPECT_EQ(newline.err, "lmv-develop: '" + at("in\\x0aput.dng") + "' does not exist\n");

    const QByteArray longName = at(QByteArray(300, 'a').append(".tif").constData());
    const Outcome tooLong = run(dir, {at("in.dng"), longName, "2"});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.err, "lmv-develop: the TIFF could not be written: its name is too long (304 bytes; the folder "
                           "takes names of at most 255)\n");
    EXPECT_TRUE(litter(dir.path()).isEmpty());
    // Both sides of the folder's limit: a name of 255 bytes is written, one of 256 refused.
    const QByteArray longest = at(QByteArray(251, 'b').append(".tif").constData());
    const Outcome fits = run(dir, {at("in.dng"), longest, "2"});
    EXPECT_EQ(fits.status, 0) << fits.err.constData();
    EXPECT_TRUE(QFile::exists(QFile::decodeName(longest)));
    const Outcome over = run(dir, {at("in.dng"), at(QByteArray(252, 'c').append(".tif").constData()), "2"});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, "lmv-develop: the TIFF could not be written: its name is too long (256 bytes; the folder "
                        "takes names of at most 255)\n");
    EXPECT_TRUE(litter(dir.path()).isEmpty());
}

// A file of a kind that has no reader says so, rather than that the image has no size.
TEST_F(LmvDevelopRefusals, AKindOfFileThatIsNotReadIsSaidSo)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    QFile dng(QFile::decodeName(at("in.dng")));
    ASSERT_TRUE(dng.open(QIODevice::ReadOnly));
    const QByteArray bytes = dng.readAll();
    const struct {
        const char* name;
        QByteArray says;
    } cases[] = {{"shot.3FR", "shot.3FR': files of this kind (.3FR) are not read"},
                 {"shot.ERF", "shot.ERF': files of this kind (.ERF) are not read"},
                 {"shot.KDC", "shot.KDC': files of this kind (.KDC) are not read"},
                 {"shot", "shot': a file without an extension is not read"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(QFile::decodeName(at(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const Outcome r = run(dir, {at(c.name), at("out.tif")});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.startsWith("lmv-develop: '")) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_FALSE(QFile::exists(QFile::decodeName(at("out.tif"))));
    }
}

// A maker name that a damaged file gives as bytes that are no text is printed escaped, so the
// one line stays readable text.
TEST_F(LmvDevelopRefusals, ADamagedMakerNameIsPrintedEscaped)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    QFile dng(QFile::decodeName(at("in.dng")));
    ASSERT_TRUE(dng.open(QIODevice::ReadOnly));
    QByteArray bytes = dng.readAll();
    const int make = bytes.indexOf(QByteArray("Lumivant\0", 9));
    ASSERT_GT(make, 0);
    bytes.replace(make, 8, QByteArray("y\xff|\x81" "AX\x01q"));
    QFile bad(QFile::decodeName(at("bad.CR2")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(bytes);
    bad.close();
    const Outcome r = run(dir, {at("bad.CR2"), at("out.tif")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("y\\xef\\xbf\\xbd|\\xef\\xbf\\xbdAX\\x01q")) << r.err.constData();
    for (const char c : r.err)
        EXPECT_TRUE(c == '\n' || (uchar(c) >= 0x20 && uchar(c) < 0x7f)) << "a raw byte " << int(uchar(c));
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
}

// A folder that is not there, and a disk without room (a memory file system filled to its last
// block, where one can be mounted): each said as what it is, nothing left behind.
TEST_F(LmvDevelopRefusals, AMissingFolderAndAFullDiskAreNamed)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    const Outcome missing = run(dir, {at("in.dng"), at("nowhere/out.tif")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "lmv-develop: the TIFF could not be written: the folder '" + at("nowhere") +
                               "' does not exist\n");

    const QByteArray mnt = at("full");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(mnt)));
    if (std::system(("mount -t tmpfs -o size=256k tmpfs '" + mnt + "' 2>/dev/null").constData()) != 0)
        GTEST_SKIP() << "no memory file system can be mounted here";
    // Filled to 0 KB free, then with room for a part of the TIFF only.
    for (const char* room : {"0", "64"}) {
        SCOPED_TRACE(room);
        std::system(("rm -f '" + mnt + "'/*; dd if=/dev/zero of='" + mnt + "/filler' bs=4k 2>/dev/null").constData());
        if (QByteArray(room) != "0")
            std::system(("truncate -s -" + QByteArray(room) + "k '" + mnt + "/filler'").constData());
        const Outcome r = run(dir, {at("in.dng"), mnt + "/out.tif"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "lmv-develop: the disk is full; nothing was written\n");
        EXPECT_EQ(QDir(QFile::decodeName(mnt)).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    }
    std::system(("umount '" + mnt + "'").constData());
}

// A folder that takes no new file says why: a file system without a file left to make is a full
// disk, one mounted read-only is named with the system's reason; nothing is written either way.
TEST_F(LmvDevelopRefusals, AFolderThatTakesNoNewFileSaysWhy)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    const QByteArray mnt = at("small");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(mnt)));
    struct Mounted {
        QByteArray at;
        bool on = false;
        void off()
        {
            if (on)
                std::system(("umount '" + at + "'").constData());
            on = false;
        }
        ~Mounted() { off(); }
    } mounted{mnt};
    struct Case {
        const char* name;
        const char* options;
        QByteArray expected;
        QStringList left;
    } cases[] = {
        // The root folder and the filler take both files there are.
        {"no file left", "size=1m,nr_inodes=2", "lmv-develop: the disk is full; nothing was written\n", {"filler"}},
        {"read-only", "size=1m,ro",
         "lmv-develop: the TIFF could not be written: the folder '" + mnt + "' takes no new file: Read-only file system\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::system(("mount -t tmpfs -o " + QByteArray(c.options) + " tmpfs '" + mnt + "' 2>/dev/null").constData()) != 0)
            GTEST_SKIP() << "no memory file system can be mounted here";
        mounted.on = true;
        if (!c.left.isEmpty()) {
            QFile filler(QFile::decodeName(mnt + "/filler"));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        }
        const Outcome r = run(dir, {at("in.dng"), mnt + "/out.tif"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.toStdString(), c.expected.toStdString());
        EXPECT_EQ(QDir(QFile::decodeName(mnt)).entryList(QDir::Files | QDir::Hidden), c.left);
        mounted.off();
    }
}

// Starts the program on these arguments without waiting; its process, ended (killed if need be)
// when the guard goes.
testsupport::ChildGuard start(const QTemporaryDir& home, const std::vector<QByteArray>& args)
{
    const QByteArray program = LMV_DEVELOP;
    const QByteArray data = QFile::encodeName(home.path());
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        testsupport::endWithTheTest(test);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"})
            setenv(v, data.constData(), 1);
        std::vector<char*> argv{const_cast<char*>(program.constData())};
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        execv(program.constData(), argv.data());
        _exit(127);
    }
    return testsupport::ChildGuard(pid);
}

int finish(testsupport::ChildGuard& child)
{
    const int wstatus = child.wait();
    return wstatus >= 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Hidden temporary files of the program in a folder.
QStringList litter(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

// A killed run's temporary file goes with the next run into its folder, at once; the file of a run
// still writing stays. Runs killed at random points of their work, many times, leave nothing the
// next run keeps, and two runs into one folder at once both write their TIFFs.
TEST_F(LmvDevelopRefusals, LitterOfAKilledRunGoesWithTheNextRun)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    const QString out = QFile::decodeName(at("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // A writer that held its temporary file, killed, and one that still writes (killed when the
    // test ends, on whatever path).
    auto holder = [&](const QByteArray& name, bool killed) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t test = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            testsupport::endWithTheTest(test);
            // Not the test's output: a child left behind would keep the test command waiting for it.
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
                _exit(126);
            const int fd = ::open((at("out/") + name).constData(), O_CREAT | O_RDWR, 0644);
            ::flock(fd, LOCK_EX);
            (void)!::write(fd, "part of a TIFF", 14);
            (void)!::write(ready[1], "r", 1);
            pause();
            _exit(0);
        }
        testsupport::ChildGuard child(pid);
        char c;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        close(ready[1]);
        if (killed)
            child.end();
        return child;
    };
    holder(".a.tif.1f2e3d.part", true);
    testsupport::ChildGuard writing = holder(".b.tif.4c5b6a.part", false);
    ASSERT_EQ(litter(out).size(), 2);
    ASSERT_EQ(run(dir, {at("in.dng"), at("out/c.tif"), "2"}).status, 0);
    EXPECT_EQ(litter(out), QStringList{".b.tif.4c5b6a.part"});
    writing.end();

    // The time of one run, over which the kills are spread.
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(run(dir, {at("in.dng"), at("out/d.tif")}).status, 0);
    const qint64 span = clock.elapsed();
    std::mt19937 random(143);
    int leftByKills = 0;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        testsupport::ChildGuard killed = start(dir, {at("in.dng"), at("out/killed.tif")});
        QThread::msleep(std::uniform_int_distribution<qint64>(span / 3, span)(random));
        killed.end();
        leftByKills += !litter(out).isEmpty();
        ASSERT_EQ(run(dir, {at("in.dng"), at("out/next.tif"), "2"}).status, 0);
        EXPECT_EQ(litter(out), QStringList());
    }
    std::printf("%d of 12 killed runs left a temporary file, each removed by the next run\n", leftByKills);
    std::fflush(stdout);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        testsupport::ChildGuard a = start(dir, {at("in.dng"), at("out/e.tif")});
        testsupport::ChildGuard b = start(dir, {at("in.dng"), at("out/f.tif")});
        EXPECT_EQ(finish(a), 0);
        EXPECT_EQ(finish(b), 0);
        EXPECT_EQ(digest(QFile::decodeName(at("out/e.tif"))), digest(QFile::decodeName(at("out/d.tif"))));
        EXPECT_EQ(digest(QFile::decodeName(at("out/f.tif"))), digest(QFile::decodeName(at("out/d.tif"))));
        EXPECT_EQ(litter(out), QStringList());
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

// Descriptor 0 is a descriptor like any other: where the copy of the temporary TIFF's is 0 (a
// program started without a standard input), the TIFF is written and the run succeeds.
TEST_F(LmvDevelopRefusals, ACopiedDescriptorOfZeroWritesTheTiff)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(at("out"))));
    const Outcome plain = run(dir, {at("in.dng"), at("out/plain.tif")});
    ASSERT_EQ(plain.status, 0) << plain.err.constData();
    const Outcome zero = run(dir, {at("in.dng"), at("out/zero.tif")}, 0,
                             {"LD_PRELOAD=" LMV_DUP_GIVES_ZERO, "LMV_TEST_DUP_ZERO_IN=" + at("out")});
    EXPECT_EQ(zero.status, 0) << zero.err.constData();
    EXPECT_EQ(zero.err, QByteArray());
    EXPECT_EQ(digest(QFile::decodeName(at("out/zero.tif"))), digest(QFile::decodeName(at("out/plain.tif"))));
    EXPECT_EQ(litter(QFile::decodeName(at("out"))), QStringList());
}

} // namespace

namespace {

// A raw file cut short by another program while it is read (at half its length, the moment it is
// mapped or first read past the half) is an error of one line, not a death by SIGBUS (libtiff
// mapped it); nothing is written. A FIFO and a device are refused at once.
TEST_F(LmvDevelopRefusals, AFileCutWhileItIsReadAPipeAndADeviceAreOneLineEach)
{
    ASSERT_EQ(run(dir, {"generate", at("whole.dng")}).status, 0);
    QFile whole(QFile::decodeName(at("whole.dng")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    for (const char* name : {"cut.dng", "cut.pef"}) {
        SCOPED_TRACE(name);
        QFile f(QFile::decodeName(at(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const Outcome r = run(dir, {at(name), at("out.tif")}, 0,
                              {"LD_PRELOAD=" LMV_CUT_WHILE_READ, "LMV_CUT_FILE=" + at(name),
                               "LMV_CUT_AT=" + QByteArray::number(bytes.size() / 2)});
        EXPECT_EQ(QFileInfo(QFile::decodeName(at(name))).size(), bytes.size() / 2) << "it was not cut while read";
        EXPECT_EQ(r.status, 1) << r.err.constData();
        EXPECT_TRUE(r.err.startsWith("lmv-develop: ")) << r.err.constData();
        EXPECT_TRUE(r.err.contains("'" + at(name) + "'")) << "named as given: " << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_FALSE(QFile::exists(QFile::decodeName(at("out.tif"))));
        // No reader maps it: cut only by a map, it stays whole and develops.
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        const Outcome mapped = run(dir, {at(name), at("out.tif")}, 0,
                                   {"LD_PRELOAD=" LMV_CUT_WHILE_READ, "LMV_CUT_ON=map", "LMV_CUT_FILE=" + at(name),
                                    "LMV_CUT_AT=" + QByteArray::number(bytes.size() / 2)});
        EXPECT_EQ(QFileInfo(QFile::decodeName(at(name))).size(), bytes.size()) << "a reader mapped it";
        EXPECT_EQ(mapped.status, QByteArray(name).endsWith(".dng") ? 0 : 1) << mapped.err.constData();  // a DNG under .pef is said so
        QFile::remove(QFile::decodeName(at("out.tif")));
    }
    ASSERT_EQ(::mkfifo(at("pipe.dng").constData(), 0600), 0);
    for (const QByteArray& input : {at("pipe.dng"), QByteArray("/dev/zero")}) {
        SCOPED_TRACE(input.constData());
        const Outcome r = run(dir, {input, at("out.tif")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "lmv-develop: '" + input + "' is not a regular file\n");
    }
}

// A DNG cut short is named as it was given, a relative name included, as every other line names
// a file.
TEST_F(LmvDevelopRefusals, ACutRawFileIsNamedAsGiven)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dev")));
    ASSERT_EQ(run(dir, {"generate", at("dev/whole.dng")}).status, 0);
    QFile whole(QFile::decodeName(at("dev/whole.dng")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(QFile::decodeName(at("dev/cut.dng")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(cut.write(whole.read(3000)), 3000);
    cut.close();
    for (const QByteArray& given : {QByteArray("dev/cut.dng"), at("dev/cut.dng")}) {
        SCOPED_TRACE(given.constData());
        const Outcome r = run(dir, {given, "out.tif"}, 0, {}, QFile::encodeName(dir.path()));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.startsWith("lmv-develop: '" + given + "' cannot be developed: ")) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_FALSE(QFile::exists(QFile::decodeName(at("out.tif"))));
    }
}

// The last step, the TIFF put in place under its name, refused: said as what it is (a full disk
// or quota, a name too long, else the system's words), the earlier file of that name left as it
// was or, without one, nothing written; no temporary file is left behind either way.
TEST_F(LmvDevelopRefusals, APlacingThatFailsSaysWhyAndLeavesTheEarlierFile)
{
    ASSERT_EQ(run(dir, {"generate", at("in.dng")}).status, 0);
    const struct {
        int error;
        QByteArray says;
    } cases[] = {
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk is full"},
        {ENAMETOOLONG, "its name is too long"},
        {EXDEV, std::strerror(EXDEV)},
        {EIO, std::strerror(EIO)},
    };
    for (const auto& c : cases)
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.says.constData() << (earlier ? ", over an earlier file" : ""));
            const QByteArray out = at("out.tif");
            QFile::remove(QFile::decodeName(out));
            if (earlier) {
                QFile f(QFile::decodeName(out));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("an earlier file");
            }
            const Outcome r = run(dir, {at("in.dng"), out}, 0,
                                  {"LD_PRELOAD=" LMV_RENAME_FAILS, "LMV_TEST_RENAME_FAILS_TO=" + out,
                                   "LMV_TEST_RENAME_ERRNO=" + QByteArray::number(c.error)});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "lmv-develop: the TIFF could not be put in place: " + c.says +
                                 (earlier ? "; the earlier file is left as it was\n" : "; nothing was written\n"));
            if (earlier) {
                QFile f(QFile::decodeName(out));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), QByteArray("an earlier file"));
            } else {
                EXPECT_FALSE(QFile::exists(QFile::decodeName(out)));
            }
            EXPECT_EQ(litter(dir.path()), QStringList());
        }
}

}  // namespace
