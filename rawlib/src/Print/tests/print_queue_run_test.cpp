// Print queues at run time: pausing and the Print command, the print controller's question in
// continuous and single runs, print errors, cancelling and removing, the page count; the
// printer object built from the queue's set-up (no printer installed: PDF), the system print
// dialog's changes taken over; and the four notices that come back from the print controller.
#include "PrintFixture.h"

#include "Print/PrintNotices.h"
#include "UI/Queues/PrintPreviewWidget.h"
#include "UI/Queues/PrintProgressDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtPrintSupport/QPrintEngine>
#include <QtPrintSupport/QPrinterInfo>

namespace {

class PrintRun : public PrintTest
{
protected:
    // A registered queue with a printer and a 2 x 2 grid: four images a page.
    PrintQueue* gridQueue(const char* name = "Grid")
    {
        auto* q = new PrintQueue(BString(name));
        q->setName(BString(name));
        globals->printQueues->append(q);
        auto* grid = static_cast<NxMPrintFormat*>(q->formats[PrintQueue::NxM]);
        grid->rows = grid->cols = 2;
        q->paperWidth = 8.5;
        q->paperHeight = 11;
        q->rebuildPrinter(true);
        q->changeFormat(PrintQueue::NxM);
        EXPECT_EQ(q->layout()->numImages(), 4);
        return q;
    }
    // Drops n images as one batch, the way the drop operation does.
    void drop(PrintQueue* q, int n)
    {
        const int batch = q->dropCounter++;
        if (q->totalCount() == 0)
            q->singleRun = !q->continuousPrinting();
        for (int i = 0; i < n; ++i) {
            auto* item = new PrintItem;
            item->name = BString(QStringLiteral("img%1").arg(q->totalCount()));
            item->batchNumber = batch;
            q->queueItem(item);
        }
    }
    // What the print controller does for a page: up to a page of cleared items made active.
    void takePage(PrintQueue* q)
    {
        int taken = 0;
        for (PrintItem* item : QList<PrintItem*>(q->waiting))
            if (item->clearedToPrint && taken < q->layout()->numImages()) {
                q->makeActiveItem(item);
                ++taken;
            }
    }
    // The notice of the page printing now, run at once.
    void pageComplete(PrintQueue* q) { NotifyPrintQueuePageComplete(true, BString(q->name()), q->printing).run(); }
    static int cleared(PrintQueue* q)
    {
        int n = 0;
        for (PrintItem* i : q->waiting)
            n += i->clearedToPrint;
        return n;
    }
    static bool noPrinters() { return QPrinterInfo::availablePrinters().isEmpty(); }
};

} // namespace

TEST_F(PrintRun, ContinuousPrintingToAFileStartsAPageOnceAPageIsFull)
{
    PrintQueue* q = gridQueue();
    q->continuous = true;
    q->printToFile = true;
    drop(q, 3);
    EXPECT_FALSE(q->hasWorkToDo());
    EXPECT_TRUE(q->paused);
    drop(q, 1);
    EXPECT_TRUE(q->hasWorkToDo());
    EXPECT_EQ(cleared(q), 4);
    EXPECT_FALSE(q->paused);
    takePage(q);
    EXPECT_EQ(q->activeCount(), 4);
    pageComplete(q);
    EXPECT_EQ(q->totalCount(), 0);
    EXPECT_EQ(q->completedCount(), 4);
    EXPECT_FALSE(q->hasWorkToDo());
    EXPECT_TRUE(q->paused);
}

TEST_F(PrintRun, ContinuousPrintingToAPrinterWaitsForTheSystemDialog)
{
    PrintQueue* q = gridQueue();
    q->continuous = true;
    ASSERT_TRUE(q->systemDialogPending);
    drop(q, 4);
    q->waiting.at(0)->clearedToPrint = true;
    q->paused = false;
    EXPECT_FALSE(q->hasWorkToDo());
    EXPECT_TRUE(q->paused);
    EXPECT_EQ(cleared(q), 0);
    q->systemDialogPending = false;
    EXPECT_TRUE(q->hasWorkToDo());
}

