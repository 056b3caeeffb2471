// The fuzz targets' oracle: each library's own decode of a file at its strictest, apart from the
// readers. libjpeg with every warning an error (but notes on headers the pixels do not depend on,
// and a camera's few bytes of padding before the end marker), fed in small pieces so that it
// warns of every bad code; libtiff with every error counted (and libjpeg's warnings inside JPEG
// strips and tiles); libpng with every CRC error an error, zlib's errors counted and its limits
// on. A reader that reports success on a file this calls damaged has let damage through.
// Header-only; needs libjpeg, libtiff and libpng.
#pragma once

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

namespace strict {

struct Verdict {
    bool damaged = false;
    std::string why;
};

// Pictures larger than this are not decoded (the readers refuse most of them, and the oracle
// must stay fast).
constexpr uint64_t kMostPixels = uint64_t(1) << 24;

namespace jpeg {

struct Error {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    std::string why;
};

inline void fail(j_common_ptr c)
{
    auto* e = reinterpret_cast<Error*>(c->err);
    char text[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, text);
    e->why = text;
    longjmp(e->jump, 1);
}

inline void warn(j_common_ptr c, int level)
{
    if (level >= 0)
        return;
    const int code = c->err->msg_code;
    if (code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_NOT_SEQUENTIAL || code == JWRN_BOGUS_ICC)
        return;
    if (code == JWRN_EXTRANEOUS_DATA && c->err->msg_parm.i[1] == JPEG_EOI && c->err->msg_parm.i[0] <= 16)
        return;
    fail(c);
}

struct Source {
    jpeg_source_mgr mgr;
    const uint8_t* data;
    size_t size, at;
};

inline void none(j_decompress_ptr) {}
inline boolean fill(j_decompress_ptr c)
{
    static const JOCTET end[2] = {0xFF, JPEG_EOI};
    auto* s = reinterpret_cast<Source*>(c->src);
    if (s->at >= s->size) {
        WARNMS(c, JWRN_JPEG_EOF);
        s->mgr.next_input_byte = end;
        s->mgr.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t n = std::min<size_t>(400, s->size - s->at);
    s->mgr.next_input_byte = s->data + s->at;
    s->mgr.bytes_in_buffer = n;
    s->at += n;
    return TRUE;
}
inline void skip(j_decompress_ptr c, long n)
{
    while (n > long(c->src->bytes_in_buffer)) {
        n -= long(c->src->bytes_in_buffer);
        fill(c);
    }
    if (n > 0) {
        c->src->next_input_byte += n;
        c->src->bytes_in_buffer -= size_t(n);
    }
}

inline Verdict decode(const uint8_t* data, size_t size)
{
    Verdict v;
    jpeg_decompress_struct d;
    Error err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = fail;
    err.mgr.emit_message = warn;
    jpeg_create_decompress(&d);
    Source src{};
    src.data = data;
    src.size = size;
    src.mgr.init_source = none;
    src.mgr.fill_input_buffer = fill;
    src.mgr.skip_input_data = skip;
    src.mgr.resync_to_restart = jpeg_resync_to_restart;
    src.mgr.term_source = none;
    std::vector<uint8_t> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        v.damaged = true;
        v.why = "libjpeg: " + err.why;
        return v;
    }
    d.src = &src.mgr;
    jpeg_read_header(&d, TRUE);
    if (uint64_t(d.image_width) * d.image_height > kMostPixels) {
        jpeg_destroy_decompress(&d);
        return v;
    }
    jpeg_start_decompress(&d);
    if (d.progressive_mode && d.coef_bits)
        for (int c = 0; c < d.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (d.coef_bits[c][k] < 0) {
                    jpeg_destroy_decompress(&d);
                    v.damaged = true;
                    v.why = "libjpeg: coefficients no scan began";
                    return v;
                }
    row.resize(size_t(d.output_width) * size_t(d.output_components));
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return v;
}

}  // namespace jpeg

namespace tiff {

struct Memory {
    const uint8_t* data = nullptr;
    uint64_t size = 0, at = 0;
    std::string why;
};

inline tmsize_t read(thandle_t h, void* buf, tmsize_t n)
{
    auto* m = static_cast<Memory*>(h);
    if (n < 0 || m->at >= m->size)
        return 0;
    const uint64_t k = std::min<uint64_t>(uint64_t(n), m->size - m->at);
    std::memcpy(buf, m->data + m->at, size_t(k));
    m->at += k;
    return tmsize_t(k);
}
inline tmsize_t write(thandle_t, void*, tmsize_t) { return -1; }
inline toff_t seek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<Memory*>(h);
    m->at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->size) + off;
    return m->at;
}
inline int close(thandle_t) { return 0; }
inline toff_t size(thandle_t h) { return static_cast<Memory*>(h)->size; }
inline int map(thandle_t, void**, toff_t*) { return 0; }
inline void unmap(thandle_t, void*, toff_t) {}

inline int error(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<Memory*>(user);
    if (m->why.empty()) {
        char text[512];
        vsnprintf(text, sizeof text, fmt, ap);
        m->why = std::string(module ? module : "") + ": " + text;
    }
    return 1;
}

// libjpeg's warnings inside JPEG strips and tiles, judged as for a JPEG file.
inline int warning(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<Memory*>(user);
    if (!module || (std::strcmp(module, "JPEGLib") != 0 && std::strcmp(module, "LibJpeg") != 0))
        return 1;
    char text[512];
    vsnprintf(text, sizeof text, fmt, ap);
    for (const char* note : {"Unknown Adobe color transform", "unknown JFIF revision", "Invalid SOS parameters", "bad ICC marker"})
        if (std::strstr(text, note))
            return 1;
    unsigned count = 0, marker = 0;
    if (std::sscanf(text, "Corrupt JPEG data: %u extraneous bytes before marker 0x%x", &count, &marker) == 2 &&
        marker == 0xD9 && count <= 16)
        return 1;
    if (m->why.empty())
        m->why = std::string(module) + ": " + text;
    return 1;
}

inline Verdict decode(const uint8_t* data, size_t bytes)
{
    Verdict v;
    Memory m;
    m.data = data;
    m.size = bytes;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, error, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(options, warning, &m);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(256) << 20);
    TIFF* t = TIFFClientOpenExt("oracle", "rm", &m, read, write, seek, close, size, map, unmap, options);
    TIFFOpenOptionsFree(options);
    if (!t) {
        v.damaged = true;
        v.why = m.why.empty() ? "libtiff: cannot open" : m.why;
        return v;
    }
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    char why[1024] = "";
    if (w > 0 && h > 0 && uint64_t(w) * h <= kMostPixels && TIFFRGBAImageOK(t, why)) {
        std::vector<uint32_t> raster(size_t(w) * h);
        TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 1);
    }
    TIFFClose(t);
    if (!m.why.empty()) {
        v.damaged = true;
        v.why = m.why;
    }
    return v;
}

}  // namespace tiff

