/*
 * Keeps the file rows of a catalogue and reads the dates of image files and their sidecars. An
 * item carries data both ways: the caller fills in the file name and folder id, and the lookups
 * add the row's id, uuid and dates. A row is live while its remove column is 0, so a file can be
 * hidden and brought back without losing its id. New ids come from IDTable, not from the table
 * itself.
 */
#include "Catalogue/MasterFileTable.h"

#include "Metadata/BModulator.h"
#include "Catalogue/IDTable.h"

#include <QFileInfo>

BString catalogueDate(const QDateTime& date)
{
    static BModulator converter;
    return converter.toSQLDate(date);
}

// ---------------------------------------------------------------- MasterFileTableItem

MasterFileTableItem::MasterFileTableItem(const BString& fileName, const DbID& folder, const BString& folderPath)
    : filename(QFileInfo(QString(folderPath) + QLatin1Char('/') + QString(fileName)).fileName())
{
    // Only the folder's id is kept; the rest of path stays unset until setPathID reads it or the
    // item comes from getItem by id.
    path.id = folder;
}

void MasterFileTableItem::setFileDate(const QDateTime& date) { fileDate = catalogueDate(date); }

void MasterFileTableItem::setXmpDate(const QDateTime& date) { xmpDate = catalogueDate(date); }

void MasterFileTableItem::setPathID(DbID folder, bool read)
{
    path.id = folder;
    if (read) {
        // Read into a separate item, so that a failed lookup leaves path with the new id and its
        // other members untouched.
        PathTableItem folderRow;
        folderRow.id = folder;
        PathTable paths;
        if (paths.getItem(folderRow))
            path = folderRow;
    }
}

// ---------------------------------------------------------------- MasterFileTable

bool MasterFileTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS MasterFile ( \t\t\tid INTEGER PRIMARY KEY, \t\t\tfilename "
                                     "TEXT NOT NULL, \t\t\tpathId INTEGER NOT NULL, \t\t\tfileDate TEXT NOT NULL, "
                                     "\t\t\txmpDate TEXT NOT NULL, \t\t\tremove INTEGER, \t\t\tuuid\tTEXT)")) &&
           run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS MASTER_Remove_Idx  on MasterFile(remove)"));
}

// The result 0 also covers an item that is not usable and a query that failed.
int MasterFileTable::getFileExist(MasterFileTableItem& item)
{
    if (!item.usable())
        return 0;
    BSqlQuery query(item.path.id.db, false);
    // Sorting by remove puts a live row first: with one removed and one live row of the same name,
    // the live one is found and the result is 1.
    if (!run(query,
             QStringLiteral("SELECT id, uuid, remove FROM MasterFile WHERE filename = ? AND pathID = ? order by remove "
                            "LIMIT 1"),
             {QString(item.filename), key(item.path.id.id)}) ||
        !query.next())
        return 0;
    item.id = DbID(item.path.id.db, query.value(0).toULongLong());
    item.uuid = query.value(1).toString();
    return query.value(2).toInt() == 0 ? 1 : 2;
}

// The id and its row go in one level: a failed insert leaves no orphaned id, and the item
// keeps no id that names nothing.
bool MasterFileTable::addItem(MasterFileTableItem& item, unsigned long long db)
{
    if (!item.usable())
        return false;
    // The row is written to the folder's catalogue while its id is drawn for db, so both must name
    // the same catalogue.
    BSqlQuery query(item.path.id.db, true);
    TransactionLevel level(query);
    IDTable ids;
    const DbID id = ids.addID(IDTable::MasterFile, db, 0);
    if (id.isNull())
        return false;
    item.id = id;
    // The literal 0 is the remove column: a new row starts live.
    if (!run(query,
             QStringLiteral("INSERT INTO MasterFile (id, filename, pathId, fileDate, xmpDate, remove, uuid) "
                            "VALUES(?,?,?,?,?,0,?)"),
             {key(id.id), QString(item.filename), key(item.path.id.id), QString(item.fileDate),
              QString(item.xmpDate), QString(item.uuid)})) {
        item.id = DbID();
        return false;
    }
    // The commit can fail after a good insert, so the id is taken back here too.
    if (!level.commit()) {
        item.id = DbID();
        return false;
    }
    return true;
}

// The row is found by item.id, which usable() does not check, so fill it first, for example with
// getFileExist. 0 makes the row live; another value hides it from the lookups that ask for remove
// = 0.
bool MasterFileTable::setRemoveItem(MasterFileTableItem& item, int value)
{
    if (!item.usable())
        return false;
    BSqlQuery query(item.path.id.db, true);
    return run(query, QStringLiteral("UPDATE  MasterFile SET remove = ? where id = ?"), {value, key(item.id.id)});
}

// Finds live rows only, and returns a default item when there is none.
MasterFileTableItem MasterFileTable::getItem(DbID id)
{
    MasterFileTableItem result;
    if (id.isNull())
        return result;
    BSqlQuery query(id.db, false);
    if (!run(query,
             QStringLiteral("SELECT filename, pathID, fileDate, xmpDate, uuid FROM MasterFile WHERE id = ? AND remove =0 "
                            "LIMIT 1"),
             {key(id.id)}) ||
        !query.next())
        return result;
    result.id = id;
    result.filename = query.value(0).toString();
    result.path.id = DbID(id.db, query.value(1).toULongLong());
    result.fileDate = query.value(2).toString();
    result.xmpDate = query.value(3).toString();
    result.uuid = query.value(4).toString();
    // The row holds just the folder's id, so its details are read here. Without a folder row the
    // caller gets a default item rather than a half-filled one.
    PathTable paths;
    if (!paths.getItem(result.path))
        return MasterFileTableItem();
    return result;
}

