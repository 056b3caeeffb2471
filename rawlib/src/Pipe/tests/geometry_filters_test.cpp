// The geometry steps: rotation and lens distortion, mirror and crop, rendered through a small
// pipe at two tile sizes and compared with whole-image references.
#include "FilterTestSupport.h"

#include "Utilities/BError.h"
#include "Pipe/CropFilter.h"
#include "Pipe/MirrorFilter.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/SpatialDistortionFilter.h"
#include "Pipe/TileStack.h"

#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>

using namespace filtertest;

namespace {
enum Id { RotateAngle = 63, CropOn = 97, CropWidth = 100, CropHeight = 101, CropLeft = 102, CropTop = 103,
          CropStyle = 104, CropDpi = 105, CropPercent = 106, WarpOn = 107, WarpResize = 112, WarpA = 197,
          WarpB = 198, WarpC = 199, WarpCaOn = 200, WarpCaRc = 201, WarpCaBy = 202, MirrorOn = 208 };

class Geometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        main = addLayer(ps, 0, 0);
    }
    OptionList& o() { return *main->options; }
    void setD(int id, double v) { ASSERT_TRUE(o().setDouble(id, 0, v, false)); }
    void setB(int id, bool v) { ASSERT_TRUE(o().setBool(id, 0, v, false)); }
    void setI(int id, int v) { ASSERT_TRUE(o().setInt(id, 0, v, false)); }
    ProcessingSettings ps;
    SettingsLayer* main = nullptr;
};

// A smooth image (bilinear sampling of it is close to the exact value) with distinct channels.
Plane3 smooth(int w, int h)
{
    Plane3 p(w, h);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.at(x, y, c) = uint16_t(1000 + x * 40 + y * 25 + c * 3000);
    return p;
}

bool samePlanes(const Plane3& a, const Plane3& b)
{
    return a.w == b.w && a.h == b.h && a.v == b.v;
}

PipeSettings pipeAt(int mip, bool crop, const char* reader = "GenericTiff")
{
    return PipeSettings(mip, crop, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString(reader), nullptr);
}

