// The first application of a bulk settings change: for each catalogue, in one transaction, the
// step's rows are gathered in temporary tables and written with one statement per step over all
// the catalogue's versions. A catalogue's version is addressed by its own id, under which this
// catalogue keeps the version's live settings, history and current step.
#include "Commands/BulkMetaIndex.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/BulkSettingsSql.h"

#include "Asset/AssetManager.h"
#include "Metadata/BModulator.h"
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "MetaBrowser/MetaDataPathCache.h"
#include "Catalogue/NewSettingsTable.h"
#include "Options/OptionServices.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Browser/SnooperHub.h"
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

// Gives null when no allocator has that name or when it is of another type, so both callers test
// the pointer before using it.
VersionAllocator* versionAllocator()
{
    return dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
}

// The change flattened once, before the catalogue loop, and then read by the turn of each
// catalogue. It is passed on as const: code that needs to alter an item has to work on its own
// copy, as collectStep does.
struct Request {
    bool reset = false;
    bool hasRating = false, hasLabel = false, hasTag = false, hasDate = false;
    QString rating, label, tag, date;
    // These two flags decide which of a version's present layers the step replaces. The SQL in
    // collectStep addresses the heal & clone layer by the literal 2147483647, so
    // Settings::kHealCloneLayerId and those statements have to agree.
    bool healClone = false;
    bool otherLayers = false;
    QList<NewSettingsItem> items;
    QList<bulkmeta::NodeItem> keywords;
    QList<bulkmeta::NodeItem> metadata;
};

// The UNIQUE key of temp3 carries the logic of collectStep: its inserts are INSERT OR IGNORE, so
// the first row staged for a version, name and layer wins and later inserts only fill gaps. The
// columns settingsID and version hold the same id.
const char* const kTempTables[] = {
    "CREATE TEMP TABLE IF NOT EXISTS temp1 (settingsID INTEGER, revision INTEGER, version INTEGER, oldSettingsID "
    "INTEGER)",
    "CREATE TEMP TABLE IF NOT EXISTS temp2 (name TEXT, value TEXT, layer INTEGER)",
    "CREATE TEMP TABLE IF NOT EXISTS temp3 (settingsID INTEGER, revision INTEGER, name TEXT, value TEXT, old TEXT, "
    "layer INTEGER, version INTEGER, UNIQUE (settingsID, name, layer))",
    "CREATE INDEX IF NOT EXISTS temp.temp3_version ON temp3 (version, name)",
    "CREATE TEMP TABLE IF NOT EXISTS metaValues (id INTEGER, value TEXT, implied INTEGER, name TEXT, pathLessValue "
    "TEXT, nuke INTEGER)",
    "CREATE TEMP TABLE IF NOT EXISTS metaAdds (id INTEGER, child INTEGER, value TEXT, implied INTEGER, oldValue TEXT, "
    "name TEXT, pathLessValue TEXT, nuke INTEGER)",
    "CREATE TEMP TABLE IF NOT EXISTS kwValues (id INTEGER, value TEXT, implied INTEGER, private INTEGER, nuke INTEGER, "
    "pathLessValue TEXT, layer INTEGER, name TEXT, UNIQUE (id, value, implied, private, nuke, pathLessValue, layer, "
    "name))",
    "CREATE TEMP TABLE IF NOT EXISTS kwAdds (settingsID INTEGER, revision INTEGER, id INTEGER, child INTEGER, value "
    "TEXT, implied INTEGER, private INTEGER, nuke INTEGER, pathLessValue TEXT, layer INTEGER, name TEXT)",
};
// Has to name every table created above, because both the emptying before a turn and the dropping
// after it walk this list. The index on temp3 goes with its table.
const char* const kTempNames[] = {"temp1", "temp2", "temp3", "metaValues", "metaAdds", "kwValues", "kwAdds"};

// Called only once the transaction has ended, whether by commit, rollback or a refused commit.
// Errors are ignored because the outcome of the turn is already decided.
void dropTempTables(BSqlQuery& query)
{
    // A table that stays is emptied before its next use.
    for (const char* name : kTempNames)
        (void)query.connection().exec(query, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(name)));
}

