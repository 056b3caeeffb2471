// Resampling between BImage buffers: area-averaging reduction, bicubic enlargement,
// bilinear resampling and rotation. Three 16-bit channels addressed through the row table,
// so planar and interleaved images both work unless an operation says otherwise.

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Utilities/Image/BImage.h"

static float a = -0.75f; // parameter of the cubic convolution kernel

namespace {

// QRect keeps right as left + width - 1, so an empty rectangle has right < left and is swapped for
// the whole of src, while a single pixel (right == left) is kept. The empty case reads src, so a
// null image must be turned away before the call.
QRect wholeIfInvalid(const QRect& r, const BImage* src)
{
    if (r.right() < r.left() || r.bottom() < r.top())
        return QRect(0, 0, src->width, src->height);
    return r;
}

inline uint16_t& sample(BImage* img, int x, int y, int c)
{
    return reinterpret_cast<uint16_t*>(img->rowTable[0] + ptrdiff_t(y) * img->rowBytes)[x * img->nextPixel16 + c * (img->planeBytes / 2)];
}

// Sample addressing through the row table for rows inside the image and whole row strides
// for border rows (one-stripe images; stripes of a striped image are reached the same way).
inline uint16_t at(const BImage* img, int x, int y, int c)
{
    // Nothing here checks that the border is deep enough for y; the cubic callers clamp y to
    // padLines first, and the others stay on rows inside the image.
    const uint8_t* row = (y >= 0 && y < img->height) ? img->rowTable[y]
                         : y < 0 ? img->rowTable[0] + ptrdiff_t(y) * img->rowBytes
                                 : img->rowTable[img->height - 1] + ptrdiff_t(y - img->height + 1) * img->rowBytes;
    // x may be negative or past the width to reach the side padding. planeBytes is a byte
    // distance, halved because the row is indexed in 16-bit samples.
    return reinterpret_cast<const uint16_t*>(row)[x * img->nextPixel16 + c * (img->planeBytes / 2)];
}
// Used for writing. y indexes the row table directly, so unlike at() it must lie inside the image.
inline uint16_t* ptr(BImage* img, int x, int y, int c)
{
    return reinterpret_cast<uint16_t*>(img->rowTable[y]) + x * img->nextPixel16 + c * (img->planeBytes / 2);
}

// Gives the weights of the four neighbours at offsets -1, 0, 1 and 2 for a position t in [0, 1)
// past sample 0. They sum to 1 for whatever t, so flat areas keep their level. At t = 0 they are
// 0, 1, 0, 0; at t = 0.5 they are -0.09375, 0.59375, 0.59375, -0.09375. The negative outer weights
// can push a result below 0 or above 65535, so callers clamp.
void cubicWeights(float t, float w[4])
{
    const float t2 = t * t, t3 = t2 * t;
    w[0] = a * t3 - 2 * a * t2 + a * t;
    w[1] = (a + 2) * t3 - (a + 3) * t2 + 1;
    w[2] = -(a + 2) * t3 + (2 * a + 3) * t2 - a * t;
    w[3] = a * t2 - a * t3;
}

// Extra channels pass this test, but the scalers below loop over the first three and leave the
// rest of the destination as it was.
bool valid16x3(const BImage* img) { return img && img->rowTable && img->bytesPerChannel == 2 && img->numChannels >= 3; }

} // namespace

// Fills this image from rect of source, picking plain copy, averaging or bicubic by size. Returns
// false when either image is not 16-bit with three channels.
bool BImage::scale(BImage* source, QRect& rect)
{
    if (!valid16x3(source) || !valid16x3(this))
        return false;
    // rect is the caller's object, so a null rectangle comes back to the caller as the full source
    // area.
    if (rect.isNull())
        rect = QRect(0, 0, source->width, source->height);
    if (width == source->width && height == source->height && rect.width() == width && rect.height() == height)
        return copy(source);
    // The ratios compare this image with the whole source, not with rect. One shrinking axis is
    // enough for averaging: 4000x3000 to 2000x6000 gives 0.5 and 2.0 and goes to pnmscale, which
    // also handles an axis that grows.
    if (float(width) / float(source->width) < 1.0f || float(height) / float(source->height) < 1.0f)
        pnmscale(*source, *this, rect);
    else
        cubetile(source, this, rect);
    return true;
}

