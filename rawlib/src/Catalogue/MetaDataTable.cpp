/*
 * Stores the metadata tree as rows that hold both their parent's id and their full path, so a node
 * can be found by either. Path lookups go through an escaped LIKE pattern, and a new row first
 * draws its id from the shared id table. Nodes are not deleted here but marked as removed, and
 * reads differ in whether they skip marked rows. Adding a path works through metadata assets,
 * whose waits tell whether a node exists, and makes missing ancestors first. Inserts made directly
 * here are followed by a call that tells the path cache about them.
 */
#include "Catalogue/MetaDataTable.h"

#include "Asset/AssetManager.h"
#include "Commands/BUndoData.h"
#include "Catalogue/IDTable.h"
#include "Catalogue/SettledWait.h"
#include "MetaBrowser/MetaDataAsset.h"
#include "MetaBrowser/MetaDataPathCache.h"

#include <QDebug>

const char* const MetaDataTable::kRootPath = "Root of All Meta";

namespace {
// A new row starts as live. The path column is unique and marked rows count too, so inserting a
// path that is already stored fails.
const char* const kInsert = "INSERT INTO MetaData (id, parent, path, value, type, private, remove) "
                            "VALUES(?, ?, ?, ?, ?, ?, '0')";
QString parentPath(const QString& path)
{
    // "A;B;C" gives "A;B", while a path of one name gives an empty text. That empty text ends the
    // climb in addPath, which refuses an empty path.
    const int last = path.lastIndexOf(QLatin1Char(';'));
    return last < 0 ? QString() : path.left(last);
}
} // namespace

