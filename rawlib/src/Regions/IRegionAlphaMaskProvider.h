#pragma once
// The one-bit mask of a region for the clone and heal renderer.

#include "Utilities/Array2D.h"

#include <QRect>
#include <QTransform>

class IRegionAlphaMaskProvider
{
public:
    virtual ~IRegionAlphaMaskProvider() = default;
    // 1 inside, 0 outside, over `outRect` (set here) at the mip level, mapped by `t`: only over
    // the part of the region inside `within` (the image, in the same coordinates).
    virtual Utilities::Array2D<char> createMask(const QTransform& t, int mip, QRect& outRect, bool flag,
                                                const QRect& within) = 0;
};
