// The watermark step: presence, the alignment table and placement, scale and transform, the
// compositing formula on a generated picture, text on a photograph for every placement and
// distortion (written out to be looked at), the picture folder's bare names, and two layers.
#include "FilterTestSupport.h"

#include "Globals/Globals.h"
#include "Pipe/PipeFilterFactories.h"
#include "Options/OptionIds.h"
#include "Pipe/Watermark.h"
#include "Pipe/WatermarkFilter.h"
#include "Pipe/WatermarkRenderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace filtertest;
using namespace Watermark;

namespace {

// Reuses an application object that already exists, since Qt allows one per process, and builds
// one otherwise. It is not deleted here. argc and argv are static because Qt keeps references to
// them for as long as the application lives.
QGuiApplication* guiApp()
{
    static int argc = 1;
    static char name[] = "watermark_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                      ? qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                      : new QGuiApplication(argc, argv);
    return app;
}

// The user folder of this process, fixed at the first look at the picture folder.
const QString& userFolder()
{
    // Static, so the folder outlives every test that uses it; QTemporaryDir deletes it when it is
    // destroyed at process exit.
    static QTemporaryDir s_dir;
    // The lambda runs once, on the first call. It sets userHome and creates the picture folder
    // before handing back the path, so call userFolder() before anything asks for the internal
    // image directory.
    static const QString s_path = [] {
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(s_dir.path());
        QDir().mkpath(s_dir.path() + QStringLiteral("/Watermarks/Images"));
        return s_dir.path();
    }();
    return s_path;
}

// A picture with alpha: a colour gradient whose alpha falls from 255 to 0 across it.
QImage picture(int w, int h)
{
    // ARGB32 holds unpremultiplied colour, so a pixel keeps its red, green and blue even where
    // alpha is low.
    QImage p(w, h, QImage::Format_ARGB32);
    // Integer arithmetic throughout. With w = 40, alpha is 255 at x = 0, 255 - 32 = 223 at x = 5
    // and 0 at x = 39. Red falls by 6 a column and wraps after column 42; green fits a byte up to
    // row 23. A width of 1 would divide by zero.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel(x, y, qRgba(255 - 6 * x % 256, 40 + 9 * y, 200, 255 - 255 * x / (w - 1)));
    return p;
}

// Loads a picture as 16-bit samples. Multiplying by 257 spreads 0..255 over the full 0..65535, as
// 255 * 257 = 65535. Conversion to RGB32 first gives every file format the same opaque layout.
Plane3 photo(const QString& file)
{
    QImage img(file);
    img = img.convertToFormat(QImage::Format_RGB32);
    Plane3 p(img.width(), img.height());
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const QRgb c = img.pixel(x, y);
            p.at(x, y, 0) = uint16_t(qRed(c) * 257);
            p.at(x, y, 1) = uint16_t(qGreen(c) * 257);
            p.at(x, y, 2) = uint16_t(qBlue(c) * 257);
        }
    return p;
}

// Keeps the high byte of each sample, which exactly undoes the times 257 of photo(): 200 becomes
// 51400, and 51400 >> 8 is 200 again.
QImage toImage(const Plane3& p)
{
    QImage img(p.w, p.h, QImage::Format_RGB32);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            img.setPixel(x, y, qRgb(p.at(x, y, 0) >> 8, p.at(x, y, 1) >> 8, p.at(x, y, 2) >> 8));
    return img;
}

// Shared ground for the tests: settings with one layer, and helpers that run a plane through a
// two-step pipeline. render() leaves its stack in lastStack so that rendererOf() can afterwards
// look up the renderers that drew the marks. gtest builds a new fixture per test, so settings do
// not leak from one to the next.
class WatermarkStep : public ::testing::Test
{
protected:
    // The application must exist before any text is drawn, and the user folder must be set before
    // a picture name is looked up, so both come before the first layer is added.
    void SetUp() override
    {
        guiApp();
        ensureEnvironment();
        userFolder();
        main = addLayer(ps, 0, 0);
    }
    // The tile size is static and makeStack() changes it, so it would carry over into the next
    // test if it were not put back.
    void TearDown() override { TileSize::s_width = TileSize::s_height = 256; }

