// The tone steps of the main pipe with a test camera reader: exposure (multiply and table
// paths), fill light, highlight recovery with its appearance model, white balance, auto level
// and pre-scaling; each also whole-image equal at tile sizes 256 and 512.
#include "FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Pipe/AutoLevelFilter.h"
#include "Utilities/BError.h"
#include "Pipe/CIECAM02Filter.h"
#include "Pipe/ExposureFilter.h"
#include "Asset/ExposureLutAsset.h"
#include "Pipe/FillLightFilter.h"
#include "Pipe/HighlightFilter.h"
#include "Asset/HistogramAsset.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PreScalingFilter.h"
#include "Pipe/RgbToLabFilter.h"
#include "Pipe/WhiteBalanceFilter.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace filtertest;

namespace {

// Fixture for the tests below. gtest builds a fresh object for each test and calls SetUp before
// its body, so the environment is there before a test creates a reader, a pipe or a profile.
class ToneTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

// A stack over [source, filter] at a tile size, for direct calls on one tile.
struct OneTile
{
    // The stack is kept beside the tile because pipe() reads the settings from it, and the tests
    // pass those same settings to the filter they call directly.
    AssetPtr<TileStack> stack;
    AssetPtr<StackTile> tile;
    // Puts the filter into a pipe of its own and leaves a tile with every sample at `fill`, so a
    // test can call runLayer or run without the task machinery. The caller keeps its raw filter
    // pointer for those calls and must not delete it, since the pipe holds it too.
    OneTile(PipeFilter* filter, ProcessingSettings* ps, CameraReader* reader, const char* readerName, int tileSize,
            uint16_t fill)
    {
        // These are static members, so the size stays set after the constructor. A test that
        // builds its stack by hand must set them itself.
        TileSize::s_width = TileSize::s_height = tileSize;
        // Static, so the plane outlives the constructor while the pipe's source goes on using it.
        // Its content doesn't matter here, as the tile is filled directly below.
        static Plane3 s_plane(8, 8);
        auto* pipe = pipetest::newKeptPipe();
        // The source goes in first and becomes step 0, the filter step 1. That is why tileAt below
        // asks for step 1.
        pipe->addFilter(new PlaneSource(s_plane), ImagePipeline::Last);
        pipe->addFilter(filter, ImagePipeline::Last);
        pipe->numberSteps();
        stack = AssetPtr<TileStack>(new TileStack(
            *pipe, nullptr, AssetPtr<VersionAsset>(new TestVersion(readerName, ps, reader)), 0, true));
        tile = stack->tileAt(0, 0, 1);
        // Three channels of two bytes each, planar. The image must exist before the filter is
        // called, because no task runs here to allocate it.
        tile->ensureImageValid(1, stack->pipeSettings(), 3, 2, true);
        tile->image()->clear(fill, fill, fill);
    }
    const PipeSettings& pipe() const { return stack->pipeSettings(); }
    // Coordinates count from the corner of the border, not of the picture. With a border of 4,
    // picture pixel (0, 0) is at(4, 4), and a 256 tile is valid up to 263. Channels lie plane
    // after plane, and offsets use the image's own row and plane strides rather than the tile's
    // width.
    uint16_t at(int paddedX, int paddedY, int c) const
    {
        BImage* img = tile->image();
        return img->data16[size_t(c) * img->planeWords() + size_t(paddedY) * img->rowWords() + size_t(paddedX)];
    }
};

// Renders the plane through a one-filter pipe at both sizes and compares the samples exactly.
// `make` is a factory because each render needs a filter object of its own. The 256 render is
// copied to `result` even when the comparison fails, so callers assert on the return value before
// indexing it.
bool sameAtBothTileSizes(const Plane3& plane, const std::function<PipeFilter*()>& make, const char* readerName,
                         ProcessingSettings* ps, CameraReader* reader, Plane3* result = nullptr)
{
    Render a = renderThrough(plane, {make()}, 256, readerName, ps, reader);
    Render b = renderThrough(plane, {make()}, 512, readerName, ps, reader);
    // EXPECT rather than ASSERT: this function returns a bool, and gtest's fatal assertions
    // compile only in functions returning void.
    EXPECT_EQ(a.error, 0);
    EXPECT_EQ(b.error, 0);
    if (result)
        *result = a.out;
    return a.error == 0 && a.out.v == b.out.v;
}

// Tiles of another form than the pipe's planar three-channel 16-bit ones of its size and border,
// each wrong in one way; with `fourChannels`, one of four channels too.
struct TileFormCase
{
    const char* what;
    // Replaces the tile's good image by the malformed one. `size` and `pad` are the pipe's own
    // tile size and border, so a case can be off by exactly one from them.
    std::function<void(StackTile&, int size, int pad)> shape;
};

// The caller chooses `fourChannels` by what its filter rejects: the auto level test leaves that
// case out, the Lab test includes it.
std::vector<TileFormCase> tileFormsOtherThanThePipes(bool fourChannels)
{
    using Case = TileFormCase;
    // takeImage gives the image up to the caller, so the first case deletes it. The others
    // reallocate with one argument changed and the rest as the pipe has them, so a check that
    // forgets one property is caught by its own case.
    std::vector<Case> cases = {
        {"no image", [](StackTile& t, int, int) { delete t.takeImage(); }},
        {"8-bit", [](StackTile& t, int size, int pad) { t.ensureImageValid(1, QSize(size, size), 3, 1, true, pad); }},
        {"interleaved", [](StackTile& t, int size, int pad) { t.ensureImageValid(1, QSize(size, size), 3, 2, false, pad); }},
        {"one channel", [](StackTile& t, int size, int pad) { t.ensureImageValid(1, QSize(size, size), 1, 2, true, pad); }},
    };
    if (fourChannels)
        cases.push_back(
            {"four channels", [](StackTile& t, int size, int pad) { t.ensureImageValid(1, QSize(size, size), 4, 2, true, pad); }});
    // Each differs from the pipe's form by a single pixel: the border by pad + 1, the size by one
    // column or one row less.
    cases.insert(cases.end(), {
        {"another border", [](StackTile& t, int size, int pad) { t.ensureImageValid(1, QSize(size, size), 3, 2, true, pad + 1); }},
        {"narrower", [](StackTile& t, int size, int pad) { t.ensureImageValid(1, QSize(size - 1, size), 3, 2, true, pad); }},
        {"lower", [](StackTile& t, int size, int pad) { t.ensureImageValid(1, QSize(size, size - 1), 3, 2, true, pad); }},
    });
    return cases;
}

} // namespace

// ---------------------------------------------------------------- exposure

