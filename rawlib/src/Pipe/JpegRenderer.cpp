/*
 * Decodes a JPEG row by row for a ring source renderer and keeps the decoded rows, so that a later
 * render can reuse them. started picks the data asset, openSource resumes the kept decode or
 * begins a new one, readScanline and skipScanlines move through the rows, and closeSource keeps or
 * drops the result. m_lines is the position of the current render and m_decoded the number of rows
 * in the buffer. purge may come during a render, so m_rendering and m_dropAfterRender, under
 * m_imageLock, postpone its work to closeSource.
 */
#include "Pipe/JpegRenderer.h"

#include "Asset/AnonAllocator.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/IoAsset.h"
#include "Utilities/Jpeg/JpegDecompressor.h"
#include "Asset/MemoryManager.h"
#include "Pipe/PipeFilter.h"
#include "Asset/RawDataAsset.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionChildFactories.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

const int kAbortCode = 1015;
// Counts decoders started by openSource; a render served from a kept decode does not add to it.
// Relaxed ordering is enough, as no other data is published through the counter.
std::atomic<int> s_decodes{0};

// A null stack gives -1, but a pipe without the filter ends the process inside filter().
int jpegStep(const AssetPtr<TileStack>& stack)
{
    if (stack.isNull())
        return -1;
    PipeFilter* f = stack->pipe().filter(QStringLiteral("JpegSrc"));
    return f ? f->step() : -1;
}

// The data asset's bytes in one block (its storage may be split in strips).
std::vector<unsigned char> bytesOf(IoDataAsset* data)
{
    std::vector<unsigned char> out;
    auto& d = data->data();
    out.resize(size_t(d.size()));
    if (!out.empty()) {
        // Rewinds first, as an earlier reader may have left the position elsewhere.
        d.seek(0);
        d.copyTo(out.data(), static_cast<unsigned long>(out.size()));
    }
    return out;
}

} // namespace

JpegRenderer::JpegRenderer(const AssetPtr<TileStack>& stack)
    : RingSourceRenderer(stack, jpegStep(stack),
                         MemoryManager::instance()->getAllocatorByName(QStringLiteral("UncompressedRawData")), kAbortCode),
      m_ownData(false)
{
}

// Renders from a data asset given by the caller. It is held from one render to the next, whereas
// the other constructor leaves m_data to be looked up in started.
JpegRenderer::JpegRenderer(const AssetPtr<TileStack>& stack, int step, const AssetPtr<IoDataAsset>& data)
    : RingSourceRenderer(stack, step, nullptr, kAbortCode), m_ownData(true), m_data(data)
{
}

JpegRenderer::~JpegRenderer() = default;

void JpegRenderer::started()
{
    // Looked up again for each render, since closeSource lets the asset go. A missing version,
    // master or raw asset leaves m_data null, which openSource reports as error 1017.
    if (!m_ownData) {
        m_data.reset();
        AssetPtr<VersionAsset> version = m_held.isNull() ? AssetPtr<VersionAsset>() : m_held->version();
        AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
        if (!master.isNull()) {
            AssetPtr<RawDataAsset> raw = master->rawDataAsset();
            m_data = AssetPtr<IoDataAsset>(raw.get());
        }
    }
    if (!m_data.isNull())
        m_users.record(m_data.get());
}

