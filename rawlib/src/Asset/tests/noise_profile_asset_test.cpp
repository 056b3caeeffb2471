// The automatic noise profile and engine of a catalogue master: failures before any measurement,
// automatic engine names resolved to the master's profile, and a missing file.
#include "Asset/AutoNoiseProfileAsset.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/NoiseEngineAsset.h"
#include "Asset/PathAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include "QtApp.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

namespace {

// The list lives in a function because the message handler and the fixture both need it, and a
// function static is built on first use.
QStringList& lines()
{
    static QStringList l;
    return l;
}

// Qt takes the handler as a plain function pointer, which cannot carry a fixture object, so the
// text goes to the shared list. Message type and context are dropped.
void collect(QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); }

// Gives each test a catalogue with one scanned folder and one master that has already run over its
// own copy of a TIFF, but has no version.
class NoiseOfAMaster : public Catalogue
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
        // Created only when absent, so tests in the same process share one instance; the fixture
        // does not delete it.
        if (!globals)
            globals = new Globals;
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        // The allocator is looked up by name and comes back as a more general type; the cast
        // yields null if the name is unknown or belongs to another kind, and the assertion stops
        // there.
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        folder->waitBlock(user);
        path = folderPath + QStringLiteral("/coffee.tif");
        // A copy in the temporary folder lets a test delete the file without touching the test
        // data. It must exist before the master runs below.
        ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), path));
        master = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(QStringLiteral("coffee.tif")), "Master",
                                                             folder->dbId()));
        ASSERT_EQ(master->runInline(), 0);
    }

    // Background work on the master, its EXIF or its reader may still be going when a test ends.
    // Polling until the three are inactive keeps them from running on while the catalogue is taken
    // down; the null check covers a master without one of them.
    void TearDown() override
    {
        for (Asset* a : {static_cast<Asset*>(master.get()), static_cast<Asset*>(master->exifAsset().get()),
                         static_cast<Asset*>(master->cameraReaderAsset().get())})
            while (a && a->isActive())
                QThread::msleep(1);
        master.reset();
        Catalogue::TearDown();
    }

    // Runs the asset to its end and returns its error code, leaving in lines() just the messages
    // of this run. The earlier handler is put back before returning, so later output goes where it
    // went before.
    int runLogged(Asset* asset)
    {
        lines().clear();
        QtMessageHandler previous = qInstallMessageHandler(collect);
        AutoUser u;
        const int error = asset->waitBlock(u);
        qInstallMessageHandler(previous);
        return error;
    }

    // Matches a part of a message, so text placed before or after the expected words does not
    // matter.
    bool logged(const QString& text) const
    {
        for (const QString& l : lines())
            if (l.contains(text))
                return true;
        return false;
    }

    QString folderPath, path;
    AssetPtr<PathAsset> folder;
    AssetPtr<ImageMasterAsset> master;
};

TEST_F(NoiseOfAMaster, RunsThatEndBeforeMeasuring)
{
    // A mip of -1 is refused with code 1, while the missing stack further down gives 1003, so the
    // two early ends can be told apart.
    AssetPtr<AutoNoiseProfileAsset> bad(new AutoNoiseProfileAsset(master, -1, 0));
    EXPECT_EQ(runLogged(bad.get()), 1);
    EXPECT_TRUE(logged(QStringLiteral("AutoNoiseProfileAsset::run() - bad mip")));
    EXPECT_FALSE(bad->valid());

    // A master without a version has no tile stack to measure.
    AssetPtr<AutoNoiseProfileAsset> profile(AssetRef(master->autoNoiseProfileAsset(1, 4)));
    ASSERT_FALSE(profile.isNull());
    EXPECT_EQ(profile->mip(), 1);
    EXPECT_EQ(profile->preset(), 4);
    EXPECT_TRUE(profile->version().isNull());
    EXPECT_EQ(runLogged(profile.get()), 1003);
    EXPECT_TRUE(logged(QStringLiteral("AutoNoiseProfileAsset has no stack")));
    EXPECT_FALSE(profile->valid());
    EXPECT_EQ(profile->profileLength(), 0);
    EXPECT_TRUE(profile->name().isEmpty());
}

TEST_F(NoiseOfAMaster, AutomaticEnginesFindTheMastersProfileAndAMissingFileLeavesThemInvalid)
{
    NoiseEngineAllocator* engines = NoiseEngineAllocator::instance();
    ASSERT_NE(engines, nullptr);
    const DbID id = master->dbId();
    // Split at the colons, the name has the database and identifier of the master as parts 1 and
    // 2, then 5, 0 and 4. Counting from zero, part 4 gives mip 0 and part 5 gives preset 4.
    const QString name = QStringLiteral("auto:%1:%2:5:0:4").arg(id.db).arg(id.id);
    // Taken before the first lookup: two lookups of one name must raise the count by exactly one,
    // which shows that the second returned the existing engine.
    const int created = engines->createCount();
    AssetPtr<NoiseEngineAsset> engine(AssetRef(engines->findAsset(name)));
    ASSERT_FALSE(engine.isNull());
    EXPECT_EQ(engine->name(), name);
    EXPECT_EQ(engine->mip(), 0);
    AssetPtr<AutoNoiseProfileAsset> profile(AssetRef(master->autoNoiseProfileAsset(0, 4)));
    EXPECT_EQ(engine->profileAsset().get(), profile.get()) << "part 4 is the mip, part 5 the preset";
    AssetPtr<NoiseEngineAsset> again(AssetRef(engines->findAsset(name)));
    EXPECT_EQ(again.get(), engine.get());
    EXPECT_EQ(engines->createCount(), created + 1);

    ASSERT_TRUE(QFile::remove(path));
    master->fileExistsHint(false);
    // The hint does not have to take effect at once, so the test polls until the master itself
    // reports the file as gone; only then is the engine run.
    while (master->fileExists())
        QThread::msleep(1);
    ASSERT_FALSE(master->fileExists());
    AutoUser u;
    // The run ends with code 0 although the engine has no usable result, so callers have to ask
    // valid() or usable() and cannot go by the return code.
    EXPECT_EQ(engine->waitBlock(u), 0);
    EXPECT_FALSE(engine->valid());
    EXPECT_FALSE(engine->usable());
}

} // namespace
