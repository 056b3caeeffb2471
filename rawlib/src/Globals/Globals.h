#pragma once
// The raw library's one process-wide state: folders, settings store, preferences read at
// start-up, the long-lived managers and a small window registry.

#include "Utilities/BString.h"
#include "Utilities/Product.h"

#include <QEvent>
#include <QIcon>
#include <QList>
#include <QMutex>
#include <QReadWriteLock>
#include <QSettings>
#include <QString>
#include <QStringList>

class QComboBox;
class QListView;
class QTranslator;
class QWidget;
class ICCManager;
class ResourceManager;

namespace KestravonStyle { class Style; }
class UberWindow;
class Browser;
class LensDB;
class CKeywordManager;
class CopySetDataController;
class CIptcDataManager;
class SoftProofingDataController;
class ProgramArguments;
class BatchQueue;
class PrintQueue;
class FolderQueue;
class BatchQueueWidget;
class PrintQueueWidget;
class DirectoryView;
class ModeSettings;
class Rename;
class RenameFormats;
class OptionList;
class BSplashScreen;
class BatchController;
class DorrinMainWindow;
class PluginManager;
class CEHandler;
class BModulator;

// The library's QSettings store for a product type.
class BSettings2 : public QSettings
{
public:
    explicit BSettings2(Product::Type type);
    static QString organizationFor(Product::Type type);
};

class CameraEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(QEvent::User + 34);
    explicit CameraEvent(int value) : QEvent(kType), m_value(value) {}
    int value() const { return m_value; }

private:
    int m_value;
};

class Globals
{
public:
    Globals();
    virtual ~Globals();
    Globals(const Globals&) = delete;
    Globals& operator=(const Globals&) = delete;

    // ---- start-up ----
    void setupPaths(bool loadAppCameraModules);
    QString readUserHome(const QSettings& store) const;
    void setupCommonFolder();
    void setupWelcomeBookPath();
    void initProgramArguments();
    void lateInit();
    void veryLateInit();
    void veryLateInitCleanup();
    void initKeywordManager();
    void initCopySetDataController();
    void initIptcDataManager();
    void initSoftProofingDataController();
    void earlyCleanup();
    // Deletes the queue and view lists (each may be null).
    void deleteQueueLists();
    void restartDorrin();

    // ---- folders and settings ----
    void setDBHome(BString folder);
    QString generatedProfilesFolder() const;
    QString userProfilesFolder() const;
    BString getDBTmpDataHome() const;
    ICCManager* getICCManager();
    void setBrowserFileTypes(QStringList& types);
    static QString majorVersionStr();
    static QString minorVersionStr();
    static QString buildVersionStr();
    static QString fixVersionStr();

    // ---- translations and help ----
    void updateTranslations(bool systemOnly);
    BString getHelpLocation() const;

    // ---- windows and dialogs ----
    void addWindow(UberWindow* window);
    bool removeWindow(UberWindow* window);
    bool windowExists(UberWindow* window) const;
    UberWindow* findWindow(BString name);
    UberWindow* shownDoc(BString name);
    bool browserExists(Browser* browser);
    void* getTopWindowHash();
    QWidget* getTopWindow();
    QWidget* dialogParent();
    QString dialogTitle() const;
    void displayError(const QString& text);
    QListView* getComboListView(QComboBox* box);
    // The icon file `name` of the support folder's "images"; an empty icon when it is missing.
    QIcon getIconByName(const QString& name) const;

