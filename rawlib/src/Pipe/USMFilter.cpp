/*
 * Sharpens local contrast by moving each pixel away from a blurred luminance of its surroundings.
 * prerequisites() asks for the previous running step's tiles within reach of the blur, and run()
 * waits for them, reads them through a TileMapper, blurs in two passes and scales the three
 * channels by one gain. Both take the radius from blurRadius, and they must agree: a larger radius
 * in run() would look for tiles that were never requested. Coordinates beyond the image are folded
 * back by mirror().
 */
#include "Pipe/USMFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/LayerFilter.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileMapper.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <algorithm>
#include <vector>

namespace {

OptionList* mainOptions(const ProcessingSettings& ps)
{
    SettingsLayer* main = ps.layers.value(0, nullptr);
    return ps.layers.contains(0) && main ? main->options : nullptr;
}

// The weights add up to 1, so a grey pixel's luminance is its own value.
inline float luminance(float r, float g, float b) { return b * 0.0722f + (g * 0.7152f + r * 0.2126f); }

// Tent of radius R over `in` (n + 2R values, and one more when n is 1) into n outputs; out[i]
// is centred on in[i + R]. The strides step through the arrays.
void tent(const float* in, size_t inStride, float* out, size_t outStride, int n, int R)
{
    // S is the weighted sum, D the amount S changes for the next output, Wt the sum of weights.
    // For R = 1 the weights are 1, 2, 1 and Wt is 4. Updating S through D makes the cost per
    // output independent of R.
    float S = 0, D = 0, Wt = 0;
    for (int j = 0; j <= R; ++j) {
        S += float(j + 1) * in[size_t(j) * inStride];
        Wt += float(j + 1);
        D -= in[size_t(j) * inStride];
    }
    for (int j = R + 1; j <= 2 * R; ++j) {
        S += float(2 * R + 1 - j) * in[size_t(j) * inStride];
        Wt += float(2 * R + 1 - j);
    }
    if (n > 1)
        for (int j = R + 1; j <= 2 * R + 1; ++j)
            D += in[size_t(j) * inStride];
    out[0] = S / Wt;
    for (int i = 1; i < n; ++i) {
        S = S + D;
        out[size_t(i) * outStride] = S / Wt;
        // Skipped at the last output, where it would read past the input; at i = n - 2 it reads
        // in[n + 2R - 1], the last value.
        if (i + 1 < n)
            D = D + in[size_t(i - 1) * inStride] + in[size_t(i + 2 * R + 1) * inStride] -
            2.0f * in[size_t(i + R) * inStride];
    }
}
} // namespace

int USMFilter::mirror(int a, int n)
{
    // For n = 10, -3 gives 3 and 12 gives 7. Coordinates too far out stop at an edge: 30 gives 0.
    if (a < 0)
        return -a >= n ? n - 1 : -a;
    if (a >= n) {
        const int m = 2 * n - a - 1;
        return m < 0 ? 0 : m;
    }
    return a;
}

bool USMFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    OptionList* o = mainOptions(ps);
    bool found = false;
    return o && o->getBool(OptionId::kLcEnabled, 0, found);
}

int USMFilter::radiusFor(int radius, int width, const QSize& tileSize, int border)
{
    // Scales the radius by width / 1024 and rounds to a multiple of 4: 50 at width 6000 gives 292.
    // With 256-pixel tiles and a border of 4, the limit then cuts it to 248. The product is 64-bit
    // so that it cannot overflow.
    int R = int(((int64_t(radius) * width) >> 10) + 2) & ~3;
    const int limit = std::min(tileSize.width(), tileSize.height()) - 2 * border;
    R = std::min(R, limit);
    return R < 0 ? 0 : R; // a negative radius from a damaged packet would size buffers below zero
}

int USMFilter::blurRadius(OptionList* options, const PipeSettings& pipe, StackTile& tile)
{
    bool found = false;
    const int a = options ? options->getInt(OptionId::kLcRadius, 0, found) : 50;
    // The uncropped stack, so the radius stays when the crop changes.
    AssetPtr<TileStack> stack;
    if (pipe.crop() && !pipe.version().isNull())
        stack = pipe.version()->tileStack(pipe.mip(), false);
    if (stack.isNull())
        stack = tile.stack();
    const int W = stack.isNull() ? 0 : stack->sizeAt(step() - 1).width();
    return radiusFor(a, W, pipe.tileSize(), pipe.tilePad());
}

QList<BaseAssetPtr> USMFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    const int R = blurRadius(mainOptions(ps), pipe, tile);
    AssetPtr<TileStack> stack = tile.stack();
    if (stack.isNull())
        return {};
    // run() reads R + b pixels beyond the tile, plus one on the right, so this margin covers it.
    const int b = pipe.tilePad(), grow = R + 3 * b;
    const QSize ts = pipe.tileSize();
    int x0 = tile.x() - grow, y0 = tile.y() - grow;
    int x1 = tile.x() + ts.width() - 1 + grow, y1 = tile.y() + ts.height() - 1 + grow;
    const int prev = stack->runningStep(step() - 1);
    const QSize size = stack->sizeAt(step() - 1);
    // Also the mirror images of the far edges.
    y0 = std::min(y0, mirror(y1, size.height()));
    y1 = std::max(y1, mirror(y0, size.height()));
    // A narrow last column can mirror further left than the margin reaches. With width 780,
    // 256-pixel tiles and a margin of 100, the tile at 768 has x0 = 668 and x1 = 1123, which
    // mirrors to 436, so column 1 is needed too.
    x0 = std::min(x0, mirror(x1, size.width()));
    x1 = std::max(x1, mirror(x0, size.width()));
    QList<BaseAssetPtr> out;
    out.append(stack);
    if (prev >= 0)
        for (const AssetPtr<StackTile>& t : stack->tilesIn(QRect(QPoint(x0, y0), QPoint(x1, y1)), prev))
            out.append(t);
    return out;
}

void USMFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    tile.ensureImageValid(1, pipe, 3, 2, true);
    const QList<BaseAssetPtr> pre = tile.prerequisites();
    AutoUser users;
    for (const BaseAssetPtr& p : pre)
        LayerFilter::waitValid(p.asset(), users);
    TileStack* stack = tile.stackPointer();
    const int prev = stack ? stack->runningStep(step() - 1) : -1;
    if (prev < 0)
        throw BError(QStringLiteral("No step before the local contrast"), IBError::NullTile,
                     QStringLiteral("src/Pipe/USMFilter"), __LINE__);
    const TileMapper tiles(pre, pipe.mip());
    const QSize size = stack->sizeAt(step() - 1);
    const int W = size.width(), H = size.height();
    OptionList* options = mainOptions(ps);
    const int R = blurRadius(options, pipe, tile);
    bool found = false;
    // A strength of 50 gives 0.15, the value used without options.
    const float c = options ? float(options->getInt(OptionId::kLcStrength, 0, found)) * 0.003f : 0.15f;

    BImage* out = tile.image();
    const int b = out->padWidth;
    const QSize ts = pipe.tileSize();
    const int tw = ts.width(), th = ts.height();
    const int cols = tw + 2 * b, rows = th + 2 * b;
    const int span = cols + 2 * R + 1;     // luminance values read per row
    // R extra rows above and below, so the vertical tent can be centred on every output row,
    // padding included.
    const int bufRows = rows + 2 * R;

    // Horizontal pass into a float buffer of bufRows x cols.
    std::vector<float> horiz(size_t(bufRows) * size_t(cols));
    std::vector<float> Y(static_cast<size_t>(span));
    std::vector<int> sx(static_cast<size_t>(span));
    for (int j = 0; j < span; ++j)
        sx[size_t(j)] = mirror(tile.x() - b - R + j, W);
    for (int k = 0; k < bufRows; ++k) {
        const int y = mirror(tile.y() - b - R + k, H);
        const int trow = y / th, py = y - trow * th;
        int lastCol = -1;
        const uint16_t *pr = nullptr, *pg = nullptr, *pb = nullptr;
        for (int j = 0; j < span; ++j) {
            const int x = sx[size_t(j)];
            const int tcol = x / tw;
            // Mirrored coordinates can run backwards, so any change of column fetches the image
            // again, not just a step to the right.
            if (tcol != lastCol) {
                const BImage* img = tiles.imageAt(tcol, trow, prev);
                // Skips the padding, so px counts from the tile's first real pixel. Byte counts
                // are halved because the pointer steps in 16-bit samples.
                pr = img->data16 + size_t(py + img->padLines) * (img->rowBytes / 2) + img->padWidth;
                pg = pr + img->planeBytes / 2;
                pb = pg + img->planeBytes / 2;
                lastCol = tcol;
            }
            const int px = x - tcol * tw;
            Y[size_t(j)] = luminance(float(pr[px]), float(pg[px]), float(pb[px]));
        }
        tent(Y.data(), 1, horiz.data() + size_t(k) * cols, 1, cols, R);
    }
    // Vertical pass, column by column.
    std::vector<float> blur(size_t(rows) * size_t(cols));
    // A stride of `cols` walks down a column, so the buffer need not be transposed.
    for (int i = 0; i < cols; ++i)
        tent(horiz.data() + i, size_t(cols), blur.data() + i, size_t(cols), rows, R);

    const BImage* in = tiles.imageAt(tile.column(), tile.row(), prev);
    const size_t iPlane = size_t(in->planeBytes) / 2, oPlane = size_t(out->planeBytes) / 2;
    // Covers the padding as well. Input and output are both indexed from the start of their
    // buffers, so their padding must match.
    for (int y = 0; y < rows; ++y) {
        const uint16_t* s = in->data16 + size_t(y) * (in->rowBytes / 2);
        uint16_t* d = out->data16 + size_t(y) * (out->rowBytes / 2);
        const float* B = blur.data() + size_t(y) * cols;
        for (int x = 0; x < cols; ++x) {
            const float r = s[x], g = s[x + iPlane], bl = s[x + 2 * iPlane];
            const float lum = luminance(r, g, bl);
            // Black stays black, and the division below never meets a zero.
            if (lum == 0.0f) {
                d[x] = d[x + oPlane] = d[x + 2 * oPlane] = 0;
                continue;
            }
            // With luminance 1000, blur 800 and c = 0.15 the gain is 1.03. One gain for all three
            // channels keeps their ratios until a value is clipped.
            const float gain = ((lum - B[x]) * c + lum) / lum;
            const float v[3] = {r * gain, g * gain, bl * gain};
            // The negated test also turns NaN into 0. Clipping comes before the cast, as
            // converting an out-of-range float to uint16_t is undefined.
            for (int ch = 0; ch < 3; ++ch)
                d[x + ch * oPlane] = !(v[ch] > 0.0f) ? 0 : (v[ch] > 65535.0f ? 65535 : uint16_t(v[ch]));
        }
    }
}

PipeFilter* PipeFilterFactories::createLocalContrastFilter() { return new USMFilter; }
