#pragma once
// The panel of running jobs: one line per job, fed by the job hub's notices on the GUI thread.
// Only what the job hub needs of it is here so far.

#include "WorkStatus.h"

#include <QWidget>

class WorkProgressWidget : public QWidget
{
public:
    // The one panel, or null while none exists.
    static WorkProgressWidget* s_instance;

    void updateJob(WorkStatus status);
    void removeJob(int id);
};
