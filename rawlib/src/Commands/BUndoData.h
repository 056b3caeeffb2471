#pragma once
// The record of the catalogue changes one command made, and their replay: redo() makes them
// again, undo() takes them back. A record covers one catalogue; each replay runs its steps
// twice, a checking pass that only fetches and waits for the assets, then an applying pass in
// one transaction. Rows are all-or-nothing; what a replay that then fails changed beside them
// (child lists, keys, moved master files, stack states) is taken back (see BUndoData.cpp).

#include "Utilities/BString.h"
#include "Catalogue/ContainerChildItem.h"
#include "Catalogue/DbID.h"
#include "Catalogue/MasterFileTable.h"
#include "Catalogue/MetaVersionList.h"
#include "Catalogue/NewSettingsItem.h"
#include "Catalogue/VersionTable.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

struct BUndoData {
    BUndoData();
    BUndoData(const BUndoData&) = default;
    BUndoData& operator=(const BUndoData&) = default;
    ~BUndoData() = default;

    // Back to the empty record: every member empty, m_firstRedo true, m_db 0.
    void clear();
    // True when every step succeeded and the transaction was committed.
    [[nodiscard]] bool redo();
    [[nodiscard]] bool undo();

    // The records of a command that keeps one per catalogue, replayed in order. When one fails,
    // those replayed before it are replayed the other way, and the answer is false.
    template <class Key> [[nodiscard]] static bool replayAll(QMap<Key, BUndoData>& records, bool forward);

    // The next redo() is the one run right after the push: the command made the changes of
    // the structural steps itself, so only the row rewrites, moves and sidecar queueing run.
    bool m_firstRedo = true;
    // container -> (parent container, hid of its row in the parent)
    QMap<DbID, QPair<DbID, HID>> m_containersAdded;
    // (hid of the version row, container)
    QList<QPair<HID, DbID>> m_childrenAdded;
    // hid -> (origin container, target container)
    QMap<HID, QPair<DbID, DbID>> m_childrenMoved;
    // hid -> (parent to restore on undo, new parent)
    QMap<HID, QPair<DbID, DbID>> m_restoreParents;
    // master -> ((old path id, old full path), (new path id, new full path))
    QMap<DbID, QPair<QPair<DbID, BString>, QPair<DbID, BString>>> m_mastersMoved;
    // Replayed by the owning command, not here.
    QList<QPair<BString, BString>> m_filesMoved;
    QList<QPair<BString, BString>> m_filesCopied;
    QList<DbID> m_stacksToggled;
    QMap<DbID, QPair<DbID, HID>> m_containersRemoved;
    // (version, hid of its row) -> (master, container)
    QMap<QPair<DbID, HID>, QPair<DbID, DbID>> m_versionsRemoved;
    QList<DbID> m_mastersRemoved;
    QList<DbID> m_settingsRemoved;
    QList<DbID> m_thumbsRemoved;
    QList<DbID> m_pathsAdded;
    QMap<DbID, MetaVersionList> m_associationsAdded;
    QMap<DbID, MetaVersionList> m_associationsRemoved;
    // browse row -> ((old node, old value), (new node, new value))
    QMap<HID, QPair<QPair<DbID, QString>, QPair<DbID, QString>>> m_associationsMoved;
    QList<HID> m_versionMetaRemoved;
    QList<QPair<DbID, QString>> m_spareIdTextsA;
    QList<QPair<DbID, QString>> m_spareIdTextsB;
    // version -> (row before, row after)
    QMap<DbID, QPair<VersionTableItem, VersionTableItem>> m_versionRows;
    // master -> (row before, row after)
    QMap<DbID, QPair<MasterFileTableItem, MasterFileTableItem>> m_masterFileRows;
    // (container row before, after); hid and container are the same in both
    QList<QPair<ContainerChildItem, ContainerChildItem>> m_childRows;
    QList<NewSettingsItem> m_spareSettingsA;
    QList<NewSettingsItem> m_spareSettingsB;
    QList<DbID> m_xmpMasters;
    unsigned long long m_db = 0;

private:
    bool replay(bool forward);
};

template <class Key> bool BUndoData::replayAll(QMap<Key, BUndoData>& records, bool forward)
{
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (forward ? it->redo() : it->undo())
            continue;
        while (it != records.begin()) {
            --it;
            // Nothing more can be done about one that fails again: the answer is false anyway.
            (void)(forward ? it->undo() : it->redo());
        }
        return false;
    }
    return true;
}
