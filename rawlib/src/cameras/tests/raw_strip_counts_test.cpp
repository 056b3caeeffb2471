// A raw file whose strips' byte counts lie is damage on the road a user takes: each family's file
// with its raw data's counts doubled, or halved, or one strip's doubled into the next, is refused
// by lmv-develop and by lmv-import with a line naming the damage, and the whole file develops and
// imports. Strips that share their bytes, as some writers lay them, are no damage.
#define LMV_DEVELOP LMV_STAGE_DIR "/bin/lmv-develop"

#include "SmallRaws.h"
#include "FileBytes.h"
#include "LmvDevelopRun.h"
#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

using CameraRawFixture::Family;

// What a refusal says of each damage.
const char* const kPastTheEnd = "lies past the end of the file";
const char* const kRowsShort = "its rows need";
const char* const kRunsOn = "run past the end of their strips (their byte count does not match)";
const char* const kIntoTheNext = "runs into strip 1";
const char* const kDngRowsShort = "its rows need";

// The whole file of a family (a DNG when `dng`), its name's extension given.
QByteArray wholeFile(const QTemporaryDir& dir, bool dng, Family family, const QString& ext)
{
    const QString path = dir.filePath(QStringLiteral("whole.") + ext);
    if (dng) {
        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
        o.width = 96;
        o.height = 64;
        o.preview = false;
        DngFixture::Result r;
        EXPECT_TRUE(DngFixture::write(path, o, r));
    } else {
        CameraRawFixture::Result r;
        EXPECT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(family), smallraws::options(), r));
    }
    return filebytes::readAll(path);
}

// The raw data's byte counts, each (or only the first) set by `to`.
QByteArray withCounts(QByteArray b, const std::function<uint32_t(uint32_t)>& to, bool firstOnly = false)
{
    const smallraws::StripValues s = smallraws::stripsAt(b, 0);
    EXPECT_FALSE(s.counts.empty()) << "no strips";
    for (size_t k = 0; k < s.counts.size() && (k == 0 || !firstOnly); ++k)
        smallraws::putValue(b, s.big, s.counts[k], s.countWidth,
                            to(smallraws::valueAt(b, s.big, s.counts[k], s.countWidth)));
    return b;
}

struct Case
{
    const char* name; // the file's name in the table
    bool dng;
    Family family;
    const char* doubled; // what the refusal of the doubled counts says (null: no such copy)
    const char* halved;  // and of the halved ones
};

const Case kCases[] = {
    {"5d.cr2", false, Family::Cr2, kPastTheEnd, kRunsOn},
    {"d810.nef", false, Family::Nef, kPastTheEnd, kRowsShort},
    {"a7.arw", false, Family::Arw, kPastTheEnd, kRowsShort},
    // The same file read by the Sony family's older reader.
    {"a7.sr2", false, Family::Arw, kPastTheEnd, kRowsShort},
    {"em5.orf", false, Family::Orf, kPastTheEnd, kRowsShort},
    {"gh4.rw2", false, Family::Rw2, kPastTheEnd, kRunsOn},
    {"k5.pef", false, Family::Pef, kPastTheEnd, kRowsShort},
    {"nx100.srw", false, Family::Srw, kPastTheEnd, kRowsShort},
    // The DNG reader's own layout check: it reads no more of a strip than its rows need.
    {"camera.dng", true, Family::Cr2, nullptr, kDngRowsShort},
};

// lmv-import run as a user runs it, its folders in `home`; its status, standard output and error.
int runImport(const QString& home, const QStringList& args, QString& out, QString& err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LMV_STAGE_DIR "/bin/lmv-import"), args);
    EXPECT_TRUE(p.waitForFinished(-1));
    out = QString::fromLocal8Bit(p.readAllStandardOutput());
    err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The lines of `text` that name the file `name`.
