// A raw or camera file whose EXIF directories are damaged is refused, never read as a file
// without EXIF: damaged copies of real raw files (each kind of damage, in each way the readers
// reach their EXIF) are named as not imported by the staged lmv-import and refused by the staged
// lmv-develop with one line and nothing written, while their intact twins import and develop
// turned by their orientation; and every sound raw and camera file of the test data is read.

#include "../../../testsupport/CameraRawFixture.h"
#include "../../../testsupport/DngFixture.h"
#include "LmvDevelopRun.h"

#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>
#include <iterator>
#include <memory>

namespace {

class ExifTables : public ::testing::Environment
{
public:
    void SetUp() override { ExifList::buildFactoryDefaults(); }
};
const ::testing::Environment* const kExifTables = ::testing::AddGlobalTestEnvironment(new ExifTables);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// The TIFF structure of a raw file (or of a JPEG's EXIF segment at `base`), as stored.
struct Structure
{
    QByteArray& b;
    int base = 0;
    bool be() const { return b[base] == 'M'; }
    quint32 u16(int at) const
    {
        const quint32 p = uchar(b[base + at]), q = uchar(b[base + at + 1]);
        return be() ? (p << 8 | q) : (q << 8 | p);
    }
    quint32 u32(int at) const { return be() ? (u16(at) << 16 | u16(at + 2)) : (u16(at) | u16(at + 2) << 16); }
    void put16(int at, quint32 v)
    {
        b[base + at + (be() ? 0 : 1)] = char(v >> 8);
        b[base + at + (be() ? 1 : 0)] = char(v & 0xFF);
    }
    void put32(int at, quint32 v)
    {
        put16(at + (be() ? 0 : 2), v >> 16);
        put16(at + (be() ? 2 : 0), v & 0xFFFF);
    }
    // The entry of `tag` in the directory at `ifd`, -1 without one.
    int entry(int ifd, quint32 tag) const
    {
        for (int i = 0, n = int(u16(ifd)); i < n; ++i)
            if (u16(ifd + 2 + 12 * i) == tag)
                return ifd + 2 + 12 * i;
        return -1;
    }
    int first() const { return int(u32(4)); }
    int exif() const
    {
        const int e = entry(first(), 0x8769);
        return e < 0 ? -1 : int(u32(e + 8));
    }
    int size() const { return b.size() - base; }
};

// One damage, planted in the first directory or the EXIF directory it points to, and what the
// refusal says of it. The import's check of the raw data (LibRaw's reading of the directories)
// may refuse the file first, with its own line: `rawCheckSees`.
struct Damage
{
    const char* name;
    std::function<bool(Structure&)> plant;
    const char* says;
    bool rawCheckSees;
};

const Damage kDamages[] = {
    {"pointer past the end",
     [](Structure& s) {
         const int e = s.entry(s.first(), 0x8769);
         return e >= 0 && (s.put32(e + 8, quint32(s.size() + 64)), true);
     },
     "its EXIF directory lies past the end of the file", true},
    {"directory cut short",
     [](Structure& s) { return s.exif() > 0 && (s.put16(s.exif(), 0xFFFF), true); },
     "its EXIF directory of 65535 entries is cut short by the end of the file", true},
    // The orientation itself: read as none, the photograph would not be turned.
    {"unknown type",
     [](Structure& s) {
         const int e = s.entry(s.first(), 0x0112);
         return e >= 0 && (s.put16(e + 2, 254), true);
     },
     "entry 0x0112 of its main directory has an unknown type (254)", false},
    {"count overflows",
     [](Structure& s) {
         const int e = s.exif() > 0 ? s.entry(s.exif(), 0x829a) : -1;
         return e >= 0 && (s.put32(e + 4, 0x80000000u), true);
     },
     "entry 0x829a of its EXIF directory counts 2147483648 values, more bytes than a file can hold", true},
    {"data past the end",
     [](Structure& s) {
         const int e = s.exif() > 0 ? s.entry(s.exif(), 0x829a) : -1;
         return e >= 0 && (s.put32(e + 8, quint32(s.size() + 8)), true);
     },
     "the data of entry 0x829a of its EXIF directory lie past the end of the file", true},
};

// A photograph wider than high, so that a turn shows in the developed size.
QImage photo()
{
    QImage p(64, 48, QImage::Format_RGB888);
    p.fill(QColor(120, 130, 140));
    return p;
}

// Families whose EXIF the readers reach by different roads: a PEF and an ORF (its header is the
// maker's own) through the TIFF codec, a NEF through the Nikon reader, which asks the library's
// directory parser first.
const CameraRawFixture::Family kFamilies[] = {CameraRawFixture::Family::Pef, CameraRawFixture::Family::Orf,
                                              CameraRawFixture::Family::Nef};

// The raw file of `family` at `path`, taken on its side (orientation 6).
bool writeTurnedRaw(CameraRawFixture::Family family, const QString& path)
{
    CameraRawFixture::Options o;
    o.photo = photo();
    CameraRawFixture::Result r;
    if (!CameraRawFixture::write(path, *CameraRawFixture::camera(family), o, r))
        return false;
    QByteArray b = readAll(path);
    Structure s{b};
    const int e = s.entry(s.first(), 0x0112);
    if (e < 0)
        return false;
    s.put16(e + 8, 6);
    return writeAll(path, b);
}

QProcessEnvironment environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

class RawDamagedExif : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(photos()));
    }
    QString photos() const { return dir.filePath(QStringLiteral("photos")); }
    QString home() const { return dir.filePath(QStringLiteral("home")); }

    // What a file is refused for: empty for a twin.
    struct Refusal
    {
        QString says;
        bool rawCheckSees = false;
    };
    // The intact twin of each family and a damaged copy of it for each damage, by file name.
    QMap<QString, Refusal> writeFiles()
    {
        QMap<QString, Refusal> files;
        for (CameraRawFixture::Family family : kFamilies) {
            const QString ext = QLatin1String(CameraRawFixture::camera(family)->extension);
            const QString twin = QStringLiteral("twin.") + ext;
            EXPECT_TRUE(writeTurnedRaw(family, photos() + QLatin1Char('/') + twin)) << ext.toStdString();
            files[twin] = Refusal();
            const QByteArray sound = readAll(photos() + QLatin1Char('/') + twin);
            for (size_t k = 0; k < std::size(kDamages); ++k) {
                QByteArray b = sound;
                Structure s{b};
                EXPECT_TRUE(kDamages[k].plant(s)) << ext.toStdString() << ": " << kDamages[k].name;
                const QString name = QStringLiteral("damage%1.%2").arg(k).arg(ext);
                EXPECT_TRUE(writeAll(photos() + QLatin1Char('/') + name, b));
                files[name] = {QStringLiteral("its EXIF data are damaged: ") + QLatin1String(kDamages[k].says),
                               kDamages[k].rawCheckSees};
            }
        }
        return files;
    }

    QTemporaryDir dir;
};

