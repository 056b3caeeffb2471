/*
 * Builds the one print queue on first request and loads its file; name and hot key are set again
 * after the load, so that nothing read from the file can replace them.
 */
#include "Print/FilePrintBatch.h"

#include "Batch/FileExportBatch.h"

FilePrintBatch* FilePrintBatch::instance()
{
    // One-time initialisation, safe against concurrent first calls.
    static FilePrintBatch instancePrint;
    return &instancePrint;
}

FilePrintBatch::FilePrintBatch() : PrintQueue(BString("Print")), m_filename(builtInQueuePath("/Print.queue"))
{
    Init();
}

FilePrintBatch::~FilePrintBatch() = default;

bool FilePrintBatch::Init()
{
    const bool loaded = loadQueue(m_filename, this);
    setName(BString("Print"));
    hotkey = QKeySequence();
    return loaded;
}

QString FilePrintBatch::buildFilename() { return m_filename; }

bool FilePrintBatch::isOnHeap() { return false; }
