// Construction, folder set-up, tear-down and the small services of the library globals.

#include "Globals/Globals.h"

#include "Metadata/BModulator.h"
#include "Globals/GlobalsServices.h"
#include "Launch.h"
#include "Asset/NoiseLibrary.h"
#include "Options/OptionList.h"
#include "Tasks/ResourceManager.h"
#include "Utilities/SystemUtilities.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

// Starts out null, and copyFiles and createDefaultFiles both return without doing anything while
// it is.
Globals* globals = nullptr;

namespace {
// Works on the text alone and never looks at the disk. cleanPath folds ".." and doubled slashes,
// so "/a/b" with "../c" gives "/a/c". It also strips a trailing slash, which is why callers that
// want a folder prefix append one afterwards.
QString combinePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(a + QLatin1Char('/') + b);
}

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid. With an application name of X and a major version of 3 the text is "X Catalog 3".
const QString& catalogName()
{
    static const QString name =
        QStringLiteral("%1 Catalog %2").arg(Product::applicationName(), Product::majorVersionStr());
    return name;
}

// Shared by the constructor, which reads the catalog folder under this key, and setDBHome, which
// writes it. Both must use the same key or a chosen folder would not be found again.
const char* const kCatalogFolderKey = "/Preferences/General/CatalogFolder";

// The support files of an installation sit beside the suite's libraries:
// <prefix>/lib/lumivant/supportfiles, with the programs in <prefix>/bin.
QString resourcesFolder()
{
    // applicationDirPath needs an application object. Without one the answer is empty, just as for
    // a missing folder, and the constructor then keeps its relative path.
    if (!QCoreApplication::instance())
        return QString();
    const QString resources = QCoreApplication::applicationDirPath() + QLatin1String("/../lib/lumivant");
    if (!QFileInfo(resources).isDir())
        return QString();
    return QDir::cleanPath(resources);
}
} // namespace

// ---- settings store ----

QString BSettings2::organizationFor(Product::Type type)
{
    // The library type has a fixed organization, independent of Product::organizationName().
    // QSettings derives the storage location from this name, so changing it would make settings
    // already saved unreachable.
    return type == Product::LibraryType ? QStringLiteral("Orvalis") : Product::organizationName();
}

// organizationFor runs while the QSettings base is still being built, so it must depend on nothing
// but its argument.
BSettings2::BSettings2(Product::Type type)
    : QSettings(QSettings::UserScope, organizationFor(type), Product::settingsKeyName(type))
{
}

// ---- construction ----

Globals::Globals()
{
    batchFlight = ResourceManager::defaultBatchItems();
    defaultJPEGProfile = "srgb.icm";
    defaultTIFFProfile = "srgb.icm";
    exifToolIptcDataSet = "Small";
    dateFormat = "yyyy-MM-dd h:mm:ss a";
    modulator = new BModulator;
    modes = GlobalsServices::createModes();
    NoiseLibraryEntries::fill(&noiseLibrary, noiseEntryPoints);

    const QString defaultUserFolder =
        macUserApplicationSupportPath() + QLatin1Char('/') + Product::applicationNameWithVersion();
    const QString defaultCatalogFolder = QDir::homePath() + QLatin1String("/Pictures/") + catalogName();
    // A stored folder wins over the default worked out above. The value is provisional for
    // userHome, because setupPaths reads the same key again.
    userHome = lmv::readText(settings, userFolderKey, defaultUserFolder);
    catalogFolder = lmv::readText(settings, QLatin1String(kCatalogFolderKey), defaultCatalogFolder);

    // A relative path like this is resolved against the working directory at the time of use. It
    // remains in force when resourcesFolder finds nothing.
    QString system = QStringLiteral("../../../supportfiles");
    const QString resources = resourcesFolder();
    if (!resources.isEmpty()) {
        // With the program in /opt/x/bin, resources is /opt/x/lib/lumivant and systemHome becomes
        // /opt/x/lib/lumivant/supportfiles. The x64 folder is tried only if that path is absent,
        // and is made absolute so that a later change of working directory cannot move it.
        system = resources + QLatin1String("/supportfiles");
        if (!QFileInfo(system).exists() && QFileInfo(QStringLiteral("../../supportfiles_x64")).exists())
            system = QFileInfo(QStringLiteral("../../supportfiles_x64")).absoluteFilePath();
    }
    systemHome = system;
    helpFolder = QString(systemHome) + QLatin1String("/webhelp/");

    CurrentLanguage::initFromSettings(settings);
    if (developerMode())
        profilerMode = lmv::readFlag(settings, QStringLiteral("/Preferences/Devel/profilerMode"), false);
    lensDb = GlobalsServices::createLensDB();
}

