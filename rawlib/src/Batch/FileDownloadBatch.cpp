/*
 * Builds the one download queue on its first request: the constructor fixes its file path before
 * Init reads from it, and a failed load still leaves the queue with its translated name and no
 * hotkey.
 */
#include "Batch/FileExportBatch.h"

#include <QCoreApplication>

FileDownloadBatch* FileDownloadBatch::instance()
{
    static FileDownloadBatch instanceDownload;
    return &instanceDownload;
}

FileDownloadBatch::FileDownloadBatch()
    : BatchQueue(BString(QStringLiteral("Download"))), m_filename(builtInQueuePath("/Download.batch"))
{
    Init();
}

FileDownloadBatch::~FileDownloadBatch() = default;

bool FileDownloadBatch::Init()
{
    const bool loaded = BatchQueue::loadQueue(m_filename, this);
    setName(BString(QCoreApplication::translate("QObject", "Download")));
    hotkey = QKeySequence();
    return loaded;
}

QString FileDownloadBatch::BuildFilename() { return m_filename; }

bool FileDownloadBatch::isOnHeap() { return false; }
