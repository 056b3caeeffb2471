#pragma once
// Removes from the catalogue the images of one container whose files are gone from the disk:
// every version of such a master with its settings, metadata links and thumbnail, the master's
// rows, and the stacks that held nothing else. All of it in one transaction, or nothing.

#include "Catalogue/ContainerTable.h"
#include "Asset/IoAsset.h"

#include <QList>
#include <QMap>
#include <QPair>

class ContainerAsset;
class PathAsset;

class FSCleanerAsset : public IoAsset
{
public:
    explicit FSCleanerAsset(DbID container);
    ~FSCleanerAsset() override;

    TMReturnStatus run() override;
    bool valid() override;

    // The masters found missing by the last run (for the caller's log and tests).
    QList<DbID> missingMasters() const { return m_missing; }

private:
    TMReturnStatus finish(int error);
    TMWaitList* waitOn(Asset* asset, AutoUser& user);
    // The catalogue rows of the missing masters; false (rolled back) on any failure.
    [[nodiscard]] bool removeMissing();

    int m_step = 0;
    DbID m_containerId;
    AssetPtr<ContainerAsset> m_container;
    QMap<DbID, AssetPtr<PathAsset>> m_paths;
    QMap<DbID, QPair<DbID, BString>> m_masterFiles;
    QMap<HID, ContainerChildItem> m_childItems;
    QMap<DbID, bool> m_masters;
    QList<DbID> m_missing;
    bool m_valid = false;
    bool m_pathsLooked = false;
};
