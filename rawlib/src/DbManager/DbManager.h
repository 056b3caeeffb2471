#pragma once
// The registry of catalogue databases: one index per opened catalogue, with its specification,
// its connection and its path remappings, and the root connection.

#include "Utilities/BString.h"
#include "DbManager/DbConnection.h"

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
    // The catalogue in which queued background work (previews, sidecars) for `guid` runs: a
    // mounted one, or the cache catalogue, which stays unmounted; 0 for any other.
    DbIndex workIndex(const QUuid& guid) const;

    // Opens a catalogue by its description: lock, folder layout, connection, schema, registry row,
    // remappings. The new index, or 0 (the index is handed out again by the next open).
    [[nodiscard]] DbIndex open(const BString& localName, const BString& name, const QUuid& guid, const BString& url,
                 bool registerCatalog, bool unused, bool createCatalog);
    // Opens the catalogue registered under row `id` of table DB; its index when already open.
    [[nodiscard]] DbIndex open(unsigned long long id);
    // Opens the catalogue in a folder by the identity stored in its own database: the index it
    // is open under, its registered row, or (with `registerCatalog`) a new registration. 0 when
    // the folder holds no readable catalogue.
    [[nodiscard]] DbIndex open(const BString& url, bool registerCatalog);

    void mount(DbIndex index);
    QList<DbIndex> mounted() const;
    // Places this station's lock file in the catalogue's folder, or accepts its own; false (told
    // to the user) when another station holds it or it cannot be made.
    [[nodiscard]] bool lockCatalog(const DbSpec& spec);
    // True (told to the user) when the catalogue's identifier is open under another index.
    bool checkAlreadyActive(const DbSpec& spec);
    // Brings an older folder layout to the current names; false when declined or failed.
    [[nodiscard]] bool updateDbFileFormat(DbSpec& spec);
    // After a cache cleaning that removed something, deletes the rows marked removed.
    [[nodiscard]] bool purgeRemoved(const DbSpec& spec);
    // This installation's identifier, from the root database.
    QUuid stationId();

    static const char* const kLockFileName;
    // Removes the super-journals ("base-mj" and SQLite's eight random hex characters) that a
    // commit across the catalogue's files left in its folder when it failed (a full disk) and
    // that are older than a day, as the writers' temporaries are. None goes while a journal
    // of the catalogue is left, which could still name one. The caller holds the catalogue's
    // lock and has opened it (hot journals rolled back). The number removed.
    static int removeLeftSuperJournals(const QString& folder, qint64 now);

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
    void unmount(DbIndex index);
    void unlockAllCatalogs();
    void reloadPathRemappings(DbIndex index) { loadPathRemappings(index); }
    // The File menu's commands: a folder dialog, then a new catalogue created there or the one
    // there opened, mounted. The flag is the action's toggle state and is not used.
    void newCatalog(bool checked = false);
    void openCatalog(bool checked = false);

private:
    DbManager();
    ~DbManager() override;
    void init();
    [[nodiscard]] bool lockCatalog(const DbSpec& spec, bool* created);
    // The "already in use" text when another slot holds the catalogue, or an empty text; the
    // caller holds the lock of the descriptions and shows the text after letting it go.
    QString alreadyActiveLocked(const DbSpec& spec) const;
    void showAlreadyActive(const QString& text);
    // Checks and takes the catalogue's lock file and brings its format up to date, with the lock
    // of the descriptions free: both may ask the user, and the box's event loop runs work that
    // reads the descriptions.
    [[nodiscard]] bool prepareCatalog(DbSpec& spec, bool* lockMade);
    // Gives a failed open's index back: unmounted, connection gone, lists at their old size.
    void abandonOpen(DbIndex n, bool removeLock);
    [[nodiscard]] bool createSchema(DbIndex n, unsigned long long rowId, bool lockMade, const QStringList& leftBehind);
    static QStringList catalogueFiles(const QString& folder);
    // Removes the lock file of `folder` when `holder` holds it (any holder when it is null), under
    // the same guard as another process's test of the lock: that test never finds a lock that is
    // gone before it can be read.
    static void removeLock(const QString& folder, const QUuid& holder);
    void cleanCacheHistory();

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

