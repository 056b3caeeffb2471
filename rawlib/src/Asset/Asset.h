#pragma once
// Assets: cached, reference-counted results that are built by running them as tasks. The
// pointer family counts references, use records keep data from being purged while in use.

#include "Asset/Allocator.h"
#include "Catalogue/ContainerChildItem.h"
#include "Catalogue/DbID.h"
#include "Tasks/TMMangler.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>

#include <atomic>

class Asset;
class QObject;
class AssetRequestor;
class AutoUser;
class BMutexLocker;
class StackTile;

class BaseAssetPtr
{
public:
    BaseAssetPtr() = default;
    BaseAssetPtr(Asset* a);
    BaseAssetPtr(const BaseAssetPtr& o);
    BaseAssetPtr(BaseAssetPtr&& o) noexcept : m_asset(o.m_asset) { o.m_asset = nullptr; }
    BaseAssetPtr& operator=(const BaseAssetPtr& o);
    BaseAssetPtr& operator=(BaseAssetPtr&& o) noexcept;
    BaseAssetPtr& operator=(Asset* a);
    virtual ~BaseAssetPtr();

    Asset* asset() const { return m_asset; }
    Asset* operator->() const { return m_asset; }
    explicit operator bool() const { return m_asset != nullptr; }
    bool isNull() const { return m_asset == nullptr; }
    bool operator==(const BaseAssetPtr& o) const { return m_asset == o.m_asset; }
    bool operator!=(const BaseAssetPtr& o) const { return m_asset != o.m_asset; }
    void reset();
    StackTile* tile() const;

protected:
    // Holds `a` with a reference already taken for this pointer.
    void adopt(Asset* a);
    Asset* m_asset = nullptr;
};

// The untyped form in which asset managers hand assets out.
class AssetRef : public BaseAssetPtr
{
public:
    using BaseAssetPtr::BaseAssetPtr;
    AssetRef() = default;
    AssetRef(const BaseAssetPtr& o) : BaseAssetPtr(o) {}
};

template <class T>
class AssetPtr : public BaseAssetPtr
{
public:
    AssetPtr() = default;
    AssetPtr(T* a) : BaseAssetPtr(a) {}
    AssetPtr(const AssetPtr& o) = default;
    AssetPtr& operator=(const AssetPtr& o) = default;
    // Keeps the asset only when it is a T; otherwise the reference taken is released again.
    AssetPtr(const AssetRef& ref)
    {
        if (ref.isNull())
            return;
        BaseAssetPtr held(ref);
        if (dynamic_cast<T*>(held.asset()))
            BaseAssetPtr::operator=(held);
    }
    T* get() const { return static_cast<T*>(m_asset); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
};

class Asset : public TmTask
{
public:
    enum Lifecycle { Alive = 0x41, Doomed = 0x44, Destroyed = 0x58 };
    enum AllocatorBits : quint32 { PurgeZoneBit = 1u, CacheBit = 2u };

    Asset(const BaseAssetPtr& parent, Allocator* allocator);
    ~Asset() override;

    // Task
    TMResource* resource() const override;
    int waitListPriority() override;
    void queued() override;
    void dequeued() override;
    void addRequestor(TMRequestor* r, int priority) override;
    void removeRequestor(TMRequestor* r) override;
    QList<TMWaitList*> waitLists() override;

    // Counting
    virtual int addUse();
    virtual int removeUse();
    virtual int addReference();
    virtual int removeReference();
    virtual int addCacheReference();
    virtual void singleRefChild(Asset* child);
    virtual void effectiveZeroRefs();

    virtual bool validate();
    virtual bool valid() = 0;
    virtual void requestorsReady(int limit);
    virtual QString caption();
    virtual bool isPurged();
    virtual bool read(const BaseAssetPtr& source);
    virtual bool write(const BaseAssetPtr& target);
    virtual void remove();
    virtual void sendAssetChanged();
    virtual void sendChildrenAdded(QList<ContainerChildItem>& items);
    virtual void sendChildrenRemoved(QList<ContainerChildItem>& items);
    virtual void purge();

    int refs() const { return m_refs.load(); }
    int uses() const { return m_uses.load(); }
    int childRefs() const { return m_childRefs.load(); }
    int effectiveRefs() const;
    void touch();
    void tryRelease(BaseAssetPtr& ptr);
    void doPurge();

    TMWaitList* waitRedispatch();
    TMWaitList* redispatchIfNotActive();
    TMWaitList* waitRedispatchLocked();
    TMWaitList* waitList() { return &m_waitList; }
    int waitBlock(AutoUser& user, BMutexLocker* locker = nullptr);
    int waitBlockPrivate(AutoUser& user, BMutexLocker* locker = nullptr);

