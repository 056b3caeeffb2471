// The segments of a JPEG file before its first scan, judged as every reader of the suite judges
// them before it decodes: a segment that runs past the end of the file (cut off, or its length
// damaged) is damage, even by the one or two bytes a decoder's source makes up at the end; an
// APP1 segment meant as EXIF whose name is damaged is too (lmv/ExifSegment.h), and a colour
// profile's chunks that do not add up; the EXIF data's directories are judged by
// lmv/TiffEntries.h. Needs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "lmv/ExifSegment.h"
#include "lmv/TiffEntries.h"

namespace lmv {

inline const char* jpegProfileChunksDamage() { return "its colour profile's chunks are missing, misnumbered or miscounted"; }

// Why the segments of the JPEG file `b` (`n` bytes, from its start; at least every segment before
// the first scan) are damaged, empty when they are not. Where `exif` is given it gets the EXIF
// data of the first EXIF segment (past its name), `exifSize` their size.
inline std::string jpegSegmentsDamage(const uint8_t* b, size_t n, const uint8_t** exif = nullptr,
                                      size_t* exifSize = nullptr)
{
    if (exif)
        *exif = nullptr;
    if (exifSize)
        *exifSize = 0;
    if (!b || n < 2)
        return std::string();
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // The colour profile's chunks: one count in all, each number from 1 to it once (as libjpeg
    // puts them together, which reads a set that does not add up as no profile).
    int iccCount = 0;
    bool iccSeen[256] = {};
    bool iccBogus = false;
    size_t at = 2;
    while (at + 2 <= n && b[at] == 0xFF) {
        const unsigned marker = b[at + 1];
        if (marker == 0xFF) {  // fill bytes
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        char name[8];
        std::snprintf(name, sizeof name, "0x%02X", marker);
        if (at + 4 > n)
            return std::string("its segment ") + name + " is cut off at the end of the file";
        const size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
        if (length < 2)
            break;  // the decode says why
        if (at + 2 + length > n)
            return std::string("its segment ") + name + " (" + std::to_string(length) + " bytes at offset " +
                   std::to_string(at) + ") runs past the end of the file (cut off or damaged)";
        if (marker == 0xE2 && length - 2 >= 14 && std::memcmp(b + at + 4, "ICC_PROFILE", 12) == 0) {
            const int seq = b[at + 4 + 12], count = b[at + 4 + 13];
            if (iccCount == 0)
                iccCount = count;
            iccBogus = iccBogus || count != iccCount || seq == 0 || seq > iccCount || iccSeen[seq];
            iccSeen[seq] = true;
        }
        if (marker == 0xE1) {
            const ExifIdentifier id = exifIdentifierOf(b + at + 4, length - 2);
            if (id == ExifIdentifier::Damaged)
                return exifIdentifierDamage();
            if (id == ExifIdentifier::Exif && !data) {
                data = b + at + 10;
                dataSize = length - 8;
            }
        }
        at += 2 + length;
    }
    for (int k = 1; k <= iccCount && !iccBogus; ++k)
        iccBogus = !iccSeen[k];
    if (iccBogus)
        return jpegProfileChunksDamage();
    const std::string entries = tiffEntriesDamage(data, dataSize);
    if (!entries.empty())
        return "its EXIF data are damaged: " + entries;
    if (exif)
        *exif = data;
    if (exifSize)
        *exifSize = dataSize;
    return std::string();
}

}  // namespace lmv