const char* Globals::developerModeKey()
{
    return "/Devel/accessCode";
}

// Reads the store on every call, so a changed entry counts from the next call on. The constructor
// consults it just once, for profilerMode, which does not follow later changes.
bool Globals::developerMode() const
{
    return lmv::readWhole(settings, QLatin1String(developerModeKey()), 0, 0,
                          std::numeric_limits<int>::max()) == kDeveloperAccessCode;
}

// Pointers are set to null as their objects go, so that code called during the later steps finds
// null rather than a dead object. The plugin manager is taken down in two stages: its clean-up
// runs while the modes and the lens database still exist, and the object itself is destroyed near
// the end.
Globals::~Globals()
{
    qDebug("delete globals");
    delete modulator;
    modulator = nullptr;
    // The resources outlive the globals: the task threads keep running on them.
    resourceManager = nullptr;
    GlobalsServices::destroyBatchController(batchController);
    batchController = nullptr;
    // Already null if earlyCleanup has run, which keeps the handler from being destroyed twice.
    // Once it is null, cameraProgress drops its events.
    if (eventHandler)
        GlobalsServices::destroyEventHandler(eventHandler);
    eventHandler = nullptr;
    qDebug("delete mid globals");
    if (pluginManager)
        GlobalsServices::cleanupPluginManager(pluginManager);
    GlobalsServices::destroyRenameFormats(renameFormats);
    renameFormats = nullptr;
    GlobalsServices::destroyRename(rename);
    rename = nullptr;
    delete defaultOptions;
    defaultOptions = nullptr;
    delete panelOptions;
    panelOptions = nullptr;
    GlobalsServices::destroyLensDB(lensDb);
    lensDb = nullptr;
    GlobalsServices::destroyModes(modes);
    modes = nullptr;
    qDebug("delete done globals");
    // The members in reverse order of declaration: the managers created on demand go with
    // the object; a translator leaves the application when it is deleted.
    GlobalsServices::destroyProgramArguments(programArguments);
    GlobalsServices::destroySoftProofingDataController(softProofingDataController);
    GlobalsServices::destroyIptcDataManager(iptcDataManager);
    GlobalsServices::destroyCopySetDataController(copySetDataController);
    GlobalsServices::destroyKeywordManager(keywordManager);
    qDeleteAll(translators);
    translators.clear();
    GlobalsServices::destroyPluginManager(pluginManager);
    pluginManager = nullptr;
    // Forgets the pointers only; the windows themselves are not deleted here.
    windows.clear();
    // Lists that no early clean-up took away.
    deleteQueueLists();
}

// ---- start-up ----

void Globals::setupPaths(bool loadAppCameraModules)
{
    // The marker file identifies a development tree and switches systemHome to a path relative to
    // the working directory. This has to come before setupWelcomeBookPath, which builds on
    // systemHome.
    const QString marker = QString(appFolder) + QLatin1String("/../../../dorrindev");
    if (QFileInfo(marker).isFile()) {
        systemHome = "../../../supportfiles";
        qDebug("Using Debug userHome set to %s", userHome.local8Bit());
        qDebug("Using Debug systemHme set to %s", systemHome.local8Bit());
    }
    // Must precede the cache, defaults and profile folders below, which are all derived from it.
    userHome = readUserHome(settings);
    cacheFolder = QString(userHome) + QLatin1String("/cache");
    defaultsFolder = QString(userHome) + QLatin1String("/defaults/");
    if (profilerMode) {
        QDir home(userHome);
        if (!home.exists(QStringLiteral("Generated Profiles")))
            // A folder that cannot be made fails the write into it, which says so.
            (void)home.mkdir(QStringLiteral("Generated Profiles"));
    }
    setupCommonFolder();
    setupWelcomeBookPath();
    qDebug("Loading plugins");
    if (pluginManager)
        GlobalsServices::destroyPluginManager(pluginManager);
    // The manager registers the camera readers as it is made, and releases them in its clean-up.
    pluginManager = GlobalsServices::createPluginManager();
    GlobalsServices::initPluginManager(pluginManager, loadAppCameraModules);
    initProgramArguments();
}

