/*
 * Wraps one libjpeg decompression object: feeds it bytes from a QFile or a memory block, turns its
 * warnings into a damage kind with a reason, and forwards the decoding calls. A caller runs
 * create, sets a source, reads the header, picks scale and colour space, then calls start,
 * readScanlines until the rows are done, and finish; markers to keep are registered before
 * readHeader. The sources pass data on in small pieces and close a short stream with an end marker
 * of their own, so that libjpeg warns and goes on. Those warnings reach emitMessage, which looks
 * back into the source through the shared Block.
 */
#include "Utilities/Jpeg/JpegDecompressor.h"

#include "Utilities/Jpeg/BufferedJpegDecompressor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Utilities/Jpeg/JpegMarkers.h"
#include "../../../../shims/imageio/JpegDamage.h"

namespace {
// Both sources point libjpeg here once their input is used up, so the decoder meets an end marker
// and closes the image instead of asking for more.
const JOCTET kEoi[2] = {0xFF, JPEG_EOI};

// Shared by the sources: skip n bytes, refilling with the plain fill as needed.
void skipInput(j_decompress_ptr cinfo, long n)
{
    // libjpeg lets callers pass a zero or negative count, which must leave the source as it is.
    if (n <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // Skipping 1000 bytes with 300 left drops the 300, refills and goes on with 700. Past the end
    // of the data a refill still yields the two bytes of kEoi, so the loop comes to an end.
    while (n > long(src->bytes_in_buffer)) {
        n -= long(src->bytes_in_buffer);
        src->bytes_in_buffer = 0;
        (*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= size_t(n);
}

// pub must stay the first member: libjpeg holds a pointer to it alone, and the callbacks cast that
// back to the whole struct. Struct and buffer live in the codec's permanent pool and last until
// the codec is destroyed.
struct QFileSource {
    jpeg_source_mgr pub;
    QFile* file;
    JOCTET* buffer;     // the end of the piece before (jpegdamage::kKeptBehind bytes), then the piece
    bool startOfFile;
    size_t at, filled;  // the part of the piece not yet handed over
    size_t kept;        // bytes of the piece before held just before this one
    JOCTET* piece() const { return buffer + lmv::jpegdamage::kKeptBehind; }
};
constexpr size_t kInputBuffer = 4096;

boolean qfileFill(j_decompress_ptr cinfo)
{
    QFileSource* src = reinterpret_cast<QFileSource*>(cinfo->src);
    // The file is read only when the whole piece has been handed over; until then a call just
    // passes on the next part of it.
    if (src->at == src->filled) {
        const size_t keep = std::min(lmv::jpegdamage::kKeptBehind, src->filled);
        if (keep > 0) {
            // The tail must move in front of the piece before the read overwrites it, so that
            // emitMessage can look back across the border between two reads.
            std::memmove(src->piece() - keep, src->piece() + src->filled - keep, keep);
            src->kept = keep;
        }
        const qint64 n = src->file->read(reinterpret_cast<char*>(src->piece()), qint64(kInputBuffer));
        src->at = 0;
        // A failed read (-1) is treated like the end of the file.
        src->filled = n > 0 ? size_t(n) : 0;
    }
    if (src->filled == 0) {
        // A file without a single byte is an error; one that stops midway only warns and gets the
        // end marker.
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t n = std::min(lmv::jpegdamage::kDecoderPiece, src->filled - src->at);
    src->pub.next_input_byte = src->piece() + src->at;
    src->pub.bytes_in_buffer = n;
    src->at += n;
    src->startOfFile = false;
    return TRUE;
}
} // namespace

jpeg_source_mgr* jpeg_qfile_src(jpeg_decompress_struct* cinfo, QFile* file)
{
    // The fill function tells whether the codec already has a source of this kind. It is then
    // reused, because permanent pool memory is not given back before the codec is destroyed and
    // would pile up with each file.
    if (!cinfo->src || cinfo->src->fill_input_buffer != qfileFill) {
        auto* src = static_cast<QFileSource*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(QFileSource)));
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT,
                                       lmv::jpegdamage::kKeptBehind + kInputBuffer));
        cinfo->src = &src->pub;
    }
    QFileSource* src = reinterpret_cast<QFileSource*>(cinfo->src);
    src->pub.init_source = [](j_decompress_ptr c) { reinterpret_cast<QFileSource*>(c->src)->startOfFile = true; };
    src->pub.fill_input_buffer = qfileFill;
    src->pub.skip_input_data = skipInput;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = [](j_decompress_ptr) {};
    src->file = file;
    // With at equal to filled the first request reads from the file, and with filled at 0 no bytes
    // of an earlier file are kept as the tail.
    src->at = src->filled = src->kept = 0;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    return &src->pub;
}

