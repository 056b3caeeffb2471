/*
 * Runs the main window: it builds the form, fits it to the options, loads looks and presets, and
 * then moves photographs and their settings between file manager, loader and panels. A page change
 * reaches showPage, which starts the loads; pageSettled marks the images displayed, and only then
 * does setCurrentImage bind one to the panels. An edit goes through on_settingsChanged, which
 * hands the image a changed copy of its settings, and the image's state signal refreshes the
 * controls through onStateChanged. These steps share m_currentImage and m_pageLoading.
 */
#include "MainWindow.h"

#include "ATApp.h"
#include "ATConfig.h"

#include "CategoryBroadcaster.h"
#include "Continuation.h"
#include "Environment.h"
#include "ExternalEditorWatcher.h"
#include "FloatingWidget.h"
#include "FloatingWidgetForm.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "ImageModel.h"
#include "Launch.h"
#include "Look.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PageItemWidget.h"
#include "ParameterHelpers.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PresetUsage.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "MissingDataFile.h"
#include "RawEditorWindow.h"
#include "SFBFacesModel.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QUndoGroup>

#include <algorithm>

namespace {
// Page loads count down from above this base and preloads count down from the lower one, so a
// photograph of the page has the higher number: with nothing pending, a page of six gets 1006 to
// 1001, while preloads get 500 and below.
const int kLoadPriority = 1000;       // base of the page on screen
const int kLoadCachePriority = 500;   // base of preloads
const QStringList kBuiltInPresetFiles = {
    QStringLiteral(":/presets/corevia.preset"),  QStringLiteral(":/presets/lifestyle.preset"),
    QStringLiteral(":/presets/portraiture.preset"), QStringLiteral(":/presets/outdoors.preset"),
    QStringLiteral(":/presets/exposure.preset"), QStringLiteral(":/presets/legacy.preset")};

// Runs `done` on the GUI thread once `future` has finished, cancelled or not.
// The look records read at construction: the panels keep pointers to them for the window's life.
// A child created after the form, so it goes after the widgets that use the looks.
class LookRecords : public QObject {
public:
    using QObject::QObject;
    // The looks are reached through their groups, so they are deleted while the groups still
    // exist. No panel may delete a look or a group it was handed, because this object frees what
    // load() has collected.
    ~LookRecords() override
    {
        for (LookGroup* g : groups)
            qDeleteAll(g->looks());
        qDeleteAll(groups);
        qDeleteAll(files);
    }
    // Adds one folder's files and groups to the lists the destructor frees, but returns only the
    // groups of this call. The loader is a local object and its records outlive it, so ownership
    // passes to this class here.
    QList<LookGroup*> load(const QString& root, const QString& prefix)
    {
        LookDirectoryLoader loader(root);
        loader.load(prefix);
        files += loader.files();
        groups += loader.groups();
        return loader.groups();
    }
    QList<LookFile*> files;
    QList<LookGroup*> groups;
};

void whenSettled(QObject* context, const QFuture<void>& future, std::function<void()> done)
{
    // The context is the watcher's parent and also the receiver of its signals. If the window goes
    // first, the watcher and the waiting callback go with it, so a callback that captured the
    // window never runs on a destroyed one.
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context, [watcher, done]() {
        watcher->deleteLater();
        done();
    });
    QObject::connect(watcher, &QFutureWatcher<void>::canceled, context, [watcher, done]() {
        watcher->deleteLater();
        done();
    });
    // Set after the connections: the future may have finished already, as cont::finished() has,
    // and its signals must not pass before anything listens.
    watcher->setFuture(future);
}

}  // namespace

// The order of the calls matters. The options come first, because m_bIsPhotoshopPlugin decides how
// the default preset, the usage name and the first image are chosen. The wiring comes before
// restoreUiState and selectInitialView, which work by setting and clicking the wired buttons. The
// default preset is chosen before an image is opened, since openHostImage reads it from the file
// manager.
MainWindow::MainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options, QWidget* parent)
    : QMainWindow(parent),
      m_fileManager(new OpenFileManager(this, 1)),
      m_options(options ? options : new MainWindowOptions),
      m_ui(new Ui_MainWindow),
      m_presetManager(new PresetManager),
      m_floatingStrenghtWidget(new FloatingWidget(this)),
      m_undoGroup(new QUndoGroup(this)),
      m_globalOpsManager(new GlobalOperationsManager),
      m_imageLoader(new ImageLoader(true, this)),
      m_presetSynchronizer(new PresetFileSystemSynchronizer(this)),
      m_hostPlatform(platform),
      m_hostParams(params)
{
    m_floatingStrenghtWidget->hide();
    m_ui->setupUi(this);
    m_ui->filmStripWidget->setFileManager(m_fileManager);
    connect(m_ui->openFileBrowser, &OpenFileBrowserWidget::filenameComboBoxChanged, m_ui->filmStripWidget,
            &FilmStripWidget::centerScrollList);
    m_ui->presetWidget->refreshExpandedState();
    m_ui->looksViewWidget->refreshExpandedState();
    m_imageLoader->setMaxPendingUndloads(0);

    // Applying and cancelling a preset is registered with the same manager that the crop and
    // graduated filter tools use. The manager gets a plain pointer, so the destructor has to take
    // the operation out again before m_applyPresetOp is destroyed.
    m_applyPresetOp.reset(new GlobalOperationsManager::GlobalOperation{
        [this]() { mainApplyClicked(); }, [this]() { mainCancelClicked(); }, []() {}, []() {}});
    m_globalOpsManager->addOperation(m_applyPresetOp.get());
    m_ui->cropWidget->setGlobalOpsManager(m_globalOpsManager);
    m_ui->graduatedFilterWidget->setGlobalOpsManager(m_globalOpsManager);
    updateQuickCorrectButtonVisibility();
    m_jobConfiguration.bCalcAverageBG = false;

    // The undo group holds the stacks of all open images.
    connect(m_fileManager, &OpenFileManager::openImagesChanged, this, [this](QList<SharedLmvImage> images) {
        // stacks() returns its list by value, so stacks can be removed while it is walked.
        // Building the group anew drops the stacks of closed images and takes in those of new ones
        // without comparing two lists.
        for (QUndoStack* stack : m_undoGroup->stacks())
            m_undoGroup->removeStack(stack);
        for (const SharedLmvImage& image : images)
            m_undoGroup->addStack(image->undoStack());
    });
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus);

    QAction* undo = m_undoGroup->createUndoAction(this, tr("Undo"));
    undo->setShortcuts(QKeySequence::Undo);
    undo->setIcon(m_ui->undoButton->icon());
    QAction* redo = m_undoGroup->createRedoAction(this, tr("Redo"));
    // Ctrl+Shift+Z, which the menu shows, and Ctrl+Y, which desktop programs take too (the
    // platform's own list depends on the desktop: some have only the one, some only the other).
    redo->setShortcuts({QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z), QKeySequence(Qt::CTRL + Qt::Key_Y)});
    redo->setIcon(m_ui->redoButton->icon());
    // Undo and redo belong at the top of the menu. insertActions needs an existing entry to stand
    // before, which an empty menu cannot give, so that case adds them in order instead.
    if (m_ui->menuEdit->actions().isEmpty()) {
        m_ui->menuEdit->addAction(undo);
        m_ui->menuEdit->addAction(redo);
        m_ui->menuEdit->addSeparator();
    } else {
        QAction* first = m_ui->menuEdit->actions().first();
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        m_ui->menuEdit->insertActions(first, {undo, redo, separator});
    }
    m_ui->undoButton->setDefaultAction(undo);
    m_ui->redoButton->setDefaultAction(redo);
    m_ui->undoButton->setEnabled(undo->isEnabled());
    m_ui->redoButton->setEnabled(redo->isEnabled());
    connect(undo, &QAction::changed, m_ui->undoButton, [this, undo]() { m_ui->undoButton->setEnabled(undo->isEnabled()); });
    connect(redo, &QAction::changed, m_ui->redoButton, [this, redo]() { m_ui->redoButton->setEnabled(redo->isEnabled()); });
    // The outside editor, offered when the user has named one.
    m_editOriginalAction = new QAction(tr("Edit Original in Photoshop"), this);
    m_editOriginalAction->setObjectName(QStringLiteral("actionEditOriginal"));
    m_editOriginalAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
    m_editOriginalAction->setVisible(!Environment::getPhotoshopPath().isEmpty());
    connect(m_editOriginalAction, &QAction::triggered, this, &MainWindow::editOriginalExternally);
    m_ui->menuEdit->addAction(m_editOriginalAction);

    // This handler only ever switches the button on, and only when both flags are set. One flag
    // alone leaves the button as it is.
    connect(m_ui->histogram, &HistogramWidget::changed, [this](bool white, bool black) {
        if (white && black)
            m_ui->clippingWarningButton->setChecked(true);
    });
    connect(m_ui->histogram, &HistogramWidget::changed, this, &MainWindow::on_histogramClippingChanged);

    removeExtendedViewControls();
    m_ui->closeAndSaveButton->hide();
    connect(m_fileManager, &OpenFileManager::currentFileWillChange, m_ui->cropWidget, &CropWidget::imageWillChange);

    m_ui->progressLabel->clear();
    setWindowFlags(Qt::Window);
    setWindowIcon(QIcon(QStringLiteral(":/images/lmv-icon.png")));
    setWindowTitle(Environment::windowTitle());
    // Read once, from the primary screen. wireViews divides the zoom slider's value by it, so the
    // number has to be there before the slider is used.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_devicePixelRatio = screen->devicePixelRatio();
    if (!m_options->hasMenu) {
        menuBar()->setNativeMenuBar(false);
        menuBar()->clear();
        menuBar()->hide();
    }
    setupHomeScreen();
    setHomeScreenVisibility(m_fileManager->images().isEmpty(), m_options->hasMenu, false);
    m_ui->homeScreen->installEventFilter(this);
    // In a scroll area mouse and drop events arrive at the viewport and keys at the widget itself,
    // so the filter is installed on both.
    m_ui->homeScreen->viewport()->installEventFilter(this);
    // The signal reports changes only; the call a few lines above sets the first state with the
    // same rule, an empty list showing the home screen.
    connect(m_fileManager, &OpenFileManager::openImagesChanged, this, [this](QList<SharedLmvImage> images) {
        setHomeScreenVisibility(images.isEmpty(), m_options->hasMenu, false);
    });

    // Without the partner help button both features are forced on, whatever the caller passed.
    // This has to stand before the places that read them: the export entry directly below and the
    // face detection controls near the end of the constructor.
    if (!m_options->hasPartnerHelpButton) {
        m_options->hasExportToAPI = true;
        m_options->hasFaceDetectionControls = true;
    }
    m_ui->actionExport_To_API->setVisible(m_options->hasExportToAPI);
    if (!m_options->showSaveButtons) {
        m_ui->applyButton->hide();
        for (QAction* a : {m_ui->actionSave, m_ui->actionSaveAs, m_ui->actionSaveAndClose})
            a->setVisible(false);
    }
    if (!m_options->showSaveAllButton) {
        m_ui->saveAllButton->hide();
        m_ui->actionSaveAll->setVisible(false);
    }
    const std::pair<QWidget*, bool> hidden[] = {
        {m_ui->eyesWidget, m_options->hideToolEyes},
        {m_ui->faceWidget, m_options->hideToolFaces},
        {m_ui->faceSelectionWidget, m_options->hideToolFaceSelection},
        {m_ui->makeupWidget, m_options->hideToolMakeup},
        {m_ui->skinWidget, m_options->hideToolSkin},
        {m_ui->RawAdjustmentsWidget, m_options->hideToolRaw},
        {m_ui->jobPostprocessingWidget, m_options->hideToolJobPostprocess},
        {m_ui->cropWidget, !m_options->showCropTool}};
    // A hidden tool also leaves the layout of its column, so a later show() alone would not put it
    // back in its place. The crop entry is negated because its option says show where the others
    // say hide.
    for (const auto& [panel, hide] : hidden) {
        if (!hide)
            continue;
        panel->hide();
        m_ui->verticalLayout_5->removeWidget(panel);
    }
    m_ui->savePresetMainButton->setVisible(m_options->showSavePesetMasterButton);
    if (!m_options->hasPresetImportExport)
        m_ui->presetWidget->hidePresetActionsMenu();
    if (!m_options->hasCorrectionPanel) {
        m_ui->rightToolBarToggle->hide();
        on_rightToolBarToggled(false);
    }
    if (m_options->hasPartnerHelpButton) {
        m_ui->actionUserManual->setVisible(false);
        m_ui->actionGetSupport->setVisible(false);
    } else {
        m_ui->actionHelpPartner->setVisible(false);
    }
    m_ui->doClipartDetectionButton->hide();
    m_ui->nUpViewButton->setVisible(m_options->supportsMultipleMotifsOnScreen);

    // Queued, so that preloading starts from the event loop and not from inside the emit in
    // pageSettled. The list travels as a copy, and its shared pointers keep the images alive until
    // it is delivered.
    if (m_options->preloadImages)
        connect(this, &MainWindow::pageLoaded, this,
                [this](QList<SharedLmvImage> images) { updatePreloadCache(images, false); }, Qt::QueuedConnection);
    // Queued as well: the file manager can finish its change before showPage asks it for the page
    // size and the current image.
    connect(m_fileManager, &OpenFileManager::currentPageChanged, this, &MainWindow::showPage, Qt::QueuedConnection);
    connect(m_fileManager, &OpenFileManager::requestPreloadImages, this,
            [this](QList<SharedLmvImage> images) { updatePreloadCache(images, true); }, Qt::QueuedConnection);
    // Without file controls a host supplies the one photograph. The flag is set here because
    // startUsageTracking and chooseDefaultPreset test it later. wireFileControls is not called in
    // this mode, so the browser and sync signals stay unconnected.
    if (!m_options->hasFileControls) {
        m_bIsPhotoshopPlugin = true;
        Environment::setIsPhotoshopPlugin(true);
        for (QWidget* w : std::initializer_list<QWidget*>{m_ui->openFileBrowser, m_ui->syncButton, m_ui->syncAllButton,
                                                          m_ui->filmStripWidget})
            w->hide();
        m_ui->actionSync->setVisible(false);
        m_ui->actionSyncAll->setVisible(false);
    } else {
        wireFileControls();
        m_ui->cancelButton->setText(tr("Close"));
        m_ui->applyButton->setText(m_options->fileList.size() > 1 ? tr("Save All") : tr("Save"));
    }

    loadLooks();
    wireViews();
    wireChrome();
    wireEdits();
    setUpShortCuts();
    connect(m_ui->leftToolBarToggle, &QToolButton::clicked, this, &MainWindow::on_leftToolBarToggled);
    connect(m_ui->rightToolBarToggle, &QToolButton::clicked, this, &MainWindow::on_rightToolBarToggled);

    loadPresets();
    restoreUiState();
    startUsageTracking();
    selectInitialView();
    m_ui->presetWidget->loadFavorites();
    m_ui->looksViewWidget->loadFavorites();
    chooseDefaultPreset();

    if (m_bCanShow) {
        if (m_bIsPhotoshopPlugin)
            openHostImage();
        else
            openFirstContent();
    }

    m_ui->aboutButton->setText(tr("About v:") + QCoreApplication::applicationVersion());
    if (!m_options->hasPartnerHelpButton)
        startCompanionCheck();
    if (!m_options->hasFaceDetectionControls) {
        m_ui->faceSelectionWidget->hideFD();
        m_ui->actionShow_Face_Detection->setVisible(false);
    }
    installSpaceBarFilter();
    connect(m_ui->savePresetMainButton, &QPushButton::clicked, m_ui->presetWidget, &PresetWidget::exportPreset);
    if (!m_options->isBundledWithHWL)
        m_ui->hwlButtonMainwindow->hide();
}

