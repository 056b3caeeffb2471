#pragma once
// Which part of a shape region's source and alpha images is made. The whole images cover the
// shape's rounded bounds; a shape whose bounds cost more than the photograph gets only the part
// over the photograph and the blur's reach around it, and its alpha is stretched by the range
// of the whole shape, blurred at a scale that fits a fixed number of pixels.

#include <QRect>
#include <QSize>

class CShapeRegion;

struct RegionImagePart
{
    bool whole = true;
    QRect rect; // in the pixels of the whole image; empty when the shape misses the photograph
};

// Pixels of the whole image that are always made whole, however small the photograph.
constexpr long long kRegionWholeImagePixels = 1LL << 20;
// Pixels of the image the range of a cut shape is taken from.
constexpr long long kRegionRangePixels = 1LL << 22;

// The size of the whole images: the shape's bounds rounded, halves up.
QSize regionImageSize(CShapeRegion* shape);
// How far an edge carries through the feather's blur: past it two starts differ by less than
// half an 8-bit level.
int regionBlurReach(int feather);
// The part the photograph needs (a rectangle in full-size region coordinates; null when not
// known, which makes the image whole).
RegionImagePart regionImagePart(CShapeRegion* shape, const QRect& photograph);
// The lowest and highest value of the whole shape's blurred image before its stretch, as the
// passes would find them; drawn smaller when the whole image holds more than the range pixels.
// False, leaving both, when the shape cannot be drawn.
bool regionWholeRange(CShapeRegion* shape, bool sixteenBit, int& low, int& high);
