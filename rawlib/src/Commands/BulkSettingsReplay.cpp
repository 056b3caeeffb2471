// Undo and redo of a bulk settings change: the step's History rows are replayed in each
// catalogue, old values for undo and new values for redo, with set-based statements over work
// tables. Each catalogue's pass is one transaction: a failed statement rolls the pass back.
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/BulkSettingsSql.h"

#include "Asset/AssetManager.h"
#include "Metadata/BModulator.h"
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Catalogue/NewSettingsTable.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAllocator.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace bulksql;

namespace {

// btemp1 holds the step's rows with newValue as the value to restore, and btemp2 a subset being
// worked on. bkwValues holds the tree levels of the distinct values, and bkwAdds those levels
// joined to their versions. btemp1 and btemp2 must keep the same columns in the same order,
// because rows are copied between them with SELECT *.
const char* const kWorkTables[] = {
    "CREATE TEMP TABLE IF NOT EXISTS btemp1 (settingsID INTEGER, name TEXT, newValue TEXT, oldValue TEXT, layer "
    "INTEGER, pathID INTEGER, versionID INTEGER)",
    "CREATE INDEX IF NOT EXISTS temp.btemp1_name ON btemp1 (name)",
    "CREATE INDEX IF NOT EXISTS temp.btemp1_row ON btemp1 (settingsID, name, layer)",
    "CREATE INDEX IF NOT EXISTS temp.btemp1_version ON btemp1 (versionID, name)",
    "CREATE TEMP TABLE IF NOT EXISTS btemp2 (settingsID INTEGER, name TEXT, newValue TEXT, oldValue TEXT, layer "
    "INTEGER, pathID INTEGER, versionID INTEGER)",
    "CREATE INDEX IF NOT EXISTS temp.btemp2_name ON btemp2 (name)",
    "CREATE INDEX IF NOT EXISTS temp.btemp2_row ON btemp2 (settingsID, name, layer)",
    "CREATE TEMP TABLE IF NOT EXISTS bkwValues (id INTEGER, value TEXT, fullname TEXT, action INTEGER, implied "
    "INTEGER DEFAULT 0, name TEXT)",
    "CREATE TEMP TABLE IF NOT EXISTS bkwAdds (id INTEGER, childID INTEGER, value TEXT, action INTEGER, implied INTEGER "
    "DEFAULT 0, name TEXT, oldvalue TEXT)",
};

// Called once the transaction has ended, by commit or by rollback. Dropping a table takes its
// indexes along, so the index statements normally find nothing left.
void dropWorkTables(BSqlQuery& query)
{
    for (const char* sql : {"DROP TABLE IF EXISTS temp.btemp1", "DROP TABLE IF EXISTS temp.btemp2",
                            "DROP INDEX IF EXISTS temp.btemp2_name", "DROP INDEX IF EXISTS temp.btemp1_name",
                            "DROP TABLE IF EXISTS temp.bkwAdds", "DROP TABLE IF EXISTS temp.bkwValues"})
        (void)query.connection().exec(query, QLatin1String(sql)); // one that stays is emptied before its next use
}

// Carries its own brackets so that it can follow IN directly. Rows of these names go to
// NewSettingsMulti, not to NewSettings.
const QString kKeywordNames = QStringLiteral("('keywordlist', 'SupplementalCategory', 'Category')");

// A value added and removed in the same step cancels out, as it did when the step was made.
void dropCancellingRows(BSqlQuery& query)
{
    // Rows (new 'a', old 'b') and (new 'b', old 'a') of one version and layer delete each other. A
    // null on either side never matches, since = is not true for null, so plain additions and
    // removals stay.
    run(query, QStringLiteral("DELETE FROM btemp2 WHERE name IN %1 AND EXISTS (SELECT 1 FROM btemp2 o WHERE o.settingsID = "
                              "btemp2.settingsID AND o.name = btemp2.name AND o.layer = btemp2.layer AND o.newValue = "
                              "btemp2.oldValue AND o.oldValue = btemp2.newValue)")
                   .arg(kKeywordNames));
}

// One level of a metadata-tree path that a restored value occupies.
struct Level {
    // Path of the parent node, used to find its id in MetaData.
    QString parent;
    QString value;
    // The whole stored value, not this level's part of it; replayIndex joins it to
    // btemp2.newValue, so it must stay exactly as stored, including a leading '-'.
    QString fullname;
    QString name;
    // 1 takes the browse entry away, 0 adds or replaces it.
    int action = 0;
    // 0 for the value itself, 1 for the ancestors that come with it.
    int implied = 0;
};

// Returns an empty path when there are no default options; replayCatalogue then leaves the option
// out of the browse index.
QString metaPathOf(const QString& name, int owner)
{
    OptionList* list = settingsDefaultOptions();
    if (!list)
        return QString();
    // A plug-in option is "group.name"; the owner names the group.
    const int dot = name.indexOf(QLatin1Char('.'));
    return list->getMetaName(dot < 0 ? name : name.mid(dot + 1), owner);
}

// `stored` null stands for a value the option did not hold; its levels carry a null full name.
void levelsOf(const QString& name, const QString& stored, QList<Level>& out)
{
    QList<Level> own;
    if (name == QLatin1String("keywordlist")) {
        if (stored.isEmpty())
            return;
        QString value = stored;
        int action = 0;
        // A leading '-' marks a keyword to be taken away. It is cut from the path but stays in
        // stored, which the later join needs.
        if (value.startsWith(QLatin1Char('-'))) {
            value.remove(0, 1);
            action = 1;
        }
        QString path = metaPathOf(name, 0) + QLatin1Char(';') + value;
        const int count = value.split(QLatin1Char(';')).size();
        // Walks from the leaf upwards, once per element of the keyword. If the option's path is
        // "R;K", the value "Animals;Dog" gives Dog under "R;K;Animals" with implied 0, then
        // Animals under "R;K" with implied 1.
        for (int j = 0; j < count; ++j) {
            const int cut = path.lastIndexOf(QLatin1Char(';'));
            out.append({path.left(cut), path.mid(cut + 1), stored, name, action, j != 0 ? 1 : 0});
            path.truncate(cut);
        }
        return;
    }
    const QString v = isLanguageOption(name) ? stripLanguage(stored) : stored;
    const int action = v.isEmpty() ? 1 : 0;
    const bool date = isDateOption(name);
    const QString path = metaPathOf(name, 0) + QLatin1Char(';') + (date ? dateForm(v) : v);
    const QStringList parts = pathElements(path);
    // The first two path elements get no level. For A;B;C;D;E the levels are E under A;B;C;D with
    // implied 0, then D and C with implied 1.
    for (int i = parts.size() - 1; i >= 2; --i)
        own.append({QStringList(parts.mid(0, i)).join(QLatin1Char(';')), parts.at(i), stored, name, action,
                    i == parts.size() - 1 ? 0 : 1});
    // Moves the topmost level of a date to the front, so E, D, C becomes C, E, D. replayIndex
    // answers the "Date/Time" level by clearing all date entries of the version; coming last, it
    // would wipe the entries just inserted.
    if (date && !own.isEmpty())
        own.prepend(own.takeLast());
    out.append(own);
}

// Removes at most one Browse row, the one with the highest hid, so other equal entries of the
// version survive. When nothing matches, max(hid) is null and no row is deleted.
void deleteNewest(BSqlQuery& query, const QVariant& node, qint64 version, const QString& value, int implied)
{
    run(query,
        QStringLiteral("DELETE FROM Browse WHERE hid = (SELECT max(hid) FROM Browse WHERE id = ? AND childID = ? AND "
                       "value = ? AND implied = ?)"),
        {node, version, text(value), implied});
}

// Writes the settings rows of the work rows that `where` selects: a row that held no value before
// the step goes, as does an emptied row of a layer above the main one; the others are stored.
void writeRows(BSqlQuery& query, const QString& where, const QVariantList& values = QVariantList())
{
    // The condition must begin with a plain btemp1 column, because this statement puts "b." in
    // front of it while the next one uses it bare.
    run(query, QStringLiteral("DELETE FROM NewSettings WHERE EXISTS (SELECT 1 FROM btemp1 b WHERE b.settingsID = "
                              "NewSettings.settingsID AND b.name = NewSettings.name AND b.layer = NewSettings.layer AND "
                              "(b.newValue IS NULL OR (b.layer <> 0 AND b.newValue = '')) AND b.%1)")
                   .arg(where),
        values);
    // The value test is the opposite of the one above, so a selected row is either deleted or
    // stored. An empty value in layer 0 is stored as empty; in layer 2 it is not written.
    run(query, QStringLiteral("INSERT OR REPLACE INTO NewSettings (settingsID, layer, name, value, remove) SELECT "
                              "settingsID, layer, name, newValue, 0 FROM btemp1 WHERE newValue IS NOT NULL AND NOT "
                              "(layer <> 0 AND newValue = '') AND %1")
                   .arg(where),
        values);
}

// The browse index rows of the restored values whose names are in `indexNames`.
void replayIndex(BSqlQuery& query, const QStringList& indexNames)
{
    // The placeholders and the bound names are built in the same order, and the condition is
    // reused with the same bindings in each statement that selects these options.
    QStringList marks;
    QVariantList names;
    for (const QString& n : indexNames) {
        marks.append(QStringLiteral("?"));
        names.append(n);
    }
    const QString inIndex = QStringLiteral("name IN (%1)").arg(marks.join(QLatin1Char(',')));
    run(query, QStringLiteral("INSERT INTO btemp2 SELECT * FROM btemp1 WHERE %1").arg(inIndex), names);
    dropCancellingRows(query);

    QList<Level> levels;
    // Each distinct value is split into levels once, however many versions share it; the join into
    // bkwAdds spreads the levels over the versions.
    run(query, QStringLiteral("SELECT DISTINCT name, newValue FROM btemp2"));
    QList<QPair<QString, QString>> pairs;
    // Null and empty stay distinct here, because the join compares with IS and a null full name
    // must meet only null values.
    while (query.next())
        pairs.append(qMakePair(query.value(0).toString(),
                               query.value(1).isNull() ? QString() : query.value(1).toString()));
    for (const auto& p : qAsConst(pairs))
        levelsOf(p.first, p.second, levels);

    if (!levels.isEmpty()) {
        QMap<QString, QVariant> ids;
        for (const Level& l : qAsConst(levels)) {
            // Values often share ancestors, so each parent path is looked up once. A path without
            // a node gets id 0.
            if (ids.contains(l.parent))
                continue;
            run(query, QStringLiteral("SELECT id FROM MetaData WHERE path = ?"), {l.parent});
            ids.insert(l.parent, query.next() ? query.value(0) : QVariant(0));
        }
        // Prepared only after all ids are known, since the lookups run on the same query object.
        prepare(query, QStringLiteral("INSERT INTO bkwValues (id, value, fullname, action, implied, name) VALUES (?, ?, "
                                      "?, ?, ?, ?)"));
        for (const Level& l : qAsConst(levels))
            runPrepared(query, {ids.value(l.parent), text(l.value),
                                l.fullname.isNull() ? QVariant() : QVariant(l.fullname), l.action, l.implied, l.name});
        // Paired by option as well as by value: a title and a description of the same text stay apart.
        run(query, QStringLiteral("INSERT INTO bkwAdds (id, childID, value, action, implied, name, oldvalue) SELECT "
                                  "v.id, b.versionID, v.value, v.action, v.implied, b.name, b.oldValue FROM bkwValues v "
                                  "JOIN btemp2 b ON b.newValue IS v.fullname AND b.name = v.name ORDER BY v.rowid, "
                                  "b.rowid"));
        struct Add {
            QVariant node;
            qint64 version;
            QString value;
            int action;
            int implied;
            QString name;
            QVariant old;
        };
        // Read completely before the loop, because the loop runs its own statements on this query
        // and would lose the open result. Ordering by rowid keeps the level order set by levelsOf.
        QList<Add> adds;
        run(query, QStringLiteral("SELECT id, childID, value, action, implied, name, oldvalue FROM bkwAdds ORDER BY "
                                  "rowid"));
        while (query.next())
            adds.append({query.value(0), query.value(1).toLongLong(), query.value(2).toString(), query.value(3).toInt(),
                         query.value(4).toInt(), query.value(5).toString(), query.value(6)});
        for (const Add& a : qAsConst(adds)) {
            QString t = a.value;
            QString old;
            const bool keyword = a.name == QLatin1String("keywordlist");
            if (!keyword) {
                // Clears every entry the version has under the date branch, then goes on to the
                // next level; the deeper levels that follow insert the new date.
                if (a.name == QLatin1String("Date") && t == QLatin1String("Date/Time")) {
                    run(query,
                        QStringLiteral("DELETE FROM Browse WHERE childID = ? AND id IN (SELECT id FROM MetaData WHERE "
                                       "path LIKE 'Root of All Meta;EXIF;Date/Time%')"),
                        {a.version});
                    continue;
                }
                old = a.old.toString();
                // An empty restored value does not say which entry has to go, so the old one
                // stands in. With action 1 and old "Sunset", deleteNewest looks for "Sunset".
                if (t.isEmpty())
                    t = old;
                if (isLanguageOption(a.name)) {
                    t = stripLanguage(t);
                    old = stripLanguage(old);
                }
            } else if (t.startsWith(QLatin1Char('-'))) {
                t.remove(0, 1);
            }
            // A removal ends here; going on would insert the entry again.
            if (a.action == 1) {
                deleteNewest(query, a.node, a.version, t, a.implied);
                continue;
            }
            // Keywords are only added or removed, so they have no old entry to replace.
            if (!keyword && !old.isEmpty()) {
                // An implied level holds an ancestor's name, not the option's value, so the entry
                // to replace is the one with the same name. This avoids a second copy of the
                // ancestor.
                if (a.implied == 1)
                    old = t;
                deleteNewest(query, a.node, a.version, old, a.implied);
            }
            run(query,
                QStringLiteral("INSERT INTO Browse (id, childID, value, master, private, implied, remove) VALUES (?, ?, "
                               "?, 0, 0, ?, 0)"),
                {a.node, a.version, text(t), a.implied});
        }
    }
    // Must come before writeRows, which would otherwise file keywordlist in NewSettings.
    run(query, QStringLiteral("DELETE FROM btemp1 WHERE name IN %1").arg(kKeywordNames));
    writeRows(query, inIndex, names);
    // These rows are finished; left in place, they would be handled again by the Browse updates
    // and the last writeRows in replayCatalogue.
    run(query, QStringLiteral("DELETE FROM btemp1 WHERE %1").arg(inIndex), names);
    run(query, QStringLiteral("DELETE FROM btemp2"));
}

// Steps 7 to 16 of one catalogue's pass; throws on a failed statement.
void replayCatalogue(BSqlQuery& query, bool undo, qint64 revision, const QList<QPair<qint64, qint64>>& previous,
                     QList<DbID>& masters, quint64 db)
{
    const QString now = optionValueConverter().toSQLDate(QDateTime::currentDateTime().toUTC());
    // Each pair is a settings id and the history revision it had before the step. For the pair
    // (12, 40) and step 57, undo sets currentHistory to 40 and redo sets it to 57.
    prepare(query, QStringLiteral("UPDATE Settings SET currentHistory = ?, modifiedDate = ? WHERE id = ?"));
    for (const auto& p : previous)
        runPrepared(query, {undo ? p.second : revision, now, p.first});

    // Undo swaps the two columns, so all later steps can treat newValue as the value to restore. A
    // History row with old '2' and new '5' arrives as newValue '2', oldValue '5' for undo and
    // unchanged for redo.
    run(query, QStringLiteral("INSERT INTO btemp1 (settingsID, name, newValue, oldValue, layer) SELECT settingsID, name, "
                              "%1, %2, layer FROM History WHERE revision = ?")
                   .arg(undo ? QStringLiteral("oldValue") : QStringLiteral("newValue"),
                        undo ? QStringLiteral("newValue") : QStringLiteral("oldValue")),
        {revision});
    // A version's settings rows are filed under its own id.
    run(query, QStringLiteral("UPDATE btemp1 SET versionID = (SELECT id FROM Version WHERE id = btemp1.settingsID)"));

    // Read while btemp1 is still complete, since later steps delete the rows they have dealt with.
    // The masters are used only after the commit.
    run(query, QStringLiteral("SELECT DISTINCT masterID FROM Version WHERE id IN (SELECT DISTINCT versionID FROM btemp1)"));
    while (query.next())
        masters.append(DbID(db, query.value(0).toULongLong()));

    QStringList names;
    run(query, QStringLiteral("SELECT DISTINCT name FROM btemp1"));
    while (query.next())
        names.append(query.value(0).toString());

    // Only versions with a row of that name get the column.
    const struct {
        const char* name;
        const char* column;
    } mirrors[] = {{"rating", "rating"}, {"label", "label"}, {"tag", "tag"}, {"Date", "sortdate"}};
    // A null newValue is written too, which clears the column for a version that had no such value
    // before the step.
    for (const auto& m : mirrors)
        if (names.contains(QLatin1String(m.name)))
            run(query, QStringLiteral("UPDATE Version SET %1 = (SELECT b.newValue FROM btemp1 b WHERE b.versionID = "
                                      "Version.id AND b.name = '%2') WHERE id IN (SELECT versionID FROM btemp1 WHERE name "
                                      "= '%2')")
                           .arg(QLatin1String(m.column), QLatin1String(m.name)));

    // Maps an option to its node in the metadata tree. Options without one keep a null pathID:
    // their settings are still written at the end, but Browse is not touched for them.
    QMap<QString, QVariant> recorded;
    for (const QString& name : qAsConst(names)) {
        if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
            continue;
        const int dot = name.indexOf(QLatin1Char('.'));
        const int owner = dot < 0 ? 0 : optionPluginGroupId(name.left(dot));
        if (owner < 0)
            continue;
        const QString path = metaPathOf(name, owner);
        if (path.isEmpty())
            continue;
        run(query, QStringLiteral("SELECT id FROM MetaData WHERE path = ? AND coalesce(remove, 0) = 0"), {path});
        if (query.next())
            recorded.insert(name, query.value(0));
    }
    QStringList indexNames;
    for (auto it = recorded.constBegin(); it != recorded.constEnd(); ++it) {
        run(query, QStringLiteral("UPDATE btemp1 SET pathID = ? WHERE name = ?"), {it.value(), it.key()});
        static const QStringList kSimple = {QStringLiteral("tag"), QStringLiteral("label"), QStringLiteral("rating"),
                                            QStringLiteral("SupplementalCategory"), QStringLiteral("Category")};
        // tag, label and rating are updated in place further down, and the two category options go
        // through NewSettingsMulti. Everything else, keywordlist included, is rebuilt by
        // replayIndex.
        if (!kSimple.contains(it.key()))
            indexNames.append(it.key());
    }

    run(query, QStringLiteral("SELECT 1 FROM btemp1 WHERE name IN %1 LIMIT 1").arg(kKeywordNames));
    if (query.next()) {
        run(query, QStringLiteral("INSERT INTO btemp2 SELECT * FROM btemp1 WHERE name IN %1").arg(kKeywordNames));
        // Must precede the two statements below: a pair that swaps 'a' and 'b' would have both
        // values inserted and then both deleted as old values.
        dropCancellingRows(query);
        // With new 'b' and old 'a', b is inserted here and a deleted by the next statement.
        // Undoing an added 'a' has a null newValue, so nothing is inserted and only the delete
        // applies.
        run(query, QStringLiteral("INSERT OR REPLACE INTO NewSettingsMulti (settingsID, layer, name, value, remove) "
                                  "SELECT settingsID, layer, name, newValue, 0 FROM btemp2 WHERE newValue IS NOT NULL AND "
                                  "substr(newValue, 1, 1) <> '-'"));
        run(query, QStringLiteral("DELETE FROM NewSettingsMulti WHERE EXISTS (SELECT 1 FROM btemp2 b WHERE b.name = "
                                  "NewSettingsMulti.name AND b.layer = NewSettingsMulti.layer AND b.settingsID = "
                                  "NewSettingsMulti.settingsID AND b.oldValue = NewSettingsMulti.value)"));
        // replayIndex fills btemp2 again and expects it empty.
        run(query, QStringLiteral("DELETE FROM btemp2"));
    }

    if (!indexNames.isEmpty()) {
        QStringList marks;
        QVariantList bound;
        for (const QString& n : qAsConst(indexNames)) {
            marks.append(QStringLiteral("?"));
            bound.append(n);
        }
        run(query, QStringLiteral("SELECT 1 FROM btemp1 WHERE name IN (%1) LIMIT 1").arg(marks.join(QLatin1Char(','))),
            bound);
        if (query.next())
            replayIndex(query, indexNames);
    }
    // Multi-valued options live in NewSettingsMulti only.
    run(query, QStringLiteral("DELETE FROM btemp1 WHERE name IN %1").arg(kKeywordNames));

    struct Simple {
        QVariant node;
        QVariant version;
        QString value;
        QString name;
    };
    QList<Simple> simple;
    // Only tag, label and rating can still have a pathID here, as the rows of the other options
    // were deleted above. They are copied to a list first because the updates reuse the query.
    run(query, QStringLiteral("SELECT pathID, versionID, newValue, name FROM btemp1 WHERE oldValue IS NOT NULL AND pathID "
                              "IS NOT NULL"));
    while (query.next())
        simple.append({query.value(0), query.value(1), query.value(2).toString(), query.value(3).toString()});
    for (const Simple& s : qAsConst(simple)) {
        const QString v = isLanguageOption(s.name) ? stripLanguage(s.value) : s.value;
        // An emptied value keeps its Browse row, marked with remove = 1, instead of deleting it.
        if (!v.isEmpty())
            run(query, QStringLiteral("UPDATE Browse SET value = ? WHERE id = ? AND childID = ? AND remove = 0"),
                {v, s.node, s.version});
        else
            run(query, QStringLiteral("UPDATE Browse SET remove = 1 WHERE id = ? AND childID = ? AND remove = 0"),
                {s.node, s.version});
    }

    // True for every row, so all that is left in btemp1 is written. The odd form is needed because
    // writeRows puts "b." in front of the condition.
    writeRows(query, QStringLiteral("rowid = rowid"));
}

// When this returns null, doUndoRedo still replays the stored rows but skips the live settings,
// previews and metadata file updates.
VersionAllocator* versionAllocator()
{
    return dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
}

} // namespace