TEST_F(ToneTest, ExposureRunsOnHeldValuesOnly)
{
    struct Case
    {
        const char* what;
        const char* reader;
        // NaN marks the absent value because 0.0 is a case of its own: an exposure that is held
        // but changes nothing.
        double exposure; // NaN: not held
        int contrast;    // 0: not held
        int highlight;   // 0: not held
        bool runs, tables;
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    // Exposure by itself is a plain multiply and needs no table; contrast needs one. Highlight
    // recovery counts on the raw type alone, so the same value of 30 gives opposite answers for
    // the JPEG and for NIKON.
    const Case cases[] = {
        {"nothing held", "GenericJpeg", none, 0, 0, false, false},
        {"exposure 0", "GenericJpeg", 0.0, 0, 0, false, false},
        {"exposure 1", "GenericJpeg", 1.0, 0, 0, true, false},
        {"contrast alone", "GenericJpeg", none, 20, 0, true, true},
        {"highlights on a JPEG", "GenericJpeg", none, 0, 30, false, false},
        {"highlights on raw", "NIKON", none, 0, 30, true, true},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        // isnan is needed here, as NaN compares unequal even to itself and a test with == could
        // not find it.
        if (!std::isnan(c.exposure))
            main->options->setDouble(OptionId::kExposureval, 0, c.exposure, false);
        if (c.contrast)
            main->options->setInt(OptionId::kCont, 0, c.contrast, false);
        if (c.highlight)
            main->options->setInt(OptionId::kHighlightrecval, 0, c.highlight, false);
        auto* f = new ExposureFilter;
        OneTile t(f, &ps, nullptr, c.reader, 256, 0);
        // Two separate questions: whether the layer runs at all, and whether it takes the table
        // path. "exposure 1" is the case where the answers differ.
        EXPECT_EQ(f->needsToRunLayer(ps, t.pipe(), main), c.runs) << c.what;
        EXPECT_EQ(f->needsLuts(main->options, t.pipe()), c.tables) << c.what;
    }
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setDouble(OptionId::kBlackPoint, 0, std::numeric_limits<double>::quiet_NaN(), false);
    auto* f = new ExposureFilter;
    OneTile t(f, &ps, nullptr, "GenericJpeg", 256, 0);
    EXPECT_TRUE(f->needsToRunLayer(ps, t.pipe(), main)); // NaN counts as set
    // A layer without options must raise a BError instead of being read. The pointer is cleared
    // after the delete so that nothing is left pointing at freed memory.
    delete main->options;
    main->options = nullptr;
    EXPECT_THROW(f->needsToRunLayer(ps, t.pipe(), main), BError);
}

TEST_F(ToneTest, ExposureMultiplyBlocksAndTail)
{
    // Tile 250 + 2 x 4 border = 258 padded columns: 32 blocks of 8 and 2 trailing columns.
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    // Exposure is in stops, so -1 multiplies by 0.5 and 65535 becomes 32767.5. That half shows
    // which rounding a column gets.
    main->options->setDouble(OptionId::kExposureval, 0, -1.0, false);
    auto* f = new ExposureFilter;
    OneTile t(f, &ps, nullptr, "GenericTiff", 250, 65535);
    f->runLayer(ps, t.pipe(), *t.tile, main);
    EXPECT_EQ(t.at(0, 0, 0), 32768);   // 32767.5 to even inside a block
    // Column 255 is the last one of the 32nd block (248 to 255) and column 256 the first of the
    // tail, so these two lines pin the boundary between the two code paths.
    EXPECT_EQ(t.at(255, 9, 1), 32768);
    EXPECT_EQ(t.at(256, 9, 1), 32767); // truncated in the tail
    EXPECT_EQ(t.at(257, 257, 2), 32767);

    main->options->setDouble(OptionId::kExposureval, 0, 1.0, false);
    // At +1 stop the factor is 2: 40000 would give 80000 and is limited to 65535, 100 gives 200
    // and 7 gives 14. All the products are whole numbers, so blocks and tail agree and one
    // expected value serves columns 0, 100 and 257.
    t.tile->image()->clear(40000, 100, 7);
    f->runLayer(ps, t.pipe(), *t.tile, main);
    for (int x : {0, 100, 257}) {
        EXPECT_EQ(t.at(x, 3, 0), 65535);
        EXPECT_EQ(t.at(x, 3, 1), 200);
        EXPECT_EQ(t.at(x, 3, 2), 14);
    }
}

TEST_F(ToneTest, ExposureLeavesPixelsOutsideTheMaskAlone)
{
    // An adjustment layer whose alpha is 0 everywhere changes nothing, on either path.
    for (bool table : {false, true}) {
        TestReader reader;
        ProcessingSettings ps;
        // The main layer holds nothing; it is there so that the next one, at index 1, is an
        // adjustment layer.
        addLayer(ps, 0, 0);
        SettingsLayer* layer = addLayer(ps, 1, 1);
        layer->options->setDouble(OptionId::kExposureval, 0, 1.0, false);
        // Contrast is what switches the layer from the multiply to the table path, as in the cases
        // of ExposureRunsOnHeldValuesOnly.
        if (table)
            layer->options->setInt(OptionId::kCont, 0, 40, false);
        auto* f = new ExposureFilter;
        OneTile t(f, &ps, reader.reader.get(), "GenericTiff", 250, 65535);
        // The mask is stored under the layer's index, 1, and filled with 0, so the layer covers no
        // pixel.
        t.tile->setAlphaImage(1, LayerFilter::newAlphaImage(t.pipe(), 0));
        if (table) { // the layer's table built beforehand, as the tile's prerequisite would be
            // runLayer is called directly here, so nothing has built the table for it. The version
            // is asked for the layer's table and the wait must return 0, meaning built without
            // error, before the filter may look it up.
            BaseAssetPtr lut = t.pipe().version()->exposureLut(layer, reader.reader.get(), false);
            ASSERT_TRUE(lut.asset());
            AutoUser users;
            ASSERT_EQ(lut.asset()->waitBlock(users), 0);
        }
        f->runLayer(ps, t.pipe(), *t.tile, layer);
        // The columns fall in the first block (0 and 7), in the middle, and in the two trailing
        // columns 256 and 257 that don't fill a block.
        for (int x : {0, 7, 100, 256, 257})
            EXPECT_EQ(t.at(x, 5, 0), 65535) << x << " table " << table;
    }
}

TEST_F(ToneTest, ExposureTablePathMatchesTheLookupAsset)
{
    TestReader reader;
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(OptionId::kCont, 0, 35, false);
    main->options->setDouble(OptionId::kExposureval, 0, 0.5, false);
    // Built from the same layer and reader as the render, but apart from the pipe, so it serves as
    // the reference for what the filter should have looked up.
    ExposureLutAsset lut(main, reader.reader.get(), false, AssetPtr<VersionAsset>());
    lut.build();
    const Plane3 plane = gradient(700, 300);
    Plane3 out(0, 0);
    // Must be an ASSERT: the loop below indexes `out` by the size of `plane`, and `out` is empty
    // until the render fills it.
    ASSERT_TRUE(sameAtBothTileSizes(plane, [] { return new ExposureFilter; }, "GenericTiff", &ps,
                                    reader.reader.get(), &out));
    for (size_t i = 0; i < plane.v.size(); ++i)
        ASSERT_EQ(out.v[i], lut.table()[plane.v[i]]) << i;
}

// Two layers whose tables differ: the tile holds both tables, and each layer takes its own, the
// adjustment layer's over the whole picture (no regions) on top of the main layer's.
TEST_F(ToneTest, EachLayerTakesItsOwnExposureTable)
{
    TestReader reader;
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(OptionId::kCont, 0, 35, false);
    main->options->setDouble(OptionId::kExposureval, 0, 0.5, false);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    layer->options->setInt(OptionId::kCont, 0, -30, false);
    layer->options->setDouble(OptionId::kExposureval, 0, -0.7, false);
    // One reference table for each layer, since both settings differ between them: contrast 35
    // against -30 and exposure 0.5 against -0.7.
    ExposureLutAsset first(main, reader.reader.get(), false, AssetPtr<VersionAsset>());
    ExposureLutAsset second(layer, reader.reader.get(), false, AssetPtr<VersionAsset>());
    first.build();
    second.build();
    const Plane3 plane = gradient(300, 200);
    Plane3 out(0, 0);
    ASSERT_TRUE(sameAtBothTileSizes(plane, [] { return new ExposureFilter; }, "GenericTiff", &ps,
                                    reader.reader.get(), &out));
    size_t apart = 0;
    for (size_t i = 0; i < plane.v.size(); ++i) {
        // The main layer's result is the input of the second look-up. Its table value goes in
        // unblended; the mask arithmetic comes in with the adjustment layer.
        const uint16_t once = first.table()[plane.v[i]];
        // Counts the samples for which taking the main layer's table twice would give another
        // result. Without enough of them the test would pass even if both layers shared one table.
        apart += second.table()[once] != first.table()[once];
        // A full mask blends 65535 parts of the table's value with none of the pixel's.
        ASSERT_EQ(out.v[i], uint16_t((65535u * second.table()[once]) >> 16)) << i;
    }
    EXPECT_GT(apart, plane.v.size() / 2) << "the two tables should differ where the picture is";
}

TEST_F(ToneTest, ExposureMultiplyIsTheSameAtBothTileSizes)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    // Exposure alone stays on the multiply path, so no table is built and the render can do
    // without a reader.
    main->options->setDouble(OptionId::kExposureval, 0, 1.0, false);
    const Plane3 plane = gradient(700, 300);
    Plane3 out(0, 0);
    ASSERT_TRUE(sameAtBothTileSizes(plane, [] { return new ExposureFilter; }, "GenericTiff", &ps, nullptr, &out));
    // The doubling is done in int, as 2 x 40000 doesn't fit 16 bits, and is then limited to 65535.
    for (size_t i = 0; i < plane.v.size(); ++i)
        ASSERT_EQ(out.v[i], std::min(2 * int(plane.v[i]), 65535)) << i;
}