QString MetaDataTable::likePattern(const QString& path)
{
    QString pattern;
    pattern.reserve(path.size() + 4);
    for (const QChar c : path) {
        // "50%_a" becomes "50\%\_a". The pattern works only in a statement that names the
        // backslash with ESCAPE, as the path lookups here do.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

QString MetaDataTable::createStatement()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS metaDb.MetaData (id INTEGER PRIMARY KEY, parent INTEGER, path "
                          "TEXT UNIQUE, value TEXT, type TEXT, private INTEGER, remove INTEGER)");
}

bool MetaDataTable::initialize(unsigned long long db)
{
    BSqlQuery query(db, true);
    return run(query, createStatement());
}

DbID MetaDataTable::getIDForPath(const BString& path, unsigned long long db)
{
    BSqlQuery query(db, false);
    if (!run(query, QStringLiteral("SELECT id FROM MetaData WHERE path LIKE ? ESCAPE '\\' AND remove =0 "),
             {likePattern(path)}) ||
        !query.next())
        return DbID();
    return DbID(db, query.value(0).toULongLong());
}

bool MetaDataTable::isIDValid(DbID id)
{
    // The mark is not tested, so the id of a removed node still counts as valid.
    return rowForID(id, QStringLiteral("SELECT id FROM MetaData WHERE id = ? LIMIT 1"));
}

bool MetaDataTable::getItem(MetaTableItem& item, unsigned long long db)
{
    // A valid id wins over the path, and its own catalogue then replaces the db argument.
    const bool byId = item.id.isValid();
    if (!byId && QString(item.path).isEmpty()) {
        qDebug("MetaDataTable::getItem() - No id and no path, how am I supposed to look it up?");
        return false;
    }
    const unsigned long long catalogue = byId ? item.id.db : db;
    BSqlQuery query(catalogue, false);
    const bool ran =
        byId ? run(query,
                   QStringLiteral("SELECT id,parent,path,value,type,private FROM MetaData WHERE id = ? AND remove = 0"),
                   {key(item.id.id)})
             : run(query,
                   QStringLiteral("SELECT id,parent,path,value,type,private FROM MetaData WHERE path LIKE ? ESCAPE "
                                  "'\\' AND remove = 0"),
                   {likePattern(item.path)});
    // Nothing has been written to the item yet, so after a miss it still holds what the caller put
    // in. getMetaRoot relies on this when it goes on to add the same item.
    if (!ran || !query.next())
        return false;
    item.id = DbID(catalogue, query.value(0).toULongLong());
    item.parent = DbID(catalogue, query.value(1).toULongLong());
    // The stored spelling replaces the caller's, which may differ in the case of its letters.
    item.path = query.value(2).toString();
    item.value = query.value(3).toString();
    item.type = query.value(4).toString();
    item.isPrivate = query.value(5).toInt() != 0;
    return true;
}

bool MetaDataTable::insert(BSqlQuery& query, DbID id, DbID parent, const QString& path, const QString& type,
                           bool isPrivate)
{
    // The value column is taken from the path, not from the caller: "A;B;C" stores "C". This keeps
    // the two columns in step.
    return run(query, QLatin1String(kInsert),
               {key(id.id), key(parent.id), path, MetaTableItem::lastName(path), type, isPrivate ? 1 : 0});
}

bool MetaDataTable::addItem(MetaTableItem& item, unsigned long long db)
{
    item.id = AssetManager::instance()->idTable.addID(IDTable::MetaData, db, 0);
    // A refused id would otherwise store a row under id 0 and report it added.
    if (item.id.isNull())
        return false;
    bool ok;
    {
        // The inner block ends the writing query before the cache does its own read.
        BSqlQuery query(db, true);
        ok = insert(query, item.id, item.parent, item.path, item.type, item.isPrivate);
    }
    // The cache reads the id back itself, so it learns of an existing row too.
    MetaDataPathCache::metaIdAdded(item.path, db);
    return ok;
}

bool MetaDataTable::updateItem(MetaTableItem& item)
{
    if (item.id.isNull())
        return false;
    BSqlQuery query(item.id.db, true);
    // Saving also brings a removed node back, since the mark is set to 0. As on insert, the value
    // comes from the last name of the path, and the item's own value is not used.
    return run(query,
               QStringLiteral("UPDATE MetaData SET parent=?, path=?, value=?, type=?, private=?, remove=0 WHERE id=?"),
               {key(item.parent.id), QString(item.path), MetaTableItem::lastName(item.path), QString(item.type),
                item.isPrivate ? 1 : 0, key(item.id.id)});
}

bool MetaDataTable::getMetaRoot(MetaTableItem& item, unsigned long long db)
{
    // These fields serve both the search and, when nothing is found, the new row. The id is not
    // reset, so an item passed in with a valid id would be looked up by that id instead of the
    // root path.
    item.path = BString(kRootPath);
    item.value = BString();
    item.isPrivate = false;
    item.parent = DbID();
    item.type = BString("INTERNAL");
    if (getItem(item, db))
        return true;
    return addItem(item, db);
}

DbID MetaDataTable::getMetaRootID(unsigned long long db)
{
    MetaTableItem root;
    if (!getMetaRoot(root, db)) {
        qDebug("Couldn't add the root of all meta!");
        return DbID();
    }
    return root.id;
}

// Adds one row per child below the parent, either in a transaction of its own or in one the caller
// has open. The new ids are not written back into the children list.
bool MetaDataTable::addChildren(MetaTableItem parent, QList<MetaChildItem>& children, bool inTransaction)
{
    const unsigned long long db = parent.id.db;
    QStringList added;
    bool ok = true;
    {
        BSqlQuery query(db, true);
        // A level that cannot be opened is none to write in.
        if (!inTransaction && !query.connection().transaction(false))
            return false;
        for (const MetaChildItem& child : qAsConst(children)) {
            const DbID id = AssetManager::instance()->idTable.addID(IDTable::MetaData, db, 0);
            const QString path = QString(parent.path) + QLatin1Char(';') + QString(child.name);
            // A failed child does not stop the loop. In its own transaction the whole batch is
            // then rolled back; in the caller's, the rows already inserted are left for the caller
            // to settle.
            if (id.isNull() || !insert(query, id, parent.id, path, child.type, parent.isPrivate))
                ok = false;
            else
                added.append(path);
        }
        if (!inTransaction) {
            if (ok)
                ok = query.connection().commit();
            else
                (void)query.connection().rollback(); // failing already; the handle logs a refused one
        }
    }
    // The cache hears of the paths only when every child went in, as the rows of a failed batch
    // may be gone again.
    if (ok)
        for (const QString& path : qAsConst(added))
            MetaDataPathCache::metaIdAdded(path, db);
    return ok;
}

bool MetaDataTable::addPath(MetaTableItem& item, unsigned long long db, BUndoData* undo)
{
    const QString path = item.path;
    if (path.isEmpty())
        return false;
    const QString above = parentPath(path);
    AssetManager* assets = AssetManager::instance();
    AssetPtr<MetaDataAsset> parent(assets->getAsset(BString(above), "metadata", DbID(db, 0)));
    if (parent.isNull())
        return false;
    AutoUser user;
    // A result other than 0 is taken to mean that the parent is not there yet. For "A;B;C" with
    // only "A" stored, the call for "A;B" runs first and "C" follows below it.
    if (settledWait(parent, user) != 0) {
        // The copy keeps the item's type, so ancestors made on the way get the same type as the
        // node asked for.
        MetaTableItem missing = item;
        missing.path = BString(above);
        missing.id = DbID();
        missing.parent = DbID();
        if (!addPath(missing, db, undo))
            return false;
        AutoUser again;
        // The inner call can return true although its node was not created, so the parent is
        // checked again before it is used.
        if (settledWait(parent, again) != 0)
            return false;
    }
    AssetPtr<MetaDataAsset> node(assets->getAsset(BString(path), "metadata", DbID(db, 0)));
    if (node.isNull())
        return true;
    AutoUser nodeUser;
    if (settledWait(node, nodeUser) == 0)
        return true; // the node exists: nothing changes
    node->prepareCreate(parent);
    AutoUser created;
    if (settledWait(node, created) != 0)
        return true; // the node's own wait shows the failure to those who wait on it
    node->setType(item.type);
    // Only nodes created by this call are noted, and ancestors stand before their descendants
    // because the inner call has already finished.
    if (undo)
        undo->m_pathsAdded.append(node->item().id);
    return true;
}

bool MetaDataTable::setRemoved(DbID id, bool removed)
{
    if (id.isNull())
        return false;
    BSqlQuery query(id.db, true);
    // All three or none: a node removed without its links would still be counted.
    TransactionLevel level(query);
    // The same two values fit all three statements: the mark, then the node's id as row, as parent
    // and as link. Marking reaches the node and its direct children, not deeper levels.
    const QVariantList values{removed ? 1 : 0, key(id.id)};
    if (!run(query, QStringLiteral("UPDATE MetaData SET remove = ? WHERE id = ?"), values) ||
        !run(query, QStringLiteral("UPDATE MetaData SET remove = ? WHERE parent = ?"), values) ||
        !run(query, QStringLiteral("UPDATE Browse SET remove = ? WHERE id = ?"), values))
        return false; // the level rolls back
    return level.commit();
}

bool MetaDataTable::setPathRemoved(BString& path, bool removed, unsigned long long db)
{
    const DbID id = getIDForPath(path, db);
    return id.isValid() && setRemoved(id, removed);
}

bool MetaDataTable::getChildren(MetaTableItem& item)
{
    if (item.id.isNull()) {
        qDebug("MetaDataTable::getChildren() - Invalid id");
        return false;
    }
    BSqlQuery query(item.id.db, false);
    if (!run(query, QStringLiteral("SELECT id FROM Metadata WHERE parent = ?"), {key(item.id.id)}))
        return false;
    // The old list is dropped only once the query has run, so a failure leaves it as it was. The
    // new entries carry ids alone, with empty names and types, and include children marked as
    // removed.
    item.children.clear();
    while (query.next()) {
        const DbID child(item.id.db, query.value(0).toULongLong());
        item.children.insert(child, MetaChildItem(child, BString(""), BString(""), 0));
    }
    return true;
}

bool MetaDataTable::getPopulatedChildren(MetaTableItem& item)
{
    if (item.id.isNull()) {
        qDebug("MetaDataTable::getPopulatedChildren() - Invalid id");
        return false;
    }
    BSqlQuery query(item.id.db, false);
    if (!run(query, QStringLiteral("select count(*)  from Browse where id = ? AND remove=0"), {key(item.id.id)}) ||
        !query.next())
        return false;
    // A count always yields a row, so a node without live links gets 0 and the call still
    // succeeds. The item's list of children is not touched.
    item.versionCount = query.value(0).toInt();
    return true;
}
