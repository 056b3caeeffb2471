// The queue's printer object, built from its saved set-up; printing to a PDF or PostScript
// file; and the system print dialog, whose changes the queue takes over. Lengths in inches.
#include "Print/PrintQueue.h"
#include "Batch/QueueServices.h"

#include "Utilities/UserPrompt.h"
#include "Print/PrintFormat.h"
#include "Print/PrintServices.h"
#include "Utilities/SystemUtilities.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintEngine>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <cmath>

// Keeps two copies of the print set-up in step: the queue's own fields and the QPrinter on which
// pages are laid out. rebuildPrinter carries the fields into the printer; doShowPrintDialog
// carries the user's changes back, then runs rebuildPrinter so that both agree again.
// systemDialogPending ties this to the run: a new QPrinter raises it, an accepted system dialog
// lowers it, and while it is up hasWorkToDo holds back continuous printing to paper.
std::function<int(QPrinter*, QWidget*)> PrintQueue::s_runPrintDialog;
// When set, it replaces Qt's modal dialog, and an empty answer counts as a cancel. It is shared by
// every queue, so whoever sets it must put it back to null.
std::function<QString(const QString&, const QString&, const QString&)> PrintQueue::s_getSaveFileName;

namespace {
QString tr(const char* text) { return QCoreApplication::translate("QObject", text); }
} // namespace

// With force a new QPrinter is made even where one exists, and pointers to the old one dangle;
// without it an existing printer only takes the fields again.
void PrintQueue::rebuildPrinter(bool force)
{
    const bool hadPrinter = printer != nullptr;
    // The negated test catches NaN too. Margins and orientation are replaced along with the paper,
    // so they do not outlive a missing paper size.
    if (!(paperWidth > 0) || !(paperHeight > 0))
        setDefaultMetrics(printerName);
    if (!printer || force) {
        delete printer;
        printer = new QPrinter(QPrinter::HighResolution);
        QString chosen = QPrinterInfo::defaultPrinter().printerName();
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            if (info.printerName() == printerName)
                chosen = printerName;
        printerName = chosen;
        systemDialogPending = true;
    }
    printer->setOutputFileName(QString());
    if (printer->printerName() != printerName) {
        if (dorrin::printerExists(printerName))
            printer->setPrinterName(printerName);
        else
            printerName = printer->printerName();
    }
    printer->printEngine()->setProperty(QPrintEngine::PPK_Resolution, dpi);
    printer->setPageMargins(QMarginsF(leftMargin, topMargin, rightMargin, bottomMargin), QPageLayout::Inch);
    // Left alone on later rebuilds, so the one after the system dialog keeps the copy count chosen
    // there.
    if (!hadPrinter)
        printer->setCopyCount(copies);
    printer->setColorMode(QPrinter::ColorMode(colorMode));
    printer->setPaperSource(QPrinter::PaperSource(paperSource));
    // The orientation goes first: the engine turns the custom paper by the orientation it has.
    printer->setPageOrientation(QPageLayout::Orientation(orientation));
    setCustomPaperSizeProperty();
    if (hadPrinter)
        return;
    regenCurrent();
    updateNumPages();
}

void PrintQueue::setDefaultMetrics(QString name)
{
    // A throwaway printer is asked, so the queue's own is not disturbed; for an unknown name it
    // describes the system's default printer.
    QPrinter defaults(QPrinter::ScreenResolution);
    if (dorrin::printerExists(name))
        defaults.setPrinterName(name);
    const QRectF paper = defaults.paperRect(QPrinter::Inch);
    paperWidth = paper.width();
    paperHeight = paper.height();
    const QMarginsF margins = defaults.pageLayout().margins(QPageLayout::Inch);
    leftMargin = margins.left();
    topMargin = margins.top();
    rightMargin = margins.right();
    bottomMargin = margins.bottom();
    orientation = defaults.pageLayout().orientation();
}

void PrintQueue::setCustomPaperSizeProperty()
{
    if (!printer)
        return;
    // 72 points to the inch: 8.5 by 11 gives 612 by 792. With orientation 1 and a Landscape
    // printer the two swaps cancel out; with orientation 1 and a printer still in portrait, 792 by
    // 612 is set.
    QSizeF points(paperWidth * 72.0, paperHeight * 72.0);
    if (orientation == 1)
        points.transpose();
    // That is the paper as the page must measure it. Qt's engines turn the custom paper by their
    // own orientation once more: hand them the paper as it lies before that turn.
    if (printer->pageLayout().orientation() == QPageLayout::Landscape)
        points.transpose();
    printer->printEngine()->setProperty(QPrintEngine::PPK_CustomPaperSize, points);
}

void PrintQueue::setMargins(double left, double top, double right, double bottom)
{
    leftMargin = left;
    topMargin = top;
    rightMargin = right;
    bottomMargin = bottom;
}

void PrintQueue::getMargins(double& left, double& top, double& right, double& bottom)
{
    left = leftMargin;
    top = topMargin;
    right = rightMargin;
    bottom = bottomMargin;
}

void PrintQueue::enablePrintingToFile(bool on)
{
    if (!on) {
        rebuildPrinter(false);
        return;
    }
    if (!printer)
        rebuildPrinter(true);
    // The name goes first: one ending in .pdf makes QPrinter switch to its PDF engine, and the
    // settings below must reach the engine that will print.
    printer->setOutputFileName(printFileName);
    printer->printEngine()->setProperty(QPrintEngine::PPK_Resolution, dpi);
    printer->setPageMargins(QMarginsF(leftMargin, topMargin, rightMargin, bottomMargin), QPageLayout::Inch);
    printer->printEngine()->setProperty(QPrintEngine::PPK_Orientation, orientation);
    setCustomPaperSizeProperty();
}

