// The one editing window of every build: opens images, pages through them with a preload cache,
// binds the current image to the tool panels and records each change as an undoable state of
// that image. Saving and applying are requested by signal; the shells carry them out.
#pragma once

#include "GlobalOperationsManager.h"
#include "JobConfiguration.h"
#include "JobDialog.h"
#include "LmvImage.h"
#include "MainWindowOptions.h"
#include "QuickCorrectAction.h"

#include <QAtomicInt>
#include <QHash>

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <QMetaObject>
#include <QSet>
#include <QSharedPointer>

#include <memory>
#include <string>

// Declares the window class that joins the form's widgets to the file manager, image loader,
// preset manager and undo group. Control comes in through public methods and slots, the private
// handlers act on the current image and page, and results leave as signals. The handlers share one
// set of members, above all the form, the options and the current image, so a change to one of
// these can be felt in several groups of methods. Ownership is mixed: some members are
// unique_ptrs, some are QPointers that clear themselves, and the raw pointers say nothing about
// who deletes them.
class ATApp;
class ATConfig;
class FloatingWidget;
class QAction;
class QPainter;
class QProgressDialog;
class PresetGroup;
class QMessageBox;
class ImageArea;
class QGraphicsPixmapItem;
class WaitingSpinnerWidget;
class ImageLoader;
class OpenFileManager;
class PresetFileSystemSynchronizer;
class PresetManager;
class QLMVParams;
class QLMVPlatform;
class QUndoGroup;
class Ui_MainWindow;

// As a QWidget it belongs to the GUI thread, so work done on other threads has to reach its
// methods through queued signals. m_pendingSaves is atomic and can be read without that detour.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options, QWidget* parent = nullptr);
    // Must be defined where ATConfig and ATApp are complete types, because the unique_ptr members
    // delete them and this header only forward-declares them. Members go before the base class
    // deletes the window's QObject children, so a child's destructor must not reach back into
    // them.
    ~MainWindow() override;

    bool canShow() const { return m_bCanShow; }
    void restoreUiState();
    void cancelPreloading();

    Ui_MainWindow* form() const { return m_ui; }
    // Null once the editor widget has been destroyed, since the member behind it is a QPointer.
    // Test the result on each use instead of keeping it.
    QWidget* rawEditor() const { return m_rawEditor; }
    OpenFileManager* fileManager() const { return m_fileManager; }
    PresetManager* presetManager() const { return m_presetManager; }
    ImageLoader* imageLoader() const { return m_imageLoader; }
    QUndoGroup* undoGroup() const { return m_undoGroup; }
    // Returned by value, so what the caller holds does not change when the window moves on to
    // another image. It can be empty, which callers have to test.
    SharedLmvImage currentImage() const { return m_currentImage; }
    // Dereferences m_options without a check, so the options must be set before the first call.
    // The reference is good only while the window lives.
    const MainWindowOptions& options() const { return *m_options; }
    bool pageLoading() const { return m_pageLoading; }
    // Edit, "Edit Original in Photoshop": shown when the user has named an outside editor.
    QAction* editOriginalAction() const { return m_editOriginalAction; }
    QList<SharedLmvImage> getImagesToPreload(QList<SharedLmvImage> imagesOnPage) const;
    void zoomIn();
    // Triggers at most one of the seven actions by mouse button and modifiers.
    void performQuickCorrect(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QAction* increment,
                             QAction* decrement, QAction* increase, QAction* decrease, QAction* setMin,
                             QAction* setMax, QAction* reset);
    // The seven actions of a quick-correction target, in the order of performQuickCorrect.
    QList<QAction*> quickCorrectActions(QuickCorrectAction target) const;

    // Job mode.
    void handleJobOpening(QStringList fileNames);
    void configureJob(QString sourceFolder);
    void configureJob(QStringList sourceFiles);
    void configureJob(JobConfiguration jobFromManifest);
    bool openJobDialog(QString sourceFolder, JobDialog::OpenType openType);
    const JobConfiguration& jobConfiguration() const { return m_jobConfiguration; }
    // The folder of the first path, shortened until every path starts with its text.
    static QString jobFolderOf(const QStringList& paths);
    // The job's trigger file: made only where nothing is, removed only when it is an empty
    // regular file (never through a symbolic link). The path comes from outside the program.
    [[nodiscard]] static bool createTriggerFile(const QString& path);
    // Static, so it needs no window. The bool is the caller's only word on success, and nodiscard
    // makes the compiler warn when it is dropped.
    [[nodiscard]] static bool removeTriggerFile(const QString& path);
    // Writes the job's trigger file, or says that it could not.
    void signalJobFinished(const QString& path);
    // Tells the user, without waiting for an answer, that something of theirs was not stored.
    void warnNotStored(const QString& text);

    // Saving: blocks until the background saves are done (for a shell about to quit).
    void warnIfPendingSaves();
    // The acquire read makes work published by a releasing or ordered change of the counter
    // visible to the caller. The number is a snapshot and may be out of date as soon as it is
    // returned.
    int pendingSaves() const { return m_pendingSaves.loadAcquire(); }

