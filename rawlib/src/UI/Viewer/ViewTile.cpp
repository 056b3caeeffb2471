// View tiles: the task that renders one square of a tile list, and the scaler.
#include "UI/Viewer/ViewTile.h"

#include "Utilities/Image/BImage.h"
#include "Pipe/MonitorConversion.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileAskAgain.h"
#include "Pipe/TileStack.h"
#include "UI/Viewer/ViewFrameKey.h"
#include "UI/Viewer/ViewTileList.h"

#include <QDebug>
#include <QMutexLocker>

#include <functional>

namespace {
const int kFloor = -268435456;
// Size of the per-sample tables that runsOverScanline keeps on the stack; a longer run is cut to
// this many samples. View tiles ask for 256.
const int kMaxSamples = 520;
const char* const kApronKey = "viewTileApron";
// A stack tile's address picks one of these mutexes. Two tiles may share one, which costs only
// waiting, because fillApron takes a single lock and never a second while holding it.
const int kApronLocks = 64;
QMutex s_apronLocks[kApronLocks];
}

ViewTile::ViewTile() : m_waitList(this) { m_waitList.setPriorityFloor(kFloor); }

ViewTile::~ViewTile() = default;

// Called by grabTile when the use count leaves 0, so a pooled tile starts afresh for its new list
// and index. The source lists are not touched here; dequeued() empties them.
void ViewTile::initialize(const ViewTileList& list, int index)
{
    m_list = const_cast<ViewTileList*>(&list);
    m_index = index;
    m_sourcesCollected = false;
    m_deadWalking = false;
    m_state = Idle;
    // A reused tile keeps its buffer when the size fits, and with it the former pixels until
    // toImage writes over them.
    if (m_image.width() != list.tileSize)
        m_image = QImage(list.tileSize, list.tileSize, QImage::Format_RGB32);
    // pixmap() compares sizes only, so without this reset a reused tile would go on returning the
    // pixmap of its former square.
    m_pixmap = QPixmap();
}

// Call with the wait list's lock held, as tryStopTiles does: run() reads the flag under that lock.
// Only initialize() clears it.
void ViewTile::setDeadWalking() { m_deadWalking = true; }

QPoint ViewTile::position() const
{
    if (!m_list || m_list->columns <= 0)
        return QPoint(0, 0);
    // Squares are numbered row by row. With 5 columns, index 7 is column 2 of row 1, so its corner
    // is at (512, 256).
    return QPoint((m_index % m_list->columns) * m_list->tileSize, (m_index / m_list->columns) * m_list->tileSize);
}

const QPixmap& ViewTile::pixmap()
{
    // Converted at the first request and then kept. Ask only once the tile is Done: a pixmap made
    // earlier would hold unfinished pixels until the next initialize().
    if (m_pixmap.size() != m_image.size())
        m_pixmap = QPixmap::fromImage(m_image);
    return m_pixmap;
}

TMResource* ViewTile::resource() const { return ResourceManager::cpu(); }

int ViewTile::waitListPriority() { return m_waitList.priority(); }

QList<TMWaitList*> ViewTile::waitLists() { return {&m_waitList}; }

// Takes the only permit of the queue gate, which dequeued() gives back. returnTile acquires the
// same gate to be sure that the scheduler has let go of the tile.
void ViewTile::queued()
{
    // The caller holds the wait list's lock.
    m_queueGate.acquire();
    m_waitList.setComplete(false);
    m_waitList.setError(0);
    m_state = Queued;
}

void ViewTile::dequeued()
{
    for (const BaseAssetPtr& s : qAsConst(m_sourceDependencies))
        s->removeDependent(this);
    m_sourceDependencies.clear();
    m_sourceTiles.clear();
    // Must stay last: once the permit is back, returnTile may put the tile in the pool for another
    // list, so the dependencies and sources have to be gone by then.
    m_queueGate.release();
}

// Returns with the wait list still locked and passes that list on in the status, as finish() does.
// The caller must not hold the lock itself.
TMReturnStatus ViewTile::fail(int error)
{
    m_waitList.lock()->lock();
    m_state = Failed;
    m_waitList.setError(error);
    return TMReturnStatus(TMReturnStatus::Done, &m_waitList);
}

TMReturnStatus ViewTile::finish()
{
    m_waitList.lock()->lock();
    m_state = Done;
    m_waitList.setError(0);
    return TMReturnStatus(TMReturnStatus::Done, &m_waitList);
}

