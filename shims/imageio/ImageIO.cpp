/*
 * Allocates pixel buffers, recognises files by their first bytes and hands them to the codec of
 * their type. A read runs the decoder, then for some types a check of the metadata, and empties
 * the image when either fails. A write checks the image and type, creates its file, encodes into
 * memory, adds metadata, and only then writes and commits. Allocation and the check of claimed
 * sizes share one pixel limit.
 */
#include "ImageIO.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/stat.h>

#include "Codecs.h"
#include "lmv/RegularFile.h"

namespace lmv::imageio {

namespace {
// Larger images are refused rather than attempted: a malformed header must not exhaust memory.
constexpr uint64_t kMaxPixels = uint64_t(1) << 30;
}  // namespace

// Refused arguments leave the image as it was, while running out of memory empties it.
bool Image::allocate(int w, int h, int c, int bits, Fill fill)
{
    if (w <= 0 || h <= 0 || (c != 3 && c != 4) || (bits != 8 && bits != 16))
        return false;
    // The product is taken in 64 bits, where two ints cannot overflow it. 32768 x 32768 is exactly
    // the limit and passes.
    if (uint64_t(w) * uint64_t(h) > kMaxPixels)
        return false;
    width = w;
    height = h;
    channels = c;
    bitsPerSample = bits;
    // bytesPerPixel reads the channels and bits set just above: 100 RGBA pixels of 16 bits give a
    // stride of 800.
    stride = size_t(w) * bytesPerPixel();
    // The geometry is already set, so a failed allocation must reset the whole image, or its sizes
    // would describe a buffer that is not there.
    try {
        if (fill == Fill::Zero) {
            pixels.assign(stride * size_t(h), 0);
        } else {
            // A fresh buffer: resizing a used one would keep (and copy) its old bytes.
            PixelBuffer fresh;
            fresh.resize(stride * size_t(h));
            // The old buffer is freed when `fresh` goes out of scope, so both are held for a
            // moment.
            pixels.swap(fresh);
        }
    } catch (const std::bad_alloc&) {
        *this = Image();
        return false;
    }
    return true;
}

namespace detail {

// A claimed size passes when the file's bytes times `pixelsPerByte` reach its pixels: at 10 pixels
// a byte, 1000 x 1000 needs a file of 100000 bytes.
bool plausibleSize(uint64_t width, uint64_t height, double pixelsPerByte, uint64_t fileSize)
{
    // Small pictures pass whatever their file: headers and tables weigh more than their pixels.
    constexpr uint64_t kAlwaysBelievable = 1 << 16;
    // Bounding each side first keeps the product below within 2^60, so it cannot wrap round to a
    // small number.
    if (width == 0 || height == 0 || width > kMaxPixels || height > kMaxPixels)
        return false;
    const uint64_t pixels = width * height;
    return pixels <= kMaxPixels && (pixels <= kAlwaysBelievable || double(pixels) <= double(fileSize) * pixelsPerByte);
}

// Gives 0 for a path that cannot be examined or is no regular file; plausibleSize then accepts
// 65536 pixels at most.
uint64_t fileSizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

}  // namespace detail

FileType sniffFileType(const std::string& path)
{
    FILE* f = lmv::openRegularStream(path.c_str());
    if (!f)
        return FileType::Unknown;
    unsigned char head[8] = {};
    const size_t n = fread(head, 1, sizeof head, f);
    // Read only: closing it loses nothing.
    (void)fclose(f);
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return FileType::Jpeg;
    if (n >= 8 && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return FileType::Png;
    // II and MM are the two byte orders, '*' marks classic TIFF and '+' BigTIFF. The length test
    // matters because unread bytes of `head` are zero: a three-byte file "II*" would otherwise
    // match.
    if (n >= 4 && (memcmp(head, "II*\0", 4) == 0 || memcmp(head, "MM\0*", 4) == 0 || memcmp(head, "II+\0", 4) == 0 ||
                   memcmp(head, "MM\0+", 4) == 0))
        return FileType::Tiff;
    if (n >= 2 && head[0] == 'B' && head[1] == 'M')
        return FileType::Bmp;
    if (n >= 6 && (memcmp(head, "GIF87a", 6) == 0 || memcmp(head, "GIF89a", 6) == 0))
        return FileType::Gif;
    return FileType::Unknown;
}

bool readImage(const std::string& path, Image& out, std::string& error)
{
    SourceInfo info;
    return readImage(path, out, info, error);
}

bool readImage(const std::string& path, Image& out, SourceInfo& info, std::string& error)
{
    return readImage(path, out, info, error, ReadOptions());
}

bool readImage(const std::string& path, Image& out, SourceInfo& info, std::string& error, const ReadOptions& options)
{
    // Cleared first, so that no failure leaves pixels or a profile from an earlier call.
    out = Image();
    info = SourceInfo();
    std::string why;
    // Opened here only to report why it fails: sniffFileType gives Unknown for an unreadable file,
    // which would read as an unsupported format.
    FILE* f = lmv::openRegularStream(path.c_str(), &why);
    if (!f) {
        error = errno == EISDIR || errno == ENXIO ? "'" + path + "' " + why
                                                   : "cannot open '" + path + "': " + strerror(errno);
        return false;
    }
    // Read only: closing it loses nothing.
    (void)fclose(f);
    bool ok = false;
    // The content decides, not the name: a PNG file named "a.jpg" is decoded as PNG.
    info.type = sniffFileType(path);
    switch (info.type) {
    case FileType::Jpeg: ok = detail::readJpeg(path, out, info, error, options.jpegAsRgba); break;
    case FileType::Png: ok = detail::readPng(path, out, info, error); break;
    case FileType::Tiff: ok = detail::readTiff(path, out, info, error); break;
    case FileType::Bmp: ok = detail::readBmp(path, out, info, error); break;
    case FileType::Gif: ok = detail::readGif(path, out, info, error); break;
    default: error = "'" + path + "' is not a JPEG, PNG, TIFF, BMP or GIF file"; break;
    }
    // The profile and the EXIF data change the result as the pixels do (the JPEG and TIFF readers
    // check their own: the one in whichever way it is read, the other passing over its pixel data).
    if (ok && info.type != FileType::Jpeg && info.type != FileType::Tiff)
        ok = detail::metadataWhole(path, info, error);
    // After a failure `info` still tells the type and whatever else the decoder set; only the
    // profile and `leftOut` are emptied.
    if (!ok) {
        out = Image();
        info.iccProfile.clear();
        info.leftOut.clear();
    } else
        error.clear();
    return ok;
}

bool writeImage(const std::string& path, const Image& image, FileType type, const WriteOptions& options,
                std::string& error)
{
    // A stride wider than the pixels is accepted, but the buffer must hold stride times height
    // bytes, so that each row lies inside it.
    if (image.width <= 0 || image.height <= 0 || (image.channels != 3 && image.channels != 4) ||
        (image.bitsPerSample != 8 && image.bitsPerSample != 16) || image.stride < size_t(image.width) * image.bytesPerPixel() ||
        image.pixels.size() < image.stride * size_t(image.height)) {
        error = "cannot write '" + path + "': the image is empty or malformed";
        return false;
    }
    // Unknown and GIF are refused before the file is created, so these failures touch nothing on
    // disk.
    if (type == FileType::Unknown) {
        error = "cannot write '" + path + "': unknown file type (use .jpg, .png, .tif or .bmp)";
        return false;
    }
    if (type == FileType::Gif) {
        error = "cannot write '" + path + "': GIF files are read only";
        return false;
    }
    // The folder is checked before the work of encoding; the encoded bytes, metadata included,
    // then reach the file in one checked write.
    detail::AtomicFile file(path);
    if (!file.create(error))
        return false;
    // With nothing to carry or replace, the encoder's bytes are saved as they are. BMP drops
    // metadata options without an error.
    const bool withMetadata = type != FileType::Bmp && (!options.metadata.fromPath.empty() ||
                                                        options.metadata.orientation > 0 || !options.metadata.software.empty());
    // Encodes into `bytes`, adds the metadata and puts the file in place.
    const auto save = [&](auto& bytes, const auto& encode) {
        bool ok = false;
        // Encoding and adding metadata both grow buffers, so running out of memory in either
        // becomes an ordinary failed write.
        try {
            ok = encode(bytes) &&
                 (!withMetadata || detail::writeMetadata(bytes, options.metadata, image.width, image.height, error));
        } catch (const std::bad_alloc&) {
            ok = false;
            error = "out of memory";
        }
        if (!ok) {
            error = "cannot write '" + path + "': " + error;
            return false;
        }
        // The commit runs only after the write has succeeded, so a failed write never replaces the
        // target.
        return file.write(bytes.data(), bytes.size(), error) && file.commit(error);
    };
    // JPEG goes apart from the others: its encoder waits for rows itself through the options, and
    // it fills a PixelBuffer where they fill a plain vector.
    if (type == FileType::Jpeg) {
        PixelBuffer bytes;
        return save(bytes, [&](PixelBuffer& out) { return detail::writeJpeg(image, options, out, error); });
    }
    std::vector<uint8_t> bytes;
    return save(bytes, [&](std::vector<uint8_t>& out) {
        // Fewer rows than asked means the rest will not come: 600 of 800 ends the write before
        // encoding. Without `rowsReady` the pixels count as final.
        if (options.rowsReady && options.rowsReady(image.height) < image.height) {
            error = "the image was not finished";
            return false;
        }
        switch (type) {
        case FileType::Png: return detail::writePng(image, options, out, error);
        case FileType::Tiff: return detail::writeTiff(image, options, out, error);
        case FileType::Bmp: return detail::writeBmp(image, options, out, error);
        // Not reached: Unknown and GIF were refused and JPEG has returned above.
        default: return false;
        }
    });
}

}  // namespace lmv::imageio
