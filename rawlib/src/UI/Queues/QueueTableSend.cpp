// Sending versions to a batch or print queue: what the batch queue needs before a run (job name,
// destination, library), the extra master versions that copy outputs take, one item per version
// the catalogue knows, and the progress window and closing message of interactive sends.
#include "UI/Queues/QueueTableView.h"

#include "Asset/AssetManager.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Commands/Commander.h"
#include "Catalogue/ContainerChildItem.h"
#include "Globals/Globals.h"
#include "UI/Queues/JobNamePrompt.h"
#include "Batch/PrintControllerAsset.h"
#include "Print/PrintQueue.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "Rename/Rename.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QMutexLocker>
#include <QProgressDialog>

#include <memory>

// When set, it is called with each new progress dialog. The dialog still belongs to the running
// send and is destroyed at its end, so the pointer must not be kept.
std::function<void(QProgressDialog*)> QueueTableView::s_progressMade;

namespace {
// The job keys are the same as in QueuePopupMenu::doSetJob, so a name entered in either place
// prefills the other prompt.
const char* const kJobKey = "/Dialogs/JobNamePrompt/jobName";
const char* const kResetKey = "/Dialogs/JobNamePrompt/ResetJobSeq";
const char* const kDestKey = "/LastPrompt/destDirName";

QWidget* dialogParent() { return globals ? globals->dialogParent() : nullptr; }

// The catalogue row of a version; false when there is none (the lookup's own answer is not
// enough: it says true for a row that is not there).
bool catalogueRow(const HID& id, ContainerChildItem& row)
{
    row.hid = id;
    return AssetManager::instance() && AssetManager::instance()->containerTable.getItemByHid(row) && !row.id.isNull();
}

void notProcessed(const char* id, const QString& detail)
{
    CWarningDialog warning(QueueTableView::tr("The batch was not processed."), QString::fromLatin1(id), dialogParent(),
                           detail, QString(), QString());
    warning.runInform();
}

std::unique_ptr<QProgressDialog> progressFor(int count)
{
    std::unique_ptr<QProgressDialog> progress(new QProgressDialog(
        QueueTableView::tr("Preparing images..."), QueueTableView::tr("Cancel"), 0, count, dialogParent()));
    // A modal progress dialog handles pending events inside setValue(); that is how a click on
    // Cancel gets through while the send loop holds the GUI thread.
    progress->setWindowModality(Qt::WindowModal);
    // In milliseconds: a send expected to finish within two seconds shows no dialog.
    progress->setMinimumDuration(2000);
    if (QueueTableView::s_progressMade)
        QueueTableView::s_progressMade(progress.get());
    return progress;
}

bool anyOutputAsksForJob(const BatchQueue* queue)
{
    for (const OutputFormat* f : queue->outputs)
        if (f && f->askForJob)
            return true;
    return false;
}

// Settles this run's job name; false when the user refused one.
bool settleJobName(BatchQueue* queue, QString& job)
{
    // Without a need for a name, job stays as the caller passed it, which is empty.
    if (!queue->needsJobName())
        return true;
    // A name set from the menu or kept from an earlier run answers the question until doClearJob
    // empties it.
    if (!queue->lastJobName.isEmpty()) {
        job = queue->lastJobName;
        return true;
    }
    QSettings& settings = globals->settings;
    bool reset = lmv::readFlag(settings, QLatin1String(kResetKey), false);
    {
        JobNamePrompt prompt(nullptr, "jobname", false, Qt::WindowFlags());
        prompt.m_JobNameCombo->setCurrentText(lmv::readText(settings, QLatin1String(kJobKey),
                                                            QStringLiteral("jobname")));
        prompt.m_resetJobSeq->setChecked(reset);
        if (prompt.exec() != QDialog::Accepted) {
            notProcessed("batchNoJobName", QueueTableView::tr("Please enter a job name."));
            return false;
        }
        job = prompt.m_JobNameCombo->currentText();
        reset = prompt.m_resetJobSeq->isChecked();
    }
    if (reset && globals->rename)
        globals->rename->restartJobSequence(job);
    // The name is kept on the queue only if no output asks for one itself; otherwise the next run
    // prompts again, prefilled from the settings.
    if (!anyOutputAsksForJob(queue))
        queue->lastJobName = job;
    settings.setValue(QLatin1String(kJobKey), job);
    settings.setValue(QLatin1String(kResetKey), reset);
    return true;
}

// Settles this run's destination folder; false when the chooser was cancelled.
bool settleDestination(BatchQueue* queue, QString& destination)
{
    // The caller has already put the queue's dstdir into destination, and that value stands here.
    if (!queue->needsDstDir())
        return true;
    if (!queue->lastDestination.isEmpty()) {
        destination = queue->lastDestination;
        return true;
    }
    QSettings& settings = globals->settings;
    // The chooser opens at the first of these that is not empty: the queue's folder, the last one
    // chosen, the catalogue folder.
    QString start = queue->dstdir.toQString();
    if (start.isEmpty())
        start = lmv::readText(settings, QLatin1String(kDestKey));
    if (start.isEmpty())
        start = globals->catalogFolder.toQString();
    const QString chosen =
        QueueWindowLinks::getExistingDirectory(dialogParent(), QueueTableView::tr("Select a destination"), start);
    if (chosen.isEmpty()) {
        notProcessed("batchNoDestDir", QueueTableView::tr("Please choose a destination."));
        return false;
    }
    destination = chosen;
    settings.setValue(QLatin1String(kDestKey), chosen);
    // Mode 3 keeps the folder on the queue, so later sends skip the chooser until doClearDir
    // empties it. In mode 2 nothing is kept and the next send asks again.
    if (queue->dstdirmode == 2)
        queue->lastDestination = QString();
    else if (queue->dstdirmode == 3)
        queue->lastDestination = chosen;
    return true;
}

// Copy outputs take each image through its master version: those join the ids (flagged in
// `extras`), and a queue that only copies drops the other versions.
void addMasterVersions(BatchQueue* queue, QList<HID>& ids, QList<HID>& extras)
{
    int copies = 0;
    for (const OutputFormat* f : queue->outputs)
        if (f && f->getType() == OutputFormat::copy)
            ++copies;
    if (copies == 0)
        return;
    // With two copy outputs and one of another type this is 2 == 3, false, and the chosen versions
    // stay in for the third output.
    const bool onlyCopies = copies == queue->outputs.size();
    QList<HID> drop;
    // Additions and removals are gathered in separate lists, because ids must not change while it
    // is being walked.
    for (const HID& id : qAsConst(ids)) {
        ContainerChildItem row;
        if (!catalogueRow(id, row)) {
            qDebug().noquote() << "Could not add hid to batchqueue: " << id.db << id.hid;
            continue;
        }
        const HID master = AssetManager::instance()->masterTable.getItem(row.master).masterVersionHID;
        // A zero in either part means there is no master to take, and a version that is its own
        // master is already in the list.
        if (master.db == 0 || master.hid == 0 || master == id)
            continue;
        // A master that was already chosen does not enter extras, so it is queued as a normal item
        // and not as copy only.
        if (!ids.contains(master) && !extras.contains(master))
            extras << master;
        if (onlyCopies && !drop.contains(id))
            drop << id;
    }
    for (const HID& id : qAsConst(drop))
        ids.removeAll(id);
    // For versions A and B of one master M, a copy-only queue ends up with just M; a mixed queue
    // gets A, B and M, with only M flagged.
    ids << extras;
}
} // namespace

