#include "Pipe/Renderer.h"

#include "Pipe/StackTile.h"
#include "Tasks/TMMangler.h"
#include "Pipe/TileStack.h"

Renderer::Renderer(const AssetPtr<TileStack>& stack, int step, Allocator* allocator)
    : Asset(stack, allocator ? allocator : Asset::s_allocator), m_step(step)
{
}

Renderer::~Renderer()
{
    // Tiles still queued (a renderer that goes before it ran, as at a stop) lose the link that lent
    // the renderer their priority, and their waiters are told: nobody fills them now. A list held
    // elsewhere is left to its holder, which may be this very thread on its way to park on it.
    for (const AssetPtr<StackTile>& tile : qAsConst(m_queued))
        removeDependent(tile.get());
    for (const AssetPtr<StackTile>& tile : m_queued.values() + m_aborted.values()) {
        TMWaitList* list = tile->waitList();
        if (!list->lock()->tryLock())
            continue;
        tile->setRenderedRevision(tile->stackPointer()->revision(), 1);
        TMMangler::instance()->wake(list); // releases the lock
    }
}

bool Renderer::valid()
{
    QMutexLocker lock(&m_queueLock);
    return m_queued.isEmpty();
}

AssetPtr<TileStack> Renderer::stack() const { return AssetPtr<TileStack>(static_cast<TileStack*>(parent().asset())); }

void Renderer::queueTile(int column, int row)
{
    AssetPtr<TileStack> s = stack();
    if (s.isNull())
        return;
    AssetPtr<StackTile> tile = s->getCachedBuffer(m_step, column, row);
    if (tile.isNull())
        return;
    AssetPtr<StackTile> replaced;
    {
        QMutexLocker lock(waitList()->lock());
        addDependent(tile.get(), 5000);
        {
            QMutexLocker queue(&m_queueLock);
            replaced = m_queued.take(Cell(column, row));
            m_queued.insert(Cell(column, row), tile);
        }
        if (!replaced.isNull() && replaced != tile)
            removeDependent(replaced.get());
        if (!isActive())
            TMMangler::instance()->run(this, true);
    }
    if (!replaced.isNull() && replaced != tile)
        releaseReplaced(replaced.get(), StackTile::kStaleRevision);
}

void Renderer::removeTile(int column, int row)
{
    AssetPtr<StackTile> tile;
    {
        QMutexLocker lock(waitList()->lock());
        {
            QMutexLocker queue(&m_queueLock);
            tile = m_queued.take(Cell(column, row));
        }
        if (!tile.isNull())
            removeDependent(tile.get());
    }
    // The caller fills the stack's buffer for the cell; a queued one the stack has let go since
    // is filled by nobody, and its waiters look again.
    if (!tile.isNull() && !isCurrent(tile.get(), column, row))
        releaseReplaced(tile.get(), StackTile::kStaleRevision);
}

void Renderer::abortTile(int column, int row)
{
    AssetPtr<StackTile> tile;
    {
        QMutexLocker queue(&m_queueLock);
        tile = m_queued.take(Cell(column, row));
        if (tile.isNull())
            return;
        m_aborted.insert(Cell(column, row), tile);
    }
    removeDependent(tile.get());
    // An aborted cell is settled through the stack's buffer for it; one the stack has let go is
    // released here with a failure. Under the renderer's lock, but only the stack handed it out
    // and the stack no longer does: nobody holds its list on the way to the renderer's.
    if (!isCurrent(tile.get(), column, row))
        releaseReplaced(tile.get(), 1);
}

bool Renderer::isCurrent(StackTile* tile, int column, int row)
{
    AssetPtr<TileStack> s = stack();
    return !s.isNull() && s->getCachedBuffer(m_step, column, row).get() == tile;
}

void Renderer::releaseReplaced(StackTile* tile, int error)
{
    tile->waitList()->lock()->lock();
    tile->setRenderedRevision(tile->stackPointer()->revision(), error);
    TMMangler::instance()->wake(tile->waitList()); // releases the lock
}

bool Renderer::isQueued(int column, int row)
{
    QMutexLocker lock(&m_queueLock);
    return m_queued.contains(Cell(column, row));
}

int Renderer::queuedCount()
{
    QMutexLocker lock(&m_queueLock);
    return m_queued.size();
}

int Renderer::firstQueuedRow(int from)
{
    QMutexLocker lock(&m_queueLock);
    int first = -1;
    for (auto it = m_queued.cbegin(); it != m_queued.cend(); ++it)
        if (it.key().second >= from && (first < 0 || it.key().second < first))
            first = it.key().second;
    return first;
}

bool Renderer::takeTile(Cell& cell, AssetPtr<StackTile>& tile)
{
    QMutexLocker lock(&m_queueLock);
    // Rows first: the map orders by column.
    auto best = m_queued.end();
    for (auto it = m_queued.begin(); it != m_queued.end(); ++it)
        if (best == m_queued.end() || it.key().second < best.key().second ||
            (it.key().second == best.key().second && it.key().first < best.key().first))
            best = it;
    if (best == m_queued.end())
        return false;
    cell = best.key();
    tile = best.value();
    m_queued.erase(best);
    removeDependent(tile.get());
    return true;
}

void Renderer::completeTile(StackTile* tile, BImage* image, int error)
{
    if (!tile)
        return;
    const int revision = tile->stackPointer()->revision();
    if (error == 0 && image)
        tile->setImage(image, false);
    tile->waitList()->lock()->lock();
    tile->setRenderedRevision(revision, error == 0 && !image ? 1 : error);
    TMMangler::instance()->wake(tile->waitList()); // releases the lock
}

TMReturnStatus Renderer::finishOrContinue()
{
    waitList()->lock()->lock();
    if (queuedCount() != 0) {
        waitList()->lock()->unlock();
        return TMReturnStatus(TMReturnStatus::Yield, nullptr);
    }
    waitList()->setError(0);
    return TMReturnStatus(TMReturnStatus::Done, waitList());
}
