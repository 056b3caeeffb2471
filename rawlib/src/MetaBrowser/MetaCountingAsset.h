#pragma once
// The numbers of the metadata browser: for every expanded node, per value below it, how many
// distinct versions carry the value, summed over the mounted catalogues; whether each value is a
// node itself, and the nodes' types. It counts the whole catalogue or the members of one virtual
// container. Everything that changes the numbers is filed as pending work under a lock and
// applied by the next run, incrementally where possible; requests are debounced (20 ms quiet,
// 200 ms retry while a run is in progress).

#include "Asset/AssetRequestor.h"
#include "Catalogue/DbID.h"
#include "Asset/NContainerAsset.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>

#include <atomic>

class MetaDataModel;

class MetaCountingAsset : public QObject, public Asset, public AssetRequestor
{
    Q_OBJECT
public:
    enum RunState { NeedsFullCount = 0, Counted = 1, UpdateScheduled = 2 };
    // A first-level node counted afresh starts from this: no number is shown for it.
    static const int kNoNumber = -268435456;

    explicit MetaCountingAsset(MetaDataModel* model);
    ~MetaCountingAsset() override;

    bool valid() override { return m_runState.load() == Counted; }
    TMReturnStatus run() override;
    // The last release deletes it on its own thread, where its timers run.
    int removeReference() override;
    using AssetRequestor::containerChildrenAdded;
    using AssetRequestor::containerChildrenRemoved;
    void containerChildrenAdded(const AssetPtr<NContainerAsset>& container, const NCPairList& members) override;
    void containerChildrenRemoved(const AssetPtr<NContainerAsset>& container, const NCPairList& members) override;
    virtual void containerChildrenChanged(const AssetPtr<NContainerAsset>&, const NCPairList&) {}

    void setContainer(const AssetPtr<NContainerAsset>& container);
    // Its owner is going: no timer or signal reaches it any more (on its own thread).
    void shutDown();
    void addPath(const QString& path);
    void removePath(const QString& path);
    int count(const QString& path);
    bool hasChildren(const QString& path);
    QString type(const QString& path);
    void lock() { m_dataLock.lock(); }
    void unlock() { m_dataLock.unlock(); }
    // The published counts; callers hold the lock.
    const QMap<QString, int>& counts() const { return m_counts; }

    // The version commands' changes: every live instance takes them and has counted them when
    // these return.
    static void recount(QList<DbID> versions, bool force);
    static void uncount(QList<DbID> versions);

    // Whether the children of `path` are being counted.
    bool pathIsActive(const QString& path);
    bool countsEverything() const { return m_countsEverything.load(); }
    int runState() const { return m_runState.load(); }
    bool restartPending() const { return m_restartPending.load(); }
    QTimer* quietTimer() { return &m_quietTimer; }
    QTimer* retryTimer() { return &m_retryTimer; }

public slots:
    void restartAsset(bool fullReset);
    void restartAsset();
    void countEverything(bool);
    void recount();
    void handleMount(DbIndex);
    void handleUnmount(DbIndex);
    void doRestartAsset();

private:
    friend struct MetaCountingTestAccess;
    typedef QMap<quint64, QList<DbID>> ByCatalogue;

    void request();
    static void file(const QList<DbID>& versions, bool force, bool add);
    // The container's member versions by catalogue, read under its lock.
    ByCatalogue members();
    static void loadTopLevel(QMap<QString, int>& counts, QMap<QString, bool>& hasChildren,
                             QMap<QString, QString>& types);

    MetaDataModel* m_model;
    AssetPtr<NContainerAsset> m_container;
    QRecursiveMutex m_dataLock;
    ByCatalogue m_pendingAdded;
    ByCatalogue m_pendingRemoved;
    QList<QString> m_pathsToAdd;
    QList<QString> m_pathsToRemove;
    QMap<QString, int> m_counts;
    QMap<QString, bool> m_hasChildren;
    QMap<QString, bool> m_activePaths;
    QMap<QString, int> m_collapsedPaths;
    QMap<QString, QString> m_types;
    std::atomic<bool> m_countsEverything{false};
    std::atomic<int> m_runState{NeedsFullCount};
    bool m_fullResetPending = true;
    QTimer m_retryTimer;
    QTimer m_quietTimer;
    std::atomic<bool> m_restartPending{false};

    static QList<MetaCountingAsset*> s_instances;
    static QMutex s_instancesLock;
};
