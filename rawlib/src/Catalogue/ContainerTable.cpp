/*
 * Stores which container holds which child, one Container row per placement, and keeps the loaded
 * children inside ContainerItem. A row is known by its hid, so one child can sit in several
 * containers. Removing sets a flag and leaves the row in place; the look-ups that return children
 * or counts skip flagged rows. Adding writes the database first and then the item's map, from
 * which the list of hids is rebuilt on demand. Copy-constructing a ContainerItem takes its
 * properties but not its children.
 */
#include "Catalogue/ContainerTable.h"

#include "Asset/AssetManager.h"

#include <QDebug>
#include <QStringList>

namespace {
// The order readChild expects when withId is true: id at 6, isStack at 7. Change both together.
const char* const kColumns = "hid, childID, userOrder, name, type, master, id, isStack";
} // namespace

// ---------------------------------------------------------------- ContainerItem

ContainerItem::ContainerItem(const ContainerItem& o)
    : id(o.id), hid(o.hid), pathID(o.pathID), open(o.open), topItemID(o.topItemID), parentID(o.parentID),
      description(o.description), reference(o.reference)
{
}

// The child must already have its hid: the map is keyed by it, so a second child with the same
// hid, or two with none, would replace one another.
void ContainerItem::addChild(const ContainerChildItem& child)
{
    childMap.insert(child.hid, child);
    childListStale = true;
}

// Only the hid is looked at, and only memory changes; the row itself is flagged by removeHID.
void ContainerItem::removeChild(const ContainerChildItem& child)
{
    childMap.remove(child.hid);
    childListStale = true;
}

// With map and list both empty they agree, so the list is not stale. getItem adds to the map
// without clearing it, so call this first when a reload must drop children that are gone.
void ContainerItem::clearChildren()
{
    childList.clear();
    childMap.clear();
    childListStale = false;
}

// Loading 500 children marks the list stale 500 times but builds it once, here. The order is the
// map's, not userOrder. The reference is to the item's own list, whose contents are replaced at
// the first call after a child is added or removed.
QList<HID>& ContainerItem::children()
{
    if (childListStale) {
        childList = childMap.keys();
        childListStale = false;
    }
    return childList;
}

bool ContainerItem::updateOpen() { return AssetManager::instance()->containerInfoTable.updateOpen(*this); }

bool ContainerItem::updateViewed() { return AssetManager::instance()->containerInfoTable.updateViewed(*this); }

// ---------------------------------------------------------------- ContainerTable

bool ContainerTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    // The index on id serves the listing of a container's children, the one on childID the search
    // for the containers of a child. AUTOINCREMENT keeps SQLite from giving the hid of a deleted
    // row to a new one, so an old hid cannot come to mean another placement.
    return run(query, QStringLiteral("CREATE TABLE IF NOT EXISTS Container ( \t\t\thid INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "\t\t\tid INTEGER, \t\t\tchildID INTEGER, \t\t\tuserOrder INTEGER, \t\t\tname TEXT, "
                                     "\t\t\ttype INTEGER, \t\t\tmaster INTEGER, \t\t\tisStack INTEGER, \t\t\tremove "
                                     "INTEGER)")) &&
           run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS Container_Id_Idx  on Container (id)")) &&
           run(query, QStringLiteral("CREATE INDEX IF NOT EXISTS Container_ChildId_Idx  on Container (childID)"));
}

// The row keeps its name, order and hid, which lets unRemoveHID restore it unchanged. A
// ContainerItem already loaded is not told.
bool ContainerTable::setRemoveHID(HID hid, int value)
{
    if (hid.isNull())
        return false;
    BSqlQuery query(hid.db, true);
    return run(query, QStringLiteral("UPDATE %1 SET remove = ? WHERE hid = ?").arg(QString(m_name)),
               {value, key(hid.hid)});
}

