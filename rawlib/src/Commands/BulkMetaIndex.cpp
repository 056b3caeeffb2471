/*
 * Brings the MetaData node tree and the Browse rows that tie versions to its nodes into line with
 * a batch of settings. buildItems() breaks the settings into one entry per path level;
 * updateIndex() then creates missing nodes, crosses the entries with the versions through staging
 * tables and turns the result into Browse inserts, updates and deletes. The caller must have
 * filled temp1 with the versions and temp3 with old and new values. The order in which metadata
 * entries are made is kept down to the last step, because the Browse walk depends on it.
 */
#include "Commands/BulkMetaIndex.h"

#include "Commands/BulkSettingsSql.h"
#include "DbManager/Database.h"
#include "Catalogue/MetaTableItem.h"
#include "Settings/Settings.h"

#include <QSqlError>

#include <algorithm>

using namespace bulksql;

namespace bulkmeta {

// Keyword options go to keywords, other meta options to metadata, and the rest is passed over. An
// entry's path is that of the node its value sits under, not of the value itself. Entries run from
// the leaf up to its ancestors, which are marked implied.
void buildItems(const QList<NewSettingsItem>& items, QList<NodeItem>& keywords, QList<NodeItem>& metadata)
{
    for (const NewSettingsItem& item : items) {
        if (isKeywordOption(item.name)) {
            // A comma list in which a leading dash asks for removal: "A;B,-C" gives B and implied
            // A to add, and C to remove.
            for (QString keyword : item.value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool nuke = false;
                if (keyword.startsWith(QLatin1Char('-'))) {
                    keyword.remove(0, 1);
                    nuke = true;
                }
                QString full = item.metaName + QLatin1Char(';') + keyword;
                // Counts the levels of the keyword alone, so metaName is never cut up. With
                // metaName M and keyword A;B, the first round gives value B under M;A and the
                // second the implied value A under M.
                const int count = keyword.split(QLatin1Char(';')).size();
                for (int j = 0; j < count; ++j) {
                    const int cut = full.lastIndexOf(QLatin1Char(';'));
                    NodeItem node;
                    node.settingsID = item.settingsID;
                    node.layer = item.layer;
                    node.name = item.name;
                    node.value = full.mid(cut + 1);
                    node.path = full.left(cut);
                    // The whole keyword, the same on each of its levels: NewSettingsMulti stores
                    // it and is searched by it.
                    node.pathLess = keyword;
                    node.implied = j != 0;
                    node.nuke = nuke;
                    keywords.append(node);
                    full = node.path;
                }
            }
            continue;
        }
        if (!item.isMeta)
            continue;
        // An empty value turns the entry into a removal. For a language option, emptiness is
        // judged on what stripLanguage() leaves.
        const QString tested = isLanguageOption(item.name) ? stripLanguage(item.value) : item.value;
        const bool nuke = tested.isEmpty();
        const bool date = isDateOption(item.name);
        const QString path =
            item.metaName + QLatin1Char(';') + (date ? dateForm(item.value) : item.value.trimmed());
        const QStringList parts = pathElements(path);
        const int c = parts.size();
        QList<NodeItem> own;
        // Walks from the value upwards. Elements R, A, B, V give V named B under R;A;B, then
        // implied B named A under R;A; a path of two elements or fewer gives no entry.
        for (int j = 0; j + 2 < c; ++j) {
            NodeItem node;
            node.settingsID = item.settingsID;
            node.layer = item.layer;
            node.value = parts.at(c - 1 - j);
            node.name = parts.at(c - 2 - j);
            node.path = QStringList(parts.mid(0, c - 1 - j)).join(QLatin1Char(';'));
            node.pathLess = path;
            node.implied = j != 0;
            node.nuke = nuke;
            own.append(node);
        }
        // The topmost entry of a date moves to the front. For the EXIF date it is the one on which
        // writeBrowseRows() deletes the old date rows; coming last, it would delete the rows just
        // inserted.
        if (date && !own.isEmpty())
            own.prepend(own.takeLast());
        metadata.append(own);
    }
}

// Adds the nodes that are missing and records their ids in created; a path that already exists is
// left as it is and not recorded.
void createNodes(BSqlQuery& query, const QMap<QString, QString>& pathTypes, QMap<QString, quint64>& created)
{
    QStringList paths = pathTypes.keys();
    // Fewer separators first, so that a parent is in the table before its children look up its id
    // and private flag: A;B must precede A;B;C.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const QString& a, const QString& b) { return a.count(QLatin1Char(';')) < b.count(QLatin1Char(';')); });
    for (const QString& path : paths) {
        run(query, QStringLiteral("SELECT id FROM MetaData WHERE path = ?"), {path});
        if (query.next())
            continue;
        // Without a separator cut is -1 and left(-1) returns the whole path. The lookup then finds
        // no row, so the node gets a null parent and private 0.
        const int cut = path.lastIndexOf(QLatin1Char(';'));
        const QString parent = path.left(cut);
        // Node ids come from the catalogue's one id table, like every other row id.
        run(query, QStringLiteral("INSERT INTO ID (type, refcount, remove) VALUES (8, 0, 0)"), {});
        const quint64 id = query.lastInsertId().toULongLong();
        run(query,
            QStringLiteral("INSERT INTO MetaData (id, parent, path, value, type, private, remove) VALUES (?, "
                           "(SELECT id FROM MetaData WHERE path = ?), ?, ?, ?, "
                           "coalesce((SELECT private FROM MetaData WHERE path = ?), 0), 0)"),
            {qlonglong(id), parent, path, path.mid(cut + 1), text(pathTypes.value(path)), parent});
        created.insert(path, id);
    }
}

namespace {
// Number of path elements: A;B;C gives 3.
int depth(const QString& path)
{
    return path.split(QLatin1Char(';')).size();
}

QMap<QString, QString> metaPathTypes(Settings* settings)
{
    // Null settings give an empty map, and createNodes() then adds nothing.
    QMap<QString, MetaChildItem> paths;
    if (settings)
        settings->metaPaths(paths, true, false);
    QMap<QString, QString> types;
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it)
        types.insert(it.key(), it.value().type.toQString());
    return types;
}

void insertBrowse(BSqlQuery& query, qint64 node, qint64 version, const QString& value, bool implied)
{
    run(query,
        QStringLiteral("INSERT INTO Browse (id, childID, value, master, private, implied, remove) VALUES (?, ?, ?, 0, "
                       "0, ?, 0)"),
        {node, version, text(value), implied ? 1 : 0});
}

// Browse rows of the metadata items, walked per version in the order they were made.
void writeBrowseRows(BSqlQuery& query)
{
    struct Row {
        QString value;
        // Null when temp3 has no row for this version, name and value; that is treated like an
        // empty old value.
        QVariant old;
        qint64 node;
        qint64 version;
        QString name;
        bool implied;
        QString pathLess;
        bool nuke;
    };
    QList<Row> rows;
    // Rowid order within a version brings a value before its ancestors and the topmost date entry
    // before the rest of its date.
    run(query, QStringLiteral("SELECT a.value, t.old, a.id, a.child, a.name, a.implied, a.pathLessValue, a.nuke "
                              "FROM metaAdds a LEFT JOIN temp3 t ON t.name = a.name AND t.value = a.value AND "
                              "t.version = a.child ORDER BY a.child, a.rowid"));
    // All rows are read before the first is acted on, because the loop below runs its statements
    // on the same query and would lose the result.
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1), query.value(2).toLongLong(),
                     query.value(3).toLongLong(), query.value(4).toString(), query.value(5).toInt() != 0,
                     query.value(6).toString(), query.value(7).toInt() != 0});

    QString previousPathLess;
    qint64 previousVersion = -1;
    // Set after a value was changed in place. Its ancestors, which follow with the same path and
    // version, are then skipped: the value stays under the same node, so their rows still hold.
    bool justUpdated = false;
    // Set once the old date rows are gone: an update would find no row to change, so a changed
    // value is inserted instead.
    bool forceInsert = false;
    for (const Row& row : qAsConst(rows)) {
        // Rows without a path-less value (mirror columns of a reset) are values of their own.
        if (!row.pathLess.isEmpty() && row.pathLess == previousPathLess && row.version == previousVersion &&
            justUpdated)
            continue;
        previousPathLess = row.pathLess;
        previousVersion = row.version;
        const bool language = isLanguageOption(row.name);
        const QString stored = stripLanguage(row.value);
        const QString old = row.old.isNull() ? QString()
                          : language         ? stripLanguage(row.old.toString())
                                             : row.old.toString();
        // This entry gets no row of its own. It clears the version's rows in the date branch, and
        // the entries after it fill the branch again.
        if (row.name == QLatin1String("EXIF") && row.value == QLatin1String("Date/Time")) {
            run(query,
                QStringLiteral("DELETE FROM Browse WHERE childID = ? AND id IN (SELECT id FROM MetaData WHERE path "
                               "LIKE 'Root of All Meta;EXIF;Date/Time%')"),
                {row.version});
            forceInsert = true;
            justUpdated = false;
            continue;
        }
        if (row.nuke) {
            // Of an implied value one row goes, the newest by hid, since other values of the
            // version may have added the same ancestor and still need theirs. For the value
            // itself, all rows of the version under the node go.
            if (row.implied)
                run(query,
                    QStringLiteral("DELETE FROM Browse WHERE hid = (SELECT max(hid) FROM Browse WHERE id = ? AND "
                                   "childID = ? AND value = ?)"),
                    {row.node, row.version, text(stored)});
            else
                run(query, QStringLiteral("DELETE FROM Browse WHERE id = ? AND childID = ?"), {row.node, row.version});
            justUpdated = false;
        } else if (old.isEmpty()) {
            insertBrowse(query, row.node, row.version, stored, row.implied);
            justUpdated = false;
        } else if (row.value == row.old.toString()) {
            justUpdated = false;
        } else if (row.implied || forceInsert) {
            insertBrowse(query, row.node, row.version, stored, row.implied);
            forceInsert = false;
            justUpdated = false;
        } else {
            // Matching on the old value spares other values the version may have under the same
            // node.
            run(query,
                QStringLiteral("UPDATE Browse SET value = ? WHERE id = ? AND childID = ? AND remove = 0 AND value = ?"),
                {text(stored), row.node, row.version, text(old)});
            justUpdated = true;
        }
    }
}

