/*
 * Produces the output-sized tiles of the post pipe from the tiles of the step before it.
 * prerequisites() maps the padded tile back to source coordinates and names the source tiles;
 * run() waits for them, copies at scale 1.0 or resamples otherwise, then converts the profile and
 * sharpens in place. The region, margin and scale arithmetic appears in both prerequisites() and
 * resample(), and the two must agree: a tile that resampling needs but that was not named makes
 * the run yield. Without PostImageExtraPipeSettings on the stack the step does nothing.
 */
#include "Pipe/PostImageFilter.h"

#include "Utilities/Image/BImage.h"
#include "ICCManager/ICCManager.h"
#include "Pipe/LayerFilter.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {
// The negated test sends NaN to 0 as well as the negative overshoot of the cubic. Fractions are
// cut, not rounded: 99.9 gives 99.
inline uint16_t clampSum(float v)
{
    if (!(v > 0))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return uint16_t(v);
}

struct Tap
{
    // Already clamped to the image, so near an edge several taps can name the same sample and
    // their weights add up there.
    int index;
    float weight;
};

// Reads samples of the previous step through the tile covering them; a tile the run did not ask
// for becomes a late prerequisite and the run yields.
class SourceReader
{
public:
    SourceReader(StackTile& tile, int step) : m_tile(tile), m_stack(tile.stackPointer()), m_step(step)
    {
        for (const BaseAssetPtr& p : tile.prerequisites())
            m_known.append(p.asset());
    }
    // Returns a pointer shifted so that the caller indexes it with the image's x, not the tile's.
    // For a tile at x 256 with a pad of 16 it is the row start + 16 - 256, so p[256] is the first
    // active sample. It holds for x inside the current tile, so it is fetched again for each tap;
    // null means no tile or no image.
    const uint16_t* row(int x, int y, int c)
    {
        if (!m_img || x < m_x0 || x >= m_x1 || y < m_y0 || y >= m_y1) {
            m_src = m_stack->tileAtXY(x, y, m_step);
            m_img = nullptr;
            if (m_src.isNull())
                return nullptr;
            if (!m_known.contains(m_src.get())) {
                m_tile.addLatePrerequisite(BaseAssetPtr(m_src));
                qDebug() << "PostImageFilter - source tile not among the prerequisites, yielding";
                throw TMReturnStatus(TMReturnStatus::Yield, nullptr);
            }
            m_img = m_src->image();
            if (!m_img)
                return nullptr;
            m_x0 = m_src->x();
            m_y0 = m_src->y();
            m_x1 = m_x0 + m_img->width;
            m_y1 = m_y0 + m_img->height;
        }
        return m_img->data16 + size_t(c) * m_img->planeWords() + size_t(y - m_y0 + m_img->padLines) * m_img->rowWords() +
               size_t(m_img->padWidth) - size_t(m_x0);
    }

private:
    StackTile& m_tile;
    TileStack* m_stack;
    int m_step;
    QList<Asset*> m_known;
    AssetPtr<StackTile> m_src;
    BImage* m_img = nullptr;
    int m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
};

