// The progress panel's side of Batch/WorkProgressServices.h.
#include "Batch/WorkProgressServices.h"

#include "UI/Panels/WorkProgressWidget.h"
#include "UI/Queues/QueueWidget.h"

void WorkProgressServices::jobChanged(const WorkStatus& status)
{
    if (WorkProgressWidget::s_instance)
        WorkProgressWidget::s_instance->updateJob(status);
    // The queue lists show the same progress in their names.
    QueueWidget::staticJobUpdated(status.id);
}

void WorkProgressServices::jobRemoved(int id)
{
    if (WorkProgressWidget::s_instance)
        WorkProgressWidget::s_instance->removeJob(id);
}
