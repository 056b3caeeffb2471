// A catalogue whose side file (settings, thumbnails, metadata index) is damaged is refused as it
// is opened, as one with a damaged main file is: the staged lmv-import, in each of its modes,
// ends with status 1 and one line naming the file, and writes nothing to any file of the
// catalogue. The catalogue is made by importing the program's own small photographs; an empty
// side file of a catalogue that keeps nothing in it takes its tables again.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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
        if (!p.waitForFinished(300000)) {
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
        for (const QString mode : {QStringLiteral("import"), QStringLiteral("job"), QStringLiteral("check")}) {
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

// A settings or metadata file whose pages past its schema are zeroed opens (its header and
// tables are whole), and what lives in those pages cannot be read: the check says so in one line
// and ends on its own with status 1, without the abort of a render snapshot left held when its
// version goes, and without a negative count of index rows.
TEST_F(SideFiles, ACheckOfUnreadablePagesSaysSoAndDoesNotAbort)
{
    const QString good = dir.filePath(QStringLiteral("good"));
    ASSERT_EQ(lmvImport({QStringLiteral("import"), good, photos()}).status, 0);
    struct Case
    {
        const char* file;
        const char* says;
        int stopped; // versions whose render stops
    };
    for (const Case& c : {Case{"settings", "the rendering of 4 versions stopped on an error (a damaged catalogue?)", 4},
                          Case{"meta", "the metadata index of 4 versions could not be read", 0}}) {
        SCOPED_TRACE(c.file);
        const QString catalogue = dir.filePath(QStringLiteral("zeroed-") + QLatin1String(c.file));
        ASSERT_TRUE(copyFolder(good, catalogue));
        const QString file = catalogue + QLatin1Char('/') + QLatin1String(c.file);
        QByteArray bytes = readAll(file);
        ASSERT_GT(bytes.size(), 8192);
        bytes.replace(4096, bytes.size() - 4096, QByteArray(bytes.size() - 4096, '\0'));
        ASSERT_TRUE(rewrite(file, bytes));
        const Outcome r = lmvImport({QStringLiteral("check"), catalogue, photos()});
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_EQ(r.lines(), QStringList(QStringLiteral("lmv-import: ") + QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_EQ(r.out.count(QLatin1String(" at mip 2: render stopped")), c.stopped) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("checked 4 masters,"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String(" -"))) << r.out.toStdString();
    }
}
