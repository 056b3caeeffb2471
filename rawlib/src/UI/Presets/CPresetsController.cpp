// The presets controller: the tree mirrors the presets home on disk and is rebuilt from it after
// every file operation and hot-version change.
#include "UI/Presets/CPresetsController.h"

#include "Utilities/UserPrompt.h"
#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "UI/Presets/CPresetsCommands.h"
#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/CPresetsItem.h"
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"
#include "UI/Presets/IPresetsWidget.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"
#include "Browser/SelectionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/SystemUtilities.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The presence of this group also marks that a tree was loaded before: loadPresets takes its
// absence for a first run. Renaming it would lose the stored paths and set the starting favourites
// again.
const char* const kGroup = "Presets";
const char* const kMenuItems = "MenuItems";
const char* const kExpanded = "Expanded";

// The number of the next "Untitled Folder N": one counter for the process, never reset.
int nUntitledIdx = 2;

// Stores the list as one array inside the group. The size is given up front, so an empty list is
// recorded as size 0, and a shorter list hides entries left over from a longer one.
void storePathItemsToSettings(const QString& key, const QStringList& paths)
{
    if (!globals)
        return;
    QSettings& s = globals->settings;
    s.beginGroup(QLatin1String(kGroup));
    s.beginWriteArray(key, paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("path"), paths[i]);
    }
    s.endArray();
    s.endGroup();
}

// Returns the paths in the order they were stored. A key that was never written reads as an array
// of size 0 and gives an empty list, as do missing globals.
QStringList getSettingsPathItems(const QString& key)
{
    QStringList paths;
    if (!globals)
        return paths;
    QSettings& s = globals->settings;
    s.beginGroup(QLatin1String(kGroup));
    const int n = s.beginReadArray(key);
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        paths << lmv::readText(s, QStringLiteral("path"));
    }
    s.endArray();
    s.endGroup();
    return paths;
}

// A new name must stay a plain entry of the item's own folder, and visible.
bool isSafeName(const QString& name)
{
    // The leading-dot test also refuses "..", and it matches loadPresetsItem, which skips dot
    // names: an item renamed to ".x" would vanish from the tree at the next refresh.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}
} // namespace

// Does not read the tree yet: that waits for the first getPresetsRoot.
CPresetsController::CPresetsController(IPresetsWidget* view) : QObject(nullptr), m_view(view)
{
    m_presetsHome = presetsHome();
    // A folder that cannot be made lists no preset, and each save into it says so.
    (void)checkAndCreate(m_presetsHome.toQString());
    connect(Commander::instance(), &Commander::hotnessChanged, this, &CPresetsController::hotnessChanged);
}

CPresetsController::~CPresetsController()
{
    // The expanded paths are collected from the live items, so this has to come before the tree is
    // deleted.
    saveExpandedStates();
    delete m_root;
}

BString CPresetsController::presetsHome()
{
    // CPresetsItem::path builds the same string for the root on its own, so the two must change
    // together.
    return BString((globals ? globals->userHome.toQString() : QString()) + QStringLiteral("/Presets"));
}

// ---- tree ----

CPresetsItem* CPresetsController::getPresetsRoot()
{
    // Loads on first use. The import steps inside loadPresets call this again, which does not
    // recurse because m_root is already set by then.
    if (!m_root)
        loadPresets();
    return m_root;
}

void CPresetsController::loadPresets()
{
    // The menu list borrows pointers into the tree, so it is emptied before the items behind it
    // are deleted.
    m_menuItems.clear();
    delete m_root;
    m_root = new CPresetsItem(QStringLiteral("Presets"), nullptr, nullptr);
    if (!loadPresetsItem(m_root, 0)) {
        delete m_root;
        m_root = nullptr;
        return;
    }
    // Must be read before importMenuItems, which ends by writing the favourites and so creates the
    // group. On a first run the first entry is opened and its children become favourites; that
    // import then stores them.
    const bool firstRun = !globals || !globals->settings.childGroups().contains(QLatin1String(kGroup));
    if (firstRun && !m_root->children().isEmpty()) {
        CPresetsItem* first = m_root->children().first();
        first->setExpanded(true);
        for (CPresetsItem* child : first->children())
            child->setShowsInMenu(true);
    }
    importMenuItems();
    loadExpandedStates();
}

