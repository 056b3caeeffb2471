#pragma once
// The library's organize window: the tool box in a dock on the left, and in splitters the
// thumbnail grid (panel 0) and the viewer panel (panel 1) with the image viewer and its zoom
// tool bar. How the panels stand is one of eight view modes; the window keeps its looks across
// runs in the settings store.

#include "Catalogue/ImportJobTable.h"

#include <QFlags>
#include <QPointer>
#include <QString>
#include <QWidget>

class BatchQueue;
class CSlideshowController;
class DirectoryView;
class DorrinToolBar;
class FolderQueue;
class IDList;
class MultiImageView;
class PrintQueue;
class QDialog;
class QDockLeftWindow;
class QMainWindow;
class QMenu;
class QSplitter;
class QueueToolBox;
class ThumbView;
class ThumbZoomBar;

class UberWindow : public QWidget
{
    Q_OBJECT
public:
    // Builds the whole window; the library's main window must exist.
    UberWindow(QWidget* parent, Qt::WindowFlags flags);
    // A window without parts that is neither registered nor counted, for tests that give it
    // only the parts they exercise.
    enum BareTag { Bare };
    explicit UberWindow(BareTag, QWidget* parent = nullptr);
    ~UberWindow() override;

    // Index 0 shows or hides the thumbnail grid, index 1 the viewer panel.
    void togglePanel(int index, bool show);
    // For a triggered action: the sender's object name n gives togglePanel(n - 1, show).
    void doPanel(bool show);
    // Enabled states of the actions the window owns in the menu bar and tool bars.
    void setupActions();
    // Builds the inner splitter from the layout code and the panels' priorities: an odd code
    // puts the viewer above the grid, 0 the grid left of the viewer, another even code the
    // viewer alone (the grid then stands outside as a window of its own).
    void redoLayout();
    // The panels' inner sizes kept across a priority change.
    void saveWidgetSizes();
    void restoreWidgetSizes();
    // The zoom tool bar's cursor mode.
    int cursorMode() const;
    // Closes the slideshow settings dialog when it shows.
    void closeAll();
    void saveSettings();
    void restoreSettings();

    bool paintedFinal() { return true; }
    int openDoc(QString) { return -1; }
    int openDir(QString) { return -1; }
    int openLastDir() { return -1; }
    int openDocInDir(QString) { return 0; }
    void childExited(QWidget*) {}
    void updateCaption() {}
    void setupMenu(QMenu&) {}

    QueueToolBox* m_toolBox = nullptr;
    // The tool box's folder tree.
    DirectoryView* m_folderView = nullptr;
    ThumbView* m_thumbView = nullptr;
    // Holds the inner splitter as its central widget.
    QMainWindow* m_thumbMainWindow = nullptr;
    DorrinToolBar* m_zoomToolBar = nullptr;
    ThumbZoomBar* m_thumbZoomBar = nullptr;
    MultiImageView* m_viewer = nullptr;
    QWidget* m_viewerPanel = nullptr;
    // The file-system folder being browsed; empty when none.
    QString m_browseDir;
    IDList* m_idList = nullptr;
    // Panel 0 is the grid, panel 1 the viewer panel.
    QWidget* m_panels[2] = {nullptr, nullptr};
    int m_priority[2] = {0, 1};
    // -1 until the first setView.
    int m_viewMode = -1;
    int m_layout = 2;
    int m_panelSize[2] = {0, 0};
    QSplitter* m_inner = nullptr;
    QSplitter* m_outer = nullptr;
    // The pending layout-save timer, 0 when none.
    int m_saveTimer = 0;
    // redoLayout does nothing before the window is built.
    bool m_layoutReady = false;
    // Raised while setView switches the layout; the main window then keeps this window current.
    bool m_changingView = false;
    bool m_firstShow = true;
    // Set by the creator when the program arguments name files to open at the first show.
    bool m_openArgumentFiles = false;
    CSlideshowController* m_slideshow = nullptr;
    QDialog* m_slideshowDialog = nullptr;
    // The dock lives in the main window, which may delete it first.
    QPointer<QDockLeftWindow> m_settingsDock;

public slots:
    // Browses the same folder again, with a new import job.
    void refresh();
    void setCursorMode(int c);
    // Shows, raises and activates the slideshow settings dialog.
    void showSlideshow();
    // Mirrors a file-system folder into the temporary catalogue, shows its container and queues
    // its in-place import ahead of other jobs; switchView first turns the grid into a strip.
    void setBrowseDir(const QString& dir, bool switchView = true);
    void setIDList(IDList* list);
    // View mode 0 to 7 (four arrangements in two orientations).
    void setView(int mode, bool force = false);
    // Restores the defaults of the current mode.
    void resetView();
    // Captures the current arrangement into the current mode's record (the twin gets the
    // outer sizes).
    void saveView();
    // The mode becomes (mode + 4) modulo 8.
    void toggleOrientation();
    void removeSelected() {}
    // The grid's visible selection goes to the queue; a null queue takes nothing.
    void batchSelected(BatchQueue* queue = nullptr);
    void printSelected(PrintQueue* queue = nullptr);
    // Makes the folder tree select the queue's folder.
    void folderSelected(FolderQueue* queue = nullptr);
    void askedToFloat(bool state);
    void askedToDock(bool state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The first show's restore of the last run: false when a step failed.
    bool restoreLastRun();
    // Built by the full constructor: only such a window is counted and unregistered.
    bool m_built = false;

    // Folder browsing and folder sending.
public:
    enum FolderQueueFlag { IncludeSubfolders = 1, OnlyNewFiles = 2, ImportOnly = 4, UseGivenQueue = 8 };
    typedef QFlags<FolderQueueFlag> FolderQueueFlags;

    // Cancels and forgets the window's import job, if any.
    void cancelImportJob();
    // Queue the images of a file-system folder on a batch or print queue through an import job
    // of the temporary catalogue. Failures are told to the user.
    void sendFolderToBatchQueue(const QString& path, BatchQueue* queue, FolderQueueFlags flags);
    void sendFolderToPrintQueue(const QString& path, PrintQueue* queue, FolderQueueFlags flags);

    // The import job of the browsed folder; a null uid when none.
    ImportJobTable::ImportJob m_importJob;
};
