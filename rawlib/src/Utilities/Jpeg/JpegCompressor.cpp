/*
 * Drives libjpeg compression and collects the result either in a caller's fixed buffer or in a
 * growing list of chunks. create() must come before the setters, because it clears the codec
 * struct; the destination and the settings follow, then start(), profiles, scanlines and finish().
 * During the run the codec calls back into the destination installed last, and codec errors
 * surface from these methods as exceptions. The chunked compressor borrows the codec while the
 * codec keeps a pointer into it, so both must live until compression has finished.
 */
#include "Utilities/Jpeg/JpegCompressor.h"

#include <QDebug>
#include <cstdlib>
#include <cstring>

#include "Utilities/Jpeg/JpegMarkers.h"

// libjpeg requires that error_exit does not return to it, and the throw ensures that. The message
// has to be formatted first, from the error state held in the codec's error manager.
void exceptionalLibjpegErrorExit(jpeg_common_struct* cinfo)
{
    char message[JMSG_LENGTH_MAX] = {0};
    (*cinfo->err->format_message)(cinfo, message);
    qDebug() << "libjpeg error:" << message;
    throw LibjpegError(message);
}

void libjpegOutputMessage(jpeg_common_struct* cinfo)
{
    char message[JMSG_LENGTH_MAX] = {0};
    (*cinfo->err->format_message)(cinfo, message);
    qDebug() << "libjpeg:" << message;
}

// These calls go through mem, which jpeg_create_compress sets up, so they need a created codec.
// The memory belongs to the given pool and is released with it, not block by block.
void* JpegMemoryManager::allocateSmall(int pool, unsigned long bytes)
{
    return m_codec->mem->alloc_small(m_codec, pool, bytes);
}
void* JpegMemoryManager::allocateLarge(int pool, unsigned long bytes)
{
    return m_codec->mem->alloc_large(m_codec, pool, bytes);
}
JSAMPARRAY JpegMemoryManager::allocateSample2DArray(int pool, unsigned samplesPerRow, unsigned rows)
{
    return m_codec->mem->alloc_sarray(m_codec, pool, samplesPerRow, rows);
}
JBLOCKARRAY JpegMemoryManager::allocateBlock2DArray(int pool, unsigned blocksPerRow, unsigned rows)
{
    return m_codec->mem->alloc_barray(m_codec, pool, blocksPerRow, rows);
}
void JpegMemoryManager::freePool(int pool) { m_codec->mem->free_pool(m_codec, pool); }
void JpegMemoryManager::selfDestruct() { m_codec->mem->self_destruct(m_codec); }

// ---- fixed-capacity memory destination --------------------------------------------------

namespace {
void memInitDestination(j_compress_ptr) {}
// libjpeg calls this as soon as the free count reaches zero, so output that exactly fills the
// buffer is refused as well.
boolean memEmptyBuffer(j_compress_ptr cinfo)
{
    // The caller's buffer is full: refuse rather than write past it.
    ERREXIT(cinfo, JERR_BUFFER_SIZE);
    return FALSE;
}
void memTermDestination(j_compress_ptr) {}
} // namespace

JpegCompressor::JpegCompressor() : m_block(new Block())
{
    m_block->created = 0;
    m_block->finishedDest = nullptr;
    // err must be in place before jpeg_create_compress, which may already report errors through
    // it. jpeg_std_error fills in default handlers, so the two replacements have to come after it;
    // the default error_exit would end the process.
    m_block->codec.err = jpeg_std_error(&m_block->error);
    m_block->error.error_exit = [](j_common_ptr c) { exceptionalLibjpegErrorExit(c); };
    m_block->error.output_message = libjpegOutputMessage;
    m_codec = reinterpret_cast<jpeg_common_struct*>(&m_block->codec);
}

JpegCompressor::~JpegCompressor()
{
    destroy();
    delete m_block;
}

void JpegCompressor::create()
{
    int expected = 0;
    // The exchange lets one caller through, so a repeated call does not create twice; destroy()
    // uses the reverse exchange so as not to free twice. After destroy() the codec can be created
    // again.
    if (m_block->created.compare_exchange_strong(expected, 1)) {
        jpeg_create_compress(&m_block->codec);
        m_block->codec.err = &m_block->error;
    }
}

