// Curves, colour, selective colour, vignette, invert and the profiling equalizer: their values
// on single tiles, their option conditions, and whole images at tile sizes 256 and 512.
#include "FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "ICCManager/CGammaLut.h"
#include "Asset/CSelectiveColorData.h"
#include "Pipe/ColorFilter.h"
#include "Utilities/ColourMaths.h"
#include "Pipe/CurvesFilter.h"
#include "Pipe/EqualizerFilter_Builtin.h"
#include "Pipe/InvertFilter.h"
#include "Options/OptionArrays.h"
#include "Pipe/Pipe.h"
#include "Pipe/SelectiveColorFilter.h"
#include "Pipe/VignetteFilter.h"
#include "Pipe/Zizevadi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace filtertest;

namespace {

// Tiles can outlive the test that made them, and their pipe must outlive them: kept, and
// reachable, to the end of the program.
ImagePipeline* keptPipe()
{
    // The vector is allocated and never deleted, so no static destructor runs at program exit and
    // a late tile cannot find its pipe gone. It grows by one pipe for each OneTile a test builds.
    static auto* s_pipes = new std::vector<ImagePipeline*>;
    s_pipes->push_back(new ImagePipeline);
    return s_pipes->back();
}

class LayerColourTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

// A stack over [source, filter] for direct calls on its first tile, filled with one colour.
struct OneTile
{
    AssetPtr<TileStack> stack;
    AssetPtr<StackTile> tile;
    // The source becomes step 0 and the filter step 1, and the tile is taken at step 1. The tests
    // then call the filter on that tile directly, with the fill colour as its input, so the
    // source's plane supplies the image size but no pixel values. The filter stays in a pipe that
    // is never deleted, which is why the tests can hold it by a raw pointer without deleting it.
    OneTile(PipeFilter* filter, ProcessingSettings* ps, int tileSize, uint16_t r, uint16_t g, uint16_t b,
            QSize image = QSize(8, 8), bool crop = true)
        : plane(image.width(), image.height())
    {
        // The tile size is static state shared by the whole program, so it is set before the stack
        // is built. A later OneTile or render changes it again for everyone, so nothing may count
        // on the size an earlier test left behind.
        TileSize::s_width = TileSize::s_height = tileSize;
        auto* pipe = keptPipe();
        pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
        pipe->addFilter(filter, ImagePipeline::Last);
        pipe->numberSteps();
        stack = AssetPtr<TileStack>(new TileStack(
            *pipe, nullptr, AssetPtr<VersionAsset>(new TestVersion("GenericTiff", ps, nullptr)), 0, crop));
        tile = stack->tileAt(0, 0, 1);
        // The image has to be there before clear() can fill it. The fill covers the padded buffer
        // and not just the active part: the invert test reads column 16 of an 8 x 8 image's tile,
        // outside its 16 active columns, and finds the fill value there.
        tile->ensureImageValid(1, stack->pipeSettings(), 3, 2, true);
        tile->image()->clear(r, g, b);
    }
    const PipeSettings& pipe() const { return stack->pipeSettings(); }
    BImage* image() const { return tile->image(); }
    // Samples lie plane after plane, then row after row. Coordinates count from the corner of the
    // padded buffer, whose border is 4 wide, so (4, 4) is the tile's first image pixel. With 264
    // words to a row, (5, 7) in channel 0 is word 7 x 264 + 5 = 1853. There is no range check.
    static uint16_t& at(BImage* img, int paddedX, int paddedY, int c)
    {
        return img->data16[size_t(c) * img->planeWords() + size_t(paddedY) * img->rowWords() + size_t(paddedX)];
    }
    uint16_t& at(int paddedX, int paddedY, int c) const { return at(tile->image(), paddedX, paddedY, c); }
    Plane3 plane;
};

// A 700 x 300 image is cut into 3 x 2 tiles at size 256 and 2 x 1 at size 512, so a filter that
// depends on where a tile begins gives two different planes. The filter comes from a callback
// because each render needs a new one of its own. The plane handed back through result is the one
// rendered at 256.
bool sameAtBothTileSizes(const Plane3& plane, const std::function<PipeFilter*()>& make, ProcessingSettings* ps,
                         Plane3* result = nullptr)
{
    Render a = renderThrough(plane, {make()}, 256, "GenericTiff", ps, nullptr);
    Render b = renderThrough(plane, {make()}, 512, "GenericTiff", ps, nullptr);
    EXPECT_EQ(a.error, 0);
    EXPECT_EQ(b.error, 0);
    if (result)
        *result = a.out;
    return a.error == 0 && a.out.v == b.out.v;
}

// ---------------------------------------------------------------- curves

uint16_t F(int v) { return Zizevadi::sRgbLut()->m_lut[v]; }

// The value read is the one in effect, so an option nobody has set gives its default array. In the
// curve arrays a row is a curve (0 master, 1 red, 2 green, 3 blue) and, for the point coordinates,
// a column is a point.
int2Array curveArray(const OptionList* o, const char* name)
{
    return o->getVariant(QString::fromLatin1(name)).value<int2Array>();
}

// Sets cell (column, row) of an int2Array option, starting from its current effective value.
void setCell(OptionList* o, const char* name, int column, int row, int value)
{
    // The option is stored as one array, so changing a cell means reading the whole array,
    // replacing the cell and writing everything back. Cells set by earlier calls survive because
    // the read starts from the current value, which lets the tests build up a curve call by call.
    int2Array a = curveArray(o, name);
    a.set(column, row, uint16_t(value));
    o->setVariant(QString::fromLatin1(name), 0, QVariant::fromValue(a));
}

void setGamma(OptionList* o, int row, double gamma)
{
    float2Array a = o->getVariant(QStringLiteral("curves_m_imid")).value<float2Array>();
    a.set(0, row, gamma);
    o->setVariant(QStringLiteral("curves_m_imid"), 0, QVariant::fromValue(a));
}

std::vector<uint16_t> tablesOf(const OptionList* o)
{
    // The filler 12345 makes an entry that buildTables leaves unwritten show up as a wrong value,
    // where zeros could pass for a curve's black end. The four tables follow one another, 65536
    // entries each, in the order master, red, green, blue, so table k begins at k x 65536.
    std::vector<uint16_t> t(VersionAsset::kCurveTableSize, 12345);
    CurvesFilter::buildTables(o, t.data());
    return t;
}

// White counts too: a table that sends 65535 to 65534, as a default curve does, is not an identity
// here. That one entry tells a curve replaced by the identity from a default curve that was really
// fitted.
bool isIdentity(const uint16_t* table)
{
    for (int v = 0; v < 65536; ++v)
        if (table[v] != v)
            return false;
    return true;
}

TEST_F(LayerColourTest, CurveDefaultsAreIdentityButForWhite)
{
    OptionList options(true);
    const std::vector<uint16_t> t = tablesOf(&options);
    for (int i = 0; i < 4; ++i) {
        const uint16_t* table = t.data() + size_t(i) * 65536;
        for (int v = 0; v < 65535; ++v)
            ASSERT_EQ(table[v], v) << "table " << i;
        // An input is scaled by 65536/65535 and limited to 65535, and the result is scaled back by
        // 65535/65536. For 65534 the two cancel. For 65535 the limit takes effect first, so the
        // way back gives 65534.00002, and adding 0.5 and truncating leaves 65534.
        EXPECT_EQ(table[65535], 65534) << "table " << i;
    }
}

TEST_F(LayerColourTest, CurveShapes)
{
    {   // one point: every value becomes the output black level
        OptionList o(true);
        setCell(&o, "curves_m_cn", 0, 1, 1);
        setCell(&o, "curves_m_olo", 0, 1, 20000);
        const std::vector<uint16_t> t = tablesOf(&o);
        for (int v : {0, 1000, 65535})
            EXPECT_EQ(t[65536 + v], F(20000)) << v;
    }
    {   // two points: the line through them, continued beyond them
        OptionList o(true);
        // The count of points is left alone, as a default curve already has two. Both are moved
        // well inside the range so that there are inputs to test on either side of them.
        setCell(&o, "curves_m_cx", 0, 2, 30000);
        setCell(&o, "curves_m_cy", 0, 2, 20000);
        setCell(&o, "curves_m_cx", 1, 2, 50000);
        setCell(&o, "curves_m_cy", 1, 2, 60000);
        const std::vector<uint16_t> t = tablesOf(&o);
        // The points' coordinates pass through the sRGB table before the line is drawn, while the
        // input level v does not. Expected values worked out from the raw 30000 and 20000 would
        // therefore be wrong.
        const double x1 = F(30000), y1 = F(20000), x2 = F(50000), y2 = F(60000);
        for (int v : {0, 5000, 20000, 40000, 65000}) {
            // These steps repeat the table's own arithmetic: scale the input up, limit it,
            // evaluate the line, scale back, round and clamp to 0..65535. The comparison allows a
            // difference of 1 for rounding.
            double tt = v * 65536.0 / 65535.0;
            tt = std::min(tt, 65535.0);
            const double y = (y1 + (tt - x1) * (y2 - y1) / (x2 - x1)) * 65535.0 / 65536.0;
            const double e = std::trunc(y + 0.5);
            EXPECT_NEAR(t[2 * 65536 + v], e < 0 ? 0 : (e > 65535 ? 65535 : e), 1) << v;
        }
        EXPECT_EQ(t[2 * 65536], 0);         // the line below its first point is negative
        EXPECT_EQ(t[2 * 65536 + 65535], 65535); // and above its last point beyond white
        EXPECT_TRUE(isIdentity(t.data()) == false); // master keeps 65535 -> 65534
    }
    {   // gamma 2: 32768 becomes t = 32768.5, then 16384.75, before the (identity) spline
        OptionList o(true);
        setGamma(&o, 0, 2.0);
        const std::vector<uint16_t> t = tablesOf(&o);
        EXPECT_EQ(t[32768], 16385); // 16384.754 x 65535/65536 = 16384.504, + 0.5 truncated
        EXPECT_EQ(t[65536 + 32768], 32768); // the other curves keep gamma 1
    }
    {   // equal input levels: every input uses t = 65535
        OptionList o(true);
        // With both levels at 30000 the input range has no width to divide by, so this needs a
        // case of its own. The inputs below, at and above the level all have to give the same
        // result, and 65535 comes out as 65534 through the usual scaling back.
        setCell(&o, "curves_m_ihi", 0, 3, 30000);
        setCell(&o, "curves_m_ilo", 0, 3, 30000);
        const std::vector<uint16_t> t = tablesOf(&o);
        for (int v : {0, 30000, 65535})
            EXPECT_EQ(t[3 * 65536 + v], 65534) << v;
    }
}

TEST_F(LayerColourTest, CurvesThatCannotBeFittedBecomeTheIdentity)
{
    // Each case damages row 2, the green curve, and leaves the others at their defaults. The same
    // table can then be checked for the fallback and its neighbour for an ordinary build.
    struct Case
    {
        const char* what;
        std::function<void(OptionList*)> damage;
    };
    const Case cases[] = {
        {"no points", [](OptionList* o) { setCell(o, "curves_m_cn", 0, 2, 0); }},
        {"x out of order",
         [](OptionList* o) {
             setCell(o, "curves_m_cn", 0, 2, 3);
             setCell(o, "curves_m_cx", 1, 2, 40000);
             setCell(o, "curves_m_cx", 2, 2, 20000);
         }},
        {"two equal x",
         [](OptionList* o) {
             // Two points at one x would make the line between them divide by zero, so the x
             // values have to rise strictly, not merely never fall.
             setCell(o, "curves_m_cx", 0, 2, 40000);
             setCell(o, "curves_m_cx", 1, 2, 40000);
         }},
        {"more points than the columns", [](OptionList* o) { setCell(o, "curves_m_cn", 0, 2, 25); }},
        {"more points than the spline holds", [](OptionList* o) { setCell(o, "curves_m_cn", 0, 2, 300); }},
    };
    for (const Case& c : cases) {
        OptionList o(true);
        c.damage(&o);
        const std::vector<uint16_t> t = tablesOf(&o);
        EXPECT_TRUE(isIdentity(t.data() + 2 * 65536)) << c.what;
        // The red table must show the 65534 of a fitted default curve. An identity or the filler
        // 12345 here would mean that the bad green curve had stopped or changed the others.
        EXPECT_EQ(t[65536 + 65535], 65534) << c.what; // the other curves are still built
    }
}

TEST_F(LayerColourTest, CurvesRunChannelsThenMasterInPlace)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    auto* f = new CurvesFilter;
    OneTile t(f, &ps, 256, 1000, 30000, 60000);
    EXPECT_FALSE(f->needsToRunLayer(ps, t.pipe(), main));
    // The layer's switch is honoured by runLayer itself and not just by needsToRunLayer, so a
    // direct call with the curves off is harmless to the pixels.
    f->runLayer(ps, t.pipe(), *t.tile, main); // off: nothing changes
    EXPECT_EQ(t.at(5, 5, 0), 1000);