JpegDecompressor::JpegDecompressor() : m_block(new Block())
{
    m_block->created = 0;
    m_block->codec.err = jpeg_std_error(&m_block->error);
    m_block->error.error_exit = [](j_common_ptr c) { exceptionalLibjpegErrorExit(c); };
    m_block->error.output_message = libjpegOutputMessage;
    // Saved before it is replaced in the next step, since emitMessage passes each message on to
    // it.
    m_block->error.standardEmit = m_block->error.emit_message;
    m_block->error.emit_message = emitMessage;
    m_codec = reinterpret_cast<jpeg_common_struct*>(&m_block->codec);
}

// libjpeg gives a negative level for warnings and 0 or more for trace messages. The first warning
// that classify counts as damage is kept; one it rates None leaves the way open for a later one.
// The cast to Block works because codec is its first member.
void JpegDecompressor::emitMessage(j_common_ptr codec, int level)
{
    auto* err = static_cast<ErrorManager*>(codec->err);
    if (level < 0 && err->damage == Damage::None) {
        // The bytes the decoder passed over are read where its source still holds them.
        const auto* block = reinterpret_cast<const Block*>(codec);
        const jpeg_source_mgr* src = block->codec.src;
        const JOCTET* at = src ? src->next_input_byte : nullptr;
        size_t behind = 0;
        // behind is the number of readable bytes before at, and is worked out only when at lies
        // within the source's own buffer. While libjpeg stands on kEoi, it stays 0 for these two
        // sources.
        if (src == &block->memSrc.mgr && at >= block->memSrc.data && at <= block->memSrc.data + block->memSrc.size)
            behind = size_t(at - block->memSrc.data);
        else if (src && src->fill_input_buffer == qfileFill) {
            const auto* q = reinterpret_cast<const QFileSource*>(src);
            // The kept tail adds to the reach: 10 bytes into a piece with 64 kept bytes before it,
            // 74 may be looked at.
            if (at >= q->piece() && at <= q->piece() + q->filled)
                behind = size_t(at - q->piece()) + q->kept;
        } else {
            behind = BufferedJpegDecompressor::bytesBehind(reinterpret_cast<j_decompress_ptr>(codec));
        }
        const lmv::jpegdamage::Finding found = lmv::jpegdamage::classify(*err, at, behind);
        err->damage = Damage(found.kind);
        err->why = found.why;
    }
    err->standardEmit(codec, level);
}

// emitMessage casts one enum to the other by number, so their values have to agree.
static_assert(int(JpegDecompressor::Damage::Corrupt) == int(lmv::jpegdamage::Kind::Corrupt) &&
                  int(JpegDecompressor::Damage::Truncated) == int(lmv::jpegdamage::Kind::Truncated) &&
                  int(JpegDecompressor::Damage::EndsEarly) == int(lmv::jpegdamage::Kind::EndsEarly),
              "the codec's damage kinds are those of the warnings");

const char* JpegDecompressor::damageReason() const
{
    return m_block->error.damage == Damage::None ? "" : m_block->error.why;
}

JpegDecompressor::~JpegDecompressor()
{
    // Must come before the delete, as libjpeg's memory pools are reached through the codec inside
    // the block.
    destroy();
    delete m_block;
}

void JpegDecompressor::create()
{
    int expected = 0;
    // A second create without a destroy in between does nothing; initialising a live codec again
    // would lose its pools and its source.
    if (m_block->created.compare_exchange_strong(expected, 1)) {
        jpeg_create_decompress(&m_block->codec);
        m_block->codec.err = &m_block->error;
        m_block->error.damage = Damage::None;
    }
}

void JpegDecompressor::destroy()
{
    int expected = 1;
    if (m_block->created.compare_exchange_strong(expected, 0))
        jpeg_destroy_decompress(&m_block->codec);
}

