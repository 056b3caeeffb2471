/*
 * Feeds versions waiting for a preview into the batch queue and clears their rows once they are
 * done. doPreviewAdded refills the queue and recounts; removeItem notes a finished version and
 * calls it again, which keeps the work going. A single-shot timer later deletes the noted rows
 * together. `m_lock` guards the list of finished versions and is not recursive, so removeItem must
 * release it before it asks for a refill.
 */
#include "Catalogue/PreviewManager.h"

#include "Asset/AssetManager.h"
#include "Batch/BatchItem.h"
#include "Catalogue/ImportPreviewTable.h"
#include "Batch/WorkieHub.h"

PreviewManager* PreviewManager::instance()
{
    static PreviewManager s_instance;
    return &s_instance;
}

PreviewManager::PreviewManager() : BatchQueue(BString("Preview"))
{
    auto* format = new FileOutputFormat;
    format->enabled = true;
    format->rename = BString("preview");
    format->subdir = BString("");
    // The catalogue preview: no file, the version's writer stores it.
    format->fileformat = 5;
    format->m_outputSharpOn = false;
    format->outputSharpenAmt = 100;
    format->outputSharpThresh = 0;
    format->outputSharpRad = 0.5f;
    outputs.append(format);

    m_removeTimer.setSingleShot(true);
    m_removeTimer.setInterval(kRemoveDelayMs);
    connect(&m_removeTimer, &QTimer::timeout, this, &PreviewManager::doRemoveCompleted);
    // A QTimer has to be started in its own thread. Going through the signal queues the start
    // there when removeItem runs in another one.
    connect(this, &PreviewManager::startRemoveTimer, this, &PreviewManager::doStartRemoveTimer);
}

void PreviewManager::init() { doPreviewAdded(); }

void PreviewManager::doPreviewAdded()
{
    // Waiting here could block the thread for good if the call arose while it already held the
    // lock, so the call is repeated after 100 ms instead.
    if (!m_lock.tryLock()) {
        QTimer::singleShot(kRetryMs, this, &PreviewManager::doPreviewAdded);
        return;
    }
    ImportPreviewTable& table = AssetManager::instance()->importPreviewTable;
    if (totalCount() <= kRefillAt) {
        const QList<DbID> grabbed = table.grabNextVersions(kBlock);
        for (const DbID& version : grabbed) {
            auto* item = new BatchItem;
            item->versionId = version;
            item->queue = this;
            queueItem(item);
        }
    }
    const int count = table.count();
    // Finished versions keep their rows until the timer runs: 30 rows with 4 of them done leave
    // 26.
    const int left = count - m_done.size();
    if (left != m_remaining || m_completed != m_reportedCompleted) {
        m_remaining = left;
        if (count == m_done.size())
            m_idle = true;
        m_reportedCompleted = m_completed;
        WorkieHub::jobChanged(this);
    }
    m_lock.unlock();
}

bool PreviewManager::queueItem(BatchItem* item)
{
    // The first item after an idle time starts a new progress count; the 1 stands only until
    // doPreviewAdded counts the rows.
    if (m_idle) {
        m_completed = 0;
        m_remaining = 1;
        m_idle = false;
    }
    return BatchQueue::queueItem(item);
}

void PreviewManager::removeItem(BatchItem* item)
{
    {
        QMutexLocker lock(&m_lock);
        m_done.append(item->versionId);
        if (!m_removeTimer.isActive())
            emit startRemoveTimer();
    }
    BatchQueue::removeItem(item);
    {
        QMutexLocker lock(&m_lock);
        ++m_completed;
    }
    doPreviewAdded();
}

void PreviewManager::doStartRemoveTimer()
{
    // Several starts may be queued before the first is handled; without this test each would begin
    // the delay anew.
    if (!m_removeTimer.isActive())
        m_removeTimer.start();
}

void PreviewManager::doRemoveCompleted()
{
    QList<DbID> done;
    {
        QMutexLocker lock(&m_lock);
        // Taking the list in one swap keeps the lock free during the database work.
        done.swap(m_done);
    }
    // Rows that stay are taken up again and their previews made once more, which is harmless.
    if (!AssetManager::instance()->importPreviewTable.removeVersions(done))
        qDebug() << "The queue rows of" << done.size() << "made previews stay";
    QMutexLocker lock(&m_lock);
    if (!m_done.isEmpty() && !m_removeTimer.isActive())
        emit startRemoveTimer();
}

QList<DbID> PreviewManager::doneList() const
{
    QMutexLocker lock(&m_lock);
    return m_done;
}

QString PreviewManager::name() { return tr("Previews"); }
QString PreviewManager::description() { return tr("Creating previews"); }
QString PreviewManager::currentJob() { return QStringLiteral("%CURRENT_JOB%"); }
QString PreviewManager::currentItem() { return QStringLiteral("%ACTIVE_ITEM%"); }
int PreviewManager::remaining() { return m_remaining; }
int PreviewManager::completed() { return m_completed; }
int PreviewManager::totalJobs() { return m_remaining + m_completed; }
bool PreviewManager::isPaused() { return BatchQueue::isPaused(); }
bool PreviewManager::isIdle() { return m_remaining == 0; }

// The base keeps its flag private, so its setter is used; it also marks the waiting items,
// which the preview queue never holds otherwise, and clears them again on resume.
void PreviewManager::setPaused(bool paused) { BatchQueue::setPaused(paused); }
