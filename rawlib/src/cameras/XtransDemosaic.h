#pragma once
// Demosaic of a 6x6 X-Trans colour-filter mosaic by gradient-directed interpolation of colour
// differences, on the square roots of the samples (as the Bayer demosaic). Green at a red or
// blue site is the mean of linear estimates along the horizontal, the vertical and the two
// diagonals, from the nearest greens on either side (never more than two pixels away in an
// X-Trans layout), each weighted by the inverse fourth power of its direction's gradient measured
// over the green pairs around the site, plus the threshold. Red and blue less green are then
// known at their own sites; every pixel takes them by linear interpolation over the tightest
// triangles of those sites around it within two pixels (exact on ramps in every phase, so the
// layout's period leaves no maze), the triangles weighted by how alike their corners' greens are
// to the pixel's. At red and blue sites green becomes the sample less that difference, which
// keeps neutral areas neutral. Sampled colours are kept; results are clamped to 0..65535.
//
// Same tile contract as the Bayer demosaic: a mosaic tile with a border of at least pad + 4 and
// three 16-bit planes with their pad filled too.

#include "cameras/BayerDemosaic.h"

#include <cstdint>

class ICameraReaderEngine;
class ICameraImage;
class ICameraImageTile;
class ICameraImageUncompressedRawData;

namespace XtransDemosaic {

using Mosaic = BayerDemosaic::Mosaic;
using Planes = BayerDemosaic::Planes;

// pattern[row][column]: 0 red, 1 green, 2 blue.
using Pattern = uint8_t[6][6];

// True when the layout can be demosaiced here: only the three colours, greens on both sides of
// each red or blue site along some axis, and around every pixel a triangle of red sites and one
// of blue sites holding it.
bool usable(const Pattern& pattern);

// Demosaics a width x height area (plus the output pad). (x, y) are the coordinates of sample
// (0, 0) in the pattern's frame (its colour is pattern[y mod 6][x mod 6]). False when the mosaic's
// border is too small for the output pad or the pattern is not usable.
bool run(const Mosaic& in, const Planes& out, int width, int height, int x, int y, const Pattern& pattern,
         int threshold);

// The X-Trans readers' demosaic step. The layout is the engine's 6x6 CFA pattern (its DNG
// record's cfaPattern with a 6x6 repeat), which starts at the clip's top-left corner, as a DNG's
// CFAPattern starts at the active area; the tile lies at (x, y) of the clipped image. Answers 1 on
// success, 0 when the images do not fit together or the engine holds no usable X-Trans layout.
int runDemosaic(const ICameraReaderEngine& engine, ICameraImageTile* tile, ICameraImage* mosaic);

// The reduced sizes of an X-Trans image (mip 1 and up), for the engine's binning: each output
// pixel is the mean of each colour's samples over its block of the mosaic and one sample around
// it (a 2x2 block of the layout may hold greens alone), the window moved inside the clip where it
// would cross its edge. Answers 1 on
// success, 0 without a usable layout, tile settings or samples.
int runBin(const ICameraReaderEngine& engine, const ICameraImageUncompressedRawData& raw, ICameraImageTile* tile);

} // namespace XtransDemosaic