// Settles job name, destination and library before creating an item, so a refusal adds nothing to
// the queue. These questions are asked whatever interactive says; the flag governs only the
// progress window and the closing message.
void BatchQueueTableView::staticQueueItems(QList<HID> ids, BatchQueue* queue, bool interactive)
{
    if (!queue || !globals)
        return;
    QString job;
    QString destination = queue->dstdir.toQString();
    if (!settleJobName(queue, job) || !settleDestination(queue, destination))
        return;
    if (!queue->promptForLibrary(false)) {
        notProcessed("batchNoLibrary", tr("Please choose a library."));
        return;
    }
    std::unique_ptr<QProgressDialog> progress;
    if (interactive)
        progress = progressFor(ids.size());
    QList<HID> extras;
    addMasterVersions(queue, ids, extras);
    // Items of a temporary queue carry the name of the queue it was made from, while the closing
    // message uses the queue's own name.
    const QString queueName = queue->isTempQueue ? queue->originalTempQueueName.toQString() : queue->name();
    int queued = 0;
    for (const HID& id : qAsConst(ids)) {
        ContainerChildItem row;
        if (!catalogueRow(id, row)) {
            qDebug().noquote() << "Could not add hid to batchqueue: " << id.db << id.hid;
            continue;
        }
        // The item is filled completely before queueItem() takes it and is not touched afterwards.
        auto* item = new BatchItem;
        item->versionId = row.childID;
        item->hid = id;
        item->queue = queue;
        item->relativeDestination = queue->dstdirmode == 0;
        item->queueName = BString(queueName);
        item->jobName = BString(job);
        item->forceMip = queue->forcemip;
        item->destination = BString(destination);
        item->copyOnly = extras.contains(id);
        queue->queueItem(item);
        ++queued;
        if (progress && interactive) {
            // The bar moves at items 1, 11, 21 and so on, to save event handling, but Cancel is
            // tested after each item. Items queued before a cancel stay queued, and the closing
            // message counts them.
            if (queued % 10 == 1)
                progress->setValue(queued);
            if (progress->wasCanceled())
                break;
        }
    }
    if (interactive) {
        if (progress)
            progress->setValue(ids.size());
        if (queued > 0)
            Commander::instance()->showMessage(tr("%1 versions sent to %2 batch")
                .arg(QString::number(queued), queue->name()), 2.0, false);
    }
}