signals:
    void applyActivated();
    void cancelActivated();
    // The default argument saves the emitter from naming the flag, but the signal still carries
    // both values. A connected slot may take just the images and ignore the flag.
    void requestSaveFiles(QList<QSharedPointer<LmvImage>> images, bool forceDialog = false);
    void requestUploadHalcyne(QList<QString> savedPaths, const JobConfigurationUploadHalcyne& upload,
                              bool withProgressDialog);
    void pageSizeChanged(int newPageSize);
    void pageLoaded(QList<QSharedPointer<LmvImage>> imagesOnPage);

public slots:
    void addFiles(QStringList fileList, bool bLoadAdded = true);
    void openRawEditor(QList<QSharedPointer<LmvImage>> images);
    // With two overloads, &MainWindow::openRawEditor alone is ambiguous in a connect call, so name
    // the wanted one with qOverload or a cast.
    void openRawEditor(QList<QSharedPointer<LmvImage>> images, QSharedPointer<LmvImage> selectedImage);
    void showPage(QList<QSharedPointer<LmvImage>> images);
    void updatePreloadCache(QList<QSharedPointer<LmvImage>> images, bool bPreloadOnlyPassedImages);
    void updateProgressIndicator(int iCur, int iTotal);
    void setCurrentImage();
    void on_settingsChanged(bool moving);
    void on_settingsChanged_raw();
    void on_uberChanged(int value, bool moving);
    void changeExposure(SharedLmvImage image, int newExposure, bool abs = false);
    void setCurrentParams(QLMVParams* params);
    void on_histogramClippingChanged(bool whites, bool blacks);
    void activeImageAreaChanged(int index, ImageArea* current, ImageArea* previous);
    // Connected and disconnected by hand in activeImageAreaChanged, so that the zoom read-out
    // follows one area at a time.
    void on_activeImageArea_zoomChanged(float zoom);
    void on_applyProgress(int done, int total);
    void initLongProgressIndication();
    void onExportToAPI(QWidget* parent);
    // Usage events, recorded in the session's metrics store.
    void appEventTriggered(std::string category, std::string name);
    void appNumEventTriggered(std::string category, std::string name, double value);
    void appTxtEventTriggered(std::string category, std::string name, std::string text);
    void appTxtEventTriggeredImageSaved(QSharedPointer<Preset> preset, bool cropOn);
    // Presets from the window.
    void createPreset(PresetGroup* group = nullptr, QString defaultName = QString());
    void deletePreset(QSharedPointer<Preset> preset);
    void deleteGroup(PresetGroup* group);

private slots:
    // Slots named on_object_signal match the pattern that QMetaObject::connectSlotsByName looks
    // for. Where a connection is made that way, renaming the slot or the widget breaks it without
    // a compile error.
    void on_actionOpen_triggered();
    void on_actionCopySettings_triggered();
    void on_actionPasteSettings_triggered();
    void on_actionClose_triggered();
    void on_actionCloseAll_triggered();
    void on_toggleQuickCorrectButton_toggled(bool checked);
    void on_leftToolBarToggled(bool checked);
    void on_rightToolBarToggled(bool checked);
    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionSaveAll_triggered();
    void on_closeAndSaveButton_clicked();
    void mainApplyClicked();
    void mainCancelClicked();
    void on_aboutButton_clicked();
    void on_actionAbout_triggered();
    void on_learnButton_clicked();
    void on_actionUserManual_triggered();
    void on_actionGetSupport_triggered();
    void on_hwlButtonMainwindow_clicked();
    void on_actionPrint_triggered();

private:
    enum ColorChannel { Red = 0, Green = 1, Blue = 2 };
    void setUpShortCuts();
    void restoreToolBarToggleStates();
    void changeStrength(int value);
    void changeColorChannel(ColorChannel channel, int step);
    void setColorChannel(ColorChannel channel, int value);
    void openFilesDialog();
    QStringList openStartFiles();
    void openFirstContent();
    void openJobFolderDialog();
    void applyJobPreset();
    void unsupportedFilesDialog(const QString& text);
    void handleRawFiles(QStringList files);
    void openRawEditorDialog(QList<QSharedPointer<LmvImage>> images);
    void loadLooks();
    void loadPresets();
    void startCompanionCheck();
    QSharedPointer<Preset> readLastUsedPreset();
    void openHostImage();
    void chooseDefaultPreset();
    void wireViews();
    void wireFileControls();
    void wireEdits();
    void selectInitialView();
    void applyCurrentZoomMode();
    ImageArea* activeImageArea() const;
    void setupHomeScreen();
    // The three flags are independent: the drop picture and the spinner can each be on or off
    // whether or not the home screen itself is visible.
    void setHomeScreenVisibility(bool visible, bool showDrop, bool showLoader);
    void updateQuickCorrectButtonVisibility();
    void removeExtendedViewControls();
    void positionFloatingStrengthWidget();
    void toggleZoomControls(bool enabled);
    void onCropModeChange(bool enabled, bool userTriggered);
    void onJobPostprocessingAction(int action);
    void wireChrome();
    void installSpaceBarFilter();
    void updateMenuItemsEnabled(bool enabled);
    void pageSettled(const QList<SharedLmvImage>& page);
    void startThumbnailsProcessing();
    void editOriginalExternally();
    void reloadEditedImage(SharedLmvImage image);
    void showNothingOfAnotherImage(const SharedLmvImage& image);
    void showImageControls(bool shown);

    void connectCurrentImage();
    // Has to run before m_currentImage is replaced if the old image's signals are no longer to
    // reach this window.
    void disconnectCurrentImage();
    void onStateChanged(SharedLmvImageState state, LmvImage::StateProperties properties);
    void applyUberToControls(int value);
    void updateControls();
    void doLowResPostApply(SharedLmvImage image);
    void fillHistogram();
    void updateRawWidget();
    void applyCropSettings(const CropSettings& settings);
    void publishPresets();
    void startUsageTracking();
    void saveImages(const QList<QSharedPointer<LmvImage>>& images, const JobConfiguration& job);
    void saveAndCloseImagesWithProgress(const QList<QSharedPointer<LmvImage>>& images, const JobConfiguration& job);
    void finishSavedImages(const QList<QSharedPointer<LmvImage>>& savedImages, bool unload);
    void showAboutBox();
    void printCurrentImage();
    void drawImageForPrinting(QPainter& painter, QImage& image);

