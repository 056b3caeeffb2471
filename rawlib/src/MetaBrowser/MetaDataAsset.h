#pragma once
// One node of a catalogue's metadata tree as a shared asset, found by its path through the asset
// manager's "metadata" kind. Its run reads the node, or makes it below its parent node when it
// is asked to create.

#include "Asset.h"
#include "BrowseTableItem.h"
#include "MetaTableItem.h"

#include <QList>

struct BUndoData;

class MetaDataAsset : public Asset
{
public:
    // `id` is (catalogue index, 0) for a node asked for by path.
    MetaDataAsset(const BString& path, const DbID& id);

    TMReturnStatus run() override;
    bool valid() override;

    MetaTableItem item();
    AssetPtr<MetaDataAsset> parentAsset();
    // Makes the node on the next run, below `parent`, when it has no row.
    void prepareCreate(const AssetPtr<MetaDataAsset>& parent);
    bool setType(const BString& type);
    bool addVersions(QList<BrowseTableItem>& items, bool notify, BUndoData* undo);
    void addChild(const MetaChildItem& child);
    void removeChild(DbID child);

    static BString pathFromID(DbID id);

private:
    enum RunState { NotRun, Valid, Failed };
    TMReturnStatus fail();

    MetaTableItem m_item;
    AssetPtr<MetaDataAsset> m_parent;
    bool m_create = false;
    RunState m_state = NotRun;
};
