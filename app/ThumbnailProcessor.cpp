/*
 * Loads a photo on a worker thread and then renders one thumbnail for each queued set of
 * corrections. start() launches the load, its continuation calls loaded(), and the items returned
 * by imageLoaded go to enqueue(), which starts a render loop if none runs. The queue and the state
 * flags are shared between threads under m_lock. Workers hold the processor only through weak
 * pointers, so it can go away during a rendering.
 */
#include "ThumbnailProcessor.h"

#include "Environment.h"
#include "Executor.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SanitizerHandoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>

#include <memory>

namespace {

const int kPriority = 220;
const int kPreviewSize = 1200;
const QLMVPlatform::Modes kModes = QLMVPlatform::LOWRES_ONLY | QLMVPlatform::LOWRES_PRECALC;

}  // namespace

const void* ThumbnailProcessor::thumbnailHandoff()
{
    // Only the address matters: it is a unique key for the release before setThumbnailAsync, and
    // the value is never read.
    static const char key = 0;
    return &key;
}

QSharedPointer<ThumbnailProcessor> ThumbnailProcessor::makeThumbnailProcessor(QLMVPlatform* parent)
{
    // A static initialiser runs once; the types must be registered before a queued signal can
    // carry them.
    static const int registered =
        (qRegisterMetaType<ThumbnailInfo>("ThumbnailInfo"), qRegisterMetaType<QList<ThumbnailInfo>>("QList<ThumbnailInfo>"));
    Q_UNUSED(registered);
    // The last reference may be dropped on a worker thread; deleteLater() moves the destruction to
    // the thread the processor lives in.
    return QSharedPointer<ThumbnailProcessor>(new ThumbnailProcessor(parent), &QObject::deleteLater);
}

ThumbnailProcessor::ThumbnailProcessor(QLMVPlatform* parent) : m_parentPlatform(parent) {}

ThumbnailProcessor::~ThumbnailProcessor()
{
    QMutexLocker locker(&m_lock);
    m_queue.clear();
    m_stopped = true;
}

void ThumbnailProcessor::start(const QString& path)
{
    m_filePath = path;
    {
        // Items queued from here on wait until the new load has ended.
        QMutexLocker locker(&m_lock);
        m_queue.clear();
        m_stopped = false;
        m_loadEnded = false;
        m_hasPicture = false;
    }
    if (m_parentPlatform) {
        QLMVPlatform* copy = m_parentPlatform->createCopy(kModes);
        if (Environment::isPhotoshopPlugin())
            m_workingPlatform = QSharedPointer<QLMVPlatform>(copy);
        else
            m_workingPlatform = QSharedPointer<QLMVPlatform>(copy, &QObject::deleteLater);
    } else {
        m_workingPlatform = QSharedPointer<QLMVPlatform>(new QLMVPlatform(kModes, nullptr), &QObject::deleteLater);
    }

    // The worker gets its own reference and path, so a later start() cannot replace them while it
    // loads.
    const QSharedPointer<QLMVPlatform> platform = m_workingPlatform;
    const QString file = path;
    m_loadFuture = Executor::run<int>(kPriority, std::function<int()>([platform, file]() -> int {
        if (!platform)
            return -1;
        if (!file.isEmpty())
            return platform->loadImageFromFile(QDir::toNativeSeparators(file), nullptr, kPreviewSize, nullptr,
                                               Environment::rawLibHandle(), nullptr, {});
        QImage scratch;
        // Without a file the platform is asked for the picture it already has, and that status
        // stands for the load.
        return platform->getImage(scratch, false, false);
    }));

    // The continuation runs on the application's main thread, whoever owns the processor.
    auto* watcher = new QFutureWatcher<int>;
    // Moved and connected before setFuture(), so that even a load that has already finished is
    // reported, and on the main thread.
    watcher->moveToThread(QCoreApplication::instance()->thread());
    const QWeakPointer<ThumbnailProcessor> weak = sharedFromThis().toWeakRef();
    QObject::connect(watcher, &QFutureWatcher<int>::finished, watcher, [watcher, weak, platform]() {
        handoff::acquire(handoff::stateOf(watcher->future()));  // what the load wrote
        // A cancelled future holds no result to read, so it counts as a failed load.
        const int status = watcher->future().isCanceled() || watcher->future().resultCount() < 1
                               ? -1
                               : watcher->future().result();
        watcher->deleteLater();
        if (const QSharedPointer<ThumbnailProcessor> self = weak.toStrongRef())
            self->loaded(status, platform);
    }, Qt::DirectConnection);
    watcher->setFuture(m_loadFuture);
}

