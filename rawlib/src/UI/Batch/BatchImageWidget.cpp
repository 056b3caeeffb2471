/*
 * Keeps the full image beside a pixmap scaled from it, so repeated paints reuse the pixmap.
 * snarfImage() and resizeEvent() only raise m_rescale; the next paintEvent() does the scaling and
 * lowers it.
 */
#include "UI/Batch/BatchImageWidget.h"

#include <QPainter>

BatchImageWidget::BatchImageWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QLatin1String(name));
    setMinimumSize(200, 200);
}

void BatchImageWidget::snarfImage(QImage& image)
{
    m_image = image.copy();
    m_rescale = true;
    update();
}

void BatchImageWidget::resizeEvent(QResizeEvent* event)
{
    m_rescale = true;
    QWidget::resizeEvent(event);
}

void BatchImageWidget::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    const int W = width(), H = height();
    if (m_rescale) {
        m_picture = QPixmap::fromImage(m_image.scaled(W, H, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_rescale = false;
    }
    const int top = (H - m_picture.height()) / 2;
    const int left = (W - m_picture.width()) / 2;
    QPainter p(this);
    const QColor grey(QStringLiteral("darkGray"));
    p.fillRect(0, 0, W, top, grey);
    // With H 201 and a picture 100 high, top is 50 and this band starts at 150, right below the
    // picture. With H 200 it starts at 149, one row inside, and the pixmap is drawn last over that
    // row.
    const int bottom = H - 1 - top;
    p.fillRect(0, bottom, W, H - bottom, grey);
    p.fillRect(0, top, left, bottom - top, grey);
    const int right = W - 1 - left;
    p.fillRect(right, top, W - right, bottom - top, grey);
    p.drawPixmap(left, top, m_picture);
}
