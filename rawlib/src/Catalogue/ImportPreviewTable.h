#pragma once
// Table ImportPreview of the root database: the persistent queue of versions whose catalogue
// preview is to be built. A row names a version by its catalogue's identifier and its row id;
// it waits (inflight 0) until the preview manager takes it (inflight 1), and goes when the
// preview is done. Rows marked tmp are taken first.

#include "Catalogue/AssetDB.h"

#include <QList>
#include <QUuid>

class ImportPreviewTable : public AssetDB
{
public:
    ImportPreviewTable() : AssetDB("ImportPreview") {}

    bool isRootDbTable() const override { return true; }
    // Step 1 rebuilds the table; every other step has nothing to do.
    [[nodiscard]] bool upgrade(unsigned int step, unsigned long long db, BSqlQuery& query) override;

    [[nodiscard]] bool initialize();
    // keep: rows in flight wait again; otherwise the queue is emptied.
    void cleanUp(bool keep);

    int count();
    [[nodiscard]] bool containVersion(DbID version);
    // False, without a log, when the version is queued already.
    [[nodiscard]] bool addVersion(DbID version, QUuid job, bool tmp);
    // The whole list or nothing.
    [[nodiscard]] bool addVersions(QList<DbID>& versions, bool tmp);
    [[nodiscard]] bool removeVersion(BSqlQuery& query, DbID version);
    [[nodiscard]] bool removeVersion(DbID version);
    [[nodiscard]] bool removeVersions(const QList<DbID>& versions);
    // The next waiting version, marked in flight; rows of catalogues no longer open for
    // background work are deleted on the way. 0:0 when none.
    [[nodiscard]] DbID grabNextVersion(BSqlQuery& query);
    [[nodiscard]] DbID grabNextVersion();
    QList<DbID> grabNextVersions(int n);
    // Deletes the job's waiting rows.
    [[nodiscard]] bool removeAll(QUuid job);

private:
    [[nodiscard]] bool insert(BSqlQuery& query, DbID version, const QUuid& job, bool tmp);
};
