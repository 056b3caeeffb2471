#pragma once
// What the library globals ask of subsystems that are built elsewhere (plug-ins, lens database,
// option catalogue, organise window, queues, main window, pipeline). Each function is defined
// beside the subsystem it reaches (lens/LensDbServices.cpp, the plug-in manager, the windows
// under UI/), so Globals/ names none of their headers; there are no stand-ins, every program and
// test links all of them.

#include "Catalogue/DbID.h"

#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class LensDB;
class ModeSettings;
class PluginManager;
class ProgramArguments;
class CKeywordManager;
class CopySetDataController;
class CIptcDataManager;
class CIptcDataSetController;
class SoftProofingDataController;
class Rename;
class RenameFormats;
class BatchController;
class BatchQueue;
class CEHandler;
class DorrinMainWindow;
class ICCManager;
class QAction;
class QKeySequence;
class ShortcutSettingsModel;
class DWidget;
struct DbID;

namespace GlobalsServices {
LensDB* createLensDB();
void destroyLensDB(LensDB*);
bool initLensProfileDb(LensDB*);

// The 8 view-mode records of the organise window.
ModeSettings* createModes();
void destroyModes(ModeSettings*);
void loadAllModes(ModeSettings*);
void clearModeLists(ModeSettings*);

PluginManager* createPluginManager();
void initPluginManager(PluginManager*, bool loadAppCameraModules);
void cleanupPluginManager(PluginManager*);
void destroyPluginManager(PluginManager*);
// A loaded plug-in that is not on the white list forces slow (small) tiles.
bool pluginManagerForcesSlowTiles(PluginManager*);
// Absolute paths of the locale files of every loaded plug-in, plug-in by plug-in.
QStringList pluginLocaleFiles(PluginManager*);
QString pluginInfoReport();

ProgramArguments* createProgramArguments(const QStringList& arguments);
void destroyProgramArguments(ProgramArguments*);
CKeywordManager* createKeywordManager();
void destroyKeywordManager(CKeywordManager*);
CopySetDataController* createCopySetDataController();
void destroyCopySetDataController(CopySetDataController*);
CIptcDataManager* createIptcDataManager();
void destroyIptcDataManager(CIptcDataManager*);
SoftProofingDataController* createSoftProofingDataController();
void destroySoftProofingDataController(SoftProofingDataController*);
Rename* createRename();
void destroyRename(Rename*);
RenameFormats* createRenameFormats();
void destroyRenameFormats(RenameFormats*);
void destroyBatchController(BatchController*);
void destroyEventHandler(CEHandler*);

// Batch queue registration: whether a queue may be dropped (temporary, job finished, idle).
bool batchQueueCollectable(BatchQueue*);
void destroyBatchQueue(BatchQueue*);
// The main window's menu bar rebuilds its export preset menu after the queues changed.
void updateExportPresetMenu();

// The main window as a widget (dialog parent) and the event handler as an event receiver.
QWidget* mainWindowWidget(DorrinMainWindow*);
QObject* eventHandlerObject(CEHandler*);
// Posts the event handler its show-container event: the organise window shows the container.
void postShowContainer(CEHandler* handler, const DbID& id);

// Runs the preferences dialog modally with that parent and destroys it when it returns.
void runPreferencesDialog(QWidget* parent);

// The organise window of the main window when it has a central widget, else null.
QWidget* topWindowOf(DorrinMainWindow*);

// The image-count widget the globals hold (it has the slot imageCountChanged()); null without one.
QObject* imageCountWidget();

// Whether the OpenCL manager has OpenCL in use (the start-up then allows large tiles).
bool openClEnabled();
// Given by the colour manager (ICCManager.cpp), which has no stand-in.
QString defaultMonitorProfileName();
ICCManager* iccManager();

// A start-up message on the splash screen or status bar, when there is one.
void showMessage(const QString& text, int milliseconds);

// What the GUI-thread event handler asks of the organise and main windows. showContainer: clear
// the folder tree's selection, hand the thumbnail view the container unless it shows it already
// (then stacking goes off), clear the thumbnail selection. showCameraProgress: reset (negative)
// or set the camera progress bar out of 100, and show the tether status when cameras are attached.
void showContainer(const DbID& container);
void showCameraProgress(int progress, bool camerasAttached);

// What keyword shortcuts and keyword changes ask of the main and organise windows: the main
// window's addAction(action, id); its view mode (DorrinMainWindow::viewModes, 1 the thumbnail
// view); the versions of the organise window's thumbnail selection, its active ones or all its
// selected ones (none without an organise window).
void addMainWindowAction(DorrinMainWindow* window, QAction* action, int id);
int mainWindowViewMode(DorrinMainWindow* window);
QList<DbID> topWindowVersions(bool activeOnly);
// Triggers the main window's Exit action, as if the user had chosen Exit.
void triggerMainWindowExit();
// Whether the main window has received its close event; when it has, its exit check runs first.
bool mainWindowClosing();

// What the keyboard shortcuts ask of the main window: its hotkey check (queues, export presets,
// copy sets, then `model`'s actions; `owner` gets "Kind|name" or an action's name), clearing a
// queue's or copy set's hotkey, and its current and defaults shortcut models (null without).
bool hotkeyInUse(DorrinMainWindow* window, QKeySequence& key, QString& owner, ShortcutSettingsModel* model);
void setHotkeyForQueue(DorrinMainWindow* window, const QString& kind, const QString& name, const QKeySequence& key);
ShortcutSettingsModel* currentShortcutModel(DorrinMainWindow* window);
ShortcutSettingsModel* defaultShortcutModel(DorrinMainWindow* window);

// A settings form put into a dock panel learns its panel (nothing for other widgets).
void attachSettingsFormPanel(QWidget* content, DWidget* panel);
// The shutdown wait cancels the organise window's running import job.
void cancelTopWindowImport(QWidget* topWindow);
// The library's metadata-set controller (the web gallery's property tables); null without one.
CIptcDataSetController* iptcDataSetController();

// The import settings' catalogue chooser: a modal catalogue tree titled `title`, opened on
// `current`; when accepted, the chosen folder's id and its path text ("/Catalog/a/b"), true.
bool chooseCatalogFolder(QWidget* parent, const QString& title, const DbID& current, DbID& chosen,
                         QString& chosenPath);
}