unsigned JpegDecompressor::imageWidth() const { return m_block->codec.image_width; }
unsigned JpegDecompressor::imageHeight() const { return m_block->codec.image_height; }
unsigned JpegDecompressor::outputWidth() const { return m_block->codec.output_width; }
unsigned JpegDecompressor::outputHeight() const { return m_block->codec.output_height; }
unsigned JpegDecompressor::outputScanline() const { return m_block->codec.output_scanline; }
int JpegDecompressor::imageComponetsNumber() const { return m_block->codec.num_components; }
int JpegDecompressor::outputComponetsNumber() const { return m_block->codec.output_components; }
void JpegDecompressor::setScaleNum(unsigned n) { m_block->codec.scale_num = n; }
void JpegDecompressor::setScaleDenom(unsigned d) { m_block->codec.scale_denom = d; }

// Doubles the denominator until both sides, divided in whole numbers, fit maxSize: 6000 x 4000
// with a limit of 1000 passes 2 and 4 and stops at 8, as 6000 / 8 = 750. It gives up at 16 even if
// the picture is still larger. False means the picture fits as it is and the scale was not
// touched. Call it between readHeader and start.
bool JpegDecompressor::setupScaleForSize(unsigned long maxSize)
{
    unsigned denom = 1;
    while (imageWidth() / denom > maxSize || imageHeight() / denom > maxSize) {
        denom *= 2;
        if (denom >= 16)
            break;
    }
    if (denom == 1)
        return false;
    setScaleNum(1);
    setScaleDenom(denom);
    return true;
}

void JpegDecompressor::saveMarkers(int marker, unsigned lengthLimit)
{
    jpeg_save_markers(&m_block->codec, marker, lengthLimit);
}
void JpegDecompressor::setOutputColorSpace(eColorSpace cs) { m_block->codec.out_color_space = J_COLOR_SPACE(cs); }
void JpegDecompressor::setComponentHorizontalSamplingFactor(int c, int f)
{
    // Without a component table, as before the header is read, or with an index out of range, the
    // call is dropped.
    if (m_block->codec.comp_info && c >= 0 && c < m_block->codec.num_components)
        m_block->codec.comp_info[c].h_samp_factor = f;
}
void JpegDecompressor::setComponentVerticalSamplingFactor(int c, int f)
{
    if (m_block->codec.comp_info && c >= 0 && c < m_block->codec.num_components)
        m_block->codec.comp_info[c].v_samp_factor = f;
}

void JpegDecompressor::setSourceFile(QFile* file)
{
    m_block->error.damage = Damage::None;
    jpeg_qfile_src(&m_block->codec, file);
}

// The bytes are not copied and must outlive the decoding. Null data counts as an empty block, for
// which the first request raises JERR_INPUT_EMPTY.
void JpegDecompressor::setSourceMemory(unsigned char* data, unsigned long size)
{
    m_block->error.damage = Damage::None;
    MemorySource& s = m_block->memSrc;
    s.data = data;
    s.size = data ? size : 0;
    s.startOfFile = true;
    s.at = 0;
    s.mgr.init_source = [](j_decompress_ptr) {};
    s.mgr.fill_input_buffer = [](j_decompress_ptr c) -> boolean {
        // The block in small pieces (see kDecoderPiece); asking past its end means the stream
        // ended early.
        MemorySource* src = reinterpret_cast<MemorySource*>(c->src);
        if (src->at < src->size) {
            const size_t n = std::min(lmv::jpegdamage::kDecoderPiece, src->size - src->at);
            src->mgr.next_input_byte = src->data + src->at;
            src->mgr.bytes_in_buffer = n;
            src->at += n;
            src->startOfFile = false;
            return TRUE;
        }
        if (src->startOfFile)
            ERREXIT(c, JERR_INPUT_EMPTY);
        WARNMS(c, JWRN_JPEG_EOF);
        src->mgr.next_input_byte = kEoi;
        src->mgr.bytes_in_buffer = 2;
        return TRUE;
    };
    s.mgr.skip_input_data = skipInput;
    s.mgr.resync_to_restart = jpeg_resync_to_restart;
    s.mgr.term_source = [](j_decompress_ptr) {};
    s.mgr.next_input_byte = nullptr;
    s.mgr.bytes_in_buffer = 0;
    m_block->codec.src = &s.mgr;
}

