// Import jobs run by the scheduler from start to end: copy, move and in-place imports of a folder
// tree with sidecars, clashing and odd names; the one-file job of the main road; files that
// vanish or cannot be placed; the job's progress interface.
#include "ImportJobFixture.h"

#include "Catalogue/AssetDB.h"
#include "Navigation/CacheReducer.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"

#include "Asset/CameraReaderAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportFilePlacement.h"
#include "Asset/XmpWriterAsset.h"
#include "Batch/BatchItem.h"
#include "Catalogue/ImportPreviewTable.h"
#include "Catalogue/PreviewManager.h"
#include "Catalogue/PathTable.h"
#include "Rename/Rename.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include <QDateTime>
#include <QDirIterator>
#include <QSet>
#include <QThread>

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

// Names saved from the web hold "%2F", "%1", "%3A": the numbered name of a clash keeps every such
// character, in the file's name and in its folder's, and the row names the folder the file is in.
TEST_F(ImportJobRun, NamesHoldingPlaceholderLikeTextKeepTheirNamesAndFolders)
{
    struct Case {
        QString folder; // below the import folder
        QString name;
        QString placed; // the numbered name at the destination
    };
    const QList<Case> cases = {{QString(), QStringLiteral("r%2s.jpg"), QStringLiteral("r%2s_1.jpg")},
                               {QString(), QStringLiteral("p%1q.jpg"), QStringLiteral("p%1q_1.jpg")},
                               {QString(), QStringLiteral("t%3u%1.jpg"), QStringLiteral("t%3u%1_1.jpg")},
                               {QStringLiteral("f%2g"), QStringLiteral("g.jpg"), QStringLiteral("g_1.jpg")}};
    int seed = 60;
    for (const Case& k : cases) {
        const QString at = k.folder.isEmpty() ? QString() : QLatin1Char('/') + k.folder;
        ASSERT_TRUE(writeJpeg(source + at + "/" + k.name, "Acme Co.", "X-100 II", 1, kDate, seed++));
        ASSERT_TRUE(writeSidecar(source + at + "/" + QFileInfo(k.name).completeBaseName() + ".xmp", 3, {}));
        // The name is taken at the destination.
        ASSERT_TRUE(writeJpeg(library + "/in" + at + "/" + k.name, "Other", "Cam", 1, kDate, seed++));
    }
    // The folder a chained fill would make of "f%2g" with the counter.
    ASSERT_TRUE(QDir().mkpath(library + "/in/f1g"));
    ASSERT_TRUE(writeJpeg(source + "/f1g/h.jpg", "Acme Co.", "X-100 II", 1, kDate, seed++));

    const unsigned long long container = containerFor(library, db);
    const QUuid job = newJob(settings(1, container));
    ASSERT_EQ(runJob(job), 0);
    EXPECT_EQ(assets->importMasterTable.getProgress(job), qMakePair(5, 5));
    auto pathId = [&](const QString& path) {
        PathTableItem node;
        return assets->pathTable.doesPathExist(node, db, BString(path)) ? qlonglong(node.id.id) : qlonglong(0);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name.toStdString());
        const QString at = k.folder.isEmpty() ? QString() : QLatin1Char('/') + k.folder;
        const QString folder = library + "/in" + at;
        const QString stem = QFileInfo(k.placed).completeBaseName();
        EXPECT_EQ(digest(folder + "/" + k.placed), digest(source + at + "/" + k.name));
        EXPECT_EQ(digest(folder + "/" + stem + ".xmp"),
                  digest(source + at + "/" + QFileInfo(k.name).completeBaseName() + ".xmp"));
        EXPECT_EQ(versionsOf(k.placed), 1);
        ASSERT_NE(pathId(folder), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from MasterFile where filename = ? and pathID = ?"),
                        {k.placed, pathId(folder)}),
                  1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from Container c join ContainerInfo i on i.id = c.id join "
                                       "Version v on v.id = c.childID join MasterFile m on m.id = v.masterID where "
                                       "m.filename = ? and i.pathID = ?"),
                        {k.placed, pathId(folder)}),
                  1);
    }
    // Nothing went where a placeholder filled twice would have put it.
    EXPECT_EQ(QDir(library + "/in/f1g").entryList(QDir::Files), QStringList({"h.jpg"}));
    EXPECT_EQ(QDir(library + "/in").entryList(QDir::Files, QDir::Name),
              QStringList({"p%1q.jpg", "p%1q_1.jpg", "p%1q_1.xmp", "r%2s.jpg", "r%2s_1.jpg", "r%2s_1.xmp",
                           "t%3u%1.jpg", "t%3u%1_1.jpg", "t%3u%1_1.xmp"}));
    EXPECT_EQ(QDir(library + "/in/f%2g").entryList(QDir::Files, QDir::Name),
              QStringList({"g.jpg", "g_1.jpg", "g_1.xmp"}));
    EXPECT_EQ(liveVersionsWithoutContainerRow(), 0);
}

// Every sidecar kind goes along with its photograph, under the photograph's placed (numbered)
// stem: the suffixed and the plain XMP, the thumbnail, the voice memo and the settings file.
TEST_F(ImportJobRun, EverySidecarKindIsCopiedUnderThePlacedName)
{
    ASSERT_TRUE(writeJpeg(source + "/c.jpg", "Acme Co.", "X-100 II", 1, kDate, 5));
    ASSERT_TRUE(writeSidecar(source + "/c.jpg.xmp", 2, {"gamma"}));
    ASSERT_TRUE(writeSidecar(source + "/c.xmp", 3, {"delta"}));
    for (const char* extension : {".thm", ".wav", ".dor"}) {
        QFile f(source + "/c" + extension);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray("sidecar ") + extension), qint64(8 + strlen(extension)));
    }
    ASSERT_TRUE(writeJpeg(library + "/in/c.jpg", "Other", "Cam", 1, kDate, 9)); // the name is taken
    const unsigned long long container = containerFor(library, db);
    ASSERT_EQ(runJob(newJob(settings(1, container))), 0);
    EXPECT_EQ(versionsOf("c_1.jpg"), 1);
    for (const char* extension : {".jpg.xmp", ".xmp", ".thm", ".wav", ".dor"})
        EXPECT_EQ(digest(library + "/in/c_1" + extension), digest(source + "/c" + extension)) << extension;
}

