#pragma once
// The settings and progress window of one print queue. Only what the queue and its notices call
// is declared here, with the form's widgets they reach (the image table "m_listView", the
// preview, the Print button "m_pauseButton" and the printer list); the dialog's own code
// completes it.

#include <QDialog>

class PrintQueue;
class PrintPreviewWidget;
class QComboBox;
class QPushButton;
class QTableWidget;

class PrintProgressDialog : public QDialog
{
public:
    explicit PrintProgressDialog(PrintQueue* queue);
    ~PrintProgressDialog() override;

    void show();
    void enablePrintButton(bool enable);
    void enableDialogControls(bool enable);
    void updatePageRange(int page, int count);
    void printToFileEditingFinished();

    QTableWidget* imageTable();
    PrintPreviewWidget* previewWidget();
    QPushButton* printButton();
    QComboBox* printerComboBox();

    PrintQueue* m_queue = nullptr;
};