// The taps of one output position along one axis.
std::vector<Tap> tapsFor(float s, int size, bool down, int n)
{
    std::vector<Tap> taps;
    // Outside the image the fraction becomes 0 and the index clamp below does the rest: s = -3.2
    // gives base -3, and the four taps -4 to -1 fall on sample 0.
    const float clamped = s < 0 ? 0.0f : (s >= float(size) ? float(size - 1) : s);
    const float f = clamped - std::floor(clamped);
    const int base = int(s); // the unclamped position, truncated
    auto at = [&](int k) { return std::min(std::max(base + k, 0), size - 1); };
    if (!down) {
        if (f == 0) {
            const float w[4] = {0, 1, 0, 0};
            for (int k = 0; k < 4; ++k)
                taps.push_back({at(k - 1), w[k]});
        } else {
            // At f = 0.5 the weights are -0.125, 0.625, 0.625 and -0.125, which add up to 1.
            const float w[4] = {PostImageFilter::cubic(1 + f), PostImageFilter::cubic(f), PostImageFilter::cubic(1 - f),
                                PostImageFilter::cubic(2 - f)};
            for (int k = 0; k < 4; ++k)
                taps.push_back({at(k - 1), w[k]});
        }
        return taps;
    }
    // Stretches the kernel to reach n source samples to each side, which averages over the samples
    // being merged; multiplying the weights by u brings their sum back to about 1. With n = 4 and
    // v = 0 the kernel values add up to 2 and u is 0.5.
    const float u = 2.0f / float(n);
    // Rounds the fraction to steps of 1 / (2n): n = 4 and f = 0.3 give int(2.9) / 8 = 0.25.
    const float v = float(int(float(n) * f * 2 + 0.5f)) / float(2 * n);
    for (int k = 1 - n; k <= n; ++k)
        taps.push_back({at(k), PostImageFilter::cubic(std::fabs(float(k) - v) * u) * u});
    return taps;
}
} // namespace

PostImageFilter::~PostImageFilter() = default;

// Null when the stack carries no extra settings or another kind of them; the callers treat that as
// pass-through.
const PostImageExtraPipeSettings* PostImageFilter::extra(const PipeSettings& pipe)
{
    return dynamic_cast<const PostImageExtraPipeSettings*>(pipe.extraPipeSettings());
}

float PostImageFilter::cubic(float x)
{
    const float t = std::fabs(x);
    if (t >= 2)
        return 0;
    if (t >= 1)
        return 5 * t * t - t * t * t - 8 * t + 4;
    return t * t * t - 2 * t * t + 1;
}

int PostImageFilter::thresholdDifference(int d, int T)
{
    const int ad = std::abs(d);
    if (T == 0 || ad >= 128 * T)
        return d;
    if (ad < 64 * T)
        return 0;
    // Ramps from 0 at 64 T to the full difference at 128 T, so there is no jump at either end.
    // With T = 1, 96 gives 96 * 32 / 64 = 48 and -96 gives -48.
    return d > 0 ? ad * (d - 64 * T) / (64 * T) : ad * (d + 64 * T) / (64 * T);
}

bool PostImageFilter::needsToRun(const ProcessingSettings&, const PipeSettings& pipe)
{
    return extra(pipe) != nullptr;
}

QSize PostImageFilter::size(const ProcessingSettings&, const PipeSettings& pipe, const QSize& in)
{
    const PostImageExtraPipeSettings* e = extra(pipe);
    if (!e)
        return in;
    const double s = e->scale;
    if (e->region.isNull())
        return QSize(int(in.width() * s + 0.5), int(in.height() * s + 0.5));
    return QSize(int((e->region.right() - e->region.left() + 1) * s + 0.5),
                 int((e->region.bottom() - e->region.top() + 1) * s + 0.5));
}

QTransform PostImageFilter::transform(const ProcessingSettings&, const PipeSettings& pipe, const QSize&)
{
    QTransform t;
    const PostImageExtraPipeSettings* e = extra(pipe);
    if (!e)
        return t;
    if (!e->region.isNull())
        t.translate(e->region.left(), e->region.top());
    t.scale(e->scale, e->scale);
    return t;
}

