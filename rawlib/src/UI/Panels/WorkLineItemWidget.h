#pragma once
// The line of one job in the work list: name, progress, pause and stop buttons.

#include "WorkStatus.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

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
    QToolButton* pauseButton() const { return m_pause; }
    QToolButton* stopButton() const { return m_stop; }

private:
    int m_id = -1;
    QLabel* m_name;
    QProgressBar* m_progress;
    QToolButton* m_pause;
    QToolButton* m_stop;
};
