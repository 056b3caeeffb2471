/*
 * Turns catalogue rows into linked tree nodes, edits the versions attached to them and posts the
 * notices about such changes. A run copies the node's fields, reads or inserts its row, stores the
 * result as loaded and lets link() hook it to its parent; a run that had to wait for the parent
 * starts again and resumes from the stored load state. The methods work on copies taken under the
 * data lock and release it before they call a table or post a notice. Versions and children are
 * changed first and announced afterwards, in one notice per call.
 */
#include "MetaBrowser/MetaDataAsset.h"

#include "Asset/AssetManager.h"
#include "Asset/AssetRequestor.h"
#include "Commands/BUndoData.h"
#include "Asset/MemoryManager.h"
#include "Catalogue/MetaDataTable.h"

#include <QDebug>

namespace {
MetaDataTable& metaTable() { return AssetManager::instance()->metaDataTable; }
BrowseTable& browseTable() { return AssetManager::instance()->browseTable; }

bool isMetaDataAsset(Asset* a) { return dynamic_cast<MetaDataAsset*>(a) != nullptr; }

// Only the catalogue index of `id` is used; the node itself is found by `path` when it runs.
Asset* makeMetaDataAsset(const BString& path, const DbID& id)
{
    MemoryManager::instance(); // publishes the allocator of anonymous assets
    return new MetaDataAsset(path, BaseAssetPtr(), id);
}

// The initializer runs once, when the program's static objects are set up, and enters the kind
// test and the factory under the same name. The constructor's cast to void merely counts as a use
// of the constant.
const bool s_registered = [] {
    BaseAssetManager::registerKindTest("metadata", &isMetaDataAsset);
    BaseAssetManager::registerNamedFactory("metadata", &makeMetaDataAsset);
    return true;
}();

ContainerChildItem versionRecord(const BrowseTableItem& item)
{
    ContainerChildItem record;
    record.childID = item.childID;
    record.hid = item.hid;
    record.id = item.id;
    record.type = 2;
    return record;
}

// The undo record's entry for `node`, made from a copy of the node's item when it has none.
void recordVersion(QMap<DbID, MetaVersionList>& entries, const MetaTableItem& node, const BrowseTableItem& item)
{
    // One entry per node id: a command that touches the same node several times keeps the node's
    // copy from the first time and appends the later versions to it.
    auto found = entries.find(node.id);
    if (found == entries.end())
        entries.insert(node.id, MetaVersionList(node, item));
    else
        found->browseItems.append(item);
}

// Blocks the running task on `parent` until it is built; null when it is built already.
TMWaitList* waitForBuild(MetaDataAsset* parent)
{
    if (parent->valid())
        return nullptr;
    // The parent can complete between the test above and this call, so it is tested again once the
    // list is held. Without the second test the task could wait for a completion that has already
    // happened.
    TMWaitList* list = parent->waitRedispatch();
    if (!parent->valid())
        return list; // this task runs again when the parent's run completes
    // The list is not handed to the scheduler in this case, so its lock has to be released here.
    list->lock()->unlock();
    return nullptr;
}
} // namespace

MetaDataAsset::MetaDataAsset(const BString& path, const BaseAssetPtr&, const DbID& id)
    : IoAsset(BaseAssetPtr(), Asset::s_allocator)
{
    (void)s_registered;
    // The row part stays 0 until run() has read or inserted the row and sets the full id.
    setDbId(DbID(id.db, 0));
    m_item.path = path;
}

MetaDataAsset::~MetaDataAsset() = default;

bool MetaDataAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

MetaTableItem MetaDataAsset::item()
{
    QMutexLocker lock(dataLock());
    return m_item;
}

AssetPtr<MetaDataAsset> MetaDataAsset::parentAsset()
{
    QMutexLocker lock(dataLock());
    return m_parent;
}

int MetaDataAsset::childCount()
{
    QMutexLocker lock(dataLock());
    return m_item.children.size();
}

int MetaDataAsset::versionCount()
{
    QMutexLocker lock(dataLock());
    return m_item.versionCount;
}

QList<MetaChildItem> MetaDataAsset::children()
{
    QMutexLocker lock(dataLock());
    return m_item.children.values();
}

// Going back to NotLoaded makes the next run look for the row again, even if an earlier one ended
// without it.
void MetaDataAsset::prepareCreate(const AssetPtr<MetaDataAsset>& parent)
{
    QMutexLocker lock(dataLock());
    m_parent = parent;
    m_create = true;
    m_loadState = NotLoaded;
}

