/*
 * Keeps assets in a doubly linked list from most to least recently used; the position decides
 * which ones lose their data and which ones a caching allocator holds alive. Two marks cut the
 * list: m_purgeMark is the first asset of the purge zone, m_cacheMark the last one with a cache
 * reference. New assets join at the tail, a touch moves an asset to the head, and the marks shift
 * by one neighbour to make up for it. A queue lock may be taken under the list lock, never the
 * reverse; queued work runs after the list lock is dropped.
 */
#include "Asset/AnonAllocator.h"

#include "Asset/Asset.h"
#include "Asset/MemoryManager.h"
#include "Pipe/Pipe.h"
#include "Pipe/PostPipe.h"
#include "Pipe/SimpleJpegPipe.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

#include <typeinfo>

namespace {
inline bool inZone(Asset* a) { return a->m_allocFlags.load() & Asset::PurgeZoneBit; }
inline bool cached(Asset* a) { return a->m_allocFlags.load() & Asset::CacheBit; }
// The flags are also read without the list lock, by doDelayedPurge and Asset::removeUse, so a bit
// is changed by an atomic operation that leaves the other bits alone.
inline void setBit(Asset* a, quint32 bit, bool on)
{
    if (on)
        a->m_allocFlags.fetch_or(bit);
    else
        a->m_allocFlags.fetch_and(~bit);
}
} // namespace

// ---------------------------------------------------------------- AnonAllocator

AnonAllocator::AnonAllocator(Allocator** slot, unsigned int purgeLimit, bool lightweight, QString name)
    : m_lightweight(lightweight), m_name(std::move(name))
{
    if (slot)
        *slot = this;
    m_purgeLimit = MemoryManager::scaledLimit(double(purgeLimit), MemoryManager::s_size,
                                              MemoryManager::s_sizePreference);
    qDebug("%s: %d purge", qPrintable(m_name), m_purgeLimit);
}

AnonAllocator::~AnonAllocator() = default;

int AnonAllocator::count()
{
    QMutexLocker lock(&m_listLock);
    return m_count;
}

int AnonAllocator::purgeLimit()
{
    QMutexLocker lock(&m_listLock);
    return m_purgeLimit;
}

Asset* AnonAllocator::purgeMark()
{
    QMutexLocker lock(&m_listLock);
    return m_purgeMark;
}

int AnonAllocator::purgeQueueSize()
{
    QMutexLocker lock(&m_purgeQueueLock);
    return m_purgeQueue.size();
}

QList<Asset*> AnonAllocator::listFromHead()
{
    QMutexLocker lock(&m_listLock);
    QList<Asset*> out;
    for (Asset* a = m_head; a; a = a->m_allocNext)
        out << a;
    return out;
}

// The only asset of a list has no neighbour on either side, so the head has to be compared as
// well.
bool AnonAllocator::inList(Asset* a) const
{
    return a->m_allocPrev || a->m_allocNext || m_head == a;
}

// The head lies in the kept run, so the zone bit is cleared here. The marks are not moved: the
// caller does that before the asset changes place.
void AnonAllocator::pushLinkHead(Asset* a)
{
    ++m_count;
    a->m_allocPrev = nullptr;
    a->m_allocNext = m_head;
    if (m_head)
        m_head->m_allocPrev = a;
    m_head = a;
    if (!m_tail)
        m_tail = a;
    setBit(a, Asset::PurgeZoneBit, false);
    setBit(a, Asset::CacheBit, true);
}

// Unlike pushLinkHead this leaves both flag bits as they were; the caller sets them once it knows
// where the marks stand.
void AnonAllocator::pushLinkTail(Asset* a)
{
    ++m_count;
    a->m_allocPrev = m_tail;
    a->m_allocNext = nullptr;
    if (m_tail)
        m_tail->m_allocNext = a;
    m_tail = a;
    if (!m_head)
        m_head = a;
}

// The links of the removed asset itself stay as they were. testPurgeDown and testCacheDown run
// after the removal and still read its old next neighbour from them.
void AnonAllocator::removeLink(Asset* a)
{
    --m_count;
    if (a->m_allocPrev)
        a->m_allocPrev->m_allocNext = a->m_allocNext;
    if (a->m_allocNext)
        a->m_allocNext->m_allocPrev = a->m_allocPrev;
    if (m_tail == a)
        m_tail = a->m_allocPrev;
    if (m_head == a)
        m_head = a->m_allocNext;
}

