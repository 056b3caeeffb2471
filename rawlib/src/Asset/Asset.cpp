/*
 * Implements the life of an asset: reference counting, use counting, loading through the task
 * system, and the holders that pair each reference or use with its release. A reference keeps the
 * object alive, while a use keeps its data from being purged; AutoUser takes both. The allocator
 * is told of creation, touches and destruction, and its list position decides through the zone bit
 * whether the last use ends in a purge. Waiting goes through the wait list, whose lock covers the
 * check for validity and the start of a run.
 */
#include "Asset/Asset.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Asset/ContainerAsset.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/StackTile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QThreadStorage>

#include <typeinfo>
#include <vector>

Allocator* Asset::s_allocator = nullptr;
Allocator* Asset::s_heavyAllocator = nullptr;

namespace {
QMutex& preDeleteLock()
{
    static QMutex s_lock;
    return s_lock;
}
} // namespace

// ---------------------------------------------------------------- pointers

BaseAssetPtr::BaseAssetPtr(Asset* a) : m_asset(a)
{
    if (m_asset)
        m_asset->addReference();
}

BaseAssetPtr::BaseAssetPtr(const BaseAssetPtr& o) : m_asset(o.m_asset)
{
    if (m_asset)
        m_asset->addReference();
}

BaseAssetPtr& BaseAssetPtr::operator=(const BaseAssetPtr& o)
{
    return *this = o.m_asset;
}

BaseAssetPtr& BaseAssetPtr::operator=(BaseAssetPtr&& o) noexcept
{
    if (this != &o) {
        Asset* old = m_asset;
        m_asset = o.m_asset;
        o.m_asset = nullptr;
        if (old)
            old->removeReference();
    }
    return *this;
}

// The new reference is taken before the old one is released, so assigning the asset already held
// cannot delete it in between.
BaseAssetPtr& BaseAssetPtr::operator=(Asset* a)
{
    if (a)
        a->addReference();
    Asset* old = m_asset;
    m_asset = a;
    if (old)
        old->removeReference();
    return *this;
}

BaseAssetPtr::~BaseAssetPtr() { reset(); }

// The pointer is cleared before the release, because the release may delete the asset and run code
// that looks at this pointer again.
void BaseAssetPtr::reset()
{
    Asset* old = m_asset;
    m_asset = nullptr;
    if (old)
        old->removeReference();
}

// Takes over a reference the caller already owns; none is added here, yet one is released at the
// end.
void BaseAssetPtr::adopt(Asset* a)
{
    reset();
    m_asset = a;
}

// ---------------------------------------------------------------- Asset

Asset::Asset(const BaseAssetPtr& parent, Allocator* allocator)
    : m_waitList(this), m_allocator(allocator), m_parent(new BaseAssetPtr(parent))
{
    if (!allocator)
        qFatal("Asset created without an allocator");
    // This runs in the base constructor, before any derived part exists, so the allocator may only
    // link the asset and set its books here, not call derived behaviour.
    m_allocator->registerAsset(this);
}

// The asset leaves the allocator's list before it lets go of its parent, since that release may
// delete the parent and enter an allocator again.
Asset::~Asset()
{
    m_lifecycle.store(Destroyed);
    m_allocator->unregisterAsset(this);
    delete m_parent;
}

TMResource* Asset::resource() const { return ResourceManager::cpu(); }

int Asset::waitListPriority() { return m_waitList.priority(); }

QList<TMWaitList*> Asset::waitLists() { return {&m_waitList}; }

// The task queue holds a reference of its own from here until dequeued, which may therefore delete
// the asset.
void Asset::queued()
{
    m_waitList.setComplete(false);
    m_waitList.setError(0);
    addReference();
}

void Asset::dequeued() { removeReference(); }

// The first call turns the construction reference into the caller's and leaves the count
// unchanged; later calls raise it.
int Asset::addReference()
{
    int expected = 1;
    if (m_initialRef.compare_exchange_strong(expected, 0))
        return m_refs.load(); // takes over the construction reference
    return ++m_refs;
}

// Does not touch the construction reference: a caching allocator calls this while the asset is
// still being constructed, and the first real holder must still find that reference.
int Asset::addCacheReference() { return ++m_refs; }

