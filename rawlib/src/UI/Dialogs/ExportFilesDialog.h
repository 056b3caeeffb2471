#pragma once
// The modal dialog that edits a built-in export batch: its destination and its one output.
// Used as: construct with a parent, setConfig, exec, saveConfig only when accepted.

#include <QDialog>

class BatchQueue;

class ExportFilesDialog : public QDialog
{
public:
    explicit ExportFilesDialog(QWidget* parent);
    ~ExportFilesDialog() override;

    void setConfig(const BatchQueue& queue);
    void saveConfig(BatchQueue& queue);
};
