/*
 * Logs the family and the refused step, then returns 0 for callers to pass on.
 */
#include "cameras/RawReaderSkeleton.h"

#include <QDebug>

namespace RawReaderSkeleton {
int refuseDecoding(const char* family, const char* step)
{
    qDebug("%s: raw decoding is not supported for this family (%s)", family, step);
    return 0;
}
} // namespace RawReaderSkeleton
