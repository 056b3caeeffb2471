// Image masters over a test catalogue and real JPEG and TIFF files: one master per file, sizes
// by mip level, staleness, writing, the lifetime of heavy and lightweight children, the EXIF
// copy in the catalogue, the embedded thumbnail's sources, version rows and their names, the
// decode's cancellation floor and deporting a master.
#include "Asset/AssetManager.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifIds.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/CancellationSource.h"
#include "Asset/DeportMaster.h"
#include "Asset/ExifAsset.h"
#include "Metadata/BModulator.h"
#include "Metadata/ExifList.h"
#include "Options/OptionServices.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAllocator.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/OriginalThumbAsset.h"
#include "Asset/PathAsset.h"
#include "Asset/RawDataAsset.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Asset/VersionAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "QtApp.h"
#include "TestAssets.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

namespace {
const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");

// A catalogue with one folder that has already run and holds two real image files. The files are
// copies in the fixture's own directory, so a test may rename, touch or delete them without
// harming the test data.
class Masters : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        QFile::copy(kPhotos + QStringLiteral("chelsea_orient6.jpg"), folderPath + QStringLiteral("/IMG_0001.JPG"));
        QFile::copy(kPhotos + QStringLiteral("coffee_rgb16.tif"), folderPath + QStringLiteral("/coffee.tif"));
        // findAsset is called through the concrete path allocator, so the allocator found by name
        // is cast; the assertion stops the set-up if the name leads to nothing or to another type.
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        ASSERT_FALSE(folder.isNull());
        AutoUser user;
        user.record(folder.get());
        // The folder's run has to end here, because master() uses the folder's id as half of its
        // key and a master cannot be filled without a valid folder.
        folder->waitBlock(user);
        ASSERT_TRUE(folder->valid());
    }

    // Looks the master up by file name and folder id without running it, so a test can check the
    // state before the run or expect the run to fail.
    AssetPtr<ImageMasterAsset> master(const QString& name)
    {
        return AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
    }

    // A master that has read (or added) its rows.
    AssetPtr<ImageMasterAsset> loaded(const QString& name)
    {
        AssetPtr<ImageMasterAsset> m = master(name);
        // Runs on the calling thread, so the rows are there on return. Cases that expect another
        // code than 0 take master() and call runInline themselves.
        EXPECT_EQ(m->runInline(), 0);
        return m;
    }

    // addItem has to come first because it fills in item.id. The id is then appended by hand,
    // since a master that has already run would not learn of the new row from the table.
    DbID addVersionRow(const AssetPtr<ImageMasterAsset>& m, const QString& name)
    {
        VersionTableItem item;
        item.masterID = m->dbId();
        item.name = BString(name);
        item.uuid = BString(QUuid::createUuid().toString());
        EXPECT_TRUE(assets->versionTable.addItem(item, db));
        m->appendVersion(item.id);
        return item.id;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
};

TEST_F(Masters, OneMasterPerFileByKeyAndById)
{
    AssetPtr<ImageMasterAsset> first = master(QStringLiteral("IMG_0001.JPG"));
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(first->valid());
    // first keeps the master alive, so the lookup has to give back the same object even though no
    // row names it yet.
    EXPECT_EQ(first.get(), master(QStringLiteral("IMG_0001.JPG")).get()) << "before the run";
    EXPECT_EQ(first->runInline(), 0);
    EXPECT_TRUE(first->valid());
    EXPECT_EQ(first.get(), master(QStringLiteral("IMG_0001.JPG")).get()) << "after the run";
    // The lookup by row id is tried only after the run, which is what finds or adds that row. Both
    // kinds of lookup have to lead to one object.
    EXPECT_EQ(first.get(), AssetPtr<ImageMasterAsset>(assets->getAsset(first->dbId(), "", false)).get())
        << "by the Master row's id";
    EXPECT_NE(first.get(), master(QStringLiteral("coffee.tif")).get());
    EXPECT_EQ(QString(first->filePathName()), folderPath + QStringLiteral("/IMG_0001.JPG"));
    EXPECT_EQ(QString(ImageMasterAsset::pathFromID(first->dbId())), folderPath);
}

TEST_F(Masters, FirstRunNoticesTheFileOnce)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    EXPECT_FALSE(m->fileExists());
    EXPECT_EQ(m->runInline(), 0);
    EXPECT_TRUE(m->fileExists());
}

// A child may look at the file while the master's own run is under way, after that run has
// looked: its hint is not lost, and the master ends with what the child saw.
TEST_F(Masters, AHintDuringARunThatHasLookedAlreadyRunsItAgain)
{
    testApp();
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    ASSERT_TRUE(m->fileExists());
    static QString file;
    static bool first;
    // The hook below is a lambda without captures, so the path and the flag reach it through
    // statics, which are set afresh here.
    file = folderPath + QStringLiteral("/IMG_0001.JPG");
    first = true;
    ImageMasterAsset::s_afterFileCheck = [](ImageMasterAsset* master) {
        // Acts in the first run only. The hint given below causes another run, which comes through
        // this hook again; without the flag each run would ask for the next one.
        if (!first)
            return;
        first = false;
        // The file goes just after this run found it, and a child sees it gone.
        QFile::rename(file, file + QStringLiteral(".away"));
        master->fileExistsHint(false);
    };
    // The file is still there at this point: the hint contradicts what the master knows and so
    // makes it run and look again.
    m->fileExistsHint(false);
    EXPECT_TRUE(spinUntil([&] { return !first && !m->fileExists(); }));
    EXPECT_FALSE(first) << "the run looked at the file";
    // The hook is static and would act on the masters of later tests too, so it is cleared before
    // the file is put back and the last run starts.
    ImageMasterAsset::s_afterFileCheck = nullptr;
    QFile::rename(file + QStringLiteral(".away"), file);
    m->fileExistsHint(true);
    // Its run ends before the catalogue goes away with the test.
    EXPECT_TRUE(spinUntil([&] { return m->fileExists(); }));
}

