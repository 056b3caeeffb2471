// Rational texts from the exact numerator and denominator pairs that the TIFF client layer keeps
// for the rational entries of the directory a handle read last.

#include "Metadata/ExifList.h"

#include "TIFF/TiffClientIo.h"

#include <cstring>
#include <vector>

namespace {

// Up to `count` pairs of the tag, as 32-bit words in host order.
std::vector<quint32> pairsOf(tiff* tif, int tag, int count)
{
    std::vector<quint32> words;
    TiffClientIo::HandleData* d = TiffClientIo::data(tif);
    if (!d || tag < 0 || tag > 0xFFFF || count <= 0)
        return words;
    const auto it = d->rationals.find(unsigned(tag));
    if (it == d->rationals.end())
        return words;
    const int n = std::min(count, it->second.size() / 8);
    words.resize(size_t(2 * n));
    if (n > 0)
        std::memcpy(words.data(), it->second.constData(), size_t(8 * n));
    return words;
}

} // namespace

QString ExifList::fromTifRat(tiff* tif, int tag) { return fromTifRat(tif, tag, 1); }

QString ExifList::fromTifRatS(tiff* tif, int tag) { return fromTifRatS(tif, tag, 1); }

QString ExifList::fromTifRat(tiff* tif, int tag, int count)
{
    std::vector<quint32> w = pairsOf(tif, tag, count);
    return ratString(w.data(), int(w.size() / 2));
}

QString ExifList::fromTifRatS(tiff* tif, int tag, int count)
{
    std::vector<quint32> w = pairsOf(tif, tag, count);
    return ratString(reinterpret_cast<int*>(w.data()), int(w.size() / 2));
}
