/*
 * Stores image versions as rows of the Version table and keeps a version's thumbnail and settings
 * records in step when it is hidden or shown again. References in a row are bare row numbers; they
 * become DbIDs with the version's own catalogue index, so what a version points to must live in
 * the same catalogue. Hiding sets the remove column, and the reads here skip hidden rows, which
 * fixes the order of work in hideWithRecords() and showWithRecords(). New ids come from IDTable,
 * and upgrade() changes older catalogues step by step.
 */
#include "Catalogue/VersionTable.h"

#include "Asset/AssetManager.h"
#include "Catalogue/IDTable.h"

#include <QDebug>

namespace {
// Both index statements serve initialize() and upgrade(), so a rebuilt table gets the same indexes
// as a new one.
const char* const kMasterIndex = "CREATE INDEX IF NOT EXISTS Version_Master_Idx  on Version (masterID)";
const char* const kSettingIndex = "CREATE INDEX IF NOT EXISTS Version_settingID_Idx  on Version (settingID)";

// An empty name or uuid is stored as the text NULL.
QString orNullText(const BString& text) { return text.isEmpty() ? QStringLiteral("NULL") : QString(text); }
} // namespace

bool VersionTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS Version ( \t\t\tid INTEGER PRIMARY KEY, \t\t\tmasterID "
                                     "INTEGER, \t\t\tthumbID INTEGER, \t\t\tsettingID INTEGER, \t\t\timportSettingID "
                                     "INTEGER, \t\t\tpreviewID INTEGER, \t\t\tname TEXT,\t\t\t\trating INTEGER, "
                                     "\t\t\tlabel INTEGER, \t\t\ttag INTEGER,\t\t\tsortdate TEXT, \t\t\tremove INTEGER, "
                                     "\t\t\tuuid  TEXT )")) &&
           run(query, QLatin1String(kMasterIndex)) && run(query, QLatin1String(kSettingIndex));
}

// False means a null id or a failed query. A missing or hidden row gives true with the item
// unchanged, so a caller that must know whether the row exists has to look at the fields or ask
// isIDValid().
bool VersionTable::getItem(VersionTableItem& item)
{
    if (item.id.isNull())
        return false;
    BSqlQuery query(item.id.db, false);
    if (!run(query,
             QStringLiteral("SELECT masterID, thumbID, settingID, importSettingID, name, rating, label, tag, sortdate,uuid "
                            "FROM Version WHERE id = ? and remove =0 LIMIT 1"),
             {key(item.id.id)}))
        return false;
    if (!query.next())
        return true;
    // The row holds no catalogue for its references: masterID 12 read from a version in catalogue
    // 3 becomes DbID(3, 12).
    const quint64 db = item.id.db;
    item.masterID = DbID(db, query.value(0).toULongLong());
    item.thumbID = DbID(db, query.value(1).toULongLong());
    item.settingID = DbID(db, query.value(2).toULongLong());
    item.importSettingID = DbID(db, query.value(3).toULongLong());
    item.name = query.value(4).toString();
    item.rating = query.value(5).toInt();
    item.label = query.value(6).toInt();
    item.tag = query.value(7).toInt();
    item.sortdate = query.value(8).toString();
    item.uuid = query.value(9).toString();
    return true;
}

// Draws the id and inserts the row in one level. Any id already in the item is reported and then
// replaced by the new one.
bool VersionTable::addItem(VersionTableItem& item, unsigned long long db)
{
    if (item.id.isValid())
        qDebug("!! trying to insert item into version with non-null id");
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    IDTable ids;
    const DbID id = ids.addID(IDTable::Version, db, 0);
    if (id.isNull())
        return false;
    item.id = id;
    if (!run(query,
             QStringLiteral("INSERT INTO Version (id, masterID, thumbID, settingID, importSettingID, name, rating, label, "
                            "tag, sortdate,remove, uuid) VALUES(?,?,?,?,?,?,?,?,?,?,'0',?)"),
             {key(id.id), key(item.masterID.id), key(item.thumbID.id), key(item.settingID.id),
              key(item.importSettingID.id), orNullText(item.name), item.rating, item.label, item.tag,
              QString(item.sortdate), orNullText(item.uuid)}) ||
        !level.commit()) {
        // The id was set before the insert; clearing it keeps the item from naming a row that was
        // not stored.
        item.id = DbID();
        return false;
    }
    return true;
}

// Makes a bare row under an id the caller already has, with its references at 0, to be filled in
// later by updateItem() or the setters. The name is a real SQL NULL here, whereas addItem() stores
// the text NULL for an empty one.
bool VersionTable::addID(DbID id, const BString& uuid)
{
    BSqlQuery query(id.db, true);
    const QString text = QStringLiteral("INSERT INTO Version (id, masterID, thumbID, settingID, importSettingID, name, "
                                        "rating,label,tag,sortdate,remove, uuid) VALUES(?, 0, 0, 0, 0, NULL, 0,0,0,0,0,?)");
    qDebug().noquote() << "VersionTable::addID() " << text;
    return run(query, text, {key(id.id), orNullText(uuid)});
}

