// The healing-clone algorithm on small arrays, and the blemish step over a small pipe: the
// renderer's cache and restart, its painting rule, reading past the image edge, and the filter's
// replacement, blending and waiting for a region's alpha image.
#include "FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Regions/CircularRegion.h"
#include "Pipe/HealingClone.h"
#include "Pipe/HealingCloneFilter.h"
#include "Pipe/HealingCloneRenderer.h"
#include "Pipe/HealingRenderer.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/Settings.h"
#include "Regions/ShapeCloneRegions.h"
#include "Utilities/Image/TileProcessingRect.h"
#include "Pipe/TileStack.h"

#include <QDir>
#include <QImage>
#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <cmath>

using namespace filtertest;
using HealingClone::Image;
using HealingClone::Pixel;
using HealingClone::Segment;

namespace {
// ---- the algorithm ----

TEST(HealingCloneAlgorithm, RelaxationFactorTable)
{
    struct Case { double pixels, epsilon, omega; };
    const Case cases[] = {{400, 0.01, 1.2},       {10000, 0.01, 1.7802},  {10000, 0.05, 1.6558},
                          {10000, 0.002, 1.8242}, {10000, 0.006, 1.8007}, {1000000, 0.01, 1.9723}};
    for (const Case& c : cases)
        EXPECT_NEAR(HealingClone::relaxationFactor(c.pixels, c.epsilon), c.omega, 0.00005)
            << c.pixels << " " << c.epsilon;
}

// A W x H frame with a rectangular interior (columns 1 .. W - 2 of rows 1 .. H - 2).
std::vector<std::vector<Segment>> boxSegments(int w, int h)
{
    std::vector<std::vector<Segment>> s(static_cast<size_t>(h));
    for (int y = 1; y + 1 < h; ++y)
        s[size_t(y)].push_back({1, uint64_t(w - 1)});
    return s;
}

Image filled(int w, int h, const std::function<Pixel(int, int)>& f)
{
    Image img(static_cast<unsigned long>(w), static_cast<unsigned long>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.at(unsigned(x), unsigned(y)) = f(x, y);
    return img;
}

TEST(HealingCloneAlgorithm, AFrameRatioEverywhereHealsToSourceTimesIt)
{
    const int w = 23, h = 17;
    const Image source = filled(w, h, [](int x, int y) {
        return Pixel{{uint16_t(1000 + 37 * x + 11 * y), uint16_t(2000 + 5 * x * y), uint16_t(300 + 97 * y)}};
    });
    // The frame is the source times 3; the interior holds anything.
    Image target = filled(w, h, [&](int x, int y) {
        const Pixel& s = source.at(unsigned(x), unsigned(y));
        const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        return frame ? Pixel{{uint16_t(3 * s[0]), uint16_t(3 * s[1]), uint16_t(3 * s[2])}} : Pixel{{7, 65000, 12345}};
    });
    std::atomic<bool> cancel{false};
    HealingClone::clone(target, source, boxSegments(w, h), 0.01, cancel, {0, 1});
    ASSERT_EQ(target.width(), unsigned(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(target.at(unsigned(x), unsigned(y))[c], 3 * source.at(unsigned(x), unsigned(y))[c])
                    << x << "," << y << " " << c;
}

// The healed ratio is the smooth field the frame gives: a ratio that changes evenly across the
// frame (a plane) is its own solution, so every healed pixel, the first and last of each run
// included, is the source times the plane. Each row holds two runs, parted by a frame column.
TEST(HealingCloneAlgorithm, EveryPixelOfEveryRunReachesTheSmoothField)
{
    const int w = 31, h = 19, wall = 14;
    auto ratio = [](int x, int y) { return 1.0 + 0.04 * x + 0.025 * y; };
    const Image source = filled(w, h, [](int x, int y) {
        return Pixel{{uint16_t(1000 + 13 * x), uint16_t(1500 + 7 * y), uint16_t(900 + 3 * x + 5 * y)}};
    });
    std::vector<std::vector<Segment>> runs(static_cast<size_t>(h));
    for (int y = 1; y + 1 < h; ++y)
        runs[size_t(y)] = {{1, uint64_t(wall)}, {uint64_t(wall + 1), uint64_t(w - 1)}};
    auto inside = [&](int x, int y) { return y > 0 && y + 1 < h && x > 0 && x + 1 < w && x != wall; };
    // Outside the runs the target is the source times the plane; inside it holds anything.
    Image target = filled(w, h, [&](int x, int y) {
        const Pixel& s = source.at(unsigned(x), unsigned(y));
        if (inside(x, y))
            return Pixel{{40000, 3, 60000}};
        Pixel p;
        for (int c = 0; c < 3; ++c)
            p[c] = uint16_t(std::lround(s[c] * ratio(x, y)));
        return p;
    });
    std::atomic<bool> cancel{false};
    HealingClone::clone(target, source, runs, 1e-6, cancel, {0, 1});
    ASSERT_EQ(target.width(), unsigned(w));
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const double want = source.at(unsigned(x), unsigned(y))[c] * ratio(x, y);
                EXPECT_NEAR(target.at(unsigned(x), unsigned(y))[c], want, 2.0) << x << "," << y << " " << c;
            }
}

TEST(HealingCloneAlgorithm, FewerThanThreeRowsOnlyApplyTheOutputRule)
{
    // No interior: the output is source times ratio, rounded; a zero source gives 0.
    const Image source = filled(4, 2, [](int x, int y) { return Pixel{{uint16_t(x * y), 3, 2}}; });
    Image target = filled(4, 2, [](int x, int) { return Pixel{{uint16_t(100 + x), 7, 1}}; });
    std::atomic<bool> cancel{false};
    HealingClone::clone(target, source, std::vector<std::vector<Segment>>(2), 0.01, cancel, {0, 1});
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(target.at(unsigned(x), 0)[0], 0);                       // source 0
        EXPECT_EQ(target.at(unsigned(x), 1)[0], x == 0 ? 0 : 100 + x);   // target / source * source
        EXPECT_EQ(target.at(unsigned(x), 1)[1], 7);
        EXPECT_EQ(target.at(unsigned(x), 1)[2], 1);                        // 0.5 * 2 = 1
    }
}

TEST(HealingCloneAlgorithm, CancelSetBeforeTheCallEmptiesTheTargetAndLeavesTheSource)
{
    const Image source = filled(9, 9, [](int x, int y) { return Pixel{{uint16_t(x + 1), uint16_t(y + 1), 5}}; });
    const Image copy = source;
    Image target = source;
    std::atomic<bool> cancel{true};
    HealingClone::clone(target, source, boxSegments(9, 9), 0.01, cancel, {0, 1});
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(target.width(), 0u);
    EXPECT_EQ(target.height(), 0u);
    EXPECT_TRUE(source == copy);
}

TEST(HealingCloneAlgorithm, OutputsAreHeldToSixteenBits)
{
    // Frame ratio 65535 (source 1, target 65535): an interior source of 2 would give 131070.
    const int w = 7, h = 7;
    const Image source = filled(w, h, [&](int x, int y) {
        const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        return frame ? Pixel{{1, 1, 3}} : Pixel{{2, 0, 1}};
    });
    Image target = filled(w, h, [&](int, int) { return Pixel{{65535, 65535, 1}}; });
    std::atomic<bool> cancel{false};
    HealingClone::clone(target, source, boxSegments(w, h), 0.01, cancel, {0, 1});
    EXPECT_EQ(target.at(3, 3)[0], 65535); // above 65535
    EXPECT_EQ(target.at(3, 3)[1], 0);     // a zero source
    EXPECT_EQ(target.at(3, 3)[2], 0);     // 1 / 3 rounds below 1
    EXPECT_EQ(target.at(0, 0)[2], 1);
}

TEST(HealingCloneAlgorithm, AnEpsilonThatCannotEndTheSweepsIsReplaced)
{
    const int w = 12, h = 10;
    const Image source = filled(w, h, [](int x, int y) { return Pixel{{uint16_t(500 + x), uint16_t(600 + y), 700}}; });
    for (double bad : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(bad);
        Image target = filled(w, h, [](int x, int) { return Pixel{{uint16_t(1000 + 3 * x), 1200, 1400}}; });
        Image reference = target;
        std::atomic<bool> cancel{false};
        HealingClone::clone(target, source, boxSegments(w, h), bad, cancel, {0, 1}); // returns at all
        HealingClone::clone(reference, source, boxSegments(w, h), HealingClone::kDefaultEpsilon, cancel, {0, 1});
        EXPECT_TRUE(target == reference);
    }
    EXPECT_DOUBLE_EQ(HealingCloneRenderer::epsilonFromSetting(QVariant(0.0)), 0.01);
    EXPECT_DOUBLE_EQ(HealingCloneRenderer::epsilonFromSetting(QVariant(-3)), 0.01);
    EXPECT_DOUBLE_EQ(HealingCloneRenderer::epsilonFromSetting(QVariant(QStringLiteral("nan"))), 0.01);
    EXPECT_DOUBLE_EQ(HealingCloneRenderer::epsilonFromSetting(QVariant(QStringLiteral("x"))), 0.01);
    EXPECT_DOUBLE_EQ(HealingCloneRenderer::epsilonFromSetting(QVariant(0.002)), 0.002);
}

// The reachable tolerance is so many units in the last place of the largest ratio, whatever its
// sign, pixel or channel, and grows as omega nears 2 (its divisor held at 1e-3): ratios all below
// one give a tolerance below one unit of one, and ratios of zero a tolerance of zero.
TEST(HealingCloneAlgorithm, TheReachableToleranceFollowsTheLargestRatio)
{
    using Ratio = Utilities::Math::Vector<double, 3ul>;
    const double ulp = HealingClone::kRoundingSteps * std::numeric_limits<double>::epsilon();
    struct Case {
        const char* what;
        double largest;  // placed at (x, y, c), the rest a tenth of it
        int x, y, c;
        double omega, expected;
    } const cases[] = {
        {"zero everywhere", 0, 1, 1, 0, 1.5, 0},
        {"a quarter, first pixel", 0.25, 0, 0, 0, 1.5, ulp * 0.25 / 0.5},
        {"minus a quarter, last pixel, blue", -0.25, 4, 2, 2, 1.5, ulp * 0.25 / 0.5},
        {"three, a middle pixel's green", 3, 2, 1, 1, 1.0, ulp * 3},
        {"1000, omega 1.9", 1000, 3, 0, 2, 1.9, ulp * 1000 / (2 - 1.9)},
        {"a half, omega 2", 0.5, 1, 2, 0, 2.0, ulp * 0.5 / 1e-3},
        {"a half, omega past 2", 0.5, 1, 2, 0, 2.5, ulp * 0.5 / 1e-3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Utilities::Array2D<Ratio> ratios(5, 3, Ratio{{k.largest / 10, -k.largest / 10, k.largest / 10}});
        ratios.rowData(size_t(k.y))[k.x][k.c] = k.largest;
        EXPECT_DOUBLE_EQ(HealingClone::reachableEpsilon(ratios, k.omega), k.expected);
    }
}

// An array without rows or without columns has no ratio to follow: a tolerance of zero, and not
// one sample read (an array of no rows has no storage at all).
TEST(HealingCloneAlgorithm, AnArrayWithoutRowsOrColumnsGivesNoTolerance)
{
    using Ratio = Utilities::Math::Vector<double, 3ul>;
    const struct {
        unsigned long columns, rows;
    } sizes[] = {{0, 0}, {5, 0}, {1, 0}, {0, 3}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.columns << " x " << s.rows);
        const Utilities::Array2D<Ratio> ratios(s.columns, s.rows, Ratio{{7, 7, 7}});
        EXPECT_EQ(HealingClone::reachableEpsilon(ratios, 1.5), 0.0);
    }
}

// A tolerance too small for double precision (the changes settle on rounding noise above it)
// still ends the sweeps, with the healing of a tolerance that can be reached; for small ratios
// and for ratios near 65535, and for a region large enough that omega is near 2.
TEST(HealingCloneAlgorithm, ATolerancePastDoublePrecisionStillEnds)
{
    struct Frame { const char* name; int w, h; uint16_t high; };
    for (const Frame& f : {Frame{"40x30", 40, 30, 4000}, Frame{"40x30 ratios near 65535", 40, 30, 65535},
                           Frame{"200x150", 200, 150, 9000}}) {
        const Image source = filled(f.w, f.h, [&](int x, int y) {
            const bool frame = x == 0 || y == 0 || x == f.w - 1 || y == f.h - 1;
            return frame && (x + y) % 5 == 0 ? Pixel{{1, 2, 3}}
                                              : Pixel{{uint16_t(900 + 13 * x), uint16_t(1500 + 7 * y), 2000}};
        });
        const Image start = filled(f.w, f.h, [&](int x, int y) {
            return Pixel{{uint16_t(f.high - 3 * x), uint16_t(f.high / 2 + 5 * y), uint16_t(f.high / 3 + x * y % 97)}};
        });
        Image reference = start;
        std::atomic<bool> cancel{false};
        HealingClone::clone(reference, source, boxSegments(f.w, f.h), 1e-9, cancel, {0, 1});
        for (double tiny : {1e-16, 1e-30, 1e-300, std::numeric_limits<double>::denorm_min()}) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(std::log10(tiny)));
            Image target = start;
            // A tolerance the sweeps cannot reach runs until cancelled: the case hangs until the
            // test runner's limit ends it.
            HealingClone::clone(target, source, boxSegments(f.w, f.h), tiny, cancel, {0, 1});
            ASSERT_EQ(target.width(), unsigned(f.w));
            int worst = 0;
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x)
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(int(target.at(unsigned(x), unsigned(y))[c]) -
                                                         int(reference.at(unsigned(x), unsigned(y))[c])));
            EXPECT_LE(worst, 1);
        }
    }
}

