#include "BulkSettingsChangedCmd.h"

#include "AssetDB.h"

void BulkSettingsChangedCmd::addRemoveRevisions(QMap<DbID, QList<qint64>>& revisions, bool add)
{
    for (auto it = revisions.constBegin(); it != revisions.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        const DbID version = it.key();
        try {
            BSqlQuery query(version.db, true);
            for (qint64 revision : it.value()) {
                // A version's settings rows are filed under its own id or under the settings id
                // its Version row names.
                AssetDB::run(query,
                             QStringLiteral("UPDATE History SET remove = ? WHERE revision = ? AND settingsID IN "
                                            "(?, (SELECT settingID FROM Version WHERE id = ?))"),
                             {add ? 0 : 1, qlonglong(revision), AssetDB::key(version.id), AssetDB::key(version.id)});
                if (add)
                    AssetDB::run(query, QStringLiteral("UPDATE Revision SET remove = 0 WHERE revision = ?"),
                                 {qlonglong(revision)});
                else
                    AssetDB::run(query,
                                 QStringLiteral("UPDATE Revision SET remove = 1 WHERE revision = ? AND NOT EXISTS "
                                                "(SELECT 1 FROM History WHERE revision = ? AND remove = 0)"),
                                 {qlonglong(revision), qlonglong(revision)});
            }
        } catch (...) {
            // A catalogue without a connection: nothing to mark.
        }
    }
}
