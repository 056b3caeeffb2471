#pragma once
// The list of running jobs: one line per job, fed by the job hub's notices on the GUI thread; a
// finished job's line goes a few seconds after it completes.

#include "Batch/WorkStatus.h"

#include <QMap>
#include <QTimer>
#include <QWidget>

class WorkLineItemWidget;

class WorkProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WorkProgressWidget(QWidget* parent = nullptr);
    ~WorkProgressWidget() override;

    // The one list, or null while none exists.
    static WorkProgressWidget* s_instance;
    // Milliseconds on a monotonic clock: expiries must not depend on the time of day (a job
    // finishing just before midnight would be removed at once or never). Tests may replace it.
    static qint64 (*s_clock)();

    void updateJob(WorkStatus status);
    void removeJob(int id);
    void updateTimer();

    WorkLineItemWidget* line(int id) const { return m_lines.value(id); }
    bool hasExpiry(int id) const { return m_expiry.contains(id); }
    qint64 expiry(int id) const { return m_expiry.value(id, -1); }
    const QTimer& expiryTimer() const { return m_timer; }

Q_SIGNALS:
    void jobAdded(int nID);
    void jobRemoved(int nID);

public Q_SLOTS:
    void minimize();
    void maximize();

protected Q_SLOTS:
    void removeExpired();

private:
    static qint64 now();

    QTimer m_timer;
    QMap<int, WorkLineItemWidget*> m_lines;
    QMap<int, qint64> m_expiry; // job id to the clock value from which its line is due
};
