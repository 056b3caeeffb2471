// The fuzz targets' oracle and the readers' reference in the tests: each library's own strict
// judgement of a file, written apart from the readers' damage rules (none of their code or lists).
//   JPEG: libjpeg as `djpeg -strict` runs it, every warning an error, fed in small pieces so that
//     it warns of every bad code; only libjpeg's notes on headers the pixels do not depend on are
//     let pass. Bytes it passes over before the end marker are padding only when they are zeros
//     and the file without them decodes strictly, to the same pixels.
//   TIFF: libtiff as `tiffinfo -D` and a full read run it, every error counted, and every warning
//     while the pixels are decoded (but an LZW strip's missing end code and libjpeg's header notes;
//     a JPEG strip's bytes before its end marker judged as for a JPEG file), every strip or tile
//     within the file as libtiff places them; besides libtiff, the first directory walked here:
//     every entry's data within the file, the colour profile stored as bytes.
//   PNG: libpng with every CRC error an error and its limits on, the whole picture read; besides
//     libpng, every chunk walked here: its CRC, and zlib over every compressed chunk (the picture's
//     data, which must inflate to exactly the picture's rows, the colour profile, compressed text),
//     each stream ending cleanly, its check included.
// A reader that reports success on a file this calls damaged has let damage through.
// Header-only; needs libjpeg, libtiff, libpng and zlib.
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
#include <zlib.h>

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
    bool paddingLetPass = false;  // bytes before the end marker are judged after the decode
    int passedOver = 0;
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
    auto* e = reinterpret_cast<Error*>(c->err);
    const int code = c->err->msg_code;
    if (code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_NOT_SEQUENTIAL || code == JWRN_BOGUS_ICC)
        return;
    if (e->paddingLetPass && code == JWRN_EXTRANEOUS_DATA && c->err->msg_parm.i[1] == JPEG_EOI &&
        e->passedOver == 0) {
        e->passedOver = c->err->msg_parm.i[0];
        return;
    }
    fail(c);
}

struct Source {
    jpeg_source_mgr mgr;
    const uint8_t* data;
    size_t size, at;
    bool pastEnd = false;
};

