#pragma once
// The presets tree of the user's presets folder and every operation on it: loading, favourites and
// expanded folders (kept in the application settings), adding, applying, renaming, folders, and
// moving and removing preset files through undoable commands.

#include "Asset/Asset.h"
#include "Utilities/BString.h"

#include <QList>
#include <QModelIndexList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class CPresetsItem;
class IPresetsWidget;
class Settings;
class VersionAsset;

class CPresetsController : public QObject
{
    Q_OBJECT
public:
    // Keeps the view (not owned, may be null); creates the presets home when missing.
    explicit CPresetsController(IPresetsWidget* view);
    ~CPresetsController() override;

    // The user folder followed by "/Presets" (not created).
    static BString presetsHome();

    // Tree
    CPresetsItem* getPresetsRoot();
    void loadPresets();
    bool loadPresetsItem(CPresetsItem* item, int depth);
    void reloadPresets();
    CPresetsItem* findItem(CPresetsItem* start, QString path);
    static bool isItemExisting(const QString& name, const QList<CPresetsItem*>& items);
    bool inManageMode() const;
    IPresetsWidget* view() const { return m_view; }

    // Favourites menu and expanded folders
    void setItemShowsInMenu(CPresetsItem* item, bool shows);
    void updateMenuItems();
    void addChildrenToMenuItems(CPresetsItem* item);
    void exportMenuItems();
    void importMenuItems();
    void saveExpandedStates();
    void getExpandedPaths(CPresetsItem* item, QStringList& paths);
    void loadExpandedStates();
    const QList<CPresetsItem*>& menuItems() const { return m_menuItems; }

    // Presets
    void addCurrentSettings();
    // Takes the settings (may be null: the hot version's); a null name gives "Untitled".
    void addSettings(Settings* settings, const QString& name);
    // False (old name kept) for a name that would leave the folder or clash with an entry.
    bool setItemName(CPresetsItem* item, const QString& name);
    void selectPreset(CPresetsItem* item);
    void postSettingsChange(CPresetsItem* item);
    // The preset's settings prepared for the target versions (owned by the caller), or null.
    Settings* settingsToApply(CPresetsItem* item, const QList<DbID>& targets);
    // With an adjustment layer current, moves the copy's main layer into it (layer options only).
    static void placeInCurrentLayer(Settings* copy, const Settings& current);
    // The active versions while the viewer shows them in multi-view, else the selected ones.
    static QList<DbID> targetVersions();
    void remove(const QModelIndexList& indexes);
    virtual void pushRemovePresets(QList<CPresetsItem*> items);
    void addFolder(const QModelIndexList& indexes);
    virtual void pushAddFolder(CPresetsItem* parent);
    bool movePresets(CPresetsItem* target, const QList<QUrl>& urls, int row);

    // File operations of the commands; each refreshes the tree.
    bool doMoveToTrash(const QStringList& files, QStringList& trashed);
    bool doRestoreFromTrash(const QStringList& files, const QStringList& trashed);
    bool doFileMove(const QStringList& from, const QStringList& to);

    // Keeps hotnessChanged disconnected while it lives.
    class HotnessChangedSignalBlocker
    {
    public:
        explicit HotnessChangedSignalBlocker(CPresetsController& controller);
        ~HotnessChangedSignalBlocker();

    private:
        CPresetsController& m_controller;
        bool m_removed;
    };

public Q_SLOTS:
    virtual void hotnessChanged(const AssetPtr<VersionAsset>& version);

private:
    void refresh();
    void insertItem(CPresetsItem* parent, CPresetsItem* item);

    IPresetsWidget* m_view;
    CPresetsItem* m_root = nullptr;
    BString m_presetsHome;
    QList<CPresetsItem*> m_menuItems;
};
