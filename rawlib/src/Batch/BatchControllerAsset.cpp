/*
 * Schedules batch items as a task that moves them from their queues through staging, activation
 * and finishing to retirement. Notices from queues and assets record the change, if there is one,
 * and wake the task, and run() then works until no step is possible. Staged items are held with a
 * priority by age and their preflight assets are started at once, while the items themselves start
 * only when an active place is free. When just preview items remain staged, the batch is reported
 * on the application's thread. Where both locks are needed, the wait-list lock is taken before
 * m_mutex, and it is released around calls into queues and assets.
 */
#include "Batch/BatchControllerAsset.h"

#include "Batch/BatchAsset.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Catalogue/PreviewManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTime>

#include <climits>
#include <mutex>

namespace {
const int kBasePriority = 110000;
const int kRankStep = 300;
// The lead puts preflights ahead of the items: even at staging index 33 a preflight has 10000 -
// 9900 = 100, above the 0 of the oldest item.
const int kPreflightLead = 10000;

QString tr(const char* text) { return QCoreApplication::translate("BatchControllerAsset", text); }

// The receiver of the reports on the application's thread: an object of the library's own, which
// lives there from its making on (only its making thread may move it) and is never deleted, so a
// report's call is delivered, or dropped with the application, on that thread.
class ReportReceiver : public QObject
{
};

QObject* reportReceiver(QCoreApplication* app)
{
    // Only the first call's application decides the thread, as later calls get the same object
    // back.
    static QObject* s_receiver = [app] {
        auto* receiver = new ReportReceiver;
        if (receiver->thread() != app->thread())
            receiver->moveToThread(app->thread());
        return receiver;
    }();
    return s_receiver;
}

} // namespace

AssetPtr<BatchControllerAsset> BatchControllerAsset::instance()
{
    // The reference is kept on the heap and never deleted, so no destructor at program exit
    // releases the controller.
    static AssetPtr<BatchControllerAsset>* s_instance = nullptr;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        // Assets are made by the memory manager's allocators, which may not exist yet.
        MemoryManager::instance();
        s_instance = new AssetPtr<BatchControllerAsset>(new BatchControllerAsset);
    });
    return *s_instance;
}

BatchControllerAsset::BatchControllerAsset() : Asset(BaseAssetPtr(), Asset::s_allocator)
{
    const int flight = globals ? globals->batchFlight : 1;
    m_activeLimit = flight;
    // Two more items are staged than may be active, so a flight of 4 stages 6 and their preflights
    // can run early.
    m_stagingLimit = flight + 2;
    setBasePriority(kBasePriority);
    m_self.setBasePriority(INT_MAX);
    m_self.addTask(this, 0);
}

// The caller must hold the wait-list lock. A controller that is already active is not started a
// second time.
void BatchControllerAsset::wakeLocked()
{
    if (!isActive())
        TMMangler::instance()->run(this, true);
}

void BatchControllerAsset::queueChanged()
{
    QMutexLocker hold(waitList()->lock());
    wakeLocked();
}

void BatchControllerAsset::restart()
{
    // Whatever is queued runs anyway; a wake needs no lock of its own beyond the list's.
    queueChanged();
}

void BatchControllerAsset::assetAlmostDone(AssetPtr<BatchAsset> item)
{
    QMutexLocker hold(waitList()->lock());
    {
        QMutexLocker lock(&m_mutex);
        // Repeated or late notices are dropped here: once run() has moved the item to finishing,
        // it is no longer in m_active.
        if (m_active.contains(item) && !m_almostDone.contains(item))
            m_almostDone.append(item);
    }
    wakeLocked();
}

void BatchControllerAsset::assetDone(AssetPtr<BatchAsset> item)
{
    QMutexLocker hold(waitList()->lock());
    {
        QMutexLocker lock(&m_mutex);
        // Tests m_staged, not m_active, because an item in the finishing phase has left m_active
        // but stays staged until it is retired.
        if (m_staged.contains(item) && !m_done.contains(item))
            m_done.append(item);
    }
    wakeLocked();
}