// Among the metadata sources the sidecar's values win over the embedded packet's; an upper-case
// ".XMP" is read when there is no ".xmp"; the import's keywords are appended to the file's.
TEST_F(ImportJobRun, SidecarBeforeEmbeddedAndImportKeywordsLast)
{
    ASSERT_TRUE(writeJpeg(source + "/e1.jpg", "Acme Co.", "X-100 II", 1, kDate, 21, xmpPacket(2, {"emb"})));
    ASSERT_TRUE(writeSidecar(source + "/e1.xmp", 4, {"side"}));
    ASSERT_TRUE(writeJpeg(source + "/e2.jpg", "Acme Co.", "X-100 II", 1, kDate, 22, xmpPacket(2, {"emb"})));
    ASSERT_TRUE(writeJpeg(source + "/e3.jpg", "Acme Co.", "X-100 II", 1, kDate, 23));
    ASSERT_TRUE(writeSidecar(source + "/e3.XMP", 5, {}));
    ImportSettings s = settings(2, containerFor(library, db));
    s.keywordList = QStringLiteral("k1,k2");
    ASSERT_EQ(runJob(newJob(s)), 0);

    EXPECT_EQ(setting("e1.jpg", "rating"), QStringLiteral("4"));
    EXPECT_EQ(setting("e2.jpg", "rating"), QStringLiteral("2"));
    EXPECT_EQ(setting("e3.jpg", "rating"), QStringLiteral("5"));
    auto keywords = [&](const QString& name) {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select b.value from metaDb.Browse b join metaDb.MetaData m on b.id = m.id join "
                                 "Version v on b.childID = v.id join MasterFile f on v.masterID = f.id where "
                                 "f.filename = ? and m.path = 'Root of All Meta;Keywords' order by b.value"));
        q.addBindValue(name);
        QStringList values;
        if (q.exec())
            while (q.next())
                values << q.value(0).toString();
        return values;
    };
    // Keyword lists are merged from every source; single values come from the first that has one.
    EXPECT_EQ(keywords("e1.jpg"), QStringList({"emb", "k1", "k2", "side"}));
    EXPECT_EQ(keywords("e2.jpg"), QStringList({"emb", "k1", "k2"}));
    EXPECT_EQ(keywords("e3.jpg"), QStringList({"k1", "k2"}));
}

// The import dialog hands each preset by its path below the user folder; presets at the top of
// the presets folder and in a sub-folder are applied in order, a name leading out of it is not.
TEST_F(ImportJobRun, PresetsNamedAsTheDialogNamesThemAreApplied)
{
    const BString savedHome = globals->userHome;
    globals->userHome = BString(dir.path() + QStringLiteral("/home"));
    auto writePreset = [&](const QString& relative, const QString& option, double value) {
        Settings preset(false);
        auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        main->layerId = 0;
        main->options->setDouble(option, 0, value);
        preset.addLayer(main);
        XQString text;
        const QString path = globals->userHome.toQString() + QLatin1Char('/') + relative + QStringLiteral(".xmp");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return preset.writeToString(text) && f.open(QIODevice::WriteOnly) && f.write(text.value().toUtf8()) > 0;
    };
    ASSERT_TRUE(writePreset(QStringLiteral("Presets/Warm"), QStringLiteral("exposureval"), 1.25));
    ASSERT_TRUE(writePreset(QStringLiteral("Presets/Looks/Deep"), QStringLiteral("shadowval"), 0.5));
    ASSERT_TRUE(writePreset(QStringLiteral("Outside"), QStringLiteral("highlightval"), 0.25));
    ASSERT_TRUE(writeJpeg(source + "/p1.jpg", "Acme Co.", "X-100 II", 1, kDate, 41));
    ImportSettings s = settings(2, containerFor(library, db));
    s.presetList = QStringList{"Presets/Warm", "Presets/Looks/Deep", "Presets/../Outside"};
    const int result = runJob(newJob(s));
    globals->userHome = savedHome;
    ASSERT_EQ(result, 0);

    EXPECT_EQ(setting("p1.jpg", "exposureval").toDouble(), 1.25);
    EXPECT_EQ(setting("p1.jpg", "shadowval").toDouble(), 0.5);
    EXPECT_NE(setting("p1.jpg", "highlightval").toDouble(), 0.25);
}

// The standard sidecar writer: a version gone from its folder leaves nothing to write, while a
// lookup that failed is a failure of its own, not taken for a removal.
TEST_F(ImportJobRun, TheSidecarWriterTellsAFailedLookupFromARemovedVersion)
{
    ASSERT_TRUE(writeJpeg(source + "/w.jpg", "Acme Co.", "X-100 II", 1, kDate, 51));
    ASSERT_EQ(runJob(newJob(settings(2, containerFor(library, db)))), 0);
    const quint64 master = one(QStringLiteral("select masterID from Version")).toULongLong();
    ASSERT_NE(master, 0u);
    const QString sidecar = library + QStringLiteral("/w.xmp");
    auto write = [&](QStringList& log) {
        LogCapture capture;
        AssetPtr<XmpWriterAsset> writer(new XmpWriterAsset(DbID(db, master), false));
        AutoUser user;
        user.record(writer.get());
        const int error = writer->waitBlock(user);
        log = capture.lines();
        return error;
    };
    auto exec = [&](const QString& text) {
        BSqlQuery q(db, true);
        EXPECT_TRUE(q.exec(text)) << text.toStdString();
    };
    QStringList log;
    exec(QStringLiteral("alter table Container rename to ContainerGone"));
    const int failed = write(log);
    exec(QStringLiteral("alter table ContainerGone rename to Container"));
    EXPECT_NE(failed, 0);
    EXPECT_EQ(log.filter("unable to read the item").size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("might have been removed").isEmpty());
    EXPECT_FALSE(QFile::exists(sidecar));

    exec(QStringLiteral("update Container set remove = 1 where type = 2"));
    EXPECT_EQ(write(log), 0);
    EXPECT_EQ(log.filter("might have been removed").size(), 1) << log.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(sidecar));
}