TEST_F(Geometry, DistortionRunsOnlyForHeldTermsThatChangeSomething)
{
    SpatialDistortionFilter f;
    const PipeSettings pipe = pipeAt(0, true);
    struct Case { const char* what; std::function<void()> set; bool warp; bool runs; };
    const Case cases[] = {
        {"nothing held", [] {}, false, false},
        {"warpon with zero terms", [&] { setB(WarpOn, true); }, false, false},
        {"warpon and a", [&] { setB(WarpOn, true); setD(WarpA, 0.01); }, true, true},
        {"terms without warpon", [&] { setD(WarpB, 0.2); }, false, false},
        {"aberration on, zero shifts", [&] { setB(WarpCaOn, true); }, false, false},
        {"aberration on, blue shift", [&] { setB(WarpCaOn, true); setD(WarpCaBy, 1); }, true, true},
        {"warpon zero terms, red shift", [&] { setB(WarpOn, true); setB(WarpCaOn, true); setD(WarpCaRc, -1); }, true, true},
        {"rotation only", [&] { setD(RotateAngle, 2); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o() = OptionList(true);
        c.set();
        EXPECT_EQ(SpatialDistortionFilter::isWarpOn(&o()), c.warp);
        EXPECT_EQ(f.needsToRun(ps, pipe), c.runs);
        EXPECT_EQ(f.isLargeRadius(ps, pipe), c.warp);
    }
    EXPECT_THROW(SpatialDistortionFilter::isWarpOn(nullptr), BError);
    ProcessingSettings none;
    EXPECT_FALSE(f.needsToRun(none, pipe));
}

TEST_F(Geometry, RotationSizeAndTransform)
{
    SpatialDistortionFilter f;
    const PipeSettings pipe = pipeAt(0, true);
    setD(RotateAngle, 90);
    EXPECT_EQ(f.size(ps, pipe, QSize(4000, 3000)), QSize(3000, 4000));
    const QPointF p = f.transform(ps, pipe, QSize(4000, 3000)).map(QPointF(0, 0));
    // Clockwise on screen: the top-left corner goes to the top-right.
    EXPECT_NEAR(p.x(), 3000, 1e-6);
    EXPECT_NEAR(p.y(), 0, 1e-6);
    setD(RotateAngle, 0);
    setB(WarpOn, true);
    setD(WarpA, 0.05);
    EXPECT_TRUE(f.transform(ps, pipe, QSize(4000, 3000)).isIdentity());
    EXPECT_EQ(f.size(ps, pipe, QSize(4000, 3000)), QSize(4000, 3000));
}

// The exact rotation by bilinear sampling, as the output of the step would be without rounding.
double exactRotated(const Plane3& src, double angle, int X, int Y, int c, bool* inside)
{
    const int w = src.w, h = src.h, cw = w / 2, ch = h / 2;
    // The turned image's bounding box, centred on the output.
    const double diag = std::hypot(w, h), a0 = std::atan2(h, w);
    const double W = diag * std::max(std::cos(a0 - angle), std::cos(-a0 - angle));
    const double H = diag * std::max(std::fabs(std::sin(a0 - angle)), std::fabs(std::sin(-a0 - angle)));
    const double ox = cw + (W - w) / 2.0, oy = ch + (H - h) / 2.0;
    const double dx = X - ox, dy = Y - oy;
    const double sx = cw + dx * std::cos(angle) + dy * std::sin(angle) + 0.5;
    const double sy = ch - dx * std::sin(angle) + dy * std::cos(angle) + 0.5;
    const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
    *inside = ix >= 1 && iy >= 1 && ix < w - 2 && iy < h - 2;
    if (!*inside)
        return 0;
    const double fx = sx - ix, fy = sy - iy;
    const double top = src.at(ix, iy, c) * (1 - fx) + src.at(ix + 1, iy, c) * fx;
    const double bottom = src.at(ix, iy + 1, c) * (1 - fx) + src.at(ix + 1, iy + 1, c) * fx;
    return top * (1 - fy) + bottom * fy;
}

TEST_F(Geometry, ThreeDegreeRotationMatchesTheExactOneAndFillsOutside)
{
    const Plane3 src = smooth(700, 450);
    setD(RotateAngle, 3);
    const double angle = 3 * 3.141592653589793 / 180;
    for (const char* reader : {"GenericTiff", "TESTRAW"}) {
        SCOPED_TRACE(reader);
        const Render a = renderThrough(src, {new SpatialDistortionFilter}, 256, reader, &ps, nullptr);
        const Render b = renderThrough(src, {new SpatialDistortionFilter}, 512, reader, &ps, nullptr);
        ASSERT_EQ(a.error, 0);
        ASSERT_EQ(b.error, 0);
        EXPECT_TRUE(samePlanes(a.out, b.out)) << "tiles differ from the whole image";
        const uint16_t fill = std::string(reader) == "TESTRAW" ? 3507 : 32768;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(a.out.at(0, 0, c), fill);
            EXPECT_EQ(a.out.at(a.out.w - 1, a.out.h - 1, c), fill);
        }
        int checked = 0;
        for (int y = 0; y < a.out.h; y += 7)
            for (int x = 0; x < a.out.w; x += 5) {
                bool inside = false;
                const double e = exactRotated(src, angle, x, y, 1, &inside);
                if (!inside)
                    continue;
                ++checked;
                ASSERT_NEAR(a.out.at(x, y, 1), e, 1.0) << x << "," << y;
            }
        EXPECT_GT(checked, 5000);
    }
}

TEST_F(Geometry, StrongDistortionRepeatsTheEdgeAndTilesAgree)
{
    const Plane3 src = gradient(600, 400);
    setB(WarpOn, true);
    setD(WarpA, 0.5); // pincushion: the corners read far outside the image
    setB(WarpCaOn, true);
    setD(WarpCaRc, 4);
    setD(WarpCaBy, -4);
    const Render a = renderThrough(src, {new SpatialDistortionFilter}, 256, "GenericTiff", &ps, nullptr);
    const Render b = renderThrough(src, {new SpatialDistortionFilter}, 512, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(b.error, 0);
    ASSERT_EQ(a.out.w, 600);
    ASSERT_EQ(a.out.h, 400);
    EXPECT_TRUE(samePlanes(a.out, b.out));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(a.out.at(599, 399, c), src.at(599, 399, c)) << c;
    // The centre maps onto itself, sampled half a pixel on: the mean of its four neighbours.
    for (int c = 0; c < 3; ++c) {
        const double mean =
            (src.at(300, 200, c) + src.at(301, 200, c) + src.at(300, 201, c) + src.at(301, 201, c)) / 4.0;
        EXPECT_NEAR(a.out.at(300, 200, c), mean, 1.0) << c;
    }

    // With the resize on the terms are scaled so that the corners stay inside: no edge repeats.
    setB(WarpResize, true);
    setD(WarpA, -0.05);
    setB(WarpCaOn, false);
    const Render r = renderThrough(src, {new SpatialDistortionFilter}, 256, "GenericTiff", &ps, nullptr);
    const Render r2 = renderThrough(src, {new SpatialDistortionFilter}, 512, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(samePlanes(r.out, r2.out));
}

// The red and blue shifts of the chromatic aberration are formed in double precision before the
// scale is held in single precision: for 10.7 the single-precision product gives the next float
// down, a sample a ten-thousandth of a pixel off at 1000 pixels from the centre. Columns that
// alternate black and white make every sample show its position to 1/65535 of a pixel.
TEST_F(Geometry, AberrationShiftsAreFormedInDoublePrecision)
{
    const int w = 2048, h = 16;
    Plane3 src(w, h);
    auto column = [](int x) { return x % 2 ? 65535.0f : 0.0f; };
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                src.at(x, y, c) = uint16_t(column(x));
    for (const auto& shift : {std::make_pair(int(WarpCaRc), 0), std::make_pair(int(WarpCaBy), 2)}) {
        SCOPED_TRACE(shift.second);
        o() = OptionList(true);
        setB(WarpCaOn, true);
        setD(shift.first, 10.7);
        const Render r = renderThrough(src, {new SpatialDistortionFilter}, 256, "GenericTiff", &ps, nullptr);
        ASSERT_EQ(r.error, 0);
        const float H = float(1.0 + 10.7 * 0.005);
        // The general mapping at theta 0 on the middle row: sx = cw + H * dx in single precision.
        const double diag = std::sqrt(double(float(w * w + h * h)));
        const double a0 = std::atan2(float(h), float(w));
        const double ox = w / 2 + (diag * std::cos(a0) - w) / 2;
        const int Y = h / 2;
        int checked = 0, worst = 0;
        for (int X = 0; X < w; ++X) {
            const float dx = float(X - ox);
            const float at = float(w / 2) + H * dx + 0.5f;
            const int ix = int(std::floor(at));
            if (ix < 0 || ix >= w - 1)
                continue;
            const float fx = at - float(ix);
            const float v = column(ix) + (column(ix + 1) - column(ix)) * fx;
            worst = std::max(worst, std::abs(int(r.out.at(X, Y, shift.second)) - int(std::floor(v))));
            ++checked;
        }
        EXPECT_GT(checked, 1800);
        EXPECT_LE(worst, 1);
        // The unshifted green samples half way between its columns.
        EXPECT_EQ(r.out.at(500, Y, 1), 32767);
    }
}

// Where a turned image's output pixel comes from, in source pixels plus one half (as the step
// rounds it): the position exactRotated() samples.
void rotatedSource(const Plane3& src, double angle, int X, int Y, double* px, double* py)
{
    const int w = src.w, h = src.h, cw = w / 2, ch = h / 2;
    const double diag = std::hypot(w, h), a0 = std::atan2(h, w);
    const double W = diag * std::max(std::cos(a0 - angle), std::cos(-a0 - angle));
    const double H = diag * std::max(std::fabs(std::sin(a0 - angle)), std::fabs(std::sin(-a0 - angle)));
    const double dx = X - (cw + (W - w) / 2.0), dy = Y - (ch + (H - h) / 2.0);
    *px = cw + dx * std::cos(angle) + dy * std::sin(angle) + 0.5;
    *py = ch - dx * std::sin(angle) + dy * std::cos(angle) + 0.5;
}

// The edges of a turned image: an output pixel whose source lies a pixel or more past the last
// column or row, or before the first, takes the fill; one less than a pixel before the first
// (truncated to pixel 0) is still sampled. Pixels near the boundaries are left out: the step maps
// in single precision.
TEST_F(Geometry, ATurnedImageIsFilledFromWhereItsSourceEnds)
{
    const Plane3 src = smooth(700, 450);
    for (const double degrees : {3.0, -3.0, 100.0}) {
        SCOPED_TRACE(degrees);
        setD(RotateAngle, degrees);
        const double angle = degrees * 3.141592653589793 / 180;
        const Render r = renderThrough(src, {new SpatialDistortionFilter}, 256, "GenericTiff", &ps, nullptr);
        ASSERT_EQ(r.error, 0);
        // Where a coordinate of n pixels is: past its end or before -1 (filled), in (-1, 0)
        // (sampled), or near a boundary (not judged).
        auto where = [](double p, int n) {
            const double f = p - std::floor(p);
            if (f < 0.05 || f > 0.95)
                return 'n';
            if (p >= n || p < -1)
                return 'f';
            return p < 0 ? 's' : 'i';
        };
        int filled = 0, sampled = 0;
        for (int y = 0; y < r.out.h; ++y)
            for (int x = 0; x < r.out.w; ++x) {
                double px = 0, py = 0;
                rotatedSource(src, angle, x, y, &px, &py);
                const char wx = where(px, src.w), wy = where(py, src.h);
                if (wx == 'n' || wy == 'n')
                    continue;
                if (wx == 'f' || wy == 'f') {
                    // Within a few pixels of the edge: far ones are filled by any rule.
                    if (px < -3 || px > src.w + 2 || py < -3 || py > src.h + 2)
                        continue;
                    ++filled;
                    ASSERT_EQ(r.out.at(x, y, 0), 32768) << x << "," << y << " from " << px << "," << py;
                } else if (wx == 's' || wy == 's') {
                    ++sampled;
                    ASSERT_NE(r.out.at(x, y, 0), 32768) << x << "," << y << " from " << px << "," << py;
                }
            }
        EXPECT_GT(filled, 500);
        EXPECT_GT(sampled, 200);
    }
}

// Leaves the last source tile out of one tile's prerequisites, as a warped outline can, and
// counts that tile's runs.
class ShortListedDistortion : public SpatialDistortionFilter
{
public:
    ShortListedDistortion(int column, int row) : m_column(column), m_row(row) {}
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override
    {
        QList<BaseAssetPtr> all = SpatialDistortionFilter::prerequisites(ps, pipe, tile);
        if (tile.column() == m_column && tile.row() == m_row && all.size() > 1) {
            all.removeLast();
            dropped = true;
        }
        return all;
    }
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override
    {
        if (tile.column() == m_column && tile.row() == m_row)
            ++runs;
        SpatialDistortionFilter::run(ps, pipe, tile);
    }
    std::atomic<int> runs{0};
    std::atomic<bool> dropped{false};

private:
    int m_column, m_row;
};

QStringList& capturedLines()
{
    static QStringList s_lines;
    return s_lines;
}
QMutex& capturedLock()
{
    static QMutex s_lock;
    return s_lock;
}
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&capturedLock());
    capturedLines().append(text);
}

TEST_F(Geometry, AMissedSourceTileBecomesLatePrerequisiteAndTheSecondRunCompletes)
{
    const Plane3 src = gradient(600, 500);
    setB(WarpOn, true);
    setD(WarpA, 0.08);
    const Render whole = renderThrough(src, {new SpatialDistortionFilter}, 256, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(whole.error, 0);

    auto* shortListed = new ShortListedDistortion(1, 1);
    capturedLines().clear();
    QtMessageHandler old = qInstallMessageHandler(&captureMessages);
    const Render r = renderThrough(src, {shortListed}, 256, "GenericTiff", &ps, nullptr);
    qInstallMessageHandler(old);
    ASSERT_EQ(r.error, 0);
    ASSERT_TRUE(shortListed->dropped.load());
    EXPECT_EQ(shortListed->runs.load(), 2);
    EXPECT_TRUE(capturedLines().contains(
        QStringLiteral("<<<<<<<<<<<<<<<<<<<<<<<<<<<<< Extreme Warping! >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>")));
    EXPECT_TRUE(samePlanes(r.out, whole.out));
}

// Counts the runs of every tile.
class CountedDistortion : public SpatialDistortionFilter
{
public:
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override
    {
        {
            QMutexLocker lock(&m_lock);
            ++m_runs[{tile.column(), tile.row()}];
        }
        SpatialDistortionFilter::run(ps, pipe, tile);
    }
    std::map<std::pair<int, int>, int> runs()
    {
        QMutexLocker lock(&m_lock);
        return m_runs;
    }

private:
    QMutex m_lock;
    std::map<std::pair<int, int>, int> m_runs;
};

// A tile's prerequisites are every source tile its outline reaches, corners included: each tile of
// a turned or a warped image finds them all ready and runs once, never as "extreme warping". (Turned
// and warped at once, an outline can miss a source tile; the tile then runs again, as it is allowed to.)
TEST_F(Geometry, EveryTileOfATurnedOrWarpedImageHasItsSourceTilesReadyAndRunsOnce)
{
    const Plane3 src = smooth(700, 450);
    const struct {
        double angle, warp;
    } cases[] = {{3, 0}, {-7, 0}, {30, 0}, {-45, 0}, {60, 0}, {89, 0},
                 {0, 0.08}, {0, -0.08}, {0, 0.25}, {0, -0.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees, warp " << c.warp);
        setD(RotateAngle, c.angle);
        setB(WarpOn, c.warp != 0);
        setD(WarpA, c.warp);
        auto* counted = new CountedDistortion;
        capturedLines().clear();
        QtMessageHandler old = qInstallMessageHandler(&captureMessages);
        const Render r = renderThrough(src, {counted}, 256, "GenericTiff", &ps, nullptr);
        qInstallMessageHandler(old);
        ASSERT_EQ(r.error, 0);
        const std::map<std::pair<int, int>, int> runs = counted->runs();
        ASSERT_EQ(runs.size(), size_t(((r.out.w + 255) / 256) * ((r.out.h + 255) / 256)));
        for (const auto& tile : runs)
            EXPECT_EQ(tile.second, 1) << "tile " << tile.first.first << "," << tile.first.second;
        QMutexLocker lock(&capturedLock());
        for (const QString& line : capturedLines())
            EXPECT_FALSE(line.contains(QLatin1String("Extreme Warping"))) << line.toStdString();
    }
}

TEST_F(Geometry, TurnedAndWarpedCornersRepeatTheImageEdge)
{
    // A smooth image: the warped and turned output's corners read far outside it.
    const Plane3 src = smooth(400, 300);
    setD(RotateAngle, 20);
    setB(WarpOn, true);
    setD(WarpA, 0.3);
    const Render a = renderThrough(src, {new SpatialDistortionFilter}, 256, "GenericTiff", &ps, nullptr);
    const Render b = renderThrough(src, {new SpatialDistortionFilter}, 512, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(b.error, 0);
    EXPECT_TRUE(samePlanes(a.out, b.out));
    // Every output sample, fill never written: each comes from an image pixel (the clamped edge
    // where the source lies outside), so it lies within the image's range.
    for (int c = 0; c < 3; ++c) {
        uint16_t lo = 65535, hi = 0;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                lo = std::min(lo, src.at(x, y, c));
                hi = std::max(hi, src.at(x, y, c));
            }
        for (const QPoint corner : {QPoint(0, 0), QPoint(a.out.w - 1, 0), QPoint(0, a.out.h - 1),
                                    QPoint(a.out.w - 1, a.out.h - 1)}) {
            const uint16_t v = a.out.at(corner.x(), corner.y(), c);
            EXPECT_NE(v, 32768);
            EXPECT_GE(v, lo);
            EXPECT_LE(v, hi);
        }
    }
    // Each output corner reads far beyond the matching image corner: that corner repeats. Past
    // the right and bottom edges the sample is the edge pixel itself; past the left and top the
    // clamped position keeps its fraction, so the value is within one pixel's step of the corner.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(a.out.at(a.out.w - 1, 0, c), src.at(399, 0, c));
        EXPECT_EQ(a.out.at(0, a.out.h - 1, c), src.at(0, 299, c));
        EXPECT_EQ(a.out.at(a.out.w - 1, a.out.h - 1, c), src.at(399, 299, c));
        EXPECT_NEAR(a.out.at(0, 0, c), src.at(0, 0, c), 40 + 25);
    }
}

TEST_F(Geometry, IdentityCoefficientsLeaveTheTile)
{
    // Rotation by a full turn is not 0: the step runs; with 0 and a zero-term warp it does not.
    const Plane3 src = gradient(300, 200);
    setB(WarpOn, true);
    setB(WarpCaOn, true);
    SpatialDistortionFilter f;
    EXPECT_FALSE(f.needsToRun(ps, pipeAt(0, true)));
    const Render a = renderThrough(src, {new SpatialDistortionFilter}, 256, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(a.error, 0);
    EXPECT_TRUE(samePlanes(a.out, src));
}

// Renders and keeps the stack so that the tile borders can be looked at.
struct KeptRender
{
    AssetPtr<TileStack> stack;
    Plane3 out{0, 0};
    int error = 0;
};

KeptRender renderKept(const Plane3& plane, PipeFilter* step, int tileSize, ProcessingSettings* ps)
{
    TileSize::s_width = TileSize::s_height = tileSize;
    auto* pipe = pipetest::newKeptPipe();
    pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
    pipe->addFilter(step, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", ps, nullptr));
    KeptRender r;
    r.stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr, version, 0, true));
    const QSize size = r.stack->size();
    r.out = Plane3(size.width(), size.height());
    if (!pipetest::renderAll(*r.stack, r.out, &r.error) && r.error == 0)
        r.error = -1;
    return r;
}

uint16_t padded(const AssetPtr<StackTile>& t, int x, int y, int c)
{
    BImage* img = t->image();
    return img->data16[size_t(c) * img->planeWords() + size_t(y + img->padLines) * img->rowWords() +
                       size_t(x + img->padWidth)];
}

TEST_F(Geometry, MirrorFlipsRowsAndReflectsTheBorders)
{
    MirrorFilter f;
    EXPECT_FALSE(f.needsToRun(ps, pipeAt(0, true)));
    EXPECT_TRUE(f.transform(ps, pipeAt(0, true), QSize(10, 10)).isIdentity());
    setB(MirrorOn, true);
    EXPECT_EQ(f.transform(ps, pipeAt(0, true), QSize(10, 10)).map(QPointF(2, 3)), QPointF(8, 3));

    // A width with a partial last tile, a tile multiple, and one narrower than a tile.
    for (int w : {700, 512, 100}) {
        SCOPED_TRACE(w);
        const Plane3 src = gradient(w, 300);
        const KeptRender r = renderKept(src, new MirrorFilter, 256, &ps);
        ASSERT_EQ(r.error, 0);
        const Render big = renderThrough(src, {new MirrorFilter}, 512, "GenericTiff", &ps, nullptr);
        ASSERT_EQ(big.error, 0);
        EXPECT_TRUE(samePlanes(r.out, big.out)) << "tiles of 256 and 512 differ";
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < src.h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(r.out.at(x, y, c), src.at(w - 1 - x, y, c)) << x << "," << y;
        const int b = r.stack->tilePad();
        const AssetPtr<StackTile> first = r.stack->tileAt(0, 0);
        const int lastCol = (w - 1) / 256;
        const AssetPtr<StackTile> last = r.stack->tileAt(lastCol, 0);
        for (int k = 0; k < b; ++k)
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(padded(first, -1 - k, 10, c), r.out.at(k, 10, c));
                EXPECT_EQ(padded(last, w - last->x() + k, 10, c), r.out.at(w - 1 - k, 10, c));
            }
        if (lastCol > 0) {
            // A middle border comes from the mirrored source, no reflection.
            const AssetPtr<StackTile> mid = r.stack->tileAt(1, 0);
            for (int k = 1; k <= b; ++k)
                EXPECT_EQ(padded(mid, -k, 20, 0), src.at(w - 1 - (mid->x() - k), 20, 0));
        }
    }
}

TEST_F(Geometry, CropRectangles)
{
    struct Case {
        const char* what;
        int w, h, mip;
        bool flag;
        std::function<void()> set;
        QRectF expected;
    };
    const Case cases[] = {
        {"defaults centred", 1500, 1000, 1, true, [&] { setB(CropOn, true); }, QRectF(0, 0, 1500, 1000)},
        {"defaults at mip 0", 3000, 2000, 0, true, [&] { setB(CropOn, true); }, QRectF(-1, -1, 3000, 2000)},
        {"defaults on 4000 x 2000", 4000, 2000, 0, true, [&] { setB(CropOn, true); }, QRectF(0, -1, 3000, 2000)},
        {"style 1 at mip 2", 1000, 750, 2, true,
         [&] {
             setB(CropOn, true);
             setI(CropStyle, 1);
             setD(CropWidth, 800);
             setD(CropHeight, 600);
             setD(CropLeft, 0.25);
             setD(CropTop, 0.25);
         },
         QRectF(250, 188, 200, 150)},
        {"cropdpi 0", 3000, 2000, 0, true, [&] { setB(CropOn, true); setD(CropDpi, 0); }, QRectF(1500, 1000, 0, 0)},
        {"crop off", 3000, 2000, 0, true, [] {}, QRectF(0, 0, 3000, 2000)},
        {"no crop flag", 3000, 2000, 0, false, [&] { setB(CropOn, true); }, QRectF(0, 0, 3000, 2000)},
        {"NaN left", 3000, 2000, 0, true,
         [&] { setB(CropOn, true); setD(CropLeft, std::nan("")); setD(CropTop, 0.1); }, QRectF(0, 0, 3000, 2000)},
        {"infinite width", 3000, 2000, 0, true,
         [&] { setB(CropOn, true); setI(CropStyle, 1); setD(CropWidth, INFINITY); }, QRectF(0, 0, 3000, 2000)},
        {"negative height", 3000, 2000, 0, true,
         [&] { setB(CropOn, true); setI(CropStyle, 1); setD(CropHeight, -50); }, QRectF(0, 0, 3000, 2000)},
        {"ratio with a zero side", 3000, 2000, 0, true,
         [&] { setB(CropOn, true); setD(CropHeight, 0); }, QRectF(0, 0, 3000, 2000)},
    };
    CropFilter f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o() = OptionList(true);
        c.set();
        const PipeSettings pipe = pipeAt(c.mip, c.flag);
        EXPECT_EQ(CropFilter::cropRect(ps, pipe, QSize(c.w, c.h)), c.expected);
        const QSize s = f.size(ps, pipe, QSize(c.w, c.h));
        EXPECT_EQ(s, c.flag ? c.expected.size().toSize() : QSize(c.w, c.h));
    }
    ProcessingSettings none;
    EXPECT_EQ(CropFilter::cropRect(none, pipeAt(0, true), QSize(30, 20)), QRectF(0, 0, 30, 20));
    EXPECT_FALSE(f.needsToRun(none, pipeAt(0, true)));
}

