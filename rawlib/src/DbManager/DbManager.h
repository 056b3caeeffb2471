#pragma once
// The registry of catalogue databases: one index per opened catalogue, with its specification,
// its connection and its path remappings, and the root connection.

#include "BString.h"
#include "DbConnection.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUuid>
#include <QVector>

struct DbSpec
{
    DbSpec() = default;
    DbSpec(DbIndex index, unsigned long long id, BString localName, BString name, QUuid guid, BString url);
    DbSpec(const DbSpec& other) = default;
    DbSpec& operator=(const DbSpec& other) = default;
    bool operator==(const DbSpec& other) const;
    bool operator!=(const DbSpec& other) const { return !(*this == other); }

    DbIndex index = ~DbIndex(0);
    unsigned long long id = 0;
    BString localName;
    BString name;
    QUuid guid;
    BString url;

    static const DbSpec Invalid;
};

class DbManager : public QObject
{
    Q_OBJECT
public:
    typedef QList<QPair<QString, QString>> Remappings;

    static DbManager* instance();
    static void release();

    DbSpec spec(DbIndex index) const;
    DbSpec spec(const QUuid& guid) const;
    DbSpec firstSpec() const;
    // The connection of a catalogue index; null for 0 and for indexes not handed out.
    DbConnection* connection(DbIndex index) const;
    SimpleDbConnection& rootConnection() { return m_root; }
    DbIndex slotCount() const;
    QUuid guid(DbIndex index) const;
    DbIndex index(const QUuid& guid) const;

    // Gives the described catalogue the next index with its connection, as the opens do once
    // the lock and the folder layout are settled; 0 when its database does not open. The
    // specification's own index and row id are replaced.
    DbIndex addCatalogue(const DbSpec& description, bool create);

    // Catalogue-relative paths: the stored form of a folder and back.
    BString expandFilesystemPath(unsigned long long db, const BString& stored) const;
    BString compressFilesystemPath(unsigned long long db, const BString& path) const;
    void loadPathRemappings(unsigned long long db);
    Remappings pathRemappings(DbIndex index) const;

    static int busyCallback(void*, int);
    static int commitCallback(void*);
    static void setupConnection(QSqlDatabase&) {}

    static BSqlQueryBusyHandler s_busy;
    static DbIndex s_tmpDb;

signals:
    void databaseMounted(DbIndex index);
    void databaseUnmounted(DbIndex index);

public slots:
    void idle();
    void reloadPathRemappings(DbIndex index) { loadPathRemappings(index); }

private:
    DbManager();
    ~DbManager() override;
    void init();

    mutable QMutex m_specLock;
    QMutex m_openLock;
    SimpleDbConnection m_root;
    QTimer* m_idleTimer;
    DbIndex m_slotCount = 0;
    QVector<DbSpec> m_specs;
    QVector<DbConnection*> m_connections;
    QList<DbIndex> m_mounted;
    QMap<QUuid, DbIndex> m_guidToIndex;
    QMap<DbIndex, QUuid> m_indexToGuid;
    QVector<Remappings> m_remappings;
};