    main->options->setBool(QStringLiteral("curveson"), 0, true);
    setCell(main->options, "curves_m_ohi", 0, 0, 40000); // master: white down
    setCell(main->options, "curves_m_cn", 0, 1, 1);      // red: constant
    setCell(main->options, "curves_m_olo", 0, 1, 50000);
    EXPECT_TRUE(f->needsToRunLayer(ps, t.pipe(), main));
    const std::vector<uint16_t> tables = tablesOf(main->options);
    f->runLayer(ps, t.pipe(), *t.tile, main);
    // The tile is overwritten in place, so the expected values have to start from the fill colours
    // noted here and not from the tile.
    const uint16_t in[3] = {1000, 30000, 60000};
    for (int c = 0; c < 3; ++c)
        for (int x : {0, 100, 263})
            EXPECT_EQ(t.at(x, 7, c), tables[tables[size_t(c + 1) * 65536 + in[c]]]) << c << " " << x;
    // Red is constant at output level 50000, so its table holds F(50000) everywhere, and the
    // master table is then applied to that. Taking the master first would leave plain F(50000)
    // instead.
    EXPECT_EQ(t.at(0, 0, 0), tables[F(50000)]);
}

// In place, every site of the tile, the first and last columns of each row and the border
// included, is its own value through its channel's curve and then the master curve, once: the
// tile's rows (264 samples at this size) fill their 16-byte rows exactly, so a site past a row's
// end is the next row's first.
TEST_F(LayerColourTest, CurvesTakeEverySiteOfTheTileOnce)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("curveson"), 0, true);
    setCell(main->options, "curves_m_ohi", 0, 0, 50000);
    for (int row = 1; row <= 3; ++row)
        setGamma(main->options, row, 0.6 + 0.1 * row);
    const std::vector<uint16_t> tables = tablesOf(main->options);
    auto* f = new CurvesFilter;
    OneTile t(f, &ps, 256, 0, 0, 0);
    BImage* img = t.image();
    const int cols = img->paddedWidth(), rows = img->paddedHeight();
    ASSERT_EQ(size_t(img->rowWords()), size_t(cols)) << "the rows should leave no room after their last site";
    // Neighbours differ by 37 along a row, 101 down a column and 7 between channels, so a skipped
    // or shifted sample is noticed. On a 264 x 264 tile the sum reaches at most 263 x 138 + 14 =
    // 36308, so the modulus never wraps and the values stay within 16 bits.
    auto value = [](int x, int y, int c) { return uint16_t(1000 + (x * 37 + y * 101 + c * 7) % 60000); };
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                t.at(x, y, c) = value(x, y, c);
    for (int c = 0; c < 3; ++c) {
        const uint16_t* channel = tables.data() + size_t(c + 1) * 65536;
        const uint16_t v = value(0, 1, c);
        // The test can catch a site processed twice only if applying the curve again changes the
        // value. This checks that at one sample per channel before the filter runs.
        ASSERT_NE(channel[channel[v]], channel[v]) << "a curve that gives the same twice shows nothing";
    }
    f->runLayer(ps, t.pipe(), *t.tile, main);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                ASSERT_EQ(t.at(x, y, c), tables[tables[size_t(c + 1) * 65536 + value(x, y, c)]])
                    << x << "," << y << " channel " << c;
}