// supported stays empty on each path that opens nothing, so the entries below start disabled
// there. Once files come and go, the syncState handler of wireFileControls keeps the same entries
// up to date.
void MainWindow::openFirstContent()
{
    QStringList supported;
    if (m_options->hasJobs) {
        // A file list is opened by the shell once its event loop runs.
        if (m_options->fileList.isEmpty() && !m_options->jobConfiguration.presetName.isEmpty()) {
            configureJob(m_options->jobConfiguration);
            supported = m_fileManager->files();
        }
    } else if (!m_options->fileList.isEmpty()) {
        supported = openStartFiles();
    }
    m_ui->actionSync->setEnabled(!supported.isEmpty());
    m_ui->actionSyncAll->setEnabled(!supported.isEmpty());
    m_ui->syncButton->setEnabled(!supported.isEmpty());
    m_ui->syncAllButton->setEnabled(!supported.isEmpty());
    updateMenuItemsEnabled(!supported.isEmpty());
}

// Every folder given stands for its files (not its subfolders, not hidden entries), by name, in
// its place among the files given.
static QStringList expandedFolders(const QStringList& fileList)
{
    QStringList files;
    for (const QString& name : fileList) {
        if (!QFileInfo(name).isDir()) {
            files << name;
            continue;
        }
        // A folder can add any number of names, also none. One file, a folder with two files and
        // another file give four entries with the folder's two in the middle; a single empty
        // folder gives an empty result.
        for (const QFileInfo& entry : QDir(name).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
            files << entry.absoluteFilePath();
    }
    return files;
}

// Compares with the expanded list and not with the names given, because a folder counts as its
// files: a folder of five with three supported gives 3 < 5, so a message appears and the three
// open. An empty folder gives 0 and 0, which the size test alone would let pass; the isEmpty test
// catches it.
QStringList MainWindow::openStartFiles()
{
    // Folders named at start open as folders dropped later do.
    const QStringList given = expandedFolders(m_options->fileList);
    const QStringList supported = OpenFileManager::supportedFileList(given);
    if (supported.size() < given.size() || supported.isEmpty()) {
        if (supported.isEmpty()) {
            unsupportedFilesDialog(tr("Files are in unsupported format, the application will close"));
            qDebug() << "Files are in unsupported format";
            m_bCanShow = false;
            // exit() returns to its caller, so the method goes on. The empty list then skips
            // setFiles, and m_bCanShow keeps the failure on record.
            QCoreApplication::exit(2);
        } else {
            unsupportedFilesDialog(tr("One or more files are in unsupported format"));
        }
    }
    if (!supported.isEmpty()) {
        appNumEventTriggered("import", "image_opened", supported.size());
        m_fileManager->setFiles(supported);
    }
    return supported;
}

void MainWindow::startCompanionCheck()
{
    // The tests run from left to right, so the question whether a day (1440 minutes) has passed is
    // asked only when the companion is in use at all.
    if (!Environment::useHWL() || !Environment::doOnceaNumerOfMinutes(QStringLiteral("checkupdate"), 1440) ||
        !m_options->isBundledWithHWL)
        return;
    // Detached: the check runs on its own and nothing here waits for it or keeps an object for it.
    // An argument list: the product id never passes through a shell.
    FileServices::startDetached(Environment::getHWLPath(), {QStringLiteral("-c"), QStringLiteral("checkupdate"),
                                                          QStringLiteral("-p"), Environment::getLMVProductID()});
}

// Yields a preset only from a file whose first element is a profile. A file that cannot be opened,
// another first element and an XML error all give null, which chooseDefaultPreset treats alike: it
// stays with the first preset of the catalogue.
QSharedPointer<Preset> MainWindow::readLastUsedPreset()
{
    QFile file(Environment::getLastPresetFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QSharedPointer<Preset>();
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() != QLatin1String("profile"))
            return QSharedPointer<Preset>();  // a group file or anything else: no last-used preset
        QSharedPointer<Preset> preset = Preset::fromXml(reader, false, 1.0f);
        // Tested after fromXml has read on, because a file that was cut short shows its error only
        // then. A half-filled preset is dropped instead of becoming the default.
        return reader.hasError() ? QSharedPointer<Preset>() : preset;
    }
    return QSharedPointer<Preset>();
}

// Makes an image without a file path that draws on the host's platform. There is no file to load,
// so its sizes, load status and available originals are set by hand, and it enters the file
// manager with its originals already marked as loaded.
void MainWindow::openHostImage()
{
    if (!m_hostPlatform)
        return;
    // With deleteLater as the deleter, dropping the last reference inside one of the image's own
    // signals does not destroy it while that signal is still running.
    SharedLmvImage image(new LmvImage(QString(), nullptr), &QObject::deleteLater);
    image->setPresetManager(m_presetManager);
    const LMVParams* first = m_hostParams ? m_hostParams->params(0) : nullptr;
    // The host's settings count only if there is a first block and its lvOpacity is not -1;
    // otherwise the default preset is used, if there is one. Settings equal to a stored preset
    // bring back that preset itself, and others are set as a copy, so the host's own object is not
    // handed on.
    if (first && first->lvOpacity != -1) {
        if (QSharedPointer<Preset> stored = m_presetManager->findMatchingToParams(m_hostParams)) {
            image->setPreset(stored, QString(), NONE);
        } else {
            QLMVParams copy(m_hostParams);
            image->setCorrectionParamsGF(copy, QString(), NONE);
        }
    } else if (m_fileManager->defaultPreset()) {
        image->setPreset(m_fileManager->defaultPreset(), QString(), NONE);
    }
    image->setPlatform(m_hostPlatform);
    image->setDetector(QLMVPlatform::defaultDetector(), false);
    image->setImageSizes(m_hostPlatform->fullResImageSize(), m_hostPlatform->lowResImageSize());
    image->setLoadStatus(LmvImage::ORIGINAL_LOADED);
    const LmvImage::ImageTypes originals(LmvImage::ORIGINAL_LOW_RES | LmvImage::ORIGINAL_FULL_RES);
    image->setAvailableImages(originals);
    image->setImages(originals);
    // Remembered before addImages, because the page handling that follows compares with
    // m_hostImage to leave this image out of unloading.
    m_hostImage = image;
    m_fileManager->addImages({image}, true);
}

