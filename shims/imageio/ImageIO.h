// Reading and writing image files (JPEG, PNG, TIFF, BMP; GIF read only; 8 and 16 bits a sample)
// into interleaved RGB or RGBA pixel buffers, with their ICC profiles and EXIF metadata. Writes
// are atomic: the file is written to a temporary file in the destination folder and renamed
// over the target only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "../../engine/BufferPool.h"
#include "lmv/HugeBlocks.h"

namespace lmv::imageio {

// Leaves new elements of a growing vector uninitialised: a decoded frame is written whole by its
// decoder, and zero-filling it first costs as much as the decode.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kPageAlignedFrom = std::size_t(1) << 20;
    UninitializedAllocator() noexcept = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    // Frame-sized buffers are written whole soon after: a kept block of the process's pool spares
    // the kernel clearing fresh pages for every photograph.
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        // An encoded file of some size starts on a page: its whole blocks can go straight to the
        // disk (see the saving of files).
        if (bytes >= kPageAlignedFrom && bytes < lmv::kMappedBlockFrom)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(kPage)));
        if (bytes < lmv::kMappedBlockFrom)
            return static_cast<T*>(lmv::allocateBlock(bytes));  // operator new's
        void* block = LmvBufferTake(bytes);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kPageAlignedFrom && bytes < lmv::kMappedBlockFrom)
            ::operator delete(p, std::align_val_t(kPage));
        else if (bytes < lmv::kMappedBlockFrom)
            lmv::releaseBlock(p, bytes);
        else
            LmvBufferGive(p, bytes);
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using PixelBuffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

enum class FileType { Unknown, Jpeg, Png, Tiff, Bmp, Gif };

// The colour model the file stored its pixels in, before they became RGB.
enum class ColorModel { Rgb, Grey, Cmyk, Indexed };

// Interleaved pixels, rows `stride` bytes apart. 16-bit samples are native-endian uint16.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;        // 3 (RGB) or 4 (RGBA)
    int bitsPerSample = 0;   // 8 or 16
    size_t stride = 0;
    PixelBuffer pixels;

    size_t bytesPerPixel() const { return size_t(channels) * size_t(bitsPerSample / 8); }
    uint8_t* row(int y) { return pixels.data() + size_t(y) * stride; }
    const uint8_t* row(int y) const { return pixels.data() + size_t(y) * stride; }
    enum class Fill { Zero, None };
    // Sizes the buffer for the given geometry (tightly packed rows), zero-filled unless the
    // caller writes every byte itself (Fill::None). false when the size does not fit in memory
    // arithmetic.
    bool allocate(int width, int height, int channels, int bitsPerSample, Fill fill = Fill::Zero);
};

// What a decoder learnt about the file beside its pixels.
struct SourceInfo {
    FileType type = FileType::Unknown;
    ColorModel model = ColorModel::Rgb;
    bool hasAlpha = false;            // a real alpha channel (not padding)
    std::vector<uint8_t> iccProfile;  // the embedded profile, empty when none
    // What was left out of a photograph read whole, in one line (damage in a part that carries
    // neither pixels, orientation nor colour: a text, a background colour, bytes after its end);
    // empty when nothing was.
    std::string leftOut;
};

// EXIF metadata to carry into a written file: the Exif, IPTC and XMP data of `fromPath`
// (when not empty), with the orientation and the Software text replaced when given.
struct MetadataCopy {
    std::string fromPath;
    int orientation = 0;      // 1..8: written as the Orientation tag; 0: kept
    std::string software;     // non-empty: written as the Software tag
};

struct WriteOptions {
    int jpegQuality = 92;    // 1..100
    // Embedded in JPEG, PNG, TIFF and BMP files when not empty. The pixels must already be in
    // that colour space.
    std::vector<uint8_t> iccProfile;
    MetadataCopy metadata;   // JPEG, PNG and TIFF only
    // When set, the pixels are still being made: rowsReady(rows) waits until the image's rows
    // [0, rows) are final and gives how many are, or fewer when they will not come (the write then
    // fails and leaves no file). The JPEG encoder asks row by row as it reads; the other types wait
    // for the whole image.
    std::function<int(int rows)> rowsReady;
};

