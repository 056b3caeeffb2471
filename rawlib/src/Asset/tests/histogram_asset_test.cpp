// The histogram asset's allocator and its step and mip-level rules.
#include "HistogramAsset.h"

#include "MemoryManager.h"
#include "Pipe.h"
#include "VersionAsset.h"

#include "QtApp.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

namespace {

TEST(HistogramAsset, AllocatorAndSteps)
{
    testApp();
    ensureResources();
    MemoryManager::instance();
    Allocator* allocator = MemoryManager::instance()->getAllocatorByName(QStringLiteral("Histogram"));
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(allocator, HistogramAsset::s_allocator);

    const int last = HistogramAsset::lastPipeStep();
    ASSERT_GT(last, 0);
    AssetPtr<HistogramAsset> h(new HistogramAsset(AssetPtr<VersionAsset>(), -1, 9));
    EXPECT_EQ(h->step(), last);
    EXPECT_EQ(h->mipLevel(), 4);
    EXPECT_FALSE(h->valid());
    EXPECT_EQ(h->data().bits, 14);
    EXPECT_EQ(h->data().shift, 6);
    EXPECT_DOUBLE_EQ(h->data().weights[1], 0.7152);
    h->setStep(-1);
    EXPECT_EQ(h->step(), 0);
    AssetPtr<HistogramAsset> big(new HistogramAsset(AssetPtr<VersionAsset>(), last + 5, 2));
    EXPECT_EQ(big->step(), last);
    EXPECT_EQ(big->mipLevel(), 2);
    const int autoLevel = HistogramAsset::pipeStep(QStringLiteral("AutoLevel"));
    if (autoLevel >= 0) {
        AssetPtr<HistogramAsset> named(new HistogramAsset(AssetPtr<VersionAsset>(), QStringLiteral("AutoLevel"), 4));
        EXPECT_EQ(named->step(), autoLevel);
    }
    // Without a version there is nothing to count: the run fails instead of waiting.
    AutoUser u;
    EXPECT_EQ(h->waitBlock(u), 1);
    EXPECT_FALSE(h->valid());
}

} // namespace
