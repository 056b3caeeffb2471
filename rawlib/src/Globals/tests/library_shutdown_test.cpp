// The library's one shutdown order, in a program of its own (the stop is final): work that still
// reads the catalogue ends first, then the catalogue closes and its lock goes, then the pools.
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Asset/tests/TestAssets.h"
#include "../../Tasks/tests/TestTasks.h"

#include "Globals/LibraryShutdown.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"
#include "Asset/AnonAllocator.h"
#include "Asset/MemoryManager.h"

#include <QThread>

#include <memory>

#include <QFile>

#include <atomic>

namespace {
// An asset that, when its cache lets it go, queues a task of its own (as a writer does).
class QueuesWorkWhenReleased : public ValueAsset
{
public:
    QueuesWorkWhenReleased(Allocator* a, std::unique_ptr<FnTask>& task, std::atomic<bool>& ran)
        : ValueAsset(a), m_task(task), m_ran(ran)
    {
    }
    ~QueuesWorkWhenReleased() override
    {
        m_task.reset(new FnTask(ResourceManager::cpu(), QStringLiteral("written on release"), [this](FnTask&) {
            QThread::msleep(150);
            m_ran = true;
        }));
        m_task->start();
    }
    std::unique_ptr<FnTask>& m_task;
    std::atomic<bool>& m_ran;
};
} // namespace

TEST_F(Catalogue, QuiescingWaitsForTheWorkThatReleasedAssetsQueue)
{
    ensureResources(2);
    // A plain caching allocator of the library (the histograms' own).
    auto* cache = dynamic_cast<CachingAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Histogram")));
    ASSERT_TRUE(cache) << "a caching allocator of the library";
    std::unique_ptr<FnTask> task;
    std::atomic<bool> ran{false};
    const int live = liveTestAssets().load();
    {
        AssetPtr<QueuesWorkWhenReleased> asset(new QueuesWorkWhenReleased(cache, task, ran));
    }
    ASSERT_EQ(liveTestAssets().load(), live + 1) << "only its cache holds it";
    EXPECT_TRUE(LibraryShutdown::quiesce(5000));
    EXPECT_EQ(liveTestAssets().load(), live);
    EXPECT_TRUE(ran.load()) << "the task the release queued ended before the quiet was reported";
    EXPECT_EQ(TmTask::activeCount(), 0);
    task.reset();
    assets = nullptr;
}

TEST_F(Catalogue, ShutdownEndsTheTasksBeforeTheCatalogueAndThePools)
{
    ensureResources(2);
    const QString lock = dir.path() + QStringLiteral("/cat/kestravon.lock");
    ASSERT_TRUE(QFile::exists(lock));
    // Two tasks on the two workers that still query the catalogue when the shutdown begins, and a
    // third that waits for a worker: it too runs before anything closes.
    std::atomic<int> queried{0}, started{0};
    auto body = [&](FnTask&) {
        ++started;
        for (int i = 0; i < 20; ++i) {
            BSqlQuery q(db, false);
            if (q.exec(QStringLiteral("select count(*) from Master")) && q.next())
                ++queried;
            QThread::msleep(10);
        }
    };
    FnTask first(ResourceManager::cpu(), QStringLiteral("first"), body);
    FnTask second(ResourceManager::cpu(), QStringLiteral("second"), body);
    FnTask third(ResourceManager::cpu(), QStringLiteral("third"), body);
    first.start();
    second.start();
    third.start();
    spinUntil([&] { return started.load() == 2; });
    ASSERT_EQ(started.load(), 2);

    EXPECT_FALSE(LibraryShutdown::started());
    EXPECT_TRUE(LibraryShutdown::run());
    EXPECT_TRUE(LibraryShutdown::started()) << "the shutdown is over, not undone";
    EXPECT_TRUE(third.done()) << "the queued task ran";
    EXPECT_EQ(queried.load(), 60) << "every statement of the running tasks ran against an open catalogue";
    EXPECT_EQ(TmTask::activeCount(), 0);
    EXPECT_TRUE(TMMangler::instance()->isStopRequested());
    EXPECT_TRUE(TMMangler::instance()->waitForWorkers(0)) << "every worker has ended";
    EXPECT_FALSE(QFile::exists(lock)) << "this station's lock went with the catalogue";
    EXPECT_EQ(DbManager::instance(), nullptr);
    EXPECT_EQ(ResourceManager::cpu(), nullptr);
    EXPECT_EQ(ResourceManager::io(), nullptr);
    // Once is enough.
    EXPECT_TRUE(LibraryShutdown::run());
    EXPECT_TRUE(LibraryShutdown::started());
    assets = nullptr; // the fixture's clean-up needs a catalogue
}