// Writes every listed column from the item, so the item must be complete, for instance read by
// getItem() first. One with only id and rating set would also put label and tag back to 0. The
// remove column is not touched.
bool VersionTable::updateItem(VersionTableItem& item)
{
    if (item.id.isNull()) {
        qDebug("!! trying to update item into version with null id");
        return false;
    }
    BSqlQuery query(item.id.db, true);
    return run(query,
               QStringLiteral("UPDATE Version SET masterID=?, thumbID=?, settingID=?, importSettingID=?, name = ?, "
                              "rating = ?, label = ?, tag = ?, sortdate = ?, uuid = ? WHERE id = ?"),
               {key(item.masterID.id), key(item.thumbID.id), key(item.settingID.id), key(item.importSettingID.id),
                orNullText(item.name), item.rating, item.label, item.tag, QString(item.sortdate),
                orNullText(item.uuid), key(item.id.id)});
}

bool VersionTable::markRemoved(DbID id, bool removed) { return removed ? hideWithRecords(id) : showWithRecords(id); }

// The version with its thumbnail and settings records hide together or not at all.
bool VersionTable::hideWithRecords(DbID id)
{
    if (id.isNull())
        return false;
    AssetManager* assets = AssetManager::instance();
    BSqlQuery query(id.db, true);
    TransactionLevel level(query);
    // The references must be read while the version is still visible: once its remove column is
    // set, getItem() no longer finds the row and its records could not be reached.
    VersionTableItem item;
    item.id = id;
    if (!getItem(item))
        return level.commit(); // nothing written: a row that cannot be read is none to remove
    if (item.thumbID.isValid() && !assets->thumbTable.removeID(item.thumbID))
        return false;
    if (item.settingID.isValid() && !assets->newSettingsTable.removeID(item.settingID))
        return false;
    if (item.importSettingID.isValid() && !assets->newSettingsTable.removeID(item.importSettingID))
        return false;
    // The class name is needed: a plain markRemoved() would call the override, which leads
    // straight back into this method.
    if (!AssetDB::markRemoved(id, true))
        return false;
    return level.commit();
}

bool VersionTable::showWithRecords(DbID id)
{
    if (id.isNull())
        return false;
    AssetManager* assets = AssetManager::instance();
    BSqlQuery query(id.db, true);
    TransactionLevel level(query);
    // The reverse order of hiding: the version is shown first, because getItem() below skips a row
    // that is still hidden.
    bool ok = AssetDB::markRemoved(id, false);
    VersionTableItem item;
    item.id = id;
    if (ok && getItem(item)) {
        if (item.thumbID.isValid())
            ok = assets->thumbTable.unRemoveID(item.thumbID);
        // ok carries the first failure forward, so later records are skipped and the level is left
        // uncommitted.
        if (ok && item.settingID.isValid())
            ok = assets->newSettingsTable.unRemoveID(item.settingID);
        if (ok && item.importSettingID.isValid())
            ok = assets->newSettingsTable.unRemoveID(item.importSettingID);
    }
    if (!ok)
        return false;
    return level.commit();
}

bool VersionTable::isIDValid(DbID id)
{
    return rowForID(id, QStringLiteral("SELECT id FROM Version WHERE id = ? and remove =0 LIMIT 1"));
}

// An empty list stands for no visible versions and for a failed query alike. The statement has no
// ORDER BY, so callers must not rely on the order.
QList<DbID> VersionTable::versionsForMaster(DbID master)
{
    QList<DbID> ids;
    BSqlQuery query(master.db, false);
    if (!run(query, QStringLiteral("SELECT id FROM Version WHERE masterID = ? and remove =0"), {key(master.id)}))
        return ids;
    while (query.next())
        ids.append(DbID(master.db, query.value(0).toULongLong()));
    return ids;
}

// Deletes only the version's own row; its thumbnail and settings rows stay. A hidden version is
// refused, since isIDValid() does not see it.
bool VersionTable::deleteID(DbID id)
{
    if (id.isNull() || !isIDValid(id))
        return false;
    BSqlQuery query(id.db, true);
    return run(query, QStringLiteral("DELETE FROM Version WHERE id = ?"), {key(id.id)});
}

DbID VersionTable::getColumn(DbID id, const char* column)
{
    if (id.isNull())
        return DbID();
    BSqlQuery query(id.db, false);
    // SQL parameters cannot stand for column names, so the name goes into the text itself. Callers
    // must pass fixed names, as the getters below do, and no outside input.
    if (!run(query,
             QStringLiteral("SELECT %1 FROM Version WHERE id = ? and remove =0 LIMIT 1").arg(QLatin1String(column)),
             {key(id.id)}) ||
        !query.next())
        return DbID();
    return DbID(id.db, query.value(0).toULongLong());
}

