#pragma once
// What a folder import asks of the interface's queues: the imported versions are posted to the
// GUI thread, which adds them to the first print or batch queue of that name (no progress window
// or message). Defined beside the queue notices, in UI/Queues/FolderImportQueueServices.cpp.

#include "Catalogue/DbID.h"
#include "Utilities/BString.h"

#include <QList>

namespace FolderImportServices {
void postToPrintQueue(const QList<HID>& ids, const BString& queueName);
void postToBatchQueue(const QList<HID>& ids, const BString& queueName);
} // namespace FolderImportServices
