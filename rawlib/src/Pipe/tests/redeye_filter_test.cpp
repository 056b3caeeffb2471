// The red-eye step: when it runs, which tiles it waits for, the pupil mask and colour change on
// a painted eye, the same result at any tile size and after every tile was purged, and a new
// pass after the track changed.
#include "FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Pipe/CMask08.h"
#include "Utilities/ColourMaths.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/RedeyeBufFilter.h"
#include "Pipe/RedeyeFilter.h"
#include "Pipe/RedeyeRenderer.h"
#include "Pipe/TileStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace filtertest;

namespace {

// Skin with a red pupil (radius 7) and a darker iris ring around it.
Plane3 eyes(int w, int h, const QList<QPoint>& centres)
{
    // The centres need no margin to the border, since pixels are visited and not the discs. Where
    // two eyes overlap, the later centre in the list wins.
    Plane3 p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The skin has a small ripple that repeats after 7 columns and 5 rows: red runs from
            // 52000 to 52240, green from 38000 to 38240. Samples taken from a shifted position
            // therefore mostly differ from the right ones.
            uint16_t rgb[3] = {uint16_t(52000 + (x % 7) * 40), uint16_t(38000 + (y % 5) * 60), 30000};
            for (const QPoint& c : centres) {
                const double d = std::hypot(x - c.x(), y - c.y());
                if (d <= 7) {
                    // Redness here is 54000 - (6000 + 7000) / 2 = 47500, far above the 30000 the
                    // tests ask of an uncorrected pupil.
                    rgb[0] = 54000, rgb[1] = 6000, rgb[2] = 7000;
                } else if (d <= 11) {
                    rgb[0] = 20000, rgb[1] = 16000, rgb[2] = 12000;
                }
            }
            for (int c = 0; c < 3; ++c)
                p.at(x, y, c) = rgb[c];
        }
    return p;
}

// Mean of red minus the average of green and blue over a disc of radius r. There is no clipping,
// so the disc must lie wholly inside the plane; the centre pixel keeps n above zero for r >= 0.
double redness(const Plane3& p, QPoint c, int r)
{
    double sum = 0;
    int n = 0;
    for (int y = c.y() - r; y <= c.y() + r; ++y)
        for (int x = c.x() - r; x <= c.x() + r; ++x)
            if (std::hypot(x - c.x(), y - c.y()) <= r) {
                sum += p.at(x, y, 0) - (p.at(x, y, 1) + p.at(x, y, 2)) / 2.0;
                ++n;
            }
    return sum / n;
}

// The radius and centre are in pixels, and s is the image size they are turned into track numbers
// with. Callers join several results directly, so an entry has to bring its own closing separator.
QString entry(double r, QPoint c, QSize s)
{
    return RedeyeRect(c.x(), c.y(), float(r)).toTrackString(s);
}

// The tests edit the options in `ps`, then build a stack whose version was given the address of
// `ps`. Changing a track after tiles were rendered also needs versionSettingsChanged on the stack.
class RedeyeStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        main = addLayer(ps, 0, 0);
        main->options->setBool(OptionId::kRedeyeEnable, 0, true, false);
    }
    // The tile size is static and shared by the whole process, so a test that used 64 or 128 would
    // otherwise pass it on to the next one.
    void TearDown() override { TileSize::s_width = TileSize::s_height = 256; }

    AssetPtr<TileStack> makeStack(const Plane3& src, int tileSize)
    {
        // Set before the stack is built, so that its tiles are cut at this size.
        TileSize::s_width = TileSize::s_height = tileSize;
        auto* pipe = new ImagePipeline; // outlives the stack's tiles
        // The order of the three filters gives the step numbers the tests use: 0 is the source, 1
        // the buffer whose tiles the renderer corrects, 2 the red-eye step.
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(new RedeyeBufFilter, ImagePipeline::Last);
        pipe->addFilter(PipeFilterFactories::createRedeyeFilter(), ImagePipeline::Last);
        pipe->numberSteps();
        version = AssetPtr<VersionAsset>(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
        AutoUser u;
        // The stack must be ready before render() asks for its size. ASSERT cannot be used here,
        // because it returns from the function without a value.
        EXPECT_EQ(stack->waitBlock(u), 0);
        return stack;
    }
    // Renders the last step into a plane of the stack's size. A failure is already reported here,
    // so a caller passes `error` just to look at the code itself.
    Plane3 render(TileStack& stack, int* error = nullptr)
    {
        Plane3 out(stack.size().width(), stack.size().height());
        int e = 0;
        EXPECT_TRUE(pipetest::renderAll(stack, out, &e)) << e;
        if (error)
            *error = e;
        return out;
    }
    void setTrack(const QString& track) { main->options->setString(OptionId::kRedeyeTrack, 0, track, false); }

    // Declared before `version`, which was given its address: members are destroyed in reverse
    // order, so the version pointer is released while the settings still exist.
    ProcessingSettings ps;
    SettingsLayer* main = nullptr;
    AssetPtr<VersionAsset> version;
};

