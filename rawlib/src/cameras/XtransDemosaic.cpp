#include "cameras/XtransDemosaic.h"
#include "cameras/DemosaicRoots.h"

#include "Pipe/ICameraImage.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "Utilities/Image/BufferedPointer.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using DemosaicRoots::fromRoot;
using DemosaicRoots::rootTable;

inline int mod6(int v)
{
    const int m = v % 6;
    return m < 0 ? m + 6 : m;
}

const int kAxes[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
const int kReach = 2; // greens are never further than this along an axis, and the gradients stay inside it

// One axis through a red or blue site: the nearest greens on either side (a before, b after) and
// the pairs of neighbouring greens along the axis around the site, whose differences give its
// gradient.
struct Axis
{
    int dx, dy, a, b;
    std::vector<std::pair<int, int>> pairs; // (x, y) of the first green; the second is one step on
};

struct Site
{
    int colour;
    std::vector<Axis> axes;
};

// Both axes' greens of every red and blue site, or none when some site has no axis with greens
// on both sides within reach.
bool siteAxes(const XtransDemosaic::Pattern& p, Site (&sites)[6][6])
{
    auto colour = [&](int x, int y) { return p[mod6(y)][mod6(x)]; };
    for (int py = 0; py < 6; ++py)
        for (int px = 0; px < 6; ++px) {
            Site& s = sites[py][px];
            s.colour = p[py][px];
            s.axes.clear();
            if (s.colour == 1)
                continue;
            for (const auto& d : kAxes) {
                auto nearest = [&](int sign) {
                    for (int k = 1; k <= kReach; ++k)
                        if (colour(px + sign * k * d[0], py + sign * k * d[1]) == 1)
                            return k;
                    return 0;
                };
                Axis axis{d[0], d[1], nearest(-1), nearest(1), {}};
                if (!axis.a || !axis.b)
                    continue;
                for (int y = -kReach; y <= kReach; ++y)
                    for (int x = -kReach; x <= kReach; ++x) {
                        const int x2 = x + d[0], y2 = y + d[1];
                        if (std::abs(x2) <= kReach && std::abs(y2) <= kReach && colour(px + x, py + y) == 1 &&
                            colour(px + x2, py + y2) == 1)
                            axis.pairs.emplace_back(x, y);
                    }
                s.axes.push_back(std::move(axis));
            }
            if (s.axes.empty())
                return false;
        }
    return true;
}

// A triangle of three sites of one colour around a pixel, within reach, holding the pixel: the
// barycentric weights interpolate linearly at it. Weighted by the inverse of the weights' spread
// (the sum of b times the squared distance, what a curved field's error grows with).
struct Corner
{
    int x[3], y[3];
    float b[3];
    float weight;
};

// The axes of every red and blue site and the nearest triangles of each colour around every
// pixel; false when the layout has another colour or some pixel lacks either.
bool layout(const XtransDemosaic::Pattern& p, Site (&sites)[6][6], std::vector<Corner> (&corners)[6][6][3])
{
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            if (p[y][x] > 2)
                return false;
    if (!siteAxes(p, sites))
        return false;
    for (int py = 0; py < 6; ++py)
        for (int px = 0; px < 6; ++px)
            for (int c = 0; c < 3; c += 2) {
                std::vector<std::pair<int, int>> around;
                for (int y = -kReach; y <= kReach; ++y)
                    for (int x = -kReach; x <= kReach; ++x)
                        if ((x || y) && p[mod6(py + y)][mod6(px + x)] == c)
                            around.emplace_back(x, y);
                std::vector<std::pair<float, Corner>> found;
                const size_t n = around.size();
                for (size_t a = 0; a < n; ++a)
                    for (size_t b = a + 1; b < n; ++b)
                        for (size_t k = b + 1; k < n; ++k) {
                            const int ax = around[a].first, ay = around[a].second, bx = around[b].first,
                                      by = around[b].second, cx = around[k].first, cy = around[k].second;
                            const int den = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
                            if (den == 0)
                                continue;
                            const int na = (by - cy) * (-cx) + (cx - bx) * (-cy);
                            const int nb = (cy - ay) * (-cx) + (ax - cx) * (-cy);
                            const int nc = den - na - nb;
                            // All three of the same sign as den: the pixel is inside or on an edge.
                            if ((den > 0 && (na < 0 || nb < 0 || nc < 0)) || (den < 0 && (na > 0 || nb > 0 || nc > 0)))
                                continue;
                            Corner t{{ax, bx, cx}, {ay, by, cy}, {float(na) / den, float(nb) / den, float(nc) / den}, 0};
                            float spread = 0;
                            for (int v = 0; v < 3; ++v)
                                spread += t.b[v] * float(t.x[v] * t.x[v] + t.y[v] * t.y[v]);
                            t.weight = 1.0f / spread;
                            found.emplace_back(spread, t);
                        }
                if (found.empty())
                    return false;
                std::sort(found.begin(), found.end(),
                          [](const std::pair<float, Corner>& l, const std::pair<float, Corner>& r) {
                              return l.first < r.first;
                          });
                // The tightest few: wider ones only blur the colour.
                const float limit = 2.0f * found.front().first;
                std::vector<Corner>& list = corners[py][px][c];
                list.clear();
                for (const auto& f : found)
                    if (f.first <= limit && list.size() < 6)
                        list.push_back(f.second);
            }
    return true;
}

// The layout's tables, made once for a pattern and shared by every tile: a file's pattern is the
// same for all its tiles, and the search over the triangles is the costliest part of a tile's set-up.
struct Tables
{
    XtransDemosaic::Pattern pattern;
    bool usable = false;
    Site sites[6][6];
    std::vector<Corner> corners[6][6][3];
};

std::shared_ptr<const Tables> tablesFor(const XtransDemosaic::Pattern& p)
{
    static std::mutex lock;
    static std::shared_ptr<const Tables> last;
    std::lock_guard<std::mutex> hold(lock);
    if (last && std::memcmp(last->pattern, p, sizeof p) == 0)
        return last;
    auto made = std::make_shared<Tables>();
    std::memcpy(made->pattern, p, sizeof p);
    made->usable = layout(p, made->sites, made->corners);
    last = made;
    return last;
}

} // namespace