// ---------------------------------------------------------------- fill light

TEST_F(ToneTest, FillLightMaskAndGain)
{
    EXPECT_EQ(FillLightFilter::mask(100, 200, 1000), 600);
    EXPECT_EQ(FillLightFilter::mask(300, 200, 370), 300); // trunc(296) is not above 300
    EXPECT_EQ(FillLightFilter::mask(0, 0, 0), 0);

    struct Case
    {
        const char* reader;
        uint16_t in;
        uint16_t expected;
    };
    // Reference for the gain at amount 1 and the default range 0.25. t falls from 1 at black to 0
    // at a quarter of white, and the gain is 2 to the power t squared. For 1000 on a JPEG t is
    // about 0.939, the gain about 1.842 and the result 1842. The arithmetic is in float because
    // the results are compared exactly.
    auto gained = [](float v, float white, float scale) {
        float t = 1.0f - v * scale / 0.25f;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const float g = float(std::pow(2.0, double(t * t)));
        const float r = v * g;
        return uint16_t(r < white ? r : white);
    };
    // The scale follows the file type: white is 65535 for the JPEG and 16383 for NIKON, so the
    // same 1000 gets a smaller gain on raw. 16384 / 65535 lies just over 0.25, so t is limited to
    // 0 and the sample stays; 40000 and, on raw, 9000 lie well past the range.
    const Case cases[] = {
        {"GenericJpeg", 0, 0},
        {"GenericJpeg", 1000, gained(1000, 65535, 1.0f / 65535.0f)},
        {"GenericJpeg", 16384, 16384},
        {"GenericJpeg", 40000, 40000},
        {"NIKON", 1000, gained(1000, 16383, 1.0f / 16383.0f)},
        {"NIKON", 9000, 9000},
    };
    // Checks the helper itself against a number worked out apart from it, so that an error in its
    // formula can't pass by agreeing with itself.
    EXPECT_NEAR(cases[1].expected, 1840, 2);
    for (const Case& c : cases) {
        TestReader reader;
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        main->options->setDouble(OptionId::kFillamount, 0, 1.0, false);
        auto* f = new FillLightFilter;
        OneTile t(f, &ps, reader.reader.get(), c.reader, 256, c.in);
        ASSERT_TRUE(f->needsToRunLayer(ps, t.pipe(), main));
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_EQ(t.at(10, 10, 0), c.expected) << c.reader << " " << c.in;
        // The last sample of the padded tile, 256 + 2 x 4 - 1 = 263, in the last channel: the
        // border is processed like the picture.
        EXPECT_EQ(t.at(263, 263, 2), c.expected) << c.reader << " " << c.in;
    }
}

TEST_F(ToneTest, FillLightRangeFallsBackToTheMainLayer)
{
    TestReader reader;
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    layer->options->setDouble(OptionId::kFillamount, 0, 1.0, false);
    auto* f = new FillLightFilter;
    OneTile t(f, &ps, reader.reader.get(), "GenericJpeg", 256, 0);
    EXPECT_TRUE(f->needsToRunLayer(ps, t.pipe(), layer)); // the main layer's default 0.25
    // The layer holds no range, so it takes the main layer's. A range of 0 leaves no tones to
    // lift, and the layer stops running although its amount is still 1.
    main->options->setDouble(OptionId::kFillrange, 0, 0.0, false);
    EXPECT_FALSE(f->needsToRunLayer(ps, t.pipe(), layer));
    // A range held by the layer itself wins over the main layer's 0.
    layer->options->setDouble(OptionId::kFillrange, 0, 0.5, false);
    EXPECT_TRUE(f->needsToRunLayer(ps, t.pipe(), layer));
    main->options->setDouble(OptionId::kFillamount, 0, 0.0, false);
    EXPECT_FALSE(f->needsToRunLayer(ps, t.pipe(), main));
}

TEST_F(ToneTest, FillLightIsTheSameAtBothTileSizes)
{
    TestReader reader;
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setDouble(OptionId::kFillamount, 0, 1.5, false);
    main->options->setDouble(OptionId::kFillrange, 0, 0.4, false);
    EXPECT_TRUE(sameAtBothTileSizes(gradient(700, 300), [] { return new FillLightFilter; }, "GenericTiff", &ps,
                                    reader.reader.get()));
}

// ---------------------------------------------------------------- highlight and its model

TEST_F(ToneTest, AppearanceModelConstants)
{
    // The constants depend on each other, so changing one base value moves several rows. From n =
    // 0.2 follow z = 1.48 + sqrt(0.2), about 1.92721, and c z = 0.69 z, about 1.32978.
    CIECAM02Filter m;
    struct Case
    {
        const char* name;
        double value, expected;
    };
    const Case cases[] = {
        {"D", m.D, 0.8315192611909352},
        {"FL", m.FL, 0.27145953778092363},
        {"FL/100", m.FLdiv100, 0.0027145953778092364},
        {"n", m.n, 0.2},
        {"Nbb", m.Nbb, 1.0003040045593807},
        {"Ncb", m.Ncb, 1.0003040045593807},
        {"1/Nbb", m.invNbb, 0.9996960878313041},
        {"z", m.z, 1.9272135954999579},
        {"D Yw", m.DYw, 83.15192611909352},
        {"1 - D", m.oneMinusD, 0.16848073880906478},
        {"c z", m.cz, 1.3297773808949709},
        {"1/(c z)", m.invCz, 0.7520055720356568},
        {"chroma", m.chromaFactor, 0.8952178848134279},
        {"eccentricity", m.eccFactor, 961.8307736147892},
        {"100/FL", m.hundredOverFL, 368.3790255353015},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.expected, std::fabs(c.expected) * 1e-15) << c.name;
}

