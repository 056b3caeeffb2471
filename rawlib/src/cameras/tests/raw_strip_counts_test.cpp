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
#include <map>
#include <vector>

namespace {

using CameraRawFixture::Family;

// What a refusal says of each damage.
const char* const kPastTheEnd = "lies past the end of the file";
const char* const kRowsShort = "its rows need";
const char* const kRunsOn = "run past the end of their strips (their byte count does not match)";
const char* const kIntoTheNext = "runs into strip 1";
const char* const kDngRowsShort = "its rows need";

// The whole file of a family (a DNG when `dng`, in tiles when `tiled`), its name's extension given.
QByteArray wholeFile(const QTemporaryDir& dir, bool dng, Family family, const QString& ext, bool tiled = false)
{
    const QString path = dir.filePath(QStringLiteral("whole.") + ext);
    if (dng) {
        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
        o.width = 96;
        o.height = 64;
        o.preview = false;
        o.tiled = tiled;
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
    bool tiled = false;  // a DNG in tiles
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
    // The DNG reader's own layout check: a strip holds what its rows need, and lies in the file.
    {"camera.dng", true, Family::Cr2, kDngRowsShort, kDngRowsShort},
    {"tiled.dng", true, Family::Cr2, kDngRowsShort, kDngRowsShort, true},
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
        const QByteArray whole = wholeFile(dir, c.dng, c.family, ext, c.tiled);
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
        EXPECT_TRUE(lines[0].contains(QStringLiteral("'%1/%2'").arg(folder, m.name))) << "named as given: " << lines[0].toStdString();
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

// ---- headers whose sizes lie ----------------------------------------------------------------

// A file's directories as its pointers lead to them: the main chain, the sub-directories and the
// EXIF directory, each with the place of its entries and of its link to the next.
struct Directories
{
    bool big = false;
    uint32_t first = 0;
    std::vector<uint32_t> at; // in the order found
    uint32_t u16(const QByteArray& b, uint32_t a) const { return smallraws::valueAt(b, big, int(a), 2); }
    uint32_t u32(const QByteArray& b, uint32_t a) const { return smallraws::valueAt(b, big, int(a), 4); }
    // The file position of `tag`'s entry in the directory at `dir`; 0 when it has none.
    uint32_t entry(const QByteArray& b, uint32_t dir, unsigned tag) const
    {
        if (dir == 0 || uint64_t(dir) + 2 > uint64_t(b.size()))
            return 0;
        for (uint32_t i = 0, n = u16(b, dir); i < n && uint64_t(dir) + 14 + 12 * i <= uint64_t(b.size()); ++i)
            if (u16(b, dir + 2 + 12 * i) == tag)
                return dir + 2 + 12 * i;
        return 0;
    }
    uint32_t link(const QByteArray& b, uint32_t dir) const { return dir + 2 + 12 * u16(b, dir); }
    // Where the values of the entry at `e` lie.
    uint32_t values(const QByteArray& b, uint32_t e) const
    {
        const uint32_t type = u16(b, e + 2), n = u32(b, e + 4);
        const uint32_t width = type == 3 ? 2 : type == 4 ? 4 : 1;
        return n * width <= 4 ? e + 8 : u32(b, e + 8);
    }
};

Directories directoriesOf(const QByteArray& b)
{
    Directories d;
    d.big = b[0] == 'M';
    d.first = d.u32(b, 4);
    std::vector<uint32_t> pending{d.first};
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        if (at == 0 || at + 2 > uint32_t(b.size()) || std::find(d.at.begin(), d.at.end(), at) != d.at.end())
            continue;
        d.at.push_back(at);
        if (uint64_t(d.link(b, at)) + 4 > uint64_t(b.size()))
            continue;
        for (unsigned tag : {330u, 34665u})
            if (const uint32_t e = d.entry(b, at, tag))
                for (uint32_t k = 0; k < d.u32(b, e + 4); ++k)
                    pending.push_back(d.u32(b, d.values(b, e) + 4 * k));
        pending.push_back(d.u32(b, d.link(b, at)));
    }
    return d;
}

// The directory that holds the raw data's strips (those whose counts add up to most).
uint32_t rawDirectory(const QByteArray& b, const Directories& d)
{
    const smallraws::StripValues s = smallraws::stripsAt(b, 0);
    for (uint32_t at : d.at)
        for (unsigned tag : {273u, 280u, 324u})
            if (const uint32_t e = d.entry(b, at, tag))
                if (!s.offsets.empty() && d.values(b, e) == uint32_t(s.offsets[0]))
                    return at;
    return 0;
}

// The first value of the raw directory's entry for `tag`, replaced by what `to` makes of it;
// false when it has no such entry.
bool changeRawValue(QByteArray& b, unsigned tag, const std::function<uint32_t(uint32_t)>& to)
{
    const Directories d = directoriesOf(b);
    const uint32_t e = d.entry(b, rawDirectory(b, d), tag);
    if (e == 0)
        return false;
    const int width = d.u16(b, e + 2) == 3 ? 2 : 4;
    const int at = int(d.values(b, e));
    smallraws::putValue(b, d.big, at, width, to(smallraws::valueAt(b, d.big, at, width)));
    return true;
}

// The makers' notes whose white balance entry a twin points past the end: the note's tag, and
// whether its offsets count from the note's start (else from the file's).
struct NoteWhite
{
    Family family;
    unsigned tag;
    int skip; // bytes before the note's directory
    bool fromNote;
};
const NoteWhite kNoteWhites[] = {{Family::Pef, 0x0201, 6, false}, {Family::Srw, 0xa021, 0, true}};

// Each family's whole file and its twins, each with one size of its header made to lie (or, with
// a null `says`, a change that is no damage): refused by lmv-develop and lmv-import with a line
// saying what does not match; the whole files develop and import.
TEST(RawStripCounts, HeadersWhoseSizesLieAreRefusedEachWithItsLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Damage
    {
        const char* name;
        // The twin of `b`; false when the family's file has nothing to change.
        std::function<bool(QByteArray& b)> make;
    };
    const auto strips = [](QByteArray& b, const std::function<void(const smallraws::StripValues&)>& f) {
        const smallraws::StripValues s = smallraws::stripsAt(b, 0);
        if (s.offsets.empty())
            return false;
        f(s);
        return true;
    };
    const Damage damages[] = {
        {"into-ifd0", [&](QByteArray& b) {
             return strips(b, [&](const smallraws::StripValues& s) {
                 const uint32_t first = smallraws::valueAt(b, s.big, 4, 4);
                 for (int at : s.offsets)
                     smallraws::putValue(b, s.big, at, s.width, first);
             });
         }},
        {"early", [&](QByteArray& b) {
             return strips(b, [&](const smallraws::StripValues& s) { smallraws::moveStrips(b, s, uint32_t(-8)); });
         }},
        {"narrow", [](QByteArray& b) { return changeRawValue(b, 256, [](uint32_t w) { return w - 16; }); }},
        {"half-height", [](QByteArray& b) { return changeRawValue(b, 257, [](uint32_t h) { return h / 2; }); }},
        {"bits", [](QByteArray& b) { return changeRawValue(b, 258, [](uint32_t v) { return v == 12 ? 16u : 12u; }); }},
        // The last strip's count grown by as much as the file holds after it, up to doubled.
        {"grown-inside", [&](QByteArray& b) {
             bool grown = false;
             strips(b, [&](const smallraws::StripValues& s) {
                 const size_t k = s.counts.size() - 1;
                 const uint32_t at = smallraws::valueAt(b, s.big, s.offsets[k], s.width),
                                n = smallraws::valueAt(b, s.big, s.counts[k], s.countWidth);
                 const uint32_t room = uint32_t(b.size()) - std::min(uint32_t(b.size()), at + n);
                 smallraws::putValue(b, s.big, s.counts[k], s.countWidth, n + std::min(n, room));
                 grown = room > 0;
             });
             return grown;
         }},
        {"one-short", [&](QByteArray& b) {
             return strips(b, [&](const smallraws::StripValues& s) {
                 smallraws::putValue(b, s.big, s.counts[0], s.countWidth,
                                     smallraws::valueAt(b, s.big, s.counts[0], s.countWidth) - 1);
             });
         }},
        // The raw data's directory linked on to the first one (itself, where it is the first).
        {"loop", [](QByteArray& b) {
             const Directories d = directoriesOf(b);
             const uint32_t raw = rawDirectory(b, d);
             if (raw == 0)
                 return false;
             smallraws::putValue(b, d.big, int(d.link(b, raw)), 4, d.first);
             return true;
         }},
        {"white-past-the-end", [](QByteArray& b) {
             const Directories d = directoriesOf(b);
             for (uint32_t exif : d.at)
                 if (const uint32_t note = d.entry(b, exif, 37500))
                     for (const NoteWhite& w : kNoteWhites) {
                         const uint32_t base = d.values(b, note), ifd = base + uint32_t(w.skip);
                         if (const uint32_t e = d.entry(b, ifd, w.tag)) {
                             smallraws::putValue(b, d.big, int(e + 8), 4, uint32_t(b.size()) - (w.fromNote ? base : 0) - 4);
                             return true;
                         }
                     }
             return false;
         }},
    };
    // What each twin's refusal says: its damage's line, or the DNG reader's ("DAMAGE.dng"), but
    // where a family's reader takes the value another way ("DAMAGE-FILE"; a null: the twin is no
    // damage, its picture the whole file's).
    const std::map<QString, const char*> kSays = {
        {"into-ifd0", kPastTheEnd},
        {"into-ifd0.dng", "overlaps its directory at offset"},
        {"early", "overlaps its header (its offset or byte count does not match)"},
        {"early.dng", "overlaps the data of its tag"},
        {"narrow", kRowsShort},
        {"narrow.dng", "the active area does not lie inside"},
        {"half-height", kRowsShort},
        {"half-height-d810.nef", "its height or rows per strip does not match"},
        {"half-height.dng", "has an odd side"},
        {"bits", kRowsShort},
        // Sony's loader takes its data's packing from their size.
        {"bits-a7.arw", nullptr},
        {"bits-a7.sr2", nullptr},
        {"bits-em5.orf", "corrupt data"},
        {"grown-inside", "overlaps the data of its tag"},
        {"grown-inside.dng", kRowsShort},
        {"one-short", kRowsShort},
        // Compressed data that end a byte early: the stream ends before its end marker's last
        // byte, which no decoder needs.
        {"one-short-5d.cr2", nullptr},
        {"one-short-gh4.rw2", nullptr},
        {"loop", "its directories form a loop (the directory at offset"},
        {"white-past-the-end", "its maker note's entry for tag"},
    };
    struct Made
    {
        QString name;
        QString whole;    // the whole file's name
        const char* says; // null: whole, or no damage
    };
    std::vector<Made> made;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        const QByteArray whole = wholeFile(dir, c.dng, c.family, ext, c.tiled);
        ASSERT_GT(whole.size(), 1000);
        made.push_back({name, name, nullptr});
        filebytes::writeFile(folder + QLatin1Char('/') + name, whole);
        for (const Damage& damage : damages) {
            QByteArray twin = whole;
            if (!damage.make(twin))
                continue;
            const QString twinName = QLatin1String(damage.name) + QLatin1Char('-') + name;
            auto says = kSays.find(twinName);
            if (says == kSays.end() && c.dng)
                says = kSays.find(QLatin1String(damage.name) + QStringLiteral(".dng"));
            if (says == kSays.end())
                says = kSays.find(QLatin1String(damage.name));
            ASSERT_NE(says, kSays.end()) << damage.name;
            made.push_back({twinName, name, says->second});
            filebytes::writeFile(folder + QLatin1Char('/') + twinName, twin);
        }
    }
    // Every damage has twins in most families.
    for (const Damage& damage : damages) {
        const auto twins = std::count_if(made.begin(), made.end(), [&](const Made& m) {
            return m.name.startsWith(QLatin1String(damage.name) + QLatin1Char('-'));
        });
        EXPECT_GE(twins, 2) << damage.name;
    }

    std::map<QString, Developed> developed;
    for (const Made& m : made) {
        SCOPED_TRACE(m.name.toStdString());
        const Developed d = developWithLmvDevelop(folder + QLatin1Char('/') + m.name, dir.filePath(QStringLiteral("home")));
        if (!m.says) {
            EXPECT_EQ(d.exitCode, 0) << d.errors.toStdString();
            EXPECT_GT(d.width, 0);
            if (m.name != m.whole) {
                ASSERT_TRUE(developed.count(m.whole));
                EXPECT_TRUE(d.rgb == developed[m.whole].rgb) << "not the whole file's picture";
            }
            developed[m.name] = d;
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
        EXPECT_TRUE(lines[0].contains(QStringLiteral("'%1/%2'").arg(folder, m.name))) << "named as given: " << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(m.says))) << lines[0].toStdString();
    }
    for (const QString& tif : QDir(folder).entryList({QStringLiteral("*.tif")}))
        ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + tif));

    QString out, err;
    EXPECT_EQ(runImport(dir.filePath(QStringLiteral("home")), {QStringLiteral("import"), dir.filePath(QStringLiteral("cat")), folder},
                        out, err),
              1)
        << out.toStdString() << err.toStdString();
    for (const Made& m : made) {
        SCOPED_TRACE(m.name.toStdString());
        if (!m.says) {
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

} // namespace