// ---- the renderer and the filter ----

QStringList& logged()
{
    static QStringList s_lines;
    return s_lines;
}
QMutex& loggedLock()
{
    static QMutex s_lock;
    return s_lock;
}
void keep(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&loggedLock());
    logged().append(text);
}

// Skips the regions' alpha images among the prerequisites, so a tile meets one still computing;
// counts the runs of the tile at (0, 0).
class EagerHealingCloneFilter : public HealingCloneFilter
{
public:
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override
    {
        QList<BaseAssetPtr> all = HealingCloneFilter::prerequisites(ps, pipe, tile);
        QList<BaseAssetPtr> kept;
        for (const BaseAssetPtr& a : all)
            if (a.tile() || dynamic_cast<HealingCloneRenderer*>(a.asset()))
                kept.append(a);
        return kept;
    }
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override
    {
        if (tile.column() == 0 && tile.row() == 0)
            ++firstTileRuns;
        HealingCloneFilter::run(ps, pipe, tile);
    }
    std::atomic<int> firstTileRuns{0};
};

class HealingCloneStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        addLayer(ps, 0, 0);
        heal = addLayer(ps, Settings::kHealCloneLayerId, 1);
    }
    void TearDown() override { HealingCloneRenderer::s_beforeAlgorithm = nullptr; }
    CircularCloneRegion* addBlemish(QPoint centre, int inner, int outer, QPoint offset, int id)
    {
        auto* r = new CircularCloneRegion;
        r->setCompositionMode(ICloneRegion::Blemish);
        r->centre = centre;
        r->rad1 = inner;
        r->rad2 = outer;
        r->setOffset(offset);
        r->regionid = r->regionpos = id;
        heal->addRegion(r);
        return r;
    }
    AssetPtr<TileStack> makeStack(const Plane3& src, PipeFilter* step = nullptr)
    {
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(step ? step : new HealingCloneFilter, ImagePipeline::Last);
        pipe->numberSteps();
        version = AssetPtr<VersionAsset>(new TestVersion("GenericTiff", &ps, nullptr));
        return AssetPtr<TileStack>(new TileStack(*pipe, nullptr, version, 0, true));
    }
    static HealingCloneRenderer* rendererOf(TileStack& s)
    {
        return dynamic_cast<HealingCloneRenderer*>(s.childAsset(HealingCloneFilter::rendererKey()).asset());
    }
    Plane3 render(TileStack& s)
    {
        Plane3 out(s.size().width(), s.size().height());
        int error = 0;
        EXPECT_TRUE(pipetest::renderAll(s, out, &error)) << error;
        return out;
    }
    // The healed pixels the renderer paints for a region, over the whole image.
    Plane3 healedPixels(HealingCloneRenderer* r, int id, const Plane3& under)
    {
        const int p = 4;
        BImage img(1, under.w, under.h, 3, 2, true, p);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < under.h; ++y)
                for (int x = 0; x < under.w; ++x)
                    img.data16[size_t(c) * img.planeWords() + size_t(y + p) * img.rowWords() + size_t(x + p)] =
                        under.at(x, y, c);
        r->renderOn(&img, QRect(-p, -p, under.w + 2 * p, under.h + 2 * p), id);
        Plane3 out(under.w, under.h);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < under.h; ++y)
                for (int x = 0; x < under.w; ++x)
                    out.at(x, y, c) =
                        img.data16[size_t(c) * img.planeWords() + size_t(y + p) * img.rowWords() + size_t(x + p)];
        return out;
    }
    ProcessingSettings ps;
    SettingsLayer* heal = nullptr;
    AssetPtr<VersionAsset> version;
};