// Returns true only when the render has to wait, with the list in status. False covers both other
// outcomes: m_state 2 with the source open, or m_state 5 with m_error set to 1017 for absent or
// failed data and 1016 for a picture that cannot be decoded to three channels.
bool JpegRenderer::openSource(TMReturnStatus& status)
{
    if (m_data.isNull()) {
        m_error = 1017;
        m_state = 5;
        return false;
    }
    if (!m_data->valid()) {
        // A data asset that failed would otherwise be run again without end.
        if (m_data->waitList()->isComplete() && m_data->waitList()->error() != 0) {
            m_error = 1017;
            m_state = 5;
            return false;
        }
        TMWaitList* list = m_data->waitRedispatch();
        // Tested again because the data may have arrived in the meantime. Then nobody waits on the
        // list and its lock is released here.
        if (!m_data->valid()) {
            status = TMReturnStatus(TMReturnStatus::Blocked, list);
            return true;
        }
        list->lock()->unlock();
    }
    {
        QMutexLocker lock(&m_imageLock);
        m_rendering = true; // from here purge leaves the decoder to the close
        // The rows must come from the same asset, and a partly filled buffer is of use only with
        // its decoder. After an abort at 1200 of 3000 rows, the next render copies rows 0 to 1199
        // and decodes from row 1200 on.
        if (m_image && m_imageFrom.get() == m_data.get() && (m_decoder || m_decoded == m_imageHeight)) {
            // Decoded before, or decoding still open at its position: this render reads from the
            // buffer up to there and goes on with the same decoder.
            m_lines = 0;
            setSourceFormat(int(m_imageWidth), int(m_imageHeight), 3, 1);
            m_state = 2;
            // Released before touched(), which takes m_pinLock; the two locks are not held
            // together here or in purge.
            lock.unlock();
            touched();
            return false;
        }
        dropDecodedLocked();
    }
    try {
        m_decoder.reset(new JpegDecompressor);
        s_decodes.fetch_add(1, std::memory_order_relaxed);
        m_decoder->create();
        m_decoder->setUseIPP(true);
        m_decoder->saveMarkers(0xE2, 0xFFFF); // keeps an embedded ICC profile readable
        // Held in a member, not a local, because the scanlines are decoded in later calls.
        m_bytes = bytesOf(m_data.get());
        m_decoder->setSourceMemory(m_bytes.data(), static_cast<unsigned long>(m_bytes.size()));
        m_decoder->readHeader(true);
        m_decoder->setOutputColorSpace(2); // RGB
        m_decoder->start(); // a progressive file's damage shows at its first scanline
        m_lines = 0;
        setSourceFormat(int(m_decoder->outputWidth()), int(m_decoder->outputHeight()),
                        m_decoder->outputComponetsNumber(), 1);
        // The row buffer and the copies in readScanline assume three bytes per pixel, so another
        // channel count is refused.
        if (m_decoder->outputComponetsNumber() != 3) {
            m_error = 1016;
            m_state = 5;
            return false;
        }
    } catch (const LibjpegError&) {
        m_error = 1016;
        m_state = 5;
        return false;
    }
    {
        QMutexLocker lock(&m_imageLock);
        m_imageWidth = m_decoder->outputWidth();
        m_imageHeight = m_decoder->outputHeight();
        m_decoded = 0;
        // Filled row by row before any row is read: not zeroed. Without the memory the decoder
        // streams into the ring and later renders start it again.
        m_image.reset(new (std::nothrow) uint8_t[size_t(m_imageWidth) * 3 * m_imageHeight]);
        m_imageFrom = m_image ? m_data : AssetPtr<IoDataAsset>();
    }
    m_state = 2;
    touched();
    return false;
}

// Delivers the next row of this render, or false at the end of the picture and on a decoding
// failure. openSource must have succeeded before, as it sets the row width and the positions.
bool JpegRenderer::readScanline(uint8_t* row)
{
    const size_t rowBytes = size_t(m_imageWidth) * 3;
    if (m_image) {
        if (m_lines >= m_imageHeight)
            return false;
        uint8_t* kept = m_image.get() + rowBytes * m_lines;
        // Rows below m_decoded come straight from the buffer; the decoder is needed only when the
        // render has caught up with it.
        if (m_lines == m_decoded) {
            if (!m_decoder)
                return false;
            try {
                unsigned char* rows[1] = {kept};
                // Damage is tested before m_decoded advances, so a made-up row is neither counted
                // nor copied out.
                if (m_decoder->readScanlines(rows, 1) != 1 || damaged())
                    return false;
                ++m_decoded;
                // With the last row in, the buffer alone serves later renders, so the decoder and
                // the compressed bytes can go.
                if (m_decoded == m_imageHeight) {
                    m_decoder->finish();
                    m_decoder.reset();
                    m_bytes.clear();
                    m_bytes.shrink_to_fit();
                }
            } catch (const LibjpegError&) {
                // A failure at the very end leaves every row decoded: the image stands.
                if (m_decoded != m_imageHeight)
                    return false;
                m_decoder.reset();
            }
        }
        std::memcpy(row, kept, rowBytes);
        ++m_lines;
        return true;
    }
    // Without a buffer the row is decoded directly into the caller's memory, and nothing is left
    // for a later render.
    if (!m_decoder || m_lines >= m_decoder->outputHeight())
        return false;
    try {
        unsigned char* rows[1] = {row};
        if (m_decoder->readScanlines(rows, 1) != 1 || damaged())
            return false;
    } catch (const LibjpegError&) {
        return false;
    }
    ++m_lines;
    return true;
}

// Passes over rows that are already decoded and returns how many it skipped, which may be fewer
// than asked. At row 100 with 160 decoded, a request for 100 skips 60 and the caller has to read
// the rest.
int JpegRenderer::skipScanlines(int count)
{
    if (!m_image || count <= 0 || m_lines >= m_decoded)
        return 0;
    const unsigned n = std::min(unsigned(count), m_decoded - m_lines);
    m_lines += n;
    return int(n);
}

void JpegRenderer::closeSource()
{
    {
        QMutexLocker lock(&m_imageLock);
        m_rendering = false;
        // Kept with the decoder at its position for the next render: a master's while the
        // renderer stays cached (purge), a thumbnail's or preview's only until a render ends whole
        // (nothing would purge it).
        const bool keep = m_error == kAbortCode || (m_error == 0 && !m_ownData);
        // A purge that came during the render overrides the wish to keep. When kept, m_imageFrom
        // still refers to the asset, so that the next openSource can recognise its rows.
        if (m_image && keep && !m_dropAfterRender) {
            m_users.clear();
            if (!m_ownData)
                m_data.reset();
            return;
        }
        m_dropAfterRender = false;
        m_image.reset();
        m_imageFrom.reset();
        m_decoded = 0;
    }
    if (m_decoder) {
        try {
            if (m_error == 0)
                m_decoder->finish();
        } catch (const LibjpegError&) {
            // The tiles are out already; the decoder goes anyway.
        }
        if (m_error != 1017)
            m_decoder.reset();
    }
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_users.clear();
    if (!m_ownData)
        m_data.reset();
}