TEST_F(PrintRun, ASingleRunPrintsEveryClearedImage)
{
    PrintQueue* q = gridQueue();
    drop(q, 6);
    EXPECT_FALSE(q->hasWorkToDo()) << "nothing cleared yet";
    q->hitPrintButton();
    EXPECT_TRUE(q->singleRun);
    EXPECT_EQ(cleared(q), 6);
    q->doPause();
    EXPECT_FALSE(q->paused);
    ASSERT_TRUE(q->hasWorkToDo());
    takePage(q);
    EXPECT_EQ(q->activeCount(), 4);
    pageComplete(q);
    // Images dropped during the run are not part of it.
    drop(q, 2);
    ASSERT_TRUE(q->hasWorkToDo());
    takePage(q);
    EXPECT_EQ(q->activeCount(), 2);
    pageComplete(q);
    EXPECT_EQ(q->completedCount(), 6);
    EXPECT_FALSE(q->hasWorkToDo());
    EXPECT_FALSE(q->paused) << "a run over keeps its paused flag while images wait";
    EXPECT_EQ(q->waitCount(), 2);
    // With nothing left at all the queue is idle again: paused.
    q->doCancel();
    EXPECT_FALSE(q->hasWorkToDo());
    EXPECT_TRUE(q->paused);
}

// While a page is handed out, the dialog's controls are locked: the set-up cannot change under it.
TEST_F(PrintRun, HandingOutWorkLocksTheDialogControls)
{
    PrintQueue* q = gridQueue();
    PrintProgressDialog* d = q->dialog();
    drop(q, 6);
    q->hitPrintButton();
    q->doPause();
    d->enableDialogControls(true);
    ASSERT_TRUE(q->hasWorkToDo());
    EXPECT_FALSE(d->printButton()->isEnabled());
    delete d;
}

TEST_F(PrintRun, ClearedImagesWithoutASingleRunAreUnclearedAndPaused)
{
    PrintQueue* q = gridQueue();
    drop(q, 2);
    q->setClearedToPrint(true);
    q->singleRun = false;
    q->paused = false;
    EXPECT_FALSE(q->hasWorkToDo());
    EXPECT_TRUE(q->paused);
    EXPECT_EQ(cleared(q), 0);
    EXPECT_TRUE(q->singleRun);
}

TEST_F(PrintRun, ALayoutWithoutImagePlacesNeverRuns)
{
    PrintQueue* q = gridQueue();
    q->changeFormat(PrintQueue::Custom); // no layout file chosen
    ASSERT_NE(q->layout(), nullptr) << "the custom format's layout, with no image places";
    EXPECT_EQ(q->layout(), q->formats[PrintQueue::Custom]->layout());
    EXPECT_EQ(q->layout()->numImages(), 0);
    drop(q, 2);
    q->hitPrintButton();
    q->paused = false;
    EXPECT_FALSE(q->isRunnable());
    EXPECT_FALSE(q->hasWorkToDo());
    EXPECT_TRUE(q->paused);
    q->changeFormat(PrintQueue::NxM);
    EXPECT_TRUE(q->isRunnable());
    // Unknown formats change nothing.
    q->changeFormat(PrintQueue::printFormats(4));
    q->changeFormat(PrintQueue::printFormats(-1));
    EXPECT_EQ(q->formatIndex, PrintQueue::NxM);
}