// Without settings only the reset flag is filled; a reset or a move to another history step then
// takes its values from the database.
Request summarise(Settings* settings, const QString& text)
{
    Request r;
    r.reset = BulkSettingsChangedCmd::isResetText(text);
    if (!settings)
        return r;
    // The map is walked in ascending key order, and that order carries over to r.items. If a name
    // such as rating occurs twice, the later item supplies the value kept below.
    QMultiMap<int, NewSettingsItem> items;
    settings->toSettingsItems(items, DbID(), false, nullptr);
    for (auto it = items.constBegin(); it != items.constEnd(); ++it)
        r.items.append(it.value());
    bulkmeta::buildItems(r.items, r.keywords, r.metadata);
    for (const NewSettingsItem& item : qAsConst(r.items)) {
        if (isKeywordOption(item.name))
            continue;
        if (item.name == QLatin1String("rating"))
            r.hasRating = true, r.rating = item.value;
        else if (item.name == QLatin1String("label"))
            r.hasLabel = true, r.label = item.value;
        else if (item.name == QLatin1String("tag"))
            r.hasTag = true, r.tag = item.value;
        else if (item.name == QLatin1String("Date"))
            r.hasDate = true, r.date = item.value;
    }
    // Positions are looked up one by one, and a gap gives null. A layer without regions sets no
    // flag, so it does not cause the layers already on a version to be replaced.
    const int n = settings->layers.size();
    for (int position = 0; position < n; ++position) {
        SettingsLayer* layer = settings->layersByPosition.value(position, nullptr);
        if (!layer || layer->regions.isEmpty())
            continue;
        if (layer->layerId == Settings::kHealCloneLayerId)
            r.healClone = true;
        else if (layer->layerId >= 1)
            r.otherLayers = true;
    }
    return r;
}

QString traceLine(const Request& r, bool ownsHistory, Settings* settings, int versions, const QString& text)
{
    QString line = QStringLiteral("Applying");
    if (r.hasRating)
        line += QStringLiteral(" Rating,");
    if (r.hasLabel)
        line += QStringLiteral(" Label,");
    if (r.hasTag)
        line += QStringLiteral(" Tag,");
    if (r.hasDate)
        line += QStringLiteral(" Date,");
    if (r.healClone)
        line += QStringLiteral(" Heal & Clone,");
    if (r.otherLayers)
        line += QStringLiteral(" Layers,");
    if (!r.keywords.isEmpty())
        line += QStringLiteral(" %1 keyword changes").arg(r.keywords.size());
    if (!ownsHistory)
        line += QStringLiteral(" as a history step");
    if (r.reset)
        line += QStringLiteral(" as Set to Default");
    if (settings)
        line += QStringLiteral(" with settings") + QStringLiteral(" on %1 layers").arg(settings->layers.size());
    // The two-argument arg() fills both places in one pass, so a step name that itself contains
    // "%1" is printed as it stands.
    line += QStringLiteral(" to %1 items, named: %2").arg(QString::number(versions), text);
    return line;
}

// Reads the first column of all rows into a list before returning. The caller may therefore run
// further statements on the same query object while it walks the result.
QList<qint64> column(BSqlQuery& query, const QString& sql, const QVariantList& values = QVariantList())
{
    run(query, sql, values);
    QList<qint64> out;
    while (query.next())
        out.append(query.value(0).toLongLong());
    return out;
}

// What one catalogue's committed turn hands to the work after it.
struct Outcome {
    // The versions that have at least one row in temp3; this can be fewer than were asked for.
    QList<DbID> changed;
    // Wider than the changed list: all versions of the masters touched, siblings included.
    QList<DbID> dirtyVersions;
    QList<DbID> masters;
    // Pairs of settings id and the history step the version stood on before this change.
    QList<QPair<qint64, qint64>> previous;
    // Paths and ids of new tree nodes. They reach the path cache only after the commit, so a
    // rollback leaves no ids there that the catalogue lacks.
    QMap<QString, quint64> createdNodes;
};

