/*
 * Applies an image correction either whole on the calling thread or as a 2 x 2 grid of tiles on
 * several, with the buffer allocator and record helpers it needs. ApplyImageParamMT fills one
 * ApplyTile per rectangle; thread_start turns a tile into a view and calls the kernel for its
 * depth, once per tile or, through RunTileRows, once per strip of rows taken from a shared queue.
 * Tiles address the caller's planes directly, report through iResult, and are joined before their
 * records are freed. One global record decides whether buffers come from the heap or the host.
 */
#include "Core.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Apply.h"
#include "EngineModules.h"
#include "LmvWorkThreads.h"
#include "SimpleThread.h"
#include "WorkPool.h"

// ---- Engine buffers --------------------------------------------------------------------------

namespace {
// Both AllocBuffer and DeallocBuffer choose heap or host by this pointer. A heap buffer has no
// header in front of it, so releasing one after a record has been set would read a meaningless
// identifier. The pointer is plain, with no locking.
LmvFilterRecord* g_FilterRecord = nullptr;
constexpr size_t kHostHeader = 12;  // 8-byte identifier, 4-byte size
constexpr size_t kHostSlack = 7;    // room to bring the buffer onto an 8-byte boundary
}  // namespace

void SetFilterRecord(void* record) { g_FilterRecord = static_cast<LmvFilterRecord*>(record); }

bool BuffersFromHost() { return g_FilterRecord != nullptr; }

unsigned char* AllocBuffer(size_t size)
{
    LmvFilterRecord* record = g_FilterRecord;
    if (!record)
        return static_cast<unsigned char*>(malloc(size));
    // The host takes a signed 32-bit size. Header and slack are subtracted from the limit, not
    // added to size, where the sum could wrap. The largest request that passes is 2^31 - 20 bytes.
    if (size > size_t(INT32_MAX) - kHostHeader - kHostSlack)
        return nullptr;
    LmvBufferProcs* procs = record->bufferProcs;
    int64_t id = 0;
    // An identifier of 0 counts as failure even when the host reports success.
    if (procs->allocateProc(int32_t(size + kHostHeader + kHostSlack), &id) != 0 || id == 0)
        return nullptr;
    auto* block = static_cast<unsigned char*>(procs->lockProc(id, true));
    if (!block) {
        procs->freeProc(id);  // do not leave the host's block behind
        return nullptr;
    }
    // The header sits right before the buffer, moved in as far as it takes for the buffer to
    // lie on an 8-byte boundary: 64-bit working values are kept in these buffers.
    const size_t shift = (8 - (reinterpret_cast<uintptr_t>(block + kHostHeader) & 7)) & 7;
    // A block at an address divisible by 8 puts block + 12 four bytes past a boundary, so shift is
    // 4 and the buffer starts at block + 16. The largest shift is 7, which is what kHostSlack pays
    // for.
    unsigned char* header = block + shift;
    int32_t size32 = int32_t(size);
    // The buffer is 8-byte aligned and the header starts 12 bytes earlier, so the 8-byte
    // identifier is itself misaligned; memcpy avoids an unaligned access.
    memcpy(header, &id, 8);
    memcpy(header + 8, &size32, 4);
    return header + kHostHeader;
}

void DeallocBuffer(void* buffer)
{
    LmvFilterRecord* record = g_FilterRecord;
    if (!record) {
        free(buffer);
        return;
    }
    // Null has to leave before the header is read; the heap branch needs no such test because free
    // accepts null.
    if (!buffer)
        return;
    int64_t id;
    // The identifier is copied out first because it is stored inside the very block that the next
    // two calls unlock and release.
    memcpy(&id, static_cast<unsigned char*>(buffer) - kHostHeader, 8);
    record->bufferProcs->unlockProc(id);
    record->bufferProcs->freeProc(id);
}

// ---- Apply driver ------------------------------------------------------------------------------

int TileGridSize(int threads) { return threads < 2 ? 1 : 2; }

// Tiles are numbered row by row. The second column and row take the odd pixel, so the four
// rectangles cover the image without gap or overlap: for 101 x 75, index 0 is 50 x 37 at (0, 0)
// and index 3 is 51 x 38 at (50, 37).
TileGeometry TileRect(int width, int height, int grid, int index)
{
    TileGeometry t{0, 0, width, height};
    if (grid == 2) {
        int c = index % 2, r = index / 2;
        t.width = c == 0 ? width / 2 : width - width / 2;
        t.height = r == 0 ? height / 2 : height - height / 2;
        t.x = c * (width / 2);
        t.y = r * (height / 2);
    }
    return t;
}