QList<BaseAssetPtr> PostImageFilter::prerequisites(const ProcessingSettings&, const PipeSettings& pipe,
                                                   StackTile& tile)
{
    const PostImageExtraPipeSettings* e = extra(pipe);
    TileStack* stack = tile.stackPointer();
    if (!e || !stack || step() < 1)
        return {};
    const double s = e->scale;
    const int left = e->region.isNull() ? 0 : e->region.left(), top = e->region.isNull() ? 0 : e->region.top();
    // Nothing moves or gets blurred, so no source tiles are named; copyTile() returns early under
    // the same conditions and must stay in step with this test.
    if (s == 1.0 && left == 0 && top == 0 && !e->sharpen)
        return {};
    const QSize in = stack->sizeAt(step() - 1);
    const QSize ts = pipe.tileSize();
    const int b = pipe.tilePad();
    const int l = int(2 / s + 1);
    // The even kernel reach, worked out as n is in resample(); scale 0.5 gives 5, then 6.
    const int m = l + (l & 1);
    // The source span of the padded tile plus the kernel's reach on both sides. With 256 pixel
    // tiles, a pad of 16, no region and scale 0.5 it is int(576 + 12 + 1.5) = 589. The tile at x
    // 512 then gets c = 986 and asks for columns 985 to 1575, while its taps run from 987 to 1572.
    const int E = int((ts.width() + 2 * b) / s + 2 * m + 1.5), U = int((ts.height() + 2 * b) / s + 2 * m + 1.5);
    const int c = std::max(0, int((tile.x() - b) / s - m) + left);
    const int r = std::max(0, int((tile.y() - b) / s - m) + top);
    const QRect source(QPoint(c - 1, r - 1), QPoint(std::min(c + E, in.width()), std::min(r + U, in.height())));
    QList<BaseAssetPtr> out;
    for (const AssetPtr<StackTile>& t : stack->tilesIn(source, step() - 1))
        out.append(t);
    return out;
}

void PostImageFilter::run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    const PostImageExtraPipeSettings* e = extra(pipe);
    if (!e)
        return;
    tile.ensureImageValid(1, pipe, 3, 2, true);
    AutoUser users;
    for (const BaseAssetPtr& p : tile.prerequisites())
        LayerFilter::waitValid(p.asset(), users);
    if (e->scale == 1.0)
        copyTile(tile, pipe);
    else
        resample(tile, pipe, e->scale < 1.0);
    // Comes after scaling, so it handles output pixels, and before sharpening, so the threshold is
    // applied to differences in the output profile's values.
    if (e->converts()) {
        BString names[2] = {e->inputProfile, e->outputProfile};
        QSharedPointer<ICCTransform> t = ICCManager::instance()->getTransform(2, names, true, 161, nullptr);
        if (t) {
            volatile bool cancel = false;
            t->Apply(tile.image(), cancel, 0, 0, false, 0);
            t->releaseTransform();
        }
    }
    if (e->sharpen)
        sharpen(tile, pipe);
}

void PostImageFilter::copyTile(StackTile& tile, const PipeSettings& pipe)
{
    const PostImageExtraPipeSettings* e = extra(pipe);
    TileStack* stack = tile.stackPointer();
    BImage* out = tile.image();
    if (!e || !stack || !out)
        return;
    const int left = e->region.isNull() ? 0 : e->region.left(), top = e->region.isNull() ? 0 : e->region.top();
    const AssetPtr<StackTile> same = stack->tileAtXY(tile.x(), tile.y(), step() - 1);
    if (!same.isNull() && same->x() == tile.x() && same->y() == tile.y() && left == 0 && top == 0 && !e->sharpen)
        return;
    const QSize in = stack->sizeAt(step() - 1);
    const int b = out->padWidth;
    const QSize ts = pipe.tileSize();
    const QRect dst(QPoint(tile.x() - b + left, tile.y() - b + top),
                    QPoint(tile.x() + ts.width() + b - 1 + left, tile.y() + ts.height() + b - 1 + top));
    for (const BaseAssetPtr& p : tile.prerequisites()) {
        StackTile* st = p.tile();
        BImage* src = st ? st->image() : nullptr;
        if (!src)
            continue;
        const int sb = src->padWidth;
        const QSize a = st->activeSize();
        // A source tile lends its own grid cell, so neighbours do not overlap, and at the image's
        // borders its pad as well. In an image 1000 wide with 256 pixel tiles and a pad of 16, the
        // last tile at 768 has 232 active columns and its right edge moves from 1023 to 1015.
        QRect area(QPoint(st->x(), st->y()), QPoint(st->x() + ts.width() - 1, st->y() + ts.height() - 1));
        if (st->x() == 0)
            area.setLeft(-sb);
        if (st->y() == 0)
            area.setTop(-sb);
        if (st->x() + a.width() >= in.width())
            area.setRight(st->x() + a.width() + sb - 1);
        if (st->y() + a.height() >= in.height())
            area.setBottom(st->y() + a.height() + sb - 1);
        const QRect common = area & dst;
        if (common.isEmpty())
            continue;
        for (int c = 0; c < 3; ++c)
            for (int y = common.top(); y <= common.bottom(); ++y) {
                const uint16_t* s = src->data16 + size_t(c) * src->planeWords() +
                                    size_t(y - st->y() + src->padLines) * src->rowWords() + size_t(common.left() - st->x() + sb);
                uint16_t* d = out->data16 + size_t(c) * out->planeWords() +
                              size_t(y - dst.top()) * out->rowWords() + size_t(common.left() - dst.left());
                std::copy(s, s + common.width(), d);
            }
    }
}