// The order matters. Favourites are saved and the current image is unbound while the form can
// still be reached. The event store is stopped before its events are written out, and the preset
// manager goes last of the objects deleted here.
MainWindow::~MainWindow()
{
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_ui->presetWidget->saveFavorites();
    m_ui->looksViewWidget->saveFavorites();
    disconnectCurrentImage();
    if (m_homescreenItemDrop && !m_homescreenItemDrop->scene())
        delete m_homescreenItemDrop;  // taken off the home screen, so ours
    // Deletes only the form's record of pointers. The widgets are children of the window and live
    // until its base class is destroyed, so saveGeometry and saveState still work below. The null
    // makes a later disconnectCurrentImage return at its first test.
    delete m_ui;
    m_ui = nullptr;
    delete m_copiedParams;
    // deleteLater keeps the manager alive a little longer than this window, so it must not be left
    // holding a pointer to the window's operation.
    m_globalOpsManager->removeOperation(m_applyPresetOp.get());
    m_globalOpsManager->deleteLater();
    if (m_ATApp) {
        m_ATApp->Stop();
        m_ATConfig->WriteJsonFile(m_ATApp.get(), true);  // a failed write keeps the events for the next run
    }
    QSettings settings;
    settings.setValue(QStringLiteral("WindowGemetry"), saveGeometry());
    settings.setValue(QStringLiteral("WindowState"), saveState(0));
    // The file manager and loader go with the window before the catalogue their images refer to.
    delete m_fileManager;
    m_fileManager = nullptr;
    delete m_imageLoader;
    delete m_presetSynchronizer;
    delete m_presetManager;
}

// Has to run before images are opened: until m_ATApp exists the event methods drop what they are
// given, and the files opened at start would not be counted. The event files and the metrics
// database lie in two different folders, and both are made first.
void MainWindow::startUsageTracking()
{
    // One folder for the event files whatever its case: the environment's usage-event folder.
    const QString eventFolder = Environment::appTrackLocation();
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(eventFolder);
    (void)QDir().mkpath(dataFolder);
    QString name = QCoreApplication::applicationName();
    if (Environment::getLMVProductID() == QLatin1String("Lumivant Omnis v3")) {
        name = QStringLiteral("Lumivant Omnis");
        if (m_bIsPhotoshopPlugin)
            name += QStringLiteral(" PS");
        else if (!m_options->hasMenu)
            name += QStringLiteral(" LR");
    }
    // encodeName gives the path in the bytes the file system expects, where toStdString alone
    // would give UTF-8. The two can differ on a system with another file name encoding.
    m_ATConfig = std::make_unique<ATConfig>(std::string(), QFile::encodeName(eventFolder).toStdString(),
                                            name.toStdString(),
                                            QCoreApplication::applicationVersion().toStdString(), "v3");
    m_ATApp = std::make_unique<ATApp>(QFile::encodeName(dataFolder + QStringLiteral("/metrics.db")).toStdString());
    m_ATApp->Start();
    // The host's photograph does not pass through openStartFiles or addFiles, which count the
    // files they open, so it is counted here as one.
    if (m_bIsPhotoshopPlugin)
        appNumEventTriggered("import", "image_opened", 1);
}

// Does nothing while there is no event store. That lets loadPresets connect the panels to it
// before startUsageTracking has run.
void MainWindow::appEventTriggered(std::string category, std::string name)
{
    if (m_ATApp)
        m_ATApp->EventTrack(category, name);
}

void MainWindow::appNumEventTriggered(std::string category, std::string name, double value)
{
    if (m_ATApp)
        m_ATApp->EventTrackNum(category, name, value);
}

void MainWindow::appTxtEventTriggered(std::string category, std::string name, std::string text)
{
    if (m_ATApp)
        m_ATApp->EventTrackTxt(category, name, text);
}

void MainWindow::appTxtEventTriggeredImageSaved(QSharedPointer<Preset> preset, bool cropOn)
{
    appTxtEventTriggered("export", "image_saved", getEventStringForParams(preset, cropOn));
}

void MainWindow::loadLooks()
{
    // One object owns the records of all the folders read here. The sky and foliage lists go to
    // the colour panel and to the graduated filter as the same pointers, so a change made to a
    // look through one of them shows in the other.
    auto* records = new LookRecords(this);
    const QString looks = Environment::looksLocation();
    const QString lut = Environment::binDirectory() + QStringLiteral("/lut");
    // A build that did not stage the look tables offers fewer looks, and its corrections differ:
    // said once, not found out from the pictures.
    if (!Environment::binDirectory().isEmpty() && !QFileInfo(lut).isDir())
        lmv::reportMissingDataFile(QFile::encodeName(lut).toStdString(),
                                   "the built-in look tables are not there (sky, foliage and finishing looks); the "
                                   "tool panels offer none of them and the photographs are corrected without them, "
                                   "so they differ from a full build's");
    const QList<LookGroup*> input = records->load(looks + QStringLiteral("/Input"), QString());
    const QList<LookGroup*> output = records->load(looks + QStringLiteral("/Output"), QString());
    const QList<LookGroup*> sky = records->load(lut + QStringLiteral("/sky"), QString());
    const QList<LookGroup*> green = records->load(lut + QStringLiteral("/foliage/green"), QStringLiteral("foliage/"));
    const QList<LookGroup*> brown = records->load(lut + QStringLiteral("/foliage/brown"), QStringLiteral("foliage/"));
    m_ui->preprocessWidget->setInputLooks(input);
    m_ui->looksViewWidget->setOutputLooks(output);
    m_ui->looksWidget->setLooksModel(m_ui->looksViewWidget->model());
    connect(m_ui->looksViewWidget, &LooksViewWidget::strengthChanged, m_ui->looksWidget, &LooksWidget::setStrength);
    m_ui->colorWidget->setBuiltinLooksSky(sky);
    m_ui->colorWidget->setBuiltinLooksFoliage(green, brown);
    m_ui->graduatedFilterWidget->setBuiltinLooksSky(sky);
    m_ui->graduatedFilterWidget->setBuiltinLooksFoliage(green, brown);
}

void MainWindow::loadPresets()
{
    m_presetSynchronizer->setBuiltInPresetFiles(kBuiltInPresetFiles);
    // Connected before the synchronizer gets the manager, so that a failure to store during that
    // first synchronisation is reported too. UniqueConnection keeps a second call of this method
    // from doubling the message.
    connect(m_presetManager, &PresetManager::storeFailed, this, &MainWindow::warnNotStored, Qt::UniqueConnection);
    m_presetSynchronizer->setSynchronizedPresetManager(m_presetManager);
    m_presetSynchronizer->watch();
    const QString moved = m_presetSynchronizer->movedCategoryGroup();
    if (!moved.isEmpty()) {
        // Left to the event loop, because exec() runs a loop of its own. Opened directly, the box
        // would halt the constructor half way, with no default preset chosen and no image opened.
        QTimer::singleShot(0, this, [this, moved]() {
            QMessageBox box(QMessageBox::NoIcon, tr("New Scene Detection Presets"),
                            tr("<p><h3>Scene Detection just got better!</h3>New Scenes and/or presets have been "
                               "installed, and your personalized presets were moved to the group:<ul><li>%1</li>"
                               "</ul></p>")
                                .arg(moved),
                            QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("smallMessageBox"));
            box.exec();
        });
    }
    m_imageLoader->setPresetManager(m_presetManager);
    m_ui->pageGridView->setPresetManager(m_presetManager);
    m_ui->presetWidget->setPresetManager(m_presetManager);
    m_ui->presetCarousel->setPresetManager(m_presetManager);
    m_ui->quickCorrectWidget->setPresetManager(m_presetManager);
    m_fileManager->setPresetManager(m_presetManager);
    // Favourites come back after every reload of the preset files.
    connect(m_presetManager, &PresetManager::presetGroupsChanged, this, [this]() { m_ui->presetWidget->loadFavorites(); });
    // m_latestPersistantPreset is a shared pointer and would keep a removed preset in use. It is
    // therefore dropped when its group is about to go, and by the next handler when the preset
    // alone is removed.
    connect(m_presetManager, &PresetManager::presetGroupAboutToBeRemoved, this, [this](PresetGroup* group) {
        if (m_latestPersistantPreset && m_latestPersistantPreset->group == group)
            m_latestPersistantPreset.reset();
    });
    connect(m_presetManager, &PresetManager::presetRemoved, this, [this](QSharedPointer<Preset> preset) {
        if (m_latestPersistantPreset == preset)
            m_latestPersistantPreset.reset();
    });
    PresetWidget* browser = m_ui->presetWidget;
    connect(browser, &PresetWidget::requestCreateNewPreset, this,
            [this](PresetGroup* group, QString name) { createPreset(group, name); });
    connect(browser, &PresetWidget::requestDeletePreset, this, &MainWindow::deletePreset);
    connect(browser, &PresetWidget::requestDeleteGroup, this, &MainWindow::deleteGroup);
    connect(browser, &PresetWidget::appEventGenerated, this,
            [this](QByteArray category, QByteArray name) { appEventTriggered(category.toStdString(), name.toStdString()); });
    // The two looks panels send byte arrays and the event store takes std::string, so one
    // converter serves both.
    auto recordEvent = [this](QByteArray category, QByteArray name) {
        appEventTriggered(category.toStdString(), name.toStdString());
    };
    connect(m_ui->looksViewWidget, &LooksViewWidget::appEventGenerated, this, recordEvent);
    connect(m_ui->looksWidget, &LooksWidget::appEventGenerated, this, recordEvent);
    connect(browser, &PresetWidget::appNumEventGenerated, this, [this](QByteArray category, QByteArray name, double value) {
        appNumEventTriggered(category.toStdString(), name.toStdString(), value);
    });
    connect(browser, &PresetWidget::appTxtEventGenerated, this, [this](QByteArray category, QByteArray name, QByteArray text) {
        appTxtEventTriggered(category.toStdString(), name.toStdString(), text.toStdString());
    });
}

// With a host the product's default is used. Otherwise a preset named in the options comes first,
// then the last used one, then the first of the catalogue. A name that is not found leaves the
// catalogue's first preset; it does not fall back to the last used one.
void MainWindow::chooseDefaultPreset()
{
    QSharedPointer<Preset> chosen = m_presetManager->theVeryFirstPreset();
    if (m_bIsPhotoshopPlugin && chosen)
        chosen = m_presetManager->defaultPresetForProduct(Environment::productId());
    // An empty catalogue never hands a null preset on, in either mode.
    if (!chosen) {
        qDebug() << "No presets loaded";
        // exit() only asks for the end and returns here, so this flag is what keeps the
        // constructor from opening an image that would have no settings.
        m_bCanShow = false;
        QCoreApplication::exit(2);
        return;
    }
    if (m_bIsPhotoshopPlugin) {
        // the product's default
    } else if (!m_options->defaultPresetName.isEmpty()) {
        if (QSharedPointer<Preset> named = m_presetManager->preset(m_options->defaultPresetName))
            chosen = named;
        else
            qDebug() << "Chosen preset not found:" << m_options->defaultPresetName;
    } else if (QSharedPointer<Preset> lastUsed = readLastUsedPreset()) {
        // The file holds a copy of the settings. If the catalogue has a preset with the same ones,
        // that entry is taken in its place; the copy read from the file serves only when nothing
        // matches, for instance after the preset was edited or deleted.
        QSharedPointer<Preset> matching = m_presetManager->findMatchingToParams(lastUsed->paramsStack());
        chosen = matching ? matching : lastUsed;
    }
    m_fileManager->setDefaultPreset(chosen);
}