// Searches by file name and folder and does not look at remove, so a removed row matches too. Of
// path it uses the id and loads nothing further.
bool MasterFileTable::getItem(MasterFileTableItem& item)
{
    if (!item.usable())
        return false;
    BSqlQuery query(item.path.id.db, false);
    if (!run(query, QStringLiteral("SELECT id, fileDate, xmpDate, uuid FROM MasterFile WHERE filename = ? AND pathID = ?"),
             {QString(item.filename), key(item.path.id.id)}) ||
        !query.next())
        return false;
    item.id = DbID(item.path.id.db, query.value(0).toULongLong());
    item.fileDate = query.value(1).toString();
    item.xmpDate = query.value(2).toString();
    item.uuid = query.value(3).toString();
    return true;
}

// Needs item.id set. It also writes remove = 0, so updating a removed row makes it live again.
bool MasterFileTable::updateItem(MasterFileTableItem& item)
{
    if (!item.usable())
        return false;
    BSqlQuery query(item.path.id.db, true);
    return run(query,
               QStringLiteral("UPDATE MasterFile SET filename = ?, pathID = ?, fileDate = ?, xmpDate = ?, remove = 0, "
                              "uuid = ? where id = ?"),
               {QString(item.filename), key(item.path.id.id), QString(item.fileDate), QString(item.xmpDate),
                QString(item.uuid), key(item.id.id)});
}

// Deletes the row for good; setRemoveItem hides it and keeps its id and uuid.
bool MasterFileTable::deleteID(DbID id)
{
    return writeForID(id, QStringLiteral("DELETE FROM MasterFile WHERE id = ?"));
}

// A removed row counts as not valid.
bool MasterFileTable::isIDValid(DbID id)
{
    return rowForID(id, QStringLiteral("SELECT filename FROM MasterFile WHERE id = ? and remove =0 LIMIT 1"));
}

// A missing file gives an invalid date, which catalogueDate turns into empty text.
QDateTime MasterFileTable::readFileDate(const BString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toUTC() : QDateTime();
}

namespace {
QDateTime sidecarDate(const QString& base)
{
    QDateTime result;
    // Both spellings are tried because file systems may tell them apart. If both files exist, the
    // date of ".XMP" is returned, as it is checked last.
    for (const char* suffix : {".xmp", ".XMP"}) {
        const QFileInfo info(base + QLatin1String(suffix));
        if (info.exists())
            result = info.lastModified().toUTC();
    }
    return result;
}
} // namespace

// The sidecar named after the whole file name wins over one that replaces the suffix. Only the
// file name's own last "." counts, so /p.old/readme never reads /p.xmp.
QDateTime MasterFileTable::readXmpDate(const BString& path)
{
    // For /p/a.jpg this looks for /p/a.jpg.xmp, and the code below then for /p/a.xmp.
    const QString file = path;
    QDateTime result = sidecarDate(file);
    if (result.isValid())
        return result;
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    // The + 1 leaves out names that start with their only dot: in /p/.hidden the slash is at 2 and
    // the dot at 3, so no second lookup is made. Without a slash the index is -1, and "a.jpg" with
    // its dot at 1 still passes.
    if (dot > slash + 1)
        result = sidecarDate(file.left(dot));
    return result;
}

bool MasterFileTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    const QString name = m_name;
    if (version == 6) {
        bool ok = true;
        // The order matters: the old table is moved aside to free its name, the new one is
        // created, the rows are copied and the old table is dropped. Ids are carried over, since
        // other tables refer to them, and both dates start as empty text.
        const QString steps[] = {
            QStringLiteral("ALTER TABLE %1 rename to %1_old").arg(name),
            QStringLiteral("CREATE TABLE IF NOT EXISTS MasterFile ( \t\t\t\tid INTEGER PRIMARY KEY, \t\t\t\tfilename TEXT "
                           "NOT NULL, \t\t\t\tpathId INTEGER NOT NULL, \t\t\t\tfileDate TEXT NOT NULL, \t\t\t\txmpDate "
                           "TEXT NOT NULL, \t\t\t\tremove INTEGER, \t\t\t\tuuid TEXT)"),
            QStringLiteral("INSERT INTO %1 (id, filename, pathId, fileDate, xmpDate, remove, uuid) select id, filename, "
                           "pathID, '', '', remove, uuid from %1_old")
                .arg(name),
            QStringLiteral("DROP TABLE %1_old").arg(name),
        };
        for (const QString& step : steps)
            ok = run(query, step) && ok;
        logUpgrade(version, db, ok);
        return ok;
    }
    // Gives older catalogues the index that initialize creates for new ones.
    if (version == 10) {
        const bool ok =
            run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS MASTER_Remove_Idx  on %1(remove)").arg(name));
        logUpgrade(version, db, ok);
    }
    return true;
}
