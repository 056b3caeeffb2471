// EXIF metadata through exiv2: the values the corrections read, and the copy of a source's
// metadata into a newly encoded file.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exiv2/exiv2.hpp>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "Codecs.h"
#include "lmv/JpegSegments.h"
#include "lmv/TiffEntries.h"
#include "lmv/RegularFile.h"
#include "lmv/TiffTags.h"

namespace lmv::imageio {

namespace {

// The namespaces exiv2 registers for the custom XMP schemas of the files read: it copies their
// names with malloc and nothing of exiv2's own frees them, so a sanitized run would end with them
// reported as leaks. Freed once the program is done (before exiv2's own statics go away).
void forgetCustomNamespaces() { Exiv2::XmpProperties::unregisterNs(); }

// What exiv2 says while this thread reads a file's metadata for exifDamage; elsewhere its words
// go nowhere (it has one handler for the process).
thread_local std::string* t_exivSaid = nullptr;
// What it says of the XMP packet, kept apart: the packet carries neither pixels, orientation nor
// colour, and a photograph whose packet is damaged is read without it.
thread_local std::string* t_exivXmp = nullptr;

// What exiv2 says of the XMP packet it decodes.
bool xmpWord(const std::string& said)
{
    return said.find("XMP Toolkit error") != std::string::npos || said.find("decode XMP") != std::string::npos;
}

void keepExivWord(int level, const char* text)
{
    if (!t_exivSaid || level < Exiv2::LogMsg::warn || !text)
        return;
    // A writer's private tag (lmv/TiffTags.h) of a type exiv2 does not know: left as bytes.
    unsigned tag = 0;
    const char* entry = std::strstr(text, "entry 0x");
    if (entry && std::strstr(text, "has unknown Exif (TIFF) type") && std::sscanf(entry, "entry 0x%x", &tag) == 1 &&
        lmv::tiffTagPrivate(tag))
        return;
    // Called from exiv2's destructors: nothing may leave it, memory running short included.
    std::string* into = t_exivSaid;
    try {
        size_t n = std::strlen(text);
        while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == ' '))
            --n;
        const std::string word = n == 0 ? std::string("a warning") : std::string(text, n);
        if (t_exivXmp && xmpWord(word))
            into = t_exivXmp;
        if (into->empty())
            *into = word;
    } catch (...) {
        into->clear();
        into->reserve(0);
    }
}

// exiv2 keeps process-wide state (its XMP toolkit) that must be set up once before threads use it.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Every read asks exiv2 about its file, on whichever thread reads: the XMP toolkit is
        // used under one lock.
        static std::mutex xmp;
        Exiv2::XmpParser::initialize(
            [](void* m, bool lock) {
                if (lock)
                    static_cast<std::mutex*>(m)->lock();
                else
                    static_cast<std::mutex*>(m)->unlock();
            },
            &xmp);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(keepExivWord);
    });
}

// The namespaces are forgotten at exit from the first read on (a handler set as the program
// starts would run after the program's own at exit).
void forgetAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(forgetCustomNamespaces); });
}

// Set up as the program starts: exiv2's XMP toolkit crashes where memory runs short as it is set
// up, and every read now asks exiv2 about the file's metadata.
[[maybe_unused]] const bool kExivReady = (initialiseOnce(), true);

bool longValue(const Exiv2::ExifData& exif, const char* key, long& out)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return false;
    // exiv2 converts the entry's stored number (no text is parsed); one it cannot give (a
    // rational over 0, a value out of range) is none, not 0, and the callers keep to int.
    const Exiv2::Value& value = it->value();
    const long v = value.toLong(0);
    if (!value.ok() || v < INT_MIN || v > INT_MAX)
        return false;
    out = v;
    return true;
}

bool textValue(const Exiv2::ExifData& exif, const char* key, std::string& out)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return false;
    out = it->toString();
    while (!out.empty() && (out.back() == '\0' || out.back() == ' '))
        out.pop_back();
    return true;
}

