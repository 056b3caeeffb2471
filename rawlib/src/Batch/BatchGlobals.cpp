// What the library globals ask of the queue code: collecting finished temporary queues and
// destroying queues and the slot controller.
#include "AssetManager.h"
#include "BatchController.h"
#include "BatchQueue.h"
#include "GlobalsServices.h"

namespace GlobalsServices {

bool batchQueueCollectable(BatchQueue* queue)
{
    if (!queue || queue->importJobId.isNull() || !queue->canDeleteIfTempQueue)
        return false;
    // An absent job reads as state 0: its import is over.
    if (AssetManager::instance()->importJobTable.job(queue->importJobId).state != 0)
        return false;
    return queue->isIdle();
}

void destroyBatchQueue(BatchQueue* queue) { BatchQueue::deleteWhenIdle(queue); }

void destroyBatchController(BatchController* controller) { delete controller; }

} // namespace GlobalsServices