void JpegCompressor::destroy()
{
    int expected = 1;
    if (m_block->created.compare_exchange_strong(expected, 0))
        jpeg_destroy_compress(&m_block->codec);
}

unsigned JpegCompressor::imageWidth() const { return m_block->codec.image_width; }
unsigned JpegCompressor::imageHeight() const { return m_block->codec.image_height; }
unsigned JpegCompressor::nextScanline() const { return m_block->codec.next_scanline; }
void JpegCompressor::setImageWidth(unsigned w) { m_block->codec.image_width = w; }
void JpegCompressor::setImageHeight(unsigned h) { m_block->codec.image_height = h; }
void JpegCompressor::setInputComponents(int n) { m_block->codec.input_components = n; }
void JpegCompressor::setInputColorSpace(eColorSpace cs) { m_block->codec.in_color_space = J_COLOR_SPACE(cs); }
// Depends on the input colour space being set, and resets quality and sampling; setQuality and the
// sampling factors therefore come after it.
void JpegCompressor::setDefaults() { jpeg_set_defaults(&m_block->codec); }
void JpegCompressor::setQuality(int quality, bool forceBaseline)
{
    jpeg_set_quality(&m_block->codec, quality, forceBaseline ? TRUE : FALSE);
}

void JpegCompressor::setMemoryDestination(void* buffer, int capacity)
{
    MemoryDestination& d = m_block->memDest;
    d.buffer = static_cast<unsigned char*>(buffer);
    d.capacity = capacity > 0 ? size_t(capacity) : 0;
    d.mgr.init_destination = memInitDestination;
    d.mgr.empty_output_buffer = memEmptyBuffer;
    d.mgr.term_destination = memTermDestination;
    d.mgr.next_output_byte = d.buffer;
    d.mgr.free_in_buffer = d.capacity;
    m_block->codec.dest = &d.mgr;
}

void JpegCompressor::setComponentHorizontalSamplingFactor(int component, int factor)
{
    // comp_info stays null until setDefaults() has run. A call before that, or with a component
    // out of range, is ignored silently.
    if (m_block->codec.comp_info && component >= 0 && component < m_block->codec.num_components)
        m_block->codec.comp_info[component].h_samp_factor = factor;
}
void JpegCompressor::setComponentVerticalSamplingFactor(int component, int factor)
{
    if (m_block->codec.comp_info && component >= 0 && component < m_block->codec.num_components)
        m_block->codec.comp_info[component].v_samp_factor = factor;
}

void JpegCompressor::start(bool writeAllTables) { jpeg_start_compress(&m_block->codec, writeAllTables ? TRUE : FALSE); }
void JpegCompressor::abort() { jpeg_abort_compress(&m_block->codec); }
void JpegCompressor::finish()
{
    // Remembers which destination this run used, so that compressedSize() can tell the memory
    // buffer from a chunked destination.
    m_block->finishedDest = m_block->codec.dest;
    jpeg_finish_compress(&m_block->codec);
}

void JpegCompressor::writeIccProfile(const unsigned char* d, unsigned n) { write_icc_profile(&m_block->codec, d, n); }
void JpegCompressor::writeXmpProfile(const unsigned char* d, unsigned n) { write_xmp_profile(&m_block->codec, d, n); }
void JpegCompressor::writeIptcProfile(const unsigned char* d, unsigned n) { write_iptc_profile(&m_block->codec, d, n); }

unsigned JpegCompressor::writeScanlines(unsigned char** rows, unsigned count)
{
    return jpeg_write_scanlines(&m_block->codec, rows, count);
}

unsigned long JpegCompressor::compressedSize() const
{
    const MemoryDestination& d = m_block->memDest;
    // The result is 0 until a run into the memory buffer has been finished. After that the write
    // pointer marks the end: 1500 bytes past the start means a size of 1500.
    if (m_block->finishedDest != &d.mgr || !d.buffer)
        return 0;
    return static_cast<unsigned long>(d.mgr.next_output_byte - d.buffer);
}

// Redirects the codec's output to the new object, replacing any earlier destination. The caller
// owns the result and deletes it.
IBufferedJpegCompressor* JpegCompressor::createAndInitBufferedCompressor() const
{
    auto* b = new CBufferedJpegCompressor();
    if (!b->init(&m_block->codec)) {
        delete b;
        return nullptr;
    }
    return b;
}

// ---- chunked destination ----------------------------------------------------------------