TMReturnStatus ViewTile::run()
{
    // An error brought by the wake-up ends the tile, with two exceptions: NoPixels goes on, and so
    // does a code that isAskAgainCode accepts while the priority is above 0. Going on means
    // testing the sources again below.
    const int woken = wakeError();
    if (woken != 0 && woken != ViewError::NoPixels &&
        !(priority() > 0 && isAskAgainCode(woken)))
        return fail(woken);
    {
        QMutexLocker l(m_waitList.lock());
        // Each pass through run() comes by here, so a stop request that arrives while the tile is
        // blocked on a source takes effect when it is woken. One that arrives during scaling does
        // not interrupt it.
        if (m_deadWalking || priority() < 0) {
            m_state = Failed;
            m_waitList.setError(ViewError::Stopped);
            // fail() takes this same lock, so it has to be released first.
            l.unlock();
            return fail(ViewError::Stopped);
        }
        m_state = Running;
    }
    AssetPtr<TileStack> stack = m_list->source;
    if (stack.isNull())
        return fail(ViewError::NoSource);
    {
        AutoUser user;
        if (stack->waitBlock(user) != 0)
            return fail(ViewError::NoSource);
    }
    const int size = m_list->tileSize;
    const QPoint pos = position();

    // Without scaling, the one stack tile at this position supplies the pixels directly; neither
    // the transform nor the apron is used.
    if (m_list->unity) {
        // run() starts from the top again after a block. The flag keeps a later pass from
        // appending the same source twice.
        if (!m_sourcesCollected) {
            m_sourcesCollected = true;
            AssetPtr<StackTile> t = stack->tileAtXY(pos.x(), pos.y());
            if (!t.isNull())
                m_sourceTiles.append(t);
        }
        if (m_sourceTiles.isEmpty())
            return fail(ViewError::NoSource);
        AssetPtr<StackTile> t = m_sourceTiles.first();
        AutoUser user;
        user.record(t.get());
        // The wait list comes back locked, and valid() is tested under that lock, so the source
        // cannot complete unnoticed between the test and the block. The blocked return leaves it
        // locked; the other path unlocks it.
        TMWaitList* l = t->waitRedispatch();
        if (!t->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, l);
        l->lock()->unlock();
        BImage* img = t->image();
        if (!img)
            return fail(ViewError::NoPixels);
        toImage(*img, m_image, MonitorConversion::stackProfile(*stack));
        return finish();
    }

    if (!m_sourcesCollected) {
        m_sourcesCollected = true;
        // Two more pixels on each side bring in stack tiles just past the square's edge, whose
        // samples the interpolation may read. A square at (256, 0) gives the area (254, -2) of 260
        // x 260, which is then mapped and clipped to the source.
        const QRect area = QRect(pos, QSize(size, size)).adjusted(-2, -2, 2, 2);
        const QSize srcSize = stack->size();
        const QRect mapped = m_list->transform.mapRect(QRectF(area)).toAlignedRect() & QRect(QPoint(0, 0), srcSize);
        const QList<AssetPtr<StackTile>> found = mapped.isEmpty() ? QList<AssetPtr<StackTile>>() : stack->tilesIn(mapped);
        for (int i = found.size() - 1; i >= 0; --i)
            m_sourceTiles.append(found.at(i));
    }
    if (m_sourceTiles.isEmpty())
        return fail(ViewError::NoSource);
    // The task becomes a dependent of all its sources before the loop below blocks on the first
    // one that is not valid. The filled list keeps later passes from registering again, and
    // dequeued() undoes the registration.
    if (m_sourceDependencies.isEmpty()) {
        for (const AssetPtr<StackTile>& t : qAsConst(m_sourceTiles)) {
            m_sourceDependencies.append(t);
            t->addDependent(this, -1);
            t->waitRedispatch()->lock()->unlock();
        }
    }
    AutoUser user;
    // Scaling starts only after one pass finds every source valid. fillApron relies on this: a
    // neighbour that is read with a weight must already have been waited for.
    for (const AssetPtr<StackTile>& t : qAsConst(m_sourceTiles)) {
        user.record(t.get());
        TMWaitList* l = t->waitRedispatch();
        if (!t->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, l);
        l->lock()->unlock();
    }
    std::unique_ptr<BImage> destination(new BImage(1, size, size, 3, 2, true, 0));
    if (!scale(stack, m_list->transform, pos, size, destination)) {
        qDebug() << "Cancelled";
        return fail(ViewError::NoPixels);
    }
    toImage(*destination, m_image, MonitorConversion::stackProfile(*stack));
    return finish();
}