bool ContainerTable::removeHID(HID hid) { return setRemoveHID(hid, 1); }
bool ContainerTable::unRemoveHID(HID hid) { return setRemoveHID(hid, 0); }

// Reads by position, so the SELECT must list its columns in this order; db is needed because the
// rows hold bare numbers without their catalogue.
ContainerChildItem ContainerTable::readChild(const BSqlQuery& q, quint64 db, bool withId)
{
    ContainerChildItem c;
    c.hid = HID(db, q.value(0).toULongLong());
    c.childID = DbID(db, q.value(1).toULongLong());
    c.userOrder = q.value(2).toUInt();
    c.name = q.value(3).toString();
    c.type = q.value(4).toInt();
    c.master = DbID(db, q.value(5).toULongLong());
    if (withId) {
        c.id = DbID(db, q.value(6).toULongLong());
        c.isStack = q.value(7).toInt() != 0;
    } else {
        // Without the id column isStack moves up from 7 to 6.
        c.isStack = q.value(6).toInt() != 0;
    }
    return c;
}

// Adds the children to what the item already holds. A container without children is a success;
// false means a null id or a failed query.
bool ContainerTable::getItem(ContainerItem& item)
{
    if (item.id.isNull())
        return false;
    BSqlQuery query(item.id.db, false);
    if (!run(query,
             QStringLiteral("select hid, childID, userOrder, name, type, master, isStack from Container   where "
                            "Container.id = ? and Container.remove =0 "),
             {key(item.id.id)}))
        return false;
    while (query.next()) {
        ContainerChildItem child = readChild(query, item.id.db, false);
        // The query leaves the id out, being the same for every row.
        child.id = item.id;
        if (child.childID.isValid() && child.hid.isValid())
            item.addChild(child);
    }
    return true;
}

// Counts placements of any type, so a child placed twice counts 2. A null id and a failed query
// also give 0, so 0 alone does not prove that nothing refers to the child.
unsigned int ContainerTable::countVersionRefs(const DbID& child)
{
    if (child.isNull())
        return 0;
    BSqlQuery query(child.db, false);
    if (!run(query,
             QStringLiteral("SELECT COUNT(hid) FROM Container WHERE Container.childID = ? AND Container.remove =0 "),
             {key(child.id)}) ||
        !query.next())
        return 0;
    return query.value(0).toUInt();
}

// Searches upwards: each entry is one placement of the child, and its id names the container that
// holds it. A failed query gives an empty list too.
QList<ContainerChildItem> ContainerTable::getCCIsByID(DbID child)
{
    QList<ContainerChildItem> list;
    if (child.isNull())
        return list;
    BSqlQuery query(child.db, false);
    if (!run(query,
             QStringLiteral("select %1 from Container where Container.childID = ? and Container.remove =0 ")
                 .arg(QLatin1String(kColumns)),
             {key(child.id)}))
        return list;
    while (query.next())
        list.append(readChild(query, child.db, true));
    return list;
}

QList<ContainerChildItem> ContainerTable::getCCIsByID(const QList<DbID>& children)
{
    QList<ContainerChildItem> list;
    if (children.isEmpty())
        return list;
    // The first id picks the catalogue for the whole list, so all ids must belong to the same one.
    const quint64 db = children.first().db;
    QStringList marks;
    QVariantList values;
    for (const DbID& c : children) {
        // One mark per id: three ids give "?,?,?", with the values bound in the same order. The
        // rows come back in the database's order, and an id listed twice does not double its rows.
        marks.append(QStringLiteral("?"));
        values.append(key(c.id));
    }
    BSqlQuery query(db, false);
    if (!run(query,
             QStringLiteral("SELECT %1 FROM Container WHERE Container.childID IN ( %2 ) AND Container.remove = 0 ")
                 .arg(QLatin1String(kColumns), marks.join(QLatin1Char(','))),
             values))
        return list;
    while (query.next())
        list.append(readChild(query, db, true));
    return list;
}