bool insideDisc(int x, int y, QPoint c, int r)
{
    const qint64 dx = x - c.x(), dy = y - c.y();
    return int(std::sqrt(double(float(dx * dx) + float(dy * dy)))) < r;
}

TEST_F(HealingCloneStep, AHardRegionReplacesAndUntouchedTilesAreCopies)
{
    const Plane3 src = gradient(600, 400, 40000);
    addBlemish(QPoint(250, 150), 30, 30, QPoint(60, 20), 1);
    AssetPtr<TileStack> stack = makeStack(src);
    const Plane3 out = render(*stack);
    HealingCloneRenderer* r = rendererOf(*stack);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state(), HealingCloneRenderer::kDone);
    EXPECT_EQ(r->jobCount(), 1);
    const Plane3 healed = healedPixels(r, 1, src);
    int changed = 0;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                // Exactly the healed pixels where the hard mask is set, the input elsewhere.
                ASSERT_EQ(out.at(x, y, c), healed.at(x, y, c)) << x << "," << y;
                changed += out.at(x, y, c) != src.at(x, y, c);
                if (x >= 512 || y >= 256) {
                    ASSERT_EQ(out.at(x, y, c), src.at(x, y, c)); // tiles no region touches
                }
            }
    EXPECT_GT(changed, 1000);
}

