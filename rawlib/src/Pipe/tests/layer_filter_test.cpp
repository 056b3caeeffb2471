// The layer filter base: which layers get alpha images and with what fill, which layers run,
// the blend arithmetic, the temp-image blend, and regions that make a tile retry.
#include "FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Pipe/LayerFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

using namespace filtertest;

namespace {


// Main layer: every sample becomes the layer's value. Adjustment layers: the value goes to the
// temp image (usesTempImage set) unless `direct`.
class ValueFilter : public LayerFilter
{
public:
    // One counter per layer id, so a test can tell a layer that ran without visible effect from
    // one that was skipped. Atomic, so tiles worked on at the same time can count without a race.
    std::atomic<int> runs[6] = {};
    bool direct = false;
    QString name() const override { return QStringLiteral("Value"); }
    // A layer takes part once `kCont` is set on it. The main layer made by `Layers` has none, so
    // it stays idle until a test sets a value; `adjustment` always sets one.
    bool needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const override
    {
        return layer && layer->options && layer->options->contains(OptionId::kCont, 0);
    }
    void runLayer(const ProcessingSettings&, const PipeSettings&, StackTile& tile,
                  SettingsLayer* layer) const override
    {
        // The const_cast is needed because `runLayer` is const. The clamp keeps the index inside
        // the six counters: ids above 5 share the last one, negative ids share the first.
        ++const_cast<ValueFilter*>(this)->runs[qBound(0, layer->layerId, 5)];
        bool found = false;
        const uint16_t v = uint16_t(layer->options->getInt(OptionId::kCont, 0, found));
        // Returns after the count but before any write, so a `direct` adjustment layer shows up in
        // `runs` while the tile and `usesTempImage` stay as they were.
        if (layer->layerId != 0 && direct)
            return;
        BImage* dst = layer->layerId == 0 ? tile.image() : tile.tempImage();
        dst->clear(v, v, v);
        if (layer->layerId != 0)
            tile.usesTempImage = true;
    }
};

// A region that reaches the tiles of the given columns and paints its alpha with `paint`
// (255 for an inverted layer); with `yieldFirst` its first render per tile asks to retry.
class TestRegion : public SettingsRegion
{
public:
    QList<int> columns;
    uint16_t paint = 40000;
    bool yieldFirst = false;
    std::atomic<int> renders{0};
    std::atomic<int> yields{0};
    // Remembers by (column, row) which tiles have already yielded. Entries are not removed, so a
    // tile yields once in the region's lifetime, even over several renders.
    QMap<QPair<int, int>, bool> yielded;
    QMutex lock;