// Here childID is matched against the id column, that is, as the container. Only hid, master and
// id are filled in, from the first row found. True means the query ran: without a row the child is
// left as it was.
bool ContainerTable::getItemById(ContainerChildItem& child)
{
    if (child.childID.isNull())
        return false;
    BSqlQuery query(child.childID.db, false);
    if (!run(query,
             QStringLiteral("SELECT hid, childID, userOrder, name, type, master, isStack FROM Container WHERE id = ? and "
                            "remove = 0 "),
             {key(child.childID.id)}))
        return false;
    if (query.next()) {
        child.hid = HID(child.childID.db, query.value(0).toULongLong());
        child.master = DbID(child.childID.db, query.value(5).toULongLong());
        child.id = child.childID;
    }
    return true;
}

// Fills in everything but the hid. A hid without a live row also returns true and leaves the child
// untouched, so look at its fields and not just at the result.
bool ContainerTable::getItemByHid(ContainerChildItem& child)
{
    if (child.hid.isNull())
        return false;
    const quint64 db = child.hid.db;
    BSqlQuery query(db, false);
    if (!run(query,
             QStringLiteral("select Container.id, childID, userOrder, name, type, master, isStack from Container where "
                            "Container.hid = ? and Container.remove = 0 "),
             {key(child.hid.hid)}))
        return false;
    if (query.next()) {
        child.id = DbID(db, query.value(0).toULongLong());
        child.childID = DbID(db, query.value(1).toULongLong());
        child.userOrder = query.value(2).toUInt();
        child.name = query.value(3).toString();
        child.type = query.value(4).toInt();
        child.master = DbID(db, query.value(5).toULongLong());
        child.isStack = query.value(6).toInt() != 0;
    }
    return true;
}

// The hid picks the row, and the container comes from the argument, not from c.id: passing another
// container moves the child there. remove=0 revives a flagged row.
bool ContainerTable::writeUpdate(BSqlQuery& query, quint64 container, const ContainerChildItem& c)
{
    return run(query,
               QStringLiteral("UPDATE Container set id=?,childID=?,userOrder=?,name = ?,type=?,master=?,isStack=?,"
                              "remove=0 WHERE hid = ?"),
               {key(container), key(c.childID.id), c.userOrder, QString(c.name), c.type, key(c.master.id),
                int(c.isStack), key(c.hid.hid)});
}

// SQLite chooses the hid, which the callers read from the same query right after. remove must be
// written as 0, since a NULL would not match the remove = 0 of the look-ups.
bool ContainerTable::writeInsert(BSqlQuery& query, quint64 container, const ContainerChildItem& c)
{
    return run(query,
               QStringLiteral("INSERT INTO Container (id, childID, userOrder, name, type, master, isStack, remove) "
                              "VALUES(?,?,?,?,?,?,?,0)"),
               {key(container), key(c.childID.id), c.userOrder, QString(c.name), c.type, key(c.master.id),
                int(c.isStack)});
}

// All rows of one call go in one level, joining the caller's: a failure rolls back every row
// of the call and takes back the hids handed out for them.
bool ContainerTable::addItem(ContainerItem& item, QList<ContainerChildItem>& children, bool)
{
    BSqlQuery query(item.id.db, true);
    TransactionLevel level(query);
    QList<int> inserted;
    bool ok = true;
    for (int i = 0; i < children.size() && ok; ++i) {
        ContainerChildItem& child = children[i];
        // A child that has a hid already has a row, which is rewritten and so moved into this
        // container; the others get a new row.
        if (child.hid.isValid()) {
            ok = writeUpdate(query, item.id.id, child);
        } else if ((ok = writeInsert(query, item.id.id, child))) {
            child.hid = HID(item.id.db, query.lastInsertId().toULongLong());
            inserted.append(i);
        }
    }
    if (ok)
        ok = level.commit();
    else
        (void)level.rollback(); // failing already; the handle logs a refused one
    // A refused commit ends here too. Say child 0 came with hid 7, child 1 was inserted and child
    // 2 failed: child 1 loses its new hid, child 0 keeps 7, and the item's map has not been
    // touched.
    if (!ok) {
        for (int i : qAsConst(inserted))
            children[i].hid = HID();
        return false;
    }
    for (const ContainerChildItem& child : qAsConst(children))
        item.addChild(child);
    return true;
}