// Area averaging in fixed point: each output row is first gathered from the source rows it
// overlaps, then squeezed or stretched across the columns. SCALE stands for one whole output
// pixel, and xscale and yscale are the share of it that one source column or row covers.
void BImage::pnmscale(BImage& src, BImage& dst, QRect& rectIn)
{
    const QRect rect = wholeIfInvalid(rectIn, &src);
    qDebug("rows %d, Cols %d x,y %d,%d", rect.height(), rect.width(), rect.left(), rect.top());
    if (!valid16x3(&src) || !valid16x3(&dst))
        return;
    const int cols = rect.width(), rows = rect.height();
    const int newcols = dst.width, newrows = dst.height;
    // For up to 2048 columns SCALE becomes the largest cols * 2^k that fits in 2048, a multiple of
    // cols, so that newcols / cols * SCALE has no fraction to lose. With 600 columns it is 1200,
    // and shrinking to 300 gives xscale = 600. Wider sources keep 2048, and xscale may be cut
    // down.
    long SCALE = 2048;
    if (cols <= 2048) {
        for (int k = 13; k >= 0; --k)
            if (long(cols) << k <= 2048) {
                SCALE = long(cols) << k;
                break;
            }
    }
    const long HALFSCALE = SCALE / 2;
    const long xscale = long(double(newcols) / double(cols) * double(SCALE));
    const long yscale = long(double(newrows) / double(rows) * double(SCALE));

    // Starting at half of SCALE makes the later division round to nearest. The weights of one
    // output sample add up to SCALE, so a sum reaches at most 65535 * 2048 + 1024 = 134216704,
    // which fits a 32-bit long.
    std::vector<long> acc(size_t(cols) * 3, HALFSCALE);
    std::vector<long> cur(size_t(cols) * 3, 0), out(size_t(cols) * 3, 0);
    int rowsread = 0;
    // Loads the next source row into cur. Past the last row it repeats that row, so a request
    // beyond the end stays inside rect.
    auto readRow = [&] {
        const int y = rect.top() + std::min(rowsread, rows - 1);
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < 3; ++c)
                cur[size_t(x) * 3 + c] = at(&src, rect.left() + x, y, c);
        if (rowsread < rows)
            ++rowsread;
    };
    // fracrowtofill is the part of the output row still uncovered; fracrowleft is the part of the
    // current source row not yet spent.
    long fracrowtofill = SCALE, fracrowleft = yscale;
    bool needtoreadrow = true;
    for (int row = 0; row < newrows; ++row) {
        if (newrows == rows) {
            readRow();
            out = cur;
        } else {
            // Source rows that end inside this output row go in whole. Halving with SCALE 2048
            // gives yscale 1024: row 0 is added with weight 1024, then the code below adds row 1
            // with the other 1024. Values 100 and 301 give (1024 + 102400 + 308224) / 2048 = 201.
            while (fracrowleft < fracrowtofill) {
                // When the rows have run out, cur still holds the last one, which makes up what
                // the cut-down yscale leaves short.
                if (needtoreadrow && rowsread < rows)
                    readRow();
                for (size_t i = 0; i < acc.size(); ++i)
                    acc[i] += fracrowleft * cur[i];
                fracrowtofill -= fracrowleft;
                fracrowleft = yscale;
                needtoreadrow = true;
            }
            if (needtoreadrow && rowsread < rows) {
                readRow();
                needtoreadrow = false;
            }
            for (size_t i = 0; i < acc.size(); ++i) {
                out[i] = std::min<long>((acc[i] + fracrowtofill * cur[i]) / SCALE, 65535);
                acc[i] = HALFSCALE;
            }
            // What remains of the source row feeds the next output row without a new read. When
            // enlarging, one source row thus fills several output rows.
            fracrowleft -= fracrowtofill;
            if (fracrowleft == 0) {
                fracrowleft = yscale;
                needtoreadrow = true;
            }
            fracrowtofill = SCALE;
        }
        // Columns
        if (newcols == cols) {
            for (int x = 0; x < cols; ++x)
                for (int c = 0; c < 3; ++c)
                    *ptr(&dst, x, row, c) = uint16_t(out[size_t(x) * 3 + c]);
            continue;
        }
        long sum[3] = {HALFSCALE, HALFSCALE, HALFSCALE};
        long fraccoltofill = SCALE;
        // Moving to the next output column waits until there is something to put in it; needcol
        // records that the current one has been written.
        bool needcol = false;
        int nx = 0;
        // The bound on nx matters at the end of a row, where the closing step below can arrive one
        // column past the last.
        auto put = [&](int x) {
            if (nx < newcols)
                for (int c = 0; c < 3; ++c)
                    *ptr(&dst, nx, row, c) = uint16_t(std::min<long>(sum[c], 65535));
            (void)x;
        };
        for (int x = 0; x < cols; ++x) {
            long fraccolleft = xscale;
            const long* s = &out[size_t(x) * 3];
            // The source column covers the rest of the output pixel, so the pixel is finished and
            // written. When enlarging, this repeats for several output pixels per source column.
            while (fraccolleft >= fraccoltofill) {
                if (needcol) {
                    ++nx;
                    sum[0] = sum[1] = sum[2] = HALFSCALE;
                }
                for (int c = 0; c < 3; ++c)
                    sum[c] = (sum[c] + fraccoltofill * s[c]) / SCALE;
                put(x);
                fraccolleft -= fraccoltofill;
                fraccoltofill = SCALE;
                needcol = true;
            }
            // The rest of the column opens or continues the next output pixel. needcol is cleared
            // so that the following column adds to this sum and does not restart it.
            if (fraccolleft > 0) {
                if (needcol) {
                    ++nx;
                    sum[0] = sum[1] = sum[2] = HALFSCALE;
                    needcol = false;
                }
                for (int c = 0; c < 3; ++c)
                    sum[c] += fraccolleft * s[c];
                fraccoltofill -= fraccolleft;
            }
        }
        // A cut-down xscale can leave the last pixel short, and the last column supplies the
        // missing weight. If the row came out even, fraccoltofill is SCALE and needcol is set, so
        // nx becomes newcols and put writes nothing.
        if (fraccoltofill > 0) {
            if (needcol) {
                ++nx;
                sum[0] = sum[1] = sum[2] = HALFSCALE;
            }
            const long* s = &out[size_t(cols - 1) * 3];
            for (int c = 0; c < 3; ++c)
                sum[c] = (sum[c] + fraccoltofill * s[c]) / SCALE;
            put(cols - 1);
        }
    }
}

