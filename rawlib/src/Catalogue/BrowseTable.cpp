/*
 * Keeps the rows that tie versions to metadata nodes, and reads keyword values from the settings
 * tables of the same catalogues. Outside the schema upgrade a row is never deleted: a flag marks
 * it removed, the link lookups skip it, and the same calls can bring it back. Methods that take
 * inTransaction either join the transaction their caller has open and merely report a failure, or
 * open one of their own and commit or roll it back. Changes address a row by its hid, and a pair
 * of node and version is first turned into one. Copying a version's links goes through the assets
 * of the nodes and not straight into the table.
 */
#include "Catalogue/BrowseTable.h"

#include "Asset/AssetManager.h"
#include "Commands/BUndoData.h"
#include "MetaBrowser/MetaDataAsset.h"
#include "Catalogue/MetaVersionList.h"

#include <QDebug>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>

namespace {
// Shared by the first set-up and the rebuild in upgrade, so both give the same layout. hid is an
// INTEGER PRIMARY KEY, which SQLite numbers itself when an insert leaves it out.
const char* const kColumns = "(hid INTEGER PRIMARY KEY, id INTEGER, childID INTEGER, value TEXT, master INTEGER, "
                             "private INTEGER, implied INTEGER, remove INTEGER)";
// In SQLite the schema name goes on the index; the table after "on" must stay bare and is looked
// up in that same schema.
const char* const kBigIndex = "CREATE INDEX IF NOT EXISTS metaDb.Browse_Big_Idx on Browse(id, remove, value, childid)";
const char* const kBig2Index = "CREATE INDEX IF NOT EXISTS metaDb.Browse_Big2_Idx on Browse(id, remove, childid)";
const char* const kChildIndex = "CREATE INDEX IF NOT EXISTS metaDb.ChildId_Id_Idx on Browse(childid, id)";
const char* const kRemoveIndex = "CREATE INDEX IF NOT EXISTS metaDb.Browse_remove_Idx on Browse(remove)";
// remove is fixed to 0, so a new link is live at once. The six placeholders are filled by
// insertValues and must stay in its order.
const char* const kInsert = "INSERT INTO Browse (id, childID, value, master, private, implied, remove) "
                            "VALUES(?, ?, ?, ?, ?, ?, '0')";

// SQLite limits the parameters of one statement, so long id lists are cut into parts of this size.
const int kIdsPerStatement = AssetDB::idsPerStatement;

QVariantList insertValues(DbID node, const BrowseTableItem& item)
{
    return {AssetDB::key(node.id), AssetDB::key(item.childID.id), QString(item.value), item.master ? 1 : 0,
            item.isPrivate ? 1 : 0, item.implied ? 1 : 0};
}
} // namespace

// Keywords that differ just in case compare as equal here: neither "cat" nor "Cat" comes before
// the other. A sort that should keep their order has to be a stable one.
bool keywordsCompar(const QString& a, const QString& b)
{
    return QString::localeAwareCompare(a.toUpper(), b.toUpper()) < 0;
}

// The table has to come before its indexes, and the chain stops at the first failure. Since each
// statement says IF NOT EXISTS, a repeated call leaves existing data alone.
bool BrowseTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS metaDb.Browse %1").arg(QLatin1String(kColumns))) &&
           run(query, QLatin1String(kBigIndex)) && run(query, QLatin1String(kBig2Index)) &&
           run(query, QLatin1String(kChildIndex)) && run(query, QLatin1String(kRemoveIndex));
}

