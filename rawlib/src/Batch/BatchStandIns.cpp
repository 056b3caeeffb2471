// Stand-ins for what the queues and the batch items use of code built elsewhere: the built-in
// export, download and preview queues, the queue views and the presets folder. Each acts as if
// that code were absent.
#include "CPresetsController.h"
#include "Globals.h"
#include "FileExportBatch.h"
#include "PreviewManager.h"
#include "QueueWidget.h"

#define LMV_WEAK __attribute__((weak))

// Built-in queues and queue views issue.
LMV_WEAK FileExportBatch* FileExportBatch::instance(int) { return nullptr; }
LMV_WEAK QString FileExportBatch::BuildFilename() { return QString(); }
LMV_WEAK FileDownloadBatch* FileDownloadBatch::instance() { return nullptr; }
LMV_WEAK QString FileDownloadBatch::BuildFilename() { return QString(); }
LMV_WEAK void QueueWidget::staticItemAdded(Queue*) {}
LMV_WEAK void QueueWidget::staticItemRemoved(Queue*) {}
LMV_WEAK void QueueWidget::staticItemUpdated(Queue*) {}

// Preview issue.
LMV_WEAK PreviewManager* PreviewManager::instance() { return nullptr; }

// Presets panel issue.
LMV_WEAK BString CPresetsController::presetsHome()
{
    return BString((globals ? QString(globals->userHome) : QString()) + QStringLiteral("/Presets"));
}
