#pragma once
// What the batch jobs ask of the interface: the export files dialog over a file export batch,
// and the folder of the user's presets. Defined beside them, in UI/Dialogs/ExportFilesServices.cpp
// and UI/Presets/PresetsServices.cpp.

#include <QString>

class FileExportBatch;

namespace BatchServices {
// Runs the dialog modally on the batch's settings; an accepted dialog saves into the batch.
// Answers the dialog's result (QDialog::Accepted or Rejected).
int runExportFilesDialog(FileExportBatch& batch);
// The presets file path whose folder holds the user's presets (CPresetsController::presetsHome).
QString presetsHome();
} // namespace BatchServices