// Tags that describe the encoding of the source's pixels: never carried into another file.
const char* const kImageStructureKeys[] = {
    "Exif.Image.ImageWidth", "Exif.Image.ImageLength", "Exif.Image.BitsPerSample", "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation", "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel",
    "Exif.Image.RowsPerStrip", "Exif.Image.StripByteCounts", "Exif.Image.PlanarConfiguration",
    "Exif.Image.TileWidth", "Exif.Image.TileLength", "Exif.Image.TileOffsets", "Exif.Image.TileByteCounts",
    "Exif.Image.ExtraSamples", "Exif.Image.SampleFormat", "Exif.Image.Predictor", "Exif.Image.InterColorProfile",
    "Exif.Image.JPEGInterchangeFormat", "Exif.Image.JPEGInterchangeFormatLength", "Exif.Image.NewSubfileType",
    "Exif.Image.SubIFDs", "Exif.Image.FillOrder", "Exif.Image.ResolutionUnit", "Exif.Image.XResolution",
    "Exif.Image.YResolution", "Exif.Image.YCbCrSubSampling", "Exif.Image.YCbCrPositioning",
    "Exif.Image.YCbCrCoefficients", "Exif.Image.ReferenceBlackWhite", "Exif.Image.TransferFunction",
};

}  // namespace

bool readMetadata(const std::string& path, Metadata& out)
{
    out = Metadata();
    initialiseOnce();
    forgetAtExit();
    try {
        // From memory: exiv2 maps the files it opens, and a map of a file cut short while it is
        // read kills the reader; the file is opened as every reader opens it.
        std::string bytes;
        if (!lmv::readRegularFile(path.c_str(), bytes) || bytes.empty())
            return false;
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()), long(bytes.size()));
        if (!image.get())
            return false;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        long v = 0;
        if (longValue(exif, "Exif.Image.Orientation", v) && v >= 1 && v <= 8)
            out.orientation = int(v);
        if (longValue(exif, "Exif.Photo.ISOSpeedRatings", v) && v >= 0)
            out.iso = int(v);
        if (longValue(exif, "Exif.Photo.Flash", v)) {
            out.hasFlash = true;
            out.flash = int(v);
        }
        out.hasMake = textValue(exif, "Exif.Image.Make", out.make);
        out.hasModel = textValue(exif, "Exif.Image.Model", out.model);
        return true;
    } catch (const std::exception&) {
        out = Metadata();
        return false;
    }
}

std::string exifDamage(const std::string& path) { return detail::exifDamage(path, {}, nullptr); }

namespace detail {

namespace {

}  // namespace

namespace {

// The bytes exiv2 reads of a file for its verdict, read once, without the pixel data the decode
// has already read: the headers of a JPEG up to its first scan (exiv2 reads no further), a TIFF
// whole but for its strips and tiles (left as pages of zeros never touched: exiv2 reads only the
// directories and the values they point at, and checks the strips' places, not their bytes).
class MetadataBytes {
public:
    MetadataBytes() = default;
    MetadataBytes(const MetadataBytes&) = delete;
    MetadataBytes& operator=(const MetadataBytes&) = delete;
    ~MetadataBytes()
    {
        if (map_)
            munmap(map_, mapSize_);
        if (fd_ >= 0)
            (void)close(fd_);  // opened for reading only: closing it loses nothing
    }
    const uint8_t* data() const
    {
        return map_ ? static_cast<const uint8_t*>(map_) : reinterpret_cast<const uint8_t*>(held_.data());
    }
    size_t size() const { return map_ ? size_ : held_.size(); }

    bool open(const std::string& path)
    {
        fd_ = lmv::openRegularFile(path.c_str());
        struct stat st;
        if (fd_ < 0 || fstat(fd_, &st) != 0)
            return false;
        fileSize_ = uint64_t(st.st_size);
        return true;
    }

    // Bytes [0, to) of the file held, or as many as it has; false when a read fails.
    bool holdTo(size_t to)
    {
        to = size_t(std::min<uint64_t>(to, fileSize_));
        while (held_.size() < to) {
            const size_t at = held_.size();
            held_.resize(std::max(to, std::min<size_t>(size_t(fileSize_), at + (64 << 10))));
            const ssize_t got = pread(fd_, &held_[at], held_.size() - at, off_t(at));
            if (got <= 0) {
                held_.resize(at);
                return false;
            }
            held_.resize(at + size_t(got));
        }
        return true;
    }