TEST_F(RedeyeStep, RunsOnlyWhenEnabledWithAnOriginalTrack)
{
    RedeyeFilter f;
    PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("GenericTiff"), nullptr);
    struct Case
    {
        bool enable;
        const char* track;
        bool runs;
    };
    // Enabled with an empty track must not run, enabled with an entry must, and disabled with an
    // entry must not.
    for (const Case& c : {Case{true, "", false}, Case{true, "0.01,0.5,0.5;", true}, Case{false, "0.01,0.5,0.5;", false}}) {
        main->options->setBool(OptionId::kRedeyeEnable, 0, c.enable, false);
        setTrack(QString::fromLatin1(c.track));
        // The two other track options are filled in all three cases, so the empty first case shows
        // that they cannot start the step without the original track.
        main->options->setString(OptionId::kRedeyeTrackStra, 0, QStringLiteral("0.01,0.5,0.5;"), false);
        main->options->setString(OptionId::kRedeyeTrackCrop, 0, QStringLiteral("0.01,0.5,0.5;"), false);
        EXPECT_EQ(f.needsToRun(ps, pipe), c.runs) << c.enable << " '" << c.track << "'";
    }
    // Settings to which no layer was added: the step has to throw and not answer false. Both the
    // text and the numeric type of the error are part of what is checked.
    ProcessingSettings none;
    try {
        f.needsToRun(none, pipe);
        ADD_FAILURE() << "no throw";
    } catch (BError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Option list is NULL"));
        EXPECT_EQ(int(e.type()), 1002);
    }
    EXPECT_EQ(f.name(), QStringLiteral("Redeye"));
    std::unique_ptr<PipeFilter> made(PipeFilterFactories::createRedeyeFilter());
    // The factory hands out a base pointer, so the cast is what proves the concrete type; the
    // unique_ptr frees the filter.
    EXPECT_NE(dynamic_cast<RedeyeFilter*>(made.get()), nullptr);
}

TEST(RedeyeColour, SaturatedRedTurnsBlackAndGreysStayNeutral)
{
    double r = 1, g = 0, b = 0;
    // Strength 1 moves the colour all the way to its target, and the target of pure red is 0, so
    // the three results can be compared exactly.
    RedeyeRenderer::removeRedEyeColor(r, g, b, 1);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // A grey has almost no chroma, so its target is its own lightness and the strength makes no
    // difference, not even 7.0, which lies above the full strength of 1.
    for (double strength : {0.0, 0.3, 1.0, 7.0}) {
        for (double v : {0.05, 0.5, 0.9}) {
            double gr = v, gg = v, gb = v;
            RedeyeRenderer::removeRedEyeColor(gr, gg, gb, strength);
            EXPECT_DOUBLE_EQ(gr, gg);
            EXPECT_DOUBLE_EQ(gg, gb);
            EXPECT_NEAR(gr, v, 1e-4) << "a grey keeps its lightness";
        }
    }
    // Half strength moves a dull red half-way (in lightness-coded values) to its target.
    double hr = 0.6, hg = 0.4, hb = 0.4;
    double lr, lg, lb;
    RGBDtoRGBL(hr, hg, hb, lr, lg, lb);
    // The target is a grey: the lightness, lowered by one hundredth for each unit of chroma.
    // Chroma 30 leaves 0.7 of the lightness, chroma 100 or more leaves 0.
    const double t = RGBLGetL(lr, lg, lb) * std::min(1.0, std::max(0.0, 1 - 0.01 * RGBLGetC(lr, lg, lb)));
    RedeyeRenderer::removeRedEyeColor(hr, hg, hb, 0.5);
    // The mix is made in the lightness-coded values and then turned back by LtoD. Mixing the
    // linear values directly would give another number.
    EXPECT_NEAR(hr, LtoD(lr + (t - lr) * 0.5), 1e-12);
    EXPECT_NEAR(hg, LtoD(lg + (t - lg) * 0.5), 1e-12);
    double zr = 0.6, zg = 0.4, zb = 0.4;
    RedeyeRenderer::removeRedEyeColor(zr, zg, zb, -1); // clamped to 0
    EXPECT_NEAR(zr, 0.6, 1e-12);
}