TEST_F(PrintRun, PagesCountTheWaitingImagesAndThePageBeingPrinted)
{
    PrintQueue* q = gridQueue();
    PrintProgressDialog* d = q->dialog();
    ASSERT_NE(d->previewWidget(), nullptr);
    d->previewWidget()->page = 1;
    q->updateNumPages();
    EXPECT_EQ(q->numPages(), 0);
    EXPECT_EQ(d->previewWidget()->page, 0) << "no pages";
    drop(q, 11);
    q->setClearedToPrint(true);
    q->makeActiveItem(q->waiting.at(0));
    q->makeActiveItem(q->waiting.at(0));
    q->updateNumPages();
    EXPECT_EQ(q->numPages(), 4) << "9 waiting in 3 pages and one being printed";
    EXPECT_EQ(d->previewWidget()->page, 1);
    d->previewWidget()->page = 9;
    q->updateNumPages();
    EXPECT_EQ(d->previewWidget()->page, 4);
    delete d;
}

TEST_F(PrintRun, PausingShowsEachWaitingImagesState)
{
    PrintQueue* q = gridQueue();
    PrintProgressDialog* d = q->dialog();
    drop(q, 2);
    q->waiting.at(0)->clearedToPrint = true;
    QTableWidget* table = d->imageTable();
    q->setPaused(true);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Batched"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Paused"));
    EXPECT_TRUE(d->printButton()->isEnabled());
    q->setPaused(false);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Ready to print"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Paused"));
    EXPECT_FALSE(d->printButton()->isEnabled());
    delete d;
}

TEST_F(PrintRun, APrintErrorUnclearsAndPausesTheQueue)
{
    PrintQueue* q = gridQueue();
    PrintProgressDialog* d = q->dialog();
    drop(q, 3);
    q->hitPrintButton();
    q->doPause();
    d->printButton()->setText(QStringLiteral("Pause"));
    q->handlePrintError();
    EXPECT_TRUE(q->paused);
    EXPECT_EQ(cleared(q), 0);
    EXPECT_EQ(q->waitCount(), 3) << "the images stay for the next Print";
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(d->imageTable()->item(r, 1)->text(), QStringLiteral("batched"));
    EXPECT_EQ(d->printButton()->text(), QStringLiteral("Print"));
    delete d;
}

TEST_F(PrintRun, CancelAndRemoveNeverTouchImagesBeingPrinted)
{
    PrintQueue* q = gridQueue();
    PrintProgressDialog* d = q->dialog();
    drop(q, 5);
    q->setClearedToPrint(true);
    q->makeActiveItem(q->waiting.at(0));
    QTableWidget* table = d->imageTable();
    table->selectAll();
    table->item(2, 0)->setSelected(false);
    table->item(2, 1)->setSelected(false);
    q->doRemove();
    EXPECT_EQ(q->activeCount(), 1);
    ASSERT_EQ(q->waitCount(), 1);
    EXPECT_EQ(q->waiting.at(0)->name.toQString(), QStringLiteral("img2"));
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("img0"));
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("img2"));
    drop(q, 2);
    q->doCancel();
    EXPECT_EQ(q->waitCount(), 0);
    EXPECT_EQ(q->activeCount(), 1);
    delete d;
}

// ---- the printer ----