// The fallback differs from the constructor's: when no folder is stored this gives the literal
// "nopath" rather than the application support folder, and setupPaths puts the result in userHome.
QString Globals::readUserHome(const QSettings& store) const
{
    return lmv::readText(store, userFolderKey, QStringLiteral("nopath"));
}

void Globals::setupCommonFolder()
{
    // combinePath drops any trailing slash, so one is added back to let file names be appended
    // directly. mkpath also makes missing parents and succeeds if the folder is already there.
    commonFolder = combinePath(combinePath(macSystemApplicationSupportPath(), Product::organizationName()),
                               Product::applicationNameWithVersion())
                   + QLatin1Char('/');
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(commonFolder);
}

void Globals::setupWelcomeBookPath()
{
    // The book folder is a sibling of the support files: /opt/x/lib/lumivant/supportfiles leads to
    // /opt/x/lib/lumivant/WelcomeBook/.
    welcomeBookFolder = combinePath(systemHome, QStringLiteral("../WelcomeBook")) + QLatin1Char('/');
}

void Globals::initProgramArguments()
{
    // Releases the result of an earlier call first, so setupPaths can be run again without leaving
    // the old object behind.
    GlobalsServices::destroyProgramArguments(programArguments);
    const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    programArguments = GlobalsServices::createProgramArguments(arguments);
}

void Globals::veryLateInit()
{
    GlobalsServices::loadAllModes(modes);
}

void Globals::veryLateInitCleanup()
{
    GlobalsServices::clearModeLists(modes);
}

void Globals::initKeywordManager()
{
    keywordManager = GlobalsServices::createKeywordManager();
}

void Globals::initCopySetDataController()
{
    copySetDataController = GlobalsServices::createCopySetDataController();
}

void Globals::initIptcDataManager()
{
    iptcDataManager = GlobalsServices::createIptcDataManager();
}

void Globals::initSoftProofingDataController()
{
    softProofingDataController = GlobalsServices::createSoftProofingDataController();
}

// Deletes the list containers, not the queues they point to. Each pointer is cleared under the
// write lock, so a second call is harmless, and addBatchQueue or addPrintQueue simply starts a new
// list if one is needed afterwards.
void Globals::deleteQueueLists()
{
    QWriteLocker hold(&queueListLock);
    delete batchQueues;
    batchQueues = nullptr;
    delete printQueues;
    printQueues = nullptr;
    delete folderQueues;
    folderQueues = nullptr;
    delete batchQueueWidgets;
    batchQueueWidgets = nullptr;
    delete printQueueWidgets;
    printQueueWidgets = nullptr;
    delete directoryViews;
    directoryViews = nullptr;
}

void Globals::earlyCleanup()
{
    // The folder queue list stays until the globals go.
    QList<FolderQueue*>* keep = folderQueues;
    // Hiding the list behind null makes deleteQueueLists pass over it, since deleting null does
    // nothing. The pointer is put back straight after.
    folderQueues = nullptr;
    deleteQueueLists();
    folderQueues = keep;
    GlobalsServices::destroyEventHandler(eventHandler);
    eventHandler = nullptr;
}

void Globals::restartDorrin()
{
    // The cast gives null both when there is no application object and when the application has no
    // widgets, so windows are closed only where there can be some.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
    FileServices::startDetached(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("-restart")});
}

// ---- folders and settings ----

void Globals::setDBHome(BString folder)
{
    // Changes the stored setting only. The catalogFolder member keeps its value, and the new
    // folder is picked up when the constructor next reads the key.
    settings.setValue(QLatin1String(kCatalogFolderKey), QString(folder));
}

// The folder name must match the one setupPaths creates in profiler mode. This method only joins
// the text and does not make the folder.
QString Globals::generatedProfilesFolder() const
{
    return QString(userHome) + QLatin1Char('/') + QLatin1String("Generated Profiles");
}

QString Globals::userProfilesFolder() const
{
    return QString(userHome) + QLatin1Char('/') + QLatin1String("User Profiles");
}

BString Globals::getDBTmpDataHome() const
{
    return BString("__CATALOG_ROOT__/assets");
}

ICCManager* Globals::getICCManager()
{
    return GlobalsServices::iccManager();
}

void Globals::setBrowserFileTypes(QStringList& types)
{
    QMutexLocker hold(&browseTypesLock);
    // Adds to the types already registered instead of replacing them, so repeated calls accumulate
    // and duplicates are kept.
    browseTypes += types;
}

