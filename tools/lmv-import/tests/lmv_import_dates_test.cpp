// The capture date of a photograph reaches the catalogue record, through both roads of the
// program (its own import and the library's folder import job): the version's sort date and the
// metadata index's Date/Time node hold the date its EXIF carries, whatever the file's kind.
#include "../../../rawlib/testsupport/CameraRawFixture.h"
#include "../../../rawlib/testsupport/TestWaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QVariant>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

namespace {

int run(const QTemporaryDir& home, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), home.filePath(QStringLiteral("xdg")));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(LMV_IMPORT), args);
    // No limit of its own: ctest's timeout ends a run that hangs.
    if (!p.waitForFinished(int(lmvtest::kWaitLimitMs)))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// What the catalogue holds of one file: its version's sort date and the date nodes of its index.
struct Record
{
    QString sortDate;
    QStringList dateNodes;
};

Record recordOf(const QString& catalogue, const QString& fileName)
{
    Record r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dates"));
        db.setDatabaseName(catalogue + QStringLiteral("/base"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select v.sortdate from Version v, MasterFile f where v.masterID = f.id and "
                                     "f.filename = ? and v.remove = 0"));
            q.addBindValue(fileName);
            if (q.exec() && q.next())
                r.sortDate = q.value(0).toString();
            q.exec(QStringLiteral("attach database '") + catalogue + QStringLiteral("/meta' as m"));
            q.prepare(QStringLiteral("select d.path from m.MetaData d, m.Browse b, Version v, MasterFile f where "
                                     "d.type = 'DATETIME' and b.id = d.id and b.childID = v.id and b.remove = 0 and "
                                     "v.masterID = f.id and f.filename = ? order by d.path"));
            q.addBindValue(fileName);
            if (q.exec())
                while (q.next())
                    r.dateNodes << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dates"));
    return r;
}

} // namespace

TEST(LmvImportDates, EveryKindKeepsItsCaptureDateOnBothRoads)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString photos = home.filePath(QStringLiteral("photos"));
    ASSERT_EQ(run(home, {"generate", photos}), 0);
    // A maker's raw file beside them: its date read where the maker's reader reads its EXIF.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_RAW_SEEDS "/d3.nef"), photos + QStringLiteral("/d3.nef")));
    QFile::setPermissions(photos + QStringLiteral("/d3.nef"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Every kind the generator writes gets a capture date of its own.
    const QStringList files = QDir(photos).entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 3);
    QMap<QString, QString> dates;
    // A CRW keeps its date in its own heap, which exiv2 does not write: the writer's clock reading
    // (1,000,000,000 s) is the camera's time of the shot.
    {
        CameraRawFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
        o.width = 96;
        o.height = 64;
        o.preview = false;
        CameraRawFixture::Result r;
        ASSERT_TRUE(CameraRawFixture::write(photos + QStringLiteral("/IMG_0001.CRW"),
                                            *CameraRawFixture::camera(CameraRawFixture::Family::Crw), o, r));
        dates.insert(QStringLiteral("IMG_0001.CRW"), QStringLiteral("2001:09:09 01:46:40"));
    }
    int n = 0;
    for (const QString& f : files) {
        ++n;
        const QString when = QStringLiteral("2018:%1:%2 13:03:32").arg(n, 2, 10, QLatin1Char('0')).arg(10 + n);
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(photos + "/" + f).toStdString());
        ASSERT_TRUE(image.get());
        image->readMetadata();
        image->exifData()["Exif.Photo.DateTimeOriginal"] = when.toStdString();
        image->writeMetadata();
        dates.insert(f, when);
    }
    QStringList kinds;
    const QStringList all = QDir(photos).entryList(QDir::Files, QDir::Name);
    for (const QString& f : all)
        kinds << QFileInfo(f).suffix().toLower();
    for (const char* kind : {"jpg", "tif", "dng", "nef", "crw"})
        EXPECT_TRUE(kinds.contains(QLatin1String(kind))) << kind;

    const struct {
        const char* road;
        QString catalogue;
    } roads[] = {{"import", home.filePath(QStringLiteral("imported"))}, {"job", home.filePath(QStringLiteral("job"))}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_EQ(run(home, {road.road, road.catalogue, photos}), 0);
        for (const QString& f : all) {
            SCOPED_TRACE(f.toStdString());
            const QString when = dates.value(f);
            // "2018:01:11 13:03:32" is kept as "2018-01-11 13:03:32.000".
            QString sql = when;
            sql.replace(4, 1, QLatin1Char('-')).replace(7, 1, QLatin1Char('-'));
            const Record r = recordOf(road.catalogue, f);
            EXPECT_EQ(r.sortDate.toStdString(), (sql + QStringLiteral(".000")).toStdString());
            const QString day = QStringLiteral("Root of All Meta;EXIF;Date/Time;%1;%2;%3")
                                    .arg(when.left(4), when.mid(5, 2), when.mid(8, 2));
            EXPECT_TRUE(r.dateNodes.contains(day)) << r.dateNodes.join(QLatin1Char('|')).toStdString();
        }
    }
}
