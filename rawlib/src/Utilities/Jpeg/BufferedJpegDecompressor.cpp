// The buffered JPEG source; see BufferedJpegDecompressor.h.

#include "Utilities/Jpeg/BufferedJpegDecompressor.h"

#include <algorithm>

#include "../../../../shims/imageio/JpegDamage.h"


namespace {
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
}

BufferedJpegDecompressor::BufferedJpegDecompressor() = default;

BufferedJpegDecompressor::~BufferedJpegDecompressor()
{
    destroy();
    delete m_held;
    delete[] m_staging;
}

unsigned char* BufferedJpegDecompressor::buffer()
{
    // Allocated on first use and kept until the destructor; destroy() leaves it alone.
    if (!m_staging)
        m_staging = new unsigned char[4096];
    return m_staging;
}

void BufferedJpegDecompressor::destroy()
{
    m_initialized = false;
    if (m_held)
        m_held->dealloc();
}

bool BufferedJpegDecompressor::init(jpeg_decompress_struct* codec, const IMemoryBufferPtr<unsigned char>& buffer)
{
    delete m_held;
    m_held = buffer.clonedPtr();
    m_source.mgr.init_source = [](j_decompress_ptr) {};
    m_source.mgr.term_source = [](j_decompress_ptr) {};
    m_source.mgr.resync_to_restart = jpeg_resync_to_restart;
    m_source.mgr.skip_input_data = &BufferedJpegDecompressor::skip;
    m_source.mgr.fill_input_buffer = &BufferedJpegDecompressor::fill;
    m_source.mgr.next_input_byte = nullptr;
    m_source.mgr.bytes_in_buffer = 0;
    m_source.owner = this;
    codec->src = &m_source.mgr;
    m_initialized = true;
    return true;
}

boolean BufferedJpegDecompressor::fill(j_decompress_ptr cinfo)
{
    // mgr is the first member of Source, so the codec's pointer can be cast back to reach the
    // owner.
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    BufferedJpegDecompressor* self = src->owner;
    IMemoryBufferPtr<unsigned char>* p = self->m_held;
    const int avail = p && p->size() > 0 ? p->available() : 0;
    if (avail > 0) {
        // In small pieces, so that the decoder warns of every bad code (see kDecoderPiece).
        const int n = std::min(avail, int(lmv::jpegdamage::kDecoderPiece));
        src->mgr.next_input_byte = static_cast<unsigned char*>(*p);
        src->mgr.bytes_in_buffer = size_t(n);
        // A piece that begins where the last one ended lengthens the run; otherwise a new run
        // starts. bytesBehind depends on this.
        if (src->mgr.next_input_byte != src->runEnd)
            src->run = src->mgr.next_input_byte;
        src->runEnd = src->mgr.next_input_byte + n;
        *p += n;
        self->m_startOfFile = false;
        return TRUE;
    }
    // Having no byte at all is fatal; data that merely stops early gets a warning and a made-up
    // end marker, so the decoder can finish with what it has.
    if (self->m_startOfFile)
        ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->mgr.next_input_byte = kEndOfImage;
    src->mgr.bytes_in_buffer = 2;
    return TRUE;
}

size_t BufferedJpegDecompressor::bytesBehind(j_decompress_ptr cinfo)
{
    // The fill callback identifies this kind of source; only then is the cast below valid.
    if (!cinfo->src || cinfo->src->fill_input_buffer != &BufferedJpegDecompressor::fill)
        return 0;
    const auto* src = reinterpret_cast<const Source*>(cinfo->src);
    const unsigned char* at = src->mgr.next_input_byte;
    // After two adjoining pieces of 100 bytes, with the decoder 30 bytes into the second, the
    // answer is 130.
    return src->run && at >= src->run && at <= src->runEnd ? size_t(at - src->run) : 0;
}

void BufferedJpegDecompressor::skip(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // With 10 bytes buffered, skipping 25 drops the 10, refills and goes on with 15. Past the end
    // each refill supplies the 2 marker bytes, so the loop still ends.
    while (n > long(src->bytes_in_buffer)) {
        n -= long(src->bytes_in_buffer);
        fill(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= size_t(n);
}

