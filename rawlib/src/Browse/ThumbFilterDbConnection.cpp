/*
 * Forwards every statement and transaction step to one in-memory database and attaches catalogue
 * files to it on demand. A caller names a catalogue with use(), reads it through the attached
 * schemas and calls unuse() when the read is over. The attached map links the two: it stops a
 * second attach and tells unuse() what to detach.
 */
#include "Browse/ThumbFilterDbConnection.h"

#include "DbManager/DbManager.h"

#include <QDebug>
#include <QSqlError>

ThumbFilterDbConnection::ThumbFilterDbConnection() : memoryDb(new Database(BString(QStringLiteral(":memory:")))) {}

ThumbFilterDbConnection::~ThumbFilterDbConnection()
{
    delete memoryDb;
    attached.clear();
}

bool ThumbFilterDbConnection::doTransaction(bool exclusive) { return memoryDb->transaction(exclusive); }
bool ThumbFilterDbConnection::doCommit() { return memoryDb->commit(); }
bool ThumbFilterDbConnection::doRollback() { return memoryDb->rollback(); }

bool ThumbFilterDbConnection::doExec(BSqlQuery& query, const QString& text) { return memoryDb->exec(query, text, true); }
bool ThumbFilterDbConnection::doExec(BSqlQuery& query) { return memoryDb->exec(query, true); }

void ThumbFilterDbConnection::use(unsigned long long index)
{
    // SQLite refuses a schema name that is already in use, so a repeated call has to end here.
    if (attached.contains(index))
        return;
    const QString folder = DbManager::instance()->spec(index).url;
    // The folder is bound, so no character of it (a quote, a "%") becomes SQL text.
    const struct {
        const char* file;
        const char* suffix;
    } files[] = {{"/base", ""}, {"/meta", "_meta"}};
    for (const auto& f : files) {
        BSqlQuery query(*this, false);
        // Index 3 gives the schemas db3 and db3_meta.
        query.prepare(QStringLiteral("attach database ? as 'db%1%2';")
            .arg(QString::number(index), QLatin1String(f.suffix)));
        query.addBindValue(folder + QLatin1String(f.file));
        if (!exec(query)) {
            qDebug().noquote() << query.lastError().text();
            qDebug().noquote() << query.lastQuery() << folder + QLatin1String(f.file);
        }
    }
    // Recorded whatever the two statements returned, so an attach is tried once between two calls
    // of unuse().
    attached.insert(index, true);
}

void ThumbFilterDbConnection::unuse()
{
    // SQLite will not detach a database that an open statement still reads, so callers end their
    // queries first.
    for (auto it = attached.constBegin(); it != attached.constEnd(); ++it) {
        for (const char* suffix : {"", "_meta"}) {
            BSqlQuery query(*this, false);
            if (!exec(query, QStringLiteral("detach database 'db%1%2'")
                .arg(QString::number(it.key()), QLatin1String(suffix))))
                qDebug().noquote() << query.lastError().text();
        }
    }
    attached.clear();
}
