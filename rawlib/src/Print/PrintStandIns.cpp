// Stand-ins for what printing uses of code built elsewhere. Each acts as if that code were
// absent, or as the least of it that the queue needs.
#include "FilePrintBatch.h"
#include "PrintPreviewWidget.h"
#include "PrintProgressDialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#define LMV_WEAK __attribute__((weak))

// Print settings dialog and preview: issue "Raw library queue interface: print settings dialog
// with its format panels and preview, ...". The dialog is a bare window holding the widgets the
// queue reaches, under the form's object names.
namespace {
template <class W> W* child(QDialog* dialog, const char* name)
{
    W* widget = dialog->findChild<W*>(QLatin1String(name));
    if (!widget) {
        widget = new W(dialog);
        widget->setObjectName(QLatin1String(name));
    }
    return widget;
}
} // namespace

LMV_WEAK PrintProgressDialog::PrintProgressDialog(PrintQueue* queue) : QDialog(nullptr), m_queue(queue) {}
LMV_WEAK PrintProgressDialog::~PrintProgressDialog() = default;
LMV_WEAK void PrintProgressDialog::show() { QDialog::show(); }
LMV_WEAK void PrintProgressDialog::enablePrintButton(bool enable) { printButton()->setEnabled(enable); }
LMV_WEAK void PrintProgressDialog::enableDialogControls(bool) {}
LMV_WEAK void PrintProgressDialog::updatePageRange(int, int) {}
LMV_WEAK void PrintProgressDialog::printToFileEditingFinished() {}
LMV_WEAK QTableWidget* PrintProgressDialog::imageTable()
{
    QTableWidget* table = child<QTableWidget>(this, "m_listView");
    if (table->columnCount() != 2)
        table->setColumnCount(2);
    return table;
}
LMV_WEAK PrintPreviewWidget* PrintProgressDialog::previewWidget()
{
    auto* preview = dynamic_cast<PrintPreviewWidget*>(findChild<QWidget*>(QStringLiteral("m_previewWidget")));
    return preview ? preview : new PrintPreviewWidget(this, "m_previewWidget");
}
LMV_WEAK QPushButton* PrintProgressDialog::printButton() { return child<QPushButton>(this, "m_pauseButton"); }
LMV_WEAK QComboBox* PrintProgressDialog::printerComboBox() { return child<QComboBox>(this, "m_printerComboBox"); }