namespace png {

struct Reading {
    const uint8_t* data = nullptr;
    size_t size = 0, at = 0;
    std::string why;
};

inline void fail(png_structp p, png_const_charp text)
{
    auto* r = static_cast<Reading*>(png_get_error_ptr(p));
    r->why = std::string("libpng: ") + (text ? text : "error");
    png_longjmp(p, 1);
}

// zlib's errors (a chunk libpng goes on without, or data past the image) and CRC errors count;
// libpng's notes on colour profiles and text do not.
inline void warn(png_structp p, png_const_charp text)
{
    auto* r = static_cast<Reading*>(png_get_error_ptr(p));
    if (!text || !r->why.empty())
        return;
    for (const char* z : {"CRC", "incorrect header check", "incorrect data check", "incorrect length check",
                          "invalid", "unknown compression method", "unknown header flags", "header crc mismatch",
                          "too many length or distance", "LZ stream", "LZ dictionary", "damaged", "Extra compressed data",
                          "Too much image data", "truncated"})
        if (std::strstr(text, z)) {
            r->why = std::string("libpng: ") + text;
            return;
        }
}

inline void read(png_structp p, png_bytep out, png_size_t n)
{
    auto* r = static_cast<Reading*>(png_get_io_ptr(p));
    if (n > r->size - r->at)
        png_error(p, "read past the end");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

inline Verdict decode(const uint8_t* data, size_t size)
{
    Verdict v;
    Reading r;
    r.data = data;
    r.size = size;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, fail, warn);
    png_infop info = png_create_info_struct(p);
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        v.damaged = true;
        v.why = r.why;
        return v;
    }
    png_set_read_fn(p, &r, read);
    png_set_crc_action(p, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_chunk_malloc_max(p, png_alloc_size_t(64) << 20);
    png_set_chunk_cache_max(p, 1000);
    png_set_user_limits(p, 1u << 20, 1u << 20);
    png_read_info(p, info);
    const uint64_t w = png_get_image_width(p, info), h = png_get_image_height(p, info);
    if (w * h > kMostPixels) {
        png_destroy_read_struct(&p, &info, nullptr);
        return v;
    }
    png_set_expand(p);
    png_set_strip_16(p);
    png_set_interlace_handling(p);
    png_read_update_info(p, info);
    const size_t rowBytes = png_get_rowbytes(p, info);
    pixels.resize(rowBytes * size_t(h));
    rows.resize(size_t(h));
    for (size_t y = 0; y < size_t(h); ++y)
        rows[y] = pixels.data() + y * rowBytes;
    png_read_image(p, rows.data());
    png_read_end(p, info);
    png_destroy_read_struct(&p, &info, nullptr);
    if (!r.why.empty()) {
        v.damaged = true;
        v.why = r.why;
    }
    return v;
}

}  // namespace png

// The verdict on a whole file, by its first bytes; formats without a library of their own (BMP,
// GIF) are never called damaged here.
inline Verdict judge(const uint8_t* data, size_t size)
{
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return jpeg::decode(data, size);
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return png::decode(data, size);
    if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0 ||
                      std::memcmp(data, "II+\0", 4) == 0 || std::memcmp(data, "MM\0+", 4) == 0))
        return tiff::decode(data, size);
    return Verdict();
}

}  // namespace strict
