// Masters made for placed files: which files the import takes under each file-type preference,
// and that a file's master is found again rather than made twice.
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImportFileTypes.h"
#include "Asset/ImportVersionSettings.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Tasks/CMutex.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "TestAssets.h"

#include <QDir>
#include <QFile>

namespace {

// Fixture that gives each test an empty folder inside the catalogue's temporary directory, and
// saves the two file-type preferences so that a test can change them freely. The preferences live
// in a global object that outlasts a single test, so what one test leaves there would decide what
// the next one imports.
class ImportMasters : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        // Made only when absent and not deleted in TearDown, so later tests in the same process
        // reuse it.
        if (!globals)
            globals = new Globals;
        savedFilter = globals->importFileTypes;
        {
            // The lock covers only the copy of the list; the inner block releases it before the
            // folders are made.
            QMutexLocker hold(&globals->browseTypesLock);
            savedTypes = globals->browseTypes;
        }
        folderPath = dir.path() + QStringLiteral("/photos");
        // Comes after both preferences are saved: a fatal failure here skips the test body, yet
        // TearDown still runs and writes the saved values back.
        ASSERT_TRUE(QDir().mkpath(folderPath + QStringLiteral("/sub")));
    }

    void TearDown() override
    {
        globals->importFileTypes = savedFilter;
        QMutexLocker hold(&globals->browseTypesLock);
        globals->browseTypes = savedTypes;
    }

    void setTypes(int filter, const QStringList& types)
    {
        globals->importFileTypes = filter;
        QMutexLocker hold(&globals->browseTypesLock);
        globals->browseTypes = types;
    }

    // Writes a one-byte file, closed when f goes out of scope. The byte is no image, so a file
    // made here can be taken on its name alone.
    QFileInfo touch(const QString& name)
    {
        QFile f(folderPath + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return QFileInfo(f.fileName());
    }

    // Whether the file was taken: a master and no skip, or no master and skip.
    bool taken(QFileInfo file)
    {
        bool skip = false;
        AssetPtr<ImageMasterAsset> m = FolderImportAsset::makeImageMaster(file, db, skip);
        // When a file is taken this compares false with true, and when it is skipped, true with
        // false. A null master with skip left false compares true with true and fails.
        EXPECT_NE(m.isNull(), !skip) << file.fileName().toStdString();
        return !m.isNull();
    }

    QString folderPath;
    int savedFilter = 0;
    QStringList savedTypes;
};

TEST_F(ImportMasters, FileTypePreferenceDecides)
{
    // Filter 1 refuses .jpg in any case but lets .jpeg through. Filter 2 takes only listed
    // suffixes, which must be in upper case with their dot: ".TIF" admits l.tif, while ".tif" does
    // not admit n.tif. No two names are equal, even ignoring case, so no row meets a master made
    // by an earlier one.
    const struct {
        int filter;
        QStringList types;
        const char* name;
        bool taken;
    } cases[] = {
        {0, {}, "a.JPG", true},
        {0, {}, "b.tif", true},
        {0, {}, "c.txt", false},          // no reader
        {0, {}, ".hidden.jpg", false},    // dot file
        {0, {}, "sub", false},            // folder
        {0, {}, "d.txt.jpg", true},       // the last dot decides
        {0, {}, "e.jpg.txt", false},
        {7, {}, "f.jpg", true},           // unknown filter admits
        {-1, {}, "f2.tif", true},
        {1, {}, "g.JPG", false},
        {1, {}, "h.jpg", false},
        {1, {}, "i.Jpg", false},
        {1, {}, "j.jpeg", true},
        {1, {}, "k.tif", true},
        {2, {".TIF"}, "l.tif", true},
        {2, {".TIF"}, "m.jpg", false},
        {2, {".tif"}, "n.tif", false},    // the list is compared case-sensitively
        {2, {}, "o.tif", false},          // an empty list takes nothing
        {2, {".JPEG", ".TIF"}, "p.JPEG", true},
    };
    for (const auto& c : cases) {
        setTypes(c.filter, c.types);
        const QString name = QString::fromLatin1(c.name);
        // SetUp already made "sub" as a folder, and touch would fail to open it for writing.
        QFileInfo file = name == QLatin1String("sub") ? QFileInfo(folderPath + QStringLiteral("/sub")) : touch(name);
        EXPECT_EQ(taken(file), c.taken) << c.filter << " " << c.name;
    }
}

