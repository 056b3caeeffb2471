// Damaged copies of the sample photographs as broken copies come: a JPEG whose frame header
// claims more rows than its scan holds, a JPEG cut in half with its end marker put back, a
// progressive JPEG cut between two of its scans, TIFFs some of whose tiles or strips cannot be
// read; and whole JPEGs in the shapes every decoder must still take (progressive, restart
// markers). Shared by the tests of every reader of the suite; needs libjpeg and libtiff only.
#pragma once

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <tiffio.h>

namespace damaged {

using Bytes = std::vector<uint8_t>;

inline std::string photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

inline Bytes readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

inline bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f.flush());
}

// The 640 x 427 baseline photograph.
inline Bytes rocket() { return readFile(photo("rocket.jpg")); }

// Where the segment of `marker` starts (its 0xFF), walking the file's segments over each scan's
// data; `from` skips that many of them. -1 when there is none.
inline long segment(const Bytes& jpeg, int marker, int from = 0)
{
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int m = jpeg[at + 1];
        if (m == marker && from-- == 0)
            return long(at);
        if (m == 0xD9)
            return -1;
        at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
        if (m == 0xDA) {
            // The scan's data runs to the next marker that is neither a stuffed zero nor a restart.
            while (at + 1 < jpeg.size() &&
                   !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)))
                ++at;
        }
    }
    return -1;
}

// The frame header (baseline or progressive) made to claim `rows` rows (and `columns` columns,
// when not 0); the scan is unchanged.
inline Bytes claimingRows(Bytes jpeg, uint16_t rows, uint16_t columns = 0)
{
    long sof = segment(jpeg, 0xC0);
    if (sof < 0)
        sof = segment(jpeg, 0xC2);
    if (sof >= 0) {
        jpeg[size_t(sof) + 5] = uint8_t(rows >> 8);
        jpeg[size_t(sof) + 6] = uint8_t(rows);
        if (columns) {
            jpeg[size_t(sof) + 7] = uint8_t(columns >> 8);
            jpeg[size_t(sof) + 8] = uint8_t(columns);
        }
    }
    return jpeg;
}

