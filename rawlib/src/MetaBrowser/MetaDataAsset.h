#pragma once
// One node of a catalogue's metadata tree as a shared asset, found by its full path through the
// asset manager's "metadata" kind. Its run loads the node's row (or inserts it when allowed) and
// links it to its parent node's asset. Through it versions are attached to and detached from
// the node's value, with undo records, and its requestors hear of changes on the GUI thread.
//
// Callers on several threads change one node's children and version count: the node item is
// read and written only under the asset's data lock, which is never held across a statement.

#include "Asset/AssetHub.h"
#include "Catalogue/BrowseTableItem.h"
#include "Asset/IoAsset.h"
#include "Catalogue/MetaTableItem.h"
#include "Catalogue/MetaVersionList.h"

#include <QList>

struct BUndoData;

class MetaDataAsset : public IoAsset
{
public:
    // `id` gives the catalogue index; `parent` is not used (nodes find their parent themselves).
    MetaDataAsset(const BString& path, const BaseAssetPtr& parent, const DbID& id);
    ~MetaDataAsset() override;

    // Ends with 0 (built), 1 (failed) or 3 (no row and creation not allowed).
    TMReturnStatus run() override;
    bool valid() override;

    MetaTableItem item();
    AssetPtr<MetaDataAsset> parentAsset();
    int childCount();
    int versionCount();
    QList<MetaChildItem> children();

    // Lets the next run insert the node below `parent` when it finds no row.
    void prepareCreate(const AssetPtr<MetaDataAsset>& parent);
    bool setType(const BString& type);
    void addChild(const MetaChildItem& child, bool flag = false);
    void removeChild(DbID child, bool flag = false);
    // False when the catalogue refused a link: that one is not counted, recorded or announced.
    [[nodiscard]] bool addVersions(QList<BrowseTableItem>& items, bool notify, BUndoData* undo);
    [[nodiscard]] bool removeVersions(QList<BrowseTableItem>& items, bool notify, BUndoData* undo);
    // Announces the list's versions here and at every ancestor; false when one cannot be built.
    bool notifyVersionsAdded(const MetaVersionList& list);
    bool notifyVersionsRemoved(const MetaVersionList& list);

    // The full path of the live node `id`; empty when there is none.
    static BString pathFromID(DbID id);

private:
    enum LoadState { NotLoaded = 0, Loaded = 1, Done = 2 };
    TMReturnStatus link(bool created);
    TMReturnStatus finish(int error, int loadState, bool valid);
    bool notifyVersions(const MetaVersionList& list, bool added);
    ContainerChildItem childRecord(DbID child);

    bool m_create = false;
    int m_loadState = NotLoaded;
    bool m_valid = false;
    MetaTableItem m_item;
    AssetPtr<MetaDataAsset> m_parent;
    // Created, but its parent was not built yet when it came to adding it there.
    bool m_addToParent = false;
};

// The four notices of a node: each posts a copy of itself to the GUI thread, holding the node,
// and calls the node's requestors there.
class NotifyMetaNode : public AssetNotification
{
public:
    const AssetPtr<MetaDataAsset>& node() const { return m_node; }
    const QList<ContainerChildItem>& items() const { return m_items; }

protected:
    NotifyMetaNode() = default;
    AssetPtr<MetaDataAsset> m_node;
    QList<ContainerChildItem> m_items;
};

class NotifyMetaChildrenAdded : public NotifyMetaNode
{
public:
    NotifyMetaChildrenAdded(const AssetPtr<MetaDataAsset>& node, const QList<ContainerChildItem>& items);
    void run() override;

private:
    NotifyMetaChildrenAdded() = default;
};

class NotifyMetaChildrenRemoved : public NotifyMetaNode
{
public:
    NotifyMetaChildrenRemoved(const AssetPtr<MetaDataAsset>& node, const QList<ContainerChildItem>& items);
    void run() override;

private:
    NotifyMetaChildrenRemoved() = default;
};

class NotifyMetaVersionsAdded : public NotifyMetaNode
{
public:
    NotifyMetaVersionsAdded(const AssetPtr<MetaDataAsset>& node, const QList<ContainerChildItem>& items);
    void run() override;

private:
    NotifyMetaVersionsAdded() = default;
};

class NotifyMetaVersionsRemoved : public NotifyMetaNode
{
public:
    NotifyMetaVersionsRemoved(const AssetPtr<MetaDataAsset>& node, const QList<ContainerChildItem>& items);
    void run() override;

private:
    NotifyMetaVersionsRemoved() = default;
};