// Expects the new asset already linked and counted. With a limit of 3 the fourth asset makes the
// count 4 and becomes the mark; later ones find the mark set and only get the zone bit.
void AnonAllocator::newItemPurgeTail()
{
    if (qint64(m_count) == qint64(m_purgeLimit) + 1) // the limit may be the largest int
        m_purgeMark = m_tail;
    setBit(m_tail, Asset::PurgeZoneBit, m_purgeMark != nullptr);
    setBit(m_tail, Asset::CacheBit, false);
}

void AnonAllocator::testPurgeTail()
{
    if (m_purgeMark && m_tail && !inZone(m_tail)) {
        purgeAsset(m_tail);
        setBit(m_tail, Asset::PurgeZoneBit, true);
    }
}

// Makes up for an asset that has left the list. If it came from the kept run, the first asset of
// the zone moves up into that run: with limit 2 and A B | C D, removing A gives B C | D. If it was
// the mark itself, its old next neighbour takes over, or none when the zone is now empty.
void AnonAllocator::testPurgeDown(Asset* a)
{
    Asset* m = m_purgeMark;
    if (!inZone(a) && m) {
        setBit(m, Asset::PurgeZoneBit, false);
        m_purgeMark = m->m_allocNext;
        m = m_purgeMark;
    }
    if (a == m)
        m_purgeMark = a->m_allocNext;
}

// Lets the zone grow by one towards the head: the last kept asset becomes the mark and is queued
// for purging. A touch calls this before it takes an asset out of the zone, so the zone keeps its
// length. If the mark was the head, no mark is left.
void AnonAllocator::purgeUp()
{
    if (!m_purgeMark)
        return;
    m_purgeMark = m_purgeMark->m_allocPrev;
    if (m_purgeMark) {
        purgeAsset(m_purgeMark);
        setBit(m_purgeMark, Asset::PurgeZoneBit, true);
    }
}

void AnonAllocator::purgeAsset(Asset* a)
{
    // The queue entry holds a count. The count is taken only when the asset is not queued yet
    // and not on its way to deletion: a count taken and dropped again behind the back of
    // removeReference could make a concurrent last release miss the deletion.
    QMutexLocker lock(&m_purgeQueueLock);
    // An asset stands in the queue at most once, so one queue reference per asset is enough.
    for (int i = m_purgeQueue.size() - 1; i >= 0; --i)
        if (m_purgeQueue[i] == a)
            return;
    // A failed exchange loads the current count into r, so the test for zero is made again before
    // each attempt.
    int r = a->m_refs.load();
    do {
        if (r == 0)
            return;
    } while (!a->m_refs.compare_exchange_weak(r, r + 1));
    m_purgeQueue.append(a);
    m_purgeIdle.store(false);
}

// Runs without the list lock. The queue lock is let go around each asset because a purge or a last
// release can call back into the allocator and ask for the list lock, while other threads take the
// queue lock with the list lock held.
void AnonAllocator::doDelayedPurge()
{
    m_purgeQueueLock.lock();
    while (!m_purgeQueue.isEmpty()) {
        Asset* a = m_purgeQueue.takeFirst();
        m_purgeQueueLock.unlock();
        // The asset may have been touched since it was queued; outside the zone it keeps its data
        // and only the queue's reference is dropped.
        if (inZone(a)) {
            // While this flag is up purgedChanged ignores the asset, so its own purge cannot move
            // it to the head of the list.
            a->m_purgeInProgress.store(true);
            a->doPurge();
            a->m_purgeInProgress.store(false);
        }
        a->removeReference();
        m_purgeQueueLock.lock();
    }
    m_purgeIdle.store(true);
    m_purgeQueueLock.unlock();
}

// A new asset starts at the tail, not the head, and counts as used only when it is touched. With
// m_purgeLimit assets already listed, this one is the first beyond the limit and becomes the mark.
void AnonAllocator::registerAsset(Asset* a)
{
    QMutexLocker lock(&m_listLock);
    int old = m_count;
    pushLinkTail(a);
    if (old == m_purgeLimit)
        m_purgeMark = a;
    setBit(a, Asset::PurgeZoneBit, m_purgeMark != nullptr);
    setBit(a, Asset::CacheBit, false);
}

void AnonAllocator::unregisterAsset(Asset* a)
{
    QMutexLocker lock(&m_listLock);
    removeLink(a);
    testPurgeDown(a);
}

