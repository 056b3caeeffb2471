/*
 * Fills the healed areas of one tile by averaging, pass after pass. run() goes through stages: the
 * input is copied to the output and the regions' mask is rendered, then every further call makes
 * one pass. Passes alternate between the output's two images, and each reads the 3 x 3 tiles
 * around it as the pass before left them, so neighbouring tiles have to advance in step. The last
 * step restores the original and blends the smoothed pixels in through the mask. A copy-only tile
 * stops after the copy and just serves its neighbours as a source.
 */
#include "Asset/HealTileAsset.h"

#include "Utilities/Image/BImage.h"
#include "Regions/CloneRegion.h"
#include "Pipe/HealingRenderer.h"
#include "Pipe/LayerFilter.h"
#include "Pipe/LayerHelper.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// The window spans the rows from two above the centre to two below it, so five rows are all that
// must be kept at a time.
const int kRingRows = 5;
// Columns of margin on either side of a ring row: the 5 x 5 window reaches two beyond the span.
const int kRingPad = 2;
} // namespace

HealTileAsset::HealTileAsset(HealingRenderer* renderer, const AssetPtr<StackTile>& input,
                             const AssetPtr<StackTile>& output, bool copyOnly)
    : Asset(BaseAssetPtr(), Asset::s_allocator), m_renderer(renderer), m_input(input), m_output(output),
      m_copyOnly(copyOnly)
{
    // Tile size and padding are taken once, from the renderer's stack; the pixel arithmetic below
    // relies on them being the same for all tiles of the renderer.
    if (AssetPtr<TileStack> s = m_renderer ? m_renderer->stack() : AssetPtr<TileStack>(); !s.isNull()) {
        m_tileW = s->tileSize().width();
        m_tileH = s->tileSize().height();
        m_pad = s->tilePad();
    }
}

HealTileAsset::~HealTileAsset()
{
    m_regionUsers.clear();
}

// Even passes read image() and odd ones tempImage(), the opposite of what smoothingPass() writes.
// A copy-only tile makes no passes, so it offers image() whatever the pass.
BImage* HealTileAsset::sourceImage(int pass) const
{
    StackTile* out = m_output.get();
    if (!out)
        return nullptr;
    if (m_copyOnly || pass % 2 == 0)
        return out->image();
    return out->tempImage();
}

// The first call does the setup and goes straight on to the mask; smoothing starts with a later
// call. A stage that returns Blocked leaves m_stage as it is, so the next call takes it up again.
// After an abort no stage is entered and the run is just finished.
TMReturnStatus HealTileAsset::run()
{
    if (!abort.load()) {
        if (m_stage == kSetup) {
            const TMReturnStatus s = runSetup();
            if (s.status != TMReturnStatus::Done)
                return s;
            m_stage = kAlpha;
            if (m_copyOnly) {
                touch();
                return finishRun(0);
            }
        }
        if (m_stage == kAlpha) {
            const TMReturnStatus s = runRenderAlpha();
            if (s.status != TMReturnStatus::Done)
                return s;
            m_stage = kIterate;
        } else if (m_stage == kIterate) {
            runIteration();
        }
    }
    touch();
    return finishRun(0);
}

TMReturnStatus HealTileAsset::runSetup()
{
    AutoUser users;
    StackTile* in = m_input.get();
    StackTile* out = m_output.get();
    if (in) {
        users.record(in);
        if (!in->valid()) {
            // The second check catches an input that became valid in the meantime: then nobody has
            // to wait, and the list's lock is released here. Otherwise the list goes back with the
            // Blocked status, its lock not released here.
            TMWaitList* list = in->waitRedispatch();
            if (!in->valid())
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            list->lock()->unlock();
        }
    }
    AssetPtr<TileStack> s = m_renderer ? m_renderer->stack() : AssetPtr<TileStack>();
    if (!out || !in || !in->image() || s.isNull()) {
        done.store(true);
        return TMReturnStatus(TMReturnStatus::Done, nullptr);
    }
    users.record(out);
    out->ensureImageValid(1, s->pipeSettings(), 3, 2, true);
    out->image()->copy(in->image());
    if (m_copyOnly) {
        done.store(true);
    } else {
        // This copy is the untouched original that runIteration() puts back before the final
        // blend.
        out->copyIntoMainLayerImage(out->image());
        // The first odd pass reads the neighbours' temp images: they start as the input too.
        out->tempImage()->copy(in->image());
    }
    return TMReturnStatus(TMReturnStatus::Done, nullptr);
}