// The model's tables: inside its range a look-up is the straight line between the two entries
// around it (the function at the table's steps); before the first entry (the second, where the
// function's slope is steep at 0), from the last one on, and for NaN it is the function itself.
TEST_F(ToneTest, AppearanceModelTablesInterpolateInsideAndComputeOutside)
{
    const CIECAM02Filter m;
    const double degPerRad = 180.0 / M_PI;
    struct Table
    {
        const char* name;
        // A pointer to a const member, so one loop can run through all the look-ups with
        // (m.*t.lookup)(x).
        double (CIECAM02Filter::*lookup)(double) const;
        std::function<double(double)> direct;
        double scale;  // entries a unit of the argument
        long size;
        bool strictLow; // the first cell is computed too
    };
    // Size divided by scale is the argument where a table ends: 2880 / 4 = 720 degrees for sin and
    // cos, 12800 / 128 = 100 for sqrt J, 102400 / 409600 = 0.25 for pow 0.42, and 102400 / 102.4 =
    // 1000 for pow 0.9.
    const Table tables[] = {
        {"sin", &CIECAM02Filter::sinDeg, [&](double d) { return std::sin(d / degPerRad); }, 4, 2880, false},
        {"cos", &CIECAM02Filter::cosDeg, [&](double d) { return std::cos(d / degPerRad); }, 4, 2880, false},
        {"sqrt J", &CIECAM02Filter::sqrtJ, [](double j) { return std::sqrt(j / 100.0); }, 128, 12800, false},
        {"sqrt small", &CIECAM02Filter::sqrtSmall, [](double x) { return std::sqrt(x); }, 128000, 12800, true},
        {"pow 0.42", &CIECAM02Filter::pow042, [](double x) { return std::pow(x, 0.42); }, 409600, 102400, true},
        {"pow 1/0.42", &CIECAM02Filter::powInv042, [](double x) { return std::pow(x, 1.0 / 0.42); }, 409600, 102400,
         true},
        {"pow cz", &CIECAM02Filter::powCz, [&](double x) { return std::pow(x, m.cz); }, 102400, 102400, false},
        {"pow J 1/cz", &CIECAM02Filter::powJInvCz, [&](double j) { return std::pow(j / 100.0, m.invCz); }, 1024,
         102400, false},
        {"pow 0.9", &CIECAM02Filter::pow09, [](double x) { return std::pow(x, 0.9); }, 102.4, 102400, false},
        {"pow 1/0.9", &CIECAM02Filter::powInv09, [](double x) { return std::pow(x, 1.0 / 0.9); }, 102.4, 102400,
         false},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const double n = double(t.size);
        // Positions in entries.
        std::vector<double> computed = {-0.5, -0.001, -3, nan, n - 0.5, n - 1, n, n + 0.25, 1e9};
        // n - 1.5 is the middle of the last full cell, between entries n - 2 and n - 1.
        std::vector<double> interpolated = {1.5, n / 2 + 0.25, n - 1.5};
        (t.strictLow ? computed : interpolated).push_back(0.5);
        for (double at : computed) {
            const double x = at / t.scale, got = (m.*t.lookup)(x), want = t.direct(x);
            // Roots and fractional powers of negative arguments are NaN, and so is the NaN
            // position in each table. NaN equals nothing, so these need a test of their own.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << "at entry " << at << ": " << got;
            else
                EXPECT_DOUBLE_EQ(got, want) << "at entry " << at;
        }
        for (double at : interpolated) {
            // At position 1.5 of sqrt J the entries 1 and 2 are 0.00884 and 0.0125 and the line
            // gives 0.01067, while the function itself gives 0.01083. A look-up that computed the
            // function there would therefore fail.
            const double i = std::floor(at), lo = t.direct(i / t.scale), hi = t.direct((i + 1) / t.scale);
            const double line = lo + (hi - lo) * (at - i);
            EXPECT_NEAR((m.*t.lookup)(at / t.scale), line, 1e-13 * std::max(1.0, std::fabs(line))) << "at entry " << at;
        }
    }
}

TEST_F(ToneTest, AppearanceModelLightnessAndRoundTrip)
{
    HighlightFilter f;
    // initVars fills in the matrices the test uses below: `fwd` from RGB to the model's cone
    // responses and `bwd` back again. It must come before anything that reads `vars`.
    CIECAM02Filter::CachedVars vars;
    f.initVars(vars);
    EXPECT_NEAR(f.calcMaxJByCIECAM02(vars, 1.0), 7.8, 0.05);
    EXPECT_NEAR(f.calcMaxJByCIECAM02(vars, 0.125), 2.45, 0.01);
    // 16383 / 65535 x 0.5 is just under 0.125, hence the same 2.45 as the line above. It is the
    // argument the highlight tests use for a white level of 16383.
    EXPECT_NEAR(f.calcMaxJByCIECAM02(vars, 16383.0 / 65535.0 * 0.5), 2.45, 0.01);
    // a colour through the model and back comes back close
    const double rgb[3] = {0.3, 0.2, 0.1};
    double cones[3];
    for (int r = 0; r < 3; ++r)
        cones[r] = vars.fwd[r][0] * rgb[0] + vars.fwd[r][1] * rgb[1] + vars.fwd[r][2] * rgb[2];
    double J, C, h, back[3], out[3];
    // The outputs come first in both calls: J, C and h here, the three cone responses on the way
    // back.
    f.hpe_to_jch_ciecam02(&J, &C, &h, cones[0], cones[1], cones[2]);
    f.jch_to_hpe_ciecam02(&back[0], &back[1], &back[2], J, C, h);
    for (int r = 0; r < 3; ++r)
        out[r] = vars.bwd[r][0] * back[0] + vars.bwd[r][1] * back[1] + vars.bwd[r][2] * back[2];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out[c], rgb[c], 0.01) << c;
    EXPECT_NEAR(f.fast_atan2(1, 1), M_PI / 4, 0.005);
    // Both arguments negative: the angle lies in the third quadrant, about -2.678, so the signs
    // must be taken into account and not just the quotient.
    EXPECT_NEAR(f.fast_atan2(-1, -2), std::atan2(-1, -2), 0.005);
    // Without a direction the angle is defined as 0, and the quotient 0 / 0 must not turn it into
    // NaN.
    EXPECT_EQ(f.fast_atan2(0, 0), 0.0);
}

TEST_F(ToneTest, HighlightRoundTripLosesOneLevelFor88Values)
{
    int lost = 0;
    for (int v = 0; v < 65536; ++v) {
        const int r = HighlightFilter::roundTrip(uint16_t(v));
        // A value comes back unchanged or one lower, never higher. Because the input space is only
        // 65536 values, the loop covers all of it and the count below is exact.
        ASSERT_TRUE(r == v || r == v - 1) << v;
        lost += r == v - 1;
    }
    EXPECT_EQ(lost, 88);
    // Two of the values that lose a level. HighlightCompressesOnlyAboveTheThreshold relies on 37
    // becoming 36 to show that a dark pixel went through the filter.
    EXPECT_EQ(HighlightFilter::roundTrip(33), 32);
    EXPECT_EQ(HighlightFilter::roundTrip(37), 36);
}