// Takes the table one step on from the given version; versions other than 1, 7 and 15 need no
// change here and succeed. The statements run on the caller's query, so they belong to whatever
// transaction it is in.
bool BrowseTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    bool ok = true;
    if (version == 1) {
        ok = run(query, QLatin1String(kBig2Index));
    } else if (version == 7) {
        ok = run(query, QLatin1String(kRemoveIndex));
    } else if (version == 15) {
        // Live rows only, leading blanks cut, private cleared, duplicates merged, renumbered.
        if (!run(query, QStringLiteral("CREATE TABLE metaDb.Browse_new %1").arg(QLatin1String(kColumns))) ||
            !run(query, QStringLiteral("INSERT into Browse_new SELECT DISTINCT NULL,id,childid,ltrim(value,' '),"
                                       "master,0,implied,0  FROM browse WHERE remove = 0")))
            return false;
        // Each index is tried even after another failed, but the old table is dropped only when
        // all four went.
        bool dropped = true;
        for (const char* index : {"Browse_Big_Idx", "Browse_Big2_Idx", "ChildId_Id_Idx", "Browse_remove_Idx"})
            dropped = run(query, QStringLiteral("DROP INDEX metaDb.%1").arg(QLatin1String(index))) && dropped;
        if (!dropped || !run(query, QStringLiteral("DROP TABLE Browse")) ||
            !run(query, QStringLiteral("ALTER TABLE Browse_new rename to Browse")))
            return false;
        // Made after the rename, because the statements name the table Browse.
        bool made = true;
        for (const char* index : {kChildIndex, kRemoveIndex, kBigIndex, kBig2Index})
            made = run(query, QLatin1String(index)) && made;
        if (!made)
            return false;
    }
    logUpgrade(version, db, ok);
    return ok;
}

// A row marked as removed counts as invalid, just like a missing one or a null hid.
bool BrowseTable::isIDValid(HID hid)
{
    if (hid.isNull())
        return false;
    BSqlQuery query(hid.db, false);
    return run(query, QStringLiteral("SELECT hid FROM Browse where hid = ? and remove = 0 LIMIT 1"), {key(hid.hid)}) &&
           query.next();
}

// Runs a finished SELECT from the caller and sorts its rows by kind. The result needs columns
// named dbtype and dbid. Both lists are emptied only once the statement has run, so a failing one
// leaves the caller's lists as they were.
bool BrowseTable::runQuery(const BString& sql, QList<DbID>& versions, QList<DbID>& masters, unsigned long long db)
{
    BSqlQuery query(db, false);
    if (!run(query, sql) || !query.isActive())
        return false;
    versions.clear();
    masters.clear();
    // indexOf gives -1 for a missing column, which then reads as 0. Without dbtype each row
    // therefore ends in the log branch and both lists stay empty.
    const int typeColumn = query.record().indexOf(QStringLiteral("dbtype"));
    const int idColumn = query.record().indexOf(QStringLiteral("dbid"));
    while (query.next()) {
        // 2 is a version and 1 a master: a row with dbtype 2 and dbid 40 appends DbID(db, 40) to
        // versions. Other types are logged and passed over without failing the call.
        const int type = typeColumn < 0 ? 0 : query.value(typeColumn).toInt();
        const quint64 id = idColumn < 0 ? 0 : query.value(idColumn).toULongLong();
        if (type == 2)
            versions.append(DbID(db, id));
        else if (type == 1)
            masters.append(DbID(db, id));
        else
            qDebug("ID %d is not a master or version type (%d)", int(id), type);
    }
    return true;
}