// Bicubic in two integer passes: source rows are filtered horizontally into a small cache, then
// four of them are blended per output row. A stripe is replaced by its parent, so the call works
// on whole images. It returns 1 even when it refuses the images.
int cubetile(BImage* source, BImage* destination, QRect rectIn)
{
    if (!source || !destination)
        return 1;
    BImage* src = source->parent ? source->parent : source;
    BImage* dst = destination->parent ? destination->parent : destination;
    if (!valid16x3(src) || !valid16x3(dst))
        return 1;
    const QRect rect = wholeIfInvalid(rectIn, src);
    const int rw = rect.width(), rh = rect.height(), dw = dst->width, dh = dst->height;
    std::vector<int> colPos(static_cast<size_t>(dw)), rowPos(static_cast<size_t>(dh));
    std::vector<int8_t> colW(size_t(dw) * 4), rowW(size_t(dh) * 4);
    // For each output index this stores the source position and four weights in 1/64 units; a full
    // weight is 64, which fits int8_t. Enlarging 100 to 400, index 5 gives num = 500, so position
    // 1 and t = 100 / 400 = 0.25. The product is 64-bit so that large sizes cannot overflow it.
    auto table = [](int n, int rectSize, int destSize, int origin, std::vector<int>& pos, std::vector<int8_t>& w) {
        for (int j = 0; j < n; ++j) {
            const long long num = (long long)j * rectSize;
            pos[size_t(j)] = origin + int(num / destSize);
            const float t = float(num % destSize) / float(destSize);
            float f[4];
            cubicWeights(t, f);
            for (int k = 0; k < 4; ++k)
                w[size_t(j) * 4 + k] = int8_t(int(f[k] * 64.0f));
        }
    };
    table(dw, rw, dw, rect.left(), colPos, colW);
    table(dh, rh, dh, rect.top(), rowPos, rowW);
    const int P = src->padWidth;
    // Keep every tap inside the padded source (the border supplies the outside samples).
    auto clampX = [&](int x) { return std::min(std::max(x, -P), src->width + P - 1); };
    auto clampY = [&](int y) { return std::min(std::max(y, -src->padLines), src->height + src->padLines - 1); };
    // Holds the last filtered rows, so neighbouring output rows reuse them. Four consecutive
    // source rows land in four different slots, which keeps the pointers in rows[] valid together.
    // INT32_MIN marks an empty slot.
    std::vector<int32_t> ring(size_t(dw) * 3 * 4);
    int ringRow[4] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    auto filtered = [&](int sy) -> const int32_t* {
        // sy may be negative above the top edge, where % gives a negative remainder; -1 must go to
        // slot 3.
        const int slot = ((sy % 4) + 4) % 4;
        int32_t* r = &ring[size_t(slot) * dw * 3];
        if (ringRow[slot] != sy) {
            for (int j = 0; j < dw; ++j)
                for (int c = 0; c < 3; ++c) {
                    int32_t s = 0;
                    for (int k = 0; k < 4; ++k)
                        s += colW[size_t(j) * 4 + k] * int32_t(at(src, clampX(colPos[size_t(j)] + k - 1), clampY(sy), c));
                    // 4194240 is 65535 * 64, full white at this stage's scale.
                    r[size_t(j) * 3 + c] = std::min<int32_t>(std::max<int32_t>(s, 0), 4194240);
                }
            ringRow[slot] = sy;
        }
        return r;
    };
    for (int i = 0; i < dh; ++i) {
        const int y = rowPos[size_t(i)];
        const int8_t* w = &rowW[size_t(i) * 4];
        const int32_t* rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = filtered(y + k - 1);
        // Output rows that fall right on a source row skip the vertical blend; the shift by 6
        // takes out the horizontal factor of 64.
        const bool exact = w[0] == 0 && w[1] == 64 && w[2] == 0 && w[3] == 0;
        for (int j = 0; j < dw; ++j)
            for (int c = 0; c < 3; ++c) {
                int v;
                if (exact) {
                    v = rows[1][size_t(j) * 3 + c] >> 6;
                } else {
                    int64_t s = 0;
                    for (int k = 0; k < 4; ++k)
                        s += int64_t(w[k]) * rows[k][size_t(j) * 3 + c];
                    // Both passes scale by 64, hence the shift by 12. Sums below 4096, negative
                    // ones included, become 0, and sums from 2^28 = 65536 * 4096 upwards become
                    // 65535.
                    v = s < 4096 ? 0 : s >= (int64_t(1) << 28) ? 65535 : int(s >> 12);
                }
                *ptr(dst, j, i, c) = uint16_t(std::min(v, 65535));
            }
    }
    return 1;
}

