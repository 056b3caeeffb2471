#pragma once
// The line of one job in the work list: name, progress, and buttons that pause or cancel the job
// after its current items.

#include "Batch/WorkStatus.h"

#include <QWidget>

class CIconButton;
class QLabel;
class QProgressBar;

class WorkLineItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WorkLineItemWidget(QWidget* parent = nullptr);

    void setValues(const WorkStatus& status);
    // The job has nothing to count (progress maximum 0 or less).
    bool hasNoWork() const;

    int id() const { return m_id; }
    QLabel* nameLabel() const { return m_name; }
    QProgressBar* progress() const { return m_progress; }
    CIconButton* pauseButton() const { return m_pause; }
    CIconButton* stopButton() const { return m_stop; }

public Q_SLOTS:
    void doCancel();
    void doPause(bool paused);

private:
    int m_id = -1;
    QProgressBar* m_progress;
    QLabel* m_name;
    CIconButton* m_pause;
    CIconButton* m_stop;
};
