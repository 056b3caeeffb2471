#include "Pipe/Renderer.h"

#include "Pipe/StackTile.h"
#include "Tasks/TMMangler.h"
#include "Pipe/TileStack.h"

Renderer::Renderer(const AssetPtr<TileStack>& stack, int step, Allocator* allocator)
    : Asset(stack, allocator ? allocator : Asset::s_allocator), m_step(step)
{
}

Renderer::~Renderer() = default;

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
    QMutexLocker lock(waitList()->lock());
    addDependent(tile.get(), 5000);
    {
        QMutexLocker queue(&m_queueLock);
        m_queued.insert(Cell(column, row), tile);
    }
    if (!isActive())
        TMMangler::instance()->run(this, true);
}

void Renderer::removeTile(int column, int row)
{
    QMutexLocker lock(waitList()->lock());
    AssetPtr<StackTile> tile;
    {
        QMutexLocker queue(&m_queueLock);
        tile = m_queued.take(Cell(column, row));
    }
    if (!tile.isNull())
        removeDependent(tile.get());
}

void Renderer::abortTile(int column, int row)
{
    QMutexLocker queue(&m_queueLock);
    AssetPtr<StackTile> tile = m_queued.take(Cell(column, row));
    if (tile.isNull())
        return;
    removeDependent(tile.get());
    m_aborted.insert(Cell(column, row), tile);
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
