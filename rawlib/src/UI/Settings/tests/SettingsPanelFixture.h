/*
 * Surrounds the base import job with the application state the panels need, then gives tests two
 * imported versions to work on. importBoth loads two photographs and passes them to importPixels,
 * which writes the files, runs one job and fetches the results through versionOf. Tests then make
 * a version hot and read what the panels did from the commands on the Commander's stack. The
 * Commander and the requestors are singletons that outlive a test, so TearDown must empty them
 * before the base class takes the catalogue away.
 */
#pragma once
// Versions of a catalogue on disk for the tool panel tests: a real photograph of the test data
// written as a JPEG with a camera's EXIF block, and a DNG made from another, both imported by the
// folder import job; the test designer form beside this file; the commands the panels push.
#include "../../../../testsupport/DngFixture.h"
#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "Asset/AssetHub.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Asset/PreviewRequestor.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "UI/Settings/SettingsForm.h"
#include "Settings/SettingsLayer.h"
#include "UI/Settings/SettingsReceiver.h"
#include "Asset/SettingsRequestor.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "../../Kit/tests/UiDrain.h"

#include <QBuffer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace panelfixture {
using namespace importfixture;

inline QString panelFile()
{
    // Beside this file in the source tree, found from the test data folder beside the sources.
    return QDir::cleanPath(QStringLiteral(LMV_TESTDATA_DIR "/../rawlib/src/UI/Settings/tests/test_panel.ui"));
}

// Walks the linked list of factories from its static head and returns the first whose qualified
// name matches exactly, or null.
inline CameraReaderFactory* entryNamed(const QString& qualName)
{
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == qualName)
            return e;
    return nullptr;
}
} // namespace panelfixture

