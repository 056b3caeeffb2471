#include "NamedAllocators.h"

#include <QMutexLocker>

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
        QMutexLocker lock(&m_listLock);
        delete a;
    }
    // The destructor may have moved the cache mark onto an asset that now needs a release.
    if (!m_derefIdle.load())
        doDelayedDeref();
}

BaseAssetPtr DbidNamedAllocator::findAsset(DbID id)
{
    {
        QMutexLocker lock(&m_nameLock);
        auto it = m_byId.constFind(id);
        if (it != m_byId.constEnd())
            return BaseAssetPtr(it.value());
    }
    return BaseAssetPtr(create(id));
}

Asset* DbidNamedAllocator::registerAssetNamed(Asset* a)
{
    QMutexLocker nameLock(&m_nameLock);
    QMutexLocker listLock(&m_listLock);
    auto it = m_byId.constFind(a->dbId());
    if (it != m_byId.constEnd()) {
        delete a; // never entered: its destructor leaves the list alone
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

void UncachedDbidNamedAllocator::doDelete(Asset* a)
{
    QMutexLocker lock(&m_listLock);
    delete a;
}

BaseAssetPtr UncachedDbidNamedAllocator::findAsset(DbID id)
{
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
    auto it = m_byId.find(a->dbId());
    if (it != m_byId.end() && it.value() == a)
        m_byId.erase(it);
    for (auto& byName : m_byPath)
        for (auto pit = byName.begin(); pit != byName.end();) {
            if (pit.value() == a)
                pit = byName.erase(pit);
            else
                ++pit;
        }
    return true;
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
