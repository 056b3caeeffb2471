/*
 * Keeps key-to-asset maps beside the allocators' linked lists, so that a lookup hands out the live
 * asset of a key and tries to build one only when none is registered. Registration enters an asset
 * in map and list together, taking the name lock first and the list lock second; code that needs
 * both must keep that order. Deletion runs in two steps: preDelete drops the map entries under the
 * name lock if the count is still zero, then doDelete deletes the asset, whose destructor leaves
 * the list through unregisterAsset.
 */
#include "Asset/NamedAllocators.h"

#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Catalogue/IDTable.h"
#include "Asset/IoAsset.h"
#include "Catalogue/MasterFileTable.h"

#include <QDebug>

#include <QMutexLocker>
#include <utility>

namespace {
// A pointer that takes over a count taken for it, under the name lock, with addCacheReference:
// a lookup must not take over the construction reference of an asset whose creator has just
// registered it and has not made its own pointer yet, or the creator would be left holding an
// asset that the lookup's release deletes.
struct CountedFor : BaseAssetPtr
{
    explicit CountedFor(Asset* a) { adopt(a); }
};

// The caller must hold the name lock from finding the asset in the map until this returns.
// preDelete takes the same lock, so it cannot drop the asset between the find and the new count.
BaseAssetPtr holdRegistered(Asset* a)
{
    a->addCacheReference();
    return BaseAssetPtr(CountedFor(a));
}

// The registered asset a registration of this thread lost to; it comes back without a count.
thread_local Asset* t_lostTo = nullptr;
} // namespace

// ---------------------------------------------------------------- DbidNamedAllocator

DbidNamedAllocator::DbidNamedAllocator(Allocator** slot, unsigned int purgeLimit, unsigned int cacheSize,
                                       unsigned int cacheMinimum, bool lightweight, QString name)
    : CachingAllocator(slot, purgeLimit, cacheSize, cacheMinimum, lightweight, std::move(name))
{
}

void DbidNamedAllocator::unregisterAsset(Asset* a)
{
    // The caller (doDelete) holds the list lock. An asset never entered leaves the books alone.
    if (!inList(a))
        return;
    removeLink(a);
    testPurgeDown(a);
    testCacheDown(a);
}

// Settles the race between the last release and a new lookup. If a lookup raised the count from 0
// to 1 before this took the name lock, the answer is false and the asset lives on; otherwise the
// entry goes and later lookups miss. The entry is erased only if it points to this very asset, so
// another one registered under the same id stays findable.
bool DbidNamedAllocator::preDelete(Asset* a)
{
    QMutexLocker lock(&m_nameLock);
    if (a->refs() != 0)
        return false;
    auto it = m_byId.find(a->dbId());
    if (it != m_byId.end() && it.value() == a)
        m_byId.erase(it);
    return true;
}

void DbidNamedAllocator::doDelete(Asset* a)
{
    {
        // The list lock covers just the delete, because unregisterAsset, reached from the
        // destructor, edits the list without locking. It is let go before doDelayedDeref, since a
        // release made there may lead to preDelete, which wants the name lock, and the order is
        // name before list.
        QMutexLocker lock(&m_listLock);
        delete a;
    }
    // The destructor may have moved the cache mark onto an asset that now needs a release.
    if (!m_derefIdle.load())
        doDelayedDeref();
}

// The name lock is not held while create runs, so two threads may build the same id at once.
// registerAssetNamed settles it: the first one in stays, the second is deleted and its thread gets
// the winner. The loop repeats only if that winner has left the map by the time it is to be
// counted.
BaseAssetPtr DbidNamedAllocator::findAsset(DbID id)
{
    for (;;) {
        {
            QMutexLocker lock(&m_nameLock);
            auto it = m_byId.constFind(id);
            if (it != m_byId.constEnd())
                return holdRegistered(it.value());
        }
        // Cleared first, because a registration made on this thread outside findAsset may have
        // left a pointer here, which could match a newly made asset at the same address.
        t_lostTo = nullptr;
        Asset* made = create(id);
        if (!made || made != std::exchange(t_lostTo, nullptr))
            return BaseAssetPtr(made);
        // Another lookup registered the key first. Its asset is counted here only while it is
        // still registered: its last holder may have let it go since, and then it is looked up anew.
        QMutexLocker lock(&m_nameLock);
        auto it = m_byId.constFind(id);
        if (it != m_byId.constEnd() && it.value() == made)
            return holdRegistered(made);
    }
}

// Returns the asset that holds the id afterwards, which need not be the argument: on a duplicate
// the argument is deleted, so callers must go on with the result. t_lostTo tells findAsset on the
// same thread that the result is someone else's asset.
Asset* DbidNamedAllocator::registerAssetNamed(Asset* a)
{
    QMutexLocker nameLock(&m_nameLock);
    QMutexLocker listLock(&m_listLock);
    auto it = m_byId.constFind(a->dbId());
    if (it != m_byId.constEnd()) {
        delete a; // never entered: its destructor leaves the list alone
        t_lostTo = it.value();
        return it.value();
    }
    m_byId.insert(a->dbId(), a);
    pushLinkTail(a);
    newItemPurgeTail();
    newItemCacheTail();
    return a;
}