// A tile under a blemish waits for the tiles its area, moved by the offset, lies in (the step
// before), as well as for its own; a tile no region touches waits for its own only.
TEST_F(HealingCloneStep, ATileUnderABlemishWaitsForItsSourceTiles)
{
    const Plane3 src = gradient(800, 400, 40000);
    addBlemish(QPoint(120, 150), 20, 20, QPoint(450, 0), 1); // the source lies in the third column
    auto* f = new HealingCloneFilter;
    AssetPtr<TileStack> stack = makeStack(src, f);
    AutoUser u;
    ASSERT_EQ(stack->waitBlock(u), 0);
    auto has = [](const QList<BaseAssetPtr>& list, const AssetPtr<StackTile>& t) {
        for (const BaseAssetPtr& p : list)
            if (p.asset() == t.get())
                return true;
        return false;
    };
    const int before = f->step() - 1;
    AssetPtr<StackTile> under = stack->tileAt(0, 0, f->step());
    const QList<BaseAssetPtr> pre = f->prerequisites(ps, stack->pipeSettings(), *under);
    EXPECT_TRUE(has(pre, stack->tileAt(0, 0, before))) << "its own input";
    EXPECT_TRUE(has(pre, stack->tileAt(2, 0, before))) << "the source's tile";
    EXPECT_FALSE(has(pre, stack->tileAt(0, 1, before))) << "the row below holds no source";
    AssetPtr<StackTile> clear = stack->tileAt(1, 1, f->step());
    const QList<BaseAssetPtr> own = f->prerequisites(ps, stack->pipeSettings(), *clear);
    EXPECT_TRUE(has(own, stack->tileAt(1, 1, before)));
    EXPECT_FALSE(has(own, stack->tileAt(2, 0, before)));
}

