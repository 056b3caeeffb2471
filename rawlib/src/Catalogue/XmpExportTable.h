#pragma once
// Tables XmpExport and BXmpExport of the root database: the persistent queues of masters whose
// standard or own-format sidecar is to be written. A row names a master by its catalogue's
// identifier and its row id; it waits (inflight 0) until its writer starts (inflight 1) and
// goes when the writer completes.

#include "Catalogue/AssetDB.h"

#include <QList>

class XmpExportTable : public AssetDB
{
public:
    explicit XmpExportTable(const char* name) : AssetDB(name) {}

    bool isRootDbTable() const override { return true; }
    // Step 1 rebuilds the table; every other step has nothing to do.
    [[nodiscard]] bool upgrade(unsigned int step, unsigned long long db, BSqlQuery& query) override;

    [[nodiscard]] bool initialize();
    // keep: temporary rows go and rows in flight wait again; otherwise the queue is emptied.
    void cleanUp(bool keep);

    int count();
    // True also when the master is queued already.
    [[nodiscard]] bool addMaster(DbID master, bool tmp);
    // `queued`, when given, receives the masters that have a row now (new or queued already).
    [[nodiscard]] bool addMasters(QList<DbID> masters, bool tmp, QList<DbID>* queued = nullptr);
    [[nodiscard]] bool removeMaster(DbID master);
    // The next waiting master, marked in flight; rows of catalogues no longer open for
    // background work are deleted on the way. 0:0 when none.
    [[nodiscard]] DbID grabNextMaster();
    // Deletes every waiting row; the rows in flight stay.
    [[nodiscard]] bool removeAll();

private:
    [[nodiscard]] bool isQueued(BSqlQuery& failed, DbID master);
};
