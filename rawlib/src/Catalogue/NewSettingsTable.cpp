/*
 * Stores the option values of a settings id in two tables and keeps related rows in step when they
 * are written, copied, hidden or deleted. Items travel in maps keyed by layer, and the
 * `isMultiValued` flag of an item decides which of the two tables addOrUpdate writes it to.
 * Methods with an `inTransaction` argument open and close a transaction themselves only when it is
 * false. The deletions and the removed marks always use a level of their own. initialize and
 * upgrade build their tables from the same key and index texts, so both arrive at one schema.
 */
#include "Catalogue/NewSettingsTable.h"

#include "Catalogue/IDTable.h"

#include <QDebug>
#include <QMap>
#include <QPair>

// The methods below do not take this lock themselves; holding it around them is left to the code
// that calls them.
QReadWriteLock NewSettingsTable::s_rwLock;

namespace {
QString createTable(const char* name, const char* key, bool ifNotExists)
{
    // With kSingleKey and `ifNotExists` set, this gives "CREATE TABLE IF NOT EXISTS
    // settingsDb.NewSettings ( ... PRIMARY KEY (settingsID, name, layer))". Without the flag an
    // existing table of that name makes the statement fail.
    return QStringLiteral("CREATE TABLE %1settingsDb.%2 ( settingsID INTEGER, layer INTEGER, name TEXT, value TEXT, "
                          "remove INTEGER, PRIMARY KEY (%3))")
        .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), QLatin1String(name), QLatin1String(key));
}

const char* const kSingleKey = "settingsID, name, layer";
// The value belongs to the key, so one option can have several rows in a layer. Elements "A" and
// "B" make two rows, while a second "A" replaces the first, so a list holds no duplicates.
const char* const kMultiKey = "settingsID, name, layer, value";
const char* const kSingleIndex = "CREATE INDEX IF NOT EXISTS settingsDb.NewSettings_remove_Idx  on NewSettings (remove)";
const char* const kMultiIndex =
    "CREATE INDEX IF NOT EXISTS settingsDb.NewSettingsMulti_remove_Idx  on NewSettingsMulti (remove)";
} // namespace

bool NewSettingsTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    // The order matters: each index needs its table, and the first failure skips the rest.
    return run(query, createTable("NewSettings", kSingleKey, true)) && run(query, QLatin1String(kSingleIndex)) &&
           run(query, createTable("NewSettingsMulti", kMultiKey, true)) && run(query, QLatin1String(kMultiIndex));
}

bool NewSettingsTable::addOrUpdate(const QMultiMap<int, NewSettingsItem>& items, unsigned long long db,
                                   bool inTransaction, bool keepListValues) const
{
    BSqlQuery query(db, true);
    // A level that cannot be opened is none to write in.
    if (!inTransaction && !query.connection().transaction(false))
        return false;
    // Rolls back only a transaction opened here. With `inTransaction` the statements already run
    // stay pending, and the caller has to roll back when it gets false.
    auto fail = [&] {
        if (!inTransaction)
            (void)query.connection().rollback(); // failing already; the handle logs a refused one
        return false;
    };
    // The single values of the id are replaced as a whole, in all layers, so an option absent from
    // `items` loses its row. The id comes from the first item alone, so a map should hold one
    // settings id. An empty map deletes nothing.
    if (!items.isEmpty() && !run(query, QStringLiteral("DELETE from NewSettings where settingsID = ? "),
                                 {key(items.first().settingsID)}))
        return fail();
    // Used as a set: each list option is noted once, however many elements it has. Its old rows
    // must all go before the first element is inserted; deleting while inserting "A" and then "B"
    // would take "A" away again.
    QMap<QPair<quint64, QString>, bool> lists;
    const QString single = QStringLiteral("insert or replace into NewSettings (settingsID, layer, name, value) VALUES( ?, "
                                          "?, ?, ?)");
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        const NewSettingsItem& item = it.value();
        if (item.isMultiValued) {
            lists.insert(qMakePair(quint64(item.settingsID), item.name), true);
            continue;
        }
        if (!run(query, single, {key(item.settingsID), item.layer, item.name, item.value}))
            return fail();
    }
    if (!lists.isEmpty()) {
        // With `keepListValues` the new elements join the stored ones. Otherwise the old elements
        // go in every layer, but only for options that have at least one element in `items`.
        if (!keepListValues) {
            for (auto it = lists.constBegin(); it != lists.constEnd(); ++it)
                if (!run(query, QStringLiteral("DELETE from NewSettingsMulti where settingsID = ? and name = ?"),
                         {key(it.key().first), it.key().second}))
                    return fail();
        }
        // The `remove` column is not named, so rows written here hold NULL in it until setRemoved
        // sets a number. Code that tests the column has to allow for NULL.
        const QString multi = QStringLiteral("insert or replace into NewSettingsMulti (settingsID, layer, name, value) "
                                             "VALUES( ?, ?, ?, ?)");
        for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
            const NewSettingsItem& item = it.value();
            if (item.isMultiValued && !run(query, multi, {key(item.settingsID), item.layer, item.name, item.value}))
                return fail();
        }
    }
    if (!inTransaction)
        return query.connection().commit();
    return true;
}

