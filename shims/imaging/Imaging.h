// The imaging core: 8-bit images of three or four bands, stored four bytes a pixel,
// with the operations the engine's image utilities need. Every operation reads and
// writes whole bands; a fourth band (alpha, or padding for "RGB") is carried along.
#pragma once

#include <cstddef>
#include <cstdint>

struct ImagingMemoryInstance {
    char mode[8];        // "RGB" or "RGBa"/"RGBA"
    int bands;           // 3 or 4
    int xsize;
    int ysize;
    int pixelsize;       // always 4
    int linesize;        // xsize * pixelsize
    uint8_t *block;      // one contiguous allocation
    uint8_t **image;     // row pointers into block
};
typedef ImagingMemoryInstance *Imaging;

// Images. New images are zero-filled; dirty ones are not. NULL for a bad mode or size,
// or when memory is short.
Imaging ImagingNew(const char *mode, int xsize, int ysize);
Imaging ImagingNewDirty(const char *mode, int xsize, int ysize);
void ImagingDelete(Imaging im);

// Raw packing. A shuffler moves `pixels` pixels between a raw buffer and an image row.
typedef void (*ImagingShuffler)(uint8_t *out, const uint8_t *in, int pixels);

// Looks up the unpacker (raw -> image) or packer (image -> raw) for a mode pair and
// stores the raw pixel size in bits into *bits. NULL when the pair is not supported.
ImagingShuffler ImagingFindUnpacker(const char *mode, const char *rawmode, int *bits);
ImagingShuffler ImagingFindPacker(const char *mode, const char *rawmode, int *bits);

struct ImagingCodecStateInstance {
    int count;
    int state;
    int errcode;
    int x, y;
    int ystep;
    int xsize, ysize;
    int xoff, yoff;
    ImagingShuffler shuffle;
    int bits;
    int bytes;           // raw row length in bytes (may exceed xsize * bits / 8)
};
typedef ImagingCodecStateInstance *ImagingCodecState;

enum {
    IMAGING_CODEC_OK = 0,
    IMAGING_CODEC_OVERRUN = -1,  // the buffer is too short for the image
    IMAGING_CODEC_CONFIG = -8,   // no shuffler, or a size that does not fit the image
};

// Moves state->ysize rows of state->xsize pixels between `buf` (rows state->bytes apart)
// and the image at (xoff, yoff). Return the number of bytes used, or a negative code.
long ImagingRawDecode(Imaging im, ImagingCodecState state, const uint8_t *buf, size_t bytes);
long ImagingRawEncode(Imaging im, ImagingCodecState state, uint8_t *buf, size_t bytes);

// Resampling filters.
enum ImagingFilter {
    IMAGING_FILTER_LANCZOS = 1,   // three lobes
    IMAGING_FILTER_MITCHELL = 2,  // Mitchell-Netravali cubic, B = C = 1/3
};

// A new image of xsize x ysize resampled from the whole of imIn; the filter's support is
// widened by the reduction factor when downscaling. NULL on a bad size, filter or memory.
Imaging ImagingResample(Imaging imIn, int xsize, int ysize, int filter);

// Gaussian blur of standard deviation `radius`, approximated by `passes` box blurs along
// each axis. imOut must have imIn's size and band layout and may be imIn. Returns imOut,
// or NULL on mismatched images or a radius that is negative, not a number or above 100000.
// Rows and columns are shared among up to `threads` threads; the result is the same for any count.
Imaging ImagingGaussianBlur(Imaging imOut, Imaging imIn, float radius, int passes, int threads = 1);

// True keeps the blur on its plain instructions where the processor has wider ones (the two
// give the same bytes; tests compare them).
extern bool g_imagingBlurPlain;

// Unsharp mask: out = in + (in - blurred) * percent / 100 where |in - blurred| > threshold,
// else in. imOut must have imIn's size and must not be imIn. Returns imOut or NULL.
Imaging ImagingUnsharpMask(Imaging imOut, Imaging imIn, float radius, int percent, int threshold,
                           int threads = 1);

// Flips and rotations into imOut, whose size must be imIn's (or transposed for the
// rotations by 90 and 270, transpose and transverse). Rotations are counter-clockwise.
// Return imOut, or NULL on a size mismatch.
Imaging ImagingFlipLeftRight(Imaging imOut, Imaging imIn);
Imaging ImagingFlipTopBottom(Imaging imOut, Imaging imIn);
Imaging ImagingRotate90(Imaging imOut, Imaging imIn);
Imaging ImagingRotate180(Imaging imOut, Imaging imIn);
Imaging ImagingRotate270(Imaging imOut, Imaging imIn);
Imaging ImagingTranspose(Imaging imOut, Imaging imIn);
Imaging ImagingTransverse(Imaging imOut, Imaging imIn);
