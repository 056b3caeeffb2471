/*
 * Keeps one line per job and takes it away after the job ends. updateJob and removeJob enter a due
 * time under the job's id, updateTimer arms the single-shot timer for the earliest one, and
 * removeExpired deletes the lines past their time and arms the timer again for the rest.
 */
#include "UI/Panels/WorkProgressWidget.h"

#include "UI/Panels/WorkLineItemWidget.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QVBoxLayout>

namespace {
const qint64 kRemovalDelay = 5000;

qint64 monotonicNow()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

WorkProgressWidget* WorkProgressWidget::s_instance = nullptr;
qint64 (*WorkProgressWidget::s_clock)() = monotonicNow;

qint64 WorkProgressWidget::now() { return s_clock(); }

WorkProgressWidget::WorkProgressWidget(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(3, 0, 3, 0);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &WorkProgressWidget::removeExpired);
    s_instance = this;
}

WorkProgressWidget::~WorkProgressWidget()
{
    // A newer list may have taken the pointer over, and then it must stay.
    if (s_instance == this)
        s_instance = nullptr;
}

void WorkProgressWidget::updateJob(WorkStatus status)
{
    const int id = status.id;
    WorkLineItemWidget* item = m_lines.value(id);
    if (!item) {
        item = new WorkLineItemWidget(nullptr);
        m_lines.insert(id, item);
        layout()->addWidget(item);
        // This goes out before setValues, so a directly connected slot finds a line without values
        // and with id -1.
        Q_EMIT jobAdded(id);
    }
    item->setValues(status);
    if (status.isComplete) {
        if (item->hasNoWork()) {
            m_expiry.insert(id, now());
            updateTimer();
        } else if (!m_expiry.contains(id)) {
            // Only the first completion notice sets the time, so repeated ones don't put off the
            // removal.
            m_expiry.insert(id, now() + kRemovalDelay);
            updateTimer();
        }
    } else if (status.isIdle) {
        // An idle job keeps a pending removal.
    } else {
        // The job is active again. The timer may stay armed, since removeExpired passes over jobs
        // without a due time.
        m_expiry.remove(id);
    }
}

// ---- removal side ----

void WorkProgressWidget::updateTimer()
{
    m_timer.stop();
    if (m_expiry.isEmpty())
        return;
    qint64 earliest = m_expiry.first();
    for (qint64 due : m_expiry)
        earliest = qMin(earliest, due);
    // Due times 15000 and 12000 at clock 10000 give 2000 ms; a time already past gives 1 ms.
    m_timer.start(int(qBound<qint64>(1, earliest - now(), 24 * 3600 * 1000)));
}

void WorkProgressWidget::removeExpired()
{
    const qint64 current = now();
    const QList<int> ids = m_expiry.keys();
    for (int id : ids) {
        if (m_expiry.value(id) >= current)
            continue;
        // take() empties the map entry before the delete, so line(id) is null by the time
        // jobRemoved goes out.
        if (WorkLineItemWidget* item = m_lines.take(id))
            delete item;
        Q_EMIT jobRemoved(id);
        m_expiry.remove(id);
    }
    if (!m_expiry.isEmpty())
        updateTimer();
}

void WorkProgressWidget::removeJob(int id)
{
    WorkLineItemWidget* item = m_lines.value(id);
    // A line with work to count becomes due at once. The next test then holds, so jobRemoved goes
    // out here and again from removeExpired.
    if (item && !item->hasNoWork()) {
        m_expiry.insert(id, now());
        updateTimer();
    }
    if (m_expiry.contains(id)) {
        Q_EMIT jobRemoved(id);
        return;
    }
    m_expiry.insert(id, now() + kRemovalDelay);
    updateTimer();
    Q_EMIT jobRemoved(id);
}

void WorkProgressWidget::minimize()
{
    qDebug("minimize me!");
    setMaximumWidth(24);
    // The parent is narrowed too, so maximize has to widen the same two widgets.
    if (parentWidget())
        parentWidget()->setMaximumWidth(24);
}

void WorkProgressWidget::maximize()
{
    qDebug("maximize me!");
    setMaximumWidth(16777215);
    if (parentWidget())
        parentWidget()->setMaximumWidth(16777215);
}