// Importing the same folder by copy again takes over the identical copies instead of making
// numbered duplicates: each file stays imported once.
TEST_F(ImportJobRun, ASecondCopyImportOfAFolderImportsNothingTwice)
{
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(writeJpeg(source + QStringLiteral("/d/f%1.jpg").arg(i), "Acme Co.", "X-100 II", 1, kDate, i));
    ASSERT_TRUE(writeSidecar(source + "/d/f3.xmp", 5, {"delta"}));
    const unsigned long long container = containerFor(library, db);
    ASSERT_EQ(runJob(newJob(settings(1, container))), 0);
    ASSERT_EQ(count(QStringLiteral("select count(*) from Version")), 12);
    const QUuid again = newJob(settings(1, container));
    ASSERT_EQ(runJob(again), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Version")), 12);
    EXPECT_EQ(QDir(library + "/in/d").entryList(QDir::Files | QDir::Hidden).size(), 13);
    EXPECT_EQ(assets->importMasterTable.getProgress(again), qMakePair(12, 12));
    EXPECT_EQ(liveVersionsWithoutContainerRow(), 0);
}

TEST_F(ImportJobRun, MoveFromAnotherFileSystemVerifiesBeforeTheSourceGoes)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/lmv-import-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    source = shm.path() + "/in";
    ASSERT_TRUE(writeJpeg(source + "/m.jpg", "Acme Co.", "X-100 II", 8, kDate, 5));
    ASSERT_TRUE(writeSidecar(source + "/m.xmp", 2, {"gamma"}));
    const QByteArray photo = digest(source + "/m.jpg");
    const QByteArray sidecar = digest(source + "/m.xmp");
    const unsigned long long container = containerFor(library, db);
    ASSERT_EQ(runJob(newJob(settings(0, container))), 0);

    EXPECT_FALSE(QFileInfo::exists(source + "/m.jpg"));
    EXPECT_FALSE(QFileInfo::exists(source + "/m.xmp"));
    EXPECT_EQ(digest(library + "/in/m.jpg"), photo);
    EXPECT_EQ(digest(library + "/in/m.xmp"), sidecar);
    EXPECT_EQ(versionsOf("m.jpg"), 1);
    EXPECT_EQ(setting("m.jpg", "autorotate"), QStringLiteral("1"));
    EXPECT_EQ(setting("m.jpg", "rating"), QStringLiteral("2"));
    for (const QString& name : QDir(library + "/in").entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(ImportFilePlacement::isTemporaryName(name)) << name.toStdString();
}

TEST_F(ImportJobRun, InPlaceImportMarksReferencesAndASecondImportAddsNothing)
{
    ASSERT_TRUE(writeJpeg(source + "/p.jpg", "Acme Co.", "X-100 II", 3, kDate, 6));
    ASSERT_TRUE(writeTiff(source + "/q.tif", 7));
    const unsigned long long container = containerFor(library, db);
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
    EXPECT_FALSE(QFileInfo::exists(library + "/in"));
    EXPECT_EQ(versionsOf("p.jpg"), 1);
    EXPECT_EQ(versionsOf("q.tif"), 1);
    EXPECT_EQ(setting("p.jpg", "autorotate"), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Master where reference = 1")), 2);
    EXPECT_EQ(liveVersionsWithoutContainerRow(), 0);
    // The versions' folder mirrors the source folder below the library and refers to it, as do
    // its new parents; the library's own folder keeps its reference.
    auto pathId = [&](const QString& path) {
        PathTableItem node;
        return assets->pathTable.doesPathExist(node, db, BString(path)) ? node.id.id : 0;
    };
    auto referenceOf = [&](const QString& path) {
        return one(QStringLiteral("select reference from ContainerInfo where pathID = ?"), {pathId(path)}).toULongLong();
    };
    ASSERT_NE(pathId(library + source), 0u);
    EXPECT_EQ(referenceOf(library + source), pathId(source));
    EXPECT_EQ(referenceOf(library + QFileInfo(source).path()), pathId(QFileInfo(source).path()));
    EXPECT_EQ(referenceOf(library), 0u);

    // A version that lost its container row (an import killed before its commit) gets one back;
    // nothing else changes.
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("delete from Container where childID in (select v.id from Version v join "
                                          "MasterFile m on v.masterID = m.id where m.filename = 'q.tif')")));
    }
    const QUuid again = newJob(settings(2, container));
    ASSERT_EQ(runJob(again), 0);
    EXPECT_EQ(versionsOf("p.jpg"), 1);
    EXPECT_EQ(versionsOf("q.tif"), 1);
    EXPECT_EQ(liveVersionsWithoutContainerRow(), 0);
    for (const auto& row : assets->importMasterTable.getMasters(again, ImportMasterTable::Done, 10))
        EXPECT_NE(row.id, 0u);
    EXPECT_EQ(assets->importMasterTable.getProgress(again), qMakePair(2, 2));
}

// A photograph whose EXIF data are found damaged is there all the same: the import refuses it,
// and in neither way leaves a master behind for it; its sound twin is imported.
TEST_F(ImportJobRun, APhotographWithDamagedExifLeavesNoMasterAndItsTwinIsImported)
{
    ASSERT_TRUE(writeJpeg(source + "/twin.jpg", "Acme Co.", "X-100 II", 6, kDate, 30));
    QFile twin(source + "/twin.jpg");
    ASSERT_TRUE(twin.open(QIODevice::ReadOnly));
    QByteArray damaged = twin.readAll();
    twin.close();
    const int segment = damaged.indexOf(QByteArray("Exif\0\0", 6));
    ASSERT_GT(segment, 0);
    damaged.replace(segment, 4, "EXIF"); // meant as EXIF, named in another case
    {
        QFile f(source + "/damaged.jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(damaged), damaged.size());
    }
    const unsigned long long container = containerFor(library, db);
    for (int way : {2, 1}) { // in place, then copied
        SCOPED_TRACE(way == 2 ? "in place" : "copied");
        const QUuid job = newJob(settings(way, container));
        ASSERT_EQ(runJob(job), 0);
        EXPECT_EQ(versionsOf("twin.jpg"), way == 2 ? 1 : 2);
        EXPECT_EQ(versionsOf("damaged.jpg"), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from Master m join MasterFile f on f.id = m.id where "
                                       "f.filename = 'damaged.jpg' and coalesce(m.remove, 0) = 0")),
                  0)
            << "a live master for the refused file";
        EXPECT_EQ(count(QStringLiteral("select count(*) from Master m where coalesce(m.remove, 0) = 0 and not exists "
                                       "(select 1 from Version v where v.masterID = m.id and coalesce(v.remove, 0) = 0)")),
                  0)
            << "a live master without a version";
    }
}