    // Mode 1 selects the text; the picture name is left as it was.
    static void enableText(SettingsLayer* layer, const QString& text)
    {
        layer->options->setBool(OptionId::kWatermarkEnabled, 0, true, false);
        layer->options->setInt(OptionId::kWatermarkMode, 0, 1, false);
        layer->options->setString(OptionId::kWatermarkText, 0, text, false);
    }
    // Mode 0 selects the picture. The name is a bare file name inside the internal image
    // directory, as savePicture() returns it.
    static void enablePicture(SettingsLayer* layer, const QString& name)
    {
        layer->options->setBool(OptionId::kWatermarkEnabled, 0, true, false);
        layer->options->setInt(OptionId::kWatermarkMode, 0, 0, false);
        layer->options->setString(OptionId::kWatermarkImageFilename, 0, name, false);
    }
    // PNG is lossless and stores alpha, so a saved picture comes back with the same pixel values
    // and can be compared exactly.
    static QString savePicture(const QString& name, const QImage& image)
    {
        EXPECT_TRUE(image.save(internalImageDirectory() + name, "PNG"));
        return name;
    }

    // Builds source and watermark step over the given plane and waits until the stack is ready.
    // The tile size is set before the stack is constructed. The source is filter 0 and the
    // watermark filter 1, which the invalidation test relies on. Only render() stores the stack in
    // lastStack, so a direct caller must hold the returned pointer itself.
    AssetPtr<TileStack> makeStack(const Plane3& src, int tileSize)
    {
        TileSize::s_width = TileSize::s_height = tileSize;
        auto* pipe = new ImagePipeline; // outlives the stack's tiles
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(PipeFilterFactories::createWatermarkFilter(), ImagePipeline::Last);
        pipe->numberSteps();
        version = AssetPtr<VersionAsset>(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
        AutoUser u;
        EXPECT_EQ(stack->waitBlock(u), 0);
        return stack;
    }
    // The default tile size of 64 is smaller than the test images, so an ordinary render already
    // goes through several tiles.
    Plane3 render(const Plane3& src, int tileSize = 64)
    {
        AssetPtr<TileStack> stack = makeStack(src, tileSize);
        Plane3 out(stack->size().width(), stack->size().height());
        int e = 0;
        EXPECT_TRUE(pipetest::renderAll(*stack, out, &e)) << e;
        lastStack = stack;
        return out;
    }
    // Finds the renderer that the last render() left as a child of its stack, under the key for
    // this layer at mip 0. The result is null if there is none. The pointer is not owning: fetch
    // it again after each render(), which replaces lastStack.
    WatermarkRenderer* rendererOf(int layer)
    {
        return dynamic_cast<WatermarkRenderer*>(
            lastStack->childAsset(WatermarkFilter::getWatermarkRenderKey(layer, 0)).asset());
    }

    ProcessingSettings ps;
    SettingsLayer* main = nullptr;
    AssetPtr<VersionAsset> version;
    AssetPtr<TileStack> lastStack;
};

// Runs a table of option sets through both isWatermarkPresent() and the filter's
// needsToRunLayer(), which must agree on whether there is something to draw.
TEST_F(WatermarkStep, PresenceNeedsTextOrABarePictureName)
{
    savePicture(QStringLiteral("mark.png"), picture(8, 4));
    // A picture beside the internal folder, which a "../" name would reach.
    ASSERT_TRUE(picture(8, 4).save(userFolder() + QStringLiteral("/Watermarks/x.png")));
    // Shows that the "../" path really leads to a file, so the refusal expected below comes from
    // the form of the name and not from a missing file.
    ASSERT_TRUE(QFile::exists(internalImageDirectory() + QStringLiteral("../x.png")));
    EXPECT_EQ(internalImageDirectory(), userFolder() + QStringLiteral("/Watermarks/Images/"));
    struct Case
    {
        bool enabled;
        int mode;
        const char* text;
        const char* file;
        bool present;
    };
    // Each mode looks only at its own field: text mode with empty text is absent despite a valid
    // picture, and picture mode ignores the text. Mode 7 behaves as text. In picture mode the file
    // must exist and its name must be bare, so dots alone and names with a slash or backslash are
    // refused.
    const Case cases[] = {
        {false, 1, "text", "", false},     {true, 1, "text", "", true},      {true, 7, "text", "", true},
        {true, 1, "", "mark.png", false},  {true, 0, "text", "mark.png", true}, {true, 0, "", "missing.png", false},
        {true, 0, "", "", false},          {true, 0, "", "../x.png", false}, {true, 0, "", "..", false},
        {true, 0, "", ".", false},         {true, 0, "", "Images/../mark.png", false},
        {true, 0, "", "..\\x.png", false}, {false, 0, "", "mark.png", false},
    };
    WatermarkFilter f;
    for (const Case& c : cases) {
        SettingsLayer* l = main;
        l->options->setBool(OptionId::kWatermarkEnabled, 0, c.enabled, false);
        l->options->setInt(OptionId::kWatermarkMode, 0, c.mode, false);
        l->options->setString(OptionId::kWatermarkText, 0, QString::fromLatin1(c.text), false);
        l->options->setString(OptionId::kWatermarkImageFilename, 0, QString::fromLatin1(c.file), false);
        EXPECT_EQ(isWatermarkPresent(*l->options), c.present) << c.mode << " '" << c.text << "' '" << c.file << "'";
        EXPECT_EQ(f.needsToRunLayer(ps, PipeSettings(0, true, QSize(64, 64), 4, version, BString(), nullptr), l),
                  c.present);
    }
    EXPECT_EQ(f.name(), QStringLiteral("Watermark"));
    // The arguments are layer, then mip, while the key names the mip first.
    EXPECT_EQ(WatermarkFilter::getWatermarkRenderKey(3, 1), QStringLiteral("Watermark_Mip1_Layer3"));
    std::unique_ptr<PipeFilter> made(PipeFilterFactories::createWatermarkFilter());
    EXPECT_NE(dynamic_cast<WatermarkFilter*>(made.get()), nullptr);
}

TEST_F(WatermarkStep, AlignmentTableAndPlacement)
{
    OptionList o(true);
    struct Alignment
    {
        int ui, code;
    };
    // Turns the list position in the user interface into the code used for placement. Codes 0 to 3
    // go round the corners: bottom left, bottom right, top right, top left; 4 is the centre.
    // Positions outside 0..4 give 0, bottom left.
    for (const Alignment& a : {Alignment{0, 3}, Alignment{1, 2}, Alignment{2, 4}, Alignment{3, 0}, Alignment{4, 1},
                               Alignment{-1, 0}, Alignment{5, 0}, Alignment{1000000, 0}}) {
        o.setInt(OptionId::kWatermarkAlignment, 0, a.ui, false);
        EXPECT_EQ(getAlignmentIndexFromUi(o), a.code) << a.ui;
    }
    const QSize image(1000, 800), size(100, 50);
    struct Case
    {
        int ui, hpos, vpos, rotate;
        QPoint topLeft;
    };
    // Margins are percentages of the image side: 10 across is 100 of 1000 columns, 5 down is 40 of
    // 800 rows. For the bottom edge the last row is 760 - 1 = 759, and 759 - 49 gives top 710. The
    // centre is 500 - 49 = 451 and 400 - 24 = 376. The turned corners all fit (code - turns)
    // modulo 4: bottom right, code 1, turned once becomes code 0, with 5 % of the width at the
    // left and 10 % of the height below.
    const Case cases[] = {
        {3, 0, 0, 0, {0, 750}},    // bottom left, flush
        {4, 0, 0, 0, {900, 750}},  // bottom right: last column 999, last row 799
        {1, 0, 0, 0, {900, 0}},    // top right
        {0, 0, 0, 0, {0, 0}},      // top left
        {2, 30, 30, 0, {451, 376}}, // centre: margins do not count
        {3, 10, 5, 0, {100, 710}}, // bottom row trunc(800 - 40) - 1
        {4, 10, 5, 0, {800, 710}}, // right column trunc(1000 - 100) - 1
        {0, 10, 5, 0, {100, 40}},
        {4, 10, 5, 1, {50, 670}},  // turned once: bottom right is the unturned bottom left, margins exchanged
        {0, 10, 5, 1, {850, 80}},  // top left turned once: top right, margins exchanged
        {4, 0, 0, 2, {0, 0}},      // a half turn: the opposite corner
        {3, 0, 0, 3, {900, 750}},  // three turns: bottom left is the unturned bottom right
        {7, 0, 0, 0, {0, 750}},    // a damaged alignment counts as bottom left
    };
    for (const Case& c : cases) {
        o.setInt(OptionId::kWatermarkAlignment, 0, c.ui, false);
        o.setInt(OptionId::kWatermarkHpos, 0, c.hpos, false);
        o.setInt(OptionId::kWatermarkVpos, 0, c.vpos, false);
        EXPECT_EQ(WatermarkFilter::placement(o, c.rotate, image, size), QRect(c.topLeft, size))
            << "ui " << c.ui << " margins " << c.hpos << "," << c.vpos << " turns " << c.rotate;
    }
}

TEST_F(WatermarkStep, ScaleFollowsTheReferenceSideOfTheTurnedImage)
{
    enableText(main, QStringLiteral("x"));
    AssetPtr<TileStack> stack = makeStack(Plane3(400, 300), 64);
    // Built directly on the stack for layer 0, so its geometry methods can be called without
    // rendering anything.
    WatermarkRenderer r(stack, 0);
    EXPECT_EQ(r.getPhotoSize(0), QSize(400, 300));
    EXPECT_EQ(r.getPhotoSize(-90), QSize(300, 400));
    EXPECT_EQ(r.getPhotoSize(180), QSize(400, 300));
    OptionList o(true);
    o.setInt(OptionId::kWatermarkSize, 0, 10, false);
    const QRectF source(0, 0, 50, 20);
    struct Case
    {
        int base, angle;
        double scale;
    };
    // Base 2 compares heights and base 3 widths, both taken from the turned image. At -90 the
    // 400x300 photo counts as 300x400, so base 2 gives 40 / 20 = 2 and base 3 gives 30 / 50 = 0.6.
    // The unknown bases 9 and -1 give 30 / 20 = 1.5, the same as base 2 upright.
    for (const Case& c : {Case{0, 0, 0.1 * 400 / 50}, Case{1, 0, 0.1 * 300 / 20}, Case{2, 0, 0.1 * 300 / 20},
                          Case{3, 0, 0.1 * 400 / 50}, Case{2, -90, 0.1 * 400 / 20}, Case{3, -90, 0.1 * 300 / 50},
                          Case{9, 0, 0.1 * 300 / 20}, Case{-1, 0, 0.1 * 300 / 20}}) {
        o.setInt(OptionId::kWatermarkBasesize, 0, c.base, false);
        EXPECT_DOUBLE_EQ(r.getScale(o, source, c.angle), c.scale) << "base " << c.base << " angle " << c.angle;
    }
}

TEST_F(WatermarkStep, TransformScalesTurnsAndStaysAtNonNegativeCoordinates)
{
    AssetPtr<TileStack> stack = makeStack(Plane3(400, 300), 64);
    WatermarkRenderer r(stack, 0);
    // The source starts at negative coordinates, as a box with padding may, so the transform must
    // also shift the result for it to begin at (0, 0).
    const QRectF source(-8, -1, 116, 22);
    struct Case
    {
        int rotation, hstretch, vstretch, hskew, hproject, autorotate;
        QSizeF size; // of the mapped source
    };
    // The factor is 30 / 22, about 1.364, so the plain case maps to roughly 158.2 by 30.
    const double s = 300 * 0.1 / 22; // height 10 % of the image height
    // The sizes are those of the bounding box after mapping. A quarter turn exchanges the sides,
    // stretches are percentages of each side, and a skew of 50 widens the box by half its height,
    // 11 units before scaling.
    const Case cases[] = {
        {0, 100, 100, 0, 0, 0, QSizeF(116 * s, 22 * s)},
        {90, 100, 100, 0, 0, 0, QSizeF(22 * s, 116 * s)},
        {0, 200, 50, 0, 0, 0, QSizeF(232 * s, 11 * s)},
        {0, 100, 100, 50, 0, 0, QSizeF((116 + 11) * s, 22 * s)},
        // A quarter turn of the image: the reference height is the turned image's (400), angle + 90.
        {0, 100, 100, 0, 0, 1, QSizeF(22 * 400 * 0.1 / 22, 116 * 400 * 0.1 / 22)},
    };
    for (const Case& c : cases) {
        OptionList o(true);
        o.setInt(OptionId::kWatermarkRotation, 0, c.rotation, false);
        o.setInt(OptionId::kWatermarkHstretch, 0, c.hstretch, false);
        o.setInt(OptionId::kWatermarkVstretch, 0, c.vstretch, false);
        o.setInt(OptionId::kWatermarkHskew, 0, c.hskew, false);
        o.setInt(OptionId::kWatermarkHproject, 0, c.hproject, false);
        // The image's own turn is set on the layer inside ps, while o carries just the watermark
        // options; getTransform() is given both.
        main->options->setInt(OptionId::kAutorotate, 0, c.autorotate, false);
        const QTransform t = r.getTransform(ps, o, source);
        const QRectF m = t.mapRect(source);
        EXPECT_NEAR(m.left(), 0, 1e-6);
        EXPECT_NEAR(m.top(), 0, 1e-6);
        EXPECT_NEAR(m.width(), c.size.width(), 1e-6) << c.rotation << " " << c.hstretch << " " << c.hskew;
        EXPECT_NEAR(m.height(), c.size.height(), 1e-6) << c.rotation << " " << c.vstretch << " " << c.autorotate;
    }
    // The perspective check below expects an upright image, so the quarter turn left by the last
    // case is cleared.
    main->options->setInt(OptionId::kAutorotate, 0, 0, false);
    // Perspective: the left edge grows, the right one shrinks.
    OptionList o(true);
    o.setInt(OptionId::kWatermarkHproject, 0, 30, false);
    const QTransform t = r.getTransform(ps, o, source);
    const QPointF tl = t.map(source.topLeft()), bl = t.map(source.bottomLeft());
    const QPointF tr = t.map(source.topRight()), br = t.map(source.bottomRight());
    EXPECT_GT(bl.y() - tl.y(), br.y() - tr.y());
    EXPECT_FALSE(t.isAffine()) << "a projective map";
}

TEST_F(WatermarkStep, PicturePixelsFollowTheCompositingFormula)
{
    const QString name = savePicture(QStringLiteral("gradient.png"), picture(40, 20));
    enablePicture(main, name);
    // At scale 1 the picture is not resampled, which is why the mark can be expected to be exactly
    // 40x20.
    main->options->setInt(OptionId::kWatermarkSize, 0, 10, false); // 10 % of 200 rows: the picture's own 20
    const Plane3 src = gradient(150, 200);
    struct Case
    {
        int ui, opacity;
        QPoint topLeft;
    };
    // On 150x200 a 40x20 mark sits flush at x = 150 - 40 = 110 and y = 200 - 20 = 180. The opacity
    // of 250 checks that values above 100 count as 100.
    for (const Case& c : {Case{3, 50, {0, 180}}, Case{4, 50, {110, 180}}, Case{2, 73, {75 - 19, 100 - 9}},
                          Case{1, 100, {110, 0}}, Case{0, 250, {0, 0}}}) {
        main->options->setInt(OptionId::kWatermarkAlignment, 0, c.ui, false);
        main->options->setInt(OptionId::kWatermarkOpacity, 0, c.opacity, false);
        const Plane3 out = render(src);
        WatermarkRenderer* r = rendererOf(0);
        ASSERT_NE(r, nullptr);
        // Held while the renderer's image is read. The lock ends with the loop body, before the
        // next render() replaces the stack that keeps this renderer.
        QMutexLocker lock(r->mutex());
        const QImage mark = r->image();
        ASSERT_EQ(mark.size(), QSize(40, 20));
        const float aop = std::min(100, c.opacity) / 100.0f;
        const QRect at(c.topLeft, mark.size());
        int differ = 0;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    uint16_t want = src.at(x, y, ch);
                    if (at.contains(x, y)) {
                        const QRgb p = mark.pixel(x - at.left(), y - at.top());
                        const int v = ch == 0 ? qRed(p) : ch == 1 ? qGreen(p) : qBlue(p);
                        const float a = (float(qAlpha(p)) / 255.0f) * aop;
                        // Computed in float and truncated, not rounded, because the comparison is
                        // exact and another precision could land on a neighbouring value. Opaque
                        // blue 200 at 50 % over a sample of 10000 gives 51200 * 0.5 + 10000 * 0.5
                        // = 30600.
                        want = uint16_t(std::trunc(float(v) * 256.0f * a + float(want) * (1.0f - a)));
                    }
                    differ += out.at(x, y, ch) != want;
                }
        EXPECT_EQ(differ, 0) << "alignment " << c.ui << " opacity " << c.opacity;
        // The opaque first column at full opacity writes v * 256, not the 16-bit maximum.
        if (c.opacity >= 100) {
            EXPECT_EQ(out.at(at.left(), at.top(), 2), 200 * 256);
        }
    }
    // Opacity 0 leaves every sample.
    main->options->setInt(OptionId::kWatermarkOpacity, 0, 0, false);
    EXPECT_EQ(render(src).v, src.v);
    // Straddling tiles: 64-pixel tiles give what one tile gives.
    main->options->setInt(OptionId::kWatermarkOpacity, 0, 60, false);
    // Centred, the mark covers columns 56 to 95 and so crosses the tile edge at 64, while a
    // 256-pixel tile holds the whole 150x200 image.
    main->options->setInt(OptionId::kWatermarkAlignment, 0, 2, false);
    EXPECT_EQ(render(src, 64).v, render(src, 256).v);
}