// SetUp imports nothing: `jpeg` and `dng` stay null until a test calls importBoth or importPixels,
// and TearDown accepts either state.
class SettingsPanels : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        // The factory list is static, so the test cameras are added once per process and not once
        // per test.
        static bool added = false;
        if (!added) {
            added = true;
            CameraReaderFactory* dng = panelfixture::entryNamed(QStringLiteral("DngReader"));
            ASSERT_NE(dng, nullptr);
            CameraDescriptor* d = dng->getAnyCameraDescriptor();
            ASSERT_NE(d, nullptr);
            // The same model name is the default of importBoth and importPixels, so a change here
            // has to be made there too.
            d->setModelName(QStringLiteral("Test Camera"));
            // A refused descriptor still belongs to this code and is deleted here; an accepted one
            // is left to the factory.
            if (!dng->add(d))
                delete d;
            // A camera the shipped lens data knows, for the lens rules.
            CameraDescriptor* canon = dng->getAnyCameraDescriptor();
            ASSERT_NE(canon, nullptr);
            canon->setModelName(QStringLiteral("Canon EOS 550D"));
            if (!dng->add(canon))
                delete canon;
        }
        if (!globals->defaultOptions)
            globals->defaultOptions = new OptionList(false);
        // User data goes below the test's own folder. Watermark::getSavedWatermarksUserHome fixes
        // its path on first use, so it keeps the home that was set when it was first called.
        globals->userHome = BString(dir.path() + QStringLiteral("/home"));
        Commander::instance()->clear();
    }

    void TearDown() override
    {
        // Hotness goes first, so the Commander stops referring to this test's version before the
        // waits below.
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        Commander::instance()->clear();
        // The hook is static and would otherwise answer in the next test.
        SettingsReceiver::s_openFileHook = nullptr;
        SettingsRequestor* sr = SettingsRequestor::instance();
        PreviewRequestor* pr = PreviewRequestor::instance();
        // All four counts are tested in one condition: work that moves from a queue to in flight,
        // or from one requestor to the other, keeps the wait going.
        spinUntil([&] {
            return sr->queuedCount() == 0 && sr->inFlightCount() == 0 && pr->pendingCount() == 0 &&
                   pr->inFlightCount() == 0;
        });
        // The braced list copies both pointers, which keeps the versions alive while the loop
        // waits on raw asset pointers. A null reader asset counts as finished.
        for (const AssetPtr<VersionAsset>& v : {jpeg, dng})
            if (!v.isNull() && !v->imageMaster().isNull())
                for (Asset* a : {static_cast<Asset*>(v->imageMaster().get()),
                                 static_cast<Asset*>(v->imageMaster()->cameraReaderAsset().get())})
                    uidrain::waitFor([a] { return !a || !a->isActive(); });
        jpeg = dng = AssetPtr<VersionAsset>();
        // Notices still queued hold assets; they go now, while the catalogue is there.
        drainUi();
        ImportJob::TearDown();
    }

    // The JPEG of the photograph and the DNG, imported in one job; their versions in `jpeg` and `dng`.
    void importBoth(const QString& photo = QStringLiteral("rocket.jpg"), const QString& rawPhoto = QStringLiteral("chelsea.png"),
                    const QString& make = QStringLiteral("Lumivant"), const QString& model = QStringLiteral("Test Camera"))
    {
        // A missing or unreadable photograph gives a null image and stops here. The ASSERT macros
        // leave only this function, so the caller carries on with null versions.
        const QImage pixels(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + photo);
        ASSERT_FALSE(pixels.isNull());
        const QImage rawPixels(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + rawPhoto);
        ASSERT_FALSE(rawPixels.isNull());
        importPixels(pixels, rawPixels, make, model);
    }

    // As importBoth, from pixels the test made.
    void importPixels(const QImage& pixels, const QImage& rawPixels, const QString& make = QStringLiteral("Lumivant"),
                      const QString& model = QStringLiteral("Test Camera"))
    {
        using namespace importfixture;
        QByteArray jpegBytes;
        QBuffer buffer(&jpegBytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pixels.save(&buffer, "JPG", 92));
        const QByteArray tiff = exifBlock(QStringLiteral("Acme Co."), QStringLiteral("X-100 II"), 1,
                                          QStringLiteral("2021:06:05 10:20:30"));
        QByteArray app1("\xFF\xE1", 2);
        // The segment length counts its own two bytes and the six of the Exif header, but not the
        // marker. A TIFF block of 300 bytes gives 308, or 0x0134, stored high byte first as 01 34.
        // The field has 16 bits, so the block may hold at most 65527 bytes.
        const int length = 2 + 6 + tiff.size();
        app1.append(char((length >> 8) & 0xff));
        app1.append(char(length & 0xff));
        // The explicit count keeps the two zero bytes; without it the text would end after four.
        app1.append("Exif\0\0", 6);
        app1.append(tiff);
        // Offset 2 is just behind the start-of-image marker, ahead of the segments Qt wrote.
        jpegBytes.insert(2, app1);
        QFile f(source + QStringLiteral("/photo.jpg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(jpegBytes) == jpegBytes.size());
        f.close();

        DngFixture::Options o;
        o.photo = rawPixels;
        ASSERT_FALSE(o.photo.isNull());
        o.width = 128;
        o.height = 96;
        o.cropWidth = 120;
        o.cropHeight = 88;
        o.make = make;
        o.model = model;
        DngFixture::Result r;
        ASSERT_TRUE(DngFixture::write(source + QStringLiteral("/raw.dng"), o, r));

        const unsigned long long container = containerFor(library, db);
        ASSERT_NE(container, 0u);
        PresetAnswer abortQuestions(ImportProblemMessage::Abort);
        ASSERT_EQ(runJob(newJob(settings(1, container))), 0);
        // The job's completion notice holds the job: delivered now, not while the application
        // winds down its event queue (where dropping the job's last reference deadlocks).
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        jpeg = versionOf(QStringLiteral("photo.jpg"), pixels.size());
        dng = versionOf(QStringLiteral("raw.dng"), QSize(o.cropWidth, o.cropHeight));
        ASSERT_FALSE(jpeg.isNull());
        ASSERT_FALSE(dng.isNull());
    }

    // Finds the version by its master's file name, makes sure the master row has a size, and waits
    // for the version to load. Any failed step gives null.
    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size)
    {
        BSqlQuery q(db, false);
        // A null remove flag counts as 0, so such a version is still found.
        q.prepare(QStringLiteral("select v.id, v.masterID from Version v join MasterFile m on v.masterID = m.id "
                                 "where m.filename = ? and coalesce(v.remove, 0) = 0"));
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return AssetPtr<VersionAsset>();
        const DbID versionId(db, q.value(0).toULongLong());
        const DbID masterId(db, q.value(1).toULongLong());
        {
            AssetPtr<ImageMasterAsset> master(assets->getAsset(masterId, "", false));
            if (master.isNull() || master->runInline() != 0)
                return AssetPtr<VersionAsset>();
            master->write(BaseAssetPtr());
            MasterTableItem row = master->row();
            // A row with no width takes the caller's size, 120 by 88 for the DNG; a width already
            // there is kept. `row` is a copy, so the change counts only once updateItem stores it.
            if (row.fileWidth == 0) {
                row.fileWidth = quint32(size.width());
                row.fileHeight = quint32(size.height());
                assets->masterTable.updateItem(row);
            }
            // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
            EXPECT_EQ(master->runInline(), 0);
        }
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(versionId)));
        AutoUser user;
        if (v.isNull() || v->waitBlock(user) != 0 || v->imageMaster().isNull())
            return AssetPtr<VersionAsset>();
        return v;
    }

    static void makeHot(const AssetPtr<VersionAsset>& v) { Commander::instance()->setHotness(v); }

    static Commander* stack() { return Commander::instance(); }

    // The change list of the command at `index` (the last one by default), or null.
    static OptionList* changeOf(int index = -1)
    {
        Commander* c = stack();
        // With three commands on the stack, -1 becomes index 2.
        const int i = index < 0 ? c->count() - 1 : index;
        auto* cmd = dynamic_cast<const SettingsChangedCmd*>(c->command(i));
        if (!cmd || !cmd->settings || cmd->settings->layers.isEmpty())
            return nullptr;
        // Only the first layer's options are returned, and they are borrowed from the command:
        // clearing the stack ends their use.
        SettingsLayer* layer = cmd->settings->layers.first();
        return layer ? layer->options : nullptr;
    }

    // The version's current settings, main layer.
    static OptionList* mainOf(const AssetPtr<VersionAsset>& v)
    {
        // `v` must not be null. The result points into the settings asset, and the local reference
        // ends on return, so something else must keep that asset alive.
        AssetPtr<SettingsAsset> sa = v->settingsAsset();
        AutoUser user;
        sa->waitBlock(user);
        SettingsLayer* main = sa->settings.layerByID(0);
        return main ? main->options : nullptr;
    }

    static CameraReader* readerOf(const AssetPtr<VersionAsset>& v)
    {
        AssetPtr<CameraReaderAsset> cra = v->imageMaster()->cameraReaderAsset();
        AutoUser user;
        cra->waitBlock(user);
        return cra->cameraReader();
    }

    AssetPtr<VersionAsset> jpeg, dng;
};
