// Tile lists: their geometry, and the hand-out and return of tiles through the pool.
#include "UI/Viewer/ViewTileList.h"

#include "Pipe/TileStack.h"
#include "UI/Viewer/ViewTile.h"

#include <QMutexLocker>

#include <atomic>

namespace {
std::atomic<int> s_made{0};

// Deletes the idle tiles at process exit.
struct PoolKeeper
{
    QStack<ViewTile*> pool;
    ~PoolKeeper()
    {
        qDeleteAll(pool);
        pool.clear();
    }
};
PoolKeeper s_keeper;
}

QStack<ViewTile*>* ViewTileList::s_pool = &s_keeper.pool;
QMutex ViewTileList::s_poolLock;

ViewTileList::ViewTileList(TMRequestor& parent) : parentRequestor(&parent) { ownRequestor.setBasePriority(999999); }

ViewTileList::~ViewTileList() { source.reset(); }

void ViewTileList::setSpec(const ViewFrameSpec& s)
{
    mip = s.mip;
    orientation = s.orientation;
    zoom = s.zoom;
    rev = s.rev;
    quality = s.quality;
    unity = s.unity;
}

ViewFrameSpec ViewTileList::spec() const
{
    ViewFrameSpec s;
    s.mip = mip;
    s.orientation = orientation;
    s.zoom = zoom;
    s.rev = rev;
    s.quality = quality;
    s.unity = unity;
    return s;
}

void ViewTileList::setSrcImage(const AssetPtr<TileStack>& s)
{
    source = s;
    updateAssociationTransform();
}

void ViewTileList::setOutputSize(QSize size, double newScale, int orient)
{
    scale = newScale;
    outputSize = (orient & 1) ? QSize(size.height(), size.width()) : size;
    rotation = ((orient % 4) + 4) % 4;
    tileSize = 256;
    columns = (outputSize.width() + 255) / 256;
    rows = (outputSize.height() + 255) / 256;
    updateAssociationTransform();
}

void ViewTileList::updateQualityAndScale(int q, double s)
{
    quality = q;
    scale = s;
}

// List pixels to source pixels: a quarter-turn rotation about the output, then the scale to the
// source. Reflected axes count from the last pixel, so that every list pixel inside the output
// lands inside the source (counting from the far edge would put the first column or row one
// pixel past the source and leave it black).
void ViewTileList::updateAssociationTransform()
{
    if (source.isNull() || (outputSize.width() <= 0 && outputSize.height() <= 0))
        return;
    const bool odd = rotation & 1;
    const double a = odd ? outputSize.height() : outputSize.width();
    const double b = odd ? outputSize.width() : outputSize.height();
    const QSize src = source->size();
    QTransform t;
    t.scale(src.width() / a, src.height() / b);
    switch (rotation) {
    case 1:
        t.translate(a - 1, 0);
        t.rotate(90);
        break;
    case 2:
        t.translate(a - 1, b - 1);
        t.rotate(180);
        break;
    case 3:
        t.translate(0, b - 1);
        t.rotate(270);
        break;
    default:
        break;
    }
    transform = t;
}

ViewTile* ViewTileList::grabTile(int index)
{
    QMutexLocker l(&lock);
    ViewTile* tile = tileMap.value(index, nullptr);
    if (!tile) {
        {
            QMutexLocker pl(&s_poolLock);
            if (!s_pool->isEmpty())
                tile = s_pool->pop();
        }
        if (!tile) {
            tile = new ViewTile;
            ++s_made;
        }
        parentRequestor->addTask(tile, -1000);
        tileMap.insert(index, tile);
    }
    if (tile->useCount++ == 0)
        tile->initialize(*this, index);
    return tile;
}

void ViewTileList::returnTile(int index)
{
    QMutexLocker l(&lock);
    ViewTile* tile = tileMap.value(index, nullptr);
    if (!tile || --tile->useCount > 0)
        return;
    tile->m_waitList.lock()->lock();
    while (tile->isActive() && (tile->m_state == ViewTile::Queued || tile->m_state == ViewTile::Running)) {
        bool went = false;
        TMMangler::instance()->block(&tile->m_waitList, &went);
        // The list goes only with its tile: nothing of it is left to unlock or give back.
        if (went)
            return;
    }
    tile->m_waitList.lock()->unlock();
    // The scheduler clears the active flag after waking the waiters: wait for its dequeue too.
    tile->m_queueGate.acquire();
    tile->m_queueGate.release();
    tileMap.remove(index);
    parentRequestor->removeTask(tile, true);
    ownRequestor.removeTask(tile, true);
    tile->m_list = nullptr;
    QMutexLocker pl(&s_poolLock);
    s_pool->push(tile);
}

void ViewTileList::tryStopTiles(QList<ViewTile*>& tiles)
{
    QMutexLocker l(&lock);
    for (ViewTile* tile : qAsConst(tiles)) {
        if (tile->useCount != 1)
            continue;
        QMutexLocker wl(tile->m_waitList.lock());
        if (tile->m_state == ViewTile::Queued || tile->m_state == ViewTile::Running) {
            tile->setDeadWalking();
            wl.unlock();
            ownRequestor.addTask(tile, 0);
        }
    }
}

bool ViewTileList::inUse() const
{
    QMutexLocker l(&lock);
    return !tileMap.isEmpty();
}

int ViewTileList::poolSize()
{
    QMutexLocker pl(&s_poolLock);
    return s_pool->size();
}

int ViewTileList::tilesMade() { return s_made.load(); }
