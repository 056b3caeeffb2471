#pragma once
// Canon's lossless JPEG raw data (SOF3, predictor 1, two or four interleaved components), laid
// out in the raw image by Canon's vertical slices. LibRaw decodes the same frames about three
// times slower, and the decode is the one serial step of a CR2's development, so the Canon
// readers take this one where the frame is of that kind and leave any other to LibRaw.

#include <cstddef>
#include <cstdint>
#include <string>

namespace CanonLosslessJpeg {

enum class Result { Decoded, NotTaken, Damaged };

// Decodes the stream at `data` into `out` (rawHeight rows of `pitch` samples): slice[0] slices of
// slice[1] columns and a last one of slice[2] columns, or the frame as the raw image when
// slice[0] is 0. NotTaken when the frame is not of that kind (nothing written); Damaged with
// `error` when the data ends early or is corrupt.
Result decode(const uint8_t* data, size_t size, int rawWidth, int rawHeight, const unsigned short slice[3],
              uint16_t* out, size_t pitch, std::string& error);

} // namespace CanonLosslessJpeg