QStringList linesNaming(const QString& text, const QString& name)
{
    QStringList found;
    for (const QString& l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (l.contains(QLatin1Char('\'') + name + QLatin1Char('\'')) || l.contains(QLatin1Char('/') + name + QLatin1Char(':')) ||
            l.contains(QLatin1Char(' ') + name + QLatin1Char(':')))
            found << l;
    return found;
}

TEST(RawStripCounts, CountsThatLieAreRefusedWhereTheWholeFileDevelopsAndImports)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Made
    {
        QString name;
        const char* says; // empty: whole
    };
    std::vector<Made> made;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        const QByteArray whole = wholeFile(dir, c.dng, c.family, ext);
        ASSERT_GT(whole.size(), 1000);
        made.push_back({name, ""});
        filebytes::writeFile(folder + QLatin1Char('/') + name, whole);
        if (c.doubled) {
            made.push_back({QStringLiteral("doubled-") + name, c.doubled});
            filebytes::writeFile(folder + QStringLiteral("/doubled-") + name,
                                 withCounts(whole, [](uint32_t v) { return v * 2; }));
        }
        made.push_back({QStringLiteral("halved-") + name, c.halved});
        filebytes::writeFile(folder + QStringLiteral("/halved-") + name, withCounts(whole, [](uint32_t v) { return v / 2; }));
    }
    // A NEF's first strip doubled runs into its second, inside the file.
    {
        const QByteArray whole = wholeFile(dir, false, Family::Nef, QStringLiteral("nef"));
        made.push_back({QStringLiteral("first-doubled.nef"), kIntoTheNext});
        filebytes::writeFile(folder + QStringLiteral("/first-doubled.nef"),
                             withCounts(whole, [](uint32_t v) { return v * 2; }, true));
    }

    // Developed one by one.
    for (const Made& m : made) {
        SCOPED_TRACE(m.name.toStdString());
        const Developed d = developWithLmvDevelop(folder + QLatin1Char('/') + m.name, dir.filePath(QStringLiteral("home")));
        if (!*m.says) {
            EXPECT_EQ(d.exitCode, 0) << d.errors.toStdString();
            EXPECT_GT(d.width, 0);
            continue;
        }
        EXPECT_EQ(d.exitCode, 1) << d.errors.toStdString();
        QStringList lines;
        for (const QString& l : d.errors.split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("lmv-develop:")))
                lines << l;
        EXPECT_EQ(lines.size(), 1) << d.errors.toStdString();
        if (lines.size() != 1)
            continue;
        EXPECT_TRUE(lines[0].contains(QStringLiteral("'%1'").arg(m.name))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(m.says))) << lines[0].toStdString();
        EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + m.name + QStringLiteral(".tif")));
    }
    // The developed TIFFs out of the way of the import.
    for (const QString& tif : QDir(folder).entryList({QStringLiteral("*.tif")}))
        ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + tif));

    // Imported all at once: status 1, every damaged file named once with its damage, every whole
    // one a master.
    QString out, err;
    EXPECT_EQ(runImport(dir.filePath(QStringLiteral("home")), {QStringLiteral("import"), dir.filePath(QStringLiteral("cat")), folder},
                        out, err),
              1)
        << out.toStdString() << err.toStdString();
    for (const Made& m : made) {
        SCOPED_TRACE(m.name.toStdString());
        if (!*m.says) {
            EXPECT_TRUE(out.contains(m.name + QStringLiteral(": master"))) << out.toStdString();
            EXPECT_TRUE(linesNaming(err, m.name).isEmpty()) << err.toStdString();
            continue;
        }
        const QStringList lines = linesNaming(err, m.name);
        EXPECT_EQ(lines.size(), 1) << err.toStdString();
        if (lines.size() != 1)
            continue;
        EXPECT_TRUE(lines[0].contains(QLatin1String(m.says))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QLatin1String("; not imported"))) << lines[0].toStdString();
        EXPECT_FALSE(out.contains(m.name + QStringLiteral(": master"))) << out.toStdString();
    }
}

// Strips at one offset, as some writers share one strip's bytes among several, are no damage: the
// file opens and unpacks to the samples written.
TEST(RawStripCounts, StripsThatShareTheirBytesAreTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CameraRawFixture::Result r;
    const QString path = dir.filePath(QStringLiteral("whole.nef"));
    ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(Family::Nef), smallraws::options(), r));
    QByteArray b = filebytes::readAll(path);
    const smallraws::StripValues s = smallraws::stripsAt(b, 0);
    ASSERT_GT(s.offsets.size(), 1u);
    const uint32_t first = smallraws::valueAt(b, s.big, s.offsets[0], s.width);
    for (int at : s.offsets)
        smallraws::putValue(b, s.big, at, s.width, first);
    LibRawSource source;
    ASSERT_TRUE(source.openMemory(b.constData(), size_t(b.size()))) << source.error().toStdString();
    ASSERT_TRUE(source.unpack()) << source.error().toStdString();
    std::vector<uint16_t> got;
    for (int y = 0; y < r.rawHeight; ++y)
        got.insert(got.end(), source.samples() + size_t(y) * size_t(source.pitch()),
                   source.samples() + size_t(y) * size_t(source.pitch()) + size_t(r.rawWidth));
    EXPECT_TRUE(got == r.raw);
}

} // namespace
