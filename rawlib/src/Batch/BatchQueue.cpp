/*
 * Carries batch items from a waiting list to an active list and out again. queueItem gives an item
 * its own output records and appends it, takeNextRunable moves it to the active list, and
 * removeItem deletes it from whichever list holds it. Pause and cancel work on the same two lists,
 * and the progress figures are computed from them and the completed count. Many of these methods
 * call one another with the mutex already held, so it has to stay recursive. The rest names, loads
 * and prints queues and finds their files.
 */
#include "Batch/BatchQueue.h"

#include "Batch/BatchController.h"
#include "Batch/BatchControllerAsset.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchServices.h"
#include "Batch/FileExportBatch.h"
#include "Globals/Globals.h"
#include "Catalogue/PreviewManager.h"
#include "Utilities/Product.h"
#include "Batch/QueueServices.h"
#include "Batch/RoundtripQueue.h"
#include "Batch/WorkieHub.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>

#include <climits>

BatchQueue::BatchQueue(BString name) : m_displayName(name)
{
    // One empty entry per language, because setName overwrites existing entries and adds none.
    for (int i = 0; i < Language::count; ++i)
        m_names << QString(QLatin1String(""));
}

// Lists, pause and cancel flags and the completed count start fresh, while the import job id and
// temporary-queue flags carry over. The display name gains a prefix, so "Web" becomes "Copy of
// Web". m_names stays empty, which makes firstName return an empty string and storedFilename fall
// back to the display name.
BatchQueue::BatchQueue(const BatchQueue& other)
    : Queue(), Workie(), srcdir(other.srcdir), dstdir(other.dstdir), srcdirmode(other.srcdirmode),
      dstdirmode(other.dstdirmode), srcdirrecursive(other.srcdirrecursive), dstdirflatten(other.dstdirflatten),
      askForJob(other.askForJob), settingsfile(other.settingsfile), options(other.options),
      settingsmode(other.settingsmode), preserverotation(other.preserverotation), preservecrop(other.preservecrop),
      ignorecrop(other.ignorecrop), promptonce(other.promptonce), forcemip(other.forcemip),
      lastDestination(other.lastDestination), lastJobName(other.lastJobName), lastLibraryId(other.lastLibraryId),
      filterstring(other.filterstring), importJobId(other.importJobId), isTempQueue(other.isTempQueue),
      canDeleteIfTempQueue(other.canDeleteIfTempQueue), originalTempQueueName(other.originalTempQueueName),
      m_displayName(BString("Copy of ") + other.m_displayName.toQString())
{
    for (const OutputFormat* record : other.outputs)
        if (OutputFormat* copy = OutputList::copyOf(record))
            outputs.append(copy);
}

BatchQueue::~BatchQueue()
{
    // Waiting items are the queue's alone (removeItem deletes them too); active ones belong to
    // the batch asset still running them, which must not find them freed.
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_waiting);
    m_waiting.clear();
    m_active.clear();
}

void BatchQueue::deleteWhenIdle(BatchQueue* queue)
{
    if (!queue)
        return;
    // waitingItems returns a copy of the list, so removeItem can shorten the real one during the
    // loop. Each retry repeats this step and so also drops items queued in the meantime.
    for (BatchItem* item : queue->waitingItems())
        queue->removeItem(item);
    if (queue->activeCount() == 0) {
        delete queue;
        return;
    }
    // Checked again on the GUI thread; without an application nothing could tell when the items
    // end, and a queue kept is safer than one freed under them.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(20, app, [queue] { deleteWhenIdle(queue); });
}

QString BatchQueue::name() { return m_displayName.toQString(); }

QString BatchQueue::firstName() { return m_names.isEmpty() ? QString() : m_names.first(); }

bool BatchQueue::isOnHeap() { return true; }

// A copied queue has no entries in m_names, so there only the display name changes.
void BatchQueue::setName(BString name)
{
    m_displayName = name;
    for (QString& entry : m_names)
        entry = name.toQString();
    QueueServices::itemUpdated(this);
}

void BatchQueue::updateDialog() { QueueServices::itemUpdated(this); }

QString BatchQueue::batchesFolder()
{
    return (globals ? globals->userHome.toQString() : QString()) + QStringLiteral("/batches");
}

