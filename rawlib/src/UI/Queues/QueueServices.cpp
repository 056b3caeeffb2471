// The queue lists' side of Batch/QueueServices.h: the queue widgets' broadcasts.
#include "Batch/QueueServices.h"

#include "UI/Queues/QueueWidget.h"

void QueueServices::itemAdded(Queue* queue) { QueueWidget::staticItemAdded(queue); }
void QueueServices::itemRemoved(Queue* queue) { QueueWidget::staticItemRemoved(queue); }
void QueueServices::itemUpdated(Queue* queue) { QueueWidget::staticItemUpdated(queue); }
