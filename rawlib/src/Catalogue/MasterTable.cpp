/*
 * Keeps one row per master image, under the same id as its MasterFile row. getItemOrAdd joins the
 * two tables: it finds the file through MasterFileTable and then returns its master, revives a
 * removed file or creates both rows. Ids are stored without their catalogue, so reading attaches
 * the catalogue that was queried.
 */
#include "Catalogue/MasterTable.h"

#include "Utilities/BUuid.h"
#include "DbManager/DbManager.h"
#include "Catalogue/MasterFileTable.h"

bool MasterTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    // addItem inserts by position, so a change in the number or order of these columns must be
    // matched there.
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS Master ( \t\t\tid INTEGER PRIMARY KEY, \t\t\texifID "
                                     "INTEGER, \t\t\tthumbID INTEGER, \t\t\tiptcID INTEGER, \t\t\tpreviewID INTEGER, "
                                     "\t\t\tfileWidth\tINTEGER, \t\t\tfileHeight\tINTEGER, \t\t\tcamera TEXT, "
                                     "\t\t\tmasterVersionHID INTEGER, \t\t\treference INT, \t\t\tdirty INTEGER, "
                                     "\t\t\tdate TEXT, \t\t\tremove INTEGER)")) &&
           run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS MASTERTABLE_Remove_Idx  on Master(remove)"));
}

MasterTableItem MasterTable::getItem(DbID id)
{
    MasterTableItem item;
    if (id.isNull())
        return item;
    BSqlQuery query(id.db, false);
    // The value indexes below follow this select list, not the table: reference comes last here,
    // at 10, but before dirty in the table.
    if (!run(query,
             QStringLiteral("SELECT exifID,thumbID,iptcID,previewID,fileWidth,fileHeight,camera,masterVersionHID,dirty,"
                            "date,reference FROM Master WHERE id = ? and remove =0 LIMIT 1"),
             {key(id.id)}) ||
        !query.next())
        return item;
    item.id = id;
    item.exifID = DbID(id.db, query.value(0).toULongLong());
    item.thumbID = DbID(id.db, query.value(1).toULongLong());
    item.iptcID = DbID(id.db, query.value(2).toULongLong());
    item.previewID = DbID(id.db, query.value(3).toULongLong());
    item.fileWidth = query.value(4).toUInt();
    item.fileHeight = query.value(5).toUInt();
    item.camera = query.value(6).toString();
    item.masterVersionHID = HID(id.db, query.value(7).toULongLong());
    item.dirty = query.value(8).toBool();
    item.date = query.value(9).toString();
    item.reference = query.value(10).toBool();
    return item;
}

// Draws no id of its own: the caller must bring one, as getItemOrAdd does with the id of the file
// row.
bool MasterTable::addItem(MasterTableItem& item)
{
    if (item.id.isNull())
        return false;
    BSqlQuery query(item.id.db, true);
    // The values follow the table's column order: twelve bound ones, then 0 for remove.
    return run(query, QStringLiteral("INSERT INTO Master VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?,?,?,0)"),
               {key(item.id.id), key(item.exifID.id), key(item.thumbID.id), key(item.iptcID.id),
                key(item.previewID.id), item.fileWidth, item.fileHeight, QString(item.camera),
                key(item.masterVersionHID.hid), int(item.reference), int(item.dirty), QString(item.date)});
}

// The bound values follow this statement, where reference comes after date, unlike in addItem. The
// remove column is not touched, so a removed master stays removed.
bool MasterTable::updateItem(MasterTableItem& item)
{
    if (item.id.isNull())
        return false;
    BSqlQuery query(item.id.db, true);
    return run(query,
               QStringLiteral("UPDATE Master set exifID = ?,  thumbID = ? , iptcID = ?, previewID = ? ,fileWidth = "
                              "?,fileHeight = ?, camera = ? , masterVersionHID = ? , dirty = ?, date = ?,reference = ? "
                              "WHERE id = ?"),
               {key(item.exifID.id), key(item.thumbID.id), key(item.iptcID.id), key(item.previewID.id),
                item.fileWidth, item.fileHeight, QString(item.camera), key(item.masterVersionHID.hid),
                int(item.dirty), QString(item.date), int(item.reference), key(item.id.id)});
}

bool MasterTable::deleteID(DbID id)
{
    return writeForID(id, QStringLiteral("DELETE FROM Master WHERE id = ?"));
}

bool MasterTable::isIDValid(DbID id)
{
    return rowForID(id, QStringLiteral("SELECT exifID FROM Master WHERE id = ? and remove =0 LIMIT 1"));
}

// Tells whether some master in the catalogue of id has hid as its master version. Of id only the
// catalogue matters, and removed masters count as well.
bool MasterTable::isMasterHID(DbID id, HID hid)
{
    if (hid.isNull())
        return false;
    BSqlQuery query(id.db, false);
    return run(query, QStringLiteral("SELECT masterVersionHID FROM master WHERE masterVersionHID = ? LIMIT 1"),
               {key(hid.hid)}) &&
           query.next();
}

// Lookup and both rows run in one level on one query: a second importer of the same file waits
// for the first to finish and then finds its master, and a failure or a crash never leaves a
// file row without its master.
MasterTableItem MasterTable::getItemOrAdd(const BString& fileName, const BString& folderPath, const BString& uuid,
                                          DbID folder, HID versionHID)
{
    MasterTableItem item;
    if (folder.isNull() || fileName.isEmpty())
        return item;
    MasterFileTable files;
    // The item reduces the name to its last component, which is why the path below is built from
    // record.filename and not from fileName.
    MasterFileTableItem record(fileName, folder, folderPath);
    BSqlQuery query(folder.db, true);
    TransactionLevel level(query);
    const int found = files.getFileExist(record);
    if (found == 1) {
        // A live file row whose master is missing or removed gives a default item, and nothing is
        // added.
        if (isIDValid(record.id))
            item = getItem(record.id);
        (void)level.commit(); // it wrote nothing
        return item;
    }
    // If the master of a removed file is not valid, control falls through and a new pair is
    // created. The old file row stays removed, and getFileExist then prefers the new live one.
    if (found == 2 && isIDValid(record.id)) {
        // A file row removed when its file vanished comes back with its master.
        if (!files.setRemoveItem(record, 0))
            return MasterTableItem();
        item = getItem(record.id);
        // A revived master is reported as new, just like a created one.
        item.isNew = true;
        return level.commit() ? item : MasterTableItem();
    }
    // getFileExist may have filled in the id and uuid of a removed row; the new row must not
    // inherit them.
    record.id = DbID();
    record.uuid = uuid.isEmpty() ? BString(BUuid::createUuid().toString()) : uuid;
    // The dates are read from disk, so the catalogue's folder path is expanded first. The expanded
    // path is not stored.
    const BString path = DbManager::instance()->expandFilesystemPath(
        folder.db, BString(QString(folderPath) + QLatin1Char('/') + QString(record.filename)));
    record.fileDate = catalogueDate(MasterFileTable::readFileDate(path));
    record.xmpDate = catalogueDate(MasterFileTable::readXmpDate(path));
    if (!files.addItem(record, folder.db))
        return MasterTableItem();
    // The master takes the file row's id; the lookups above rely on this when they pass record.id
    // to isIDValid and getItem.
    item.id = record.id;
    item.masterVersionHID = versionHID;
    if (!addItem(item))
        return MasterTableItem();
    item.isNew = true;
    // If the commit fails, the filled item is discarded, so the caller never gets an id whose rows
    // were not kept.
    return level.commit() ? item : MasterTableItem();
}