TEST_F(HealingCloneStep, AFeatheredRegionBlendsThroughItsAlpha)
{
    const Plane3 src = gradient(500, 300, 40000);
    const QPoint centre(200, 150);
    addBlemish(centre, 20, 40, QPoint(-70, 10), 1);
    AssetPtr<TileStack> stack = makeStack(src);
    const Plane3 out = render(*stack);
    const Plane3 healed = healedPixels(rendererOf(*stack), 1, src);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                if (insideDisc(x, y, centre, 20)) { // alpha 65535
                    ASSERT_EQ(out.at(x, y, c), uint16_t((65535u * healed.at(x, y, c)) >> 16)) << x << "," << y;
                } else if (!insideDisc(x, y, centre, 40)) { // alpha 0
                    ASSERT_EQ(out.at(x, y, c), src.at(x, y, c)) << x << "," << y;
                }
            }
    // Between the radii the result lies between the input and the healed pixel.
    const int x = centre.x() + 30, y = centre.y();
    const int lo = std::min(src.at(x, y, 0), healed.at(x, y, 0)), hi = std::max(src.at(x, y, 0), healed.at(x, y, 0));
    EXPECT_GE(out.at(x, y, 0), lo);
    EXPECT_LE(out.at(x, y, 0), hi);
}

TEST_F(HealingCloneStep, IdenticalInputsRunTheAlgorithmOnce)
{
    const Plane3 src = gradient(400, 300, 40000);
    addBlemish(QPoint(200, 150), 25, 25, QPoint(50, 0), 1);
    AssetPtr<TileStack> stack = makeStack(src);
    const Plane3 first = render(*stack);
    HealingCloneRenderer* r = rendererOf(*stack);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->algorithmRuns(), 1);
    stack->versionSettingsChanged(0); // the filter invalidates the renderer
    EXPECT_NE(r->state(), HealingCloneRenderer::kDone);
    const Plane3 second = render(*stack);
    EXPECT_EQ(r->algorithmRuns(), 1) << "the cached result was not taken";
    EXPECT_EQ(first.v, second.v);
}

std::atomic<bool> g_invalidateNext{false};
void invalidateOnce(HealingCloneRenderer* r)
{
    if (g_invalidateNext.exchange(false))
        r->invalidate();
}

TEST_F(HealingCloneStep, InvalidateDuringTheAlgorithmRestartsFromTheReset)
{
    const Plane3 src = gradient(400, 300, 40000);
    addBlemish(QPoint(200, 150), 25, 25, QPoint(50, 0), 1);
    AssetPtr<TileStack> plain = makeStack(src);
    const Plane3 expected = render(*plain);

    AssetPtr<TileStack> stack = makeStack(src);
    g_invalidateNext = true;
    HealingCloneRenderer::s_beforeAlgorithm = &invalidateOnce;
    const Plane3 out = render(*stack);
    HealingCloneRenderer* r = rendererOf(*stack);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->algorithmRuns(), 2); // the cancelled run and the one after the reset
    EXPECT_EQ(r->state(), HealingCloneRenderer::kDone);
    EXPECT_EQ(out.v, expected.v);
}

// A region too small to have an inside (a mask two pixels across) gets no job and leaves its
// pixels as they were.
TEST_F(HealingCloneStep, ARegionTwoPixelsAcrossIsNotHealed)
{
    const Plane3 src = gradient(300, 200, 40000);
    addBlemish(QPoint(100, 100), 1, 1, QPoint(30, 0), 1);
    AssetPtr<TileStack> stack = makeStack(src);
    const Plane3 out = render(*stack);
    HealingCloneRenderer* r = rendererOf(*stack);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state(), HealingCloneRenderer::kDone);
    EXPECT_EQ(r->jobCount(), 0);
    EXPECT_EQ(out.v, src.v);
}

