// The catalogue tree's send-to-batch entry queues its versions as the batch queue panel does:
// with the queue's run-time questions, a progress window and a closing message. Alone in its
// file, so a test program may give its own.
#include "UI/Trees/CatalogTreeServices.h"

#include "UI/Queues/QueueWidget.h"

void CatalogTreeServices::queueVersions(const QList<HID>& hids, BatchQueue* queue)
{
    BatchQueueWidget::staticQueueItems(QStringList(), hids, queue, true);
}
