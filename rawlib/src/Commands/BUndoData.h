#pragma once
// What a catalogue command keeps to undo and redo its changes to the metadata tree: the nodes it
// added and, per node, the browse rows it added and removed.

#include "DbID.h"
#include "MetaVersionList.h"

#include <QList>
#include <QMap>

struct BUndoData {
    // Marks the added nodes removed again, each taken out of its parent's children.
    void undo();
    // Marks them live again; stops at the first that fails.
    bool redo();

    QList<DbID> pathsAdded;
    QMap<DbID, MetaVersionList> metaVersionsAdded;
    QMap<DbID, MetaVersionList> metaVersionsRemoved;
};