bool ViewTile::scale(const AssetPtr<TileStack>& stack, const QTransform& transform, QPoint position, int size,
                     std::unique_ptr<BImage>& destination)
{
    const QPointF src = transform.map(QPointF(position));
    const QPointF o = transform.map(QPointF(0, 0));
    // The source steps for one list pixel to the right (a) and one down (b). Subtracting the
    // mapped origin removes the translation.
    const QPointF a = transform.map(QPointF(1, 0)) - o;
    const QPointF b = transform.map(QPointF(0, 1)) - o;
    const QSize srcSize = stack->size();
    const int M = stack->tileSize().width();
    Scaler scaler(destination->planeWords(), destination, srcSize.width(), srcSize.height(), size, size,
                  float(src.x()), float(src.y()), nullptr, stack, M, 2);
    // The list's transform holds only scales and quarter turns, so a runs along one source axis.
    // If that is x, a list row follows a source row. Otherwise samples go down a destination
    // column (a step of one row) and lines advance by column, so that the source is still read
    // along its rows.
    if (a.x() != 0)
        return scaler.runsOverScanline(size, size, float(a.x()), float(b.y()), 1, 1, 0);
    return scaler.runsOverScanline(size, size, float(b.x()), float(a.y()), destination->rowWords(), 0, 1);
}

void ViewTile::toImage(const BImage& source, QImage& image, const BString& profile)
{
    const int plane = source.planeWords();
    // Only the area that both images share is written; pixels beyond it keep their former
    // contents.
    const int h = qMin(source.height, image.height());
    const int w = qMin(source.width, image.width());
    MonitorConversion::Converter screen(profile);
    std::vector<uint16_t> line(size_t(qMax(w, 0)) * 3);
    for (int r = 0; r < h; ++r) {
        // Gathers the three planes into interleaved triples for the converter. With a plane of
        // 70000 words, pixel 2 takes words 2, 70002 and 140002 into line[6] to line[8].
        const uint16_t* s = source.row16(r);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                line[size_t(x) * 3 + size_t(c)] = s[x + c * plane];
        screen.convert(line.data(), w, reinterpret_cast<QRgb*>(image.scanLine(r)));
    }
}

// ------------------------------------------------------------------ scaler

ViewTile::Scaler::Scaler(int destinationPlaneStride, std::unique_ptr<BImage>& destination, int sourceWidth,
                         int sourceHeight, int width, int height, float x, float y, const ViewTileList* list,
                         const AssetPtr<TileStack>& stack, int stackTileSize, int apron)
    : m_destinationPlaneStride(destinationPlaneStride), m_destination(destination), m_sourceWidth(sourceWidth),
      m_sourceHeight(sourceHeight), m_width(width), m_height(height), m_x(x), m_y(y), m_list(list), m_stack(stack),
      m_tileSize(stackTileSize), m_apron(apron)
{
}

// Writes one pixel in three planes. Each pair of weights must add up to 128, so the products add
// up to 128 * 128 = 2^14, which the shift removes; even 65535 * 2^14 fits in 32 bits. With weights
// 128/0 and 96/32, samples 1000 and 2000 give 160000 * 128 >> 14 = 1250.
void ViewTile::Scaler::writeScanlineToDestination(unsigned short* destination, const unsigned short* source,
                                                  int weightTop, int weightBottom, int weightLeft, int weightRight,
                                                  int sourcePlaneStride, int sourceRowStride,
                                                  int destinationPlaneStride)
{
    // A neighbour with no weight is not read: it may lie in an apron not yet filled.
    for (int p = 0; p < 3; ++p) {
        const unsigned short* s = source + p * sourcePlaneStride;
        unsigned top = unsigned(weightLeft) * s[0];
        if (weightRight)
            top += unsigned(weightRight) * s[1];
        unsigned bottom = 0;
        if (weightBottom) {
            bottom = unsigned(weightLeft) * s[sourceRowStride];
            if (weightRight)
                bottom += unsigned(weightRight) * s[sourceRowStride + 1];
        }
        destination[p * destinationPlaneStride] =
            (unsigned short)((unsigned(weightTop) * top + unsigned(weightBottom) * bottom) >> 14);
    }
}