TEST_F(WatermarkStep, APictureOutsideTheFolderIsNeverDrawn)
{
    // The file has to exist, or an unchanged output would prove nothing about the name.
    ASSERT_TRUE(picture(8, 4).save(userFolder() + QStringLiteral("/Watermarks/x.png")));
    enablePicture(main, QStringLiteral("../x.png"));
    const Plane3 src = gradient(100, 80);
    EXPECT_EQ(render(src).v, src.v);
    // Even a renderer asked directly loads nothing.
    AssetPtr<TileStack> stack = makeStack(src, 64);
    // This goes past the filter's presence test, so the name must be refused in the drawing code
    // as well.
    WatermarkRenderer r(stack, 0);
    r.drawImageWatermark(ps, *main->options);
    EXPECT_TRUE(r.image().isNull());
}

TEST_F(WatermarkStep, TwoLayersCompositeInLayerOrder)
{
    savePicture(QStringLiteral("first.png"), picture(40, 20));
    QImage second(40, 20, QImage::Format_ARGB32);
    second.fill(qRgba(0, 255, 0, 200));
    savePicture(QStringLiteral("second.png"), second);
    enablePicture(main, QStringLiteral("first.png"));
    main->options->setInt(OptionId::kWatermarkSize, 0, 10, false);
    main->options->setInt(OptionId::kWatermarkOpacity, 0, 100, false);
    // Both layers keep the default bottom-left alignment, so the two marks cover the same 40x20
    // pixels and the result depends on their order.
    SettingsLayer* top = addLayer(ps, 1, 1);
    enablePicture(top, QStringLiteral("second.png"));
    top->options->setInt(OptionId::kWatermarkSize, 0, 10, false);
    top->options->setInt(OptionId::kWatermarkOpacity, 0, 100, false);
    const Plane3 src = gradient(150, 200);
    const Plane3 both = render(src);
    ASSERT_NE(rendererOf(0), nullptr);
    ASSERT_NE(rendererOf(1), nullptr);
    // By hand: the first picture, then the second over it.
    const QImage first = rendererOf(0)->image();
    // Checks one pixel: row 185 is row 5 of the mark, which starts at 180, and at column 5 the
    // first picture's alpha is 223, so source and both marks all contribute.
    for (int ch = 0; ch < 3; ++ch) {
        const int x = 5, y = 185;
        const QRgb p = first.pixel(x, y - 180);
        const int v = ch == 0 ? qRed(p) : ch == 1 ? qGreen(p) : qBlue(p);
        const float a = float(qAlpha(p)) / 255.0f;
        // Cast to 16 bits before the second blend, because each layer writes whole samples and the
        // next one starts from the truncated value.
        const uint16_t once = uint16_t(std::trunc(float(v) * 256.0f * a + float(src.at(x, y, ch)) * (1.0f - a)));
        const float b = 200 / 255.0f;
        const int w = ch == 1 ? 255 : 0;
        // For green the second mark adds 255 * 256 * 200 / 255 = 51200 to 55 / 255 of the first
        // result; red and blue keep just that share.
        const uint16_t twice = uint16_t(std::trunc(float(w) * 256.0f * b + float(once) * (1.0f - b)));
        EXPECT_EQ(both.at(x, y, ch), twice) << "channel " << ch;
    }
}

