// The basic image view: delegation to its controller, and the slideshow's clicks and keys.
#include "UI/Viewer/CBasicImageView.h"

#include "UI/Slideshow/CSlideshowController.h"
#include "UI/Viewer/IImageController.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// The controller is kept as a plain pointer, is not deleted here and may be null: sizing, painting
// and resizing check for that, and the dynamic_cast in the input handlers turns a null controller
// into a null show.
CBasicImageView::CBasicImageView(QWidget* parent, IImageController* controller, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_controller(controller)
{
    // Wheel focus takes in tab, click and wheel, so keyPressEvent gets its keys after any of the
    // three.
    setFocusPolicy(Qt::WheelFocus);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideDelayMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

// The delay is given again each time, so that a wait a test changed is the view's own again.
void CBasicImageView::TimeOut_HideWin() { m_hideTimer.start(kHideDelayMs); }

QSize CBasicImageView::minimumSize() const { return QSize(400, 300); }

QSizePolicy CBasicImageView::sizePolicy() const
{
    QSizePolicy p(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    p.setHorizontalStretch(255);
    p.setVerticalStretch(255);
    return p;
}

QSize CBasicImageView::sizeHint() const
{
    QSize s;
    if (m_controller) {
        s = m_controller->imageSize();
        // One side of -1 is enough to count as unknown and gives 800 x 600; without a controller
        // the hint is the 400 x 300 minimum.
        if (s.width() != -1 && s.height() != -1)
            return s;
        s = QSize(800, 600);
    } else {
        s = minimumSize();
    }
    qDebug().nospace() << "SizeHint = " << s.width() << ", " << s.height();
    return s;
}

void CBasicImageView::paintEvent(QPaintEvent* event)
{
    if (!m_controller)
        return;
    QPainter painter(this);
    if (IImageRenderer* r = m_controller->imageRenderer())
        r->paint(painter, event->rect());
}

void CBasicImageView::resizeEvent(QResizeEvent*)
{
    if (m_controller)
        m_controller->viewResized();
}

void CBasicImageView::mousePressEvent(QMouseEvent* event)
{
    auto* show = dynamic_cast<CSlideshowController*>(m_controller);
    if (!show) {
        // An ignored press goes on to the parent widget, so a view without a slideshow does not
        // swallow clicks.
        event->ignore();
        return;
    }
    if (show->isPlaying())
        show->stopShow();
    else
        show->startShow();
    event->accept();
}

void CBasicImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers a plain press before the double click, so the show has already been toggled once
    // by then. QWidget's own handler would call mousePressEvent a second time; this override does
    // not.
    if (auto* show = dynamic_cast<CSlideshowController*>(m_controller))
        show->setFullScreen(!show->isFullScreen());
    event->accept();
}

void CBasicImageView::keyPressEvent(QKeyEvent* event)
{
    auto* show = dynamic_cast<CSlideshowController*>(m_controller);
    if (!show) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // One Escape can do both: leave full screen and then stop a playing show.
        if (show->isFullScreen())
            show->setFullScreen(false);
        if (show->isPlaying())
            show->stopShow();
        break;
    case Qt::Key_Right:
        show->nextImage();
        break;
    case Qt::Key_Left:
        show->prevImage();
        break;
    default:
        // Returns at once, since the accept after the switch would undo the ignore.
        event->ignore();
        return;
    }
    event->accept();
}

void CBasicImageView::showEvent(QShowEvent* event)
{
    emit visible();
    QWidget::showEvent(event);
}

void CBasicImageView::hideEvent(QHideEvent* event)
{
    emit hidden();
    QWidget::hideEvent(event);
}
