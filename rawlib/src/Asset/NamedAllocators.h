#pragma once
// Allocators that also find a live asset again by its key, so that everybody asking for one
// catalogue row shares one asset. They decide deletions themselves: an asset whose last
// reference went is dropped from the key map only if no lookup took it up again meanwhile.

#include "Asset/AnonAllocator.h"
#include "Asset/Asset.h"
#include "Utilities/BString.h"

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

// The allocator of virtual containers, registered as "NContainer". Every lookup by id builds a
// fresh container read from the catalogue; it also finds the container that holds a Container row.
class NContainerAllocator : public UncachedDbidNamedAllocator
{
    Q_OBJECT
public:
    NContainerAllocator(Allocator** slot, const QString& name, int purgeLimit);

    // A new NContainerAsset initialised from the catalogue for `id`; not entered by id.
    Asset* create(DbID id) override;
    using UncachedDbidNamedAllocator::findAsset;
    // The container of the row's id column; id 0 of the catalogue when the row is missing.
    BaseAssetPtr findAsset(HID hid);
};

struct NContainerAllocatorRegistration
{
    static Allocator* createAllocator();
};

class IoAsset;

// Keyed by folder and file name as well as by catalogue id, so that an asset is found again by
// either. Names compare exactly; one asset per (folder, name) within a catalogue.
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

    // Enters an IoAsset in both indexes; when its key is taken meanwhile the new asset is
    // deleted and the registered one returned. Null for anything but an IoAsset.
    virtual Asset* registerAssetNamed(Asset* a);
    // The caller holds the name lock.
    void unregisterAssetNamed(Asset* a);

    BaseAssetPtr findAsset(DbID id);
    BaseAssetPtr findAsset(const BString& name, const DbID& folder);
    bool assetExists(const BString& name, const DbID& folder);
    void rekey(Asset* a, const BString& name, DbID folder);
    void remove(const BString& name, const DbID& folder);
    void reid(Asset* a, DbID id);

    virtual Asset* create(const BString& path, const DbID& id) = 0;

    QRecursiveMutex* nameLock() { return &m_nameLock; }

protected:
    typedef QPair<DbID, BString> NameKey;
    // The registered asset of a pair; the caller holds the name lock.
    Asset* lookup(const BString& name, const DbID& folder) const;
    Asset* registerIoAsset(IoAsset* io);

    QRecursiveMutex m_nameLock;
    QMap<DbID, Asset*> m_byId;
    QMap<quint64, QMap<QPair<DbID, BString>, Asset*>> m_byPath;
};