bool PrintQueue::showGetPrintFileName()
{
    const QString caption = tr("Print to file");
    const QString filter = QStringLiteral("PDF file (*.pdf);;PostScript file (*.ps)");
    const QString chosen = s_getSaveFileName ? s_getSaveFileName(caption, printFileName, filter)
                                             : QFileDialog::getSaveFileName(nullptr, caption, printFileName, filter);
    // A cancel leaves the old name and printToFile as they were. The printer itself is not told of
    // a new name here; enablePrintingToFile does that.
    if (chosen.isEmpty())
        return false;
    printFileName = chosen;
    printToFile = true;
    // The choice holds for this run whether or not its file could keep it.
    QueueServices::save(this);
    return true;
}

bool PrintQueue::showPrintDialog(bool force)
{
    if (!printer)
        rebuildPrinter(true);
    // True tells the caller to go on, also when no dialog was needed. A forced call while printing
    // to file is treated like an unforced one.
    if (force && !printToFile)
        return doShowPrintDialog();
    PrintLayout* l = layout();
    const int perPage = l ? l->numImages() : 0;
    if (continuous && waitCount() >= perPage && systemDialogPending)
        return doShowPrintDialog();
    return true;
}

void PrintQueue::checkShowPrintDialog()
{
    PrintLayout* l = layout();
    const int perPage = l ? l->numImages() : 0;
    bool imageCell = false;
    if (l)
        for (const PrintCell* cell : l->cells)
            imageCell = imageCell || !cell->caption;
    if (totalCount() == 0 || !imageCell || !continuous)
        return;
    // With 4 images to a page, 3 waiting and none cleared, nothing is asked yet; the fourth image,
    // or one cleared image, lets the check go on.
    if (waitCount() < perPage && clearedToPrintCount() == 0)
        return;
    if (printToFile || !systemDialogPending)
        return;
    doShowPrintDialog();
}

bool PrintQueue::doShowPrintDialog()
{
    if (!printer)
        rebuildPrinter(true);
    if (!printer->isValid()) {
        UserPrompt::Warning warning;
        warning.heading = tr("No Printer Available");
        warning.id = QStringLiteral("no printer");
        warning.message = tr("You must configure a printer.");
        warning.inform = true;
        warning.offerHide = false;
        UserPrompt::run(warning);
        return false;
    }
    QWidget* parent = PrintServices::dialogWidget(existingDialog());
    int answer;
    if (s_runPrintDialog) {
        answer = s_runPrintDialog(printer, parent);
    } else {
        QPrintDialog systemDialog(printer, parent);
        answer = systemDialog.exec();
    }
    // systemDialogPending stays up after a refusal, so checkShowPrintDialog can ask again.
    if (answer != QDialog::Accepted)
        return false;

    bool changed = false;
    // The user chose a file in the system dialog. The queue keeps its own file name instead, and
    // asks for one only if it has none or the folder is gone.
    if (!printer->outputFileName().isEmpty()) {
        printer->setOutputFileName(QString());
        if (printFileName.isEmpty() || !QFileInfo(printFileName).absoluteDir().exists()) {
            if (!showGetPrintFileName())
                return false;
        }
        printToFile = true;
        changed = true;
    }

    const QRectF paper = printer->paperRect(QPrinter::Inch);
    const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Inch);
    const qreal l = margins.left(), t = margins.top(), r = margins.right(), b = margins.bottom();
    const bool printerChanged = printer->printerName() != printerName;
    // Sizes closer than a hundredth of an inch count as equal: 8.27 against 8.2677 is no change,
    // 8.27 against 8.5 is.
    const bool paperChanged = std::fabs(float(paper.width()) - float(paperWidth)) >= 0.01f
                              || std::fabs(float(paper.height()) - float(paperHeight)) >= 0.01f;
    const bool marginsChanged = l != leftMargin || t != topMargin || r != rightMargin || b != bottomMargin;
    const bool orientationChanged = int(printer->pageLayout().orientation()) != orientation;
    const bool sourceChanged = int(printer->paperSource()) != paperSource;
    if (printerChanged) {
        printerName = printer->printerName();
        // This overwrites paper, margins and orientation, so it comes after the comparisons and
        // before the dialog's changed values are put in on top.
        setDefaultMetrics(printerName);
    }
    if (paperChanged) {
        paperWidth = paper.width();
        paperHeight = paper.height();
        pageSize = int(printer->pageLayout().pageSize().id());
    }
    if (marginsChanged)
        setMargins(l, t, r, b);
    if (orientationChanged)
        orientation = int(printer->pageLayout().orientation());
    if (sourceChanged)
        paperSource = int(printer->paperSource());
    changed = changed || printerChanged || paperChanged || marginsChanged || orientationChanged || sourceChanged;

    if (changed) {
        rebuildPrinter(false);
        if (PrintProgressDialog* d = existingDialog()) {
            if (QComboBox* printers = PrintServices::printerComboBox(d)) {
                // Without the block, setting the index would signal a change as if the user had
                // picked a printer.
                const QSignalBlocker block(printers);
                printers->setCurrentIndex(printers->findText(printerName));
            }
            PrintServices::printToFileEditingFinished(d);
        }
        // The new printer holds for this run; a failed save is said.
        QueueServices::save(this);
        if (printer) {
            regenCurrent();
            updateNumPages();
        }
    }
    systemDialogPending = false;
    return true;
}