// Stores the outcome before finishRun ends the run, so that whoever reacts to the end already sees
// the new state. The lock is released in between.
TMReturnStatus MetaDataAsset::finish(int error, int loadState, bool isValid)
{
    {
        QMutexLocker lock(dataLock());
        m_loadState = loadState;
        m_valid = isValid;
    }
    return finishRun(error);
}

TMReturnStatus MetaDataAsset::run()
{
    int state;
    MetaTableItem node;
    bool create;
    bool addToParent;
    AssetPtr<MetaDataAsset> parent;
    {
        // One lock for all copies, so that state, item and flags belong to the same moment.
        QMutexLocker lock(dataLock());
        state = m_loadState;
        node = m_item;
        create = m_create;
        addToParent = m_addToParent;
        parent = m_parent;
    }
    if (state == Done) {
        allocator()->touchAsset(this);
        return finishRun(0);
    }
    // A run that blocked in link() comes back here. The row is neither read nor inserted a second
    // time.
    if (state == Loaded)
        return link(addToParent);

    const unsigned long long db = dbId().db;
    MetaTableItem row;
    bool created = false;
    // The id is known here when a node was loaded before and prepareCreate set it back; a new node
    // has only its path.
    if (node.id.isValid()) {
        row.id = node.id;
        if (!metaTable().getItem(row, node.id.db)) {
            qDebug() << "MetaDataAsset couldn't find its data " << node.id;
            return finish(1, Done, false);
        }
    } else if (QString(node.path).isEmpty()) {
        // Unlike finish(), this leaves the load state at NotLoaded, so a later run starts from the
        // beginning.
        return finishRun(1);
    } else {
        row.path = node.path;
        if (metaTable().getItem(row, db)) {
            // Children and count unread are no answer: the node is not made from them.
            if (!metaTable().getChildren(row) || !metaTable().getPopulatedChildren(row)) {
                qDebug() << "MetaDataAsset couldn't read the children of" << QString(node.path);
                return finish(1, Done, false);
            }
        } else if (!create) {
            // The state stays NotLoaded here too: after prepareCreate the next run gets past this
            // point and inserts the row.
            return finishRun(3);
        } else {
            row = MetaTableItem();
            row.path = node.path;
            row.value = node.value;
            row.isPrivate = node.isPrivate;
            if (!parent.isNull()) {
                // The new row stores the parent's id, which exists only once the parent is built.
                // The state is still NotLoaded when this blocks, so the next run looks the path up
                // again and also finds a row that was added in the meantime.
                if (TMWaitList* list = waitForBuild(parent.get()))
                    return TMReturnStatus(TMReturnStatus::Blocked, list);
                if (parent->valid())
                    row.parent = parent->item().id;
            }
            if (!metaTable().addItem(row, db))
                return finishRun(1);
            created = true;
        }
    }
    {
        QMutexLocker lock(dataLock());
        // Children announced while the row was read stay listed.
        for (auto it = m_item.children.constBegin(); it != m_item.children.constEnd(); ++it)
            row.addChild(it.value());
        m_item = row;
        m_loadState = Loaded;
        // Remembers the insertion across a blocked link(). Example: the row is inserted, created
        // is true, link() blocks on the parent; the next run finds Loaded, reads true from this
        // field and calls link(true), so the parent still gets its new child.
        m_addToParent = created;
        m_create = false;
    }
    // Done before link(), which enters the asset into the id list.
    setDbId(row.id);
    return link(created);
}

// Second half of the run: finds the parent's asset by the id in the row unless prepareCreate
// supplied one, adds a newly inserted node to the parent's children, and marks this node as done.
// A node without a parent id goes straight to the id list.
TMReturnStatus MetaDataAsset::link(bool created)
{
    MetaTableItem node;
    AssetPtr<MetaDataAsset> parent;
    {
        QMutexLocker lock(dataLock());
        node = m_item;
        parent = m_parent;
    }
    if (node.parent.isValid()) {
        if (parent.isNull()) {
            parent = AssetPtr<MetaDataAsset>(AssetManager::instance()->getAsset(node.parent, "", false));
            if (parent.isNull()) {
                qDebug() << "MetaDataAsset couldn't find its parent " << node.parent;
                qDebug() << "MetaTableItem" << node.id << QString(node.path) << QString(node.value)
                         << QString(node.type);
                // The node's own row was read, so valid() answers true although the run ends with
                // error 1.
                return finish(1, Done, true);
            }
            QMutexLocker lock(dataLock());
            m_parent = parent;
        }
        // Only an inserted node is added to the parent; one whose row already existed is linked
        // without a notice.
        if (created) {
            if (TMWaitList* list = waitForBuild(parent.get()))
                return TMReturnStatus(TMReturnStatus::Blocked, list); // runs again as loaded
            parent->addChild(MetaChildItem(node.id, BString(node.getLastNameInPath()), node.type, node.versionCount));
        }
    }
    {
        QMutexLocker lock(dataLock());
        // Cleared only after the parent has the child; cleared before the wait, the resumed run
        // would skip adding it.
        m_addToParent = false;
    }
    AssetManager::instance()->addToIDList(this);
    {
        QMutexLocker lock(dataLock());
        m_loadState = Done;
        m_valid = true;
    }
    allocator()->touchAsset(this);
    return finishRun(0);
}