CBufferedJpegCompressor::CBufferedJpegCompressor() { std::memset(&m_dest, 0, sizeof m_dest); }
CBufferedJpegCompressor::~CBufferedJpegCompressor() { destroy(); }

bool CBufferedJpegCompressor::init(jpeg_compress_struct* codec)
{
    destroy();
    m_codec = codec;
    m_dest.pub.init_destination = [](j_compress_ptr c) {
        reinterpret_cast<buffered_destination_mgr*>(c->dest)->owner->initializeDestination();
    };
    m_dest.pub.empty_output_buffer = [](j_compress_ptr c) -> boolean {
        return reinterpret_cast<buffered_destination_mgr*>(c->dest)->owner->emptyBuffer() ? TRUE : FALSE;
    };
    m_dest.pub.term_destination = [](j_compress_ptr c) {
        reinterpret_cast<buffered_destination_mgr*>(c->dest)->owner->terminameDestination();
    };
    // Left empty here; the first chunk is allocated when the codec starts and calls
    // initializeDestination().
    m_dest.pub.next_output_byte = nullptr;
    m_dest.pub.free_in_buffer = 0;
    m_dest.owner = this;
    codec->dest = &m_dest.pub;
    m_initialized = true;
    return true;
}

bool CBufferedJpegCompressor::addChunk()
{
    unsigned char* chunk = static_cast<unsigned char*>(std::malloc(kChunkSize));
    if (!chunk)
        return false;
    // Entered at full length; just the last chunk is shortened, when the codec closes the
    // destination.
    m_chunks.emplace_back(chunk, kChunkSize);
    m_dest.pub.next_output_byte = chunk;
    m_dest.pub.free_in_buffer = kChunkSize;
    return true;
}

void CBufferedJpegCompressor::initializeDestination()
{
    if (!addChunk())
        ERREXIT(reinterpret_cast<j_common_ptr>(m_codec), JERR_OUT_OF_MEMORY);
}

bool CBufferedJpegCompressor::emptyBuffer()
{
    // The codec calls this only when the current chunk is full, so it keeps its length.
    return addChunk();
}

void CBufferedJpegCompressor::terminameDestination() { fixLastBufferSize(); }

void CBufferedJpegCompressor::fixLastBufferSize()
{
    // With 200000 bytes still free, the last chunk is cut to 62144. Until this has run, size() and
    // the writers count its unwritten tail too.
    if (!m_chunks.empty())
        m_chunks.back().second = unsigned(kChunkSize - m_dest.pub.free_in_buffer);
}

unsigned CBufferedJpegCompressor::size() const
{
    unsigned total = 0;
    for (const auto& c : m_chunks)
        total += c.second;
    return total;
}

// The caller must provide room for size() bytes at dst.
void CBufferedJpegCompressor::serializeData(unsigned char* dst)
{
    for (const auto& c : m_chunks) {
        std::memcpy(dst, c.first, c.second);
        dst += c.second;
    }
}

unsigned CBufferedJpegCompressor::writeOutput(QFile& file)
{
    unsigned total = 0;
    for (const auto& c : m_chunks) {
        // A failed or short write is logged and the loop goes on with the next chunk, so a caller
        // detects failure by comparing the returned total with size().
        qint64 n = file.write(reinterpret_cast<const char*>(c.first), c.second);
        if (n > 0)
            total += unsigned(n);
        if (n == -1 || n < qint64(c.second))
            qDebug() << "CBufferedJpegCompressor::writeOutput: write error, bytes written = " << n
                     << ", should have written: " << c.second;
    }
    return total;
}

unsigned CBufferedJpegCompressor::writeOutput(QDataStream& stream)
{
    unsigned total = 0;
    for (const auto& c : m_chunks) {
        // writeRawData adds no length prefix, so a reader of the stream must learn the size by
        // other means.
        int n = stream.writeRawData(reinterpret_cast<const char*>(c.first), int(c.second));
        if (n > 0)
            total += unsigned(n);
        if (n == -1 || n < int(c.second))
            qDebug() << "CBufferedJpegCompressor::writeOutput: write error, bytes written = " << n
                     << ", should have written: " << c.second;
    }
    return total;
}

void CBufferedJpegCompressor::destroy()
{
    m_initialized = false;
    for (auto& c : m_chunks)
        std::free(c.first);
    m_chunks.clear();
}