// Built tables are kept in the version under the layer's id, and curveRebuild holds a flag for the
// same id. A change to the options does not reach the pixels until that flag is set, so code that
// edits a curve has to set it as well. The run that rebuilds the tables clears it.
TEST_F(LayerColourTest, CurveTablesAreKeptUntilMarkedDirty)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("curveson"), 0, true);
    setCell(main->options, "curves_m_ohi", 0, 0, 40000);
    auto* f = new CurvesFilter;
    OneTile t(f, &ps, 256, 65535, 65535, 65535);
    f->runLayer(ps, t.pipe(), *t.tile, main);
    const uint16_t first = t.at(3, 3, 1);
    VersionAsset* v = t.pipe().version().get();
    ASSERT_TRUE(v->curveTables.contains(0));
    EXPECT_FALSE(v->curveRebuild.value(0));

    setCell(main->options, "curves_m_ohi", 0, 0, 20000);
    // The previous run replaced the white fill with its own result, so the tile is filled again
    // before each run. Otherwise the curve would be applied to pixels it had already changed.
    t.image()->clear(65535, 65535, 65535);
    f->runLayer(ps, t.pipe(), *t.tile, main);
    EXPECT_EQ(t.at(3, 3, 1), first); // not marked: the old tables

    v->curveRebuild[0] = true;
    t.image()->clear(65535, 65535, 65535);
    f->runLayer(ps, t.pipe(), *t.tile, main);
    // The new master white of 20000 lies below the earlier 40000, so a rebuilt table must give a
    // darker value from the same white input.
    EXPECT_LT(t.at(3, 3, 1), first);
    EXPECT_FALSE(v->curveRebuild.value(0));
}

