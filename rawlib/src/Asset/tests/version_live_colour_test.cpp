// A plain sRGB JPEG with default settings, drawn from the live pipe as the hot version's
// thumbnail, keeps the colours of its file.
#include "Asset/AssetManager.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Settings/SettingsAsset.h"
#include "Asset/ThumbQImageAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionThumbAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "TestAssets.h"
#include "../../Pipe/tests/PipeTestFilters.h"

#include "Commands/Commander.h"

#include <QColor>
#include <QFile>
#include <QImage>

namespace {

// Takes a user of its own for the asset, then blocks until the asset has run. The user outlives
// the wait because it is a local of this call. Callers read a result of 0 as success.
int runBlocking(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user);
}

// Catalogue fixture that also sets up what drawing through the live pipe needs: default options,
// the globals, the ICC folder and the pipe environment. The tests write a JPEG with writeJpeg,
// make a version of it with versionOf and read one drawn pixel back with liveCentre.
class LiveColour : public Catalogue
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
        OptionList::buildFactoryDefaults();
        // Made only when absent, so a later test in the same process reuses the object.
        if (!globals)
            globals = new Globals;
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        pipetest::ensurePipeEnvironment(4);
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        // The directory exists before its path asset is looked up and run; versionOf needs the
        // folder's id to find masters by file name.
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        runBlocking(folder.get());
    }

    void TearDown() override
    {
        // Commander is a singleton and outlives the fixture, so a version left in it would still
        // be held while the catalogue is torn down.
        Commander::instance()->hotVersion.reset();
        Catalogue::TearDown();
    }

    // A flat colour saved as Qt saves it: no EXIF, no profile.
    QImage writeJpeg(const QString& name, const QColor& colour)
    {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(folderPath + QLatin1Char('/') + name, "JPG", 90));
        // JPEG is lossy, so the expected colour is read back from the saved file and not taken
        // from `colour`.
        return QImage(folderPath + QLatin1Char('/') + name).convertToFormat(QImage::Format_RGB32);
    }

    // A version with the default settings, or naming the working space `workingSpace` (>= -1).
    AssetPtr<VersionAsset> versionOf(const QString& name, int workingSpace = -2)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("GenericJpeg");
        row.fileWidth = 600;
        row.fileHeight = 400;
        assets->masterTable.updateItem(row);
        // This master ran before its row was changed, so it is let go, fetched again and run again
        // to work from the updated row.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        // The default of -2 fails this test and leaves the default settings untouched, while -1
        // passes it and is stored like any other value.
        if (workingSpace >= -1)
            settings.layerByID(0)->options->setInt(OptionId::kWorkingspace, 0, workingSpace, false);
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        // The settings rows are in the table before the version is looked up and run, so its first
        // run can find them.
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
        EXPECT_EQ(runBlocking(v.get()), 0);
        return v;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
};

} // namespace

namespace {
// The hot version's thumbnail drawn from the live pipe, its centre pixel.
QRgb liveCentre(const AssetPtr<VersionAsset>& v)
{
    // The hot version is set before the reset, because the thumbnail's next run decides its source
    // from both.
    Commander::instance()->hotVersion = v;
    AssetPtr<VersionThumbAsset> t(AssetRef(v->thumb()));
    t->reset(VersionAsset::BecameHot);
    EXPECT_EQ(runBlocking(t.get()), 0);
    // Without this check a thumbnail taken from a JPEG could match the file's colours with the
    // live pipe never used.
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbLivePipe);
    AssetPtr<ThumbQImageAsset> image(new ThumbQImageAsset(v));
    EXPECT_EQ(runBlocking(image.get()), 0);
    const QImage got = image->image();
    Commander::instance()->hotVersion.reset();
    t->reset(VersionAsset::BecameCold);
    runBlocking(t.get());
    // A missing image becomes black, which fails the comparison: against a file pixel near
    // 200,75,75 the worst level is 200, far above the limit of 6.
    return got.isNull() ? qRgba(0, 0, 0, 0) : got.pixel(got.width() / 2, got.height() / 2);
}

int worstLevel(QRgb a, QRgb b)
{
    // The largest difference of one channel, not the sum: 200,75,75 against 196,80,75 gives 5 and
    // passes a limit of 6. Alpha is ignored.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QString text(QRgb p) { return QStringLiteral("%1,%2,%3").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)); }
} // namespace

TEST_F(LiveColour, PlainJpegWithDefaultsKeepsItsColours)
{
    // Three hues of equal saturation and value, and a neutral grey, on which a colour cast would
    // show as unequal channels.
    const QColor colours[] = {QColor::fromHsv(0, 160, 200), QColor::fromHsv(40, 160, 200), QColor::fromHsv(200, 160, 200),
                              QColor(128, 128, 128)};
    int n = 0;
    for (const QColor& colour : colours) {
        const QString name = QStringLiteral("flat_%1.jpg").arg(++n);
        const QImage file = writeJpeg(name, colour);
        const QRgb want = file.pixel(file.width() / 2, file.height() / 2);
        AssetPtr<VersionAsset> v = versionOf(name);
        ASSERT_FALSE(v.isNull());
        const QRgb shown = liveCentre(v);
        EXPECT_LE(worstLevel(shown, want), 6) << qPrintable(name + QStringLiteral(" file ") + text(want) +
                                                            QStringLiteral(" shown ") + text(shown));
    }
}

// Whatever working space the version names, the screen shows the file's colours.
TEST_F(LiveColour, EveryWorkingSpaceShowsTheFilesColours)
{
    const QImage file = writeJpeg(QStringLiteral("red.jpg"), QColor::fromHsv(0, 160, 200));
    const QRgb want = file.pixel(file.width() / 2, file.height() / 2);
    int n = 0;
    for (int ws : {0, 1, 2, 10, 14, -1}) {
        const QString name = QStringLiteral("ws_%1.jpg").arg(++n);
        // QFile::copy refuses to overwrite, so each working space gets a new name. All copies hold
        // the same bytes, so one `want` serves them all.
        ASSERT_TRUE(QFile::copy(folderPath + QStringLiteral("/red.jpg"), folderPath + QLatin1Char('/') + name));
        AssetPtr<VersionAsset> v = versionOf(name, ws);
        ASSERT_FALSE(v.isNull());
        const QRgb shown = liveCentre(v);
        EXPECT_LE(worstLevel(shown, want), 6) << "working space " << ws << " shown " << qPrintable(text(shown));
    }
}