void PostImageFilter::bicubicTile(StackTile& tile, const PipeSettings& pipe) { resample(tile, pipe, false); }

void PostImageFilter::bicubicDownsampleTile(StackTile& tile, const PipeSettings& pipe) { resample(tile, pipe, true); }

void PostImageFilter::resample(StackTile& tile, const PipeSettings& pipe, bool down)
{
    const PostImageExtraPipeSettings* e = extra(pipe);
    TileStack* stack = tile.stackPointer();
    BImage* out = tile.image();
    if (!e || !stack || !out)
        return;
    const QSize in = stack->sizeAt(step() - 1);
    const int W = in.width(), H = in.height();
    const float s = float(e->scale), inv = 1.0f / s;
    const int left = e->region.isNull() ? 0 : e->region.left(), top = e->region.isNull() ? 0 : e->region.top();
    int n = int(2 / s + 1.0f);
    n += n & 1;
    const int b = out->padWidth, bl = out->padLines;
    const int cols = out->paddedWidth(), rows = out->paddedHeight();
    // Source position of the first padded column and row. Output pixel x comes from x / s without
    // a half-pixel shift: at scale 0.5, pixel 10 reads around 20, plus the region's corner.
    const float x0 = float(tile.x() - b) / s + float(left), y0 = float(tile.y() - bl) / s + float(top);

    std::vector<std::vector<Tap>> colTaps(cols);
    for (int j = 0; j < cols; ++j)
        colTaps[j] = tapsFor(float(j) * inv + x0, W, down, n);
    SourceReader reader(tile, step() - 1);
    // Each source row is filtered horizontally once per tile.
    std::map<int, std::vector<uint16_t>> cache;
    // The references returned stay valid while more rows are added, because std::map does not move
    // its elements; src below relies on that.
    auto horizontal = [&](int y) -> const std::vector<uint16_t>& {
        auto it = cache.find(y);
        if (it != cache.end())
            return it->second;
        std::vector<uint16_t> rowOut(size_t(cols) * 3);
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < cols; ++j) {
                float sum = 0;
                for (const Tap& t : colTaps[j]) {
                    // Looked up per tap, as the taps of one pixel can span two tiles; a source
                    // without an image counts as 0.
                    const uint16_t* p = reader.row(t.index, y, c);
                    sum += (p ? float(p[t.index]) : 0.0f) * t.weight;
                }
                rowOut[size_t(c) * cols + j] = clampSum(sum);
            }
        return cache.emplace(y, std::move(rowOut)).first->second;
    };
    for (int i = 0; i < rows; ++i) {
        const std::vector<Tap> rowTaps = tapsFor(float(i) * inv + y0, H, down, n);
        std::vector<const std::vector<uint16_t>*> src;
        for (const Tap& t : rowTaps)
            src.push_back(&horizontal(t.index));
        for (int c = 0; c < 3; ++c) {
            uint16_t* o = out->data16 + size_t(c) * out->planeWords() + size_t(i) * out->rowWords();
            for (int j = 0; j < cols; ++j) {
                float sum = 0;
                for (size_t k = 0; k < rowTaps.size(); ++k)
                    sum += float((*src[k])[size_t(c) * cols + j]) * rowTaps[k].weight;
                o[j] = clampSum(sum);
            }
        }
        // Rows above every later tap are no longer needed.
        const int lowest = rowTaps.front().index;
        // Runs after the output row is written, since src points into the cache. The taps ascend,
        // so the first one is the lowest.
        for (auto it = cache.begin(); it != cache.end() && it->first < lowest - 2;)
            it = cache.erase(it);
    }
}

