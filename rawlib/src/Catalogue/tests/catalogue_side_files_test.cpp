// A catalogue whose side file (settings, thumbnails, metadata index) is damaged is refused as it
// is opened, as one with a damaged main file is: the staged lmv-import, in each of its modes,
// ends with status 1 and one line naming the file, and writes nothing to any file of the
// catalogue. The catalogue is made by importing the program's own small photographs; an empty
// side file of a catalogue that keeps nothing in it takes its tables again.

#include <gtest/gtest.h>
#include "../../../testsupport/TestWaitLimit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Catalogue/AssetDB.h"

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

const char* const kFiles[] = {"base", "meta", "thumbs", "settings"};

struct Outcome
{
    int status = -1;
    QString out, err;
    // Standard error without Qt's note on the environment.
    QStringList lines() const
    {
        QStringList kept;
        for (const QString& l : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!l.startsWith(QLatin1String("QStandardPaths: ")))
                kept << l;
        return kept;
    }
};

class SideFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(lmvImport({QStringLiteral("generate"), photos()}).status, 0);
    }

    QString photos() const { return dir.filePath(QStringLiteral("photos")); }

    Outcome lmvImport(const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_STAGE_DIR "/bin/lmv-import"), args);
        Outcome r;
        if (!p.waitForFinished(int(lmvtest::kWaitLimitMs))) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // The digests of the catalogue's database files.
    static QStringList digests(const QString& catalogue)
    {
        QStringList sums;
        for (const char* name : kFiles) {
            QFile f(catalogue + QLatin1Char('/') + QLatin1String(name));
            sums << (f.open(QIODevice::ReadOnly)
                         ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex())
                         : QStringLiteral("missing"));
        }
        return sums;
    }

    static bool copyFolder(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString target = to + QLatin1Char('/') + f.fileName();
            if (f.isDir() ? !copyFolder(f.filePath(), target) : !QFile::copy(f.filePath(), target))
                return false;
        }
        return true;
    }

    QTemporaryDir dir;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool rewrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

TEST_F(SideFiles, ADamagedSideFileIsRefusedInEveryModeAndNothingIsWritten)
{
    const QString good = dir.filePath(QStringLiteral("good"));
    const Outcome made = lmvImport({QStringLiteral("import"), good, photos()});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    struct Damage
    {
        const char* file;
        const char* how;
        std::function<QByteArray(const QByteArray&)> make;
    };
    const QList<Damage> damages = {
        {"settings", "100 garbage bytes at the start",
         [](const QByteArray& b) { return QByteArray(100, '\x5a') + b.mid(100); }},
        {"thumbs", "cut to half", [](const QByteArray& b) { return b.left(b.size() / 2); }},
        {"meta", "emptied", [](const QByteArray&) { return QByteArray(); }},
    };
    for (const Damage& d : damages)
        for (const QString& mode : {QStringLiteral("import"), QStringLiteral("job"), QStringLiteral("check")}) {
            SCOPED_TRACE((QLatin1String(d.file) + QLatin1Char(' ') + QLatin1String(d.how) + QLatin1Char(' ') + mode)
                             .toStdString());
            const QString catalogue = dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(d.file), mode));
            ASSERT_TRUE(copyFolder(good, catalogue));
            const QString file = catalogue + QLatin1Char('/') + QLatin1String(d.file);
            ASSERT_TRUE(rewrite(file, d.make(readAll(file))));
            const QStringList before = digests(catalogue);
            const Outcome r = lmvImport({mode, catalogue, photos()});
            EXPECT_EQ(r.status, 1) << r.out.toStdString() << r.err.toStdString();
            const QStringList lines = r.lines();
            ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
            EXPECT_TRUE(lines[0].startsWith(QLatin1String("lmv-import: the catalogue could not be opened: ")))
                << lines[0].toStdString();
            EXPECT_TRUE(lines[0].contains(QStringLiteral("its file '%1' is damaged").arg(QLatin1String(d.file))))
                << lines[0].toStdString();
            EXPECT_EQ(digests(catalogue), before);
        }
    // The whole catalogue still opens and reads back every photograph.
    const Outcome checked = lmvImport({QStringLiteral("check"), good, photos()});
    EXPECT_EQ(checked.status, 0) << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(QLatin1String("checked 4 masters, 4 with EXIF, 4 with thumbnails")))
        << checked.out.toStdString();
}