namespace {
// Bicubic in float with all sixteen taps computed per pixel and nothing cached. Returns 0 if the
// images are refused and 1 once the destination is filled.
int floatCubic(BImage* source, BImage* destination, QRect rectIn, bool dropOutside)
{
    if (!valid16x3(source) || !valid16x3(destination))
        return 0;
    const QRect rect = wholeIfInvalid(rectIn, source);
    const int rw = rect.width(), rh = rect.height(), dw = destination->width, dh = destination->height;
    // The side limit of 8192 applies to cube; oldcube has none.
    if (!dropOutside && (dw > 8192 || dh > 8192))
        return 0;
    const int P = source->padWidth;
    for (int i = 0; i < dh; ++i) {
        const long long ny = (long long)i * rh;
        const int y = rect.top() + int(ny / dh);
        float wy[4];
        cubicWeights(float(ny % dh) / float(dh), wy);
        for (int j = 0; j < dw; ++j) {
            const long long nx = (long long)j * rw;
            const int x = rect.left() + int(nx / dw);
            float wx[4];
            cubicWeights(float(nx % dw) / float(dw), wx);
            for (int c = 0; c < 3; ++c) {
                float s = dropOutside ? 0.0f : 0.5f;
                for (int ky = 0; ky < 4; ++ky) {
                    const int sy = std::min(std::max(y + ky - 1, -source->padLines), source->height + source->padLines - 1);
                    for (int kx = 0; kx < 4; ++kx) {
                        // With dropOutside, columns beyond the image are left out and the other
                        // weights are not rescaled. Rows are clamped into the border in both
                        // modes.
                        int sx = x + kx - 1;
                        if (dropOutside && (sx < 0 || sx >= source->width))
                            continue;
                        sx = std::min(std::max(sx, -P), source->width + P - 1);
                        s += wy[ky] * wx[kx] * float(at(source, sx, sy, c));
                    }
                }
                if (dropOutside)
                    s += 0.5f;
                *ptr(destination, j, i, c) = uint16_t(s < 0 ? 0 : s > 65535 ? 65535 : int(s));
            }
        }
    }
    return 1;
}
} // namespace

