/*
 * Finds a queue by its name and applies to it what a notice reports: pages are recounted, printed
 * items dropped, an error shown or a finished job wound up. A notice whose queue is gone does
 * nothing. A paused queue is left alone as well, except by the completion notice, which asks for a
 * finished job instead. The two completion notices wake the print controller as their last act,
 * after the queue has been brought up to date.
 */
#include "Print/PrintNotices.h"

#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Batch/PrintControllerAsset.h"
#include "Print/PrintQueue.h"
#include "Print/PrintServices.h"
#include "Batch/QueueServices.h"

#include <QCoreApplication>
#include <QMessageBox>

PrintQueue* findPrintQueueByName(const QString& name)
{
    if (!globals || !globals->printQueues)
        return nullptr;
    // A copy: what the notice does may add or remove queues.
    const QList<PrintQueue*> queues = *globals->printQueues;
    for (PrintQueue* queue : queues)
        if (queue && queue->name() == name)
            return queue;
    return nullptr;
}

// ---- a page started ----

NotifyPrintQueueUpdateDialog::NotifyPrintQueueUpdateDialog(BString name) : queueName(name)
{
    // The copy is built with the bool constructor, which sends nothing; using this one again would
    // post without end.
    AssetHub::instance()->send(new NotifyPrintQueueUpdateDialog(true, name));
}

NotifyPrintQueueUpdateDialog::NotifyPrintQueueUpdateDialog(bool, BString name) : queueName(name) {}

void NotifyPrintQueueUpdateDialog::run()
{
    PrintQueue* queue = findPrintQueueByName(queueName);
    if (!queue || queue->paused)
        return;
    queue->updateNumPages();
    QueueServices::itemUpdated(queue);
}

// ---- a page is complete ----

NotifyPrintQueuePageComplete::NotifyPrintQueuePageComplete(BString name, QList<PrintItem*> items)
    : queueName(name), page(items)
{
    AssetHub::instance()->send(new NotifyPrintQueuePageComplete(true, name, items));
}

NotifyPrintQueuePageComplete::NotifyPrintQueuePageComplete(bool, BString name, QList<PrintItem*> items)
    : queueName(name), page(items)
{
}

void NotifyPrintQueuePageComplete::run()
{
    PrintQueue* queue = findPrintQueueByName(queueName);
    if (!queue || queue->paused)
        return;
    // Only the reported page's items: a page started before this notice ran is still printing.
    // An item of it removed meanwhile is no longer in the list.
    for (PrintItem* item : qAsConst(page)) {
        // The stored pointer is only compared here, not followed, so an item deleted since the
        // notice was sent does no harm. The same check keeps an item from being counted twice.
        if (!queue->printing.contains(item))
            continue;
        queue->removeItem(item, true);
        queue->completed = queue->completedCount() + 1;
    }
    wakePrintController();
}

// ---- printing failed to start ----

NotifyPrintQueueError::NotifyPrintQueueError(BString name, BString text) : queueName(name), message(text)
{
    AssetHub::instance()->send(new NotifyPrintQueueError(true, name, text));
}

NotifyPrintQueueError::NotifyPrintQueueError(bool, BString name, BString text) : queueName(name), message(text) {}

void NotifyPrintQueueError::run()
{
    PrintQueue* queue = findPrintQueueByName(queueName);
    if (!queue || queue->paused)
        return;
    // The queue deals with the failure before the message box opens, because the box blocks this
    // method until the user closes it.
    queue->handlePrintError();
    PrintServices::showDialog(queue->dialog());
    QMessageBox::warning(nullptr, globals->dialogTitle(), message, QMessageBox::Ok);
}

// ---- the queue is complete ----

NotifyPrintQueueComplete::NotifyPrintQueueComplete(BString name) : queueName(name)
{
    AssetHub::instance()->send(new NotifyPrintQueueComplete(true, name));
}

NotifyPrintQueueComplete::NotifyPrintQueueComplete(bool, BString name) : queueName(name) {}

void NotifyPrintQueueComplete::run()
{
    PrintQueue* queue = findPrintQueueByName(queueName);
    // The flag lets one finished job be announced once: it is cleared before the message goes out,
    // so a second notice for the same job returns here.
    if (!queue || !queue->jobFinished)
        return;
    queue->jobFinished = false;
    if (!Commander::s_instance)
        Commander::s_instance = new Commander(nullptr);
    Commander::s_instance->showMessage(
        QCoreApplication::translate("QObject", "Print batch \"%1\" complete.").arg(queue->name()), 2, false);
    // The printer is rebuilt before the layout, since the regeneration below works from the
    // queue's printer.
    if (queue->printToFile)
        queue->rebuildPrinter(false);
    // With a printer: the current format's layout regenerated, made current, pages recounted.
    queue->regenLayout();
    // The dialog is touched only if it already exists; a finished job does not create one.
    if (PrintProgressDialog* d = queue->existingDialog()) {
        if (PrintPreviewWidget* preview = PrintServices::previewWidget(d))
            PrintServices::regenPreview(preview);
        PrintServices::enablePrintButton(d, queue->paused);
    }
    wakePrintController();
}
