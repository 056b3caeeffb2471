// The developer panel on versions that the folder import job made from generated DNGs: both
// tabs, the statistics table and a series over three ISOs.
// With LMV_SCREENSHOT_DIR set, the panel is written there as PNG files.
#include "../../../../testsupport/DngFixture.h"
#include "../../../../testsupport/DngTestCamera.h"
#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "DevelTestSupport.h"

#include "Asset/AssetHub.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/Commander.h"
#include "UI/Devel/DSModel.h"
#include "UI/Devel/DevelStats.h"
#include "UI/Devel/DeveloperWidget.h"
#include "Asset/ExifAsset.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "../../Kit/tests/UiDrain.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QThread>

using namespace importfixture;
using develtests::saveShot;
using develtests::setIso;

namespace {

// The versions are kept in a member so that TearDown can wait for them and release them before the
// base fixture goes, even when a failed ASSERT ends the test early.
class DevelImport : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        globals->userHome = BString(dir.path() + QStringLiteral("/home"));
        globals->blackSub = globals->inputScale = globals->applyGains = true;
        ASSERT_TRUE(dngtestcamera::registerOnce());
    }

    void TearDown() override
    {
        // Commander is a process-wide singleton, so its reference would otherwise outlive this
        // test.
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
        // Waits until each version and its master are idle. A missing master gives a null pointer,
        // which the lambda counts as idle.
        for (const AssetPtr<VersionAsset>& v : versions) {
            AssetPtr<ImageMasterAsset> m = v->imageMaster();
            for (Asset* a : {static_cast<Asset*>(v.get()), static_cast<Asset*>(m.get())})
                uidrain::waitFor([a] { return !a || !a->isActive(); });
        }
        versions.clear();
        ImportJob::TearDown();
    }

    // The live version of the imported file `name`.
    AssetPtr<VersionAsset> versionOf(const QString& name)
    {
        // Matches on the file name alone and takes the first row. A null remove column counts as
        // live through the coalesce. A failed prepare, a failed query and no match all give a null
        // pointer, which the test asserts on.
        BSqlQuery q(db, false);
        if (!q.prepare(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id "
                                      "where m.filename = ? and coalesce(v.remove, 0) = 0")))
            return AssetPtr<VersionAsset>();
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return AssetPtr<VersionAsset>();
        const DbID id(db, q.value(0).toULongLong());
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    }

    QList<AssetPtr<VersionAsset>> versions;
};

} // namespace

TEST_F(DevelImport, TheDeveloperPanelMeasuresImportedVersions)
{
    const int isos[] = {400, 100, 200}; // not in ISO order
    const int greys[] = {200, 60, 120};
    for (int i = 0; i < 3; ++i) {
        DngFixture::Options o;
        QImage photo(64, 48, QImage::Format_RGB888);
        photo.fill(qRgb(greys[i], greys[i], greys[i]));
        // Row 20 becomes a colour ramp with green from 0 to 252. The other 47 rows stay flat, so
        // the grey level still decides the median of green.
        for (int x = 0; x < 64; ++x)
            photo.setPixel(x, 20, qRgb(255, x * 4, 0));
        o.photo = photo;
        DngFixture::Result r;
        ASSERT_TRUE(DngFixture::write(source + QStringLiteral("/iso%1.dng").arg(isos[i]), o, r));
    }
    ASSERT_EQ(runJob(newJob(settings(2, containerFor(library, db)))), 0);

    QList<DbID> ids;
    for (int iso : isos) {
        AssetPtr<VersionAsset> v = versionOf(QStringLiteral("iso%1.dng").arg(iso));
        ASSERT_FALSE(v.isNull()) << iso;
        // The series text is keyed by ISO, so the value must be in the EXIF data before calcSeries
        // runs.
        ASSERT_TRUE(setIso(v, iso));
        versions << v;
        ids << v->dbId();
    }

    // Each version measured on its own with the raw steps off, as the series measures them.
    QMap<int, int> medians;
    globals->blackSub = globals->inputScale = globals->applyGains = false;
    for (int i = 0; i < 3; ++i) {
        DSModel m;
        m.setVersion(versions[i]);
        ASSERT_TRUE(m.calculate(true, DbID(), nullptr, 0));
        medians[isos[i]] = m.value(DSModel::GStar, DSModel::Med);
        EXPECT_GT(medians[isos[i]], 0);
    }
    // Back on before the panel is used, so that the check after the series shows whether
    // calcSeries left them as it found them.
    globals->blackSub = globals->inputScale = globals->applyGains = true;
    EXPECT_LT(medians[100], medians[200]);
    EXPECT_LT(medians[200], medians[400]);

    // The constructor reads the flag once, so it can be cleared as soon as the panel exists.
    globals->profilerMode = true;
    DeveloperWidget w;
    globals->profilerMode = false;
    ASSERT_EQ(w.tabs()->count(), 2);
    w.resize(640, 460);
    Commander::instance()->hotVersion = versions[1];
    w.statsPage()->hotnessChanged(versions[1]);
    // The ids go in as 400, 100, 200 and the text comes out in ascending ISO order, with a space
    // after the last pair too.
    const QString series = w.statsPage()->calcSeries(ids);
    EXPECT_EQ(series,
              QStringLiteral("\"100,%1 200,%2 400,%3 \"").arg(medians[100]).arg(medians[200]).arg(medians[400]));
    EXPECT_TRUE(globals->blackSub && globals->inputScale && globals->applyGains);
    // The series ended on ISO 200, so the label follows the hot version and not the last one
    // measured.
    EXPECT_EQ(w.statsPage()->findChild<QLabel*>("isoLabel")->text(), QStringLiteral("Iso: 100"));
    saveShot(w, "developer_imported_raw_stats");
    w.tabs()->setCurrentIndex(1);
    saveShot(w, "developer_imported_camera_profiling");
}

LMV_XDG_SANDBOX_MAIN