int cube(BImage* source, BImage* destination, QRect rect) { return floatCubic(source, destination, rect, false); }

// Returns 0 whether or not pixels were written. The null test is needed because wholeIfInvalid
// reads the source's size for an empty rectangle.
int oldcube(BImage* source, BImage* destination, QRect rect)
{
    const QRect r = source ? wholeIfInvalid(rect, source) : rect;
    qDebug("rect is %d,%d %d x %d", r.left(), r.top(), r.width(), r.height());
    floatCubic(source, destination, rect, true);
    return 0;
}

// Bilinear resampling in double, with the result cut to an integer. It works on a copy of the
// rectangle, so the caller's stays as it was.
void BImage::oldscale(BImage* source, QRect& rectIn)
{
    if (!valid16x3(source) || !valid16x3(this))
        return;
    QRect rect = rectIn;
    if (rect.width() <= 0 || rect.height() <= 0)
        rect = QRect(0, 0, source->width, source->height);
    const int rw = rect.width(), rh = rect.height();
    std::vector<double> fxs(static_cast<size_t>(width));
    std::vector<int> xs(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) {
        const double pos = double(i) * rw / width;
        xs[size_t(i)] = int(pos);
        fxs[size_t(i)] = pos - xs[size_t(i)];
    }
    for (int k = 0; k < height; ++k) {
        const double posy = double(k) * rh / height;
        const int y = int(posy);
        const double fy = posy - y;
        // The second tap is held at the last row or column of the rectangle. Enlarging 2 columns
        // to 4, i = 3 gives position 1.5: x0 is column 1, and x1 would be 2 but stays 1.
        const int y0 = rect.top() + y, y1 = rect.top() + std::min(y + 1, rh - 1);
        for (int i = 0; i < width; ++i) {
            const int x0 = rect.left() + xs[size_t(i)], x1 = rect.left() + std::min(xs[size_t(i)] + 1, rw - 1);
            const double fx = fxs[size_t(i)];
            for (int c = 0; c < 3; ++c) {
                const double v = (at(source, x1, y1, c) * fx + at(source, x0, y1, c) * (1 - fx)) * fy +
                                 (at(source, x1, y0, c) * fx + at(source, x0, y0, c) * (1 - fx)) * (1 - fy);
                *ptr(this, i, k, c) = uint16_t(v);
            }
        }
    }
}

