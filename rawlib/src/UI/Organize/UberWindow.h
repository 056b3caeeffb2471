#pragma once
// The organize window. Only what the container selection controller uses is declared so far;
// the window comes with the organize window's issue.

#include <QFlags>
#include <QString>
#include <QWidget>

class BatchQueue;
class ThumbView;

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
};
