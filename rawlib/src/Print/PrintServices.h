#pragma once
// What a print queue asks of its settings dialog (PrintProgressDialog) and the dialog's page
// preview (PrintPreviewWidget). Each takes a dialog or preview that exists (the queue checks).
// Defined beside the dialog, in UI/Queues/PrintServices.cpp, so Print/ names no header of the
// interface.

class PrintPreviewWidget;
class PrintProgressDialog;
class PrintQueue;
class QComboBox;
class QPushButton;
class QTableWidget;
class QWidget;

namespace PrintServices {
// A new settings dialog of the queue; the queue keeps it but does not own it.
PrintProgressDialog* createDialog(PrintQueue* queue);
// The dialog as a widget and back (null stays null): the queue watches it through a QPointer.
QWidget* dialogWidget(PrintProgressDialog* dialog);
PrintProgressDialog* dialogOf(QWidget* widget);
// The dialog's own show(), which sets its title again.
void showDialog(PrintProgressDialog* dialog);
void enablePrintButton(PrintProgressDialog* dialog, bool enable);
void enableDialogControls(PrintProgressDialog* dialog, bool enable);
void updatePageRange(PrintProgressDialog* dialog, int page, int count);
void printToFileEditingFinished(PrintProgressDialog* dialog);
// The dialog's widgets that the queue reaches; any may be null.
QTableWidget* imageTable(PrintProgressDialog* dialog);
QPushButton* printButton(PrintProgressDialog* dialog);
QComboBox* printerComboBox(PrintProgressDialog* dialog);
PrintPreviewWidget* previewWidget(PrintProgressDialog* dialog);
// The previewed page, from 1.
int previewPage(PrintPreviewWidget* preview);
void setPreviewPage(PrintPreviewWidget* preview, int page);
// Renders the previewed page again and repaints the preview.
void regenPreview(PrintPreviewWidget* preview);
} // namespace PrintServices
