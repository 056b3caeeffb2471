// Stand-ins for what the queues and the batch items use of code built elsewhere: the queue views.
// Each acts as if that code were absent.
#include "Globals.h"
#include "QueueWidget.h"

#define LMV_WEAK __attribute__((weak))

// Queue interface issue (queue lists and tables).
LMV_WEAK void QueueWidget::staticItemAdded(Queue*) {}
LMV_WEAK void QueueWidget::staticItemRemoved(Queue*) {}
LMV_WEAK void QueueWidget::staticItemUpdated(Queue*) {}