    // ---- queue lists ----
    // The batch and print controllers read these lists on processing threads, so they change only
    // through these functions. Adding may collect finished temporary batch queues. When a remove
    // returns, no controller scan uses the queue any more: the caller owns it and may delete it.
    void addBatchQueue(BatchQueue* queue);
    bool removeBatchQueue(BatchQueue* queue);
    // Removes the queue and deletes it once none of its items runs (waiting items are dropped).
    void deleteBatchQueue(BatchQueue* queue);
    QList<BatchQueue*> batchQueueList();
    void addPrintQueue(PrintQueue* queue);
    bool removePrintQueue(PrintQueue* queue);
    QList<PrintQueue*> printQueueList();
    // A controller's use of the queues: while one lives, no queue leaves a list, so the queues of a
    // list read meanwhile stay alive. Hold it only for the scan, never while waiting on the GUI.
    class QueueScan
    {
    public:
        explicit QueueScan(Globals* g);
        ~QueueScan();
        QueueScan(const QueueScan&) = delete;
        QueueScan& operator=(const QueueScan&) = delete;
        QList<BatchQueue*> batchQueues() const;
        QList<PrintQueue*> printQueues() const;

    private:
        Globals* m_globals;
    };

    // ---- cameras ----
    int addCamera();
    int dropCamera();
    void cameraProgress(int value);

    // ---- preference setters: store the field and write its key at once ----
    void setMakeImportPreviews(bool v);
    void setLockZoom(bool v);
    void setBatchFlight(int v);
    void setResourceUsage(int v);
    void setMaxIO(int v);
    void setMaxCPU(int v);
    void setProfilerMode(bool v);
    void setClickSize(int v);
    void setAllowHover(bool v);
    void setHoverTime(int v);
    void setDoAllowCatalogXMPCreation(bool v);
    void setDoCheckForUpdatesOnStartup(bool v);
    void setDefaultJPEGProfile(BString v);
    void setDefaultTIFFProfile(BString v);
    void setMaxMultiviewImages(int v);
    void setShadowWarn(int v);
    void setHilightWarn(int v);
    void setUseSystemProfile(bool v);
    void setMonitorProfile(BString v);
    void setMultiView(bool v);
    void setMagRound(bool v);
    void setAltRowColor(bool v);
    void setSmallUI(bool v);
    void setMetadataViewerUpdatesOnMouseOver(bool v);
    void setImageBackground(unsigned int const& v);
    void setExifToolIptcDataSet(BString v);
    void setDateFormat(BString v);
    void setMaintainZoomWhenSwitchingImages(bool v);
    void setDoImageViewZoomAnimation(bool v);
    void setDoOnlyShowHighQualityPreviews(bool v);
    void setAlwaysDisplayFilename(bool v);
    void setSoftProofingProfile(BString v);
    void setUseSoftProofing(bool v);
    void setCropOpacity(float v);
    void setCropGridOn(int v);
    void setCropShowSize(int v);
    void setCropFrameOn(int v);
    void setCropGridSize(int v);

    // Developer mode: a hidden integer setting (outside "/Preferences") equal to the access
    // code, read afresh at every check so that no restart is needed.
    static const char* developerModeKey();
    static constexpr int kDeveloperAccessCode = 417;
    bool developerMode() const;
    // Highlight recovery: on after every start whatever is stored; stored on every change.
    void sethrON(int on);
    // The default soft-proofing profile path for the current system folder.
    QString defaultSoftProofingProfile() const;