// The step's rows in temp3 (new value, old value) for the catalogue's versions in temp1.
void collectStep(BSqlQuery& query, const Request& r, Settings* settings, bool ownsHistory)
{
    // Given settings decide the values; a reset without settings takes them from the import
    // settings. With neither, temp3 stays empty here and no settings row is written.
    if (settings) {
        QList<NewSettingsItem> items = r.items;
        bool warmer = false;
        int lastWhitetype = -1;
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].name == QLatin1String("kelvin") && items[i].value != QLatin1String("5000"))
                warmer = true;
            if (items[i].name == QLatin1String("whitetype"))
                lastWhitetype = i;
        }
        // One kelvin item other than 5000 is enough to change the last whitetype item. With kelvin
        // 5600 and whitetype 0, whitetype is staged as 7; with kelvin 5000 it stays 0. If the
        // change has no whitetype item, none is added.
        if (warmer && lastWhitetype >= 0)
            items[lastWhitetype].value = QStringLiteral("7");
        // The prepared statement serves the whole loop, so no other SQL may run on this query
        // until the loop ends.
        prepare(query, QStringLiteral("INSERT INTO temp2 (name, value, layer) VALUES (?, ?, ?)"));
        for (const NewSettingsItem& item : qAsConst(items)) {
            if (item.name == QLatin1String("-newLayer"))
                continue;
            // Metadata goes to layer 0 whatever layer the item carries, so that the lookup of the
            // old value below searches layer 0 as well.
            runPrepared(query, {item.name, text(item.value), item.isMeta ? 0 : item.layer});
        }
        // Pairs each version with each staged setting: 3 versions and 4 settings give up to 12
        // rows. The old value is NULL where the version has no such row, and writeStep later
        // relies on that NULL to choose between inserting and updating.
        run(query, QStringLiteral("INSERT OR IGNORE INTO temp3 (settingsID, revision, name, value, old, layer, version) "
                                  "SELECT t1.settingsID, t1.revision, t2.name, t2.value, (SELECT n.value FROM "
                                  "NewSettings n WHERE n.settingsID = t1.settingsID AND n.name = t2.name AND n.layer = "
                                  "t2.layer), t2.layer, t1.version FROM temp1 t1, temp2 t2"));
    } else if (r.reset) {
        // Each current row gets the value the import settings hold for the same name and layer.
        // The inner joins leave out rows without such a counterpart; those on layers above 0 are
        // picked up by the next step.
        run(query, QStringLiteral("INSERT OR IGNORE INTO temp3 (settingsID, revision, name, value, old, layer, version) "
                                  "SELECT t1.settingsID, t1.revision, cur.name, imp.value, cur.value, cur.layer, "
                                  "t1.version FROM temp1 t1 JOIN NewSettings cur ON cur.settingsID = t1.settingsID "
                                  "JOIN NewSettings imp ON imp.settingsID = t1.oldSettingsID AND imp.name = cur.name "
                                  "AND imp.layer = cur.layer"));
    }

    // Stages present layer rows with the new value %1, narrowed by the condition %2. Rows staged
    // earlier keep their value because the insert ignores duplicates, so this has to run after the
    // inserts above.
    const QString addCurrentLayers =
        QStringLiteral("INSERT OR IGNORE INTO temp3 (settingsID, revision, name, value, old, layer, version) SELECT "
                       "t1.settingsID, t1.revision, n.name, %1, n.value, n.layer, t1.version FROM temp1 t1 JOIN "
                       "NewSettings n ON n.settingsID = t1.settingsID WHERE n.layer > 0 %2");
    if (r.reset) {
        run(query, addCurrentLayers.arg(QStringLiteral("NULL"), QString()));
        // On a layer above 0 an empty value is the mark by which writeStep deletes the row. The
        // update also covers layer rows staged before, so a reset clears the layers as a whole.
        run(query, QStringLiteral("UPDATE temp3 SET value = '' WHERE layer > 0"));
        // The white balance values go back to the version's own okelvin and otint, read from the
        // old column. The cast drops decimals: an okelvin of '5123.7' sets kelvin, ckelvin and
        // lkelvin to 5123. The EXISTS test keeps the values already staged where the source row is
        // absent; without it the subselect would turn them into NULL.
        for (const auto& pair : {qMakePair(QStringLiteral("okelvin"), QStringLiteral("'kelvin', 'ckelvin', 'lkelvin'")),
                                 qMakePair(QStringLiteral("otint"), QStringLiteral("'tint'"))}) {
            run(query, QStringLiteral("UPDATE temp3 SET value = (SELECT CAST(o.old AS INTEGER) FROM temp3 o WHERE "
                                      "o.settingsID = temp3.settingsID AND o.layer = 0 AND o.name = '%1') WHERE layer = "
                                      "0 AND name IN (%2) AND EXISTS (SELECT 1 FROM temp3 o WHERE o.settingsID = "
                                      "temp3.settingsID AND o.layer = 0 AND o.name = '%1')")
                           .arg(pair.first, pair.second));
        }
        // These two served only as sources. Removing them keeps the stored originals out of the
        // step, and it has to come after both updates that read them.
        run(query, QStringLiteral("DELETE FROM temp3 WHERE name IN ('okelvin', 'otint')"));
    }

    // Limits the layer clean-up to versions that already take part in the step, so that it does
    // not draw in a version the change leaves alone.
    const QString inStep = QStringLiteral("AND t1.settingsID IN (SELECT settingsID FROM temp3)");
    if (ownsHistory) {
        // The change brings both kinds of layer, so it replaces them all. If a version has layers
        // 1 and 2 and the change only layer 1, the rows of layer 2 are staged with an empty value
        // and deleted later, while the new rows of layer 1 stay because the insert ignores
        // duplicates.
        if (r.healClone && r.otherLayers) {
            run(query, addCurrentLayers.arg(QStringLiteral("''"), inStep));
        } else if (r.otherLayers) {
            // Only ordinary layers are replaced; the present heal & clone layer is left out. Where
            // there is one, a new layer staged at position 0 is written at position 1 by the
            // update below.
            run(query, addCurrentLayers.arg(QStringLiteral("''"), inStep + QStringLiteral(" AND n.layer <> 2147483647")));
            // New layers go above a heal & clone layer the version keeps; the layers it drops keep their empty value.
            run(query, QStringLiteral("UPDATE temp3 SET value = CAST(value AS INTEGER) + 1 WHERE name = '-layerPos' AND "
                                      "layer > 0 AND value <> '' AND settingsID IN (SELECT settingsID FROM NewSettings "
                                      "WHERE layer = 2147483647)"));
        } else if (r.healClone) {
            // Only the heal & clone layer is replaced. If the version had none, its ordinary
            // layers move up to make room: positions 0 and 1 become 1 and 2. If it had one, the
            // room exists already and the second statement adds nothing. That test reads
            // NewSettings, which still holds the state before the change.
            run(query, addCurrentLayers.arg(QStringLiteral("''"), inStep + QStringLiteral(" AND n.layer = 2147483647")));
            run(query, QStringLiteral("INSERT OR IGNORE INTO temp3 (settingsID, revision, name, value, old, layer, "
                                      "version) SELECT t1.settingsID, t1.revision, n.name, CAST(n.value AS INTEGER) + 1, "
                                      "n.value, n.layer, t1.version FROM temp1 t1 JOIN NewSettings n ON n.settingsID = "
                                      "t1.settingsID WHERE n.name = '-layerPos' AND n.layer BETWEEN 1 AND 2147483646 "
                                      "AND t1.settingsID IN (SELECT settingsID FROM temp3) AND NOT EXISTS (SELECT 1 FROM "
                                      "NewSettings h WHERE h.settingsID = t1.settingsID AND h.layer = 2147483647)"));
        }
    } else if (r.healClone || r.otherLayers) {
        // In a move to an existing step, one blank '-layerID' row sets the values of all staged
        // layer rows of that version to NULL. The delete below then drops those that had no old
        // value or '0'.
        run(query, QStringLiteral("UPDATE temp3 SET value = NULL WHERE layer > 0 AND settingsID IN (SELECT settingsID "
                                  "FROM temp3 WHERE name = '-layerID' AND (value IS NULL OR value = ''))"));
    }
    // No new value against no old value, or '0', is no change. A version that loses its last row
    // here leaves the step altogether: it gets no history row and its current step does not move.
    run(query, QStringLiteral("DELETE FROM temp3 WHERE value IS NULL AND (old IS NULL OR old = '0')"));
}