// The zone gives up this asset and takes in the last kept one, so with limit 2 and A B | C D,
// touching D gives D A | B C and queues B for purging.
void AnonAllocator::touchAsset(Asset* a)
{
    {
        QMutexLocker lock(&m_listLock);
        if (inZone(a) && m_purgeMark)
            purgeUp();
        removeLink(a);
        pushLinkHead(a);
    }
    if (!m_purgeIdle.load())
        doDelayedPurge();
}

// Sends an asset that is about to be let go to the tail. With limit 2 and A B | C D, untouching A
// gives B C | D A: the mark moves from C to D, and A is queued for purging.
void AnonAllocator::untouchAsset(Asset* a)
{
    {
        QMutexLocker lock(&m_listLock);
        // The caller's own reference accounts for one; with more than that somebody else still
        // wants the asset, and it stays in place.
        if (a->refs() > 1 || a == m_tail)
            return;
        // The mark is read before the move: the zone's bound must not follow the asset to the tail
        // (a mark on the tail, or none, would leave the rest of the zone never purged again).
        const bool wasInZone = inZone(a);
        if (a == m_purgeMark)
            m_purgeMark = a->m_allocNext;
        removeLink(a);
        pushLinkTail(a);
        if (!wasInZone && m_purgeMark) {
            // The kept run lost one asset: the first of the zone moves back into it, and the asset,
            // now last, is the first to be purged.
            setBit(m_purgeMark, Asset::PurgeZoneBit, false);
            m_purgeMark = m_purgeMark->m_allocNext;
            purgeAsset(a);
            setBit(a, Asset::PurgeZoneBit, true);
        }
    }
    if (!m_purgeIdle.load())
        doDelayedPurge();
}

// An asset that got its data back outside a purge counts as just used. A purge queued here waits
// for a later touch or untouch to run it.
void AnonAllocator::purgedChanged(Asset* a, bool purged)
{
    QMutexLocker lock(&m_listLock);
    if (a->m_purgeInProgress.load() || purged)
        return;
    if (inZone(a) && m_purgeMark)
        purgeUp();
    removeLink(a);
    pushLinkHead(a);
}

QString AnonAllocator::status()
{
    QMutexLocker lock(&m_listLock);
    return QStringLiteral("%1 ass, %2 res, %3 max (%4%)")
        .arg(QString::number(m_count), QString::number(1), QString::number(1), QString::number(100));
}

// Checks the tile list against its own books and logs the result, then arms itself again.
// Positions count from 0, so with a limit of 3 a correct mark stands at position 3; -1 means there
// is no mark.
void AnonAllocator::audit()
{
    QMutexLocker lock(&m_listLock);
    if (m_name != QLatin1String("StackTile"))
        return;
    int walked = 0, markPos = -1, heavy = 0, violations = 0;
    for (Asset* a = m_head; a; a = a->m_allocNext) {
        if (auto* stack = dynamic_cast<TileStack*>(a)) {
            const ImagePipeline* pipe = &stack->pipe();
            const char* name = pipe == Pipe::instance()             ? "Version"
                               : pipe == PostPipe::instance()       ? "PostImage"
                               : pipe == SimpleJpegPipe::instance() ? "SimpleJpeg"
                                                                    : "__unknown__";
            qDebug("[%p: %s mip %d] %d erefs %d uses (%s) %d", static_cast<void*>(stack), name, stack->mip(),
                   stack->effectiveRefs(), stack->uses(), typeid(*stack).name(), stack->refs());
        } else if (auto* tile = dynamic_cast<StackTile*>(a)) {
            if (tile->image()) {
                ++heavy;
                if (a->m_allocFlags.load() & Asset::PurgeZoneBit) {
                    qDebug("Violation - %d uses", tile->uses());
                    ++violations;
                }
            }
        }
        if (a == m_purgeMark)
            markPos = walked;
        ++walked;
    }
    // A walk that disagrees with the count returns before the timer is armed, which ends the
    // periodic audit.
    if (walked != m_count) {
        qCritical("oops");
        return;
    }
    qDebug("Audit: %d assets (%d / %d) heavy %d violations  %d %d %s", walked, heavy, markPos, violations, m_purgeLimit,
           markPos, (markPos >= 0 && markPos != m_purgeLimit) ? "OOPS" : "");
    if (QThread::currentThread() != thread()) {
        QTimer::singleShot(4000, this, &AnonAllocator::audit);  // re-armed on the allocator's thread
        return;
    }
    // The timer is a child of the allocator and must be created and started on the allocator's
    // thread, which the check above has established.
    if (!m_auditTimer) {
        m_auditTimer = new QTimer(this);
        m_auditTimer->setSingleShot(true);
        connect(m_auditTimer, &QTimer::timeout, this, &AnonAllocator::audit);
    }
    m_auditTimer->start(4000);
}

