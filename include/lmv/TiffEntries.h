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

// Why an entry of the TIFF stream `d` (of `size` bytes) is damaged, empty when none is or the
// stream is not one (whose reader then says why).
inline std::string tiffEntriesDamage(const uint8_t* d, size_t size)
{
    if (!d || size < 8)
        return std::string();
    const bool msb = d[0] == 'M' && d[1] == 'M';
    if (!msb && !(d[0] == 'I' && d[1] == 'I'))
        return std::string();
    const auto number = [&](size_t at, size_t n) {
        uint64_t v = 0;
        for (size_t k = 0; k < n; ++k)
            v |= uint64_t(d[at + (msb ? n - 1 - k : k)]) << (8 * k);
        return v;
    };
    const uint64_t magic = number(2, 2);
    const bool big = magic == 43;
    if (magic != 42 && !big)
        return std::string();
    if (big && size < 16)
        return std::string();
    const size_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, valueBytes = big ? 8 : 4;
    // The directories to visit: the chain from the header, and those its entries point at.
    uint64_t pending[tiffentries::kMostDirectories];
    uint64_t seen[tiffentries::kMostDirectories];
    int pendingCount = 0, seenCount = 0;
    pending[pendingCount++] = number(big ? 8 : 4, big ? 8 : 4);
    while (pendingCount > 0 && seenCount < tiffentries::kMostDirectories) {
        const uint64_t dir = pending[--pendingCount];
        bool visited = dir == 0;
        for (int k = 0; k < seenCount && !visited; ++k)
            visited = seen[k] == dir;
        if (visited || dir > size || size - dir < countBytes)
            continue;  // the readers say what is wrong with a directory's place
        seen[seenCount++] = dir;
        const uint64_t entries = number(size_t(dir), countBytes);
        if (entries > (size - dir - countBytes) / entryBytes)
            continue;
        uint32_t previous = 0;
        bool unknownPending = false;  // the entry before was of no type, a private tag's
        uint32_t unknownTag = 0;
        for (uint64_t i = 0; i < entries; ++i) {
            const size_t e = size_t(dir + countBytes + i * entryBytes);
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
            // The EXIF, GPS and interoperability directories, and the sub-directories.
            if ((tag == 0x8769 || tag == 0x8825 || tag == 0xA005 || tag == 0x014A) &&
                pendingCount < tiffentries::kMostDirectories && number(e + 4, valueBytes) == 1)
                pending[pendingCount++] = number(e + 4 + valueBytes, valueBytes);
        }
        const size_t next = size_t(dir + countBytes + entries * entryBytes);
        if (next <= size - valueBytes && pendingCount < tiffentries::kMostDirectories)
            pending[pendingCount++] = number(next, valueBytes);
    }
    return std::string();
}

}  // namespace lmv
