/*
 * Cuts tiles out of the input image, shifted by the corner of the crop. cropRect() is the one
 * source of the geometry: size(), transform() and run() derive from it, so the output size, the
 * requested source tiles and the pixel copy agree on one whole-pixel rectangle. prerequisites()
 * maps the padded tile back to the input and lists the stack and the tiles found there; run()
 * waits for them and reads them through a TileMapper.
 */
#include "Pipe/CropFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/LayerFilter.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileMapper.h"
#include "Pipe/TileStack.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Returns null both when layer 0 is missing and when it has no options; the callers treat either
// as crop off.
const OptionList* mainOptions(const ProcessingSettings& ps)
{
    SettingsLayer* main = ps.layers.value(0, nullptr);
    return main ? main->options : nullptr;
}

double effDouble(const OptionList* o, int id)
{
    bool found = false;
    return o->getDouble(id, 0, found);
}

int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }
} // namespace

CropFilter::~CropFilter() = default;

bool CropFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    const OptionList* o = mainOptions(ps);
    if (!pipe.crop() || !o)
        return false;
    bool found = false;
    return o->getBool(OptionId::kCropon, 0, found);
}

QRectF CropFilter::cropRect(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    const QRectF whole(0, 0, in.width(), in.height());
    const OptionList* o = mainOptions(ps);
    bool found = false;
    // These are the conditions of needsToRun(), so a step that does not run also reports an
    // unchanged size.
    if (!pipe.crop() || !o || !o->getBool(OptionId::kCropon, 0, found))
        return whole;
    // The input is measured at the mip level but the crop is stored for full resolution, so the
    // size is scaled up first: 1000 pixels at mip 2 count as 4000. The result is scaled down again
    // at the end.
    const int scale = 1 << pipe.mip();
    const double W = double(int64_t(in.width()) * scale), H = double(int64_t(in.height()) * scale);
    const int style = o->getInt(OptionId::kCropstyle, 0, found);
    const double L = effDouble(o, OptionId::kCropleft), T = effDouble(o, OptionId::kCroptop);
    const double CW = effDouble(o, OptionId::kCropwidth), CH = effDouble(o, OptionId::kCropheight);
    const double D = effDouble(o, OptionId::kCropdpi);

    // For style 0 the stored size is multiplied by f: 6 by 4 with D 300 is 1800 by 1200 pixels. A
    // negative D derives f from the image instead, so that the longer crop side takes the fraction
    // P of its image side. With W 6000, P 0.5 and CW 6, f is 500 and the crop is 3000 by 2000.
    // Other styles use the stored size as pixels.
    double f = D;
    if (D < 0 && style == 0 && CW != 0 && CH != 0) {
        const double P = effDouble(o, OptionId::kCroppercent);
        f = CW > CH ? W * P / CW : H * P / CH;
    }
    double cw = CW, ch = CH;
    if (style == 0) {
        cw = CW * f;
        ch = CH * f;
    }
    double x, y;
    // The pair -1, -1 stands for a centred crop: W 6000 and cw 3000 give x 1500. Otherwise L and T
    // are fractions of the image, so L 0.25 gives the same 1500.
    if (L == -1 && T == -1) {
        x = double(float(W) * 0.5f) - cw * 0.5;
        y = double(float(H) * 0.5f) - ch * 0.5;
    } else {
        x = L * W;
        y = T * H;
    }
    // A damaged packet must not give the stack an undefined or negative size.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(cw) || !std::isfinite(ch) || cw < 0 || ch < 0) {
        qWarning().noquote() << "CropFilter::cropRect - unusable crop values, the crop is off:" << x << y << cw << ch;
        return whole;
    }
    // A crop larger than the image shrinks on both sides by one factor, which keeps its
    // proportions: 8000 by 4000 in an image of 6000 by 4000 becomes 6000 by 3000.
    const double k = std::max(cw / W, ch / H);
    if (k > 1) {
        cw /= k;
        ch /= k;
    }
    if (y < 0)
        y = 0;
    if (y + ch >= H)
        y = H - ch - 1;
    if (x < 0)
        x = 0;
    if (x + cw >= W)
        x = W - cw - 1;
    // The values are whole numbers after this, so the int casts in size() and run() lose nothing.
    return QRectF(roundHalfUp(x / scale), roundHalfUp(y / scale), roundHalfUp(cw / scale), roundHalfUp(ch / scale));
}

QSize CropFilter::size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    if (!pipe.crop())
        return in;
    const QRectF r = cropRect(ps, pipe, in);
    return QSize(int(r.width()), int(r.height()));
}

