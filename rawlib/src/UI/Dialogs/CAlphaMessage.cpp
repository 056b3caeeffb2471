/*
 * Shows a short text in a translucent box, keeps it for the asked time, then fades it out and
 * hides it. A request travels as a signal to the widget's own thread, where text, opacity, size
 * and place are set before the hold timer starts. When that timer runs out the time line takes
 * over, lowers the window opacity step by step and hides the widget at its end. A request that
 * arrives during the fade stops it and starts the cycle again.
 */
#include "UI/Dialogs/CAlphaMessage.h"

#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "lmv/BoundedSetting.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
const qreal kOpacity = 0.75;
}

// Qt::Tool makes this a window of its own even with a parent: the parent owns it and gives the
// area, but move() takes screen coordinates.
CAlphaMessage::CAlphaMessage(QWidget* parent, QFont font, msgPosition position)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
      m_message(QStringLiteral("Alpha Message")), m_font(font), m_position(position)
{
    setWindowOpacity(kOpacity);
    m_timer.stop();
    m_fade.stop();
    connect(&m_timer, &QTimer::timeout, this, &CAlphaMessage::beginHide);
    connect(&m_fade, &QTimeLine::valueChanged, this, &CAlphaMessage::fadeOut);
    connect(&m_fade, &QTimeLine::finished, this, &QWidget::hide);
    m_timer.setSingleShot(true);
    m_fade.setDuration(750);
    m_fade.setUpdateInterval(20);
    // Automatic: a request from another thread arrives as a queued call on this widget's thread.
    connect(this, &CAlphaMessage::signalShowMessage, this, &CAlphaMessage::doShowMessage, Qt::AutoConnection);
}

void CAlphaMessage::showMessage(const QString& sMsg, double dDuration) { Q_EMIT signalShowMessage(sMsg, dDuration); }

void CAlphaMessage::doShowMessage(const QString& sMsg, double dDuration)
{
    // Comes first: a fade still running would dim the new message and hide it at its end.
    m_fade.stop();
    m_message = sMsg;
    setWindowOpacity(kOpacity);
    // Needs the new text, which viewSize() measures; the placing after it in turn reads the new
    // size.
    resize(viewSize());
    positionInParent();
    show();
    // Any time a caller gives (negative, NaN, past what a timer can wait) is a timer's interval.
    m_timer.start(lmv::milliseconds(dDuration, 0, std::numeric_limits<int>::max()));
    // A new text of the same size causes no resize, so the repaint is asked for here.
    update();
}

void CAlphaMessage::beginHide()
{
    m_fade.setCurrentTime(0);
    m_fade.start();
}

// value runs from 0 to 1: 0.5 gives an opacity of 0.375, 1 gives 0.
void CAlphaMessage::fadeOut(qreal value) { setWindowOpacity((1.0 - value) * kOpacity); }

QSize CAlphaMessage::messageSize()
{
    const QRect bounds = QFontMetrics(m_font, this).boundingRect(m_message);
    return QSize(bounds.width(), bounds.height());
}

QSize CAlphaMessage::viewSize() { return messageSize() + QSize(20, 20); }

QRegion CAlphaMessage::createMask(QSize size)
{
    QBitmap bits(size);
    // A new bitmap has undefined content, and its color1 pixels are what makes up the region.
    bits.fill(Qt::color0);
    QPainter painter(&bits);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRect(QPoint(0, 0), size), 10, 10, Qt::AbsoluteSize);
    painter.end();
    return QRegion(bits);
}

void CAlphaMessage::positionInParent()
{
    const QRect frame = frameGeometry();
    const int w = frame.width();
    const int h = frame.height();
    QSize area;
    if (parentWidget())
        area = parentWidget()->size();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry().size();
    const int W = area.width();
    const int H = area.height();
    QPoint at;
    // In an area of 800 x 600 a box of 120 x 36 gets (340, 564) for BottomCenter, (340, 36) for
    // TopCenter and (340, 282) for the centre; at the top one box height stays free.
    switch (m_position) {
    case BottomCenter: at = QPoint(W / 2 - w / 2, H - h); break;
    case BottomLeft: at = QPoint(0, H - h); break;
    case BottomRight: at = QPoint(W - w, H - h); break;
    case TopCenter: at = QPoint(W / 2 - w / 2, h); break;
    case TopLeft: at = QPoint(0, h); break;
    case TopRight: at = QPoint(W - w, h); break;
    default: at = QPoint(W / 2 - w / 2, H / 2 - h / 2); break;
    }
    if (parentWidget()) {
        at = parentWidget()->mapToGlobal(at);
        // In the thumbnail view the box lines up with the main window's left edge.
        DorrinMainWindow* window = globals ? globals->mainWindow : nullptr;
        QWidget* main = globals ? globals->dialogParent() : nullptr;
        if (main && GlobalsServices::mainWindowViewMode(window) == DorrinMainWindow::ThumbnailViewMode)
            at.setX((main->isMaximized() || main->isFullScreen()) ? main->frameGeometry().x() : main->geometry().x());
    }
    move(at);
}

void CAlphaMessage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(60, 60, 60));
    painter.drawRect(QRect(QPoint(-1, -1), QPoint(width(), height())));
    painter.setFont(m_font);
    const int ascent = QFontMetrics(m_font, this).ascent();
    const int x0 = (width() - messageSize().width()) / 2;
    // drawText() takes the baseline: with height 36 and ascent 13, y0 is 11, the shadow sits at 23
    // and the text over it at 22.
    const int y0 = (height() - ascent) / 2;
    painter.setPen(Qt::black);
    painter.drawText(x0 + 1, y0 + ascent - 1, m_message);
    painter.setPen(palette().color(QPalette::BrightText));
    painter.drawText(x0, y0 + ascent - 2, m_message);
}

void CAlphaMessage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setMask(createMask(size()));
}
