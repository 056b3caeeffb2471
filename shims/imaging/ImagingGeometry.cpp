// Flips, rotations by multiples of 90 degrees (counter-clockwise) and the two diagonal
// mirrors. Each maps output pixel (x, y) to one input pixel; whole 4-byte pixels move.
#include "Imaging.h"

#include <cstring>

namespace {

// Turns, flips and mirrors an image by asking, for each output pixel, which input pixel it comes
// from. The exported functions differ in their coordinate formula and in whether width and height
// change places; remap does the checks and the copying. The caller allocates the output in its
// final shape and gets it back, or null when an image is missing, both are the same or the shape
// is wrong.
template <typename Map>
Imaging remap(Imaging out, Imaging in, bool swapsAxes, Map source)
{
    if (!out || !in || out == in)
        return nullptr;
    const int wantX = swapsAxes ? in->ysize : in->xsize;
    const int wantY = swapsAxes ? in->xsize : in->ysize;
    if (out->xsize != wantX || out->ysize != wantY)
        return nullptr;
    for (int y = 0; y < out->ysize; ++y) {
        uint8_t *dst = out->image[y];
        for (int x = 0; x < out->xsize; ++x) {
            int sx, sy;
            source(x, y, sx, sy);
            std::memcpy(dst + static_cast<size_t>(x) * 4, in->image[sy] + static_cast<size_t>(sx) * 4, 4);
        }
    }
    return out;
}

} // namespace

Imaging ImagingFlipLeftRight(Imaging out, Imaging in)
{
    // The lambda keeps the bare pointer; remap has checked it for null before the first call reads
    // a size.
    return remap(out, in, false, [in](int x, int y, int &sx, int &sy) { sx = in->xsize - 1 - x; sy = y; });
}

Imaging ImagingFlipTopBottom(Imaging out, Imaging in)
{
    return remap(out, in, false, [in](int x, int y, int &sx, int &sy) { sx = x; sy = in->ysize - 1 - y; });
}

Imaging ImagingRotate90(Imaging out, Imaging in)
{
    // With a 3x2 input the output is 2x3, and its pixel (0, 0) takes input (2, 0): the top right
    // corner moves to the top left.
    return remap(out, in, true, [in](int x, int y, int &sx, int &sy) { sx = in->xsize - 1 - y; sy = x; });
}

Imaging ImagingRotate180(Imaging out, Imaging in)
{
    return remap(out, in, false,
                 [in](int x, int y, int &sx, int &sy) { sx = in->xsize - 1 - x; sy = in->ysize - 1 - y; });
}

Imaging ImagingRotate270(Imaging out, Imaging in)
{
    return remap(out, in, true, [in](int x, int y, int &sx, int &sy) { sx = y; sy = in->ysize - 1 - x; });
}

Imaging ImagingTranspose(Imaging out, Imaging in)
{
    return remap(out, in, true, [](int x, int y, int &sx, int &sy) { sx = y; sy = x; });
}

Imaging ImagingTransverse(Imaging out, Imaging in)
{
    return remap(out, in, true,
                 [in](int x, int y, int &sx, int &sy) { sx = in->xsize - 1 - y; sy = in->ysize - 1 - x; });
}
