// View frames: grabbing, starting, awaiting and releasing the tiles of a region.
#include "UI/Viewer/ViewFrame.h"

#include "Tasks/ResourceManager.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "UI/Viewer/ViewFrameKey.h"
#include "UI/Viewer/ViewImage.h"
#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"

#include <QMutexLocker>

namespace {
const int kFloor = -268435456;
}

// A new frame counts as valid, since m_valid starts true; it becomes runnable only once
// setTileList or setRoi clears that flag.
ViewFrame::ViewFrame(ViewImage* o) : Asset(BaseAssetPtr(), Asset::s_allocator), owner(o)
{
    waitList()->setPriorityFloor(kFloor);
}

// Can block: release waits for a frame that is still queued or running to be dequeued.
ViewFrame::~ViewFrame() { release(); }

TMResource* ViewFrame::resource() const { return ResourceManager::cpu(); }

// Call release first if the frame holds tiles, because release returns them to whatever list is
// set at that moment. The list is not owned here.
void ViewFrame::setTileList(ViewTileList* list)
{
    tileList = list;
    m_valid = false;
    blocking = false;
}

void ViewFrame::setRoi(QRect r)
{
    roi = r;
    m_valid = false;
    blocking = false;
}

// With scale 0.5, a region spanning x 100 to 299 becomes 200 to 598, both ends inclusive. Lists
// that are not unity already work in output pixels, and a zero scale is passed through to avoid
// dividing by it.
static QRect toListPixels(const QRect& r, const ViewTileList* list)
{
    if (!list->unity || list->scale == 0)
        return r;
    return QRect(QPoint(int(r.left() / list->scale), int(r.top() / list->scale)),
                 QPoint(int(r.right() / list->scale), int(r.bottom() / list->scale)));
}

// True when both regions touch the same tile columns and rows, so the tiles already grabbed serve
// the new region too. With a tileSize of 256, x 0 to 511 and x 10 to 300 both span columns 0 and 1
// and match.
bool ViewFrame::isCompatibleWith(QRect rect) const
{
    if (!tileList || tileList->tileSize <= 0)
        return false;
    const QRect a = toListPixels(roi, tileList), b = toListPixels(rect, tileList);
    const int t = tileList->tileSize;
    return a.left() / t == b.left() / t && a.right() / t == b.right() / t && a.top() / t == b.top() / t &&
           a.bottom() / t == b.bottom() / t;
}

// Counts the source tiles under the region that still have to be produced. Six missing tiles cost
// 9 at level 0 and 6 at level 1; level 4 and a list without a source cost nothing.
double ViewFrame::cost(QRect rect, ViewTileList* list)
{
    if (!list || list->source.isNull())
        return 0;
    const QRect mapped = list->transform.mapRect(QRectF(toListPixels(rect, list))).toAlignedRect();
    int count = 0;
    for (const AssetPtr<StackTile>& t : list->source->tilesIn(mapped))
        if (!t->valid())
            ++count;
    if (list->mip == 0)
        return 1.5 * count;
    if (list->mip == 4)
        return 0;
    return count;
}

QRect ViewFrame::listRect(QRect rect) const
{
    return toListPixels(rect, tileList) &
           QRect(0, 0, tileList->outputSize.width(), tileList->outputSize.height());
}

// Grabs and starts the tiles as the frame enters the queue, before run checks them. m_tilesPending
// stays set until dequeued, which is what release waits for.
void ViewFrame::queued()
{
    Asset::queued();
    {
        QMutexLocker l(&m_lock);
        m_tilesPending = 1;
    }
    if (!tileList || tileList->source.isNull()) {
        failed = false;
        QMutexLocker l(&m_lock);
        // Set even though nothing was grabbed, or waitTilesStarted would wait forever.
        m_tilesStarted = 1;
        m_wake.wakeAll();
        return;
    }
    const QRect r = listRect(roi);
    const QRect border = listRect(toListPixels(roi, tileList).adjusted(-256, -256, 256, 256));
    m_start.restart();
    const int t = tileList->tileSize;
    QList<int> taken;
    if (!r.isEmpty())
        for (int c = r.left() / t; c <= r.right() / t; ++c)
            for (int row = r.top() / t; row <= r.bottom() / t; ++row) {
                // Tiles are numbered row by row: with 5 columns, column 2 of row 3 is tile 17.
                const int index = c + row * tileList->columns;
                tiles.append(tileList->grabTile(index));
                taken.append(index);
            }
    failed = false;
    {
        QMutexLocker l(&m_lock);
        m_tilesStarted = 0;
    }
    // The region's own tiles are started before the margin is grabbed; margin tiles are only held,
    // not run here.
    startTiles();
    if (!border.isEmpty())
        for (int c = border.left() / t; c <= border.right() / t; ++c)
            for (int row = border.top() / t; row <= border.bottom() / t; ++row) {
                const int index = c + row * tileList->columns;
                // A tile grabbed for the region is left out, so release returns each index once.
                if (!taken.contains(index))
                    borderTiles.append(tileList->grabTile(index));
            }
    QMutexLocker l(&m_lock);
    m_tilesStarted = 1;
    m_wake.wakeAll();
}