TEST_F(Geometry, CropCopiesByOffsetAndClearsBeyondTheBorder)
{
    setB(CropOn, true);
    setI(CropStyle, 1);
    setD(CropWidth, 300);
    setD(CropHeight, 200);
    setD(CropLeft, 0.2);
    setD(CropTop, 0.1);
    const Plane3 src = gradient(800, 600);
    const QRectF r = CropFilter::cropRect(ps, pipeAt(0, true), QSize(800, 600));
    ASSERT_EQ(r, QRectF(160, 60, 300, 200));
    const KeptRender a = renderKept(src, new CropFilter, 256, &ps);
    const Render b = renderThrough(src, {new CropFilter}, 512, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(b.error, 0);
    ASSERT_EQ(a.out.w, 300);
    ASSERT_EQ(a.out.h, 200);
    EXPECT_TRUE(samePlanes(a.out, b.out));
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                ASSERT_EQ(a.out.at(x, y, c), src.at(x + 160, y + 60, c));
    // The tile's border left of and above the crop keeps the image; beyond the crop's right and
    // bottom edge by more than the border it is 0.
    const AssetPtr<StackTile> t = a.stack->tileAt(1, 0);
    const int b0 = a.stack->tilePad();
    EXPECT_EQ(padded(t, -1, -1, 0), src.at(160 + 256 - 1, 60 - 1, 0));
    EXPECT_EQ(padded(t, 300 - 256 + b0, 10, 0), 0);
    EXPECT_EQ(padded(t, 300 - 256 + b0 - 1, 10, 0), src.at(160 + 300 + b0 - 1, 70, 0));
}

TEST_F(Geometry, FactoriesMakeTheRealSteps)
{
    std::unique_ptr<PipeFilter> s(PipeFilterFactories::createSpatialDistortionFilter());
    std::unique_ptr<PipeFilter> m(PipeFilterFactories::createMirrorFilter());
    std::unique_ptr<PipeFilter> c(PipeFilterFactories::createCropFilter());
    EXPECT_NE(dynamic_cast<SpatialDistortionFilter*>(s.get()), nullptr);
    EXPECT_EQ(m->name(), "Mirror");
    EXPECT_NE(dynamic_cast<CropFilter*>(c.get()), nullptr);
}
} // namespace