TEST_F(WatermarkStep, InvalidationRedrawsOnlyTheCurrentLayer)
{
    enableText(main, QStringLiteral("first"));
    SettingsLayer* top = addLayer(ps, 1, 1);
    enableText(top, QStringLiteral("second"));
    const Plane3 src = gradient(200, 150);
    render(src);
    WatermarkRenderer* r0 = rendererOf(0);
    WatermarkRenderer* r1 = rendererOf(1);
    ASSERT_NE(r0, nullptr);
    ASSERT_NE(r1, nullptr);
    ASSERT_TRUE(r0->valid() && r1->valid());
    const QSize before = r1->image().size();
    top->options->setString(OptionId::kWatermarkText, 0, QStringLiteral("a much longer second text"), false);
    // Tells invalidate() which layer changed; the renderer of layer 0 must stay valid.
    ps.curLayer = 1;
    // Index 1 is the watermark step, as makeStack() adds the source first.
    lastStack->pipe().filterAt(1)->invalidate(ps, lastStack->pipeSettings(), *lastStack);
    EXPECT_FALSE(r1->valid());
    EXPECT_TRUE(r1->image().isNull());
    EXPECT_TRUE(r0->valid()) << "other layers keep theirs";
    AutoUser u;
    // Waits until the dropped image has been drawn again; until then image() is null and has no
    // width to compare.
    ASSERT_EQ(r1->waitBlock(u), 0);
    // The mark's height is tied to the image height, so longer text can only make it wider.
    EXPECT_GT(r1->image().width(), before.width());
    ps.curLayer = 0;
}