int DbidNamedAllocator::namedCount()
{
    QMutexLocker lock(&m_nameLock);
    return m_byId.size();
}

// ---------------------------------------------------------------- UncachedDbidNamedAllocator

UncachedDbidNamedAllocator::UncachedDbidNamedAllocator(Allocator** slot, int purgeLimit, bool lightweight,
                                                       QString name)
    : AnonAllocator(slot, unsigned(purgeLimit), lightweight, std::move(name))
{
}

void UncachedDbidNamedAllocator::unregisterAsset(Asset* a)
{
    if (!inList(a))
        return;
    removeLink(a);
    testPurgeDown(a);
}

bool UncachedDbidNamedAllocator::preDelete(Asset* a)
{
    QMutexLocker lock(&m_nameLock);
    if (a->refs() != 0)
        return false;
    auto it = m_byId.find(a->dbId());
    if (it != m_byId.end() && it.value() == a)
        m_byId.erase(it);
    return true;
}

// No delayed release follows here, as this allocator keeps no cache mark for a destructor to move.
void UncachedDbidNamedAllocator::doDelete(Asset* a)
{
    QMutexLocker lock(&m_listLock);
    delete a;
}

BaseAssetPtr UncachedDbidNamedAllocator::findAsset(DbID id)
{
    // Held across create, so a second thread asking for the same id waits and then finds what the
    // first one registered. The lock has to be recursive, because registerAssetNamed takes it
    // again when create registers on this thread.
    QMutexLocker lock(&m_nameLock);
    auto it = m_byId.constFind(id);
    if (it != m_byId.constEnd())
        return BaseAssetPtr(it.value());
    return BaseAssetPtr(create(id));
}

Asset* UncachedDbidNamedAllocator::registerAssetNamed(Asset* a)
{
    QMutexLocker nameLock(&m_nameLock);
    QMutexLocker listLock(&m_listLock);
    auto it = m_byId.constFind(a->dbId());
    if (it != m_byId.constEnd()) {
        delete a;
        return it.value();
    }
    m_byId.insert(a->dbId(), a);
    pushLinkTail(a);
    return a;
}

int UncachedDbidNamedAllocator::namedCount()
{
    QMutexLocker lock(&m_nameLock);
    return m_byId.size();
}

// ---------------------------------------------------------------- NContainerAllocator

NContainerAllocator::NContainerAllocator(Allocator** slot, const QString& name, int purgeLimit)
    : UncachedDbidNamedAllocator(slot, purgeLimit, false, name)
{
}

// Translates a row's hid into the container id and continues with the lookup by id. A row with id
// 42 in catalogue 1 gives DbID(1, 42). The id also stays 0 when the catalogue number is 0, there
// is no manager or connection, or the query fails.
BaseAssetPtr NContainerAllocator::findAsset(HID hid)
{
    quint64 id = 0;
    DbManager* catalogues = hid.db ? DbManager::instance() : nullptr;
    if (catalogues && catalogues->connection(hid.db)) {
        BSqlQuery query(hid.db, false);
        if (AssetDB::run(query, QStringLiteral("select id from Container where hid = ?"), {AssetDB::key(hid.hid)}) &&
            query.next())
            id = query.value(0).toULongLong();
    }
    return UncachedDbidNamedAllocator::findAsset(DbID(hid.db, id));
}

// ---------------------------------------------------------------- PathNamedAllocator

PathNamedAllocator::PathNamedAllocator(Allocator** slot, unsigned int purgeLimit, unsigned int cacheSize,
                                       unsigned int cacheMinimum, bool lightweight, QString name)
    : CachingAllocator(slot, purgeLimit, cacheSize, cacheMinimum, lightweight, std::move(name))
{
}

void PathNamedAllocator::unregisterAsset(Asset* a)
{
    if (!inList(a))
        return;
    removeLink(a);
    testPurgeDown(a);
    testCacheDown(a);
}

bool PathNamedAllocator::preDelete(Asset* a)
{
    QMutexLocker lock(&m_nameLock);
    if (a->refs() != 0)
        return false;
    unregisterAssetNamed(a);
    return true;
}

// Drops the asset from both indexes, each time only if the entry is its own. The name entry is
// found through the asset's current folder and file name, so these must not change without rekey.
// An asset whose name entry was already taken out by remove gives a count of 0 and the message
// below.
void PathNamedAllocator::unregisterAssetNamed(Asset* a)
{
    const DbID id = a->dbId();
    if (id.isValid()) {
        auto it = m_byId.find(id);
        if (it != m_byId.end() && it.value() == a)
            m_byId.erase(it);
    }
    int removed = 0;
    if (auto* io = dynamic_cast<IoAsset*>(a)) {
        auto byName = m_byPath.find(id.db);
        if (byName != m_byPath.end()) {
            auto pit = byName->find(NameKey(io->pathId(), io->fileName()));
            if (pit != byName->end() && pit.value() == a) {
                byName->erase(pit);
                ++removed;
            }
        }
    }
    if (removed != 1)
        qDebug("**DANGER: Pathname allocated remove by path killed %d", removed);
}

