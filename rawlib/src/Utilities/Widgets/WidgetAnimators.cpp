// Widget and layout animators: 14 steps of 20 ms along the easing table.

#include "Utilities/Widgets/WidgetAnimators.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

const int g_animate_function[31] = {0,   1,   5,   12,  23,  38,  58,  84,  116, 155, 199, 251, 307, 368, 433, 500,
                                    566, 631, 692, 748, 799, 844, 883, 915, 941, 961, 976, 987, 994, 998, 1000};

namespace {
const int kLastStep = 14;

int stepIncrement(QElapsedTimer& clock)
{
    const qint64 elapsed = clock.restart();
    return int((elapsed + 1) / 20);
}

int interpolate(int start, int final, int step)
{
    if (start == final || step >= kLastStep)
        return final;
    if (step == 0)
        return start;
    return start + (final - start) * g_animate_function[step * 31 / 15] / 1000;
}
} // namespace

QWidgetAnimator::QWidgetAnimator(QObject* parent, bool maximumSizeMode)
    : QObject(parent), m_timer(new QTimer(this)), m_maximumSizeMode(maximumSizeMode)
{
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &QWidgetAnimator::animationStep);
}

void QWidgetAnimator::animate(QWidget* widget, const QRect& finalGeometry, bool animate)
{
    QRect final = finalGeometry;
    const QRect current = widget->geometry();
    const QRect start = (current.right() < 0 || current.bottom() < 0) ? QRect() : current;
    if ((start.width() == 0 && start.height() == 0) || (final.width() == 0 && final.height() == 0))
        animate = false;

    auto it = m_items.find(widget);
    if (it != m_items.end() && it->final == final)
        return;
    if (it == m_items.end() && start == final) {
        emit finished(widget);
        return;
    }
    if (animate) {
        m_items.insert(widget, Item{widget, start, final, 0});
        if (!m_timer->isActive()) {
            m_timer->start();
            m_clock.restart();
        }
        return;
    }
    m_items.remove(widget);
    if (m_items.isEmpty())
        m_timer->stop();
    if ((final.right() < final.left() || final.bottom() < final.top()) && !widget->isWindow()) {
        const QSize size = widget->size();
        final = QRect(QPoint(-500 - size.width(), -500 - size.height()), size);
    }
    widget->setGeometry(final);
    emit finished(widget);
    if (m_items.isEmpty())
        emit finishedAll();
}

bool QWidgetAnimator::animating() const
{
    return m_timer->isActive();
}

bool QWidgetAnimator::animating(QWidget* widget) const
{
    return m_items.contains(widget);
}

void QWidgetAnimator::animationStep()
{
    const int increment = stepIncrement(m_clock);
    const QList<QWidget*> widgets = m_items.keys();
    for (QWidget* widget : widgets) {
        auto it = m_items.find(widget);
        if (it == m_items.end())
            continue;
        it->step = qMin(it->step + increment, kLastStep);
        const Item item = *it;
        const int left = interpolate(item.start.left(), item.final.left(), item.step);
        const int top = interpolate(item.start.top(), item.final.top(), item.step);
        const int w = interpolate(item.start.width(), item.final.width(), item.step);
        const int h = interpolate(item.start.height(), item.final.height(), item.step);
        if (m_maximumSizeMode)
            widget->setMaximumSize(w, h);
        else
            widget->setGeometry(left, top, w, h);
        if (item.step == kLastStep) {
            m_items.remove(widget);
            emit finished(widget);
        } else {
            emit animated(widget);
        }
    }
    if (m_items.isEmpty()) {
        m_timer->stop();
        emit finishedAll();
    }
}

QLayoutAnimator::QLayoutAnimator(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &QLayoutAnimator::animationStep);
}

void QLayoutAnimator::animate(QLayout* layout, const QSize& finalSize, bool animate)
{
    const QSize max = layout->maximumSize();
    const QSize start = (max.width() < 0 || max.height() < 0) ? QSize(-1, -1) : max;
    if (start == QSize(0, 0) || finalSize == QSize(0, 0))
        animate = false;
    auto it = m_items.find(layout);
    if (it != m_items.end() && it->final == finalSize)
        return;
    if (it == m_items.end() && start == finalSize) {
        emit finished(layout);
        return;
    }
    if (animate) {
        m_items.insert(layout, Item{layout, start, finalSize, 0});
        if (!m_timer->isActive()) {
            m_timer->start();
            m_clock.restart();
        }
        return;
    }
    m_items.remove(layout);
    if (m_items.isEmpty())
        m_timer->stop();
    emit finished(layout);
    if (m_items.isEmpty())
        emit finishedAll();
}

bool QLayoutAnimator::animating() const
{
    return m_timer->isActive();
}

bool QLayoutAnimator::animating(QLayout* layout) const
{
    return m_items.contains(layout);
}

void QLayoutAnimator::animationStep()
{
    const int increment = stepIncrement(m_clock);
    const QList<QLayout*> layouts = m_items.keys();
    for (QLayout* layout : layouts) {
        auto it = m_items.find(layout);
        it->step = qMin(it->step + increment, kLastStep);
        if (it->step == kLastStep) {
            m_items.erase(it);
            emit finished(layout);
        }
    }
    if (m_items.isEmpty()) {
        m_timer->stop();
        emit finishedAll();
    }
}