void MainWindow::wireFileControls()
{
    OpenFileBrowserWidget* browser = m_ui->openFileBrowser;
    connect(m_fileManager, &OpenFileManager::openFilesChanged, browser, &OpenFileBrowserWidget::setOpenFiles);
    connect(m_fileManager, &OpenFileManager::currentFileIndexChanged, browser,
            &OpenFileBrowserWidget::setCurrentFileIndex);
    connect(browser, &OpenFileBrowserWidget::requestSetCurrentFileIndex, m_fileManager,
            &OpenFileManager::setCurrentFileIndex);
    connect(browser, &OpenFileBrowserWidget::requestNextPage, m_fileManager, &OpenFileManager::selectNextPage);
    connect(browser, &OpenFileBrowserWidget::requestPreviousPage, m_fileManager, &OpenFileManager::selectPreviousPage);
    connect(m_ui->actionNextPage, &QAction::triggered, m_fileManager, &OpenFileManager::selectNextPage);
    connect(m_ui->actionPreviousPage, &QAction::triggered, m_fileManager, &OpenFileManager::selectPreviousPage);
    connect(m_ui->actionFirstImage, &QAction::triggered, m_fileManager, &OpenFileManager::selectFirstFile);
    connect(m_ui->actionLastImage, &QAction::triggered, m_fileManager, &OpenFileManager::selectLastFile);
    connect(m_ui->syncButton, &QPushButton::clicked, m_fileManager, &OpenFileManager::synchronizeCurrentPresetForward);
    connect(m_ui->actionSync, &QAction::triggered, m_fileManager, &OpenFileManager::synchronizeCurrentPresetForward);
    connect(m_ui->syncAllButton, &QPushButton::clicked, m_fileManager, &OpenFileManager::synchronizeCurrentPresetToAll);
    connect(m_ui->actionSyncAll, &QAction::triggered, m_fileManager, &OpenFileManager::synchronizeCurrentPresetToAll);
    connect(m_ui->jobPostprocessingWidget, &JobPostprocessingWidget::jobPostprocessingAction,
            [this](JobPostprocessingWidget::JobPostrpocessAction action) { onJobPostprocessingAction(action); });
    // Syncing forward needs a later image, syncing to all only a current one. With three images,
    // index 0 or 1 enables both, index 2 only the second and -1 neither. It asks the manager
    // instead of using signal arguments, because two signals lead here: the index and the number
    // of images can each change alone.
    auto syncState = [this]() {
        const int n = m_fileManager->images().size();
        const int i = m_fileManager->currentFileIndex();
        const bool forward = i >= 0 && i < n - 1;
        const bool all = i >= 0 && i < n;
        m_ui->actionSync->setEnabled(forward);
        m_ui->syncButton->setEnabled(forward);
        m_ui->actionSyncAll->setEnabled(all);
        m_ui->syncAllButton->setEnabled(all);
        updateMenuItemsEnabled(i >= 0);
        // With nothing selected both thumbnail views get an empty path and no platform, the same
        // call that showNothingOfAnotherImage makes, so they do not go on with the photograph that
        // was closed.
        if (i < 0) {
            m_ui->presetWidget->startThumbnailsProcessing(QString(), nullptr);
            m_ui->looksViewWidget->startThumbnailsProcessing(QString(), nullptr);
        }
    };
    connect(m_fileManager, &OpenFileManager::currentFileIndexChanged, this, syncState);
    connect(m_fileManager, &OpenFileManager::openImagesChanged, this, syncState);
}

// The sync entries are not in these lists, because they depend on the position among the images as
// well; syncState and openFirstContent set them separately.
void MainWindow::updateMenuItemsEnabled(bool enabled)
{
    for (QAction* a : {m_ui->actionSave, m_ui->actionSaveAs, m_ui->actionSaveAll, m_ui->actionSaveAndClose,
                       m_ui->actionClose, m_ui->actionCloseAll, m_ui->actionPrint, m_ui->actionCopySettings,
                       m_ui->actionSingleView, m_ui->actionDualView, m_ui->actionSixUpView, m_ui->actionFirstImage,
                       m_ui->actionPreviousPage, m_ui->actionNextPage, m_ui->actionLastImage})
        a->setEnabled(enabled);
    for (QPushButton* b : {m_ui->closeAndSaveButton, m_ui->saveAllButton, m_ui->applyButton})
        b->setEnabled(enabled);
}

void MainWindow::wireViews()
{
    PageGridView* grid = m_ui->pageGridView;
    connect(grid, &PageGridView::requestCurrentImageChange, m_fileManager,
            [this](int index, SharedLmvImage) { m_fileManager->selectFileByIndexOnCurrentPage(index); });
    // A cell that is already active causes no activeImageAreaChanged for the connections below, so
    // it is bound by hand. With UniqueConnection a repeated connect of the same area has no
    // effect.
    if (ImageArea* area = activeImageArea()) {
        m_ui->navigator->setImageArea(area, false);
        m_ui->graduatedFilterWidget->activeImageAreaChanged(0, area);
        connect(area, &ImageArea::zoomChanged, this, &MainWindow::on_activeImageArea_zoomChanged, Qt::UniqueConnection);
    }
    connect(grid, &PageGridView::activeImageAreaChanged, this, &MainWindow::activeImageAreaChanged);
    connect(grid, &PageGridView::activeImageAreaChanged, m_ui->graduatedFilterWidget,
            [this](int index, ImageArea* area, ImageArea*) { m_ui->graduatedFilterWidget->activeImageAreaChanged(index, area); });
    // A face picked in the panel is shown with as much again around it as it is wide and high.
    connect(m_ui->faceSelectionWidget, &FaceSelectionWidget::faceSelected, [this](QRect face) {
        ImageArea* area = activeImageArea();
        if (!area)
            return;
        // A face at (100, 80) of 60 by 40 gives the region (70, 60) of 120 by 80. Near the left or
        // top edge the corner stops at 0 while the size stays, so a face at x 10 gives a region
        // from 0 to 120 and is no longer in its middle.
        const int w = face.width();
        const int h = face.height();
        const QRect region(qMax(0, face.left() - w / 2), qMax(0, face.top() - h / 2), 2 * w, 2 * h);
        area->setShownRegion(area->regionLimitedToMaxZoom(region));
    });
    // The slider counts in percent of screen pixels: 100 on a display with a ratio of 2 becomes a
    // zoom of 0.5. Without an active area the move has no effect.
    connect(m_ui->zoomSlider, &QSlider::valueChanged, [this](int value) {
        if (ImageArea* area = activeImageArea())
            area->setZoom(float(value / (m_devicePixelRatio * 100.0)), QPoint());
    });
    connect(m_ui->showButton, &QToolButton::toggled, [this](bool checked) {
        m_ui->showButton->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
        QSettings().setValue(QStringLiteral("ShowNavigator"), checked);
    });
    connect(this, &MainWindow::pageSizeChanged, m_fileManager, &OpenFileManager::setPageSize);
    connect(this, &MainWindow::pageSizeChanged, this, [this](int n) {
        m_ui->closeAndSaveButton->setText(n > 1 ? tr("Save/Next Page") : tr("Close and Save"));
        m_ui->actionNextPage->setText(tr("Next Image(s)", nullptr, n));
        m_ui->actionPreviousPage->setText(tr("Previous Image(s)", nullptr, n));
    });
    auto storeMode = [](int mode) { QSettings().setValue(QStringLiteral("ViewMode"), mode); };
    // The page size is sent first, so the file manager knows the new page before the grid changes
    // its mode. The zoom waits for a turn of the event loop instead of being applied in the middle
    // of the change. The last step stores the mode that selectInitialView reads at the next start.
    connect(m_ui->singleViewButton, &QToolButton::clicked, [this, storeMode]() {
        emit pageSizeChanged(1);
        m_ui->pageGridView->setActiveViewMode(ImageArea::Single);
        if (ImageArea* area = activeImageArea())
            area->resetPreviewSlider();
        m_ui->zoomLockButton->setEnabled(false);
        m_ui->toggleQuickCorrectButton->setEnabled(false);
        QTimer::singleShot(0, this, [this]() { applyCurrentZoomMode(); });
        storeMode(0);
    });
    connect(m_ui->doubleViewButton, &QToolButton::clicked, [this, storeMode]() {
        emit pageSizeChanged(1);
        m_ui->pageGridView->setActiveViewMode(ImageArea::Double);
        m_ui->zoomLockButton->setEnabled(false);
        m_ui->toggleQuickCorrectButton->setEnabled(false);
        applyCurrentZoomMode();
        storeMode(1);
    });
    // No view mode is set here, because showPage lays the grid out as three by two for this page
    // size. The zoom lock and the switch for the quick corrections are enabled in this mode only,
    // and the handlers of the other views disable them again.
    connect(m_ui->nUpViewButton, &QToolButton::clicked, [this, storeMode]() {
        emit pageSizeChanged(N_UP_VIEW_PAGE_SIZE);
        m_ui->pageGridView->toggleZoomLock(m_ui->zoomLockButton->isChecked());
        m_ui->zoomLockButton->setEnabled(true);
        m_ui->toggleQuickCorrectButton->setEnabled(true);
        m_ui->toggleQuickCorrectButton->setChecked(lmv::readFlag(QSettings(), QStringLiteral("ShowAllQuickCorrect"),
                                                                 true));
        applyCurrentZoomMode();
        storeMode(2);
    });
    // setChecked does not emit clicked, so the single-view handler does not run and its steps are
    // repeated here, with the preview slider centred instead of reset. The area is looked up again
    // after the 100 ms, since the active cell may have changed by then.
    connect(m_ui->viewResetButton, &QPushButton::clicked, [this, storeMode]() {
        m_ui->singleViewButton->setChecked(true);
        emit pageSizeChanged(1);
        m_ui->pageGridView->setActiveViewMode(ImageArea::Single);
        m_ui->zoomLockButton->setEnabled(false);
        m_ui->toggleQuickCorrectButton->setEnabled(false);
        QTimer::singleShot(100, this, [this]() {
            if (ImageArea* area = activeImageArea())
                area->centerPreviewSlider();
        });
        storeMode(0);
    });
    // The menu entries click the buttons, so both ways share one handler and the checked button
    // always shows the view in use.
    connect(m_ui->actionSingleView, &QAction::triggered, m_ui->singleViewButton, &QToolButton::click);
    connect(m_ui->actionDualView, &QAction::triggered, m_ui->doubleViewButton, &QToolButton::click);
    connect(m_ui->actionSixUpView, &QAction::triggered, m_ui->nUpViewButton, &QToolButton::click);

    // Runs while m_currentImage is still the old one. The crop tool's imageWillChange was
    // connected earlier in the constructor and so runs first, with the old image still bound. The
    // connections are cut before the reset, because the preset handlers among them rely on
    // m_currentImage being set.
    connect(m_fileManager, &OpenFileManager::currentFileWillChange, [this]() {
        if (!m_currentImage)
            return;
        // A face being added is dropped unsaved: it belongs to the image that goes.
        SFBFacesModel* faces = m_currentImage->sfbFacesModel();
        if (faces && faces->isAddingFaces())
            faces->endFaceCreation(faces->currentlyAddedFaceId(), false);
        disconnectCurrentImage();
        m_currentImage.reset();
    });
    connect(m_fileManager, &OpenFileManager::currentFileIndexChanged, this, &MainWindow::setCurrentImage);
}