protected:
    void updateProgressIndicatorSaving(bool uploading = false);
    void configureLmvControls();
    void processRaiseMainWindow();
    // Uses the form and the floating strength control without a null test, so both must exist
    // before the first resize event is delivered.
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    OpenFileManager* m_fileManager;
    // Protected like m_fileManager, so a derived window can reach both directly. The unique_ptr
    // deletes the options together with the window.
    std::unique_ptr<MainWindowOptions> m_options;

private:
    Ui_MainWindow* m_ui;
    std::unique_ptr<ATConfig> m_ATConfig;
    // Declared after m_ATConfig and therefore destroyed before it. Keep this order if the one may
    // still use the other while it shuts down.
    std::unique_ptr<ATApp> m_ATApp;
    PresetManager* m_presetManager;
    // Multiplies the zoom for display, so the percentage counts device pixels: a zoom of 0.5 at a
    // ratio of 2.0 reads 100%.
    double m_devicePixelRatio = 1.0;
    bool m_bIsPhotoshopPlugin = false;
    bool m_bCanShow = true;
    QSharedPointer<Preset> m_latestPersistantPreset;
    QAction* m_zoomInAction = nullptr;
    QAction* m_editOriginalAction = nullptr;
    // Switched on and off as a group by toggleZoomControls, which crop mode calls. An action added
    // here is therefore disabled while cropping, and a null entry would crash the loop.
    QList<QAction*> m_zoomControls;
    QHash<int, QList<QAction*>> m_quickCorrectActions;
    QLMVParams* m_copiedParams = nullptr;
    // Stands in for the right tool bar and is visible only while that bar is hidden. It is
    // positioned by hand, so code that changes the window's geometry has to place it again.
    FloatingWidget* m_floatingStrenghtWidget;
    JobConfiguration m_jobConfiguration;
    WaitingSpinnerWidget* m_fileLoadingSpinner = nullptr;
    // Owned by the home screen's scene while it is in it. After removeItem the scene no longer
    // owns it, and this pointer is what lets it be added again.
    QGraphicsPixmapItem* m_homescreenItemDrop = nullptr;
    // Context object of the running progress display. It deletes itself when the display ends, and
    // the QPointer then reads null, so deleting through it again does nothing.
    QPointer<QObject> m_longProgressGuard;
    QUndoGroup* m_undoGroup;
    GlobalOperationsManager* m_globalOpsManager;
    // GlobalOperation is nested in GlobalOperationsManager and cannot be forward-declared from
    // outside, which is why that header is included above.
    std::unique_ptr<GlobalOperationsManager::GlobalOperation> m_applyPresetOp;
    SharedLmvImage m_currentImage;
    // Kept as handles so that just these connections can be cut, leaving other connections to the
    // same image in place.
    QList<QMetaObject::Connection> m_currentImageConnections;
    QList<QMetaObject::Connection> m_maskConnections;
    QSet<SharedLmvImage> m_lastLoadedImages;
    QList<SharedLmvImage> m_preloadedImages;
    bool m_pageLoading = false;
    ImageLoader* m_imageLoader;
    PresetFileSystemSynchronizer* m_presetSynchronizer;
    QLMVPlatform* m_hostPlatform;
    SharedLmvImage m_hostImage;
    QPointer<QWidget> m_rawEditor;
    QLMVParams* m_hostParams;
    // Atomic because a save may finish on another thread. Pair the acquire read in pendingSaves
    // with a releasing or ordered change, or the reader may see the count before the work it
    // stands for.
    QAtomicInt m_pendingSaves = 0;
    QProgressDialog* m_saveDialog = nullptr;
    QProgressDialog* m_pendingSavesDialog = nullptr;
};
