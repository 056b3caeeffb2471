#pragma once
// The command that changes the settings of many versions at once. Here the part the single
// version command shares with it: hiding and showing history steps in the catalogue.

#include "BUndoStack.h"
#include "DbID.h"

#include <QList>
#include <QMap>

class BulkSettingsChangedCmd : public BCommand
{
public:
    // Marks the listed revisions of each version visible (add) or hidden. Only the version's own
    // History rows change, since one bulk step shares its revision among many versions; a
    // Revision row is hidden only once no visible History row of it remains.
    static void addRemoveRevisions(QMap<DbID, QList<qint64>>& revisions, bool add);
};