TEST_F(Masters, MipSizesRoundHalvesUp)
{
    // Each level halves the size, with halves rounded up: 4001 x 2999 at level 1 is 2000.5 x
    // 1499.5 and gives 2001 x 1500. A negative level counts as 0. Levels beyond 16 count as 16:
    // 131072 x 65536 at level 17 gives 2 x 1, the result of dividing by 65536, where 131072 would
    // give 1 x 1.
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    const struct {
        quint32 w, h;
        int level;
        QSize expected;
    } cases[] = {
        {4000, 3000, 3, QSize(500, 375)},  {4001, 2999, 1, QSize(2001, 1500)}, {4000, 3000, 16, QSize(0, 0)},
        {4000, 3000, 0, QSize(4000, 3000)}, {4000, 3000, -1, QSize(4000, 3000)}, {0, 0, 2, QSize(0, 0)},
        {4000, 3000, 40, QSize(0, 0)},      {131072, 65536, 17, QSize(2, 1)},
    };
    for (const auto& c : cases) {
        MasterTableItem row = m->row();
        row.fileWidth = c.w;
        row.fileHeight = c.h;
        ASSERT_TRUE(assets->masterTable.updateItem(row));
        // m still holds this master, so the lookup gives the same object; it is the second
        // runInline that takes in the sizes just written to the row.
        AssetPtr<ImageMasterAsset> fresh = master(QStringLiteral("IMG_0001.JPG"));
        fresh->runInline();
        EXPECT_EQ(fresh->mipSize(c.level), c.expected) << c.w << "x" << c.h << " at " << c.level;
    }
}

TEST_F(Masters, StalenessComparesFileAndSidecarDates)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    const QString file = folderPath + QStringLiteral("/IMG_0001.JPG");
    EXPECT_FALSE(m->isStale(false));
    // This sidecar replaces the image's extension (IMG_0001.xmp), while the one that write() makes
    // is added after it (IMG_0001.JPG.xmp).
    QFile sidecar(folderPath + QStringLiteral("/IMG_0001.xmp"));
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    sidecar.write("<x/>");
    sidecar.close();
    EXPECT_TRUE(m->isStale(false)) << "a new sidecar";
    EXPECT_FALSE(m->isStale(true)) << "the sidecar ignored";
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Sixty seconds ahead, so the date differs from the stored one even when the file was copied
    // within the same second.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    // From here on the sidecar is ignored, so the one written above cannot be the reason for the
    // answer.
    EXPECT_TRUE(m->isStale(true)) << "a changed file";
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(m->isStale(true)) << "a deleted file";
    // This master has never run, so there is no stored date to compare with, and a file that does
    // not exist is still not stale.
    EXPECT_FALSE(master(QStringLiteral("never.jpg"))->isStale(false)) << "no MasterFile row";
}

TEST_F(Masters, WriteStoresTheRowAndTheSidecarWhenAllowed)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    // The preference lives in the library's globals, kept for the rest of the program.
    if (!globals)
        globals = new Globals;
    const bool allowed = globals->DoAllowCatalogXMPCreation;
    EXPECT_TRUE(m->write(BaseAssetPtr())) << "a clean master";

    // A sidecar write that is due writes image.ext.xmp beside the image.
    const QString sidecar = QString(m->filePathName()) + QStringLiteral(".xmp");
    struct Case {
        bool sync, allow;
    } cases[] = {{false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        globals->DoAllowCatalogXMPCreation = c.allow;
        // Changing the id makes the master dirty, so write() has a row to store; the same id is
        // looked for in the table afterwards.
        m->setExifID(DbID(db, 4242));
        m->setSidecarSync(c.sync);
        // The sidecar needs the sync flag in every case, and the preference as well unless the
        // catalogue is number 1. Sync without the preference therefore writes a file only there.
        const bool sidecarDue = c.sync && (db == 1 || c.allow);
        // Removes what an earlier case wrote, so the file's existence tells about this write
        // alone.
        QFile::remove(sidecar);
        LogCapture log;
        EXPECT_TRUE(m->write(BaseAssetPtr()));
        EXPECT_FALSE(m->isDirty());
        EXPECT_EQ(assets->masterTable.getItem(m->dbId()).exifID, DbID(db, 4242)) << "the row is stored first";
        EXPECT_EQ(QFileInfo::exists(sidecar), sidecarDue);
        EXPECT_FALSE(log.lines().contains(QStringLiteral("ImageMasterAsset::write() unhandled exception")));
        m->setDirty(false);
    }
    // The globals are shared by all tests of the program, so the preference goes back to the value
    // it had.
    globals->DoAllowCatalogXMPCreation = allowed;
}

