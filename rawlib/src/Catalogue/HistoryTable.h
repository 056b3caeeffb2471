#pragma once
// Tables settingsDb.History (the values each history step changed) and settingsDb.Revision (one
// row per step with its name), and the per-catalogue revision counter.

#include "Catalogue/AssetDB.h"
#include "Catalogue/NewSettingsItem.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QMutex>

class HistoryTable : public AssetDB
{
public:
    HistoryTable() : AssetDB("HISTORY") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool addHistory(QMap<int, NewSettingsItem> items, DbID id, bool inTransaction);
    [[nodiscard]] bool addHistory(const QMultiMap<int, NewSettingsItem>& items, DbID id, bool inTransaction);
    [[nodiscard]] bool getHistory(QMultiMap<long long, NewSettingsItem>& out, DbID id);
    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }

private:
    [[nodiscard]] bool write(const QList<NewSettingsItem>& items, DbID id, bool inTransaction);
};

class RevisionTable : public AssetDB
{
public:
    RevisionTable() : AssetDB("REVISION") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool initRevisions(unsigned long long db);
    [[nodiscard]] long long newRevision(unsigned long long db, const QString& name);
    [[nodiscard]] long long writeRevision(unsigned long long db, const QString& name, long long revision);
    [[nodiscard]] bool revisionNames(QMap<long long, QString>& names, const QList<long long>& revisions, unsigned long long db);
    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }

    // The next free revision number of each catalogue; 0 for one without an entry.
    QMap<unsigned long long, long long> m_nextRevision;
    QMutex m_mutex;
};
