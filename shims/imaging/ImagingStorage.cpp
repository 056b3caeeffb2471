// Image storage and raw packing.
#include "Imaging.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>


namespace {

// Allocates images and moves pixels between them and raw buffers with rows of any stride. In
// memory each pixel takes four bytes, whatever its mode. A caller asks a finder for the shuffler
// and its bits a pixel, puts both into a codec state with the rectangle and the stride, and passes
// that to decode or encode. Both check the state against the image first and the buffer length
// second, then shuffle row by row.
int bandsOfMode(const char *mode)
{
    if (!mode)
        return 0;
    if (std::strcmp(mode, "RGB") == 0)
        return 3;
    if (std::strcmp(mode, "RGBa") == 0 || std::strcmp(mode, "RGBA") == 0)
        return 4;
    return 0;
}

// Raw pixel size in bytes for a raw mode, 0 when unknown.
int rawPixelBytes(const char *rawmode)
{
    if (!rawmode)
        return 0;
    if (std::strcmp(rawmode, "RGB") == 0)
        return 3;
    if (std::strcmp(rawmode, "RGBa") == 0 || std::strcmp(rawmode, "RGBA") == 0 ||
        std::strcmp(rawmode, "RGBX") == 0)
        return 4;
    return 0;
}

// The fourth byte is set to 255, so it never holds leftovers of a dirty allocation.
void unpack24(uint8_t *out, const uint8_t *in, int pixels)
{
    for (int i = 0; i < pixels; ++i, out += 4, in += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
    }
}

void copy32(uint8_t *out, const uint8_t *in, int pixels)
{
    std::memcpy(out, in, static_cast<size_t>(pixels) * 4);
}

void pack24(uint8_t *out, const uint8_t *in, int pixels)
{
    for (int i = 0; i < pixels; ++i, out += 3, in += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

Imaging allocate(const char *mode, int xsize, int ysize, bool clear)
{
    const int bands = bandsOfMode(mode);
    // The width limit keeps linesize within an int: 536870911 pixels give 2147483644 bytes.
    if (bands == 0 || xsize <= 0 || ysize <= 0 || xsize > INT_MAX / 4)
        return nullptr;
    const size_t linesize = static_cast<size_t>(xsize) * 4;
    // Checked by division, because the product itself could wrap and lead to a block that is too
    // small.
    if (static_cast<size_t>(ysize) > SIZE_MAX / linesize)
        return nullptr;
    Imaging im = new (std::nothrow) ImagingMemoryInstance();
    if (!im)
        return nullptr;
    std::strncpy(im->mode, mode, sizeof im->mode - 1);
    im->bands = bands;
    im->xsize = xsize;
    im->ysize = ysize;
    im->pixelsize = 4;
    im->linesize = static_cast<int>(linesize);
    const size_t total = linesize * static_cast<size_t>(ysize);
    im->block = static_cast<uint8_t *>(clear ? std::calloc(total, 1) : std::malloc(total));
    im->image = static_cast<uint8_t **>(std::malloc(sizeof(uint8_t *) * static_cast<size_t>(ysize)));
    // Either allocation may have failed; ImagingDelete copes with the half-built image since free
    // accepts null.
    if (!im->block || !im->image) {
        ImagingDelete(im);
        return nullptr;
    }
    // Rows lie one after another in a single block, so stepping by linesize from one row reaches
    // the next.
    for (int y = 0; y < ysize; ++y)
        im->image[y] = im->block + linesize * static_cast<size_t>(y);
    return im;
}

bool stateFits(Imaging im, ImagingCodecState state)
{
    if (!im || !state || !state->shuffle || state->bits <= 0)
        return false;
    if (state->xsize <= 0 || state->ysize <= 0 || state->xoff < 0 || state->yoff < 0)
        return false;
    // Subtracting the offset, known by now not to be negative, avoids the overflow that adding it
    // to the size could cause.
    if (state->xsize > im->xsize - state->xoff || state->ysize > im->ysize - state->yoff)
        return false;
    const long long rowBytes = static_cast<long long>(state->xsize) * state->bits / 8;
    return state->bytes >= rowBytes;
}

// The last row needs no padding: 3 rows of 5 four-byte pixels at a stride of 27 take 27 x 2 + 20 =
// 74 bytes. Call it after stateFits, which ensures at least one row.
size_t neededBytes(ImagingCodecState state)
{
    return static_cast<size_t>(state->bytes) * static_cast<size_t>(state->ysize - 1) +
           static_cast<size_t>(state->xsize) * static_cast<size_t>(state->bits / 8);
}

} // namespace

Imaging ImagingNew(const char *mode, int xsize, int ysize)
{
    return allocate(mode, xsize, ysize, true);
}

Imaging ImagingNewDirty(const char *mode, int xsize, int ysize)
{
    return allocate(mode, xsize, ysize, false);
}

void ImagingDelete(Imaging im)
{
    if (!im)
        return;
    std::free(im->block);
    std::free(im->image);
    delete im;
}

// The image mode has to be known but does not affect the choice, as all images share one layout.
// On refusal bits is left as it was.
ImagingShuffler ImagingFindUnpacker(const char *mode, const char *rawmode, int *bits)
{
    const int raw = rawPixelBytes(rawmode);
    if (bandsOfMode(mode) == 0 || raw == 0)
        return nullptr;
    if (bits)
        *bits = raw * 8;
    return raw == 3 ? unpack24 : copy32;
}

ImagingShuffler ImagingFindPacker(const char *mode, const char *rawmode, int *bits)
{
    const int raw = rawPixelBytes(rawmode);
    if (bandsOfMode(mode) == 0 || raw == 0)
        return nullptr;
    if (bits)
        *bits = raw * 8;
    return raw == 3 ? pack24 : copy32;
}

long ImagingRawDecode(Imaging im, ImagingCodecState state, const uint8_t *buf, size_t bytes)
{
    // The state is checked before neededBytes uses its sizes; the result on success is the number
    // of bytes the layout spans.
    if (!stateFits(im, state) || !buf)
        return IMAGING_CODEC_CONFIG;
    if (bytes < neededBytes(state))
        return IMAGING_CODEC_OVERRUN;
    const int ystep = state->ystep < 0 ? -1 : 1;
    for (int row = 0; row < state->ysize; ++row) {
        // With 3 rows and a negative step, buffer row 0 goes to image row 2 of the rectangle and
        // buffer row 2 to row 0.
        const int y = ystep > 0 ? row : state->ysize - 1 - row;
        state->y = y;
        state->shuffle(im->image[state->yoff + y] + static_cast<size_t>(state->xoff) * 4,
                       buf + static_cast<size_t>(state->bytes) * static_cast<size_t>(row), state->xsize);
    }
    state->count = state->ysize;
    return static_cast<long>(neededBytes(state));
}

long ImagingRawEncode(Imaging im, ImagingCodecState state, uint8_t *buf, size_t bytes)
{
    if (!stateFits(im, state) || !buf)
        return IMAGING_CODEC_CONFIG;
    if (bytes < neededBytes(state))
        return IMAGING_CODEC_OVERRUN;
    const int ystep = state->ystep < 0 ? -1 : 1;
    for (int row = 0; row < state->ysize; ++row) {
        const int y = ystep > 0 ? row : state->ysize - 1 - row;
        state->y = y;
        // Just the pixels are written; padding bytes between the rows of the buffer keep their
        // values.
        state->shuffle(buf + static_cast<size_t>(state->bytes) * static_cast<size_t>(row),
                       im->image[state->yoff + y] + static_cast<size_t>(state->xoff) * 4, state->xsize);
    }
    state->count = state->ysize;
    return static_cast<long>(neededBytes(state));
}
