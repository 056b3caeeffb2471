// The metadata tree's schema steps, the keyword list import and the keyword query text.
#include "Catalogue/MetaDataTable.h"

#include "Metadata/BModulator.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Commands/ImportKeywordsCommand.h"

#include <QDebug>
#include <QStringList>
#include <QTextStream>

namespace {
// A keyword node's path with its whitespace simplified and no blank after a separator.
QString cleanedPath(const QString& path)
{
    // "A;  Big   Dog" first becomes "A; Big Dog" and then "A;Big Dog". Simplifying comes first
    // because it leaves at most one blank after a separator, which a single replace can remove. A
    // blank before a separator stays.
    return path.simplified().replace(QLatin1String("; "), QLatin1String(";"));
}

BString quoted(const QString& text)
{
    if (globals && globals->modulator)
        return globals->modulator->quoteForSQL(BString(text));
    // Without a modulator, single quotes are doubled, so "O'Neil" becomes "O''Neil"; the
    // surrounding quotes are left to the caller.
    return BString(QString(text).replace(QLatin1Char('\''), QLatin1String("''")));
}

// Gives the number of rows changed by the last insert, update or delete on the connection, so it
// must be called straight after that statement. It reuses the query, which discards any result
// still open there.
int changes(BSqlQuery& query)
{
    if (!AssetDB::runQuiet(query, QStringLiteral("select changes()")) || !query.next())
        return 0;
    return query.value(0).toInt();
}
} // namespace

bool MetaDataTable::upgrade(unsigned int version, unsigned long long db, BSqlQuery& query)
{
    const QString name = m_name;
    bool ok = true;
    if (version == 12) {
        // The order matters: the rename frees the name for the new table, the copy reads the
        // renamed one, and the drop has to wait for the copy.
        const QString steps[] = {
            QStringLiteral("ALTER TABLE %1 rename to %1_old").arg(name),
            createStatement(),
            QStringLiteral("INSERT INTO metaDb.%1 (id, parent, path, value, type, private, remove) select id, parent, "
                           "path, value, type, private, remove from %1_old")
                .arg(name),
            QStringLiteral("DROP TABLE %1_old").arg(name),
        };
        for (const QString& step : steps)
            ok = runQuiet(query, step) && ok;
    } else if (version == 15) {
        QStringList paths;
        // Each pair holds a row's own id and the id of its twin. Equal ids mean that no twin has
        // been found, which is how every pair starts.
        QList<QPair<qulonglong, qulonglong>> ids;
        ok = runQuiet(query, QStringLiteral("select path,id from metadata where value like ' %' AND type = 'KW' order "
                                            "by path desc"));
        // The rows are read out completely because the twin search below runs on the same query.
        while (ok && query.next()) {
            paths.append(query.value(0).toString());
            const qulonglong id = query.value(1).toULongLong();
            ids.append(qMakePair(id, id));
        }
        for (int i = 0; i < paths.size(); ++i) {
            const bool ran = runQuiet(query,
                                      QStringLiteral("select path, id from metadata where path = ? AND type = 'KW' "
                                                     "AND id != ?"),
                                      {cleanedPath(paths.at(i)), key(ids.at(i).first)});
            ok = ran && ok;
            bool first = true;
            while (ran && query.next()) {
                // The first match becomes the twin; further ones are only logged.
                if (first) {
                    qDebug() << "  FOUND MATCH" << query.value(0).toString() << query.value(1).toULongLong();
                    ids[i].second = query.value(1).toULongLong();
                    first = false;
                } else {
                    qDebug() << "\n  FOUND MULTIPLE DUPLICATE METADATA ROWS" << query.value(0).toString()
                             << query.value(1).toULongLong();
                }
            }
        }
        for (int j = 0; j < paths.size(); ++j) {
            const QString cleaned = cleanedPath(paths.at(j));
            const qulonglong id = ids.at(j).first;
            const qulonglong twin = ids.at(j).second;
            if (twin == id) {
                // Without a twin the row is renamed in place: "A; Dog" becomes path "A;Dog" with
                // value "Dog". Its id stays, so children and version links need no change.
                ok = runQuiet(query, QStringLiteral("UPDATE metadata set path = ?, value = ? where id = ?"),
                              {cleaned, cleaned.section(QLatin1Char(';'), -1), key(id)}) &&
                     ok;
                qDebug() << "  fixing" << cleaned << "returned" << (ok ? "true" : "false");
                continue;
            }
            // With row 7 and twin 4, row 7 is deleted, nodes with parent 7 move to parent 4, and
            // browse rows of 7 become rows of 4. In the texts %1 is the old id and %2 the twin.
            const struct {
                const char* sql;
                const char* done;
            } moves[] = {{"DELETE from metadata where id = %1", "    removed"},
                         {"UPDATE metadata set parent = %2 where parent = %1", "    Metadata Fixed"},
                         {"UPDATE browse set id = %2 where id = %1", "    Browse Fixed"}};
            bool moved = true;
            for (const auto& move : moves) {
                // The removal names the id alone: a second value given to it is logged as a fault.
                const QString sql = QString::fromLatin1(move.sql);
                moved = runQuiet(query, sql.contains(QLatin1String("%2"))
                                            ? sql.arg(QString::number(id), QString::number(twin))
                                            : sql.arg(QString::number(id))) &&
                        moved;
                // Has to directly follow the move, or the count would belong to another statement.
                const int count = changes(query);
                if (count > 0)
                    qDebug() << move.done << count;
            }
            ok = moved && ok;
            qDebug() << " replacing" << cleaned << "returned" << (ok ? "true" : "false");
        }
    } else {
        // Other steps have nothing to do here and are not logged.
        return true;
    }
    logUpgrade(version, db, ok);
    return ok;
}

bool MetaDataTable::importKeywords(QTextStream& stream, DbID parent)
{
    try {
        // If the constructor throws, the push is skipped, so a failed import puts no command on
        // the stack.
        auto* command = new ImportKeywordsCommand(stream, parent);
        command->setText(QStringLiteral("Import Keywords"));
        // The import is done by the constructor; the stack runs the command's empty redo.
        Commander::instance()->push(command);
        return true;
    } catch (...) {
        qDebug("Error importing keywords");
        return false;
    }
}

bool MetaDataTable::buildQueryForKeywords(const QString& keywords, bool matchAll, QString& sql)
{
    // Empty parts are dropped: "dog,,cat" gives two keywords, while "" and "," give none and end
    // in false.
    const QStringList parts = keywords.split(QLatin1Char(','), Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (parts.isEmpty())
        return false;
    QStringList conditions;
    for (const QString& part : parts)
        conditions << QStringLiteral("MetaData.path LIKE '%%1%'").arg(QString(quoted(part.simplified())));
    // "dog, big cat" with matchAll gives MetaData.path LIKE '%dog%' AND MetaData.path LIKE '%big
    // cat%'. The search covers the whole path, so names of ancestors and parts of words match too.
    // The brackets are needed for OR, which binds more weakly than AND and would otherwise escape
    // the join and the removal test.
    sql = QStringLiteral("SELECT Browse.childID FROM Browse, MetaData WHERE MetaData.id = Browse.id AND Browse.remove = "
                         "0 AND (%1)")
              .arg(conditions.join(matchAll ? QLatin1String(" AND ") : QLatin1String(" OR ")));
    return true;
}