// Fills the item from its folder on disk, at most one folder level below the root. The root is
// read at depth 0 and Presets/A at depth 1, so Presets/A/B.xmp is listed, while a folder
// Presets/A/C would be depth 2, is refused and is dropped by the caller. The item's path must
// already be right, since it names the directory to read.
bool CPresetsController::loadPresetsItem(CPresetsItem* item, int depth)
{
    if (depth >= 2)
        return false;
    QDir dir(item->path());
    dir.setNameFilters({QStringLiteral("*.xmp")});
    dir.setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo& entry : entries) {
        if (entry.isHidden() || entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (entry.isDir()) {
            auto* child = new CPresetsItem(entry.fileName(), item, nullptr);
            // The child is attached only after it has been read. An empty folder still returns
            // true and is kept, and the explicit setFolder is what marks it as a folder when it
            // has no children to do so.
            if (loadPresetsItem(child, depth + 1)) {
                item->addChild(child);
                item->setFolder(true);
                child->setFolder(true);
            } else {
                delete child;
            }
        } else {
            // The name is kept without its extension; CPresetsItem adds ".xmp" again whenever it
            // needs the file.
            item->addChild(new CPresetsItem(entry.completeBaseName(), item, nullptr));
            item->setFolder(true);
        }
    }
    return true;
}

// Replaces every item, so no CPresetsItem pointer may be used after this call. The expanded paths
// go to the settings first and loadPresets reads them back; the favourites need no such step
// because each change to them is stored at once.
void CPresetsController::refresh()
{
    saveExpandedStates();
    loadPresets();
    if (m_view) {
        // Two nulls stand for the whole tree, since no single item from before the reload still
        // exists.
        m_view->dataItemChanged(nullptr, nullptr);
        m_view->expandPresets();
    }
}

void CPresetsController::reloadPresets()
{
    refresh();
}

// Resolves a path as relativePath writes it, one name per level, starting with the name of the
// start item itself. For "Presets/A/B" the root matches "Presets" and passes "A/B" to its
// children, A passes "B", and the child named B is returned. An item that is gone gives null.
CPresetsItem* CPresetsController::findItem(CPresetsItem* start, QString path)
{
    if (!start)
        return nullptr;
    QStringList parts = path.split(QLatin1Char('/'));
    if (parts.first() != start->name())
        return nullptr;
    if (parts.size() == 1)
        return start;
    parts.removeFirst();
    const QString rest = parts.join(QLatin1Char('/'));
    for (CPresetsItem* child : start->children())
        if (CPresetsItem* hit = findItem(child, rest))
            return hit;
    return nullptr;
}

bool CPresetsController::isItemExisting(const QString& name, const QList<CPresetsItem*>& items)
{
    for (const CPresetsItem* item : items)
        if (item->name() == name)
            return true;
    return false;
}

bool CPresetsController::inManageMode() const
{
    return m_view && m_view->inManageMode();
}

// ---- favourites and expanded folders ----

void CPresetsController::setItemShowsInMenu(CPresetsItem* item, bool shows)
{
    if (!item)
        return;
    item->setShowsInMenu(shows);
    // The list is rebuilt from the flags instead of patched, so the menu stays in tree order
    // whatever order the boxes were ticked in.
    updateMenuItems();
}

void CPresetsController::updateMenuItems()
{
    m_menuItems.clear();
    if (m_root)
        addChildrenToMenuItems(m_root);
    exportMenuItems();
    if (m_view)
        m_view->menuUpdated();
}

void CPresetsController::addChildrenToMenuItems(CPresetsItem* item)
{
    for (CPresetsItem* child : item->children()) {
        // A folder is only walked through and does not enter the menu itself.
        if (child->isFolder())
            addChildrenToMenuItems(child);
        else if (child->showsInMenu())
            m_menuItems.append(child);
    }
}

void CPresetsController::exportMenuItems()
{
    QStringList paths;
    for (const CPresetsItem* item : m_menuItems)
        paths << item->relativePath();
    storePathItemsToSettings(QLatin1String(kMenuItems), paths);
}

