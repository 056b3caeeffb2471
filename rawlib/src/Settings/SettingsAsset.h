#pragma once
// The settings of one catalogue version as an asset: loaded from the catalogue's rows with their
// history, changed with a notice before and after, merged into the open history record, and
// written back in one transaction.

#include "Asset/AssetHub.h"
#include "Asset/IoAsset.h"
#include "Catalogue/SettingsTable.h"
#include "Settings/Settings.h"

#include <QList>
#include <QMultiMap>
#include <QString>

class SettingsAsset;
class VersionAsset;

class SettingsHistoryRecord
{
public:
    // A record of a change about to be applied; the change must not be null.
    SettingsHistoryRecord(SettingsAsset* asset, Settings* change, QString text);
    // A stored record: its rows, keyed by layer id.
    SettingsHistoryRecord(SettingsAsset* asset, const QMultiMap<int, NewSettingsItem>& items, QString text,
                          qint64 historyId);
    SettingsHistoryRecord(const SettingsHistoryRecord&) = delete;
    SettingsHistoryRecord& operator=(const SettingsHistoryRecord&) = delete;
    virtual ~SettingsHistoryRecord();

    // The change the record applies, or the one that reverts it; built from the rows on demand.
    Settings* redo();
    Settings* undo();
    bool doRedo();
    bool doUndo();
    bool merge(Settings* change);

    SettingsAsset* owner;
    QString text;
    Settings* redoSettings = nullptr;
    Settings* undoSettings = nullptr;
    QMultiMap<int, NewSettingsItem> items;
    bool closed = false;
    qint64 historyId = 0;
    bool unsaved = true;
};

class SettingsAsset : public IoAsset
{
public:
    explicit SettingsAsset(const AssetPtr<VersionAsset>& version);
    ~SettingsAsset() override;

    AssetPtr<VersionAsset> version() const;
    TMReturnStatus run() override;
    bool valid() override;
    // Cleared by the version allocator so that the next run reads the settings again.
    void setValidFlag(bool v);
    // Stores the settings and the unsaved history records; false, with nothing marked saved,
    // when any store or the commit fails (the settings stay dirty, writeFailure() says why).
    [[nodiscard]] bool write(const BaseAssetPtr& target) override;
    // Why the last write failed ("the disk is full"); empty after one that stored the settings.
    QString writeFailure() const { return m_writeFailure; }
    [[nodiscard]] bool write() { return write(BaseAssetPtr()); }

    bool changeSettings(Settings* change);
    bool merge(Settings* change);
    SettingsHistoryRecord* makeNewSettingsHistoryRecord(Settings* change, QString text);
    bool addHistory(SettingsHistoryRecord* record);
    QList<SettingsHistoryRecord*> pruneHistory();
    void restoreHistory(QList<SettingsHistoryRecord*>& records);
    void closeCurrentHistory();
    SettingsHistoryRecord* currentHistoryRecord() const;
    SettingsHistoryRecord* historyAt(int index) const;

    // The next revision number of the version's catalogue, raised by one.
    qint64 nextHistoryId();

    Settings settings{false};
    QList<SettingsHistoryRecord*> history;
    int currentHistory = -1;
    SettingsTableItem settingsItem;
    Settings lastChange{false};
    int loadStage = 0;

private:
    // Turns the regions of adjustment layers back by the main layer's rotation, for settings
    // stored before regions took it into account; false when it has to wait.
    bool convertRegionCoordinates(TMReturnStatus& wait);

    bool m_valid = false;
    QString m_writeFailure;
};

// The notice of a change of a version's settings, before (preliminary) or after it is applied.
// Constructing the posting form posts a copy; the constructed object itself stays empty.
class NotifySettingsChanged : public AssetNotification
{
public:
    NotifySettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                          Settings* settings, bool preliminary);
    // The carrying form; the first argument only selects it.
    NotifySettingsChanged(bool, const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                          Settings* settings, bool preliminary);
    ~NotifySettingsChanged() override;
    void run() override;

    AssetPtr<VersionAsset> version;
    AssetPtr<SettingsAsset> settingsAsset;
    Settings settings{false};
    bool preliminary = false;
};
