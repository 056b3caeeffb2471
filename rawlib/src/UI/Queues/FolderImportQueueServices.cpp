// The queue notices of folder imports.
#include "Asset/FolderImportServices.h"
#include "UI/Queues/QueueItemNotices.h"

// Passes the ids and the queue name on unchanged; the batch version differs only in the notice it
// calls.
void FolderImportServices::postToPrintQueue(const QList<HID>& ids, const BString& queueName)
{
    NotifyPrintQueueItems(ids, queueName);
}

void FolderImportServices::postToBatchQueue(const QList<HID>& ids, const BString& queueName)
{
    NotifyBatchQueueItems(ids, queueName);
}