// Separators are replaced before the leading dot is tested: "../a/b" becomes ".._a_b" and then
// "_._a_b", stored as "_._a_b.batch" in the batches folder.
QString BatchQueue::buildFilename(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return batchesFolder() + QLatin1Char('/') + name + QStringLiteral(".batch");
}

QString BatchQueue::storedFilename()
{
    if (auto* exportBatch = dynamic_cast<FileExportBatch*>(this))
        return exportBatch->BuildFilename();
    if (auto* download = dynamic_cast<FileDownloadBatch*>(this))
        return download->BuildFilename();
    // A copied queue has no language names and an unreadable file left them empty.
    const QString first = firstName();
    return buildFilename(first.isEmpty() ? name() : first);
}

// Works on the stored file alone; the queue object and its items stay as they are.
void BatchQueue::deleteQueue()
{
    QString path;
    if (auto* exportBatch = dynamic_cast<FileExportBatch*>(this))
        path = exportBatch->BuildFilename();
    else if (auto* download = dynamic_cast<FileDownloadBatch*>(this))
        path = download->BuildFilename();
    else
        path = buildFilename(name());
    QueueServices::removeFile(path);
}

// The casts also match classes derived from these four. A null queue counts as not excluded.
bool BatchQueue::isExcluded(BatchQueue* queue)
{
    return queue
           && (dynamic_cast<PreviewManager*>(queue) || dynamic_cast<FileExportBatch*>(queue)
               || dynamic_cast<FileDownloadBatch*>(queue) || dynamic_cast<RoundtripQueue*>(queue));
}

void BatchQueue::initAskForJob()
{
    // Starts from false each time, so the flag clears once no record asks for a job any more.
    askForJob = false;
    for (const OutputFormat* record : outputs)
        if (record && record->askForJob)
            askForJob = true;
}

// User queues are added first, in file name order ignoring case, and the built-in ones follow.
void BatchQueue::loadAllQueues()
{
    const QDir folder(batchesFolder());
    if (folder.exists()) {
        const QFileInfoList entries =
            folder.entryInfoList({QStringLiteral("*.batch")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir())
                continue;
            BatchQueue* queue = loadQueue(entry.filePath());
            BatchServices::statusMessage(QStringLiteral("added batch: ") + queue->name(), 4000);
            // The queue returned by loadQueue belongs to this function until it is added, so one
            // left without a name is deleted here.
            if (!queue->name().isEmpty())
                globals->addBatchQueue(queue);
            else
                delete queue;
        }
    }
    if (PreviewManager* previews = PreviewManager::instance())
        globals->addBatchQueue(previews);
    for (int mode = 0; mode < 3; ++mode)
        if (FileExportBatch* exportBatch = FileExportBatch::instance(mode))
            globals->addBatchQueue(exportBatch);
    if (FileDownloadBatch* download = FileDownloadBatch::instance())
        globals->addBatchQueue(download);
    globals->addBatchQueue(RoundtripQueue::instance());
}

// ---- items ----

bool BatchQueue::queueItem(BatchItem* item)
{
    {
        QMutexLocker lock(&m_mutex);
        // The item gets copies, so later edits to the queue's records do not reach items already
        // queued.
        for (const OutputFormat* record : outputs) {
            OutputFormat* copy = OutputList::copyOf(record);
            if (!copy)
                continue;
            if (copy->getType() == OutputFormat::file || copy->getType() == OutputFormat::gallery) {
                // The item's file is written with the output's extension, not the source's.
                QString tmpl = copy->rename.toQString();
                static const struct {
                    const char* from;
                    const char* to;
                    const char* note;
                } endings[] = {{"[oext]", "[ext]", "magically hacked oext"},
                               {"[>oext]", "[>ext]", "magically hacked >oext"},
                               {"[<oext]", "[<ext]", "magically hacked <oext"}};
                for (const auto& e : endings) {
                    const QString from = QLatin1String(e.from);
                    // Only an ending is replaced, in any letter case: "shot.[OEXT]" becomes
                    // "shot.[ext]", while "[oext]_x" stays. The change is made on the item's copy,
                    // so the queue's own template keeps its text.
                    if (tmpl.endsWith(from, Qt::CaseInsensitive)) {
                        tmpl.chop(from.size());
                        tmpl += QLatin1String(e.to);
                        copy->rename = BString(tmpl);
                        qDebug("%s", e.note);
                        break;
                    }
                }
            }
            item->outputs.append(copy);
        }
        // The first item into an empty queue starts a new round of counting. After 3 finished
        // items, the next one queued makes totalJobs 1, not 4. The test must come before the
        // append, which would make the count nonzero.
        if (totalCount() + activeCount() == 0) {
            m_completed = 0;
            m_cancelled = false;
        }
        m_waiting.append(item);
        // Cleared even in a paused queue; getNextRunable and runableCount test m_paused first, so
        // the item still waits. Doing it under the same lock as the append means no reader of the
        // list under the mutex finds the new item held.
        item->held = false;
    }
    // The lock taken above has been released by now, so this call adds no queue lock around the
    // controller's work. The instance can be null, and the item then simply waits in the list.
    const AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    if (!controller.isNull())
        controller->queueChanged();
    if (!dynamic_cast<PreviewManager*>(this))
        WorkieHub::jobChanged(this);
    return true;
}