// Each of the text's four font styles, set alone, draws text of its own: no two of the five
// drawings (plain and each style) are the same.
TEST_F(WatermarkStep, EachFontStyleChangesTheDrawnText)
{
    Plane3 src(400, 200);
    std::fill(src.v.begin(), src.v.end(), uint16_t(20000));
    enableText(main, QStringLiteral("Lumivant Hg"));
    const OptionId::Id styles[] = {OptionId::kWatermarkFontItalic, OptionId::kWatermarkFontUnderline,
                                   OptionId::kWatermarkFontBold, OptionId::kWatermarkFontStrikeout};
    const char* names[] = {"plain", "italic", "underline", "bold", "strikeout"};
    QList<QImage> drawn;
    for (int k = 0; k <= 4; ++k) {  // 0 plain, then each style alone
        // All four flags are written on each pass, which also clears the style of the pass before.
        // For k = 0 no index matches and the text is plain; k = 3 sets bold alone.
        for (int i = 0; i < 4; ++i)
            main->options->setBool(styles[i], 0, i + 1 == k, false);
        render(src);
        WatermarkRenderer* r = rendererOf(0);
        ASSERT_NE(r, nullptr) << names[k];
        QMutexLocker lock(r->mutex());
        ASSERT_FALSE(r->image().isNull()) << names[k];
        // A deep copy, independent of the renderer, whose stack is replaced by the next render().
        drawn.append(r->image().copy());
    }
    // Compares each pair once, ten comparisons for five drawings. QImage compares size and pixels,
    // so a difference in either is enough.
    for (int i = 0; i < drawn.size(); ++i)
        for (int j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]) << names[i] << " draws as " << names[j];
    for (const OptionId::Id id : styles)
        main->options->setBool(id, 0, false, false);
}

