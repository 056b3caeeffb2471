/*
 * Turns folder paths into chains of rows and back. splitPath cuts a text into node names, and walk
 * follows them down from parent 0, looking up each name under the node found before and adding it
 * if asked to. getNameRecursive goes the other way, from a node up through its parents. Lookups
 * see only rows whose `remove` is 0, and the methods that add nodes work inside a transaction
 * level. The upgrade steps rebuild the table and its index and cut the tree at the catalogue's own
 * folder.
 */
#include "Catalogue/PathTable.h"

#include "DbManager/DbManager.h"
#include "Catalogue/IDTable.h"

#include <QDebug>
#include <QSet>

namespace {
const char* const kCreate = "CREATE TABLE IF NOT EXISTS Paths ( \t\t\tid INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "\t\t\tnodeName TEXT NOT NULL, \t\t\tparentID INTEGER, \t\t\tremove INTEGER)";
} // namespace

bool PathTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    // The index serves getItemByPath, which searches by parent and name once for each path part.
    // It is not unique, so the database itself does not refuse two nodes of one name under one
    // parent.
    return run(query, QLatin1String(kCreate)) &&
           run(query,
               QStringLiteral("CREATE INDEX IF NOT EXISTS Path_ParentID_NodeName_Idx  on Paths (parentID,nodeName)"));
}

bool PathTable::getItem(PathTableItem& item)
{
    if (item.id.isNull())
        return false;
    BSqlQuery query(item.id.db, false);
    // A row with NULL in `remove` does not match `remove =0`, so a node has to be written with an
    // explicit 0 to be found.
    if (!run(query, QStringLiteral("SELECT nodeName, parentID FROM Paths WHERE id = ? and remove =0 LIMIT 1"),
             {key(item.id.id)}) ||
        !query.next())
        return false;
    item.setNodeName(query.value(0).toString());
    item.parentID = DbID(item.id.db, query.value(1).toULongLong());
    return true;
}

bool PathTable::getItemByPath(PathTableItem& item, const BString&, unsigned long long db)
{
    // The id is the result of this lookup, so an item that already has one is refused as a misuse.
    // Callers that loop need a fresh item for each search.
    if (item.id.isValid()) {
        qDebug("Non Zero id in PT getItemBy path");
        return false;
    }
    if (item.nodeName.isEmpty())
        return false;
    BSqlQuery query(db, false);
    if (!run(query,
             QStringLiteral("SELECT id FROM Paths WHERE nodeName= ? and parentID = ? and remove =0 LIMIT 1"),
             {QString(item.nodeName), key(item.parentID.id)}) ||
        !query.next())
        return false;
    item.id = DbID(db, query.value(0).toULongLong());
    return true;
}

// Does not look for an existing node of the same name; walk does that first.
bool PathTable::addItem(PathTableItem& item, unsigned long long db)
{
    if (item.nodeName.isEmpty())
        return false;
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    IDTable ids;
    // The id is drawn in the same level as the insert, so a failed insert does not leave an id
    // without its node.
    const DbID id = ids.addID(IDTable::Path, db, 0);
    if (id.isNull())
        return false;
    if (!run(query, QStringLiteral("INSERT INTO Paths (id, nodeName, remove , parentID) VALUES(?,?,0,?)"),
             {key(id.id), QString(item.nodeName), key(item.parentID.id)}))
        return false;
    item.id = DbID(db, query.lastInsertId().toULongLong());
    return level.commit();
}

bool PathTable::updateItem(PathTableItem& item)
{
    if (item.nodeName.isEmpty())
        return false;
    BSqlQuery query(item.id.db, true);
    // Name and parent are both written. To rename a node, load it with getItem first, or its
    // parent is overwritten with whatever the item holds.
    return run(query, QStringLiteral("UPDATE Paths set nodeName = ?, parentID = ? WHERE id = ?"),
               {QString(item.nodeName), key(item.parentID.id), key(item.id.id)});
}

bool PathTable::deleteID(DbID id)
{
    // Only this row goes; nodes below it keep their parentID.
    return writeForID(id, QStringLiteral("DELETE FROM Paths WHERE id = ?"));
}

bool PathTable::isIDValid(DbID id)
{
    return rowForID(id, QStringLiteral("SELECT nodeName FROM Paths WHERE id = ? and remove =0 LIMIT 1"));
}

// Follows parentID up to a top node. A node met twice (a cycle left by a faulty move) ends the
// walk with the empty text rather than recursing for ever.
BString PathTable::getNameRecursive(const DbID& id)
{
    QStringList names;
    QSet<quint64> seen;
    PathTableItem item;
    item.id = id;
    while (true) {
        if (seen.contains(item.id.id))
            return BString();
        seen.insert(item.id.id);
        // A missing or removed node ends the walk. At the start this gives the empty text; further
        // up, the names gathered so far are returned.
        if (!getItem(item))
            break;
        names.prepend(item.nodeName);
        if (item.parentID.isNull())
            break;
        // The parent is copied out first because the next line resets the item that holds it.
        const DbID parent = item.parentID;
        item = PathTableItem();
        item.id = parent;
    }
    QString result;
    for (const QString& name : qAsConst(names)) {
        // The node "/" brings its own slash: "/", "a", "b" become "/a/b" and not "//a/b", while
        // "C:", "a" become "C:/a".
        if (!result.isEmpty() && result != QLatin1String("/"))
            result += QLatin1Char('/');
        result += name;
    }
    return result;
}

QStringList PathTable::splitPath(const QString& path)
{
    // "/a//b/" gives "/", "a", "b", and "C:/a" gives "C:", "a". A lone "/" has no parts left after
    // the split and gives an empty list, which walk refuses.
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && path.startsWith(QLatin1Char('/')))
        parts.prepend(QStringLiteral("/"));
    return parts;
}

