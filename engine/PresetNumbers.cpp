/*
 * Turns preset text into doubles: numberOf parses and boundedNumber clamps the result to the range
 * registered for the name.
 */
#include "PresetNumbers.h"

#include "lmv/PresetRanges.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lmv_preset {

bool numberOf(const char *text, double *out)
{
    if (!text)
        return false;
    char *end = nullptr;
    // strtod sets errno only on failure, so a stale ERANGE would let a written "inf" pass as the
    // overflow of "1e999".
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    // Past the double range strtod gives an infinity: held like any large number.
    if (*end != '\0' || std::isnan(v))
        return false;
    if (std::isinf(v) && errno != ERANGE)
        return false;  // "inf" written out
    *out = v;
    return true;
}

bool boundedNumber(const char *text, const char *name, double *out)
{
    double v = 0;
    if (!numberOf(text, &v))
        return false;
    // A name without a range keeps its number unclamped.
    if (const lmv::PresetRange *r = lmv::presetRangeOf(name))
        v = v < r->low ? r->low : (v > r->high ? r->high : v);
    *out = v;
    return true;
}

} // namespace lmv_preset