TEST_F(Masters, DissociateLeavesTheKeyForANewMaster)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    // Dissociating gives the master in memory a file name ending in .dead and makes it invalid,
    // which frees its old key while pointers to it stay usable.
    m->dissociate();
    const QString first = m->fileName();
    EXPECT_FALSE(m->valid());
    EXPECT_TRUE(first.endsWith(QStringLiteral(".dead")));
    // A second call changes the name again.
    m->dissociate();
    EXPECT_NE(QString(m->fileName()), first);
    // m is still held here, yet the lookup makes a new master, because the old one no longer
    // answers to the key.
    AssetPtr<ImageMasterAsset> fresh = master(QStringLiteral("IMG_0001.JPG"));
    EXPECT_NE(fresh.get(), m.get());
}

TEST_F(Masters, VersionsListKeepsDuplicatesUntilRemoved)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    m->appendVersion(DbID(db, 7));
    m->appendVersion(DbID(db, 7));
    EXPECT_EQ(m->versions().count(DbID(db, 7)), 2);
    // One call removes both copies of the id. The list is empty afterwards because this file has
    // no version rows of its own.
    m->removeVersion(DbID(db, 7));
    EXPECT_TRUE(m->versions().isEmpty());
}

// A heavy child (raw bytes) goes as soon as only the master holds it; a lightweight one (the
// reader) stays while somebody else uses the master, and goes with the master's last user.
TEST_F(Masters, HeavyChildrenGoAtOnceLightweightOnesWithTheMaster)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    // The counts below are taken relative to this one, so children that the master already holds
    // after its run do not matter.
    const int before = m->childRefs();
    {
        AssetPtr<RawDataAsset> raw = m->rawDataAsset();
        AssetPtr<CameraReaderAsset> reader = m->cameraReaderAsset();
        // Both slots are filled. Asking for the raw data again gives the same object, so the count
        // does not grow with each request.
        EXPECT_EQ(m->childRefs(), before + 2);
        EXPECT_EQ(raw.get(), m->rawDataAsset().get()) << "one child per slot";
    }
    EXPECT_EQ(m->childRefs(), before + 1) << "the raw data went, the reader stayed";
    // An index out of range, 6 for the first or 5 for the second, gives a null asset and leaves
    // the slots as they are.
    EXPECT_EQ(m->autoNoiseProfileAsset(6, 0).asset(), nullptr) << "outside the table";
    EXPECT_EQ(m->autoNoiseProfileAsset(0, 5).asset(), nullptr);
    m->purge();
    EXPECT_EQ(m->childRefs(), before) << "a sweep drops what only the master holds";
}

// A purge drops what only the master holds and nothing that somebody else holds, and sweeps even
// when the child count is back at the count of the last sweep.
TEST_F(Masters, PurgeReleasesOnlyTheChildrenNobodyElseHolds)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    const int before = m->childRefs();
    AssetPtr<RawDataAsset> raw = m->rawDataAsset();
    // The AssetPtr returned by the call goes at the end of this statement, so only the master's
    // slot holds the reader. The bare pointer keeps nothing alive and must not be followed after
    // the purge.
    Asset* reader = m->cameraReaderAsset().get();
    ASSERT_EQ(m->childRefs(), before + 2) << "the reader stays in its slot while the master is used";
    m->purge();
    // The reader had no other holder and went; the raw data stays because the test still holds it.
    EXPECT_EQ(m->childRefs(), before + 1);
    EXPECT_EQ(m->rawDataAsset().get(), raw.get()) << "a child held elsewhere stays";
    EXPECT_EQ(raw->refs(), 2) << "held by its slot and by the test, nothing else";
    // Dropping the last outside reference releases the heavy child at once, without a purge.
    raw.reset();
    ASSERT_EQ(m->childRefs(), before) << "the raw data went with its last outside user";
    // One child again: the count the last sweep saw, which alone would skip the sweep.
    reader = m->cameraReaderAsset().get();
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(m->childRefs(), before + 1);
    m->purge();
    EXPECT_EQ(m->childRefs(), before) << "the purge swept all the same";
    EXPECT_TRUE(m->valid()) << "the master itself stays";
}

