// A shutdown whose worker outlives the wait, in a program of its own (the stop is final): it
// reports the failure and leaves the catalogue and the pools to the worker still using them.
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Asset/tests/TestAssets.h"
#include "../../Tasks/tests/TestTasks.h"

#include "Globals/LibraryShutdown.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"

#include <limits>
#include <QThread>

#include <atomic>

TEST_F(Catalogue, AWorkerThatDoesNotStopFailsTheShutdownAndKeepsThePools)
{
    ensureResources(2);
    std::atomic<bool> started{false}, release{false};
    FnTask stuck(ResourceManager::cpu(), QStringLiteral("stuck"), [&](FnTask&) {
        started = true;
        while (!release.load())
            QThread::msleep(5);
    });
    stuck.start();
    spinUntil([&] { return started.load(); });
    ASSERT_TRUE(started.load());

    EXPECT_FALSE(LibraryShutdown::run(100));
    EXPECT_TRUE(LibraryShutdown::started()) << "a shutdown that failed has begun all the same";
    EXPECT_TRUE(TMMangler::instance()->isStopRequested());
    EXPECT_NE(DbManager::instance(), nullptr) << "the worker may still read the catalogue";
    EXPECT_NE(ResourceManager::cpu(), nullptr) << "the pools stay for the worker";

    release = true;
    EXPECT_TRUE(TMMangler::instance()->waitForWorkers(std::numeric_limits<int>::max()));
    assets = nullptr;
}
