// The library started by a host that has made no application object yet: the start-up still
// makes the process services, on the thread that starts it.

#include "Asset/AssetHub.h"
#include "Globals/Globals.h"
#include "Asset/SettingsRequestor.h"
#include "XdgSandbox.h"

#include <QCoreApplication>
#include <QThread>

TEST(StartUpWithoutApplication, LateInitMakesTheServicesOnTheStartingThread)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    globals = new Globals;
    globals->systemHome = sandboxPath("system");
    globals->settings.setValue(globals->userFolderKey, sandboxPath("user"));
    globals->setDBHome(sandboxPath("catalogue"));
    globals->setupPaths(false);
    globals->lateInit();
    globals->setMakeImportPreviews(false);

    ASSERT_NE(AssetHub::instance(), nullptr);
    EXPECT_EQ(AssetHub::instance()->thread(), QThread::currentThread());
    EXPECT_EQ(SettingsRequestor::instance()->thread(), QThread::currentThread());
    EXPECT_NE(globals->resourceManager, nullptr);

    globals->earlyCleanup();
    delete globals;
    globals = nullptr;
}

// The sandboxed folders of the other start-up tests, but no application object.
int main(int argc, char** argv)
{
    pointXdgFoldersAtSandbox();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