// Deletes the item, so the caller's pointer is dead afterwards; an item in neither list is left
// alone. An active item that was not cancelled counts as completed, which keeps totalJobs steady:
// 1 completed, 2 waiting and 1 active make 4, and after the active one ends 2 + 2 + 0 is still 4.
// Removing a waiting item lowers the total instead.
void BatchQueue::removeItem(BatchItem* item)
{
    QMutexLocker lock(&m_mutex);
    if (m_waiting.removeOne(item)) {
        delete item;
    } else if (m_active.removeOne(item)) {
        // The flag has to be read before the item is deleted.
        if (!item->cancelled)
            ++m_completed;
        delete item;
    }
    WorkieHub::jobChanged(this);
}

// An item that is not waiting is ignored, so a second call cannot list it as active twice.
void BatchQueue::makeActiveItem(BatchItem* item)
{
    QMutexLocker lock(&m_mutex);
    if (m_waiting.removeOne(item))
        m_active.append(item);
}

// Returns the longest-waiting item that is not held but leaves it in the list, so repeated calls
// can return the same one. Use takeNextRunable to claim it.
BatchItem* BatchQueue::getNextRunable()
{
    QMutexLocker lock(&m_mutex);
    if (m_paused)
        return nullptr;
    for (BatchItem* item : m_waiting)
        if (!item->held)
            return item;
    return nullptr;
}

BatchItem* BatchQueue::takeNextRunable()
{
    // Held across both steps, so two threads cannot be given the same item. The inner calls lock
    // the mutex again.
    QMutexLocker lock(&m_mutex);
    BatchItem* item = getNextRunable();
    if (item)
        makeActiveItem(item);
    return item;
}

int BatchQueue::runableCount()
{
    QMutexLocker lock(&m_mutex);
    if (m_paused)
        return 0;
    int n = 0;
    for (const BatchItem* item : m_waiting)
        if (!item->held)
            ++n;
    return n;
}

int BatchQueue::pausedCount()
{
    QMutexLocker lock(&m_mutex);
    // With 5 waiting and 2 of them held this is 5 - 3 = 2. In a paused queue runableCount is 0, so
    // all 5 count.
    return totalCount() - runableCount();
}

// Active items rank by their place in the list and waiting ones by place plus 10: the third
// waiting item gets 12. Active items therefore stay ahead as long as no more than ten run. An item
// in neither list ranks last.
int BatchQueue::getItemPriority(BatchItem* item)
{
    QMutexLocker lock(&m_mutex);
    int at = m_active.indexOf(item);
    if (at >= 0)
        return at;
    at = m_waiting.indexOf(item);
    if (at >= 0)
        return at + 10;
    return INT_MAX;
}

int BatchQueue::totalCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting.size();
}

int BatchQueue::activeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_active.size();
}

int BatchQueue::completedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_completed;
}

// Copies the list, not the items. Once the lock is released, removeItem may delete an item that
// the copy still points to.
QList<BatchItem*> BatchQueue::waitingItems() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}

QList<BatchItem*> BatchQueue::activeItems() const
{
    QMutexLocker lock(&m_mutex);
    return m_active;
}

// ---- pause and cancel ----

void BatchQueue::setPaused(bool paused)
{
    QMutexLocker lock(&m_mutex);
    m_paused = paused;
    // Overwrites the flag of each waiting item, so resuming also releases items that were held one
    // by one.
    for (BatchItem* item : m_waiting)
        item->held = paused;
}

