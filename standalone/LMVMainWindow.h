// The standalone program's window: the shared correction window plus dropped files, batched
// file-open requests and the save flow (dialog or remembered options, save task, progress and
// the offer to close the saved photos).
#pragma once

#include "MainWindow.h"
#include "SaveFileDialog.h"

#include <QAbstractNativeEventFilter>
#include <QSharedPointer>
#include <QStringList>

#include <memory>

class QProgressDialog;
#include "SaveFilesTask.h"

// The standalone program's start-up options: the files or folders named on the command line, the
// start preset, menus, file controls, the crop and RAW tools, and the preload ratio stored in the
// settings ("preloadSizeRatio", 3 when unset). The window takes ownership.
MainWindowOptions* standaloneWindowOptions(const QStringList& fileList);

class LMVMainWindow : public MainWindow {
    Q_OBJECT
public:
    LMVMainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options, QWidget* parent = nullptr);
    ~LMVMainWindow() override;

    // Asks a running save to skip what it has not begun, before the window goes.
    void stopSaving();

public slots:
    void openFile(QString& fileName);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private slots:
    void slotApplyActivated();
    void slotCancelActivated();
    void saveFiles(QList<SharedLmvImage> images, bool forceDialog = false);
    void showProgress(int filesCount);
    void updateProgress();
    void onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn);
    void closeProgress(QList<SharedLmvImage> savedImages, QList<QString> savedPaths, int failedCount);
    void showCancelling();

private:
    void saveCorrectedImages(SaveDialogOptions saveOptions, QList<SharedLmvImage> images);
    void showKeepOrCloseDialog(QList<SharedLmvImage> savedImages, int failedCount,
                               const QList<SaveFilesTask::NotSaved>& notSaved = {});
    // Photos named in the closing offer itself; the rest are in its details.
    static constexpr int kNotSavedLinesShown = 12;
    void raiseWindow();
    void configureControls();

    QProgressDialog* m_progress = nullptr;
    int m_processed = 0;  // photos of the current save reported so far
    bool m_cancelled = false;  // the current save's Cancel was pressed
    bool m_stopping = false;   // the program is ending: no offer after the last save
    // The progress box blocks the window, and a blocked window hears no close request of the
    // window manager: this passes such a request on, so that closing during a save quits.
    class CloseRequests : public QAbstractNativeEventFilter {
    public:
        explicit CloseRequests(LMVMainWindow* window) : m_window(window) {}
        bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

    private:
        LMVMainWindow* m_window;
        unsigned m_protocols = 0, m_deleteWindow = 0;  // the X atoms, asked for once
        bool m_atomsKnown = false;
    };
    std::unique_ptr<CloseRequests> m_closeRequests;
    QSharedPointer<SaveFilesTask> m_worker;
    QStringList m_openFileBuffer;
    bool m_isOpenFileBuffering = false;
};