// Writes the staged rows of collectStep to the catalogue and fills the outcome. The order matters
// throughout: old state is read before it is overwritten, and the keyword rows leave temp3 only
// after they have counted towards the changed versions.
void writeStep(BSqlQuery& query, quint64 db, qint64 revision, const Request& r, Settings* settings,
               const QStringList& filter, bool ownsHistory, Outcome& out)
{
    // Taken before the keyword rows are deleted below; otherwise a version whose only change is a
    // keyword would be missing from the list.
    const QList<qint64> changed = column(query, QStringLiteral("SELECT DISTINCT version FROM temp3"));
    for (qint64 id : changed)
        out.changed.append(DbID(db, quint64(id)));
    const QString ids = idList(changed);

    if (!filter.isEmpty()) {
        // One placeholder per name, so three names give "?,?,?" and the names travel as bound
        // values. An empty filter skips the whole block.
        QStringList marks;
        QVariantList names;
        for (const QString& name : filter) {
            marks.append(QStringLiteral("?"));
            names.append(name);
        }
        for (const char* table : {"NewSettings", "NewSettingsMulti"})
            run(query, QStringLiteral("DELETE FROM %1 WHERE settingsID IN (%2) AND name IN (%3)")
                           .arg(QLatin1String(table), ids, marks.join(QLatin1Char(','))),
                names);
        // Old links to these nodes go before bulkmeta::updateIndex runs at the end of the turn. In
        // the reverse order the delete could take away links the change has just added.
        run(query, QStringLiteral("DELETE FROM Browse WHERE childID IN (%1) AND id IN (SELECT id FROM MetaData WHERE "
                                  "path LIKE 'Root of All Meta;IPTC%' OR path = 'Root of All Meta;Keywords')")
                       .arg(ids));
    }

    // Has to run before the update below, which overwrites currentHistory. The versions have a
    // Settings row by now, since workCatalogue makes missing ones.
    run(query, QStringLiteral("SELECT id, currentHistory FROM Settings WHERE id IN (%1)").arg(ids));
    while (query.next())
        out.previous.append(qMakePair(query.value(0).toLongLong(), query.value(1).toLongLong()));

    const QString now = optionValueConverter().toSQLDate(QDateTime::currentDateTime().toUTC());
    // Also reads temp3 while the keyword rows are still in it, so that a version with only a
    // keyword change moves to the new step too.
    run(query, QStringLiteral("UPDATE Settings SET currentHistory = ?, modifiedDate = ? WHERE id IN (SELECT settingsID "
                              "FROM temp3)"),
        {revision, now});

    const QList<qint64> masters =
        column(query, QStringLiteral("SELECT DISTINCT masterID FROM Version WHERE id IN (%1)").arg(ids));
    run(query, QStringLiteral("UPDATE Master SET dirty = 1 WHERE id IN (%1)").arg(idList(masters)));
    for (qint64 m : masters)
        out.masters.append(DbID(db, quint64(m)));
    // The dirty mark sits on the master, so its other versions are reported along with the changed
    // ones.
    for (qint64 v : column(query, QStringLiteral("SELECT id FROM Version WHERE masterID IN (%1)").arg(idList(masters))))
        out.dirtyVersions.append(DbID(db, quint64(v)));

    // Keyword options are not kept as rows of NewSettings. Their history is written from temp2
    // below, and their index rows come from the lists passed to updateIndex.
    run(query, QStringLiteral("DELETE FROM temp3 WHERE name IN ('keywordlist', 'SupplementalCategory', 'Category')"));
    if (ownsHistory) {
        run(query, QStringLiteral("INSERT INTO History (settingsID, revision, name, newValue, oldValue, layer, remove) "
                                  "SELECT settingsID, revision, name, value, old, layer, 0 FROM temp3"));
        // A keyword entry is a change rather than a state, so its old value is the opposite
        // change: 'beach' is recorded with '-beach', and '-beach' with 'beach'.
        run(query, QStringLiteral("INSERT INTO History (settingsID, revision, name, newValue, oldValue, layer, remove) "
                                  "SELECT t1.settingsID, t1.revision, t2.name, t2.value, CASE WHEN substr(t2.value, 1, 1) "
                                  "= '-' THEN substr(t2.value, 2) ELSE '-' || t2.value END, t2.layer, 0 FROM temp1 t1, "
                                  "temp2 t2 WHERE t2.name IN ('keywordlist', 'SupplementalCategory', 'Category')"));
    }
    // Adds the settings the version did not have. None of the new values is NULL here, because
    // collectStep has deleted the rows where both old and new value are NULL.
    run(query, QStringLiteral("INSERT OR IGNORE INTO NewSettings (settingsID, layer, name, value, remove) SELECT "
                              "settingsID, layer, name, value, 0 FROM temp3 WHERE old IS NULL"));

    // Some options are also kept as columns of Version, and "Date" goes to a column of another
    // name, sortdate.
    const struct {
        const char* name;
        const char* column;
        bool has;
        QString value;
    } mirrors[] = {{"rating", "rating", r.hasRating, r.rating},
                   {"label", "label", r.hasLabel, r.label},
                   {"tag", "tag", r.hasTag, r.tag},
                   {"Date", "sortdate", r.hasDate, r.date}};
    if (settings) {
        // With settings given, all changed versions share one value, so one update per option is
        // enough.
        for (const auto& m : mirrors)
            if (m.has)
                run(query, QStringLiteral("UPDATE Version SET %1 = ? WHERE id IN (%2)").arg(QLatin1String(m.column), ids),
                    {text(m.value)});
    } else {
        // Without settings the values differ between versions, so there is one update per distinct
        // pair. Ratings 3, 3 and 5 give two updates. The pairs are collected first because the
        // updates reuse the same query.
        QList<QPair<QString, QVariant>> groups;
        run(query, QStringLiteral("SELECT DISTINCT name, value FROM temp3 WHERE name IN ('rating', 'label', 'tag')"));
        while (query.next())
            groups.append(qMakePair(query.value(0).toString(), query.value(1)));
        for (const auto& g : qAsConst(groups)) {
            // The column name comes from the three names fixed in the select above. IS rather than
            // = lets a NULL value match its rows too.
            const QString sql = QStringLiteral("UPDATE Version SET %1 = ? WHERE id IN (SELECT version FROM temp3 WHERE "
                                               "name = ? AND value IS ?)")
                                    .arg(g.first);
            qDebug().noquote() << sql << g.first << g.second.toString();
            run(query, sql, {g.second, g.first, g.second});
        }
    }

    // Shared by the delete and the update below. The test on the old value leaves out the rows
    // that were only just inserted.
    const QString sameRow = QStringLiteral("t.settingsID = NewSettings.settingsID AND t.layer = NewSettings.layer AND "
                                           "t.name = NewSettings.name AND t.old IS NOT NULL");
    // Only on layers above 0 does an empty value mean removal; on layer 0 it is an ordinary value
    // and is stored by the update that follows.
    run(query, QStringLiteral("DELETE FROM NewSettings WHERE EXISTS (SELECT 1 FROM temp3 t WHERE %1 AND t.layer > 0 AND "
                              "t.value = '')")
                   .arg(sameRow));
    run(query, QStringLiteral("UPDATE NewSettings SET value = (SELECT t.value FROM temp3 t WHERE %1) WHERE EXISTS "
                              "(SELECT 1 FROM temp3 t WHERE %1 AND NOT (t.layer > 0 AND t.value = ''))")
                   .arg(sameRow));
}

