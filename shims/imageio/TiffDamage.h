// What libtiff says while one file is read, through handlers of that file's own (the process-wide
// ones may be another library's): an error or a warning means damage, whatever the call that met
// it returned, in whichever phase of the read it comes, from the directory to the last row (a tag
// libtiff ignores: a colour profile cut off reads as none; a Photometric that does not fit the
// samples; libjpeg's words inside JPEG strips and tiles, judged as for a JPEG file), but libtiff's
// notes on a writer's private tag it does not know or leaves unread.
// Shared by every reader over libtiff; needs libtiff and libjpeg's headers only.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tiffio.h>

#include "JpegDamage.h"
#include "lmv/TiffTags.h"

namespace lmv::tiffdamage {

struct Messages {
    std::string error;  // the first damage met, with its module: the read's reason
};

// Whether the JPEG data of the strip or tile being decoded end in a writer's padding of `count`
// bytes before their end marker (see jpegdamage::paddingBeforeEnd): its raw bytes read again.
inline bool pieceEndsInPadding(TIFF* tif, int count)
{
    if (!tif)
        return false;
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t piece = tiled ? TIFFCurrentTile(tif) : TIFFCurrentStrip(tif);
    if (piece >= TIFFNumberOfStrips(tif))
        return false;
    const uint64_t size = TIFFGetStrileByteCount(tif, piece);
    // The data were read whole a moment ago; a strip larger than this is no camera's padding case.
    if (size < 2 || size > (uint64_t(64) << 20))
        return false;
    std::vector<uint8_t> raw;
    try {
        raw.resize(size_t(size));
    } catch (...) {
        return false;
    }
    const tmsize_t got = tiled ? TIFFReadRawTile(tif, piece, raw.data(), tmsize_t(size))
                               : TIFFReadRawStrip(tif, piece, raw.data(), tmsize_t(size));
    if (got < 2)
        return false;
    // The end marker the decoder stopped at: the last in the piece.
    for (size_t at = size_t(got) - 1; at >= 1; --at)
        if (raw[at] == JPEG_EOI && raw[at - 1] == 0xFF)
            return jpegdamage::paddingBeforeEnd(raw.data() + at, at, count);
    return false;
}

// Whether a libjpeg warning passed on by libtiff's JPEG codecs, decoding a strip or tile of `tif`,
// tells of damage: all but a camera's padding before the end marker.
inline bool jpegWarningIsDamage(TIFF* tif, const char* text)
{
    unsigned count = 0, marker = 0;
    if (std::sscanf(text, "Corrupt JPEG data: %u extraneous bytes before marker 0x%x", &count, &marker) == 2)
        return !(marker == 0xD9 && count <= unsigned(jpegdamage::kPaddingBeforeEnd) &&
                 pieceEndsInPadding(tif, int(count)));
    return true;
}

// The tag libtiff's note "Unknown field with tag N" names, 0 for any other text.
inline uint32_t unknownTag(const char* text)
{
    const char* at = std::strstr(text, "Unknown field with tag ");
    unsigned tag = 0;
    return at && std::sscanf(at, "Unknown field with tag %u", &tag) == 1 ? tag : 0;
}

// libtiff's note on every old-style JPEG file, that the scheme is deprecated: said of the format,
// not of the file.
inline bool oldStyleJpegNote(const char* text)
{
    return std::strstr(text, "Deprecated and troublesome old-style JPEG compression mode") != nullptr;
}

// Whether a warning tells of damaged data: every warning does, from the directory to the last
// row, as `tiffinfo -D` and a full read by `tiffcp` have it, but three: libtiff's note that it does
// not know a writer's private tag (32768 and up; one whose data are a colour profile is caught
// by dataOutsideTheFile), its note that old-style JPEG is deprecated, and a camera's padding
// before a JPEG strip's end marker.
inline bool warningIsDamage(TIFF* tif, const char* module, const char* text)
{
    if (unknownTag(text) >= 32768 || oldStyleJpegNote(text))
        return false;
    if (module && (std::strcmp(module, "JPEGLib") == 0 || std::strcmp(module, "LibJpeg") == 0))
        return jpegWarningIsDamage(tif, text);
    return true;
}

// Why strip or tile `piece` of `tif` claims bytes past the end of the file (the file cut off, or
// its entry damaged), empty when it does not: libtiff says so only when it needs the bytes.
inline std::string pieceOutsideTheFile(TIFF* tif, uint32_t piece)
{
    const uint64_t size = uint64_t(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
    int failed = 0;
    const uint64_t at = TIFFGetStrileOffsetWithErr(tif, piece, &failed);
    const uint64_t bytes = failed ? 0 : TIFFGetStrileByteCountWithErr(tif, piece, &failed);
    if (failed || (at <= size && bytes <= size - at))
        return std::string();
    return std::string("its ") + (TIFFIsTiled(tif) ? "tile " : "strip ") + std::to_string(piece) + " (" +
           std::to_string(bytes) + " bytes at offset " + std::to_string(at) +
           ") lies past the end of the file (cut off or damaged)";
}

// Why a tag of the directory `tif` has read claims data past the end of the file (the file cut
// off, or the entry damaged), or with `pieces` a strip or tile does, empty when none does:
// libtiff says so only of the tags it reads, and of some only that it ignores them.
inline std::string dataOutsideTheFile(TIFF* tif, bool pieces)
{
    thandle_t h = TIFFClientdata(tif);
    const TIFFSeekProc seek = TIFFGetSeekProc(tif);
    const TIFFReadWriteProc read = TIFFGetReadProc(tif);
    const uint64_t size = uint64_t(TIFFGetSizeProc(tif)(h));
    const bool big = TIFFIsBigTIFF(tif) != 0, msb = TIFFIsBigEndian(tif) != 0;
    const uint64_t dir = TIFFCurrentDirOffset(tif);
    const size_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, inlineBytes = big ? 8 : 4;
    const auto number = [&](const uint8_t* p, size_t n) {
        uint64_t v = 0;
        for (size_t k = 0; k < n; ++k)
            v |= uint64_t(p[msb ? n - 1 - k : k]) << (8 * k);
        return v;
    };
    uint8_t head[8];
    if (dir > size || size - dir < countBytes || uint64_t(seek(h, toff_t(dir), SEEK_SET)) != dir ||
        read(h, head, tmsize_t(countBytes)) != tmsize_t(countBytes))
        return std::string();  // libtiff read the directory: it says what went wrong
    const uint64_t entries = number(head, countBytes);
    if (entries > 65535 || entries > (size - dir - countBytes) / entryBytes)
        return std::string();
    static const uint64_t kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    // One entry at a time, nothing allocated: the read fails with a reason, not a thrown one.
    uint8_t e[20];
    for (uint64_t i = 0; i < entries; ++i) {
        if (read(h, e, tmsize_t(entryBytes)) != tmsize_t(entryBytes))
            return std::string();
        const uint32_t tag = uint32_t(number(e, 2)), type = uint32_t(number(e + 2, 2));
        const uint64_t count = number(e + 4, big ? 8 : 4);
        const uint64_t known = type < sizeof kTypeBytes / sizeof kTypeBytes[0] ? kTypeBytes[type] : 0;
        if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_STRIPBYTECOUNTS || tag == TIFFTAG_TILEOFFSETS ||
            tag == TIFFTAG_TILEBYTECOUNTS)
            continue;
        // An entry of a type that does not exist is looked at as bytes: a profile whose entry's
        // tag and type were overwritten is still there.
        const uint64_t unit = known ? known : 1;
        const uint64_t at = number(e + (big ? 12 : 8), inlineBytes);
        if (count <= inlineBytes / unit)
            continue;  // held in the entry
        if (tag != TIFFTAG_ICCPROFILE && unit == 1 && count >= 132 && at <= size && count <= size - at) {
            // A colour profile under another tag's number: the profile's entry damaged (read as
            // none, the photograph would be taken as sRGB).
            const uint64_t back = uint64_t(seek(h, 0, SEEK_CUR));
            uint8_t head[40];
            const bool profile = uint64_t(seek(h, toff_t(at), SEEK_SET)) == at &&
                                 read(h, head, tmsize_t(sizeof head)) == tmsize_t(sizeof head) &&
                                 std::memcmp(head + 36, "acsp", 4) == 0;
            if (uint64_t(seek(h, toff_t(back), SEEK_SET)) != back)
                return std::string();
            if (profile)
                return "a colour profile is stored under tag " + std::to_string(tag) + ", not as its ICC Profile";
        }
        if (known && (count > size / unit || at > size || count * unit > size - at)) {
            const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
            const std::string name =
                field && TIFFFieldName(field) ? TIFFFieldName(field) : "Tag " + std::to_string(tag);
            return "its \"" + name + "\" data lie past the end of the file (cut off or damaged)";
        }
    }
    for (uint32_t i = 0, n = pieces ? TIFFNumberOfStrips(tif) : 0; i < n; ++i) {
        const std::string why = pieceOutsideTheFile(tif, i);
        if (!why.empty())
            return why;
    }
    return std::string();
}

// A warning that a tag's data could not be read, said as what happened to the file; empty for
// any other text.
inline std::string tagPastTheEnd(const char* text)
{
    const char* const io = "IO error during reading of \"";
    const char* at = std::strstr(text, io);
    const char* name = at ? at + std::strlen(io) : nullptr;
    const char* end = name ? std::strchr(name, '"') : nullptr;
    if (!end)
        return std::string();
    return "its \"" + std::string(name, end) + "\" data lie past the end of the file (cut off or damaged)";
}

inline std::string withModule(const char* module, const char* text)
{
    const std::string cut = tagPastTheEnd(text);
    if (!cut.empty())
        return cut;
    std::string said = module && *module ? std::string(module) + ": " + text : std::string(text);
    // Decoding a tile, libtiff names it by a strip number that is unset.
    const std::string unset = "Strip 4294967295";
    const size_t at = said.find(unset);
    if (at != std::string::npos)
        said.replace(at, unset.size(), "a tile's data");
    return said;
}

// Whether an error tells of damaged data: all do but libtiff's note that it leaves the value of a
// writer's private tag (lmv/TiffTags.h) of a type it does not know unread (a writer's own, in many
// a valid file). A tag a standard defines in a type that does not exist is a damaged entry.
inline bool errorIsDamage(const char* text)
{
    const char* at = std::strstr(text, "custom tag ");
    unsigned tag = 0;
    return !(std::strstr(text, "TIFF_SETGET_UNDEFINED and thus tag is not read") && at &&
             std::sscanf(at, "custom tag %u", &tag) == 1 && lmv::tiffTagPrivate(tag));
}

inline int onError(TIFF*, void* data, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<Messages*>(data);
    if (m->error.empty()) {
        char buf[512];
        vsnprintf(buf, sizeof buf, fmt, ap);
        if (errorIsDamage(buf))
            m->error = withModule(module, buf);
    }
    return 1;  // told: not passed on to the process-wide handler
}

inline int onWarning(TIFF* tif, void* data, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<Messages*>(data);
    if (m->error.empty()) {
        char buf[512];
        vsnprintf(buf, sizeof buf, fmt, ap);
        if (warningIsDamage(tif, module, buf))
            m->error = withModule(module, buf);
    }
    return 1;
}

// Has the file opened with `options` report to `messages` (which must outlive the handle).
inline void reportTo(TIFFOpenOptions* options, Messages& messages)
{
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &messages);
}

}  // namespace lmv::tiffdamage
