// Stand-ins until the work progress list arrives: no panel exists, so no notice reaches one.
#include "WorkProgressWidget.h"

__attribute__((weak)) WorkProgressWidget* WorkProgressWidget::s_instance = nullptr;

__attribute__((weak)) void WorkProgressWidget::updateJob(WorkStatus) {}

__attribute__((weak)) void WorkProgressWidget::removeJob(int) {}