namespace {
struct PendingDelete
{
    Allocator* allocator;
    Asset* asset;
};
thread_local std::vector<PendingDelete>* t_pendingDeletes = nullptr;

// A deletion lets go of the asset's parent, whose own deletion may need the allocator's list
// that the first one holds (a folder inside a folder, a master inside its folder): deletions that
// begin while this thread deletes wait until the outer one has let its list go.
void deleteThrough(Allocator* allocator, Asset* asset)
{
    if (t_pendingDeletes) {
        t_pendingDeletes->push_back({allocator, asset});
        return;
    }
    std::vector<PendingDelete> pending{{allocator, asset}};
    t_pendingDeletes = &pending;
    while (!pending.empty()) {
        // Copied and popped first, because doDelete may push further entries and move the vector's
        // storage.
        const PendingDelete next = pending.back();
        pending.pop_back();
        try {
            next.allocator->doDelete(next.asset);
        } catch (...) {
            // The pointer refers to a local vector and must not outlive it when an exception
            // leaves.
            t_pendingDeletes = nullptr;
            throw;
        }
    }
    t_pendingDeletes = nullptr;
}
} // namespace

// Picks the event by comparing the new count n with the references held by children, c. With c =
// 2, going from 4 to 3 tells the parent that one reference besides the children's is left, and
// going from 3 to 2 calls effectiveZeroRefs. With c = 0 the step to 0 is taken by the deletion
// branch, which is tested first.
int Asset::removeReference()
{
    ++m_releasing;
    const int n = --m_refs;
    const int c = m_childRefs.load();
    if (n > c + 1) {
        // Common path. It still has to leave through the check below: a thread that released a
        // moment earlier may leave last, after another thread has doomed the asset.
    } else if (n == 0) {
        QMutexLocker lock(&preDeleteLock());
        // If preDelete refuses, the asset is not doomed and lives on with a count of zero.
        if (m_allocator->easyDelete() || m_allocator->preDelete(this)) {
            m_lifecycle.store(Doomed);
            m_releasing.fetch_or(kDoomedBit);
        }
    } else if (n == c) {
        effectiveZeroRefs();
    } else if (n == c + 1) {
        if (Asset* p = m_parent->asset())
            p->singleRefChild(this);
    }
    // The doomed mark travels in the same word as the count, so the thread that leaves last
    // learns both at once and nobody reads the asset after leaving.
    if (m_releasing.fetch_sub(1) - 1 == kDoomedBit) {
        Allocator* a = m_allocator;
        if (a->easyDelete())
            delete this;
        else
            deleteThrough(a, this);
    }
    return n;
}



// Applies when a worker thread releases an object that lives on the application's thread. The
// reference stays counted until the queued call runs, so left is the expected count, not the
// actual one. The call names Asset::removeReference explicitly, so an override cannot hand the
// release over again.
bool Asset::handReleaseToOwnThread(QObject* self, int& left)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || self->thread() != app->thread() || QThread::currentThread() == app->thread() ||
        QCoreApplication::closingDown())
        return false;
    left = refs() - 1;
    QMetaObject::invokeMethod(self, [this] { Asset::removeReference(); }, Qt::QueuedConnection);
    return true;
}

int Asset::effectiveRefs() const
{
    int e = m_refs.load() - m_childRefs.load();
    if (e < 0)
        qDebug() << "Danger: negative effective refs: " << e << static_cast<const void*>(this) << typeid(*this).name();
    return e;
}

void Asset::effectiveZeroRefs() { qDebug("Effective Zero Refs = %d", m_refs.load()); }

void Asset::singleRefChild(Asset*) {}

int Asset::addUse()
{
    // Touched before the use lock is taken: the touch may run queued purges, which take the use
    // locks of other assets.
    m_allocator->touchAsset(this);
    QMutexLocker lock(&m_useLock);
    return ++m_uses;
}

// A purge that came while the asset was in use was skipped by doPurge, so the last user makes up
// for it if the asset still lies in the zone.
int Asset::removeUse()
{
    int n = --m_uses;
    if (n == 0 && (m_allocFlags.load() & PurgeZoneBit))
        purge();
    return n;
}

