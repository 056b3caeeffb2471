// The histogram asset's allocator and its step and mip-level rules; a master whose file is gone
// gives no histogram and no error.
#include "HistogramAsset.h"

#include "AssetManager.h"
#include "CameraReaderFactory.h"
#include "ExifList.h"
#include "ImageMasterAsset.h"
#include "MemoryManager.h"
#include "PathAsset.h"
#include "Pipe.h"
#include "Settings.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QFile>
#include <QThread>

#include "QtApp.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

namespace {

TEST(HistogramAsset, AllocatorAndSteps)
{
    testApp();
    ensureResources();
    MemoryManager::instance();
    Allocator* allocator = MemoryManager::instance()->getAllocatorByName(QStringLiteral("Histogram"));
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(allocator, HistogramAsset::s_allocator);

    const int last = HistogramAsset::lastPipeStep();
    ASSERT_GT(last, 0);
    AssetPtr<HistogramAsset> h(new HistogramAsset(AssetPtr<VersionAsset>(), -1, 9));
    EXPECT_EQ(h->step(), last);
    EXPECT_EQ(h->mipLevel(), 4);
    EXPECT_FALSE(h->valid());
    EXPECT_EQ(h->data().bits, 14);
    EXPECT_EQ(h->data().shift, 6);
    EXPECT_DOUBLE_EQ(h->data().weights[1], 0.7152);
    h->setStep(-1);
    EXPECT_EQ(h->step(), 0);
    AssetPtr<HistogramAsset> big(new HistogramAsset(AssetPtr<VersionAsset>(), last + 5, 2));
    EXPECT_EQ(big->step(), last);
    EXPECT_EQ(big->mipLevel(), 2);
    const int autoLevel = HistogramAsset::pipeStep(QStringLiteral("AutoLevel"));
    if (autoLevel >= 0) {
        AssetPtr<HistogramAsset> named(new HistogramAsset(AssetPtr<VersionAsset>(), QStringLiteral("AutoLevel"), 4));
        EXPECT_EQ(named->step(), autoLevel);
    }
    // Without a version there is nothing to count: the run fails instead of waiting.
    AutoUser u;
    EXPECT_EQ(h->waitBlock(u), 1);
    EXPECT_FALSE(h->valid());
}

class HistogramOfAMaster : public Catalogue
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
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        folder->waitBlock(user);
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
};

TEST_F(HistogramOfAMaster, MissingFileCompletesWithoutCounting)
{
    const QString path = folderPath + QStringLiteral("/coffee.tif");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), path));
    AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(QStringLiteral("coffee.tif")), "Master", folder->dbId()));
    ASSERT_EQ(m->runInline(), 0);
    const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
    QMultiMap<int, NewSettingsItem> rows;
    Settings settings(true);
    settings.toSettingsItems(rows, id, true, nullptr);
    ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
    AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
    ASSERT_FALSE(v.isNull());

    ASSERT_TRUE(QFile::remove(path));
    m->fileExistsHint(false);
    for (int i = 0; i < 500 && m->fileExists(); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(m->fileExists());

    AssetPtr<HistogramAsset> h(new HistogramAsset(v, -1, 4));
    AutoUser u;
    EXPECT_EQ(h->waitBlock(u), 0);
    EXPECT_FALSE(h->valid());
}

} // namespace