    QRecursiveMutex* dataLock() { return &m_dataLock; }
    QRecursiveMutex* requestorLock() { return &m_requestorLock; }
    QList<AssetRequestor*> requestorSet();
    bool hasRequestor(AssetRequestor* r);
    Allocator* allocator() const { return m_allocator; }
    const BaseAssetPtr& parent() const { return *m_parent; }
    bool isDirty() const { return m_dirty.load(); }
    void setDirty(bool d) { m_dirty.store(d); }
    DbID dbId() const { return m_dbId; }
    void setDbId(const DbID& id) { m_dbId = id; }
    bool isDoomed() const { return m_lifecycle.load() == Doomed; }

    // Ends a run as done: locks the own wait list, sets its error and hands it over (status 1).
    TMReturnStatus finishRun(int error);

protected:
    // For an asset that is also `self`, a QObject of the GUI thread, whose timers only that
    // thread can stop (deleted elsewhere, a running one is left armed and fires at freed memory):
    // a release made on another thread is handed to the GUI thread, so that the last one deletes
    // the asset there. False when the release is the caller's to make.
    // Posts the release to the thread that owns `self` when called off it; `left` gets the count the
    // release will leave, read before the post (the owner may delete the asset at once after it).
    bool handReleaseToOwnThread(QObject* self, int& left);

public:

    // Allocator books (written by the asset's allocator only).
    Asset* m_allocPrev = nullptr;
    Asset* m_allocNext = nullptr;
    std::atomic<quint32> m_allocFlags{0};
    std::atomic<bool> m_purgeInProgress{false};

    static Allocator* s_allocator;
    static Allocator* s_heavyAllocator;

private:
    template <class T> friend class ChildAssetPtr;
    friend class AnonAllocator;
    friend class CachingAllocator;

    QRecursiveMutex m_dataLock;
    std::atomic<bool> m_dirty{false};
    TMWaitList m_waitList;
    QMutex m_useLock;
    QMap<AssetRequestor*, bool> m_requestors;
    QRecursiveMutex m_requestorLock;
    Allocator* m_allocator;
    DbID m_dbId;
    std::atomic<int> m_refs{1};
    std::atomic<int> m_uses{0};
    std::atomic<int> m_childRefs{0};
    std::atomic<int> m_initialRef{1};
    BaseAssetPtr* m_parent;
    static const int kDoomedBit = 1 << 30;
    std::atomic<int> m_releasing{0}; // threads inside removeReference, plus kDoomedBit once doomed
    std::atomic<int> m_lifecycle{Alive};
};

// A pointer held by an asset to one of its children; the owner counts these references so
// that it can tell its family's references from outside ones.
template <class T>
class ChildAssetPtr : public AssetPtr<T>
{
public:
    explicit ChildAssetPtr(Asset* owner) : m_owner(owner) {}
    ChildAssetPtr(const ChildAssetPtr&) = delete;
    ChildAssetPtr& operator=(const ChildAssetPtr&) = delete;
    ~ChildAssetPtr() override { set(nullptr); }

    void set(T* child)
    {
        if (this->m_asset) {
            --m_owner->m_childRefs;
            this->reset();
        }
        if (child) {
            this->BaseAssetPtr::operator=(child);
            ++m_owner->m_childRefs;
        }
    }
    ChildAssetPtr& operator=(T* child)
    {
        set(child);
        return *this;
    }

private:
    Asset* m_owner;
};

template <class T>
class RequestorAssetPtr
{
public:
    RequestorAssetPtr(AssetRequestor* r, const AssetPtr<T>& p) : m_requestor(r), m_ptr(p) {}
    ~RequestorAssetPtr();
    AssetPtr<T>& ptr() { return m_ptr; }

private:
    AssetRequestor* m_requestor;
    AssetPtr<T> m_ptr;
};

// One use and one reference per entry, taken when recorded.
class AutoUser
{
public:
    AutoUser() = default;
    AutoUser(const AutoUser&) = delete;
    AutoUser& operator=(const AutoUser&) = delete;
    ~AutoUser() { clear(); }

    void record(Asset* a); // takes a reference and a use, then appends
    void append(Asset* a) { m_assets.append(a); }
    void clear();
    void remove(Asset* a);
    int count(Asset* a) const { return m_assets.count(a); }
    int size() const { return m_assets.size(); }

private:
    QList<Asset*> m_assets;
};

// Scoped lock on an asset's data lock, filled in by Asset::waitBlock.
class BMutexLocker
{
public:
    BMutexLocker() = default;
    BMutexLocker(const BMutexLocker&) = delete;
    ~BMutexLocker() { unlock(); }
    bool isEmpty() const { return m_word == 0; }
    void lock(QRecursiveMutex* m);
    void unlock();
    QRecursiveMutex* mutex() const { return reinterpret_cast<QRecursiveMutex*>(m_word & ~quintptr(1)); }

private:
    quintptr m_word = 0;
};

// Scope guard: code inside records its uses into the thread's shared record, released when the
// outermost guard closes.
class ThreadSharedAutoUser
{
public:
    ThreadSharedAutoUser();
    ~ThreadSharedAutoUser();
    // The thread's shared record; null outside a guard.
    static AutoUser* current();
    static int depth();
};