// The readers themselves refuse each damaged copy, saying why, rather than read it as a file
// without EXIF (the directory parser or LibRaw would give none or some of its values).
TEST_F(RawDamagedExif, ReadersRefuseEachDamagedCopy)
{
    CameraReaderFactory::initialize();
    const QMap<QString, Refusal> files = writeFiles();
    for (auto f = files.begin(); f != files.end(); ++f) {
        SCOPED_TRACE(f.key().toStdString());
        std::unique_ptr<CameraReader> reader(
            CameraReaderFactory::createCameraReaderForFile(BString(photos() + QLatin1Char('/') + f.key())));
        ASSERT_NE(reader, nullptr);
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        EXPECT_EQ(reader->readExif(wrapper), f.value().says.isEmpty());
        EXPECT_EQ(list.exifDamage().toStdString(), f.value().says.toStdString());
    }
}

// The EXIF reader's own verdict of damage holds: a reader whose EXIF reader refuses the file as
// damaged refuses it with those words, whatever its own walk over the directories finds (here
// nothing, the file being whole), and reads no EXIF by another road.
class LoaderOfDamage : public CameraImageExifList
{
public:
    using CameraImageExifList::CameraImageExifList;
    int loadExif(QString&) override
    {
        setExifDamage(QStringLiteral("its EXIF data are damaged: its maker's table does not add up"));
        return 1;
    }
};