bool NewSettingsTable::getItems(QMultiMap<int, NewSettingsItem>& out, DbID id, int layer) const
{
    // The placeholder and its bound value are added under the same condition, since their numbers
    // must match.
    const QString filter = layer == -1 ? QString() : QStringLiteral("AND layer = ?");
    QVariantList values{key(id.id)};
    if (layer != -1)
        values.append(layer);
    BSqlQuery query(id.db, false);
    bool ok = true;
    const QString selects[] = {
        QStringLiteral("SELECT settingsID, layer, name, value FROM  NewSettings WHERE settingsID = ? %1").arg(filter),
        QStringLiteral("SELECT settingsID, layer, name, value FROM NewSettingsMulti WHERE settingsID = ? %1").arg(filter),
    };
    for (const QString& select : selects) {
        // A failed select does not stop the other one, so a false result can come with part of the
        // rows in `out`. Rows are added to what the map already holds.
        if (!run(query, select, values)) {
            ok = false;
            continue;
        }
        while (query.next()) {
            NewSettingsItem item;
            item.settingsID = id.id;
            item.layer = query.value(1).toInt();
            item.name = query.value(2).toString();
            item.value = query.value(3).toString();
            out.insert(item.layer, item);
        }
    }
    return ok;
}

DbID NewSettingsTable::duplicateSettings(DbID source, DbID target, bool inTransaction)
{
    BSqlQuery query(source.db, true);
    // A level that cannot be opened is none to write in.
    if (!inTransaction && !query.connection().transaction(false))
        return DbID();
    auto fail = [&] {
        if (!inTransaction)
            (void)query.connection().rollback(); // failing already; the handle logs a refused one
        return DbID();
    };
    // A null target asks for a new settings id. It is drawn inside the transaction, so a copy that
    // fails later takes the new id back with it.
    if (target.isNull()) {
        IDTable ids;
        target = ids.addID(IDTable::Settings, source.db, 0);
    }
    if (target.isNull()) {
        qDebug("Invalid ID in NewSettingsTable::duplicateSettings()");
        return fail();
    }
    for (const char* table : {"NewSettings", "NewSettingsMulti"}) {
        // The new id is bound first, as a constant column of the select, and the source id second.
        // Both belong to the connection of `source.db`, so the target must be an id of the same
        // catalogue. This is a plain insert: a target that already has a row with the same key
        // fails rather than being overwritten. The removed mark is copied as it is.
        if (!run(query,
                 QStringLiteral("INSERT into %1 ( settingsID,layer,name,value,remove ) SELECT ?, layer, name, "
                                "value,remove FROM %1 where settingsID = ?")
                     .arg(QLatin1String(table)),
                 {key(target.id), key(source.id)}))
            return fail();
    }
    if (!inTransaction && !query.connection().commit())
        return DbID();
    return target;
}

