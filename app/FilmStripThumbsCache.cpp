#include "FilmStripThumbsCache.h"

#include <atomic>

#include "Executor.h"
#include "ImageIO.h"
#include "OpenFileManager.h"
#include "QLMVPlatform.h"
#include "SanitizerHandoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QWaitCondition>

#include <functional>

namespace {

const int kPriority = 1050;
const QSize kThumbSize(94, 94);
// The tile of a file that cannot be opened: the warning mark in the middle of the strip's grey.
const int kFailedTileSize = 64;

QPixmap cannotBeOpenedTile()
{
    QPixmap pixmap(kFailedTileSize, kFailedTileSize);
    pixmap.fill(QColor(0x3d, 0x3d, 0x3d));
    QPainter painter(&pixmap);
    QSvgRenderer warning(QStringLiteral(":/Style/Images/warning-on.svg"));
    const int mark = kFailedTileSize / 2;
    warning.render(&painter, QRectF((kFailedTileSize - mark) / 2.0, (kFailedTileSize - mark) / 2.0, mark, mark));
    return pixmap;
}

// The picture read from the file, marked in its top right corner until the corrected one replaces it.
QPixmap notCorrectedYetTile(const QImage& thumb)
{
    QPixmap pixmap = QPixmap::fromImage(thumb);
    QPainter painter(&pixmap);
    QSvgRenderer warning(QStringLiteral(":/Style/Images/warning-on.svg"));
    warning.render(&painter, QRectF(pixmap.width() - 10, 0, 10, 10));
    return pixmap;
}

}  // namespace

struct FilmStripThumbsCache::Gate {
    QMutex lock;
    QWaitCondition answered;
    bool closed = false;
    std::atomic<int> awaiting{0};

    void close()
    {
        QMutexLocker locker(&lock);
        closed = true;
        answered.wakeAll();
    }

    // Runs `question` on the GUI thread and waits for its answer; false when the gate closes
    // (or the application goes) first. The question holds the gate, as it may run after the
    // wait has given up.
    static bool ask(const QSharedPointer<Gate>& gate, std::function<bool()> question)
    {
        struct Answer {
            bool given = false;
            bool value = false;
        };
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return false;
        auto answer = QSharedPointer<Answer>::create();
        handoff::release(gate.data());  // the question, for the GUI thread
        QMetaObject::invokeMethod(app, [gate, answer, question]() {
            handoff::acquire(gate.data());
            const bool value = question();
            QMutexLocker locker(&gate->lock);
            answer->value = value;
            answer->given = true;
            gate->answered.wakeAll();
        }, Qt::QueuedConnection);
        QMutexLocker locker(&gate->lock);
        ++gate->awaiting;
        while (!answer->given && !gate->closed && !QCoreApplication::closingDown())
            gate->answered.wait(&gate->lock, 50);
        --gate->awaiting;
        return answer->given && answer->value;
    }
};

QSharedPointer<FilmStripThumbsCache> FilmStripThumbsCache::create()
{
    // The gate closes with the last owner, not with the deferred delete: a task waiting for an
    // answer from the GUI thread must not wait for an event loop that may never run again (a
    // program waiting for the thread pool at its end).
    return QSharedPointer<FilmStripThumbsCache>(new FilmStripThumbsCache, [](FilmStripThumbsCache* cache) {
        cache->m_gate->close();
        cache->deleteLater();
    });
}

FilmStripThumbsCache::FilmStripThumbsCache() : m_gate(QSharedPointer<Gate>::create())
{
    connect(this, &FilmStripThumbsCache::reasonFound, this, &FilmStripThumbsCache::onReasonFound);
    connect(this, &FilmStripThumbsCache::thumbObtained, this, &FilmStripThumbsCache::onThumbObtained);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const QSharedPointer<Gate> gate = m_gate;
        connect(app, &QCoreApplication::aboutToQuit, this, [gate] { gate->close(); });
    }
}

FilmStripThumbsCache::~FilmStripThumbsCache()
{
    m_gate->close();
}

int FilmStripThumbsCache::tasksAwaitingAnswer() const { return m_gate->awaiting.load(); }

void FilmStripThumbsCache::setFileManager(OpenFileManager* manager) { m_fileManager = manager; }

