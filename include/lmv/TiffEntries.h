// The entries of a TIFF stream's directories (a TIFF file, the EXIF data of a JPEG or a PNG),
// judged as every reader of the suite judges them before it decodes: an entry of a type that does
// not exist is damage unless its tag is a writer's private one (lmv/TiffTags.h) in its place in
// the directory's ascending order. An entry renamed out of its place (an orientation, a
// compression, a profile whose tag and type were overwritten) would otherwise be passed over as a
// writer's own tag, and the picture read sideways, as noise or as sRGB.
// The walk visits each directory once, at most kMostDirectories of them: its cost follows the
// bytes, not the offsets they hold. Needs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lmv/TiffTags.h"

namespace lmv {

namespace tiffentries {

constexpr int kMostDirectories = 64;

// The TIFF types: 1 to 12 of TIFF 6, 13 (IFD) of its supplements; 16 to 18 are BigTIFF's alone.
inline bool typeExists(uint32_t type, bool big) { return (type >= 1 && type <= 13) || (big && type >= 16 && type <= 18); }

}  // namespace tiffentries

// Why an entry of a TIFF stream of `size` bytes is damaged, empty when none is or the stream is
// not one (whose reader then says why); `read(at, n, out)` gives its bytes [at, at + n) (false
// where it cannot). A directory met twice (a loop) or an EXIF, GPS or interoperability directory
// placed past the end is damage too.
template <typename Read>
std::string tiffEntriesDamageOf(uint64_t size, const Read& read)
{
    uint8_t head[16];
    if (size < 8 || !read(0, 8, head))
        return std::string();
    const bool msb = head[0] == 'M' && head[1] == 'M';
    if (!msb && !(head[0] == 'I' && head[1] == 'I'))
        return std::string();
    const auto number = [&](const uint8_t* p, size_t n) {
        uint64_t v = 0;
        for (size_t k = 0; k < n; ++k)
            v |= uint64_t(p[msb ? n - 1 - k : k]) << (8 * k);
        return v;
    };
    const uint64_t magic = number(head + 2, 2);
    const bool big = magic == 43;
    if (magic != 42 && !big)
        return std::string();
    if (big && (size < 16 || !read(0, 16, head)))
        return std::string();
    const size_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, valueBytes = big ? 8 : 4;
    // The directories to visit: the chain from the header, and those its entries point at.
    struct Dir {
        uint64_t at;
        bool sub;  // pointed at by an entry, not by the chain
    };
    Dir pending[tiffentries::kMostDirectories];
    uint64_t seen[tiffentries::kMostDirectories];
    int pendingCount = 0, seenCount = 0;
    pending[pendingCount++] = {number(head + (big ? 8 : 4), big ? 8 : 4), false};
    while (pendingCount > 0 && seenCount < tiffentries::kMostDirectories) {
        const Dir dir = pending[--pendingCount];
        if (dir.at == 0)
            continue;
        for (int k = 0; k < seenCount; ++k)
            if (seen[k] == dir.at)
                return "its directories form a loop (the directory at offset " + std::to_string(dir.at) +
                       " is reached twice)";
        uint8_t count[8];
        if (dir.at > size || size - dir.at < countBytes || !read(dir.at, countBytes, count)) {
            if (dir.sub)
                return "a directory it points at (offset " + std::to_string(dir.at) + ") lies past the end of the file";
            continue;  // the readers say what is wrong with the chain's directories
        }
        seen[seenCount++] = dir.at;
        const uint64_t entries = number(count, countBytes);
        if (entries > (size - dir.at - countBytes) / entryBytes) {
            if (dir.sub)
                return "a directory it points at (offset " + std::to_string(dir.at) + ") runs past the end of the file";
            continue;
        }
        uint32_t previous = 0;
        bool unknownPending = false;  // the entry before was of no type, a private tag's
        uint32_t unknownTag = 0;
        for (uint64_t i = 0; i < entries; ++i) {
            uint8_t e[20];
            if (!read(dir.at + countBytes + i * entryBytes, entryBytes, e))
                return std::string();
            const uint32_t tag = uint32_t(number(e, 2)), type = uint32_t(number(e + 2, 2));
            if (unknownPending && tag <= unknownTag)
                return "its entry of tag " + std::to_string(unknownTag) +
                       " is of a type that does not exist and out of its directory's order (damaged)";
            unknownPending = false;
            if (!tiffentries::typeExists(type, big)) {
                if (tiffTagDefined(tag))
                    return "its entry of tag " + std::to_string(tag) + " is of a type (" + std::to_string(type) +
                           ") that does not exist";
                if (i > 0 && tag <= previous)
                    return "its entry of tag " + std::to_string(tag) +
                           " is of a type that does not exist and out of its directory's order (damaged)";
                unknownPending = true;
                unknownTag = tag;
            }
            previous = tag;
            // The EXIF, GPS and interoperability directories.
            if ((tag == 0x8769 || tag == 0x8825 || tag == 0xA005) && pendingCount < tiffentries::kMostDirectories &&
                number(e + 4, valueBytes) == 1)
                pending[pendingCount++] = {number(e + 4 + valueBytes, valueBytes), true};
        }
        uint8_t next[8];
        const uint64_t nextAt = dir.at + countBytes + entries * entryBytes;
        if (nextAt <= size - valueBytes && read(nextAt, valueBytes, next)) {
            // The EXIF, GPS and interoperability directories stand alone: one that points at a
            // next directory is damaged.
            if (dir.sub && number(next, valueBytes) != 0)
                return "a directory it points at (offset " + std::to_string(dir.at) +
                       ") points at a next directory, which it has none of (damaged)";
            if (pendingCount < tiffentries::kMostDirectories)
                pending[pendingCount++] = {number(next, valueBytes), false};
        }
    }
    return std::string();
}

// The same of a stream held in memory.
inline std::string tiffEntriesDamage(const uint8_t* d, size_t size)
{
    if (!d)
        return std::string();
    return tiffEntriesDamageOf(uint64_t(size), [&](uint64_t at, size_t n, uint8_t* out) {
        if (at > size || n > size - at)
            return false;
        for (size_t k = 0; k < n; ++k)
            out[k] = d[at + k];
        return true;
    });
}

}  // namespace lmv