// Runs one catalogue's turn inside its transaction; throws on any failed statement.
void workCatalogue(BSqlQuery& query, quint64 db, const QList<DbID>& versions, qint64 revision, const Request& r,
                   Settings* settings, const QStringList& filter, bool ownsHistory, Outcome& out)
{
    // Settings id and version id are both filled from the version's own id, and the import
    // settings id is kept for a reset. An id that is not in Version yields no row and drops out
    // silently.
    prepare(query, QStringLiteral("INSERT INTO temp1 (settingsID, revision, version, oldSettingsID) SELECT id, ?, id, "
                                  "importSettingID FROM Version WHERE id = ?"));
    for (const DbID& v : versions)
        runPrepared(query, {revision, qlonglong(v.id)});
    // A version whose settings row is missing stands on its newest visible step, as its settings
    // asset reads it; the row is made so that the step it leaves can be recorded and restored.
    run(query, QStringLiteral("INSERT OR IGNORE INTO Settings (id, currentHistory, modifiedDate, remove) SELECT "
                              "t1.settingsID, coalesce((SELECT max(h.revision) FROM History h WHERE h.settingsID = "
                              "t1.settingsID AND coalesce(h.remove, 0) = 0), -1), '', 0 FROM temp1 t1"));
    collectStep(query, r, settings, ownsHistory);
    // With no staged rows, history, masters and current steps stay untouched. The index update
    // still runs, and it comes last because it needs the settings rows written.
    run(query, QStringLiteral("SELECT 1 FROM temp3 LIMIT 1"));
    if (query.next())
        writeStep(query, db, revision, r, settings, filter, ownsHistory, out);
    bulkmeta::updateIndex(query, settings, r.keywords, r.metadata, out.createdNodes);
}

