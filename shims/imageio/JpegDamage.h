// What a warning of libjpeg's decoder says of a file. Where the decoder cannot read the data it
// only warns and goes on with blocks of its own making, so every warning fails the read, those on
// headers included (as `djpeg -strict` has it). The one exception is the few zero bytes of padding
// that many cameras write before the end marker once every block is read.
// Used by every reader over libjpeg (the image layer's and the raw library's); needs libjpeg only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace lmv::jpegdamage {

enum class Kind { None, Truncated, EndsEarly, Corrupt };

// Bytes left before the end marker past a scan that decoded every block: camera padding up to
// this many, beyond it a scan that lost its place and finished early.
constexpr int kPaddingBeforeEnd = 16;

// Bytes a source keeps readable before the one it hands the decoder next, where the file went on
// before it: what the padding before the end marker is has to be seen.
constexpr size_t kKeptBehind = 64;

// Whether the `count` bytes libjpeg passed over before the end marker are a writer's padding. A
// count cannot tell padding from the rest of a scan that lost its place and finished early; the
// bytes can: a camera pads with zero bytes, where what a scan leaves over is its coded data (of
// thousands of bit-flipped files whose scan ended early none left zeros over). `at` is the
// decoder's place in its source when it warned: past those bytes, or past some of the marker's
// 0xFF fill bytes after them; `behind` bytes before it can be read.
inline bool paddingBeforeEnd(const uint8_t* at, size_t behind, int count)
{
    if (!at || count <= 0)
        return false;
    while (behind > 0 && at[-1] == 0xFF) {
        --at;
        --behind;
    }
    if (size_t(count) > behind)
        return false;  // not seen: not taken
    for (int k = 1; k <= count; ++k)
        if (at[-k] != 0)
            return false;
    return true;
}

// Most bytes a source hands the decoder at a time. Its fast path for the data of sequential
// scans, taken where thousands of bytes are at hand, reads a code its Huffman tables do not have
// as a zero without a warning; with fewer than 512 bytes at hand it takes the path that warns
// (about 4 % slower).
constexpr size_t kDecoderPiece = 448;

struct Finding {
    Kind kind = Kind::None;
    const char* why = "";  // for Corrupt: what was wrong with the data
    bool header = false;   // a header's, not the image data's
};

// The finding of the warning held in `err` (its msg_code and parameters); `at` and `behind` are
// the decoder's place in its source and how many bytes before it can be read (see
// paddingBeforeEnd).
inline Finding classify(const jpeg_error_mgr& err, const uint8_t* at, size_t behind)
{
    switch (err.msg_code) {
    case JWRN_JPEG_EOF: return {Kind::Truncated, "the file ends before its end marker"};
    case JWRN_HIT_MARKER: return {Kind::EndsEarly, "the image data end before the picture does"};
    case JWRN_MUST_RESYNC: return {Kind::Corrupt, "a restart marker is missing"};
    case JWRN_HUFF_BAD_CODE: return {Kind::Corrupt, "a code its Huffman tables do not have"};
    case JWRN_ARITH_BAD_CODE: return {Kind::Corrupt, "a code the arithmetic decoder cannot read"};
    case JWRN_BOGUS_PROGRESSION: return {Kind::Corrupt, "a scan refines coefficients no scan before it began"};
    case JWRN_EXTRANEOUS_DATA:
        if (err.msg_parm.i[1] == JPEG_EOI && err.msg_parm.i[0] <= kPaddingBeforeEnd &&
            paddingBeforeEnd(at, behind, err.msg_parm.i[0]))
            return {};
        return {Kind::Corrupt, "the decoder lost its place: bytes of no block lie before a marker"};
    // Headers are read as the pixels are: a header libjpeg warns of is damage too (a scan header
    // cut short decodes the wrong coefficients, a colour profile's chunks that do not add up are
    // read as none, an unknown colour transform is guessed at).
    case JWRN_NOT_SEQUENTIAL: return {Kind::Corrupt, "a scan header that does not fit a sequential JPEG", true};
    case JWRN_BOGUS_ICC: return {Kind::Corrupt, "its colour profile's chunks are missing, misnumbered or miscounted", true};
    case JWRN_ADOBE_XFORM: return {Kind::Corrupt, "an unknown colour transform in its Adobe segment", true};
    case JWRN_JFIF_MAJOR: return {Kind::Corrupt, "an unknown JFIF version", true};
    // The caller asking for rows past the end: no fault of the file.
    case JWRN_TOO_MUCH_DATA: return {};
    default: return {Kind::Corrupt, "the decoder could not read them"};
    }
}

}  // namespace lmv::jpegdamage