void PathNamedAllocator::doDelete(Asset* a)
{
    {
        QMutexLocker lock(&m_listLock);
        delete a;
    }
    if (!m_derefIdle.load())
        doDelayedDeref();
}

Asset* PathNamedAllocator::lookup(const BString& name, const DbID& folder) const
{
    // The outer key is the folder's catalogue number, while registration files an asset under the
    // catalogue of its own id. The two have to agree for an asset to be found.
    auto byName = m_byPath.constFind(folder.db);
    if (byName == m_byPath.constEnd())
        return nullptr;
    return byName->value(NameKey(folder, name), nullptr);
}

Asset* PathNamedAllocator::registerAssetNamed(Asset* a)
{
    auto* io = dynamic_cast<IoAsset*>(a);
    return io ? registerIoAsset(io) : nullptr;
}

// The folder and name pair alone decides whether the asset is a duplicate. An asset without a
// valid id is entered by name only, and reid can add the id later.
Asset* PathNamedAllocator::registerIoAsset(IoAsset* io)
{
    QMutexLocker nameLock(&m_nameLock);
    QMutexLocker listLock(&m_listLock);
    const DbID id = io->dbId();
    const NameKey key(io->pathId(), io->fileName());
    auto& byName = m_byPath[id.db];
    auto it = byName.constFind(key);
    if (it != byName.constEnd()) {
        delete io; // never entered: its destructor leaves the list alone
        return it.value();
    }
    if (id.isValid())
        m_byId.insert(id, io);
    byName.insert(key, io);
    pushLinkTail(io);
    newItemPurgeTail();
    newItemCacheTail();
    return io;
}

// An id that is not in the index is turned into file name and folder through the catalogue tables,
// for master files only. The name lock is free during those reads; the lookup by name takes it
// again and searches once more, so an asset registered meanwhile is found and not built twice.
BaseAssetPtr PathNamedAllocator::findAsset(DbID id)
{
    {
        QMutexLocker lock(&m_nameLock);
        auto it = m_byId.constFind(id);
        if (it != m_byId.constEnd())
            return BaseAssetPtr(it.value());
    }
    BString name;
    DbID folder;
    if (id.isValid() && AssetManager::instance()->idTable.getIDType(id) == IDTable::MasterFile) {
        const MasterFileTableItem row = AssetManager::instance()->masterFileTable.getItem(id);
        name = row.filename;
        folder = row.path.id;
    }
    if (!name.isEmpty() && folder.isValid())
        return findAsset(name, folder);
    qDebug() << "PathNamedAllocator::findAsset() failed for " << id;
    return BaseAssetPtr();
}

// Search and create share one hold of the recursive name lock, so two threads cannot both build
// the asset of one pair.
BaseAssetPtr PathNamedAllocator::findAsset(const BString& name, const DbID& folder)
{
    QMutexLocker lock(&m_nameLock);
    if (Asset* found = lookup(name, folder))
        return BaseAssetPtr(found);
    return BaseAssetPtr(create(name, folder));
}

bool PathNamedAllocator::assetExists(const BString& name, const DbID& folder)
{
    QMutexLocker lock(&m_nameLock);
    return lookup(name, folder) != nullptr;
}

void PathNamedAllocator::rekey(Asset* a, const BString& name, DbID folder)
{
    auto* io = dynamic_cast<IoAsset*>(a);
    if (!io)
        return;
    QMutexLocker lock(&m_nameLock);
    auto& byName = m_byPath[a->dbId().db];
    auto it = byName.find(NameKey(io->pathId(), io->fileName()));
    // The old entry must go before the setters run, because it is found through the old folder and
    // name. An entry already standing under the new pair is replaced by the insert; the id index
    // is not touched.
    if (it != byName.end() && it.value() == a)
        byName.erase(it);
    io->setFileName(name);
    io->setPath(folder);
    byName.insert(NameKey(folder, name), a);
}

// Takes out the name entry only: the asset stays alive, in the list and findable by id.
void PathNamedAllocator::remove(const BString& name, const DbID& folder)
{
    QMutexLocker lock(&m_nameLock);
    auto byName = m_byPath.find(folder.db);
    if (byName != m_byPath.end())
        byName->remove(NameKey(folder, name));
}

// Moves the asset to a new id. The old entry is erased while dbId() still gives the old key; with
// an invalid new id the asset can be found by name only.
void PathNamedAllocator::reid(Asset* a, DbID id)
{
    QMutexLocker lock(&m_nameLock);
    auto it = m_byId.find(a->dbId());
    if (it != m_byId.end() && it.value() == a)
        m_byId.erase(it);
    a->setDbId(id);
    if (id.isValid())
        m_byId.insert(id, a);
}