// ---------------------------------------------------------------- StackTileAllocator

StackTileAllocator::StackTileAllocator(Allocator** slot, unsigned int purgeLimit, bool lightweight, QString name,
                                       unsigned int poolBlocks)
    : AnonAllocator(slot, purgeLimit, lightweight, std::move(name))
{
    if (unsigned(m_purgeLimit) > 2 * poolBlocks) {
        m_purgeLimit = int(2 * poolBlocks);
        qDebug("FALLBACK to %d tiles", m_purgeLimit);
    }
}

int StackTileAllocator::reserved()
{
    QMutexLocker lock(&m_listLock);
    return m_reserved;
}

int StackTileAllocator::pinned()
{
    QMutexLocker lock(&m_listLock);
    return m_pinned;
}

// Lowers the purge limit by up to n tiles, but not below 600. With a limit of 1000, pinning 300
// reserves 300 and leaves 700; pinning 500 reserves only 400 and leaves 600. m_pinned takes the
// full n, m_reserved what was really withheld.
void StackTileAllocator::pin(int n)
{
    int t;
    {
        QMutexLocker lock(&m_listLock);
        m_pinned += n;
        t = (m_purgeLimit - n >= 600) ? n : m_purgeLimit - 600;
        if (t > 0) {
            m_reserved += t;
            m_purgeLimit -= t;
            for (int r = t; r >= 1; --r) {
                purgeUp();
                // Without a mark the zone opens once the falling limit reaches the count. From
                // 1000 down to 700 with 900 tiles, this holds at r = 200; the remaining 199 rounds
                // extend the zone to 200 tiles, the 900 less 700.
                if (m_purgeLimit + r == m_count && m_tail) {
                    m_purgeMark = m_tail;
                    newItemPurgeTail();
                }
            }
        }
    }
    if (t > 0 && !m_purgeIdle.load())
        doDelayedPurge();
}

// Gives back only what is reserved beyond the tiles still pinned. After 500 were pinned with 400
// reserved, unpinning 50 leaves 450 pinned and changes no limit; unpinning 150 more leaves 300 and
// returns 100. The mark then moves as many places towards the tail.
void StackTileAllocator::unpin(int n)
{
    QMutexLocker lock(&m_listLock);
    m_pinned -= n;
    int x = m_reserved - m_pinned;
    if (x <= 0)
        return;
    m_reserved = m_pinned;
    m_purgeLimit += x;
    for (int i = 0; i < x; ++i) {
        if (m_purgeMark) {
            setBit(m_purgeMark, Asset::PurgeZoneBit, false);
            m_purgeMark = m_purgeMark->m_allocNext;
        }
    }
}

// ---------------------------------------------------------------- CachingAllocator

CachingAllocator::CachingAllocator(Allocator** slot, unsigned int purgeLimit, unsigned int cacheSize,
                                   unsigned int cacheMinimum, bool lightweight, QString name)
    : AnonAllocator(slot, purgeLimit, lightweight, std::move(name))
{
    m_cacheCount = MemoryManager::scaledLimit(double(cacheSize), MemoryManager::s_size, MemoryManager::s_cachePreference);
    if (unsigned(m_cacheCount) < cacheMinimum)
        m_cacheCount = int(cacheMinimum);
    qDebug("%s: %d cache (%d min)", qPrintable(m_name), m_cacheCount, int(cacheMinimum));
    // The purge limit is at least the cache count, so the run held by cache references ends before
    // the purge zone begins.
    if (m_purgeLimit < m_cacheCount)
        m_purgeLimit = m_cacheCount;
}

Asset* CachingAllocator::cacheMark()
{
    QMutexLocker lock(&m_listLock);
    return m_cacheMark;
}

int CachingAllocator::derefQueueSize()
{
    QMutexLocker lock(&m_derefQueueLock);
    return m_derefQueue.size();
}

void CachingAllocator::referenceAsset(Asset* a) { a->addCacheReference(); }

// Only queues the release. Callers hold the list lock, and a last release would delete the asset,
// whose unregistering needs that same lock.
void CachingAllocator::dereferenceAsset(Asset* a)
{
    QMutexLocker lock(&m_derefQueueLock);
    m_derefQueue.append(a);
    m_derefIdle.store(false);
}