// Creates the nodes, crosses the keywords with the versions, then applies the additions and after
// them the removals.
void updateKeywords(BSqlQuery& query, Settings* settings, const QList<NodeItem>& keywords,
                    QMap<QString, quint64>& created)
{
    QMap<QString, QString> types = metaPathTypes(settings);
    QStringList ordered = types.keys();
    for (int i = 0; i < 2 && !ordered.isEmpty(); ++i)
        types.remove(ordered.takeFirst());
    // A dash at the start of an element marks a removal, which must not create a node.
    for (const QString& path : ordered)
        if (path.contains(QLatin1String(";-")))
            types.remove(path);
    createNodes(query, types, created);

    bool anyAdd = false;
    bool anyRemove = false;
    prepare(query, QStringLiteral("INSERT OR IGNORE INTO kwValues (id, value, implied, private, nuke, pathLessValue, "
                                  "layer, name) SELECT (SELECT id FROM MetaData WHERE path = ?), ?, ?, "
                                  "(SELECT private FROM MetaData WHERE path = ?), ?, ?, ?, ?"));
    for (const NodeItem& k : keywords) {
        runPrepared(query, {k.path, text(k.value), k.implied ? 1 : 0, k.path, k.nuke ? 1 : 0, text(k.pathLess),
                            k.layer, k.name});
        (k.nuke ? anyRemove : anyAdd) = true;
    }
    // An addition and a removal of the same value under the same node cancel out.
    run(query, QStringLiteral("DELETE FROM kwValues WHERE EXISTS (SELECT 1 FROM kwValues a JOIN kwValues r ON a.id "
                              "IS r.id AND a.value = r.value AND a.implied = r.implied AND a.nuke = 0 AND r.nuke = 1 "
                              "WHERE a.id IS kwValues.id AND a.value = kwValues.value AND a.implied = "
                              "kwValues.implied)"));
    // There is no join condition, so every value meets every row of temp1: 2 values and 3 versions
    // give 6 rows.
    run(query, QStringLiteral("INSERT INTO kwAdds (settingsID, revision, id, child, value, implied, private, nuke, "
                              "pathLessValue, layer, name) SELECT t.settingsID, t.revision, k.id, t.version, k.value, "
                              "k.implied, k.private, k.nuke, k.pathLessValue, k.layer, k.name FROM kwValues k, temp1 t"));
    auto has = [&](const char* sql) {
        run(query, QLatin1String(sql));
        return query.next();
    };
    // The table is tested as well as the flag, because cancelling may have removed all the
    // entries.
    if (anyAdd && has("SELECT 1 FROM kwAdds LIMIT 1")) {
        // Ancestors are left out: for A;B the stored setting is A;B, with no separate A.
        run(query, QStringLiteral("INSERT OR IGNORE INTO NewSettingsMulti (settingsID, layer, name, value, remove) "
                                  "SELECT DISTINCT settingsID, layer, name, pathLessValue, 0 FROM kwAdds WHERE nuke = 0 "
                                  "AND implied = 0"));
        // Must follow the insert above: additions under other names are stored as settings but get
        // no Browse rows.
        run(query, QStringLiteral("DELETE FROM kwAdds WHERE name <> 'keywordlist'"));
        run(query, QStringLiteral("INSERT INTO Browse (id, childID, value, master, private, implied, remove) SELECT "
                                  "id, child, value, 0, private, implied, 0 FROM kwAdds WHERE nuke = 0"));
        // Leaves the removals behind for the test that follows.
        run(query, QStringLiteral("DELETE FROM kwAdds WHERE nuke = 0"));
    }
    if (anyRemove && has("SELECT 1 FROM kwAdds LIMIT 1")) {
        run(query, QStringLiteral("DELETE FROM kwAdds WHERE nuke = 0"));
        struct Row {
            // A variant, so that a missing node can be told from an id.
            QVariant node;
            QString value;
            int implied;
            qint64 version;
            QString name;
            QString pathLess;
            QVariant priv;
        };
        QList<Row> rows;
        run(query, QStringLiteral("SELECT id, value, implied, child, name, pathLessValue, private FROM kwAdds"));
        while (query.next())
            rows.append({query.value(0), query.value(1).toString(), query.value(2).toInt(),
                         query.value(3).toLongLong(), query.value(4).toString(), query.value(5).toString(),
                         query.value(6)});
        for (const Row& r : qAsConst(rows)) {
            // Takes the setting away from all settingsIDs that lose this keyword at once, so later
            // rows with the same keyword find nothing left to delete.
            run(query,
                QStringLiteral("DELETE FROM NewSettingsMulti WHERE layer = 0 AND name = ? AND value = ? AND settingsID "
                               "IN (SELECT settingsID FROM kwAdds WHERE name = ? AND pathLessValue = ? AND nuke = 1)"),
                {r.name, text(r.pathLess), r.name, text(r.pathLess)});
            // Without a node there is no Browse row to look for, but the setting has already been
            // deleted above.
            if (r.node.isNull())
                continue;
            // One row goes, the newest. If A;B and later A;C were added, the version has two
            // implied A rows; removing A;B takes B and one A and leaves the other for C. A null
            // private flag counts as 0.
            run(query,
                QStringLiteral("DELETE FROM Browse WHERE hid = (SELECT max(hid) FROM Browse WHERE id = ? AND childID = "
                               "? AND value = ? AND remove = 0 AND implied = ? AND private IS ?)"),
                {r.node, r.version, text(r.value), r.implied, r.priv.isNull() ? QVariant(0) : r.priv});
        }
    }
}
} // namespace

