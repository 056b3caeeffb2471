#pragma once
// The organize window. Only what the container selection controller uses is declared so far;
// the window comes with the organize window's issue.

#include <QFlags>
#include <QString>
#include <QWidget>

class BatchQueue;
class DirectoryView;
class DorrinToolBar;
class FolderQueue;
class MultiImageView;
class PrintQueue;
class QMainWindow;
class QSplitter;
class QueueToolBox;
class ThumbView;
class ThumbZoomBar;

class UberWindow : public QWidget
{
public:
    using QWidget::QWidget;

    enum FolderQueueFlag { IncludeSubfolders = 1, OnlyNewFiles = 2, ImportOnly = 4, UseGivenQueue = 8 };
    typedef QFlags<FolderQueueFlag> FolderQueueFlags;

    // A batch queue was chosen (its settings were just accepted).
    void batchSelected(BatchQueue* queue);
    // Queues the images of a file-system folder on a batch queue.
    void sendFolderToBatchQueue(const QString& folder, BatchQueue* queue, FolderQueueFlags flags);

    // Browses a file-system folder through the temporary catalogue.
    void setBrowseDir(const QString& folder, bool flag);
    // Shows, raises and activates the window's slideshow.
    void showSlideshow();

    // A print queue was chosen: the grid's visible selection goes to it.
    void printSelected(PrintQueue* queue);

    // The thumbnail grid; null while the window has none.
    ThumbView* m_thumbView = nullptr;

    // What the main window and its menu bar call.
    // Index 0 shows or hides the thumbnail grid, index 1 the image viewer.
    void togglePanel(int index, bool show);
    // Re-creates the window's actions and binds them to this window.
    void setupActions();
    void folderSelected(FolderQueue* queue);
    // View mode 0 to 7 (the four views in two orientations).
    void setView(int mode, bool flag);
    // The mode becomes (mode + 4) modulo 8.
    void toggleOrientation();
    int openDocInDir(QString path);

    // The splitter that holds the panels, the queue tool box, its folder tree, the inner main
    // window that holds the grid, the grid's thumbnail size control, the tool bar under the
    // viewer (zoom and cursor modes) and the viewer; each may be null.
    QSplitter* m_inner = nullptr;
    QueueToolBox* m_toolBox = nullptr;
    DirectoryView* m_folderView = nullptr;
    QMainWindow* m_thumbMainWindow = nullptr;
    ThumbZoomBar* m_thumbZoomBar = nullptr;
    DorrinToolBar* m_zoomToolBar = nullptr;
    MultiImageView* m_viewer = nullptr;
    // Raised while setView switches the layout.
    bool m_changingView = false;
    // -1 until the first setView.
    int m_viewMode = -1;

    // Builds the inner splitter from the layout code and the panels' priorities: an odd code
    // puts the viewer above the grid, 0 the grid left of the viewer, another even code the
    // viewer alone (the grid then stands outside as a window of its own).
    void redoLayout();
    // Captures the current arrangement into the current mode's record; resetView restores
    // that record's defaults.
    void saveView();
    void resetView();
    // The panels' inner sizes kept across a priority change.
    void saveWidgetSizes();
    void restoreWidgetSizes();

    // The splitter that holds the inner main window.
    QSplitter* m_outer = nullptr;
    // Panel 0 is the grid, panel 1 the viewer panel.
    QWidget* m_panels[2] = {nullptr, nullptr};
    int m_priority[2] = {0, 1};
    int m_layout = 2;
    int m_panelSize[2] = {0, 0};
    // redoLayout does nothing before the window is built.
    bool m_layoutReady = false;
    // The file-system folder being browsed; empty when none.
    QString m_browseDir;
    // The command line named files to open at first show.
    bool m_startupFiles = false;
};