// Reading and flipping the flag under one lock keeps two toggles from cancelling out as one;
// setPaused then brings the items' held flags into line.
void BatchQueue::doPause()
{
    QMutexLocker lock(&m_mutex);
    m_paused = !m_paused;
    setPaused(m_paused);
}

// The cancelled flag stays set until queueItem next adds to an empty queue. Clearing the pause
// lets items queued later run.
void BatchQueue::cancel()
{
    QMutexLocker lock(&m_mutex);
    doCancel();
    m_paused = false;
    m_cancelled = true;
}

// Waiting items are deleted at once. Active ones are only marked and stay listed until removeItem
// is called for them, which then leaves them out of the completed count.
void BatchQueue::doCancel()
{
    QMutexLocker lock(&m_mutex);
    // Takes the first item each time because removeItem shortens the list. An override of
    // removeItem must still call the base version, or this loop would not end.
    while (!m_waiting.isEmpty())
        removeItem(m_waiting.first());
    for (BatchItem* item : m_active) {
        if (globals && globals->batchController)
            globals->batchController->cancel(item);
        item->cancelled = true;
    }
}

// ---- progress display ----

QString BatchQueue::description() { return QString(QLatin1String("")); }
QString BatchQueue::currentJob() { return QStringLiteral("%CURRENT_JOB%"); }
QString BatchQueue::currentItem() { return QStringLiteral("%ACTIVE_ITEM%"); }
int BatchQueue::remaining() { return runableCount(); }
int BatchQueue::completed() { return completedCount(); }
int BatchQueue::totalJobs()
{
    // One lock over all three counts, so an item changing lists meanwhile is neither missed nor
    // counted twice.
    QMutexLocker lock(&m_mutex);
    return m_completed + totalCount() + activeCount();
}
bool BatchQueue::isPaused()
{
    QMutexLocker lock(&m_mutex);
    return m_paused;
}
// Held items do not count here: a paused queue with 5 waiting and none active is idle, yet
// isComplete is false for it.
bool BatchQueue::isIdle() { return runableCount() + activeCount() == 0; }
bool BatchQueue::isPausable() { return true; }
bool BatchQueue::isCancelable() { return true; }
bool BatchQueue::isComplete() { return totalCount() + activeCount() == 0; }
bool BatchQueue::isCancelled()
{
    QMutexLocker lock(&m_mutex);
    return m_cancelled;
}

// ---- debug text ----

QDebug operator<<(QDebug d, BatchQueue& q)
{
    using OutputText::line;
    {
        // Restores the caller's quoting and spacing when this block ends, before the stream is
        // returned.
        QDebugStateSaver keep(d);
        d.noquote().nospace();
        line(d, "Batch Queue ", q.name());
        line(d, "Source Dir", q.srcdir.toQString());
        line(d, "Source Dir Mode ", int(q.srcdirmode));
        line(d, "Source Dir Recursive ", q.srcdirrecursive);
        line(d, "Dest Dir ", q.dstdir.toQString());
        line(d, "Dest Dir Mode ", int(q.dstdirmode));
        line(d, "Dest Dir Flatten ", q.dstdirflatten);
        line(d, "Last Dest Dir", q.lastDestination);
        line(d, "Prompt Once ", q.promptonce);
        line(d, "Last Job Name ", q.lastJobName);
        d << "Last Library ID" << q.lastLibraryId.db << ':' << q.lastLibraryId.id << '\n';
        line(d, "Filter String", q.filterstring);
        line(d, "Settings File ", q.settingsfile.toQString());
        line(d, "Settings Mode ", int(q.settingsmode));
        line(d, "Preserve Rotation ", q.preserverotation);
        line(d, "Preserve Crop ", q.preservecrop);
        line(d, "Ignore Crop ", q.ignorecrop);
        line(d, "Force MIP ", int(q.forcemip));
        line(d, "Import Job ID ", q.importJobId.toString());
        line(d, "canDeleteIfTempQueue ", q.canDeleteIfTempQueue);
        line(d, "isTempQueue ", q.isTempQueue);
        line(d, "originalTempQueueName", q.originalTempQueueName.toQString());
        for (OutputFormat* record : q.outputs)
            if (record)
                OutputText::record(d, record);
    }
    return d;
}