// Adds to the counts already in the map and does not clear it, so a caller that wants fresh
// numbers passes an empty one. The versions may come from several catalogues; each is queried on
// its own.
bool BrowseTable::getKeywordsForVersions(QMap<QString, int>& counts, const QList<DbID>& versions,
                                         const BString& name) const
{
    // Each version once: the parts are counted one after another and their counts added.
    QMap<quint64, QList<quint64>> byCatalogue;
    QSet<DbID> seen;
    for (const DbID& v : versions)
        if (!seen.contains(v)) {
            seen.insert(v);
            byCatalogue[v.db].append(v.id);
        }
    for (auto it = byCatalogue.constBegin(); it != byCatalogue.constEnd(); ++it) {
        BSqlQuery query(it.key(), true);
        const QList<quint64>& ids = it.value();
        // Collected per catalogue and merged after its last part, so a failing part adds nothing
        // of its own catalogue. Counts of catalogues finished earlier stay in the map.
        QMap<QString, int> found;
        for (int from = 0; from < ids.size(); from += kIdsPerStatement) {
            const QList<quint64> part = ids.mid(from, kIdsPerStatement);
            QVariantList values;
            for (quint64 id : part)
                values.append(key(id));
            // Bound last, because the placeholder for the name follows the list of ids in the
            // statement.
            values.append(QString(name));
            if (!run(query,
                     QStringLiteral("select value,count(*) from NewSettingsMulti where settingsID in (select settingID "
                                    "from Version where id in (%1)) AND name = ? and value is not null group by value "
                                    "order by value")
                         .arg(AssetDB::placeholders(part.size())),
                     values))
                return false;
            while (query.next())
                found[query.value(0).toString()] += query.value(1).toInt();
        }
        // A keyword found 3 times in one catalogue and 2 times in another ends with 5.
        for (auto f = found.constBegin(); f != found.constEnd(); ++f)
            counts[f.key()] += f.value();
    }
    return true;
}

// Gives the values as one comma-separated text without blanks after the commas: "cat" and "Ant"
// become "Ant,cat". A version without values yields an empty text and still true; on a failed
// query text is left alone.
bool BrowseTable::getKeywordsForVersion(BString& text, DbID version, const BString& name) const
{
    BSqlQuery query(version.db, false);
    if (!run(query,
             QStringLiteral("SELECT value from newsettingsmulti as S INNER JOIN version ON version.settingID = "
                            "S.settingsID WHERE S.name = ? AND version.id = ? AND S.value IS NOT NULL"),
             {QString(name), key(version.id)}))
        return false;
    // simplified() trims the value and folds inner runs of white space to one blank, so line
    // breaks in a keyword do not reach the joined text.
    QStringList values;
    while (query.next())
        values.append(query.value(0).toString().simplified());
    std::stable_sort(values.begin(), values.end(), keywordsCompar);
    text = BString(values.join(QLatin1Char(',')));
    return true;
}

// Finds a live row by its hid when that is set, otherwise by node and version, which must then
// both be set and lie in the same catalogue. Success fills in the hid, so a later change can
// address the row directly. On failure item is unchanged.
bool BrowseTable::getChildItem(BrowseTableItem& item)
{
    // The order here fixes the positions 0 to 5 read at the end. master is not among the columns,
    // so that field keeps what the caller put there.
    const char* const columns = "SELECT hid, private, implied, id, childid, value FROM Browse WHERE remove = 0 AND ";
    unsigned long long db;
    QString sql;
    QVariantList values;
    if (item.hid.isValid()) {
        db = item.hid.db;
        sql = QLatin1String(columns) + QStringLiteral("hid = ? LIMIT 1");
        values = {key(item.hid.hid)};
    } else {
        if (item.childID.isNull() || item.id.isNull() || item.childID.db != item.id.db)
            return false;
        db = item.id.db;
        sql = QLatin1String(columns) + QStringLiteral("id = ? AND childid = ? LIMIT 1");
        values = {key(item.id.id), key(item.childID.id)};
    }
    BSqlQuery query(db, false);
    if (!run(query, sql, values) || !query.next())
        return false;
    item.hid = HID(db, query.value(0).toULongLong());
    item.isPrivate = query.value(1).toInt() != 0;
    item.implied = query.value(2).toInt() != 0;
    item.id = DbID(db, query.value(3).toULongLong());
    item.childID = DbID(db, query.value(4).toULongLong());
    item.value = query.value(5).toString();
    return true;
}

// Stores one link and returns its place in item. The version comes from item.childID, and the node
// from the node argument whatever item.id held before.
bool BrowseTable::addChildItem(const MetaTableItem& node, BrowseTableItem& item, unsigned long long db, bool)
{
    BSqlQuery query(db, true);
    if (!run(query, QLatin1String(kInsert), insertValues(node.id, item)))
        return false;
    item.hid = HID(db, query.lastInsertId().toULongLong());
    item.id = DbID(db, node.id.id);
    return true;
}