// An unchanged type counts as success and writes nothing. Otherwise the item is copied while the
// lock is still held, so the row written contains this change, and the table is called after the
// release.
bool MetaDataAsset::setType(const BString& type)
{
    MetaTableItem changed;
    {
        QMutexLocker lock(dataLock());
        if (m_item.type == type)
            return true;
        m_item.type = type;
        changed = m_item;
    }
    return metaTable().updateItem(changed);
}

// item() takes the data lock itself; addChild and removeChild have left their locked block before
// they call this.
ContainerChildItem MetaDataAsset::childRecord(DbID child)
{
    ContainerChildItem record;
    record.childID = child;
    record.id = item().id;
    record.type = 2;
    return record;
}

void MetaDataAsset::addChild(const MetaChildItem& child, bool)
{
    {
        QMutexLocker lock(dataLock());
        m_item.addChild(child);
    }
    NotifyMetaChildrenAdded(AssetPtr<MetaDataAsset>(this), {childRecord(child.id)});
}

void MetaDataAsset::removeChild(DbID child, bool)
{
    {
        QMutexLocker lock(dataLock());
        m_item.removeChild(child);
    }
    NotifyMetaChildrenRemoved(AssetPtr<MetaDataAsset>(this), {childRecord(child)});
}

// Reads the row directly and builds no asset for the node.
BString MetaDataAsset::pathFromID(DbID id)
{
    MetaTableItem node;
    node.id = id;
    if (id.isNull() || !metaTable().getItem(node, id.db)) {
        qDebug() << "Couldn't get meta data path from ID: " << id;
        return BString("");
    }
    return node.path;
}

bool MetaDataAsset::addVersions(QList<BrowseTableItem>& items, bool notify, BUndoData* undo)
{
    const MetaTableItem node = item();
    QList<ContainerChildItem> records;
    bool all = true;
    // An entry that already has a hid skips addChildItem but is still counted, recorded and
    // announced. Example: of three entries without a hid the second is refused; the count rises by
    // 2, the notice holds two records and the result is false.
    for (BrowseTableItem& entry : items) {
        // A link the catalogue refused is not counted, recorded or announced.
        if (entry.hid.isNull() && !browseTable().addChildItem(node, entry, node.id.db, false)) {
            all = false;
            continue;
        }
        if (undo)
            recordVersion(undo->m_associationsAdded, node, entry);
        if (notify)
            records.append(versionRecord(entry));
        // The lock lives for the rest of this pass only, so it is free again before the next entry
        // reaches the table.
        QMutexLocker lock(dataLock());
        ++m_item.versionCount;
    }
    if (notify && !records.isEmpty())
        NotifyMetaVersionsAdded(AssetPtr<MetaDataAsset>(this), records);
    return all;
}

bool MetaDataAsset::removeVersions(QList<BrowseTableItem>& items, bool notify, BUndoData* undo)
{
    const MetaTableItem node = item();
    QList<ContainerChildItem> records;
    bool all = true;
    // Works on a copy of each entry: the id and hid filled in below reach the undo record and the
    // notice, but not the caller's list.
    for (BrowseTableItem entry : qAsConst(items)) {
        if (entry.hid.isNull()) {
            // An entry that names no node is looked up as a link of this one.
            if (entry.id.isNull())
                entry.id = node.id;
            // Unread, the entry has no hid and counts as detached below.
            (void)browseTable().getChildItem(entry);
        }
        if (!browseTable().isIDValid(entry.hid))
            continue; // already detached: nothing to count, record or announce
        // A link the catalogue kept is not counted, recorded or announced as gone.
        if (!browseTable().setRemoved(entry.hid, true)) {
            all = false;
            continue;
        }
        {
            QMutexLocker lock(dataLock());
            // Reached only for a link that was still attached and has just been marked removed, so
            // passing the same version twice lowers the count once.
            --m_item.versionCount;
        }
        if (undo)
            recordVersion(undo->m_associationsRemoved, node, entry);
        if (notify)
            records.append(versionRecord(entry));
    }
    if (notify && !records.isEmpty())
        NotifyMetaVersionsRemoved(AssetPtr<MetaDataAsset>(this), records);
    return all;
}

