#pragma once
// Allocators that also find a live asset again by its key, so that everybody asking for one
// catalogue row shares one asset. They decide deletions themselves: an asset whose last
// reference went is dropped from the key map only if no lookup took it up again meanwhile.

#include "AnonAllocator.h"
#include "Asset.h"
#include "BString.h"

#include <QMap>
#include <QPair>
#include <QRecursiveMutex>

class DbidNamedAllocator : public CachingAllocator
{
    Q_OBJECT
public:
    DbidNamedAllocator(Allocator** slot, unsigned int purgeLimit, unsigned int cacheSize, unsigned int cacheMinimum,
                       bool lightweight, QString name);

    void registerAsset(Asset*) override {}
    void unregisterAsset(Asset* a) override;
    bool easyDelete() override { return false; }
    bool preDelete(Asset* a) override;
    void doDelete(Asset* a) override;

    virtual BaseAssetPtr findAsset(DbID id);
    virtual Asset* create(DbID id) = 0;
    virtual Asset* registerAssetNamed(Asset* a);

    int namedCount();

protected:
    QRecursiveMutex m_nameLock;
    QMap<DbID, Asset*> m_byId;
};

class UncachedDbidNamedAllocator : public AnonAllocator
{
    Q_OBJECT
public:
    UncachedDbidNamedAllocator(Allocator** slot, int purgeLimit, bool lightweight, QString name);

    void registerAsset(Asset*) override {}
    void unregisterAsset(Asset* a) override;
    bool easyDelete() override { return false; }
    bool preDelete(Asset* a) override;
    void doDelete(Asset* a) override;

    virtual Asset* create(DbID id) = 0;
    virtual Asset* registerAssetNamed(Asset* a);
    BaseAssetPtr findAsset(DbID id);

    int namedCount();

protected:
    QRecursiveMutex m_nameLock;
    QMap<DbID, Asset*> m_byId;
};

// Keyed by folder and file name as well as by catalogue id; its lookups belong to the folder
// code, which fills the maps through its own registration.
class PathNamedAllocator : public CachingAllocator
{
    Q_OBJECT
public:
    PathNamedAllocator(Allocator** slot, unsigned int purgeLimit, unsigned int cacheSize, unsigned int cacheMinimum,
                       bool lightweight, QString name);

    void registerAsset(Asset*) override {}
    void unregisterAsset(Asset* a) override;
    bool easyDelete() override { return false; }
    bool preDelete(Asset* a) override;
    void doDelete(Asset* a) override;

    virtual Asset* create(const BString& path, const DbID& id) = 0;

protected:
    QRecursiveMutex m_nameLock;
    QMap<DbID, Asset*> m_byId;
    QMap<quint64, QMap<QPair<DbID, BString>, Asset*>> m_byPath;
};
