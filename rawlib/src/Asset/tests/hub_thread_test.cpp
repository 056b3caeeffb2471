// The hub first asked for on a worker thread while an application exists: a program of its own,
// so that nothing made the hub before the test does.
#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "QtApp.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

namespace {
struct Listener : AssetRequestor
{
    std::atomic<int> changed{0};
    std::atomic<QThread*> thread{nullptr};
    void assetChanged(const BaseAssetPtr&) override
    {
        thread = QThread::currentThread();
        ++changed;
    }
};
} // namespace

TEST(HubThread, AHubFirstMadeOnAWorkerDeliversOnTheApplicationsThread)
{
    QCoreApplication* app = testApp();
    ensureResources();
    AnonAllocator alloc(nullptr, 10, false, "HubThread");
    AssetHub* hub = nullptr;
    // An import worker is often the first to need the hub; the worker ends (as a pool thread
    // may) before any notice is delivered.
    std::thread worker([&] { hub = AssetHub::instance(); });
    worker.join();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->thread(), app->thread());

    AssetPtr<ValueAsset> a(new ValueAsset(&alloc));
    Listener l;
    l.addAsset(a, 0);
    std::thread sender([&] { a->sendAssetChanged(); });
    sender.join();
    ASSERT_TRUE(spinUntil([&] { return l.changed.load() == 1; }));
    EXPECT_EQ(l.thread.load(), QThread::currentThread());
    l.removeAsset(a);
    QCoreApplication::processEvents();
}
