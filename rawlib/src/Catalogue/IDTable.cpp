/*
 * Keeps one row per asset id with its type, remove flag and reference count. addID creates a row
 * and returns its number as a DbID; the getters see only rows whose remove is 0 and answer None or
 * 0 for the rest.
 */
#include "Catalogue/IDTable.h"

bool IDTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    // Ignoring a conflict lets this run on an existing catalogue without resetting the reserved
    // row. SQLite picks one more than the largest id present, so with that row in place automatic
    // ids lie above kReservedId.
    return run(query,
               QStringLiteral("CREATE TABLE IF NOT EXISTS ID ( \t\t\tid INTEGER PRIMARY KEY , \t\t\ttype INTEGER, "
                              "\t\t\tremove INTEGER, \t\t\trefcount INTEGER)")) &&
           run(query, QStringLiteral("insert or ignore into ID VALUES ( ?, ? ,0,1 )"),
               {key(kReservedId), int(Container)}) &&
           run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS ID_Remove_Idx  on ID(remove)"));
}

DbID IDTable::addID(IDType type, unsigned long long db, unsigned long long id)
{
    BSqlQuery query(db, true);
    // An id of 0 leaves the choice to SQLite; one that is already taken breaks the primary key and
    // yields a null DbID.
    const bool ok = id != 0
        ? run(query, QStringLiteral("INSERT INTO ID (id, type, refcount,remove ) VALUES( ?,?, 0,0)"),
              {key(id), int(type)})
        : run(query, QStringLiteral("INSERT INTO ID ( type, refcount,remove ) VALUES( ?, 0,0)"), {int(type)});
    if (!ok)
        return DbID();
    // The allocator serves ids that fit a signed 32-bit number.
    return DbID(db, quint64(qint64(query.lastInsertId().toInt())));
}

bool IDTable::isIDValid(DbID id)
{
    return rowForID(id, QStringLiteral("SELECT type FROM ID WHERE id = ? and remove = 0 LIMIT 1"));
}

IDTable::IDType IDTable::getIDType(DbID id)
{
    if (id.isNull())
        return None;
    BSqlQuery query(id.db, false);
    if (run(query, QStringLiteral("SELECT type FROM ID WHERE id = ? and remove = 0 LIMIT 1"), {key(id.id)}) &&
        query.next())
        return IDType(query.value(0).toInt());
    return None;
}

bool IDTable::setIDType(DbID id, IDType type)
{
    if (id.isNull() || type == None)
        return false;
    BSqlQuery query(id.db, true);
    return run(query, QStringLiteral("UPDATE ID SET type = ? WHERE id = ?"), {int(type), key(id.id)});
}

// A result of 0 can mean no references, no such row or a failed query; isIDValid tells a missing
// row apart.
unsigned int IDTable::getRefCount(DbID id)
{
    if (id.isNull() || !isIDValid(id))
        return 0;
    BSqlQuery query(id.db, false);
    if (run(query, QStringLiteral("SELECT refcount FROM ID WHERE id = ? and remove = 0 LIMIT 1"), {key(id.id)}) &&
        query.next())
        return query.value(0).toUInt();
    return 0;
}

bool IDTable::deleteID(DbID id)
{
    if (id.isNull() || !isIDValid(id))
        return false;
    BSqlQuery query(id.db, true);
    // Without AUTOINCREMENT, numbers can return: if 90 is the highest id and is deleted, the next
    // automatic one is 90 again.
    return run(query, QStringLiteral("DELETE FROM ID WHERE id = ?"), {key(id.id)});
}

bool IDTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    if (version == 10) {
        const bool ok = runQuiet(
            query, QStringLiteral("CREATE INDEX IF NOT EXISTS ID_Remove_Idx  on %1(remove)").arg(QString(m_name)));
        logUpgrade(version, db, ok);
    }
    return true;
}
