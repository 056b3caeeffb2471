#include "XmpExportTable.h"

#include "DbManager.h"

#include <QDebug>
#include <QSqlError>

bool XmpExportTable::initialize()
{
    BSqlQuery query(DbManager::instance()->rootConnection(), true);
    const bool ok = runQuiet(query, QStringLiteral("CREATE TABLE if not exists %1(db TEXT, id INTEGER, tmp INTEGER, "
                                                   "inflight INTEGER, UNIQUE (db,id))")
                                        .arg(QString(m_name)));
    if (!ok)
        qDebug().noquote() << "ERROR: " << query.lastQuery() << query.lastError().text();
    return ok;
}

void XmpExportTable::cleanUp(bool keep)
{
    BSqlQuery query(DbManager::instance()->rootConnection(), true);
    const QString name = m_name;
    for (const QString& sql : {QStringLiteral("DELETE from %1 %2").arg(name, keep ? QStringLiteral("where tmp != 0")
                                                                                   : QString()),
                               QStringLiteral("update %1 set inflight = 0 where inflight != 0").arg(name)})
        if (!runQuiet(query, sql))
            qDebug().noquote() << "ERROR with " << query.lastQuery();
}
