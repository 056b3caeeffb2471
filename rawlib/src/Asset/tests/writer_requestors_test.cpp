#include "Asset/AssetManager.h"
#include "Asset/MemoryManager.h"
#include "Asset/PreviewRequestor.h"
#include "QtApp.h"
#include "Asset/SettingsRequestor.h"
#include "TestAssets.h"
#include "Asset/VersionAsset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

struct WriterTest : ::testing::Test
{
    // Versions stay in the asset manager's ID list until the process ends: so does their allocator.
    AnonAllocator& alloc = *versionAllocator();
    static AnonAllocator* versionAllocator()
    {
        static AnonAllocator* s_alloc = new AnonAllocator(nullptr, 1000, false, "Versions");
        return s_alloc;
    }
    // The requestor's clock, moved by hand: a change is taken once a later time has come.
    static inline std::atomic<qint64> s_ms{1700000000000};
    static QDateTime clock() { return QDateTime::fromMSecsSinceEpoch(s_ms.load()); }
    static void later() { ++s_ms; }
    void SetUp() override
    {
        testApp();
        ensureResources();
        MemoryManager::instance();
        AssetHub::instance();
        SettingsRequestor::instance();
        SettingsRequestor::s_clock = &clock;
    }
    void TearDown() override { SettingsRequestor::s_clock = nullptr; }
    AssetPtr<VersionAsset> version(quint64 row)
    {
        AssetPtr<VersionAsset> v(new VersionAsset(BaseAssetPtr(), &alloc, DbID(7, row)));
        AssetManager::instance()->addToIDList(v.get());
        return v;
    }
};

} // namespace

TEST_F(WriterTest, AtMostThreePreviewWritesInFlight)
{
    PreviewRequestor* pr = PreviewRequestor::instance();
    std::vector<AssetPtr<VersionAsset>> versions;
    for (quint64 i = 1; i <= 4; ++i) {
        versions.push_back(version(100 + i));
        versions.back()->setDirty(true);
    }
    for (auto& v : versions)
        pr->addVersion(v->dbId());
    pr->addVersion(versions[3]->dbId()); // twice before sending: one entry
    EXPECT_EQ(pr->inFlightCount(), 3);
    EXPECT_EQ(pr->pendingCount(), 1);
    // Completions arrive on this thread's event loop; the fourth is sent from one of them.
    ASSERT_TRUE(spinUntil([&] { return pr->inFlightCount() == 0 && pr->pendingCount() == 0; }));
    // These versions have no master, so their writers fail: each is forgotten, none retried,
    // and nothing is marked written.
    for (auto& v : versions)
        EXPECT_TRUE(v->isDirty());
}

TEST_F(WriterTest, SettingsChangesAreCollectedUntilTheTimerFires)
{
    SettingsRequestor* sr = SettingsRequestor::instance();
    AssetPtr<VersionAsset> v = version(201);
    for (int i = 0; i < 10; ++i)
        sr->addVersion(v);
    EXPECT_EQ(sr->queuedCount(), 1);
    EXPECT_FALSE(sr->timer().isActive()) << "restarted only on the GUI thread's event loop";
    QCoreApplication::processEvents();
    EXPECT_TRUE(sr->timer().isActive());
    EXPECT_EQ(sr->timer().interval(), 2000);

    const int before = sr->nextRelativePriority();
    sr->timeUp();
    EXPECT_EQ(sr->queuedCount(), 1) << "a change of this very millisecond was taken";
    later();
    sr->timeUp();
    EXPECT_EQ(sr->queuedCount(), 0);
    EXPECT_EQ(sr->inFlightCount(), 1);
    EXPECT_EQ(sr->nextRelativePriority(), before - 100);
    AssetPtr<VSettingsWriterAsset> writer = v->vSettingsWriterAsset();

    // A change while the writer is in flight adds no entry and makes it run again.
    sr->addVersion(v);
    EXPECT_EQ(sr->queuedCount(), 0);
    ASSERT_TRUE(spinUntil([&] { return sr->inFlightCount() == 0; }));
    // Without a master the write fails: the writer is dropped, not run again and again.
    EXPECT_FALSE(writer->valid());
    EXPECT_FALSE(writer->hasRequestors());
    EXPECT_EQ(PreviewRequestor::instance()->inFlightCount(), 0) << "a clean version needs no preview";
    sr->timer().isActive();
}

TEST_F(WriterTest, FailedSettingsWriteAsksForNoPreview)
{
    SettingsRequestor* sr = SettingsRequestor::instance();
    AssetPtr<VersionAsset> v = version(301);
    sr->addVersion(v);
    v->setDirty(true);
    later();
    sr->timeUp();
    ASSERT_TRUE(spinUntil([&] { return sr->inFlightCount() == 0; }));
    EXPECT_TRUE(v->isDirty());
    EXPECT_EQ(PreviewRequestor::instance()->inFlightCount(), 0);
    EXPECT_EQ(PreviewRequestor::instance()->pendingCount(), 0);
}

TEST_F(WriterTest, RelativePrioritiesWrapAfterAHundredStarts)
{
    SettingsRequestor* sr = SettingsRequestor::instance();
    // Bring the counter back to -1 first (earlier tests may have moved it).
    std::vector<AssetPtr<VersionAsset>> versions;
    int starts = 0;
    while (sr->nextRelativePriority() != -1 || starts == 0) {
        versions.push_back(version(1000 + quint64(starts)));
        sr->addVersion(versions.back());
        later();
        sr->timeUp();
        ++starts;
        ASSERT_LE(starts, 100);
    }
    for (int i = 0; i < 100; ++i) {
        versions.push_back(version(5000 + quint64(i)));
        sr->addVersion(versions.back());
        if (i == 99) {
            EXPECT_EQ(sr->nextRelativePriority(), -9901);
            later();
            sr->timeUp();
            AssetPtr<VSettingsWriterAsset> w = versions.back()->vSettingsWriterAsset();
            EXPECT_EQ(sr->priority(w.get()), 120000 - 9901);
            EXPECT_GT(sr->priority(w.get()), 110000) << "still above the preview writers";
        } else {
            later();
            sr->timeUp();
        }
    }
    EXPECT_EQ(sr->nextRelativePriority(), -1);
    ASSERT_TRUE(spinUntil([&] { return sr->inFlightCount() == 0; }));
}

TEST_F(WriterTest, RequestorPointerUnregistersItsVersion)
{
    BackgroundRequestor* bg = BackgroundRequestor::instance();
    AssetPtr<VersionAsset> v = version(401);
    bg->addAsset(v, 3);
    EXPECT_TRUE(v->hasRequestor(bg));
    {
        RequestorAssetPtr<VersionAsset> held(bg, v);
    }
    EXPECT_FALSE(v->hasRequestor(bg));
    EXPECT_EQ(v->priority(), 0);
}