// Keeps the staging limit at or above the active one: from 4 and 6, a count of 8 gives 8 and 8,
// while 2 gives 2 and 6. Lowering it stops nothing that runs, it only holds back new activations.
void BatchControllerAsset::setActiveCount(int n)
{
    QMutexLocker hold(waitList()->lock());
    {
        QMutexLocker lock(&m_mutex);
        m_activeLimit = n;
        if (m_stagingLimit < n)
            m_stagingLimit = n;
    }
    wakeLocked();
}

void BatchControllerAsset::setInflight(int n)
{
    QMutexLocker hold(waitList()->lock());
    {
        QMutexLocker lock(&m_mutex);
        // A value below the active limit is raised to it.
        m_stagingLimit = qMax(n, m_activeLimit);
    }
    wakeLocked();
}

TMReturnStatus BatchControllerAsset::run()
{
    TMWaitList* list = waitList();
    list->lock()->lock();
    // Each pass does one step and starts again at the top, so freed places and finished items are
    // handled before new work is staged or activated. Retiring and staging release the wait-list
    // lock for a while, and notices that arrive then are seen on the next pass.
    for (;;) {
        AssetPtr<BatchAsset> finished;
        bool moved = false;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_almostDone.isEmpty()) {
                // The item's output is written: its active place goes to the next one now.
                const AssetPtr<BatchAsset> item = m_almostDone.takeFirst();
                m_active.removeAll(item);
                m_almostDone.removeAll(item);
                // The item stays in m_staged, so it frees an active place but still counts against
                // the staging limit.
                m_finishing.append(item);
                moved = true;
            } else if (!m_done.isEmpty()) {
                // Only read here; retire() takes it out of m_done.
                finished = m_done.first();
            }
        }
        if (moved)
            continue;
        if (!finished.isNull()) {
            retire(finished);
            continue;
        }
        if (tryStageOne())
            continue;
        if (tryActivateOne())
            continue;
        break;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Previews are in both lists, so equal sizes mean that no batch item is left. m_running
        // limits this to one report per batch, as report() clears it.
        if (m_staged.size() == m_preview.size() && m_finished > 0 && m_running)
            report();
    }
    list->setError(0);
    return TMReturnStatus(TMReturnStatus::Done, list);
}

// Called with the wait-list lock held; releases it around the last reference.
void BatchControllerAsset::retire(const AssetPtr<BatchAsset>& finished)
{
    AssetPtr<BatchAsset> item = finished;
    BaseAssetPtr preflight;
    {
        QMutexLocker lock(&m_mutex);
        const bool failed = item->waitList()->error() != 0;
        // Saved now because the report comes after the item has left the lists. The name is that
        // of the queue whose item was retired last.
        m_batchName = item->item() ? item->item()->queueName.toQString() : QString();
        removeAsset(item);
        const auto entry = m_preflight.find(item.get());
        if (entry != m_preflight.end()) {
            preflight = entry.value();
            // A preflight can serve several items and is removed with its last user: with two, the
            // first retirement lowers the count to 1 and the second removes it.
            const int uses = m_preflightUses.value(preflight.asset(), 0);
            if (uses <= 1) {
                removeAsset(preflight);
                m_preflightUses.remove(preflight.asset());
            } else {
                m_preflightUses[preflight.asset()] = uses - 1;
            }
            m_preflight.erase(entry);
        }
        m_staged.removeAll(item);
        m_active.removeAll(item);
        m_almostDone.removeAll(item);
        m_finishing.removeAll(item);
        m_done.removeAll(item);
        // Previews are taken off their list but not counted, neither as finished nor as failed.
        if (m_preview.removeAll(item) == 0) {
            ++m_finished;
            if (failed)
                ++m_failed;
        }
        // The remaining items have moved up in m_staged, so their priorities are set anew from
        // their positions.
        resetPriorities();
    }
    // A wake takes this lock, so it must be free while the item leaves its queue. It is taken
    // again at the end because run() expects to hold it.
    waitList()->lock()->unlock();
    // Off its queue now, which may wake this controller again; the destructor would do it only
    // once nothing holds the asset any more.
    item->leaveQueue();
    item.reset();
    preflight.reset();
    waitList()->lock()->lock();
}

