#include "Asset/PathAsset.h"

#include "Asset/AssetManager.h"
#include "Catalogue/IDTable.h"
#include "Asset/MemoryManager.h"

#include <QDebug>

Allocator* PathAsset::s_allocator = nullptr;
QReadWriteLock PathAsset::s_rwlock;

namespace {
PathTable& pathTable() { return AssetManager::instance()->pathTable; }

bool isPathAsset(Asset* a) { return dynamic_cast<PathAsset*>(a) != nullptr; }
const bool s_pathKind = (BaseAssetManager::registerKindTest("path", &isPathAsset), true);
} // namespace

PathAsset::PathAsset(const BString& name, const BaseAssetPtr& parent, DbID id) : IoAsset(parent, s_allocator)
{
    setDbId(id);
    setFileName(name);
    m_item.id = id;
    m_item.nodeName = name;
    // The run reads the row again and fails when it cannot.
    (void)pathTable().getItem(m_item);
    m_pathId = m_item.parentID;
    m_parentPath = AssetPtr<PathAsset>(AssetRef(parent));
}

PathAsset::PathAsset(DbID id, const BaseAssetPtr& parent) : IoAsset(parent, s_allocator)
{
    setDbId(id);
    m_item.id = id;
}

PathAsset::~PathAsset() { m_parentPath.reset(); }

bool PathAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

