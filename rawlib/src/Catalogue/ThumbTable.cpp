/*
 * Stores thumbnails as blobs, one row each, and hands them out as heap buffers. addThumb() lets
 * SQLite choose the row id; the other calls take that id and work on the catalogue it names. Rows
 * whose remove column is set count as absent: getThumb() does not return them, and updateThumb()
 * and removeThumb() refuse them through isThumbValid().
 */
#include "Catalogue/ThumbTable.h"

#include <QByteArray>

#include <cstring>

namespace {
const char* const kIndex = "CREATE INDEX IF NOT EXISTS ThumbDb.Thumbs_remove_Idx on Thumb (remove)";
const char* const kSelect = "SELECT thumb FROM Thumb WHERE id = ? and remove =0 LIMIT 1";

QByteArray bytes(const ThumbTable::ThumbTableData& data)
{
    // This QByteArray constructor copies, so the bound value does not depend on the caller's
    // buffer.
    return QByteArray(reinterpret_cast<const char*>(data.data), int(data.size));
}
} // namespace

bool ThumbTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    if (!run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS thumbDb.Thumb ( \t\t\tid INTEGER PRIMARY KEY, \t\t\tremove "
                                   "INTEGER, \t\t\tthumb BLOB NOT NULL)")))
        return false;
    // The index only speeds lookups up: a catalogue without it works.
    (void)runQuiet(query, QLatin1String(kIndex));
    return true;
}

// A null id, a missing or hidden row, a failed query and an empty blob all give the same answer: a
// null pointer with size 0, and nothing to free.
ThumbTable::ThumbTableData ThumbTable::getThumb(DbID id)
{
    ThumbTableData result;
    if (id.isNull())
        return result;
    BSqlQuery query(id.db, false);
    if (!run(query, QLatin1String(kSelect), {key(id.id)}) || !query.next())
        return result;
    const QByteArray blob = query.value(0).toByteArray();
    if (blob.isEmpty())
        return result;
    result.data = new unsigned char[size_t(blob.size())];
    std::memcpy(result.data, blob.constData(), size_t(blob.size()));
    result.size = quint32(blob.size());
    return result;
}

// Tests only that a visible row exists; unlike getThumb() it does not look at whether the blob is
// empty.
bool ThumbTable::isThumbValid(DbID id)
{
    if (id.isNull())
        return false;
    BSqlQuery query(id.db, false);
    return run(query, QLatin1String(kSelect), {key(id.id)}) && query.next();
}

DbID ThumbTable::addThumb(ThumbTableData& data, unsigned long long db)
{
    if (!data.data || data.size == 0)
        return DbID();
    BSqlQuery query(db, true);
    TransactionLevel level(query, true);
    // NULL for the INTEGER PRIMARY KEY makes SQLite assign the row id, which is read back before
    // the query is used again.
    const bool ok = run(query, QStringLiteral("INSERT INTO Thumb  VALUES( NULL,0,? )"), {bytes(data)});
    const DbID id = ok ? DbID(db, query.lastInsertId().toULongLong()) : DbID();
    const bool committed = level.commit();
    // An id is handed out only after the commit, so the caller does not store a reference to a row
    // that was not kept.
    return committed ? id : DbID();
}

bool ThumbTable::updateThumb(DbID id, ThumbTableData data)
{
    if (id.isNull() || !data.data || data.size == 0 || !isThumbValid(id))
        return false;
    BSqlQuery query(id.db, true);
    TransactionLevel level(query, true);
    const bool ok = run(query, QStringLiteral("UPDATE Thumb SET thumb = ? WHERE id = ?"), {bytes(data), key(id.id)});
    const bool committed = level.commit();
    return ok && committed;
}

// Deletes the row for good, in contrast to setting its remove column.
bool ThumbTable::removeThumb(DbID id)
{
    if (id.isNull() || !isThumbValid(id))
        return false;
    BSqlQuery query(id.db, true);
    return run(query, QStringLiteral("DELETE FROM Thumb WHERE id = ?"), {key(id.id)});
}

bool ThumbTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    if (version != 9)
        return true;
    // Here a missing index fails the step, while initialize() goes on without it.
    const bool ok = runQuiet(query, QLatin1String(kIndex));
    logUpgrade(version, db, ok);
    if (!ok)
        logFailure(query);
    return ok;
}