    // A JPEG's bytes up to its first scan header, as exiv2 walks its markers (over the bytes
    // between segments, over fill bytes), and a little past it; the whole file where the walk
    // does not come to a scan.
    bool holdJpegHeaders()
    {
        size_t at = 2;
        const auto byteAt = [&](size_t k, int& c) {
            if (k >= held_.size() && !holdTo(k + 1))
                return false;
            if (k >= held_.size())
                return false;
            c = uint8_t(held_[k]);
            return true;
        };
        for (;;) {
            int c = 0;
            while (byteAt(at, c) && c != 0xFF)
                ++at;
            if (at >= held_.size())
                return holdTo(size_t(fileSize_));
            ++at;
            while (byteAt(at, c) && c == 0xFF)
                ++at;
            if (at >= held_.size())
                return holdTo(size_t(fileSize_));
            ++at;
            if (c == 0xDA || c == 0xD9)
                return holdTo(at + 64);
            int hi = 0, lo = 0;
            if (!byteAt(at, hi) || !byteAt(at + 1, lo))
                return holdTo(size_t(fileSize_));
            const size_t length = size_t(hi) << 8 | size_t(lo);
            if (length < 2)
                return holdTo(size_t(fileSize_));
            at += length;
        }
    }

    // The whole file in a map of fresh pages, but for the bytes inside `skipped`: the pages that
    // hold none of the rest are never touched.
    bool holdAllBut(const ByteRanges& skipped)
    {
        if (skipped.empty())
            return holdTo(size_t(fileSize_));
        size_ = size_t(fileSize_);
        mapSize_ = std::max<size_t>(size_, 1);
        map_ = mmap(nullptr, mapSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map_ == MAP_FAILED) {
            map_ = nullptr;
            throw std::bad_alloc();
        }
        ByteRanges pieces(skipped);
        std::sort(pieces.begin(), pieces.end());
        auto* to = static_cast<uint8_t*>(map_);
        uint64_t at = 0;
        const auto readTo = [&](uint64_t end) {
            while (at < end) {
                const ssize_t got = pread(fd_, to + at, size_t(std::min<uint64_t>(end - at, 1 << 20)), off_t(at));
                if (got <= 0)
                    return false;
                at += uint64_t(got);
            }
            return true;
        };
        for (const auto& r : pieces) {
            const uint64_t from = std::max(r.first, at), until = std::min<uint64_t>(r.second, fileSize_);
            if (from >= until)
                continue;
            if (!readTo(from))
                return false;
            at = until;
        }
        return readTo(fileSize_);
    }

private:
    int fd_ = -1;
    uint64_t fileSize_ = 0;
    std::string held_;
    void* map_ = nullptr;
    size_t mapSize_ = 0, size_ = 0;
};

// Why the eXIf chunk of a PNG is damaged as exiv2 decodes it, empty when it is whole or there is
// none: it carries the photograph's orientation. The chunks are walked from the file, read once.
std::string pngExifDamage(MetadataBytes& file)
{
    size_t at = 8;
    for (;;) {
        if (!file.holdTo(at + 8) || file.size() < at + 8)
            return std::string();  // the decode said how the file ends
        const uint8_t* c = file.data() + at;
        const size_t length = size_t(c[0]) << 24 | size_t(c[1]) << 16 | size_t(c[2]) << 8 | c[3];
        if (std::memcmp(c + 4, "IEND", 4) == 0 || std::memcmp(c + 4, "IDAT", 4) == 0)
            return std::string();  // eXIf comes before the pixels
        if (std::memcmp(c + 4, "eXIf", 4) == 0) {
            if (!file.holdTo(at + 8 + length) || file.size() < at + 8 + length)
                return std::string();
            const uint8_t* d = file.data() + at + 8;
            if (length < 8 || !(std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0))
                return "its eXIf chunk does not begin with a TIFF header";
            const std::string entries = lmv::tiffEntriesDamage(d, length);
            if (!entries.empty())
                return "its EXIF data are damaged: " + entries;
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, d, uint32_t(length));
            return std::string();  // what exiv2 said is kept by its handler
        }
        at += 12 + length;
    }
}

// A whole profile of another colour space than the pixels' (a GRAY one with RGB pixels) is no
// profile of them: they are read as sRGB, and that is said. Empty when the profile fits.
std::string profileMisfit(const SourceInfo& info)
{
    const std::vector<uint8_t>& icc = info.iccProfile;
    if (icc.size() < 132)
        return std::string();
    const std::string space(reinterpret_cast<const char*>(icc.data()) + 16, 4);
    const char* pixels = info.model == ColorModel::Grey ? "GRAY" : info.model == ColorModel::Cmyk ? "CMYK" : "RGB ";
    // An RGB profile is used as it is (the readers give every picture as RGB).
    if (space == pixels || space == "RGB ")
        return std::string();
    std::string shown;
    for (char c : space)
        if (c > 0x20 && c < 0x7F)
            shown += c;
    std::string named(pixels);
    if (named.back() == ' ')
        named.pop_back();
    return "its colour profile (of the " + (shown.empty() ? std::string("unknown") : shown) +
           " space) does not fit its " + named + " pixels: they were read as sRGB";
}

}  // namespace

