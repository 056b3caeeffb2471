// Stand-ins until the export dialog arrives: a blank dialog that shows nothing and stores nothing.
#include "ExportFilesDialog.h"

#define LMV_WEAK __attribute__((weak))

// Export files and batch output settings dialogs issue.
LMV_WEAK ExportFilesDialog::ExportFilesDialog(QWidget* parent) : QDialog(parent) {}
LMV_WEAK ExportFilesDialog::~ExportFilesDialog() = default;
LMV_WEAK void ExportFilesDialog::setConfig(const BatchQueue&) {}
LMV_WEAK void ExportFilesDialog::saveConfig(BatchQueue&) {}
