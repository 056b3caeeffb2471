// The library started as its exported initialisation does (globals, folders, preferences), with
// no subsystem stand-ins of the test's own: the process services exist afterwards and a task
// that finishes on a worker thread is reported on the GUI thread.

#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Utilities/Image/BImagePool.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Asset/SettingsRequestor.h"
#include "Tasks/TMMangler.h"
#include "Utilities/Image/TileSize.h"
#include "XdgSandbox.h"

#include "../../Asset/tests/QtApp.h"
#include "../../Asset/tests/TestAssets.h"

#include <QThread>

namespace {
struct Listener : AssetRequestor
{
    std::atomic<int> completed{0};
    QThread* thread = nullptr;
    void assetChanged(const BaseAssetPtr&) override {}
    void assetComplete(const BaseAssetPtr&, int) override
    {
        thread = QThread::currentThread();
        ++completed;
    }
};
} // namespace

TEST(StartUp, LateInitMakesTheProcessServicesOnTheGuiThread)
{
    globals = new Globals;
    globals->systemHome = sandboxPath("system");
    globals->settings.setValue(globals->userFolderKey, sandboxPath("user"));
    globals->setDBHome(sandboxPath("catalogue"));
    globals->setupPaths(false);
    globals->lateInit();
    globals->setMakeImportPreviews(false);

    // Without OpenCL the tiles are 256 pixels with a border of 4, and the pool's blocks fit them.
    EXPECT_EQ(TileSize::s_width, 256);
    EXPECT_EQ(TileSize::s_height, 256);
    EXPECT_EQ(TileSize::s_pad, 4);
    EXPECT_EQ(BImagePool::instance()->bufferSize, unsigned(((2 * 4 + 256) * 12 + 80) * (2 * 4 + 256)));

    EXPECT_NE(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Asset")), nullptr);
    AssetHub* hub = AssetHub::instance();
    EXPECT_EQ(hub->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(TMMangler::instance()->monitor(), static_cast<TMMonitor*>(hub));
    EXPECT_EQ(SettingsRequestor::instance()->thread(), QCoreApplication::instance()->thread());
    EXPECT_NE(globals->resourceManager, nullptr);

    {
        AnonAllocator alloc(nullptr, 1000, false, QStringLiteral("StartUp"));
        Listener listener;
        AssetPtr<ValueAsset> asset(new ValueAsset(&alloc, BaseAssetPtr(), 4));
        asset->m_error = 0;
        listener.addAsset(asset, 0);
        listener.startAsset(asset);
        ASSERT_TRUE(spinUntil([&] { return listener.completed.load() == 1; }));
        EXPECT_EQ(listener.thread, QThread::currentThread());
        EXPECT_EQ(asset->result(), 8) << "the run happened";
        listener.removeAsset(asset);
    }
    EXPECT_TRUE(waitFor([] { return liveTestAssets().load() == 0; }));

    globals->earlyCleanup();
    delete globals;
    globals = nullptr;
}

LMV_XDG_SANDBOX_MAIN