TEST_F(RawDamagedExif, TheExifReadersOwnVerdictOfDamageHolds)
{
    CameraReaderFactory::initialize();
    // The families whose readers ask the EXIF reader first (a NEF's asks the directory parser).
    for (CameraRawFixture::Family family : {CameraRawFixture::Family::Pef, CameraRawFixture::Family::Orf}) {
        const QString path = photos() + QStringLiteral("/whole.") + QLatin1String(CameraRawFixture::camera(family)->extension);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(writeTurnedRaw(family, path));
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_NE(reader, nullptr);
        {
            ExifList list;
            CameraImageExifList plain(&list, false);
            EXPECT_EQ(reader->readExif(plain), 1) << "the whole file is not read";
        }
        ExifList list;
        LoaderOfDamage refusing(&list, false);
        EXPECT_EQ(reader->readExif(refusing), 0);
        EXPECT_EQ(list.exifDamage(), QStringLiteral("its EXIF data are damaged: its maker's table does not add up"));
    }
}

// A camera's oddity is no damage: an entry of a type of its own under a writer's private tag
// (32768 and up; here the ISO's) leaves the file read, its orientation with it.
TEST_F(RawDamagedExif, APrivateTagOfAnUnknownTypeIsNoDamage)
{
    CameraReaderFactory::initialize();
    for (CameraRawFixture::Family family : kFamilies) {
        const QString path = photos() + QStringLiteral("/odd.") + QLatin1String(CameraRawFixture::camera(family)->extension);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(writeTurnedRaw(family, path));
        QByteArray b = readAll(path);
        Structure s{b};
        const int e = s.exif() > 0 ? s.entry(s.exif(), 0x8827) : -1;
        ASSERT_GE(e, 0);
        s.put16(e + 2, 254);
        ASSERT_TRUE(writeAll(path, b));
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_NE(reader, nullptr);
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        EXPECT_TRUE(reader->readExif(wrapper));
        EXPECT_EQ(list.exifDamage().toStdString(), "");
        bool found = false;
        EXPECT_EQ(list.getInt(QStringLiteral("TIFFTAG_ORIENTATION"), 0, found), 6);
        EXPECT_TRUE(found);
    }
}

// Each damaged copy is one line of lmv-develop's, a non-zero status and no TIFF; its twin
// develops standing upright (the photograph, wider than high, comes out higher than wide).
TEST_F(RawDamagedExif, DevelopRefusesEachDamagedCopyAndTurnsItsTwin)
{
    const QMap<QString, Refusal> files = writeFiles();
    for (auto f = files.begin(); f != files.end(); ++f) {
        SCOPED_TRACE(f.key().toStdString());
        const QString path = photos() + QLatin1Char('/') + f.key();
        const QByteArray before = readAll(path);
        const Developed d = developWithLmvDevelop(path, home());
        if (f.value().says.isEmpty()) {
            ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
            EXPECT_LT(d.width, d.height) << "not turned upright";
            continue;
        }
        EXPECT_NE(d.exitCode, 0);
        EXPECT_EQ(d.errors.toStdString(),
                  QStringLiteral("lmv-develop: '%1' cannot be developed: %2\n").arg(path, f.value().says).toStdString());
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tif")));
        EXPECT_EQ(readAll(path), before) << "the raw file was written";
    }
    // No temporary file is left either.
    EXPECT_EQ(QDir(photos()).entryList(QDir::Files | QDir::Hidden).size(), files.size() + 3);
}

