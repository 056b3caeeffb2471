#include "ImportPreviewTable.h"

#include "DbManager.h"

bool ImportPreviewTable::initialize()
{
    BSqlQuery query(DbManager::instance()->rootConnection(), true);
    return run(query, QStringLiteral("create table if not exists ImportPreview (db TEXT, id INTEGER, jobUid TEXT, "
                                     "tmp INTEGER, inflight INTEGER, UNIQUE(db,id))"));
}

void ImportPreviewTable::cleanUp(bool keep)
{
    BSqlQuery query(DbManager::instance()->rootConnection(), true);
    run(query, keep ? QStringLiteral("update ImportPreview set inflight = 0 where inflight != 0")
                    : QStringLiteral("DELETE from ImportPreview"));
}
