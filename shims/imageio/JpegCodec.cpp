#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>

#include <jpeglib.h>
#include <jerror.h>

#include "Codecs.h"
#include "ImageIO.h"
#include "JpegDamage.h"
#include "../../engine/WorkPool.h"

namespace lmv::imageio::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void silent(j_common_ptr) {}

// What the decoder's warnings said of the image data: it goes on past data it cannot read with
// rows of its own, so the first such warning ends the read.
using Damage = jpegdamage::Kind;

struct ReadErrorManager : ErrorManager {
    Damage damage = Damage::None;
    const char* why = "";
    bool header = false;  // the damage is a header's
    bool warned = false;  // any warning, damage or not
};

}  // namespace

// How many bytes before the decoder's place its source keeps readable.
size_t bytesBehind(j_decompress_ptr cinfo);

namespace {

void emitMessage(j_common_ptr cinfo, int level)
{
    auto* err = static_cast<ReadErrorManager*>(reinterpret_cast<ErrorManager*>(cinfo->err));
    if (level < 0)
        err->warned = true;
    if (level >= 0 || err->damage != Damage::None)
        return;
    const auto d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const jpegdamage::Finding found =
        jpegdamage::classify(*cinfo->err, d->src ? d->src->next_input_byte : nullptr, d->src ? bytesBehind(d) : 0);
    err->damage = found.kind;
    err->why = found.why;
    err->header = found.header;
}

// A progressive file cut between two scans (its end marker put back) decodes without a warning:
// some coefficients never came, which no encoder leaves out of a whole file.
bool scansMissing(const jpeg_decompress_struct& cinfo)
{
    if (!cinfo.progressive_mode || !cinfo.coef_bits)
        return false;
    for (int c = 0; c < cinfo.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo.coef_bits[c][k] < 0)
                return true;
    return false;
}

std::string damageText(Damage damage, const char* why, const std::string& path, const jpeg_decompress_struct& cinfo,
                       bool header = false)
{
    if (damage == Damage::Corrupt && header)
        return "'" + path + "' is a damaged JPEG file: " + why;
    const std::string size = std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height);
    switch (damage) {
    case Damage::Truncated: return "'" + path + "' is a truncated JPEG file";
    case Damage::EndsEarly:
        return "'" + path + "' is a damaged JPEG file: its image data end before the picture does (the header gives " +
               size + " pixels)";
    case Damage::Corrupt: return "'" + path + "' is a damaged JPEG file: its image data are corrupt (" + why + ")";
    case Damage::None: break;
    }
    return std::string();
}

// Each progressive scan passes over the whole image: a file of thousands of tiny scans takes
// minutes. Real encoders write about ten.
constexpr int kMaxScans = 500;

void limitScans(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
        longjmp(err->jump, 1);
    }
}

}  // namespace

// The file read in large pieces, handed to the decoder in small ones (jpegdamage::kDecoderPiece:
// so that it warns of every bad code). Otherwise what the library's own file source does: an
// empty file is an error, and a file that ends early gets the warning and an end-of-image marker.
using jpegdamage::kDecoderPiece;

struct FileSource {
    static constexpr size_t kPiece = size_t(1) << 16;
    // The end of the piece before (jpegdamage::kKeptBehind bytes), then the piece.
    static constexpr size_t kBytes = jpegdamage::kKeptBehind + kPiece;
    jpeg_source_mgr base;
    FILE* file;
    bool startOfFile;
    std::unique_ptr<JOCTET[]> buffer;
    size_t at = 0, filled = 0;  // the part of the piece not yet handed over
    size_t kept = 0;            // bytes of the piece before held just before this one
    JOCTET end[2] = {0xFF, JPEG_EOI};
    JOCTET* piece() { return buffer.get() + jpegdamage::kKeptBehind; }
};

void initFileSource(j_decompress_ptr cinfo) { reinterpret_cast<FileSource*>(cinfo->src)->startOfFile = true; }