void Asset::touch() { m_allocator->touchAsset(this); }

// Untouches first, while ptr still holds its reference: untouchAsset moves the asset only if that
// is the last one. The reset may delete this asset.
void Asset::tryRelease(BaseAssetPtr& ptr)
{
    m_allocator->untouchAsset(this);
    ptr.reset();
}

void Asset::doPurge()
{
    if (m_uses.load() != 0)
        return;
    // Counted again under the lock that addUse takes, so no new use can begin between the check
    // and the purge.
    QMutexLocker lock(&m_useLock);
    if (m_uses.load() == 0)
        purge();
}

void Asset::purge() {}

bool Asset::isPurged() { return !valid(); }

// Starts a run if one is needed but does not wait for it; the result says whether the wait list is
// complete at this moment.
bool Asset::validate()
{
    QMutexLocker lock(m_waitList.lock());
    if (!valid() && !isActive())
        TMMangler::instance()->run(this, true);
    return m_waitList.isComplete();
}

// Returns with the wait list locked, and the caller has to unlock it. waitRedispatchLocked is for
// callers that hold the lock already.
TMWaitList* Asset::waitRedispatch()
{
    m_waitList.lock()->lock();
    return waitRedispatchLocked();
}

// Starts a run even when the asset is valid, so it also serves to refresh one; the list is
// returned locked.
TMWaitList* Asset::redispatchIfNotActive()
{
    m_waitList.lock()->lock();
    if (!isActive())
        TMMangler::instance()->run(this, true);
    return &m_waitList;
}

TMWaitList* Asset::waitRedispatchLocked()
{
    if (!valid() && !isActive())
        TMMangler::instance()->run(this, true);
    return &m_waitList;
}

int Asset::waitBlock(AutoUser& user, BMutexLocker* locker)
{
    if (TMMangler::instance()->isGui()) {
        BaseAssetPtr ptr(this);
        return GuiRequestor::instance()->blockGui(ptr, user, locker);
    }
    return waitBlockPrivate(user, locker);
}

int Asset::waitBlockPrivate(AutoUser& user, BMutexLocker* locker)
{
    // Recorded before the wait, so the data that arrives is already in use and cannot be purged
    // before the caller reads it.
    user.record(this);
    QMutex* listLock = m_waitList.lock();
    listLock->lock();
    if (valid()) {
        m_waitList.setError(0);
    } else {
        if (!isActive())
            TMMangler::instance()->run(this, true);
        bool went = false;
        TMMangler::instance()->block(&m_waitList, &went);
        // The list goes only with its asset: nothing of either is left to touch or unlock.
        if (went)
            return 1;
    }
    if (locker) {
        if (!locker->isEmpty())
            qFatal("waitBlock: the locker already holds a mutex");
        // The data lock is taken while the list is still locked and passes to the caller in the
        // locker.
        locker->lock(&m_dataLock);
    }
    const int error = m_waitList.error();
    listLock->unlock();
    return error;
}

// Leaves the wait list locked on purpose; the returned status carries the list along with the
// result.
TMReturnStatus Asset::finishRun(int error)
{
    m_waitList.lock()->lock();
    m_waitList.setError(error);
    return TMReturnStatus(TMReturnStatus::Done, &m_waitList);
}

void Asset::addRequestor(TMRequestor* r, int priority)
{
    if (auto* ar = dynamic_cast<AssetRequestor*>(r)) {
        // One reference per registration in the set: a requestor added twice (two threads
        // waiting through the GUI requestor) is removed at once, and must release only once.
        QMutexLocker lock(&m_requestorLock);
        if (!m_requestors.contains(ar)) {
            addReference();
            m_requestors.insert(ar, true);
        }
    }
    TmTask::addRequestor(r, priority);
}

void Asset::removeRequestor(TMRequestor* r)
{
    TmTask::removeRequestor(r);
    bool found = false;
    if (auto* ar = dynamic_cast<AssetRequestor*>(r)) {
        QMutexLocker lock(&m_requestorLock);
        found = m_requestors.remove(ar) > 0;
    }
    // The requestor lock is a member of the asset, so its scope has to end before this release.
    if (found)
        removeReference(); // may delete this asset: nothing may follow
}