TEST_F(HealingCloneStep, ADisabledLayerGoesStraightToDoneWithNoJobs)
{
    const Plane3 src = gradient(300, 200);
    addBlemish(QPoint(100, 100), 20, 20, QPoint(30, 0), 1);
    heal->setEnabled(false);
    AssetPtr<TileStack> stack = makeStack(src);
    HealingCloneFilter f;
    EXPECT_FALSE(f.needsToRun(ps, stack->pipeSettings()));
    AssetPtr<HealingCloneRenderer> r(new HealingCloneRenderer(stack));
    AutoUser users;
    EXPECT_EQ(r->waitBlock(users), 0);
    EXPECT_EQ(r->state(), HealingCloneRenderer::kDone);
    EXPECT_EQ(r->jobCount(), 0);
}

TEST_F(HealingCloneStep, RenderOnLeavesTheOuterRowsAndColumnsOfTheArea)
{
    const Plane3 src = gradient(300, 200, 40000);
    addBlemish(QPoint(100, 100), 30, 30, QPoint(80, 0), 1);
    AssetPtr<TileStack> stack = makeStack(src);
    render(*stack);
    HealingCloneRenderer* r = rendererOf(*stack);
    ASSERT_NE(r, nullptr);
    // A given rectangle that cuts through the region: its own edge bounds the painted area there.
    const QRect rect(100, 60, 60, 80); // x 100 .. 159, y 60 .. 139
    BImage img(1, rect.width(), rect.height(), 3, 2, true, 0);
    img.clear(7, 7, 7);
    r->renderOn(&img, rect, 1);
    auto at = [&](int x, int y) { return img.data16[size_t(y - rect.top()) * img.rowWords() + size_t(x - rect.left())]; };
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        EXPECT_EQ(at(rect.left(), y), 7) << y;
    }
    for (int x = rect.left(); x <= rect.right(); ++x) {
        EXPECT_EQ(at(x, rect.top() + 9), 7) << x; // row 69 lies outside the disc for most x
    }
    EXPECT_NE(at(rect.left() + 1, 100), 7); // one column in: painted
    EXPECT_NE(at(110, 100), 7);
    // Cut at the top and on the right through the disc: that row and that column stay too.
    const QRect cut(80, 100, 31, 20); // x 80 .. 110, y 100 .. 119
    BImage corner(1, cut.width(), cut.height(), 3, 2, true, 0);
    corner.clear(7, 7, 7);
    r->renderOn(&corner, cut, 1);
    auto inCut = [&](int x, int y) {
        return corner.data16[size_t(y - cut.top()) * corner.rowWords() + size_t(x - cut.left())];
    };
    for (int x = cut.left(); x <= cut.right(); ++x)
        EXPECT_EQ(inCut(x, cut.top()), 7) << x;
    for (int y = cut.top(); y <= cut.bottom(); ++y)
        EXPECT_EQ(inCut(cut.right(), y), 7) << y;
    EXPECT_NE(inCut(100, cut.top() + 1), 7); // one row in: painted
    EXPECT_NE(inCut(cut.right() - 1, 105), 7);
    BImage other(1, 10, 10, 3, 2, true, 0);
    other.clear(7, 7, 7);
    r->renderOn(&other, QRect(0, 0, 10, 10), 99); // no such region: nothing written
    EXPECT_EQ(other.data16[0], 7);
}

TEST_F(HealingCloneStep, ASourcePastTheEdgeRepeatsTheEdgePixels)
{
    const Plane3 src = gradient(300, 200);
    AssetPtr<TileStack> stack = makeStack(src);
    QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, 300, 200), 0);
    AutoUser users;
    for (const AssetPtr<StackTile>& t : tiles)
        ASSERT_EQ(t->waitBlock(users), 0);
    const TileProcessingRect rect(tiles, QSize(256, 256), 4);
    const Image px = HealingCloneRenderer::getPixels(rect, QRect(290, -5, 20, 10), QSize(300, 200));
    ASSERT_EQ(px.width(), 20u);
    ASSERT_EQ(px.height(), 10u);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 20; ++i) {
            const int x = std::min(290 + i, 299), y = std::max(-5 + j, 0);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(px.at(unsigned(i), unsigned(j))[c], src.at(x, y, c)) << i << "," << j;
        }
}