// Has the signature of a thread entry but is also called directly, for a single tile and for each
// row job. The outcome goes into the tile's iResult; the returned pointer is always null.
void* thread_start(void* arg)
{
    auto* tile = static_cast<ApplyTile*>(arg);
    LumivantImageTransfer view;
    view.iFormat = tile->iFormat;
    view.iWidth = tile->iWidth;
    view.iHeight = tile->iHeight;
    view.iStride = tile->iStride;
    view.iColumnStep = tile->iColumnStep;
    // The plane pointers in a tile are those of the whole image, and this byte offset moves them
    // to the tile's corner. Widening before multiplying keeps a large row number times the stride
    // from overflowing 32 bits.
    ptrdiff_t offset = ptrdiff_t(tile->iTileX) * tile->iColumnStep + ptrdiff_t(tile->iTileY) * tile->iStride;
    view.pRed = tile->pRed + offset;
    view.pGreen = tile->pGreen + offset;
    view.pBlue = tile->pBlue + offset;
    int strength = tile->iStrength;  // the kernel may replace it; nothing is reported back
    const ContrastFrame frame{0, 0, tile->iFrameWidth, tile->iFrameHeight};
    const ContrastFrame* whole = tile->iGridSize > 1 ? &frame : nullptr;
    int curveKind = tile->eContrastMode != 0 ? 18 : 2;
    int ok;
    if (tile->iFormat == 0) {
        ok = ApplyImageUnifiedParam8(&view, nullptr, tile->pImageParam, tile->iTileX, tile->iTileY, tile->fScale,
                                     tile->iGridSize, tile->bTint, tile->eTintMode, tile->fTintScale,
                                     tile->bVibrancy, tile->iVibrancy, tile->iBlackEnhancement, tile->bAutoStrength,
                                     tile->eAggressiveness, tile->iMaxStrength, &strength, tile->bContrast,
                                     tile->fContrast, tile->bSharpen, tile->fSharpenScale, tile->bInfrared,
                                     tile->iSkinToneVersion, tile->fInfrared, tile->bDCF, tile->eDCFMode, tile->fDCF,
                                     tile->bLightDiffusion, tile->fLightDiffusion, curveKind, tile->eBiasMode,
                                     tile->fBiasScale, tile->iHighlightPreservation,
                                     tile->bHighlightPreservation ? 1 : 0, tile->bDynamicRange, 0, nullptr, nullptr,
                                     whole);
    } else if (tile->iFormat == 1) {
        // The argument list differs from the 8-bit call: there is no integer between bDynamicRange
        // and the two null pointers. A setting added to one call has to be placed separately in
        // the other.
        ok = ApplyImageUnifiedParam16(&view, nullptr, tile->pImageParam, tile->iTileX, tile->iTileY, tile->fScale,
                                      tile->iGridSize, tile->bTint, tile->eTintMode, tile->fTintScale,
                                      tile->bVibrancy, tile->iVibrancy, tile->iBlackEnhancement, tile->bAutoStrength,
                                      tile->eAggressiveness, tile->iMaxStrength, &strength, tile->bContrast,
                                      tile->fContrast, tile->bSharpen, tile->fSharpenScale, tile->bInfrared,
                                      tile->iSkinToneVersion, tile->fInfrared, tile->bDCF, tile->eDCFMode,
                                      tile->fDCF, tile->bLightDiffusion, tile->fLightDiffusion, curveKind,
                                      tile->eBiasMode, tile->fBiasScale, tile->iHighlightPreservation,
                                      tile->bHighlightPreservation ? 1 : 0, tile->bDynamicRange, nullptr, nullptr,
                                      whole);
    } else {
        ok = 1;  // no kernel for other depths; the tile counts as done
    }
    // The kernels return nonzero for success, while iResult uses 0 for success, so the sense is
    // turned round here.
    tile->iResult = ok ? 0 : -1;
    return nullptr;
}