void PostImageFilter::sharpen(StackTile& tile, const PipeSettings& pipe)
{
    const PostImageExtraPipeSettings* e = extra(pipe);
    BImage* img = tile.image();
    if (!e || !img)
        return;
    const float r = float(e->sharpenRadius);
    if (!(r > 0))
        return;
    // The blur reaches two radii: radius 1.0 gives R = 2 and, once divided by the total, weights
    // near 0.010, 0.208, 0.564, 0.208 and 0.010.
    const int R = int(std::ceil(2 * r));
    std::vector<float> k(size_t(2 * R + 1));
    float total = 0;
    for (int t = -R; t <= R; ++t) {
        k[size_t(t + R)] = float(std::exp(-float(t * t) / (r * r)));
        total += k[size_t(t + R)];
    }
    for (float& w : k)
        w /= total;
    const QSize a = tile.activeSize();
    const int aw = a.width(), ah = a.height();
    const int pw = img->paddedWidth(), ph = img->paddedHeight();
    const int px = img->padWidth, py = img->padLines;
    const float amount = float(e->sharpenAmount) / 100.0f;
    const size_t rw = size_t(img->rowWords());
    for (int c = 0; c < 3; ++c) {
        uint16_t* plane = img->data16 + size_t(c) * img->planeWords();
        // Read from a copy: the result is written in place. Beyond the padded tile the edge repeats.
        std::vector<uint16_t> copy(size_t(pw) * ph);
        for (int y = 0; y < ph; ++y)
            std::copy(plane + size_t(y) * rw, plane + size_t(y) * rw + pw, copy.begin() + size_t(y) * pw);
        // Takes coordinates from the active corner; negative ones reach into the pad, so pixels
        // beside a tile border see their real neighbours as far as the pad goes.
        auto at = [&](int x, int y) {
            const int X = std::min(std::max(x + px, 0), pw - 1), Y = std::min(std::max(y + py, 0), ph - 1);
            return copy[size_t(Y) * pw + X];
        };
        // Horizontally blurred rows -R .. ah - 1 + R over columns 0 .. aw - 1.
        std::vector<uint16_t> hb(size_t(ah + 2 * R) * std::max(aw, 1));
        for (int y = -R; y < ah + R; ++y)
            for (int x = 0; x < aw; ++x) {
                float sum = 0;
                for (int t = -R; t <= R; ++t)
                    sum += float(at(x + t, y)) * k[size_t(t + R)];
                hb[size_t(y + R) * aw + x] = clampSum(sum);
            }
        for (int y = 0; y < ah; ++y) {
            // Writes the active pixels; the pad keeps its unsharpened values.
            uint16_t* o = plane + size_t(y + py) * rw + px;
            for (int x = 0; x < aw; ++x) {
                float sum = 0;
                for (int t = -R; t <= R; ++t)
                    sum += float(hb[size_t(y + t + R) * aw + x]) * k[size_t(t + R)];
                const int p = at(x, y);
                const float blurred = std::min(65535.0f, sum);
                const int d = thresholdDifference(int(blurred - float(p)), e->sharpenThreshold);
                // Moves the pixel away from its blur: p = 1000, blurred = 800, threshold 1 and
                // amount 50 percent give d = -200 and v = 1000 + 100 = 1100.
                const int v = p - int(float(d) * amount);
                o[x] = uint16_t(std::min(std::max(v, 0), 65535));
            }
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createPostImageFilter() { return new PostImageFilter; }