    TestRegion() : SettingsRegion(Circular) {}
    int xmpVersion() const override { return 1; }
    // Looks at the column alone, so with several rows a region would reach every tile of a listed
    // column. Tests choose pixels by x for this reason.
    bool alphaInTile(StackTile& tile, SettingsLayer*, const PipeSettings&) override
    {
        return columns.contains(tile.column());
    }
    TMReturnStatus renderAlpha(StackTile& tile, BImage* alpha, const PipeSettings&, bool invert,
                               SettingsLayer*) override
    {
        if (yieldFirst) {
            // `yielded` is shared by all tiles, and `operator[]` inserts a false entry for a new
            // tile, so even the lookup changes the map. The lock covers lookup, test and update;
            // it is released before the alpha is painted.
            QMutexLocker l(&lock);
            bool& done = yielded[{tile.column(), tile.row()}];
            if (!done) {
                done = true;
                ++yields;
                return TMReturnStatus(TMReturnStatus::Yield, nullptr);
            }
        }
        // Counted after the yield branch, so `renders` holds completed paints and `yields` the
        // refused attempts.
        ++renders;
        const uint16_t v = invert ? uint16_t(255) : paint;
        // Overwrites the whole alpha image, ignoring what earlier regions or the layer's opacity
        // left there. Two regions on one layer therefore do not add up: the last one painted
        // decides the value.
        alpha->clear(v, v, v);
        return TMReturnStatus(TMReturnStatus::Done, nullptr);
    }
};

// Settings with a main layer, id 0 at position 0, ready for adjustment layers. `main` and the
// pointers from `adjustment` refer to layers registered in `ps`, so tests can go on changing
// options after the call.
struct Layers
{
    ProcessingSettings ps;
    SettingsLayer* main;
    Layers() { main = addLayer(ps, 0, 0); }
    // `id` picks the counter in `ValueFilter::runs`, `position` picks the alpha slot. They are
    // separate so that a test can put a low id at a position that has no slot.
    SettingsLayer* adjustment(int id, int position, int value)
    {
        SettingsLayer* l = addLayer(ps, id, position);
        l->options->setInt(OptionId::kCont, 0, value, false);
        return l;
    }
};

class LayerFilterTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

// A stack over [source, filter] for direct calls of the base's operations on its tiles.
struct Stack
{
    AssetPtr<TileStack> stack;
    Stack(LayerFilter* filter, ProcessingSettings* ps, const Plane3& plane)
    {
        // The tile size is a static shared by the whole process, so it is set before the stack is
        // built and keeps this value afterwards. At 256, a plane 400 wide has column 0 for x 0 to
        // 255 and column 1 for x 256 to 399.
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
        pipe->addFilter(filter, ImagePipeline::Last);
        // Steps are numbered after both filters are in the pipe and before the stack is made from
        // it.
        pipe->numberSteps();
        stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr,
                                                  AssetPtr<VersionAsset>(new TestVersion("GenericTiff", ps, nullptr)),
                                                  0, true));
    }
    // Only the column is a parameter: the planes given to `Stack` here are at most 100 high, so
    // 256-pixel tiles form a single row.
    AssetPtr<StackTile> tile(int column) { return stack->tileAt(column, 0, 1); }
};

} // namespace

// Calls `allocateAlphaImages` directly, so the values seen are the initial fill, before any region
// has painted. A layer without regions starts at its opacity, a normal layer with a reaching
// region at 0, an inverted one with a reaching region at its opacity. Fractions are cut off: 0.5 *
// 65535 = 32767.5 gives 32767, and 0.25 gives 16383.
TEST_F(LayerFilterTest, AlphaImagesFollowEnablingPositionRegionsAndOpacity)
{
    struct Case
    {
        const char* what;
        int position;
        bool enabled;
        bool invert;
        // -99 serves as "not set". The limit lies at -10 and not at 0, so that the damaged value
        // -3.0 is still written to the options and its clamping to 0 can be checked.
        double opacity; // < -10: not set
        bool region;    // one region reaching column 0 only
        int column;
        int expected; // -1: no alpha image
    };
    const Case cases[] = {
        {"no regions, opacity 0.5", 1, true, false, 0.5, false, 0, 32767},
        {"no regions, opacity not set", 1, true, false, -99, false, 1, 65535},
        {"position 10 is the last slot", 10, true, false, -99, false, 0, 65535},
        {"position 11 has no slot", 11, true, false, -99, false, 0, -1},
        {"disabled", 1, false, false, -99, false, 0, -1},
        {"normal layer, region reaches", 2, true, false, 0.5, true, 0, 0},
        {"normal layer, region elsewhere", 2, true, false, 0.5, true, 1, -1},
        {"inverted layer, region reaches", 3, true, true, 0.25, true, 0, 16383},
        {"inverted layer without regions", 3, true, true, 0.25, false, 0, -1},
        {"damaged opacity above 1", 1, true, false, 7.5, false, 0, 65535},
        {"damaged opacity below 0", 1, true, false, -3.0, false, 0, 0},
    };
    const Plane3 plane = gradient(400, 100);
    for (const Case& c : cases) {
        Layers l;
        SettingsLayer* layer = l.adjustment(1, c.position, 500);
        layer->setEnabled(c.enabled);
        if (c.invert)
            layer->options->setBool(OptionId::kInvertRegions, 0, true, false);
        if (c.opacity > -10)
            layer->options->setDouble(OptionId::kLayerOpacity, 0, c.opacity, false);
        if (c.region) {
            auto* r = new TestRegion;
            r->columns = {0};
            r->regionid = r->regionpos = 0;
            layer->addRegion(r);
        }
        auto* filter = new ValueFilter;
        Stack s(filter, &l.ps, plane);
        AssetPtr<StackTile> tile = s.tile(c.column);
        filter->allocateAlphaImages(l.ps, s.stack->pipeSettings(), *tile);
        if (c.expected < 0) {
            // All slots are looked at, not just the layer's own, since position 11 has no slot to
            // ask for and a wrongly placed image would otherwise go unnoticed.
            for (int slot = 0; slot < StackTile::kAlphaSlots; ++slot)
                EXPECT_EQ(tile->alphaImage(slot), nullptr) << c.what << " slot " << slot;
            continue;
        }
        BImage* alpha = tile->alphaImage(c.position);
        ASSERT_NE(alpha, nullptr) << c.what;
        EXPECT_TRUE(alpha->isFormat(1, 256, 256, 1, 2, false, TileSize::s_pad)) << c.what;
        EXPECT_EQ(alpha->data16[0], c.expected) << c.what;
        // Row 255, column 255 is the last pixel of the 256 x 256 image, which shows that the fill
        // reaches the end and not just the first sample.
        EXPECT_EQ(alpha->row16(255)[255], c.expected) << c.what;
    }
}

