#pragma once
// The built-in print queue of the File / Print command: one object with its own file
// "<user data folder>/Print.queue", never deleted with the user's queues. Only what printing
// uses is declared here; the built-in queues' code completes it.

#include "PrintQueue.h"

class FilePrintBatch : public PrintQueue
{
public:
    static FilePrintBatch* instance();
    static QString buildFilename();
    ~FilePrintBatch() override;
    bool isOnHeap() override;

protected:
    FilePrintBatch();
};