// Without a usable folder, or when its row cannot be added, the master is not filled: the answer
// is 1, no row was added and the master is not valid; its task ends with that code.
TEST_F(Masters, RunInlineAnswersOneWhenTheMasterCannotBeFilled)
{
    const QString name = QStringLiteral("coffee.tif");
    // Adds up the rows of both tables, so 0 proves that neither of them gained one.
    auto rows = [&] {
        return scalar(QStringLiteral("select count(*) from MasterFile where filename = '%1'").arg(name)).toInt() +
               scalar(QStringLiteral("select count(*) from Master")).toInt();
    };
    // The set-up copies the files but adds no rows for them, so any row found later comes from the
    // runs below.
    ASSERT_EQ(rows(), 0);

    // A folder id with no folder row: its folder asset never becomes valid.
    AssetPtr<ImageMasterAsset> lost(assets->getAsset(BString(name), "Master", DbID(db, 987654)));
    ASSERT_FALSE(lost.isNull());
    EXPECT_EQ(QString(lost->filePathName()), QString());
    EXPECT_EQ(lost->runInline(), 1);
    EXPECT_FALSE(lost->valid());
    EXPECT_FALSE(lost->row().id.isValid());
    EXPECT_FALSE(lost->fileExists());
    EXPECT_TRUE(lost->versions().isEmpty());
    EXPECT_EQ(rows(), 0) << "nothing added";

    // A valid folder whose catalogue refuses the new row.
    {
        // The trigger aborts each insert into MasterFile. The folder itself is valid this time, so
        // adding the row is the only step that can fail.
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("create trigger refused before insert on MasterFile begin select "
                                          "raise(abort, 'refused'); end")));
    }
    AssetPtr<ImageMasterAsset> m = master(name);
    EXPECT_EQ(m->runInline(), 1);
    EXPECT_FALSE(m->valid());
    EXPECT_FALSE(m->fileExists()) << "the file is not looked at";
    EXPECT_EQ(rows(), 0);
    LogCapture log;
    AutoUser user;
    user.record(m.get());
    // The same failure through the task instead of a direct call: the code 1 from runInline comes
    // back from waitBlock, with a line in the log.
    EXPECT_EQ(m->waitBlock(user), 1) << "the task ends with the code";
    EXPECT_TRUE(log.lines().contains(QStringLiteral("ImageMasterAsset::run() - runInline returned an error")));
    EXPECT_FALSE(m->valid());
}

TEST_F(Masters, ReaderComesFromTheRegistryByFile)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<CameraReaderAsset> reader = m->cameraReaderAsset();
    EXPECT_EQ(reader->caption(), QStringLiteral("CameraReader"));
    ASSERT_EQ(reader->runInline(), 0);
    EXPECT_TRUE(reader->valid());
    LogCapture log;
    // The second run answers 1 because a reader is already there.
    EXPECT_EQ(reader->runInline(), 1) << "a reader is made once";
    EXPECT_TRUE(log.lines().contains(QStringLiteral("CameraReader::runInline() - camera reader already exists")));
    // The master takes the camera's name over from its reader, so the reader's run has to come
    // first.
    m->updateProperties();
    EXPECT_EQ(QString(m->getCamera()), QStringLiteral("GenericJpeg"));
}

TEST_F(Masters, MissingFileHasNoReaderUnlessGeneric)
{
    const struct {
        const char* camera;
        int expected;
    } cases[] = {{"DngReader", 1}, {"", 1}};
    for (const auto& c : cases) {
        // The file is not in the folder, yet the master's own run answers 0 and gives it a row: a
        // missing file is no failure at this level.
        AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("gone.dng"));
        MasterTableItem row = m->row();
        row.camera = BString(c.camera);
        assets->masterTable.updateItem(row);
        // Frees the key, so the next lookup makes a new master that reads the changed row instead
        // of returning this one.
        m->dissociate();
        AssetPtr<ImageMasterAsset> fresh = loaded(QStringLiteral("gone.dng"));
        // Both the stored name of a camera family and an empty name lead to code 1 while the file
        // is missing.
        EXPECT_EQ(fresh->cameraReaderAsset()->runInline(), c.expected) << c.camera;
    }
}

TEST_F(Masters, ExifIsStoredOnceThenDecodedFromTheCatalogue)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("coffee.tif"));
    // The order matters for the second half of the test: the reader gives the master its camera
    // name, and that name is what allows a reader to be made once the file has been deleted.
    ASSERT_EQ(m->cameraReaderAsset()->runInline(), 0);
    m->updateProperties(); // the generic family's reader is made even without its file
    AssetPtr<ExifAsset> exif = m->exifAsset();
    EXPECT_EQ(exif->caption(), QStringLiteral("Exif"));
    // ExifAsset::runInline answers true for success, unlike the runInline of masters, readers and
    // thumbnails, where 0 means success.
    ASSERT_TRUE(exif->runInline()) << "the TIFF's own directory is its EXIF";
    const DbID stored = m->exifID();
    ASSERT_TRUE(stored.isValid());
    // Storing the EXIF sets the master's exifID, so its own row now has a change to write.
    EXPECT_TRUE(m->isDirty());
    EXPECT_TRUE(assets->exifTable.isExifValid(stored));
    bool found = false;
    const int bits = exif->exifList->getInt(ExifId::kBitspersample, 0, found);
    EXPECT_TRUE(found);
    // A second EXIF asset decodes the stored text, even with the file gone.
    exif.reset();
    // Both steps are needed: reset() drops the test's reference and purge() empties the slots that
    // only the master holds. The reader and the EXIF asset asked for below are therefore new
    // objects.
    m->purge();
    ASSERT_TRUE(QFile::remove(folderPath + QStringLiteral("/coffee.tif")));
    ASSERT_EQ(m->cameraReaderAsset()->runInline(), 0);
    AssetPtr<ExifAsset> again = m->exifAsset();
    LogCapture log;
    ASSERT_TRUE(again->runInline()) << log.lines().join("\n").toStdString();
    EXPECT_FALSE(log.lines().contains(QStringLiteral("problem parsing exif xmp")));
    EXPECT_EQ(m->exifID(), stored) << "nothing stored a second time";
    // The same value as the one read from the file shows that the stored text keeps it intact.
    EXPECT_EQ(again->exifList->getInt(ExifId::kBitspersample, 0, found), bits);
    // The reader told the master its file is gone: let that run end before the catalogue goes.
    EXPECT_TRUE(waitFor([&] { return !m->isActive(); }));
    EXPECT_FALSE(m->fileExists());
}

