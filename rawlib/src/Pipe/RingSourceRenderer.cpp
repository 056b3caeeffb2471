/*
 * Decodes a source image from top to bottom and cuts it into tiles, one tile row at a time, as a
 * state machine that can give up its thread between bands. State 0 takes hold of the stack, 1
 * opens the source, 2 renders a band, 3 settles tiles that got no pixels, 4 closes the source and
 * 5 handles a failure before going on to 3. The state and tile row are members, so a later call of
 * run resumes where the last one yielded. Scanlines come through the ring, which lets neighbouring
 * bands share their border rows without a second read.
 */
#include "Pipe/RingSourceRenderer.h"

#include "Utilities/Image/BImage.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QVector>

#include <cstring>

int reflectIndex(int i, int n)
{
    // Also keeps the loop finite: for n = 0 it would swing between 0 and -1 without end.
    if (n <= 1)
        return 0;
    // With n = 3, index -5 becomes 4 and then 6 - 1 - 4 = 1, so a short image may need several
    // mirrorings.
    while (i < 0 || i >= n)
        i = i < 0 ? -1 - i : 2 * n - 1 - i;
    return i;
}

void SourceRowRing::reset(int rowBytes, int height)
{
    m_rowBytes = rowBytes;
    m_height = height;
    // No row has been read yet, so the next read fills row 0; the source must stand at its first
    // scanline.
    m_cursor = -1;
    // At least one byte per slot keeps data() from being null, which row() uses to report a failed
    // read.
    m_slots.assign(kSlots, std::vector<uint8_t>(size_t(rowBytes > 0 ? rowBytes : 1)));
}

void SourceRowRing::clear()
{
    m_slots.clear();
    m_cursor = -1;
}

RingSourceRenderer::RingSourceRenderer(const AssetPtr<TileStack>& stack, int step, Allocator* allocator,
                                       int abortCode)
    : Renderer(stack, step, allocator), m_abortCode(abortCode)
{
}

RingSourceRenderer::~RingSourceRenderer() = default;

void RingSourceRenderer::setSourceFormat(int width, int height, int samplesPerPixel, int bytesPerSample)
{
    m_width = width;
    m_height = height;
    m_samples = samplesPerPixel;
    m_bytesPerSample = bytesPerSample;
    m_ring.reset(width * samplesPerPixel * bytesPerSample, height);
}

QSize RingSourceRenderer::grid() const
{
    if (m_held.isNull())
        return QSize();
    const QSize size = m_held->sizeAt(step());
    const QSize ts = m_held->tileSize();
    if (ts.width() <= 0 || ts.height() <= 0)
        return QSize();
    // Rounds up so that a partial tile counts: a width of 1000 with tiles of 256 gives 1255 / 256
    // = 4 columns.
    return QSize((size.width() + ts.width() - 1) / ts.width(), (size.height() + ts.height() - 1) / ts.height());
}

TMReturnStatus RingSourceRenderer::run()
{
    // Without a held stack there is nothing left to finish, so the call begins a new pass.
    if (m_state == 4 && m_held.isNull())
        m_state = 0;
    for (;;) {
        switch (m_state) {
        case 0:
            m_error = 0;
            m_held = stack();
            m_tileRow = 0;
            started();
            m_state = 1;
            break;
        case 1: {
            TMReturnStatus status;
            if (openSource(status))
                return status;
            break;
        }
        case 2: {
            if (cutsAskedTilesOnly() && !skipToAskedBand()) {
                m_state = 4;
                break;
            }
            renderBand();
            ++m_tileRow;
            // Asked again after the band, because the tiles just finished have left the queue and
            // tiles further down may have been added.
            if (m_state == 2 && cutsAskedTilesOnly() && !skipToAskedBand()) {
                m_state = 4;
                break;
            }
            if (m_tileRow >= grid().height()) {
                m_state = 4;
                break;
            }
            waitList()->lock()->lock();
            // The pass goes on only while it is urgent or the next band needs no decoding. The
            // yield hands over the wait list locked, and the next call continues in state 2.
            if (priority() >= 6000 || rowsAtHand(nextBandLastRow()))
                return TMReturnStatus(TMReturnStatus::Yield, waitList());
            // Nobody waits urgently, so the pass is given up: the tiles are aborted under the
            // list's lock, and settle then wakes those waiting for them.
            m_error = m_abortCode;
            m_state = 3;
            abortFrom(0);
            waitList()->lock()->unlock();
            break;
        }
        case 3:
            settle();
            m_state = 4;
            break;
        case 4: {
            closeSource();
            m_ring.clear();
            m_state = 0;
            m_held.reset();
            waitList()->lock()->lock();
            // Tiles queued while the pass was ending would be lost if it reported Done. The state
            // is already 0, so yielding here starts a fresh pass that opens the source again.
            if (queuedCount() != 0)
                return TMReturnStatus(TMReturnStatus::Yield, waitList());
            waitList()->setError(m_error);
            return TMReturnStatus(TMReturnStatus::Done, waitList());
        }
        case 5:
        default:
            logError();
            if (!m_held.isNull()) {
                waitList()->lock()->lock();
                abortFrom(m_tileRow);
                waitList()->lock()->unlock();
            }
            m_state = 3;
            break;
        }
    }
}

bool RingSourceRenderer::skipToAskedBand()
{
    const int next = firstQueuedRow(m_tileRow);
    if (next < 0)
        return false;
    m_tileRow = next;
    return true;
}

int RingSourceRenderer::nextBandLastRow() const
{
    const QSize ts = m_held->tileSize();
    // The tile row has already moved on, so this is the band still to come, with its lower border.
    // With row 1, tiles of 256 and a border of 4 it is 2 * 256 + 4 - 1 = 515, cut to the last
    // source row.
    const int last = (m_tileRow + 1) * ts.height() + m_held->tilePad() - 1;
    return std::min(last, m_height - 1);
}

