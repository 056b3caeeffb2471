// A DNG that embeds neither a thumbnail nor a preview gets its thumbnail developed from the raw
// data through the pipe, kept in the Thumb table like an embedded one; without a version to
// develop there is still no thumbnail.
#include "../../../testsupport/DngFixture.h"

#include "Asset/AssetManager.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/OriginalThumbAsset.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionList.h"
#include "Metadata/ExifList.h"
#include "Settings/Settings.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "../../Pipe/tests/PipeTestFilters.h"

#include "QtApp.h"
#include "TestAssets.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class PreviewlessDng : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        // The program's globals: the pipe's noise step finds its library there.
        if (!globals)
            globals = new Globals;
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        OptionList::buildFactoryDefaults();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        pipetest::ensurePipeEnvironment(4);
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        folder->waitBlock(user);
    }

    // A warm photograph (coffee) as a DNG of a camera no table lists, with or without the
    // embedded preview.
    AssetPtr<ImageMasterAsset> master(const QString& name, bool preview)
    {
        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"))
                      .convertToFormat(QImage::Format_RGB888)
                      .scaled(120, 80, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        o.width = 120;
        o.height = 80;
        o.cropX = o.cropY = 0;
        o.cropWidth = 120;
        o.cropHeight = 80;
        o.preview = preview;
        o.model = QStringLiteral("Outside Camera 9");
        DngFixture::Result r;
        EXPECT_TRUE(DngFixture::write(folderPath + QLatin1Char('/') + name, o, r));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        EXPECT_EQ(m->cameraReaderAsset()->runInline(), 0);
        EXPECT_TRUE(m->exifAsset()->runInline());
        m->updateProperties();
        return m;
    }

    void addVersion(const AssetPtr<ImageMasterAsset>& m)
    {
        // As the folder import adds a master's first version.
        Settings settings(true);
        const DbID settingsId = assets->idTable.addID(IDTable::Settings, db, 0);
        const DbID id = m->addVersion(settingsId, settingsId, QFileInfo(m->filePathName().toQString()), settings,
                                      QStringLiteral("2026-01-01T00:00:00"));
        ASSERT_TRUE(id.isValid());
        QMultiMap<int, NewSettingsItem> rows;
        settings.toSettingsItems(rows, id, true, nullptr);
        ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
    }

    static QByteArray bytesOf(const AssetPtr<OriginalThumbAsset>& thumb)
    {
        QByteArray held(int(thumb->data().size()), 0);
        thumb->data().seek(0);
        thumb->data().copyTo(reinterpret_cast<unsigned char*>(held.data()), (unsigned long)held.size());
        return held;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
};

TEST_F(PreviewlessDng, ThumbnailIsDevelopedFromTheRawDataAndKept)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("np.dng"), false);
    addVersion(m);
    AssetPtr<OriginalThumbAsset> thumb = m->originalThumbAsset();
    // The folder import's synchronous pass finds nothing embedded and leaves it to the run.
    ASSERT_EQ(thumb->runInline(), 0);
    ASSERT_FALSE(thumb->valid());

    AutoUser user;
    ASSERT_EQ(thumb->waitBlock(user), 0);
    ASSERT_TRUE(thumb->valid());
    const QByteArray jpeg = bytesOf(thumb);
    QImage image;
    ASSERT_TRUE(image.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(image.size(), QSize(120, 80));
    // The photograph's own colours, not a placeholder: coffee is warm.
    double red = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            red += qRed(image.pixel(x, y));
            blue += qBlue(image.pixel(x, y));
        }
    EXPECT_GT(red, blue * 1.2);
    EXPECT_GT(red / (image.width() * image.height()), 40.0);

    // Kept in the Thumb table under the master's identifier: the next asset reads it there.
    const DbID stored = m->thumbID();
    ASSERT_TRUE(assets->thumbTable.isThumbValid(stored));
    ThumbTable::ThumbTableData row = assets->thumbTable.getThumb(stored);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(row.data), int(row.size)), jpeg);
    delete[] row.data;
}

TEST_F(PreviewlessDng, EmbeddedPreviewIsStillPreferred)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("p.dng"), true);
    addVersion(m);
    AssetPtr<OriginalThumbAsset> thumb = m->originalThumbAsset();
    ASSERT_EQ(thumb->runInline(), 0);
    ASSERT_TRUE(thumb->valid()) << "the embedded preview is read at once";
}

TEST_F(PreviewlessDng, WithoutAVersionThereIsNoThumbnail)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("alone.dng"), false);
    AssetPtr<OriginalThumbAsset> thumb = m->originalThumbAsset();
    AutoUser user;
    EXPECT_EQ(thumb->waitBlock(user), 1);
    EXPECT_FALSE(thumb->valid());
    EXPECT_FALSE(assets->thumbTable.isThumbValid(m->thumbID()));
}

} // namespace
