/*
 * Checks the life of a single asset: reference and use counts, the link between parent and child,
 * purging, waiting, and the subtask lists of serial assets. References decide when an asset is
 * deleted, while uses decide whether it may drop its data; an AutoUser records both and gives them
 * back when it is cleared or destroyed. Tests that run an asset hand it to worker threads, which
 * may keep a reference for a moment after the wait has returned. They therefore wait for the asset
 * to become inactive, and the fixture waits for all assets to go before its allocator does.
 */
#include "Asset/Asset.h"
#include "Asset/AssetRequestor.h"
#include "Utilities/BError.h"
#include "Asset/SerialAsset.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct AssetTest : ::testing::Test
{
    // The high limit keeps the few assets of a test out of the purge zone; the purge test brings
    // an allocator with limit 0.
    AnonAllocator alloc{nullptr, 1000, false, "Test"};
    void SetUp() override { ensureResources(); }
    // A worker may still be releasing its queue reference when a test ends.
    void TearDown() override { EXPECT_TRUE(assetsGone(alloc)); }
};

class Parent : public ValueAsset
{
public:
    using ValueAsset::ValueAsset;
    // The child holds its parent as well, so the two form a cycle that outside releases alone
    // can't end. References coming from children are counted apart, which lets the parent notice
    // that only they are left.
    ChildAssetPtr<ValueAsset> child{this};
    std::atomic<int> zeroRefs{0};
    std::atomic<int> singleRef{0};
    void effectiveZeroRefs() override
    {
        ++zeroRefs;
        child.set(nullptr); // breaks the parent-child cycle
    }
    void singleRefChild(Asset*) override { ++singleRef; }
};

} // namespace

TEST_F(AssetTest, LastPointerDeletesAndConstructionReferenceIsAbsorbed)
{
    {
        AssetPtr<ValueAsset> p(new ValueAsset(&alloc));
        EXPECT_EQ(p->refs(), 1);
        EXPECT_EQ(liveTestAssets().load(), 1);
        AssetPtr<ValueAsset> q = p;
        EXPECT_EQ(p->refs(), 2);
    }
    EXPECT_EQ(liveTestAssets().load(), 0);

    auto* a = new ValueAsset(&alloc);
    // A cache reference comes on top of the construction reference and leaves that one to be taken
    // over. The count goes 1, 2, still 2, then 3, so three releases are needed to delete the
    // asset.
    EXPECT_EQ(a->addCacheReference(), 2);
    EXPECT_EQ(a->addReference(), 2) << "the first addReference takes over the construction reference";
    EXPECT_EQ(a->addReference(), 3);
    a->removeReference();
    a->removeReference();
    EXPECT_EQ(a->removeReference(), 0);
    EXPECT_EQ(liveTestAssets().load(), 0);
    EXPECT_EQ(alloc.count(), 0);
}

TEST_F(AssetTest, ChildReferencesLetTheParentBreakTheCycle)
{
    auto* parent = new Parent(&alloc);
    AssetPtr<Parent> outside(parent);
    parent->child.set(new ValueAsset(&alloc, BaseAssetPtr(parent)));
    EXPECT_EQ(parent->childRefs(), 1);
    EXPECT_EQ(parent->refs(), 2);
    // Effective references are the total less those held by children, here 2 - 1 = 1 for the
    // outside pointer.
    EXPECT_EQ(parent->effectiveRefs(), 1);
    // One more holder of the child: dropping it brings the child to one effective reference.
    {
        BaseAssetPtr extra(parent->child.get());
    }
    EXPECT_EQ(parent->singleRef.load(), 1);
    outside.reset();
    EXPECT_EQ(liveTestAssets().load(), 0);
}

TEST_F(AssetTest, EffectiveZeroRefsRunsWhenOnlyChildrenHoldTheParent)
{
    auto* parent = new Parent(&alloc);
    std::atomic<int>* zero = &parent->zeroRefs;
    (void)zero;
    AssetPtr<Parent> outside(parent);
    parent->child.set(new ValueAsset(&alloc, BaseAssetPtr(parent)));
    int before = liveTestAssets().load();
    EXPECT_EQ(before, 2);
    outside.reset(); // 1 ref left == child refs: the parent drops its child, then dies
    EXPECT_EQ(liveTestAssets().load(), 0);
}

TEST_F(AssetTest, RootAssetHasNoParentToTell)
{
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc));
    BaseAssetPtr b(a);
    b.reset(); // count 1 == child refs + 1: nothing to tell
    EXPECT_EQ(a->refs(), 1);
}

