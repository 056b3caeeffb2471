#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool readJpeg(const std::string& path, Image& out, SourceInfo& info, std::string& error, bool asRgba)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    jpeg_decompress_struct cinfo;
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
    jpeg_stdio_src(&cinfo, f);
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

bool writeJpeg(const Image& image, const WriteOptions& options, std::vector<uint8_t>& out, std::string& error)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.output_message = silent;
    std::vector<uint8_t> line(image.bitsPerSample == 8 ? 0 : size_t(image.width) * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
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
    while (cinfo.next_scanline < cinfo.image_height) {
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
    try {
        out.assign(buffer, buffer + size);
    } catch (const std::bad_alloc&) {
        free(buffer);
        throw;
    }
    free(buffer);
    return true;
}

}  // namespace lmv::imageio::detail
