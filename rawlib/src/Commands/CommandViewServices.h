#pragma once
// What commands do to views, trees and panels of the interface: the folder tree and its
// favourites, a catalogue tree row, the settings tree that copies settings to the clipboard,
// the sort choice of the top tool bar and the shortcut list. Defined beside what they reach,
// one file per command file that uses them: UI/Trees/DirViewCommandServices.cpp,
// UI/Trees/DBItemServices.cpp, UI/SettingsTree/SettingsClipboardServices.cpp,
// UI/SettingsTree/CopySetServices.cpp, UI/Toolbars/ThumbSortServices.cpp and
// UI/Preferences/ShortcutServices.cpp.

#include "Asset/Asset.h"
#include "Commands/CopySetData.h"

#include <QString>

#include <functional>

class BaseDirectory;
class CSettingsTreeDialog;
class DBItem;
class FolderQueue;
class Queue;
class QWidget;
class Settings;
class ShortcutSettingsModel;

namespace CommandViewServices {
// The folder tree, when `tree` is one: lists its folders anew; fits its height to its size hint.
void refreshFolderTree(QWidget* tree);
void fitFolderTreeHeight(QWidget* tree);
// A folder item's full path.
QString folderPath(BaseDirectory* folder);

// A favourite folder of the folder tree: a new one, its name, saving the favourites list it is
// in, deleting it, and the queue it is to the queue lists.
FolderQueue* createFavourite(QString& name, QString& path);
QString favouriteName(FolderQueue* favourite);
void saveFavourite(FolderQueue* favourite);
void destroyFavourite(FolderQueue* favourite);
Queue* favouriteQueue(FolderQueue* favourite);

// A catalogue tree row shows the folder's data in that role.
void setItemData(DBItem* item, const BaseAssetPtr& folder, int role);

// Copies all enabled settings and all layers of the hot version in a settings tree and hands
// them to `use` while the tree lives; nothing when the tree copies none.
void copyAllSettings(const std::function<void(Settings*)>& use);
// A copy set's settings and the layers of `mode`, the same way.
void copySetSettings(Settings* set, CopySetData::CopyLayers mode, const std::function<void(Settings*)>& use);

// The dialog that chooses the settings to copy: made with layer selection shown; run on a
// reference, it gives the chosen settings (null when cancelled or none), to which the chosen
// layers are then copied; deleted by closeSelectiveCopy.
CSettingsTreeDialog* openSelectiveCopy(QWidget* parent);
Settings* runSelectiveCopy(CSettingsTreeDialog* dialog, Settings* reference);
void copySelectedLayers(CSettingsTreeDialog* dialog, Settings* settings);
void closeSelectiveCopy(CSettingsTreeDialog* dialog);

// The main window's top tool bar shows that sort (nothing without main window or bar).
void showThumbSort(int sort);

// Takes the key from an action of the shortcut list.
void clearActionKey(ShortcutSettingsModel* actions, const QString& action);
} // namespace CommandViewServices
