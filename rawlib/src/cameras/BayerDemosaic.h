#pragma once
// Demosaic of a 2x2 red/green/blue colour-filter mosaic by gradient-weighted interpolation of
// colour differences, on the square roots of the samples. Green at a red or blue site is the
// weighted mean of a horizontal and a vertical estimate: green less the site colour along that
// axis (the mean of the two neighbours of the missing colour plus a quarter of the present
// colour's second difference), smoothed over the site and its two green neighbours, weighted by
// the inverse of the axis's gradient and of that difference's variation plus the threshold. Red
// and blue follow as differences to green: at red and blue sites from the diagonal neighbours,
// at green sites from the two neighbours sampling each, weighted by their gradients. Sampled
// colours are kept; results are clamped to 0..65535.
//
// The pipeline's demosaic step hands the reader a mosaic tile (one sample per pixel, border of
// at least pad + 4) and a tile whose image gets three 16-bit planes with its pad filled too.

#include <cstddef>
#include <cstdint>

class ICameraReaderEngine;
class ICameraImage;
class ICameraImageTile;

namespace BayerDemosaic {

struct Mosaic
{
    const uint16_t* origin; // sample (0, 0)
    ptrdiff_t pixel;        // samples between horizontal neighbours
    ptrdiff_t row;          // samples between vertical neighbours
    int border;             // readable samples around the visible area on every side
};

struct Planes
{
    uint16_t* origin; // red sample of pixel (0, 0)
    ptrdiff_t pixel, row, plane;
    int pad; // pixels written around the visible area on every side
};

// Demosaics a width x height area (plus the output pad). (rawX, rawY) are the raw coordinates
// of sample (0, 0); grx and gry the CFA phase (see the reader engine). False when the mosaic's
// border is too small for the output pad.
bool run(const Mosaic& in, const Planes& out, int width, int height, int rawX, int rawY, int grx, int gry,
         int threshold);

// The Bayer readers' demosaic step: `mosaic` holds the tile's samples with its border; the
// tile's image receives the planes. The tile lies at (x, y) of the clipped image. Answers 1 on
// success, 0 when the images do not fit together.
int runDemosaic(const ICameraReaderEngine& engine, ICameraImageTile* tile, ICameraImage* mosaic);

} // namespace BayerDemosaic