QString Globals::majorVersionStr() { return QString::number(3); }
QString Globals::minorVersionStr() { return QString::number(3); }
QString Globals::buildVersionStr() { return QString::number(0); }
QString Globals::fixVersionStr() { return QString::number(249); }

// ---- windows and dialogs ----

void Globals::addWindow(UberWindow* window)
{
    windows.append(window);
}

// Takes out the first match only, so a window added twice needs two removals. False means it was
// not listed; the window is not deleted in either case.
bool Globals::removeWindow(UberWindow* window)
{
    return windows.removeOne(window);
}

bool Globals::windowExists(UberWindow* window) const
{
    return windows.contains(window);
}

UberWindow* Globals::findWindow(BString) { return nullptr; }
UberWindow* Globals::shownDoc(BString) { return nullptr; }
bool Globals::browserExists(Browser*) { return false; }

void* Globals::getTopWindowHash()
{
    lock.lockForRead();
    lock.unlock();
    return nullptr;
}

QWidget* Globals::getTopWindow()
{
    return mainWindow ? GlobalsServices::topWindowOf(mainWindow) : nullptr;
}

// Null while there is no main window, which Qt accepts as a dialog without a parent; displayError
// relies on this.
QWidget* Globals::dialogParent()
{
    return mainWindow ? GlobalsServices::mainWindowWidget(mainWindow) : nullptr;
}

QString Globals::dialogTitle() const
{
    return QCoreApplication::applicationName();
}

// Blocks until the user dismisses the box, while a nested event loop keeps delivering events. Like
// other widget code it must run on the GUI thread.
void Globals::displayError(const QString& text)
{
    QMessageBox::critical(dialogParent(), QCoreApplication::applicationName(), text, QMessageBox::Ok,
                          QMessageBox::NoButton);
}

QIcon Globals::getIconByName(const QString& name) const
{
    // The name must include its extension, as nothing is added to it. An empty name leaves the
    // path of the images folder itself, which isFile rejects.
    const QString path = QString(systemHome) + QLatin1String("/images/") + name;
    // A missing file gives the empty icon, which draws nothing.
    return QFileInfo(path).isFile() ? QIcon(path) : QIcon();
}

// Styles the box and returns a matching list view that is a child of the box but not yet installed
// as its popup view; that step is left to the caller. The box must not be null.
QListView* Globals::getComboListView(QComboBox* box)
{
    // Lifts the limit on visible rows to the box's capacity, which goes with the vertical scroll
    // bar being switched off on the view below.
    box->setMaxVisibleItems(box->maxCount());
    // The box does not own a style it is given: parent it to the box so it goes with it.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        style->setParent(box);
        box->setStyle(style);
    }
    box->setStyleSheet(QStringLiteral(
        "QComboBox { border: 1px solid gray; border-radius: 3px; padding: 1px 10px 1px 3px;"
        " color: rgba(146, 146, 146, 255); font-family: \"Segoe UI\", \"Lucida Grande\"; }"
        "QComboBox:!editable, QComboBox::drop-down:editable {"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(92,92,92,255), stop:1 rgba(61,61,61,255));"
        " border-color: rgba(41,41,41,255); }"
        "QComboBox:!editable:on, QComboBox::drop-down:editable:on {"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(92,92,92,255), stop:1 rgba(117,117,117,255));"
        " border-color: rgba(41,41,41,255); }"
        "QComboBox:!editable:hover {"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(117,117,117,255), stop:1 rgba(92,92,92,255));"
        " border-color: rgba(41,41,41,255); }"
        "QComboBox:editable {"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(117,117,117,255), stop:1 rgba(92,92,92,255));"
        " border-color: rgba(41,41,41,255); }"
        "QComboBox:on { padding-top: 3px; padding-left: 4px; }"
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 15px;"
        " border-top-right-radius: 3px; border-bottom-right-radius: 3px; }"
        "QComboBox::down-arrow { image: url(:/images/label-dropdown.svg); }"
        "QComboBox::down-arrow:on { top: 1px; left: 1px; }"));
    QListView* view = new QListView(box);
    view->setStyleSheet(QStringLiteral(
        "QComboBox QListView { color: rgba(204,204,204,255); background-color: #3D3D3D;"
        " selection-color: rgba(255,255,255,255); selection-background-color: rgba(138,138,138,255);"
        " padding: 2px 4px; }"
        "QListView, QListView#listView { background-color: #383838; color: #CCCCCC; border: 0px solid #848484; }"
        "QListView::item:selected { color: #FFFFFF; background-color: #808080; }"));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

