#pragma once
// One folder component of a catalogue (a Paths row) as a shared asset; its full path is the
// chain of its ancestors' names. The "Path" allocator finds them by whole path or by id.

#include "Asset/IoAsset.h"
#include "Asset/NamedAllocators.h"
#include "Catalogue/PathTable.h"

#include <QMutexLocker>
#include <QReadWriteLock>

class PathAsset : public IoAsset
{
public:
    PathAsset(const BString& name, const BaseAssetPtr& parent, DbID id);
    PathAsset(DbID id, const BaseAssetPtr& parent);
    ~PathAsset() override;

    TMReturnStatus run() override;
    bool valid() override;

    // Callers that may race with a folder rename or move hold s_rwlock for reading.
    BString getPath();
    BString nodeName() const;
    BString getLastNameInPath() const { return nodeName(); }
    // This and setParentPath change the asset in memory and in the allocator's index by
    // (parent, name), so they are for the allocator's own assets; the Paths row is written by
    // updatePTI.
    void setNodeName(const BString& name);
    const PathTableItem& item() const { return m_item; }
    AssetPtr<PathAsset> parentPath();
    // Writes name and parent; a null id keeps the parent. A failed write keeps the old parent.
    bool updatePTI(DbID newParent);
    // Places the asset below `parent`.
    void setParentPath(const AssetPtr<PathAsset>& parent);
    using Asset::remove;
    void remove(const BString& name, const DbID& folder);

    static Allocator* s_allocator;
    static QReadWriteLock s_rwlock;

private:
    TMReturnStatus markValid();

    bool m_valid = false;
    PathTableItem m_item;
    AssetPtr<PathAsset> m_parentPath;
};

class PathAllocator : public PathNamedAllocator
{
    Q_OBJECT
public:
    PathAllocator(Allocator** slot, unsigned int purgeLimit, unsigned int cacheSize, unsigned int cacheMinimum,
                  bool lightweight, QString name);

    using PathNamedAllocator::findAsset;
    // A whole stored path in catalogue db, with the rows it lacks added; null when empty or failed.
    BaseAssetPtr findAsset(const BString& path, unsigned long long db);
    // A path id with its ancestors; null for ids of other types.
    BaseAssetPtr findAsset(DbID id);
    BaseAssetPtr findAsset(const BString& name, const DbID& parentId, AssetPtr<PathAsset> parent,
                           QMutexLocker& lock);

    Asset* create(const BString& name, const DbID& parentId, AssetPtr<PathAsset> parent,
                  QMutexLocker& lock);
    Asset* create(const BString&, const DbID&) override { return nullptr; }
    Asset* registerAssetNamed(Asset* a) override;

private:
    // Row lookup and insert of one component run under this lock, so that two threads asking
    // for a new component add one row between them.
    QMutex m_rowLock;
};

struct PathAllocatorRegistration
{
    static Allocator* createAllocator();
};