// With inTransaction the caller owns the transaction and must undo it on false; without it the
// rows are stored together or not at all. The hids put into items are good for use only after a
// true result, since a rollback takes their rows away.
bool BrowseTable::addVersions(DbID node, QList<BrowseTableItem>& items, bool inTransaction)
{
    BSqlQuery query(node.db, true);
    // A level that cannot be opened is none to write in.
    if (!inTransaction && !query.connection().transaction(false))
        return false;
    // An empty list counts as a failure, so an own transaction is rolled back and the caller gets
    // false.
    bool ok = !items.isEmpty();
    for (BrowseTableItem& item : items) {
        // Later items are still tried after one fails. A failed one gets hid 0, which tells it
        // from the others when the caller owns the transaction.
        const bool inserted = run(query, QLatin1String(kInsert), insertValues(node, item));
        item.hid = HID(node.db, inserted ? query.lastInsertId().toULongLong() : 0);
        ok = inserted && ok;
    }
    if (inTransaction)
        return ok;
    if (!ok) {
        (void)query.connection().rollback(); // failing already; the handle logs a refused one
        return false;
    }
    return query.connection().commit();
}

// Marks or restores the listed rows, and reports an empty list as a failure. An UPDATE that
// matches no row is no error in SQL, so a hid that is gone does not make the result false.
bool BrowseTable::setVersionsRemoved(MetaVersionList& list, bool remove, bool inTransaction)
{
    BSqlQuery query(list.metaItem.id.db, true);
    // A level that cannot be opened is none to write in.
    if (!inTransaction && !query.connection().transaction(false))
        return false;
    bool ok = !list.browseItems.isEmpty();
    for (const BrowseTableItem& item : qAsConst(list.browseItems))
        ok = run(query, QStringLiteral("UPDATE Browse SET remove = ? WHERE hid = ?"),
                 {remove ? 1 : 0, key(item.hid.hid)}) &&
             ok;
    if (inTransaction)
        return ok;
    if (!ok) {
        (void)query.connection().rollback(); // failing already; the handle logs a refused one
        return false;
    }
    return query.connection().commit();
}

// Appends to hids without clearing it, so the rows of several versions can be gathered in one
// list.
bool BrowseTable::getVersionData(DbID version, QList<HID>& hids)
{
    BSqlQuery query(version.db, true);
    if (!run(query, QStringLiteral("SELECT hid FROM Browse WHERE childid = ? AND remove = 0"), {key(version.id)}))
        return false;
    while (query.next())
        hids.append(HID(version.db, query.value(0).toULongLong()));
    return true;
}

// The catalogue is taken from the first hid and the others are matched by number alone, so a list
// must not mix catalogues.
bool BrowseTable::setDataRemoved(QList<HID>& hids, bool remove, bool inTransaction)
{
    if (hids.isEmpty())
        return false;
    BSqlQuery query(hids.first().db, true);
    // A level that cannot be opened is none to write in.
    if (!inTransaction && !query.connection().transaction(false))
        return false;
    // In parts, all inside the one transaction: the rows change together or not at all.
    bool ok = true;
    // With parts of n ids, 2n + 1 hids take three statements, the last with a single id. The loop
    // ends at the first failure, since the whole change is then to be undone.
    for (int from = 0; ok && from < hids.size(); from += kIdsPerStatement) {
        const QList<HID> part = hids.mid(from, kIdsPerStatement);
        // The flag goes in first because its placeholder stands before the list of hids.
        QVariantList values{remove ? 1 : 0};
        for (const HID& h : part)
            values.append(key(h.hid));
        const QString sql =
            QStringLiteral("UPDATE Browse SET remove = ? WHERE hid IN (%1)").arg(AssetDB::placeholders(part.size()));
        ok = run(query, sql, values);
        if (!ok)
            qDebug().noquote() << sql;
    }
    if (inTransaction)
        return ok;
    if (!ok) {
        (void)query.connection().rollback(); // failing already; the handle logs a refused one
        return false;
    }
    return query.connection().commit();
}