// Each layer lowers the white that the next one starts from, and the tile carries it between them
// under HLRecovery_WP.
TEST_F(ToneTest, HighlightWhiteChainsAcrossLayers)
{
    struct Case
    {
        int recovery, range;
        // What the recovery and the range should turn into: recovery 100 gives strength 0.4 and 50
        // gives 0.7, while range 25 puts the threshold at 0.75 of the white and range 100 at 0.
        double strength, rangeFactor;
    };
    const Case cases[] = {{100, 100, 0.4, 0.0}, {100, 25, 0.4, 0.75}, {50, 25, 0.7, 0.75}};
    for (const Case& c : cases) {
        TestReader reader; // white level 16383
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        SettingsLayer* second = addLayer(ps, 1, 1);
        for (SettingsLayer* l : {main, second}) {
            l->options->setInt(OptionId::kHighlightrecval, 0, c.recovery, false);
            l->options->setInt(OptionId::kHighlightrange, 0, c.range, false);
        }
        auto* f = new HighlightFilter;
        OneTile t(f, &ps, reader.reader.get(), "NIKON", 256, 100);
        CIECAM02Filter::CachedVars vars;
        f->initVars(vars);
        const double Jw = f->calcMaxJByCIECAM02(vars, 16383 * (1.0 / 65535.0) * 0.5);
        // The part of the white over the threshold is scaled by the strength and the part below is
        // kept. With recovery 100 and range 25 that is 0.25 x 0.4 + 0.75 = 0.85 of the white, and
        // 0.7225 after the second layer.
        auto next = [&](double w) { return (w - c.rangeFactor * w) * c.strength + c.rangeFactor * w; };
        // The order matters: the second layer reads the white the first one stored on this tile.
        // The tile is new in each case, so no white is left over from the case before.
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_NEAR(t.tile->value(QStringLiteral("HLRecovery_WP")).toDouble(), next(Jw), 1e-12);
        f->runLayer(ps, t.pipe(), *t.tile, second);
        EXPECT_NEAR(t.tile->value(QStringLiteral("HLRecovery_WP")).toDouble(), next(next(Jw)), 1e-12);
        EXPECT_TRUE(t.tile->usesTempImage);
    }
}

TEST_F(ToneTest, HighlightCompressesOnlyAboveTheThreshold)
{
    TestReader reader;
    // The level is raised from the reader's 16383 so that the tile's 65535 is exactly white.
    reader.reader->setWhiteLevel(65535);
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(OptionId::kHighlightrecval, 0, 100, false);
    main->options->setInt(OptionId::kHighlightrange, 0, 25, false);
    auto* f = new HighlightFilter;
    // The layer added here holds no recovery value, so the filter has nothing to do for it. The
    // settings are made by hand because no stack exists yet at this point.
    EXPECT_FALSE(f->needsToRunLayer(ps, PipeSettings(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(),
                                                     BString("GenericJpeg"), nullptr),
                                    addLayer(ps, 1, 1)));
    OneTile t(f, &ps, reader.reader.get(), "GenericJpeg", 256, 65535);
    BImage* img = t.tile->image();
    // Written straight into the three planes at padded (10, 10), the position read back below; the
    // rest of the tile stays white.
    for (int c = 0; c < 3; ++c)
        img->data16[size_t(c) * img->planeWords() + size_t(10) * img->rowWords() + 10] = 37; // a dark pixel
    f->runLayer(ps, t.pipe(), *t.tile, main);
    EXPECT_LT(t.at(20, 20, 1), 65535 - 1000); // white pulled down
    EXPECT_EQ(t.at(10, 10, 0), 36);           // below the threshold: only the round trip
    EXPECT_EQ(t.at(0, 0, 0), 65535);          // beyond border - 2: not processed
}

TEST_F(ToneTest, HighlightWithoutAReaderUsesTheFileTypesWhite)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(OptionId::kHighlightrecval, 0, 100, false);
    main->options->setInt(OptionId::kHighlightrange, 0, 100, false);
    for (const char* readerName : {"GenericJpeg", "NIKON"}) {
        auto* f = new HighlightFilter;
        OneTile t(f, &ps, nullptr, readerName, 256, 0);
        f->runLayer(ps, t.pipe(), *t.tile, main);
        CIECAM02Filter::CachedVars vars;
        f->initVars(vars);
        const double white = std::string(readerName) == "NIKON" ? 16383 : 65535;
        const double Jw = f->calcMaxJByCIECAM02(vars, white / 65535.0 * 0.5);
        // Range 100 puts the threshold at 0, so the whole white is scaled by recovery 100's
        // strength: 0.4 Jw. Without a reader Jw follows from the file type, 16383 for NIKON and
        // 65535 for the JPEG.
        EXPECT_NEAR(t.tile->value(QStringLiteral("HLRecovery_WP")).toDouble(), 0.4 * Jw, 1e-12) << readerName;
    }
}

TEST_F(ToneTest, HighlightIsTheSameAtBothTileSizes)
{
    TestReader reader;
    reader.reader->setWhiteLevel(65535);
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(OptionId::kHighlightrecval, 0, 80, false);
    main->options->setInt(OptionId::kHighlightrange, 0, 50, false);
    EXPECT_TRUE(sameAtBothTileSizes(gradient(600, 300), [] { return new HighlightFilter; }, "GenericTiff", &ps,
                                    reader.reader.get()));
}

// ---------------------------------------------------------------- white balance

TEST_F(ToneTest, WhiteBalanceWhenItRuns)
{
    TestReader reader;
    // What the camera recorded for the shot. Type 7 is compared with these two values.
    reader.plugin->shotTemp = 5200;
    reader.plugin->shotTint = 3;
    struct Case
    {
        int type; // -1: not held
        int kelvin, tint;
        bool runs;
    };
    // Type 7 with the shot's own 5200 and 3 changes nothing and is skipped; a difference in either
    // the tint or the temperature is enough to run. Type 2 runs whatever the kelvin and tint are,
    // type 8 doesn't.
    const Case cases[] = {{-1, 0, 0, false}, {8, 0, 0, false}, {7, 5200, 3, false},
                          {7, 5200, 4, true}, {7, 6000, 3, true}, {2, 0, 0, true}};
    for (const Case& c : cases) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        if (c.type >= 0)
            main->options->setInt(OptionId::kWhitetype, 0, c.type, false);
        main->options->setInt(OptionId::kKelvin, 0, c.kelvin, false);
        main->options->setInt(OptionId::kTint, 0, c.tint, false);
        auto* f = new WhiteBalanceFilter;
        OneTile t(f, &ps, reader.reader.get(), "NIKON", 256, 0);
        EXPECT_EQ(f->needsToRunLayer(ps, t.pipe(), main), c.runs) << c.type << " " << c.kelvin;
    }
}

TEST_F(ToneTest, WhiteBalanceRawCases)
{
    struct Case
    {
        const char* what;
        bool whiteAuto;
        int type;
        float preset[3];
        bool changes;
    };
    // The gains compare the preset, taken relative to its green, with the decoded red 2.0 and blue
    // 1.5. A red of 4 against 2 gives gain 2, so 1000 becomes 2000, while blue stays at 1.5 / 1.5
    // = 1. A green of 0 allows no finite gain and leaves the tile alone.
    const Case cases[] = {
        {"preset equal to the decoded multipliers", true, 2, {2.0f, 1.0f, 1.5f}, false},
        {"auto off with custom kelvin", false, 7, {3, 1, 1}, false},
        {"preset with a zero green multiplier", true, 2, {2.0f, 0.0f, 1.5f}, false},
        {"preset doubling red", true, 2, {4.0f, 1.0f, 1.5f}, true},
    };
    for (const Case& c : cases) {
        TestReader reader;
        reader.reader->setOWbRed(2.0f);
        reader.reader->setOWbBlue(1.5f);
        for (int i = 0; i < 3; ++i)
            reader.plugin->wb[i] = c.preset[i];
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        main->options->setBool(OptionId::kWhiteauto, 0, c.whiteAuto, false);
        main->options->setInt(OptionId::kWhitetype, 0, c.type, false);
        auto* f = new WhiteBalanceFilter;
        OneTile t(f, &ps, reader.reader.get(), "NIKON", 256, 1000);
        // Called without asking needsToRunLayer, so the unchanged cases show what runLayer itself
        // does with such settings.
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_EQ(t.at(50, 50, 0), c.changes ? 2000 : 1000) << c.what;
        EXPECT_EQ(t.at(50, 50, 1), 1000) << c.what;
        EXPECT_EQ(t.at(50, 50, 2), 1000) << c.what;
    }
}