void RingSourceRenderer::abortFrom(int firstRow)
{
    const QSize g = grid();
    for (int r = firstRow; r < g.height(); ++r)
        for (int c = 0; c < g.width(); ++c)
            abortTile(c, r);
}

void RingSourceRenderer::renderBand()
{
    const QSize size = m_held->sizeAt(step());
    const QSize ts = m_held->tileSize();
    const int tw = ts.width(), th = ts.height(), p = m_held->tilePad();
    const int W = size.width(), H = size.height();
    const int columns = (W + tw - 1) / tw;
    const int r = m_tileRow;

    const bool askedOnly = cutsAskedTilesOnly();
    QList<AssetPtr<StackTile>> tiles;
    QVector<BImage*> images;
    // Used while the band is written: the allocator purges only unused tiles, and a purge in the
    // middle of the band would free the image under the writes and hand its memory to another tile.
    AutoUser users;
    for (int c = 0; c < columns; ++c) {
        AssetPtr<StackTile> tile = m_held->getCachedBuffer(step(), c, r);
        BImage* img = nullptr;
        if (askedOnly && !isQueued(c, r))
            tile.reset();
        if (!tile.isNull()) {
            users.record(tile.get());
            // A tile still valid from an earlier pass may be read by the source step right now:
            // left alone. Only the renderer makes a cached tile valid, so an invalid one has no reader.
            if (tile->valid()) {
                tile.reset();
            } else {
                tile->ensureImageValid(1, ts, 3, m_bytesPerSample, true, p);
                img = tile->image();
            }
        }
        tiles.append(tile);
        images.append(img);
    }

    const int bps = m_bytesPerSample, spp = m_samples;
    const int srcW = m_width > 0 ? m_width : W;
    auto read = [this](uint8_t* row) { return readScanline(row); };
    auto skip = [this](int count) { return skipScanlines(count); };
    const int rowsHere = std::min(th, H - r * th);
    bool failed = false;
    // Borders are read as well: band 1 of tiles 256 high with a border of 4 starts at row 252,
    // while band 0 ended at 259. Those 2 * p rows come back out of the ring, so the border must
    // stay small enough for its 12 slots.
    for (int y = r * th - p; y <= r * th + rowsHere + p - 1 && !failed; ++y) {
        const uint8_t* src = m_ring.row(y, read, skip);
        if (!src) {
            failed = true;
            break;
        }
        const int ty = y - r * th; // -p .. rowsHere+p-1
        for (int c = 0; c < columns; ++c) {
            BImage* img = images[c];
            if (!img)
                continue;
            const int first = c * tw - p;
            const int count = std::min(tw, W - c * tw) + 2 * p;
            // Row 0 is the first row inside the border, so ty is negative for the upper border, as
            // k - p is for the left one.
            uint8_t* base = img->row8(0) + ptrdiff_t(ty) * img->rowBytes;
            for (int plane = 0; plane < 3; ++plane) {
                uint8_t* dst = base + ptrdiff_t(plane) * img->planeBytes;
                for (int k = 0; k < count; ++k) {
                    const int sx = reflectIndex(first + k, srcW);
                    // Source samples are interleaved and the tile is planar. The first three
                    // samples of a pixel are taken, so a source needs at least three, and a
                    // further one is passed over.
                    const uint8_t* s = src + (size_t(sx) * spp + plane) * bps;
                    uint8_t* d = dst + ptrdiff_t(k - p) * bps;
                    if (bps == 2)
                        std::memcpy(d, s, 2);
                    else
                        *d = *s;
                }
            }
        }
    }
    if (failed) {
        if (m_error == 0)
            m_error = readFailureCode();
        m_state = 5;
    }

    const int revision = m_held->revision();
    // Runs after a failed read too: the tiles then carry the error, and their waiters are woken
    // instead of blocking for good.
    for (int c = 0; c < columns; ++c) {
        StackTile* tile = tiles[c].get();
        if (!tile)
            continue;
        tile->waitList()->lock()->lock();
        // Taken off the queue under the tile's own lock and before the wake, so that a woken
        // reader finds the request gone and the result set.
        removeTile(c, r);
        tile->setRenderedRevision(revision, m_error);
        TMMangler::instance()->wake(tile->waitList());
    }
}

void RingSourceRenderer::settle()
{
    const QSize g = grid();
    // An abort can concern tiles of any row; after a failed read the rows before the current one
    // are already settled.
    const int start = (m_error == m_abortCode || m_held.isNull()) ? 0 : m_tileRow;
    for (int r = start; r < g.height(); ++r)
        for (int c = 0; c < g.width(); ++c) {
            AssetPtr<StackTile> tile = m_held->getCachedBuffer(step(), c, r);
            if (tile.isNull())
                continue;
            tile->waitList()->lock()->lock();
            bool leave;
            {
                // Locks nest as tile list, renderer list, queue; taking them in another order
                // elsewhere could deadlock.
                QMutexLocker own(waitList()->lock());
                QMutexLocker queue(&m_queueLock);
                // A tile queued again belongs to the next pass. After an abort, a tile not
                // recorded as aborted is left as it is, so finished tiles keep their result.
                leave = m_queued.contains(Cell(c, r)) ||
                        (m_error == m_abortCode && !m_aborted.contains(Cell(c, r)));
            }
            if (leave) {
                tile->waitList()->lock()->unlock();
                continue;
            }
            tile->setRenderedRevision(m_held->revision(), m_error);
            TMMangler::instance()->wake(tile->waitList());
        }
    QMutexLocker own(waitList()->lock());
    QMutexLocker queue(&m_queueLock);
    m_aborted.clear();
}
