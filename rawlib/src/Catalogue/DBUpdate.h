#pragma once
// Brings a database's tables to the current schema version, one version step at a time, in one
// transaction; and tells whether a catalogue can be opened as it is.

#include "Catalogue/DbID.h"

class BSqlQuery;
class DbConnection;
class QProgressDialog;

class DBUpdate
{
public:
    static const unsigned int kSchemaVersion = 20;

    static DBUpdate* instance();

    // 0 current, 2 written by a newer program, 3 older or unreadable.
    int NeedsToUpdate(unsigned long long db);
    [[nodiscard]] bool Update(unsigned long long db, bool rootTables, QProgressDialog* progress);
    [[nodiscard]] bool Update(DbConnection& connection, bool rootTables);
    [[nodiscard]] bool Update(unsigned long long db, bool rootTables, BSqlQuery& query, QProgressDialog* progress);

private:
    DBUpdate() = default;
};