bool XtransDemosaic::usable(const Pattern& pattern) { return tablesFor(pattern)->usable; }

bool XtransDemosaic::run(const Mosaic& in, const Planes& out, int width, int height, int x0, int y0,
                         const Pattern& pattern, int threshold)
{
    const int pad = out.pad;
    const int g = pad + kReach; // green and the differences at their own sites, as far as the triangles reach
    const int r = g + kReach;   // and the samples as far as the green estimates reach
    if (width < 1 || height < 1 || pad < 0 || in.border < r)
        return false;
    const std::shared_ptr<const Tables> tables = tablesFor(pattern);
    if (!tables->usable)
        return false;
    const auto& sites = tables->sites;
    const auto& corners = tables->corners;

    const float* root = rootTable();
    const float flat = float(std::max(1, threshold));
    auto raw = [&](int i, int j) -> int { return in.origin[ptrdiff_t(j) * in.row + ptrdiff_t(i) * in.pixel]; };

    // All planes share one frame reaching r pixels beyond the area.
    const int rw = width + 2 * r;
    const size_t area = size_t(rw) * size_t(height + 2 * r);
    std::vector<float> planes(3 * area);
    float* const S = planes.data();
    float* const G = S + area;
    float* const E = G + area; // red or blue less green, at red and blue sites
    auto at = [&](int i, int j) { return ptrdiff_t(j + r) * rw + ptrdiff_t(i + r); };
    for (int j = -r; j < height + r; ++j) {
        float* row = S + at(0, j);
        for (int i = -r; i < width + r; ++i)
            row[i] = root[raw(i, j)];
    }

    // Offsets in the frame of each phase's axes and triangles.
    struct AxisOffsets
    {
        ptrdiff_t before, after;
        float wBefore, wAfter, perStep, perPair;
        std::vector<std::pair<ptrdiff_t, ptrdiff_t>> pairs;
    };
    struct Triangle
    {
        ptrdiff_t at[3];
        float b[3];
        float weight;
    };
    std::vector<AxisOffsets> axes[6][6];
    std::vector<Triangle> triangles[6][6][3];
    auto offset = [&](int dx, int dy) { return ptrdiff_t(dy) * rw + dx; };
    for (int py = 0; py < 6; ++py)
        for (int px = 0; px < 6; ++px) {
            for (const Axis& a : sites[py][px].axes) {
                AxisOffsets o;
                o.before = -a.a * offset(a.dx, a.dy);
                o.after = a.b * offset(a.dx, a.dy);
                o.wBefore = float(a.b) / float(a.a + a.b);
                o.wAfter = float(a.a) / float(a.a + a.b);
                o.perStep = 1.0f / float(a.a + a.b);
                o.perPair = a.pairs.empty() ? 0.0f : 1.0f / float(a.pairs.size());
                for (const auto& q : a.pairs)
                    o.pairs.emplace_back(offset(q.first, q.second), offset(q.first + a.dx, q.second + a.dy));
                axes[py][px].push_back(std::move(o));
            }
            for (int c = 0; c < 3; c += 2)
                for (const Corner& t : corners[py][px][c])
                    triangles[py][px][c].push_back({{offset(t.x[0], t.y[0]), offset(t.x[1], t.y[1]),
                                                     offset(t.x[2], t.y[2])},
                                                    {t.b[0], t.b[1], t.b[2]},
                                                    t.weight});
        }

    // Green: kept at green sites; at red and blue sites the axes' linear estimates weighted by the
    // inverse fourth power of their gradients plus the threshold, so that an edge's own axis wins
    // and a flat area weighs all alike.
    for (int j = -g; j < height + g; ++j) {
        const int py = mod6(y0 + j);
        for (int i = -g; i < width + g; ++i) {
            const int px = mod6(x0 + i);
            const ptrdiff_t p = at(i, j);
            const int c = pattern[py][px];
            if (c == 1) {
                G[p] = S[p];
                continue;
            }
            const float* s = S + p;
            float sum = 0, weights = 0;
            for (const AxisOffsets& a : axes[py][px]) {
                const float before = s[a.before], after = s[a.after];
                float pairs = 0;
                for (const auto& q : a.pairs)
                    pairs += std::abs(s[q.first] - s[q.second]);
                const float gradient = flat + std::abs(after - before) * a.perStep + pairs * a.perPair;
                const float square = gradient * gradient;
                const float w = 1.0f / (square * square);
                sum += w * (a.wBefore * before + a.wAfter * after);
                weights += w;
            }
            G[p] = sum / weights;
            E[p] = s[0] - G[p];
        }
    }

    // Red and blue less green at every pixel: the linear interpolations over the triangles of
    // that colour's sites around it (exact on a linear ramp whatever the layout's phase), each
    // weighted by how alike its corners' greens are to the pixel's, and at the colour's own site
    // its own difference as one more such estimate. At red and blue sites green is then the
    // sample less that difference, which keeps neutral areas neutral where the first estimates
    // of green scatter.
    // The site's own difference weighs little: it carries the first green estimate's whole error,
    // which the triangles around average out.
    const float ownWeight = 0.02f / flat;
    for (int j = -pad; j < height + pad; ++j) {
        const int py = mod6(y0 + j);
        uint16_t* row = out.origin + ptrdiff_t(j) * out.row;
        for (int i = -pad; i < width + pad; ++i) {
            const int px = mod6(x0 + i);
            const ptrdiff_t p = at(i, j);
            const int own = pattern[py][px];
            const float green = G[p];
            float d[3] = {0, 0, 0};
            for (int c = 0; c < 3; c += 2) {
                float sum = 0, weights = 0;
                if (own == c) {
                    sum = ownWeight * E[p];
                    weights = ownWeight;
                }
                for (const Triangle& t : triangles[py][px][c]) {
                    const float* e = E + p;
                    const float* q = G + p;
                    const float gradient = flat + t.b[0] * std::abs(q[t.at[0]] - green) +
                                           t.b[1] * std::abs(q[t.at[1]] - green) +
                                           t.b[2] * std::abs(q[t.at[2]] - green);
                    const float w = t.weight / gradient;
                    sum += w * (t.b[0] * e[t.at[0]] + t.b[1] * e[t.at[1]] + t.b[2] * e[t.at[2]]);
                    weights += w;
                }
                d[c] = sum / weights;
            }
            const float s = S[p];
            const float gOut = own == 1 ? s : s - d[own];
            // The sampled colour is kept as it was.
            const uint16_t sample = uint16_t(raw(i, j));
            uint16_t* v = row + ptrdiff_t(i) * out.pixel;
            v[0] = own == 0 ? sample : fromRoot(gOut + d[0]);
            v[out.plane] = own == 1 ? sample : fromRoot(gOut);
            v[2 * out.plane] = own == 2 ? sample : fromRoot(gOut + d[2]);
        }
    }
    return true;
}

