// Stand-ins for what the queues use of code built elsewhere: the batch execution (the item
// asset), the built-in export and download queues, and the queue views. Each acts as
// if that code were absent.
#include "BatchAsset.h"
#include "FileExportBatch.h"
#include "QueueWidget.h"

#define LMV_WEAK __attribute__((weak))

// Batch execution issue.
LMV_WEAK BatchAsset::BatchAsset(BatchItem* item, const BaseAssetPtr& parent)
    : Asset(parent, Asset::s_allocator), m_item(item)
{
}
LMV_WEAK TMReturnStatus BatchAsset::run() { return finishRun(1); }
LMV_WEAK bool BatchAsset::valid() { return false; }
LMV_WEAK void BatchAsset::outputComplete() {}
LMV_WEAK BaseAssetPtr BatchAsset::preflightAsset() { return BaseAssetPtr(); }

// Built-in queues and queue views issue.
LMV_WEAK void QueueWidget::staticItemAdded(Queue*) {}
LMV_WEAK void QueueWidget::staticItemRemoved(Queue*) {}
LMV_WEAK void QueueWidget::staticItemUpdated(Queue*) {}