// The first half of the file and an end-of-image marker, as a broken copy is often mended.
inline Bytes cutInHalf(const Bytes& jpeg)
{
    Bytes v(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    v.push_back(0xFF);
    v.push_back(0xD9);
    return v;
}

// A progressive copy cut just before its scan number `scan` (from 0), the end marker put back:
// every scan before it is whole.
inline Bytes cutBeforeScan(const Bytes& jpeg, int scan)
{
    const long at = segment(jpeg, 0xDA, scan);
    if (at < 0)
        return Bytes();
    Bytes v(jpeg.begin(), jpeg.begin() + at);
    v.push_back(0xFF);
    v.push_back(0xD9);
    return v;
}

// A copy with restart markers that lost one interval's data and its marker (number `n`, from
// 0): the decoder finds the next restart marker where it expects this one.
inline Bytes withoutRestartInterval(const Bytes& jpeg, int n)
{
    std::vector<size_t> restarts;
    for (size_t i = size_t(std::max(segment(jpeg, 0xDA), 0L)); i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7)
            restarts.push_back(i);
    if (restarts.size() < size_t(n) + 2)
        return Bytes();
    Bytes v(jpeg.begin(), jpeg.begin() + long(restarts[size_t(n)]));
    v.insert(v.end(), jpeg.begin() + long(restarts[size_t(n) + 1]), jpeg.end());
    return v;
}

// Where the entropy-coded data of scan number `scan` (from 0) begin, just past its header; 0 when
// there is no such scan.
inline size_t scanData(const Bytes& jpeg, int scan = 0)
{
    const long sos = segment(jpeg, 0xDA, scan);
    if (sos < 0)
        return 0;
    return size_t(sos) + 2 + (size_t(jpeg[size_t(sos) + 2]) << 8 | jpeg[size_t(sos) + 3]);
}

// A copy whose first scan holds, a third of the way into its data, eight bytes of one bits
// (each 0xFF stuffed): longer than any Huffman code, so the decoder meets a code its tables lack
// and goes on out of step. The file keeps its length.
inline Bytes withBadHuffmanCode(Bytes jpeg)
{
    const size_t data = scanData(jpeg);
    size_t at = data + (jpeg.size() - data) / 3;
    while (jpeg[at - 1] == 0xFF || jpeg[at + 15] == 0xFF)
        ++at;
    for (size_t k = 0; k < 16; k += 2) {
        jpeg[at + k] = 0xFF;
        jpeg[at + k + 1] = 0x00;
    }
    return jpeg;
}

// `count` bytes of `value` put before the end marker, past a scan whose blocks are all read:
// what a camera's padding looks like, or (more of them) what a scan that lost its place and
// finished early leaves.
inline Bytes withBytesBeforeEnd(Bytes jpeg, size_t count, uint8_t value = 0)
{
    jpeg.insert(jpeg.end() - 2, count, value);
    return jpeg;
}

// How many extraneous bytes libjpeg's own decode of `jpeg` reports before its end marker (-1
// when it reports none): the bytes its reading ahead took in are not among them.
inline int extraneousBeforeEnd(const Bytes& jpeg);

// The copy with padding before the end marker that libjpeg counts as exactly `reported` bytes.
inline Bytes withReportedPadding(const Bytes& jpeg, int reported)
{
    for (size_t n = size_t(reported); n < size_t(reported) + 16; ++n) {
        Bytes padded = withBytesBeforeEnd(jpeg, n);
        if (extraneousBeforeEnd(padded) == reported)
            return padded;
    }
    return Bytes();
}

// `count` zero bytes put before restart marker number `n` (from 0).
inline Bytes withBytesBeforeRestart(Bytes jpeg, int n, size_t count)
{
    for (size_t i = scanData(jpeg); i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7 && n-- == 0) {
            jpeg.insert(jpeg.begin() + long(i), count, 0);
            break;
        }
    return jpeg;
}

// A progressive copy whose scan number `scan` (a refinement of libjpeg's standard progression)
// claims to refine a bit one higher than the scans before it left: its bits land in the wrong
// place.
inline Bytes withBogusProgression(Bytes jpeg, int scan = 6)
{
    const long sos = segment(jpeg, 0xDA, scan);
    if (sos < 0)
        return Bytes();
    const size_t components = jpeg[size_t(sos) + 4];
    uint8_t& ahAl = jpeg[size_t(sos) + 5 + 2 * components + 2];
    ahAl = uint8_t((((ahAl >> 4) + 1) << 4) | ((ahAl & 15) + 1));
    return jpeg;
}

namespace detail {
struct Jump {
    jpeg_error_mgr mgr;
    jmp_buf at;
};
inline void jumpOut(j_common_ptr c) { longjmp(reinterpret_cast<Jump*>(c->err)->at, 1); }
inline void quiet(j_common_ptr) {}
}  // namespace detail

namespace detail {
struct Counting {
    jpeg_error_mgr mgr;
    jmp_buf at;
    int extraneous = -1;
};
inline void countExtraneous(j_common_ptr c, int level)
{
    auto* e = reinterpret_cast<Counting*>(c->err);
    if (level < 0 && c->err->msg_code == JWRN_EXTRANEOUS_DATA && c->err->msg_parm.i[1] == 0xD9)
        e->extraneous = c->err->msg_parm.i[0];
}
}  // namespace detail

inline int extraneousBeforeEnd(const Bytes& jpeg)
{
    jpeg_decompress_struct d;
    detail::Counting err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<detail::Counting*>(c->err)->at, 1); };
    err.mgr.emit_message = detail::countExtraneous;
    jpeg_create_decompress(&d);
    int found = -1;
    if (setjmp(err.at) == 0) {
        jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        std::vector<uint8_t> row(size_t(d.output_width) * size_t(d.output_components));
        while (d.output_scanline < d.output_height) {
            JSAMPROW r = row.data();
            jpeg_read_scanlines(&d, &r, 1);
        }
        jpeg_finish_decompress(&d);
        found = err.extraneous;
    }
    jpeg_destroy_decompress(&d);
    return found;
}

// The same coefficients written again (no loss): progressive with libjpeg's standard scans,
// and/or with a restart marker every `restartRows` rows of blocks. Empty on failure.
inline Bytes transcoded(const Bytes& jpeg, bool progressive, int restartRows = 0)
{
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    detail::Jump inErr, outErr;
    in.err = jpeg_std_error(&inErr.mgr);
    out.err = jpeg_std_error(&outErr.mgr);
    inErr.mgr.error_exit = outErr.mgr.error_exit = detail::jumpOut;
    inErr.mgr.output_message = outErr.mgr.output_message = detail::quiet;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    Bytes result;
    if (setjmp(inErr.at) == 0 && setjmp(outErr.at) == 0) {
        jpeg_mem_src(&in, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&in, TRUE);
        jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
        jpeg_copy_critical_parameters(&in, &out);
        if (progressive)
            jpeg_simple_progression(&out);
        out.restart_in_rows = restartRows;
        jpeg_mem_dest(&out, &buffer, &size);
        jpeg_write_coefficients(&out, coefficients);
        jpeg_finish_compress(&out);
        jpeg_finish_decompress(&in);
        result.assign(buffer, buffer + size);
    }
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    free(buffer);
    return result;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> samples;  // rows of width x 3
};

