#pragma once
// The menu bar of the library's main window: the main window's catalogue arranged into File,
// Edit, View and Help, a few actions of its own, and the commands behind the entries.

#include "Catalogue/DbID.h"

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QStringList>
#include <QUuid>

class QAction;
class QMenu;
class SoftProofingMenu;

// A QAction with text, shortcut (native text) and object name; connects nothing.
QAction* createAction(const QString& text, const QString& shortcut, QObject* parent, const char* name);

class DorrinMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    explicit DorrinMenuBar(QWidget* parent);
    ~DorrinMenuBar() override;

    void rebuildRecentFiles() {}
    void rebuildRecentBrowsers() {}
    void addRecentBrowser(QString path);
    const QStringList& recentBrowsers() const { return m_recentBrowsers; }
    // Rebuilds "Export with Batch Preset" from the batch queues.
    void updateExprotPresetMenu();

    QMenu* fileMenu() const { return m_file; }
    QMenu* editMenu() const { return m_edit; }
    QMenu* viewMenu() const { return m_view; }
    QMenu* helpMenu() const { return m_help; }
    QMenu* developerMenu() const { return m_developer; }
    QMenu* exportMenu() const { return m_export; }
    QMenu* batchPresetMenu() const { return m_batchPreset; }
    QMenu* toolbarsMenu() const { return m_toolbars; }
    void setToolbarsMenu(QMenu* menu) { m_toolbars = menu; }
    QMenu* rotationMenu() const { return m_rotation; }

    QAction* aboutAction() const { return m_about; }
    QAction* selectAllAction() const { return m_selectAll; }
    QAction* deselectAllAction() const { return m_deselectAll; }
    QAction* copySettingsAction() const { return m_copy; }
    QAction* pasteSettingsAction() const { return m_paste; }
    QAction* pasteHotAction() const { return m_pasteHot; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void settingsSetCopied(int set);

public slots:
    virtual void searchLibrary() {}
    virtual void importKeywords();
    virtual void newWindow() {}
    virtual void newJWindow();
    virtual void fileOpen();
    virtual void showOpenedFiles();
    virtual void newBrowser();
    virtual void resetBrowser();
    virtual void exportDNG();
    virtual void external() {}
    virtual void closeAs();
    virtual void doBatch();
    virtual void dumpDockInfo() {}
    virtual void useKodak();
    virtual void useLCMS();
    virtual void useMSCMS();
    virtual void useColorSync();
    virtual void openCheckForUpdate();
    virtual void openSystemInfo();
    virtual void gotoLearningCenter();
    virtual void newUber();
    virtual void saveDefaultSettings();
    virtual void saveCameraDefaultSettings();
    virtual void adjustExposure();
    virtual void adjustTint();
    virtual void adjustTemperature();
    virtual void adjustWBAsShot();
    virtual void adjustRotation();
    virtual void toggleOrientation();
    virtual void toggleWarning(bool warn);
    virtual void copySettingsSet();
    virtual void doPanel(bool b);
    virtual void doView(bool b);
    virtual void doHelp();
    virtual void doSetup();
    virtual void FileExport(QAction* action);
    virtual void FileDownload();
    virtual void FilePrint();
    virtual void FileImportFolder();
    // The import dialog on `folder`, as the menu's folder import shows it once a folder is chosen;
    // an accepted dialog files the import job.
    void importFolder(const QString& folder);
    // The organize window shows the catalogue folder that the import job `uid` filed `folder` in
    // under the container `into`, once the job has ended, so that the photographs just imported
    // are shown (the window showed none until the folder was found).
    void showFolderWhenImported(const QUuid& uid, const QString& folder, const DbID& into);
    // The container of the catalogue folder that an in-place import of `folder` into the container
    // `into` places the folder's own photographs in; null when the catalogue has no such folder.
    static DbID importedFolderContainer(const QString& folder, const DbID& into);
    // The message that names the files an import left out ("path: reason" each): shown without
    // blocking over the main window; nothing when the list is empty.
    void showNotImported(const QStringList& files);
    static QString notImportedText(const QStringList& files);
    // The message that an import job stopped and why (a catalogue that could not be written): shown
    // without blocking over the main window.
    void showImportStopped(const QString& reason);
    virtual void DoSendToBatch(QAction* action);
    virtual void HotkeyPress(QKeySequence keySeq);
    virtual void fileMenuAboutToShow();
    virtual void editMenuAboutToShow() {}
    virtual void viewMenuAboutToShow();
    virtual void configureLumivant();

public:
    void doBrowse(QString dir);
    // The name "New Batch Preset" proposes: "new queue", else "new queue_N" with the first free N.
    static QString freeBatchName();
    // The DNG target of a master file: its folder, "/", its base name up to the first dot, ".dng".
    static QString dngTarget(const QString& masterPath);
    // Which colour engine the last use* slot chose (0 to 3).
    int engineSelector() const { return m_engine; }

private slots:
    void openGetMoreUrl();
    void exportCameraDataToHtmlAndExit();

private:
    void saveDefaults(bool perCamera);
    QHash<QUuid, QString> m_importedFolders;  // the folders of the menu's import jobs still running
    QHash<QUuid, DbID> m_importedInto;        // and the containers they import into
    QMenu* m_file = nullptr;
    QMenu* m_edit = nullptr;
    QMenu* m_view = nullptr;
    QMenu* m_help = nullptr;
    QMenu* m_developer = nullptr;
    QMenu* m_export = nullptr;
    QMenu* m_batchPreset = nullptr;
    QMenu* m_cursor = nullptr;
    QMenu* m_rotation = nullptr;
    QMenu* m_exposure = nullptr;
    QMenu* m_whiteBalance = nullptr;
    QMenu* m_rating = nullptr;
    QMenu* m_labels = nullptr;
    QMenu* m_flags = nullptr;
    QMenu* m_settings = nullptr;
    QMenu* m_version = nullptr;
    QMenu* m_stacking = nullptr;
    QMenu* m_xmp = nullptr;
    QMenu* m_magnifier = nullptr;
    QMenu* m_zoom = nullptr;
    SoftProofingMenu* m_softProofing = nullptr;
    QMenu* m_toolbars = nullptr;
    QAction* m_about = nullptr;
    QAction* m_checkUpdates = nullptr;
    QAction* m_systemInfo = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_copySelective = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_pasteHot = nullptr;
    QAction* m_rebuildPreviews = nullptr;
    QAction* m_selectAll = nullptr;
    QAction* m_deselectAll = nullptr;
    QStringList m_recentBrowsers;
    int m_engine = 1;
};