// Renders all heal regions into one mask. It may be left and entered again many times:
// m_renderedRegions and m_alpha carry the work from call to call.
TMReturnStatus HealTileAsset::runRenderAlpha()
{
    if (m_copyOnly) {
        done.store(true);
        return TMReturnStatus(TMReturnStatus::Done, nullptr);
    }
    ProcessingSettings* settings = m_renderer ? m_renderer->processingSettings() : nullptr;
    if (!settings) {
        qDebug() << "----HealTileAsset::runRenderAlpha - settings are NULL, did the Renderer abort?";
        done.store(true);
        return TMReturnStatus(TMReturnStatus::Done, nullptr);
    }
    SettingsLayer* layer = LayerHelper::healCloneLayer(*settings);
    if (!layer) {
        qDebug() << "----HealTileAsset::runRenderAlpha - layer is NULL, did the Renderer abort?";
        return TMReturnStatus(TMReturnStatus::Done, nullptr);
    }
    AssetPtr<TileStack> s = m_renderer->stack();
    const PipeSettings& pipe = s->pipeSettings();
    for (SettingsRegion* region : LayerHelper::filterCloneRegions(*layer, ICloneRegion::Heal, true, true)) {
        if (abort.load())
            break;
        if (!region->alphaInTile(*m_output, layer, pipe) || m_renderedRegions.contains(region->regionid))
            continue;
        // Made only when a region touches the tile. Without a mask the passes copy every pixel and
        // the final blend is left out.
        if (!m_alpha) {
            m_alpha.reset(new BImage(1, m_tileW, m_tileH, 1, 2, false, m_pad));
            m_alpha->clear(0, 0, 0);
        }
        // Recorded in a member, so the dependencies stay in use while the task is blocked on them;
        // they are let go once the region is rendered.
        for (const BaseAssetPtr& dep : region->dependencies(pipe.version(), *m_output))
            if (dep.asset())
                m_regionUsers.record(dep.asset());
        const TMReturnStatus status = region->renderAlpha(*m_output, m_alpha.get(), pipe, false, layer);
        if (status.status != TMReturnStatus::Done)
            return status; // resumes with the regions not yet rendered
        m_regionUsers.clear();
        m_renderedRegions.append(region->regionid);
    }
    done.store(true);
    return TMReturnStatus(TMReturnStatus::Done, nullptr);
}

void HealTileAsset::runIteration()
{
    const int n = iteration.load();
    if (m_copyOnly || !m_output.get()) {
        done.store(true);
        return;
    }
    // The original goes back into image() first, so pixels outside the mask end up exactly as they
    // came in; then the mask brings in the smoothed ones from tempImage(), which the even passes
    // write.
    if (n >= kFinalPass) {
        StackTile* out = m_output.get();
        if (BImage* original = out->mainLayerImage())
            out->image()->copy(original);
        if (m_alpha)
            LayerFilter::blendImagesWithAlpha(out->image(), out->tempImage(), m_alpha.get());
        m_alpha.reset();
        done.store(true);
        return;
    }
    smoothingPass(n);
}

// Collects row `b` of one plane, columns `from` up to but not including `to`, from whichever tiles
// hold them, using the images that `pass` reads. Coordinates are those of the whole picture and
// may be negative within the padding.
void HealTileAsset::copyToBuf(uint16_t* ring, const Neighbours& tiles, int plane, int b, int from, int to,
                              int pass) const
{
    const int p = m_pad;
    // Rows above the padding are mirrored back: with a padding of 4, row -5 becomes 1 and row -6
    // becomes 2. Rows -4 to -1 stay, as the first tile's padding holds them.
    if (b < -p)
        b = -p - b;
    // The remainder of a negative number is negative in C++, so with tiles 256 high row -3 gives
    // cell 0, not -256.
    const int cellY = b - b % m_tileH;
    int c = from;
    // Left of the first tile's padded edge the row is mirrored about that tile's position.
    {
        const int x0 = c - c % m_tileW;
        auto first = tiles.find(qMakePair(x0, cellY));
        // Runs only at the picture's left edge: with a padding of 4, columns -6 and -5 read
        // columns 6 and 5. For a tile further right x0 - p lies below c and the loop does nothing.
        for (; c < to && c < x0 - p; ++c) {
            if (first == tiles.end())
                continue;
            BImage* img = first.value()->sourceImage(pass);
            const int lx = 2 * x0 - c - x0, ly = b - cellY;
            if (!img || lx + img->padWidth >= img->paddedWidth() || ly + img->padLines < 0 ||
                ly + img->padLines >= img->paddedHeight())
                continue;
            ring[c - from] = img->data16[size_t(plane) * img->planeWords() + size_t(ly + img->padLines) * img->rowWords() +
                                         size_t(lx + img->padWidth)];
        }
    }
    // One turn per tile: with tiles 256 wide, columns 250 to 517 are taken as 250-255, 256-511 and
    // 512-517. The first tile's left padding falls into its own turn.
    while (c < to) {
        const int cellX = c - c % m_tileW;
        const int end = std::min(to, cellX + m_tileW);
        auto it = tiles.find(qMakePair(cellX, cellY));
        BImage* img = it == tiles.end() ? nullptr : it.value()->sourceImage(pass);
        const int ly = b - cellY;
        if (img && ly + img->padLines >= 0 && ly + img->padLines < img->paddedHeight()) {
            const uint16_t* row =
                img->data16 + size_t(plane) * img->planeWords() + size_t(ly + img->padLines) * img->rowWords();
            for (int x = c; x < end; ++x) {
                const int lx = x - cellX + img->padWidth;
                if (lx >= 0 && lx < img->paddedWidth())
                    ring[x - from] = row[lx];
            }
        }
        c = end;
    }
}

