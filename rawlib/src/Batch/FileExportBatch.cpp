#include "Batch/FileExportBatch.h"

#include "Batch/BatchServices.h"
#include "Globals/Globals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialog>

namespace {

const char* const kExportFiles[] = {"/ExportFiles.batch", "/MakeCopy.batch", "/CreateGallery.batch"};
const char* const kExportNames[] = {QT_TRANSLATE_NOOP("QObject", "Export Files"),
                                    QT_TRANSLATE_NOOP("QObject", "Make a Copy"),
                                    QT_TRANSLATE_NOOP("QObject", "Create a Web Gallery")};

} // namespace

// Without a user folder there is no path, so nothing is ever written at the top of the file
// system.
QString builtInQueuePath(const char* fileName)
{
    const QString home = globals ? globals->userHome.toQString() : QString();
    return home.isEmpty() ? QString() : home + QLatin1String(fileName);
}

FileExportBatch* FileExportBatch::instance(int mode)
{
    // One-time initialisation of each object is safe against concurrent first calls, and every
    // caller passes the three in the same order.
    static FileExportBatch instanceFile(exportFiles);
    static FileExportBatch instanceCopy(exportCopy);
    static FileExportBatch instanceGallery(exportGallery);
    switch (mode) {
    case exportFiles:
        return &instanceFile;
    case exportCopy:
        return &instanceCopy;
    case exportGallery:
        return &instanceGallery;
    default:
        qDebug("FileExportBatch::instance: unknown export mode %d, using the export files batch", mode);
        return &instanceFile;
    }
}

FileExportBatch::FileExportBatch(int mode) : BatchQueue(BString(QString())), m_filename(builtInQueuePath(kExportFiles[mode]))
{
    Init();
    setName(BString(QCoreApplication::translate("QObject", kExportNames[mode])));
    exportMode = mode;
}

FileExportBatch::~FileExportBatch() = default;

bool FileExportBatch::Init()
{
    const bool loaded = BatchQueue::loadQueue(m_filename, this);
    hotkey = QKeySequence();
    return loaded;
}

QString FileExportBatch::BuildFilename() { return m_filename; }

bool FileExportBatch::isOnHeap() { return false; }

int FileExportBatch::showDialog()
{
    return BatchServices::runExportFilesDialog(*this);
}
