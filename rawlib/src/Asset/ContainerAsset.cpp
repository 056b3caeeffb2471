/*
 * Loads or creates one container and keeps its database row, children, folder path and parent in
 * memory. A container is known by its ID, or by name and folder, in which case run() looks the row
 * up and may add it. run() goes through numbered stages kept in the object, so that a run woken
 * after blocking resumes where it left off. The child methods work on the row in memory, the
 * tables or both under the data lock, and send their notices after releasing it.
 */
#include "Asset/ContainerAsset.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetManager.h"
#include "Asset/AssetRequestor.h"
#include "Asset/MemoryManager.h"

#include <QDebug>

namespace {

bool isContainerAsset(Asset* a) { return dynamic_cast<ContainerAsset*>(a) != nullptr; }
// Registers the test while static objects are initialised; the comma expression merely gives the
// constant a value.
const bool s_containerKind = (BaseAssetManager::registerKindTest("container", &isContainerAsset), true);

ContainerTable& containers() { return AssetManager::instance()->containerTable; }
ContainerInfoTable& infos() { return AssetManager::instance()->containerInfoTable; }

// The general allocator, which exists once the memory manager has been built.
Allocator* generalAllocator()
{
    // Called for its side effect: s_allocator is read only after the memory manager has been
    // built.
    MemoryManager::instance();
    return Asset::s_allocator;
}

} // namespace

// Only the ID is set here; run() fetches the rest of the row from the tables.
ContainerAsset::ContainerAsset(DbID id, AssetPtr<ContainerAsset> parentAsset)
    : IoAsset(BaseAssetPtr(), generalAllocator()), parent(std::move(parentAsset))
{
    item.id = id;
}

ContainerAsset::ContainerAsset(const BString& name, AssetPtr<ContainerAsset> parentAsset, const DbID& folder)
    : IoAsset(parentAsset, generalAllocator()), parent(parentAsset)
{
    // The ID part stays 0 until run() has found or added the row. item.id is not set either, which
    // sends run() to the search by folder.
    setDbId(DbID(folder.db, 0));
    setFileName(name);
    m_pathId = folder;
    item.pathID = folder;
}

ContainerAsset::~ContainerAsset() { parent.reset(); }

bool ContainerAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

// Returns null if the other asset is valid, and otherwise its wait list, still locked, for the
// caller to return with Blocked. run() releases its own data lock before each call, so the lock is
// not held while another asset is being waited for.
TMWaitList* ContainerAsset::waitOn(Asset* other, AutoUser& user)
{
    user.record(other);
    TMWaitList* list = other->waitRedispatch();
    if (!other->valid())
        return list;
    list->lock()->unlock();
    return nullptr;
}