// A main layer with options is a precondition for the whole filter: without it the answer is false
// even if an adjustment layer would run. Once it is there, one willing layer of either kind is
// enough.
TEST_F(LayerFilterTest, NeedsToRunWantsAMainLayerWithOptions)
{
    auto* filter = new ValueFilter;
    ProcessingSettings none;
    Layers noMainOptions;
    noMainOptions.adjustment(1, 1, 100);
    delete noMainOptions.main->options;
    // Set to null after the delete so that `needsToRun` meets a missing options object and not a
    // dangling pointer.
    noMainOptions.main->options = nullptr;
    Layers adjustmentOnly;
    adjustmentOnly.adjustment(1, 1, 100);
    Layers withMain;
    withMain.main->options->setInt(OptionId::kCont, 0, 9, false);
    const Plane3 plane = gradient(8, 8);
    Stack s(filter, &none, plane);
    const PipeSettings& pipe = s.stack->pipeSettings();
    EXPECT_FALSE(filter->needsToRun(none, pipe));
    EXPECT_FALSE(filter->needsToRun(noMainOptions.ps, pipe));
    EXPECT_TRUE(filter->needsToRun(adjustmentOnly.ps, pipe)); // the adjustment layer asks
    EXPECT_TRUE(filter->needsToRun(withMain.ps, pipe));
}

