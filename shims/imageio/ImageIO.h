// Reading and writing image files (JPEG, PNG, TIFF; 8 and 16 bits a sample) into interleaved
// RGB or RGBA pixel buffers. Writes are atomic: the file is written to a temporary file in the
// destination folder and renamed over the target only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lmv::imageio {

enum class FileType { Unknown, Jpeg, Png, Tiff };

// Interleaved pixels, rows `stride` bytes apart. 16-bit samples are native-endian uint16.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;        // 3 (RGB) or 4 (RGBA)
    int bitsPerSample = 0;   // 8 or 16
    size_t stride = 0;
    std::vector<uint8_t> pixels;

    size_t bytesPerPixel() const { return size_t(channels) * size_t(bitsPerSample / 8); }
    uint8_t* row(int y) { return pixels.data() + size_t(y) * stride; }
    const uint8_t* row(int y) const { return pixels.data() + size_t(y) * stride; }
    // Sizes the buffer for the given geometry (tightly packed rows). false when the size
    // does not fit in memory arithmetic.
    bool allocate(int width, int height, int channels, int bitsPerSample);
};

struct WriteOptions {
    int jpegQuality = 92;    // 1..100
};

// The file type by the file name's extension (case-insensitive): .jpg .jpeg .png .tif .tiff.
FileType fileTypeFromName(const std::string& path);
// The file type by the first bytes of the file; Unknown when unreadable or not recognised.
FileType sniffFileType(const std::string& path);
const char* fileTypeName(FileType type);

// Decodes the file into `out`. Grey and palette images become RGB; grey with alpha becomes RGBA.
// On failure returns false, leaves `out` empty and sets `error` to one line.
bool readImage(const std::string& path, Image& out, std::string& error);

// Encodes `image` as `type` to `path` atomically. JPEG keeps 8 bits and no alpha (16-bit samples
// keep their high byte; alpha is dropped). On failure the target is untouched, no temporary file
// is left, and `error` holds one line.
bool writeImage(const std::string& path, const Image& image, FileType type, const WriteOptions& options,
                std::string& error);

}  // namespace lmv::imageio