TMReturnStatus ContainerAsset::run()
{
    AutoUser user;
    QMutexLocker lock(dataLock());
    // Finds or creates the row. The stage advances only at the end of this block, so a run that
    // blocks on the parent repeats the folder search when woken and picks up a row added in the
    // meantime.
    if (stage == 0) {
        if (item.id.isValid()) {
            if (!infos().getItem(item)) {
                qDebug("ContainerAsset::run() - unable to get info table item");
                lock.unlock();
                return finishRun(1);
            }
            setDbId(item.id);
            if (!containers().getItem(item)) {
                qDebug("ContainerAsset::run() - unable to get item and move to has CA");
                lock.unlock();
                return finishRun(1);
            }
        } else {
            if (m_fileName.isEmpty() && item.pathID.isNull()) {
                qDebug("ContainerAsset::run() - bad fileName/Path");
                lock.unlock();
                return finishRun(1);
            }
            const quint64 db = item.pathID.isValid() ? item.pathID.db : dbId().db;
            bool found = false;
            if (item.pathID.isValid()) {
                ContainerItem row;
                row.pathID = item.pathID;
                if (infos().getForLibPath(row, db)) {
                    found = true;
                    // Assigning the row replaces the whole item, so children already held in
                    // memory are carried over first.
                    row.childMap = item.childMap;
                    item = row;
                    setDbId(item.id);
                    if (!containers().getItem(item)) {
                        qDebug("ContainerAsset::run() - couldn't fetch item");
                        lock.unlock();
                        return finishRun(1);
                    }
                }
            }
            if (!found) {
                if (!createIfMissing) {
                    // Code 2 tells a container that does not exist and may not be created from the
                    // failures, which give 1.
                    lock.unlock();
                    return finishRun(2);
                }
                if (!parent.isNull()) {
                    // This copy keeps the parent alive while the lock is released.
                    AssetPtr<ContainerAsset> p = parent;
                    lock.unlock();
                    // Woken by a parent whose run failed (a folder not found and not to be made):
                    // waiting again would run it again, and this again, for ever.
                    if (wakeError() != 0 && !p->valid()) {
                        qDebug("ContainerAsset::run() - the parent could not be had");
                        return finishRun(1);
                    }
                    if (TMWaitList* list = waitOn(p.get(), user))
                        return TMReturnStatus(TMReturnStatus::Blocked, list);
                    lock.relock();
                    // The locks are taken child first, then parent; code that needs both has to
                    // keep this order.
                    QMutexLocker parentLock(parent->dataLock());
                    // The parent's ID is known only once the parent is valid, and it has to be in
                    // the item before the row is added.
                    item.parentID = parent->item.id;
                }
                // This has to come before the child entry is built, because the entry refers to
                // the new row's item.id.
                if (!infos().addItem(item, IDTable::Container, db)) {
                    qDebug("ContainerAsset::run() - couldn't add item");
                    lock.unlock();
                    return finishRun(1);
                }
                ContainerChildItem child;
                child.childID = item.id;
                child.type = IDTable::Container;
                if (!parent.isNull()) {
                    child.id = parent->dbId();
                    QList<ContainerChildItem> one{child};
                    bool written;
                    {
                        // The parent's row is changed under the parent's lock, and the lock is
                        // released before the notice goes out.
                        QMutexLocker parentLock(parent->dataLock());
                        written = containers().addItem(parent->item, one, false);
                    }
                    if (written) {
                        // Reads the entry back from the list, as addItem() may have completed it;
                        // its hid is stored in the item below.
                        child = one.first();
                        parent->sendChildrenAdded(one);
                    }
                }
                item.hid = child.hid;
                setDbId(item.id);
                // Despite its name, the flag outlives a blocked run and is cleared at the end of a
                // successful one, so stage 2 still sees it after a wake-up.
                m_createdThisRun = true;
            }
        }
        stage = 1;
    }
    if (stage == 1) {
        if (m_pathAsset.isNull() && item.pathID.isValid() && item.pathID.id != 1) {
            // The path asset is looked up once and kept in m_pathAsset; a run woken from the wait
            // below finds it there and skips the lookup.
            if (auto* paths = dynamic_cast<PathAllocator*>(
                    MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path"))))
                m_pathAsset = AssetPtr<PathAsset>(AssetRef(paths->findAsset(item.pathID)));
        }
        if (!m_pathAsset.isNull()) {
            AssetPtr<PathAsset> path = m_pathAsset;
            lock.unlock();
            if (TMWaitList* list = waitOn(path.get(), user))
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            lock.relock();
        }
        stage = 2;
    }
    if (stage == 2) {
        if (item.parentID.isValid()) {
            if (parent.isNull()) {
                const DbID parentId = item.parentID;
                // The manager is called without the data lock, and the parent is stored after the
                // lock is taken again.
                lock.unlock();
                AssetPtr<ContainerAsset> found(manager()->getAsset(parentId, nullptr, false));
                lock.relock();
                parent = found;
                if (parent.isNull()) {
                    qDebug("ContainerAsset::run() - no parent");
                    lock.unlock();
                    return finishRun(1);
                }
            }
            // Only a newly created container waits for its parent here. One loaded from an
            // existing row just keeps a pointer to the parent, which may not be valid yet.
            if (m_createdThisRun) {
                AssetPtr<ContainerAsset> p = parent;
                lock.unlock();
                if (TMWaitList* list = waitOn(p.get(), user))
                    return TMReturnStatus(TMReturnStatus::Blocked, list);
                lock.relock();
            }
        }
        stage = 3;
        lock.unlock();
        // Registration comes before m_valid is set, so a container that reports valid has already
        // been entered in the ID list. The lock is released for the call into the manager.
        manager()->addToIDList(this);
        lock.relock();
        m_valid = true;
    }
    m_createdThisRun = false;
    lock.unlock();
    allocator()->touchAsset(this);
    return finishRun(0);
}

// Works from the tables alone and needs no loaded container. A row without a folder of its own
// uses its parent's, one level up and no further; the result is empty if a row is missing.
BString ContainerAsset::pathFromID(DbID id)
{
    ContainerItem row;
    row.id = id;
    if (!infos().getItem(row)) {
        qDebug("ContainerAsset: could not get container by ID");
        return BString();
    }
    if (row.pathID.isNull()) {
        ContainerItem up;
        up.id = row.parentID;
        if (!infos().getItem(up)) {
            qDebug("Could not get parent container by ID");
            return BString();
        }
        row = up;
    }
    PathTableItem path;
    path.id = row.pathID;
    if (!AssetManager::instance()->pathTable.getItem(path)) {
        qDebug("ContainerAsset could not get path by ID");
        return BString();
    }
    return AssetManager::instance()->pathTable.getNameRecursive(row.pathID);
}

// Takes a reference to the path asset under the data lock and reads the path under the path lock,
// so the two are not held together. The result is empty until stage 1 of run() has found a path
// asset.
BString ContainerAsset::pathName()
{
    AssetPtr<PathAsset> path;
    {
        QMutexLocker lock(dataLock());
        path = m_pathAsset;
    }
    if (path.isNull())
        return BString();
    QReadLocker read(&PathAsset::s_rwlock);
    return path->getPath();
}

BString ContainerAsset::getLastNameInPath()
{
    QMutexLocker lock(dataLock());
    return m_pathAsset.isNull() ? BString() : m_pathAsset->nodeName();
}

// With inMemory the loaded item changes and is also stored if write is set. With write alone the
// row is stored and the loaded item keeps its old state; with neither nothing happens and the
// result is false.
bool ContainerAsset::setOpen(bool open, bool inMemory, bool write)
{
    QMutexLocker lock(dataLock());
    if (inMemory) {
        item.open = open;
        return write ? item.updateOpen() : true;
    }
    if (!write)
        return false;
    // A temporary row with just the ID and the flag carries the new state to the table.
    ContainerItem row;
    row.id = item.id;
    row.open = open;
    return row.updateOpen();
}

// Stores the children in the container table. An empty list writes nothing but counts as written,
// so the notice is still sent if asked for.
bool ContainerAsset::addChildren(QList<ContainerChildItem>& children, bool inTransaction, bool notify)
{
    bool written = true;
    {
        QMutexLocker lock(dataLock());
        if (!children.isEmpty())
            written = containers().addItem(item, children, inTransaction);
    }
    if (written && notify)
        sendChildrenAdded(children);
    return written;
}

// Changes the children in memory only; no table is written.
bool ContainerAsset::addChildrenRefs(QList<ContainerChildItem>& children, bool notify)
{
    {
        QMutexLocker lock(dataLock());
        for (const ContainerChildItem& child : qAsConst(children))
            item.addChild(child);
    }
    if (notify)
        sendChildrenAdded(children);
    return true;
}

// The counterpart of addChildrenRefs(): the rows stay in the table, and the unnamed flag has no
// effect.
bool ContainerAsset::removeChildrenRefs(QList<ContainerChildItem>& children, bool, bool notify)
{
    {
        QMutexLocker lock(dataLock());
        for (const ContainerChildItem& child : qAsConst(children))
            item.removeChild(child);
    }
    if (notify)
        sendChildrenRemoved(children);
    return true;
}

bool ContainerAsset::removeAllChildren(bool)
{
    QMutexLocker lock(dataLock());
    bool all = true;
    for (const HID& hid : item.children())
        all = containers().removeHID(hid) && all;
    item.clearChildren();
    return all;
}

// The hid in the argument is the search key. On a match the whole argument is overwritten,
// otherwise it is left as it was.
bool ContainerAsset::getChildByHid(ContainerChildItem& child)
{
    QMutexLocker lock(dataLock());
    auto it = item.childMap.constFind(child.hid);
    if (it == item.childMap.constEnd())
        return false;
    child = it.value();
    return true;
}

bool ContainerAsset::updateChild(ContainerChildItem& child)
{
    QMutexLocker lock(dataLock());
    // Memory follows the row only.
    if (!containers().updateChildItem(child))
        return false;
    item.addChild(child);
    return true;
}

// Without a chosen top item the first child stands in for it. An empty container gives a default
// item, and so does a chosen ID that matches none of the children, with no fallback to the first.
ContainerChildItem ContainerAsset::getTopItem()
{
    QMutexLocker lock(dataLock());
    const QList<HID>& hids = item.children();
    if (hids.isEmpty())
        return ContainerChildItem();
    if (item.topItemID.isNull())
        return item.childMap.value(hids.first());
    for (const HID& hid : hids) {
        const ContainerChildItem& child = item.childMap[hid];
        if (child.childID == item.topItemID)
            return child;
    }
    return ContainerChildItem();
}