TMReturnStatus PathAsset::run()
{
    AssetPtr<PathAsset> parent;
    PathTableItem row;
    {
        QMutexLocker lock(dataLock());
        parent = m_parentPath;
        row = m_item;
    }
    if (parent.isNull()) {
        if (row.id.isNull()) {
            qDebug("PathAsset::run() - no database");
            return finishRun(1);
        }
        if (!pathTable().getItem(row)) {
            qDebug("PathAsset::run() - unable to get item");
            return finishRun(1);
        }
        if (row.parentID.isValid()) {
            auto* paths = dynamic_cast<PathAllocator*>(
                MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
            if (paths)
                parent = AssetPtr<PathAsset>(AssetRef(paths->findAsset(row.parentID)));
        }
        {
            QMutexLocker lock(dataLock());
            m_item = row;
            m_pathId = row.parentID;
            setFileName(row.nodeName);
            m_parentPath = parent;
        }
        if (parent.isNull()) {
            // A root component has nothing above it to wait for.
            if (row.parentID.id == 0)
                return markValid();
            qDebug("PathAsset::run() - no parent");
            return finishRun(1);
        }
    }
    // Woken by a parent that failed to load: asking again would load it again, for ever.
    if (wakeError() != 0 && !parent->valid())
        return finishRun(1);
    AutoUser user;
    user.record(parent.get());
    TMWaitList* parentList = parent->waitRedispatch();
    if (!parent->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, parentList); // runs again when it completes
    parentList->lock()->unlock();
    return markValid();
}

TMReturnStatus PathAsset::markValid()
{
    {
        QMutexLocker lock(dataLock());
        m_valid = true;
    }
    allocator()->touchAsset(this);
    return finishRun(0);
}

AssetPtr<PathAsset> PathAsset::parentPath()
{
    QMutexLocker lock(dataLock());
    return m_parentPath;
}

BString PathAsset::getPath()
{
    AssetPtr<PathAsset> parent = parentPath();
    QString path = parent.isNull() ? QString() : QString(parent->getPath());
    if (!path.isEmpty() && path != QLatin1String("/"))
        path += QLatin1Char('/');
    path += QString(nodeName());
    return BString(path);
}

BString PathAsset::nodeName() const { return m_item.nodeName; }

void PathAsset::setNodeName(const BString& name)
{
    // The allocator finds the asset by (parent, name): its key follows the name.
    if (auto* named = dynamic_cast<PathNamedAllocator*>(allocator()))
        named->rekey(this, name, pathId());
    else
        setFileName(name);
    QMutexLocker lock(dataLock());
    m_item.nodeName = name;
}

bool PathAsset::updatePTI(DbID newParent)
{
    const DbID previous = m_item.parentID;
    if (newParent.isValid())
        m_item.parentID = newParent;
    const bool written = pathTable().updateItem(m_item);
    if (!written)
        m_item.parentID = previous;
    return written;
}

void PathAsset::setParentPath(const AssetPtr<PathAsset>& parent)
{
    const DbID parentId = parent.isNull() ? DbID(dbId().db, 0) : parent->dbId();
    // The allocator's index is keyed by (parent, name); rekey takes the asset's mutex itself.
    if (auto* named = dynamic_cast<PathNamedAllocator*>(allocator()))
        named->rekey(this, nodeName(), parentId);
    else
        setPath(parentId);
    QMutexLocker lock(dataLock());
    m_item.parentID = parentId;
    m_parentPath = parent;
}

void PathAsset::remove(const BString& name, const DbID& folder)
{
    if (auto* named = dynamic_cast<PathNamedAllocator*>(allocator()))
        named->remove(name, folder);
}

// ---------------------------------------------------------------- PathAllocator

PathAllocator::PathAllocator(Allocator** slot, unsigned int purgeLimit, unsigned int cacheSize,
                             unsigned int cacheMinimum, bool lightweight, QString name)
    : PathNamedAllocator(slot, purgeLimit, cacheSize, cacheMinimum, lightweight, std::move(name))
{
}

BaseAssetPtr PathAllocator::findAsset(const BString& path, unsigned long long db)
{
    QMutexLocker lock(&m_nameLock);
    const QString text(path);
    QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (text == QLatin1String("/"))
        parts = QStringList(QStringLiteral("/"));
    else if (text.startsWith(QLatin1Char('/')) && !parts.isEmpty())
        parts.prepend(QStringLiteral("/"));
    if (parts.isEmpty())
        return BaseAssetPtr();
    DbID parentId(db, 0);
    AssetPtr<PathAsset> parent;
    for (const QString& part : parts) {
        AssetPtr<PathAsset> found(AssetRef(findAsset(BString(part), parentId, parent, lock)));
        if (found.isNull())
            return BaseAssetPtr();
        parentId = found->dbId();
        parent = found;
    }
    return parent;
}

BaseAssetPtr PathAllocator::findAsset(DbID id)
{
    {
        QMutexLocker lock(&m_nameLock);
        auto it = m_byId.constFind(id);
        if (it != m_byId.constEnd())
            return BaseAssetPtr(it.value());
    }
    // The catalogue is read without the name lock, as `create` does: a folder import holds the
    // catalogue's connection while it asks for folders by name, so the other order deadlocks.
    if (!id.isValid() || AssetManager::instance()->idTable.getIDType(id) != IDTable::Path) {
        qDebug() << "PathAllocator::findAsset() - id is not a path id " << id;
        return BaseAssetPtr();
    }
    PathTableItem row;
    row.id = id;
    if (!pathTable().getItem(row))
        return BaseAssetPtr();
    AssetPtr<PathAsset> parent;
    if (row.parentID.isValid()) {
        parent = AssetPtr<PathAsset>(AssetRef(findAsset(row.parentID)));
        if (parent.isNull())
            return BaseAssetPtr();
    }
    // Made meanwhile by another thread: the lookup by name and parent finds it.
    QMutexLocker lock(&m_nameLock);
    return findAsset(row.nodeName, row.parentID, parent, lock);
}

BaseAssetPtr PathAllocator::findAsset(const BString& name, const DbID& parentId, AssetPtr<PathAsset> parent,
                                      QMutexLocker& lock)
{
    if (Asset* found = lookup(name, parentId))
        return BaseAssetPtr(found);
    return BaseAssetPtr(create(name, parentId, parent, lock));
}

Asset* PathAllocator::create(const BString& name, const DbID& parentId, AssetPtr<PathAsset> parent,
                             QMutexLocker& lock)
{
    PathTableItem row;
    row.parentID = parentId;
    row.nodeName = name;
    bool found = false;
    // The name lock is let go while the catalogue works; the row lock keeps the lookup and the
    // insert of one component together, so the catalogue gets one live row per component.
    lock.unlock();
    try {
        QMutexLocker rows(&m_rowLock);
        found = pathTable().getItemByPath(row, name, parentId.db) || pathTable().addItem(row, parentId.db);
    } catch (...) {
        found = false;
    }
    // The asset reads its row too: made before the name lock is taken again. A twin made meanwhile
    // by another thread is kept and this one dropped when it is registered.
    PathAsset* made = found ? new PathAsset(name, parent, row.id) : nullptr;
    lock.relock();
    if (!found) {
        qCritical("Could not create the path.");
        return nullptr;
    }
    return registerAssetNamed(made);
}

Asset* PathAllocator::registerAssetNamed(Asset* a)
{
    auto* path = dynamic_cast<PathAsset*>(a);
    return path ? registerIoAsset(path) : nullptr;
}

Allocator* PathAllocatorRegistration::createAllocator()
{
    return new PathAllocator(&PathAsset::s_allocator, 2147483647u, 2147483647u, 2147483647u, false,
                             QStringLiteral("Path"));
}

static AllocatorRegistration s_pathAllocatorRegistration(&PathAllocatorRegistration::createAllocator);
