#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <tiffio.h>

#include "Codecs.h"
#include "TiffDamage.h"

namespace lmv::imageio::detail {

namespace {

thread_local std::string t_tiffError;

void onError(const char* module, const char* fmt, va_list ap)
{
    char buf[512];
    vsnprintf(buf, sizeof buf, fmt, ap);
    if (t_tiffError.empty()) {
        t_tiffError = buf;
        // Decoding a tile, libtiff names it by a strip number that is unset.
        const std::string unset = "Strip 4294967295";
        const size_t at = t_tiffError.find(unset);
        if (at != std::string::npos)
            t_tiffError.replace(at, unset.size(), "a tile's data");
    }
}

void onWarning(const char*, const char*, va_list) {}

// libtiff reports through process-wide handlers; these keep the first message of this thread.
struct HandlerScope {
    HandlerScope()
    {
        TIFFSetErrorHandler(onError);
        TIFFSetWarningHandler(onWarning);
        t_tiffError.clear();
    }
};

std::string lastError() { return t_tiffError.empty() ? std::string("malformed file") : t_tiffError; }

using ReadMessages = tiffdamage::Messages;

// Only a regular file, opened without waiting; read, not mapped ("m"): a map of a file cut short
// while it is read kills the reader. `why` says why the file could not be opened at all.
TIFF* openForReading(const std::string& path, ReadMessages& messages, std::string& why)
{
    const int fd = lmv::openRegularFile(path.c_str(), &why);
    if (fd < 0) {
        if (why.empty())
            why = strerror(errno);
        return nullptr;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        (void)::close(fd);  // opened for reading only: closing it loses nothing
        why = "out of memory";
        return nullptr;
    }
    tiffdamage::reportTo(options, messages);
    TIFF* tif = TIFFFdOpenExt(fd, path.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        (void)::close(fd);  // opened for reading only: closing it loses nothing
    return tif;
}

// How many pixels of `bitsPerPixel` bits one byte of data coded with `compression` can hold.
double pixelsPerByte(uint16_t compression, uint32_t bitsPerPixel)
{
    const double bits = bitsPerPixel ? double(bitsPerPixel) : 1.0;
    switch (compression) {
    case COMPRESSION_NONE: return 8.0 / bits;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return kDeflateBytesPerByte * 8.0 / bits;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return kJpegPixelsPerByte;
    default: return kLzwBytesPerByte * 8.0 / bits;  // LZW, PackBits and fax codings stay below
    }
}

// 8-bit RGBA through libtiff's general reader, for layouts the direct path does not handle.
bool readGeneral(TIFF* tif, uint32_t w, uint32_t h, bool keepAlpha, Image& out)
{
    std::vector<uint32_t> raster;
    try {
        raster.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Stops at the first strip or tile that cannot be read: going on would leave its pixels blank.
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1))
        return false;
    if (!out.allocate(int(w), int(h), keepAlpha ? 4 : 3, 8, Image::Fill::None))
        return false;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* d = out.row(int(y));
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = raster[size_t(y) * w + x];
            *d++ = uint8_t(TIFFGetR(p));
            *d++ = uint8_t(TIFFGetG(p));
            *d++ = uint8_t(TIFFGetB(p));
            if (keepAlpha)
                *d++ = uint8_t(TIFFGetA(p));
        }
    }
    return true;
}

}  // namespace