    // ---- data ----
    void* noiseEntryPoints[3] = {nullptr, nullptr, nullptr};
    KestravonStyle::Style* style = nullptr;
    QList<UberWindow*> windows;
    QWidget* activeWindow = nullptr;
    // Shared (read) or exclusive (write) hold over the globals.
    QReadWriteLock lock;
    LensDB* lensDb = nullptr;
    CKeywordManager* keywordManager = nullptr;
    CopySetDataController* copySetDataController = nullptr;
    CIptcDataManager* iptcDataManager = nullptr;
    SoftProofingDataController* softProofingDataController = nullptr;
    ProgramArguments* programArguments = nullptr;
    int cameraCount = 0;
    // Read directly on the GUI thread only; changed only through the queue-list functions.
    QList<BatchQueue*>* batchQueues = nullptr;
    QList<PrintQueue*>* printQueues = nullptr;
    // Write-held to change either list, read-held by a scan (recursive: a scan may nest).
    QReadWriteLock queueListLock{QReadWriteLock::Recursive};
    QList<FolderQueue*>* folderQueues = nullptr;
    QList<BatchQueueWidget*>* batchQueueWidgets = nullptr;
    QList<PrintQueueWidget*>* printQueueWidgets = nullptr;
    QList<DirectoryView*>* directoryViews = nullptr;
    ModeSettings* modes = nullptr;
    void* noiseLibrary = nullptr;
    QString userFolderKey = QStringLiteral("/Preferences/General/UserFolder");
    BString userHome;
    BString systemHome;
    BString helpFolder;
    BString defaultsFolder;
    BString catalogFolder;
    BString cacheFolder;
    BString appFolder;
    Rename* rename = nullptr;
    RenameFormats* renameFormats = nullptr;
    QString commonFolder;
    QString welcomeBookFolder;
    QStringList browseTypes;
    QStringList copySelectedList;
    QStringList copyMasterList;
    QMutex browseTypesLock;
    int importFileTypes = 0;
    OptionList* panelOptions = nullptr;
    OptionList* defaultOptions = nullptr;
    BSplashScreen* splashScreen = nullptr;
    BatchController* batchController = nullptr;
    DorrinMainWindow* mainWindow = nullptr;
    PluginManager* pluginManager = nullptr;
    CEHandler* eventHandler = nullptr;
    BSettings2 settings{Product::LibraryType};
    bool imagePlaneSwitch = true;
    bool deferEvents = true;
    bool checkImportsAtStart = false;
    bool freshRootDatabase = false;
    bool clearCatalogueCache = false;
    bool recoverImportsAtStart = false;
    BModulator* modulator = nullptr;
    bool blackSub = true;
    bool inputScale = true;
    bool applyGains = true;
    int batchFlight;
    int resourceUsage = 0;
    int maxCPU = 0;
    int maxIO = 0;
    bool resourceSettingsRead = false;
    QList<QTranslator*> translators;

    // preferences (keys below "/Preferences")
    bool makeImportPreviews = true;
    int clicktoolsize = 0;
    bool allowHover = false;
    int hovertime = 500;
    bool AllowBatchOverwrite = false;
    bool DoAllowCatalogXMPCreation = true;
    bool DoCheckForUpdatesOnStartup = true;
    BString defaultJPEGProfile;
    BString defaultTIFFProfile;
    int maxMultiviewImages = 6;
    int shadowWarn = 1;
    int highlightWarn = 254;
    bool useSystemProfile = true;
    BString monitorProfile;
    bool lockZoom = true;
    bool multiView = false;
    bool magRound = true;
    bool altRowColor = false;
    bool smallUI = false;
    bool metadataViewerUpdatesOnMouseOver = false;
    unsigned int imageBackground = 0xFF000000u; // 0xAARRGGBB
    BString exifToolIptcDataSet;
    BString dateFormat;
    bool maintainZoomWhenSwitchingImages = false;
    bool doImageViewZoomAnimation = true;
    bool doOnlyShowHighQualityPreviews = false;
    bool alwaysDisplayFilename = true;
    BString softProofingProfile;
    bool useSoftProofing = false;
    float CropOpacity = 50;
    int cropGridOn = 0;
    int cropShowSize = 0;
    int cropFrameOn = 0;
    int cropGridSize = 3;

    bool profilerMode = false;
    bool hrON = true;
    ResourceManager* resourceManager = nullptr;
    QWidget* imageCountWidget = nullptr;
};

extern Globals* globals;

// Writes a camera's noise profile set (".bzp").
struct NNProfile_tag {
    QString name;
    unsigned char* data[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    int size[5] = {0, 0, 0, 0, 0};
    bool automatic = false; // the automatic profile (named "AUTO")
};
[[nodiscard]] bool saveNoiseNinjaProfiles(BString path, NNProfile_tag& profile);

// Fills the user folder from the installation's default files (see DefaultFiles.cpp).
void createDefaultFiles();
void copyFiles(QString source, QString target, bool force);