TEST_F(HealingCloneStep, ATileWhoseRegionAlphaIsComputingYieldsAndCompletesLater)
{
    const Plane3 src = gradient(300, 250, 40000);
    // Whether the region's alpha is still computing when the first tile runs is up to the
    // workers: each attempt adds a region whose alpha nobody has computed yet, until one tile
    // did find it computing. Every attempt must end with the plain filter's pixels.
    bool yielded = false;
    for (int attempt = 0; attempt < 20 && !yielded; ++attempt) {
        SCOPED_TRACE(attempt);
        auto* r = new PolygonCloneRegion;
        r->setCompositionMode(ICloneRegion::Blemish);
        const int dx = 3 * attempt;
        for (const QPoint& p : {QPoint(80 + dx, 80), QPoint(160 + dx, 70), QPoint(170 + dx, 150), QPoint(90 + dx, 160)})
            r->addPoint(p, -1);
        r->setInputMode(CShapeRegion::EditingShape);
        r->setFeatherRadius(12);
        r->setOffset(QPoint(0, 60));
        r->regionid = r->regionpos = attempt + 1;
        heal->addRegion(r);
        auto* eager = new EagerHealingCloneFilter;
        AssetPtr<TileStack> stack = makeStack(src, eager);
        logged().clear();
        QtMessageHandler old = qInstallMessageHandler(&keep);
        const Plane3 out = render(*stack);
        qInstallMessageHandler(old);
        bool thrown;
        {
            QMutexLocker lock(&loggedLock());
            thrown = logged().contains(
                QStringLiteral("Throwing from HealingCloneFilter::cloneRegion - Region asset wasn't ready. :-("));
        }
        // A yield shows as a second run of the same tile.
        EXPECT_EQ(thrown, eager->firstTileRuns.load() >= 2);
        yielded = thrown;
        // The tile then completed like one that had waited: the same pixels as the plain filter.
        AssetPtr<TileStack> plain = makeStack(src);
        EXPECT_EQ(out.v, render(*plain).v);
        EXPECT_NE(out.v, src.v);
    }
    EXPECT_TRUE(yielded) << "no tile ever found its region's alpha computing";
}

TEST_F(HealingCloneStep, TheFactoryMakesTheStep)
{
    std::unique_ptr<PipeFilter> f(PipeFilterFactories::createHealingCloneFilter());
    EXPECT_NE(dynamic_cast<HealingCloneFilter*>(f.get()), nullptr);
    EXPECT_EQ(f->name(), "HealingCloneLayer");
}
} // namespace

namespace {
// A photograph with a painted blemish, one blemish region over it and one heal region elsewhere,
// through the clone, healing-clone and heal steps in the main pipe's order; written out to be
// looked at. At tile borders the result shows no seam: it equals the render at 512-pixel tiles.
TEST_F(HealingCloneStep, APhotographWithABlemishHealsWithoutSeams)
{
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_RGB32);
    Plane3 src(photo.width(), photo.height());
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            const QRgb c = photo.pixel(x, y);
            src.at(x, y, 0) = uint16_t(qRed(c) * 257);
            src.at(x, y, 1) = uint16_t(qGreen(c) * 257);
            src.at(x, y, 2) = uint16_t(qBlue(c) * 257);
        }
    // A dark blemish painted across the tile corner at (256, 256).
    const QPoint spot(250, 262);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (insideDisc(x, y, spot, 12))
                for (int c = 0; c < 3; ++c)
                    src.at(x, y, c) = uint16_t(src.at(x, y, c) / 6);
    addBlemish(spot, 18, 24, QPoint(-60, 0), 1);
    auto* h = new CircularCloneRegion;
    h->setCompositionMode(ICloneRegion::Heal);
    h->centre = QPoint(330, 120);
    h->rad1 = 10;
    h->rad2 = 14;
    h->regionid = h->regionpos = 2;
    heal->addRegion(h);

    auto renderAt = [&](int ts) {
        TileSize::s_width = TileSize::s_height = ts;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(PipeFilterFactories::createCloneLayerFilter(), ImagePipeline::Last);
        pipe->addFilter(PipeFilterFactories::createHealingCloneFilter(), ImagePipeline::Last);
        pipe->addFilter(PipeFilterFactories::createHealRendererFilter(), ImagePipeline::Last);
        pipe->numberSteps();
        version = AssetPtr<VersionAsset>(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
        stack->addChildAsset(QStringLiteral("HealingRenderer"), BaseAssetPtr(new HealingRenderer(stack)));
        return render(*stack);
    };
    const Plane3 out = renderAt(256);
    const Plane3 big = renderAt(512);
    EXPECT_EQ(out.v, big.v) << "the 256-pixel tiles differ from the 512-pixel ones";
    // The blemish is gone: its centre is back near the surroundings' brightness.
    double before = 0, after = 0, around = 0;
    for (int c = 0; c < 3; ++c) {
        before += src.at(spot.x(), spot.y(), c);
        after += out.at(spot.x(), spot.y(), c);
        around += src.at(spot.x() - 30, spot.y(), c);
    }
    EXPECT_GT(after, 2 * before);
    EXPECT_LT(std::fabs(after - around), around * 0.5);

    QImage shot(out.w, out.h, QImage::Format_RGB32);
    QImage given(src.w, src.h, QImage::Format_RGB32);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            shot.setPixel(x, y, qRgb(out.at(x, y, 0) >> 8, out.at(x, y, 1) >> 8, out.at(x, y, 2) >> 8));
            given.setPixel(x, y, qRgb(src.at(x, y, 0) >> 8, src.at(x, y, 1) >> 8, src.at(x, y, 2) >> 8));
        }
    EXPECT_TRUE(shot.save(QDir::tempPath() + QStringLiteral("/blemish_healed_chelsea.png")));
    EXPECT_TRUE(given.save(QDir::tempPath() + QStringLiteral("/blemish_painted_chelsea.png")));
}
} // namespace