TEST_F(RedeyeStep, PaintedPupilsLoseTheirRedAndNothingElseChanges)
{
    // Neither side is a multiple of 64: 300 = 4 * 64 + 44 and 200 = 3 * 64 + 8, so narrow tiles at
    // the right and bottom edges are rendered as well.
    const QSize size(300, 200);
    // One eye across the corner of four 64-pixel tiles, one inside a tile.
    const QList<QPoint> centres = {QPoint(128, 128), QPoint(40, 40)};
    const Plane3 src = eyes(size.width(), size.height(), centres);
    setTrack(entry(16, centres[0], size) + entry(16, centres[1], size));
    AssetPtr<TileStack> stack = makeStack(src, 64);
    const Plane3 out = render(*stack);
    for (const QPoint& c : centres) {
        // A disc of radius 5 stays inside the painted radius of 7, so the iris does not dilute the
        // mean. From 47500 in the source the result must fall below 4750.
        EXPECT_LT(redness(out, c, 5), redness(src, c, 5) / 10) << c.x() << "," << c.y();
        EXPECT_GT(redness(src, c, 5), 30000);
    }
    // Outside the two areas every sample is the source's.
    int changedOutside = 0, changedInside = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            bool inArea = false;
            // The area of radius 16 is 32 pixels wide and leaves out its far edge: for centre 128
            // it covers 112 to 143.
            for (const QPoint& c : centres)
                inArea |= QRect(c.x() - 16, c.y() - 16, 32, 32).contains(x, y);
            for (int ch = 0; ch < 3; ++ch)
                (inArea ? changedInside : changedOutside) += out.at(x, y, ch) != src.at(x, y, ch);
        }
    EXPECT_EQ(changedOutside, 0);
    // Two eyes, three channels and at least 100 pixels for each: a pupil of radius 7 has about 150
    // pixels, so both must have been changed over most of their surface.
    EXPECT_GT(changedInside, 2 * 3 * 100);
    // The skin just outside the pupil and iris keeps its colour.
    EXPECT_EQ(out.at(128 + 14, 128, 0), src.at(128 + 14, 128, 0));

    // The same at 128-pixel tiles.
    const Plane3 big = render(*makeStack(src, 128));
    // The eye at (128, 128) lies on a tile corner at this size too, while the one at (40, 40)
    // stays within a single tile. All samples must agree, so no seam may depend on the tile grid.
    EXPECT_EQ(out.v, big.v) << "differs at another tile size";
}

TEST_F(RedeyeStep, PrerequisitesAreTheRendererThenTheTouchedBufferTiles)
{
    const QSize size(256, 256);
    const Plane3 src = eyes(size.width(), size.height(), {QPoint(64, 64)});
    // Radius 10 around (64, 64) gives an area from 54 to 73, which crosses the tile border at 64
    // in both directions.
    setTrack(entry(10, QPoint(64, 64), size));
    AssetPtr<TileStack> stack = makeStack(src, 64);
    RedeyeFilter* f = dynamic_cast<RedeyeFilter*>(stack->pipe().filterAt(2));
    ASSERT_NE(f, nullptr);
    const PipeSettings& pipe = stack->pipeSettings();
    AssetPtr<StackTile> touched = stack->tileAt(1, 1, 2);
    // Asked directly, without rendering: the list names what the tile must wait for, the renderer
    // first and then the buffer tiles under it that an area touches.
    const QList<BaseAssetPtr> pre = f->prerequisites(ps, pipe, *touched);
    ASSERT_EQ(pre.size(), 2);
    auto* renderer = dynamic_cast<RedeyeRenderer*>(pre[0].asset());
    ASSERT_NE(renderer, nullptr);
    // The renderer is kept by the stack under this key. That is how separate tiles find one shared
    // renderer and the correction is not started once per tile.
    EXPECT_EQ(stack->childAsset(QStringLiteral("RedeyeRenderer")).asset(), renderer);
    StackTile* buffer = pre[1].tile();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->step(), 1);
    EXPECT_EQ(QPoint(buffer->column(), buffer->row()), QPoint(1, 1));
    // The renderer itself waits for the four buffer tiles of the area (54, 54) ... (73, 73), rows first.
    QList<BaseAssetPtr> all;
    renderer->getRedeyeTileList(ps, all);
    const QList<QPoint> cells = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    ASSERT_EQ(all.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QPoint(all[i].tile()->column(), all[i].tile()->row()), cells[i]);
    // A tile no area touches waits for the renderer alone, and the same renderer.
    const QList<BaseAssetPtr> other = f->prerequisites(ps, pipe, *stack->tileAt(3, 2, 2));
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other[0].asset(), renderer);
    ASSERT_EQ(renderer->areas().size(), 1);
    // The box starts at centre minus radius, 64 - 10 = 54, and is twice the radius wide.
    EXPECT_EQ(renderer->areas()[0].box, QRect(54, 54, 20, 20));
}