// A master whose camera reader is already loaded (a viewer opened the file, or an earlier run
// stopped before the version was made) is imported like any other: the reader it has counts.
TEST_F(ImportJobRun, AMasterWhoseReaderIsAlreadyLoadedIsImported)
{
    ASSERT_TRUE(writeJpeg(source + "/p.jpg", "Acme Co.", "X-100 II", 1, kDate, 6));
    const unsigned long long container = containerFor(library, db);
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
    ASSERT_EQ(versionsOf("p.jpg"), 1);

    ASSERT_TRUE(writeJpeg(source + "/r.jpg", "Acme Co.", "X-100 II", 1, kDate, 7));
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    ASSERT_NE(paths, nullptr);
    const BString stored = DbManager::instance()->compressFilesystemPath(db, BString(QFileInfo(source).absoluteFilePath()));
    AssetPtr<PathAsset> folder(AssetRef(paths->findAsset(stored, db)));
    ASSERT_FALSE(folder.isNull());
    AutoUser user;
    folder->waitBlock(user);
    AssetPtr<ImageMasterAsset> master(assets->getAsset(BString("r.jpg"), "Master", folder->dbId()));
    ASSERT_FALSE(master.isNull());
    master->runInline();
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    ASSERT_FALSE(reader.isNull());
    reader->runInline();
    ASSERT_NE(reader->cameraReader(), nullptr) << "the reader is loaded before the import";

    AssetPtr<FolderImportAsset> job;
    ASSERT_EQ(runJob(newJob(settings(2, container)), 10000, &job), 0);
    EXPECT_EQ(versionsOf("r.jpg"), 1);
    EXPECT_EQ(versionsOf("p.jpg"), 1);
    EXPECT_TRUE(job->notImported().isEmpty()) << job->notImported().join('\n').toStdString();
}

// The cache reducer on the rows a real in-place import writes: the versions of a folder last
// viewed three weeks ago leave the catalogue with every row the import made for them (thumbnails,
// EXIF, settings, metadata links, container rows, masters), a folder viewed yesterday keeps its
// own, and the photographs on disk stay as they were.
TEST_F(ImportJobRun, TheCacheReducerTakesTheRowsOfAnOldFolderAndLeavesThePhotographs)
{
    const QString recent = dir.path() + QStringLiteral("/recent");
    ASSERT_TRUE(QDir().mkpath(recent));
    ASSERT_TRUE(writeJpeg(source + "/p.jpg", "Acme Co.", "X-100 II", 1, kDate, 6));
    ASSERT_TRUE(writeSidecar(source + "/p.xmp", 4, {"harbour"}));
    ASSERT_TRUE(writeTiff(source + "/q.tif", 7));
    ASSERT_TRUE(writeJpeg(recent + "/r.jpg", "Acme Co.", "X-100 II", 1, kDate, 8));
    QMap<QString, QByteArray> photos;
    for (const QString& f : {source + "/p.jpg", source + "/p.xmp", source + "/q.tif", recent + "/r.jpg"})
        photos.insert(f, digest(f));
    const unsigned long long container = containerFor(library, db);
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
    ImportSettings second = settings(2, container);
    second.importPath = recent;
    ASSERT_EQ(runJob(newJob(second)), 0);
    ASSERT_EQ(versionsOf("p.jpg"), 1);
    ASSERT_EQ(versionsOf("q.tif"), 1);
    ASSERT_EQ(versionsOf("r.jpg"), 1);

    // The old folder's versions, masters and settings ids, taken before the cleaning: afterwards
    // nothing may name them.
    auto ids = [&](const QString& sql) {
        QStringList list;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(sql));
        while (q.next())
            list << q.value(0).toString();
        return QStringLiteral("(") + list.join(QLatin1Char(',')) + QStringLiteral(")");
    };
    const QString old = ids(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id where "
                                           "m.filename in ('p.jpg', 'q.tif')"));
    const QString oldMasters = ids(QStringLiteral("select m.id from MasterFile m where m.filename in ('p.jpg', 'q.tif')"));
    const QString oldSettings = ids(QStringLiteral("select v.settingID from Version v join MasterFile m on v.masterID = "
                                                   "m.id where m.filename in ('p.jpg', 'q.tif')"));
    ASSERT_EQ(old.count(QLatin1Char(',')), 1) << old.toStdString();
    auto held = [&] {
        QStringList n;
        n << QString::number(count("select count(*) from Version where id in " + old))
          << QString::number(count("select count(*) from Container where childID in " + old))
          << QString::number(count("select count(*) from metaDb.Browse where childid in " + old))
          << QString::number(count("select count(*) from settingsDb.NewSettings where settingsID in " + oldSettings))
          << QString::number(count("select count(*) from Master where id in " + oldMasters))
          << QString::number(count("select count(*) from MasterFile where id in " + oldMasters));
        return n.join(QLatin1Char(' '));
    };
    const QString before = held();
    EXPECT_NE(before.split(' ').value(2), QStringLiteral("0")) << "the sidecar's keyword and rating are linked";
    EXPECT_NE(before.split(' ').value(3), QStringLiteral("0"));
    const int thumbsBefore = count("select count(*) from thumbDb.Thumb");

    // Viewed as the folder tree marks it: the old folder three weeks ago, the recent one yesterday.
    auto view = [&](const QString& filename, int daysAgo) {
        const QString when = QDateTime::currentDateTime().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        BSqlQuery q(db, true);
        ASSERT_TRUE(AssetDB::run(q, QStringLiteral("update ContainerInfo set viewed = ? where id in (select c.id from "
                                                   "Container c join Version v on v.id = c.childID join MasterFile m on "
                                                   "m.id = v.masterID where c.type = 2 and m.filename = ?)"),
                                 {when, filename}));
    };
    view("p.jpg", 21);
    view("r.jpg", 1);
    globals->settings.setValue(QStringLiteral("/Preferences/Cache/runsSinceClean"), 1);
    globals->settings.setValue(QStringLiteral("/Preferences/Cache/time"), 2);
    globals->settings.setValue(QStringLiteral("/Preferences/Cache/timeUnits"), 1); // weeks
    EXPECT_TRUE(reduceCache(DbManager::instance()->spec(db)));
    for (const char* key : {"runsSinceClean", "time", "timeUnits"})
        globals->settings.remove(QStringLiteral("/Preferences/Cache/") + QLatin1String(key));

    EXPECT_EQ(held(), QStringLiteral("0 0 0 0 0 0")) << "before: " << before.toStdString();
    EXPECT_LT(count("select count(*) from thumbDb.Thumb"), thumbsBefore);
    EXPECT_EQ(versionsOf("r.jpg"), 1) << "the folder viewed yesterday stays";
    for (auto it = photos.constBegin(); it != photos.constEnd(); ++it)
        EXPECT_EQ(digest(it.key()), it.value()) << it.key().toStdString() << ": the photographs are never touched";
}