// A true result means that the tile has pixels, not that all parts are filled: a part whose
// neighbour is not yet valid is left for a later call. The tile's buffer must have room for the
// apron beyond its active size.
bool ViewTile::Scaler::fillApron(TileStack& stack, StackTile& tile, int M, int apron)
{
    // The stack tile's own mutex is taken by each of its accessors and is not recursive, so the
    // fill is serialised by a lock of the viewer's chosen by the tile's address.
    QMutexLocker l(&s_apronLocks[(reinterpret_cast<quintptr>(&tile) >> 4) % kApronLocks]);
    BImage* img = tile.image();
    if (!img)
        return false;
    const int plane = img->planeWords();
    const int row = img->rowWords();
    uint16_t* base = img->row16(0);
    const QSize active = tile.activeSize();
    const int w = active.width(), h = active.height();
    const QSize whole = stack.size();
    // With M = 256 and a stack 600 wide, the tile at x = 256 has a right neighbour (512 < 600) and
    // the one at 512 has none. The latter's apron starts right after its active width, not at M.
    const bool hasRight = tile.x() + M < whole.width();
    const bool hasBelow = tile.y() + M < whole.height();

    // A neighbour's pixels; null while it is not valid (its part of the apron waits).
    auto pixelsOf = [&](int dx, int dy) -> BImage* {
        AssetPtr<StackTile> n = stack.tileAtXY(tile.x() + dx, tile.y() + dy, tile.step());
        return !n.isNull() && n->valid() ? n->image() : nullptr;
    };
    // Copies columns x0.. and rows y0.. of a neighbour into this tile at (x, y).
    auto copy = [&](const BImage* n, int x0, int y0, int x, int y, int columns, int rows) {
        for (int p = 0; p < 3; ++p)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    base[p * plane + (y + r) * row + x + c] =
                        n->row16(0)[p * n->planeWords() + (y0 + r) * n->rowWords() + x0 + c];
    };
    // Each of the three parts (right, below, corner) is written once per render of the tile, and
    // only from pixels that are there: a part is read with a weight only by a view tile that
    // has waited for the neighbour it comes from, and a part once written never changes, so
    // readers need no lock. At the image's right and bottom edges the last column and row are
    // repeated.
    auto part = [&](const char* key, const std::function<bool()>& fill) {
        const QString k = QLatin1String(kApronKey) + QLatin1String(key);
        // The mark is set after the copy and only if it succeeded, so a part that had to wait is
        // tried again at the next call.
        if (!tile.value(k).toBool() && fill())
            tile.setValue(k, true);
    };
    part("Right", [&] {
        if (!hasRight) {
            // One copy for each of the two apron columns. The edge branches here and below are
            // fixed at two, matching the apron that scale() passes; another width would need them
            // changed.
            copy(img, w - 1, 0, w, 0, 1, h);
            copy(img, w - 1, 0, w + 1, 0, 1, h);
            return true;
        }
        const BImage* n = pixelsOf(M, 0);
        if (n)
            copy(n, 0, 0, M, 0, apron, h);
        return n != nullptr;
    });
    part("Below", [&] {
        if (!hasBelow) {
            copy(img, 0, h - 1, 0, h, w, 1);
            copy(img, 0, h - 1, 0, h + 1, w, 1);
            return true;
        }
        const BImage* n = pixelsOf(0, M);
        if (n)
            copy(n, 0, 0, 0, M, w, apron);
        return n != nullptr;
    });
    part("Corner", [&] {
        const BImage* n = nullptr;
        int x0 = 0, y0 = 0, columns = apron, rows = apron;
        if (hasRight && hasBelow) {
            n = pixelsOf(M, M);
        } else if (hasRight) {
            n = pixelsOf(M, 0); // its last row, repeated
            y0 = h - 1;
            rows = 1;
        } else if (hasBelow) {
            n = pixelsOf(0, M); // its last column, repeated
            x0 = w - 1;
            columns = 1;
        } else {
            n = img;
            x0 = w - 1;
            y0 = h - 1;
            columns = rows = 1;
        }
        if (!n)
            return false;
        // A dimension of 1 pins the source coordinate, so that row or column is repeated. With
        // only a right neighbour, both corner rows come from its row h - 1 while the columns still
        // advance.
        for (int r = 0; r < apron; ++r)
            for (int c = 0; c < apron; ++c)
                copy(n, x0 + (columns > 1 ? c : 0), y0 + (rows > 1 ? r : 0), w + c, h + r, 1, 1);
        return true;
    });
    return true;
}