// lmv-import names each damaged copy as not imported with its reason and makes no master of it;
// the twins are imported with the auto-rotate value of their orientation. In both of its ways:
// a file at a time ("import") and as the folder import job ("job").
class RawDamagedExifImport : public RawDamagedExif, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(RawDamagedExifImport, NamesEachDamagedCopyAndTurnsItsTwin)
{
    QMap<QString, Refusal> files = writeFiles();
    // A camera's JPEG of the test data, its one orientation entry given a type of no width.
    {
        QByteArray b = readAll(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea_orient6.jpg"));
        const int segment = b.indexOf(QByteArray("Exif\0\0", 6));
        ASSERT_GT(segment, 0);
        Structure s{b, segment + 6};
        const int e = s.entry(s.first(), 0x0112);
        ASSERT_GE(e, 0);
        s.put16(e + 2, 254);
        ASSERT_TRUE(writeAll(photos() + QStringLiteral("/damaged.jpg"), b));
        files[QStringLiteral("damaged.jpg")] = {
            QStringLiteral("its EXIF data are damaged: entry 0x0112 of its main directory has an unknown type (254)")};
    }
    // The same JPEG, its EXIF segment named in another case: no reader may take it as a file
    // without EXIF (it would lose its orientation).
    {
        QByteArray b = readAll(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea_orient6.jpg"));
        const int segment = b.indexOf(QByteArray("Exif\0\0", 6));
        ASSERT_GT(segment, 0);
        b.replace(segment, 4, "EXIF");
        ASSERT_TRUE(writeAll(photos() + QStringLiteral("/renamed.jpg"), b));
        files[QStringLiteral("renamed.jpg")] = {
            QStringLiteral("its EXIF data are damaged: its EXIF segment's identifier is damaged")};
    }
    QMap<QString, QByteArray> before;
    for (auto f = files.begin(); f != files.end(); ++f)
        before[f.key()] = readAll(photos() + QLatin1Char('/') + f.key());

    QProcess p;
    p.setProcessEnvironment(environment(home()));
    const QString catalogue = dir.filePath(QStringLiteral("catalogue"));
    p.start(QStringLiteral(LMV_IMPORT), {QLatin1String(GetParam()), catalogue, photos()});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString() << err.toStdString();

    int damaged = 0;
    for (auto f = files.begin(); f != files.end(); ++f) {
        SCOPED_TRACE(f.key().toStdString());
        EXPECT_EQ(readAll(photos() + QLatin1Char('/') + f.key()), before[f.key()]) << "the file was written";
        const QString named = QStringLiteral("lmv-import: %1: ").arg(f.key());
        if (f.value().says.isEmpty()) {
            EXPECT_FALSE(err.contains(named)) << err.toStdString();
            continue;
        }
        ++damaged;
        const QString line = named + f.value().says + QStringLiteral("; not imported\n");
        if (f.value().rawCheckSees) {
            const QRegularExpression either(QStringLiteral("^lmv-import: %1: (.*damaged.*); not imported$")
                                                .arg(QRegularExpression::escape(f.key())),
                                            QRegularExpression::MultilineOption);
            EXPECT_TRUE(either.match(err).hasMatch()) << "no line of damage in\n" << err.toStdString();
        } else {
            EXPECT_TRUE(err.contains(line)) << "wanted " << line.toStdString() << "in\n" << err.toStdString();
        }
    }
    EXPECT_EQ(err.count(QStringLiteral("; not imported\n")), damaged) << err.toStdString();

    // Only the twins have a master, in either way: a refused file leaves no live row behind.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damaged-exif"));
        db.setDatabaseName(catalogue + QStringLiteral("/base"));
        ASSERT_TRUE(db.open());
        // The names of the live rows a query lists.
        auto names = [&](const QString& sql) {
            QSqlQuery q(db);
            QStringList listed;
            if (!q.exec(sql))
                return QStringLiteral("(query failed: %1)").arg(q.lastError().text()).toStdString();
            while (q.next())
                listed << q.value(0).toString();
            return listed.join(QLatin1Char(' ')).toStdString();
        };
        QStringList twins;
        for (auto f = files.begin(); f != files.end(); ++f)
            if (f.value().says.isEmpty())
                twins << f.key();
        twins.sort();
        const std::string wanted = twins.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(names(QStringLiteral("select coalesce(f.filename, '(no file row)') from Master m left join "
                                       "MasterFile f on f.id = m.id where coalesce(m.remove, 0) = 0 order by 1")),
                  wanted)
            << "the live masters are not the twins'";
        EXPECT_EQ(names(QStringLiteral("select filename from MasterFile where coalesce(remove, 0) = 0 order by 1")),
                  wanted)
            << "the live file rows are not the twins'";
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damaged-exif"));
    {
        // Every version is a twin's, turned by its orientation 6.
        QSqlDatabase settings = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damaged-exif-settings"));
        settings.setDatabaseName(catalogue + QStringLiteral("/settings"));
        ASSERT_TRUE(settings.open());
        QSqlQuery q(settings);
        ASSERT_TRUE(q.exec(QStringLiteral("select value from NewSettings where name = 'autorotate' and layer = 0")));
        int turned = 0;
        while (q.next()) {
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("3"));
            ++turned;
        }
        EXPECT_GE(turned, int(std::size(kFamilies)));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damaged-exif-settings"));
}

INSTANTIATE_TEST_SUITE_P(Ways, RawDamagedExifImport, ::testing::Values("import", "job"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Every sound raw and camera file the project holds or makes is read with its EXIF, none taken
// for damaged: the writers' files of each family and a DNG, the fuzzing seeds of real models, the
// test photographs (and the shared ones, where they are).
TEST(RawSoundExif, EverySoundFileIsRead)
{
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList paths;
    for (const CameraRawFixture::Camera& cam : CameraRawFixture::cameras()) {
        const QString path = dir.filePath(QStringLiteral("sound.%1").arg(QLatin1String(cam.extension)));
        CameraRawFixture::Options o;
        o.photo = photo();
        CameraRawFixture::Result r;
        ASSERT_TRUE(CameraRawFixture::write(path, cam, o, r)) << cam.extension;
        paths << path;
    }
    {
        DngFixture::Options o;
        o.photo = photo();
        DngFixture::Result r;
        ASSERT_TRUE(DngFixture::write(dir.filePath(QStringLiteral("sound.dng")), o, r));
        paths << dir.filePath(QStringLiteral("sound.dng"));
    }
    const QString seeds = QStringLiteral(LMV_TESTDATA_DIR "/../rawlib/fuzz/");
    for (const char* folder : {"camera_raw_seeds", "dng_seeds"})
        for (const QFileInfo& f : QDir(seeds + QLatin1String(folder)).entryInfoList(QDir::Files))
            if (!f.fileName().startsWith(QLatin1String("found-"))) // inputs the fuzzer found: not sound
                paths << f.filePath();
    // The image codecs' seeds, and the shared photographs beside the checkout (or beside the
    // folder of its worktrees).
    for (const char* folder : {LMV_TESTDATA_DIR "/photos", LMV_TESTDATA_DIR "/../shims/imageio/fuzz/seeds",
                               LMV_TESTDATA_DIR "/../../shared/fixtures/photos",
                               LMV_TESTDATA_DIR "/../../../shared/fixtures/photos"})
        for (const QFileInfo& f : QDir(QLatin1String(folder)).entryInfoList({"*.jpg", "*.tif"}, QDir::Files))
            paths << f.filePath();
    ASSERT_GE(paths.size(), 35);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_NE(reader, nullptr);
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        EXPECT_TRUE(reader->readExif(wrapper));
        EXPECT_EQ(list.exifDamage().toStdString(), "");
    }
}

} // namespace