namespace {

// The engine's X-Trans layout, from the clip's corner; false when it holds none.
bool layoutOf(const ICameraReaderEngine& engine, XtransDemosaic::Pattern& pattern)
{
    if (!engine.isXtransFilter())
        return false;
    // The DNG record is only read here; the engine offers it through a non-const accessor alone.
    const tag_dngcamerainfo& info = const_cast<ICameraReaderEngine&>(engine).dngInfo();
    if (!info.cfaPattern || info.cfaRepeatRows != 6 || info.cfaRepeatCols != 6)
        return false;
    for (int k = 0; k < 36; ++k)
        pattern[k / 6][k % 6] = info.cfaPattern[k];
    return XtransDemosaic::usable(pattern);
}

} // namespace

int XtransDemosaic::runDemosaic(const ICameraReaderEngine& engine, ICameraImageTile* tile, ICameraImage* mosaic)
{
    Pattern pattern;
    if (!tile || !mosaic || !layoutOf(engine, pattern))
        return 0;
    // The tile hands out a wrapper the caller owns.
    const std::unique_ptr<ICameraImage> owned(tile->image());
    ICameraImage* image = owned.get();
    if (!image)
        return 0;
    const int width = image->width(), height = image->height();
    const int pad = (image->paddedWidth() - width) / 2;
    const int border = (mosaic->paddedWidth() - mosaic->width()) / 2;
    const int borderY = (mosaic->paddedHeight() - mosaic->height()) / 2;
    if (mosaic->width() < width || mosaic->height() < height || pad < 0 || std::min(border, borderY) < pad + 4 ||
        (image->paddedHeight() - height) / 2 != pad)
        return 0;
    Mosaic in{mosaic->scanLine16(0), mosaic->nextPixel16(), mosaic->rowWords(), std::min(border, borderY)};
    Planes out{image->scanLine16(0), image->nextPixel16(), image->rowWords(), image->planeWords(), pad};
    return run(in, out, width, height, tile->x(), tile->y(), pattern, engine.interpThresh()) ? 1 : 0;
}