TEST_F(WatermarkStep, TextOnAPhotographForEveryPlacementAndDistortion)
{
    const Plane3 src = photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    enableText(main, QStringLiteral("Lumivant 2026"));
    struct Case
    {
        const char* name;
        int ui, rotation, hstretch, vstretch, hskew, vskew, hproject, vproject, autorotate;
    };
    // After the name come alignment, rotation, the two stretches in percent, the two skews, the
    // two perspectives and the image's quarter turns. Stretch 100 and 0 elsewhere mean
    // undistorted.
    const Case cases[] = {
        {"defaults", 3, 0, 100, 100, 0, 0, 0, 0, 0},   {"top-left", 0, 0, 100, 100, 0, 0, 0, 0, 0},
        {"top-right", 1, 0, 100, 100, 0, 0, 0, 0, 0},  {"centre", 2, 0, 100, 100, 0, 0, 0, 0, 0},
        {"bottom-right", 4, 0, 100, 100, 0, 0, 0, 0, 0}, {"rotated-30", 2, 30, 100, 100, 0, 0, 0, 0, 0},
        {"stretched", 2, 0, 180, 60, 0, 0, 0, 0, 0},   {"sheared", 2, 0, 100, 100, 40, 10, 0, 0, 0},
        {"perspective", 2, 0, 100, 100, 0, 0, 35, 20, 0}, {"autorotate-1", 4, 0, 100, 100, 0, 0, 0, 0, 1},
    };
    const QString dir = QDir::tempPath() + QStringLiteral("/watermark_chelsea");
    QDir().mkpath(dir);
    for (const Case& c : cases) {
        // All cases write to the same layer, so each sets every option in the table; otherwise a
        // distortion would carry over into the next case.
        OptionList& o = *main->options;
        o.setInt(OptionId::kWatermarkAlignment, 0, c.ui, false);
        o.setInt(OptionId::kWatermarkRotation, 0, c.rotation, false);
        o.setInt(OptionId::kWatermarkHstretch, 0, c.hstretch, false);
        o.setInt(OptionId::kWatermarkVstretch, 0, c.vstretch, false);
        o.setInt(OptionId::kWatermarkHskew, 0, c.hskew, false);
        o.setInt(OptionId::kWatermarkVskew, 0, c.vskew, false);
        o.setInt(OptionId::kWatermarkHproject, 0, c.hproject, false);
        o.setInt(OptionId::kWatermarkVproject, 0, c.vproject, false);
        o.setInt(OptionId::kAutorotate, 0, c.autorotate, false);
        const Plane3 out = render(src);
        WatermarkRenderer* r = rendererOf(0);
        ASSERT_NE(r, nullptr);
        QMutexLocker lock(r->mutex());
        ASSERT_FALSE(r->image().isNull()) << c.name;
        // The rectangle is worked out again from the drawn mark's real size, so distorted marks
        // need no sizes written into the table.
        const QRect at = WatermarkFilter::placement(o, c.autorotate, QSize(src.w, src.h), r->image().size());
        // Changes only under the placed watermark, and some of it shows (white at half opacity).
        int inside = 0, outside = 0;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    (at.contains(x, y) ? inside : outside) += out.at(x, y, ch) != src.at(x, y, ch);
        EXPECT_EQ(outside, 0) << c.name;
        EXPECT_GT(inside, 300) << c.name;
        // Wrapped in QByteArray so that the characters are compared and not the pointers.
        if (QByteArray(c.name) == "defaults") {
            // The padded text box is 10 % of the image height, at the bottom-left corner.
            EXPECT_EQ(at.left(), 0);
            EXPECT_EQ(at.bottom(), src.h - 1);
            EXPECT_NEAR(r->image().height(), 30, 1);
        }
        EXPECT_TRUE(toImage(out).save(dir + QStringLiteral("/%1.png").arg(QLatin1String(c.name))));
    }
    main->options->setInt(OptionId::kAutorotate, 0, 0, false);
}

} // namespace