// Frees one place in the cached run: its last asset loses the bit, its reference is queued for
// release, and the mark steps towards the head.
void CachingAllocator::cacheUp()
{
    if (m_cacheMark) {
        setBit(m_cacheMark, Asset::CacheBit, false);
        dereferenceAsset(m_cacheMark);
        m_cacheMark = m_cacheMark->m_allocPrev;
    }
    if (m_count == m_cacheCount)
        m_cacheMark = m_tail;
}

// When a cached asset leaves the list, the one behind the mark moves up and gets a reference. If
// the mark itself left, its old next link still names that asset.
void CachingAllocator::testCacheDown(Asset* a)
{
    if (cached(a) && m_cacheMark) {
        m_cacheMark = m_cacheMark->m_allocNext;
        if (m_cacheMark) {
            setBit(m_cacheMark, Asset::CacheBit, true);
            referenceAsset(m_cacheMark);
        }
    }
}

// With a cache count of 2 the first asset is cached as there is no mark, the second becomes the
// mark and is cached too, and the third stands behind the mark and gets no reference.
void CachingAllocator::newItemCacheTail()
{
    if (m_count == m_cacheCount)
        m_cacheMark = m_tail;
    if (m_cacheMark && m_cacheMark != m_tail) {
        setBit(m_tail, Asset::CacheBit, false);
    } else {
        referenceAsset(m_tail);
        setBit(m_tail, Asset::CacheBit, true);
    }
}

void CachingAllocator::registerAsset(Asset* a)
{
    QMutexLocker lock(&m_listLock);
    pushLinkTail(a);
    newItemPurgeTail();
    newItemCacheTail();
}

void CachingAllocator::unregisterAsset(Asset* a)
{
    QMutexLocker lock(&m_listLock);
    removeLink(a);
    testPurgeDown(a);
    testCacheDown(a);
}

void CachingAllocator::touchAsset(Asset* a)
{
    {
        QMutexLocker lock(&m_listLock);
        // The flags are read before the move, since pushLinkHead overwrites both bits.
        quint32 f = a->m_allocFlags.load();
        if (f & Asset::PurgeZoneBit)
            purgeUp();
        if (!(f & Asset::CacheBit)) {
            cacheUp();
            referenceAsset(a);
        }
        // If the asset is itself the last cached one, its predecessor becomes the end of the run;
        // otherwise the mark would travel to the head with it.
        if (m_cacheMark == a && m_head != a)
            m_cacheMark = a->m_allocPrev;
        removeLink(a);
        pushLinkHead(a);
    }
    if (!m_purgeIdle.load())
        doDelayedPurge();
    if (!m_derefIdle.load())
        doDelayedDeref();
}

// Releases outside the queue lock for the same reason as doDelayedPurge: a release may delete the
// asset and need the list lock.
void CachingAllocator::doDelayedDeref()
{
    m_derefQueueLock.lock();
    while (!m_derefQueue.isEmpty()) {
        Asset* a = m_derefQueue.takeFirst();
        m_derefQueueLock.unlock();
        a->removeReference();
        m_derefQueueLock.lock();
    }
    m_derefIdle.store(true);
    m_derefQueueLock.unlock();
}

// The walk can follow the next links because releases are only queued during it; no asset is
// deleted until the list lock is gone.
void CachingAllocator::derefAll()
{
    {
        QMutexLocker lock(&m_listLock);
        for (Asset* a = m_head; a; a = a->m_allocNext) {
            if (cached(a)) {
                setBit(a, Asset::CacheBit, false);
                dereferenceAsset(a);
            }
            if (a == m_cacheMark)
                break;
        }
        // The zone is empty now; it fills again as assets are touched.
        m_cacheMark = nullptr;
    }
    doDelayedDeref();
}

// The figures come from the counts and limits, not from the marks. With 150 assets, a cache count
// of 100 and a limit of 120 it reports 100 cached (100%) and 30 purged (125%).
QString CachingAllocator::status()
{
    QMutexLocker lock(&m_listLock);
    int cachedCount = qMin(m_count, m_cacheCount);
    int purged = m_count - m_purgeLimit > 0 ? m_count - m_purgeLimit : 0;
    double cachePct = m_count < m_cacheCount ? m_count * 100.0 / m_cacheCount : 100.0;
    double purgePct = m_count * 100.0 / m_purgeLimit;
    return QStringLiteral("%1 assets, %2 cached (%4%), %3 purged (%5%)")
        .arg(QString::number(m_count),
             QString::number(cachedCount),
             QString::number(purged),
             QString::number(cachePct, 'g'),
             QString::number(purgePct, 'g'));
}
