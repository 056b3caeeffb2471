#pragma once
// The library's own export and download batches behind the menu bar's commands. Each is one
// long-lived object with a fixed settings file directly in the user data folder (not in
// "batches"); its name and hot key are set after loading, so the file's values do not count.
// They are never deleted by their owners: the objects live until the library is unloaded.

#include "Batch/BatchQueue.h"

// The path of a built-in queue's file ("/Name.batch") in the user data folder; empty while
// there is no user data folder.
QString builtInQueuePath(const char* fileName);

class FileExportBatch : public BatchQueue
{
public:
    enum exportModes { exportFiles = 0, exportCopy = 1, exportGallery = 2 };

    // The export batch of a mode. The first call creates all three (files, copy, gallery, in
    // that order); any other mode is logged and answered with the files batch.
    static FileExportBatch* instance(int mode);
    FileExportBatch(const FileExportBatch&) = delete;
    ~FileExportBatch() override;

    bool isOnHeap() override;
    // Runs the export dialog on this batch and stores it back when accepted.
    int showDialog() override;

    bool Init();
    QString BuildFilename();

    // Files, copy or web gallery: what the export dialog edits.
    int exportMode = exportFiles;

private:
    explicit FileExportBatch(int mode);

    QString m_filename;
};

class FileDownloadBatch : public BatchQueue
{
public:
    static FileDownloadBatch* instance();
    FileDownloadBatch(const FileDownloadBatch&) = delete;
    ~FileDownloadBatch() override;

    bool isOnHeap() override;

    bool Init();
    QString BuildFilename();

private:
    FileDownloadBatch();

    QString m_filename;
};