void ViewFrame::startTiles()
{
    int k = 0;
    for (ViewTile* tile : qAsConst(tiles)) {
        // The lock keeps the tile's state from changing between the check and the registration as
        // its dependent. A tile that is already active is not registered; run blocks on it
        // instead.
        QMutexLocker l(tile->waitList()->lock());
        if (!tile->isActive() && tile->state() != ViewTile::Done) {
            m_dependencies.append(tile);
            tile->addDependent(this, ++k);
            TMMangler::instance()->run(tile, true);
        }
    }
}

// Passes over the tiles until one is unfinished, then returns Blocked with that tile's wait list
// still locked; the other paths unlock it. After a failure, unfinished tiles no longer hold the
// frame up.
TMReturnStatus ViewFrame::run()
{
    int error = (!tileList || tileList->source.isNull()) ? ViewError::ListWithoutSource : 0;
    for (ViewTile* tile : qAsConst(tiles)) {
        TMWaitList* l = tile->waitList();
        l->lock()->lock();
        if (tile->state() == ViewTile::Failed) {
            failed = true;
            error = l->error();
        } else if (!failed && tile->state() != ViewTile::Done) {
            return TMReturnStatus(TMReturnStatus::Blocked, l);
        }
        l->lock()->unlock();
    }
    // Valid means finished, not successful, so users of the frame must test failed as well.
    m_valid = true;
    if (!failed && owner && owner->ownsFrame(this))
        ResourceManager::snatch();
    if (error == 0)
        touch();
    return finishRun(error);
}

// The tiles must drop this frame as a dependent before the wake-up, since release may then return
// them and the frame may be destroyed.
void ViewFrame::dequeued()
{
    for (TmTask* t : qAsConst(m_dependencies))
        t->removeDependent(this);
    m_dependencies.clear();
    {
        QMutexLocker l(&m_lock);
        m_tilesPending = 0;
        m_wake.wakeAll();
    }
    Asset::dequeued();
}

void ViewFrame::waitTilesStarted()
{
    QMutexLocker l(&m_lock);
    // m_wake also signals the end of m_tilesPending, so the condition is tested again after each
    // wake-up.
    while (!m_tilesStarted)
        m_wake.wait(&m_lock);
}

// Asks the tiles to stop first, to shorten the wait, and hands them back only after the frame has
// left the queue, as run walks the same lists.
void ViewFrame::release()
{
    if (tileList) {
        tileList->tryStopTiles(borderTiles);
        tileList->tryStopTiles(tiles);
    }
    {
        QMutexLocker l(&m_lock);
        while (m_tilesPending)
            m_wake.wait(&m_lock);
    }
    if (tileList) {
        for (ViewTile* t : qAsConst(tiles))
            tileList->returnTile(t->index());
        for (ViewTile* t : qAsConst(borderTiles))
            tileList->returnTile(t->index());
    }
    tiles.clear();
    borderTiles.clear();
    roi = QRect();
    m_valid = true;
}

// Works on the source's tiles rather than the view tiles: the margin is mapped through the list's
// transform, clipped to the source, and tiles neither valid nor active are dispatched. The frame
// does not wait for them.
void ViewFrame::startBorderTiles()
{
    if (!tileList || tileList->source.isNull())
        return;
    const QRect border = toListPixels(roi, tileList).adjusted(-256, -256, 256, 256);
    const QSize src = tileList->source->size();
    const QRect mapped = tileList->transform.mapRect(QRectF(border)).toAlignedRect() & QRect(QPoint(0, 0), src);
    if (mapped.isEmpty())
        return;
    for (const AssetPtr<StackTile>& t : tileList->source->tilesIn(mapped))
        if (!t->valid() && !t->isActive())
            t->waitRedispatch()->lock()->unlock();
}

void ViewFrame::startBorder()
{
    waitTilesStarted();
    startBorderTiles();
}