// Works through newRevisions, where an entry's db names the catalogue and its id the step's
// revision there. Each catalogue is committed before its live settings and previews are refreshed.
// A failed pass stops the loop, while catalogues committed earlier keep their replayed state.
bool BulkSettingsChangedCmd::doUndoRedo(bool undo)
{
    std::unique_ptr<QProgressDialog> dialog;
    // Widgets need a QApplication; under a plain core application the dialog stays null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        dialog.reset(new QProgressDialog);
        dialog->setLabelText(QObject::tr("Applying settings"));
        dialog->setMinimumDuration(0);
        dialog->setRange(0, 100);
        dialog->setValue(0);
        if (newRevisions.size() > 50) {
            dialog->show();
            // The loop below does not return to the event loop, so the dialog gets its chance to
            // paint here.
            QCoreApplication::processEvents();
            QThread::msleep(20);
            QCoreApplication::processEvents();
        }
    }

    // Locked by hand rather than by a scoped locker, because the lock is given up for a moment
    // inside the loop. Each way out from here has to unlock it.
    NewSettingsTable::s_rwLock.lockForWrite();
    VersionAllocator* allocator = versionAllocator();
    const QStringList notStored = allocator ? allocator->writeSettings(true, versions) : QStringList();
    // A replay over rows that lack a pending edit would be lost with it at the next write.
    if (!notStored.isEmpty()) {
        // Unlocked before the user is told, so the message does not hold up other users of the
        // table.
        NewSettingsTable::s_rwLock.unlock();
        Commander::instance()->tellFailure(
            VersionAllocator::notStoredText(undo ? QObject::tr("Undo of \"%1\"").arg(text)
                                                 : QObject::tr("Redo of \"%1\"").arg(text),
                                            notStored));
        return false;
    }
    // Has to happen while the old values are still stored; recountVersions at the end adds the
    // versions back with the new ones. The early return above comes before this, so the two calls
    // stay paired.
    CommandServices::uncountVersions(versions);

    bool result = true;
    // A pass that failed ends the replay; a version still waiting for its preview only makes
    // the answer false.
    bool passFailed = false;
    for (const DbID& entry : qAsConst(newRevisions)) {
        const quint64 db = entry.db;
        const qint64 revision = qint64(entry.id);
        QList<DbID> masters;
        try {
            BSqlQuery query(db, true);
            for (const char* sql : kWorkTables)
                run(query, QLatin1String(sql));
            // A table that could not be dropped earlier may still hold rows of another step, and
            // these would be replayed along with this one.
            run(query, QStringLiteral("DELETE FROM btemp1"));
            run(query, QStringLiteral("DELETE FROM btemp2"));
            run(query, QStringLiteral("DELETE FROM bkwValues"));
            run(query, QStringLiteral("DELETE FROM bkwAdds"));
            if (!query.connection().transaction(true))
                throw Failed{QStringLiteral("BEGIN"), QString()};
            try {
                // A catalogue without an entry in previousSteps yields an empty list, and then no
                // currentHistory is changed.
                replayCatalogue(query, undo, revision, previousSteps.value(db), masters, db);
            } catch (...) {
                (void)query.connection().rollback(); // failing already; the handle logs a refused one
                // Dropped after the rollback, since a rollback would bring back tables dropped
                // inside the transaction.
                dropWorkTables(query);
                throw;
            }
            // A refused commit has ended its level already (rolled back): no rollback follows it.
            if (!query.connection().commit()) {
                dropWorkTables(query);
                throw Failed{QStringLiteral("COMMIT"), QString()};
            }
            dropWorkTables(query);
        } catch (const Failed& failure) {
            qDebug().noquote() << "Bulk settings replay rolled back on catalogue" << db << failure.statement
                               << failure.error;
            passFailed = true;
            // Leaves the loop instead of returning, so that the unlock and the recount below still
            // run.
            break;
        } catch (...) {
            qDebug().noquote() << "Bulk settings replay rolled back on catalogue" << db;
            passFailed = true;
            break;
        }

        if (!allocator)
            continue;
        QList<DbID> previews;
        for (const DbID& v : qAsConst(versions)) {
            // versions spans all catalogues; only those of this one that are also filed in
            // versionsByDb are refreshed.
            if (v.db != db || !versionsByDb.contains(db, v))
                continue;
            // A version whose preview is already queued is neither refreshed nor queued again,
            // though its rows have been replayed.
            if (CommandServices::previewQueued(v)) {
                result = false;
                continue;
            }
            AssetPtr<SettingsAsset> live = allocator->liveSettings(v);
            QMultiMap<int, NewSettingsItem> rows;
            // Settings built from rows that could not be read would be defaults: the version keeps
            // what it shows until it loads its rows again.
            if (!live.isNull() && !AssetManager::instance()->newSettingsTable.getItems(rows, v, -1)) {
                qDebug() << "The live settings of" << v << "are not refreshed: its rows could not be read";
                result = false;
            } else if (!live.isNull()) {
                // Built from the rows just committed; only allChanged is carried over from the
                // command's settings.
                Settings built(false);
                built.fromSettingsItems(rows, v, true, true);
                if (settings)
                    built.allChanged = settings->allChanged;
                // The lock is released around the call so that code it sets off can take it. built
                // is a local object, so changes to the table in the meantime do not affect it.
                NewSettingsTable::s_rwLock.unlock();
                allocator->fakeSettingsChange({v}, &built);
                NewSettingsTable::s_rwLock.lockForWrite();
            }
            // Also reached by versions without live settings or with unreadable rows: their stored
            // settings changed too.
            if (!metaOnly)
                previews.append(v);
        }
        if (!previews.isEmpty())
            CommandServices::queuePreviews(previews, true);
        // Catalogue 1 always qualifies; others need the global option, and count as not allowed
        // when globals is null.
        if (!masters.isEmpty() && (db == 1 || (globals && globals->DoAllowCatalogXMPCreation))) {
            CommandServices::queueXmpMasters(masters, db == 1);
            // The writer is woken from the event loop two seconds later, not during the replay.
            QTimer::singleShot(2000, [] { CommandServices::wakeXmpWriter(); });
        }
    }

    NewSettingsTable::s_rwLock.unlock();
    // Also after a failed pass: uncounted versions would stay out of the counts until the next start.
    CommandServices::recountVersions(versions);
    // A failed pass makes the answer false. Otherwise result is false if a version was held back
    // by a queued preview or unreadable rows, even though every catalogue was committed.
    return passFailed ? false : result;
}
