/*
 * Keeps one ContainerInfo row per container: its path, parent, open state, description, reference
 * and time of last viewing. Both look-ups go through read(), which joins the Container table to
 * fetch the container's own hid and passes over rows whose remove is not 0. The children are not
 * loaded here; ContainerTable::getItem adds them to the same ContainerItem, once its id is known.
 */
#include "Catalogue/ContainerInfoTable.h"

#include <QDateTime>

// Each part has a fixed width and the largest unit comes first, so comparing two stamps as text
// compares their times, as long as the local clock was not set back between them.
QString ContainerInfoTable::now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The column order matters: addItem inserts by position. viewed is declared INTEGER but takes the
// text of now(), which SQLite keeps as text because it does not read as a number.
bool ContainerInfoTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS ContainerInfo ( \t\t\tid INTEGER PRIMARY KEY, \t\t\tpathID "
                                     "INTEGER, \t\t\topen INTEGER, \t\t\ttopItemID INTEGER, \t\t\tparentID INTEGER, "
                                     "\t\t\tremove INTEGER, \t\t\tdescription TEXT,\t\t\treference INTEGER,\t\t\tviewed "
                                     "INTEGER)"));
}

// where is pasted into the SQL, so it must be a fixed column name; value is bound. The item is
// changed only once a row has been found.
bool ContainerInfoTable::read(ContainerItem& item, unsigned long long db, const QString& where, const QVariant& value,
                              bool byPath)
{
    BSqlQuery query(db, false);
    if (!run(query,
             QStringLiteral("SELECT ContainerInfo.%1,ContainerInfo.open,ContainerInfo.topItemID,ContainerInfo.parentID,"
                            "ContainerInfo.description, Container.hid ,ContainerInfo.reference FROM ContainerInfo left "
                            "join Container on Container.ChildID = ContainerInfo.id WHERE ContainerInfo.%2 = ? and "
                            "ContainerInfo.remove =0")
                 .arg(byPath ? QStringLiteral("id") : QStringLiteral("pathID"), where),
             {value}) ||
        !query.next())
        return false;
    // The first column is the key the caller lacks: a search by pathID brings the id, a search by
    // id brings the pathID.
    if (byPath)
        item.id = DbID(db, query.value(0).toULongLong());
    else
        item.pathID = DbID(db, query.value(0).toULongLong());
    item.open = query.value(1).toInt() != 0;
    item.topItemID = DbID(db, query.value(2).toULongLong());
    item.parentID = DbID(db, query.value(3).toULongLong());
    item.description = query.value(4).toString();
    // A container that is nobody's child, such as a root, has no joined row: the NULL reads as 0,
    // but the hid still carries the catalogue.
    item.hid = HID(db, query.value(5).toULongLong());
    item.reference = DbID(db, query.value(6).toULongLong());
    return true;
}

bool ContainerInfoTable::getItem(ContainerItem& item)
{
    if (item.id.isNull())
        return false;
    return read(item, item.id.db, QStringLiteral("id"), key(item.id.id), false);
}

// Needs pathID set and fills in the id. False means either no row or a failed query, and the item
// then keeps what it held.
bool ContainerInfoTable::getForLibPath(ContainerItem& item, unsigned long long db)
{
    return read(item, db, QStringLiteral("pathID"), key(item.pathID.id), true);
}

// The id and the row go in one level: a failed insert leaves no orphaned id.
bool ContainerInfoTable::addItem(ContainerItem& item, IDTable::IDType, unsigned long long db)
{
    // An id the caller brings decides the catalogue; db counts only when there is none.
    const unsigned long long catalogue = item.id.isValid() ? item.id.db : db;
    BSqlQuery query(catalogue, true);
    TransactionLevel level(query);
    const bool allocated = item.id.isNull();
    if (allocated) {
        IDTable ids;
        item.id = ids.addID(IDTable::Container, db, 0);
        if (item.id.isNull())
            return false;
    }
    // Eight bound values plus the literal 0 for remove fill the nine columns in order, viewed
    // last.
    const bool ok = run(query, QStringLiteral("INSERT INTO ContainerInfo VALUES(?, ?, ?, ?, ?, 0,?, ?, ?)"),
                        {key(item.id.id), key(item.pathID.id), int(item.open), key(item.topItemID.id),
                         key(item.parentID.id), QString(item.description), key(item.reference.id), now()});
    if (ok && level.commit())
        return true;
    // Only an id handed out here is taken back; one the caller brought stays in the item.
    if (allocated)
        item.id = DbID();
    return false;
}

// Overwrites every property but viewed, so the item must be fully loaded first: one holding just
// an id would blank the path and description. remove=0 also brings a removed row back.
bool ContainerInfoTable::updateItem(ContainerItem& item)
{
    BSqlQuery query(item.id.db, true);
    return run(query,
               QStringLiteral("UPDATE ContainerInfo SET pathID=?, open=?, topItemID=?, parentID=?, description=?,"
                              "reference = ?, remove=0 WHERE id=?"),
               {key(item.pathID.id), int(item.open), key(item.topItemID.id), key(item.parentID.id),
                QString(item.description), key(item.reference.id), key(item.id.id)});
}

// Touches one column, so an item with just id and open set is enough.
bool ContainerInfoTable::updateOpen(ContainerItem& item)
{
    BSqlQuery query(item.id.db, true);
    return run(query, QStringLiteral("UPDATE ContainerInfo SET open=? WHERE id=?"), {int(item.open), key(item.id.id)});
}

bool ContainerInfoTable::updateViewed(ContainerItem& item)
{
    BSqlQuery query(item.id.db, true);
    return runQuiet(query, QStringLiteral("UPDATE ContainerInfo SET viewed=? WHERE id=?"), {now(), key(item.id.id)});
}

bool ContainerInfoTable::updateRefereceID(ContainerItem& item)
{
    BSqlQuery query(item.id.db, true);
    return run(query, QStringLiteral("update ContainerInfo set reference = ? where id = ? "),
               {key(item.reference.id), key(item.id.id)});
}

bool ContainerInfoTable::deleteID(DbID id)
{
    return writeForID(id, QStringLiteral("DELETE FROM ContainerInfo WHERE id = ?"));
}

// Asks by id alone, so a row marked as removed counts as well.
bool ContainerInfoTable::isIDValid(DbID id)
{
    return rowForID(id, QStringLiteral("SELECT id FROM ContainerInfo WHERE id = ? LIMIT 1"));
}

// Existing rows get NULL in viewed. ADD COLUMN appends, which gives an upgraded table the same
// column order as a new one, as addItem needs.
bool ContainerInfoTable::upgrade(unsigned int version, unsigned long long, BSqlQuery& query)
{
    if (version != 11)
        return true;
    return runQuiet(query, QStringLiteral("ALTER TABLE %1 ADD COLUMN viewed INTEGER").arg(QString(m_name)));
}
