#pragma once
// The settings and progress window of one print queue: printer and page setup, resolution,
// printing to a file, the print format with its panel, presets and output profile, the preview
// with its pages, the queue's images and the Print button. Every change goes straight into the
// queue, which is saved at once.

#include "UI/Queues/PrintProgressWidget.h"

#include <QDialog>

#include <functional>

class CPresetsController;
class CPresetsDataModel;
class PrintQueue;
class QPrinter;
class QListWidgetItem;
class SimplePresetsView;

class PrintProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintProgressDialog(PrintQueue* queue);
    ~PrintProgressDialog() override;

    void initPrinterComboBox();
    void setDpiStep();
    void setPresets(QString value);
    QString getPresets();
    void enableDialogControls(bool enable);
    void closeAll() {}

    // The form's widgets that the queue reaches.
    QTableWidget* imageTable() { return m_progressWidget.m_listView; }
    PrintPreviewWidget* previewWidget() { return m_progressWidget.m_previewWidget; }
    QPushButton* printButton() { return m_progressWidget.m_pauseButton; }
    QComboBox* printerComboBox() { return m_progressWidget.m_printerComboBox; }

    PrintProgressWidget m_progressWidget;
    PrintQueue* m_queue;
    QDialog* m_presetsDialog = nullptr;
    SimplePresetsView* m_presetsView = nullptr;
    CPresetsController* m_presetsController = nullptr;
    CPresetsDataModel* m_presetsModel = nullptr;
    int m_lastProfileIndex = 0;

    // What the profile chooser would answer; tests set it. Null runs the real dialog.
    static std::function<QString(QWidget*, const QString& caption, const QString& start, const QString& filter)>
        s_getProfileFileName;
    // Runs the page setup dialog on the printer; tests set it. Null runs the real dialog.
    static std::function<int(QPrinter*, QWidget*)> s_runPageSetup;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public slots:
    void show();
    void toggleExtension() {}
    void openExtension() {}
    void closeExtension() {}
    void enablePrintButton(bool enable);
    void hitCancel() {}
    void hitPause();
    void hitRemove();
    void hitPageSetup();
    void hitProfile() {}
    void hitPrev();
    void hitNext();
    void updatePageRange(int page, int count);
    void changeFormat(int index);
    void setContinuousPrinting(bool on);
    void setProfile(bool);
    void setdpi();
    void dpiChanged(int value);
    void setPrintToFile(bool on);
    void printToFileEditingFinished();
    void hitPrintToFileBrowse();
    void printerSelectionChanged(int index);
    virtual void addPresetButton_clicked();
    virtual void removePresetButton_clicked();
    virtual void presetList_itemDoubleClicked(QListWidgetItem* entry);
    void profileComboBox_currentIndexChanged(int index);

private:
    void setTitle();
    void insertPreset(const QString& name, const QString& relativePath);
    void presetsChanged();
};
