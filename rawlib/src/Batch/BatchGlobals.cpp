// What the library globals ask of the queue code: collecting finished temporary queues and
// destroying queues and the slot controller.
#include "Asset/AssetManager.h"
#include "Batch/BatchController.h"
#include "Batch/BatchQueue.h"
#include "Globals/GlobalsServices.h"

namespace GlobalsServices {

bool batchQueueCollectable(BatchQueue* queue)
{
    if (!queue || queue->importJobId.isNull() || !queue->canDeleteIfTempQueue)
        return false;
    // Only once its import is over: the import manager drops the job's row when the job ends or is
    // cancelled. A row in state 0 is a job just filed whose images have not come yet.
    if (!AssetManager::instance()->importJobTable.job(queue->importJobId).uid.isNull())
        return false;
    // Items held or waiting in a paused queue are still the user's work.
    return queue->isIdle() && queue->isComplete();
}

void destroyBatchQueue(BatchQueue* queue) { BatchQueue::deleteWhenIdle(queue); }

void destroyBatchController(BatchController* controller) { delete controller; }

} // namespace GlobalsServices