// Does not check the id, which is left to the public setters. There is no test of the remove
// column, so a hidden version is written as well.
bool VersionTable::setColumn(DbID id, const char* column, DbID value)
{
    BSqlQuery query(id.db, true);
    return run(query, QStringLiteral("UPDATE Version SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
               {key(value.id), key(id.id)});
}

DbID VersionTable::getMasterID(DbID id) { return getColumn(id, "masterID"); }
DbID VersionTable::getThumbID(DbID id) { return getColumn(id, "thumbID"); }
DbID VersionTable::getSettingID(DbID id) { return getColumn(id, "settingID"); }

// Only the version's id is checked: a null master is accepted, while setThumbID() and
// setSettingID() refuse a null value.
bool VersionTable::setMasterID(DbID id, DbID value) { return id.isValid() && setColumn(id, "masterID", value); }
bool VersionTable::setThumbID(DbID id, DbID value)
{
    return id.isValid() && value.isValid() && setColumn(id, "thumbID", value);
}
bool VersionTable::setSettingID(DbID id, DbID value)
{
    return id.isValid() && value.isValid() && setColumn(id, "settingID", value);
}

bool VersionTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    const QString name = m_name;
    bool ok = true;
    if (version == 1) {
        ok = run(query, QLatin1String(kSettingIndex));
    } else if (version == 14) {
        // Copies three values out of newsettings into columns of their own. For "rating", %1
        // becomes both the column set and the name looked up. A version without such a setting
        // gets NULL, which getItem() reads as 0. run() stands left of &&, so a failure in one
        // column does not keep the others from being tried.
        for (const char* column : {"rating", "label", "tag"})
            ok = run(query, QStringLiteral("update Version set %1 = ( select value from newsettings  where "
                                           "Version.settingID=newsettings.SettingsID AND newsettings.name = '%1');")
                                .arg(QLatin1String(column))) &&
                 ok;
    } else if (version == 16) {
        // Rebuilds the table without its previewID column. The indexes go first because in SQLite
        // they follow a renamed table and keep their names; CREATE INDEX IF NOT EXISTS would then
        // find the names taken and leave the new table without indexes.
        const QString steps[] = {
            QStringLiteral("Drop index Version_Master_Idx"),
            QStringLiteral("Drop index Version_settingID_Idx"),
            QStringLiteral("ALTER TABLE %1 rename to %1_old").arg(name),
            QStringLiteral("CREATE TABLE IF NOT EXISTS Version ( \t\t\tid INTEGER PRIMARY KEY, \t\t\tmasterID INTEGER, "
                           "\t\t\tthumbID INTEGER, \t\t\tsettingID INTEGER, \t\t\timportSettingID INTEGER, \t\t\tname "
                           "TEXT,\t\t\t\trating INTEGER, \t\t\tlabel INTEGER, \t\t\ttag INTEGER,\t\t\tsortdate TEXT, "
                           "\t\t\tremove INTEGER, \t\t\tuuid  TEXT )"),
            QStringLiteral("INSERT INTO %1 (id,masterID,thumbID,settingID,importSettingID,name,rating,label,tag,sortdate,"
                           "remove,uuid  ) select id,masterID,thumbID,settingID,importSettingID,name,rating,label,tag,"
                           "sortdate,remove,uuid from %1_old")
                .arg(name),
        };
        bool all = true;
        for (const QString& step : steps)
            all = run(query, step) && all;
        // The old table is given up only when every step before has succeeded.
        if (all) {
            ok = run(query, QStringLiteral("DROP TABLE %1_old").arg(name));
        } else {
            qDebug("UPGRADE PROBLEM, attempting to revert");
            // Both are tried whatever the other does, and the answer is false whatever they do;
            // run() logs each that fails.
            const bool dropped = run(query, QStringLiteral("DROP TABLE %1").arg(name));
            const bool renamed = run(query, QStringLiteral("ALTER TABLE %1_old rename to %1").arg(name));
            (void)dropped;
            (void)renamed;
            ok = false;
        }
        // The indexes were dropped by the first two steps, so they are made again on whichever
        // table now bears the name, after a revert too.
        const bool master = run(query, QLatin1String(kMasterIndex));
        const bool setting = run(query, QLatin1String(kSettingIndex));
        // Sets sortdate from the newest 'Date' entry in History: with revisions 3 and 7, the value
        // of 7 is taken. The exists clause leaves versions without such an entry alone; without it
        // their sortdate would become NULL.
        if (ok && master && setting)
            ok = run(query, QStringLiteral("update version set sortdate = (select Newvalue from History where name = "
                                           "'Date' and version.settingID = History.settingsID order by revision desc "
                                           "limit 1) where exists (select newvalue from History where name = 'Date' and "
                                           "version.settingID = History.settingsID order by revision desc limit 1);"));
        else
            ok = false;
    } else {
        // A step that does not concern this table succeeds without an entry in the upgrade log.
        return true;
    }
    logUpgrade(version, db, ok);
    return ok;
}
