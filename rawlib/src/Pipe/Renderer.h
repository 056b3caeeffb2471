#pragma once
// Base of the assets that render one step's cached tiles of a tile stack out of the pipe (the
// source renderers, the healing renderer): tiles are queued with the renderer, which runs them
// at a raised priority and fills them.

#include "Asset/Asset.h"

#include <QMap>
#include <QMutex>
#include <QPair>

class BImage;
class StackTile;
class TileStack;

class Renderer : public Asset
{
public:
    Renderer(const AssetPtr<TileStack>& stack, int step, Allocator* allocator = nullptr);
    ~Renderer() override;

    // Nothing queued.
    bool valid() override;

    // Queues the step's cached tile at a grid position and starts the renderer when it is idle.
    virtual void queueTile(int column, int row);
    virtual void removeTile(int column, int row);
    // Moves a queued tile to the aborted ones; the caller holds the renderer's wait-list lock.
    void abortTile(int column, int row);

    AssetPtr<TileStack> stack() const;
    int step() const { return m_step; }
    bool isQueued(int column, int row);
    int queuedCount();
    // The first grid row at or after `from` with a queued tile; -1 when there is none.
    int firstQueuedRow(int from);

protected:
    using Cell = QPair<int, int>;
    // Takes the next queued tile (lowest row, then column); false when none is left.
    bool takeTile(Cell& cell, AssetPtr<StackTile>& tile);
    // Gives a tile its image (copied) and wakes the filters waiting on it.
    void completeTile(StackTile* tile, BImage* image, int error);
    // Ends a run: done when nothing was queued meanwhile, else runs again.
    TMReturnStatus finishOrContinue();
    // Whether a tile is still the stack's buffer at its cell. A stack that lost its last outside
    // holder lets its buffers go and makes new ones on demand: a tile queued before is then
    // filled by nobody.
    bool isCurrent(StackTile* tile, int column, int row);
    // Wakes the waiters of such a tile with `error`.
    void releaseReplaced(StackTile* tile, int error);

    QMutex m_queueLock; // the two maps
    QMap<Cell, AssetPtr<StackTile>> m_queued;
    QMap<Cell, AssetPtr<StackTile>> m_aborted;
    const int m_step;
};