// A white balance on an adjustment layer reaches the picture through the layer's mask (here the
// whole picture); one whose gains cannot be applied leaves the picture exactly as it was.
TEST_F(ToneTest, WhiteBalanceOfAnAdjustmentLayerIsBlendedOnlyWhenApplied)
{
    struct Case
    {
        const char* what;
        float decodedRed;
        float preset[3];
        float gainR; // 0: not applied
    };
    // In the last case the preset is usable and the blue gain is 1, but red is 4 / 0. One gain
    // that isn't finite keeps the whole layer from being applied, not just its channel.
    const Case cases[] = {
        {"preset doubling red", 2.0f, {4.0f, 1.0f, 1.5f}, 2.0f},
        {"preset with a zero green multiplier", 2.0f, {4.0f, 0.0f, 1.5f}, 0.0f},
        {"a decoded red multiplier of zero: only the red gain not finite", 0.0f, {4.0f, 1.0f, 1.5f}, 0.0f},
    };
    const Plane3 plane = gradient(300, 200, 30000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestReader reader;
        reader.reader->setOWbRed(c.decodedRed);
        reader.reader->setOWbBlue(1.5f);
        for (int i = 0; i < 3; ++i)
            reader.plugin->wb[i] = c.preset[i];
        ProcessingSettings ps;
        addLayer(ps, 0, 0); // no white balance of its own
        SettingsLayer* layer = addLayer(ps, 1, 1);
        layer->options->setBool(OptionId::kWhiteauto, 0, true, false);
        layer->options->setInt(OptionId::kWhitetype, 0, 2, false);
        Plane3 out(0, 0);
        ASSERT_TRUE(sameAtBothTileSizes(plane, [] { return new WhiteBalanceFilter; }, "NIKON", &ps,
                                        reader.reader.get(), &out));
        ASSERT_EQ(out.v.size(), plane.v.size());
        for (int y = 0; y < plane.h; y += 7)
            for (int x = 0; x < plane.w; x += 5)
                for (int ch = 0; ch < 3; ++ch) {
                    const uint16_t v = plane.at(x, y, ch);
                    // When the layer isn't applied, the samples must come back exactly. Even a
                    // blend of the picture with itself would show, as it takes one level off.
                    uint16_t expected = v;
                    if (c.gainR > 0) {
                        // Truncated and not limited, so with a gain of 2 a sample must be at most
                        // 32767 to fit 16 bits.
                        const uint16_t balanced = ch == 0 ? uint16_t(float(v) * c.gainR) : v;
                        // Applied means blended in all three channels: green and blue have gain 1
                        // but still lose one level, 1000 becoming 999, and a red of 1000 becomes
                        // 1999.
                        expected = uint16_t((65535u * balanced) >> 16); // a full mask's blend
                    }
                    ASSERT_EQ(out.at(x, y, ch), expected) << x << "," << y << " channel " << ch;
                }
    }
}

TEST_F(ToneTest, WhiteBalanceRaisesALowBlueTarget)
{
    BString name("srgb.icm");
    QSharedPointer<ICCProfile> profile = ICCManager::instance()->getProfile(name, nullptr, CM_LCMS);
    ASSERT_TRUE(profile);
    double rgb[3];
    ASSERT_TRUE(WhiteBalanceFilter::targetWhite(profile.data(), 1800, 0, rgb));
    // Makes sure that the target's blue really is under 0.06, as otherwise the raise would not
    // take place and the rest would test nothing.
    ASSERT_LT(rgb[2], 0.06);
    // The same amount is added to all three channels, which brings blue to exactly 0.06. The
    // results are then cut to whole 16-bit levels: 0.06 x 65535 = 3932.1 gives 3932.
    const double raise = 0.06 - rgb[2];
    const float Rt = float(std::trunc((rgb[0] + raise) * 65535)), Gt = float(std::trunc((rgb[1] + raise) * 65535));
    const float Bt = float(std::trunc(0.06 * 65535));
    EXPECT_EQ(Bt, 3932.0f);

    TestReader reader;
    // The same profile as the reference above, so that the filter works out the same target. The
    // tint isn't set here and is passed as 0 there.
    reader.plugin->cameraProfile = QStringLiteral("srgb.icm");
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(OptionId::kWhiteauto, 0, true, false);
    main->options->setInt(OptionId::kWhitetype, 0, 7, false);
    main->options->setInt(OptionId::kKelvin, 0, 1800, false);
    auto* f = new WhiteBalanceFilter;
    OneTile t(f, &ps, reader.reader.get(), "NIKON", 256, 3000);
    f->runLayer(ps, t.pipe(), *t.tile, main);
    // Gains are relative to green, which keeps its 3000. They stay written as 1 / (R / G) because
    // G / R can round differently in float, and the results are compared exactly.
    const float gainR = 1.0f / (Rt / Gt), gainB = 1.0f / (Bt / Gt);
    EXPECT_EQ(t.at(9, 9, 0), uint16_t(std::min(65535.0f, 3000.0f * gainR)));
    EXPECT_EQ(t.at(9, 9, 1), 3000);
    EXPECT_EQ(t.at(9, 9, 2), uint16_t(std::min(65535.0f, 3000.0f * gainB)));
}

TEST_F(ToneTest, WhiteBalanceRenderedFilesAndErrors)
{
    // The blocks below share this reader and these settings. Each changes what it needs and leaves
    // the rest to the next, so their order matters.
    TestReader reader;
    reader.plugin->renderedProfile = QString(); // none embedded: the default JPEG profile
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(OptionId::kWhiteauto, 0, true, false);
    main->options->setInt(OptionId::kWhitetype, 0, 7, false);
    main->options->setInt(OptionId::kKelvin, 0, 3000, false);
    {
        auto* f = new WhiteBalanceFilter;
        OneTile t(f, &ps, reader.reader.get(), "GenericJpeg", 256, 1000);
        f->runLayer(ps, t.pipe(), *t.tile, main); // type 7 does nothing on a JPEG
        EXPECT_EQ(t.at(9, 9, 0), 1000);
    }
    // Type 6 applies to rendered files, unlike type 7, and holds for all the blocks that follow.
    // The 3000 K set above stays.
    main->options->setInt(OptionId::kWhitetype, 0, 6, false);
    {
        // a profile without colorant tags gives no target: the layer stays as it is
        reader.plugin->renderedProfile = QStringLiteral("nklab.icm");
        auto* f = new WhiteBalanceFilter;
        OneTile t(f, &ps, reader.reader.get(), "GenericJpeg", 256, 1000);
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_EQ(t.at(9, 9, 0), 1000);
        EXPECT_EQ(t.at(9, 9, 2), 1000);
    }
    {
        // a warm click white on sRGB: red up, blue down
        reader.plugin->renderedProfile = QStringLiteral("srgb.icm");
        auto* f = new WhiteBalanceFilter;
        OneTile t(f, &ps, reader.reader.get(), "GenericJpeg", 256, 1000);
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_GT(t.at(9, 9, 0), 1000);
        EXPECT_EQ(t.at(9, 9, 1), 1000);
        EXPECT_LT(t.at(9, 9, 2), 1000);
    }
    {
        reader.plugin->renderedProfile = QStringLiteral("no such profile.icc");
        auto* f = new WhiteBalanceFilter;
        OneTile t(f, &ps, reader.reader.get(), "GenericTiff", 256, 1000);
        try {
            f->runLayer(ps, t.pipe(), *t.tile, main);
            // Reached only when runLayer didn't throw. FAIL returns from the test, so the handler
            // isn't entered.
            FAIL() << "no error";
        } catch (const BError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ICC Manager couldn't load profile no such profile.icc"));
            EXPECT_EQ(int(e.type()), 1007);
        }
    }
    {
        // The reader still names the missing profile from the block before, yet the error is 1009
        // and not 1007: an unknown file type is refused before a profile is looked up.
        auto* f = new WhiteBalanceFilter;
        OneTile t(f, &ps, reader.reader.get(), "Other", 256, 1000);
        try {
            f->runLayer(ps, t.pipe(), *t.tile, main);
            FAIL() << "no error";
        } catch (const BError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("WB unknown pipeSettings.fileType() 3"));
            EXPECT_EQ(int(e.type()), 1009);
            EXPECT_EQ(e.file(), QStringLiteral("src/Pipe/WhiteBalanceFilter"));
        }
    }
}