TEST_F(RedeyeStep, TilesPurgedAndRenderedAgainKeepTheCorrection)
{
    const QSize size(256, 192);
    const QList<QPoint> centres = {QPoint(64, 64), QPoint(180, 100)};
    const Plane3 src = eyes(size.width(), size.height(), centres);
    setTrack(entry(16, centres[0], size) + entry(16, centres[1], size));
    AssetPtr<TileStack> stack = makeStack(src, 64);
    const Plane3 first = render(*stack);
    // Makes sure that the first picture really is corrected; otherwise the comparisons below would
    // also hold for a step that does nothing.
    EXPECT_LT(redness(first, centres[0], 5), redness(src, centres[0], 5) / 10);
    auto* renderer = dynamic_cast<RedeyeRenderer*>(stack->childAsset(QStringLiteral("RedeyeRenderer")).asset());
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->valid());
    // The renderer is not reset between the rounds, so rebuilt buffer tiles have to get the
    // correction again although its pass is already done. The second round shows that this works
    // more than once.
    for (int round = 0; round < 2; ++round) {
        // Every tile of every step let go, as a tight tile allocator does.
        for (int step = 0; step < 3; ++step)
            for (const AssetPtr<StackTile>& t : stack->tilesIn(QRect(QPoint(0, 0), size), step))
                t->purge();
        const Plane3 again = render(*stack);
        EXPECT_EQ(again.v, first.v) << "round " << round;
    }
    EXPECT_TRUE(renderer->valid()) << "corrected once";
}

TEST_F(RedeyeStep, ANewTrackIsReadAfterInvalidationAndTheOldAreaIsBack)
{
    const QSize size(256, 192);
    const QPoint a(64, 64), b(180, 100);
    const Plane3 src = eyes(size.width(), size.height(), {a, b});
    setTrack(entry(16, a, size));
    AssetPtr<TileStack> stack = makeStack(src, 64);
    // Only a tile away from the eye: the buffer tiles under it stay corrected.
    AutoUser u;
    // Waiting for this one tile is enough to run the renderer, which corrects the buffer tiles
    // under the first eye although no output tile there has been asked for.
    ASSERT_EQ(stack->tileAt(3, 0, 2)->waitBlock(u), 0);
    auto* renderer = dynamic_cast<RedeyeRenderer*>(stack->childAsset(QStringLiteral("RedeyeRenderer")).asset());
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->valid());

    setTrack(entry(16, b, size));
    stack->versionSettingsChanged(2);
    // The change must put the renderer back to New at once; if it stayed valid, the old areas
    // would go on being used for the new track.
    EXPECT_EQ(renderer->state(), RedeyeRenderer::New);
    const Plane3 out = render(*stack);
    EXPECT_LT(redness(out, b, 5), redness(src, b, 5) / 10);
    // The range 40 to 89 holds the whole first area (48 to 79) with a margin, and stays clear of
    // the second one, which begins at column 164. The old correction must be gone to the last
    // sample.
    for (int y = 40; y < 90; ++y)
        for (int x = 40; x < 90; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out.at(x, y, c), src.at(x, y, c)) << "the first eye is no longer corrected at " << x << "," << y;
}