// The main road: one file imported where it lies into the temporary catalogue at priority
// 10000 gives its version; a file that is gone or cannot be placed ends the job without one.
TEST_F(ImportJobRun, OneFileJobsIntoTheTemporaryCatalogue)
{
    const DbIndex savedTmp = DbManager::s_tmpDb;
    DbManager::s_tmpDb = db;
    const QString names[] = {QStringLiteral("r.jpg"), QStringLiteral("s.tif"), QStringLiteral("a,b [c] it's.jpg"),
                             QStringLiteral("über 写真.jpg")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = source + "/" + name;
        ASSERT_TRUE(name.endsWith(".tif") ? writeTiff(path, 8) : writeJpeg(path, "Acme Co.", "X-100 II", 1, kDate, 8));
        ImportSettings s = settings(2, 1);
        s.recurse = false;
        s.folderFilter = QStringList{ImportSettings::literalFilterItem(name)};
        AssetPtr<FolderImportAsset> job;
        ASSERT_EQ(runJob(newJob(s), 10000, &job), 0);
        EXPECT_EQ(job->name(), QStringLiteral("Scan"));
        EXPECT_EQ(versionsOf(name), 1);
    }
    EXPECT_EQ(liveVersionsWithoutContainerRow(), 0);

    // The file went away after it was listed: the job ends without a version.
    const QString gone = source + "/gone.jpg";
    ASSERT_TRUE(writeJpeg(gone, "Acme Co.", "X-100 II", 1, kDate, 9));
    ImportSettings s = settings(2, 1);
    s.recurse = false;
    s.folderFilter = QStringList{ImportSettings::literalFilterItem("gone.jpg")};
    const QUuid job = newJob(s);
    ImportMasterTable::ImportMaster row;
    row.jobUid = job;
    row.path = BString(gone);
    ASSERT_TRUE(assets->importMasterTable.addMasters({row}));
    ImportJobTable& jobs = assets->importJobTable;
    ASSERT_TRUE(jobs.updateJobState(jobs.job(job), 1));
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(runJob(job), 0);
    EXPECT_EQ(versionsOf("gone.jpg"), 0);
    DbManager::s_tmpDb = savedTmp;
}

TEST_F(ImportJobRun, FilesThatCannotBePlacedEndTheJobWithoutAVersion)
{
    const unsigned long long container = containerFor(library, db);
    // A row whose file went away between the scan and the import.
    {
        ASSERT_TRUE(writeJpeg(source + "/gone.jpg", "Acme Co.", "X-100 II", 1, kDate, 10));
        const QUuid job = newJob(settings(1, container));
        ImportMasterTable::ImportMaster row;
        row.jobUid = job;
        row.path = BString(source + "/gone.jpg");
        ASSERT_TRUE(assets->importMasterTable.addMasters({row}));
        ImportJobTable& jobs = assets->importJobTable;
        ASSERT_TRUE(jobs.updateJobState(jobs.job(job), 1));
        ASSERT_TRUE(QFile::remove(source + "/gone.jpg"));
        ASSERT_EQ(runJob(job), 0);
        EXPECT_EQ(versionsOf("gone.jpg"), 0);
        EXPECT_TRUE(assets->importMasterTable.getMasters(job, ImportMasterTable::Listed, 10).isEmpty());
    }
    // A copy that fails: the name is taken at the destination, and the numbered name is longer than
    // a file name may be.
    const QString name = QString(250, QLatin1Char('n')) + QStringLiteral(".jpg");
    ASSERT_TRUE(writeJpeg(library + "/in/" + name, "Other", "Cam", 1, kDate, 12));
    for (const int answer : {int(ImportProblemMessage::Abort), int(ImportProblemMessage::Ignore)}) {
        SCOPED_TRACE(answer);
        PresetAnswer preset(answer);
        ASSERT_TRUE(writeJpeg(source + "/" + name, "Acme Co.", "X-100 II", 1, kDate, 11));
        const QByteArray before = digest(source + "/" + name);
        const QUuid job = newJob(settings(1, container));
        EXPECT_EQ(runJob(job), 0);
        EXPECT_EQ(digest(source + "/" + name), before);
        EXPECT_EQ(QDir(library + "/in").entryList(QDir::Files | QDir::Hidden), QStringList{name});
        EXPECT_EQ(versionsOf(name), 0);
        EXPECT_TRUE(assets->importMasterTable.getMasters(job, ImportMasterTable::Listed, 10).isEmpty());
    }
}