// A stored EXIF row that is hidden sends every asset to the file and stores nothing; an id
// without its catalogue counts as none, so the list read from the file is stored afresh.
TEST_F(Masters, ExifRowsThatCannotServeSendTheAssetToTheFile)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("coffee.tif"));
    ASSERT_EQ(m->cameraReaderAsset()->runInline(), 0);
    m->updateProperties();
    ASSERT_TRUE(m->exifAsset()->runInline());
    const DbID first = m->exifID();
    ASSERT_TRUE(first.isValid());

    const struct {
        const char* what;
        bool hide;
        bool storedAnew;
    } cases[] = {{"hidden row", true, false}, {"row id without its catalogue", false, true}};
    for (const auto& c : cases) {
        DbID given = first;
        if (c.hide) {
            // Hides the row but does not delete it, so the second case can bring it back with
            // unRemoveID.
            ASSERT_TRUE(assets->exifTable.removeID(first));
        } else {
            // The row is made visible again first, so that the missing catalogue number is the
            // only thing wrong with the id in this case.
            ASSERT_TRUE(assets->exifTable.unRemoveID(first));
            given = DbID(0, first.id);
        }
        m->setExifID(given);
        // Drops the EXIF asset and the reader of the previous round, so the new asset has to
        // decide afresh where its list comes from. The reader goes as well and is run again below.
        m->purge();
        ASSERT_EQ(m->cameraReaderAsset()->runInline(), 0);
        AssetPtr<ExifAsset> exif = m->exifAsset();
        ASSERT_TRUE(exif->runInline()) << c.what;
        bool found = false;
        exif->exifList->getInt(ExifId::kBitspersample, 0, found);
        EXPECT_TRUE(found) << c.what << ": the list comes from the file";
        if (c.storedAnew) {
            EXPECT_TRUE(m->exifID().isValid()) << c.what;
            EXPECT_EQ(m->exifID().db, db) << c.what;
            EXPECT_NE(m->exifID(), first) << c.what << ": a new row";
        } else {
            // For a hidden row the master keeps pointing at it, although the list was read from
            // the file.
            EXPECT_EQ(m->exifID(), given) << c.what << ": nothing stored";
        }
        exif.reset();
    }
}

TEST_F(Masters, ExifIndexGroupsModelsUnderTheirMake)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    // Three versions of one master: appendEXIF files each value once for every version, hence the
    // three items expected under the ISO level.
    for (const char* name : {"IMG_0001.JPG", "IMG_0001_v2", "IMG_0001_v3"})
        addVersionRow(m, QString::fromLatin1(name));
    AssetPtr<ExifAsset> exif = m->exifAsset();
    // The list is filled by hand and the asset is not run, so the index can hold only what these
    // two values, ISO 400 and a model, give rise to.
    exif->exifList = new ExifList;
    ASSERT_TRUE(exif->exifList->setInt(ExifId::kIso, 0, 400, false));
    ASSERT_TRUE(exif->exifList->setString(ExifId::kModel, 0, QStringLiteral("ModelB"), false));
    QHash<QString, MetaVersionList> index;
    ASSERT_TRUE(exif->appendEXIF(index));
    // The index holds the levels above each value, each with the versions' items.
    const QString exifRoot = QStringLiteral("Root of All Meta;EXIF;");
    const QString iso = exifRoot + QString(optionValueConverter().getName(48));
    // A model lies one level deeper than an ISO value, below the name of its make. Only the model
    // is set here, so that level is called Unknown.
    const QString make = exifRoot + QString(optionValueConverter().getName(0)) + QStringLiteral(";Unknown");
    ASSERT_TRUE(index.contains(iso)) << QStringList(index.keys()).join(" | ").toStdString();
    EXPECT_EQ(index.value(iso).browseItems.size(), 3) << "one item per version";
    EXPECT_TRUE(index.contains(make)) << "a model without a make goes under Unknown";
    // A level is made only when a value needs it, so a list without a lens leaves no empty heading
    // in the index.
    EXPECT_FALSE(index.contains(exifRoot + QString(optionValueConverter().getName(49)))) << "no lens, no lens level";
}

