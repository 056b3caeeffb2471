// The codecs behind ImageIO: each reads a whole file into an Image or encodes one into memory.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "ImageIO.h"
#include "lmv/RegularFile.h"

namespace lmv::imageio::detail {

// Readers fill `info` (model, alpha, embedded profile) besides the pixels. What a header claims is
// bounded by what the file can hold before anything is allocated.
bool readJpeg(const std::string& path, Image& out, SourceInfo& info, std::string& error, bool asRgba = false);
// The same decode in `bands` bands of rows side by side (1: in one piece; 0: as many as a frame of
// its size is read in). The pixels and errors do not depend on the count.
bool readJpegInBands(const std::string& path, Image& out, SourceInfo& info, std::string& error, bool asRgba,
                     int bands);
bool readPng(const std::string& path, Image& out, SourceInfo& info, std::string& error);
bool readTiff(const std::string& path, Image& out, SourceInfo& info, std::string& error);
bool readBmp(const std::string& path, Image& out, SourceInfo& info, std::string& error);
bool readGif(const std::string& path, Image& out, SourceInfo& info, std::string& error);

// What is wrong with a colour profile a file carries, empty when nothing is: lcms cannot open it,
// or reading its tags it finds them corrupt, or its header claims more bytes than are stored. The
// same rule for every format: such a profile fails the read (read as none, the photograph would
// be taken as sRGB).
std::string profileDamage(const std::vector<uint8_t>& icc);

// What is wrong with the EXIF data of the file at `path` as exiv2 reads them (its warnings and
// errors), empty when nothing is or there are none: the orientation and the camera's values come
// from them, so they are a phase of the read.
// `pixels` are the byte ranges of the pixel data a decode has read (passed over, not read again);
// `leftOut` gets what of the file's metadata was left out as no part of the photograph (a damaged
// XMP packet).
using ByteRanges = std::vector<std::pair<uint64_t, uint64_t>>;
std::string exifDamage(const std::string& path, const ByteRanges& pixels, std::string* leftOut);

// Both of the above for a file just decoded; false with `error` set when either says damage.
// What was left out goes to `info.leftOut`.
bool metadataWhole(const std::string& path, SourceInfo& info, std::string& error, const ByteRanges& pixels = {});

// Writers encode the whole file into `out`; nothing touches the disk until it is complete. A
// JPEG file of a frame is megabytes written front to back, so its bytes are a block of the frame
// pool (pages kept from the photograph's steps, not fresh ones the kernel clears).
bool writeJpeg(const Image& image, const WriteOptions& options, PixelBuffer& out, std::string& error);
// The same file coded in `bands` bands of rows side by side and joined (1: in one piece). A
// large frame is coded in as many as jpegBandsFor gives; the bytes do not depend on the count.
bool writeJpegInBands(const Image& image, const WriteOptions& options, int bands, PixelBuffer& out, std::string& error);
int jpegBandsFor(const Image& image);
// In a JPEG file of `size` bytes, where its first scan header begins (`header`) and where that
// scan's entropy-coded data begin (`data`, just past the header, not checked against `size`);
// false when the file does not start as a JPEG file or a marker before the scan is not whole.
bool findFirstScan(const uint8_t* file, size_t size, size_t& header, size_t& data);
bool writePng(const Image& image, const WriteOptions& options, std::vector<uint8_t>& out, std::string& error);
bool writeTiff(const Image& image, const WriteOptions& options, std::vector<uint8_t>& out, std::string& error);
bool writeBmp(const Image& image, const WriteOptions& options, std::vector<uint8_t>& out, std::string& error);

// `icc` opened and saved again by lcms (a fresh header and tag table); empty when it cannot be.
std::vector<uint8_t> resavedProfile(const std::vector<uint8_t>& icc);

// Writes the metadata of `copy` into the encoded file held in `file` (exiv2, in memory).
bool writeMetadata(std::vector<uint8_t>& file, const MetadataCopy& copy, int width, int height, std::string& error);
bool writeMetadata(PixelBuffer& file, const MetadataCopy& copy, int width, int height, std::string& error);

// Whether a header's claim of `width` x `height` pixels is believable for a file of `fileSize`
// bytes whose data hold at most `pixelsPerByte` pixels a byte (a ratio no real file of the format
// exceeds; for uncompressed data what one byte can hold). Refused claims would allocate memory
// the file cannot fill.
bool plausibleSize(uint64_t width, uint64_t height, double pixelsPerByte, uint64_t fileSize);
// Most a byte of compressed data decodes to in a real file, by coding.
constexpr double kJpegPixelsPerByte = 4096;  // arithmetic-coded flat areas; Huffman stays under 600
constexpr double kLzwBytesPerByte = 4096;    // 12-bit codes of at most 4096 bytes (GIF, TIFF)
constexpr double kDeflateBytesPerByte = 1032;  // the format's own limit
constexpr double kRlePixelsPerByte = 256;    // BMP: runs of 255 in two bytes, row skips
// The size of the file at `path`, 0 when unknown.
uint64_t fileSizeOf(const std::string& path);

// Removes ".NAME.tmp-XXXXXX" files in `dir` last changed more than a day before `now`.
void removeStaleTemporaries(const std::string& dir, time_t now);

// A file written in the target's folder and put in place of the target by commit(); nothing of
// it remains if the object goes away uncommitted (or the process is killed, where the file
// system has unnamed files).
class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Use a named hidden file even where an unnamed one is possible (before create()).
    void preferNamedTemporary() { m_allowUnnamed = false; }
    bool create(std::string& error);
    // Writes all of `data`; false on any shortfall.
    bool write(const void* data, size_t size, std::string& error);
    // Flushes the data to the disk, checks its size, replaces the target and flushes the folder.
    bool commit(std::string& error);
    // The hidden name while the data is written under one (empty for an unnamed file).
    const std::string& tempPath() const { return m_temp; }

private:
    bool linkIntoFolder(std::string& error);
    bool writeAll(const char* p, size_t size, bool direct, std::string& error);
    bool setDirect(bool on);

    std::string m_target;
    std::string m_dir;
    std::string m_base;
    std::string m_temp;
    int m_fd = -1;
    uint64_t m_written = 0;
    bool m_allowUnnamed = true;
    bool m_committed = false;
};

}  // namespace lmv::imageio::detail