// The few metadata values the corrections need.
struct Metadata {
    int orientation = 1;         // EXIF orientation 1..8; 1 when absent or out of range
    int iso = -1;                // first ISO speed rating, -1 when absent
    bool hasFlash = false;
    int flash = 0;               // the EXIF Flash value when hasFlash
    bool hasMake = false;
    bool hasModel = false;
    std::string make;
    std::string model;
};

// The file type by the file name's extension (case-insensitive), among the types whose written
// files carry metadata (the table in FileTypes.h: JPEG, PNG, TIFF).
FileType fileTypeFromName(const std::string& path);
// The same among every type of that table.
FileType anyFileTypeFromName(const std::string& path);
// The file type by the first bytes of the file; Unknown when unreadable or not recognised.
FileType sniffFileType(const std::string& path);
const char* fileTypeName(FileType type);

// Decodes the file into `out`. Grey and palette images become RGB; grey with alpha becomes RGBA.
// On failure returns false, leaves `out` empty and sets `error` to one line.
bool readImage(const std::string& path, Image& out, std::string& error);
// The same, also telling the file's colour model, alpha and embedded profile. CMYK JPEG files are
// refused; CMYK TIFF files become RGB through libtiff's plain ink conversion and are reported as
// CMYK. The pixels are as stored: use convertProfile to bring them into sRGB.
bool readImage(const std::string& path, Image& out, SourceInfo& info, std::string& error);

struct ReadOptions {
    // A JPEG file in colour without an embedded profile is decoded straight into four samples
    // (the fourth 255, not a real alpha channel: hasAlpha stays false), the layout the corrections
    // work in, instead of three samples widened afterwards.
    bool jpegAsRgba = false;
};
bool readImage(const std::string& path, Image& out, SourceInfo& info, std::string& error, const ReadOptions& options);

// Reads orientation, ISO, flash, make and model. false (and `out` left at its defaults) when the
// file holds no readable metadata.
bool readMetadata(const std::string& path, Metadata& out);
// Why the EXIF data of a JPEG or TIFF file are damaged (exiv2 warns of them: a bad directory or
// type, an entry past the end, a count that overflows), as a line for the user; empty when they
// are whole or the file has none.
std::string exifDamage(const std::string& path);

// Converts the pixels in place from one ICC profile to another; an empty profile stands for
// sRGB. false, pixels untouched, when a profile is unusable or not an RGB profile.
bool convertProfile(Image& image, const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc,
                    std::string& error);
// True when the bytes hold a usable RGB ICC profile.
bool isUsableRgbProfile(const std::vector<uint8_t>& icc);
// A built-in sRGB profile, for files whose output colour space has no profile file.
std::vector<uint8_t> builtinSrgbProfile();

// Encodes `image` as `type` to `path` atomically. JPEG and BMP keep 8 bits (16-bit samples keep
// their high byte); JPEG drops alpha. 8-bit TIFF files are LZW-compressed, 16-bit ones deflated.
// On failure the target is untouched, no temporary file is left, and `error` holds one line.
bool writeImage(const std::string& path, const Image& image, FileType type, const WriteOptions& options,
                std::string& error);

namespace testing {
// Makes every following write fail just before its temporary file replaces the target, as a
// full disk would; pass false to end it. For tests only.
void failWritesBeforeCommit(bool fail);
// Makes every following write lose its last byte just before the size check, as a file system
// that drops data would; pass false to end it. For tests only.
void dropLastByteBeforeCommit(bool drop);
// Makes the data sync of every following write's temporary file fail (EIO), as a failing disk
// would; pass false to end it. For tests only.
void failSyncBeforeCommit(bool fail);
// The data syncs of temporary files so far, in this process.
int dataSyncs();
// Makes the file system refuse every following write that goes straight to the disk (EINVAL), as
// one that claims to take them and does not would; pass false to end it. For tests only.
void refuseDirectWrites(bool refuse);
// The JPEG files so far, in this process, whose bands were joined (not coded again in one piece).
int jpegBandsJoined();
// The bands so far, in this process, whose data's end had to be found by walking all their blocks
// (the next band's first row could end them in more than one place).
int jpegBandEndsWalked();
// Makes every following JPEG write in bands find where each band's data end by walking all their
// blocks, as where the next band's first row could end them in more than one place; pass false to
// end it. For tests only.
void walkJpegBandEnds(bool walk);
// The bands so far, in this process, that a JPEG read decoded from their own rows on (not passing
// over the data before them).
int jpegBandsReadFromTheirStart();
}  // namespace testing

}  // namespace lmv::imageio
