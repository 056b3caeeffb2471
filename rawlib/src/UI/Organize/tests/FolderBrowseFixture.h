#pragma once
// A bare organize window with a real grid over a catalogue on disk that serves as the temporary
// catalogue, and folders of the repository's photographs copied into the test's folder. The
// window is the library's top window; the main window's stacking switches are recorded. Include
// once per test program: it defines the top-window hook and the stacking switch.
#include "Asset/AssetHub.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/GlobalsServices.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ImportSettings.h"
#include "UI/Organize/ModeSettings.h"
#include "Asset/NContainerAsset.h"
#include "Asset/PathAsset.h"
#include "Tasks/TMMangler.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"

#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <memory>

namespace browsefixture {

inline QWidget*& topWindow()
{
    static QWidget* top = nullptr;
    return top;
}
inline QList<bool>& stackingSwitches()
{
    static QList<bool> switches;
    return switches;
}

inline void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_folder_browse_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

} // namespace browsefixture

QWidget* GlobalsServices::topWindowOf(DorrinMainWindow*) { return browsefixture::topWindow(); }
void DorrinMainWindow::enableStacking(bool on) { browsefixture::stackingSwitches() << on; }

class FolderBrowse : public ImportJob
{
protected:
    void SetUp() override
    {
        browsefixture::widgets();
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        DbManager::instance()->mount(db);
        savedTmp = DbManager::s_tmpDb;
        DbManager::s_tmpDb = db;
        for (int i = 0; i < ModeSettings::kModeCount; ++i)
            globals->modes[i].loadDefaultConfig(i);
        main.reset(new DorrinMainWindow);
        globals->mainWindow = main.get();
        window.reset(new UberWindow(UberWindow::Bare));
        window->m_thumbView = new ThumbView(window.get());
        window->m_thumbView->m_animate = false;
        browsefixture::topWindow() = window.get();
        browsefixture::stackingSwitches().clear();

        trip = dir.path() + QStringLiteral("/trip");
        other = dir.path() + QStringLiteral("/other");
        copyPhotos(trip, {"rocket.jpg", "chelsea_orient6.jpg", "coffee_rgb16.tif"});
        copyPhotos(trip + QStringLiteral("/day2"), {"rocket.jpg"});
        copyPhotos(other, {"chelsea_orient6.jpg", "rocket.jpg"});
    }
    void TearDown() override
    {
        for (const QUuid& uid : qAsConst(held)) {
            assets->importJobTable.removeJob(assets->importJobTable.job(uid));
            ImportManager::instance()->releaseJob(uid);
        }
        // A job still filed would start after this catalogue is gone and never end: once the
        // import manager runs, it is dropped before the event loop runs again; a running one is
        // stopped. The manager picks up jobs on the event loop, which does not run in between.
        ImportManager* imports = ImportManager::instance();
        const QList<QUuid> running = imports->runningJobs();
        for (const ImportJobTable::ImportJob& job : assets->importJobTable.jobs(-1)) {
            if (running.contains(job.uid)) {
                imports->cancelJob(job.uid);
                continue;
            }
            imports->claimJob(job.uid);
            assets->importJobTable.removeJob(job);
            imports->releaseJob(job.uid);
        }
        // The imports read the photographs and write the catalogue until they end.
        spinUntil([imports] { return imports->runningJobs().isEmpty(); });
        waitForBackgroundWork();
        browsefixture::topWindow() = nullptr;
        window.reset();
        globals->mainWindow = nullptr;
        main.reset();
        QCoreApplication::processEvents();
        DbManager::s_tmpDb = savedTmp;
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }

    static void copyPhotos(const QString& folder, const QStringList& names)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : names)
            ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name, folder + QLatin1Char('/') + name));
    }


    // Browses, keeping the new job from the import manager (it is claimed before the event loop
    // runs again, so that no importer starts for it): the job stays in the table as filed.
    void browse(const QString& folder, bool switchView = false)
    {
        const QUuid before = window->m_importJob.uid;
        window->setBrowseDir(folder, switchView);
        hold(before);
    }
    void refresh()
    {
        const QUuid before = window->m_importJob.uid;
        window->refresh();
        hold(before);
    }
    void hold(const QUuid& before)
    {
        const QUuid uid = window->m_importJob.uid;
        if (!uid.isNull() && uid != before) {
            ImportManager::instance()->claimJob(uid);
            held << uid;
        }
    }

    static ImportSettings settingsOf(const ImportJobTable::ImportJob& job)
    {
        ImportSettings s;
        s.fromString(QString(job.data));
        return s;
    }

    // The path asset of a stored path of the temporary catalogue, waited for.
    AssetPtr<PathAsset> pathAsset(const QString& path)
    {
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        AssetPtr<PathAsset> asset(AssetRef(paths->findAsset(BString(path), db)));
        if (!asset.isNull()) {
            AutoUser user;
            asset->waitBlock(user);
        }
        return asset;
    }
    // The ContainerInfo row of the folder container at a catalogue path.
    ContainerItem containerRow(const QString& cataloguePath)
    {
        ContainerItem row;
        AssetPtr<PathAsset> path = pathAsset(cataloguePath);
        if (path.isNull())
            return row;
        row.pathID = path->dbId();
        assets->containerInfoTable.getForLibPath(row, db);
        return row;
    }
    static QString placeOf(const QString& folder) { return QStringLiteral("__CATALOG_ROOT__/assets") + folder; }

    int jobCount() { return assets->importJobTable.jobs(-1).size(); }

    std::unique_ptr<DorrinMainWindow> main;
    std::unique_ptr<UberWindow> window;
    QString trip;
    QString other;
    DbIndex savedTmp = 0;
    QList<QUuid> held;
};
