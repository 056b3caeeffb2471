#pragma once
// A catalogue container (folder or stack) with its live children in memory. Child changes
// are written to the catalogue and memory together under the asset's mutex, and announced
// through the asset hub.

#include "Catalogue/ContainerTable.h"
#include "Asset/IoAsset.h"
#include "Asset/PathAsset.h"

class ContainerAsset : public IoAsset
{
public:
    ContainerAsset(DbID id, AssetPtr<ContainerAsset> parent);
    ContainerAsset(const BString& name, AssetPtr<ContainerAsset> parent, const DbID& folder);
    ~ContainerAsset() override;

    TMReturnStatus run() override;
    bool valid() override;

    // The stored folder path of a container (a stack gives its parent's); empty on failure.
    static BString pathFromID(DbID id);
    BString pathName();
    BString getLastNameInPath();

    [[nodiscard]] bool setOpen(bool open, bool inMemory, bool write);
    // Writes the children and enters them; the answer is the write's, and the notice (when
    // asked for) follows only a successful write.
    [[nodiscard]] bool addChildren(QList<ContainerChildItem>& children, bool inTransaction, bool notify);
    bool addChildrenRefs(QList<ContainerChildItem>& children, bool notify);
    bool removeChildrenRefs(QList<ContainerChildItem>& children, bool, bool notify);
    [[nodiscard]] bool removeAllChildren(bool);
    [[nodiscard]] bool getChildByHid(ContainerChildItem& child);
    [[nodiscard]] bool updateChild(ContainerChildItem& child);
    ContainerChildItem getTopItem();

    // Set under the asset's mutex by callers that want a missing folder created, then re-run.
    ContainerItem item;
    AssetPtr<ContainerAsset> parent;
    bool createIfMissing = false;
    int stage = 0;

private:
    // Ends the run blocked on `other` when it is not valid yet; null when it may go on.
    TMWaitList* waitOn(Asset* other, AutoUser& user);

    bool m_valid = false;
    bool m_createdThisRun = false;
};