int XtransDemosaic::runBin(const ICameraReaderEngine& engine, const ICameraImageUncompressedRawData& raw,
                           ICameraImageTile* tile)
{
    Pattern pattern;
    if (!tile || !layoutOf(engine, pattern))
        return 0;
    const std::unique_ptr<ICameraImage> image(tile->image());
    const QSharedPointer<ICameraImagePipeSettings> settings = tile->pipeSettings();
    if (!image || !settings)
        return 0;
    const int pad = settings->tilePad(), mip = settings->mip();
    if (pad < 0 || mip < 1 || mip > 15)
        return 0;
    const int scale = 1 << mip;
    const int W = engine.rawWidth(), H = engine.rawHeight();
    const QRect area = engine.rawClipRect() & QRect(0, 0, W, H);
    if (area.isEmpty())
        return 0;

    // The rows come straight from memory, or are copied out of the buffer through a cursor of
    // this tile's own.
    const unsigned short* direct = raw.hasBufferedPointer() ? nullptr : raw.rawData();
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> owner, cursor;
    if (!direct) {
        owner.reset(raw.rawBufferedPointer());
        if (!owner || owner->size() < uint64_t(W) * uint64_t(H))
            return 0;
        cursor.reset(owner->clonedPtr());
        if (!cursor)
            return 0;
    }
    const int span = scale + 2; // the block and one sample around it: every 3x3 holds all colours
    std::vector<unsigned short> lines(size_t(span) * size_t(W));
    const unsigned short* rows[18];

    auto inside = [&](int start, int first, int last) { return std::max(first, std::min(start, last + 1 - span)); };
    auto clampX = [&](int x) { return std::min(std::max(x, area.left()), area.right()); };
    auto clampY = [&](int y) { return std::min(std::max(y, area.top()), area.bottom()); };
    const int width = image->width(), height = image->height();
    const ptrdiff_t pixel = image->nextPixel16(), plane = image->planeWords();
    for (int j = -pad; j < height + pad; ++j) {
        // Windows beyond the picture's edge move inside it, so that they keep every colour.
        const int top = inside(area.top() + (tile->y() + j) * scale - 1, area.top(), area.bottom());
        int ys[18];
        for (int k = 0; k < span; ++k) {
            ys[k] = clampY(top + k);
            if (direct) {
                rows[k] = direct + size_t(ys[k]) * size_t(W);
                continue;
            }
            unsigned short* line = lines.data() + size_t(k) * size_t(W);
            cursor->seek((unsigned long)(uint64_t(ys[k]) * uint64_t(W)));
            cursor->copyTo(line, (unsigned long)W);
            rows[k] = line;
        }
        uint16_t* out = image->scanLine16(j);
        for (int i = -pad; i < width + pad; ++i) {
            const int left = inside(area.left() + (tile->x() + i) * scale - 1, area.left(), area.right());
            unsigned sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
            for (int k = 0; k < span; ++k) {
                const uint8_t* colours = pattern[mod6(ys[k] - area.top())];
                for (int m = 0; m < span; ++m) {
                    const int x = clampX(left + m);
                    const int c = colours[mod6(x - area.left())];
                    sum[c] += rows[k][x];
                    ++count[c];
                }
            }
            uint16_t* px = out + ptrdiff_t(i) * pixel;
            for (int c = 0; c < 3; ++c)
                px[ptrdiff_t(c) * plane] = uint16_t(count[c] ? (sum[c] + count[c] / 2) / count[c] : 0);
        }
    }
    return 1;
}