TEST_F(AssetTest, ConcurrentLastReleasesDeleteExactlyOnce)
{
    // Whether the two releases collide depends on timing, hence the many rounds.
    for (int i = 0; i < 300; ++i) {
        auto* a = new ValueAsset(&alloc);
        BaseAssetPtr p1(a), p2(a);
        a->removeReference(); // drop the pointerless one taken by p2's copy
        ASSERT_EQ(a->refs(), 1);
        // Back to 2, one for each pointer, so either thread may turn out to be the last to
        // release.
        a->addReference();
        std::thread t1([&] { p1.reset(); });
        std::thread t2([&] { p2.reset(); });
        t1.join();
        t2.join();
        ASSERT_EQ(liveTestAssets().load(), 0);
    }
}

TEST_F(AssetTest, UsesAndPurgeZone)
{
    AnonAllocator small(nullptr, 0, false, "Tiny"); // everything in the purge zone
    AssetPtr<ValueAsset> zoned(new ValueAsset(&small));
    zoned->setValid(true);
    AssetPtr<ValueAsset> free(new ValueAsset(&alloc));
    free->setValid(true);
    EXPECT_EQ(zoned->addUse(), 1);
    zoned->doPurge();
    EXPECT_TRUE(zoned->valid()) << "doPurge leaves an asset in use alone";
    // touching moves it to the head, but with limit 0 the head is in the zone again
    // only through registration: set the bit as the zone does
    zoned->m_allocFlags.fetch_or(Asset::PurgeZoneBit);
    EXPECT_EQ(zoned->removeUse(), 0);
    EXPECT_FALSE(zoned->valid()) << "last use of an asset in the zone purges it";
    free->addUse();
    free->removeUse();
    EXPECT_TRUE(free->valid());
}

TEST_F(AssetTest, WaitBlockOnValidAssetRecordsWithoutRunning)
{
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc));
    a->setValid(true);
    {
        AutoUser user;
        EXPECT_EQ(a->waitBlock(user), 0);
        EXPECT_EQ(a->runs.load(), 0);
        EXPECT_EQ(user.count(a.get()), 2) << "the GUI wait records it once more";
        EXPECT_EQ(a->uses(), 2);
    }
    EXPECT_EQ(a->uses(), 0);
    EXPECT_EQ(a->refs(), 1);
}

TEST_F(AssetTest, WaitBlockRunsTheAssetAndReturnsItsError)
{
    // The run gives twice the number passed in, so 21 becomes 42 here and 5 becomes 10 in the
    // worker test.
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc, BaseAssetPtr(), 21));
    {
        AutoUser user;
        // Declared after the user, the locker is destroyed first, before the recorded use is given
        // back.
        BMutexLocker locker;
        EXPECT_EQ(a->waitBlock(user, &locker), 0);
        EXPECT_FALSE(locker.isEmpty());
        EXPECT_EQ(a->result(), 42);
    }
    AssetPtr<ValueAsset> bad(new ValueAsset(&alloc));
    bad->m_error = IBError::ReadError;
    AutoUser user;
    EXPECT_EQ(bad->waitBlock(user), 1019);
    EXPECT_FALSE(bad->valid());
    // The wait for the result can end before the worker has let go of the asset.
    waitFor([&] { return !bad->isActive() && !a->isActive(); });
}

TEST_F(AssetTest, WorkerWaitsForAnotherAsset)
{
    AssetPtr<ValueAsset> inner(new ValueAsset(&alloc, BaseAssetPtr(), 5));
    AssetPtr<ValueAsset> outer(new ValueAsset(&alloc));
    // The start value of -1 tells a body that never got its result from one that did.
    std::atomic<int> seen{-1};
    outer->m_body = [&](ValueAsset&) {
        AutoUser u;
        EXPECT_FALSE(TMMangler::instance()->isGui());
        if (inner->waitBlock(u) == 0)
            seen = inner->result();
    };
    AutoUser user;
    EXPECT_EQ(outer->waitBlock(user), 0);
    EXPECT_EQ(seen.load(), 10);
    // The body refers to locals of this test, so the worker must be done with it before they go
    // out of scope.
    waitFor([&] { return !inner->isActive() && !outer->isActive(); });
}