// ---- queues and cameras ----

void Globals::addBatchQueue(BatchQueue* queue)
{
    QList<BatchQueue*> drop;
    {
        QWriteLocker hold(&queueListLock);
        if (!batchQueues)
            batchQueues = new QList<BatchQueue*>;
        // Candidates are gathered first and removed in a second loop, because removing from the
        // list while walking it would invalidate the iteration.
        for (BatchQueue* q : qAsConst(*batchQueues)) {
            if (GlobalsServices::batchQueueCollectable(q))
                drop << q;
        }
        for (BatchQueue* q : qAsConst(drop))
            batchQueues->removeOne(q);
        // Appended after the sweep, so the new queue cannot be collected by the very call that
        // adds it.
        if (queue)
            batchQueues->append(queue);
    }
    // Off the list and out of every scan: a queue's destructor may call out, so not under the lock.
    for (BatchQueue* q : qAsConst(drop))
        GlobalsServices::destroyBatchQueue(q);
}

// Unlists the queue without destroying it, removing every occurrence. False means there was no
// list or the queue was not on it.
bool Globals::removeBatchQueue(BatchQueue* queue)
{
    QWriteLocker hold(&queueListLock);
    return batchQueues && batchQueues->removeAll(queue) > 0;
}

void Globals::deleteBatchQueue(BatchQueue* queue)
{
    if (!queue)
        return;
    // Unlisting comes first. The write lock it takes waits for running QueueScans to end, so no
    // scan is still walking the queue when it is destroyed, and the destructor then runs with the
    // lock released.
    removeBatchQueue(queue);
    GlobalsServices::destroyBatchQueue(queue);
}

// Returns a copy of the pointers, and the lock is released on return. The queues may therefore be
// destroyed while the caller still holds the list; a QueueScan keeps the lock for as long as the
// pointers are in use.
QList<BatchQueue*> Globals::batchQueueList()
{
    QReadLocker hold(&queueListLock);
    return batchQueues ? *batchQueues : QList<BatchQueue*>();
}

void Globals::addPrintQueue(PrintQueue* queue)
{
    QWriteLocker hold(&queueListLock);
    if (!printQueues)
        printQueues = new QList<PrintQueue*>;
    if (queue)
        printQueues->append(queue);
}

bool Globals::removePrintQueue(PrintQueue* queue)
{
    QWriteLocker hold(&queueListLock);
    return printQueues && printQueues->removeAll(queue) > 0;
}

QList<PrintQueue*> Globals::printQueueList()
{
    QReadLocker hold(&queueListLock);
    return printQueues ? *printQueues : QList<PrintQueue*>();
}

// Holds the read lock for the whole life of the object. A thread must not add, remove or delete
// queues while its own scan is alive, since the write lock would wait for that scan forever. A
// null argument gives a scan with no lock and empty lists.
Globals::QueueScan::QueueScan(Globals* g) : m_globals(g)
{
    if (m_globals)
        m_globals->queueListLock.lockForRead();
}

Globals::QueueScan::~QueueScan()
{
    if (m_globals)
        m_globals->queueListLock.unlock();
}

// Reads the list directly because the constructor already holds the lock; going through
// batchQueueList would lock a second time.
QList<BatchQueue*> Globals::QueueScan::batchQueues() const
{
    return m_globals && m_globals->batchQueues ? *m_globals->batchQueues : QList<BatchQueue*>();
}

QList<PrintQueue*> Globals::QueueScan::printQueues() const
{
    return m_globals && m_globals->printQueues ? *m_globals->printQueues : QList<PrintQueue*>();
}

int Globals::addCamera()
{
    const int before = cameraCount--;
    cameraProgress(-1);
    return before;
}

int Globals::dropCamera()
{
    const int after = ++cameraCount;
    cameraProgress(-1);
    return after;
}

// addCamera and dropCamera pass -1 after changing the count, so the count is already updated when
// the event is delivered.
void Globals::cameraProgress(int value)
{
    // Events for a missing handler are dropped, as Qt drops events for a null receiver.
    QObject* receiver = eventHandler ? GlobalsServices::eventHandlerObject(eventHandler) : nullptr;
    // postEvent takes ownership of the event, which must therefore be allocated on the heap, and
    // may be called from any thread. Delivery happens later, in the receiver's own event loop.
    if (receiver)
        QCoreApplication::postEvent(receiver, new CameraEvent(value));
}
