#pragma once
// The built-in export and download batches, as far as the queue model uses them: their single
// objects and the files they are stored in. Their settings and dialogs come with the built-in
// queues' own code.

#include "BatchQueue.h"

class FileExportBatch : public BatchQueue
{
public:
    // The export batch of a mode (0, 1 or 2); null while the built-in queues are not built in.
    static FileExportBatch* instance(int mode);
    QString BuildFilename();
    bool isOnHeap() override { return false; }
};

class FileDownloadBatch : public BatchQueue
{
public:
    static FileDownloadBatch* instance();
    QString BuildFilename();
    bool isOnHeap() override { return false; }
};
