#pragma once
// What the batch jobs ask of the interface: the export files dialog over a file export batch,
// the folder of the user's presets and the status line. Defined beside them, in
// UI/Dialogs/ExportFilesServices.cpp, UI/Presets/PresetsServices.cpp and UI/Kit/StatusServices.cpp.

#include <QString>

class FileExportBatch;

namespace BatchServices {
// Runs the dialog modally on the batch's settings; an accepted dialog saves into the batch.
// Answers the dialog's result (QDialog::Accepted or Rejected).
int runExportFilesDialog(FileExportBatch& batch);
// The presets file path whose folder holds the user's presets (CPresetsController::presetsHome).
QString presetsHome();
// A status message for `ms` milliseconds (the splash screen's while the main window is not shown),
// as the event handler shows it (CEHandler::message with the globals' handler).
void statusMessage(const QString& text, int ms);
} // namespace BatchServices