// Posts the list here, then calls itself on the parent until a node has none. A node three levels
// deep thus causes three notices with the same records, the deepest first. Version counts are not
// touched.
bool MetaDataAsset::notifyVersions(const MetaVersionList& list, bool added)
{
    QList<ContainerChildItem> records;
    for (const BrowseTableItem& entry : list.browseItems)
        records.append(versionRecord(entry));
    if (added)
        NotifyMetaVersionsAdded(AssetPtr<MetaDataAsset>(this), records);
    else
        NotifyMetaVersionsRemoved(AssetPtr<MetaDataAsset>(this), records);
    const AssetPtr<MetaDataAsset> parent = parentAsset();
    if (parent.isNull())
        return true;
    // A node may learn its parent only in link(), so an unbuilt one could look like the top and
    // end the chain early. If the wait fails, the notices posted so far stand and the result is
    // false.
    if (!parent->valid()) {
        AutoUser user;
        if (parent->waitBlock(user) != 0)
            return false;
    }
    return parent->notifyVersions(list, added);
}

bool MetaDataAsset::notifyVersionsAdded(const MetaVersionList& list) { return notifyVersions(list, true); }

bool MetaDataAsset::notifyVersionsRemoved(const MetaVersionList& list) { return notifyVersions(list, false); }

// ---------------------------------------------------------------- notices

NotifyMetaChildrenAdded::NotifyMetaChildrenAdded(const AssetPtr<MetaDataAsset>& node,
                                                 const QList<ContainerChildItem>& items)
{
    // The object passed on comes from the private default constructor, which posts nothing; made
    // with this public one, it would post another copy without end. It is handed to the hub and
    // not deleted here.
    auto* n = new NotifyMetaChildrenAdded;
    n->m_node = node;
    n->m_items = items;
    AssetHub::instance()->send(n);
}

void NotifyMetaChildrenAdded::run()
{
    // m_node keeps the node alive until its requestors have been called, even if the sender has
    // dropped it.
    AssetCallbackList walk(m_node);
    while (walk.next())
        if (AssetRequestor* r = walk.requestor())
            r->metaChildrenAdded(m_node, m_items);
}

// Posted by removeChild after the child has left the list, so a requestor that asks the node no
// longer finds it there.
NotifyMetaChildrenRemoved::NotifyMetaChildrenRemoved(const AssetPtr<MetaDataAsset>& node,
                                                     const QList<ContainerChildItem>& items)
{
    auto* n = new NotifyMetaChildrenRemoved;
    n->m_node = node;
    n->m_items = items;
    AssetHub::instance()->send(n);
}

void NotifyMetaChildrenRemoved::run()
{
    AssetCallbackList walk(m_node);
    while (walk.next())
        if (AssetRequestor* r = walk.requestor())
            r->metaChildrenRemoved(m_node, m_items);
}

// Sent by addVersions for the node that was changed, and by notifyVersions for that node and its
// ancestors.
NotifyMetaVersionsAdded::NotifyMetaVersionsAdded(const AssetPtr<MetaDataAsset>& node,
                                                 const QList<ContainerChildItem>& items)
{
    auto* n = new NotifyMetaVersionsAdded;
    n->m_node = node;
    n->m_items = items;
    AssetHub::instance()->send(n);
}

void NotifyMetaVersionsAdded::run()
{
    AssetCallbackList walk(m_node);
    while (walk.next())
        if (AssetRequestor* r = walk.requestor())
            r->metaVersionsAdded(m_node, m_items);
}

// Counterpart for detached versions: removeVersions sends it with the links that were really
// marked removed, notifyVersions with the whole list it is given.
NotifyMetaVersionsRemoved::NotifyMetaVersionsRemoved(const AssetPtr<MetaDataAsset>& node,
                                                     const QList<ContainerChildItem>& items)
{
    auto* n = new NotifyMetaVersionsRemoved;
    n->m_node = node;
    n->m_items = items;
    AssetHub::instance()->send(n);
}

// A walk entry without a requestor is skipped.
void NotifyMetaVersionsRemoved::run()
{
    AssetCallbackList walk(m_node);
    while (walk.next())
        if (AssetRequestor* r = walk.requestor())
            r->metaVersionsRemoved(m_node, m_items);
}