TEST_F(Masters, ThumbnailComesFromTheThumbTableWhenItHasOne)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    ASSERT_EQ(m->cameraReaderAsset()->runInline(), 0);
    // The length is given because the bytes are not meant as text: 2 + 14 + 2 = 18, without the
    // closing zero. They form no real picture, so only an unchanged copy from the table can equal
    // them.
    QByteArray bytes("\xff\xd8 stored thumb \xff\xd9", 18);
    ThumbTable::ThumbTableData data;
    // Points into bytes without copying, so bytes has to stay unchanged and alive until addThumb
    // returns.
    data.data = reinterpret_cast<unsigned char*>(bytes.data());
    data.size = quint32(bytes.size());
    const DbID row = assets->thumbTable.addThumb(data, db);
    ASSERT_TRUE(row.isValid());
    m->setThumbID(row);
    AssetPtr<OriginalThumbAsset> thumb = m->originalThumbAsset();
    EXPECT_EQ(thumb->caption(), QStringLiteral("OriginalThumb"));
    ASSERT_EQ(thumb->runInline(), 0);
    ASSERT_TRUE(thumb->valid());
    QByteArray held(int(thumb->data().size()), 0);
    // Goes back to the start before the copy, since the position the run left in the data is not
    // known here.
    thumb->data().seek(0);
    thumb->data().copyTo(reinterpret_cast<unsigned char*>(held.data()), (unsigned long)held.size());
    EXPECT_EQ(held, bytes);
    // A thumbnail served from the table keeps its row; no second one is stored for it.
    EXPECT_EQ(m->thumbID(), row);
}

TEST_F(Masters, ThumbnailOfAFileIsKeptInTheThumbTable)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    ASSERT_EQ(m->cameraReaderAsset()->runInline(), 0);
    // The master does have an id, but one that leads nowhere, so the asset has to fall back to the
    // file.
    m->setThumbID(DbID(db, 987654)); // names no row
    AssetPtr<OriginalThumbAsset> thumb = m->originalThumbAsset();
    ASSERT_EQ(thumb->runInline(), 0);
    ASSERT_TRUE(thumb->valid()) << "made from the file, which is its own preview";
    // The thumbnail made from the file was stored in a new row, and the master's id now names that
    // row instead of the useless one.
    EXPECT_NE(m->thumbID(), DbID(db, 987654));
    EXPECT_TRUE(assets->thumbTable.isThumbValid(m->thumbID()));
}

TEST_F(Masters, DecodeIsCancelledWhenNobodyWaits)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<UnCompressedRawDataAsset> samples = m->unCompressedRawDataAsset();
    // The floor is -2^28, far below zero, so the priority of a decode nobody waits for has room to
    // become negative, which is what cancels it.
    EXPECT_EQ(samples->waitList()->priorityFloor(), -268435456);
    EXPECT_EQ(samples->bitsPerSample, 12);
    // Works the priority out with no waiter on the list; the cancellation object made next depends
    // on that result.
    samples->calculatePriority();
    RawDecompressionCancelled cancel(samples.get());
    EXPECT_TRUE(cancel.isCancelled()) << "no waiter: the priority lies below zero";
}

