// The hot version's settings history as list entries.
#include "UI/History/CSettingsHistoryController.h"

#include "Commands/CHistoryCommand.h"
#include "UI/History/CHistoryItem.h"
#include "UI/History/CSettingsHistoryWidget.h"
#include "Commands/Commander.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAsset.h"

CSettingsHistoryController::CSettingsHistoryController(CSettingsHistoryWidget* widget)
    : QObject(nullptr), m_widget(widget)
{
    Commander* commander = Commander::instance();
    // The signal tells only of later changes, so a version that is already hot is taken over here.
    // With no hot version m_root stays null, and the model then shows no rows.
    if (!commander->hotVersion.isNull())
        hotnessChanged(commander->hotVersion);
    connect(commander, &Commander::hotnessChanged, this, &CSettingsHistoryController::hotnessChanged);
}

CSettingsHistoryController::~CSettingsHistoryController()
{
    delete m_root;
    m_root = nullptr;
    if (!m_version.isNull()) {
        // The settings asset is reached through the version, so it has to be removed before
        // m_version is cleared.
        AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
        if (!settings.isNull())
            removeAsset(settings);
        removeAsset(m_version);
    }
    m_version = AssetPtr<VersionAsset>();
}

void CSettingsHistoryController::refreshWidget()
{
    if (m_widget)
        m_widget->dataChanged(m_root, m_root);
}

void CSettingsHistoryController::hotnessChanged(const AssetPtr<VersionAsset>& version)
{
    if (!m_version.isNull()) {
        AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
        if (!settings.isNull())
            removeAsset(settings);
        removeAsset(m_version);
        m_version = AssetPtr<VersionAsset>();
    }
    m_version = version;
    if (m_version.isNull()) {
        // For a null asset createHistoryItems refreshes the widget itself, so nothing more is
        // needed here.
        createHistoryItems(AssetPtr<SettingsAsset>());
        return;
    }
    addAsset(m_version, 0);
    AutoUser user;
    m_version->waitBlock(user);
    // Read only after the wait on the version has returned; the same user then serves the wait on
    // the settings.
    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    if (settings.isNull()) {
        createHistoryItems(AssetPtr<SettingsAsset>());
        return;
    }
    addAsset(settings, 0);
    settings->waitBlock(user);
    settingsChanged(settings, m_version, &settings->settings, false);
}

void CSettingsHistoryController::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset,
                                                 const AssetPtr<VersionAsset>&, Settings*, bool preliminary)
{
    if (preliminary || settingsAsset.isNull())
        return;
    AutoUser user;
    settingsAsset->waitBlock(user);
    createHistoryItems(settingsAsset);
    // For a non-null asset createHistoryItems leaves the refresh to its caller. Without it the
    // model would keep indexes to items deleted with the old root.
    refreshWidget();
}

void CSettingsHistoryController::createHistoryItems(const AssetPtr<SettingsAsset>& settingsAsset)
{
    delete m_root;
    m_root = new CHistoryItem;
    if (settingsAsset.isNull()) {
        m_currentRow = 0;
        m_root->children << new CHistoryItem(QString(), m_root);
        refreshWidget();
        return;
    }
    // Record i sits at row i + 1, below the initial settings. With three records and
    // currentHistory 1 there are rows 0 to 3 and row 2 is current; currentHistory -1 gives row 0.
    m_currentRow = settingsAsset->currentHistory + 1;
    m_root->children << new CHistoryItem(QString(), m_root);
    for (int i = 0; i < settingsAsset->history.size(); ++i) {
        SettingsHistoryRecord* record = settingsAsset->historyAt(i);
        // An empty string is not null, so a missing record shows as a blank row and not as the
        // initial settings.
        m_root->children << new CHistoryItem(record ? record->text : QString(""), m_root);
    }
}

void CSettingsHistoryController::revertToHistory(int row)
{
    if (m_version.isNull())
        return;
    Commander::instance()->push(new CHistoryCommand(m_version->dbId(), row, QObject::tr("Revert History")));
}

CHistoryItem* CSettingsHistoryController::currentItem() const
{
    if (!m_root || m_currentRow < 0 || m_currentRow >= m_root->children.size())
        return nullptr;
    return m_root->children.at(m_currentRow);
}
