#include "Asset/RegionImagePart.h"

#include "Asset/RegionAlphaImgAsset.h"
#include "Regions/ShapeRegion.h"

#include <QImage>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
const int kFeather16Bit = 100;

// The filter's coefficient for one pixel of an image drawn at 1 / k: k steps of the full-size
// filter, so that an edge fades over the same part of the shape.
int reducedCoefficient(int feather, bool sixteen, int k)
{
    const int a = CRegionAlphaImgAsset::featherCoefficient(feather, sixteen);
    if (k <= 1)
        return a;
    const double unit = double(1 << (sixteen ? 12 : 16));
    const double keep = 1.0 - double(a) / unit;
    return int((1.0 - std::pow(keep, k)) * unit);
}
} // namespace

QSize regionImageSize(CShapeRegion* shape)
{
    if (!shape)
        return QSize();
    const QRectF b = shape->boundingRect();
    return QSize(CShapeRegion::roundHalfUp(b.width()), CShapeRegion::roundHalfUp(b.height()));
}

int regionBlurReach(int feather)
{
    const bool sixteen = feather > kFeather16Bit;
    const int a = CRegionAlphaImgAsset::featherCoefficient(feather, sixteen);
    const double keep = 1.0 - double(a) / double(1 << (sixteen ? 12 : 16));
    if (keep <= 0.0)
        return 1;
    if (keep >= 1.0)
        return 0;
    // A difference of a whole 8-bit level at the start (256 levels of 16-bit samples) fades to
    // less than half a level.
    return int(std::ceil(std::log(512.0) / -std::log(keep))) + 1;
}

RegionImagePart regionImagePart(CShapeRegion* shape, const QRect& photograph)
{
    RegionImagePart part;
    if (!shape || photograph.isNull())
        return part;
    const QSize size = regionImageSize(shape);
    const qint64 W = std::max(0, size.width()), H = std::max(0, size.height());
    const qint64 reach = regionBlurReach(shape->getFeatherRadius());
    const qint64 nearW = qint64(photograph.width()) + 2 * reach, nearH = qint64(photograph.height()) + 2 * reach;
    // Bounds that cost no more than the photograph and its reach are made whole: the alpha is
    // then the same wherever the shape lies.
    if (W * H <= std::max(nearW * nearH, kRegionWholeImagePixels))
        return part;
    // Where the region's alpha is placed when it is rendered, in 64 bits: the position and the
    // points together may pass what an int holds.
    shape->buildShape();
    QPainterPath* path = shape->shapePath();
    const QRectF b = path ? path->boundingRect() : QRectF();
    const qint64 l = int(1.5 * shape->getFeatherRadius());
    const qint64 ox = qint64(qRound(b.x())) - l + shape->getPos().x();
    const qint64 oy = qint64(qRound(b.y())) - l + shape->getPos().y();
    const qint64 x0 = std::max<qint64>(0, photograph.x() - ox - reach);
    const qint64 y0 = std::max<qint64>(0, photograph.y() - oy - reach);
    const qint64 x1 = std::min<qint64>(W, photograph.x() + qint64(photograph.width()) - ox + reach);
    const qint64 y1 = std::min<qint64>(H, photograph.y() + qint64(photograph.height()) - oy + reach);
    part.whole = false;
    if (x1 > x0 && y1 > y0)
        part.rect = QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    return part;
}

bool regionWholeRange(CShapeRegion* shape, bool sixteen, int& lowest, int& highest)
{
    const QSize size = regionImageSize(shape);
    if (size.isEmpty())
        return false;
    const qint64 W = size.width(), H = size.height();
    auto pixels = [&](qint64 k) { return ((W + k - 1) / k) * ((H + k - 1) / k); };
    qint64 k = std::max<qint64>(1, qint64(std::sqrt(double(W) * double(H) / double(kRegionRangePixels))));
    while (k > 1 && pixels(k - 1) <= kRegionRangePixels)
        --k;
    while (pixels(k) > kRegionRangePixels)
        ++k;
    const QImage mask = shape->createSourceAlphaImg(QRect(0, 0, int(W), int(H)), int(k));
    const bool mono = mask.format() == QImage::Format_Mono, indexed = mask.format() == QImage::Format_Indexed8;
    if (mask.isNull() || (!mono && !indexed))
        return false;
    const int w = mask.width(), h = mask.height();
    const int a = reducedCoefficient(shape->getFeatherRadius(), sixteen, int(k));
    std::vector<uint16_t> d(size_t(w) * size_t(h));
    std::vector<int> s(static_cast<size_t>(w));
    // The row pass and then the column pass, as the alpha image's passes compute them.
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            s[size_t(x)] = mono ? ((line[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : line[x];
        uint16_t* o = &d[size_t(y) * size_t(w)];
        if (sixteen) {
            int state = s[0] * 256;
            o[0] = uint16_t(state);
            for (int x = 1; x < w; ++x) {
                state += ((s[size_t(x)] * 256 - state) * a) >> 12;
                o[x] = uint16_t(state);
            }
            for (int x = w - 2; x >= 0; --x) {
                state += ((o[x] - state) * a) >> 12;
                o[x] = uint16_t(state);
            }
        } else {
            int state = s[0] * 128;
            o[0] = uint16_t(s[0]);
            for (int x = 1; x < w; ++x) {
                state += ((s[size_t(x)] * 128 - state) * a) >> 16;
                o[x] = uint16_t(state >> 7);
            }
            for (int x = w - 2; x >= 0; --x) {
                state += ((o[x] * 128 - state) * a) >> 16;
                o[x] = uint16_t(state >> 7);
            }
        }
    }
    const int shift = sixteen ? 12 : 16, in = sixteen ? 1 : 128;
    std::vector<int> state(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        state[size_t(x)] = d[size_t(x)] * in;
    int low = INT_MAX, high = INT_MIN;
    auto step = [&](int y, bool track) {
        uint16_t* row = &d[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            int& st = state[size_t(x)];
            st += ((row[x] * in - st) * a) >> shift;
            const int v = sixteen ? st : st >> 7;
            row[x] = uint16_t(v);
            if (track) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    };
    for (int y = 1; y < h; ++y)
        step(y, false);
    for (int y = h - 2; y >= 0; --y)
        step(y, true);
    lowest = low;
    highest = high;
    return true;
}