TEST_F(LayerColourTest, CurvesOfAnAdjustmentLayerGoToTheTempImage)
{
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 3, 1);
    layer->options->setBool(QStringLiteral("curveson"), 0, true);
    setCell(layer->options, "curves_m_ohi", 0, 0, 30000);
    auto* f = new CurvesFilter;
    OneTile t(f, &ps, 256, 50000, 50000, 50000);
    f->runLayer(ps, t.pipe(), *t.tile, layer);
    // The main layer writes into the tile's own image, but an adjustment layer leaves that image
    // as it was, puts its result in the temp image and raises this flag. Whatever comes next has
    // to look at the flag to know where the result is.
    EXPECT_TRUE(t.tile->usesTempImage);
    EXPECT_EQ(t.at(9, 9, 0), 50000);
    EXPECT_LT(OneTile::at(t.tile->tempImage(), 9, 9, 0), 50000);
    EXPECT_TRUE(t.pipe().version()->curveTables.contains(3));

    delete layer->options;
    // The pointer is cleared straight after the delete, so the filter meets a null it can test for
    // and not a dangling address. For curves, missing options are an error in both calls, unlike
    // the colour filter, which then simply does not run.
    layer->options = nullptr;
    EXPECT_THROW(f->needsToRunLayer(ps, t.pipe(), layer), BError);
    EXPECT_THROW(f->runLayer(ps, t.pipe(), *t.tile, layer), BError);
}

TEST_F(LayerColourTest, CurvesAreTheSameAtBothTileSizes)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("curveson"), 0, true);
    // Three points need x values that rise from column to column, so columns 1 and 2 are both
    // written while point 0 keeps its default. If the order were wrong, the curve would fall back
    // to the identity and the comparison would no longer exercise a fitted one.
    setCell(main->options, "curves_m_cn", 0, 0, 3);
    setCell(main->options, "curves_m_cx", 1, 0, 30000);
    setCell(main->options, "curves_m_cy", 1, 0, 36000);
    setCell(main->options, "curves_m_cx", 2, 0, 65535);
    setCell(main->options, "curves_m_cy", 2, 0, 65535);
    setGamma(main->options, 2, 0.8);
    EXPECT_TRUE(sameAtBothTileSizes(gradient(700, 300), [] { return new CurvesFilter; }, &ps));
}

// ---------------------------------------------------------------- colour

TEST_F(LayerColourTest, ColourSliders)
{
    struct Case
    {
        const char* what;
        const char* option;
        int value;
        bool hsl;
        uint16_t in[3];
        uint16_t out[3];
    };
    // A gain of 100 doubles the channel: 32768 becomes 65536 and is limited to 65535. Taking the
    // saturation away leaves the largest channel in HSV, here 40000, but in HSL the middle of the
    // largest and smallest, (40000 + 10000) / 2 = 25000. Truncation then takes one off both. The
    // black rows cover a colour whose maximum is 0, where a division by it must not happen.
    const Case cases[] = {
        {"red gain, HSV", "red", 100, false, {32768, 0, 0}, {65535, 0, 0}},
        {"hue 120, HSV", "hue", 120, false, {65535, 0, 0}, {0, 65535, 0}},
        {"hue 120, HSL", "hue", 120, true, {65535, 0, 0}, {0, 65535, 0}},
        // A rotation past 360 comes round to the start of the circle: blue (240) by 180 is yellow
        // (red 65534 in HSL: its channel is interpolated there).
        {"hue past 360, HSV", "hue", 180, false, {0, 0, 65535}, {65535, 65535, 0}},
        {"hue past 360, HSL", "hue", 180, true, {0, 0, 65535}, {65534, 65535, 0}},
        // and one below 0 from the other end: red (0) by -120 is blue.
        {"hue below 0, HSV", "hue", -120, false, {65535, 0, 0}, {0, 0, 65535}},
        // single-precision scaling: V x 65535 is 39999.99...
        {"no saturation, HSV", "sat", -100, false, {40000, 20000, 10000}, {39999, 39999, 39999}},
        {"no saturation, HSL", "sat", -100, true, {40000, 20000, 10000}, {24999, 24999, 24999}},
        {"black stays black", "vibe", 100, false, {0, 0, 0}, {0, 0, 0}},
        {"black under a gain", "blue", 100, true, {0, 0, 0}, {0, 0, 0}},
        {"grey through hue 1", "hue", 1, false, {32768, 32768, 32768}, {32767, 32767, 32767}},
        {"white through hue 1", "hue", 1, false, {65535, 65535, 65535}, {65535, 65535, 65535}},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        main->options->setInt(QString::fromLatin1(c.option), 0, c.value);
        main->options->setBool(QStringLiteral("useHSL"), 0, c.hsl);
        auto* f = new ColorFilter;
        OneTile t(f, &ps, 256, c.in[0], c.in[1], c.in[2]);
        ASSERT_TRUE(f->needsToRunLayer(ps, t.pipe(), main)) << c.what;
        f->runLayer(ps, t.pipe(), *t.tile, main);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(t.at(20, 20, ch), c.out[ch]) << c.what << " channel " << ch;
            // Row 263 is the last of the padded tile, so the border has to be recoloured along
            // with the image area.
            EXPECT_EQ(t.at(0, 263, ch), c.out[ch]) << c.what << " channel " << ch << " (border)";
        }
    }
}

