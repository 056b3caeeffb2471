/*
 * Times and paints the ring. Both constructors end in initialize, which makes the timer that the
 * other methods use without a null check. Setters that change the geometry go through updateSize,
 * those that change the pace through updateTimer. Each timeout calls rotate, which advances
 * m_currentCounter and asks for a repaint, and paintEvent colours each bar by its distance from
 * that counter. m_isSpinning is kept apart from the timer's state, because a shown spinner may
 * have no pace to turn at.
 */
#include "waitingspinnerwidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

WaitingSpinnerWidget::WaitingSpinnerWidget(QWidget* parent, bool centerOnParent, bool disableParentWhenSpinning)
    : QWidget(parent), m_centerOnParent(centerOnParent), m_disableParentWhenSpinning(disableParentWhenSpinning)
{
    initialize();
}

WaitingSpinnerWidget::WaitingSpinnerWidget(Qt::WindowModality modality, QWidget* parent, bool centerOnParent,
                                           bool disableParentWhenSpinning)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint), m_centerOnParent(centerOnParent),
      m_disableParentWhenSpinning(disableParentWhenSpinning)
{
    setWindowModality(modality);
    setAttribute(Qt::WA_TranslucentBackground);
    initialize();
}

void WaitingSpinnerWidget::initialize()
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &WaitingSpinnerWidget::rotate);
    updateSize();
    updateTimer();
    // An explicit hide keeps a child hidden when its parent is shown later; without it the spinner
    // would appear together with the parent.
    hide();
}

void WaitingSpinnerWidget::setRoundness(double roundness) { m_roundness = std::max(0.0, std::min(100.0, roundness)); }

void WaitingSpinnerWidget::setRevolutionsPerSecond(double revolutionsPerSecond)
{
    m_revolutionsPerSecond = revolutionsPerSecond;
    updateTimer();
}

void WaitingSpinnerWidget::setNumberOfLines(int lines)
{
    m_numberOfLines = lines;
    // A counter from a longer ring could lie outside the new one.
    m_currentCounter = 0;
    updateTimer();
}

void WaitingSpinnerWidget::setLineLength(int length)
{
    m_lineLength = length;
    updateSize();
}

void WaitingSpinnerWidget::setLineWidth(int width)
{
    m_lineWidth = width;
    updateSize();
}

void WaitingSpinnerWidget::setInnerRadius(int radius)
{
    m_innerRadius = radius;
    updateSize();
}

void WaitingSpinnerWidget::setText(QString text)
{
    m_text = std::move(text);
    updateSize();
}

void WaitingSpinnerWidget::setFont(QFont font)
{
    m_font = std::move(font);
    updateSize();
}

int WaitingSpinnerWidget::timerInterval() const { return m_timer->interval(); }

bool WaitingSpinnerWidget::timerRunning() const { return m_timer->isActive(); }

void WaitingSpinnerWidget::start()
{
    // Placed before show, so it does not first appear in its old position.
    updatePosition();
    m_isSpinning = true;
    show();
    if (parentWidget() && m_disableParentWhenSpinning)
        parentWidget()->setEnabled(false);
    // A second start leaves a running ring where it is. turns() guards the interval of 0 that
    // updateTimer sets when there is no pace.
    if (!m_timer->isActive() && turns()) {
        m_timer->start();
        m_currentCounter = 0;
    }
}

void WaitingSpinnerWidget::stop()
{
    m_isSpinning = false;
    hide();
    if (parentWidget() && m_disableParentWhenSpinning)
        parentWidget()->setEnabled(true);
    if (m_timer->isActive()) {
        m_timer->stop();
        m_currentCounter = 0;
    }
}

void WaitingSpinnerWidget::rotate()
{
    ++m_currentCounter;
    if (m_currentCounter >= m_numberOfLines)
        m_currentCounter = 0;
    update();
}

void WaitingSpinnerWidget::updateSize()
{
    const int s = 2 * (m_lineLength + m_innerRadius);
    // A null QRect has width and height 0, so without text only the ring counts.
    const QRect t = m_text.isEmpty() ? QRect() : QFontMetrics(m_font).boundingRect(m_text);
    setFixedSize(std::max(s, t.width()), s + t.height());
}

bool WaitingSpinnerWidget::turns() const
{
    // NaN fails the comparison with zero. Testing the product also catches an overflow: 1e308 is
    // finite, but times 20 lines it is not.
    return m_numberOfLines > 0 && m_revolutionsPerSecond > 0.0 &&
           std::isfinite(m_numberOfLines * m_revolutionsPerSecond);
}