void MainWindow::wireEdits()
{
    // Connected by name, so that widgets of different classes fit into one loop. The names are
    // looked up at run time: a panel without a changed(bool) signal would still compile and only
    // give a warning when the program runs. The slot tells the panels apart by sender().
    for (QWidget* panel : std::initializer_list<QWidget*>{
             m_ui->toneWidget, m_ui->colorWidget, m_ui->detailsWidget, m_ui->faceWidget, m_ui->eyesWidget,
             m_ui->skinWidget, m_ui->makeupWidget, m_ui->preprocessWidget, m_ui->pageGridView,
             m_ui->finishingToolsWidget, m_ui->graduatedFilterWidget, m_ui->quickCorrectWidget})
        connect(panel, SIGNAL(changed(bool)), this, SLOT(on_settingsChanged(bool)));
    // The looks panel is wired on its own because its strength also has to reach the floating
    // control. The context argument is needed: it makes sender() inside on_settingsChanged give
    // the looks panel, and without it that method would find no panel and return.
    connect(m_ui->looksWidget, &LooksWidget::changed, this, [this](bool moving) {
        m_floatingStrenghtWidget->setLooks(m_ui->looksWidget->strength());
        on_settingsChanged(moving);
    });
    connect(m_ui->RawAdjustmentsWidget, &RAWAdjustmentsWidget::changed, this, &MainWindow::on_settingsChanged_raw);
    connect(m_ui->RawAdjustmentsWidget, &RAWAdjustmentsWidget::requestEditor, this,
            [this](RAWAdjustmentsWidget::EditorMode mode) {
                if (mode == RAWAdjustmentsWidget::SingleFile) {
                    if (m_currentImage)
                        openRawEditor({m_currentImage});
                } else if (!m_fileManager->rawImages().isEmpty()) {
                    openRawEditor(m_fileManager->rawImages(), m_currentImage);
                }
            });
    connect(m_floatingStrenghtWidget, &FloatingWidget::uberChanged, this, &MainWindow::on_uberChanged);
    connect(m_ui->strengthWidget, &StrengthWidget::valueChanged, this, &MainWindow::on_uberChanged);
    connect(m_ui->strengthWidget, &StrengthWidget::strengthReset, this, [this]() {
        if (m_currentImage)
            m_currentImage->setUberValue(100, IMMEDIATE, true);
    });
    connect(m_floatingStrenghtWidget, &FloatingWidget::looksChanged, m_ui->looksWidget, &LooksWidget::setStrength);
    // The strength controls start at 100. They are connected by now, but a signal caused here
    // changes no image, because the handlers return while there is no current one.
    m_ui->strengthWidget->setValue(100);
    m_floatingStrenghtWidget->setUber(100);
    m_ui->pageGridView->setQuickCorrectValue(QC_STRENGTH, 100);
    m_ui->quickCorrectWidget->setQuickCorrectValue(QC_STRENGTH, 100);
    m_floatingStrenghtWidget->setLooksDefault(LMV::DEFAULT_PARAMS.iOutLUTstrength);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &MainWindow::mainCancelClicked);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &MainWindow::mainApplyClicked);
    connect(m_ui->presetWidget, &PresetWidget::requestCategoryPreset, this, [this]() {
        if (!m_currentImage)
            return;
        // If no preset belongs to the detected class, the image keeps the one it has.
        if (QSharedPointer<Preset> preset = m_presetManager->presetForCategory(m_currentImage->detectedClass()))
            m_currentImage->setPreset(preset, QString(), IMMEDIATE);
    });
}

void MainWindow::restoreUiState()
{
    restoreToolBarToggleStates();
    QSettings settings;
    const bool blacks = lmv::readFlag(settings, QStringLiteral("ShowBlacksClipping"), false);
    const bool whites = lmv::readFlag(settings, QStringLiteral("ShowWhitesClipping"), false);
    const bool navigator = lmv::readFlag(settings, QStringLiteral("ShowNavigator"), true);
    // The buttons are set and the handler is called as well, so the display follows even where
    // setting a button sends no signal. Both calls take whites before blacks, the order of the
    // histogram's own signal.
    m_ui->histogram->setClippingButtonsState(whites, blacks);
    on_histogramClippingChanged(whites, blacks);
    m_ui->showButton->setChecked(navigator);
    m_ui->toggleQuickCorrectButton->setChecked(lmv::readFlag(settings, QStringLiteral("ShowAllQuickCorrect"), true));
    // The misspelt key has to stay the same as in the destructor, or a size saved by an earlier
    // run would no longer be found. Geometry and state are used only as a pair; with either
    // missing, as at the first start, the window is maximized.
    const QByteArray geometry = lmv::readBytes(settings, QStringLiteral("WindowGemetry"));
    const QByteArray state = lmv::readBytes(settings, QStringLiteral("WindowState"));
    if (!geometry.isEmpty() && !state.isEmpty()) {
        restoreGeometry(geometry);
        restoreState(state, 0);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
}

// Works by clicking the buttons, so that the handlers made in wireViews carry out the whole
// change. It can therefore only follow wireViews.
void MainWindow::selectInitialView()
{
    // 0 single, 1 before and after, 2 the grid; another value (-1) keeps the form's view.
    switch (lmv::readEnum(QSettings(), QStringLiteral("ViewMode"), 0, 0, 2, -1)) {
    case 0:
        m_ui->singleViewButton->click();
        break;
    case 1:
        m_ui->doubleViewButton->click();
        break;
    case 2:
        // The grid may have been stored by a run whose options allowed it. Where they do not,
        // nothing is clicked and the view of the form stays.
        if (m_options->supportsMultipleMotifsOnScreen)
            m_ui->nUpViewButton->click();
        break;
    default:
        break;
    }
}

// Null is a normal answer: there may be no active cell, or its area may be of another class.
// Callers test the result and ask again each time instead of keeping it, because a new page can
// make another cell active.
ImageArea* MainWindow::activeImageArea() const
{
    PageItemWidget* cell = m_ui->pageGridView->activeCell();
    return cell ? qobject_cast<ImageArea*>(cell->imageArea()) : nullptr;
}

// The fill button decides on its own. Otherwise the mode of the active area is handed to the whole
// grid, so the other cells follow the one in use. With neither, the grid keeps the mode it has.
void MainWindow::applyCurrentZoomMode()
{
    ImageArea* area = activeImageArea();
    if (m_ui->zoomToFillButton->isChecked())
        m_ui->pageGridView->setZoomMode(AbstractImageArea::Fill);
    else if (area)
        m_ui->pageGridView->setZoomMode(area->zoomMode());
}

// Opening

void MainWindow::on_actionOpen_triggered()
{
    if (m_options->hasJobs)
        openJobFolderDialog();
    else
        openFilesDialog();
}

void MainWindow::openFilesDialog()
{
    // Only the word before the first blank is kept from the translated text, and the patterns are
    // added to it. With the extensions jpg and png the result is "Images (*.jpg *.png)"; trimmed()
    // removes the blank left after the last pattern.
    QString filter = tr("Images (%1)").arg(QString());
    filter = filter.left(filter.indexOf(QLatin1Char(' '))) + QStringLiteral(" (");
    for (const QString& extension : Environment::supportedExtensions())
        filter += QStringLiteral("*.") + extension + QLatin1Char(' ');
    filter = filter.trimmed() + QLatin1Char(')');
    QSettings settings;
    const QString start = lmv::readText(settings, QStringLiteral("LastOpenPath"),
                                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    const QStringList chosen =
        QFileDialog::getOpenFileNames(this, tr("Select one or more files to open"), start, filter);
    // Stores the first file and not its folder; given a file as its start, the dialog opens the
    // folder that holds it. A cancelled dialog gives an empty list, which leaves the setting alone
    // and makes addFiles return without a message.
    if (!chosen.isEmpty())
        settings.setValue(QStringLiteral("LastOpenPath"), chosen.first());
    addFiles(chosen, true);
}

void MainWindow::addFiles(QStringList fileList, bool bLoadAdded)
{
    fileList = expandedFolders(fileList);
    const QStringList supported = OpenFileManager::supportedFileList(fileList);
    if (supported.size() < fileList.size())
        unsupportedFilesDialog(QString());
    if (supported.isEmpty())
        return;
    appNumEventTriggered("import", "image_opened", supported.size());
    m_fileManager->addFiles(supported, bLoadAdded, m_jobConfiguration.bCalcAverageBG);
    // Comes after the files were added, because it looks for them among the manager's raw images.
    // It gets the whole list, and an unsupported name finds no image there.
    handleRawFiles(fileList);
}

void MainWindow::unsupportedFilesDialog(const QString& text)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(text.isEmpty() ? tr("One or more files are in unsupported format") : text);
    box.setInformativeText(tr("Supported files formats are: ") + Environment::supportedFileTypes().join(QLatin1Char(' ')));
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setStyleSheet(QStringLiteral(
        "  QPushButton:hover {border-color: rgba(255,255,255,255);} QPushButton{border-color: rgba(66,128,146,255); "
        "background-color: rgba(66,128,146,255); color: rgba(61,61,61,255);}"));
    box.exec();
}

void MainWindow::handleRawFiles(QStringList files)
{
    QList<SharedLmvImage> raws;
    // Walks the open raw images and takes those whose path was just given, so raw files that were
    // opened earlier are not offered for developing again.
    for (const SharedLmvImage& image : m_fileManager->rawImages()) {
        // The raw library confirms a raw file only when it may report camera and lens too.
        std::string camera, lens;
        if (files.contains(image->filePath()) && QLMVPlatform::isRaw(image->filePath(), &camera, &lens))
            raws << image;
    }
    if (raws.isEmpty() || m_options->hideToolRaw)
        return;
    openRawEditorDialog(raws);
}

// Asks only while no choice has been remembered; the two remembered answers are carried out
// without a box. The caller has made sure that the list holds at least one raw image.
void MainWindow::openRawEditorDialog(QList<QSharedPointer<LmvImage>> images)
{
    // 0 always the editor, 1 never, 2 (and any other value) ask.
    const int choice = lmv::readEnum(QSettings(), QStringLiteral("AlwaysOpenRawEditor"), 2, 0, 2);
    if (choice == 0) {
        openRawEditor(images);
        return;
    }
    if (choice == 1)
        return;
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setInformativeText(tr("You are opening RAW files. Would you like to develop them in the RAW Editor or open "
                              "them with default settings?"));
    QPushButton* open = box.addButton(tr("Open"), QMessageBox::RejectRole);
    QPushButton* develop = box.addButton(tr("Develop"), QMessageBox::AcceptRole);
    box.setDefaultButton(open);
    auto* remember = new QCheckBox(tr("Remember this choice"), &box);
    box.setCheckBox(remember);
    box.raise();
    box.activateWindow();
    box.exec();
    // Only a click on Develop counts as a yes. Enter takes Open, the default button, and closing
    // the box counts the same way. With the check box set, that answer is stored as 1 and the
    // question does not come again.
    const bool developChosen = box.clickedButton() == develop;
    if (remember->isChecked())
        QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), developChosen ? 0 : 1);
    if (developChosen)
        openRawEditor(images);
}

void MainWindow::openRawEditor(QList<QSharedPointer<LmvImage>> images)
{
    openRawEditor(images, images.isEmpty() ? SharedLmvImage() : images.first());
}