QList<AssetRequestor*> Asset::requestorSet()
{
    QMutexLocker lock(&m_requestorLock);
    return m_requestors.keys();
}

bool Asset::hasRequestor(AssetRequestor* r)
{
    QMutexLocker lock(&m_requestorLock);
    return m_requestors.contains(r);
}

void Asset::requestorsReady(int) {}

QString Asset::caption() { return QStringLiteral("FIXME: %1 has no caption").arg(0); }

bool Asset::read(const BaseAssetPtr&)
{
    m_dirty.store(false);
    sendAssetChanged();
    return true;
}

bool Asset::write(const BaseAssetPtr&)
{
    m_dirty.store(false);
    return true;
}

void Asset::remove() { m_dirty.store(false); }

// The temporary notification does its work within this one statement, as it is built and
// destroyed.
void Asset::sendAssetChanged() { NotifyAssetChanged{this}; }

// The children notifications carry a container asset and are posted by the container kinds,
// which override these two.
// Meant for container assets; any other asset has no children to announce.
void Asset::sendChildrenAdded(QList<ContainerChildItem>& items)
{
    if (auto* container = dynamic_cast<ContainerAsset*>(this))
        NotifyChidrenAdded{container, items};
}

void Asset::sendChildrenRemoved(QList<ContainerChildItem>& items)
{
    if (auto* container = dynamic_cast<ContainerAsset*>(this))
        NotifyChidrenRemoved{container, items};
}

// ---------------------------------------------------------------- use records

void AutoUser::record(Asset* a)
{
    a->addReference();
    a->addUse();
    m_assets.append(a);
}

// The list is emptied before the releases, so code they trigger finds no entry to release twice.
// The use ends before the reference, which may be the last.
void AutoUser::clear()
{
    const QList<Asset*> assets = m_assets;
    m_assets.clear();
    for (Asset* a : assets) {
        a->removeUse();
        a->removeReference();
    }
}

void AutoUser::remove(Asset* a)
{
    int i = m_assets.indexOf(a);
    if (i < 0)
        return;
    m_assets.removeAt(i);
    a->removeUse();
    a->removeReference();
}

// A mutex address is even, which leaves the lowest bit free to mean locked. unlock clears only
// that bit, so a second unlock does nothing.
void BMutexLocker::lock(QRecursiveMutex* m)
{
    m->lock();
    m_word = reinterpret_cast<quintptr>(m) | 1;
}

void BMutexLocker::unlock()
{
    if (m_word & 1) {
        mutex()->unlock();
        m_word &= ~quintptr(1);
    }
}

namespace {
struct SharedUser
{
    int depth = 0;
    AutoUser* user = nullptr;
};
QThreadStorage<SharedUser*>& sharedUsers()
{
    static QThreadStorage<SharedUser*> s_storage;
    return s_storage;
}
} // namespace

// Nested scopes on one thread share a single AutoUser: the outermost creates it, and everything
// recorded stays in use until that scope ends.
ThreadSharedAutoUser::ThreadSharedAutoUser()
{
    auto& st = sharedUsers();
    if (!st.hasLocalData() || !st.localData())
        st.setLocalData(new SharedUser);
    SharedUser* s = st.localData();
    if (s->depth++ == 0)
        s->user = new AutoUser;
}

ThreadSharedAutoUser::~ThreadSharedAutoUser()
{
    SharedUser* s = sharedUsers().localData();
    if (--s->depth == 0) {
        AutoUser* u = s->user;
        // Cleared before the delete, so code run by the releases sees no current user instead of
        // one being destroyed.
        s->user = nullptr;
        delete u;
    }
}

AutoUser* ThreadSharedAutoUser::current()
{
    auto& st = sharedUsers();
    return st.hasLocalData() && st.localData() ? st.localData()->user : nullptr;
}

int ThreadSharedAutoUser::depth()
{
    auto& st = sharedUsers();
    return st.hasLocalData() && st.localData() ? st.localData()->depth : 0;
}

StackTile* BaseAssetPtr::tile() const { return dynamic_cast<StackTile*>(m_asset); }