// A commit that cannot be written (the disk is full) stops the job with CatalogueNotWritten and
// says so: it does not take the same file again and again. Every file is whole in the catalogue
// or not in it, and the job keeps the rows of the files it did not import, for the next run.
TEST_F(ImportJobRun, AFailedCommitStopsTheJobWithEveryFileWholeOrAbsent)
{
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(writeJpeg(source + QStringLiteral("/f%1.jpg").arg(i), "Acme Co.", "X-100 II", 1, kDate, 20 + i));
    const unsigned long long container = containerFor(library, db);
    const QUuid job = newJob(settings(1, container));
    Database::failCommitsAfter(8);
    AssetPtr<FolderImportAsset> asset;
    const int error = runJob(job, 10000, &asset);
    Database::failCommitsAfter(-1);
    ASSERT_EQ(error, int(FolderImportAsset::CatalogueNotWritten));
    EXPECT_TRUE(FolderImportAsset::errorText(error).contains(QStringLiteral("the disk is full")))
        << FolderImportAsset::errorText(error).toStdString();
    int imported = 0;
    for (int i = 0; i < 6; ++i)
        imported += versionsOf(QStringLiteral("f%1.jpg").arg(i));
    EXPECT_GT(imported, 0);
    EXPECT_LT(imported, 6);
    EXPECT_EQ(count(QStringLiteral("select count(*) from MasterFile m where coalesce(m.remove, 0) = 0 and not exists "
                                   "(select 1 from Version v where v.masterID = m.id and coalesce(v.remove, 0) = 0)")),
              0);
    EXPECT_EQ(liveVersionsWithoutContainerRow(), 0);
    EXPECT_EQ(assets->importMasterTable.getMasters(job, ImportMasterTable::Listed, 10).size(), 6 - imported);
}

TEST_F(ImportJobRun, BadContainerAndCancelEndTheJob)
{
    ASSERT_TRUE(writeJpeg(source + "/c.jpg", "Acme Co.", "X-100 II", 1, kDate, 12));
    AssetPtr<FolderImportAsset> job;
    EXPECT_EQ(runJob(newJob(settings(1, 987654)), 10000, &job), 404);
    EXPECT_TRUE(job->isComplete());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Version")), 0);

    const unsigned long long container = containerFor(library, db);
    AssetPtr<FolderImportAsset> cancelled(new FolderImportAsset(newJob(settings(1, container))));
    EXPECT_EQ(cancelled->name(), QStringLiteral("Import"));
    EXPECT_TRUE(cancelled->isIdle());
    cancelled->setCancel();
    EXPECT_TRUE(cancelled->isCancelled());
    AutoUser user;
    cancelled->waitBlock(user);
    EXPECT_TRUE(cancelled->isComplete());
    EXPECT_EQ(cancelled->importStep(), int(FolderImportAsset::StepEnded));
    EXPECT_EQ(versionsOf("c.jpg"), 0);
}