// The result is ((65535 - alpha) * dst + alpha * src) >> 16. The weights add up to 65535 but the
// shift divides by 65536, so equal inputs of 65535 come out as 65534. Alpha 0 is the exception and
// must leave dst untouched: the formula would turn 1234 into 1233.
TEST_F(LayerFilterTest, BlendArithmetic)
{
    struct Case
    {
        uint16_t alpha, dst, src, expected;
    };
    const Case cases[] = {
        {0, 1234, 65535, 1234},     {65535, 0, 65535, 65534}, {65535, 0, 1, 0},
        {65535, 9, 0, 0},           {32768, 0, 65535, 32767}, {32768, 65535, 0, 32766},
        {1, 65535, 65535, 65534},   {65534, 100, 200, 199},
    };
    for (const Case& c : cases) {
        // 20 x 3 pixels with a border of 4 on each side make 28 columns and 11 rows, which is
        // where the corner at row 10, column 27 below comes from.
        BImage dst(1, 20, 3, 3, 2, true, 4), src(1, 20, 3, 3, 2, true, 4), alpha(1, 20, 3, 1, 2, false, 4);
        dst.clear(c.dst, c.dst, c.dst);
        src.clear(c.src, c.src, c.src);
        alpha.clear(c.alpha, c.alpha, c.alpha);
        LayerFilter::doAlphaBlending(&dst, &src, &alpha);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(dst.data16[size_t(ch) * dst.planeWords()], c.expected) << c.alpha << " " << c.dst;
            // the border's far corner too
            EXPECT_EQ(dst.data16[size_t(ch) * dst.planeWords() + size_t(10) * dst.rowWords() + 27], c.expected);
        }
    }
    // Every src from 1 to 65535 at full alpha loses exactly one level.
    BImage dst(1, 256, 256, 3, 2, true, 0), src(1, 256, 256, 3, 2, true, 0), alpha(1, 256, 256, 1, 2, false, 0);
    // The alpha image has one channel, so the first value is the one that counts. At 65535 the
    // weight of dst is 0, so what dst held before has no influence on the result.
    alpha.clear(65535, 0, 0);
    // The images are 256 x 256 without a border, so their 65536 pixels hold each 16-bit value
    // once, with value i at row i / 256, column i % 256.
    for (int i = 0; i < 65536; ++i)
        for (int c = 0; c < 3; ++c)
            src.data16[size_t(c) * src.planeWords() + size_t(i / 256) * src.rowWords() + size_t(i % 256)] =
                uint16_t(i);
    LayerFilter::blendImagesWithAlpha(&dst, &src, &alpha);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(dst.data16[size_t(i / 256) * dst.rowWords() + size_t(i % 256)], i == 0 ? 0 : i - 1) << i;
    EXPECT_THROW(LayerFilter::doAlphaBlendingSIMD(nullptr, &src, &alpha), BError);
}

// The plane is 300 wide, so 256-pixel tiles give two, and the main layer must run once for each.
// An exact 777 also rules out a blend, which would lose a level: 777 over 777 gives 776.
TEST_F(LayerFilterTest, MainLayerOnlyRunsOnceAndNeverBlends)
{
    Layers l;
    l.main->options->setInt(OptionId::kCont, 0, 777, false);
    auto* filter = new ValueFilter;
    const Plane3 plane = gradient(300, 40);
    Render r = renderThrough(plane, {filter}, 256, "GenericTiff", &l.ps, nullptr);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(filter->runs[0].load(), 2); // two tiles
    for (uint16_t v : r.out.v)
        ASSERT_EQ(v, 777);
}

// Layers are applied in turn, each blending over the result of the one before. A layer without an
// alpha image on a tile, whether disabled, placed beyond the slots or with its region elsewhere,
// must leave that tile alone.
TEST_F(LayerFilterTest, AdjustmentLayersBlendThroughTheirAlphaOnly)
{
    for (int tileSize : {256, 512}) {
        Layers l;
        l.main->options->setInt(OptionId::kCont, 0, 1000, false);
        SettingsLayer* half = l.adjustment(1, 1, 65535);
        half->options->setDouble(OptionId::kLayerOpacity, 0, 0.5, false); // fill 32767, no regions
        SettingsLayer* masked = l.adjustment(2, 2, 3000);
        auto* region = new TestRegion;
        region->columns = {1};
        region->paint = 65535;
        region->regionid = region->regionpos = 0;
        masked->addRegion(region);
        SettingsLayer* disabled = l.adjustment(3, 3, 5);
        disabled->setEnabled(false);
        l.adjustment(4, 11, 7); // beyond the alpha slots
        auto* filter = new ValueFilter;
        const Plane3 plane = gradient(600, 20);
        Render r = renderThrough(plane, {filter}, tileSize, "GenericTiff", &l.ps, nullptr);
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(filter->runs[3].load(), 0);
        EXPECT_EQ(filter->runs[4].load(), 0);
        // 32768 * 1000 + 32767 * 65535 = 2180153345, shifted down to 33266. The products are
        // unsigned because the sum can go past the signed 32-bit range; it still fits 32 bits, as
        // the weights total 65535.
        const uint16_t afterHalf = uint16_t((32768u * 1000 + 32767u * 65535) >> 16);
        // Full alpha gives the earlier result no weight, so this is 3000 less the one level lost
        // by the shift: 2999.
        const uint16_t afterMask = uint16_t((0u * afterHalf + 65535u * 3000) >> 16);
        for (int x = 0; x < 600; ++x) {
            // the region reaches the tiles of column 1 only, and those differ with the tile size
            const bool reached = x / tileSize == 1;
            ASSERT_EQ(r.out.at(x, 7, 1), reached ? afterMask : afterHalf) << x << " " << tileSize;
        }
    }
}