namespace {
// The tiles a blemish takes its pixels from are waited for only when the heal layer paints: with
// more than one layer, the heal layer among them and not transparent. Settings without a heal
// layer, with the heal layer alone, or with it transparent add nothing (and read no layer that
// is not there).
TEST_F(HealingCloneStep, OnlyAPaintingHealLayerAddsTheSourceTiles)
{
    const Plane3 src = gradient(800, 400, 40000);
    addBlemish(QPoint(120, 150), 20, 20, QPoint(450, 0), 1); // the source lies in the third column
    auto* f = new HealingCloneFilter;
    AssetPtr<TileStack> stack = makeStack(src, f);
    AutoUser u;
    ASSERT_EQ(stack->waitBlock(u), 0);
    AssetPtr<StackTile> under = stack->tileAt(0, 0, f->step());
    const AssetPtr<StackTile> source = stack->tileAt(2, 0, f->step() - 1);
    auto added = [&](const ProcessingSettings& settings) {
        QList<BaseAssetPtr> list;
        f->addDependentTiles(settings, stack->pipeSettings(), *under, list);
        return list;
    };
    auto holdsSource = [&](const QList<BaseAssetPtr>& list) {
        for (const BaseAssetPtr& p : list)
            if (p.asset() == source.get())
                return true;
        return false;
    };
    EXPECT_TRUE(holdsSource(added(ps))) << "an opaque heal layer beside another";

    ProcessingSettings noHeal;
    addLayer(noHeal, 0, 0);
    addLayer(noHeal, 5, 1);
    EXPECT_TRUE(added(noHeal).isEmpty()) << "two layers, neither the heal layer";

    ProcessingSettings healAlone;
    SettingsLayer* only = addLayer(healAlone, Settings::kHealCloneLayerId, 0);
    std::swap(heal, only);
    addBlemish(QPoint(120, 150), 20, 20, QPoint(450, 0), 1);
    std::swap(heal, only);
    EXPECT_TRUE(added(healAlone).isEmpty()) << "the heal layer alone";

    for (double opacity : {0.0, 0.00005}) {
        heal->options->setDouble(OptionId::kLayerOpacity, 0, opacity, false);
        ASSERT_TRUE(heal->isTransparent());
        EXPECT_TRUE(added(ps).isEmpty()) << "a transparent heal layer, opacity " << opacity;
    }
    heal->options->setDouble(OptionId::kLayerOpacity, 0, 0.5, false);
    EXPECT_TRUE(holdsSource(added(ps))) << "a half-opaque heal layer";
}
} // namespace

namespace {
// A blemish whose mask is a solid strip of a given size (as a thin stroke or a clipped shape gives),
// not the square a disc has.
class StripCloneRegion : public CircularCloneRegion
{
public:
    StripCloneRegion(QPoint corner, QSize size) : corner(corner), size(size) {}
    Utilities::Array2D<char> createMask(const QTransform&, int, QRect& rect, bool, const QRect&) override
    {
        rect = QRect(corner, size);
        return Utilities::Array2D<char>(unsigned(size.width()), unsigned(size.height()), char(1));
    }
    QPoint corner;
    QSize size;
};
} // namespace

// A mask needs more than two pixels each way to have an inside: a strip two pixels across either
// way gets no job and leaves its pixels, one of three pixels either way is healed.
TEST_F(HealingCloneStep, AStripIsHealedOnlyWhenBothSidesAreMoreThanTwoPixels)
{
    const struct {
        QSize size;
        bool healed;
    } cases[] = {
        {{40, 2}, false}, {{2, 40}, false}, {{40, 3}, true}, {{3, 40}, true}, {{40, 1}, false},
    };
    const Plane3 src = gradient(300, 200, 40000);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        ProcessingSettings settings;
        addLayer(settings, 0, 0);
        SettingsLayer* layer = addLayer(settings, Settings::kHealCloneLayerId, 1);
        auto* strip = new StripCloneRegion(QPoint(100, 90), c.size);
        // A hard edge over the strip: the step paints the renderer's pixels as they are.
        strip->centre = QPoint(110, 95);
        strip->rad1 = strip->rad2 = 30;
        strip->setCompositionMode(ICloneRegion::Blemish);
        strip->setOffset(QPoint(60, 20));
        strip->regionid = strip->regionpos = 1;
        layer->addRegion(strip);
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(new HealingCloneFilter, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<VersionAsset> owner(new TestVersion("GenericTiff", &settings, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, owner, 0, true));
        const Plane3 out = render(*stack);
        HealingCloneRenderer* r = rendererOf(*stack);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->state(), HealingCloneRenderer::kDone);
        EXPECT_EQ(r->jobCount(), c.healed ? 1 : 0);
        EXPECT_EQ(out.v != src.v, c.healed);
    }
}