// The editor is a separate window, and this one is disabled while it is open; its closed signal is
// what enables this window again. An empty list has to return before that, since no editor would
// be there to end the lock.
void MainWindow::openRawEditor(QList<QSharedPointer<LmvImage>> images, QSharedPointer<LmvImage> selectedImage)
{
    if (images.isEmpty())
        return;
    appNumEventTriggered("actions", "develop", images.size());
    auto* editor = new RawEditorWindow;
    editor->setImages(images, selectedImage);
    connect(editor, &RawEditorWindow::closed, this, [this, images](RawEditorCopies changes) {
        // Each image is given settings, edited or not: the editor's copy if there is one, else its
        // own, else the defaults. The values are copied into a new object, so the image shares
        // none with the editor. The list was captured by value and keeps the images alive even if
        // they are closed meanwhile.
        for (const SharedLmvImage& image : images) {
            QSharedPointer<LMVRAWParams> params(new LMVRAWParams);
            const SharedLmvImage edited = changes.value(image);
            const QSharedPointer<LMVRAWParams> from = edited ? edited->rawParams() : image->rawParams();
            if (from) {
                *params = *from;
            } else {
                auto defaults = std::make_shared<LMVRAWParams>();
                QLMVPlatform::initializeDefaultRawParams(defaults);
                *params = *defaults;
            }
            params->bPreview = false;  // from now on the raw file is developed at full resolution
            image->setCorrectionParamsRaw(params);
        }
        setEnabled(true);
    });
    editor->show();
    setEnabled(false);
    m_rawEditor = editor;
}

// Outside edits

void MainWindow::editOriginalExternally()
{
    // The test for an existing file turns away a host's image, whose path is empty, as well as a
    // photograph whose file has been moved or deleted since it was opened.
    const SharedLmvImage image = m_fileManager->currentImage();
    if (!image || !QFileInfo(image->filePath()).isFile())
        return;
    auto* watcher = new ExternalEditorWatcher(this);
    connect(watcher, &ExternalEditorWatcher::imageUpdatedExternally, this, &MainWindow::reloadEditedImage);
    // One watcher per use, gone with its document from the list of open images.
    const QWeakPointer<LmvImage> edited = image.toWeakRef();
    // The weak reference lets the image be freed although this connection lives on, and a failed
    // toStrongRef then counts as closed. The watcher is the context of the connection, so the
    // handler disappears together with it.
    connect(m_fileManager, &OpenFileManager::openImagesChanged, watcher, [watcher, edited](QList<SharedLmvImage> open) {
        const SharedLmvImage document = edited.toStrongRef();
        if (!document || !open.contains(document))
            watcher->deleteLater();
    });
    watcher->startEditing(image);
}

void MainWindow::reloadEditedImage(SharedLmvImage image)
{
    // The outside editor may save after the photograph has been closed here; nothing is left to
    // reload then.
    if (!m_fileManager->images().contains(image))
        return;
    const QFuture<void> reloaded = m_imageLoader->reload(image);
    // The future is captured as well, because a cancelled reload can end here too and must not
    // touch the crop tool. Nor must a reload that ends after another photograph has become the
    // current one.
    whenSettled(this, reloaded, [this, image, reloaded]() {
        // The edited file may have other dimensions; the reload reset the crop.
        if (!reloaded.isCanceled() && m_fileManager->currentImage() == image)
            m_ui->cropWidget->imageChanged(image->sizeFullRes(), image->cropSettings());
    });
}

// Paging

void MainWindow::showPage(QList<QSharedPointer<LmvImage>> images)
{
    // A request that comes during a load is dropped, not queued. pageSettled compares its page
    // with the manager's current one and calls this method again if they differ, so quick paging
    // ends on the right page and skips those in between.
    if (m_pageLoading) {
        qDebug() << "m_pageLoading=true, numPendingLoads=" << m_imageLoader->numPendingLoads();
        return;
    }
    m_pageLoading = true;
    updateProgressIndicator(0, 1);

    // The future that is already finished keeps the list from being empty, so an empty page
    // settles in the same way as a full one and m_pageLoading is cleared.
    QList<QFuture<void>> loads{cont::finished()};
    PageGridView* grid = m_ui->pageGridView;
    if (images.isEmpty()) {
        grid->unloadPage();
    } else {
        const int pageSize = m_fileManager->pageSize();
        if (pageSize == 1)
            grid->displayImages(images, 1, 1,
                                m_ui->doubleViewButton->isChecked() ? ImageArea::Double : ImageArea::Single);
        else if (pageSize == N_UP_VIEW_PAGE_SIZE)
            grid->displayImages(images, 3, 2, ImageArea::Single);
        // m_currentImage is empty between currentFileWillChange and the next setCurrentImage, so
        // the manager's current image stands in for it then.
        grid->setCurrentImage(m_currentImage ? m_currentImage : m_fileManager->currentImage());
    }
    const int pending = m_imageLoader->maxPendingPriority();
    // A new page goes above everything still waiting. With nothing above 1000 pending, two images
    // get 1002 and 1001; with 1500 pending they get 1503 and 1502. The first image of the page has
    // the highest number.
    int priority = images.size() + (pending <= kLoadPriority ? kLoadPriority : pending + 1);
    for (const SharedLmvImage& image : images) {
        image->setVisibilityStatus(LmvImage::VISIBLE);
        image->setLoadPriority(priority--);
        // The same photograph comes back on screen many times; UniqueConnection keeps one
        // connection for it, so the strip is not told several times about one thumbnail.
        connect(image.data(), &LmvImage::requestThumbChanged, m_ui->filmStripWidget, &FilmStripWidget::onThumbUpdated,
                Qt::UniqueConnection);
        loads << m_imageLoader->loadForDisplay(image);
    }
    // All settled, cancelled or not: a load stopped by closing must not leave the page loading for good.
    whenSettled(this, cont::allSettled(loads), [this, images]() { pageSettled(images); });
}

void MainWindow::pageSettled(const QList<SharedLmvImage>& page)
{
    updateProgressIndicator(1, 1);
    // updatePreloadCache spares the images in this set when it has to make room, even if the page
    // has moved on by the time it runs.
    m_lastLoadedImages = QSet<SharedLmvImage>(page.begin(), page.end());
    // Cleared before the comparison, because showPage returns at once while it is set. A page that
    // is no longer the current one is replaced here before any of its images is marked as
    // displayed.
    m_pageLoading = false;
    if (page != m_fileManager->imagesOnCurrentPage()) {
        showPage(m_fileManager->imagesOnCurrentPage());
        return;
    }
    if (page.isEmpty()) {
        m_ui->histogram->clear();
    } else {
        // setCurrentImage holds back the binding until its image has this status, so the panels
        // are filled only now, when the loads have settled.
        for (const SharedLmvImage& image : page)
            image->setVisibilityStatus(LmvImage::DISPLAYED);
        if (ImageArea* area = activeImageArea())
            m_ui->cropWidget->setOverlayTarget(area);
        applyCurrentZoomMode();
        m_ui->pageGridView->setupFaceLayers();
        QSettings settings;
        on_histogramClippingChanged(lmv::readFlag(settings, QStringLiteral("ShowWhitesClipping"), false),
                                    lmv::readFlag(settings, QStringLiteral("ShowBlacksClipping"), false));
    }
    emit pageLoaded(page);
}

// Walks forward from the last image of the page and round the end of the list until the budget is
// used up. With five open images, the page ending at index 3 and a budget of 3, it takes indexes
// 4, 0 and 1. A budget of 0 or a single open image gives an empty list.
QList<SharedLmvImage> MainWindow::getImagesToPreload(QList<SharedLmvImage> imagesOnPage) const
{
    QList<SharedLmvImage> result;
    const QList<SharedLmvImage> open = m_fileManager->images();
    // In 64 bits: the ratio comes from the options as a plain number.
    const qint64 budget = qint64(m_options->preloadSizeRatio) * m_options->largestPageSize();
    if (open.isEmpty() || imagesOnPage.isEmpty())
        return result;
    // This is -1 if the image has been closed in the meantime. The walk then begins at index 0 and
    // never meets its starting point again, so it ends at the first image it has already taken.
    const int last = open.indexOf(imagesOnPage.last());
    const int n = open.size();
    for (int step = 1; result.size() < budget; ++step) {
        const int index = ((last + step) % n + n) % n;
        if (index == last)
            break;
        const SharedLmvImage& next = open.at(index);
        if (result.contains(next))
            break;
        result << next;
    }
    return result;
}

// Works in three stages: it sorts the cached images into candidates, unloads what is closed or
// above the limits, and loads the wanted images once the unloads have settled. It returns at once
// while a page or another load is under way, so preloads do not compete with the page on screen.
void MainWindow::updatePreloadCache(QList<QSharedPointer<LmvImage>> images, bool bPreloadOnlyPassedImages)
{
    if (m_pageLoading || m_imageLoader->numPendingLoads() > 0)
        return;
    const QList<SharedLmvImage> toPreload = bPreloadOnlyPassedImages ? images : getImagesToPreload(images);
    const QList<SharedLmvImage> onPage = m_fileManager->imagesOnCurrentPage();
    const QList<SharedLmvImage> cached = m_imageLoader->imagesInCache();
    const QList<SharedLmvImage> open = m_fileManager->images();
    QSet<SharedLmvImage> lowCandidates, fullCandidates;
    int numLow = cached.size();
    int numFull = 0;
    qDebug() << "numPreloaded=" << numLow;
    for (const SharedLmvImage& image : cached)
        if (!onPage.contains(image) && !toPreload.contains(image))
            lowCandidates.insert(image);
    for (const SharedLmvImage& image : cached) {
        if (!(image->availableImages() & LmvImage::ORIGINAL_FULL_RES))
            continue;
        // An image that holds its full-size original leaves the low set for the full one. It is
        // then in one set only and is measured against the limit for full images.
        ++numFull;
        if (!onPage.contains(image)) {
            lowCandidates.remove(image);
            fullCandidates.insert(image);
        }
    }
    qDebug() << "numPreloadedFull=" << numFull;
    QList<QFuture<void>> unloads{cont::finished()};
    for (const SharedLmvImage& image : open) {
        if (onPage.contains(image))
            continue;
        image->setShouldComputeFullRes(false);
        image->setVisibilityStatus(LmvImage::HIDDEN);
    }
    // The host's image is never unloaded: it holds the host's platform.
    lowCandidates.remove(m_hostImage);
    fullCandidates.remove(m_hostImage);
    // Images that were closed but are still in the cache go first, whatever the limits say. Each
    // one also lowers a count, so the two rounds below do not unload more open images than they
    // need to.
    for (const SharedLmvImage& image : cached) {
        if (open.contains(image) || image == m_hostImage)
            continue;
        unloads << m_imageLoader->unloadForDisplay(image);
        if (fullCandidates.remove(image))
            --numFull;
        else
            --numLow;
        lowCandidates.remove(image);
    }
    const int capFull = m_options->preloadCacheSizeFull;
    // Unloading begins above the limit but runs on to half of it, so that not each new image
    // starts another round. With a limit of 4, five full images go down to 2, or to fewer unloads
    // if there are not enough candidates. The page loaded last is spared.
    if (numFull > capFull) {
        for (const SharedLmvImage& image : open) {
            if (numFull <= capFull / 2)
                break;
            if (fullCandidates.contains(image) && !m_lastLoadedImages.contains(image)) {
                qDebug() << "UNLOAD FULL=" << image->filePath();
                unloads << m_imageLoader->unloadForDisplay(image);
                --numFull;
            }
        }
    }
    const int capLow = m_options->preloadCacheSize;
    if (numLow > capLow) {
        // Images visible on the strip are spared here too: the check at the end of this method
        // would ask for them again at once.
        const QList<SharedLmvImage> strip = m_fileManager->imagesVisibleOnFilmstrip();
        for (const SharedLmvImage& image : open) {
            if (numLow <= capLow / 2)
                break;
            if (lowCandidates.contains(image) && !m_lastLoadedImages.contains(image) && !strip.contains(image)) {
                qDebug() << "UNLOAD LOW=" << image->filePath();
                unloads << m_imageLoader->unloadForDisplay(image);
                --numLow;
            }
        }
    }
    whenSettled(this, cont::allSettled(unloads), [this, toPreload, images]() {
        // This part waits until the unloads have settled, so the old images are on their way out
        // before new ones are requested. The numbers fall from 500 in the order of the list, which
        // gives the nearest image the highest one.
        int priority = kLoadCachePriority;
        for (const SharedLmvImage& image : toPreload)
            image->setLoadPriority(priority--);
        QList<QFuture<void>> loads{cont::finished()};
        for (const SharedLmvImage& image : toPreload) {
            image->setVisibilityStatus(LmvImage::VISIBLE);
            connect(image.data(), &LmvImage::requestThumbChanged, m_ui->filmStripWidget,
                    &FilmStripWidget::onThumbUpdated, Qt::UniqueConnection);
            loads << m_imageLoader->loadForDisplay(image);
        }
        m_preloadedImages = toPreload;
        whenSettled(this, cont::allSettled(loads), [this, images]() {
            for (const SharedLmvImage& image : images)
                image->setVisibilityStatus(LmvImage::DISPLAYED);
            const QList<SharedLmvImage> strip = m_fileManager->imagesVisibleOnFilmstrip();
            const QList<SharedLmvImage> inCache = m_imageLoader->imagesInCache();
            // One missing image is enough: the whole strip is then passed on as the list to load,
            // and the search stops.
            for (const SharedLmvImage& image : strip) {
                if (!inCache.contains(image)) {
                    updatePreloadCache(strip, true);
                    break;
                }
            }
        });
    });
}