// Nothing of an empty catalogue lives in its thumbnails: an emptied thumbnail file is no loss,
// it takes its table again and the import goes on.
TEST_F(SideFiles, AnEmptiedSideFileOfAnEmptyCatalogueTakesItsTablesAgain)
{
    const QString empty = dir.filePath(QStringLiteral("nothing"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString catalogue = dir.filePath(QStringLiteral("cat"));
    ASSERT_EQ(lmvImport({QStringLiteral("import"), catalogue, empty}).status, 0);
    ASSERT_TRUE(rewrite(catalogue + QStringLiteral("/thumbs"), QByteArray()));
    const Outcome r = lmvImport({QStringLiteral("import"), catalogue, photos()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const Outcome checked = lmvImport({QStringLiteral("check"), catalogue, photos()});
    EXPECT_TRUE(checked.out.contains(QLatin1String("checked 4 masters, 4 with EXIF, 4 with thumbnails")))
        << checked.out.toStdString() << checked.err.toStdString();
}

// A settings or metadata file whose pages past its schema are zeroed: SQLite's own check finds
// them, and the check names the file in one line, ends with status 1 and writes nothing.
TEST_F(SideFiles, ACheckOfZeroedPagesNamesTheFileAndWritesNothing)
{
    const QString good = dir.filePath(QStringLiteral("good"));
    ASSERT_EQ(lmvImport({QStringLiteral("import"), good, photos()}).status, 0);
    for (const char* name : {"settings", "meta"}) {
        SCOPED_TRACE(name);
        const QString catalogue = dir.filePath(QStringLiteral("zeroed-") + QLatin1String(name));
        ASSERT_TRUE(copyFolder(good, catalogue));
        const QString file = catalogue + QLatin1Char('/') + QLatin1String(name);
        QByteArray bytes = readAll(file);
        ASSERT_GT(bytes.size(), 8192);
        bytes.replace(4096, bytes.size() - 4096, QByteArray(bytes.size() - 4096, '\0'));
        ASSERT_TRUE(rewrite(file, bytes));
        const QStringList before = digests(catalogue);
        const Outcome r = lmvImport({QStringLiteral("check"), catalogue, photos()});
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        ASSERT_EQ(r.lines().size(), 1) << r.err.toStdString();
        EXPECT_TRUE(r.lines()[0].startsWith(
            QStringLiteral("lmv-import: the catalogue could not be opened: its file '%1' is damaged: Page ")
                .arg(QLatin1String(name))))
            << r.lines()[0].toStdString();
        EXPECT_EQ(digests(catalogue), before);
    }
}

namespace {
// Overwrites one page of an SQLite file with random bytes, its header page left whole: the
// middle page or the last. The page's number.
int damagePage(const QString& path, bool last, quint32 seed)
{
    QByteArray bytes = readAll(path);
    const int pageSize = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
    const int pages = bytes.size() / pageSize;
    if (pages < 2)
        return 0;
    const int page = last ? pages : qMax(2, (pages + 1) / 2);
    QRandomGenerator random(seed);
    for (int i = (page - 1) * pageSize; i < page * pageSize; ++i)
        bytes[i] = char(random.bounded(256));
    return rewrite(path, bytes) ? page : 0;
}
} // namespace

// One page of each catalogue file overwritten with random bytes (the middle one, the last one):
// the check names the file with what SQLite found and ends with status 1; an import and a job of
// another folder stop with one line naming the file and add nothing to any file.
TEST_F(SideFiles, ADamagedPageIsNamedByTheCheckAndStopsAnImportBeforeItWrites)
{
    const QString good = dir.filePath(QStringLiteral("good"));
    ASSERT_EQ(lmvImport({QStringLiteral("import"), good, photos()}).status, 0);
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_EQ(lmvImport({QStringLiteral("generate"), other}).status, 0);
    quint32 seed = 1;
    for (const char* name : kFiles)
        for (const bool last : {false, true})
            for (const QString& mode : {QStringLiteral("check"), QStringLiteral("import"), QStringLiteral("job")}) {
                const QString where = QStringLiteral("%1-%2-%3").arg(QLatin1String(name), last ? "last" : "middle", mode);
                SCOPED_TRACE(where.toStdString());
                const QString catalogue = dir.filePath(where);
                ASSERT_TRUE(copyFolder(good, catalogue));
                ASSERT_GT(damagePage(catalogue + QLatin1Char('/') + QLatin1String(name), last, seed++), 1);
                const QStringList before = digests(catalogue);
                const Outcome r = lmvImport({mode, catalogue, mode == QLatin1String("check") ? photos() : other});
                EXPECT_EQ(r.status, 1) << r.out.toStdString() << r.err.toStdString();
                const QStringList lines = r.lines();
                ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
                EXPECT_TRUE(lines[0].startsWith(
                    QStringLiteral("lmv-import: the catalogue could not be opened: its file '%1' is damaged: ")
                        .arg(QLatin1String(name))))
                    << lines[0].toStdString();
                EXPECT_EQ(digests(catalogue), before);
                EXPECT_FALSE(QFileInfo::exists(catalogue + QStringLiteral("/library"))) << "nothing copied in";
            }
}

// A main file whose header is damaged is named as the side files are, in every mode.
TEST_F(SideFiles, ADamagedMainFileIsNamedInEveryMode)
{
    const QString good = dir.filePath(QStringLiteral("good"));
    ASSERT_EQ(lmvImport({QStringLiteral("import"), good, photos()}).status, 0);
    for (const QString& mode : {QStringLiteral("import"), QStringLiteral("job"), QStringLiteral("check")}) {
        SCOPED_TRACE(mode.toStdString());
        const QString catalogue = dir.filePath(QStringLiteral("base-") + mode);
        ASSERT_TRUE(copyFolder(good, catalogue));
        const QString file = catalogue + QStringLiteral("/base");
        ASSERT_TRUE(rewrite(file, QByteArray(100, '\x5a') + readAll(file).mid(100)));
        const QStringList before = digests(catalogue);
        const Outcome r = lmvImport({mode, catalogue, photos()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.lines(), QStringList(QStringLiteral("lmv-import: the catalogue could not be opened: its file 'base' "
                                                        "is damaged: it is not a database file (its header is damaged)")))
            << r.err.toStdString();
        EXPECT_EQ(digests(catalogue), before);
    }
}

namespace {
// A memory file system mounted for the test, removed with it; not there where mounting is refused.
struct Mount
{
    explicit Mount(const QString& at, const QString& options) : path(at)
    {
        QDir().mkpath(at);
        mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                               QStringLiteral("-o"), options, QStringLiteral("tmpfs"), at}) == 0;
    }
    bool remount(const QString& options)
    {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + options,
                                                            path}) == 0;
    }
    ~Mount()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {path});
    }
    QString path;
    bool mounted = false;
};
} // namespace