// An in-place import leaves its files where they lie and mirrors their folder below the library,
// whatever the job's Organize says: a flat import or a folder template would give the versions
// another folder than the one their files are in.
TEST_F(ImportJobRun, AnInPlaceImportMirrorsItsFolderWhateverOrganizeSays)
{
    const unsigned long long container = containerFor(library, db);
    for (const int organize : {1, 2}) {
        SCOPED_TRACE(organize);
        const QString folder = source + QStringLiteral("/organize%1").arg(organize);
        const QString name = QStringLiteral("o%1.jpg").arg(organize);
        ASSERT_TRUE(writeJpeg(folder + "/" + name, "Acme Co.", "X-100 II", 1, kDate, 40 + organize));
        ImportSettings s = settings(2, container);
        s.importPath = folder;
        s.organize = organize;
        s.folderTemplate = QStringLiteral("[make]");
        ASSERT_EQ(runJob(newJob(s)), 0);
        ASSERT_EQ(versionsOf(name), 1);
        PathTableItem mirrored;
        ASSERT_TRUE(assets->pathTable.doesPathExist(mirrored, db, BString(library + folder)));
        EXPECT_EQ(count(QStringLiteral("select count(*) from Container c join ContainerInfo i on i.id = c.id join "
                                       "Version v on v.id = c.childID join MasterFile m on m.id = v.masterID where "
                                       "m.filename = ? and i.pathID = ?"),
                        {name, qlonglong(mirrored.id.id)}),
                  1)
            << "the version lies in the folder that mirrors its file's";
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Paths where nodeName in ('Flat Import', 'Acme Co.')")), 0);
    EXPECT_FALSE(QFileInfo::exists(library + "/Acme Co."));
}

// The index step takes the rows whose masters came in, at most 1000 in one cycle in the order of
// their paths, commits them and yields; the rest wait for the next cycle. Masters that cannot be
// loaded end their rows without metadata.
TEST_F(ImportJobRun, TheIndexStepTakesAtMostAThousandRowsACycleInPathOrder)
{
    const unsigned long long container = containerFor(library, db);
    const QUuid uid = newJob(settings(1, container));
    ImportJobTable& jobs = assets->importJobTable;
    ASSERT_TRUE(jobs.updateJobState(jobs.job(uid), 1)); // scanned: the job starts no scanner
    QList<ImportMasterTable::ImportMaster> rows;
    for (int i = 1001; i >= 1; --i) {
        ImportMasterTable::ImportMaster row;
        row.jobUid = uid;
        row.path = BString(source + QStringLiteral("/gone/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        row.id = quint64(900000 + i);
        row.state = ImportMasterTable::MasterMade;
        rows << row;
    }
    ImportMasterTable& table = assets->importMasterTable;
    ASSERT_TRUE(table.addMasters(rows));
    ASSERT_TRUE(table.updateMaster(rows));

    // One call of run as the scheduler makes it, here on this thread, so that the test sees the
    // rows between two cycles; a call blocked on an asset still loading is made again.
    AssetPtr<FolderImportAsset> job(new FolderImportAsset(uid));
    auto runOnce = [&]() {
        for (;;) {
            const TMReturnStatus status = job->run();
            if (status.list)
                status.list->lock()->unlock();
            if (status.status != TMReturnStatus::Blocked)
                return status.status;
            QThread::msleep(1);
        }
    };
    ASSERT_EQ(runOnce(), int(TMReturnStatus::Yield));
    EXPECT_EQ(table.getMasters(uid, ImportMasterTable::Done, 0).size(), 1000);
    const QList<ImportMasterTable::ImportMaster> left = table.getMasters(uid, ImportMasterTable::MasterMade, 0);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(QString(left.first().path), source + QStringLiteral("/gone/1001.jpg")) << "the last by path waits";
    EXPECT_EQ(job->completed(), 1000);
    EXPECT_EQ(job->totalJobs(), 1001);
    EXPECT_FALSE(job->isComplete());

    ASSERT_EQ(runOnce(), int(TMReturnStatus::Yield));
    EXPECT_EQ(table.getMasters(uid, ImportMasterTable::Done, 0).size(), 1001);
    ASSERT_EQ(runOnce(), int(TMReturnStatus::Done));
    EXPECT_TRUE(job->isComplete());
    EXPECT_EQ(job->waitList()->error(), 0);
}

// The previews of an import. With QueueType 0 and the import-previews preference on, every version
// the job imports is queued once, and the preview builder is woken and takes them; with the
// preference off, or for a job that hands its versions to another queue, nothing is queued.
class ImportPreviews : public ImportJobRun
{
protected:
    void SetUp() override
    {
        ImportJobRun::SetUp();
        // The preview builder takes only versions of catalogues open for background work.
        DbManager::instance()->mount(db);
        savedPreference = globals->makeImportPreviews;
        emptyQueue();
        container = containerFor(library, db);
        ASSERT_NE(container, 0u);
    }
    void TearDown() override
    {
        globals->makeImportPreviews = savedPreference;
        emptyQueue();
        DbManager::instance()->unmount(db);
        ImportJobRun::TearDown();
    }

    // An empty queue and a builder without items, which takes the next rows at once: the builder
    // is played here as the batch controller plays it, every item it holds started and finished.
    void emptyQueue()
    {
        assets->importPreviewTable.cleanUp(false);
        PreviewManager* builder = PreviewManager::instance();
        for (BatchItem* item : builder->activeItems())
            builder->removeItem(item);
        while (BatchItem* item = builder->getNextRunable()) {
            builder->makeActiveItem(item);
            builder->removeItem(item);
        }
        builder->doRemoveCompleted();
    }

    // The queued versions of this catalogue as "id:tmp:inflight", in id order.
    QStringList queued()
    {
        QStringList out;
        BSqlQuery q(DbManager::instance()->rootConnection(), false);
        if (!AssetDB::run(q, QStringLiteral("select id, tmp, inflight from ImportPreview where db = ? order by id"),
                          {DbManager::instance()->guid(db).toString()}))
            return out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3").arg(q.value(0).toULongLong()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
        return out;
    }
    // The same form for the live versions of the files named, as a job that queued them and saw
    // the builder take them leaves them.
    QStringList takenVersionsOf(const QStringList& names, bool temporary = false)
    {
        QStringList out;
        BSqlQuery q(db, false);
        if (!q.exec(QStringLiteral("select v.id, m.filename from Version v join MasterFile m on v.masterID = m.id "
                                   "where coalesce(v.remove, 0) = 0 order by v.id")))
            return out;
        while (q.next())
            if (names.contains(q.value(1).toString()))
                out << QStringLiteral("%1:%2:1").arg(q.value(0).toULongLong()).arg(temporary ? 1 : 0);
        return out;
    }

    QStringList writePhotos(const QString& folder, int seed)
    {
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            names << QStringLiteral("p%1.jpg").arg(seed + i);
            EXPECT_TRUE(writeJpeg(folder + "/" + names.last(), "Acme Co.", "X-100 II", 1, kDate, seed + i));
        }
        return names;
    }

    bool savedPreference = true;
    unsigned long long container = 0;
};

TEST_F(ImportPreviews, OnePerImportedVersionWithQueueTypeZeroAndThePreferenceOn)
{
    const struct {
        int queueType;
        bool preference;
        bool temporaryCatalogue;
        bool queues;
    } cases[] = {{0, true, false, true}, {0, false, false, false}, {3, true, false, false}, {0, true, true, true}};
    const DbIndex savedTmp = DbManager::s_tmpDb;
    int seed = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "QueueType " << c.queueType << ", preference " << c.preference
                                        << ", temporary catalogue " << c.temporaryCatalogue);
        // The versions of the temporary catalogue go before all others.
        DbManager::s_tmpDb = c.temporaryCatalogue ? db : savedTmp;
        emptyQueue();
        const QString folder = source + QStringLiteral("/s%1").arg(seed);
        const QStringList names = writePhotos(folder, seed);
        seed += 10;
        ImportSettings s = settings(1, container);
        s.importPath = folder;
        s.queueType = c.queueType;
        globals->makeImportPreviews = c.preference;
        const int error = runJob(newJob(s));
        DbManager::s_tmpDb = savedTmp;
        ASSERT_EQ(error, 0);
        const QStringList versions = takenVersionsOf(names, c.temporaryCatalogue);
        ASSERT_EQ(versions.size(), 3);
        EXPECT_EQ(queued(), c.queues ? versions : QStringList());
    }
}

