#pragma once
// The private connection of one thumbnail list model: an in-memory database of its own that
// holds the model's working table. To read a catalogue the model has it attach the catalogue's
// "base" and "meta" files as db<N> and db<N>_meta, and detach them after the read. It takes no
// lock: it belongs to its model's thread.

#include "DbManager/DbConnection.h"

#include <QMap>

class ThumbFilterDbConnection : public DbConnection
{
public:
    ThumbFilterDbConnection();
    ~ThumbFilterDbConnection() override;

    void release() override {}
    Database* database() override { return memoryDb; }
    void idle() override {}
    int blockedReaderCount() override { return 0; }

    // Attaches catalogue `index` unless it is attached already.
    void use(unsigned long long index);
    // Detaches every attached catalogue.
    void unuse();

    bool isAttached(unsigned long long index) const { return attached.contains(index); }

protected:
    bool doAquire(bool) override { return true; }
    bool doTransaction(bool exclusive) override;
    bool doCommit() override;
    bool doRollback() override;
    bool doExec(BSqlQuery& query, const QString& text) override;
    bool doExec(BSqlQuery& query) override;

private:
    Database* memoryDb;
    QMap<unsigned long long, bool> attached;
};
