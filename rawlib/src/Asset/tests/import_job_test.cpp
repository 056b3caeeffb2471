// Import jobs run by the scheduler from start to end: copy, move and in-place imports of a folder
// tree with sidecars, clashing and odd names; the one-file job of the main road; files that
// vanish or cannot be placed; the job's progress interface.
#include "ImportJobFixture.h"

#include "ImageMasterAsset.h"
#include "ImportFilePlacement.h"

#include <QSet>

using namespace importfixture;

namespace {

const QString kDate = QStringLiteral("2021:06:05 10:20:30");

class ImportJobRun : public ImportJob
{
protected:
    QVariant one(const QString& sql, const QVariantList& values = {})
    {
        BSqlQuery q(db, false);
        if (!q.prepare(sql))
            return QVariant();
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }

    int count(const QString& sql, const QVariantList& values = {}) { return one(sql, values).toInt(); }

    // Live versions whose master file is `name`.
    int versionsOf(const QString& name)
    {
        return count(QStringLiteral("select count(*) from Version v join MasterFile m on v.masterID = m.id "
                                    "where m.filename = ? and coalesce(v.remove, 0) = 0"),
                     {name});
    }

    // The settings value of the version of master file `name`.
    QString setting(const QString& name, const QString& option)
    {
        return one(QStringLiteral("select s.value from Version v join MasterFile m on v.masterID = m.id join "
                                  "settingsDb.NewSettings s on s.settingsID = v.settingID where m.filename = ? and "
                                  "s.name = ?"),
                   {name, option})
            .toString();
    }

    int liveVersionsWithoutContainerRow()
    {
        return count(QStringLiteral("select count(*) from Version v where coalesce(v.remove, 0) = 0 and not exists "
                                    "(select 1 from Container c where c.childID = v.id and coalesce(c.remove, 0) = 0)"));
    }
};

TEST_F(ImportJobRun, CopyImportPlacesEveryFileOnceWithSidecarsAndNoOverwrite)
{
    const QString odd = QStringLiteral("odd, [x] 'q' \u00e9t\u00e9.jpg");
    ASSERT_TRUE(writeJpeg(source + "/a.jpg", "Acme Co.", "X-100 II", 6, kDate, 1));
    ASSERT_TRUE(writeSidecar(source + "/a.xmp", 4, {"alpha", "beta"}));
    ASSERT_TRUE(writeJpeg(source + "/" + odd, "Acme Co.", "X-100 II", 1, kDate, 2));
    ASSERT_TRUE(writeTiff(source + "/sub/b.tif", 3));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea_orient6.jpg"), source + "/chelsea.jpg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), source + "/coffee.tif"));
    // A file of the same name already lies where a.jpg goes.
    ASSERT_TRUE(writeJpeg(library + "/in/a.jpg", "Other", "Cam", 1, kDate, 9));
    const QByteArray clashBefore = digest(library + "/in/a.jpg");

    const unsigned long long container = containerFor(library, db);
    ASSERT_NE(container, 0u);
    const QUuid job = newJob(settings(1, container));
    AssetPtr<FolderImportAsset> asset;
    ASSERT_EQ(runJob(job, 10000, &asset), 0);

    EXPECT_EQ(digest(library + "/in/a.jpg"), clashBefore);
    EXPECT_EQ(digest(library + "/in/a_1.jpg"), digest(source + "/a.jpg"));
    EXPECT_EQ(digest(library + "/in/a_1.xmp"), digest(source + "/a.xmp"));
    EXPECT_EQ(digest(library + "/in/" + odd), digest(source + "/" + odd));
    EXPECT_EQ(digest(library + "/in/sub/b.tif"), digest(source + "/sub/b.tif"));
    for (const QString& f : {QStringLiteral("a.jpg"), QStringLiteral("a.xmp"), odd, QStringLiteral("sub/b.tif")})
        EXPECT_TRUE(QFileInfo::exists(source + "/" + f)) << f.toStdString();

    EXPECT_EQ(versionsOf("a_1.jpg"), 1);
    EXPECT_EQ(versionsOf(odd), 1);
    EXPECT_EQ(versionsOf("b.tif"), 1);
    EXPECT_EQ(versionsOf("chelsea.jpg"), 1);
    EXPECT_EQ(versionsOf("coffee.tif"), 1);
    EXPECT_EQ(versionsOf("a.jpg"), 0);
    EXPECT_EQ(liveVersionsWithoutContainerRow(), 0);
    // Every row finished, and the progress says so.
    EXPECT_EQ(assets->importMasterTable.getProgress(job), qMakePair(5, 5));
    EXPECT_EQ(asset->totalJobs(), 5);
    EXPECT_TRUE(asset->isIdle());

    EXPECT_EQ(setting("a_1.jpg", "autorotate"), QStringLiteral("3"));
    EXPECT_EQ(setting("a_1.jpg", "rating"), QStringLiteral("4"));
    EXPECT_EQ(setting("chelsea.jpg", "autorotate"), QStringLiteral("3"));
    EXPECT_EQ(setting("a_1.jpg", "profilemake"), QStringLiteral("Acme Co."));
    // The sidecar's keywords reach the metadata index with the version under them.
    EXPECT_EQ(count(QStringLiteral("select count(*) from metaDb.Browse b join metaDb.MetaData m on b.id = m.id join "
                                   "Version v on b.childID = v.id join MasterFile f on v.masterID = f.id where "
                                   "f.filename = 'a_1.jpg' and m.path = 'Root of All Meta;Keywords' and b.value = 'alpha'")),
              1);
    EXPECT_EQ(setting(odd, "rating"), QStringLiteral("0"));
    EXPECT_EQ(setting(odd, "autorotate"), QStringLiteral("0"));
}

} // namespace