// Masters whose rows wait in state 1 (left so by an earlier job) are indexed by the job's index step,
// which queues their versions when it commits the batch and then wakes the builder.
TEST_F(ImportPreviews, TheIndexStepQueuesTheVersionsOfItsBatch)
{
    const QString folder = source + QStringLiteral("/earlier");
    const QStringList names = writePhotos(folder, 70);
    globals->makeImportPreviews = false;
    ImportSettings s = settings(1, container);
    s.importPath = folder;
    s.queueType = 0;
    ASSERT_EQ(runJob(newJob(s)), 0);
    ASSERT_TRUE(queued().isEmpty());

    const QUuid uid = newJob(s);
    ImportJobTable& jobs = assets->importJobTable;
    ASSERT_TRUE(jobs.updateJobState(jobs.job(uid), 1));
    QList<ImportMasterTable::ImportMaster> rows;
    {
        // The query holds the catalogue's connection while it lives.
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select m.id, m.filename from MasterFile m where coalesce(m.remove, 0) = 0")));
        while (q.next()) {
            if (!names.contains(q.value(1).toString()))
                continue;
            ImportMasterTable::ImportMaster row;
            row.jobUid = uid;
            row.path = BString(library + "/earlier/" + q.value(1).toString());
            row.id = q.value(0).toULongLong();
            row.state = ImportMasterTable::MasterMade;
            rows << row;
        }
    }
    ASSERT_EQ(rows.size(), 3);
    ASSERT_TRUE(assets->importMasterTable.addMasters(rows));
    ASSERT_TRUE(assets->importMasterTable.updateMaster(rows));
    globals->makeImportPreviews = true;
    ASSERT_EQ(runJob(uid), 0);
    EXPECT_EQ(assets->importMasterTable.getMasters(uid, ImportMasterTable::Done, 0).size(), 3);
    EXPECT_EQ(queued(), takenVersionsOf(names));
}

// Name templates: the renamer names files and sub-folders from each file's metadata, read
// through a master of the temporary catalogue.
class ImportTemplates : public ImportJobRun
{
protected:
    void SetUp() override
    {
        ImportJobRun::SetUp();
        savedTmp = DbManager::s_tmpDb;
        DbManager::s_tmpDb = db;
        savedRename = globals->rename;
        savedHome = globals->userHome;
        globals->userHome = BString(dir.path());
        globals->rename = &renamer;
    }
    void TearDown() override
    {
        globals->rename = savedRename;
        globals->userHome = savedHome;
        DbManager::s_tmpDb = savedTmp;
        ImportJobRun::TearDown();
    }

    ImportSettings templated(const QString& fileTemplate, const QString& folderTemplate)
    {
        ImportSettings s = settings(1, containerFor(library, db));
        s.renameOn = !fileTemplate.isEmpty();
        s.fileTemplate = fileTemplate;
        s.organize = folderTemplate.isEmpty() ? 0 : 2;
        s.folderTemplate = folderTemplate;
        s.jobName = QStringLiteral("Trip");
        return s;
    }

    // Every file below `root`, relative to it.
    static QStringList filesBelow(const QString& root)
    {
        QStringList found;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(root).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    Rename renamer;
    DbIndex savedTmp = 0;
    Rename* savedRename = nullptr;
    BString savedHome;
};

TEST_F(ImportTemplates, FilesAndFoldersAreNamedFromMetadataWithTheirSidecars)
{
    ASSERT_TRUE(writeJpeg(source + "/a.jpg", "Acme Co.", "X-100 II", 1, kDate, 1));
    ASSERT_TRUE(writeSidecar(source + "/a.xmp", 4, {"alpha"}));
    ASSERT_TRUE(writeJpeg(source + "/sub/b.jpg", "Brio", "B2", 1, kDate, 2));
    ASSERT_EQ(runJob(newJob(templated("[jobname]_[model]_[oname][<oext]", "[make]"))), 0);

    EXPECT_EQ(filesBelow(library), (QStringList{"Acme Co./Trip_X-100 II_a.jpg", "Acme Co./Trip_X-100 II_a.xmp",
                                                "Brio/Trip_B2_b.jpg"}));
    EXPECT_EQ(versionsOf("Trip_X-100 II_a.jpg"), 1);
    EXPECT_EQ(versionsOf("Trip_B2_b.jpg"), 1);
    EXPECT_EQ(digest(library + "/Acme Co./Trip_X-100 II_a.jpg"), digest(source + "/a.jpg"));
    EXPECT_EQ(liveVersionsWithoutContainerRow(), 0);
    // The masters that lent their metadata are not left in the catalogue.
    EXPECT_EQ(count(QStringLiteral("select count(*) from MasterFile where filename in ('a.jpg', 'b.jpg') and "
                                   "coalesce(remove, 0) = 0")),
              0);
}

TEST_F(ImportTemplates, FilesTheTemplateNamesAlikeGetNumberedNames)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeJpeg(source + QStringLiteral("/f%1.jpg").arg(i), "Acme Co.", "X-100 II", 1, kDate, 20 + i));
    ASSERT_TRUE(writeSidecar(source + "/f1.xmp", 2, {}));
    ASSERT_EQ(runJob(newJob(templated("[model][oext]", QString()))), 0);

    EXPECT_EQ(filesBelow(library), (QStringList{"X-100 II.jpg", "X-100 II_1.jpg", "X-100 II_1.xmp", "X-100 II_2.jpg"}));
    QSet<QByteArray> contents;
    for (const QString name : {"X-100 II.jpg", "X-100 II_1.jpg", "X-100 II_2.jpg"}) {
        EXPECT_EQ(versionsOf(name), 1) << name.toStdString();
        contents.insert(digest(library + "/" + name));
    }
    EXPECT_EQ(contents.size(), 3); // no file replaced another
    EXPECT_EQ(digest(library + "/X-100 II_1.jpg"), digest(source + "/f1.jpg"));
}

TEST_F(ImportTemplates, MetadataThatIsNoFileNameStaysInsideTheLibrary)
{
    ASSERT_TRUE(writeJpeg(source + "/p.jpg", "../..", "../../../x/y", 1, kDate, 30));
    ASSERT_TRUE(writeJpeg(source + "/q.jpg", "..", "..", 1, kDate, 31));
    ASSERT_EQ(runJob(newJob(templated("[model][<oext]", "[make]/[model]"))), 0);

    const QStringList placed = filesBelow(library);
    ASSERT_EQ(placed.size(), 2) << placed.join(", ").toStdString();
    const QString root = QFileInfo(library).canonicalFilePath() + "/";
    for (const QString& name : placed) {
        EXPECT_TRUE(QFileInfo(library + "/" + name).canonicalFilePath().startsWith(root)) << name.toStdString();
        for (const QString& part : name.split('/'))
            EXPECT_FALSE(part.startsWith('.')) << name.toStdString(); // hidden files are not imported
    }
    // Nothing was written beside or above the library folder.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(".jpg").size(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Version")), 2) << placed.join(", ").toStdString();
}

} // namespace