// Gives all versions of one call the same batch number and queues them uncleared. Dialog refresh
// and controller wake-up come once, after the loop, and also for sends that are not interactive.
void PrintQueueTableView::staticQueueItems(QList<HID> ids, PrintQueue* queue, bool interactive)
{
    if (!queue)
        return;
    if (!queue->printer)
        queue->rebuildPrinter(true);
    int batch;
    {
        // Read and increment happen under the queue's mutex so that two sends cannot get the same
        // number: with the counter at 4, this send uses 4 and leaves 5.
        QMutexLocker lock(&queue->mutex);
        batch = queue->dropCounter++;
    }
    // The run mode is taken anew only when the queue is empty; adding to waiting items leaves the
    // mode they were queued under.
    if (queue->totalCount() == 0)
        queue->singleRun = !queue->continuousPrinting();
    std::unique_ptr<QProgressDialog> progress;
    if (interactive)
        progress = progressFor(ids.size());
    int queued = 0;
    for (const HID& id : ids) {
        ContainerChildItem row;
        if (!catalogueRow(id, row)) {
            qDebug().noquote() << "Could not add hid to printqueue: " << id.db << id.hid;
            continue;
        }
        auto* item = new PrintItem;
        item->name = row.name;
        item->versionId = row.childID;
        item->hid = id;
        item->clearedToPrint = false;
        item->batchNumber = batch;
        queue->queueItem(item);
        ++queued;
        if (progress) {
            if (queued % 10 == 1)
                progress->setValue(queued);
            if (progress->wasCanceled())
                break;
        }
    }
    queue->updateDialog();
    if (interactive) {
        // Versions without a catalogue row are not counted in queued, so the bar is taken to its
        // maximum here, which closes the dialog.
        if (progress)
            progress->setValue(ids.size());
        if (queued > 0)
            Commander::instance()->showMessage(tr("%1 versions sent to %2 print batch")
                .arg(QString::number(queued), queue->name()), 2.0, false);
    }
    queue->checkShowPrintDialog();
    // Comes last, so the controller is woken when the new items are already in the queue.
    wakePrintController();
}