// The four deletions of one settings id go or stay together.
bool NewSettingsTable::deleteSettings(DbID id)
{
    BSqlQuery query(id.db, true);
    TransactionLevel level(query);
    // The Revision rows are found through History, so they must be deleted before the History rows
    // that name them.
    const QString steps[] = {
        QStringLiteral("DELETE from NewSettings where settingsID = ?"),
        QStringLiteral("DELETE from NewSettingsMulti where settingsID = ?"),
        QStringLiteral("DELETE from Revision where revision in (select revision from History where settingsID = ?)"),
        QStringLiteral("DELETE from History where settingsID = ?"),
    };
    for (const QString& step : steps)
        if (!run(query, step, {key(id.id)}))
            return false;
    return level.commit();
}

// The value rows, the history and the Settings row of one id hide or show together.
bool NewSettingsTable::setRemoved(DbID id, int value)
{
    if (id.isNull())
        return false;
    BSqlQuery query(id.db, true);
    TransactionLevel level(query);
    for (const char* table : {"NewSettings", "NewSettingsMulti", "History"})
        if (!run(query, QStringLiteral("UPDATE %1 SET remove = ? WHERE settingsID = ?").arg(QLatin1String(table)),
                 {value, key(id.id)}))
            return false;
    // Settings is keyed by `id` and not by `settingsID`, which keeps it out of the loop above.
    if (!run(query, QStringLiteral("UPDATE Settings SET remove = ? WHERE id = ?"), {value, key(id.id)}))
        return false;
    return level.commit();
}

bool NewSettingsTable::markRemoved(DbID id, bool removed) { return setRemoved(id, removed ? 1 : 0); }


// A version without a branch here changes nothing and counts as successful.
bool NewSettingsTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    bool ok = true;
    if (version == 8) {
        if (!run(query, QLatin1String(kSingleIndex)))
            return false;
    } else if (version == 9) {
        // Both statements run even if the first fails; the combined result is logged and returned.
        const bool index = run(query, QLatin1String(kMultiIndex));
        const bool obsolete =
            run(query, QStringLiteral("DELETE from NewSettings where name in ('d1color','nfringe','gamma3','disablegains',"
                                      "'zoomX','zoomY','ZoomZoom','resetrb','highqinterpon','dmedge','dmdetail','dmblur',"
                                      "'kiterations')"));
        ok = index && obsolete;
    } else if (version == 15) {
        // SQLite cannot change a primary key in place, so the rows move to a new table that then
        // takes the old name. Rows marked removed are left behind. The NULL test is needed because
        // `NULL != 1` is not true in SQL and would drop unmarked rows. The copied rows get 0 as
        // their mark, and a value "a; b" becomes "a;b". The select has to follow the column order
        // of createTable, as the insert names no columns.
        const QString steps[] = {
            createTable("NewSettingsMulti_new", kMultiKey, false),
            QStringLiteral("INSERT into NewSettingsMulti_new select settingsID, layer, name, replace(value, '; ', ';'),0 "
                           "from NewSettingsMulti where remove !=1 OR remove is NULL"),
            QStringLiteral("DROP INDEX NewSettingsMulti_remove_Idx"),
            QStringLiteral("DROP TABLE NewSettingsMulti"),
            QStringLiteral("ALTER TABLE NewSettingsMulti_new rename to NewSettingsMulti"),
            QLatin1String(kMultiIndex),
        };
        // Each step builds on the one before; stopping at a failed copy keeps the old table from
        // being dropped.
        for (const QString& step : steps)
            if (!run(query, step))
                return false;
    }
    logUpgrade(version, db, ok);
    return ok;
}