// Replaces each masked pixel by the mean of the 16 pixels on the border of the 5 x 5 window around
// it and copies the others. Source and target are different images, so neither the order of the
// pixels nor that of the tiles within a pass changes the result.
void HealTileAsset::smoothingPass(int pass)
{
    AssetPtr<TileStack> s = m_renderer->stack();
    StackTile* out = m_output.get();
    if (s.isNull() || !out)
        return;
    BImage* dst = pass % 2 == 1 ? out->image() : out->tempImage();
    if (!dst)
        return;
    const int st = m_renderer->step();
    const QSize full = s->sizeAt(st);
    const int W = full.width(), H = full.height();
    const int p = m_pad, x = out->x(), y = out->y();
    const QSize a = out->activeSize();
    const int w = a.width(), h = a.height();
    // Rounded up, so a partly filled last tile counts: 1000 columns in tiles of 256 make 4.
    const int columns = (W + m_tileW - 1) / m_tileW, rows = (H + m_tileH - 1) / m_tileH;

    // The 3 x 3 neighbourhood, held for the pass.
    Neighbours tiles;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int col = out->column() + dx, row = out->row() + dy;
            if (col < 0 || row < 0 || col >= columns || row >= rows)
                continue;
            AssetPtr<HealTileAsset> t = m_renderer->tileAtXY(col * m_tileW, row * m_tileH);
            if (!t.isNull())
                tiles.insert(qMakePair(col * m_tileW, row * m_tileH), t);
        }

    // The padded tile plus two on each side for the window. For y = 0, h = 256, a padding of 4 and
    // a tall picture, rows -6 to 261 are read and rows -4 to 259 written.
    const int top = std::max(y - p - 2, -p - 2), bottom = std::min(H + p, y + h + p + 2);
    const int left = std::max(x - p - 2, -p - 2), right = std::min(W + p, x + w + p + 2);
    const int span = right - left;
    if (span <= 0 || bottom - top < kRingRows)
        return;
    const int padLeft = x - p, padRight = x + m_tileW + p; // the padded tile, right exclusive
    const int stride = span + 2 * kRingPad;
    std::vector<uint16_t> ring(size_t(stride) * kRingRows);
    // Row top + 5 takes the slot of row top, which the window has left by then. The pointer is
    // moved past the margin, so column `left` is at index 0.
    auto ringRow = [&](int r) { return ring.data() + size_t((r - top) % kRingRows) * stride + kRingPad; };
    const BImage* alpha = m_alpha.get();

    for (int plane = 0; plane < 3; ++plane) {
        std::fill(ring.begin(), ring.end(), 0);
        // Four rows are loaded ahead; the loop below adds the fifth, which completes the window of
        // its first centre row.
        for (int r = top; r < top + 4; ++r)
            copyToBuf(ringRow(r), tiles, plane, r, left, right, pass);
        for (int r = top + 4; r < bottom; ++r) {
            if (abort.load())
                return; // ends the pass without becoming valid
            copyToBuf(ringRow(r), tiles, plane, r, left, right, pass);
            // The centre is two rows behind the row just read, and y - p turns it into a row of
            // the padded tile.
            const int cy = r - 2;
            const uint16_t* r0 = ringRow(r - 4);
            const uint16_t* r1 = ringRow(r - 3);
            const uint16_t* r2 = ringRow(r - 2);
            const uint16_t* r3 = ringRow(r - 1);
            const uint16_t* r4 = ringRow(r);
            uint16_t* d = dst->data16 + size_t(plane) * dst->planeWords() + size_t(cy - (y - p)) * dst->rowWords();
            const uint16_t* arow =
                alpha ? alpha->data16 + size_t(cy - (y - p)) * alpha->rowWords() : nullptr;
            // Starting no earlier than left + 2 and stopping before right - 2 keeps the window
            // within the columns that were read.
            for (int c = std::max(left + 2, padLeft); c < right - 2 && c < padRight; ++c) {
                const int i = c - left;
                const int k = c - padLeft;
                const bool masked = arow && arow[size_t(k) * alpha->nextPixel16] != 0;
                if (!masked) {
                    d[k] = r2[i];
                    continue;
                }
                // The centre and its eight nearest pixels are left out. Sixteen values of 65535
                // add up to 1048560, well within 32 bits; adding 8 before the shift rounds to
                // nearest, so a sum of 24 gives 2 and 23 gives 1.
                const uint32_t sum = uint32_t(r0[i - 2]) + r0[i - 1] + r0[i] + r0[i + 1] + r0[i + 2] + r4[i - 2] +
                                     r4[i - 1] + r4[i] + r4[i + 1] + r4[i + 2] + r1[i - 2] + r1[i + 2] + r2[i - 2] +
                                     r2[i + 2] + r3[i - 2] + r3[i + 2];
                d[k] = uint16_t((sum + 8) >> 4);
            }
        }
    }
    // Reached only when all three planes are complete, so an aborted pass is neither counted nor
    // marked done.
    if (m_renderer)
        m_renderer->countPass();
    done.store(true);
}