TEST_F(LayerColourTest, ColourVibranceLiftsHalfSaturationToPointSeven)
{
    // HSV of (1, 0.5, 0.5) has S = 0.5; vibrance 100 makes it 0.7: the minimum becomes 0.3.
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(QStringLiteral("vibe"), 0, 100);
    auto* f = new ColorFilter;
    OneTile t(f, &ps, 256, 65535, 32768, 32768);
    f->runLayer(ps, t.pipe(), *t.tile, main);
    EXPECT_EQ(t.at(10, 10, 0), 65535);
    // At full value the smallest channel is 1 - S, so S = 0.7 gives 0.3 x 65535 = 19660.5. The
    // margin of 3 takes in the rounding and an input of 32768 that is not exactly half of 65535.
    EXPECT_NEAR(t.at(10, 10, 1), 0.3 * 65535, 3);
    EXPECT_NEAR(t.at(10, 10, 2), 0.3 * 65535, 3);
}

TEST_F(LayerColourTest, ColourOffAndMissingOptions)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("useHSL"), 0, true); // alone it changes nothing
    auto* f = new ColorFilter;
    OneTile t(f, &ps, 256, 40000, 20000, 10000);
    EXPECT_FALSE(f->needsToRunLayer(ps, t.pipe(), main));
    f->runLayer(ps, t.pipe(), *t.tile, main);
    EXPECT_EQ(t.at(10, 10, 1), 20000);

    ProcessingSettings noMain;
    // These settings hold an adjustment layer but no main layer. Its saturation of 50 would be
    // reason enough to run, so the refusal comes from the missing main layer.
    SettingsLayer* other = addLayer(noMain, 2, 1);
    other->options->setInt(QStringLiteral("sat"), 0, 50);
    EXPECT_FALSE(f->needsToRunLayer(noMain, t.pipe(), other));
    delete main->options;
    main->options = nullptr;
    EXPECT_FALSE(f->needsToRunLayer(ps, t.pipe(), main)); // no main options: not run at all
}

TEST_F(LayerColourTest, ColourBlendsThroughTheLayersAlpha)
{
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    layer->options->setInt(QStringLiteral("sat"), 0, -100);
    auto* f = new ColorFilter;
    OneTile t(f, &ps, 256, 40000, 20000, 10000);
    // The new alpha image starts at zero, which is why (12, 10), never written here, must keep its
    // colour. The two sites set next stand for full and about half coverage.
    BImage* alpha = LayerFilter::newAlphaImage(t.pipe(), 0);
    OneTile::at(alpha, 10, 10, 0) = 65535;
    OneTile::at(alpha, 11, 10, 0) = 32768;
    t.tile->setAlphaImage(1, alpha);
    // The flag is raised by hand to show that the run lowers it again: the blended result goes
    // into the tile's own image, and a flag left up would point later readers at the temp image.
    t.tile->usesTempImage = true;
    f->runLayer(ps, t.pipe(), *t.tile, layer);
    EXPECT_FALSE(t.tile->usesTempImage);
    const uint16_t full[3] = {39999, 39999, 39999}, none[3] = {40000, 20000, 10000};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(t.at(10, 10, c), full[c]);
        EXPECT_EQ(t.at(12, 10, c), none[c]);
        // For channel 1 this is 39999 x 32768 + 20000 x 32767 = 1966027232, and shifting right by
        // 16 gives 29999. The sum for channel 0 is 2621367232, beyond a 32-bit int, hence the
        // double and the 64-bit shift.
        const double blended = std::trunc(full[c] * 32768.0 + double(none[c] * (65535 - 32768)));
        EXPECT_NEAR(t.at(11, 10, c), int64_t(blended) >> 16, 1);
    }
}

TEST_F(LayerColourTest, ColourIsTheSameAtBothTileSizes)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setInt(QStringLiteral("hue"), 0, 40);
    main->options->setInt(QStringLiteral("sat"), 0, 30);
    main->options->setInt(QStringLiteral("vibe"), 0, 20);
    main->options->setInt(QStringLiteral("green"), 0, -10);
    EXPECT_TRUE(sameAtBothTileSizes(gradient(700, 300), [] { return new ColorFilter; }, &ps));
}

// ---------------------------------------------------------------- selective colour

TEST_F(LayerColourTest, SelectiveColourTextForm)
{
    CSelectiveColorData data;
    data.range(1).hue = 10;
    // Just the range that was changed is written; those still at their defaults are left out of
    // the text.
    EXPECT_EQ(data.data(), QStringLiteral("Version = 1\nDeg = 60 ; Hue = 10 ; Sat = 0 ; Lum = 0 ; Window = 20 ; "
                                          "Dist = 30 ; SatFalloff = 0.5 ; ValFalloff = 0.15 ; Red = 255 ; "
                                          "Grn = 255 ; Blu = 255 ; ShowMask = 0 ; \n"));
    const QString tail = QStringLiteral(" ; Hue = %1 ; Sat = 0 ; Lum = 0 ; Window = 20 ; Dist = 30 ; SatFalloff = 0.5 ; "
                                        "ValFalloff = 0.15 ; Red = 255 ; Grn = 255 ; Blu = 255 ; ShowMask = 0 ; \n");
    QString text = QStringLiteral("Version = 1\n");
    // Two entries name the same degree. The second overwrites the first, so range 1 ends with hue
    // 20.
    text += QStringLiteral("Deg = 60") + tail.arg(10) + QStringLiteral("Deg = 60") + tail.arg(20);
    // The degrees 10 to 16 belong to no built-in range, so they take the free places 6 to 11 in
    // order. There are six places for seven entries: the one for 16 finds none and ends the
    // reading, which is why the later entry for 120 leaves range 2 at 0.
    for (int k = 0; k < 7; ++k)
        text += QStringLiteral("Deg = %1").arg(10 + k) + tail.arg(k + 1);
    text += QStringLiteral("Deg = 120") + tail.arg(5); // after the stop: not read
    data.setData(text);
    EXPECT_EQ(data.range(1).hue, 20);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(data.range(6 + k).degree, 10 + k);
        EXPECT_EQ(data.range(6 + k).hue, k + 1);
    }
    EXPECT_EQ(data.range(2).hue, 0);
}