QTransform CropFilter::transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    if (!pipe.crop())
        return QTransform();
    const QRectF r = cropRect(ps, pipe, in);
    // Maps input to output by bringing the crop's corner to the origin.
    return QTransform::fromTranslate(-r.x(), -r.y());
}

QList<BaseAssetPtr> CropFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    TileStack* stack = tile.stackPointer();
    if (!stack || step() < 1)
        return {};
    // Goes from output back to input: with the crop's corner at x 100, a tile at x 256 with a pad
    // of 8 needs source columns from 348 on.
    const QTransform inverse = transform(ps, pipe, stack->sizeAt(step() - 1)).inverted();
    const QSize ts = pipe.tileSize();
    const int b = pipe.tilePad();
    const QRect padded(QPoint(tile.x() - b, tile.y() - b), QPoint(tile.x() + ts.width() + b - 1, tile.y() + ts.height() + b - 1));
    const QRect source = inverse.mapRect(padded);
    // The stack first: the mapper below finds its tiles through the list.
    QList<BaseAssetPtr> out{BaseAssetPtr(tile.stack())};
    for (const AssetPtr<StackTile>& t : stack->tilesIn(source, step() - 1))
        out.append(t);
    return out;
}

void CropFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    tile.ensureImageValid(1, pipe, 3, 2, true);
    const QList<BaseAssetPtr> prereqs = tile.prerequisites();
    AutoUser users;
    for (const BaseAssetPtr& p : prereqs)
        LayerFilter::waitValid(p.asset(), users);
    TileStack* stack = tile.stackPointer();
    BImage* out = tile.image();
    if (!stack || !out)
        return;
    const TileMapper mapper(prereqs, pipe.mip());
    // A step that does not run shows the tiles of the running step before it.
    const int srcStep = stack->runningStep(step() - 1);
    const QSize in = stack->sizeAt(step() - 1);
    const QSize ts = pipe.tileSize();
    const int tw = ts.width(), th = ts.height();
    // Index of the last tile in each direction: 1000 pixels in tiles of 256 make four columns, so
    // lastCol is 3.
    const int lastCol = (in.width() + tw - 1) / tw - 1, lastRow = (in.height() + th - 1) / th - 1;
    const QRectF r = cropRect(ps, pipe, in);
    const int cx = int(r.x()), cy = int(r.y()), cw = int(r.width()), ch = int(r.height());
    const int b = out->padWidth, bl = out->padLines;
    const size_t oPlane = size_t(out->planeWords()), oRow = size_t(out->rowWords());
    const int cols = out->paddedWidth();

    int curCol = -1, curRow = -1;
    BImage* src = nullptr;
    for (int j = 0; j < out->paddedHeight(); ++j) {
        const int Y = tile.y() - bl + j, sy = Y + cy;
        uint16_t* o = out->data16 + size_t(j) * oRow;
        // Rows further than the pad beyond the crop's end, or above the input's own top pad,
        // become black.
        if (sy < -bl || sy > cy + ch - 1 + bl) {
            for (int c = 0; c < 3; ++c)
                std::memset(o + c * oPlane, 0, size_t(cols) * 2);
            continue;
        }
        for (int k = 0; k < cols; ++k) {
            const int X = tile.x() - b + k, sx = X + cx;
            bool inside = !(sx < -b || sx > cx + cw - 1 + b);
            int lx = 0, ly = 0;
            if (inside) {
                // Padding pixels lie outside the tile grid and must be taken from the edge tiles.
                // Division truncates towards zero, so sx -3 falls in column 0 with lx 5 for a pad
                // of 8. At the other end, in that image 1000 wide, sx 1026 would be column 4; the
                // minimum makes it 3, with lx 266.
                const int col = std::min(sx / tw, lastCol), row = std::min(sy / th, lastRow);
                if (col != curCol || row != curRow || !src) {
                    src = mapper.imageAt(col, row, srcStep);
                    curCol = col;
                    curRow = row;
                }
                lx = sx - col * tw + src->padWidth;
                ly = sy - row * th + src->padLines;
                // Never read outside the source tile's padded image.
                inside = lx >= 0 && ly >= 0 && lx < src->paddedWidth() && ly < src->paddedHeight();
            }
            // Writes black when there is no source pixel, so no output sample is left unset.
            for (int c = 0; c < 3; ++c)
                o[c * oPlane + k] =
                    inside ? src->data16[c * size_t(src->planeWords()) + size_t(ly) * src->rowWords() + lx] : 0;
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createCropFilter() { return new CropFilter; }