void FilmStripThumbsCache::cacheImageAsync(const QString& path, const QModelIndex& index)
{
    const QPersistentModelIndex item(index);
    if (m_itemsInWork.contains(item))
        return;
    m_itemsInWork.insert(item);

    // The persistent index stays on this thread; the task knows its item by a ticket.
    const quint64 ticket = ++m_lastTicket;
    m_tickets.insert(ticket, item);

    const QWeakPointer<FilmStripThumbsCache> weak = sharedFromThis().toWeakRef();
    const QList<SharedLmvImage> images = m_fileManager ? m_fileManager->images() : QList<SharedLmvImage>();
    const QSharedPointer<Gate> gate = m_gate;
    QFuture<void> task = Executor::run<void>(kPriority, std::function<void()>([weak, images, path, ticket, gate]() {
        if (!weak.toStrongRef())
            return;
        // Whether the item still exists and is still wanted, asked on the GUI thread.
        const bool wanted = Gate::ask(gate, [weak, path, ticket]() {
            const QSharedPointer<FilmStripThumbsCache> self = weak.toStrongRef();
            if (!self)
                return false;
            const QPersistentModelIndex item = self->m_tickets.value(ticket);
            return item.isValid() && emit self->shouldProcess(path, item.row());
        });
        if (!wanted)
            return;
        for (const SharedLmvImage& image : images) {
            if (!image || image->filePath() != path)
                continue;
            const QWeakPointer<LmvImage> document = image.toWeakRef();
            if (Gate::ask(gate, [document]() {
                    const SharedLmvImage d = document.toStrongRef();
                    return d && d->createAndCacheThumbnail();
                }))
                return;  // the document cached its own rendering
            break;
        }
        {
            QMutexLocker locker(&gate->lock);
            if (gate->closed)
                return;
        }
        QImage thumb;
        int status = -1;
        {
            QLMVPlatform platform(QLMVPlatform::Modes(), nullptr);
            status = platform.getThumbnail(thumb, path, kThumbSize);
        }
        // A file that gives no thumbnail gets the warning mark instead of a placeholder that
        // would wait for ever, and the reader's reason (a cut-off file, a greyscale one) for its
        // tool tip: the photo may not be loaded for a long while.
        QString reason;
        if (status != 0) {
            thumb = QImage();
            lmv::imageio::Image probe;
            std::string error;
            if (!lmv::imageio::readImage(QFile::encodeName(QDir::fromNativeSeparators(path)).toStdString(), probe, error))
                reason = QString::fromStdString(error);
        }
        if (const QSharedPointer<FilmStripThumbsCache> self = weak.toStrongRef()) {
            handoff::release(gate.data());  // the thumbnail, for the GUI thread
            if (!reason.isEmpty())
                emit self->reasonFound(path, reason);
            emit self->thumbObtained(path, thumb);
        }
    }));

    auto* watcher = new QFutureWatcher<void>;
    watcher->moveToThread(QCoreApplication::instance()->thread());
    connect(watcher, &QFutureWatcher<void>::finished, watcher, [watcher, weak, ticket]() {
        handoff::acquire(handoff::stateOf(watcher->future()));
        watcher->deleteLater();
        if (const QSharedPointer<FilmStripThumbsCache> self = weak.toStrongRef())
            self->m_itemsInWork.remove(self->m_tickets.take(ticket));
    }, Qt::DirectConnection);
    watcher->setFuture(task);
}

bool FilmStripThumbsCache::cannotBeOpened(const LmvImage& image)
{
    // A stopped load ends LOAD_FAILED too, but without the reader's reason.
    return image.loadStatus() == LmvImage::LOAD_FAILED && !image.loadFailure().isEmpty();
}

bool FilmStripThumbsCache::openDocumentCannotBeOpened(const QString& path) const
{
    if (!m_fileManager)
        return false;
    for (const SharedLmvImage& image : m_fileManager->images())
        if (image && QDir::toNativeSeparators(image->filePath()) == path)
            return cannotBeOpened(*image);
    return false;
}

void FilmStripThumbsCache::setMark(const QString& path, Mark mark)
{
    if (m_marks.value(path, Mark::None) == mark)
        return;
    if (mark == Mark::None)
        m_marks.remove(path);
    else
        m_marks.insert(path, mark);
    emit markChanged(path);
}

void FilmStripThumbsCache::onThumbObtained(QString filepath, QImage thumb)
{
    handoff::acquire(m_gate.data());
    QPixmap existing;
    if (QPixmapCache::find(filepath, &existing))
        return;  // the open image's own rendering wins over a file thumbnail
    // A file the reader gives no thumbnail of, or a document the view could not open (a cut-off
    // file whose first part still makes a thumbnail), is shown as broken.
    if (thumb.isNull() || openDocumentCannotBeOpened(filepath)) {
        QPixmapCache::insert(filepath, cannotBeOpenedTile());
        setMark(filepath, Mark::CannotBeOpened);
    } else {
        QPixmapCache::insert(filepath, notCorrectedYetTile(thumb));
        setMark(filepath, Mark::NotCorrectedYet);
    }
    emit imageCached();
}

void FilmStripThumbsCache::showCannotBeOpened(const QString& path)
{
    QPixmapCache::insert(path, cannotBeOpenedTile());
    if (mark(path) == Mark::CannotBeOpened)
        emit markChanged(path);  // the same mark, now with the reader's reason
    setMark(path, Mark::CannotBeOpened);
    emit imageCached();
}

void FilmStripThumbsCache::renderingCached(const QString& path) { setMark(path, Mark::None); }