// A result of 0, as for a buffered source, turns off the size check in start.
uint64_t JpegDecompressor::sourceBytes() const
{
    const jpeg_decompress_struct& c = m_block->codec;
    if (c.src == &m_block->memSrc.mgr)
        return m_block->memSrc.size;
    if (c.src && c.src->fill_input_buffer == qfileFill) {
        const qint64 size = reinterpret_cast<const QFileSource*>(c.src)->file->size();
        return size > 0 ? uint64_t(size) : 0;
    }
    return 0;
}

bool JpegDecompressor::start()
{
    jpeg_decompress_struct& c = m_block->codec;
    // A few hundred bytes may claim 50000 x 30000 pixels, and the start of a progressive file
    // allocates its whole frame: refused before, where the data cannot hold that many (flat
    // arithmetic-coded areas stay under 4096 pixels a byte; small pictures pass whatever their file).
    if (const uint64_t bytes = sourceBytes()) {
        const uint64_t pixels = uint64_t(c.image_width) * c.image_height;
        // For 50000 x 30000 = 1.5e9 pixels the source needs at least 366211 bytes, since 366210 *
        // 4096 falls just short. Up to 65536 pixels, such as 256 x 256, the source's size does not
        // matter.
        if (pixels > (uint64_t(1) << 16) && pixels > bytes * 4096)
            throw LibjpegError("the header claims " + std::to_string(c.image_width) + " x " +
                               std::to_string(c.image_height) + " pixels, more than the data can hold");
    }
    const bool started = jpeg_start_decompress(&c) == TRUE;
    // A progressive file is read whole by the start. One cut between two scans, its end marker
    // put back, gives no warning: coefficients that no encoder leaves out never came.
    if (started && c.progressive_mode && c.coef_bits && m_block->error.damage == Damage::None)
        for (int comp = 0; comp < c.num_components; ++comp)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (c.coef_bits[comp][k] < 0) {
                    // coef_bits holds -1 for a coefficient that no scan has brought; one such
                    // entry among the 64 of any component is enough. Damage already found by a
                    // warning is not replaced.
                    m_block->error.damage = Damage::EndsEarly;
                    m_block->error.why = "scans the picture needs are missing";
                }
    return started;
}
// libjpeg also frees the image's pool here, with the saved markers in it, so metadata must be read
// or copied before finish or abort.
bool JpegDecompressor::finish() { return jpeg_finish_decompress(&m_block->codec) == TRUE; }
void JpegDecompressor::abort() { jpeg_abort_decompress(&m_block->codec); }
void JpegDecompressor::setupReadIccProfile() { setup_read_icc_profile(&m_block->codec); }
bool JpegDecompressor::readIccProfile(unsigned char** out, unsigned* size)
{
    return read_icc_profile(&m_block->codec, out, size);
}
bool JpegDecompressor::readXmpPacket(unsigned char** out, unsigned* size)
{
    return read_xmp_packet(&m_block->codec, out, size);
}
bool JpegDecompressor::readIptcProfile(unsigned char** out, unsigned* size)
{
    return read_iptc_profile(&m_block->codec, out, size);
}
int JpegDecompressor::readHeader(bool requireImage)
{
    // The result is libjpeg's code and not a yes or no: a stream of tables alone gives
    // JPEG_HEADER_TABLES_ONLY, or an error when an image is required.
    return jpeg_read_header(&m_block->codec, requireImage ? TRUE : FALSE);
}
unsigned JpegDecompressor::readScanlines(unsigned char** rows, unsigned count)
{
    // libjpeg may deliver fewer rows than asked for, so callers repeat until outputScanline
    // reaches outputHeight.
    return jpeg_read_scanlines(&m_block->codec, rows, count);
}

IBufferedJpegDecompressor* JpegDecompressor::createAndInitBufferedDecompressor(
    const IMemoryBufferPtr<unsigned char>& buffer) const
{
    if (m_block->created.load() == 0)
        return nullptr;
    // Possible in a const method because the state lies behind m_block; like the other sources,
    // this one starts with no damage noted.
    m_block->error.damage = Damage::None;
    auto* b = new BufferedJpegDecompressor;
    b->init(&m_block->codec, buffer);
    return b;
}