void ThumbnailProcessor::loaded(int status, const QSharedPointer<QLMVPlatform>& platform)
{
    {
        QMutexLocker locker(&m_lock);
        if (m_stopped)
            return;
    }
    QImage preview;
    const bool ok = status == 0 && platform && platform->getImage(preview, false, false) == 0;
    m_originalThumbnail = ok ? preview.copy() : QImage();  // the platform reuses its buffer
    {
        // The flags are set before the request goes out because enqueue() starts nothing until
        // m_loadEnded is true. The lock ends with this block, since enqueue() takes it again.
        QMutexLocker locker(&m_lock);
        m_loadEnded = true;
        m_hasPicture = ok;
    }
    // Asked also without a picture (no photo open, or one that does not load): its items then
    // come back without one, so that no thumbnail waits for a rendering that never comes.
    enqueue(emit imageLoaded());
}

void ThumbnailProcessor::enqueue(const QList<ThumbnailInfo>& items)
{
    QMutexLocker locker(&m_lock);
    m_queue.append(items);
    // Items queued while the image still loads wait for it: the platform is busy loading.
    if (!m_running && m_loadEnded && !m_queue.isEmpty()) {
        // Set under the same lock under which the loop finds the queue empty and clears it, so a
        // new item is either seen by the running loop or starts another.
        m_running = true;
        m_renderFuture = applyCorrectionsThumbnails();
        if (m_renderFuture.isFinished())
            m_running = false;  // never started: nothing renders
    }
}

QFuture<void> ThumbnailProcessor::applyCorrectionsThumbnails()
{
    // Without a platform a finished future is returned, from which enqueue() sees that no loop
    // started.
    if (!m_workingPlatform) {
        QFutureInterface<void> done;
        done.reportStarted();
        done.reportFinished();
        return done.future();
    }
    // Runs with m_lock held by enqueue(), so it must not lock again. The members are copied here
    // because the loop must not read them later without the lock.
    const QWeakPointer<ThumbnailProcessor> weak = sharedFromThis().toWeakRef();
    const QSharedPointer<QLMVPlatform> platform = m_workingPlatform;
    const QString path = m_filePath;
    const bool picture = m_hasPicture;
    return Executor::run<void>(kPriority, std::function<void()>([weak, platform, path, picture]() {
        for (;;) {
            ThumbnailInfo item;
            {
                // The strong reference lasts only for this block, not for the slow rendering.
                // Declared before the locker, it outlives the lock on the mutex it keeps alive.
                const QSharedPointer<ThumbnailProcessor> self = weak.toStrongRef();
                if (!self)
                    return;
                QMutexLocker locker(&self->m_lock);
                if (self->m_stopped || self->m_queue.isEmpty()) {
                    self->m_running = false;
                    return;
                }
                item = self->m_queue.dequeue();
            }
            QImage thumbnail;
            if (picture) {  // without one there is nothing to correct
                std::unique_ptr<LMVDetector> detector(QLMVPlatform::defaultDetector());
                platform->applyCorrection(item.params.data(), detector.get(), false);
                QImage rendered;
                // A failed rendering leaves the image null, but the item is still reported under
                // its uid.
                if (platform->getImage(rendered, false, false) == 0)
                    thumbnail = rendered.copy();
            }
            const QSharedPointer<ThumbnailProcessor> self = weak.toStrongRef();
            if (!self)
                return;
            handoff::release(thumbnailHandoff());  // the picture, for the receiver's thread
            emit self->setThumbnailAsync(item.uid, thumbnail, path, false);
        }
    }));
}

void ThumbnailProcessor::stop(bool wait)
{
    {
        QMutexLocker locker(&m_lock);
        m_queue.clear();
        m_stopped = true;
    }
    // Waiting happens outside the lock, which the loop needs in order to end. An item already
    // taken from the queue is still rendered and emitted.
    if (wait) {
        m_loadFuture.waitForFinished();
        m_renderFuture.waitForFinished();
    }
}