boolean fillFileSource(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    if (src->at == src->filled) {
        const size_t keep = std::min(jpegdamage::kKeptBehind, src->filled);
        if (keep > 0) {
            memmove(src->piece() - keep, src->piece() + src->filled - keep, keep);
            src->kept = keep;
        }
        src->at = 0;
        src->filled = fread(src->piece(), 1, FileSource::kPiece, src->file);
    }
    if (src->filled == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->base.next_input_byte = src->end;
        src->base.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t n = std::min(kDecoderPiece, src->filled - src->at);
    src->base.next_input_byte = src->piece() + src->at;
    src->base.bytes_in_buffer = n;
    src->at += n;
    src->startOfFile = false;
    return TRUE;
}

// Skipping for any of the sources here: what is skipped past the bytes at hand is filled first.
void skipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        (*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void noSourceStep(j_decompress_ptr) {}

namespace {

// Runs job(k) for k in [0, count): band 0 on the calling thread, each other on a work thread (a
// kept one where the program keeps them), any a thread could not be had for on the calling thread.
template <typename Job>
void runBands(int count, const Job& job)
{
    LmvWorkJobs(count, job);
}

// The decoder's error handling of a read: warnings of missing data recorded, nothing printed.
void useReadErrors(jpeg_decompress_struct& cinfo, ReadErrorManager& err)
{
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.output_message = silent;
    err.base.emit_message = emitMessage;
    err.message[0] = '\0';
}

void useFileSource(jpeg_decompress_struct& cinfo, FileSource& source, FILE* f)
{
    source.base.init_source = initFileSource;
    source.base.fill_input_buffer = fillFileSource;
    source.base.skip_input_data = skipInput;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = noSourceStep;
    source.file = f;
    cinfo.src = &source.base;
}

}  // namespace

namespace {

// Where the frame header's height field lies in `headers` (a file's segments up to its first scan),
// or 0 where no frame header comes first.
size_t frameHeightAt(const uint8_t* headers, size_t size)
{
    for (size_t i = 2; i + 9 <= size;) {
        if (headers[i] != 0xFF)
            return 0;
        // Any number of fill bytes may stand before a marker, as libjpeg reads them.
        if (headers[i + 1] == 0xFF) {
            ++i;
            continue;
        }
        const int marker = headers[i + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return i + 5;
        i += 2 + ((size_t(headers[i + 2]) << 8) | headers[i + 3]);
    }
    return 0;
}

// Canonical Huffman codes of a table, both ways: a nine-bit look-up for the common short codes
// when reading, the code and its length of each symbol when writing.
struct HuffmanCodes {
    uint16_t lookup[512] = {};  // (length << 8) | symbol; 0 for longer codes
    // For walking AC codes without their values: by the next eleven bits, the bits a code of at
    // most eleven and its extra bits take, and how far it moves along the block (64 at the end
    // of the block); 0 bits for longer codes.
    struct Skip {
        uint8_t bits;
        uint8_t advance;
    };
    Skip skip[2048] = {};
    int maxCode[18] = {};       // by length: the largest code, -1 when none
    int offset[18] = {};        // by length: index of its first symbol less its first code
    uint8_t symbols[256] = {};
    uint16_t code[256] = {};
    uint8_t length[256] = {};
    bool valid = true;
    explicit HuffmanCodes(const JHUFF_TBL& table)
    {
        int code = 0, k = 0;
        for (int len = 1; len <= 16; ++len) {
            offset[len] = k - code;
            for (int i = 0; i < table.bits[len]; ++i, ++k, ++code) {
                if (k >= 256 || code >= (1 << len)) {
                    valid = false;
                    return;
                }
                const uint8_t sym = table.huffval[k];
                symbols[k] = sym;
                this->code[sym] = uint16_t(code);
                this->length[sym] = uint8_t(len);
                if (len <= 9)
                    for (int j = 0; j < (1 << (9 - len)); ++j)
                        lookup[(code << (9 - len)) | j] = uint16_t((len << 8) | sym);
                if (len <= 11) {
                    const int run = sym >> 4, size = sym & 15;
                    const Skip e{uint8_t(len + size), uint8_t(size ? run + 1 : run == 15 ? 16 : 64)};
                    for (int j = 0; j < (1 << (11 - len)); ++j)
                        skip[(code << (11 - len)) | j] = e;
                }
            }
            maxCode[len] = table.bits[len] ? code - 1 : -1;
            code <<= 1;
        }
        maxCode[17] = 0x7FFFFFFF;
    }
};

// The bits at hand of a reader, most significant first, at the top of a 64-bit window: values
// and Huffman symbols taken from it, and the codes of a block walked past.
struct BitWindow {
    uint64_t window = 0;
    int have = 0;  // valid bits at the top of the window
    uint32_t bits(int n)
    {
        const uint32_t v = uint32_t(window >> (64 - n));
        window <<= n;
        have -= n;
        return v;
    }
    // Decodes one symbol; -1 for a code the table does not have.
    int symbol(const HuffmanCodes& codes)
    {
        const uint16_t e = codes.lookup[window >> 55];
        if (e >> 8) {
            window <<= e >> 8;
            have -= e >> 8;
            return e & 0xFF;
        }
        for (int len = 10; len <= 16; ++len) {
            const int c = int(window >> (64 - len));
            if (c <= codes.maxCode[len]) {
                window <<= len;
                have -= len;
                return codes.symbols[codes.offset[len] + c];
            }
        }
        return -1;
    }
};

// A block's DC difference; false for a code the table does not have.
template <typename Reader>
bool walkDc(Reader& reader, const HuffmanCodes& dc, int& diff)
{
    reader.fill();
    const int s = reader.symbol(dc);
    if (s < 0 || s > 15)
        return false;
    diff = 0;
    if (s) {
        const uint32_t v = reader.bits(s);
        diff = v < (1u << (s - 1)) ? int(v) - (1 << s) + 1 : int(v);
    }
    return true;
}

// Past a block's AC codes, without their values; false for a code the table does not have.
template <typename Reader>
bool walkAc(Reader& reader, const HuffmanCodes& ac)
{
    for (int z = 1; z < 64;) {
        reader.fill();
        const HuffmanCodes::Skip e = ac.skip[reader.window >> 53];
        if (e.bits) {
            reader.window <<= e.bits;
            reader.have -= e.bits;
            z += e.advance;
            continue;
        }
        const int rs = reader.symbol(ac);
        if (rs < 0)
            return false;
        const int run = rs >> 4, size = rs & 15;
        if (size) {
            z += run + 1;
            reader.bits(size);
        } else if (run == 15) {
            z += 16;
        } else {
            break;
        }
    }
    return true;
}

// Reads the bits of unstuffed entropy-coded data from the window, topped up eight bytes at a
// time (past the end it reads ones, as the padding is).
struct BitReader : BitWindow {
    const uint8_t* start;
    const uint8_t* p;
    const uint8_t* end;
    size_t past = 0;  // bytes of padding taken in past the end
    BitReader(const uint8_t* data, size_t bytes) : start(data), p(data), end(data + bytes) {}
    size_t at() const { return (size_t(p - start) + past) * 8 - size_t(have); }
    void fill()
    {
        if (have >= 32)
            return;
        if (end - p >= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            window |= __builtin_bswap64(v) >> have;
            p += (63 - have) >> 3;
            have |= 56;
            return;
        }
        while (have <= 56) {
            window |= uint64_t(p < end ? *p : 0xFF) << (56 - have);
            if (p < end)
                ++p;
            else
                ++past;
            have += 8;
        }
    }
};

// Appends bits to a buffer, most significant first; `pending` bits wait in the top of `acc`.
// Nothing is stored at or past `room` bytes: the bytes there are another band's.
struct BitWriter {
    uint8_t* out;
    size_t room;
    size_t at = 0;  // whole bytes written
    uint64_t acc = 0;
    int pending = 0;
    void put(uint32_t value, int length)
    {
        if (length == 0)
            return;
        acc |= (uint64_t(value) & ((uint64_t(1) << length) - 1)) << (64 - pending - length);
        pending += length;
        while (pending >= 8) {
            out[at++] = uint8_t(acc >> 56);
            acc <<= 8;
            pending -= 8;
        }
    }
    // Bits [from, to) of `src`, which has 8 readable bytes past the byte of bit `to`.
    void copy(const uint8_t* src, size_t from, size_t to)
    {
        for (; from < to && (from & 7); ++from)
            put((src[from >> 3] >> (7 - (from & 7))) & 1, 1);
        const uint8_t* p = src + (from >> 3);
        // Seven bytes at a time, stored as eight.
        for (; from + 56 <= to && at + 8 <= room; from += 56, p += 7) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            v = __builtin_bswap64(v) >> 8;
            const uint64_t joined = acc | ((v << 8) >> pending);
            const uint64_t big = __builtin_bswap64(joined);
            std::memcpy(out + at, &big, 8);
            at += 7;
            acc = joined << 56;
        }
        for (; from + 8 <= to; from += 8)
            put(*p++, 8);
        for (; from < to; ++from)
            put((src[from >> 3] >> (7 - (from & 7))) & 1, 1);
    }
};

}  // namespace

namespace {

// What one band's decoder met: damage, or an error of the library.
struct BandResult {
    Damage damage = Damage::None;
    const char* why = "";
    bool failed = false;
    std::string message;
};

// Decodes rows [first, end) of the file into `out`, which the whole decode has sized: a decoder of
// its own reads the file from its start and passes over the rows before `first` without making
// them (their data still have to be read to find where the band's begin).
void readBand(const std::string& path, J_COLOR_SPACE space, int first, int end, bool last, Image& out, BandResult& r)
{
    FILE* f = lmv::openRegularStream(path.c_str());
    if (!f) {
        r.failed = true;
        r.message = "cannot open the file again";
        return;
    }
    jpeg_decompress_struct cinfo;
    FileSource source{};
    try {
        source.buffer.reset(new JOCTET[FileSource::kBytes]);
    } catch (const std::bad_alloc&) {
        // Read only: closing it loses nothing.
        (void)fclose(f);
        r.failed = true;
        r.message = "out of memory";
        return;
    }
    ReadErrorManager err;
    useReadErrors(cinfo, err);
    if (setjmp(err.jump)) {
        r.damage = err.damage;
        r.why = err.why;
        r.failed = true;
        r.message = err.message;
        jpeg_destroy_decompress(&cinfo);
        // Read only: closing it loses nothing.
        (void)fclose(f);
        return;
    }
    jpeg_create_decompress(&cinfo);
    useFileSource(cinfo, source, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = space;
    jpeg_start_decompress(&cinfo);
    if (int(cinfo.output_width) != out.width || int(cinfo.output_height) != out.height) {
        r.failed = true;
        r.message = "the file changed while it was read";
    }
    if (!r.failed && first > 0 && err.damage == Damage::None)
        jpeg_skip_scanlines(&cinfo, JDIMENSION(first));
    while (!r.failed && int(cinfo.output_scanline) < end && err.damage == Damage::None) {
        JSAMPROW row = out.row(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (!r.failed && last && err.damage == Damage::None)
        jpeg_finish_decompress(&cinfo);
    r.damage = err.damage;
    r.why = err.why;
    jpeg_destroy_decompress(&cinfo);
    // Read only: closing it loses nothing.
    (void)fclose(f);
}

// Has the kernel map the pages of share k of `count` of [data, data + size) that are not yet
// there, leaving every byte as it is (other bands may be writing theirs meanwhile).
void touchPages(uint8_t* data, size_t size, int k, int count)
{
    const uintptr_t page = 4096;
    const auto at = [&](size_t offset) { return (reinterpret_cast<uintptr_t>(data) + offset) & ~(page - 1); };
    const uintptr_t from = at(size / size_t(count) * size_t(k));
    const uintptr_t to = k + 1 == count ? at(size + page - 1) : at(size / size_t(count) * size_t(k + 1));
    if (to <= from)
        return;
    // A kept buffer has its pages already: asking for them again would cost a walk of every one.
    std::vector<unsigned char> resident((to - from) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) == 0 &&
        std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }))
        return;
    // Only a hint: a kernel without it leaves each band to fault its own pages.
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

std::atomic<int> g_fromTheirStart{0};

// From 1 MP on (a phone photograph resized for a gallery) a decode goes to the kept work threads in
// bands: waking one costs far less than its share of the rows.
constexpr size_t kReadBandsFrom = size_t(1) << 19;  // pixels
// Where the data are not walked for the bands' starts, each band's decoder also passes over all
// the data before it: a fourth band took 1 % off the time of three and added 30 % to their
// processor time.
constexpr int kMaxReadBands = 3;

// Passing over the data before a band costs about 0.7 of decoding them. The one walk for every
// band's start costs about 0.6, but the first band's decoder also waits for the frame's fresh
// pages: bands split as for 0.45 end about together.
constexpr double kPassOver = 0.7;
constexpr double kWalk = 0.45;

// Where the bands begin: later bands pass over more data first (or wait for the walk to reach
// them), so they make fewer rows, in block rows of `unit`, and all end about together.
std::vector<int> readBandRows(int height, int unit, int count, double skip)
{
    double lo = 0, hi = 1;
    auto reach = [&](double wall) {
        double s = 0;
        for (int k = 0; k < count; ++k)
            s = std::max(s, s + (wall - s * skip));
        return s;
    };
    for (int i = 0; i < 50; ++i)
        (reach((lo + hi) / 2) >= 1 ? hi : lo) = (lo + hi) / 2;
    std::vector<int> at(size_t(count) + 1, 0);
    double s = 0;
    for (int k = 1; k < count; ++k) {
        s = std::min(1.0, s + (hi - s * skip));
        at[size_t(k)] = std::min(height, int(s * height / unit) * unit);
    }
    at[size_t(count)] = height;
    // Every band has rows of its own (one passed over to the end would never read the data's end),
    // from a block row on.
    const int units = (height + unit - 1) / unit;
    for (int k = 1; k < count; ++k)
        at[size_t(k)] = std::max(at[size_t(k) - 1] + unit, std::min(at[size_t(k)], (units - (count - k)) * unit));
    return at;
}

// A band read from its own rows on: the file's data are walked once, on a thread of their own,
// for where each band's rows begin and the DC values there; a band's decoder then gets the file's
// headers (with the height of the rows left), one made-up block row that leaves its DC values
// those of the file, and the file's own bytes from the row before the band's first on (that row
// gives the band's first rows their neighbours). Only a sequential file of one scan coded with
// Huffman tables and without restart markers is read so; anything the walk does not meet as
// expected leaves the bands to pass over the data before them as before.
struct SpliceRead {
    struct Start {
        bool ok = false;
        size_t offset = 0;  // of the byte holding the row's first bit
        int bit = 0;        // bits of that byte before it
        int64_t pred[MAX_COMPS_IN_SCAN] = {};  // wide: a hostile file's sums pass any int
    };
    int comps = 0;
    int blocks[MAX_COMPS_IN_SCAN] = {};
    int across = 0;  // groups of blocks in a row
    int rows = 0;    // rows of groups in the scan
    int unit = 0;    // pixel rows of a row of groups
    // Known once the walk has passed the scan's last code: whether what lies between it and the
    // end marker is a writer's zero padding. A band's decoder cannot tell: how many of those bytes
    // it says it passed over depends on how far it read ahead, which depends on where it began.
    bool endWalked = false, endIsPadding = false;
    std::unique_ptr<HuffmanCodes> dc[MAX_COMPS_IN_SCAN], ac[MAX_COMPS_IN_SCAN];
    PixelBuffer file;
    size_t header = 0;  // where the entropy-coded data begin
    std::vector<Start> starts;
    std::mutex lock;
    std::condition_variable walked;
    int done = 0;  // bands whose start is known (or known not to be had)
    void publish(int upTo)
    {
        std::lock_guard<std::mutex> hold(lock);
        done = upTo;
        walked.notify_all();
    }
};

void freeSplice(SpliceRead* s) { delete s; }

SpliceRead* spliceFor(const jpeg_decompress_struct& cinfo, int bands)
{
    if (cinfo.progressive_mode || cinfo.arith_code || cinfo.restart_interval != 0 || cinfo.data_precision != 8 ||
        cinfo.comps_in_scan < 1 || cinfo.comps_in_scan > MAX_COMPS_IN_SCAN ||
        (cinfo.comps_in_scan != cinfo.num_components))
        return nullptr;
    std::unique_ptr<SpliceRead> s;
    try {
        s.reset(new SpliceRead);
        s->starts.resize(size_t(bands));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    s->comps = cinfo.comps_in_scan;
    for (int c = 0; c < s->comps; ++c) {
        const jpeg_component_info* comp = cinfo.cur_comp_info[c];
        if (!comp || comp->dc_tbl_no < 0 || comp->dc_tbl_no >= NUM_HUFF_TBLS || comp->ac_tbl_no < 0 ||
            comp->ac_tbl_no >= NUM_HUFF_TBLS)
            return nullptr;
        const JHUFF_TBL* d = cinfo.dc_huff_tbl_ptrs[comp->dc_tbl_no];
        const JHUFF_TBL* a = cinfo.ac_huff_tbl_ptrs[comp->ac_tbl_no];
        if (!d || !a)
            return nullptr;
        try {
            s->dc[c].reset(new HuffmanCodes(*d));
            s->ac[c].reset(new HuffmanCodes(*a));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        if (!s->dc[c]->valid || !s->ac[c]->valid)
            return nullptr;
        if (s->comps == 1) {
            if (comp->h_samp_factor != 1 || comp->v_samp_factor != 1)
                return nullptr;
            s->blocks[c] = 1;
        } else {
            s->blocks[c] = comp->MCU_width * comp->MCU_height;
        }
    }
    s->across = int(cinfo.MCUs_per_row);
    s->rows = int(cinfo.MCU_rows_in_scan);
    s->unit = s->comps == 1 ? DCTSIZE : cinfo.max_v_samp_factor * DCTSIZE;
    return s.release();
}

// Reads the bits of stuffed entropy-coded data in place, as BitReader does unstuffed ones; a
// marker or the data's end is `ended` (the bits after it read as zeros).
struct StuffedReader : BitWindow {
    const uint8_t* data;
    size_t p, end;
    bool ended = false;
    int padded = 0;  // zero bits at the bottom of the window that lie past the data
    StuffedReader(const uint8_t* bytes, size_t from, size_t size) : data(bytes), p(from), end(size) {}
    void fill()
    {
        if (have >= 32)
            return;
        if (end - p >= 8) {
            uint64_t v;
            std::memcpy(&v, data + p, 8);
            // No 0xFF among the eight: taken as they are.
            const uint64_t n = ~v;
            if (!((n - 0x0101010101010101ull) & ~n & 0x8080808080808080ull)) {
                window |= __builtin_bswap64(v) >> have;
                p += size_t((63 - have) >> 3);
                have |= 56;
                return;
            }
        }
        while (have <= 56) {
            uint8_t c = 0;
            if (!ended && p < end) {
                c = data[p];
                if (c == 0xFF) {
                    if (p + 1 < end && data[p + 1] == 0) {
                        p += 2;
                    } else {
                        ended = true;
                        c = 0;
                        padded += 8;
                    }
                } else {
                    ++p;
                }
            } else {
                ended = true;
                padded += 8;
            }
            window |= uint64_t(c) << (56 - have);
            have += 8;
        }
    }
    // The stuffed offset of the byte holding the next bit, and the bits of it already read.
    bool position(size_t& offset, int& bit) const
    {
        if (ended)
            return false;
        size_t at = p;
        for (int back = (have + 7) / 8; back > 0; --back) {
            if (at >= 2 && data[at - 1] == 0 && data[at - 2] == 0xFF)
                at -= 2;
            else
                at -= 1;
        }
        offset = at;
        bit = (8 - have % 8) % 8;
        return true;
    }
};

// Whether what follows the last code the reader passed to the marker that ends the data is a
// writer's padding: zero bytes, no more than a decoder could be told of and take (the bits of the
// last code's byte after it are the encoder's fill).
bool endsInPadding(const StuffedReader& r)
{
    const int real = r.have - r.padded;
    if (real < 0)
        return false;  // codes read past the data
    const int partial = r.have % 8;
    const int whole = real >= partial ? (real - partial) / 8 : 0;
    if (whole > 0 && ((r.window << partial) >> (64 - 8 * whole)) != 0)
        return false;
    size_t left = size_t(whole);
    for (size_t at = r.p; !r.ended && at < r.end; ++at) {
        if (r.data[at] == 0xFF) {
            if (at + 1 < r.end && r.data[at + 1] == 0)
                return false;  // a stuffed 0xFF: data
            break;             // the marker
        }
        if (r.data[at] != 0)
            return false;
        ++left;
    }
    return left <= size_t(jpegdamage::kPaddingBeforeEnd) + 8;
}

// Walks the rows of groups, noting each band's start (every band waits for its own), and on past
// the last band's to the scan's end, which it judges.
void walkSplice(SpliceRead& s, const std::string& path, const std::vector<int>& at, size_t most)
{
    const int bands = int(s.starts.size());
    int next = 1;
    // Whatever happens, every band hears; those not started are left to pass over the data.
    struct Last {
        SpliceRead& s;
        ~Last() { s.publish(int(s.starts.size())); }
    } last{s};
    // A file larger than its frame holds more than its image data: not read whole.
    const uint64_t size = fileSizeOf(path);
    if (size == 0 || size > most)
        return;
    FILE* f = lmv::openRegularStream(path.c_str());
    if (!f)
        return;
    try {
        s.file.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        // Read only: closing it loses nothing.
        (void)fclose(f);
        return;
    }
    const size_t got = fread(s.file.data(), 1, s.file.size(), f);
    // Read only: closing it loses nothing.
    (void)fclose(f);
    size_t scan = 0;
    if (got != s.file.size() || !findFirstScan(s.file.data(), s.file.size(), scan, s.header) ||
        s.header >= s.file.size())
        return;
    StuffedReader reader(s.file.data(), s.header, s.file.size());
    int64_t pred[MAX_COMPS_IN_SCAN] = {};
    for (int row = 0; row < s.rows; ++row) {
        // A band starts one row of groups before its first for its neighbours, and one more
        // before that for the made-up row.
        while (next < bands && at[size_t(next)] / s.unit - 1 == row) {
            SpliceRead::Start& st = s.starts[size_t(next)];
            reader.fill();
            st.ok = row >= 1 && reader.position(st.offset, st.bit);
            std::copy(pred, pred + MAX_COMPS_IN_SCAN, st.pred);
            s.publish(++next);
        }
        for (int mx = 0; mx < s.across; ++mx)
            for (int c = 0; c < s.comps; ++c) {
                const HuffmanCodes& d = *s.dc[c];
                const HuffmanCodes& a = *s.ac[c];
                for (int k = 0; k < s.blocks[c]; ++k) {
                    int diff = 0;
                    if (!walkDc(reader, d, diff) || !walkAc(reader, a) || reader.have < reader.padded)
                        return;
                    pred[c] += diff;
                }
            }
    }
    reader.fill();
    s.endWalked = true;
    s.endIsPadding = endsInPadding(reader);
}

// The bits of a row of groups that decodes to nothing of use but leaves each component's DC at
// `pred`, `bits` long modulo 8 (a few first AC values of one bit or more make up the length).
bool madeUpRow(const SpliceRead& s, const int64_t pred[], int bits, std::vector<uint8_t>& out, size_t& length)
{
    size_t total = 0;
    int sizes[MAX_COMPS_IN_SCAN];
    for (int c = 0; c < s.comps; ++c) {
        const int64_t v = pred[c] < 0 ? -pred[c] : pred[c];
        int n = 0;
        for (int64_t a = v; a && n <= 15; a >>= 1)
            ++n;
        if (n > 15 || !s.dc[c]->length[n] || !s.dc[c]->length[0] || !s.ac[c]->length[0])
            return false;
        sizes[c] = n;
        total += size_t(s.dc[c]->length[n]) + size_t(n) + size_t(s.ac[c]->length[0]);
        total += size_t(s.blocks[c] * s.across - 1) * (size_t(s.dc[c]->length[0]) + size_t(s.ac[c]->length[0]));
    }
    // An AC symbol of run 0 whose code and value bits are odd in number: up to seven of them
    // reach any length modulo 8.
    int symbol = -1, each = 0;
    for (int size = 1; size <= 10 && symbol < 0; ++size)
        if (s.ac[0]->length[size] && ((s.ac[0]->length[size] + size) & 1)) {
            symbol = size;
            each = s.ac[0]->length[size] + size;
        }
    if (symbol < 0)
        return false;
    int extra = 0;
    while ((total + size_t(extra * each)) % 8 != size_t(bits))
        if (++extra == 8)
            return false;
    length = total + size_t(extra * each);
    out.assign(length / 8 + 16, 0);
    BitWriter w{out.data(), out.size()};
    for (int mx = 0; mx < s.across; ++mx)
        for (int c = 0; c < s.comps; ++c)
            for (int k = 0; k < s.blocks[c]; ++k) {
                const bool first = mx == 0 && k == 0;
                const HuffmanCodes& d = *s.dc[c];
                const HuffmanCodes& a = *s.ac[c];
                if (first) {
                    const int64_t v = pred[c];
                    w.put(d.code[sizes[c]], d.length[sizes[c]]);
                    if (sizes[c])
                        w.put(uint32_t(v < 0 ? v - 1 : v), sizes[c]);
                    if (c == 0)
                        for (int e = 0; e < extra; ++e) {
                            w.put(a.code[symbol], a.length[symbol]);
                            w.put(1u << (symbol - 1), symbol);
                        }
                } else {
                    w.put(d.code[0], d.length[0]);
                }
                w.put(a.code[0], a.length[0]);
            }
    if (w.pending)
        out[w.at] = uint8_t(w.acc >> 56);
    return w.at * 8 + size_t(w.pending) == length;
}

struct SpliceSource {
    jpeg_source_mgr base;
    const std::vector<uint8_t>* prefix;
    const PixelBuffer* file;
    size_t at;
    int stage = 0;  // 0: the prefix is next; 1: the file from `at`; 2: past its end
    JOCTET end[2] = {0xFF, JPEG_EOI};
};

boolean fillSplice(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<SpliceSource*>(cinfo->src);
    if (src->stage == 0) {
        src->base.next_input_byte = src->prefix->data();
        src->base.bytes_in_buffer = src->prefix->size();
        src->stage = 1;
        return TRUE;
    }
    if (src->stage == 1 && src->at < src->file->size()) {
        const size_t n = std::min(kDecoderPiece, src->file->size() - src->at);
        src->base.next_input_byte = src->file->data() + src->at;
        src->base.bytes_in_buffer = n;
        src->at += n;
        return TRUE;
    }
    // As the file source: a file that ends early gets the warning and an end-of-image marker.
    src->stage = 2;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->base.next_input_byte = src->end;
    src->base.bytes_in_buffer = 2;
    return TRUE;
}


}  // namespace

size_t bytesBehind(j_decompress_ptr cinfo)
{
    const jpeg_source_mgr* s = cinfo->src;
    if (s->fill_input_buffer == fillFileSource) {
        auto* f = reinterpret_cast<FileSource*>(cinfo->src);
        const JOCTET* piece = f->piece();
        const JOCTET* at = s->next_input_byte;
        return at >= piece && at <= piece + f->filled ? size_t(at - piece) + f->kept : 0;
    }
    // A spliced band is decoded again from the file's start on any warning.
    return 0;
}

namespace {

// Decodes rows [first, end) from the band's start; false (nothing said) where the band is to pass
// over the data instead: its start not had, or anything but a clean decode of its rows.
bool readSplicedBand(SpliceRead& s, int k, J_COLOR_SPACE space, int first, int end, bool last, Image& out,
                     BandResult& r)
{
    {
        std::unique_lock<std::mutex> hold(s.lock);
        s.walked.wait(hold, [&] { return s.done > k; });
    }
    const SpliceRead::Start& st = s.starts[size_t(k)];
    const int row = first / s.unit;  // the band's first row of groups
    if (!st.ok || first % s.unit != 0 || row < 2)
        return false;
    std::vector<uint8_t> bits, prefix, scratch;
    size_t length = 0;
    const int skipped = (row - 2) * s.unit;
    try {
        if (!madeUpRow(s, st.pred, st.bit, bits, length))
            return false;
        scratch.resize(size_t(out.width) * size_t(out.channels));
        prefix.assign(s.file.begin(), s.file.begin() + std::ptrdiff_t(s.header));
        // The height of the rows from the made-up one on.
        const size_t h = frameHeightAt(prefix.data(), prefix.size());
        const int height = h ? ((prefix[h] << 8) | prefix[h + 1]) - skipped : 0;
        if (height <= 0)
            return false;
        prefix[h] = uint8_t(height >> 8);
        prefix[h + 1] = uint8_t(height & 0xFF);
        // The made-up row's whole bytes, stuffed; then the byte it shares with the file's row.
        const size_t whole = length / 8;
        for (size_t i = 0; i < whole; ++i) {
            prefix.push_back(bits[i]);
            if (bits[i] == 0xFF)
                prefix.push_back(0);
        }
        if (st.bit > 0) {
            const uint8_t low = uint8_t(0xFF >> st.bit);
            const uint8_t joint = uint8_t((bits[whole] & ~low) | (s.file[st.offset] & low));
            prefix.push_back(joint);
            if (joint == 0xFF)
                prefix.push_back(0);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t from = st.offset;
    if (st.bit > 0)
        from += s.file[st.offset] == 0xFF ? 2 : 1;
    jpeg_decompress_struct cinfo;
    SpliceSource source{};
    source.prefix = &prefix;
    source.file = &s.file;
    source.at = from;
    ReadErrorManager err;
    useReadErrors(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    source.base.init_source = noSourceStep;
    source.base.fill_input_buffer = fillSplice;
    source.base.skip_input_data = skipInput;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = noSourceStep;
    cinfo.src = &source.base;
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = space;
    jpeg_start_decompress(&cinfo);
    if (int(cinfo.output_width) != out.width || int(cinfo.output_height) != out.height - skipped) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (size_t(cinfo.output_components) != size_t(out.channels)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The made-up row and the one before the band's: made, and left.
    while (int(cinfo.output_scanline) < first - skipped && err.damage == Damage::None) {
        JSAMPROW line = scratch.data();
        jpeg_read_scanlines(&cinfo, &line, 1);
    }
    while (int(cinfo.output_scanline) + skipped < end && err.damage == Damage::None) {
        JSAMPROW line = out.row(int(cinfo.output_scanline) + skipped);
        jpeg_read_scanlines(&cinfo, &line, 1);
    }
    if (last && err.damage == Damage::None)
        jpeg_finish_decompress(&cinfo);
    // Any warning at all sends the band to the decode from the file's start: how many bytes the
    // decoder says it passed over before a marker depends on what it read before (its reading
    // ahead), so only that decode counts them as the whole file's does.
    const bool clean = err.damage == Damage::None && !err.warned;
    jpeg_destroy_decompress(&cinfo);
    if (!clean)
        return false;
    r = BandResult();
    return true;
}

}  // namespace

bool readJpeg(const std::string& path, Image& out, SourceInfo& info, std::string& error, bool asRgba)
{
    return readJpegInBands(path, out, info, error, asRgba, 0);
}

bool readJpegInBands(const std::string& path, Image& out, SourceInfo& info, std::string& error, bool asRgba,
                     int requested)
{
    FILE* f = lmv::openRegularStream(path.c_str());
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    // Every way out closes the file and frees the decoder, an allocation that fails included:
    // a batch short of memory goes on through thousands of photographs.
    const std::unique_ptr<FILE, int (*)(FILE*)> stream(f, fclose);
    jpeg_decompress_struct cinfo{};  // mem null until created: destroying it then does nothing
    struct Decoder {
        jpeg_decompress_struct& cinfo;
        ~Decoder() { jpeg_destroy_decompress(&cinfo); }
    } decoder{cinfo};
    FileSource source{};
    try {
        source.buffer.reset(new JOCTET[FileSource::kBytes]);
    } catch (const std::bad_alloc&) {
        error = "'" + path + "': out of memory";
        return false;
    }
    ReadErrorManager err;
    useReadErrors(cinfo, err);
    if (setjmp(err.jump)) {
        // A file that ends inside its headers says so rather than what libjpeg made of the end.
        error = err.damage != Damage::None ? damageText(err.damage, err.why, path, cinfo, err.header)
                                           : "'" + path + "' is not a readable JPEG file: " + err.message;
        jpeg_destroy_decompress(&cinfo);
        out = Image();  // no rows of a decode that failed
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
    useFileSource(cinfo, source, f);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    {
        JOCTET* icc = nullptr;
        unsigned int iccSize = 0;
        if (jpeg_read_icc_profile(&cinfo, &icc, &iccSize) && icc) {
            // Freed also when keeping a copy runs out of memory.
            const std::unique_ptr<JOCTET, void (*)(void*)> held(icc, free);
            info.iccProfile.assign(icc, icc + iccSize);
        }
    }
    info.model = cinfo.jpeg_color_space == JCS_GRAYSCALE ? ColorModel::Grey : ColorModel::Rgb;
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        info.model = ColorModel::Cmyk;
        error = "'" + path + "': CMYK JPEG files are not supported";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The colour conversion is the same for both layouts; only the packing differs.
    const bool four = asRgba && info.iccProfile.empty() &&
                      (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB);
    cinfo.out_color_space = four ? JCS_EXT_RGBA : JCS_RGB;
    if (!plausibleSize(cinfo.image_width, cinfo.image_height, kJpegPixelsPerByte, fileSizeOf(path))) {
        error = "'" + path + "' is not a readable JPEG file: its header claims " + std::to_string(cinfo.image_width) +
                " x " + std::to_string(cinfo.image_height) + " pixels, more than the file can hold";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // A progressive file is read whole by the start.
    if (err.damage == Damage::None && scansMissing(cinfo))
        err.damage = Damage::EndsEarly;
    if (err.damage == Damage::None &&
        !out.allocate(int(cinfo.output_width), int(cinfo.output_height), four ? 4 : 3, 8, Image::Fill::None)) {
        error = "'" + path + "': image too large";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // A large frame of one scan is decoded in bands side by side.
    const int unit = int(cinfo.max_v_samp_factor) * DCTSIZE;
    int bands = 1;
    if (err.damage == Damage::None && !jpeg_has_multiple_scans(&cinfo)) {
        if (requested > 0) {
            bands = std::min(requested, int(cinfo.output_height) / unit);
        } else if (size_t(cinfo.output_width) * cinfo.output_height >= kReadBandsFrom) {
            const unsigned cores = std::thread::hardware_concurrency();
            bands = std::max(1, std::min({int(cores), kMaxReadBands, int(cinfo.output_height) / (unit * 8)}));
        }
    }
    if (bands > 1) {
        const std::unique_ptr<SpliceRead, void (*)(SpliceRead*)> splice(spliceFor(cinfo, bands), freeSplice);
        const std::vector<int> at = readBandRows(int(cinfo.output_height), unit, bands, splice ? kWalk : kPassOver);
        const J_COLOR_SPACE space = cinfo.out_color_space;
        // Every band has a decoder of its own, the first one's on this thread: a library error
        // inside a band ends that band alone. The walk for the bands' starts has a thread too.
        std::vector<BandResult> results(static_cast<size_t>(bands));
        // The walk is job 1: where no thread could be had for a job, the jobs left run in their
        // order on this thread, the walk before the bands that wait for it.
        runBands(bands + (splice ? 1 : 0), [&](int job) {
            const bool walk = splice && job == 1;
            const int k = splice && job > 1 ? job - 1 : job;
            // Memory short on a job's thread ends that band with the reason, not the program (the
            // walk's bands hear from it however it ends).
            try {
                if (walk) {
                    walkSplice(*splice, path, at, out.pixels.size());
                    return;
                }
                // The first band makes most of the rows: a buffer fresh from the system would
                // have it alone wait for the kernel to clear most of the pages. Each band first
                // has an equal share of them mapped (a kept buffer's are there already).
                touchPages(out.pixels.data(), out.pixels.size(), k, bands);
                const bool last = k + 1 == bands;
                if (k > 0 && splice &&
                    readSplicedBand(*splice, k, space, at[size_t(k)], at[size_t(k) + 1], last, out, results[size_t(k)])) {
                    g_fromTheirStart.fetch_add(1, std::memory_order_relaxed);
                    return;
                }
                readBand(path, space, at[size_t(k)], at[size_t(k) + 1], last, out, results[size_t(k)]);
            } catch (const std::bad_alloc&) {
                if (!walk) {
                    results[size_t(k)].failed = true;
                    results[size_t(k)].message = "out of memory";
                }
            }
        });
        // The first band that met something met what the whole decode would have met first.
        std::string failure;
        for (size_t k = 0; k < results.size() && err.damage == Damage::None && failure.empty(); ++k) {
            if (results[k].damage != Damage::None) {
                err.damage = results[k].damage;
                err.why = results[k].why;
            }
            else if (results[k].failed)
                failure = "'" + path + "' is not a readable JPEG file: " + results[k].message;
        }
        // Where the walk passed the scan's end, what follows its last code is judged by the walk.
        if (err.damage == Damage::None && failure.empty() && splice && splice->endWalked && !splice->endIsPadding) {
            err.damage = Damage::Corrupt;
            err.why = "the decoder lost its place: bytes of no block lie before a marker";
        }
        if (err.damage != Damage::None)
            error = damageText(err.damage, err.why, path, cinfo, err.header);
        else
            error = failure;
        jpeg_destroy_decompress(&cinfo);
        if (error.empty() && !metadataWhole(path, info, error))
            info.iccProfile.clear();
        if (!error.empty()) {
            out = Image();
            return false;
        }
        return true;
    }
    // Past missing data the decoder invents rows: stop at the first warning of it.
    while (cinfo.output_scanline < cinfo.output_height && err.damage == Damage::None) {
        JSAMPROW row = out.row(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (err.damage == Damage::None)
        jpeg_finish_decompress(&cinfo);
    if (err.damage != Damage::None)
        error = damageText(err.damage, err.why, path, cinfo, err.header);
    jpeg_destroy_decompress(&cinfo);
    if (err.damage == Damage::None && !metadataWhole(path, info, error))
        info.iccProfile.clear();
    else if (err.damage == Damage::None)
        return true;
    out = Image();
    return false;
}

namespace {

// The encoder's bytes go straight into the caller's vector: no buffer of the library's own that
// grows by copies and is copied once more at the end. Its room is reserved from the frame's size
// (pages that are never written are never touched) and it grows in blocks as the encoder asks.
struct VectorDestination {
    jpeg_destination_mgr base;
    PixelBuffer* out;
};

constexpr size_t kDestinationBlock = size_t(1) << 16;

// Gives the room after `used` bytes to the encoder; false when memory is short.
bool roomAfter(j_compress_ptr cinfo, size_t used)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    try {
        d->out->resize(used + kDestinationBlock);
    } catch (const std::bad_alloc&) {
        return false;
    }
    d->base.next_output_byte = d->out->data() + used;
    d->base.free_in_buffer = d->out->size() - used;
    return true;
}

void initDestination(j_compress_ptr cinfo)
{
    if (!roomAfter(cinfo, 0))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

boolean emptyDestination(j_compress_ptr cinfo)
{
    // The library asks when the whole room is full.
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!roomAfter(cinfo, d->out->size()))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->out->resize(d->out->size() - d->base.free_in_buffer);
}

}  // namespace

namespace {

// What the encoder's settings make of a frame: the components' sampling and Huffman tables, and
// whether its data are one sequential scan coded with fixed tables, the only kind whose bands
// can be coded apart and joined.
struct ScanLayout {
    int components = 0;
    int h[MAX_COMPONENTS] = {};
    int v[MAX_COMPONENTS] = {};
    int dcTable[MAX_COMPONENTS] = {};
    int acTable[MAX_COMPONENTS] = {};
    JHUFF_TBL dc[NUM_HUFF_TBLS] = {};
    JHUFF_TBL ac[NUM_HUFF_TBLS] = {};
    bool joinable = false;
    // Rows of one group of blocks: a band boundary falls between two.
    int unitRows() const
    {
        int most = 1;
        for (int c = 0; c < components; ++c)
            most = std::max(most, v[c]);
        return components == 1 ? 8 : 8 * most;
    }
};

void setUp(jpeg_compress_struct& cinfo, const Image& image, const WriteOptions& options, int rows)
{
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(rows);
    // 8-bit rows go to the encoder as they are (a fourth sample is skipped by its colour
    // conversion, which is the same as for three); others are narrowed row by row.
    const bool direct = image.bitsPerSample == 8;
    cinfo.input_components = direct ? image.channels : 3;
    cinfo.in_color_space = direct && image.channels == 4 ? JCS_EXT_RGBX : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    const int quality = options.jpegQuality;
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
}

void takeLayout(const jpeg_compress_struct& cinfo, ScanLayout& layout)
{
    layout.components = cinfo.num_components;
    bool tables = cinfo.num_components <= MAX_COMPS_IN_SCAN;
    for (int c = 0; c < cinfo.num_components && tables; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        layout.h[c] = comp.h_samp_factor;
        layout.v[c] = comp.v_samp_factor;
        layout.dcTable[c] = comp.dc_tbl_no;
        layout.acTable[c] = comp.ac_tbl_no;
        tables = tables && cinfo.dc_huff_tbl_ptrs[comp.dc_tbl_no] && cinfo.ac_huff_tbl_ptrs[comp.ac_tbl_no];
    }
    for (int t = 0; t < NUM_HUFF_TBLS && tables; ++t) {
        if (cinfo.dc_huff_tbl_ptrs[t])
            layout.dc[t] = *cinfo.dc_huff_tbl_ptrs[t];
        if (cinfo.ac_huff_tbl_ptrs[t])
            layout.ac[t] = *cinfo.ac_huff_tbl_ptrs[t];
    }
    layout.joinable = tables && !cinfo.optimize_coding && !cinfo.arith_code && !cinfo.progressive_mode &&
                      cinfo.num_scans <= 1 && cinfo.restart_interval == 0 && cinfo.restart_in_rows == 0 &&
                      cinfo.data_precision == 8;
}

// Encodes rows [first, end) of `image` as a picture of its own: the whole file when they are all
// of them. Only that one waits for rows still being made, and only band 0 carries the profile
// (the headers of the other bands are dropped).
bool compressRows(const Image& image, const WriteOptions& options, int first, int end, bool markers,
                  PixelBuffer& out, std::string& error)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.output_message = silent;
    std::vector<uint8_t> line(image.bitsPerSample == 8 ? 0 : size_t(image.width) * 3);
    out.clear();
    // About half a byte a pixel holds a photograph at the usual qualities.
    out.reserve(std::max(kDestinationBlock, size_t(image.width) * size_t(end - first) / 2));
    VectorDestination destination{};
    destination.base.init_destination = initDestination;
    destination.base.empty_output_buffer = emptyDestination;
    destination.base.term_destination = termDestination;
    destination.out = &out;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_compress(&cinfo);
        out.clear();
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination.base;
    setUp(cinfo, image, options, end - first);
    jpeg_start_compress(&cinfo, TRUE);
    if (markers && !options.iccProfile.empty())
        jpeg_write_icc_profile(&cinfo, options.iccProfile.data(), unsigned(options.iccProfile.size()));
    const bool direct = image.bitsPerSample == 8;
    const size_t bpp = image.bytesPerPixel();
    const size_t sampleBytes = size_t(image.bitsPerSample / 8);
    // 16-bit samples keep their high byte (native little-endian: byte 1 of each sample).
    const size_t high = sampleBytes - 1;
    const bool wait = options.rowsReady && first == 0 && end == image.height;
    int ready = wait ? 0 : image.height;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = first + int(cinfo.next_scanline);
        if (y >= ready)
            ready = options.rowsReady(y + 1);
        if (y >= ready) {
            // The rows will not come: nothing is written.
            error = "the image was not finished";
            jpeg_destroy_compress(&cinfo);
            out.clear();
            return false;
        }
        const uint8_t* src = image.row(y);
        if (direct) {
            JSAMPROW row = const_cast<JSAMPROW>(src);
            jpeg_write_scanlines(&cinfo, &row, 1);
            continue;
        }
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                line[size_t(x) * 3 + c] = src[size_t(x) * bpp + size_t(c) * sampleBytes + high];
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// One band of the frame coded as a picture of its own, and what joining it needs. Every band but
// the first also codes the block row before its own first: the DCs of its own rows are then coded
// against the band before's, as in the whole file, and its bits from `start` on are the whole
// file's. Only the first group of blocks of that row is coded apart (its DCs against 0): its bits
// from `same` to `start` are those that end the band before, which tells where the band before's
// data end without walking them.
struct Band {
    PixelBuffer bytes;  // the band's file; its entropy-coded data unstuffed in place
    size_t headerEnd = 0;
    size_t dataBytes = 0;
    size_t start = 0;   // where its own rows begin in its bits
    size_t same = 0;    // where the row before's bits are those of the whole file
    size_t bits = 0;    // of the data, without the padding, once known
    size_t offset = 0;  // of its bits in the joined data
    uint8_t tail = 0;   // its bits of the byte it shares with the band after
    bool ok = false;
    std::string error;
};

}  // namespace

bool findFirstScan(const uint8_t* file, size_t size, size_t& header, size_t& data)
{
    if (size < 4 || file[0] != 0xFF || file[1] != 0xD8)  // start of image
        return false;
    for (size_t i = 2; i + 4 <= size;) {
        if (file[i] != 0xFF)
            return false;
        if (file[i + 1] == 0xFF) {  // a fill byte before the marker
            ++i;
            continue;
        }
        const size_t end = i + 2 + ((size_t(file[i + 2]) << 8) | file[i + 3]);
        if (file[i + 1] == 0xDA) {  // start of scan
            header = i;
            data = end;
            return true;
        }
        i = end;
    }
    return false;
}

namespace {

// Finds the band's entropy-coded data and unstuffs it in place.
bool unstuffBand(Band& band)
{
    PixelBuffer& b = band.bytes;
    size_t scanHeader = 0, i = 0;
    if (b.size() < 4 || b[b.size() - 2] != 0xFF || b[b.size() - 1] != JPEG_EOI ||
        !findFirstScan(b.data(), b.size(), scanHeader, i))
        return false;
    const size_t end = b.size() - 2;
    if (i > end)
        return false;
    band.headerEnd = i;
    size_t n = 0;
    uint8_t* data = b.data() + i;
    // Runs between stuffed bytes move down whole; before the first one nothing moves.
    for (size_t k = i; k < end;) {
        const void* found = std::memchr(b.data() + k, 0xFF, end - k);
        const size_t stop = found ? size_t(static_cast<const uint8_t*>(found) - b.data()) : end;
        if (data + n != b.data() + k)
            std::memmove(data + n, b.data() + k, stop - k);
        n += stop - k;
        if (stop == end)
            break;
        if (stop + 1 >= end || b[stop + 1] != 0)
            return false;  // a marker inside the data: not the kind of scan joined here
        data[n++] = 0xFF;
        k = stop + 2;
    }
    band.dataBytes = n;
    return true;
}

// Walks the band's blocks: the first `units` rows of groups when `all` is false, every one when
// it is (then only the padding may follow). Sets `same` (past the first group's DC codes that
// depend on the blocks before it: each component's first), `start` (past the first `units`
// rows) and, when walking all, `bits`.
bool walkBand(Band& band, const ScanLayout& layout, const HuffmanCodes* const dc[], const HuffmanCodes* const ac[],
              int width, int rows, int units, bool all)
{
    const uint8_t* data = band.bytes.data() + band.headerEnd;
    const size_t n = band.dataBytes;
    BitReader reader(data, n);
    const int comps = layout.components;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < comps; ++c) {
        maxH = std::max(maxH, layout.h[c]);
        maxV = std::max(maxV, layout.v[c]);
    }
    // A single component is one scan of single blocks; several are interleaved in groups.
    const int unitW = comps == 1 ? 8 : 8 * maxH, unitH = comps == 1 ? 8 : 8 * maxV;
    const int across = (width + unitW - 1) / unitW, down = (rows + unitH - 1) / unitH;
    if (!all && units > down)
        return false;
    int blocks[MAX_COMPS_IN_SCAN];
    for (int c = 0; c < comps; ++c)
        blocks[c] = comps == 1 ? 1 : layout.h[c] * layout.v[c];
    const size_t limit = n * 8;
    const int stop = all ? down : units;
    for (int my = 0; my < stop; ++my) {
        if (my == units)
            band.start = reader.at();
        for (int mx = 0; mx < across; ++mx) {
            for (int c = 0; c < comps; ++c) {
                const HuffmanCodes& d = *dc[c];
                const HuffmanCodes& a = *ac[c];
                for (int k = 0; k < blocks[c]; ++k) {
                    int diff = 0;
                    if (!walkDc(reader, d, diff))
                        return false;
                    if (my == 0 && mx == 0 && k == 0)
                        band.same = reader.at();
                    if (!walkAc(reader, a) || reader.at() > limit)
                        return false;
                }
            }
        }
    }
    if (stop == units)
        band.start = reader.at();
    if (!all)
        return true;
    const size_t walked = reader.at();
    band.bits = walked;
    // What is left is the padding to a whole byte: fewer than eight bits, all ones.
    if (walked > limit || limit - walked >= 8)
        return false;
    for (size_t k = walked; k < limit; ++k)
        if (!((data[k >> 3] >> (7 - (k & 7))) & 1))
            return false;
    return true;
}

// Bit `at` of `data` (of `bytes` bytes) and the 56 after it, at the top of a word; past the end
// zeros.
uint64_t bitsAt(const uint8_t* data, size_t bytes, size_t at)
{
    const size_t i = at >> 3;
    uint64_t v = 0;
    if (i + 8 <= bytes) {
        std::memcpy(&v, data + i, 8);
        v = __builtin_bswap64(v);
    } else {
        for (size_t k = 0; k < 8; ++k)
            v = (v << 8) | (i + k < bytes ? data[i + k] : 0);
    }
    return v << (at & 7);
}

// Whether bits [aAt, aAt + count) of `a` are bits [bAt, bAt + count) of `b`.
bool sameBits(const uint8_t* a, size_t aBytes, size_t aAt, const uint8_t* b, size_t bBytes, size_t bAt, size_t count)
{
    while (count > 0) {
        const size_t take = std::min<size_t>(count, 56);
        const uint64_t mask = ~uint64_t(0) << (64 - take);
        if ((bitsAt(a, aBytes, aAt) ^ bitsAt(b, bBytes, bAt)) & mask)
            return false;
        aAt += take;
        bAt += take;
        count -= take;
    }
    return true;
}

// Where the data of `band` end, from the bits that end them (`tail`, of the band after): the one
// length within its last byte's padding at which they end; false when none or several do.
bool endByTail(Band& band, const Band& next)
{
    const uint8_t* data = band.bytes.data() + band.headerEnd;
    const uint8_t* tail = next.bytes.data() + next.headerEnd;
    const size_t count = next.start - next.same, limit = band.dataBytes * 8;
    int found = 0;
    for (size_t pad = 0; pad < 8 && pad <= limit; ++pad) {
        if (pad > 0 && !((data[(limit - pad) >> 3] >> (7 - ((limit - pad) & 7))) & 1))
            break;  // padding is ones
        const size_t end = limit - pad;
        if (end >= count && sameBits(data, band.dataBytes, end - count, tail, next.dataBytes, next.same, count)) {
            band.bits = end;
            ++found;
        }
    }
    return found == 1;
}

std::atomic<int> g_joined{0};
std::atomic<int> g_endsWalked{0};
std::atomic<bool> g_walkEnds{false};

constexpr size_t kBandedFrom = size_t(1) << 19;  // pixels: below this the threads cost more than they save
constexpr int kMaxBands = 16;
constexpr int kMinUnitsPerBand = 8;

}  // namespace

int jpegBandsFor(const Image& image)
{
    if (image.channels < 3 || size_t(image.width) * size_t(image.height) < kBandedFrom)
        return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    // Bands of at least eight block rows of 16.
    const int most = image.height / (16 * kMinUnitsPerBand);
    return std::max(1, std::min({int(cores == 0 ? 1 : cores), kMaxBands, most}));
}

bool writeJpegInBands(const Image& image, const WriteOptions& options, int count, PixelBuffer& out, std::string& error)
{
    const auto whole = [&] { return compressRows(image, options, 0, image.height, true, out, error); };
    if (count <= 1 || options.rowsReady || image.height <= 0 || image.width <= 0)
        return whole();
    ScanLayout layout;
    {
        jpeg_compress_struct cinfo;
        ErrorManager err;
        cinfo.err = jpeg_std_error(&err.base);
        err.base.error_exit = errorExit;
        err.base.output_message = silent;
        if (setjmp(err.jump)) {
            jpeg_destroy_compress(&cinfo);
            return whole();
        }
        jpeg_create_compress(&cinfo);
        setUp(cinfo, image, options, image.height);
        takeLayout(cinfo, layout);
        jpeg_destroy_compress(&cinfo);
    }
    if (!layout.joinable)
        return whole();
    std::vector<std::unique_ptr<HuffmanCodes>> tables;
    const HuffmanCodes* dc[MAX_COMPS_IN_SCAN];
    const HuffmanCodes* ac[MAX_COMPS_IN_SCAN];
    try {
        for (int c = 0; c < layout.components; ++c) {
            // Owned before the list grows: a list that cannot grow frees them.
            tables.push_back(std::make_unique<HuffmanCodes>(layout.dc[layout.dcTable[c]]));
            dc[c] = tables.back().get();
            tables.push_back(std::make_unique<HuffmanCodes>(layout.ac[layout.acTable[c]]));
            ac[c] = tables.back().get();
            if (!dc[c]->valid || !ac[c]->valid)
                return whole();
        }
    } catch (const std::bad_alloc&) {
        return whole();
    }
    // Bands of whole block rows: each codes the same blocks as the whole file would.
    const int unit = layout.unitRows();
    const int units = (image.height + unit - 1) / unit;
    count = std::min(count, units);
    std::vector<int> rowAt(size_t(count) + 1);
    std::vector<Band> bands;
    try {
        bands.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return whole();
    }
    // The last band also walks all its blocks: it takes about half the rows of another.
    const double share = double(units) / (count - 0.5);
    for (int k = 0; k <= count; ++k)
        rowAt[size_t(k)] = std::min(image.height, int(share * k) * unit);
    rowAt[size_t(count)] = image.height;
    // Every band but the first codes the block row before its own too; only the last walks all
    // its blocks (its data end where the file's do).
    const auto firstRow = [&](int k) { return k == 0 ? 0 : rowAt[size_t(k)] - unit; };
    runBands(count, [&](int k) {
        Band& band = bands[size_t(k)];
        const int first = firstRow(k), end = rowAt[size_t(k) + 1];
        try {
            band.ok = compressRows(image, options, first, end, k == 0, band.bytes, band.error) && unstuffBand(band) &&
                      ((k == 0 && count > 1) ||
                       walkBand(band, layout, dc, ac, image.width, end - first, k == 0 ? 0 : 1, k + 1 == count));
        } catch (const std::bad_alloc&) {
            band.ok = false;
        }
    });
    for (const Band& band : bands) {
        if (!band.ok) {
            // An encoder error is the whole file's; anything else the file coded in one piece.
            if (!band.error.empty()) {
                error = band.error;
                out.clear();
                return false;
            }
            return whole();
        }
    }
    // Where the other bands' data end: told by the bits of the band after (a comparison of one
    // row's bits, cheaper here than threads), or walked where those could end in more than one
    // place.
    size_t total = 0;
    for (int k = 0; k < count; ++k) {
        Band& band = bands[size_t(k)];
        const int first = firstRow(k), end = rowAt[size_t(k) + 1];
        if (k + 1 < count && (g_walkEnds.load(std::memory_order_relaxed) || !endByTail(band, bands[size_t(k) + 1]))) {
            g_endsWalked.fetch_add(1, std::memory_order_relaxed);
            if (!walkBand(band, layout, dc, ac, image.width, end - first, k == 0 ? 0 : 1, true))
                return whole();
        }
        if (band.bits < band.start)
            return whole();
        band.offset = total;
        total += band.bits - band.start;
    }
    const size_t dataBytes = (total + 7) / 8;
    PixelBuffer joined;
    try {
        joined.resize(dataBytes + 8);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        out.clear();
        return false;
    }
    // Each band stores the bytes that begin with its bits; the last, partly filled byte of a band
    // is the next band's first, so it goes aside and is added once all are done.
    runBands(count, [&](int k) {
        Band& band = bands[size_t(k)];
        const uint8_t* src = band.bytes.data() + band.headerEnd;
        const size_t start = band.offset >> 3;
        const size_t next = k + 1 < count ? bands[size_t(k) + 1].offset >> 3 : dataBytes;
        BitWriter w{joined.data() + start, next - start};
        w.pending = int(band.offset & 7);
        w.copy(src, band.start, band.bits);
        if (k + 1 == count && w.pending)
            w.put(0x7F, 8 - w.pending);  // the padding: ones to a whole byte
        band.tail = w.pending ? uint8_t(w.acc >> 56) : 0;
    });
    for (int k = 0; k + 1 < count; ++k)
        if (bands[size_t(k) + 1].offset & 7)
            joined[bands[size_t(k) + 1].offset >> 3] |= bands[size_t(k)].tail;

    // The file: band 0's headers with the whole height, the data with a zero after each 0xFF.
    const Band& top = bands[0];
    std::vector<size_t> ones(size_t(count) + 1, 0);
    std::vector<size_t> chunkAt(size_t(count) + 1);
    for (int k = 0; k <= count; ++k)
        chunkAt[size_t(k)] = dataBytes * size_t(k) / size_t(count);
    runBands(count, [&](int k) {
        size_t n = 0;
        for (size_t i = chunkAt[size_t(k)]; i < chunkAt[size_t(k) + 1]; ++i)
            n += joined[i] == 0xFF;
        ones[size_t(k) + 1] = n;
    });
    for (int k = 0; k < count; ++k)
        ones[size_t(k) + 1] += ones[size_t(k)];
    try {
        out.resize(top.headerEnd + dataBytes + ones[size_t(count)] + 2);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        out.clear();
        return false;
    }
    std::memcpy(out.data(), top.bytes.data(), top.headerEnd);
    if (const size_t h = frameHeightAt(out.data(), top.headerEnd)) {
        out[h] = uint8_t(image.height >> 8);
        out[h + 1] = uint8_t(image.height & 0xFF);
    }
    runBands(count, [&](int k) {
        const uint8_t* p = joined.data() + chunkAt[size_t(k)];
        const uint8_t* end = joined.data() + chunkAt[size_t(k) + 1];
        uint8_t* q = out.data() + top.headerEnd + chunkAt[size_t(k)] + ones[size_t(k)];
        while (p < end) {
            const uint8_t* ff = static_cast<const uint8_t*>(std::memchr(p, 0xFF, size_t(end - p)));
            const uint8_t* stop = ff ? ff : end;
            std::memcpy(q, p, size_t(stop - p));
            q += stop - p;
            p = stop;
            if (ff) {
                *q++ = 0xFF;
                *q++ = 0;
                ++p;
            }
        }
    });
    out[out.size() - 2] = 0xFF;
    out[out.size() - 1] = JPEG_EOI;
    g_joined.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool writeJpeg(const Image& image, const WriteOptions& options, PixelBuffer& out, std::string& error)
{
    return writeJpegInBands(image, options, options.rowsReady ? 1 : jpegBandsFor(image), out, error);
}

}  // namespace lmv::imageio::detail

namespace lmv::imageio::testing {
int jpegBandsJoined() { return detail::g_joined.load(); }
int jpegBandEndsWalked() { return detail::g_endsWalked.load(); }
void walkJpegBandEnds(bool walk) { detail::g_walkEnds.store(walk); }
int jpegBandsReadFromTheirStart() { return detail::g_fromTheirStart.load(); }
}  // namespace lmv::imageio::testing
