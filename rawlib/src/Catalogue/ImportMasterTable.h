#pragma once
// Table ImportMaster of a catalogue: the files of the import jobs that fill it, each with the
// master made for it and its progress.

#include "Catalogue/AssetDB.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QUuid>

class ImportMasterTable : public AssetDB
{
public:
    enum State {
        Listed = 0,        // found by the folder scan, waiting for its master
        MasterMade = 1,    // master and versions added, metadata not yet indexed
        MetadataAdded = 2, // metadata written in the same transaction
        Done = 3,
    };

    struct ImportMaster {
        QUuid jobUid;
        BString path; // plain: values are bound, never pasted
        quint64 id = 0;
        State state = Listed;
    };

    ImportMasterTable() : AssetDB("ImportMaster") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    void cleanUp(unsigned long long db, bool onlyTemporary);
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;

    // The catalogue index of a job; 0 (logged) for a job without a row or of a catalogue not open.
    unsigned long long jobToDbIndex(QUuid jobUid);
    [[nodiscard]] bool addMaster(const ImportMaster& master, unsigned long long db);
    [[nodiscard]] bool addMasters(const QList<ImportMaster>& masters);
    [[nodiscard]] bool removeMaster(const ImportMaster& master);
    [[nodiscard]] bool removeMasters(const QList<ImportMaster>& masters);
    [[nodiscard]] bool removeMasters(QUuid jobUid);
    [[nodiscard]] bool updateMaster(const ImportMaster& master);
    [[nodiscard]] bool updateMaster(const QList<ImportMaster>& masters);
    QList<ImportMaster> getMasters(QUuid jobUid, State state, int limit);
    QList<BString> getActiveJobs(unsigned long long db);
    // (rows in state 3, all rows) of a job.
    QPair<int, int> getProgress(QUuid jobUid);

private:
    QMutex m_cacheLock;
    QMap<QUuid, unsigned long long> m_jobCatalogues;
};
