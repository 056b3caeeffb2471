// Stopping the hub is final for the process: a program of its own.
#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "QtApp.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

namespace {
struct Counter : AssetRequestor
{
    int changed = 0;
    void assetChanged(const BaseAssetPtr&) override { ++changed; }
};
} // namespace

TEST(HubStop, HeapExhaustedNoticeStillRunsAndLaterSendsAreDropped)
{
    testApp();
    ensureResources();
    AnonAllocator alloc(nullptr, 10, false, "Stop");
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc));
    Counter c;
    c.addAsset(a, 0);
    AssetHub::instance()->taskHeapExhausted(a.get());
    EXPECT_TRUE(AssetHub::instance()->isStopped());
    a->sendAssetChanged(); // dropped
    // The posted notice closes the event loop with exit code 1 (a loop it never closes holds the
    // test until its own limit ends it).
    EXPECT_EQ(QCoreApplication::exec(), 1);
    EXPECT_EQ(c.changed, 0);
    c.removeAsset(a);
}