// Expects a freshly built tree, because it sets flags and clears none. Stored paths that no longer
// match an item are skipped, and updateMenuItems then writes the list back without them.
void CPresetsController::importMenuItems()
{
    CPresetsItem* root = getPresetsRoot();
    for (const QString& path : getSettingsPathItems(QLatin1String(kMenuItems)))
        if (CPresetsItem* item = findItem(root, path))
            item->setShowsInMenu(true);
    updateMenuItems();
}

void CPresetsController::saveExpandedStates()
{
    // With no tree there is nothing to collect, and writing an empty list would erase the states
    // stored earlier.
    if (!m_root)
        return;
    QStringList paths;
    getExpandedPaths(m_root, paths);
    storePathItemsToSettings(QLatin1String(kExpanded), paths);
}

void CPresetsController::getExpandedPaths(CPresetsItem* item, QStringList& paths)
{
    if (item->isFolder() && item->isExpanded())
        paths << item->relativePath();
    // The children of a collapsed folder are visited too, so an open folder inside a closed one
    // keeps its state.
    for (CPresetsItem* child : item->children())
        getExpandedPaths(child, paths);
}

void CPresetsController::loadExpandedStates()
{
    CPresetsItem* root = getPresetsRoot();
    for (const QString& path : getSettingsPathItems(QLatin1String(kExpanded)))
        if (CPresetsItem* item = findItem(root, path))
            item->setExpanded(true);
}

// ---- presets ----

void CPresetsController::addCurrentSettings()
{
    addSettings(nullptr, QString());
}

// Appends the item to a tree that is already on display. The model has to be told before the child
// list changes, with n as both first and last row: a parent with 3 children gets its new row at 3.
// The item stays last until the next reload sorts it by name.
void CPresetsController::insertItem(CPresetsItem* parent, CPresetsItem* item)
{
    const int n = parent->children().size();
    CPresetsDataModel* model = m_view ? m_view->dataModel() : nullptr;
    if (model)
        model->beginInsert(parent, n, n);
    parent->addChild(item);
    parent->setFolder(true);
    if (model)
        model->endInsert();
    if (m_view)
        m_view->dataItemChanged(parent, parent);
}

// Owns the settings from the call on: every early return deletes them, and later the new item
// does. A hot version is required even when settings are passed in.
void CPresetsController::addSettings(Settings* settings, const QString& name)
{
    AssetPtr<VersionAsset> version = Commander::instance()->hotVersion;
    if (version.isNull()) {
        delete settings;
        return;
    }
    AutoUser user;
    version->waitBlock(user);
    AssetPtr<SettingsAsset> asset = version->settingsAsset();
    if (asset.isNull()) {
        delete settings;
        return;
    }
    asset->waitBlock(user);
    // Copied only after waitBlock on the settings asset, and while the user object is still in
    // scope.
    if (!settings)
        settings = new Settings(asset->settings);

    CPresetsItem* root = getPresetsRoot();
    if (!root) {
        delete settings;
        return;
    }
    CPresetsItem* selected = m_view ? m_view->selectedItem() : nullptr;
    // The new preset lands beside the selected item, not inside it: with a folder of the top level
    // selected, it goes into the root.
    CPresetsItem* folder = selected && selected->parent() ? selected->parent() : root;

    const QString base = name.isNull() ? QObject::tr("Untitled") : name;
    QString newName = base;
    // Counts up from 2 until the name is free among the siblings: with "Untitled" and "Untitled 2"
    // present the result is "Untitled 3".
    for (int n = 2; isItemExisting(newName, folder->children()); ++n)
        newName = base + QStringLiteral(" %1").arg(n);

    auto* item = new CPresetsItem(newName, folder, settings);
    // The file is written before the item joins the tree, so a failed save leaves no entry behind,
    // and deleting the unattached item frees the settings if it still holds them.
    if (!item->saveSettings()) {
        delete item;
        return;
    }
    insertItem(folder, item);
}

// Renames the item in memory first, because path() is derived from the name, then the file or
// folder on disk. Children need no change, as their paths are built through the parent. The root
// is refused. A name equal to the current one finds its own entry on disk and returns false.
bool CPresetsController::setItemName(CPresetsItem* item, const QString& name)
{
    if (!item || !item->parent())
        return false;
    if (!isSafeName(name))
        return false;
    const QString oldName = item->name();
    QString oldPath = item->path();
    item->setName(name);
    QString newPath = item->path();
    if (!item->isFolder()) {
        oldPath += QStringLiteral(".xmp");
        newPath += QStringLiteral(".xmp");
    }
    // Never onto an existing entry: a rename would replace a preset file on some systems.
    if (QFileInfo::exists(newPath) || !QDir().rename(oldPath, newPath)) {
        item->setName(oldName);
        return false;
    }
    return true;
}

