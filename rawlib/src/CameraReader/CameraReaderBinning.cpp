// Binning of the decoded mosaic into reduced-size pipeline tiles, the clip rectangle and the
// mask value plug-ins use.

#include "CameraReader/CameraReaderPrivate.h"

#include "Metadata/ExifIds.h"
#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/ColourMaths.h"
#include "Pipe/ICameraImage.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "cameras/XtransDemosaic.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {
const int pow2tab[16] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
}

bool CameraReader::applyDeclaredMargins()
{
    int left, top, right, bottom;
    getDeclaredCropMargins(left, top, right, bottom);
    if (left == -1 && top == -1 && right == -1 && bottom == -1)
        return false;
    if (left <= 0 && top <= 0 && right <= 0 && bottom <= 0) {
        left = -left;
        top = -top;
        right = -right;
        bottom = -bottom;
    }
    QRect& r = d->rawClipRect;
    r.setLeft(left);
    r.setTop(top);
    r.setRight(d->rawWidth - 1 - right);
    r.setBottom(d->rawHeight - 1 - bottom);
    return true;
}

QSize CameraReader::getMipSize(int mip) const
{
    const QRect& r = d->rawClipRect;
    int w = r.right() - r.left() + 1;
    int h = r.bottom() - r.top() + 1;
    if (mip <= 0)
        return QSize(w, h);
    const int s = pow2tab[std::min(mip, 15)];
    // Rounded to the nearest, halves up.
    w = int((int64_t(w) * 2 + s) / (2 * s));
    h = int((int64_t(h) * 2 + s) / (2 * s));
    return QSize(w, h);
}

