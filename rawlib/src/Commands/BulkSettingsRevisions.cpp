#include "Commands/BulkSettingsChangedCmd.h"

#include "Catalogue/AssetDB.h"
#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsSql.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

void BulkSettingsChangedCmd::addRemoveRevisions(QMap<DbID, QList<qint64>>& revisions, bool add)
{
    for (auto it = revisions.constBegin(); it != revisions.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        const DbID version = it.key();
        try {
            BSqlQuery query(version.db, true);
            // One level per version: its history rows and their revisions' marks change together,
            // or none of them does (and a transaction around it fails with it).
            TransactionLevel level(query);
            bool ok = true;
            for (qint64 revision : it.value()) {
                // A version's settings rows are filed under its own id or under the settings id
                // its Version row names.
                ok = ok && AssetDB::run(query,
                                        QStringLiteral("UPDATE History SET remove = ? WHERE revision = ? AND settingsID "
                                                       "IN (?, (SELECT settingID FROM Version WHERE id = ?))"),
                                        {add ? 0 : 1, qlonglong(revision), AssetDB::key(version.id),
                                         AssetDB::key(version.id)});
                if (add)
                    ok = ok && AssetDB::run(query, QStringLiteral("UPDATE Revision SET remove = 0 WHERE revision = ?"),
                                            {qlonglong(revision)});
                else
                    ok = ok &&
                         AssetDB::run(query,
                                      QStringLiteral("UPDATE Revision SET remove = 1 WHERE revision = ? AND NOT EXISTS "
                                                     "(SELECT 1 FROM History WHERE revision = ? AND remove = 0)"),
                                      {qlonglong(revision), qlonglong(revision)});
            }
            if (!ok || !level.commit())
                qDebug() << "The history marks of" << version << "could not be changed: its history shows as it was";
        } catch (...) {
            // A catalogue without a connection: nothing to mark.
        }
    }
}

namespace {
// A version's current step and the distinct revisions of its visible history, ascending; false
// when the history cannot be read.
bool visibleHistory(const DbID& version, qint64& current, QList<qint64>& revisions)
{
    AssetManager* assets = AssetManager::instance();
    SettingsTableItem row;
    row.id = version;
    current = assets->settingsTable.getItem(row) ? row.currentHistory : -1;
    QMultiMap<long long, NewSettingsItem> history;
    if (!assets->historyTable.getHistory(history, version))
        return false;
    revisions.clear();
    for (long long r : history.uniqueKeys())
        revisions.append(r);
    return true;
}

// The revisions after the current step; all of them when the current step is not among them.
QList<qint64> after(qint64 current, const QList<qint64>& revisions)
{
    const int at = revisions.indexOf(current);
    return at < 0 ? revisions : revisions.mid(at + 1);
}

bool hasVersionAsset(const DbID& version)
{
    return !AssetPtr<VersionAsset>(AssetManager::instance()->getAsset(version, "", false)).isNull();
}
} // namespace

void BulkSettingsChangedCmd::pruneHistory(QList<DbID>& versions)
{
    // A grouping of its own: a redo re-prunes only the versions undo reached, and the replay
    // still refreshes every version of the command.
    QMap<quint64, QList<qint64>> byDb;
    for (const DbID& v : versions)
        if (v.db != 0 && v.id != 0)
            byDb[v.db].append(qint64(v.id));

    QMap<DbID, QList<qint64>> local;
    for (auto group = byDb.constBegin(); group != byDb.constEnd(); ++group) {
        const quint64 db = group.key();
        const QList<qint64>& ids = group.value();
        QList<DbID> candidates;
        try {
            BSqlQuery query(db, true);
            // A version's settings rows are those filed under its own id.
            if (!AssetDB::run(query, QStringLiteral("SELECT v.id, s.currentHistory, max(h.revision) FROM Version v "
                                                    "JOIN Settings s ON s.id = v.id JOIN History h ON h.settingsID = "
                                                    "v.id WHERE v.id IN (%1) GROUP BY v.id")
                                         .arg(bulksql::idList(ids))))
                continue;
            while (query.next())
                if (query.value(1).isNull() || query.value(1).toLongLong() != query.value(2).toLongLong())
                    candidates.append(DbID(db, query.value(0).toULongLong()));
        } catch (...) {
            continue;
        }
        for (const DbID& v : candidates) {
            if (!hasVersionAsset(v))
                continue;
            qint64 current = -1;
            QList<qint64> revisions;
            if (!visibleHistory(v, current, revisions))
                continue;
            const QList<qint64> pruned = after(current, revisions);
            if (pruned.isEmpty())
                continue;
            prunedRevisions[v] = pruned;
            local[v] = pruned;
        }
    }
    addRemoveRevisions(local, false);
}

void BulkSettingsChangedCmd::restoreHistory()
{
    QMap<DbID, QList<qint64>> hide;
    QMap<DbID, QList<qint64>> show;
    for (const DbID& v : qAsConst(versions)) {
        if (!prunedRevisions.contains(v) || !hasVersionAsset(v))
            continue;
        qint64 current = -1;
        QList<qint64> revisions;
        if (!visibleHistory(v, current, revisions))
            continue;
        const QList<qint64> own = after(current, revisions);
        undoneRevisions[v] = own;
        hide[v] = own;
        show[v] = prunedRevisions.take(v);
    }
    addRemoveRevisions(hide, false);
    addRemoveRevisions(show, true);
}