// The blend depends on `usesTempImage`, not on the alpha image alone: this layer has no regions
// and so gets full alpha, yet the tile must keep the main layer's 1000.
TEST_F(LayerFilterTest, LayerWithoutTempImageIsNotBlended)
{
    Layers l;
    l.main->options->setInt(OptionId::kCont, 0, 1000, false);
    l.adjustment(1, 1, 60000);
    auto* filter = new ValueFilter;
    filter->direct = true;
    Render r = renderThrough(gradient(64, 64), {filter}, 256, "GenericTiff", &l.ps, nullptr);
    ASSERT_EQ(r.error, 0);
    // Shows that the layer did run, so the unchanged 1000 below comes from the missing blend and
    // not from a skipped layer.
    EXPECT_EQ(filter->runs[1].load(), 1);
    for (uint16_t v : r.out.v)
        ASSERT_EQ(v, 1000);
}

// `ready` comes first and is finished when `waiting` yields, so each tile is left with a half-done
// alpha. The retry has to pick up at the waiting region; starting over would bring `ready` to four
// renders for the two tiles.
TEST_F(LayerFilterTest, WaitingRegionRetriesAndRenderedRegionsAreNotRepeated)
{
    Layers l;
    l.main->options->setInt(OptionId::kCont, 0, 1000, false);
    SettingsLayer* layer = l.adjustment(1, 1, 65535);
    auto* ready = new TestRegion;
    ready->columns = {0, 1};
    ready->regionid = ready->regionpos = 0;
    auto* waiting = new TestRegion;
    waiting->columns = {0, 1};
    waiting->yieldFirst = true;
    waiting->regionid = waiting->regionpos = 1;
    layer->addRegion(ready);
    layer->addRegion(waiting);
    auto* filter = new ValueFilter;
    Render r = renderThrough(gradient(300, 30), {filter}, 256, "GenericTiff", &l.ps, nullptr);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(waiting->yields.load(), 2);  // once per tile
    EXPECT_EQ(waiting->renders.load(), 2); // then rendered on the retry
    EXPECT_EQ(ready->renders.load(), 2);   // not again on the retry
    // Both regions paint 40000 over the whole alpha, so that is the final mask: (25535 * 1000 +
    // 40000 * 65535) >> 16 = 40389.
    EXPECT_EQ(r.out.at(5, 5, 0), uint16_t((25535u * 1000 + 40000u * 65535) >> 16));
}