// libjpeg's own RGB decode; empty on failure.
inline Rgb decode(const Bytes& jpeg)
{
    jpeg_decompress_struct d;
    detail::Jump err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = detail::jumpOut;
    err.mgr.output_message = detail::quiet;
    jpeg_create_decompress(&d);
    Rgb rgb;
    if (setjmp(err.at) == 0) {
        jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_RGB;
        jpeg_start_decompress(&d);
        rgb.width = int(d.output_width);
        rgb.height = int(d.output_height);
        rgb.samples.resize(size_t(rgb.width) * 3 * size_t(rgb.height));
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = rgb.samples.data() + size_t(d.output_scanline) * size_t(rgb.width) * 3;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
    } else {
        rgb = Rgb();
    }
    jpeg_destroy_decompress(&d);
    return rgb;
}

// The top left `w` x `h` pixels encoded again (quality 90), progressive when asked; empty on
// failure.
inline Bytes encodedCorner(const Rgb& rgb, int w, int h, bool progressive)
{
    jpeg_compress_struct c;
    detail::Jump err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = detail::jumpOut;
    err.mgr.output_message = detail::quiet;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_create_compress(&c);
    Bytes result;
    if (setjmp(err.at) == 0) {
        jpeg_mem_dest(&c, &buffer, &size);
        c.image_width = JDIMENSION(w);
        c.image_height = JDIMENSION(h);
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        if (progressive)
            jpeg_simple_progression(&c);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(rgb.samples.data() + size_t(c.next_scanline) * size_t(rgb.width) * 3);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        result.assign(buffer, buffer + size);
    }
    jpeg_destroy_compress(&c);
    free(buffer);
    return result;
}

// An 8-bit RGB LZW TIFF of the pixels, in 64 x 64 tiles or in strips of 16 rows; the pieces
// numbered in `unreadable` hold 3 bytes that decode to nothing (libtiff cannot read them).
inline bool writeTiff(const std::string& path, const Rgb& rgb, bool tiled, const std::set<uint32_t>& unreadable)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    const uint32_t w = uint32_t(rgb.width), h = uint32_t(rgb.height), side = 64, rows = 16;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(t, TIFFTAG_TILELENGTH, side);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
    }
    const uint32_t pieceW = tiled ? side : w, pieceH = tiled ? side : rows;
    const uint32_t across = (w + pieceW - 1) / pieceW, down = (h + pieceH - 1) / pieceH;
    std::vector<uint8_t> piece(size_t(pieceW) * pieceH * 3);
    const uint8_t junk[3] = {0x80, 0x00, 0x00};  // a clear code and one pixel, then nothing
    bool ok = true;
    for (uint32_t index = 0; index < across * down && ok; ++index) {
        const uint32_t x0 = (index % across) * pieceW, y0 = (index / across) * pieceH;
        if (unreadable.count(index)) {
            ok = (tiled ? TIFFWriteRawTile(t, index, const_cast<uint8_t*>(junk), 3)
                        : TIFFWriteRawStrip(t, index, const_cast<uint8_t*>(junk), 3)) == 3;
            continue;
        }
        std::fill(piece.begin(), piece.end(), uint8_t(0));
        for (uint32_t y = 0; y < pieceH && y0 + y < h; ++y)
            for (uint32_t x = 0; x < pieceW && x0 + x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    piece[(size_t(y) * pieceW + x) * 3 + c] = rgb.samples[((size_t(y0) + y) * w + x0 + x) * 3 + c];
        const tmsize_t bytes = tiled ? tmsize_t(piece.size()) : tmsize_t(std::min(pieceH, h - y0)) * pieceW * 3;
        ok = (tiled ? TIFFWriteEncodedTile(t, index, piece.data(), bytes)
                    : TIFFWriteEncodedStrip(t, index, piece.data(), bytes)) >= 0;
    }
    TIFFClose(t);
    return ok;
}

}  // namespace damaged