TEST_F(LayerColourTest, SelectiveColourWeights)
{
    EXPECT_EQ(SelectiveColorFilter::falloff(0), 0);
    EXPECT_NEAR(SelectiveColorFilter::falloff(0.25), 0.125, 1e-9);
    EXPECT_NEAR(SelectiveColorFilter::falloff(1), 1, 1e-9);
    struct Case
    {
        double hue, degree, expected;
    };
    // With a window of 20 and a distance of 30 the weight is 1 up to 20 degrees away, falls over
    // the next 30 and is 0 beyond 50. For hue 35 against 0, d = 35 - 20 = 15, and 15/30 = 0.5 goes
    // into the falloff. In its lower half the falloff follows 2x², so 1/6 gives 2/36.
    const Case cases[] = {
        {10, 0, 1},               // inside the band that wraps past 0
        {345, 0, 1},
        {35, 0, 1 - 2 * 0.25},    // d = 15 of 30: 1 - f(0.5), about 0.5
        {60, 60, 1},
        {85, 60, 1 - 2.0 / 36},   // d = 5: 1 - f(1/6)
        {115, 60, 0},             // d = 35 beyond the 30
        {355, 25, 0},             // band 5..45: plain difference 310, not 15
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SelectiveColorFilter::hueWeight(c.hue, c.degree, 20, 30), c.expected, 1e-6)
            << c.hue << " against " << c.degree;
}

TEST_F(LayerColourTest, SelectiveColourLightnessAndMasks)
{
    // A saturated red of full weight (S = 1, L = 0.5): Lum +-100 moves L by 0.125.
    for (int lum : {100, -100}) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        CSelectiveColorData data;
        data.range(0).lightness = lum;
        main->options->setString(QStringLiteral("selective_color"), 0, data.data());
        auto* f = new SelectiveColorFilter;
        OneTile t(f, &ps, 256, 65535, 0, 0);
        ASSERT_TRUE(f->needsToRunLayer(ps, t.pipe(), main));
        f->runLayer(ps, t.pipe(), *t.tile, main);
        double r = 0, g = 0, b = 0;
        // The expected colour is worked out in double precision from hue 0, full saturation and a
        // lightness of 0.625 or 0.375. At 0.625 the smallest channel is 0.25; at 0.375 it is 0,
        // and the largest is 0.75. Both are truncated, not rounded.
        HSLtoRGB(&r, &g, &b, 0, 1, 0.5 + lum * 0.00125);
        EXPECT_EQ(t.at(30, 30, 0), uint16_t(std::trunc(r * 65535))) << lum;
        EXPECT_EQ(t.at(30, 30, 1), uint16_t(std::trunc(g * 65535))) << lum;
        EXPECT_NEAR(t.at(30, 30, 1), lum > 0 ? 0.25 * 65535 : 0, 1) << lum;
    }
    {   // a grey pixel has saturation weight 0 and is never changed
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        CSelectiveColorData data;
        data.range(0).saturation = 50;
        main->options->setString(QStringLiteral("selective_color"), 0, data.data());
        auto* f = new SelectiveColorFilter;
        OneTile t(f, &ps, 256, 30000, 30000, 30000);
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_EQ(t.at(3, 3, 2), 30000);
    }
    {   // masks: an active range shows its colour scaled by the weight; nothing is adjusted
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        CSelectiveColorData data;
        // The hue change is what makes the range active. Without it the mask would belong to an
        // inactive range, which is the case of the next block.
        data.range(1).hue = 30;
        data.range(1).showMask = true;
        main->options->setString(QStringLiteral("selective_color"), 0, data.data());
        auto* f = new SelectiveColorFilter;
        OneTile t(f, &ps, 256, 65535, 65535, 0); // pure yellow: weight 1
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_EQ(t.at(3, 3, 0), 65535);
        EXPECT_EQ(t.at(3, 3, 1), 65535);
        EXPECT_EQ(t.at(3, 3, 2), 0);
        // The first run replaced the yellow with the mask's colour, so the tile needs a new fill.
        // Blue lies 180 degrees from this range's 60, far outside the 50 it reaches.
        t.image()->clear(0, 0, 65535); // blue: weight 0, black
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_EQ(t.at(3, 3, 2), 0);
    }
    {   // a mask on an inactive range stops every adjustment
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        CSelectiveColorData data;
        // Range 0 would turn this red by its hue setting if adjustments ran. The unchanged pixel
        // also shows that the inactive range's mask is not painted, as that would have replaced
        // the red.
        data.range(0).hue = 30;
        data.range(4).showMask = true;
        main->options->setString(QStringLiteral("selective_color"), 0, data.data());
        auto* f = new SelectiveColorFilter;
        OneTile t(f, &ps, 256, 65535, 0, 0);
        f->runLayer(ps, t.pipe(), *t.tile, main);
        EXPECT_EQ(t.at(3, 3, 0), 65535);
        EXPECT_EQ(t.at(3, 3, 1), 0);
    }
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    auto* f = new SelectiveColorFilter;
    OneTile t(f, &ps, 256, 1, 2, 3);
    EXPECT_FALSE(f->needsToRunLayer(ps, t.pipe(), main)); // empty text: no range active
}

TEST_F(LayerColourTest, SelectiveColourIsTheSameAtBothTileSizes)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    CSelectiveColorData data;
    data.range(4).hue = -25;
    data.range(4).saturation = 20;
    data.range(1).lightness = 40;
    main->options->setString(QStringLiteral("selective_color"), 0, data.data());
    EXPECT_TRUE(sameAtBothTileSizes(gradient(700, 300), [] { return new SelectiveColorFilter; }, &ps));
}

// ---------------------------------------------------------------- vignette and invert

