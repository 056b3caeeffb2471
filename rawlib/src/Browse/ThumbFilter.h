#pragma once
// The thumbnail list model: for one virtual container, a working table in a private in-memory
// database with one row per container row, two sort keys per row computed from the catalogue,
// the rating/label/flag filter, and the result as an ordered output list of entries with the
// set of listed rows. Stacks sort together, the table's selected column follows the selection
// list, and catalogue changes heard through the snooper hub are batched into one update pass.
// Everything runs on the GUI thread.

#include "Asset/AssetRequestor.h"
#include "Browse/ThumbFilterFields.h"
#include "Asset/NContainerAsset.h"
#include "Browser/SelectionList.h"
#include "Browser/SnooperHub.h"
#include "Browse/ThumbFilterDbConnection.h"

#include <QMap>
#include <QObject>
#include <QTimer>
#include <QVector>

class FilterEntry
{
public:
    virtual ~FilterEntry() = default;
    int kind = 0; // 1: the row lists a version (type 2); 3: any other kind; 0: default entry
    HID hid;
    DbID id;
    DbID parentId;
};

struct ContainerInfo {
    bool isStack = false;
    bool open = false;
    int count = 0;
};

class ThumbFilter : public QObject,
                    public AssetRequestor,
                    public SettingsSnooper,
                    public ContainerSnooper,
                    public StackSnooper
{
    Q_OBJECT
public:
    enum SortOrder { Ascending = 0, Descending = 1 };
    Q_ENUM(SortOrder)

    ThumbFilter();
    ~ThumbFilter() override;

    void setContainer(const AssetPtr<NContainerAsset>& container);
    void reloadUserOrder();
    void repopulateTable();
    void rebuildOutputList();
    void initializeTable();
    void createIndexes();
    void dropIndexes();
    static QString createFilterString(FilterSpec spec);

    bool isAStack(DbID id) const { return containerInfo.contains(id); }
    bool stackIsOpen(DbID id) const { return containerInfo.value(id).open; }
    int stackCount(DbID id) const { return containerInfo.value(id).count; }
    void repopulateContainerInfo();
    void doStackLovin();
    void updateStack(HID top, DbID stack);
    void updateSelectionListVisible();

    // Requestor
    void assetComplete(const BaseAssetPtr& asset, int error) override;
    void settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings*, bool) override {}
    using AssetRequestor::containerChildrenAdded;
    using AssetRequestor::containerChildrenRemoved;
    void containerChildrenAdded(const AssetPtr<NContainerAsset>& container, const QList<QPair<HID, DbID>>& children) override;
    void containerChildrenRemoved(const AssetPtr<NContainerAsset>& container,
                                  const QList<QPair<HID, DbID>>& children) override;
    virtual void containerChildrenChanged(const AssetPtr<NContainerAsset>& container,
                                          const QList<QPair<HID, DbID>>& children);

    // Snoopers
    void snoopedContainerUserOrderChanged(DbID container) override;
    void snoopedSettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                                Settings* settings) override;
    void snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                       const QList<ContainerChildItem>& items) override;
    void snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>& container,
                                         const QList<ContainerChildItem>& items) override;
    void snoopedSettingsChanged(const QList<DbID>& versions, Settings* settings) override;
    void snoopedStackStateChanged(const DbID& stack, bool open) override;
    void snoopedVersionsMastersDirty(const QList<DbID>&) override {}

signals:
    void containerChanged();

public slots:
    void postUpdate();
    void postContainerInfoUpdate();
    void setSort1(int sort);
    void setOrder1(ThumbFilter::SortOrder order);
    void setSort2(int sort);
    void setOrder2(ThumbFilter::SortOrder order);
    void setOrders(ThumbFilter::SortOrder order);
    void setFilterSpec(FilterSpec filter);
    void updateSelection(QList<SelectionRecord>& added, QList<SelectionRecord>& removed,
                         QList<SelectionRecord>& changed);

public:
    QTimer updateTimer;
    QTimer containerInfoTimer;
    bool containerInfoDirty = false;
    QMap<unsigned long long, QList<HID>> pendingAdded;
    QList<HID> pendingRemoved;
    QMap<HID, bool> pendingChanged;
    AssetPtr<NContainerAsset> container;
    QMap<DbID, ContainerInfo> containerInfo;
    SelectionList* selection = nullptr;
    QVector<FilterEntry>* entries = nullptr;
    QMap<HID, bool> listed;
    QString tableName;
    ThumbFilterDbConnection connection;
    int sort1 = 0;
    int sort2 = 1;
    int populatedSort1 = 0;
    int populatedSort2 = 1;
    SortOrder order1 = Ascending;
    SortOrder order2 = Ascending;
    bool forceFullRebuild = false;
    FilterSpec filterSpec;

private:
    // A catalogue the model may read: mounted and with a connection. Rows of any other are dropped.
    static bool readable(unsigned long long db);
    void dropCatalogue(unsigned long long db);
    void catalogueUnmounted(unsigned long long db);
    // Runs a statement on the working database; logs the error (and the text when asked).
    bool run(const QString& sql, bool logText = false);
};