namespace {

struct RowJob {
    ApplyTile* tile;
    int32_t y, rows;
    int32_t result;
};

// Shared by all the threads of one run. fetch_add hands each index to exactly one thread, so a
// job's result has a single writer and needs no lock; the results are read after the joins.
struct RowJobs {
    RowJob* jobs;
    int count;
    std::atomic<int> next{0};
};

// The result of the first tile, in tile order, that did not succeed; 0 when all did.
int firstTileFailure(const ApplyTile* tiles, int count)
{
    for (int t = 0; t < count; ++t)
        if (tiles[t].iResult != 0)
            return tiles[t].iResult;
    return 0;
}

void* drainRowJobs(void* arg)
{
    auto* q = static_cast<RowJobs*>(arg);
    for (int i = q->next.fetch_add(1); i < q->count; i = q->next.fetch_add(1)) {
        RowJob& job = q->jobs[i];
        // Jobs of the same tile run at the same time, so each works on its own copy. Raising
        // iTileY is enough to select the strip, since thread_start derives the plane offset from
        // it; the frame size stays that of the whole image.
        ApplyTile part = *job.tile;
        part.iTileY += job.y;
        part.iHeight = job.rows;
        thread_start(&part);
        job.result = part.iResult;
    }
    return nullptr;
}

}  // namespace