TEST_F(LayerColourTest, VignetteGains)
{
    // The exponent falls in a straight line from 1.5 at 0 to -0.5 at 100, which is 1.5 - s / 50,
    // so 50 gives 0.5.
    const float p = VignetteFilter::exponent(50);
    EXPECT_FLOAT_EQ(p, 0.5f);
    EXPECT_FLOAT_EQ(VignetteFilter::exponent(0), 1.5f);
    EXPECT_FLOAT_EQ(VignetteFilter::exponent(100), -0.5f);
    // The first argument is the squared distance from the centre as a share of the squared half
    // diagonal: 0 at the centre, 1 in a corner. There an amount of 0.5 gives (1 + 0.5)² = 2.25,
    // and at the centre the gain is 1 whatever the amount.
    EXPECT_DOUBLE_EQ(VignetteFilter::gain(1.0f, 0.5f, p), 2.25);
    EXPECT_DOUBLE_EQ(VignetteFilter::gain(0.0f, 0.5f, p), 1.0);
    EXPECT_NEAR(VignetteFilter::gain(0.25f, 0.5f, p), 1.0157, 1e-4);
    EXPECT_DOUBLE_EQ(VignetteFilter::gain(1.0f, -1.0f, p), 0.0);
    // The base has to be limited to 0 before it is squared. Otherwise 1 - 1.5 = -0.5 would square
    // to 0.25, and a stronger darkening would make the corner brighter than an amount of -1 does.
    EXPECT_DOUBLE_EQ(VignetteFilter::gain(1.0f, -1.5f, p), 0.0);
}

TEST_F(LayerColourTest, VignetteStepsRunOnHeldOptionsOnly)
{
    struct Case
    {
        bool on, amountHeld;
        double amount;
        bool crop, positive, negative;
    };
    // The sign of the amount decides which of the two steps runs, so no row expects both. In the
    // row without a held amount the 0.5 is never written to the options; it stands for nothing but
    // the message.
    const Case cases[] = {
        {true, true, 0.5, true, true, false},
        {true, true, -0.5, true, false, true},
        {true, true, -0.5, false, false, false}, // the negative step only on cropped renderings
        {true, false, 0.5, true, false, false},  // the default amount is not held
        {false, true, 0.5, true, false, false},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        main->options->setBool(QStringLiteral("vignetteon"), 0, c.on);
        if (c.amountHeld)
            main->options->setDouble(QStringLiteral("vignetteamt"), 0, c.amount);
        const PipeSettings pipe(0, c.crop, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("GenericTiff"),
                                nullptr);
        VignetteFilter positive(true), negative(false);
        EXPECT_EQ(positive.needsToRun(ps, pipe), c.positive) << c.amount << " crop " << c.crop;
        EXPECT_EQ(negative.needsToRun(ps, pipe), c.negative) << c.amount << " crop " << c.crop;
    }
    EXPECT_EQ(VignetteFilter(true).name(), QStringLiteral("Positive Vignette"));
    EXPECT_EQ(VignetteFilter(false).name(), QStringLiteral("Negative Vignette"));
}

TEST_F(LayerColourTest, VignetteOverAnImage)
{
    // 201 x 101: centre (100, 50); corner (0, 0) at the full half diagonal.
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("vignetteon"), 0, true);
    main->options->setDouble(QStringLiteral("vignetteamt"), 0, 0.5);
    Plane3 plane(201, 101);
    std::fill(plane.v.begin(), plane.v.end(), uint16_t(20000));
    // This one sample is bright enough for the corner gain to pass white, about 40000 x 2.2, so it
    // shows the limit, while the same pixel's red shows the unlimited product.
    plane.at(0, 0, 1) = 40000;
    Plane3 out(0, 0);
    EXPECT_TRUE(sameAtBothTileSizes(plane, [] { return new VignetteFilter(true); }, &ps, &out));
    EXPECT_EQ(out.at(100, 50, 0), 20000);
    // The squared distance is 12500 and the squared half diagonal 12650.5, so K is about 0.988 and
    // not 1. The corner pixel's distance is counted from pixel (100, 50), half a pixel short of
    // the true half width and height.
    const double K = (100.0 * 100 + 50 * 50) / (0.25 * (201.0 * 201 + 101 * 101));
    EXPECT_NEAR(out.at(0, 0, 0), 20000 * VignetteFilter::gain(float(K), 0.5f, 0.5f), 1);
    EXPECT_NEAR(out.at(0, 0, 0), 20000 * 2.25, 2500); // nearly the corner gain
    EXPECT_EQ(out.at(0, 0, 1), 65535);               // limited
}

TEST_F(LayerColourTest, VignetteOfAPanoramaWiderThan46000)
{
    // W² + H² passes 2^31 here; the centre keeps its value and the far edge brightens.
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("vignetteon"), 0, true);
    main->options->setDouble(QStringLiteral("vignetteamt"), 0, 0.5);
    auto* f = new VignetteFilter(true);
    // The sum of the squares, 2500360000, does not fit a signed 32-bit int. Just the one tile is
    // filtered, so nothing renders the whole panorama.
    OneTile t(f, &ps, 256, 10000, 10000, 10000, QSize(50000, 600));
    f->run(ps, t.pipe(), *t.tile); // tile (0, 0): the far left edge
    // Padded (4, 4) is image pixel (0, 0), 25000 columns and 300 rows from the centre. Numerator
    // and denominator are both 625090000, so K is exactly 1, the gain 2.25 and the expected value
    // 22500. A sum that had wrapped round to a negative number would miss this by far.
    const double K = (25000.0 * 25000 + 300.0 * 300) / (0.25 * (50000.0 * 50000 + 600.0 * 600));
    EXPECT_NEAR(t.at(4, 4, 0), 10000 * VignetteFilter::gain(float(K), 0.5f, 0.5f), 2);
    EXPECT_GT(t.at(4, 4, 0), 20000);
}