void CPresetsController::selectPreset(CPresetsItem* item)
{
    // Without the blocker, a hotnessChanged signal sent while the command is pushed would rebuild
    // the tree and delete the item being applied.
    HotnessChangedSignalBlocker blocker(*this);
    postSettingsChange(item);
}

Settings* CPresetsController::settingsToApply(CPresetsItem* item, const QList<DbID>& targets)
{
    Settings* preset = item ? item->settings() : nullptr;
    if (!preset || targets.isEmpty())
        return nullptr;
    // The item keeps its cached settings, so the changes for the target are made on a copy.
    auto* copy = new Settings(preset);
    // Fitting to a layer needs one definite current layer; with several targets the copy is
    // returned as the preset has it.
    if (targets.size() != 1)
        return copy;

    AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(targets.first(), "", false));
    if (version.isNull())
        return copy;
    AutoUser user;
    version->waitBlock(user);
    AssetPtr<SettingsAsset> asset = version->settingsAsset();
    if (asset.isNull())
        return copy;
    asset->waitBlock(user);
    placeInCurrentLayer(copy, asset->settings);
    return copy;
}

void CPresetsController::placeInCurrentLayer(Settings* copy, const Settings& current)
{
    copy->curLayer = current.curLayer;
    // With no adjustment layer current, taking over the layer number is all that is needed.
    if (current.curLayer <= 0)
        return;
    // The user works in an adjustment layer: the preset's main-layer adjustments land there,
    // without the options that only the main layer may hold.
    for (SettingsLayer* layer : copy->layers) {
        OptionList* options = layer->options;
        if (!options)
            continue;
        OptionTable* table = options->table();
        for (int i = 0; table && i < table->count(); ++i) {
            int id = 0;
            int owner = 0;
            if (table->getIdGroup(i, id, owner) && options->contains(id, owner) && !options->layered(id, owner))
                options->clear(id, owner);
        }
    }
    SettingsLayer* target = current.layerByID(current.curLayer);
    // The layer with the lowest key is taken as the main layer. With layer 3 current, it leaves
    // its old key, receives the id, position and name of layer 3 and is added again under them.
    if (target && !copy->layers.isEmpty()) {
        // Taken out by hand: the settings' own removal renumbers the other layers.
        SettingsLayer* main = copy->layers.take(copy->layers.firstKey());
        // The position map holds the same pointer and must lose it as well, or the layer would
        // still be listed at its old place. The loop has to stop after the erase, which
        // invalidates the iterator.
        for (auto it = copy->layersByPosition.begin(); it != copy->layersByPosition.end(); ++it)
            if (it.value() == main) {
                copy->layersByPosition.erase(it);
                break;
            }
        main->layerId = target->layerId;
        main->layerPos = target->layerPos;
        main->name = target->name;
        copy->addLayer(main);
    }
    // Set again after addLayer, so the result does not depend on what that call does to the
    // current layer.
    copy->curLayer = current.curLayer;
}

QList<DbID> CPresetsController::targetVersions()
{
    SelectionList* selection = CommandServices::topSelectionList();
    if (!selection)
        return {};
    const bool viewerShown = globals && globals->multiView
        && !(globals->mainWindow && globals->mainWindow->viewMode == DorrinMainWindow::ThumbnailViewMode);
    return viewerShown ? selection->activeDbIDs() : selection->selectedDbIDs();
}

void CPresetsController::postSettingsChange(CPresetsItem* item)
{
    if (!item || !item->settings())
        return;
    QList<DbID> targets = targetVersions();
    Settings* copy = settingsToApply(item, targets);
    if (!copy)
        return;
    // The name is taken before the push, so the message afterwards does not need the item.
    const QString name = item->displayName();
    auto* cmd = new BulkSettingsChangedCmd(targets, copy, QObject::tr("Apply Preset: ") + name, QString());
    // settingsToApply hands over ownership, so the copy ends here; the command must not depend on
    // this pointer.
    delete copy;
    Commander::instance()->push(cmd);
    Commander::instance()->showMessage(QObject::tr("Applied Preset: ") + name, 1, false);
}

