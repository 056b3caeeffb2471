// The print settings dialog's side of Print/PrintServices.h.
#include "Print/PrintServices.h"

#include "UI/Queues/PrintPreviewWidget.h"
#include "UI/Queues/PrintProgressDialog.h"

namespace PrintServices {

// Allocates a new dialog on each call; nothing here keeps the pointer or deletes it.
PrintProgressDialog* createDialog(PrintQueue* queue) { return new PrintProgressDialog(queue); }
QWidget* dialogWidget(PrintProgressDialog* dialog) { return dialog; }
// The cast is unchecked, so the widget must be one that came from dialogWidget(); another kind of
// widget gives undefined behaviour. Null stays null.
PrintProgressDialog* dialogOf(QWidget* widget) { return static_cast<PrintProgressDialog*>(widget); }
// QWidget::show() isn't virtual, and the dialog declares its own show(). The call must go through
// the dialog type to reach that one.
void showDialog(PrintProgressDialog* dialog) { dialog->show(); }
void enablePrintButton(PrintProgressDialog* dialog, bool enable) { dialog->enablePrintButton(enable); }
void enableDialogControls(PrintProgressDialog* dialog, bool enable) { dialog->enableDialogControls(enable); }
void updatePageRange(PrintProgressDialog* dialog, int page, int count) { dialog->updatePageRange(page, count); }
void printToFileEditingFinished(PrintProgressDialog* dialog) { dialog->printToFileEditingFinished(); }
QTableWidget* imageTable(PrintProgressDialog* dialog) { return dialog->imageTable(); }
QPushButton* printButton(PrintProgressDialog* dialog) { return dialog->printButton(); }
QComboBox* printerComboBox(PrintProgressDialog* dialog) { return dialog->printerComboBox(); }
PrintPreviewWidget* previewWidget(PrintProgressDialog* dialog) { return dialog->previewWidget(); }
int previewPage(PrintPreviewWidget* preview) { return preview->page; }
// Only stores the number; the repaint is requested by regenPreview() below.
void setPreviewPage(PrintPreviewWidget* preview, int page) { preview->page = page; }

void regenPreview(PrintPreviewWidget* preview)
{
    preview->regenPreview();
    // update() merely schedules a paint event, so the painting happens after the regeneration
    // above has finished.
    preview->update();
}

} // namespace PrintServices