// Walks the destination and looks up the source pixel for each position. One turn takes the
// source's top-left corner to the bottom-left, three turns to the top-right.
bool BImage::rotate(BImage* source, int quarterTurns, int stripe)
{
    auto ok = [](const BImage* i) { return i && i->rowTable && i->numChannels == 3 && i->bytesPerChannel == 2 && i->planar; };
    if (!ok(source) || !ok(this)) {
        qDebug("BImage::rotate invalid BImage format for rotation");
        return false;
    }
    // Negative counts and full circles report success without writing to this image.
    if (quarterTurns < 0 || quarterTurns % 4 == 0)
        return true;
    const int turns = quarterTurns % 4;
    const bool sameSize = width == source->width && height == source->height;
    const bool swapped = width == source->height && height == source->width;
    if ((turns == 2 && !sameSize) || (turns != 2 && !swapped)) {
        qDebug("BImage::rotate() failed: images do not have the same dimensions");
        return false;
    }
    // A valid stripe number limits the work to that stripe's destination rows, so different
    // stripes write separate rows. Other values do the whole image.
    int first = 0, last = height;
    if (stripe >= 0 && stripe < stripeCount && stripeCount > 1) {
        first = stripe * stripeRows;
        last = std::min(height, first + stripeRows);
    }
    for (int y = first; y < last; ++y)
        for (int x = 0; x < width; ++x) {
            int sx, sy;
            if (turns == 2) {
                sx = width - 1 - x;
                sy = height - 1 - y;
            } else if (turns == 1) {
                // source (x', y') -> destination (y', H' - 1 - x')
                sy = x;
                sx = height - 1 - y;
            } else {
                // source (x', y') -> destination (W' - 1 - y', x')
                sx = y;
                sy = width - 1 - x;
            }
            for (int c = 0; c < 3; ++c)
                *ptr(this, x, y, c) = at(source, sx, sy, c);
        }
    return true;
}

// Rotates about the centre by mapping each destination pixel back into the source; a positive
// angle turns the picture clockwise on screen. Both images must have the same size.
void BImage::rotateAngle(BImage* source, float angle, QRect rect, volatile bool* abort)
{
    qDebug("Enter Rot");
    if (!rowTable || numChannels != 3 || bytesPerChannel != 2 || !planar || (abort && *abort) || !valid16x3(source) ||
        source->width != width || source->height != height)
        return;
    const int W = width, H = height;
    const int rw = rect.width() > 0 ? rect.width() : W, rh = rect.height() > 0 ? rect.height() : H;
    // The rectangle's left and top are scaled from its own size to the image's: left 10 of width
    // 100 becomes 100 in an image 1000 wide. Source points before them are left out.
    const int minX = int(float(W) * rect.left() / rw + 0.5f), minY = int(float(H) * rect.top() / rh + 0.5f);
    // One column and row short of the last, because the blend also reads sx + 1 and sy + 1.
    const int maxX = W - 2, maxY = H - 2;
    const int cx = W / 2, cy = H / 2;
    // The factor 16 gives positions in sixteenths of a pixel.
    const float s = 16.0f * std::sin(angle), c = 16.0f * std::cos(angle);
    // Destination pixels with no source point keep this fill. An abort during the loop leaves it
    // in the rows not yet done.
    clear(2047, 2047, 2047);
    for (int y = 0; y < H; ++y) {
        if (abort && *abort)
            return;
        for (int x = 0; x < W; ++x) {
            const int u = int(float(x - cx) * c - float(cy - y) * s + 0.5f);
            const int v = int(float(cx - x) * s + float(y - cy) * c + 0.5f);
            const int sx = cx + (u >> 4), sy = cy + (v >> 4);
            if (sx < minX || sy < minY || sx > maxX || sy > maxY)
                continue;
            // The low four bits match the shift by 4 for negative values too: u = -5 gives -1 and
            // 11, that is -1 + 11/16.
            const int fx = u & 15, fy = v & 15;
            for (int ch = 0; ch < 3; ++ch) {
                // The four weights sum to 256, so adding 128 before the shift by 8 rounds to
                // nearest.
                const int p = (at(source, sx, sy, ch) * (16 - fx) * (16 - fy) + at(source, sx + 1, sy, ch) * fx * (16 - fy) +
                               at(source, sx, sy + 1, ch) * (16 - fx) * fy + at(source, sx + 1, sy + 1, ch) * fx * fy + 128) >> 8;
                *ptr(this, x, y, ch) = uint16_t(p);
            }
        }
    }
    qDebug("Leave Rot");
}