// A catalogue on a read-only file system, and one on a full disk: each mode says which file could
// not be made and why, in one line, and changes nothing.
TEST_F(SideFiles, AReadOnlyOrFullCatalogueFolderIsNamedWithTheReason)
{
    const QString good = dir.filePath(QStringLiteral("good"));
    ASSERT_EQ(lmvImport({QStringLiteral("import"), good, photos()}).status, 0);
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_EQ(lmvImport({QStringLiteral("generate"), other}).status, 0);
    {
        Mount fs(dir.filePath(QStringLiteral("ro")), QStringLiteral("size=8m"));
        if (!fs.mounted)
            GTEST_SKIP() << "no memory file system can be mounted here";
        const QString catalogue = fs.path + QStringLiteral("/cat");
        ASSERT_TRUE(copyFolder(good, catalogue));
        ASSERT_TRUE(fs.remount(QStringLiteral("ro")));
        const QStringList before = digests(catalogue);
        struct Case
        {
            const char* mode;
            QString says;
        };
        for (const Case& c :
             {Case{"import", QStringLiteral("lmv-import: the catalogue folder '%1' cannot be written: the file system is "
                                            "read-only; nothing was imported").arg(catalogue)},
              Case{"job", QStringLiteral("lmv-import: the catalogue folder '%1' cannot be written: the file system is "
                                         "read-only; nothing was imported").arg(catalogue)},
              Case{"check", QStringLiteral("lmv-import: the catalogue could not be opened: its lock file '%1/kestravon.lock' "
                                           "could not be made: the file system is read-only").arg(catalogue)}}) {
            SCOPED_TRACE(c.mode);
            const Outcome r = lmvImport({QLatin1String(c.mode), catalogue, other});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.lines(), QStringList(c.says)) << r.err.toStdString();
        }
        EXPECT_EQ(digests(catalogue), before);
    }
    {
        // Just room for the catalogue as it is: the lock that an open places finds the disk full.
        Mount fs(dir.filePath(QStringLiteral("full")), QStringLiteral("size=1m"));
        ASSERT_TRUE(fs.mounted);
        const QString catalogue = fs.path + QStringLiteral("/cat");
        ASSERT_TRUE(copyFolder(good, catalogue));
        QFile filler(fs.path + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const QStringList before = digests(catalogue);
        const Outcome r = lmvImport({QStringLiteral("check"), catalogue, photos()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.lines(), QStringList(QStringLiteral("lmv-import: the catalogue could not be opened: its lock file "
                                                        "'%1/kestravon.lock' could not be made: the disk is full")
                                             .arg(catalogue)))
            << r.err.toStdString();
        EXPECT_EQ(digests(catalogue), before);
    }
}

// What a failed file operation tells the user: the common reasons in plain words, a full disk
// whether the disk or the user's quota ran out, anything else in the system's own words.
TEST(FileErrorText, EachReasonInTheUsersWords)
{
    const struct {
        int error;
        QString text;
    } cases[] = {
        {EACCES, QStringLiteral("permission denied")},
        {EPERM, QStringLiteral("permission denied")},
        {EROFS, QStringLiteral("the file system is read-only")},
        {ENOSPC, QStringLiteral("the disk is full")},
        {EDQUOT, QStringLiteral("the disk is full")},
        {EIO, QString::fromLocal8Bit(std::strerror(EIO))},
        {ENOENT, QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(AssetDB::fileErrorText(c.error), c.text);
    }
}
