// The "Edit with" actions hand their versions to the round-trip queue as any send to a batch
// queue does.
#include "UI/ExternalEditor/ExternalEditorServices.h"

#include "UI/Queues/QueueWidget.h"

namespace GlobalsServices {
void sendToBatchQueue(const QStringList& files, const QList<HID>& ids, BatchQueue* queue, bool interactive)
{
    BatchQueueWidget::staticQueueItems(files, ids, queue, interactive);
}
} // namespace GlobalsServices
