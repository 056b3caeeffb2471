// The progress panel's side of Batch/WorkProgressServices.h.
#include "Batch/WorkProgressServices.h"

#include "UI/Panels/WorkProgressWidget.h"

void WorkProgressServices::jobChanged(const WorkStatus& status)
{
    if (WorkProgressWidget::s_instance)
        WorkProgressWidget::s_instance->updateJob(status);
}

void WorkProgressServices::jobRemoved(int id)
{
    if (WorkProgressWidget::s_instance)
        WorkProgressWidget::s_instance->removeJob(id);
}