TEST_F(RedeyeStep, PupilMaskFadesBetweenHalfAndAllOfTheAreasRadius)
{
    // A red field: the whole area is one colour, so only the radial fade shapes the mask.
    Plane3 red(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            red.at(x, y, 0) = 50000, red.at(x, y, 1) = 8000, red.at(x, y, 2) = 9000;
    // With an empty track there is no area, so the buffer tiles keep the plain red that buildMask
    // is to judge.
    setTrack(QString());
    AssetPtr<TileStack> stack = makeStack(red, 64);
    QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, 128, 128), 1);
    AutoUser u;
    // buildMask reads pixels from the tiles it is given, so they must be rendered before the call.
    for (const AssetPtr<StackTile>& t : tiles)
        ASSERT_EQ(t->waitBlock(u), 0);
    RedeyeRenderer renderer(stack);
    const QRect area(44, 44, 40, 40);
    // The mask has one row and one column more than the area, 41 for 40, which gives it a true
    // middle at (20, 20). Its origin is the area's corner, so getValue counts from there.
    CMask08 mask(41, 41, 0, area.left(), area.top());
    renderer.buildMask(mask, tiles, area);
    // Centre (20, 20), outer radius 41 / 2 - 1 = 19, inner radius 9.5.
    EXPECT_EQ(mask.getValue(20, 20), 255);
    EXPECT_EQ(mask.getValue(20 + 8, 20), 255);
    // The corner is about 28 from the centre and the next point 20, both beyond the outer radius
    // of 19.
    EXPECT_EQ(mask.getValue(0, 0), 0);
    EXPECT_EQ(mask.getValue(20, 40), 0);
    EXPECT_LT(mask.getValue(20, 20 + 19), 10) << "zero at the outer radius, but for the blur";
    // At distance 15 the fade is (19 - 15) / 9.5 = 0.42 of the full weight, about 108. The
    // tolerance of 3 leaves room for the blur and for rounding.
    const double w = 255.9999 * (19 - 15) / 9.5;
    EXPECT_NEAR(mask.getValue(20 + 15, 20), w, 3) << "linear between the radii";
    EXPECT_NEAR(mask.getValue(20, 20 - 15), w, 3);

    // Three pixels wide: no room for a fade, every weight is one half (before the blur).
    CMask08 tiny(3, 3, 0, 60, 60);
    // By the same rule the outer radius is 3 / 2 - 1 = 0 in whole numbers. One half of 255.9999 is
    // stored as 127, and a blur can lower that but not raise it, hence the bound.
    renderer.buildMask(tiny, tiles, QRect(60, 60, 2, 2));
    int most = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            most = std::max(most, int(tiny.getValue(x, y)));
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 127);
}

TEST_F(RedeyeStep, TilePassErrorsCarryTheirCodes)
{
    const QSize size(128, 128);
    const Plane3 src = eyes(size.width(), size.height(), {QPoint(64, 64)});
    setTrack(entry(10, QPoint(64, 64), size));
    AssetPtr<TileStack> stack = makeStack(src, 64);
    RedeyeRenderer renderer(stack);
    struct Case
    {
        bool null;
        int code;
        const char* message;
    };
    for (const Case& c : {Case{true, 1023, "tile is NULL"}, Case{false, 1024, "tile is not valid"}}) {
        QList<AssetPtr<StackTile>> tiles;
        // makeStack waits for the stack and not for its tiles, so this buffer tile exists without
        // pixels. In the first case the list holds a null pointer in its place.
        tiles.append(c.null ? AssetPtr<StackTile>() : stack->tileAt(1, 1, 1)); // not rendered yet
        try {
            // The error has to come out of the call itself as a BError; if it returns normally,
            // the next statement reports the case by its message.
            renderer.removeRedeye(QRect(54, 54, 20, 20), tiles);
            ADD_FAILURE() << c.message;
        } catch (BError& e) {
            EXPECT_EQ(int(e.type()), c.code);
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

TEST_F(RedeyeStep, ATrackOfUnusableEntriesLeavesEveryTileAsItIs)
{
    const QSize size(128, 100);
    const Plane3 src = eyes(size.width(), size.height(), {QPoint(64, 50)});
    // A radius below half a pixel, a broken entry, numbers that are not finite, a huge radius.
    setTrack(QStringLiteral("0.0001,0.5,0.5;x,y,z;inf,0.5,0.5;0.01,nan,0.5;1e30,0.5,0.5;"));
    AssetPtr<TileStack> stack = makeStack(src, 64);
    // The step is enabled and the track is not empty, so this compares a pass that found no usable
    // area with the source, sample by sample.
    EXPECT_EQ(render(*stack).v, src.v);
}

} // namespace