// The versions' live settings are rebuilt from their rows and handed to them.
bool refreshLive(const QList<DbID>& changed, Settings* settings)
{
    // Runs after the commit, so the rows read are the final ones. The result tells whether at
    // least one live asset was handed new settings.
    VersionAllocator* allocator = versionAllocator();
    if (!allocator)
        return false;
    bool notified = false;
    for (const DbID& v : changed) {
        AssetPtr<SettingsAsset> live = allocator->liveSettings(v);
        if (live.isNull())
            continue;
        // Invalidated before the rows are read, so that the early continue below leaves an asset
        // that loads again instead of one with old values.
        live->setValidFlag(false);
        live->loadStage = 0;
        Settings built(false);
        QMultiMap<int, NewSettingsItem> rows;
        // Unread rows would give defaults: the asset, marked to load again, reads them itself.
        if (!AssetManager::instance()->newSettingsTable.getItems(rows, v, -1))
            continue;
        built.fromSettingsItems(rows, v, true, true);
        if (settings)
            built.allChanged = settings->allChanged;
        allocator->fakeSettingsChange({v}, &built);
        notified = true;
    }
    return notified;
}

std::unique_ptr<QProgressDialog> busyDialog(int count)
{
    // A widget needs a QApplication; in a process without one the caller gets null and works
    // without a dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    std::unique_ptr<QProgressDialog> dialog(new QProgressDialog);
    dialog->setLabelText(QObject::tr("Applying settings"));
    dialog->setMinimumDuration(0);
    // A range from 0 to 0 shows a busy bar without a percentage.
    dialog->setRange(0, 0);
    dialog->setValue(0);
    // The work that follows blocks the event loop, so for more than 50 versions the dialog is
    // painted now. Pending events are handled here as well, before the first catalogue is touched.
    if (count > 50) {
        dialog->show();
        QCoreApplication::processEvents();
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    return dialog;
}

} // namespace