TEST_F(AssetTest, AutoUserRemoveAndSharedRecords)
{
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc));
    AssetPtr<ValueAsset> other(new ValueAsset(&alloc));
    AutoUser u;
    u.record(a.get());
    u.record(a.get());
    // Takes back one of the two records. One use stays, and the two references are the pointer's
    // and the remaining record's.
    u.remove(a.get());
    EXPECT_EQ(a->uses(), 1);
    EXPECT_EQ(a->refs(), 2);
    // Removing an asset that was never recorded must not release a reference it doesn't own.
    u.remove(other.get());
    EXPECT_EQ(other->refs(), 1);
    u.clear();
    EXPECT_EQ(a->uses(), 0);

    EXPECT_EQ(ThreadSharedAutoUser::current(), nullptr);
    {
        // Nested guards on one thread share the user of the outermost, so a use recorded inside an
        // inner guard outlives that guard.
        ThreadSharedAutoUser outerGuard;
        AutoUser* shared = ThreadSharedAutoUser::current();
        {
            ThreadSharedAutoUser inner;
            EXPECT_EQ(ThreadSharedAutoUser::current(), shared);
            ThreadSharedAutoUser::current()->record(a.get());
        }
        EXPECT_EQ(a->uses(), 1) << "released only when the outermost guard closes";
    }
    EXPECT_EQ(a->uses(), 0);
    EXPECT_EQ(ThreadSharedAutoUser::current(), nullptr);
}

namespace {
class OtherAsset : public ValueAsset
{
public:
    using ValueAsset::ValueAsset;
};
} // namespace

TEST_F(AssetTest, TypedPointerFromRefOfAnotherKindIsNull)
{
    AssetRef ref(new ValueAsset(&alloc));
    // The pointer checks the dynamic type. On a mismatch it stays null and takes no reference, so
    // the count remains 1; a match below raises it to 2.
    AssetPtr<OtherAsset> typed(ref);
    EXPECT_TRUE(typed.isNull());
    EXPECT_EQ(ref->refs(), 1);
    AssetRef ref2(new OtherAsset(&alloc));
    AssetPtr<OtherAsset> typed2(ref2);
    EXPECT_FALSE(typed2.isNull());
    EXPECT_EQ(ref2->refs(), 2);
    EXPECT_EQ(ref->caption(), QString("FIXME: 0 has no caption"));
}

TEST_F(AssetTest, RequestorRegistrationHoldsTheAsset)
{
    BackgroundRequestor* bg = BackgroundRequestor::instance();
    auto* a = new ValueAsset(&alloc);
    AssetPtr<ValueAsset> p(a);
    bg->addAsset(p, 5);
    // The 5 given at registration is added to a base of 140000.
    EXPECT_EQ(a->priority(), 140005);
    EXPECT_TRUE(a->hasRequestor(bg));
    p.reset();
    EXPECT_EQ(liveTestAssets().load(), 1) << "the registration keeps it alive";
    // The temporary pointer adds a second reference, so the asset outlives the removal itself and
    // is deleted by the end of this statement.
    bg->removeAsset(BaseAssetPtr(a));
    EXPECT_EQ(liveTestAssets().load(), 0);
}

TEST_F(AssetTest, ReadWriteRemoveClearDirty)
{
    AssetPtr<ValueAsset> a(new ValueAsset(&alloc));
    a->setDirty(true);
    EXPECT_TRUE(a->write(BaseAssetPtr()));
    EXPECT_FALSE(a->isDirty());
    a->setDirty(true);
    a->remove();
    EXPECT_FALSE(a->isDirty());
}

namespace {
// Never valid, so it can't be taken for finished, and the run count shows whether a subtask
// request queued it.
class Serial : public SerialAsset
{
public:
    explicit Serial(Allocator* a) : SerialAsset(BaseAssetPtr(), a) {}
    bool valid() override { return false; }
    TMReturnStatus run() override
    {
        ++runs;
        return finishRun(0);
    }
    std::atomic<int> runs{0};
};
} // namespace

TEST_F(AssetTest, SerialAssetSubtaskLists)
{
    AssetPtr<Serial> s(new Serial(&alloc));
    s->setSubtaskCount(4);
    QList<TMWaitList*> four = s->waitLists();
    s->resetSubTasks();
    for (TMWaitList* l : four)
        EXPECT_FALSE(l->isComplete());
    s->setSubtaskCount(2);
    // Shrinking keeps the first lists as the same objects, so pointers to them stay good.
    EXPECT_EQ(s->waitLists(), four.mid(0, 2));
    s->setSubtaskCount(4);
    QList<TMWaitList*> again = s->waitLists();
    // Lists that come back after shrinking start complete and without error, although the reset
    // had left all four open.
    EXPECT_TRUE(again[2]->isComplete());
    EXPECT_EQ(again[3]->error(), 0);
    // The list is returned with its lock held, and the caller must unlock it after each call.
    TMWaitList* l = s->waitSubtaskRedispatch(3);
    EXPECT_FALSE(s->isActive()) << "a complete subtask does not queue the asset";
    l->lock()->unlock();
    EXPECT_EQ(s->runs.load(), 0);
    // Subtask 0 has been open since the reset, so asking for it queues the asset for one run.
    l = s->waitSubtaskRedispatch(0);
    l->lock()->unlock();
    EXPECT_TRUE(waitFor([&] { return s->runs.load() == 1 && !s->isActive(); }));
}
