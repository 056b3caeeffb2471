#pragma once
// The organize window. Only what the container selection controller uses is declared so far;
// the window comes with the organize window's issue.

#include <QFlags>
#include <QString>
#include <QWidget>

class BatchQueue;
class DorrinToolBar;
class PrintQueue;
class QMainWindow;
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
    // The grid's thumbnail size bar, made before the grid; null while the window has none.
    ThumbZoomBar* m_zoomBar = nullptr;
    // The inner main window that holds the grid (the strip's zoom bar is placed on it).
    QMainWindow* m_thumbMainWindow = nullptr;
    // The viewer's tool bar: cursor modes, tool actions and the zoom slider.
    DorrinToolBar* m_toolBar = nullptr;
};
