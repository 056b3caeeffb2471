#pragma once
// The history steps of the hot version's settings: row 0 the initial settings, row n the state
// after the first n history records. Rebuilt on every final settings notice and hot-version change.

#include "Asset/AssetRequestor.h"

#include <QObject>

class CHistoryItem;
class CSettingsHistoryWidget;
class Settings;
class SettingsAsset;
class VersionAsset;

class CSettingsHistoryController : public QObject, public AssetRequestor
{
    Q_OBJECT
public:
    explicit CSettingsHistoryController(CSettingsHistoryWidget* widget);
    ~CSettingsHistoryController() override;

    virtual CHistoryItem* getRootItem() const { return m_root; }
    virtual AssetPtr<VersionAsset> version() const { return m_version; }
    // Pushes one history command that moves the version to the state of the row.
    virtual void revertToHistory(int row);
    // The entry of the current row, or null.
    virtual CHistoryItem* currentItem() const;
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool preliminary) override;
    void createHistoryItems(const AssetPtr<SettingsAsset>& settingsAsset);
    int currentRow() const { return m_currentRow; }

public Q_SLOTS:
    virtual void hotnessChanged(const AssetPtr<VersionAsset>& version);

private:
    void refreshWidget();

    CSettingsHistoryWidget* m_widget;
    AssetPtr<VersionAsset> m_version;
    CHistoryItem* m_root = nullptr;
    int m_currentRow = 0;
};
