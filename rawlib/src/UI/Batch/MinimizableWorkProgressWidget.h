#pragma once
// The organize window's progress strip: the work list when open, a spinning arrow when folded,
// which turns while any job is listed.

#include "UI/Panels/CMinimizableWidget.h"

#include <QList>

class QLabel;
class QMovie;
class WorkProgressWidget;

class MinimizableWorkProgressWidget : public CMinimizableWidget
{
    Q_OBJECT
public:
    explicit MinimizableWorkProgressWidget(QWidget* parent = nullptr);
    ~MinimizableWorkProgressWidget() override;

    WorkProgressWidget* progressWidget() const { return m_progress; }
    QMovie* movie() const { return m_movie; }
    QLabel* spinnerLabel() const { return m_spinner; }
    const QList<int>& runningJobs() const { return m_jobs; }

public Q_SLOTS:
    void jobAdded(int nID);
    void jobRemoved(int nID);

private:
    WorkProgressWidget* m_progress = nullptr;
    QMovie* m_movie = nullptr;
    QList<int> m_jobs;
    QLabel* m_spinner = nullptr;
};