std::string exifDamage(const std::string& path, const ByteRanges& pixels, std::string* leftOut)
{
    const FileType type = sniffFileType(path);
    // BMP and GIF hold no EXIF data; a PNG's text chunks are judged by the PNG reader (exiv2
    // gives up on text that inflates past 128 KiB, which editors write), its eXIf chunk here.
    if (type != FileType::Jpeg && type != FileType::Tiff && type != FileType::Png)
        return std::string();
    std::string said, xmp;
    struct Listening {
        Listening(std::string* into, std::string* xmp)
        {
            t_exivSaid = into;
            t_exivXmp = xmp;
        }
        ~Listening()
        {
            t_exivSaid = nullptr;
            t_exivXmp = nullptr;
        }
    } listening(&said, &xmp);
    try {
        initialiseOnce();
        forgetAtExit();
        MetadataBytes bytes;
        if (!bytes.open(path))
            return std::string();  // the decode said why
        if (type == FileType::Png) {
            const std::string why = pngExifDamage(bytes);
            if (!why.empty())
                return why;
        } else {
            const bool held = type == FileType::Jpeg ? bytes.holdJpegHeaders() : bytes.holdAllBut(pixels);
            if (!held || bytes.size() == 0)
                return std::string();  // the decode said why
            // The segments and the directories' entries, as every reader judges them.
            const std::string structure = type == FileType::Jpeg ? lmv::jpegSegmentsDamage(bytes.data(), bytes.size())
                                                                 : lmv::tiffEntriesDamage(bytes.data(), bytes.size());
            if (!structure.empty())
                return structure;
            auto image = Exiv2::ImageFactory::open(bytes.data(), long(bytes.size()));
            if (!image.get())
                return std::string();
            image->readMetadata();
        }
    } catch (const std::bad_alloc&) {
        return "out of memory reading its metadata";
    } catch (const std::exception& e) {
        if (said.empty())
            said = e.what();
    } catch (...) {
        return "out of memory reading its metadata";
    }
    if (leftOut && !xmp.empty())
        *leftOut = "its XMP packet was left out (exiv2: " + xmp + ")";
    return said.empty() ? std::string() : "its metadata are damaged (exiv2: " + said + ")";
}

bool metadataWhole(const std::string& path, SourceInfo& info, std::string& error, const ByteRanges& pixels)
{
    std::string why = profileDamage(info.iccProfile);
    std::string leftOut;
    if (why.empty())
        why = exifDamage(path, pixels, &leftOut);
    if (why.empty()) {
        if (info.leftOut.empty())
            info.leftOut = leftOut;
        if (info.leftOut.empty())
            info.leftOut = profileMisfit(info);
        return true;
    }
    const char* const kinds[] = {"", "JPEG", "PNG", "TIFF", "BMP", "GIF"};
    const int t = int(sniffFileType(path));
    error = "'" + path + "' is not a readable " + std::string(t >= 1 && t <= 5 ? kinds[t] : "image") + " file: " + why;
    return false;
}