// ---------------------------------------------------------------- auto level

TEST_F(ToneTest, AutoLevelFollowsTheMainLayerOnly)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    auto* f = new AutoLevelFilter;
    OneTile t(f, &ps, nullptr, "GenericJpeg", 256, 0);
    // The switch on an adjustment layer has no effect, so this must not turn the step on.
    layer->options->setBool(OptionId::kAutolevel, 0, true, false);
    EXPECT_FALSE(f->needsToRun(ps, t.pipe()));
    main->options->setBool(OptionId::kAutolevel, 0, true, false);
    EXPECT_TRUE(f->needsToRun(ps, t.pipe()));
    // Settings without a main layer answer false instead of failing.
    ProcessingSettings empty;
    EXPECT_FALSE(f->needsToRun(empty, t.pipe()));
    try {
        // Called directly, so no prerequisite has put a histogram on the tile. The filter reports
        // that as a BError rather than stretching by an empty range.
        f->run(ps, t.pipe(), *t.tile); // the tile gathered no histogram
        FAIL() << "no error";
    } catch (const BError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("AutoLevelFilter has no histogram"));
        EXPECT_EQ(int(e.type()), 1012);
    }
}

// A tile without the pipe's tile form is a programming error that ends the process, whatever is
// wrong with it; nothing is read from the tile first.
TEST_F(ToneTest, AutoLevelEndsTheProcessOnATileOfAnotherForm)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const TileFormCase& c : tileFormsOtherThanThePipes(false)) {
        SCOPED_TRACE(c.what);
        ProcessingSettings ps;
        addLayer(ps, 0, 0)->options->setBool(OptionId::kAutolevel, 0, true, false);
        auto* f = new AutoLevelFilter;
        OneTile t(f, &ps, nullptr, "GenericJpeg", 256, 0);
        // Comes after OneTile because its constructor gives the tile a well-formed image, which is
        // then replaced here.
        c.shape(*t.tile, t.pipe().tileSize().width(), t.pipe().tilePad());
        EXPECT_DEATH(f->run(ps, t.pipe(), *t.tile), "Bad tile format");
    }
}

namespace {
// A histogram that is ready from the start, with the counts a test gives it.
class FixedHistogram : public HistogramAsset
{
public:
    FixedHistogram() : HistogramAsset(AssetPtr<VersionAsset>(), 0, 4) {}
    bool valid() override { return true; }
    TMReturnStatus run() override { return finishRun(0); }
};

// Auto level whose histogram is the test's instead of one gathered from the version.
class AutoLevelWithHistogram : public AutoLevelFilter
{
public:
    // Replaces prerequisites() and nothing else, so the histogram reaches the filter by the usual
    // path and the stretching under test is the real one.
    explicit AutoLevelWithHistogram(BaseAssetPtr histogram) : m_histogram(histogram) {}
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings&, const PipeSettings&, StackTile&) override
    {
        // The same asset goes to each tile, so all of them stretch by one range and no seams can
        // come from the histogram.
        return {m_histogram};
    }

private:
    BaseAssetPtr m_histogram;
};
} // namespace

TEST_F(ToneTest, AutoLevelStretchesPixelsByTheHistogram)
{
    // Grey pixels 8200..40899: linear 16-bit bins of 256 put the range at 8192..40959, which
    // auto level stretches to 0..65535 on every tile alike.
    Plane3 plane(300, 200);
    auto* histogram = new FixedHistogram;
    // Holds the asset through both renders, while the raw pointer beside it is used to fill in the
    // counts.
    BaseAssetPtr held(histogram);
    HistogramAssetData& d = histogram->data();
    d.clear();
    d.bits = 16;
    // A shift of 8 makes bins of 256 levels. 8200 >> 8 is bin 32, which begins at 8192, and 40899
    // >> 8 is bin 159, which ends at 40959: the range is set by the bins' edges, not by the
    // pixels' extremes.
    d.shift = 8;
    d.linear = true;
    for (int y = 0; y < plane.h; ++y)
        for (int x = 0; x < plane.w; ++x) {
            const uint16_t v = uint16_t(8200 + (x * 97 + y * 31) % 32700);
            for (int c = 0; c < 3; ++c)
                plane.at(x, y, c) = v;
            // The histogram has four sets of bins for three channels. The pixels are grey, so the
            // same bin is counted in all four, while `count` goes up once a pixel.
            for (int c = 0; c < 4; ++c)
                ++d.bins[c][v >> 8];
            ++d.count;
        }
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(OptionId::kAutolevel, 0, true, false);
    // 0.1 % of 60000 pixels is less than the end bins hold; at 0 % the range is the whole scale.
    main->options->setDouble(OptionId::kShadowval, 0, 0.1, false);
    main->options->setDouble(OptionId::kHighlightval, 0, 0.1, false);
    for (int size : {256, 512}) {
        Render r = renderThrough(plane, {new AutoLevelWithHistogram(held)}, size, "GenericJpeg", &ps, nullptr);
        ASSERT_EQ(r.error, 0) << size;
        int worst = 0;
        for (int y = 0; y < plane.h; ++y)
            for (int x = 0; x < plane.w; ++x) {
                // 8192 maps to 0 and 40959 to 65535, a factor just over 2: a pixel of 8200 is
                // expected at 16. The check below allows one level for rounding.
                const double expected = std::min(65535.0, (plane.at(x, y, 0) - 8192) * 65535.0 / 32767.0);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, int(std::lround(std::abs(r.out.at(x, y, c) - expected))));
            }
        EXPECT_LE(worst, 1) << size;
    }
}

// ---------------------------------------------------------------- pre-scaling