TEST_F(LayerFilterTest, ANewRenderMakesTheAlphaImagesFromTheNewSettings)
{
    // The same stack rendered, its layer's regions or opacity changed, and rendered again: the
    // second render must not reuse the first one's masks.
    enum Change { AddRegion, MoveRegion, ChangeOpacity };
    struct Case
    {
        const char* what;
        Change change;
        uint16_t column0, column1; // expected after the change
    };
    // 59999: the layer's 60000 at full alpha, less the level lost by the shift.
    const uint16_t full = uint16_t((65535u * 60000) >> 16);
    // 30499, from opacity 0.5 and its fill of 32767.
    const uint16_t half = uint16_t((32768u * 1000 + 32767u * 60000) >> 16);
    const Case cases[] = {
        {"a region added to a layer without regions", AddRegion, 1000, full},
        {"the region moved to the other column", MoveRegion, 1000, full},
        {"the opacity changed from 1 to 0.5", ChangeOpacity, half, half},
    };
    for (const Case& c : cases) {
        Layers l;
        l.main->options->setInt(OptionId::kCont, 0, 1000, false);
        SettingsLayer* layer = l.adjustment(1, 1, 60000);
        auto* region = new TestRegion;
        region->paint = 65535;
        region->regionid = region->regionpos = 0;
        // In the other two cases the layer starts without regions, which gives it full alpha on
        // every tile. Here column 1 starts out unreached and shows the main layer's plain 1000.
        if (c.change == MoveRegion) {
            region->columns = {0};
            layer->addRegion(region);
        }
        auto* filter = new ValueFilter;
        Stack s(filter, &l.ps, gradient(400, 20));
        Plane3 out(400, 20);
        int error = 0;
        ASSERT_TRUE(pipetest::renderAll(*s.stack, out, &error)) << c.what << " " << error;
        ASSERT_EQ(out.at(5, 5, 0), full) << c.what;
        ASSERT_EQ(out.at(300, 5, 0), c.change == MoveRegion ? 1000 : full) << c.what;

        if (c.change == AddRegion) {
            // Adding the first region takes coverage away as well: column 0 was fully covered
            // while the layer had no regions, and is now outside the one it has, so it falls back
            // to 1000.
            region->columns = {1};
            layer->addRegion(region);
        } else if (c.change == MoveRegion) {
            region->columns = {1};
        } else {
            layer->options->setDouble(OptionId::kLayerOpacity, 0, 0.5, false);
            // In this case the region was never passed to `addRegion`, so the test still has to
            // delete it.
            delete region;
        }
        // The settings are edited behind the stack's back, so it has to be told before the second
        // render; the tiles still carry alpha images from the first one.
        s.stack->versionSettingsChanged(0);
        ASSERT_TRUE(pipetest::renderAll(*s.stack, out, &error)) << c.what << " " << error;
        EXPECT_EQ(out.at(5, 5, 0), c.column0) << c.what;
        EXPECT_EQ(out.at(300, 5, 2), c.column1) << c.what;
    }
}

// A null region or layer in the settings must raise an error and not be passed over. The message
// and the type differ between the two, so the test can tell which check was hit.
TEST_F(LayerFilterTest, NullEntriesAreErrors)
{
    Layers l;
    l.main->options->setInt(OptionId::kCont, 0, 1, false);
    SettingsLayer* layer = l.adjustment(1, 1, 2);
    layer->regions.insert(5, nullptr);
    auto* filter = new ValueFilter;
    Stack s(filter, &l.ps, gradient(8, 8));
    AssetPtr<StackTile> tile = s.tile(0);
    try {
        filter->allocateAlphaImages(l.ps, s.stack->pipeSettings(), *tile);
        FAIL() << "no error";
    } catch (const BError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Region is NULL"));
        EXPECT_EQ(int(e.type()), 1011);
        EXPECT_EQ(e.file(), QStringLiteral("src/Pipe/LayerFilter"));
    }
    // The null region has to go first: layer 1 comes before key 2 in the map, so its region error
    // would be thrown before the null layer is reached.
    layer->regions.clear();
    l.ps.layers.insert(2, nullptr);
    try {
        filter->allocateAlphaImages(l.ps, s.stack->pipeSettings(), *tile);
        FAIL() << "no error";
    } catch (const BError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Layer is NULL"));
        EXPECT_EQ(int(e.type()), 1001);
    }
    // Takes the null entry out again so that the settings are whole when they are destroyed.
    l.ps.layers.remove(2);
}