// Needs count of at least 1, as it divides by it. With 4 tiles and 8 workers, wanted is (24 + 3) /
// 4 = 6, so a tile 540 rows high becomes 6 jobs of 90 rows, while one of 200 rows and minRows 64
// gets only 3.
int RunTileRows(ApplyTile* tiles, int count, int workers, int minRows)
{
    workers = std::max(workers, 1);
    minRows = std::max(minRows, 1);
    std::vector<RowJob> jobs;
    try {
        // About three jobs a thread: short enough that the last ones even out the tiles' costs.
        const int wanted = std::max(1, (3 * workers + count - 1) / count);
        for (int t = 0; t < count; ++t) {
            const int H = std::max(tiles[t].iHeight, 0);
            const int parts = std::max(1, std::min(wanted, H / minRows));
            for (int i = 0; i < parts; ++i) {
                // One job's end is the next one's start, so no row is lost or done twice: 200 rows
                // in 3 parts give 0-66, 66-133 and 133-200. A tile without rows still gets one
                // empty job. The products are formed in 64 bits.
                const int y0 = (int)((int64_t)H * i / parts), y1 = (int)((int64_t)H * (i + 1) / parts);
                jobs.push_back(RowJob{&tiles[t], y0, y1 - y0, 999});
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The queue lives on this stack frame and points into the jobs vector, so from the first
    // launch on, the vector must not grow and every path has to join before returning.
    RowJobs queue;
    queue.jobs = jobs.data();
    queue.count = (int)jobs.size();
    const int threads = std::min(workers, queue.count);
    std::vector<pthread_t> started;
    int result = 0;
    try {
        // Reserving before any launch means push_back below cannot throw while threads are using
        // the queue.
        started.reserve((size_t)threads);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int i = 1; i < threads; ++i) {
        pthread_t thread;
        if (launchWorker(drainRowJobs, &queue, &thread, true) != 0) {
            result = -2;  // the threads already running and this one still take every job
            break;
        }
        started.push_back(thread);
    }
    // The calling thread is the remaining worker, which is why the launches count from 1. When it
    // returns, every job has been taken but others may still be running, hence the joins.
    drainRowJobs(&queue);
    for (pthread_t& thread : started)
        joinWorker(&thread);
    // Tiles start from 0 and one failed job is enough to mark its tile, whichever order the jobs
    // finished in.
    for (int t = 0; t < count; ++t)
        tiles[t].iResult = 0;
    for (const RowJob& job : jobs)
        if (job.result != 0)
            job.tile->iResult = -1;
    // A failed launch outranks tile failures: -2 is returned although all the rows were processed.
    return result != 0 ? result : firstTileFailure(tiles, count);
}

// `threads` only chooses between one tile and four: 2 and 16 both give the same grid. The row-job
// path takes its thread count from LmvWorkThreads() instead.
int ApplyImageParamMT(LumivantImageTransfer* view, LVIMAGEPARAM* imageParam, float scale, int tint, int tintMode,
                      float tintScale, int vibrancy, int vibrancyIndex, int autoStrength, int aggressiveness,
                      int maxStrength, int strength, int contrast, float contrastAmount, int contrastMode,
                      int blackEnhancement, int biasMode, float biasScale, int highlightAmount, int highlightOn,
                      int sharpen, float sharpenScale, int infrared, int skinToneVersion, float infraredStrength,
                      int dcf, int dcfMode, float dcfStrength, int lightDiffusion, float lightDiffusionStrength,
                      int dynamicRange, int threads)
{
    const int g = TileGridSize(threads);
    const int count = g * g;
    // Four tiles only read the local-contrast map: a record without one gets it first, here.
    if (g == 2 && contrast &&
        !PrepareContrastMap8(view, imageParam, tint, tintMode, tintScale, vibrancy, vibrancyIndex, dynamicRange))
        return -1;
    auto* tiles = static_cast<ApplyTile*>(calloc(size_t(count), sizeof(ApplyTile)));
    if (!tiles)
        return -1;
    // Four tiles of unequal cost kept three threads waiting for the slowest: where every row is
    // corrected from itself alone, the tiles' rows are shared out among all the work threads.
    const bool inRows = g == 2 && view->iFormat == 0 && imageParam &&
                        KernelRowsIndependent8(imageParam, contrast);

    // Launching stops at the first failure, so the tiles with a live thread are exactly the first
    // `started` records, the ones joined below.
    int started = 0;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        ApplyTile& t = tiles[i];
        TileGeometry rect = TileRect(view->iWidth, view->iHeight, g, i);
        t.iTileNumber = i + 1;
        t.iFormat = view->iFormat;
        t.iWidth = rect.width;
        t.iHeight = rect.height;
        t.iStride = view->iStride;
        t.iColumnStep = view->iColumnStep;
        t.pRed = view->pRed;
        t.pGreen = view->pGreen;
        t.pBlue = view->pBlue;
        t.pImageParam = imageParam;
        t.iTileX = rect.x;
        t.iTileY = rect.y;
        t.iGridSize = g;
        t.iFrameWidth = view->iWidth;
        t.iFrameHeight = view->iHeight;
        t.fScale = scale;
        t.bTint = tint;
        t.eTintMode = tintMode;
        t.fTintScale = tintScale;
        t.bVibrancy = vibrancy;
        t.iVibrancy = vibrancyIndex;
        t.bAutoStrength = autoStrength;
        t.eAggressiveness = aggressiveness;
        t.iMaxStrength = maxStrength;
        t.iStrength = strength;
        t.bContrast = contrast;
        t.fContrast = contrastAmount;
        t.eContrastMode = contrastMode;
        t.iBlackEnhancement = blackEnhancement;
        t.eBiasMode = biasMode;
        t.fBiasScale = biasScale;
        t.iHighlightPreservation = highlightAmount;
        t.bHighlightPreservation = highlightOn != 0;
        t.bSharpen = sharpen;
        t.fSharpenScale = sharpenScale;
        t.bInfrared = infrared;
        t.iSkinToneVersion = skinToneVersion;
        t.fInfrared = infraredStrength;
        t.bDCF = dcf;
        t.eDCFMode = dcfMode;
        t.fDCF = dcfStrength;
        t.bLightDiffusion = lightDiffusion;
        t.fLightDiffusion = lightDiffusionStrength;
        t.bDynamicRange = dynamicRange;
        t.iResult = 999;
        if (inRows)
            continue;
        if (g == 1) {
            thread_start(&t);
        } else {
            // The thread handle and its argument both live in the tiles array, which therefore has
            // to outlast the thread.
            if (launchWorker(thread_start, &t, &t.thread, true) != 0) {
                result = -2;
                break;
            }
            ++started;
        }
    }

    // The loop above only filled in the records here. RunTileRows has joined its threads by the
    // time it returns, so the records can go.
    if (inRows) {
        result = RunTileRows(tiles, count, LmvWorkThreads(), kRowJobMinRows);
        free(tiles);
        return result;
    }
    // Needed after a failed launch too: tiles already running still use their records and the
    // caller's planes.
    for (int i = 0; i < started; ++i)
        joinWorker(&tiles[i].thread);
    if (result == 0)
        result = firstTileFailure(tiles, count);
    free(tiles);
    return result;
}

// ---- Interleaved copy and record helpers --------------------------------------------------------

LUMIVANTIMAGEBLOB* AllocImageBlob(const LumivantImageTransfer* view)
{
    auto* blob = static_cast<LUMIVANTIMAGEBLOB*>(calloc(1, sizeof(LUMIVANTIMAGEBLOB)));
    if (!blob)
        return nullptr;
    blob->iFormat = view->iFormat;
    blob->iWidth = view->iWidth;
    blob->iHeight = view->iHeight;
    blob->pData = nullptr;
    const int w = view->iWidth > 0 ? view->iWidth : 0;
    const int h = view->iHeight > 0 ? view->iHeight : 0;
    if (view->iFormat == 0) {
        // Rows of 3-byte pixels are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and
        // get a row of 16. Formats other than 0 and 1 allocate nothing and return a blob with null
        // pData.
        const size_t row = (size_t(w) * 24 + 31) / 32 * 4;
        blob->iStride = int32_t(row);
        auto* data = AllocBuffer(row * size_t(h));
        if (!data) {
            free(blob);
            return nullptr;
        }
        // Each row is its own copy: the rows go to the work threads.
        const int bands = std::max(1, std::min(LmvWorkThreads(), h / 64));
        // Bands hold at least 64 rows, and an image shorter than that is one band. The bounds
        // follow the same start-equals-previous-end rule as the row jobs, so no two bands write
        // the same output row.
        LmvWorkJobs(bands, [&](int i) {
            for (int y = int(int64_t(h) * i / bands); y < int(int64_t(h) * (i + 1) / bands); ++y) {
                const ptrdiff_t src = ptrdiff_t(y) * view->iStride;
                uint8_t* out = data + size_t(y) * row;
                for (int x = 0; x < w; ++x) {
                    const ptrdiff_t at = src + ptrdiff_t(x) * view->iColumnStep;
                    out[3 * x + 0] = view->pBlue[at];
                    out[3 * x + 1] = view->pGreen[at];
                    out[3 * x + 2] = view->pRed[at];
                }
            }
        });
        blob->pData = data;
    } else if (view->iFormat == 1) {
        // Three 2-byte samples a pixel with no padding, unlike the 8-bit rows: 5 pixels take
        // exactly 30 bytes. Samples are stored blue, green, red in both formats.
        const size_t row = size_t(w) * 6;
        blob->iStride = int32_t(row);
        auto* data = AllocBuffer(row * size_t(h));
        if (!data) {
            free(blob);
            return nullptr;
        }
        // Rows advance by the stride rounded down to whole samples; columns by the step in samples.
        const ptrdiff_t rowStep = ptrdiff_t(view->iStride / 2);
        const ptrdiff_t colStep = ptrdiff_t(view->iColumnStep / 2);
        auto* r = reinterpret_cast<const uint16_t*>(view->pRed);
        auto* g = reinterpret_cast<const uint16_t*>(view->pGreen);
        auto* b = reinterpret_cast<const uint16_t*>(view->pBlue);
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<uint16_t*>(data + size_t(y) * row);
            for (int x = 0; x < w; ++x) {
                const ptrdiff_t at = ptrdiff_t(y) * rowStep + ptrdiff_t(x) * colStep;
                out[3 * x + 0] = b[at];
                out[3 * x + 1] = g[at];
                out[3 * x + 2] = r[at];
            }
        }
        blob->pData = data;
    }
    return blob;
}

// The pixels go back through DeallocBuffer and the struct through free, matching how
// AllocImageBlob obtained them, so the same filter record must still be in force.
void FreeImageBlob(LUMIVANTIMAGEBLOB* blob)
{
    if (!blob)
        return;
    if (blob->pData)
        DeallocBuffer(blob->pData);
    free(blob);
}

// Releases the record together with the contrast map it owns. The map has to go first, since its
// only pointer here is inside the record.
void FreeImageParam(LVIMAGEPARAM* imageParam)
{
    if (!imageParam)
        return;
    if (void** map = LvContrastMapSlot(imageParam)) {
        if (*map)
            DeallocBuffer(*map);
        *map = nullptr;
    }
    free(imageParam);
}

// Copies 4 integers and 12 floats by value, each group only when both records have a slot for it.
// The destination's other contents, its contrast map included, stay as they are.
void CopyTintParam(LVIMAGEPARAM* dst, LVIMAGEPARAM* src)
{
    if (!dst || !src)
        return;
    int32_t* foundDst = LvTintFoundSlot(dst);
    int32_t* foundSrc = LvTintFoundSlot(src);
    float* gainDst = LvTintGainSlot(dst);
    float* gainSrc = LvTintGainSlot(src);
    if (foundDst && foundSrc)
        memcpy(foundDst, foundSrc, 4 * sizeof(int32_t));
    if (gainDst && gainSrc)
        memcpy(gainDst, gainSrc, 12 * sizeof(float));
}

int GetParamWidth(const LVIMAGEPARAM* imageParam) { return imageParam ? LvWidth(imageParam) : 0; }
int GetParamHeight(const LVIMAGEPARAM* imageParam) { return imageParam ? LvHeight(imageParam) : 0; }
