// Accepting files dragged in from outside, and swapping a dock's title bar widget.

#include "Utilities/Widgets/DragDropUtils.h"

#include "Utilities/FileUtilities.h"

#include <QDebug>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

// DragDropUtils::openFiles belongs to the file opener (Catalogue/FileOpenerDrops.cpp).

void DragDropUtils::ExternalFile::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    for (const QUrl& url : event->mimeData()->urls()) {
        if (extensionCategory(QFileInfo(url.toLocalFile())) != 0) {
            event->accept();
            return;
        }
    }
}

void DragDropUtils::ExternalFile::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            continue;
        qDebug() << "Opening dragged and dropped file " << info.absoluteFilePath();
        paths << info.absoluteFilePath();
    }
    if (!paths.isEmpty())
        openFiles(paths);
}

void Utilities::replaceTitleBarWidget(QDockWidget& dock, QWidget* widget)
{
    QWidget* old = dock.titleBarWidget();
    dock.setTitleBarWidget(widget);
    if (old && old != widget)
        delete old;
}
