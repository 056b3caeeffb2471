/*
 * Stores metadata texts as rows of Exif and the root id as the row of Root. A text counts only
 * while its remove column is 0; reading, updating and deleting first ask isExifValid, which turns
 * down null references, missing rows and marked ones. Adding or updating a text and replacing the
 * root each run inside a TransactionLevel and report success only after its commit.
 */
#include "Catalogue/ExifTable.h"

namespace {
const char* const kSelect = "SELECT exif FROM Exif WHERE id = ? and remove =0 LIMIT 1";
}

bool ExifTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    // AUTOINCREMENT keeps SQLite from giving the id of a deleted row to a new one, so an old DbID
    // cannot come to name another text. Table names ignore case: EXIF is this same table.
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS Exif ( \t\t\tid INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "\t\t\tremove INTEGER , \t\t\texif BLOB NOT NULL )")) &&
           run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS EXIF_Remove_Idx  on EXIF(remove)"));
}

bool ExifTable::isExifValid(DbID id)
{
    if (id.isNull())
        return false;
    BSqlQuery query(id.db, false);
    return run(query, QLatin1String(kSelect), {key(id.id)}) && query.next();
}

XQString ExifTable::getExif(DbID id)
{
    if (id.isNull() || !isExifValid(id))
        return XQString();
    BSqlQuery query(id.db, false);
    if (!run(query, QLatin1String(kSelect), {key(id.id)}) || !query.next())
        return XQString();
    return XQString(query.value(0).toString());
}

DbID ExifTable::addExif(XQString text, unsigned long long db)
{
    if (text.empty())
        return DbID();
    BSqlQuery query(db, true);
    TransactionLevel level(query, true);
    const bool ok = run(query, QStringLiteral("INSERT INTO Exif VALUES(NULL, 0,?)"), {text.value()});
    // Taken right after the insert, before another one on this connection can replace it. If the
    // insert or the commit fails, the result is DbID(db, 0), which is null although it still names
    // the catalogue.
    const quint64 row = ok ? query.lastInsertId().toULongLong() : 0;
    const bool committed = level.commit();
    return DbID(db, committed ? row : 0);
}

bool ExifTable::updateExif(DbID id, XQString text)
{
    // An UPDATE that matches no row still succeeds in SQL, and the statement below does not test
    // remove, so this check is what turns a missing or marked row into false.
    if (id.isNull() || text.empty() || !isExifValid(id))
        return false;
    BSqlQuery query(id.db, true);
    TransactionLevel level(query, true);
    const bool ok = run(query, QStringLiteral("UPDATE Exif SET exif = ? WHERE id = ?"), {text.value(), key(id.id)});
    const bool committed = level.commit();
    return ok && committed;
}

bool ExifTable::removeExif(DbID id)
{
    if (id.isNull() || !isExifValid(id))
        return false;
    BSqlQuery query(id.db, true);
    return run(query, QStringLiteral("DELETE FROM Exif WHERE id = ?"), {key(id.id)});
}

bool ExifTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    if (version == 10) {
        // The result is only logged: the index affects speed and not content, so a failure here
        // does not stop the upgrade.
        const bool ok = runQuiet(
            query, QStringLiteral("CREATE INDEX IF NOT EXISTS EXIF_Remove_Idx  on %1(remove)").arg(QString(m_name)));
        logUpgrade(version, db, ok);
    }
    return true;
}

// ---------------------------------------------------------------- RootTable

bool RootTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return run(query,
               QStringLiteral("CREATE TABLE IF NOT EXISTS Root ( \t\t\tid INTEGER PRIMARY KEY, \t\t\tremove INTEGER)"));
}

RootItem RootTable::getRootItem(unsigned long long db)
{
    RootItem item;
    BSqlQuery query(db, false);
    // An empty table or a failed query leaves both parts 0, a pair that setRootItem refuses.
    if (run(query, QStringLiteral("SELECT id FROM Root")) && query.next()) {
        item.db = db;
        item.id = query.value(0).toULongLong();
    }
    return item;
}

bool RootTable::setRootItem(RootItem& item)
{
    if (item.db == 0 || item.id == 0)
        return false;
    BSqlQuery query(item.db, true);
    // The old root goes only with the new one in its place (each failure logged).
    TransactionLevel level(query);
    // Root.id is the primary key: without this delete, storing the same id again would conflict,
    // and a different id would leave two rows while getRootItem reads one.
    const bool cleared = run(query, QStringLiteral("DELETE FROM Root"));
    const bool ok = run(query, QStringLiteral("INSERT INTO Root VALUES(?,0)"), {key(item.id)});
    if (!cleared || !ok)
        return false;
    return level.commit();
}