// The caller must hold m_imageLock, as openSource and purge do.
void JpegRenderer::dropDecodedLocked()
{
    m_image.reset();
    m_imageFrom.reset();
    m_decoded = 0;
    m_decoder.reset();
    // clear() alone would keep the capacity allocated; shrink_to_fit asks for the memory back.
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}

bool JpegRenderer::damaged() const
{
    const JpegDecompressor::Damage d = m_decoder ? m_decoder->damage() : JpegDecompressor::Damage::None;
    if (d == JpegDecompressor::Damage::None)
        return false;
    // Past missing data the codec makes rows up: none of them reaches a tile.
    qWarning("JpegRenderer: the JPEG data %s%s; the rest of the picture is not rendered",
             d == JpegDecompressor::Damage::Truncated   ? "end before the end marker"
             : d == JpegDecompressor::Damage::EndsEarly ? "end before the picture does"
                                                        : "are corrupt: ",
             d == JpegDecompressor::Damage::Corrupt ? m_decoder->damageReason() : "");
    return true;
}

int JpegRenderer::decodesStarted() { return s_decodes.load(std::memory_order_relaxed); }

void JpegRenderer::logError() { qDebug() << "JpegReaderAsset::run() - JPEG code has signaled an error"; }

// Marks the renderer as used and, for a master's picture, pins room in the tile allocator once
// until purge takes it back. Nothing is pinned for caller-supplied data, in the purge zone or
// without a stack.
void JpegRenderer::touched()
{
    touch();
    if (m_ownData || m_pinned)
        return;
    if (m_allocFlags.load() & PurgeZoneBit)
        return;
    AssetPtr<TileStack> s = stack();
    if (s.isNull())
        return;
    auto* tiles = dynamic_cast<StackTileAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("StackTile")));
    QMutexLocker lock(&m_pinLock);
    // m_pinned is tested again under the lock, since another thread may have pinned after the
    // first test.
    if (m_pinned || !tiles)
        return;
    const QSize size = s->sizeAt(step());
    const int count = s->tilesIn(QRect(QPoint(0, 0), size), step()).size();
    // Half of the tiles at this step, rounded up: 35 tiles give 18.
    m_pinnedCount = (count + 1) / 2;
    tiles->pin(m_pinnedCount);
    m_pinned = true;
}

// Drops the decoded picture, then the stack's tiles at this step and the pin. During a render the
// picture is only marked, because readScanline uses the buffer and the decoder without the lock.
void JpegRenderer::purge()
{
    {
        QMutexLocker lock(&m_imageLock);
        if (m_rendering)
            m_dropAfterRender = true;
        else if (m_image)
            dropDecodedLocked();
    }
    if (!m_pinned)
        return;
    AssetPtr<TileStack> s = stack();
    auto* tiles = dynamic_cast<StackTileAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("StackTile")));
    QMutexLocker lock(&m_pinLock);
    if (!m_pinned)
        return;
    if (!s.isNull()) {
        const QSize size = s->sizeAt(step());
        for (const AssetPtr<StackTile>& t : s->tilesIn(QRect(QPoint(0, 0), size), step()))
            t->doPurge();
    }
    // Gives back the count stored when pinning, not a new one, and does so even when the stack is
    // gone.
    if (tiles)
        tiles->unpin(m_pinnedCount);
    m_pinnedCount = 0;
    m_pinned = false;
}

// Reads the picture size from the header without decoding rows. Null or undecodable data give (-1,
// -1); data not yet loaded throw a Blocked status carrying the wait list, which the caller must
// let through or handle.
QSize JpegRenderer::readSize(AssetPtr<IoDataAsset>& data)
{
    if (data.isNull())
        return QSize(-1, -1);
    AutoUser user;
    user.record(data.get());
    if (!data->valid()) {
        TMWaitList* list = data->waitRedispatch();
        if (!data->valid())
            throw TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
    }
    try {
        std::vector<unsigned char> bytes = bytesOf(data.get());
        JpegDecompressor decoder;
        decoder.create();
        decoder.setSourceMemory(bytes.data(), static_cast<unsigned long>(bytes.size()));
        decoder.readHeader(true);
        return QSize(int(decoder.imageWidth()), int(decoder.imageHeight()));
    } catch (const LibjpegError&) {
        return QSize(-1, -1);
    }
}

Asset* makeJpegRenderer(const AssetPtr<TileStack>& stack) { return new JpegRenderer(stack); }