// Any pair with the first number below the second reads as loading. showPage calls it with 0 of 1
// and pageSettled with 1 of 1, and the platform of the current image reports through it as well.
void MainWindow::updateProgressIndicator(int iCur, int iTotal)
{
    if (iCur < iTotal)
        m_ui->progressLabel->setText(tr("loading..."));
    else
        updateProgressIndicatorSaving(false);  // saves still pending keep their count in the label
}

void MainWindow::on_actionClose_triggered() { m_fileManager->removeCurrentImage(); }

void MainWindow::on_actionCloseAll_triggered()
{
    // The copy holds a reference to each open image until the method ends, so none of them is
    // destroyed while the list is cleared and the cache is emptied.
    const QList<SharedLmvImage> keep = m_fileManager->images();
    m_fileManager->removeAllImages();
    for (const SharedLmvImage& image : m_imageLoader->imagesInCache())
        if (image != m_hostImage)
            m_imageLoader->unloadForDisplay(image);
}

void MainWindow::cancelPreloading()
{
    for (const SharedLmvImage& image : m_fileManager->images())
        if (image != m_hostImage)  // holds the host's platform, which is not ours
            m_imageLoader->unloadForDisplay(image);
}

void MainWindow::startThumbnailsProcessing()
{
    const SharedLmvImage image = m_fileManager->currentImage();
    if (!image)
        return;
    // A host's image has no file: the thumbnails render from its platform.
    const QString path = image->filePath();
    QLMVPlatform* platform = path.isEmpty() ? image->platform() : nullptr;
    m_ui->looksViewWidget->startThumbnailsProcessing(path, platform);
    m_ui->presetWidget->startThumbnailsProcessing(path, platform);
}

// Binding the current image

void MainWindow::setCurrentImage()
{
    // Can run several times for one image: when the index changes, and again when the visibility
    // status changes, until the image is displayed. Only the call that finds it displayed binds it
    // to the panels.
    SharedLmvImage image = m_fileManager->currentImage();
    if (!image)
        return;
    // An image that was left while it was still loading must not call back here when its status
    // changes later.
    if (m_currentImage)
        disconnect(m_currentImage.data(), &LmvImage::requestVisibilityStatusChange, this, &MainWindow::setCurrentImage);
    m_currentImage = image;
    if (image->visibilityStatus() != LmvImage::DISPLAYED) {
        connect(image.data(), &LmvImage::requestVisibilityStatusChange, this, &MainWindow::setCurrentImage,
                Qt::UniqueConnection);
        return;
    }
    m_ui->pageGridView->setCurrentImage(image);
    if (image->loadStatus() == LmvImage::LOAD_FAILED)
        showNothingOfAnotherImage(image);
    // pageSettled marks a photograph as displayed whether its load succeeded or not, so the load
    // status decides here: a failed load has cleared the panels just above, and only a finished
    // one is bound to them.
    if (image->loadStatus() == LmvImage::EDITED_LOADED) {
        showImageControls(true);
        m_ui->navigator->setLmvImage(image);
        applyUberToControls(image->uber() ? image->uber()->uberStrength : 100);
        m_undoGroup->setActiveStack(image->undoStack());
        startThumbnailsProcessing();
        updateRawWidget();
        connectCurrentImage();
        m_ui->cropWidget->imageChanged(image->sizeFullRes(), image->cropSettings());
        m_ui->quickCorrectWidget->setImage(image);
    }
    disconnect(image.data(), &LmvImage::requestVisibilityStatusChange, this, &MainWindow::setCurrentImage);
}

// A photograph that cannot be opened has nothing to show in the panels; they must not go on
// showing the photograph before it.
void MainWindow::showNothingOfAnotherImage(const SharedLmvImage& image)
{
    m_ui->navigator->setLmvImage(SharedLmvImage());
    m_ui->histogram->clear();
    m_ui->presetWidget->startThumbnailsProcessing(QString(), nullptr);
    m_ui->looksViewWidget->startThumbnailsProcessing(QString(), nullptr);
    m_ui->RawAdjustmentsWidget->setRawProperties(false, QString(), QString());
    m_ui->cropWidget->imageChanged(QSize(), CropSettings());
    m_ui->faceSelectionWidget->setSFBFacesModel(nullptr);
    // The undo stack and the preset shown from here on are those of the photograph that failed, so
    // undo does not reach into the one before it.
    m_undoGroup->setActiveStack(image->undoStack());
    m_ui->presetCarousel->setCurrentPreset(image->preset());
    m_ui->presetWidget->setCurrentPreset(image->preset());
    updateControls();
    showImageControls(false);
}

// The tool panels, the strength and the zoom belong to a photograph shown: with none (one that
// cannot be opened) they go, rather than go on showing the values of the photograph before.
void MainWindow::showImageControls(bool shown)
{
    m_ui->rightToolbarScrollAreaContents->setVisible(shown);
    m_ui->strengthWidget->setEnabled(shown);
    m_floatingStrenghtWidget->setEnabled(shown);
    m_ui->zoomSlider->setEnabled(shown);
    if (!shown) {
        m_ui->strengthWidget->clearValue();
        m_floatingStrenghtWidget->form()->uberStrength->clearValue();
        m_ui->zoomLabel->clear();
        m_ui->zoomIcon->setText(QString());
    } else if (ImageArea* area = activeImageArea()) {
        // The zoom label was emptied when the controls were switched off, and no change of zoom
        // has to follow. The present zoom is therefore written back by hand.
        on_activeImageArea_zoomChanged(area->zoom());
    }
}

// Ties the panels to m_currentImage. Each connection made here is recorded in one of two lists so
// that disconnectCurrentImage can cut it. A connection that is not recorded would go on acting for
// this image after another has become current.
void MainWindow::connectCurrentImage()
{
    if (!m_currentImageConnections.isEmpty()) {
        disconnectCurrentImage();
        qDebug() << "MainWindow::connectCurrentImage : Already connected";
    }
    SharedLmvImage image = m_currentImage;
    // The handlers capture this plain pointer on purpose: a shared pointer held by a connection of
    // the image itself would keep the image alive for as long as that connection exists.
    LmvImage* raw = image.data();
    m_currentImageConnections << connect(raw, &LmvImage::requestSFBFacesModelChange, [this, raw]() {
        m_ui->faceSelectionWidget->setSFBFacesModel(raw->sfbFacesModel());
    });
    // The signal reports later changes only, so the present model is handed over directly. The
    // crop, the presets and the detector's results are treated in the same way further down.
    m_ui->faceSelectionWidget->setSFBFacesModel(raw->sfbFacesModel());
    m_currentImageConnections << connect(m_ui->cropWidget, &CropWidget::requestSettingsChange, this,
                                         [this](CropSettings settings, bool userTriggered) {
                                             if (!m_currentImage)
                                                 return;
                                             // A change made by the user that differs from the
                                             // stored crop becomes an edit of the image, and its
                                             // state signal brings it back through onStateChanged.
                                             // Anything else only updates what is shown. The
                                             // comparison keeps the widget's own echo from
                                             // becoming a second edit.
                                             if (userTriggered && settings != m_currentImage->cropSettings()) {
                                                 m_currentImage->setCropSettings(settings, IMMEDIATE);
                                             } else {
                                                 applyCropSettings(settings);
                                                 if (ImageModel* model = m_currentImage->imageModel())
                                                     model->applyCrop(settings);
                                             }
                                         });
    applyCropSettings(image->cropSettings());
    // Cut with the binding, so that an earlier image never shows the filter's mask again.
    m_maskConnections << connect(m_ui->graduatedFilterWidget, &GraduatedFilterWidget::maskChanging, raw,
                                 &LmvImage::showMask);
    m_maskConnections << connect(m_ui->graduatedFilterWidget, &GraduatedFilterWidget::maskChangeFinished, raw,
                                 &LmvImage::hideMask);
    m_currentImageConnections << connect(m_ui->presetCarousel, &PresetCarousel::requestActivatePreset, this,
                                         [this](QSharedPointer<Preset> preset) {
                                             m_latestPersistantPreset = preset;
                                             m_currentImage->setPreset(preset, QStringLiteral("carousel"), IMMEDIATE);
                                         });
    m_currentImageConnections << connect(m_ui->presetWidget, &PresetWidget::requestActivatePreset, this,
                                         [this](QSharedPointer<Preset> preset) {
                                             m_latestPersistantPreset = preset;
                                             m_currentImage->setPreset(preset, QStringLiteral("presetWidget"),
                                                                       IMMEDIATE);
                                         });
    m_currentImageConnections << connect(raw, &LmvImage::requestStateChange, this, &MainWindow::onStateChanged);
    m_ui->presetCarousel->setCurrentPreset(image->preset());
    m_ui->presetWidget->setCurrentPreset(image->preset());
    publishPresets();
    updateControls();
    m_currentImageConnections << connect(raw, &LmvImage::requestImageChange, [this, raw](LmvImage::ImageTypes changes) {
        // Changes of other image types are passed over, and so are those that come before the
        // edited image is loaded.
        if (raw->loadStatus() == LmvImage::EDITED_LOADED && (changes & LmvImage::EDITED_LOW_RES) && m_currentImage) {
            doLowResPostApply(m_currentImage);
            fillHistogram();
        }
    });
    doLowResPostApply(image);
    if ((image->loadStatus() == LmvImage::ORIGINAL_LOADED || image->loadStatus() == LmvImage::EDITED_LOADED) &&
        image->platform())
        m_currentImageConnections << connect(image->platform(), &QLMVPlatform::progress, this,
                                             &MainWindow::updateProgressIndicator);
    // Replaces the pick made on the photograph before with this image's own.
    m_latestPersistantPreset = image->latestPersistentPreset();
}