TEST_F(ToneTest, PreScalingSizes)
{
    struct Case
    {
        QSize in, out;
    };
    // Sizes are rounded to the nearest pixel, with halves going up: 3999 x 0.75 = 2999.25 gives
    // 2999, 1001 x 1.5 = 1501.5 gives 1502, and 2 x 0.75 = 1.5 gives 2.
    const Case cases[] = {{{4000, 1000}, {3000, 1500}}, {{3999, 1001}, {2999, 1502}}, {{2, 2}, {2, 3}}};
    for (const Case& c : cases)
        EXPECT_EQ(PreScalingFilter::scaling(0.75, 1.5, c.in).mapRect(QRect(QPoint(0, 0), c.in)).size(), c.out)
            << c.in.width() << "x" << c.in.height();

    TestReader reader;
    reader.reader->setScaleX(0.75);
    reader.reader->setScaleY(1.5);
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    auto* f = new PreScalingFilter;
    OneTile t(f, &ps, reader.reader.get(), "NIKON", 256, 0);
    EXPECT_TRUE(f->needsToRun(ps, t.pipe()));
    EXPECT_EQ(f->size(ps, t.pipe(), QSize(3999, 1001)), QSize(2999, 1502));
    // The step changes the size but reports an identity transform, so code that maps coordinates
    // must not expect to find the scaling there.
    EXPECT_TRUE(f->transform(ps, t.pipe(), QSize(4000, 1000)).isIdentity());
    // With both scales at 1 the same filter object answers differently: it asks the reader each
    // time and keeps no earlier answer.
    reader.reader->setScaleX(1.0);
    reader.reader->setScaleY(1.0);
    EXPECT_FALSE(f->needsToRun(ps, t.pipe()));
    EXPECT_EQ(f->size(ps, t.pipe(), QSize(3999, 1001)), QSize(3999, 1001));
}

TEST_F(ToneTest, PreScalingResamplesBilinearlyAtBothTileSizes)
{
    TestReader reader;
    reader.reader->setScaleX(0.75);
    reader.reader->setScaleY(1.5);
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    const Plane3 plane = gradient(601, 301);
    Plane3 out(0, 0);
    ASSERT_TRUE(sameAtBothTileSizes(plane, [] { return new PreScalingFilter; }, "NIKON", &ps, reader.reader.get(),
                                    &out));
    // 601 x 0.75 = 450.75 and 301 x 1.5 = 451.5, both rounded up.
    ASSERT_EQ(out.w, 451);
    ASSERT_EQ(out.h, 452);
    // Resampling runs backwards: each output pixel is mapped to a position in the source and
    // interpolated there.
    const QTransform inverse = PreScalingFilter::scaling(0.75, 1.5, QSize(601, 301)).inverted();
    for (int y = 0; y < out.h; y += 7)
        for (int x = 0; x < out.w; x += 5) {
            double px, py;
            inverse.map(double(x), double(y), &px, &py);
            // Truncation goes towards zero, so a position between -1 and 0 also gets index 0 and
            // its fraction is negative.
            const int ix = int(std::trunc(px)), iy = int(std::trunc(py));
            // Here no source pixel lies beside the position, and the output has the fixed outside
            // value.
            if (px <= -1 || py <= -1 || ix >= 601 || iy >= 301) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(out.at(x, y, c), 32767) << x << "," << y;
                continue;
            }
            if (ix + 1 >= 601 || iy + 1 >= 301)
                continue; // the neighbour lies in the source tile's border
            const double fx = px - ix, fy = py - iy;
            for (int c = 0; c < 3; ++c) {
                const double v = (plane.at(ix, iy, c) * (1 - fx) + plane.at(ix + 1, iy, c) * fx) * (1 - fy) +
                                 (plane.at(ix, iy + 1, c) * (1 - fx) + plane.at(ix + 1, iy + 1, c) * fx) * fy;
                // beside the input's edge the weights reach past 0..1: results are limited
                ASSERT_EQ(out.at(x, y, c), uint16_t(std::min(65535.0, std::max(0.0, v)))) << x << "," << y;
            }
        }
}

TEST_F(ToneTest, PreScalingRefusesAnUnsupportedCameraInItsTasks)
{
    // On a task thread a reader asset that is not valid after it ran is an unsupported camera.
    TestReader reader;
    reader.reader->setScaleX(0.75);
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    // The stack is built by hand, as OneTile's 8 x 8 source is too small here: 800 x 0.75 = 600
    // columns give a second tile at size 256, and the test needs one that hasn't been computed.
    TileSize::s_width = TileSize::s_height = 256;
    auto* pipe = pipetest::newKeptPipe();
    static Plane3 s_plane = gradient(800, 300);
    pipe->addFilter(new PlaneSource(s_plane), ImagePipeline::Last);
    pipe->addFilter(new PreScalingFilter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("NIKON", &ps, reader.reader.get()));
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
    // A horizontal scale of 0.75 is enough for the step to run. Were it skipped, the tiles below
    // would not come from this filter.
    ASSERT_TRUE(stack->runsStep(1));
    // the border of the first tile maps before the input: the outside value
    {
        AssetPtr<StackTile> first = stack->tileAt(0, 0, 1);
        // validate starts the work on the task threads and waitBlock waits for its result, 0 for
        // success. The reader is still valid here, so this tile also shows that the setup works
        // before the failure is provoked.
        first->validate();
        AutoUser users;
        ASSERT_EQ(first->waitBlock(users), 0);
        EXPECT_EQ(first->image()->data16[0], PreScalingFilter::kOutside);
        // The same corner pixel in the third plane: the outside value is written in the last
        // channel as well as the first.
        EXPECT_EQ(first->image()->data16[size_t(2) * first->image()->planeWords()], PreScalingFilter::kOutside);
    }
    // The cast holds because the test's version supplies this kind of reader asset. The settings
    // change then makes the stack look at its assets anew.
    static_cast<TestReaderAsset*>(PipeCameraReader::asset(stack->pipeSettings()))->m_valid = false;
    stack->versionSettingsChanged(0);
    // Tile (1, 0) rather than (0, 0), which was already computed above while the reader was valid.
    AssetPtr<StackTile> tile = stack->tileAt(1, 0, 1);
    ASSERT_FALSE(tile.isNull());
    tile->validate();
    AutoUser users;
    EXPECT_EQ(tile->waitBlock(users), 1004);
}

TEST_F(ToneTest, PreScalingWithoutExifLeavesTheReaderAlone)
{
    TestReader reader{QString()}; // not yet set up: no camera type
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    auto* f = new PreScalingFilter;
    OneTile t(f, &ps, reader.reader.get(), "NIKON", 256, 0);
    EXPECT_FALSE(f->needsToRun(ps, t.pipe())); // no EXIF: factory scales of 1
    // Asking whether the step runs must not set the reader up as a side effect, so its camera type
    // is still empty afterwards.
    EXPECT_TRUE(reader.reader->cameraType().isEmpty());
}

// The Lab steps and the steps that share their check take planar three-channel 16-bit tiles of the
// pipe's size and border only: a tile wrong in any one way ends the process, and the pipe's own
// tile passes.
TEST_F(ToneTest, TheLabStepsEndTheProcessOnATileOfAnotherForm)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const TileFormCase& c : tileFormsOtherThanThePipes(true)) {
        SCOPED_TRACE(c.what);
        ProcessingSettings ps;
        OneTile t(new RgbToLabFilter, &ps, nullptr, "GenericJpeg", 256, 0);
        c.shape(*t.tile, t.pipe().tileSize().width(), t.pipe().tilePad());
        // The check is static and called directly, so no filter has to run and the death can only
        // come from the check itself.
        EXPECT_DEATH(RgbToLabFilter::checkTileFormat(*t.tile, t.pipe()), "Bad tile format");
    }
    ProcessingSettings ps;
    OneTile t(new RgbToLabFilter, &ps, nullptr, "GenericJpeg", 256, 0);
    // The counterpart to the cases above: an untouched tile must pass. There is nothing to
    // compare, as a refusal would end the process before the test returns.
    RgbToLabFilter::checkTileFormat(*t.tile, t.pipe());
}
