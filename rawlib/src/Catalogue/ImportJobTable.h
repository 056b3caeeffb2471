#pragma once
// Table ImportJob of the root database: the persistent queue of import jobs, one row per job
// with its target catalogue, its state, whether it is temporary, and its import settings text.

#include "Catalogue/AssetDB.h"

#include <QList>
#include <QUuid>

class ImportJobTable : public AssetDB
{
public:
    struct ImportJob {
        QUuid uid;
        int state = 0; // 0 new, 1 scanned
        QUuid db;
        bool tmp = false;
        BString data;
    };

    ImportJobTable() : AssetDB("ImportJob") {}

    bool isRootDbTable() const override { return true; }
    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }

    [[nodiscard]] bool initialize();
    void cleanUp(bool onlyTemporary);
    ImportJob job(QUuid uid);
    // Stores the job under `uid` (the record's own uid is not used) and answers the row as stored:
    // the empty record (a null uid) when the row was not stored, and no import will run.
    [[nodiscard]] ImportJob createJob(const ImportJob& job, QUuid uid);
    [[nodiscard]] bool updateJobState(const ImportJob& job, int state);
    [[nodiscard]] bool updateJobData(const ImportJob& job, BString data);
    [[nodiscard]] bool removeJob(const ImportJob& job);
    // Every job (-1) or those in one state, after the jobs of unknown catalogues are dropped.
    QList<ImportJob> jobs(int state);
};
