// Stand-ins until the batch settings dialog arrives (issue "Raw library queue interface: print
// settings dialog with its format panels and preview, batch settings dialog, ..."): an empty
// dialog that changes nothing.
#include "NewBatchSettingsDialog.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK NewBatchSettingsDialog::NewBatchSettingsDialog(QWidget* parent) : QDialog(parent) {}
LMV_WEAK void NewBatchSettingsDialog::setConfig(const BatchQueue&) {}
LMV_WEAK void NewBatchSettingsDialog::saveConfig(BatchQueue&) {}