// Applies the metadata entries first and the keywords after them. With no metadata entries and
// null settings, the rating, label and tag values are taken straight from temp3.
void updateIndex(BSqlQuery& query, Settings* settings, const QList<NodeItem>& keywords,
                 const QList<NodeItem>& metadata, QMap<QString, quint64>& created)
{
    if (metadata.isEmpty()) {
        if (!settings) {
            run(query, QStringLiteral("UPDATE temp3 SET name = CASE name WHEN 'rating' THEN 'Root of All Meta;Rating' "
                                      "WHEN 'label' THEN 'Root of All Meta;Color Label' ELSE 'Root of All Meta;Tag' "
                                      "END WHERE name IN ('rating', 'label', 'tag')"));
            // SQLite's LIKE ignores ASCII case by default, so ROOT% matches the names just set. A
            // value whose node does not exist falls out through the join.
            run(query, QStringLiteral("INSERT INTO metaAdds (id, child, value, implied, oldValue, name, pathLessValue, "
                                      "nuke) SELECT m.id, t.version, t.value, 0, t.old, t.name, NULL, 0 FROM temp3 t "
                                      "JOIN MetaData m ON m.path = t.name WHERE t.name LIKE 'ROOT%'"));
        }
    } else {
        QMap<QString, QString> types = metaPathTypes(settings);
        // Drops paths of one or two elements: R;A goes, R;A;B stays. erase() already returns the
        // following iterator, so the loop header does not advance.
        for (auto it = types.begin(); it != types.end();)
            it = depth(it.key()) > 2 ? std::next(it) : types.erase(it);
        createNodes(query, types, created);
        prepare(query, QStringLiteral("INSERT INTO metaValues (id, value, implied, name, pathLessValue, nuke) SELECT "
                                      "(SELECT id FROM MetaData WHERE path = ?), ?, ?, ?, ?, ?"));
        for (const NodeItem& m : metadata)
            runPrepared(query, {m.path, text(m.value), m.implied ? 1 : 0, text(m.name), text(m.pathLess),
                                m.nuke ? 1 : 0});
        // The ORDER BY makes the rowids of metaAdds follow version and entry order, which
        // writeBrowseRows() relies on.
        run(query, QStringLiteral("INSERT INTO metaAdds (id, child, value, implied, oldValue, name, pathLessValue, nuke) "
                                  "SELECT m.id, t.version, m.value, m.implied, (SELECT s.old FROM temp3 s WHERE "
                                  "s.version = t.version AND s.name = m.name AND s.value = m.value), m.name, "
                                  "m.pathLessValue, m.nuke FROM metaValues m, temp1 t ORDER BY t.version, m.rowid"));
        // Entry names are path elements such as Rating, while temp3 says rating. Without the
        // renaming, the join in writeBrowseRows() would find no old value and insert a second row
        // instead of updating the first.
        run(query, QStringLiteral("UPDATE temp3 SET name = CASE name WHEN 'rating' THEN 'Rating' WHEN 'label' THEN "
                                  "'Color Label' ELSE 'Tag' END WHERE name IN ('rating', 'label', 'tag')"));
    }
    writeBrowseRows(query);
    if (!keywords.isEmpty())
        updateKeywords(query, settings, keywords, created);
}

} // namespace bulkmeta
