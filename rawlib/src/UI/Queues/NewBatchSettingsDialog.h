#pragma once
// The batch settings dialog. Only what the queue's settings entry calls is declared so far; the
// dialog comes with the queue interface.

#include <QDialog>

class BatchQueue;

class NewBatchSettingsDialog : public QDialog
{
public:
    explicit NewBatchSettingsDialog(QWidget* parent);

    // Fills the dialog from a queue.
    void setConfig(const BatchQueue& queue);
    // Writes the dialog back into a queue, renaming it when the name was changed.
    void saveConfig(BatchQueue& queue);
};
