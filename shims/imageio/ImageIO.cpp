#include "ImageIO.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "Codecs.h"

namespace lmv::imageio {

namespace {
// Larger images are refused rather than attempted: a malformed header must not exhaust memory.
constexpr uint64_t kMaxPixels = uint64_t(1) << 30;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
}  // namespace

bool Image::allocate(int w, int h, int c, int bits)
{
    if (w <= 0 || h <= 0 || (c != 3 && c != 4) || (bits != 8 && bits != 16))
        return false;
    if (uint64_t(w) * uint64_t(h) > kMaxPixels)
        return false;
    width = w;
    height = h;
    channels = c;
    bitsPerSample = bits;
    stride = size_t(w) * bytesPerPixel();
    try {
        pixels.assign(stride * size_t(h), 0);
    } catch (const std::bad_alloc&) {
        *this = Image();
        return false;
    }
    return true;
}

FileType fileTypeFromName(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FileType::Unknown;
    const std::string ext = lower(path.substr(dot + 1));
    if (ext == "jpg" || ext == "jpeg")
        return FileType::Jpeg;
    if (ext == "png")
        return FileType::Png;
    if (ext == "tif" || ext == "tiff")
        return FileType::Tiff;
    return FileType::Unknown;
}

FileType sniffFileType(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return FileType::Unknown;
    unsigned char head[8] = {};
    const size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return FileType::Jpeg;
    if (n >= 8 && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return FileType::Png;
    if (n >= 4 && (memcmp(head, "II*\0", 4) == 0 || memcmp(head, "MM\0*", 4) == 0 || memcmp(head, "II+\0", 4) == 0 ||
                   memcmp(head, "MM\0+", 4) == 0))
        return FileType::Tiff;
    return FileType::Unknown;
}

const char* fileTypeName(FileType type)
{
    switch (type) {
    case FileType::Jpeg: return "JPEG";
    case FileType::Png: return "PNG";
    case FileType::Tiff: return "TIFF";
    default: return "unknown";
    }
}

bool readImage(const std::string& path, Image& out, std::string& error)
{
    out = Image();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open '" + path + "': " + strerror(errno);
        return false;
    }
    fclose(f);
    bool ok = false;
    switch (sniffFileType(path)) {
    case FileType::Jpeg: ok = detail::readJpeg(path, out, error); break;
    case FileType::Png: ok = detail::readPng(path, out, error); break;
    case FileType::Tiff: ok = detail::readTiff(path, out, error); break;
    default: error = "'" + path + "' is not a JPEG, PNG or TIFF file"; break;
    }
    if (!ok)
        out = Image();
    else
        error.clear();
    return ok;
}

bool writeImage(const std::string& path, const Image& image, FileType type, const WriteOptions& options,
                std::string& error)
{
    if (image.width <= 0 || image.height <= 0 || (image.channels != 3 && image.channels != 4) ||
        (image.bitsPerSample != 8 && image.bitsPerSample != 16) || image.stride < size_t(image.width) * image.bytesPerPixel() ||
        image.pixels.size() < image.stride * size_t(image.height)) {
        error = "cannot write '" + path + "': the image is empty or malformed";
        return false;
    }
    if (type == FileType::Unknown) {
        error = "cannot write '" + path + "': unknown file type (use .jpg, .png or .tif)";
        return false;
    }
    detail::AtomicFile file(path);
    if (!file.create(error))
        return false;
    bool ok = false;
    switch (type) {
    case FileType::Jpeg: ok = detail::writeJpeg(file.tempPath(), image, options.jpegQuality, error); break;
    case FileType::Png: ok = detail::writePng(file.tempPath(), image, error); break;
    case FileType::Tiff: ok = detail::writeTiff(file.tempPath(), image, error); break;
    default: break;
    }
    if (!ok) {
        error = "cannot write '" + path + "': " + error;
        return false;
    }
    return file.commit(error);
}

}  // namespace lmv::imageio
