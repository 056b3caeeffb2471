// The developer panel and its raw statistics tab: the tabs, the switches and where they go, and
// measurements of generated DNG versions of a catalogue on disk with known samples.
// With LMV_SCREENSHOT_DIR set, the panel is written there as PNG files.
#include "../../../../testsupport/DngFixture.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Asset/tests/TestAssets.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../../Settings/tests/SettingsTestSupport.h"

#include "AssetHub.h"
#include "CameraDescriptor.h"
#include "CameraReaderFactory.h"
#include "Commander.h"
#include "DSModel.h"
#include "DevelFlags.h"
#include "DevelStats.h"
#include "DeveloperWidget.h"
#include "ExifList.h"
#include "Globals.h"
#include "ICCManager.h"
#include "ImageMasterAsset.h"
#include "MemoryManager.h"
#include "PathAsset.h"
#include "Settings.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

namespace {
CameraReaderFactory* entryNamed(const QString& qualName)
{
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == qualName)
            return e;
    return nullptr;
}

void saveShot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}
} // namespace

class DevelPanels : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        CameraReaderFactory::initialize();
        if (!globals)
            globals = new Globals;
        globals->settings.clear();
        globals->blackSub = globals->inputScale = globals->applyGains = true;
        static bool added = false;
        if (!added) {
            added = true;
            CameraReaderFactory* dng = entryNamed(QStringLiteral("DngReader"));
            ASSERT_NE(dng, nullptr);
            CameraDescriptor* d = dng->getAnyCameraDescriptor();
            ASSERT_NE(d, nullptr);
            d->setModelName(QStringLiteral("Test Camera"));
            if (!dng->add(d))
                delete d;
        }
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        folder->waitBlock(user);
    }

    void TearDown() override
    {
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->cameraReaderAsset().get())})
                for (int i = 0; a && i < 500 && a->isActive(); ++i)
                    QThread::msleep(10);
        masters.clear();
        Catalogue::TearDown();
    }

    AssetPtr<VersionAsset> dngVersion(const QString& name, quint64 id, const DngFixture::Options& o,
                                      DngFixture::Result& r)
    {
        EXPECT_TRUE(DngFixture::write(folderPath + "/" + name, o, r));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("DngReader");
        row.fileWidth = o.cropWidth;
        row.fileHeight = o.cropHeight;
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        masters.append(m);
        const DbID vid = m->createVersion(DbID(db, id), DbID(db, id + 1));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(vid)));
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
};

TEST_F(DevelPanels, OneTabOutsideProfilerMode)
{
    globals->profilerMode = false;
    DeveloperWidget w;
    ASSERT_EQ(w.tabs()->count(), 1);
    EXPECT_EQ(w.tabs()->tabText(0), QStringLiteral("RAW Stats"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Developer"));
    EXPECT_NE(w.statsPage(), nullptr);
}

TEST_F(DevelPanels, SwitchesGoToTheGlobalsAndTheStore)
{
    globals->applyGains = false;
    globals->settings.setValue("/DevelSettings/processCenter", false);
    DevelStats s;
    auto* black = s.findChild<QCheckBox*>("blackSub");
    auto* gains = s.findChild<QCheckBox*>("applyGains");
    auto* center = s.findChild<QCheckBox*>("processCenter");
    auto* hr = s.findChild<QCheckBox*>("chkHighlightRecovery");
    ASSERT_TRUE(black && gains && center && hr);
    // Loading set the boxes and wrote nothing.
    EXPECT_TRUE(black->isChecked());
    EXPECT_FALSE(gains->isChecked());
    EXPECT_FALSE(center->isChecked());
    EXPECT_FALSE(globals->settings.contains("/Preferences/Devel/hrON"));
    EXPECT_TRUE(s.findChild<QLabel*>("lblSeries")->text().isEmpty());
    black->setChecked(false);
    EXPECT_FALSE(globals->blackSub);
    EXPECT_FALSE(globals->settings.contains("/Preferences/Devel/blackSub"));
    center->setChecked(true);
    EXPECT_TRUE(globals->settings.value("/DevelSettings/processCenter").toBool());
    hr->setChecked(!hr->isChecked());
    EXPECT_EQ(globals->settings.value("/Preferences/Devel/hrON").toBool(), hr->isChecked());
    EXPECT_EQ(DevelFlags::highlightRecovery(), hr->isChecked());
    // Copy before any series: an empty text.
    QApplication::clipboard()->setText("old");
    QMetaObject::invokeMethod(&s, "on_btnCopy_clicked");
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    DevelFlags::sethrON(1);
}

TEST_F(DevelPanels, TheProfilerModeNeedsDeveloperMode)
{
    globals->profilerMode = false;
    DevelFlags::setProfilerMode(true);
    EXPECT_FALSE(globals->profilerMode);
    EXPECT_FALSE(globals->settings.contains("/Preferences/Devel/profilerMode"));
    globals->settings.setValue(DevelFlags::developerModeKey(), DevelFlags::kDeveloperAccessCode + 1);
    DevelFlags::setProfilerMode(true);
    EXPECT_FALSE(globals->profilerMode);
    // Read afresh by every check.
    globals->settings.setValue(DevelFlags::developerModeKey(), DevelFlags::kDeveloperAccessCode);
    DevelFlags::setProfilerMode(true);
    EXPECT_TRUE(globals->profilerMode);
    EXPECT_TRUE(globals->settings.value("/Preferences/Devel/profilerMode").toBool());
    globals->profilerMode = false;
}

TEST_F(DevelPanels, AMeasurementOfAGeneratedDng)
{
    DngFixture::Options o;
    QImage photo(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            photo.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    o.photo = photo;
    DngFixture::Result r;
    AssetPtr<VersionAsset> v = dngVersion("stats.dng", 401, o, r);
    ASSERT_FALSE(v.isNull());
    globals->blackSub = globals->inputScale = globals->applyGains = false;
    DSModel m;
    m.setVersion(v);
    ASSERT_TRUE(m.calculate(false, DbID(), nullptr, 0));
    globals->blackSub = globals->inputScale = globals->applyGains = true;
    EXPECT_GE(m.value(DSModel::ALL, DSModel::Max), m.value(DSModel::ALL, DSModel::Med));
    EXPECT_GT(m.value(DSModel::ALL, DSModel::Max), 0);
    const int shift = std::max(0, 14 - m.bitDepth());
    // What was stored: every sample of the raw frame lies between the smallest and the largest.
    const auto [lo, hi] = std::minmax_element(r.linear.begin(), r.linear.end());
    EXPECT_EQ(m.value(DSModel::ALL, DSModel::Min), *lo >> shift) << m.bitDepth() << " bits";
    EXPECT_EQ(m.value(DSModel::ALL, DSModel::Max), *hi >> shift);
}

LMV_XDG_SANDBOX_MAIN