TEST_F(Masters, CreateVersionNamesAfterTheLargestNumber)
{
    // The expected names follow the larger of two numbers, the count of versions and the largest
    // _v number, plus one: a and b give 2 + 1 = 3, _v7 and _v2 give 7 + 1 = 8, and a lone _v0
    // gives 1 + 1 = 2. The result stops at 2147483647, the largest int, so at that end a name can
    // be given twice. Without versions the file name is used, extension included.
    const struct {
        QStringList existing;
        QString expected;
    } cases[] = {
        {{}, QStringLiteral("IMG_0001.JPG")},
        {{QStringLiteral("IMG_0001.JPG")}, QStringLiteral("IMG_0001_v2")},
        {{QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0001_v2")}, QStringLiteral("IMG_0001_v3")},
        {{QStringLiteral("IMG_0001_v7"), QStringLiteral("IMG_0001_v2")}, QStringLiteral("IMG_0001_v8")},
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("IMG_0001_v3")},
        {{QStringLiteral("IMG_0001_v10")}, QStringLiteral("IMG_0001_v11")},
        {{QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0001_v2.JPG")}, QStringLiteral("IMG_0001_v3")},
        // A renamed version's number past what an int holds still gives a number after it.
        {{QStringLiteral("IMG_0001_v2147483647")}, QStringLiteral("IMG_0001_v2147483647")},
        {{QStringLiteral("IMG_0001_v2147483646")}, QStringLiteral("IMG_0001_v2147483647")},
        {{QStringLiteral("IMG_0001_v99999999999999999999")}, QStringLiteral("IMG_0001_v2147483647")},
        {{QStringLiteral("IMG_0001_v0")}, QStringLiteral("IMG_0001_v2")},
    };
    for (const auto& c : cases) {
        // The version rows of earlier cases stay in the catalogue, so the master's list is emptied
        // before this case's names are added; otherwise they would count towards the number.
        AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
        for (const DbID& id : m->versions())
            m->removeVersion(id);
        for (const QString& name : c.existing)
            addVersionRow(m, name);
        const QList<DbID> before = m->versions();
        const DbID id = m->createVersion(DbID(db, 11), DbID(db, 12));
        ASSERT_TRUE(id.isValid());
        VersionTableItem item;
        // getItem takes the id from the item and fills in the other fields.
        item.id = id;
        ASSERT_TRUE(assets->versionTable.getItem(item));
        EXPECT_EQ(QString(item.name), c.expected) << c.existing.join(",").toStdString();
        EXPECT_TRUE(QString(item.uuid).startsWith(QLatin1Char('{')));
        EXPECT_EQ(item.settingID, DbID(db, 11));
        // The caller has to append the new id itself, whereas addVersion does so on its own.
        EXPECT_EQ(m->versions(), before) << "createVersion leaves the list alone";
    }
}

TEST_F(Masters, ImportNamesCountTheVersionsAndKeepTheSuffixes)
{
    // The number goes before the first dot of the file name and not before the last, so
    // archive.tar.NEF becomes archive_v2.tar.NEF with both suffixes kept.
    const struct {
        QString file;
        int existing;
        QString expected;
    } cases[] = {
        {QStringLiteral("IMG_0001.CR2"), 0, QStringLiteral("IMG_0001.CR2")},
        {QStringLiteral("IMG_0002.CR2"), 2, QStringLiteral("IMG_0002_v3.CR2")},
        {QStringLiteral("archive.tar.NEF"), 1, QStringLiteral("archive_v2.tar.NEF")},
    };
    for (const auto& c : cases) {
        AssetPtr<ImageMasterAsset> m = loaded(c.file);
        // No rows are added for these ids, so the number can only come from the length of the
        // list: two entries give _v3.
        for (int i = 0; i < c.existing; ++i)
            m->appendVersion(DbID(db, 500 + i));
        Settings settings(true);
        SettingsLayer* main = settings.layerByID(0);
        ASSERT_NE(main, nullptr);
        // Rating and label are set in layer 0, from where addVersion copies them into the
        // version's row.
        main->options->setInt(OptionId::kRating, 0, 4, false);
        main->options->setInt(OptionId::kLabel, 0, 2, false);
        const DbID id = m->addVersion(DbID(db, 21), DbID(db, 22), QFileInfo(folderPath + "/" + c.file), settings,
                                      QStringLiteral("2026-01-02"));
        ASSERT_TRUE(id.isValid());
        EXPECT_EQ(m->versions().last(), id) << "addVersion appends";
        VersionTableItem item;
        item.id = id;
        ASSERT_TRUE(assets->versionTable.getItem(item));
        EXPECT_EQ(QString(item.name), c.expected);
        EXPECT_EQ(item.rating, 4);
        EXPECT_EQ(item.label, 2);
        m->dissociate();
    }
}

TEST_F(Masters, NamedVersionWithoutNameTakesItsUuidAndBareRowsGetOne)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    Settings noLayers(false);
    // Neither a name nor a layer is given: the row is named by its own uuid, so it is never left
    // without a name.
    const DbID id = m->addVersion(DbID(db, 1), DbID(db, 2), QString(), noLayers, QString());
    VersionTableItem item;
    item.id = id;
    ASSERT_TRUE(assets->versionTable.getItem(item));
    EXPECT_EQ(QString(item.name), QString(item.uuid));
    EXPECT_TRUE(QString(item.name).startsWith(QLatin1Char('{')));
    EXPECT_EQ(item.rating, 0) << "no layer 0: rating, label and tag 0";

    // Taken with master() and not loaded(), because the check below needs a master that has not
    // run.
    AssetPtr<ImageMasterAsset> unrun = master(QStringLiteral("coffee.tif"));
    auto* version = new VersionAsset(unrun, nullptr);
    version->setRow(item);
    // From here the AssetPtr holds the version; its settings are asked for only after setRow has
    // given it a row.
    AssetPtr<VersionAsset> owner(version);
    EXPECT_TRUE(unrun->newVersion(owner->settingsAsset()).isNull()) << "a master that has not run";
}

// Deporting: references in a folder go with the version's rows; the master leaves its key.
TEST_F(Masters, DeportWithoutReferencesOnlyRemovesTheMaster)
{
    AssetPtr<ImageMasterAsset> m = loaded(QStringLiteral("IMG_0001.JPG"));
    const DbID version = addVersionRow(m, QStringLiteral("IMG_0001.JPG"));
    // Read beforehand, because deporting takes the master out of its key and leaves it invalid.
    const DbID id = m->dbId();
    EXPECT_TRUE(deportMaster(m));
    EXPECT_FALSE(assets->masterTable.isIDValid(id));
    EXPECT_TRUE(assets->versionTable.isIDValid(version)) << "no reference: the version row stays";
    EXPECT_FALSE(m->valid());
    // m is still held, so a different pointer shows that the deported master no longer answers to
    // the file's key.
    EXPECT_NE(master(QStringLiteral("IMG_0001.JPG")).get(), m.get());
}
} // namespace

namespace {
// A master with one version filed in the test folder's container, with or without metadata links.
class Deports : public Masters
{
protected:
    struct Filed {
        AssetPtr<ImageMasterAsset> master;
        DbID version;
        // Names the version's entry in the folder, not the version itself; a test needs it to take
        // that single entry out again.
        HID reference;
    };

    // Loads a master, gives it one version and files that version in the folder's container. With
    // withLinks the version also gets a metadata link, so both kinds can be deported.
    Filed file(const QString& name, bool withLinks)
    {
        Filed f;
        f.master = loaded(name);
        f.version = addVersionRow(f.master, name);
        // The container is made by the first call only; later calls in the same test file their
        // versions in the same one, which is what puts two masters side by side.
        if (!folderContainer.isValid()) {
            ContainerItem info;
            info.pathID = folder->dbId();
            EXPECT_TRUE(assets->containerInfoTable.addItem(info, IDTable::Version, db));
            folderContainer = info.id;
        }
        ContainerItem container;
        container.id = folderContainer;
        QList<ContainerChildItem> children;
        ContainerChildItem child;
        child.childID = f.version;
        child.type = 2;
        child.name = BString(name);
        child.master = f.master->dbId();
        children << child;
        EXPECT_TRUE(assets->containerTable.addItem(container, children, false));
        // addItem fills in the hid of the children it was given, so it can be read only after that
        // call.
        f.reference = children.first().hid;
        if (withLinks) {
            BrowseTableItem link;
            link.childID = f.version;
            link.value = BString("linked");
            // The link ties the version to a metadata value, and getVersionData later finds it by
            // the version's id.
            QList<BrowseTableItem> links{link};
            EXPECT_TRUE(assets->browseTable.addVersions(DbID(db, 5555), links, false));
        }
        return f;
    }

    DbID folderContainer;
};

TEST_F(Deports, ReferencedVersionsGoWithTheirLastReference)
{
    const struct {
        const char* name;
        bool links;
    } cases[] = {{"IMG_0001.JPG", true}, {"coffee.tif", false}};
    for (const auto& c : cases) {
        Filed f = file(QString::fromLatin1(c.name), c.links);
        QList<HID> before;
        ASSERT_TRUE(assets->browseTable.getVersionData(f.version, before));
        // Confirms the starting point: without links there is nothing to find, and deporting still
        // has to succeed in that case.
        EXPECT_EQ(before.isEmpty(), !c.links);
        // Kept for the check at the end, since the master gives up its place in the catalogue
        // during the call.
        const DbID masterId = f.master->dbId();
        EXPECT_TRUE(deportMaster(f.master)) << c.name << ": a version without links is no failure";
        EXPECT_FALSE(assets->versionTable.isIDValid(f.version)) << c.name;
        // The folder entry was the version's only reference. Once it is gone the version row goes
        // too, and its id leaves the master's list.
        EXPECT_EQ(assets->containerTable.countVersionRefs(f.version), 0u) << c.name;
        EXPECT_FALSE(f.master->versions().contains(f.version)) << c.name;
        EXPECT_FALSE(assets->masterTable.isIDValid(masterId)) << c.name;
        QList<HID> after;
        assets->browseTable.getVersionData(f.version, after);
        EXPECT_TRUE(after.isEmpty()) << c.name;
    }
}

// A stack of two versions of two masters in the folder: deporting one master moves the other
// version into the folder and takes the stack away.
TEST_F(Deports, AStacksLastMemberMovesIntoTheFolder)
{
    Filed kept = file(QStringLiteral("coffee.tif"), true);
    AssetPtr<ImageMasterAsset> gone = loaded(QStringLiteral("IMG_0001.JPG"));
    // This version gets a row but no entry in the folder, so its only reference will be the one in
    // the stack.
    const DbID goneVersion = addVersionRow(gone, QStringLiteral("IMG_0001.JPG"));

    ContainerItem stackInfo;
    // The stack's parent is the folder, which is where its last member has to go when the stack is
    // dissolved.
    stackInfo.parentID = folderContainer;
    ASSERT_TRUE(assets->containerInfoTable.addItem(stackInfo, IDTable::Version, db));
    ContainerItem folderRow;
    folderRow.id = folderContainer;
    // The stack itself is listed in the folder as a child marked isStack, so there are two records
    // to clean up: this entry and the stack's own info row.
    ContainerChildItem stackEntry;
    stackEntry.childID = stackInfo.id;
    stackEntry.isStack = true;
    ASSERT_TRUE(assets->containerTable.addChildItem(folderRow, stackEntry, false));
    // The kept version leaves the folder for the stack, where the deported one joins it.
    ASSERT_TRUE(assets->containerTable.removeHID(kept.reference));
    ContainerItem stackRow;
    stackRow.id = stackInfo.id;
    QList<ContainerChildItem> members;
    // Both versions now have the stack as their only container. Deporting one master takes one of
    // the two members away, and a stack of one is dissolved.
    for (const DbID& v : {kept.version, goneVersion}) {
        ContainerChildItem member;
        member.childID = v;
        member.type = 2;
        members << member;
    }
    ASSERT_TRUE(assets->containerTable.addItem(stackRow, members, false));

    EXPECT_TRUE(deportMaster(gone));
    EXPECT_FALSE(assets->versionTable.isIDValid(goneVersion));
    const QList<ContainerChildItem> keptRefs = assets->containerTable.getCCIsByID(kept.version);
    // Exactly one entry: the kept version was moved, so it is neither listed twice nor left
    // without a container.
    ASSERT_EQ(keptRefs.size(), 1);
    EXPECT_EQ(keptRefs.first().id, folderContainer) << "the last member is in the folder";
    EXPECT_TRUE(assets->containerTable.getCCIsByID(stackInfo.id).isEmpty()) << "the stack left the folder";
    // The stack's info row is still there with its remove flag set to 1, so it is marked as
    // removed and not deleted.
    EXPECT_EQ(scalar(QStringLiteral("SELECT remove FROM ContainerInfo WHERE id = %1").arg(stackInfo.id.id)).toInt(), 1);
    // The kept version lost its place in the stack but found one in the folder, so its row has to
    // survive.
    EXPECT_TRUE(assets->versionTable.isIDValid(kept.version));
}
} // namespace