// A perspective turns the watermark about its left edge (horizontal) or its top edge (vertical):
// that edge stays straight on the axis and is stretched or shrunk by w/(w+h) (h/(w+h)) of the
// angle's share of a right angle, the same rule for a wide, a square and a tall watermark. The
// watermark is 30 pixels high (10 % of the image height) before the perspective.
TEST_F(WatermarkStep, PerspectiveStretchesTheEdgeOnItsAxisByTheShareOfBothSides)
{
    AssetPtr<TileStack> stack = makeStack(Plane3(400, 300), 64);
    WatermarkRenderer r(stack, 0);
    struct Case
    {
        double w, h;
        int hproject, vproject;
    };
    const Case cases[] = {
        {116, 22, 30, 0}, {116, 22, -30, 0}, {40, 40, 30, 0}, {40, 40, -45, 0}, {22, 116, 30, 0}, {22, 116, -30, 0},
        {116, 22, 0, 30}, {116, 22, 0, -30}, {40, 40, 0, 30}, {40, 40, 0, -45}, {22, 116, 0, 30}, {22, 116, 0, -30},
    };
    for (const Case& c : cases) {
        OptionList o(true);
        o.setInt(OptionId::kWatermarkHproject, 0, c.hproject, false);
        o.setInt(OptionId::kWatermarkVproject, 0, c.vproject, false);
        const QRectF source(0, 0, c.w, c.h);
        const QTransform t = r.getTransform(ps, o, source);
        const QPointF tl = t.map(source.topLeft()), bl = t.map(source.bottomLeft());
        const QPointF tr = t.map(source.topRight()), br = t.map(source.bottomRight());
        const QString what = QStringLiteral("%1x%2 h%3 v%4").arg(c.w).arg(c.h).arg(c.hproject).arg(c.vproject);
        ASSERT_FALSE(t.isAffine()) << qPrintable(what);
        // A projective map divides by a term that varies over the plane, so a corner could end up
        // at infinity. This stops the test before such values reach the length comparisons.
        for (const QPointF& q : {tl, tr, br, bl})
            ASSERT_TRUE(std::isfinite(q.x()) && std::isfinite(q.y())) << qPrintable(what);
        // The same factor applies to both sides: 30 / 22 for the wide mark, 30 / 116 for the tall
        // one.
        const double scale = 30 / c.h;
        if (c.hproject != 0) {
            EXPECT_NEAR(tl.x(), bl.x(), 1e-6) << qPrintable(what) << ": the left edge is the axis";
            // For 116x22 at 30 degrees the share is 116 / 138 * 30 / 90, about 0.280, so the left
            // edge grows from 30 to about 38.4; at -30 it shrinks to about 21.6. The comparison
            // after it covers both signs, as it expects the right edge to be shorter exactly when
            // the angle is positive.
            EXPECT_NEAR(QLineF(tl, bl).length(), 30 * (1 + c.w / (c.w + c.h) * c.hproject / 90), 1e-6) << qPrintable(what);
            // The far edge is the shorter.
            EXPECT_EQ(QLineF(tr, br).length() < QLineF(tl, bl).length(), c.hproject > 0) << qPrintable(what);
        } else {
            EXPECT_NEAR(tl.y(), tr.y(), 1e-6) << qPrintable(what) << ": the top edge is the axis";
            // The sign is the reverse of the horizontal case: a positive angle shortens the axis
            // edge. For 116x22 at 30 degrees the top edge goes from about 158.2 to 158.2 * (1 - 22
            // / 138 / 3), about 149.8.
            EXPECT_NEAR(QLineF(tl, tr).length(), scale * c.w * (1 - c.h / (c.w + c.h) * c.vproject / 90), 1e-6)
                << qPrintable(what);
            // Here the far edge, the bottom one, is the longer exactly when the angle is positive.
            EXPECT_EQ(QLineF(bl, br).length() > QLineF(tl, tr).length(), c.vproject > 0) << qPrintable(what);
        }
    }
}
