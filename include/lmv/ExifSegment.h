// How an APP1 segment of a JPEG names itself. EXIF's is exactly "Exif\0\0"; one that reads "exif"
// and a zero in another case, or has another sixth byte, was meant as EXIF and is damaged: one
// reader passes over it as another program's segment while another takes it as the photograph's
// EXIF, orientation and all.
#pragma once

#include <cstddef>
#include <cstring>

namespace lmv {

enum class ExifIdentifier { Other, Exif, Damaged };

inline ExifIdentifier exifIdentifierOf(const unsigned char* body, size_t size)
{
    if (size < 6)
        return ExifIdentifier::Other;
    if (std::memcmp(body, "Exif\0\0", 6) == 0)
        return ExifIdentifier::Exif;
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    const bool meant = lower(body[0]) == 'e' && lower(body[1]) == 'x' && lower(body[2]) == 'i' &&
                       lower(body[3]) == 'f' && body[4] == 0;
    return meant ? ExifIdentifier::Damaged : ExifIdentifier::Other;
}

inline const char* exifIdentifierDamage() { return "its EXIF segment's identifier is damaged"; }

}  // namespace lmv