void WaitingSpinnerWidget::updateTimer()
{
    // No steps per second (a speed or line count of zero or less, NaN) stands the spinner still:
    // a 0 ms timer would run flat out. Any other speed steps at least every millisecond and at
    // most as rarely as a timer can wait.
    if (!turns()) {
        // m_isSpinning is left alone, so a usable pace set later can start the timer again below.
        m_timer->stop();
        m_timer->setInterval(0);
        return;
    }
    const double ms = 1000.0 / (m_numberOfLines * m_revolutionsPerSecond);
    const double most = double(std::numeric_limits<int>::max());
    // The limit is compared as a double first, since converting a double beyond int's range is
    // undefined. Below 1 ms the cast would give 0, hence the 1.
    m_timer->setInterval(ms >= most ? std::numeric_limits<int>::max() : ms < 1.0 ? 1 : int(ms));
    // A running timer has already taken the new interval from setInterval.
    if (m_isSpinning && !m_timer->isActive())
        m_timer->start();
}

void WaitingSpinnerWidget::updatePosition()
{
    if (parentWidget() && m_centerOnParent)
        move(parentWidget()->width() / 2 - width() / 2, parentWidget()->height() / 2 - height() / 2);
}

// Both indices must lie in 0 to totalNrOfLines - 1, as one added turn is all that is corrected.
// Bar 18 with the bright bar at 1 of 20 gives -17, then 3.
int WaitingSpinnerWidget::lineCountDistanceFromPrimary(int line, int current, int totalNrOfLines)
{
    int distance = current - line;
    if (distance < 0)
        distance += totalNrOfLines;
    return distance;
}

QColor WaitingSpinnerWidget::currentLineColor(int countDistance, int totalNrOfLines, double trailFadePerc,
                                              double minOpacity, QColor color)
{
    if (countDistance == 0)
        return color;
    const double minAlphaF = minOpacity / 100.0;
    const int distanceThreshold = int(std::ceil((totalNrOfLines - 1) * trailFadePerc / 100.0));
    if (countDistance > distanceThreshold) {
        color.setAlphaF(minAlphaF);
    } else {
        const double alphaDiff = color.alphaF() - minAlphaF;
        // The extra step keeps the last trail bar just above the minimum. The divisor cannot be 0
        // here, because a distance of 1 or more is within the threshold.
        const double gradient = alphaDiff / double(distanceThreshold + 1);
        const double resultAlpha = color.alphaF() - gradient * countDistance;
        color.setAlphaF(std::max(0.0, std::min(1.0, resultAlpha)));
    }
    return color;
}

void WaitingSpinnerWidget::paintEvent(QPaintEvent*)
{
    // Centring again at each paint lets the spinner follow a parent that was resized.
    updatePosition();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_currentCounter >= m_numberOfLines)
        m_currentCounter = 0;

    const int ring = m_lineLength + m_innerRadius;
    if (!m_text.isEmpty()) {
        painter.save();
        painter.setPen(m_fontColor);
        painter.setFont(m_font);
        // The rectangle is as high as the whole widget, so moving it down by the ring radius
        // centres the text in the strip below. With a ring of 40 and text 16 high, the centre is
        // 20 + 56 / 2 = 48, midway between 40 and 56.
        painter.translate(0, ring);
        painter.drawText(QRect(0, 0, width(), height()), Qt::AlignCenter, m_text);
        painter.restore();
    }

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_numberOfLines; ++i) {
        painter.save();
        // Order matters: go to the ring's centre, turn, then move out along the turned axis. Bar 5
        // of 20 is turned by 90 degrees and points straight down. save and restore keep one bar's
        // transform from adding to the next.
        painter.translate(width() * 0.5, ring);
        painter.rotate(qreal(i) * 360.0 / qreal(m_numberOfLines));
        painter.translate(m_innerRadius, 0);
        const int distance = lineCountDistanceFromPrimary(i, m_currentCounter, m_numberOfLines);
        painter.setBrush(
            currentLineColor(distance, m_numberOfLines, m_trailFadePercentage, m_minimumTrailOpacity, m_color));
        painter.drawRoundedRect(QRect(0, -(m_lineWidth / 2), m_lineLength, m_lineWidth), m_roundness, m_roundness,
                                Qt::RelativeSize);
        painter.restore();
    }
}