bool CameraReader::defaultBin(const ICameraImageUncompressedRawData& rawData, ICameraImageTile* tile)
{
    if (!tile)
        return false;
    // The kernels below read a 2x2 pattern.
    if (isXtransFilter())
        return XtransDemosaic::runBin(*this, rawData, tile) == 1;
    std::unique_ptr<ICameraImage> image(tile->image());
    QSharedPointer<ICameraImagePipeSettings> settings = tile->pipeSettings();
    if (!image || !settings)
        return false;
    const int pad = settings->tilePad();
    const int mip = settings->mip();
    if (mip < 0 || mip > 15)
        return false;
    const int scale = pow2tab[mip];
    int isoValue = 0;
    {
        std::unique_ptr<ICameraImageExifList> list(settings->exifList());
        if (list) {
            bool found = false;
            const int v = list->getInt(int(ExifId::kIso), 0, found);
            if (found)
                isoValue = v;
        }
    }
    const int W = d->rawWidth, H = d->rawHeight;
    const QRect clip = d->rawClipRect;
    const int gx = grx() & 1, gy = gry() & 1;
    const int sx = tile->x() * scale + clip.left();
    const int sy = tile->y() * scale + clip.top();
    const int startX = ((sx & 1) != gx) ? sx : sx + 1; // red where parity differs from grx
    const int startY = ((sy & 1) != gy) ? sy + 1 : sy;
    int Wp = image->paddedWidth() - pad;
    int Hp = image->paddedHeight() - pad;
    if (int64_t(Wp) * scale + startX > clip.right() + 1)
        Wp -= int((int64_t(Wp) * scale + startX - clip.right() - 1) / scale);
    if (int64_t(Hp) * scale + startY > clip.bottom() + 1)
        Hp -= int((int64_t(Hp) * scale + startY - clip.bottom() - 1) / scale);

    // The cells whose red site, and the green and blue beside and below it, lie inside the clip:
    // from the first red column (row) at or after the clip's start to the last one with a sample
    // after it. A pixel of the picture whose cell falls outside them (a last row or column with a
    // red site and nothing after it) or whose kernels would reach past the data is developed from
    // the nearest of them, never from samples of another colour or none. Padding beyond the
    // picture is left as it is.
    const int right = std::min(clip.right(), W - 1), bottom = std::min(clip.bottom(), H - 1);
    const int loX = ((clip.left() & 1) != gx) ? clip.left() : clip.left() + 1;
    const int loY = ((clip.top() & 1) != gy) ? clip.top() + 1 : clip.top();
    const int hiX = loX + (right - 1 - loX) / 2 * 2, hiY = loY + (bottom - 1 - loY) / 2 * 2;
    // Only at a reduced size do all cells of a tile share one phase.
    const bool edgeCells = scale >= 2 && right - 1 >= loX && bottom - 1 >= loY && loX >= 0 && loY >= 0 &&
                           clip.top() <= bottom && clip.left() <= right;
    const QSize picture = getMipSize(mip);
    auto inPicture = [](int v, int n) { return v >= 0 && v < n; };
    auto nearest = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
    if (edgeCells) {
        Wp = std::max(Wp, std::min(image->paddedWidth() - pad, picture.width() - tile->x()));
        Hp = std::max(Hp, std::min(image->paddedHeight() - pad, picture.height() - tile->y()));
    }

    const unsigned short* direct = rawData.hasBufferedPointer() ? nullptr : rawData.rawData();
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> bufferOwner;
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> cursor;
    if (rawData.hasBufferedPointer()) {
        bufferOwner.reset(rawData.rawBufferedPointer());
        if (!bufferOwner || bufferOwner->size() == 0)
            return false;
        cursor.reset(bufferOwner->clonedPtr());
    } else if (!direct) {
        return false;
    }
    const bool spans = cursor && cursor->spanSize() > 0;
    std::vector<unsigned short> scratch;
    if (cursor && !spans)
        scratch.assign(size_t(6) * size_t(W), 0);

    const int planeWords = image->planeWords();
    const int rowWords = image->rowWords();
    const int pixelWords = image->nextPixel16();
    uint16_t* origin = image->scanLine16(0);
    const bool smooth = isoValue > 3200;
    const int last = W - 1;

    // Row R + k of the sensor data, or null when it is outside.
    auto rowPointer = [&](int row) -> const unsigned short* {
        if (row < 0 || row >= H)
            return nullptr;
        if (direct)
            return direct + size_t(row) * size_t(W);
        const uint64_t start = uint64_t(row) * uint64_t(cursor->spanSize());
        if (start + uint64_t(W) > cursor->size())
            return nullptr;
        cursor->seekSpan((unsigned long)row);
        if (cursor->available() < W)
            return nullptr;
        return static_cast<unsigned short*>(*cursor);
    };

    // A clip that does not lie inside the data mirrors nothing.
    const bool clipInside = clip.left() >= 0 && clip.top() >= 0 && clip.left() <= right && clip.top() <= bottom;
    // Raw row r mirrored about the clip's first and last rows, which keeps its colour.
    auto rowInside = [&](int r) {
        if (!clipInside)
            return r;
        for (int round = 0; round < 64 && (r < clip.top() || r > bottom); ++round)
            r = r < clip.top() ? 2 * clip.top() - r : 2 * bottom - r;
        return std::min(std::max(r, clip.top()), bottom);
    };
    auto inData = [&](int r) { return r >= 0 && r < H; };
    // Column c mirrored about the clip's first and last columns (the masked samples around it are
    // no part of the picture), then kept inside the row.
    auto columnInside = [&](int c) {
        for (int round = 0; clipInside && round < 64 && (c < clip.left() || c > right); ++round)
            c = c < clip.left() ? 2 * clip.left() - c : 2 * right - c;
        return std::min(std::max(c, 0), last);
    };
    for (int j = -pad; j < Hp; ++j) {
        const int R = startY + j * scale;
        bool whole = false; // a window of rows inside the clip, no stand-ins needed
        const unsigned short* w[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        // The row the kernels treat as red is R + 2 with whole rows at hand, R with copied ones.
        const int kernelRow = (direct || spans) ? R + 2 : R;
        if (edgeCells && inPicture(tile->y() + j, picture.height()) && (R < loY || R > hiY || kernelRow > hiY)) {
            // A cell outside the usable ones: the nearest usable red row, and the window's other
            // rows mirrored about the clip around it (which keeps each row's colours).
            const int red = nearest(kernelRow, loY, hiY);
            for (int k = 0; k < 6; ++k) {
                const int row = rowInside(red - 2 + k);
                if (direct || spans) {
                    w[k] = rowPointer(row);
                } else {
                    unsigned short* line = scratch.data() + size_t(k) * size_t(W);
                    const uint64_t start = uint64_t(row) * uint64_t(W);
                    if (start >= cursor->size())
                        continue;
                    cursor->seek((unsigned long)start);
                    cursor->copyTo(line, (unsigned long)std::min<uint64_t>(uint64_t(W), cursor->size() - start));
                    w[k] = line;
                }
            }
            if (!w[0] || !w[1] || !w[2] || !w[3] || !w[4] || !w[5])
                continue;
            whole = true;
        } else if (R < 0 || R >= H - 1) {
            continue;
        } else if (direct || spans) {
            for (int k = 0; k < 6; ++k)
                w[k] = rowPointer(inData(R + k) ? rowInside(R + k) : R + k);
        } else {
            for (int k = 0; k < 6; ++k) {
                const int row = inData(R - 2 + k) ? rowInside(R - 2 + k) : R - 2 + k;
                unsigned short* line = scratch.data() + size_t(k) * size_t(W);
                if (row < 0 || row >= H)
                    continue;
                const uint64_t start = uint64_t(row) * uint64_t(W);
                if (start >= cursor->size())
                    continue;
                cursor->seek((unsigned long)start);
                const uint64_t n = std::min<uint64_t>(uint64_t(W), cursor->size() - start);
                cursor->copyTo(line, (unsigned long)n);
                w[k] = line;
            }
        }
        // Rows past the data stand in by their neighbours; the red row itself falls back to
        // the last row (or the red row of the window when even that is missing).
        if (!whole) {
            if (!w[2])
                w[2] = (direct || spans) ? rowPointer(H - 1) : nullptr;
            if (!w[2])
                continue;
            if (R < 1 || !w[1])
                w[1] = w[3];
            if (R + 3 > H - 1 || !w[3])
                w[3] = w[1];
            if (R + 5 > H - 1 || !w[5])
                w[5] = w[3];
            if (R + 4 > H - 1 || !w[4])
                w[4] = w[2];
            if (R - 2 < 0 || !w[0])
                w[0] = w[2];
            if (!w[1] || !w[3]) {
                // A single-row window: every neighbour is the red row.
                w[1] = w[3] = w[5] = w[2];
            }
        }
        const unsigned short *w0 = w[0], *w1 = w[1], *w2 = w[2], *w3 = w[3], *w4 = w[4], *w5 = w[5];
        uint16_t* rowOut = origin + int64_t(j) * rowWords;
        for (int i = -pad; i < Wp; ++i) {
            int X = startX + i * scale;
            if (edgeCells && inPicture(tile->x() + i, picture.width()) && (X < loX || X > hiX))
                X = nearest(X, loX, hiX);
            if (X < 0 || X >= last)
                continue;
            unsigned red, green, blue;
            if (X < 4 || X + 3 > last) {
                // Edge kernels read only columns inside the row.
                auto at = [&](const unsigned short* row, int c) -> unsigned { return row[columnInside(c)]; };
                if (X < 4) {
                    red = (5 * at(w2, X) + at(w2, X + 2) + at(w0, X) + at(w4, X) + 4) >> 3;
                    green = (6 * (at(w2, X + 1) + at(w3, X)) + at(w1, X) + at(w1, X + 2) + at(w3, X + 2) +
                             at(w4, X + 1) + 8) >> 4;
                    blue = (5 * at(w3, X + 1) + at(w3, X + 3) + at(w1, X + 1) + at(w5, X + 1) + 4) >> 3;
                } else {
                    red = (5 * at(w2, X) + at(w2, X - 2) + at(w0, X) + at(w4, X) + 4) >> 3;
                    green = (7 * at(w2, X + 1) + 5 * at(w3, X) + at(w1, X) + at(w2, X - 1) + at(w4, X - 1) +
                             at(w4, X + 1) + 8) >> 4;
                    blue = (5 * at(w3, X + 1) + at(w3, X - 1) + at(w1, X + 1) + at(w5, X + 1) + 4) >> 3;
                }
            } else if (X < W - 5 && !smooth && (X - 2 < clip.left() || X + 3 > right)) {
                // The inner kernel beside the clip's edge.
                auto at = [&](const unsigned short* row, int c) -> unsigned { return row[columnInside(c)]; };
                red = (4 * at(w2, X) + at(w2, X - 2) + at(w2, X + 2) + at(w0, X) + at(w4, X) + 4) >> 3;
                green = (5 * (at(w2, X + 1) + at(w3, X)) + at(w1, X) + at(w1, X + 2) + at(w3, X + 2) +
                         at(w2, X - 1) + at(w4, X - 1) + at(w4, X + 1) + 8) >> 4;
                blue = (4 * at(w3, X + 1) + at(w3, X - 1) + at(w3, X + 3) + at(w1, X + 1) + at(w5, X + 1) + 4) >> 3;
            } else if (X < W - 5 && !smooth) {
                red = (4u * w2[X] + w2[X - 2] + w2[X + 2] + w0[X] + w4[X] + 4) >> 3;
                green = (5u * (w2[X + 1] + w3[X]) + w1[X] + w1[X + 2] + w3[X + 2] + w2[X - 1] + w4[X - 1] +
                         w4[X + 1] + 8) >> 4;
                blue = (4u * w3[X + 1] + w3[X - 1] + w3[X + 3] + w1[X + 1] + w5[X + 1] + 4) >> 3;
            } else if (X < W - 5) {
                // High ISO: the inner kernel averaged over the cells X - 2, X, X + 2.
                auto at = [&](const unsigned short* row, int c) -> unsigned { return row[columnInside(c)]; };
                float sr = 0, sg = 0, sb = 0;
                for (int dx = -2; dx <= 2; dx += 2) {
                    const int x = X + dx;
                    sr += float((4 * at(w2, x) + at(w2, x - 2) + at(w2, x + 2) + at(w0, x) + at(w4, x) + 4) >> 3);
                    sg += float((5 * (at(w2, x + 1) + at(w3, x)) + at(w1, x) + at(w1, x + 2) + at(w3, x + 2) +
                                 at(w2, x - 1) + at(w4, x - 1) + at(w4, x + 1) + 8) >> 4);
                    sb += float((4 * at(w3, x + 1) + at(w3, x - 1) + at(w3, x + 3) + at(w1, x + 1) +
                                 at(w5, x + 1) + 4) >> 3);
                }
                red = unsigned(sr * 0.3333f);
                green = unsigned(sg * 0.3333f);
                blue = unsigned(sb * 0.3333f);
            } else {
                auto at = [&](const unsigned short* row, int c) -> unsigned { return row[columnInside(c)]; };
                red = (5 * at(w2, X) + at(w2, X - 2) + at(w0, X) + at(w4, X) + 4) >> 3;
                green = (7 * at(w2, X + 1) + 5 * at(w3, X) + at(w1, X) + at(w2, X - 1) + at(w4, X - 1) +
                         at(w4, X + 1) + 8) >> 4;
                blue = (5 * at(w3, X + 1) + at(w3, X - 1) + at(w1, X + 1) + at(w5, X + 1) + 4) >> 3;
            }
            uint16_t* px = rowOut + int64_t(i) * pixelWords;
            px[0] = uint16_t(red);
            px[planeWords] = uint16_t(green);
            px[2 * planeWords] = uint16_t(blue);
        }
    }
    return true;
}

float calcMaskValue(ICameraImage* image, int row, int column, int radius)
{
    if (!image || radius < 0)
        return 0;
    const int planeWords = image->planeWords();
    const int rowWords = image->rowWords();
    const int pixelWords = image->nextPixel16();
    const int pad = (image->paddedHeight() - image->height()) / 2;
    auto valueAt = [&](int r, int c) -> unsigned {
        const uint16_t* p = image->scanLine16(r) + int64_t(c) * pixelWords;
        unsigned m = std::max(p[0], p[planeWords]);
        const unsigned b = p[2 * planeWords];
        if (m < uint16_t(0.8 * b))
            m = unsigned((b + m) * 0.5);
        return unsigned(m + 0.5);
    };
    const unsigned vc = valueAt(row, column);
    const int n = 2 * radius + 1;
    std::vector<unsigned short> values(size_t(n) * size_t(n));
    const int firstRow = -pad, lastRow = image->height() - 1 + pad;
    const int firstCol = -pad, lastCol = image->width() - 1 + pad;
    size_t k = 0;
    for (int r = row - radius; r <= row + radius; ++r) {
        for (int c = column - radius; c <= column + radius; ++c) {
            // Positions outside the padded image take the centre value.
            unsigned v = vc;
            if (r >= firstRow && r <= lastRow && c >= firstCol && c <= lastCol)
                v = valueAt(r, c);
            if (std::abs(int(v) - int(vc)) > vc * 0.5)
                v = vc;
            values[k++] = (unsigned short)v;
        }
    }
    Q_UNUSED(rowWords);
    return float(quick_select(values.data(), int(values.size())));
}
