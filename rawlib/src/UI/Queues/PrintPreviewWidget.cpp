#include "UI/Queues/PrintPreviewWidget.h"

#include "Print/PrintLayout.h"
#include "Print/PrintPageAsset.h"
#include "Print/PrintQueue.h"

#include <QPaintEvent>
#include <QtPrintSupport/QPrinter>

PrintPreviewWidget::PrintPreviewWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QLatin1String(name));
    setBasePriority(110000);
}

PrintPreviewWidget::~PrintPreviewWidget()
{
    // The page task paints with our painter into our image. Sent to its last stage it touches
    // neither again: that stage only finishes the task. Waiting here in an event loop of our own
    // would deliver events to widgets that are half destroyed, so the task is stopped, not awaited.
    if (!pageTask.isNull()) {
        m_closing = true;
        pageTask->stage = 5;
        removeAsset(pageTask);
        pageTask.reset();
    }
    if (painter.isActive())
        painter.end();
}

void PrintPreviewWidget::regenPreview()
{
    if (!pageTask.isNull()) {
        pendingRegen = true;
        return;
    }
    if (!queue || !queue->printer)
        return;
    QPrinter* printer = queue->printer;
    const int w = width() - 4, h = height() - 4;
    const QMargins margins = printer->pageLayout().marginsPixels(printer->resolution());
    const int marginLeft = margins.left(), marginTop = margins.top();
    const QRect paper = printer->pageLayout().fullRectPixels(printer->resolution());
    const double pw = paper.right() - paper.left() + 1, ph = paper.bottom() - paper.top() + 1;
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0)
        return;
    double scale;
    QSize size;
    if (h / ph > w / pw) {
        scale = w / pw;
        size = QSize(w, int(w * ph / pw));
    } else {
        scale = h / ph;
        size = QSize(int(h * pw / ph), h);
    }
    if (size.isEmpty())
        return;
    if (previewImage.size() != size)
        previewImage = QImage(size, QImage::Format_RGB32);

    queue->preview.clear();
    QPainter sketch(&previewImage);
    sketch.eraseRect(previewImage.rect());
    PrintLayout* layout = queue->layout();
    const int n = layout ? layout->numImages() : 0;
    if (n == 0) {
        sketch.drawText(QRect(0, 0, previewImage.width() - 1, previewImage.height() - 1), Qt::AlignCenter,
                        QObject::tr("No Images Fit"));
        return;
    }
    sketch.scale(scale, scale);
    sketch.translate(marginLeft, marginTop);

    // The page being printed is page 1; the waiting images follow on the later pages.
    QList<PrintItem*> items;
    int first;
    {
        QMutexLocker lock(&queue->mutex);
        if (queue->printing.isEmpty()) {
            items = queue->waiting;
            first = (page - 1) * n;
        } else if (page == 1) {
            items = queue->printing;
            first = 0;
        } else {
            items = queue->waiting;
            first = (page - 2) * n;
        }
    }
    for (PrintCell* cell : layout->cells)
        if (first + cell->image < 0 || first + cell->image >= items.size())
            layout->paintCell(&sketch, printer, cell);
    for (int i = 0; i < n; ++i)
        if (first + i >= 0 && first + i < items.size())
            queue->preview.append(items.at(first + i));
    sketch.end();

    // Without the asset system (a queue edited before the library is up) the outlines are all.
    if (!queue->preview.isEmpty() && Asset::s_allocator) {
        painter.begin(&previewImage);
        pageTask = AssetPtr<PrintPageAsset>(new PrintPageAsset(queue, &painter, &previewImage));
        addAsset(pageTask, 0);
        startAsset(pageTask);
    }
}

void PrintPreviewWidget::assetComplete(const BaseAssetPtr&, int)
{
    if (pageTask.isNull())
        return;
    removeAsset(pageTask);
    pageTask.reset();
    if (painter.isActive())
        painter.end();
    if (m_closing)
        return;
    if (pendingRegen) {
        pendingRegen = false;
        regenPreview();
    }
    update();
}

void PrintPreviewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (queue) {
        regenPreview();
        update();
    }
}

void PrintPreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = previewImage.width(), h = previewImage.height();
    const int x = (width() - w) / 2, y = (height() - h) / 2;
    if (!previewImage.isNull())
        p.drawImage(QPoint(x, y), previewImage);
    // Qt outlines a rectangle one pixel past its right and bottom edges.
    p.drawRect(x, y, w - 1, h - 1);
}