// Called with the wait-list lock held and returns with it held on each path. The locks are handled
// by hand because the wait-list lock is released first, while m_mutex stays locked, and is retaken
// only after m_mutex is free, which keeps the locking order.
bool BatchControllerAsset::tryStageOne()
{
    m_mutex.lock();
    if (m_staged.size() >= m_stagingLimit) {
        m_mutex.unlock();
        return false;
    }
    BatchItem* item = nullptr;
    BatchQueue* chosen = nullptr;
    {
        // The listed queues stay alive only while the scan lasts: the chosen one is used no further
        // than taking its item (its deletion waits for its running items).
        const Globals::QueueScan scan(globals);
        const QList<BatchQueue*> queues = scan.batchQueues();
        // Starts behind the queue served last and wraps around: with three queues and index 1
        // last, the order is 2, 0, 1. The old pointer is only compared, so a queue that has gone
        // gives -1 and a start at 0.
        const int last = queues.indexOf(m_lastQueue);
        const int start = (last < 0 || last == queues.size() - 1) ? 0 : last + 1;
        for (int i = start; i < queues.size() && !chosen; ++i)
            if (queues.at(i)->runableCount() > 0)
                chosen = queues.at(i);
        for (int i = 0; i < start && !chosen; ++i)
            if (queues.at(i)->runableCount() > 0)
                chosen = queues.at(i);
        if (!chosen) {
            m_mutex.unlock();
            return false;
        }
        waitList()->lock()->unlock();
        m_lastQueue = chosen;
        // Taken and made active in one step: a cancel in between would delete a staged item.
        item = chosen->takeNextRunable();
    }
    // The queue may have nothing to hand out after all; then nothing is staged and the result is
    // false.
    if (item) {
        AssetPtr<BatchAsset> asset(new BatchAsset(item, BaseAssetPtr()));
        const BaseAssetPtr preflight = asset->preflightAsset();
        m_staged.append(asset);
        item->startMarker = 0;
        // The item is already appended, so this equals -300 times its index, as in
        // resetPriorities(). The third item gets 300 - 900 = -600 and its preflight 9400.
        addAsset(asset, kRankStep - kRankStep * m_staged.size());
        if (!preflight.isNull()) {
            // A preflight shared with an item already staged is added only once, and then just its
            // count rises.
            if (!m_preflightUses.contains(preflight.asset())) {
                m_preflightUses.insert(preflight.asset(), 0);
                addAsset(preflight, kPreflightLead + kRankStep - kRankStep * m_staged.size());
            }
            ++m_preflightUses[preflight.asset()];
            m_preflight.insert(asset.get(), preflight);
            startAsset(preflight);
        }
        PreviewManager* previews = PreviewManager::instance();
        if (previews && static_cast<BatchQueue*>(previews) == chosen) {
            // Remembered so that previews neither start the batch clock nor enter its counts.
            m_preview.append(asset);
        } else if (!m_running && m_staged.size() == 1) {
            // A batch begins with an ordinary item that is the only one staged; the counters of
            // the previous batch are cleared here, not at its report, so snapshot() can still show
            // them.
            m_timer.start();
            m_running = true;
            m_finished = 0;
            m_failed = 0;
            m_peakStaged = 0;
            m_peakActive = 0;
            m_overlapped = false;
        }
        m_peakStaged = qMax(m_peakStaged, m_staged.size());
    }
    m_mutex.unlock();
    waitList()->lock()->lock();
    return item != nullptr;
}

bool BatchControllerAsset::tryActivateOne()
{
    QMutexLocker lock(&m_mutex);
    if (m_active.size() >= m_activeLimit || m_active.size() >= m_staged.size())
        return false;
    // Goes in staging order, so the oldest waiting item is activated first. Items in the finishing
    // phase are still listed here and must be skipped, or they would be started again.
    for (const AssetPtr<BatchAsset>& item : qAsConst(m_staged)) {
        if (m_active.contains(item) || m_almostDone.contains(item) || m_finishing.contains(item))
            continue;
        m_active.append(item);
        m_peakActive = qMax(m_peakActive, m_active.size());
        // Records that an item became active while another was still finishing.
        if (!m_finishing.isEmpty())
            m_overlapped = true;
        startAsset(item);
        return true;
    }
    return false;
}