TEST_F(LayerColourTest, InvertComplementsAndRestores)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    auto* f = new InvertFilter;
    OneTile t(f, &ps, 256, 32768, 0, 1);
    EXPECT_FALSE(f->needsToRunLayer(ps, t.pipe(), main));
    main->options->setBool(QStringLiteral("bInvertOn"), 0, true);
    EXPECT_TRUE(f->needsToRunLayer(ps, t.pipe(), main));
    f->runLayer(ps, t.pipe(), *t.tile, main);
    EXPECT_EQ(t.at(5, 5, 0), 32767);
    EXPECT_EQ(t.at(5, 5, 1), 65535);
    EXPECT_EQ(t.at(5, 5, 2), 65534);
    // The 8 x 8 image's tile is active over 8 + 2 x 4 padded columns only.
    EXPECT_EQ(t.at(15, 15, 0), 32767);
    // Column 16 is the first one past the active part, and it must keep its fill. The inverter
    // stops at the active width and does not run over the whole buffer as the curves do.
    EXPECT_EQ(t.at(16, 15, 0), 32768);
    // A complement undoes itself, 65535 - (65535 - v) = v, so a second run over the same tile
    // brings back the starting values without any loss.
    f->runLayer(ps, t.pipe(), *t.tile, main);
    EXPECT_EQ(t.at(5, 5, 0), 32768);
    EXPECT_EQ(t.at(5, 5, 2), 1);

    delete main->options;
    main->options = nullptr;
    EXPECT_THROW(f->needsToRunLayer(ps, t.pipe(), main), BError);
}

TEST_F(LayerColourTest, InvertIsTheSameAtBothTileSizes)
{
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("bInvertOn"), 0, true);
    const Plane3 plane = gradient(700, 300);
    Plane3 out(0, 0);
    // An assertion and not a plain expectation, as the loop below compares every sample of out,
    // which starts empty and is filled in by this call.
    ASSERT_TRUE(sameAtBothTileSizes(plane, [] { return new InvertFilter; }, &ps, &out));
    for (size_t i = 0; i < plane.v.size(); ++i)
        ASSERT_EQ(out.v[i], 65535 - plane.v[i]) << i;
}

// ---------------------------------------------------------------- equalizer

TEST_F(LayerColourTest, EqualizerDoublesOnHeldOptionsOnly)
{
    struct Case
    {
        const char* what;
        int enable;      // -1 not held
        double exposure; // NaN: not held
        bool runs;
        uint16_t in, out;
    };
    // Any ordinary number could be a real exposure, so NaN marks an option that is not to be set.
    // It has to be tested with isnan, because NaN compares unequal even to itself.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // The exposure is a power of two: 1 doubles and -1 halves. 40000 doubled is 80000 and is
    // limited to 65535, and 3 halved is 1.5, which rounds up to 2. Both options must be held, and
    // the switch held true, before the step runs.
    const Case cases[] = {
        {"doubles", 1, 1.0, true, 1000, 2000},
        {"limited", 1, 1.0, true, 40000, 65535},
        {"halves, rounding", 1, -1.0, true, 3, 2},
        {"exposure not held", 1, none, false, 1000, 1000},
        {"enable held false", 0, 1.0, false, 1000, 1000},
        {"enable not held", -1, 1.0, false, 1000, 1000},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        if (c.enable >= 0)
            main->options->setBool(OptionId::kEnableRawExposure, 0, c.enable == 1, false);
        if (!std::isnan(c.exposure))
            main->options->setDouble(OptionId::kRawExposure, 0, c.exposure, false);
        auto* f = new EqualizerFilter_Builtin;
        OneTile t(f, &ps, 256, c.in, c.in, c.in);
        EXPECT_EQ(f->needsToRun(ps, t.pipe()), c.runs) << c.what;
        if (c.runs)
            f->run(ps, t.pipe(), *t.tile);
        // When the step is not expected to run it is not called, so this line then merely confirms
        // the fill; the check on needsToRun carries those rows.
        EXPECT_EQ(t.at(0, 0, 2), c.out) << c.what;
    }
}

TEST_F(LayerColourTest, TheMainPipeHoldsTheRealSteps)
{
    // Every step of this family by its name, the two vignettes as one class; the equalizer only
    // in a profiling pipe, after the moved geometry group and before the rendered camera step.
    Pipe normal(false), profiling(true);
    const char* names[] = {"RawNoise", "USM", "Sharpen", "Invert", "Color", "SelectiveColor", "Curves",
                           "Negative Vignette", "Positive Vignette"};
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        // This has to be an assertion: the next line uses the filter found under the name, and
        // going on without one would crash the test program and not just fail the test.
        ASSERT_TRUE(normal.hasFilter(name)) << n;
        EXPECT_EQ(normal.filter(name)->name(), name);
    }
    EXPECT_NE(dynamic_cast<VignetteFilter*>(normal.filter(QStringLiteral("Negative Vignette"))), nullptr);
    EXPECT_TRUE(dynamic_cast<VignetteFilter*>(normal.filter(QStringLiteral("Positive Vignette")))->positive);
    EXPECT_FALSE(dynamic_cast<VignetteFilter*>(normal.filter(QStringLiteral("Negative Vignette")))->positive);
    EXPECT_FALSE(normal.hasFilter(QStringLiteral("Equalizer_Builtin")));
    ASSERT_TRUE(profiling.hasFilter(QStringLiteral("Equalizer_Builtin")));
    // The neighbours are checked by exact step number, so a step added directly before or after
    // the equalizer in a profiling pipe makes this test fail even if the order is still sound.
    const int eq = profiling.filter(QStringLiteral("Equalizer_Builtin"))->step();
    EXPECT_EQ(profiling.filter(QStringLiteral("Crop"))->step(), eq - 1);
    EXPECT_EQ(profiling.filter(QStringLiteral("CameraRgbToWorkingspace_Rendered"))->step(), eq + 1);
}

} // namespace