namespace {

template <typename Bytes>
bool rewriteMetadata(Bytes& file, const MetadataCopy& copy, int width, int height, std::string& error)
{
    initialiseOnce();
    forgetAtExit();
    try {
        // In memory: exiv2 rewrites a file on disk without telling when the disk ran out.
        auto target = Exiv2::ImageFactory::open(file.data(), long(file.size()));
        target->readMetadata();
        Exiv2::ExifData exif = target->exifData();
        if (!copy.fromPath.empty()) {
            std::string sourceBytes;  // exiv2 reads it in place: it outlives the image
            Exiv2::Image::AutoPtr source;
            try {
                if (!lmv::readRegularFile(copy.fromPath.c_str(), sourceBytes) || sourceBytes.empty())
                    throw std::runtime_error("unreadable");
                source = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(sourceBytes.data()),
                                                   long(sourceBytes.size()));
                source->readMetadata();
            } catch (const std::bad_alloc&) {
                throw;  // memory ran short: the source's metadata are not known to be absent
            } catch (const std::exception&) {
                source.reset();  // a source without readable metadata gives none
            }
            if (source.get()) {
                Exiv2::ExifData from = source->exifData();
                for (const char* key : kImageStructureKeys) {
                    auto it = from.findKey(Exiv2::ExifKey(key));
                    if (it != from.end())
                        from.erase(it);
                }
                for (const auto& datum : from) {
                    if (datum.groupName().rfind("Thumbnail", 0) == 0)
                        continue;  // the old preview no longer shows the picture
                    // A raw file's sub-images (its sensor data, its previews) are not in the new
                    // file: their directories would point at data it does not hold.
                    if (datum.groupName().rfind("SubImage", 0) == 0)
                        continue;
                    exif[datum.key()] = datum.value();
                }
                target->setIptcData(source->iptcData());
                target->setXmpData(source->xmpData());
            }
        }
        if (copy.orientation >= 1 && copy.orientation <= 8) {
            exif["Exif.Image.Orientation"] = uint16_t(copy.orientation);
            Exiv2::XmpData& xmp = target->xmpData();
            auto it = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
            if (it != xmp.end())
                it->setValue(std::to_string(copy.orientation));
        }
        if (!copy.software.empty())
            exif["Exif.Image.Software"] = copy.software;
        if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end()) {
            exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
            exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
        }
        target->setExifData(exif);
        target->writeMetadata();
        Exiv2::BasicIo& io = target->io();
        if (io.open() != 0) {
            error = "cannot write the metadata";
            return false;
        }
        // The rewritten file is exiv2's own copy: it is read back into the encoded file's buffer,
        // which is no longer read (a fresh buffer when exiv2 still reads from it).
        const size_t size = size_t(io.size());
        const auto* held = io.mmap();
        const auto* from = reinterpret_cast<const Exiv2::byte*>(file.data());
        const bool shared = held && held < from + file.size() && from < held + size;
        Bytes fresh;
        Bytes& into = shared ? fresh : file;
        into.resize(size);
        const long got = size == 0 ? 0 : io.read(reinterpret_cast<Exiv2::byte*>(into.data()), long(size));
        io.munmap();
        io.close();
        if (got != long(size) || size == 0) {
            // Without the metadata the file is not written: the encoded bytes need not survive.
            error = "cannot write the metadata: the rewritten file came out short";
            return false;
        }
        if (shared)
            file.swap(fresh);
        return true;
    } catch (const std::exception& e) {
        error = std::string("cannot write the metadata: ") + e.what();
        return false;
    }
}

}  // namespace

bool writeMetadata(std::vector<uint8_t>& file, const MetadataCopy& copy, int width, int height, std::string& error)
{
    return rewriteMetadata(file, copy, width, height, error);
}

bool writeMetadata(PixelBuffer& file, const MetadataCopy& copy, int width, int height, std::string& error)
{
    // exiv2 rewrites the headers and copies what follows the scan header as it is: it is given the
    // headers alone, with the end marker in place of the data, and the data then follow its
    // headers. Copying megabytes of data twice into fresh memory is spared.
    size_t scanHeader = 0, dataAt = 0;
    if (!findFirstScan(file.data(), file.size(), scanHeader, dataAt) || dataAt >= file.size())
        return rewriteMetadata(file, copy, width, height, error);
    std::vector<uint8_t> head;
    try {
        head.reserve(dataAt + 2);
        head.assign(file.begin(), file.begin() + long(dataAt));
        head.push_back(0xFF);
        head.push_back(0xD9);
    } catch (const std::bad_alloc&) {
        error = "cannot write the metadata: out of memory";
        return false;
    }
    if (!rewriteMetadata(head, copy, width, height, error))
        return false;
    // What exiv2 wrote ends with the scan header it was given and the stand-in end marker.
    const size_t tail = dataAt - scanHeader + 2;
    if (head.size() < tail || std::memcmp(head.data() + head.size() - tail, file.data() + scanHeader, tail - 2) != 0 ||
        head[head.size() - 2] != 0xFF || head[head.size() - 1] != 0xD9)
        return rewriteMetadata(file, copy, width, height, error);
    const size_t headers = head.size() - 2;
    const size_t data = file.size() - dataAt;
    try {
        if (headers > dataAt)
            file.resize(headers + data);
    } catch (const std::bad_alloc&) {
        error = "cannot write the metadata: out of memory";
        return false;
    }
    std::memmove(file.data() + headers, file.data() + dataAt, data);
    std::memcpy(file.data(), head.data(), headers);
    file.resize(headers + data);
    return true;
}

}  // namespace detail

}  // namespace lmv::imageio