bool PathTable::walk(PathTableItem& item, unsigned long long db, const BString& path, bool add)
{
    const QStringList parts = splitPath(path);
    if (parts.isEmpty())
        return false;
    // Top nodes have parent 0. For "/a/b" the steps are "/" under 0, "a" under the id of "/", then
    // "b" under the id of "a".
    DbID parent(db, 0);
    PathTableItem work;
    for (const QString& part : parts) {
        work = PathTableItem();
        work.parentID = parent;
        work.setNodeName(part);
        // Without `add` the first missing part ends the walk. With it, existing nodes are reused
        // and only the missing ones are inserted.
        if (!getItemByPath(work, BString(), db) && (!add || !addItem(work, db)))
            return false;
        parent = DbID(db, work.id.id);
    }
    // Set only after the last part, so a failed walk leaves the caller's item unchanged.
    item = work;
    return true;
}

bool PathTable::doesPathExist(PathTableItem& item, unsigned long long db, const BString& path)
{
    return walk(item, db, path, false);
}

// One level over the lookups and inserts, so that two importers of one folder cannot both add
// its nodes, and a failure leaves no half-added path.
bool PathTable::addItems(PathTableItem& item, unsigned long long db, const BString& path)
{
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    PathTableItem found;
    if (!walk(found, db, path, true))
        return false;
    // The result goes to `item` only after the commit, so the caller never gets the id of a node
    // that was rolled back.
    if (!level.commit())
        return false;
    item = found;
    return true;
}

bool PathTable::getItemOrAdd(PathTableItem& item, unsigned long long db, const BString& path)
{
    if (path.isEmpty())
        return false;
    BSqlQuery query(db, true);
    // Lookup and insert share this level, and addItems opens its own inside it. If the full path
    // is missing, addItems walks it again from the top.
    TransactionLevel level(query);
    PathTableItem found;
    if (!doesPathExist(found, db, path) && !addItems(found, db, path))
        return false;
    if (!level.commit())
        return false;
    item = found;
    return true;
}

// Version 5: the node of the catalogue's own folder becomes the top node "__CATALOG_ROOT__".
bool PathTable::reroot(unsigned long long db, BSqlQuery& query)
{
    const QString location = DbManager::instance()->spec(db).url;
    // Unlike splitPath, a location that begins with two slashes gets "//" as its first node;
    // "/Users/cat" gives "/", "Users", "cat".
    QStringList parts = location.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (location.startsWith(QLatin1String("//")))
        parts.prepend(QStringLiteral("//"));
    else if (location.startsWith(QLatin1Char('/')))
        parts.prepend(QStringLiteral("/"));
    quint64 node = 0;
    if (!parts.isEmpty()) {
        bool found = true;
        for (const QString& part : qAsConst(parts)) {
            if (!run(query, QStringLiteral("select id from Paths where parentID = ? and nodeName = ?"),
                     {key(node), part}) ||
                !query.next()) {
                found = false;
                break;
            }
            node = query.value(0).toULongLong();
        }
        if (!found) {
            // The stored nodes do not lead to the present location, as happens when the catalogue
            // folder was moved. The parent of the oldest node named "assets" is then taken as the
            // catalogue folder.
            if (!run(query, QStringLiteral("select parentId from pathS where nodename = 'assets' order by id limit 1")) ||
                !query.next())
                return false;
            node = query.value(0).toULongLong();
            qDebug("Magically fixed your moved Catalog");
        }
    }
    // Only this row changes. Nodes below keep their parentID, so "/Users/cat/assets" now reads
    // "__CATALOG_ROOT__/assets" and no longer depends on where the catalogue lies.
    return run(query, QStringLiteral("update paths set nodeName=?, parentID='0' where id=?"),
               {QStringLiteral("__CATALOG_ROOT__"), key(node)});
}

bool PathTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    const QString name = m_name;
    if (version == 4) {
        bool ok = true;
        // The ids are copied along with the rows, because parentID links, and whatever else names
        // a folder by its id, depend on them.
        const QString steps[] = {
            QStringLiteral("ALTER TABLE %1 rename to %1_old").arg(name),
            QStringLiteral("CREATE TABLE if not exists %1 ( \t\t\tid INTEGER PRIMARY KEY AUTOINCREMENT, \t\t\tnodeName "
                           "TEXT NOT NULL, \t\t\tparentID INTEGER, \t\t\tremove INTEGER)")
                .arg(name),
            QStringLiteral("CREATE INDEX IF NOT EXISTS Path_ParentID_NodeName_Idx on %1 (parentID,nodeName)").arg(name),
            QStringLiteral("INSERT INTO %1 (id, nodeName, parentID, remove) select id, nodeName, parentID, remove "
                           "from %1_old")
                .arg(name),
            QStringLiteral("DROP TABLE %1_old").arg(name),
        };
        for (const QString& step : steps)
            ok = run(query, step) && ok;
        logUpgrade(version, db, ok);
        return ok;
    }
    if (version == 5)
        return reroot(db, query);
    if (version == 6) {
        // The drop comes first, as IF NOT EXISTS would otherwise keep an old index of that name.
        // The outcome is only logged: a failure here, such as a missing index, does not stop the
        // upgrade.
        const bool dropped = runQuiet(query, QStringLiteral("DROP INDEX Path_ParentID_NodeName_Idx"));
        const bool created = run(
            query, QStringLiteral("CREATE INDEX IF NOT EXISTS Path_ParentID_NodeName_Idx on %1 (parentID,nodeName)").arg(name));
        logUpgrade(version, db, dropped && created);
        return true;
    }
    return true;
}