// Works through the catalogues one after another, each in its own transaction. The first failure
// ends the run with false, but catalogues finished earlier stay committed and their notices have
// gone out. Versions are uncounted at the start, and each way out below has to recount them.
bool BulkSettingsChangedCmd::doSetttingsWork(QList<DbID>& versions, Settings* settings, QString text,
                                             QString optionFilter, qint64 historyIndex, Settings* oldSettings)
{
    // An index of -2 asks for a new history step; other values name the step the versions move to.
    ownsHistory = historyIndex == -2;
    std::unique_ptr<QProgressDialog> dialog = busyDialog(versions.size());
    CommandServices::uncountVersions(versions);

    Request r = summarise(nullptr, text);
    if (settings) {
        r = summarise(settings, text);
        // Only the three lists are narrowed to the differences. The flags and the rating, label,
        // tag and date values stay those of the full settings.
        if (oldSettings) {
            // Compared with the settings given, only what differs is a step row.
            QMultiMap<int, NewSettingsItem> items;
            settings->toSettingsItems(items, DbID(), false, oldSettings);
            r.items.clear();
            for (auto it = items.constBegin(); it != items.constEnd(); ++it)
                r.items.append(it.value());
            r.keywords.clear();
            r.metadata.clear();
            bulkmeta::buildItems(r.items, r.keywords, r.metadata);
        }
    }
    qDebug().noquote() << traceLine(r, ownsHistory, settings, versions.size(), text);
    const QStringList filter = filterNames(optionFilter);

    versionsByDb.clear();
    for (const DbID& v : versions)
        versionsByDb.insert(v.db, v);

    VersionAllocator* allocator = versionAllocator();
    for (quint64 db : versionsByDb.uniqueKeys()) {
        const QList<DbID> dbVersions = versionsByDb.values(db);
        Outcome out;
        qint64 revision = historyIndex;
        try {
            BSqlQuery query(db, true);
            for (const char* sql : kTempTables)
                run(query, QLatin1String(sql));
            // A table may have survived an earlier drop that was refused, and its old rows would
            // otherwise join this change.
            for (const char* name : kTempNames)
                run(query, QStringLiteral("DELETE FROM temp.%1").arg(QLatin1String(name)));
            if (!query.connection().transaction(true))
                throw Failed{QStringLiteral("BEGIN"), QString()};
            try {
                if (historyIndex == -2) {
                    revision = AssetManager::instance()->revisionTable.newRevision(db, text);
                    // A failed revision is thrown, so it takes the same rollback path as a failed
                    // statement.
                    if (revision == -1)
                        throw Failed{QStringLiteral("new revision"), QString()};
                }
                workCatalogue(query, db, dbVersions, revision, r, settings, filter, ownsHistory, out);
            } catch (...) {
                (void)query.connection().rollback(); // failing already; the handle logs a refused one
                dropTempTables(query);
                throw;
            }
            // A refused commit has ended its level already (rolled back): no rollback follows it.
            if (!query.connection().commit()) {
                dropTempTables(query);
                throw Failed{QStringLiteral("COMMIT"), QString()};
            }
            dropTempTables(query);
        } catch (const Failed& failure) {
            qDebug().noquote() << "Bulk settings change rolled back on catalogue" << db << failure.statement
                               << failure.error;
            // Uncounted versions would stay out of the metadata counts until the next start.
            CommandServices::recountVersions(versions);
            return false;
        } catch (...) {
            qDebug().noquote() << "Bulk settings change rolled back on catalogue" << db;
            CommandServices::recountVersions(versions);
            return false;
        }

        // From here on the catalogue is committed. Caches, queues and listeners are told only now,
        // so they do not hear of a change that was rolled back.
        newRevisions.append(DbID(db, quint64(revision)));
        previousSteps[db] = out.previous;
        for (auto it = out.createdNodes.constBegin(); it != out.createdNodes.constEnd(); ++it)
            MetaDataPathCache::metaIdAdded(it.key(), db);
        // Catalogue 1 queues its masters regardless of the option; the others do so only when
        // globals exists and allows it.
        if (!out.masters.isEmpty() && (db == 1 || (globals && globals->DoAllowCatalogXMPCreation))) {
            CommandServices::queueXmpMasters(out.masters, db == 1);
            // The wake-up comes two seconds later through the event loop and does not hold up the
            // next catalogue.
            QTimer::singleShot(2000, [] { CommandServices::wakeXmpWriter(); });
        }
        SnooperHub::postVersionsMastersDirty(out.dirtyVersions);
        if (settings)
            SnooperHub::postSettingsChanged(out.changed, settings);
        // Previews are queued for the changed versions even if none has a live asset; metaOnly
        // skips just the previews.
        if (allocator && !out.changed.isEmpty()) {
            if (refreshLive(out.changed, settings))
                notified = true;
            if (!metaOnly)
                CommandServices::queuePreviews(out.changed, true);
        }
    }

    // Recounted after the last catalogue, when the index rows of all of them are in place.
    CommandServices::recountVersions(versions);
    if (!ownsHistory) {
        Commander* commander = Commander::instance();
        commander->setHotness(commander->hotVersion);
    }
    return true;
}
