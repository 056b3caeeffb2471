#include "MetaDataAsset.h"

#include "AssetHub.h"
#include "AssetManager.h"
#include "BUndoData.h"
#include "MemoryManager.h"
#include "MetaDataTable.h"
#include "MetaVersionList.h"

#include <QDebug>

namespace {
MetaDataTable& metaTable() { return AssetManager::instance()->metaDataTable; }
BrowseTable& browseTable() { return AssetManager::instance()->browseTable; }

bool isMetaDataAsset(Asset* a) { return dynamic_cast<MetaDataAsset*>(a) != nullptr; }

Asset* makeMetaDataAsset(const BString& path, const DbID& id)
{
    MemoryManager::instance(); // publishes the allocator of anonymous assets
    return new MetaDataAsset(path, id);
}

const bool s_registered = [] {
    BaseAssetManager::registerKindTest("metadata", &isMetaDataAsset);
    BaseAssetManager::registerNamedFactory("metadata", &makeMetaDataAsset);
    return true;
}();
} // namespace

MetaDataAsset::MetaDataAsset(const BString& path, const DbID& id) : Asset(BaseAssetPtr(), Asset::s_allocator)
{
    (void)s_registered;
    setDbId(id);
    m_item.path = path;
    m_item.id = DbID(id.db, id.id);
}

bool MetaDataAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_state == Valid;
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

void MetaDataAsset::prepareCreate(const AssetPtr<MetaDataAsset>& parent)
{
    QMutexLocker lock(dataLock());
    m_parent = parent;
    m_create = true;
    m_state = NotRun;
}

TMReturnStatus MetaDataAsset::fail()
{
    {
        QMutexLocker lock(dataLock());
        m_state = Failed;
    }
    return finishRun(1);
}

TMReturnStatus MetaDataAsset::run()
{
    MetaTableItem node;
    bool create;
    AssetPtr<MetaDataAsset> parent;
    {
        QMutexLocker lock(dataLock());
        node = m_item;
        create = m_create;
        parent = m_parent;
    }
    const unsigned long long db = dbId().db;
    if (node.id.isValid()) {
        if (!metaTable().getItem(node, db)) {
            qDebug() << "MetaDataAsset couldn't find its data " << node.id;
            return fail();
        }
    } else if (metaTable().getItem(node, db)) {
        metaTable().getChildren(node);
        metaTable().getPopulatedChildren(node);
    } else {
        if (!create || parent.isNull())
            return fail();
        AutoUser user;
        user.record(parent.get());
        TMWaitList* parentList = parent->waitRedispatch();
        if (!parent->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, parentList); // runs again when it completes
        parentList->lock()->unlock();
        node.parent = parent->item().id;
        node.type = BString("UNKNOWN");
        if (!metaTable().addItem(node, db))
            return fail();
        parent->addChild(MetaChildItem(node.id, node.getLastNameInPath(), node.type, node.versionCount));
    }
    {
        QMutexLocker lock(dataLock());
        const QHash<DbID, MetaChildItem> known = m_item.children;
        m_item = node;
        for (auto it = known.constBegin(); it != known.constEnd(); ++it)
            m_item.addChild(it.value());
        m_create = false;
        m_state = Valid;
    }
    allocator()->touchAsset(this);
    return finishRun(0);
}

bool MetaDataAsset::setType(const BString& type)
{
    QMutexLocker lock(dataLock());
    if (m_item.type == type)
        return true;
    m_item.type = type;
    return metaTable().updateItem(m_item);
}

void MetaDataAsset::addChild(const MetaChildItem& child)
{
    QMutexLocker lock(dataLock());
    m_item.addChild(child);
}

void MetaDataAsset::removeChild(DbID child)
{
    QMutexLocker lock(dataLock());
    m_item.removeChild(child);
}

BString MetaDataAsset::pathFromID(DbID id)
{
    MetaTableItem node;
    node.id = id;
    if (!metaTable().getItem(node, id.db)) {
        qDebug() << "Couldn't get meta data path from ID: " << id;
        return BString("");
    }
    return node.path;
}

bool MetaDataAsset::addVersions(QList<BrowseTableItem>& items, bool notify, BUndoData* undo)
{
    const MetaTableItem node = item();
    const unsigned long long db = node.id.db;
    int added = 0;
    for (BrowseTableItem& entry : items) {
        if (entry.hid.isValid())
            continue;
        browseTable().addChildItem(node, entry, db, false);
        if (undo) {
            auto found = undo->metaVersionsAdded.find(node.id);
            if (found == undo->metaVersionsAdded.end())
                undo->metaVersionsAdded.insert(node.id, MetaVersionList(node, entry));
            else
                found->browseItems.append(entry);
        }
        ++added;
    }
    {
        QMutexLocker lock(dataLock());
        m_item.versionCount += added;
    }
    if (notify && added > 0)
        NotifyAssetChanged{this};
    return true;
}
