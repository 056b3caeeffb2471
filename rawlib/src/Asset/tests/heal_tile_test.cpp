// Heal tiles driven by the healing renderer over a photograph: copy-only tiles pass their input,
// unmasked pixels never change, the tiles together equal a whole-image run of the same smoothing
// passes, and an aborted tile ends its pass without becoming valid.
#include "../../Pipe/tests/FilterTestSupport.h"

#include "Regions/CircularRegion.h"
#include "Pipe/HealRendererFilter.h"
#include "Asset/HealTileAsset.h"
#include "Pipe/HealingRenderer.h"
#include "Settings/Settings.h"
#include "Pipe/TileStack.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;

namespace {
struct Circle
{
    QPoint centre;
    int radius;
};

Plane3 photo()
{
    QImage img(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    img = img.convertToFormat(QImage::Format_RGB32);
    Plane3 p(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            p.at(x, y, 0) = uint16_t(qRed(c) * 257);
            p.at(x, y, 1) = uint16_t(qGreen(c) * 257);
            p.at(x, y, 2) = uint16_t(qBlue(c) * 257);
        }
    return p;
}

// Inside a hard-edged circle as the circular region measures it.
bool inside(const std::vector<Circle>& circles, int x, int y)
{
    for (const Circle& c : circles) {
        const qint64 dx = x - c.centre.x(), dy = y - c.centre.y();
        if (int(std::sqrt(double(float(dx * dx) + float(dy * dy)))) < c.radius)
            return true;
    }
    return false;
}

// The whole image: each pass replaces every masked pixel by the rounded mean of the 16 border
// pixels of its 5 x 5 window in the previous pass; the result is blended in at full alpha.
Plane3 wholeImageHeal(const Plane3& src, const std::vector<Circle>& circles, int passes)
{
    Plane3 cur = src, next = src;
    for (int k = 0; k < passes; ++k) {
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < src.h; ++y)
                for (int x = 0; x < src.w; ++x) {
                    if (!inside(circles, x, y)) {
                        next.at(x, y, c) = cur.at(x, y, c);
                        continue;
                    }
                    uint32_t sum = 0;
                    for (int i = -2; i <= 2; ++i) {
                        sum += cur.at(x + i, y - 2, c) + cur.at(x + i, y + 2, c);
                        if (i > -2 && i < 2)
                            sum += cur.at(x - 2, y + i, c) + cur.at(x + 2, y + i, c);
                    }
                    next.at(x, y, c) = uint16_t((sum + 8) >> 4);
                }
        std::swap(cur, next);
    }
    Plane3 out = src;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                if (inside(circles, x, y))
                    out.at(x, y, c) = uint16_t((65535u * cur.at(x, y, c)) >> 16);
    return out;
}

class HealTile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        addLayer(ps, 0, 0);
        heal = addLayer(ps, Settings::kHealCloneLayerId, 1);
    }
    void addCircle(const Circle& c, int id)
    {
        auto* r = new CircularCloneRegion;
        r->setCompositionMode(ICloneRegion::Heal);
        r->centre = c.centre;
        r->rad1 = r->rad2 = c.radius;
        r->regionid = r->regionpos = id;
        heal->addRegion(r);
    }
    AssetPtr<TileStack> makeStack(const Plane3& src, int tileSize)
    {
        TileSize::s_width = TileSize::s_height = tileSize;
        auto* pipe = new ImagePipeline; // outlives the stack's tiles
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(new HealRendererFilter, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
        renderer = new HealingRenderer(stack);
        stack->addChildAsset(QStringLiteral("HealingRenderer"), BaseAssetPtr(renderer));
        return stack;
    }
    ProcessingSettings ps;
    SettingsLayer* heal = nullptr;
    HealingRenderer* renderer = nullptr;
};

TEST_F(HealTile, TilesTogetherEqualAWholeImageRunOfTheSamePasses)
{
    const Plane3 src = photo();
    // Across the border of two tiles, and across the corner of four (at 256-pixel tiles).
    const std::vector<Circle> circles = {{QPoint(256, 120), 30}, {QPoint(250, 250), 24}};
    for (size_t i = 0; i < circles.size(); ++i)
        addCircle(circles[i], int(i));
    const Plane3 expected = wholeImageHeal(src, circles, 99);
    for (int ts : {256, 512}) {
        SCOPED_TRACE(ts);
        AssetPtr<TileStack> stack = makeStack(src, ts);
        Plane3 out(src.w, src.h);
        int error = 0;
        ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
        int differing = 0;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < src.h; ++y)
                for (int x = 0; x < src.w; ++x)
                    if (out.at(x, y, c) != expected.at(x, y, c) && differing++ < 5)
                        ADD_FAILURE() << x << "," << y << " channel " << c << ": " << out.at(x, y, c) << " expected "
                                      << expected.at(x, y, c);
        EXPECT_EQ(differing, 0);
        // The heal changed the masked area; outside it (alpha 0) no pixel moved.
        EXPECT_NE(out.at(256, 120, 1), src.at(256, 120, 1));
        for (int y = 0; y < src.h; y += 3)
            for (int x = 0; x < src.w; x += 3)
                if (!inside(circles, x, y)) {
                    ASSERT_EQ(out.at(x, y, 0), src.at(x, y, 0)) << x << "," << y;
                }
    }
}

TEST_F(HealTile, CopyOnlyTilesPassTheirInputAndRunNoPass)
{
    const Plane3 src = photo();
    addCircle({QPoint(60, 60), 20}, 0); // inside the top-left tile only
    AssetPtr<TileStack> stack = makeStack(src, 256);
    Plane3 out(src.w, src.h);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 256; x < src.w; ++x)
                ASSERT_EQ(out.at(x, y, c), src.at(x, y, c));
    // One touched tile: passes 0 .. 99 smooth it, pass 100 blends.
    EXPECT_EQ(renderer->passRuns(), 100);
}

TEST_F(HealTile, AnAbortedTileEndsWithoutBecomingValid)
{
    const Plane3 src = gradient(300, 200);
    addCircle({QPoint(100, 100), 20}, 0);
    AssetPtr<TileStack> stack = makeStack(src, 256);
    AssetPtr<StackTile> input = stack->tileAt(0, 0, 0);
    AutoUser users;
    ASSERT_EQ(input->waitBlock(users), 0);
    AssetPtr<StackTile> output = stack->getCachedBuffer(1, 0, 0);
    AssetPtr<HealTileAsset> tile(new HealTileAsset(renderer, input, output, false));
    auto runOnce = [&] {
        const TMReturnStatus s = tile->run();
        if (s.list)
            s.list->lock()->unlock();
        return s.status;
    };
    // Setup, then the alpha (no render in progress: no settings, so no alpha and valid).
    EXPECT_EQ(runOnce(), TMReturnStatus::Done);
    EXPECT_EQ(tile->stage(), HealTileAsset::kIterate);
    EXPECT_TRUE(tile->valid());
    const std::vector<uint16_t> before(output->image()->data16,
                                       output->image()->data16 + output->image()->planeWords() * 3);
    tile->iteration = 1;
    tile->done = false;
    tile->abort = true;
    EXPECT_EQ(runOnce(), TMReturnStatus::Done);
    EXPECT_FALSE(tile->valid());
    const std::vector<uint16_t> after(output->image()->data16,
                                      output->image()->data16 + output->image()->planeWords() * 3);
    EXPECT_TRUE(before == after);
}
} // namespace