namespace {
// The main layer adds `kCont` to the tile in place, or, as a large-radius step (whose tile does
// not start from its input), fills it with `kCont`. An adjustment layer writes the complement of
// what it reads into the temp image: the main-layer copy when the tile has one, else the tile.
class OriginalReader : public LayerFilter
{
public:
    // `copy` and `large` steer the two virtual answers below and are set by the test before
    // rendering, which lets one class cover every combination in the case table.
    bool copy = false;
    bool large = false;
    QString name() const override { return QStringLiteral("OriginalReader"); }
    bool needsMainLayerCopy() const override { return copy; }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return large; }
    bool needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const override
    {
        return layer && layer->options && layer->options->contains(OptionId::kCont, 0);
    }
    void runLayer(const ProcessingSettings&, const PipeSettings&, StackTile& tile, SettingsLayer* layer) const override
    {
        BImage* img = tile.image();
        // Counts whole planes, border included, for three channels. The loops use the same index
        // for tile, copy and temp image, so they rely on all of these having one layout.
        const size_t n = size_t(img->planeWords()) * 3;
        if (layer->layerId == 0) {
            bool found = false;
            const int v = layer->options->getInt(OptionId::kCont, 0, found);
            // Adding in place makes the result depend on the tile already holding the input; the
            // large-radius variant never reads the tile. The sum is limited to 65535 so that
            // bright samples do not wrap around to dark ones.
            for (size_t i = 0; i < n; ++i)
                img->data16[i] = uint16_t(large ? v : qMin(65535, img->data16[i] + v));
            return;
        }
        // The layer's own `kCont` value is not used here; being set is what makes the layer run.
        // The complement makes the source visible in the output, as the copy and the modified tile
        // give different results.
        const BImage* from = tile.mainLayerImage() ? tile.mainLayerImage() : img;
        BImage* temp = tile.tempImage();
        for (size_t i = 0; i < n; ++i)
            temp->data16[i] = uint16_t(65535 - from->data16[i]);
        tile.usesTempImage = true;
    }
};
} // namespace

// Example for input 10000 when the main layer adds 1000: with a copy the layer reads 10000 and the
// blend of 11000 with 55535 gives 33266; without one it reads 11000 and the blend with 54535 gives
// 32766. When the main layer is idle, the input itself must be in the tile, even for a
// large-radius step.
TEST_F(LayerFilterTest, AdjustmentLayersReadTheMainLayerCopyOrTheLargeRadiusInput)
{
    struct Case
    {
        const char* what;
        bool copy, large, mainRuns;
        // what the main layer leaves and what the adjustment layer reads, from the input
        std::function<uint16_t(uint16_t)> main, read;
    };
    const auto plus = [](uint16_t v) { return uint16_t(qMin(65535, v + 1000)); };
    const auto same = [](uint16_t v) { return v; };
    // Has to match the `kCont` of 1000 given to the main layer below, which a large-radius step
    // writes regardless of the input.
    const auto fill = [](uint16_t) { return uint16_t(1000); };
    const Case cases[] = {
        {"copy, in place", true, false, true, plus, same},
        {"no copy, in place", false, false, true, plus, plus},
        {"copy, large radius", true, true, true, fill, same},
        {"no copy, large radius, main layer idle", false, true, false, same, same},
        {"copy, large radius, main layer idle", true, true, false, same, same},
        {"no copy, in place, main layer idle", false, false, false, same, same},
    };
    const Plane3 plane = gradient(600, 24);
    for (const Case& c : cases)
        for (int tileSize : {256, 512}) {
            SCOPED_TRACE(std::string(c.what) + " tile " + std::to_string(tileSize));
            Layers l;
            if (c.mainRuns)
                l.main->options->setInt(OptionId::kCont, 0, 1000, false);
            SettingsLayer* half = l.adjustment(1, 1, 1);
            half->options->setDouble(OptionId::kLayerOpacity, 0, 0.5, false); // fill 32767
            auto* filter = new OriginalReader;
            filter->copy = c.copy;
            filter->large = c.large;
            const Render r = renderThrough(plane, {filter}, tileSize, "GenericTiff", &l.ps, nullptr);
            ASSERT_EQ(r.error, 0);
            int wrong = 0;
            for (int ch = 0; ch < 3; ++ch)
                for (int y = 0; y < plane.h; ++y)
                    for (int x = 0; x < plane.w; ++x) {
                        const uint16_t in = plane.at(x, y, ch);
                        const uint16_t want = uint16_t((32768u * c.main(in) + 32767u * (65535u - c.read(in))) >> 16);
                        // Every mismatch is counted but only the first three are printed, as one
                        // error could otherwise produce a message for each of the 43200 samples.
                        if (r.out.at(x, y, ch) != want && ++wrong <= 3)
                            ADD_FAILURE() << x << "," << y << " ch " << ch << ": " << r.out.at(x, y, ch) << ", want "
                                          << want << " (input " << in << ")";
                    }
            EXPECT_EQ(wrong, 0);
        }
}