// The n-th position of a run, computed afresh rather than summed: a sum drifts, and on a
// reflected axis the last position, exactly 0, would fall just below it and come out black.
// What is left of the rounding at 0 is taken as 0.
static float runPosition(float start, float step, int n)
{
    const double p = double(start) + double(step) * n;
    return float(p < 0 && p > -1e-3 ? 0.0 : p);
}

bool ViewTile::Scaler::runsOverScanline(int lines, int samples, float stepAlong, float stepAcross,
                                        int destinationStep, unsigned lineRowFactor, unsigned lineColumnFactor)
{
    // With neither step above 1, the fractions are 0 and a sample takes the single pixel its
    // position truncates to: steps of 0.5 from 0 read pixels 0, 0, 1, 1. Otherwise up to four
    // pixels are blended.
    const bool forced = !(stepAlong > 1.0f || stepAcross > 1.0f);
    BImage& dst = *m_destination;
    uint16_t* dbase = dst.row16(0);
    const int drow = dst.rowWords();
    const int M = m_tileSize;

    // For each sample: its column in row 0 of the covering stack tile, its right-hand weight and
    // that tile's strides. The tables serve all lines that fall in the same row of stack tiles.
    const uint16_t* ptr[kMaxSamples];
    int wl[kMaxSamples];
    int plane[kMaxSamples];
    int rowStride[kMaxSamples];
    samples = qMin(samples, kMaxSamples);
    bool haveTable = false;
    int tableTop = 0;

    for (int i = 0; i < lines; ++i) {
        const float y = runPosition(m_y, stepAcross, i);
        // One of the two factors is 1 and the other 0, so line i starts either i rows down or i
        // columns to the right.
        uint16_t* d0 = dbase + int(lineRowFactor * unsigned(i)) * drow + int(lineColumnFactor * unsigned(i));
        if (y < 0 || y >= m_sourceHeight) {
            for (int s = 0; s < samples; ++s)
                for (int p = 0; p < 3; ++p)
                    d0[s * destinationStep + p * m_destinationPlaneStride] = 0;
            continue;
        }
        const int yi = int(y);
        // The fraction in 128ths, from 0 to 127. A position of 10.75 gives 96, so row 10 weighs 32
        // and row 11 weighs 96.
        const int f = forced ? 0 : int((y - float(yi)) * 128);
        // The tables hold for source rows tableTop to tableTop + M - 1. Reflected axes walk
        // upwards, hence the test below 0: with M = 256 and tableTop 256, row 255 gives -1 and a
        // rebuild.
        if (!haveTable || yi - tableTop < 0 || yi - tableTop >= M) {
            haveTable = true;
            tableTop = (yi / M) * M;
            AssetPtr<StackTile> current;
            int left = 0, right = -1;
            for (int s = 0; s < samples; ++s) {
                const float x = runPosition(m_x, stepAlong, s);
                if (x < 0 || x >= m_sourceWidth) {
                    // Null marks a sample outside the source. The loop below writes it black and
                    // must not read its other table entries, which are not set.
                    ptr[s] = nullptr;
                    continue;
                }
                const int xi = int(x);
                if (current.isNull() || xi < left || xi > right) {
                    current = m_stack->tileAtXY(xi, yi);
                    // The apron has to be filled before the first read, because in a tile's last
                    // column or row the right or lower neighbour lies in it.
                    if (current.isNull() || !fillApron(*m_stack, *current, M, m_apron))
                        return false;
                    left = current->x();
                    right = left + M - 1;
                }
                BImage* img = current->image();
                ptr[s] = img->row16(0) + (xi - left);
                plane[s] = img->planeWords();
                rowStride[s] = img->rowWords();
                wl[s] = forced ? 0 : int((x - float(xi)) * 128);
            }
        }
        const int j = yi - tableTop;
        for (int s = 0; s < samples; ++s) {
            uint16_t* d = d0 + s * destinationStep;
            if (!ptr[s]) {
                for (int p = 0; p < 3; ++p)
                    d[p * m_destinationPlaneStride] = 0;
                continue;
            }
            writeScanlineToDestination(d, ptr[s] + j * rowStride[s], 128 - f, f, 128 - wl[s], wl[s], plane[s],
                                       rowStride[s], m_destinationPlaneStride);
        }
    }
    (void)m_width;
    (void)m_height;
    (void)m_list;
    return true;
}
