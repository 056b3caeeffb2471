#pragma once
// One image queued on a batch queue: where its outputs go, the job and queue it belongs to and
// its own copies of the queue's output records, which it owns.

#include "Utilities/BString.h"
#include "Catalogue/DbID.h"
#include "Options/OptionList.h"
#include "Batch/OutputList.h"

class BatchQueue;

class BatchItem
{
public:
    BatchItem() = default;
    BatchItem(const BatchItem&) = delete;
    BatchItem& operator=(const BatchItem&) = delete;

    BString leading1;
    BString leading2;
    BString destination;
    BString queueName;
    BString jobName;
    bool relativeDestination = false;
    OutputList outputs; // owned
    OptionList options{false};
    qint32 forceMip = 2;
    bool copyOnly = false;
    bool held = true;
    bool cancelled = false;
    qint32 startMarker = -1;
    DbID versionId;
    HID hid;
    BatchQueue* queue = nullptr;
};
