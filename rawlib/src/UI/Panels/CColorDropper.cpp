/*
 * Follows the pointer through an event filter on the whole application and samples the widget
 * under it. A mouse move stores the widget and the point, moves the window and asks for a repaint;
 * painting renders a few source pixels into zoomImage, and a button release reads the colour from
 * that image. Picking and cancelling both end in finish(), which hides the window before closed()
 * is emitted. The override cursor lasts as long as the window is shown.
 */
#include "UI/Panels/CColorDropper.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CColorDropper::CColorDropper(QWidget* parent) : QWidget(parent, Qt::SplashScreen)
{
    qApp->installEventFilter(this);
    setMinimumSize(kSize, kSize);
    setMaximumSize(kSize, kSize);
    resize(kSize, kSize);
}

CColorDropper::~CColorDropper()
{
    qApp->removeEventFilter(this);
    if (m_overrideSet)
        QApplication::restoreOverrideCursor();
}

QPoint CColorDropper::optimalDisplayPoint(const QPoint& pos, bool smooth)
{
    return HudPlacement::optimalDisplayPoint(pos, smooth, HudPlacement::availableArea(pos), size(), true, kMargin,
                                             m_placement);
}

void CColorDropper::finish(const QColor& color)
{
    // The colour is stored before closed() goes out, because listeners read it in their slot.
    // Hiding first also gives back the cursor and makes the event filter pass everything on.
    pickedColor = color;
    hide();
    emit closed();
}

bool CColorDropper::eventFilter(QObject* watched, QEvent* event)
{
    if (!isVisible())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        // An application filter also sees objects that are not widgets, and the cast below needs a
        // widget.
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            pickPoint = static_cast<QMouseEvent*>(event)->localPos().toPoint();
            m_sourceWidget = widget;
            move(optimalDisplayPoint(widget->mapToGlobal(pickPoint), true));
            m_stale = true;
            update();
            // Moves still reach the widget under the pointer, so it can react to hovering; those
            // over the dropper itself stop here.
            return watched == this;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Swallowed so that the press does not operate the control whose colour is being picked.
        return true;
    case QEvent::MouseButtonRelease:
        // A release that comes before the last move was painted would take the colour of the
        // point before it.
        if (m_stale && m_sourceWidget)
            repaint();
        // The centre of the 35 pixel window is (17, 17), which lies in the enlarged block of
        // source pixel 17 / 5 = 3, the one under the pointer. With no source widget or no picture
        // the colour is invalid, as after Escape.
        finish(m_sourceWidget && !zoomImage.isNull() ? zoomImage.pixelColor(width() / 2, height() / 2) : QColor());
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            finish(QColor());
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CColorDropper::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.eraseRect(0, 0, w, h);
    m_stale = false;
    QWidget* source = m_sourceWidget.data();
    if (!source || source == this)
        return;

    painter.save();
    painter.scale(kZoom, kZoom);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QTransform inverse = painter.transform().inverted();
    // With a 35 pixel window and zoom 5, the centre 17 maps to 3.4, rounded to 3, and the extent
    // to 7. So 7 x 7 source pixels are taken, starting 3 left of and 3 above pickPoint.
    const QPoint c = inverse.map(QPoint(w / 2, h / 2));
    const QPoint extent = inverse.map(QPoint(w, h));
    const QRect sampled(pickPoint - c, QSize(extent.x(), extent.y()));
    QImage grab(sampled.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels; whatever the render leaves untouched stays black.
    grab.fill(0);
    source->render(&grab, QPoint(), QRegion(sampled), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.restore();
    // Fast transformation repeats pixels without blending them, so the colour read from the centre
    // is one the widget really drew.
    zoomImage = grab.scaled(grab.size() * kZoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    painter.drawImage(0, 0, zoomImage);

    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen halo(QColor(255, 255, 255, 30), 3, Qt::SolidLine, Qt::SquareCap);
    painter.setPen(halo);
    // The cross stops short of the middle: the centre source pixel covers 15 to 19 both ways, and
    // the black lines end at 14 and start again at 20.
    painter.drawLine(0, 17, 13, 17);
    painter.drawLine(17, 0, 17, 13);
    painter.drawLine(21, 17, 35, 17);
    painter.drawLine(17, 21, 17, 35);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, 17, 14, 17);
    painter.drawLine(17, 0, 17, 14);
    painter.drawLine(20, 17, 35, 17);
    painter.drawLine(17, 20, 17, 35);

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(QStringLiteral("#A4A4A4")), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(0, 0, w, h));
}

QRegion CColorDropper::createMask(QSize size)
{
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setBrush(Qt::color1);
    painter.setPen(Qt::color1);
    // The corner points belong to the QRect, so a size of 35 gives a rectangle 34 wide, and the
    // one pixel pen brings the circle to the full 35.
    painter.drawEllipse(QRect(QPoint(0, 0), QPoint(size.width() - 2, size.height() - 2)));
    return QRegion(mask);
}

void CColorDropper::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setMask(createMask(size()));
}

void CColorDropper::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Override cursors form a stack, so the flag pairs one set with one restore, be it in
    // hideEvent or in the destructor.
    if (!m_overrideSet) {
        QApplication::setOverrideCursor(m_pickCursor ? *m_pickCursor : QCursor(Qt::PointingHandCursor));
        m_overrideSet = true;
    }
    // No mouse move has been seen yet, so the first place comes from the cursor position, without
    // smoothing.
    move(optimalDisplayPoint(QCursor::pos(), false));
}

void CColorDropper::hideEvent(QHideEvent* event)
{
    if (m_overrideSet) {
        QApplication::restoreOverrideCursor();
        m_overrideSet = false;
    }
    QWidget::hideEvent(event);
}
