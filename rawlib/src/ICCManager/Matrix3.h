// 3×3 matrices in row order, as the colour conversions between camera, XYZ and RGB spaces use them.
#pragma once

#include <algorithm>
#include <cmath>

namespace matrix3 {

// False for a singular (or non-finite) matrix, leaving `out` as it was.
inline bool invert(const double m[9], double out[9])
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    const double r[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                         (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                         (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    std::copy(r, r + 9, out);
    return true;
}

} // namespace matrix3