bool readTiff(const std::string& path, Image& out, SourceInfo& info, std::string& error)
{
    ReadMessages messages;
    const auto reason = [&] { return messages.error.empty() ? std::string("malformed file") : messages.error; };
    std::string why;
    TIFF* tif = openForReading(path, messages, why);
    if (!why.empty()) {
        error = "cannot open '" + path + "': " + why;
        return false;
    }
    // What the directory gave rise to counts as what the strips do: a tag or strip cut off is damage.
    if (tif && messages.error.empty())
        messages.error = tiffdamage::dataOutsideTheFile(tif, false);
    if (!tif || !messages.error.empty()) {
        if (tif)
            TIFFClose(tif);
        error = "'" + path + "' is not a readable TIFF file: " + reason();
        return false;
    }
    uint32_t w = 0, h = 0;
    uint16_t spp = 1, bps = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    {
        uint32_t iccSize = 0;
        void* icc = nullptr;
        if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize > 0) {
            try {
                info.iccProfile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccSize);
            } catch (const std::bad_alloc&) {
                TIFFClose(tif);  // passed on with the file closed
                throw;
            }
        }
    }
    info.model = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ? ColorModel::Grey
                 : photometric == PHOTOMETRIC_SEPARATED                                       ? ColorModel::Cmyk
                 : photometric == PHOTOMETRIC_PALETTE                                         ? ColorModel::Indexed
                                                                                              : ColorModel::Rgb;
    info.hasAlpha = extraCount > 0 && extra &&
                    (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    if (w == 0 || h == 0) {
        TIFFClose(tif);
        error = "'" + path + "': TIFF file without pixels";
        return false;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!plausibleSize(w, h, pixelsPerByte(compression, uint32_t(spp) * bps), fileSizeOf(path))) {
        TIFFClose(tif);
        error = "'" + path + "' is not a readable TIFF file: its header claims " + std::to_string(w) + " x " +
                std::to_string(h) + " pixels, more than the file can hold";
        return false;
    }
    // A strip or tile cut off is damage where libtiff would need fewer of its bytes, too.
    for (uint32_t i = 0, n = TIFFNumberOfStrips(tif); i < n; ++i) {
        std::string cut = tiffdamage::pieceOutsideTheFile(tif, i);
        if (!cut.empty()) {
            TIFFClose(tif);
            error = "'" + path + "' is not a readable TIFF file: " + cut;
            return false;
        }
    }
    const bool rgb = photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (spp == 1 || spp == 2);
    const bool direct = (rgb || grey) && (bps == 8 || bps == 16) && planar == PLANARCONFIG_CONTIG &&
                        sampleFormat == SAMPLEFORMAT_UINT && !TIFFIsTiled(tif);
    bool ok = false;
    if (direct) {
        const int channels = (spp == 4 || spp == 2) ? 4 : 3;
        ok = out.allocate(int(w), int(h), channels, bps, Image::Fill::None);
        std::vector<uint8_t> line;
        if (ok) {
            try {
                line.resize(size_t(TIFFScanlineSize(tif)));
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
        const size_t sb = bps / 8;
        for (uint32_t y = 0; ok && y < h; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0) {
                ok = false;
                break;
            }
            uint8_t* d = out.row(int(y));
            if (rgb) {
                memcpy(d, line.data(), size_t(w) * spp * sb);
            } else {
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* s = line.data() + size_t(x) * spp * sb;
                    for (int c = 0; c < 3; ++c)
                        memcpy(d + (size_t(x) * channels + c) * sb, s, sb);
                    if (channels == 4)
                        memcpy(d + (size_t(x) * channels + 3) * sb, s + sb, sb);
                }
            }
        }
    } else if (bps <= 8) {
        ok = readGeneral(tif, w, h, extraCount > 0, out);
    } else {
        TIFFClose(tif);
        error = "'" + path + "': unsupported TIFF layout (" + std::to_string(bps) + " bits, " + std::to_string(spp) +
                " samples)";
        return false;
    }
    // The pixel data just read: the metadata's read passes over them.
    ByteRanges pixels;
    try {
        for (uint32_t i = 0, n = TIFFNumberOfStrips(tif); ok && i < n; ++i) {
            const uint64_t at = TIFFGetStrileOffset(tif, i), bytes = TIFFGetStrileByteCount(tif, i);
            if (!pixels.empty() && pixels.back().second == at)
                pixels.back().second = at + bytes;
            else
                pixels.emplace_back(at, at + bytes);
        }
    } catch (const std::bad_alloc&) {
        pixels.clear();  // read again whole
    }
    TIFFClose(tif);
    // A call may succeed past data libtiff could not read (a strip's codec said so and gave
    // what it had): the read fails all the same.
    if (!ok || !messages.error.empty()) {
        out = Image();
        error = "'" + path + "' is not a readable TIFF file: " + reason();
        return false;
    }
    if (!metadataWhole(path, info, error, pixels)) {
        out = Image();
        return false;
    }
    return true;
}

namespace {

// libtiff writes through these into a growing buffer; it seeks back to patch offsets and may
// read what it wrote.
struct MemoryFile {
    std::vector<uint8_t>* data;
    uint64_t position = 0;
};

tmsize_t memRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<MemoryFile*>(h);
    if (size < 0 || m->position >= m->data->size())
        return 0;
    const size_t n = std::min<size_t>(size_t(size), m->data->size() - size_t(m->position));
    memcpy(buf, m->data->data() + m->position, n);
    m->position += n;
    return tmsize_t(n);
}

tmsize_t memWrite(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<MemoryFile*>(h);
    if (size < 0)
        return -1;
    try {
        if (m->position + uint64_t(size) > m->data->size())
            m->data->resize(size_t(m->position) + size_t(size));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    memcpy(m->data->data() + m->position, buf, size_t(size));
    m->position += uint64_t(size);
    return size;
}

toff_t memSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<MemoryFile*>(h);
    const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : m->data->size();
    m->position = base + offset;
    return m->position;
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemoryFile*>(h)->data->size(); }
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

}  // namespace

bool writeTiff(const Image& image, const WriteOptions& options, std::vector<uint8_t>& out, std::string& error)
{
    HandlerScope scope;
    out.clear();
    // Before libtiff's state: a failed allocation then leaves nothing to free.
    std::vector<uint8_t> line(size_t(image.width) * image.bytesPerPixel());
    MemoryFile file{&out};
    TIFF* tif = TIFFClientOpen("output", "w", &file, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    if (!tif) {
        error = lastError();
        return false;
    }
    // A tag libtiff refused would be missing from the file: it fails the write.
    bool tagsSet = true;
    const auto set = [&](auto... values) {
        if (TIFFSetField(tif, values...) != 1)
            tagsSet = false;
    };
    set(TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    set(TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    set(TIFFTAG_SAMPLESPERPIXEL, uint16_t(image.channels));
    set(TIFFTAG_BITSPERSAMPLE, uint16_t(image.bitsPerSample));
    set(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    set(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    set(TIFFTAG_COMPRESSION, image.bitsPerSample == 8 ? COMPRESSION_LZW : COMPRESSION_ADOBE_DEFLATE);
    if (!options.iccProfile.empty())
        set(TIFFTAG_ICCPROFILE, uint32_t(options.iccProfile.size()), options.iccProfile.data());
    if (image.channels == 4) {
        const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        set(TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    set(TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    bool ok = tagsSet;
    if (!tagsSet)
        error = t_tiffError.empty() ? std::string("a TIFF tag could not be set") : t_tiffError;
    for (int y = 0; y < image.height && ok; ++y) {
        if (!line.empty())  // a picture of no columns has no row to copy
            memcpy(line.data(), image.row(y), line.size());
        ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) >= 0;
    }
    ok = ok && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    if (!ok && error.empty())
        error = lastError();
    return ok;
}

}  // namespace lmv::imageio::detail