TEST_F(ImportMasters, SameFileGivesSameMasterAndOneRow)
{
    // The quote, brackets, comma, space and non-ASCII letters must survive both the catalogue
    // lookup and the path comparison further down.
    const QString path = folderPath + QStringLiteral("/it's [1], Größe.jpg");
    // A real photograph is needed because the end of the test reads its orientation, which a file
    // from touch lacks.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea_orient6.jpg"), path));
    QFileInfo file(path);
    bool skip = false;
    AssetPtr<ImageMasterAsset> first = FolderImportAsset::makeImageMaster(file, db, skip);
    ASSERT_FALSE(first.isNull());
    // The folder's path asset is built by the scheduler; the master reads its row once it is.
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    AssetPtr<PathAsset> folder(AssetRef(paths->findAsset(BString(folderPath), db)));
    ASSERT_FALSE(folder.isNull());
    AutoUser user;
    user.record(folder.get());
    folder->waitBlock(user);
    EXPECT_EQ(first->runInline(), 0);
    // Counted after the first master has run, so the second request must leave the number
    // unchanged, whatever it is.
    const QVariant rows = scalar(QStringLiteral("select count(*) from Master"));
    AssetPtr<ImageMasterAsset> second = FolderImportAsset::makeImageMaster(file, db, skip);
    EXPECT_FALSE(skip);
    // Compares addresses: while first is still held, the second request must return the same
    // object, not an equal copy.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Master")), rows);
    EXPECT_EQ(QString(first->filePathName()), file.absoluteFilePath());

    // The photograph is stored turned: orientation 6, three quarter turns for its first version.
    ASSERT_EQ(first->cameraReaderAsset()->runInline(), 0);
    // Fetched after the camera reader has run. Success here is a non-zero result, whereas the runs
    // above return 0.
    AssetPtr<ExifAsset> exif = first->exifAsset();
    ASSERT_TRUE(exif->runInline());
    EXPECT_EQ(ImportVersionSettings::autorotateFromExif(exif->exifList), 3);
    EXPECT_EQ(ImportVersionSettings::autorotateFromExif(nullptr), 0);
}

// The tracing mutex logs the locks of a master only: the asset layer tells the scheduler's
// mutex which owners are masters.
TEST_F(ImportMasters, ATracingMutexLogsTheLocksOfAMasterOnly)
{
    QFileInfo file = touch(QStringLiteral("t.jpg"));
    bool skip = false;
    AssetPtr<ImageMasterAsset> master = FolderImportAsset::makeImageMaster(file, db, skip);
    ASSERT_FALSE(master.isNull());
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    AssetPtr<PathAsset> folder(AssetRef(paths->findAsset(BString(folderPath), db)));
    ASSERT_FALSE(folder.isNull());
    // The folder's path asset is the counterexample: it goes through the same locking steps and
    // must leave no trace.
    for (Asset* owner : {static_cast<Asset*>(master.get()), static_cast<Asset*>(folder.get())}) {
        const bool isMaster = owner == master.get();
        CMutex mutex(owner);
        // Created anew for each owner, so the master's lines are not counted against the folder.
        LogCapture log;
        mutex.lock();
        // The count follows traced owners only: it stays 0 for the folder even though the mutex is
        // held at this point.
        EXPECT_EQ(mutex.count(), isMaster ? 1 : 0);
        mutex.unlock();
        EXPECT_TRUE(mutex.tryLock());
        mutex.unlock();
        const QStringList traced = log.lines().filter(QStringLiteral("<"));
        // One line for each of lock, unlock, tryLock and unlock makes four.
        EXPECT_EQ(traced.size(), isMaster ? 4 : 0) << traced.join(QLatin1Char('\n')).toStdString();
        if (isMaster) {
            // value(0) yields an empty string when nothing was logged, so the check fails instead
            // of reading past the end.
            EXPECT_TRUE(traced.value(0).startsWith(QStringLiteral("<+> Locked")));
        }
    }
}

TEST_F(ImportMasters, PresetListIsReplacedWhole)
{
    QFileInfo file = touch(QStringLiteral("q.jpg"));
    bool skip = false;
    AssetPtr<ImageMasterAsset> m = FolderImportAsset::makeImageMaster(file, db, skip);
    ASSERT_FALSE(m.isNull());
    EXPECT_TRUE(m->presetList().isEmpty());
    m->setPresetList({QStringLiteral("Warm"), QStringLiteral("Crisp")});
    EXPECT_EQ(m->presetList(), QStringList({QStringLiteral("Warm"), QStringLiteral("Crisp")}));
    // An empty list must clear both names; a setter that appended would still hold "Warm" and
    // "Crisp".
    m->setPresetList({});
    EXPECT_TRUE(m->presetList().isEmpty());
}

} // namespace