// The copy is decided per tile: the region covers column 1, so tile 0 must do without one although
// the filter asks for copies and the layer is enabled.
TEST_F(LayerFilterTest, TheMainLayerCopyIsMadeOnlyWhereAnEnabledLayerReachesTheTile)
{
    Layers l;
    l.main->options->setInt(OptionId::kCont, 0, 1000, false);
    SettingsLayer* layer = l.adjustment(1, 1, 1);
    auto* region = new TestRegion;
    region->columns = {1};
    region->paint = 65535;
    region->regionid = region->regionpos = 0;
    layer->addRegion(region);
    auto* filter = new OriginalReader;
    filter->copy = true;
    const Plane3 plane = gradient(400, 20);
    Stack s(filter, &l.ps, plane);
    Plane3 out(400, 20);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*s.stack, out, &error)) << error;
    // Fetched after the render, so the tiles carry the alpha images and the copy that rendering
    // gave them; `needsOriginalImage` is then asked about that state.
    AssetPtr<StackTile> untouched = s.tile(0), touched = s.tile(1);
    EXPECT_FALSE(filter->needsOriginalImage(l.ps, *untouched));
    EXPECT_EQ(untouched->mainLayerImage(), nullptr);
    EXPECT_TRUE(filter->needsOriginalImage(l.ps, *touched));
    ASSERT_NE(touched->mainLayerImage(), nullptr);
    // The copy holds the input, and the layer's result reads it: full alpha gives ~in - 1.
    EXPECT_EQ(pipetest::px(touched->mainLayerImage(), 10, 5, 2), plane.at(266, 5, 2));
    EXPECT_EQ(out.at(266, 5, 2), uint16_t(((65535u - plane.at(266, 5, 2)) * 65535u) >> 16));
    // Column 0 has no alpha for the layer, so the main layer's sum stands there unblended.
    EXPECT_EQ(out.at(10, 5, 2), uint16_t(qMin(65535, plane.at(10, 5, 2) + 1000)));

    // A layer turned off after its alpha images were made asks for no copy; neither does a
    // filter that does not want one.
    layer->setEnabled(false);
    EXPECT_FALSE(filter->needsOriginalImage(l.ps, *touched));
    layer->setEnabled(true);
    filter->copy = false;
    EXPECT_FALSE(filter->needsOriginalImage(l.ps, *touched));
    filter->copy = true;
    // The map is walked in ascending key order, so -1 comes ahead of layers 0 and 1. `copy` is
    // turned back on first because a filter that wants no copy is answered with false.
    l.ps.layers.insert(-1, nullptr); // met before the layer that would answer
    EXPECT_THROW(filter->needsOriginalImage(l.ps, *touched), BError);
    l.ps.layers.remove(-1);
}
