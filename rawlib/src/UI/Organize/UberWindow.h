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

    // The thumbnail grid; null while the window has none.
    ThumbView* m_thumbView = nullptr;

    // What the main window and its menu bar call.
    // Index 0 shows or hides the thumbnail grid, index 1 the image viewer.
    void togglePanel(int index, bool show);
    // Re-creates the window's actions and binds them to this window.
    void setupActions();
    void printSelected(PrintQueue* queue);
    void folderSelected(FolderQueue* queue);
    // View mode 0 to 7 (the four views in two orientations).
    void setView(int mode, bool flag);
    // The mode becomes (mode + 4) modulo 8.
    void toggleOrientation();
    int openDocInDir(QString path);

    // The splitter between grid and viewer, the queue tool box, the folder tree, the two tool
    // bars whose toggle actions the main window registers, and the viewer; each may be null.
    QSplitter* m_innerSplitter = nullptr;
    QueueToolBox* m_queueToolBox = nullptr;
    DirectoryView* m_directoryView = nullptr;
    ThumbZoomBar* m_thumbZoomBar = nullptr;
    DorrinToolBar* m_imageToolBar = nullptr;
    MultiImageView* m_viewer = nullptr;
    // Raised while setView switches the layout.
    bool m_switchingView = false;
    int m_viewMode = 0;
    // The command line named files to open at first show.
    bool m_startupFiles = false;
};
