#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "Codecs.h"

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

// Warnings that the image data is missing or unreadable: the decoder would go on with invented
// rows (grey, or the last colour repeated), so each is an error here.
enum class Damage { None, Truncated, EndsEarly, Corrupt };

struct ReadErrorManager : ErrorManager {
    Damage damage = Damage::None;
};

void emitMessage(j_common_ptr cinfo, int level)
{
    auto* err = static_cast<ReadErrorManager*>(reinterpret_cast<ErrorManager*>(cinfo->err));
    if (level >= 0 || err->damage != Damage::None)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF: err->damage = Damage::Truncated; break;   // the file ends
    case JWRN_HIT_MARKER: err->damage = Damage::EndsEarly; break; // the scan's data ends at a marker
    case JWRN_MUST_RESYNC: err->damage = Damage::Corrupt; break;  // a restart marker lost
    default: break;
    }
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

std::string damageText(Damage damage, const std::string& path, const jpeg_decompress_struct& cinfo)
{
    const std::string size = std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height);
    switch (damage) {
    case Damage::Truncated: return "'" + path + "' is a truncated JPEG file";
    case Damage::EndsEarly:
        return "'" + path + "' is a damaged JPEG file: its image data end before the picture does (the header gives " +
               size + " pixels)";
    case Damage::Corrupt: return "'" + path + "' is a damaged JPEG file: its image data are corrupt (a restart marker is missing)";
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

// The file read in large pieces: the decoder's fast path needs a few kilobytes of data at hand
// for each block group, which the library's own four-kilobyte reads leave it short of a quarter
// of the time. Otherwise what that source does: an empty file is an error, and a file that ends
// early gets the warning and an end-of-image marker.
struct FileSource {
    static constexpr size_t kPiece = size_t(1) << 16;
    jpeg_source_mgr base;
    FILE* file;
    bool startOfFile;
    std::unique_ptr<JOCTET[]> buffer;
};

void initFileSource(j_decompress_ptr cinfo) { reinterpret_cast<FileSource*>(cinfo->src)->startOfFile = true; }

boolean fillFileSource(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    size_t n = fread(src->buffer.get(), 1, FileSource::kPiece, src->file);
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = JOCTET(0xFF);
        src->buffer[1] = JOCTET(JPEG_EOI);
        n = 2;
    }
    src->base.next_input_byte = src->buffer.get();
    src->base.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void skipFileSource(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        fillFileSource(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void termFileSource(j_decompress_ptr) {}

bool readJpeg(const std::string& path, Image& out, SourceInfo& info, std::string& error, bool asRgba)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    jpeg_decompress_struct cinfo;
    FileSource source{};
    try {
        source.buffer.reset(new JOCTET[FileSource::kPiece]);
    } catch (const std::bad_alloc&) {
        fclose(f);
        error = "'" + path + "': out of memory";
        return false;
    }
    ReadErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.output_message = silent;
    err.base.emit_message = emitMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        // A file that ends inside its headers says so rather than what libjpeg made of the end.
        error = err.damage != Damage::None ? damageText(err.damage, path, cinfo)
                                           : "'" + path + "' is not a readable JPEG file: " + err.message;
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
    source.base.init_source = initFileSource;
    source.base.fill_input_buffer = fillFileSource;
    source.base.skip_input_data = skipFileSource;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = termFileSource;
    source.file = f;
    cinfo.src = &source.base;
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    {
        JOCTET* icc = nullptr;
        unsigned int iccSize = 0;
        if (jpeg_read_icc_profile(&cinfo, &icc, &iccSize) && icc) {
            info.iccProfile.assign(icc, icc + iccSize);
            free(icc);
        }
    }
    info.model = cinfo.jpeg_color_space == JCS_GRAYSCALE ? ColorModel::Grey : ColorModel::Rgb;
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        info.model = ColorModel::Cmyk;
        error = "'" + path + "': CMYK JPEG files are not supported";
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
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
        fclose(f);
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
        fclose(f);
        return false;
    }
    // Past missing data the decoder invents rows: stop at the first warning of it.
    while (cinfo.output_scanline < cinfo.output_height && err.damage == Damage::None) {
        JSAMPROW row = out.row(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (err.damage == Damage::None)
        jpeg_finish_decompress(&cinfo);
    if (err.damage != Damage::None)
        error = damageText(err.damage, path, cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    if (err.damage != Damage::None) {
        out = Image();
        return false;
    }
    return true;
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

bool writeJpeg(const Image& image, const WriteOptions& options, PixelBuffer& out, std::string& error)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.output_message = silent;
    std::vector<uint8_t> line(image.bitsPerSample == 8 ? 0 : size_t(image.width) * 3);
    out.clear();
    // About half a byte a pixel holds a photograph at the usual qualities.
    out.reserve(std::max(kDestinationBlock, size_t(image.width) * size_t(image.height) / 2));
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
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    // 8-bit rows go to the encoder as they are (a fourth sample is skipped by its colour
    // conversion, which is the same as for three); others are narrowed row by row.
    const bool direct = image.bitsPerSample == 8;
    cinfo.input_components = direct ? image.channels : 3;
    cinfo.in_color_space = direct && image.channels == 4 ? JCS_EXT_RGBX : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    const int quality = options.jpegQuality;
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (!options.iccProfile.empty())
        jpeg_write_icc_profile(&cinfo, options.iccProfile.data(), unsigned(options.iccProfile.size()));
    const size_t bpp = image.bytesPerPixel();
    const size_t sampleBytes = size_t(image.bitsPerSample / 8);
    // 16-bit samples keep their high byte (native little-endian: byte 1 of each sample).
    const size_t high = sampleBytes - 1;
    int ready = options.rowsReady ? 0 : image.height;
    while (cinfo.next_scanline < cinfo.image_height) {
        if (int(cinfo.next_scanline) >= ready)
            ready = options.rowsReady(int(cinfo.next_scanline) + 1);
        if (int(cinfo.next_scanline) >= ready) {
            // The rows will not come: nothing is written.
            error = "the image was not finished";
            jpeg_destroy_compress(&cinfo);
            out.clear();
            return false;
        }
        const uint8_t* src = image.row(int(cinfo.next_scanline));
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

}  // namespace lmv::imageio::detail