TEST_F(PrintRun, WithoutAnInstalledPrinterTheQueuePrintsToPdf)
{
    if (!noPrinters())
        GTEST_SKIP() << "this machine has printers";
    PrintQueue q(BString("Pdf"));
    q.copies = 2;
    ASSERT_EQ(q.currentLayout, nullptr);
    q.rebuildPrinter(false);
    ASSERT_NE(q.printer, nullptr);
    EXPECT_TRUE(q.printer->isValid());
    EXPECT_EQ(q.printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_TRUE(q.printerName.isEmpty());
    EXPECT_GT(q.paperWidth, 0) << "the default printer's paper";
    EXPECT_GT(q.paperHeight, q.paperWidth);
    EXPECT_EQ(q.printer->resolution(), 300);
    EXPECT_EQ(q.printer->copyCount(), 2);
    EXPECT_NE(q.currentLayout, nullptr) << "the first printer regenerates the layout";
    EXPECT_TRUE(q.systemDialogPending);

    // A forced rebuild makes a new printer object but neither sets copies nor regenerates.
    PrintLayout* layout = q.currentLayout;
    const int cells = layout->cells.size();
    static_cast<FixedSizePrintFormat*>(q.formats[1])->width = 2;
    q.rebuildPrinter(true);
    EXPECT_EQ(q.printer->copyCount(), 1);
    EXPECT_EQ(q.currentLayout->cells.size(), cells);
    q.regenLayout();
    EXPECT_GT(q.currentLayout->cells.size(), cells);
}

TEST_F(PrintRun, TheEngineGetsThePaperInPointsTurnedForLandscape)
{
    PrintQueue q(BString("Paper"));
    q.paperWidth = 8.5;
    q.paperHeight = 11;
    q.setMargins(0.25, 0.25, 0.25, 0.25);
    q.dpi = 100;
    q.rebuildPrinter(true);
    EXPECT_EQ(q.printer->printEngine()->property(QPrintEngine::PPK_CustomPaperSize).toSizeF(), QSizeF(612, 792));
    EXPECT_EQ(q.printer->pageLayout().fullRectPixels(q.printer->resolution()), QRect(0, 0, 850, 1100));
    q.orientation = 1;
    q.rebuildPrinter(false);
    EXPECT_EQ(q.printer->printEngine()->property(QPrintEngine::PPK_CustomPaperSize).toSizeF(), QSizeF(792, 612));
    // The page lies as the queue says, once turned.
    EXPECT_EQ(q.printer->pageLayout().fullRectPixels(q.printer->resolution()), QRect(0, 0, 1100, 850));
    EXPECT_EQ(q.printer->width(), 1050);
    q.printFileName = home.path() + QStringLiteral("/landscape.pdf");
    q.enablePrintingToFile(true);
    EXPECT_EQ(q.printer->pageLayout().fullRectPixels(q.printer->resolution()), QRect(0, 0, 1100, 850));
    q.rebuildPrinter(true);
    EXPECT_EQ(q.printer->pageLayout().fullRectPixels(q.printer->resolution()), QRect(0, 0, 1100, 850));
}

TEST_F(PrintRun, PrintingToFileNamesThePrintFile)
{
    PrintQueue q(BString("File"));
    q.paperWidth = 8.5;
    q.paperHeight = 11;
    q.printFileName = home.path() + QStringLiteral("/out.pdf");
    q.rebuildPrinter(true);
    q.enablePrintingToFile(true);
    EXPECT_EQ(q.printer->outputFileName(), q.printFileName);
    EXPECT_EQ(q.printer->outputFormat(), QPrinter::PdfFormat);
    q.enablePrintingToFile(false);
    EXPECT_TRUE(q.printer->outputFileName().isEmpty());

    // Choosing the file: a cancel changes nothing; a choice turns printing to file on and saves.
    q.setName(BString("File"));
    PrintQueue::s_getSaveFileName = [](const QString& caption, const QString&, const QString& filter) {
        EXPECT_EQ(caption, QStringLiteral("Print to file"));
        EXPECT_EQ(filter, QStringLiteral("PDF file (*.pdf);;PostScript file (*.ps)"));
        return QString();
    };
    EXPECT_FALSE(q.showGetPrintFileName());
    EXPECT_FALSE(q.printToFile);
    const QString chosen = home.path() + QStringLiteral("/chosen.ps");
    PrintQueue::s_getSaveFileName = [&](const QString&, const QString&, const QString&) { return chosen; };
    EXPECT_TRUE(q.showGetPrintFileName());
    EXPECT_TRUE(q.printToFile);
    EXPECT_EQ(q.printFileName, chosen);
    EXPECT_TRUE(bytes(q.storedFilename()).contains("fileoutput=true"));
}

TEST_F(PrintRun, TheSystemPrintDialogsChangesAreTakenOver)
{
    PrintQueue* q = gridQueue("Dialog");
    q->setMargins(0.25, 0.25, 0.25, 0.25);
    q->rebuildPrinter(false);
    // The printer's paper is whole points (8.5 in): 0.005 in off the queue's width is no change.
    q->paperWidth = 8.505;
    int shown = 0;
    PrintQueue::s_runPrintDialog = [&](QPrinter* p, QWidget*) {
        ++shown;
        p->setPageMargins(QMarginsF(0.5, 0.75, 0.5, 0.75), QPageLayout::Inch);
        return int(QDialog::Accepted);
    };
    auto* grid = static_cast<NxMPrintFormat*>(q->formats[PrintQueue::NxM]);
    grid->cols = 3;
    EXPECT_TRUE(q->doShowPrintDialog());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(q->leftMargin, 0.5);
    EXPECT_EQ(q->topMargin, 0.75);
    EXPECT_EQ(q->bottomMargin, 0.75);
    EXPECT_EQ(q->paperWidth, 8.505);
    EXPECT_FALSE(q->systemDialogPending);
    EXPECT_EQ(q->layout()->numImages(), 6) << "the layout was regenerated";
    EXPECT_TRUE(bytes(q->storedFilename()).contains("margins=0.5, 0.75, 0.5, 0.75")) << "and the queue saved";

    // A quarter inch is a change: the paper is taken over.
    PrintQueue::s_runPrintDialog = [&](QPrinter* p, QWidget*) {
        p->setPageSize(QPageSize(QSizeF(8.75, 11), QPageSize::Inch));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(q->doShowPrintDialog());
    EXPECT_EQ(q->paperWidth, 8.75);
    EXPECT_EQ(q->paperHeight, 11);

    // Asking for a file while the print file lies in an existing folder keeps it, without asking.
    q->printFileName = home.path() + QStringLiteral("/kept.pdf");
    PrintQueue::s_getSaveFileName = [](const QString&, const QString&, const QString&) {
        ADD_FAILURE() << "no file chooser expected";
        return QString();
    };
    PrintQueue::s_runPrintDialog = [&](QPrinter* p, QWidget*) {
        p->setOutputFileName(QStringLiteral("/anything.pdf"));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(q->doShowPrintDialog());
    EXPECT_TRUE(q->printToFile);
    EXPECT_EQ(q->printFileName, home.path() + QStringLiteral("/kept.pdf"));
    EXPECT_TRUE(q->printer->outputFileName().isEmpty());

    // A cancelled dialog changes nothing.
    q->systemDialogPending = true;
    PrintQueue::s_runPrintDialog = [&](QPrinter* p, QWidget*) {
        p->setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(q->doShowPrintDialog());
    EXPECT_EQ(q->leftMargin, 0.5);
    EXPECT_TRUE(q->systemDialogPending);
}

// A queue whose printer is not the dialog's (a queue kept from a printer that has gone) takes
// the dialog's printer and that printer's default margins where the dialog left the margins as
// they were.
TEST_F(PrintRun, AnotherPrinterInTheSystemDialogBringsItsOwnDefaults)
{
    if (!noPrinters())
        GTEST_SKIP() << "this machine has printers";
    PrintQueue* q = gridQueue("Moved");
    q->setMargins(1.25, 1.5, 1.25, 1.5);
    q->rebuildPrinter(false);
    q->printerName = QStringLiteral("A printer that has gone");
    PrintQueue::s_runPrintDialog = [](QPrinter*, QWidget*) { return int(QDialog::Accepted); };
    ASSERT_TRUE(q->doShowPrintDialog());
    EXPECT_TRUE(q->printerName.isEmpty()) << "the dialog's printer";
    const QPrinter defaults(QPrinter::ScreenResolution);
    const QMarginsF margins = defaults.pageLayout().margins(QPageLayout::Inch);
    ASSERT_NE(margins.left(), 1.25);
    EXPECT_EQ(q->leftMargin, margins.left());
    EXPECT_EQ(q->topMargin, margins.top());
    EXPECT_EQ(q->bottomMargin, margins.bottom());
}

// With the settings dialog open, the system dialog runs over it and a print file chosen there
// shows in the dialog's print-file controls.
TEST_F(PrintRun, TheSystemPrintDialogsFileReachesAnOpenSettingsDialog)
{
    PrintQueue* q = gridQueue("Open");
    PrintProgressDialog* d = q->dialog();
    q->printFileName = home.path() + QStringLiteral("/kept.pdf");
    QWidget* parent = nullptr;
    PrintQueue::s_runPrintDialog = [&](QPrinter* p, QWidget* over) {
        parent = over;
        p->setOutputFileName(QStringLiteral("/anything.pdf"));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(q->doShowPrintDialog());
    EXPECT_EQ(parent, d);
    EXPECT_TRUE(q->printToFile);
    EXPECT_EQ(d->m_progressWidget.m_printToFileEdit->text(), home.path() + QStringLiteral("/kept.pdf"));
    EXPECT_TRUE(d->m_progressWidget.m_printToFileCheck->isChecked());
    delete d;
}

TEST_F(PrintRun, TheSystemDialogRunsWhenForcedOrBeforeContinuousPrinting)
{
    PrintQueue* q = gridQueue("When");
    int shown = 0;
    PrintQueue::s_runPrintDialog = [&](QPrinter*, QWidget*) {
        ++shown;
        return int(QDialog::Accepted);
    };
    q->printToFile = true;
    EXPECT_TRUE(q->showPrintDialog(true));
    EXPECT_EQ(shown, 0) << "printing to file, continuous printing off";
    q->printToFile = false;
    EXPECT_TRUE(q->showPrintDialog(true));
    EXPECT_EQ(shown, 1);
    q->continuous = true;
    q->systemDialogPending = true;
    drop(q, 3);
    q->checkShowPrintDialog();
    EXPECT_EQ(shown, 1) << "less than a page waits";
    drop(q, 1);
    q->checkShowPrintDialog();
    EXPECT_EQ(shown, 2);
    q->checkShowPrintDialog();
    EXPECT_EQ(shown, 2) << "accepted once";

    // Printing to a file, a forced request runs it only before continuous printing's first full
    // page, and only until it was accepted.
    PrintQueue* f = gridQueue("ToFile");
    f->printToFile = true;
    f->continuous = true;
    ASSERT_TRUE(f->systemDialogPending);
    drop(f, 3);
    EXPECT_TRUE(f->showPrintDialog(true));
    EXPECT_EQ(shown, 2) << "less than a page waits";
    drop(f, 1);
    EXPECT_TRUE(f->showPrintDialog(true));
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(f->printToFile);
    EXPECT_TRUE(f->showPrintDialog(true));
    EXPECT_EQ(shown, 3) << "accepted once";
    f->continuous = false;
    f->systemDialogPending = true;
    EXPECT_TRUE(f->showPrintDialog(true));
    EXPECT_EQ(shown, 3) << "a single run to a file needs no printer";
}

// ---- notices ----

TEST_F(PrintRun, PageCompleteNoticesRemoveOnlyTheirQueuesPrintingImages)
{
    PrintQueue* a = gridQueue("A");
    PrintQueue* b = gridQueue("B");
    for (PrintQueue* q : {a, b}) {
        drop(q, 4);
        q->hitPrintButton();
        q->doPause();
        takePage(q);
    }
    b->paused = true;
    NotifyPrintQueuePageComplete(BString("A"), a->printing);
    NotifyPrintQueuePageComplete(BString("B"), b->printing);
    NotifyPrintQueuePageComplete(BString("nobody"), a->printing);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->activeCount(), 0);
    EXPECT_EQ(a->completedCount(), 4);
    EXPECT_EQ(b->activeCount(), 4) << "a paused queue keeps its printed items";
    EXPECT_EQ(b->completedCount(), 0);
}

// A second page started before the first page's notice ran stays printing: the notice removes
// and counts the page it reports only.
TEST_F(PrintRun, APageCompleteNoticeRemovesOnlyItsOwnPage)
{
    PrintQueue* q = gridQueue("Two");
    drop(q, 8);
    q->hitPrintButton();
    q->doPause();
    takePage(q);
    const QList<PrintItem*> first = q->printing;
    ASSERT_EQ(first.size(), 4);
    NotifyPrintQueuePageComplete(BString("Two"), first);
    takePage(q);
    ASSERT_EQ(q->activeCount(), 8);
    QCoreApplication::processEvents();
    EXPECT_EQ(q->activeCount(), 4) << "the second page still prints";
    EXPECT_EQ(q->completedCount(), 4);
    for (PrintItem* item : q->printing)
        EXPECT_FALSE(first.contains(item));
}

TEST_F(PrintRun, ACompleteNoticeReportsOnlyAFinishedJob)
{
    PrintQueue* q = gridQueue("Done");
    LogCapture log;
    NotifyPrintQueueComplete(BString("Done"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("complete."))) << "the flag was clear";
    q->jobFinished = true;
    q->printToFile = true;
    q->printFileName = home.path() + "/x.pdf";
    q->enablePrintingToFile(true);
    NotifyPrintQueueComplete(BString("Done"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("Print batch \\\"Done\\\" complete.")))
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(q->jobFinished);
    EXPECT_TRUE(q->printer->outputFileName().isEmpty()) << "the printer was rebuilt";
}

TEST_F(PrintRun, AnErrorNoticeShowsTheDialogBeforeTheWarning)
{
    PrintQueue* q = gridQueue("Err");
    drop(q, 2);
    q->hitPrintButton();
    q->doPause();
    ASSERT_EQ(q->existingDialog(), nullptr);
    bool dialogShownFirst = false;
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        dialogShownFirst = q->existingDialog() && q->existingDialog()->isVisible();
        text = box->text();
        box->accept();
    });
    poll.start(5);
    NotifyPrintQueueError(BString("Err"), BString("A printing error has occurred. Printing cancelled."));
    spinUntil([&] { return !text.isEmpty(); });
    EXPECT_TRUE(dialogShownFirst);
    EXPECT_EQ(text, QStringLiteral("A printing error has occurred. Printing cancelled."));
    EXPECT_TRUE(q->paused);
    EXPECT_EQ(cleared(q), 0);
    delete q->existingDialog();
}

// The dialog shows through its own show(), which locks the settings while a page prints.
TEST_F(PrintRun, AnErrorNoticeDuringAPageShowsTheDialogWithItsSettingsLocked)
{
    PrintQueue* q = gridQueue("Busy");
    drop(q, 2);
    q->setClearedToPrint(true);
    takePage(q);
    q->setPaused(false);
    ASSERT_EQ(q->activeCount(), 2);
    ASSERT_EQ(q->existingDialog(), nullptr);
    bool answered = false, visible = false, printEnabled = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (PrintProgressDialog* d = q->existingDialog()) {
            visible = d->isVisible();
            printEnabled = d->printButton()->isEnabled();
        }
        answered = true;
        box->accept();
    });
    poll.start(5);
    NotifyPrintQueueError(true, BString("Busy"), BString("A printing error has occurred. Printing cancelled.")).run();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(printEnabled);
    delete q->existingDialog();
}

TEST_F(PrintRun, AnUpdateNoticeRecountsTheRunningQueuesPages)
{
    PrintQueue* q = gridQueue("Up");
    drop(q, 5);
    q->updateNumPages();
    EXPECT_EQ(q->numPages(), 2);
    drop(q, 4);
    NotifyPrintQueueUpdateDialog(BString("Up"));
    QCoreApplication::processEvents();
    EXPECT_EQ(q->numPages(), 2) << "paused: nothing recounted";
    q->paused = false;
    NotifyPrintQueueUpdateDialog(BString("Up"));
    QCoreApplication::processEvents();
    EXPECT_EQ(q->numPages(), 3);
}

LMV_XDG_SANDBOX_MAIN