// The catalogue is taken from childID, so that must be set. There is no level of its own around
// the single insert; a caller that writes more, as registerFolder does, holds one.
bool ContainerTable::addChildItem(ContainerItem& item, ContainerChildItem& child, bool)
{
    BSqlQuery query(child.childID.db, true);
    if (!writeInsert(query, item.id.id, child))
        return false;
    child.hid = HID(child.childID.db, query.lastInsertId().toULongLong());
    item.addChild(child);
    return true;
}

// Every row or none: a failure rolls the whole rewrite back.
bool ContainerTable::updateItem(ContainerItem& item)
{
    // The catalogue comes from the item's hid, which ContainerInfoTable's look-ups fill in; an
    // item with just an id will not do.
    BSqlQuery query(item.hid.db, true);
    const QList<HID> hids = item.children();
    TransactionLevel level(query);
    for (const HID& hid : hids) {
        // Each loaded child is written with this container's id. Returning before the commit is
        // what undoes the rows already written.
        if (!writeUpdate(query, item.id.id, item.childMap.value(hid)))
            return false;
    }
    return level.commit();
}

// child.id is written as the container, so it must hold the right one, as it does in a child that
// getItem or getCCIsByID returned.
bool ContainerTable::updateChildItem(ContainerChildItem& child)
{
    BSqlQuery query(child.hid.db, true);
    return writeUpdate(query, child.id.id, child);
}

// Deletes for good the rows of the container's children, flagged ones included. Rows in which the
// container is itself a child stay.
bool ContainerTable::deleteID(DbID id)
{
    return writeForID(id, QStringLiteral("DELETE FROM Container WHERE id = ?"));
}

// Looks for a child row under this id, flagged or not, so a container that never had children is
// not found here.
bool ContainerTable::isIDValid(DbID id)
{
    return rowForID(id, QStringLiteral("SELECT childID FROM Container WHERE id = ?"));
}

bool ContainerTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    if (version != 6)
        return true;
    const QString name = m_name;
    // The order counts. Indexes follow a renamed table and keep their names, so they are dropped
    // first; otherwise CREATE INDEX IF NOT EXISTS would find the names taken and leave the new
    // table without any. The rows are copied with their hids, so a hid means the same placement
    // afterwards, and the old table goes last.
    const QString steps[] = {
        QStringLiteral("DROP INDEX Container_Id_Idx"),
        QStringLiteral("DROP INDEX Container_ChildId_Idx"),
        QStringLiteral("ALTER TABLE %1 rename to %1_old").arg(name),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Container (%1hid INTEGER PRIMARY KEY AUTOINCREMENT,%1id INTEGER,%1"
                       "childID INTEGER,%1userOrder INTEGER,%1name TEXT,%1type INTEGER,%1master INTEGER,%1isStack "
                       "INTEGER,%1remove INTEGER)")
            .arg(QString(13, QLatin1Char(' '))),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Container_Id_Idx on Container (id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Container_ChildId_Idx on Container (childID)"),
        QStringLiteral("INSERT INTO %1 (hid, id, childID, userOrder, name, type, master, isStack, remove) select hid, id, "
                       "childID, userOrder, name, type, master, isStack, remove from %1_old")
            .arg(name),
        QStringLiteral("DROP TABLE %1_old").arg(name),
    };
    bool ok = true;
    for (const QString& step : steps)
        ok = runQuiet(query, step) && ok;
    logUpgrade(version, db, ok);
    return ok;
}