inline void none(j_decompress_ptr) {}
inline boolean fill(j_decompress_ptr c)
{
    static const JOCTET end[2] = {0xFF, JPEG_EOI};
    auto* s = reinterpret_cast<Source*>(c->src);
    if (s->at >= s->size) {
        WARNMS(c, JWRN_JPEG_EOF);
        s->pastEnd = true;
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

struct Decoded {
    Verdict verdict;
    std::vector<uint8_t> pixels;
    size_t end = 0;  // where the end marker the decode stopped at lies (its 0xFF)
    int passedOver = 0;
};

// A strict decode of `data` (after the tables of `tables`, an abbreviated stream, when given).
inline Decoded strictly(const uint8_t* data, size_t size, bool paddingLetPass, const uint8_t* tables = nullptr,
                        size_t tableBytes = 0)
{
    Decoded out;
    jpeg_decompress_struct d;
    Error err;
    err.paddingLetPass = paddingLetPass;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = fail;
    err.mgr.emit_message = warn;
    jpeg_create_decompress(&d);
    Source src{};
    src.mgr.init_source = none;
    src.mgr.fill_input_buffer = fill;
    src.mgr.skip_input_data = skip;
    src.mgr.resync_to_restart = jpeg_resync_to_restart;
    src.mgr.term_source = none;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        out.verdict.damaged = true;
        out.verdict.why = "libjpeg: " + err.why;
        return out;
    }
    d.src = &src.mgr;
    if (tables) {
        src.data = tables;
        src.size = tableBytes;
        jpeg_read_header(&d, FALSE);
        src.mgr.bytes_in_buffer = 0;
    }
    src.data = data;
    src.size = size;
    src.at = 0;
    jpeg_read_header(&d, TRUE);
    if (uint64_t(d.image_width) * d.image_height > kMostPixels) {
        jpeg_destroy_decompress(&d);
        return out;
    }
    jpeg_start_decompress(&d);
    if (d.progressive_mode && d.coef_bits)
        for (int c = 0; c < d.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (d.coef_bits[c][k] < 0) {
                    jpeg_destroy_decompress(&d);
                    out.verdict.damaged = true;
                    out.verdict.why = "libjpeg: coefficients no scan began";
                    return out;
                }
    const size_t rowBytes = size_t(d.output_width) * size_t(d.output_components);
    out.pixels.resize(rowBytes * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = out.pixels.data() + rowBytes * d.output_scanline;
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    // Past the end marker it stopped at.
    const JOCTET* at = src.mgr.next_input_byte;
    if (!src.pastEnd && at >= data + 2 && at <= data + size)
        out.end = size_t(at - data) - 2;
    out.passedOver = err.passedOver;
    jpeg_destroy_decompress(&d);
    return out;
}

// The verdict on `data`: strict, but the bytes libjpeg passed over before the end marker are
// padding when they are zeros and the file without them decodes strictly to the same pixels.
inline Verdict judged(const uint8_t* data, size_t size, const uint8_t* tables = nullptr, size_t tableBytes = 0)
{
    Decoded first = strictly(data, size, true, tables, tableBytes);
    if (first.verdict.damaged || first.passedOver == 0)
        return first.verdict;
    Verdict v;
    v.damaged = true;
    v.why = "libjpeg: Corrupt JPEG data: " + std::to_string(first.passedOver) +
            " extraneous bytes before marker 0xd9";
    const size_t end = first.end;
    if (end + 1 >= size || data[end] != 0xFF || data[end + 1] != JPEG_EOI)
        return v;
    size_t zeros = end;
    while (zeros > 0 && data[zeros - 1] == 0xFF)
        --zeros;
    // The bytes libjpeg counted, and no more: a scan's own data may end in zero bytes.
    const size_t count = size_t(first.passedOver);
    if (count > zeros)
        return v;
    const size_t from = zeros - count;
    for (size_t k = from; k < zeros; ++k)
        if (data[k] != 0)
            return v;
    std::vector<uint8_t> without(data, data + from);
    without.insert(without.end(), data + zeros, data + size);
    const Decoded again = strictly(without.data(), without.size(), false, tables, tableBytes);
    if (!again.verdict.damaged && again.pixels == first.pixels)
        return Verdict();
    return v;
}

inline Verdict decode(const uint8_t* data, size_t size) { return judged(data, size); }

}  // namespace jpeg

namespace tiff {

struct Memory {
    const uint8_t* data = nullptr;
    uint64_t size = 0, at = 0;
    std::string why;
    bool decoding = false;  // set once the directory is read
    TIFF* tif = nullptr;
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

// Every error, but libtiff's word that it does not read a private tag of undefined type (no
// fault of the file: it leaves the tag).
inline int error(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<Memory*>(user);
    if (m->why.empty()) {
        char text[512];
        vsnprintf(text, sizeof text, fmt, ap);
        if (std::strstr(text, "set_field_type of custom tag") && std::strstr(text, "not read from file"))
            return 1;
        m->why = std::string(module ? module : "") + ": " + text;
    }
    return 1;
}

// The data of strip or tile `piece` of `t` judged as a JPEG file (after the file's tables).
inline Verdict jpegPiece(TIFF* t, uint32_t piece)
{
    const uint64_t bytes = TIFFGetStrileByteCount(t, piece);
    std::vector<uint8_t> raw(size_t(std::min<uint64_t>(bytes, uint64_t(64) << 20)));
    const tmsize_t got = TIFFIsTiled(t) ? TIFFReadRawTile(t, piece, raw.data(), tmsize_t(raw.size()))
                                        : TIFFReadRawStrip(t, piece, raw.data(), tmsize_t(raw.size()));
    if (got <= 0)
        return Verdict{true, "libtiff: its JPEG data cannot be read"};
    uint32_t tableBytes = 0;
    void* tables = nullptr;
    const bool abbreviated = TIFFGetField(t, TIFFTAG_JPEGTABLES, &tableBytes, &tables) && tables && tableBytes > 4;
    return jpeg::judged(raw.data(), size_t(got), abbreviated ? static_cast<const uint8_t*>(tables) : nullptr,
                        abbreviated ? tableBytes : 0);
}

// Every warning while the pixels are decoded, but an LZW strip without its end code; libjpeg's
// inside JPEG data judged as for a JPEG file.
inline int warning(TIFF* t, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<Memory*>(user);
    if (!m->decoding || !m->why.empty())
        return 1;
    char text[512];
    vsnprintf(text, sizeof text, fmt, ap);
    if (std::strstr(text, "not terminated with EOI code"))
        return 1;
    const bool libjpeg = module && (std::strcmp(module, "JPEGLib") == 0 || std::strcmp(module, "LibJpeg") == 0);
    if (libjpeg) {
        for (const char* note : {"Unknown Adobe color transform", "unknown JFIF revision", "Invalid SOS parameters",
                                 "bad ICC marker"})
            if (std::strstr(text, note))
                return 1;
        if (std::strstr(text, "extraneous bytes before marker 0xd9")) {
            const uint32_t piece = TIFFIsTiled(t) ? TIFFCurrentTile(t) : TIFFCurrentStrip(t);
            const Verdict v = jpegPiece(t, piece);
            if (v.damaged)
                m->why = std::string(module) + ": " + v.why;
            return 1;
        }
    }
    m->why = std::string(module ? module : "") + ": " + text;
    return 1;
}

// The first directory walked apart from libtiff: where it lies, every entry's data within the file
// (of the strips' places and sizes as far as both arrays go), the colour profile stored as bytes.
inline std::string walkFirstDirectory(const uint8_t* d, uint64_t size)
{
    if (size < 8)
        return "the header is cut off";
    const bool little = d[0] == 'I';
    const auto u16 = [&](uint64_t at) -> uint64_t {
        return little ? d[at] | d[at + 1] << 8 : d[at] << 8 | d[at + 1];
    };
    const auto u32 = [&](uint64_t at) -> uint64_t { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
    const auto u64 = [&](uint64_t at) -> uint64_t { return little ? u32(at) | u32(at + 4) << 32 : u32(at) << 32 | u32(at + 4); };
    const bool big = u16(2) == 43;
    if (big && size < 16)
        return "the header is cut off";
    const uint64_t ifd = big ? u64(8) : u32(4);
    const uint64_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, inlineBytes = big ? 8 : 4;
    if (ifd > size || size - ifd < countBytes)
        return "the first directory lies past the end of the file";
    const uint64_t entries = big ? u64(ifd) : u16(ifd);
    if (entries > (size - ifd - countBytes) / entryBytes)
        return "the first directory runs past the end of the file";
    static const uint64_t kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    // Where the strips' (or tiles') places and sizes are: [0] offsets, [1] byte counts.
    uint64_t arrayAt[2] = {0, 0}, arrayUnit[2] = {0, 0}, arrayCount[2] = {0, 0};
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t e = ifd + countBytes + i * entryBytes;
        const uint64_t tag = u16(e), type = u16(e + 2), count = big ? u64(e + 4) : u32(e + 4);
        const uint64_t value = e + (big ? 12 : 8);
        const uint64_t unit = type < sizeof kTypeBytes / sizeof kTypeBytes[0] ? kTypeBytes[type] : 0;
        if (unit == 0)
            continue;  // a type no reader knows: passed over
        const int k = tag == 273 || tag == 324 ? 0 : tag == 279 || tag == 325 ? 1 : -1;
        if (k >= 0 && unit >= 2) {
            // Checked below, as far as both arrays go (libtiff reads no further).
            arrayAt[k] = value;
            arrayUnit[k] = unit;
            arrayCount[k] = count;
            continue;
        }
        if (count > size / unit)
            return "tag " + std::to_string(tag) + "'s data lie past the end of the file";
        const uint64_t bytes = count * unit;
        const uint64_t at = bytes <= inlineBytes ? value : big ? u64(value) : u32(value);
        if (bytes > inlineBytes && (at > size || bytes > size - at))
            return "tag " + std::to_string(tag) + "'s data lie past the end of the file";
        if (tag == 34675 && type != 1 && type != 7)
            return "its colour profile is not stored as bytes";
    }
    const uint64_t pieces = std::min(arrayCount[0], arrayCount[1]);
    if (pieces > size)
        return "the places of its strips or tiles lie past the end of the file";
    for (int k = 0; k < 2; ++k) {
        const uint64_t bytes = pieces * arrayUnit[k];
        if (bytes > inlineBytes) {
            const uint64_t at = big ? u64(arrayAt[k]) : u32(arrayAt[k]);
            if (at > size || bytes > size - at)
                return "the places of its strips or tiles lie past the end of the file";
        }
    }
    return std::string();
}

inline Verdict decode(const uint8_t* data, size_t bytes)
{
    Verdict v;
    const std::string walked = walkFirstDirectory(data, bytes);
    if (!walked.empty())
        return Verdict{true, "walk: " + walked};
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
    // Every strip or tile within the file, as libtiff has them (it estimates the sizes of an
    // uncompressed file's strips where a writer gave wrong ones).
    for (uint32_t i = 0, n = TIFFNumberOfStrips(t); i < n && m.why.empty(); ++i) {
        const uint64_t at = TIFFGetStrileOffset(t, i), length = TIFFGetStrileByteCount(t, i);
        if (at > bytes || length > bytes - at)
            m.why = "strip or tile " + std::to_string(i) + " lies past the end of the file";
    }
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    m.decoding = true;
    char why[1024] = "";
    if (m.why.empty() && w > 0 && h > 0 && uint64_t(w) * h <= kMostPixels && TIFFRGBAImageOK(t, why)) {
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

inline void warn(png_structp, png_const_charp) {}

inline void read(png_structp p, png_bytep out, png_size_t n)
{
    auto* r = static_cast<Reading*>(png_get_io_ptr(p));
    if (n > r->size - r->at)
        png_error(p, "read past the end");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// zlib over one stream: "" when it ends cleanly, its check included, with no byte after it;
// `inflated` gets how many bytes it gave (up to `most`, past which it stops).
inline std::string inflated(const std::vector<uint8_t>& in, uint64_t most, uint64_t& made,
                            std::vector<uint8_t>* kept = nullptr)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return "zlib cannot start";
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    std::vector<uint8_t> out(1 << 16);
    made = 0;
    int ret = Z_OK;
    while (ret == Z_OK && made <= most) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        ret = inflate(&z, Z_NO_FLUSH);
        if (kept)
            kept->insert(kept->end(), out.data(), out.data() + (out.size() - z.avail_out));
        made += out.size() - z.avail_out;
        if (ret == Z_BUF_ERROR || (ret == Z_OK && z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    const std::string msg = z.msg ? z.msg : "";
    const uInt left = z.avail_in;
    inflateEnd(&z);
    if (made > most)
        return "more data than the picture holds";
    if (ret != Z_STREAM_END)
        return msg.empty() ? "the stream ends early" : msg;
    if (left > 0)
        return "data after the stream's end";
    return std::string();
}

// The chunks walked apart from libpng: each within the file with its CRC, the compressed ones
// inflated (of deflate, the one method there is); "" when all are whole. `icc` gets the profile.
inline std::string walkChunks(const uint8_t* d, size_t size, std::vector<uint8_t>* icc = nullptr)
{
    size_t at = 8;
    std::vector<uint8_t> idat;
    uint32_t w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    bool ended = false;
    while (!ended) {
        if (size - at < 12)
            return "the file ends inside a chunk";
        const uint32_t length = be32(d + at);
        const std::string name(reinterpret_cast<const char*>(d + at + 4), 4);
        if (length > size - at - 12)
            return "the " + name + " chunk runs past the end of the file";
        const uint8_t* body = d + at + 8;
        if (uint32_t(crc32(crc32(0, d + at + 4, 4), body, length)) != be32(body + length))
            return "the " + name + " chunk's CRC is wrong";
        std::vector<uint8_t> stream;
        const auto afterText = [&](size_t skipNuls, size_t bytesAfterFirst) -> bool {
            // Past the keyword's NUL, `bytesAfterFirst` bytes, then skipNuls - 1 more NUL-ended texts.
            size_t k = 0;
            while (k < length && body[k])
                ++k;
            k += 1 + bytesAfterFirst;
            for (size_t n = 1; n < skipNuls; ++n) {
                while (k < length && body[k])
                    ++k;
                ++k;
            }
            if (k > length)
                return false;
            stream.assign(body + k, body + length);
            return true;
        };
        if (name == "IHDR" && length >= 13) {
            w = be32(body), h = be32(body + 4), depth = body[8], colour = body[9], interlace = body[12];
        } else if (name == "IDAT") {
            idat.insert(idat.end(), body, body + length);
        } else if (name == "iCCP" || name == "zTXt") {
            if (!afterText(1, 1))
                return "the " + name + " chunk is cut short";
            const uint8_t method = body[length - stream.size() - 1];
            if (method != 0)
                return "the " + name + " chunk's compression method is " + std::to_string(method);
            uint64_t made = 0;
            const bool profile = name == "iCCP" && icc && icc->empty();
            const std::string z = inflated(stream, uint64_t(64) << 20, made, profile ? icc : nullptr);
            if (!z.empty())
                return "zlib on the " + name + " chunk: " + z;
        } else if (name == "iTXt") {
            size_t k = 0;
            while (k < length && body[k])
                ++k;
            if (k + 2 < length && body[k + 1] == 1) {
                if (body[k + 2] != 0)
                    return "the iTXt chunk's compression method is " + std::to_string(body[k + 2]);
                if (!afterText(3, 2))
                    return "the iTXt chunk is cut short";
                uint64_t made = 0;
                const std::string z = inflated(stream, uint64_t(64) << 20, made);
                if (!z.empty())
                    return "zlib on the iTXt chunk: " + z;
            }
        } else if (name == "IEND") {
            ended = true;
        }
        at += size_t(length) + 12;
    }
    // The picture's rows, each with its filter byte, pass by pass.
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const auto rowBytes = [&](uint64_t width) { return width ? 1 + (width * uint64_t(channels) * depth + 7) / 8 : 0; };
    uint64_t want = 0;
    if (interlace == 0) {
        want = rowBytes(w) * h;
    } else {
        static const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
        static const int y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int p = 0; p < 7; ++p) {
            const uint64_t pw = w > uint32_t(x0[p]) ? (w - x0[p] + dx[p] - 1) / dx[p] : 0;
            const uint64_t ph = h > uint32_t(y0[p]) ? (h - y0[p] + dy[p] - 1) / dy[p] : 0;
            want += pw ? rowBytes(pw) * ph : 0;
        }
    }
    uint64_t made = 0;
    const std::string z = inflated(idat, want, made);
    if (!z.empty())
        return "zlib on the picture's data: " + z;
    if (made != want)
        return "the picture's data hold " + std::to_string(made) + " bytes of rows, not " + std::to_string(want);
    return std::string();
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
    const std::string walked = walkChunks(data, size);
    if (!walked.empty()) {
        v.damaged = true;
        v.why = "walk: " + walked;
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