bool BrowseTable::setRemoved(HID hid, bool remove)
{
    BSqlQuery query(hid.db, true);
    return run(query, QStringLiteral("UPDATE Browse SET remove = ? WHERE hid = ?"), {remove ? 1 : 0, key(hid.hid)});
}

// Hangs an existing link under another node with a new value; the row keeps its hid, so references
// to it stay good. The old row is looked up in the item's catalogue and changed through the
// node's, so both must be the same.
bool BrowseTable::moveItem(BrowseTableItem item, DbID node, QString value, bool inTransaction)
{
    // item is a copy, and the lookup fills in its hid when the caller knew just node and version.
    // Without this the UPDATE would have no row to name.
    if (!getChildItem(item)) {
        qDebug("BrowseTable::moveItem() - %lld doesn't have child %lld", qlonglong(item.id.id),
               qlonglong(item.childID.id));
        return false;
    }
    BSqlQuery query(node.db, true);
    // A level that cannot be opened is none to write in.
    if (!inTransaction && !query.connection().transaction(false))
        return false;
    const bool ok = run(query, QStringLiteral("UPDATE Browse SET id = ?, value = ? WHERE hid = ?"),
                        {key(node.id), value, key(item.hid.hid)});
    if (inTransaction)
        return ok;
    if (!ok) {
        (void)query.connection().rollback(); // failing already; the handle logs a refused one
        return false;
    }
    return query.connection().commit();
}

// Gives version to the live links of version from. Both are read and written in the catalogue of
// to, so they must belong to the same one. The work has three stages: read the rows, get the node
// assets ready, then write under one level.
bool BrowseTable::copyToNewVersion(DbID from, DbID to, BUndoData* undo)
{
    const unsigned long long db = to.db;
    QList<BrowseTableItem> items;
    {
        BSqlQuery query(db, false);
        if (!runQuiet(query,
                      QStringLiteral("select id, value, master, private, implied from Browse where childid = ? AND "
                                     "remove = 0"),
                      {key(from.id)}))
            return false;
        while (query.next()) {
            BrowseTableItem item;
            // The copy points at the new version and has no hid yet, since it will be stored as a
            // row of its own.
            item.childID = to;
            item.id = DbID(db, query.value(0).toULongLong());
            item.value = query.value(1).toString();
            item.master = query.value(2).toInt() != 0;
            item.isPrivate = query.value(3).toInt() != 0;
            item.implied = query.value(4).toInt() != 0;
            items.append(item);
        }
    }
    // Each node's asset once, however many links point at it; no connection is held meanwhile.
    AutoUser user;
    QMap<DbID, AssetPtr<MetaDataAsset>> nodes;
    QList<DbID> seen;
    for (const BrowseTableItem& item : qAsConst(items)) {
        if (seen.contains(item.id))
            continue;
        seen.append(item.id);
        // A node without a path or an asset is left out of the map. Its links are then skipped in
        // the last loop and do not make the result false.
        const BString path = MetaDataAsset::pathFromID(item.id);
        if (path.isEmpty())
            continue;
        AssetPtr<MetaDataAsset> asset(AssetManager::instance()->getAsset(path, "metadata", DbID(item.id.db, 0)));
        if (asset.isNull())
            continue;
        nodes.insert(item.id, asset);
        asset->waitBlock(user);
    }
    // Opened after the waiting is over, so the transaction does not last while assets load.
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    bool all = true;
    for (const BrowseTableItem& item : qAsConst(items)) {
        auto found = nodes.constFind(item.id);
        if (found == nodes.constEnd())
            continue;
        QList<BrowseTableItem> one{item};
        // Goes through the node's asset so that undo can be handed along. The call stands before
        // "&& all", so one refused link does not stop the next.
        all = found.value()->addVersions(one, true, undo) && all;
    }
    // Commits whatever was added even when a link was refused; false then tells the caller that
    // the copy is incomplete.
    return level.commit() && all;
}
