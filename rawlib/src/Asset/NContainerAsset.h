#pragma once
// The virtual container: what the user browses (containers with their stacks or sub-folders, or
// whole catalogues), refined per catalogue, as a map from Container entry to the child it shows.
// It lists with one statement per catalogue on a worker, follows settings and container changes
// through the snooper hub by re-checking only the entries they touch, and announces added and
// removed entries to its requestors on the GUI thread.

#include "Asset/AssetHub.h"
#include "Asset/IoAsset.h"
#include "Asset/RefinementStrings.h"
#include "Browser/SnooperHub.h"

#include <QMultiMap>
#include <QObject>
#include <QPair>
#include <QTimer>

#include <atomic>

class FSCleanerAsset;

typedef QList<QPair<HID, DbID>> NCPairList;

class NContainerAsset : public QObject, public IoAsset, public SettingsSnooper, public ContainerSnooper
{
    Q_OBJECT
public:
    NContainerAsset();
    ~NContainerAsset() override;

    bool valid() override;
    TMReturnStatus run() override;
    // A release on another thread (a run's end on a worker) is handed to the asset's own thread,
    // so that the last one deletes it there, where its timer runs and its notices come.
    int removeReference() override;
    void snoopedSettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                                Settings* settings) override;
    void snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                       const QList<ContainerChildItem>& items) override;
    void snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>& container,
                                         const QList<ContainerChildItem>& items) override;
    void snoopedContainerUserOrderChanged(DbID container) override;
    void snoopedVersionsMastersDirty(const QList<DbID>& versions) override;
    void snoopedSettingsChanged(const QList<DbID>& versions, Settings* settings) override;

    void initialize(DbID container);
    void initialize(HID entry);
    void initialize(const RefinementStrings& refinements, const QList<unsigned long long>& catalogues);
    void initialize(const RefinementStrings& refinements, const QList<DbID>& containers, bool recursive);

    bool containsTheWorld();
    void addContainersRecursive(DbID container);
    void reset() {}
    void reload() {}

    // Item sizes of newly added entries (called by the run, without the lock: it reads the
    // catalogue's connection).
    void addItemSizeInfo(NCPairList* pairs);
    // Per catalogue, the comma-separated version ids of the content; callers hold the lock.
    void buildVersionStrings();
    QString& versionString(unsigned long long db);
    bool hasVersionStrings();

    // Hand the list (ownership too) to a notification for the requestors.
    void sendChildrenAdded(NCPairList* pairs);
    void sendChildrenRemoved(NCPairList* pairs);

    // The lock that guards every member below: the mutex of the asset's wait list.
    QMutex* lock() { return waitList()->lock(); }

    static Allocator* s_allocator;

    DbID initialContainer;
    DbID singleContainer;
    bool singleInTemporaryCatalogue = false;
    bool isSingleContainer = false;
    bool wholeCatalogues = false;
    RefinementStrings refinements;
    QList<unsigned long long> catalogues;
    QList<DbID> containers;
    QMap<unsigned long long, QList<DbID>> coveredByCatalogue;
    QMap<DbID, bool> coveredContainers;
    int mode = 0;
    // Read by valid(), which the scheduler calls with the wait list's lock held.
    std::atomic<int> state{0};
    QList<HID> pending;
    bool structureChanged = false;
    QTimer revalidateTimer;
    QMap<HID, DbID> content;
    QMultiMap<DbID, HID> childEntries;
    QMap<DbID, bool> nonVersionChildren;
    QMap<unsigned long long, QString> versionStrings;
    AssetPtr<FSCleanerAsset> cleaner;

signals:
    void containsTheWorldChanged(bool);
    void refinementsChanged();

public slots:
    void reinitialized();
    void revalidate();

private:
    // Rows of one listing statement: entry to (child, type).
    struct Row
    {
        DbID child;
        int type = 0;
    };
    typedef QMap<HID, Row> Rows;

    bool hasRefinementText() const;
    void setRefinements(const RefinementStrings& r, bool& changed);
    void startRevalidateTimer();
    // A catalogue that could not be read (a writer held it past the wait, on a loaded machine)
    // is looked at again after this long; its entries stay as they were meanwhile.
    static constexpr int kUnreadableRetryMs = 200;
    void retryLater();
    // The listing statement of one catalogue; `pendingIds` narrows it to those entries. False
    // when the catalogue was busy (held by a writer past the wait): `rows` then says nothing
    // about which entries are gone.
    bool list(unsigned long long db, const QList<quint64>& pendingIds, Rows& rows, bool recheck);
    void enter(const HID& entry, const Row& row, bool full);
    // Both false when a catalogue could not be read: the recheck puts its entries back in
    // `pending`, the full pass leaves its rows out until the next pass.
    bool fullPass();
    bool recheckPass();
    // Expansion of one container; `seen` keeps a damaged catalogue's cycle from recursing.
    void expand(DbID container, QMap<unsigned long long, QList<DbID>>& byCatalogue, QMap<DbID, bool>& covered,
                int expandMode);
};

class NotifyNCChidrenAdded : public AssetNotification
{
public:
    NotifyNCChidrenAdded(NContainerAsset* asset, NCPairList* pairs) : m_asset(asset), m_pairs(pairs) {}
    ~NotifyNCChidrenAdded() override { delete m_pairs; }
    void run() override;

private:
    AssetPtr<NContainerAsset> m_asset;
    NCPairList* m_pairs;
};

class NotifyNCChidrenRemoved : public AssetNotification
{
public:
    NotifyNCChidrenRemoved(NContainerAsset* asset, NCPairList* pairs) : m_asset(asset), m_pairs(pairs) {}
    ~NotifyNCChidrenRemoved() override { delete m_pairs; }
    void run() override;

private:
    AssetPtr<NContainerAsset> m_asset;
    NCPairList* m_pairs;
};
