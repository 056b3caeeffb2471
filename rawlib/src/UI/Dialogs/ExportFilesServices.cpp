// The export dialog's side of Batch/BatchServices.h.
#include "Batch/BatchServices.h"

#include "Batch/FileExportBatch.h"
#include "Globals/Globals.h"
#include "UI/Dialogs/ExportFilesDialog.h"

// Returns the exec result, so the caller can tell OK from Cancel; after Cancel nothing is written
// to the batch.
int BatchServices::runExportFilesDialog(FileExportBatch& batch)
{
    ExportFilesDialog dialog(globals ? globals->dialogParent() : nullptr);
    dialog.setConfig(batch);
    const int result = dialog.exec();
    if (result == QDialog::Accepted)
        dialog.saveConfig(batch);
    return result;
}