void CPresetsController::remove(const QModelIndexList& indexes)
{
    QList<CPresetsItem*> items;
    for (const QModelIndex& index : indexes) {
        auto* item = static_cast<CPresetsItem*>(index.internalPointer());
        if (!item || item == m_root)
            break;
        items << item;
    }
    pushRemovePresets(items);
}

void CPresetsController::pushRemovePresets(QList<CPresetsItem*> items)
{
    Commander::instance()->push(new CPresetRemoveCmd(this, items));
}

void CPresetsController::addFolder(const QModelIndexList&)
{
    // The selection is ignored and the folder goes into the root, the one place where
    // loadPresetsItem would list it again after a refresh.
    pushAddFolder(getPresetsRoot());
}

void CPresetsController::pushAddFolder(CPresetsItem* parent)
{
    if (!parent)
        return;
    // The names come from the disk, not the tree, so hidden entries and files that the tree leaves
    // out also count as taken.
    const QStringList entries = QDir(parent->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                               | QDir::NoDotAndDotDot);
    const QString base = tr("Untitled Folder");
    QString candidate = base;
    // The counter moves on at every clash and is not set back. After "Untitled Folder 2" was made
    // and deleted, the next clash gives "Untitled Folder 3".
    while (entries.contains(candidate, Qt::CaseInsensitive))
        candidate = base + QLatin1Char(' ') + QString::number(nUntitledIdx++);
    auto* item = new CPresetsItem(candidate, parent, nullptr);
    if (!item->createFolder()) {
        UserPrompt::notStored(tr("The folder %1 could not be made").arg(candidate));
        delete item;
        return;
    }
    insertItem(parent, item);
}

bool CPresetsController::movePresets(CPresetsItem* target, const QList<QUrl>& urls, int row)
{
    auto* cmd = new CPresetsMoveCmd(this, target, urls, row);
    // An invalid command is deleted here and does not reach the Commander.
    if (!cmd->isValid()) {
        delete cmd;
        return false;
    }
    return Commander::instance()->push(cmd);
}

// ---- file operations ----

bool CPresetsController::doMoveToTrash(const QStringList& files, QStringList& trashed)
{
    const bool moved = dorrin::moveToTrash(files, trashed);
    // Runs whether or not the move succeeded, since some files may have gone before a failure.
    refresh();
    return moved;
}

bool CPresetsController::doRestoreFromTrash(const QStringList& files, const QStringList& trashed)
{
    const bool restored = dorrin::removeFromTrash(files, trashed);
    refresh();
    return restored;
}

// Moves the files pair by pair and carries on after a failure, so false can mean that some were
// moved. Lists of unequal length are worked through up to the shorter one and also return false.
bool CPresetsController::doFileMove(const QStringList& from, const QStringList& to)
{
    bool all = from.size() == to.size();
    for (int i = 0; i < from.size() && i < to.size(); ++i) {
        // A move never replaces a file that appeared in the meantime.
        if (QFileInfo::exists(to[i]) || !QFile::rename(from[i], to[i]))
            all = false;
    }
    refresh();
    return all;
}

void CPresetsController::hotnessChanged(const AssetPtr<VersionAsset>&)
{
    refresh();
    if (m_view)
        m_view->deselect();
}

CPresetsController::HotnessChangedSignalBlocker::HotnessChangedSignalBlocker(CPresetsController& controller)
    : m_controller(controller)
{
    // Remembers whether a connection was really removed. A second blocker created inside the first
    // finds none, gets false and leaves the reconnecting to the outer one.
    m_removed = QObject::disconnect(Commander::instance(), &Commander::hotnessChanged, &m_controller,
                                    &CPresetsController::hotnessChanged);
}

CPresetsController::HotnessChangedSignalBlocker::~HotnessChangedSignalBlocker()
{
    // Connecting without this check would add a second connection, and each change would then
    // refresh twice.
    if (m_removed)
        QObject::connect(Commander::instance(), &Commander::hotnessChanged, &m_controller,
                         &CPresetsController::hotnessChanged);
}
