#pragma once
// The settings of one batch queue: its name, where its output goes (a destination mode and
// folder) and its outputs, one output settings panel per tab. A rejected dialog leaves the queue
// as it was; saveConfig writes an accepted one back.

#include "UI/Queues/NewBatchSettingsDialogForm.h"

#include <QDialog>

class BatchQueue;
class QAction;
class SettingsDialog;

class NewBatchSettingsDialog : public QDialog, public Ui_NewBatchSettingsDialog
{
    Q_OBJECT
public:
    explicit NewBatchSettingsDialog(QWidget* parent);

    // Fills the dialog from a queue.
    void setConfig(const BatchQueue& queue);
    // Writes the dialog back into a queue, renaming it when the name was changed.
    void saveConfig(BatchQueue& queue);
    void setDstMode(int mode);
    // A tab with a new file output in the first output's defaults.
    void doNewFile();

    QString rememberedChosenFolder() const { return m_chosenFolder; }
    QString rememberedSourceFolder() const { return m_sourceFolder; }
    bool clearsLastDestination() const { return m_clearLastDestination; }
    QAction* addFileAction() const { return m_addFile; }
    QAction* addCopyAction() const { return m_addCopy; }
    QAction* addGalleryAction() const { return m_addGallery; }

public slots:
    virtual void addFileOuput();
    virtual void addCopyOuput();
    virtual void addGalleryOuput();
    virtual void removeOutputTab(int index);
    virtual void on_m_exportCombo_currentIndexChanged(int index);
    virtual void on_m_dstBrowseButton_pressed();
    virtual void on_m_dstDirEdit_textChanged();
    virtual void on_m_dstDirEdit_editingFinished();

private:
    SettingsDialog* addOutput(int type, const QString& title);
    // "Confirm Destination Path" for an absolute folder in the source-folder mode; true for Yes.
    bool confirmFixed();
    void becomeFixed(const QString& path);

    QString m_chosenFolder;
    QString m_sourceFolder;
    bool m_clearLastDestination = false;
    QAction* m_addFile = nullptr;
    QAction* m_addCopy = nullptr;
    QAction* m_addGallery = nullptr;
};