void BatchControllerAsset::resetPriorities()
{
    // Runs from the newest to the oldest, so a preflight shared by several items ends with the
    // priority of its oldest user. Shared by indexes 0 and 2, it is set to 9400 first and then to
    // 10000.
    for (int i = m_staged.size() - 1; i >= 0; --i) {
        const AssetPtr<BatchAsset>& item = m_staged.at(i);
        setPriority(item, -kRankStep * i);
        const auto preflight = m_preflight.constFind(item.get());
        if (preflight != m_preflight.constEnd())
            setPriority(preflight.value(), kPreflightLead - kRankStep * i);
    }
}

// The format grows with the duration: 4500 gives "4.500", 65250 gives "1:05.250" and 3600000 gives
// "1:00:00.000".
QString BatchControllerAsset::timeText(qint64 elapsedMs)
{
    const QTime time = QTime(0, 0).addMSecs(int(elapsedMs));
    if (elapsedMs < 60000)
        return time.toString(QStringLiteral("s.zzz"));
    if (elapsedMs < 3600000)
        return time.toString(QStringLiteral("m:ss.zzz"));
    return time.toString(QStringLiteral("h:mm:ss.zzz"));
}

QString BatchControllerAsset::reportText(const QString& batchName, int finished, int failed, qint64 elapsedMs)
{
    // The finished count includes failed items, so the average covers both: 12 items in 30000 ms
    // give 2.5. Zero items give 0 instead of a division by zero.
    const double perImage = finished > 0 ? double(elapsedMs) / 1000.0 / finished : 0.0;
    QString message = tr("Batch ") + batchName + tr(" complete: ") + QString::number(finished) + tr(" items in ")
                      + timeText(elapsedMs) + tr(" seconds.  ") + QString::number(perImage, 'g', 3)
                      + tr(" seconds per image.");
    if (failed > 0)
        message += QStringLiteral(" (%1 Error%2)")
            .arg(QString::number(failed), failed >= 2 ? QStringLiteral("s") : QString());
    return message;
}

// Called with the mutex held.
void BatchControllerAsset::report()
{
    const QString message = reportText(m_batchName, m_finished, m_failed, m_timer.elapsed());
    const bool failed = m_failed > 0;
    m_lastReport = message;
    m_lastReportFailed = failed;
    // Lets the next ordinary item start a new batch and keeps run() from reporting this one again.
    m_running = false;
    // The commander is a GUI-thread object: it is made and told there. The call reads a copy of
    // its own, which shares no buffer with the kept report that this thread goes on changing.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const QString own(message.constData(), message.size());
        // The call is queued, so this thread does not wait for the message to be shown while it
        // holds the locks.
        QMetaObject::invokeMethod(
            reportReceiver(app), [own, failed] { Commander::instance()->showMessage(own, 10, failed); },
            Qt::QueuedConnection);
    } else {
        qDebug().noquote() << message;
    }
}

// Everything is copied under one lock, so the numbers belong to the same moment. stagedQueues has
// one entry per staged item, an empty one where the asset has no item.
BatchControllerAsset::Snapshot BatchControllerAsset::snapshot()
{
    QMutexLocker lock(&m_mutex);
    Snapshot s;
    s.stagingLimit = m_stagingLimit;
    s.activeLimit = m_activeLimit;
    s.staged = m_staged.size();
    s.active = m_active.size();
    s.almostDone = m_almostDone.size();
    s.finishing = m_finishing.size();
    s.done = m_done.size();
    s.preview = m_preview.size();
    s.finished = m_finished;
    s.failed = m_failed;
    s.running = m_running;
    s.lastReport = m_lastReport;
    s.lastReportFailed = m_lastReportFailed;
    s.peakStaged = m_peakStaged;
    s.peakActive = m_peakActive;
    s.overlapped = m_overlapped;
    for (const AssetPtr<BatchAsset>& item : qAsConst(m_staged))
        s.stagedQueues << (item->item() ? item->item()->queueName.toQString() : QString());
    return s;
}

int BatchControllerAsset::preflightUses(const BaseAssetPtr& preflight)
{
    QMutexLocker lock(&m_mutex);
    // A preflight that no staged item uses gives 0.
    return m_preflightUses.value(preflight.asset(), 0);
}
