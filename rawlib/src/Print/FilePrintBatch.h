#pragma once
// The built-in print queue of the File / Print command: one object with its own file
// "<user data folder>/Print.queue", never deleted with the user's queues. Its name is "Print"
// and its hot key empty whatever the file holds; it lives until the library is unloaded.

#include "Print/PrintQueue.h"

class FilePrintBatch : public PrintQueue
{
public:
    static FilePrintBatch* instance();
    ~FilePrintBatch() override;
    bool isOnHeap() override;

    bool Init();
    QString buildFilename();

protected:
    FilePrintBatch();

private:
    QString m_filename;
};