void MainWindow::disconnectCurrentImage()
{
    if (!m_ui)
        return;
    // The faces model comes from the image, so the panel lets go of it before the image can be
    // freed. The job panel gets null, meaning no settings, until updateControls gives it those of
    // the next image.
    m_ui->faceSelectionWidget->setSFBFacesModel(nullptr);
    m_ui->jobPostprocessingWidget->readParams(nullptr);
    for (const QMetaObject::Connection& c : m_currentImageConnections)
        disconnect(c);
    m_currentImageConnections.clear();
    for (const QMetaObject::Connection& c : m_maskConnections)
        disconnect(c);
    m_maskConnections.clear();
}

void MainWindow::publishPresets()
{
    if (!m_currentImage)
        return;
    CategoryBroadcaster::instance()->setCurrentImagePresets(
        m_currentImage->preset(), m_presetManager->presetForCategory(m_currentImage->detectedClass()));
}

// An edit made in a panel comes back here by way of the image, so the controls show what the image
// has stored and not what was typed. Only the parts named in properties are handed on, and a state
// without a strength is tested for. updateControls runs in each case.
void MainWindow::onStateChanged(SharedLmvImageState state, LmvImage::StateProperties properties)
{
    if (properties & LmvImage::CORRECTIONS) {
        publishPresets();
        m_ui->presetCarousel->setCurrentPreset(state->preset);
        m_ui->presetWidget->setCurrentPreset(state->preset);
    }
    if ((properties & LmvImage::UBER) && state->uber)
        applyUberToControls(state->uber->uberStrength);
    if (properties & LmvImage::CROP)
        applyCropSettings(state->cropSettings);
    updateControls();
}

// Shows one strength on four controls without making an edit of it. Their signals are blocked for
// the moment of setting; otherwise they would return to the edit handlers and be stored as a new
// change. Values are held to 0 to 200, so 250 is shown as 200.
void MainWindow::applyUberToControls(int value)
{
    value = std::clamp(value, 0, 200);
    for (QObject* o : std::initializer_list<QObject*>{m_ui->strengthWidget, m_floatingStrenghtWidget,
                                                      m_ui->pageGridView, m_ui->quickCorrectWidget}) {
        const QSignalBlocker block(o);
        if (o == m_ui->strengthWidget)
            m_ui->strengthWidget->setValue(value);
        else if (o == m_floatingStrenghtWidget)
            m_floatingStrenghtWidget->setUber(value);
        else if (o == m_ui->pageGridView)
            m_ui->pageGridView->setQuickCorrectValue(QC_STRENGTH, value);
        else
            m_ui->quickCorrectWidget->setQuickCorrectValue(QC_STRENGTH, value);
    }
}

void MainWindow::updateControls()
{
    if (!m_currentImage || !m_currentImage->preset())
        return;
    const QLMVParams* stack = m_currentImage->preset()->paramsStack();
    QScrollBar* bar = m_ui->rightToolbarScrollArea->verticalScrollBar();
    // Reading new values can show, hide or resize parts of the panels and so shift the scroll
    // position, which is put back after the loop. A readParams must not emit changed: for a
    // connected panel that would come back through on_settingsChanged as an edit.
    const int scroll = bar->value();
    for (LMVParamsFill* panel : std::initializer_list<LMVParamsFill*>{
             m_ui->toneWidget, m_ui->colorWidget, m_ui->looksWidget, m_ui->looksViewWidget, m_ui->detailsWidget,
             m_ui->faceWidget, m_ui->eyesWidget, m_ui->skinWidget, m_ui->makeupWidget, m_ui->preprocessWidget,
             m_ui->pageGridView, m_ui->finishingToolsWidget, m_ui->graduatedFilterWidget, m_ui->quickCorrectWidget,
             m_ui->jobPostprocessingWidget})
        panel->readParams(stack);
    bar->setValue(scroll);
    const LMVParams* main = stack ? stack->params(0) : nullptr;
    m_floatingStrenghtWidget->setLooksVisible(main && main->outLUT != zeroGuid());
    m_ui->RawAdjustmentsWidget->readParamsRaw(m_currentImage->rawParams());
}

// Passes the detector's findings on, first into the image and then to the panels, which are asked
// only when the detector is done and the image has a preset. The panels get the preset's own stack
// and not a copy, so what one of them writes there changes the preset in use.
void MainWindow::doLowResPostApply(SharedLmvImage image)
{
    if (!image)
        return;
    image->updateParamsFromDetector();
    LMVDetector* detector = image->detector();
    if (!detector || !detector->bDone || !image->preset())
        return;
    QLMVParams* stack = image->preset()->paramsStack();
    for (LMVParamsFill* panel : std::initializer_list<LMVParamsFill*>{
             m_ui->toneWidget, m_ui->colorWidget, m_ui->looksWidget, m_ui->detailsWidget, m_ui->faceWidget,
             m_ui->eyesWidget, m_ui->skinWidget, m_ui->makeupWidget, m_ui->preprocessWidget, m_ui->pageGridView,
             m_ui->finishingToolsWidget, m_ui->graduatedFilterWidget, m_ui->quickCorrectWidget,
             m_ui->jobPostprocessingWidget})
        panel->postApply(stack, detector);
}

void MainWindow::fillHistogram()
{
    if (!m_currentImage)
        return;
    const CropSettings crop = m_currentImage->cropSettings();
    if (crop.enabled && crop.cropRect.width() > 0 && crop.cropRect.height() > 0) {
        // A local value whose address is handed over; it ends with this block, so fill must not
        // keep the pointer. A crop that is switched on but has no area takes the other branch, and
        // the whole image is measured.
        LMVCropSettings settings = crop.toLMVSettings();
        m_ui->histogram->fill(m_currentImage->platform(), false, &settings);
    } else {
        m_ui->histogram->fill(m_currentImage->platform(), false, nullptr);
    }
}

void MainWindow::updateRawWidget()
{
    if (!m_currentImage)
        return;
    bool isRaw = false;
    QString camera, lens;
    if (QLMVPlatform* platform = m_currentImage->platform()) {
        bool flag = false;
        std::string cameraText, lensText;
        int width = 0, height = 0;
        // Only a result of 0 is taken as success. The values are read into locals first, so after
        // a failure the panel is told that the file is not raw and gets empty names, not half of
        // an answer.
        if (platform->getImageProperties(&flag, cameraText, lensText, &width, &height) == 0) {
            isRaw = flag;
            camera = QString::fromStdString(cameraText);
            lens = QString::fromStdString(lensText);
        }
    }
    m_ui->RawAdjustmentsWidget->setRawProperties(isRaw, camera, lens);
}

void MainWindow::applyCropSettings(const CropSettings& settings)
{
    m_ui->cropWidget->setCropSettings(settings);
    fillHistogram();
}

// Edits

void MainWindow::on_settingsChanged(bool moving)
{
    // sender() gives an object only while a signal is being delivered to this window, so calling
    // this method from elsewhere finds no panel and does nothing. The cast goes sideways from
    // QObject to the parameter interface, hence dynamic_cast.
    auto* panel = dynamic_cast<LMVParamsFill*>(sender());
    if (!panel || !m_currentImage || !m_currentImage->preset())
        return;
    QLMVParams stack(4);
    // The panel writes into a copy of the current settings. Fields that it does not own keep their
    // values, and the preset in use stays unchanged until the image takes over the result. While a
    // slider is being moved the change is pushed as DELAYED, and at the end as IMMEDIATE.
    stack = *m_currentImage->preset()->paramsStack();
    panel->fillParams(&stack);
    const PushOption option = moving ? DELAYED : IMMEDIATE;
    // For these two panels the whole stack is handed on. For the others only block 0 is, so
    // anything another panel wrote into a later block would be lost here.
    if (sender() == m_ui->graduatedFilterWidget || sender() == m_ui->finishingToolsWidget)
        m_currentImage->setCorrectionParamsGF(stack, QStringLiteral("settings"), option);
    else
        m_currentImage->setCorrectionParams(*stack.params(0), QStringLiteral("settings"), option);
}

void MainWindow::on_settingsChanged_raw()
{
    if (!m_currentImage)
        return;
    // A new object is filled even when the image already has raw settings, so the object it holds
    // is not altered before setCorrectionParamsRaw is called.
    QSharedPointer<LMVRAWParams> params(new LMVRAWParams);
    if (m_currentImage->rawParams()) {
        *params = *m_currentImage->rawParams();
    } else {
        auto defaults = std::make_shared<LMVRAWParams>();
        QLMVPlatform::initializeDefaultRawParams(defaults);
        *params = *defaults;
    }
    m_ui->RawAdjustmentsWidget->fillParamsRaw(params);
    m_currentImage->setCorrectionParamsRaw(params);
}

void MainWindow::on_uberChanged(int value, bool moving)
{
    if (m_currentImage)
        m_currentImage->setUberValue(value, moving ? DELAYED : IMMEDIATE, false);
}

// Sets the exposure, or adds to it when abs is false, and limits it to -100 to 150: 140 plus 20
// becomes 150. A value above zero goes into strength with the exposure correction on. Zero and
// below switch that off and go into iFinishExposure, so -20 gives strength 0 and iFinishExposure
// -20. Each branch also resets the other one's field, so the two never add up.
void MainWindow::changeExposure(SharedLmvImage image, int newExposure, bool abs)
{
    if (!image || !image->preset() || !image->preset()->paramsStack())
        return;
    LMVParams block = *image->preset()->paramsStack()->params(0);
    if (!abs)
        newExposure += image->exposureStrength();
    newExposure = std::clamp(newExposure, -100, 150);
    if (newExposure > 0) {
        block.strength = newExposure;
        block.exposureOn = true;
        block.ASSOn = false;
        block.bGroupTone = true;
        block.bGroupFinishing = false;
        block.iFinishExposure = 0;
    } else {
        block.strength = 0;
        block.exposureOn = false;
        block.ASSOn = false;
        block.bGroupFinishing = true;
        block.iFinishExposure = newExposure;
        block.bFinishExposure = true;
    }
    image->setCorrectionParams(block, QStringLiteral("exposure"), IMMEDIATE);
}

void MainWindow::on_actionCopySettings_triggered()
{
    if (!m_currentImage || !m_currentImage->preset())
        return;
    // The holder is made at the first copy, which also enables pasting, and later copies overwrite
    // its contents. The values are copied, so editing the photograph afterwards does not change
    // what will be pasted. The destructor frees the holder.
    if (!m_copiedParams) {
        m_copiedParams = new QLMVParams(4);
        m_ui->actionPasteSettings->setEnabled(true);
    }
    *m_copiedParams = *m_currentImage->preset()->paramsStack();
}

void MainWindow::on_actionPasteSettings_triggered() { setCurrentParams(m_copiedParams); }

// Accepts null, so pasting before anything was copied does nothing. Settings equal to a stored
// preset select that preset; others go in as the whole stack, so the later blocks are pasted along
// with the first.
void MainWindow::setCurrentParams(QLMVParams* params)
{
    if (!m_currentImage || !params)
        return;
    if (QSharedPointer<Preset> stored = m_presetManager->findMatchingToParams(params))
        m_currentImage->setPreset(stored, QStringLiteral("setCurrentParams"), IMMEDIATE);
    else
        m_currentImage->setCorrectionParamsGF(*params, QStringLiteral("setCurrentParams"), IMMEDIATE);
}
