// Region alpha on real pixels: a layer that doubles the image (exposure +1) blended through the
// alpha of each region kind over chelsea.png, at mip 0 and 2 and tile sizes 256 and 512; and the
// combine rules of the circle, brush and shape alphas on single tiles.
#include "../../Pipe/tests/FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Regions/BrushRegion.h"
#include "Regions/CircularRegion.h"
#include "Pipe/LayerFilter.h"
#include "Pipe/LayerHelper.h"
#include "Asset/RegionAlphaImgAsset.h"
#include "Asset/RegionImagePart.h"
#include "Asset/RegionSourceImgAsset.h"
#include "Regions/ShapeCloneRegions.h"
#include "Pipe/TileStack.h"
#include "Options/XmpNamespaces.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace filtertest;

namespace {

// An image larger than any region of these tests: the masks are whole.
const QRect kAnywhere(-100000, -100000, 200000, 200000);

// Tiles can outlive the test that made them, and their pipe must outlive them: kept, and
// reachable, to the end of the program.
ImagePipeline* keptPipe()
{
    static auto* s_pipes = new std::vector<ImagePipeline*>;
    s_pipes->push_back(new ImagePipeline);
    return s_pipes->back();
}

// The adjustment layer's temp image is the tile doubled: exposure +1.
class DoubleFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("Double"); }
    bool needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const override
    {
        return layer && layer->layerId != 0;
    }
    void runLayer(const ProcessingSettings&, const PipeSettings&, StackTile& tile, SettingsLayer* layer) const override
    {
        if (layer->layerId == 0)
            return;
        BImage* src = tile.image();
        BImage* dst = tile.tempImage();
        const size_t n = size_t(src->planeBytes / 2) * 3;
        for (size_t i = 0; i < n; ++i)
            dst->data16[i] = uint16_t(qMin(65535, 2 * int(src->data16[i])));
        tile.usesTempImage = true;
    }
};

Plane3 chelsea()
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

Render renderAt(const Plane3& plane, int mip, int tileSize, ProcessingSettings* ps)
{
    TileSize::s_width = TileSize::s_height = tileSize;
    auto* pipe = keptPipe();
    pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
    pipe->addFilter(new DoubleFilter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", ps, nullptr));
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, mip, true));
    Render r;
    const QSize size = stack->size();
    r.out = Plane3(size.width(), size.height());
    if (!pipetest::renderAll(*stack, r.out, &r.error) && r.error == 0)
        r.error = -1;
    return r;
}

uint16_t blended(uint16_t v, uint32_t a)
{
    const uint32_t d = qMin(65535u, 2u * v);
    return uint16_t(((65535u - a) * v + a * d) >> 16);
}

template <class T>
T* finished(T* r, const QList<QPoint>& pts, QPoint pos, int feather)
{
    for (const QPoint& p : pts)
        r->addPoint(p, -1);
    r->setPos(pos);
    r->setFeatherRadius(feather);
    r->setInputMode(CShapeRegion::EditingShape);
    r->regionid = r->regionpos = 0;
    return r;
}

struct Kind {
    const char* name;
    std::function<SettingsRegion*()> make;
    QPoint inside;  // full-size pixel inside the region
    QPoint outside; // full-size pixel well away from it
    uint32_t full;  // the alpha inside: 8-bit samples of shapes and strokes give 255 x 256
};

class RegionAlpha : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

TEST_F(RegionAlpha, ExposureInsideEachKindAtMipZeroAndTwoWithEitherTileSize)
{
    const Plane3 plane = chelsea();
    ASSERT_GT(plane.w, 300);
    const QList<QPoint> pentagon = {QPoint(0, 0), QPoint(120, -20), QPoint(160, 80), QPoint(60, 140), QPoint(-20, 70)};
    const Kind kinds[] = {
        {"circle",
         [] {
             auto* c = new CircularSettingsRegion;
             c->centre = QPoint(200, 150);
             c->rad1 = 40;
             c->rad2 = 80;
             c->regionid = c->regionpos = 0;
             return c;
         },
         QPoint(200, 150), QPoint(20, 20), 65535},
        {"polygon", [&] { return finished(new CPolygonRegion, pentagon, QPoint(100, 100), 4); }, QPoint(160, 160),
         QPoint(420, 20), 65280},
        {"bezier", [&] { return finished(new CBezierRegion, pentagon, QPoint(100, 100), 4); }, QPoint(160, 160),
         QPoint(420, 20), 65280},
        {"brush",
         [] {
             auto* b = new CBrushRegion(QSize(451, 300));
             b->regionid = b->regionpos = 0;
             auto* s = new CBrushStroke(40, 1.0, Qt::white, CBrushRegion::PaintNormal);
             s->setPoints(QList<QPoint>{QPoint(50, 250), QPoint(400, 250)});
             b->appendStroke(s);
             return b;
         },
         QPoint(220, 250), QPoint(220, 20), 65280},
    };
    for (const Kind& k : kinds) {
        for (int mip : {0, 2}) {
            Render results[2];
            for (int t = 0; t < 2; ++t) {
                ProcessingSettings ps;
                addLayer(ps, 0, 0);
                SettingsLayer* layer = addLayer(ps, 1, 1);
                layer->addRegion(k.make());
                results[t] = renderAt(plane, mip, t == 0 ? 256 : 512, &ps);
                ASSERT_EQ(results[t].error, 0) << k.name;
            }
            ASSERT_EQ(results[0].out.v, results[1].out.v) << k.name << " mip " << mip;
            const Plane3& out = results[0].out;
            const int s = 1 << mip;
            const QPoint in = k.inside / s, away = k.outside / s;
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(out.at(in.x(), in.y(), c), blended(plane.at(in.x(), in.y(), c), k.full))
                    << k.name << " mip " << mip;
                EXPECT_EQ(out.at(away.x(), away.y(), c), plane.at(away.x(), away.y(), c)) << k.name << " mip " << mip;
            }
        }
    }
}

// One 64 x 64 tile over a flat source, the layer's alpha read back through a probe filter.
struct AlphaProbe : public LayerFilter
{
    mutable std::vector<uint16_t> alpha;
    mutable int width = 0;
    QString name() const override { return QStringLiteral("Probe"); }
    bool needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* l) const override
    {
        return l && l->layerId != 0;
    }
    void runLayer(const ProcessingSettings&, const PipeSettings&, StackTile& tile, SettingsLayer* l) const override
    {
        const BImage* a = tile.alphaImage(l->layerPos);
        if (!a)
            return;
        width = a->width;
        alpha.assign(size_t(a->width) * a->height, 0);
        for (int y = 0; y < a->height; ++y)
            for (int x = 0; x < a->width; ++x)
                alpha[size_t(y) * a->width + x] =
                    reinterpret_cast<const uint16_t*>(a->data8 + size_t(y + a->padLines) * a->rowBytes)[x + a->padWidth];
    }
    uint16_t at(int x, int y) const { return alpha[size_t(y) * width + x]; }
};

std::vector<uint16_t> probe(SettingsLayer* layer, ProcessingSettings& ps, AlphaProbe*& filter, int mip = 0)
{
    filter = new AlphaProbe;
    TileSize::s_width = TileSize::s_height = 256;
    auto* pipe = keptPipe();
    static const Plane3 flat = gradient(64, 64);
    pipe->addFilter(new PlaneSource(flat), ImagePipeline::Last);
    pipe->addFilter(filter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, mip, true));
    Plane3 out(64, 64);
    int error = 0;
    pipetest::renderAll(*stack, out, &error);
    (void)layer;
    return filter->alpha;
}

// A feather radius from a sidecar or a copied region, as a file edited by hand or damaged may
// hold it, is read inside [2, 4000] (a word or NaN gives the least, 2), and the triangle's mask
// is made with it: 2e9 overflowed the mask's bounds and 100,000 ran out of memory.
TEST_F(RegionAlpha, AFeatherFromAPacketIsHeldToItsRangeAndItsMaskIsMade)
{
    const struct {
        const char* stored;
        int feather;
    } cases[] = {{"-1", 2},     {"0", 2},       {"9", 9},    {"100000", 4000}, {"2000000000", 4000},
                 {"1e30", 4000}, {"nan", 2},     {"text", 2}, {"", 2}};
    const QString path = QStringLiteral("dor:settings/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        auto set = [&](const char* key, const QString& value) {
            meta.SetProperty(kXmpNsDorrinToplevel, (path + QLatin1String(key)).toUtf8().constData(), XQString(value), 0);
        };
        set("breg:regionVersion", QStringLiteral("1"));
        set("breg:regionid", QStringLiteral("0"));
        set("breg:regionpos", QStringLiteral("0"));
        set("breg:location", QStringLiteral("0 0"));
        set("breg:feather", QString::fromLatin1(c.stored));
        set("breg:point_list", QStringLiteral("0 0; 100 0; 50 100"));
        auto* triangle = new CPolygonRegion;
        triangle->loadXMP(meta, path, QString::fromLatin1(kXmpNsDorrinToplevel));
        EXPECT_EQ(triangle->getFeatherRadius(), c.feather);
        triangle->setInputMode(CShapeRegion::EditingShape);

        ProcessingSettings ps;
        addLayer(ps, 0, 0);
        SettingsLayer* layer = addLayer(ps, 1, 1);
        layer->addRegion(triangle);
        AlphaProbe* filter = nullptr;
        probe(layer, ps, filter);
        ASSERT_FALSE(filter->alpha.empty());
        EXPECT_GT(filter->at(50, 20), 0) << "inside the triangle";
    }
}

TEST_F(RegionAlpha, CircleRampModesAndOpacity)
{
    struct Case {
        const char* name;
        SettingsRegion::eBlendMode mode;
        bool invertLayer;
        double opacity; // < 0: not set
        QPoint probe;
        int expected;
    } cases[] = {
        {"centre, additive", SettingsRegion::Additive, false, -1, QPoint(32, 32), 65535},
        {"at rad1 full", SettingsRegion::Additive, false, -1, QPoint(42, 32), 65535},
        {"half way on the ramp", SettingsRegion::Additive, false, -1, QPoint(47, 32), int(float(5) / 10 * 65535.0f)},
        {"at rad2 untouched", SettingsRegion::Additive, false, -1, QPoint(52, 32), 0},
        {"opacity 0.5", SettingsRegion::Additive, false, 0.5, QPoint(32, 32), 32767},
        {"damaged opacity 7 held at 1", SettingsRegion::Additive, false, 7, QPoint(32, 32), 65535},
        {"subtractive cuts its centre", SettingsRegion::Subtractive, false, -1, QPoint(32, 32), 0},
        {"inverted layer: min rule", SettingsRegion::Additive, true, -1, QPoint(32, 32), 0},
        {"inverted layer outside keeps fill", SettingsRegion::Additive, true, -1, QPoint(60, 60), 65535},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        addLayer(ps, 0, 0);
        SettingsLayer* layer = addLayer(ps, 1, 1);
        if (c.opacity >= 0)
            layer->options->setDouble(OptionId::kLayerOpacity, 0, c.opacity, false);
        if (c.invertLayer)
            layer->options->setBool(QStringLiteral("invertRegions"), 0, true);
        auto* circle = new CircularSettingsRegion;
        circle->centre = QPoint(32, 32);
        circle->rad1 = 10;
        circle->rad2 = 20;
        circle->regionid = circle->regionpos = 0;
        circle->setBlendMode(c.mode);
        if (c.mode == SettingsRegion::Subtractive) {
            // a second, larger additive circle first so that the cut shows
            auto* big = new CircularSettingsRegion;
            big->centre = QPoint(32, 32);
            big->rad1 = big->rad2 = 30;
            big->regionid = big->regionpos = 0;
            circle->regionid = circle->regionpos = 1;
            layer->addRegion(big);
        }
        layer->addRegion(circle);
        AlphaProbe* filter = nullptr;
        probe(layer, ps, filter);
        ASSERT_FALSE(filter->alpha.empty()) << c.name;
        EXPECT_NEAR(filter->at(c.probe.x(), c.probe.y()), c.expected, 1) << c.name;
    }
}

// A circle may hold the largest radius a packet gives: its tiles are found and its alpha drawn
// without building the disc.
TEST_F(RegionAlpha, ACircleOfTheLargestRadiusRenders)
{
    struct Case {
        QPoint centre;
        int expected;
    } cases[] = {
        {QPoint(32, 32), 65535},
        {QPoint(65535 + 100, 32), 0},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        addLayer(ps, 0, 0);
        SettingsLayer* layer = addLayer(ps, 1, 1);
        auto* circle = new CircularSettingsRegion;
        circle->centre = c.centre;
        circle->rad1 = circle->rad2 = 65535;
        circle->regionid = circle->regionpos = 0;
        layer->addRegion(circle);
        AlphaProbe* filter = nullptr;
        probe(layer, ps, filter);
        ASSERT_FALSE(filter->alpha.empty());
        EXPECT_EQ(filter->at(0, 0), c.expected) << c.centre.x();
        EXPECT_EQ(filter->at(63, 63), c.expected) << c.centre.x();
    }
}

// A tile holds a circle's alpha only where the disc reaches it: not for a radius of 0, nor for a
// disc whose bounds reach the tile's corner but whose edge does not.
TEST_F(RegionAlpha, OnlyATileTheDiscReachesHoldsItsAlpha)
{
    struct Case {
        QPoint centre;
        int radius;
        bool reaches;
    } cases[] = {
        {QPoint(32, 32), 0, false},
        {QPoint(-30, -30), 40, false}, // 42.4 from the corner
        {QPoint(-20, -20), 40, true},  // 28.3 from it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centre.x());
        ProcessingSettings ps;
        addLayer(ps, 0, 0);
        SettingsLayer* layer = addLayer(ps, 1, 1);
        auto* circle = new CircularSettingsRegion;
        circle->centre = c.centre;
        circle->rad1 = 0;
        circle->rad2 = c.radius;
        circle->regionid = circle->regionpos = 0;
        layer->addRegion(circle);
        AlphaProbe* filter = nullptr;
        probe(layer, ps, filter);
        EXPECT_EQ(!filter->alpha.empty(), c.reaches);
        if (c.reaches && !filter->alpha.empty()) {
            EXPECT_GT(filter->at(0, 0), 0);
        }
    }
}

TEST_F(RegionAlpha, CircleAtMipThreeAndFarCoordinates)
{
    // mip 3: centre (100, 100), radii (10, 20) become (12, 12), (1, 2)
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    auto* circle = new CircularSettingsRegion;
    circle->centre = QPoint(100, 100);
    circle->rad1 = 10;
    circle->rad2 = 20;
    circle->regionid = circle->regionpos = 0;
    layer->addRegion(circle);
    AlphaProbe* filter = nullptr;
    probe(layer, ps, filter, 3);
    ASSERT_FALSE(filter->alpha.empty());
    EXPECT_EQ(filter->at(12, 12), 65535);
    EXPECT_EQ(filter->at(13, 12), 65535); // d = 1 = R1
    EXPECT_EQ(filter->at(14, 12), 0);     // d = 2 = R2: untouched
    EXPECT_EQ(filter->at(12, 16), 0);

    struct Case {
        QRect rect;
        QPoint centre;
        int r;
        bool expected;
    } cases[] = {
        {QRect(0, 0, 10, 10), QPoint(5, 5), 0, true},     // point inside: true for every r
        {QRect(0, 0, 10, 10), QPoint(12, 13), 5, false},  // nearest corner (9, 9) at exactly 5
        {QRect(0, 0, 10, 10), QPoint(12, 13), 6, true},
        {QRect(0, 0, 10, 10), QPoint(-3, 5), 3, false},   // edge at exactly r
        {QRect(0, 0, 10, 10), QPoint(-3, 5), 4, true},
        // panoramas: 60 000 pixels away, squares past 32 bits
        {QRect(0, 0, 10, 10), QPoint(60009, 60009), 84853, true},
        {QRect(0, 0, 10, 10), QPoint(60009, 60009), 84852, false},
    };
    for (Case& c : cases) {
        QRect r = c.rect;
        QPoint p = c.centre;
        EXPECT_EQ(Check_Intersect(&r, &p, c.r), c.expected) << c.centre.x() << "," << c.centre.y() << " r " << c.r;
        EXPECT_EQ(r, c.rect.translated(-c.centre));
    }
}

TEST_F(RegionAlpha, BrushStrokesEraserOrderAndOpacity)
{
    auto stroke = [](CBrushRegion::PaintMode mode) {
        auto* s = new CBrushStroke(20, 1.0, Qt::white, mode);
        s->setPoints(QList<QPoint>{QPoint(10, 32), QPoint(54, 32)});
        return s;
    };
    struct Case {
        const char* name;
        bool eraserFirst;
        bool eraserLast;
        double opacity;
        SettingsRegion::eBlendMode mode;
        int expected;
    } cases[] = {
        {"normal stroke", false, false, -1, SettingsRegion::Additive, 65280},
        {"eraser after erases", false, true, -1, SettingsRegion::Additive, 0},
        {"eraser before has no effect", true, false, -1, SettingsRegion::Additive, 65280},
        {"opacity 0.5", false, false, 0.5, SettingsRegion::Additive, 32640},
        {"damaged opacity -3 held at 0", false, false, -3, SettingsRegion::Additive, 0},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        addLayer(ps, 0, 0);
        SettingsLayer* layer = addLayer(ps, 1, 1);
        if (c.opacity != -1)
            layer->options->setDouble(OptionId::kLayerOpacity, 0, c.opacity, false);
        auto* brush = new CBrushRegion(QSize(64, 64));
        brush->regionid = brush->regionpos = 0;
        brush->setBlendMode(c.mode);
        if (c.eraserFirst)
            brush->appendStroke(stroke(CBrushRegion::PaintEraser));
        brush->appendStroke(stroke(CBrushRegion::PaintNormal));
        if (c.eraserLast)
            brush->appendStroke(stroke(CBrushRegion::PaintEraser));
        layer->addRegion(brush);
        AlphaProbe* filter = nullptr;
        probe(layer, ps, filter);
        ASSERT_FALSE(filter->alpha.empty()) << c.name;
        EXPECT_EQ(filter->at(32, 32), c.expected) << c.name;
        EXPECT_EQ(filter->at(32, 5), 0) << c.name; // far from the stroke
    }

    // the raster of a size-10 stroke through (0, 0) and (20, 0)
    CBrushStroke s(10, 1.0, Qt::white, CBrushRegion::PaintNormal);
    s.setPoints(QList<QPoint>{QPoint(0, 0), QPoint(20, 0)});
    EXPECT_EQ(s.boundingRect(), QRect(QPoint(-5, -5), QPoint(25, 5)));
    EXPECT_EQ(s.image().size(), QSize(31, 11));
    std::unique_ptr<QImage> brushImage(CBrushRegion::createBrushImage(10, Qt::white, 1.0, 1.0));
    EXPECT_EQ(brushImage->size(), QSize(12, 12));
    EXPECT_EQ(qAlpha(brushImage->pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(brushImage->pixel(6, 6)), 255);
    // one point gives no coverage
    CBrushStroke dot(10, 1.0, Qt::white, CBrushRegion::PaintNormal);
    dot.setPoints(QList<QPoint>{QPoint(5, 5)});
    const QImage d = dot.image();
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            ASSERT_EQ(qAlpha(d.pixel(x, y)), 0);
    // mip 2 copy of a size-80 stroke
    CBrushRegion region(QSize(100, 100));
    auto* big = new CBrushStroke(80, 1.0, Qt::white, CBrushRegion::PaintNormal);
    big->setPoints(QList<QPoint>{QPoint(10, 10), QPoint(50, 10)});
    region.appendStroke(big);
    std::unique_ptr<CShapeRegion> m2(region.createMipShape(2));
    auto* b2 = static_cast<CBrushRegion*>(m2.get());
    EXPECT_EQ(b2->strokes()[0]->brushSize(), 20);
    EXPECT_EQ(b2->strokes()[0]->points(), QPolygon(QVector<QPoint>{QPoint(3, 3), QPoint(13, 3)}));
    region.setBrushSize(1);
    EXPECT_EQ(region.brushSize(), 2);
    region.setBrushSize(500);
    EXPECT_EQ(region.brushSize(), 400);
}

TEST_F(RegionAlpha, ShapeAlphaEightBitSamplesAndSubtraction)
{
    const QList<QPoint> box = {QPoint(0, 0), QPoint(30, 0), QPoint(30, 30), QPoint(0, 30)};
    struct Case {
        const char* name;
        SettingsRegion::eBlendMode mode;
        bool invertLayer;
        double opacity;
        int expectedInside, expectedOutside;
    } cases[] = {
        {"8-bit full sample", SettingsRegion::Additive, false, -1, 65280, 0},
        {"opacity 0.5", SettingsRegion::Additive, false, 0.5, (65280 * 32768) >> 16, 0},
        {"damaged opacity 2 held at 1", SettingsRegion::Additive, false, 2, 65280, 0},
        // over a full additive circle: min with the inverted sample, (65535 - 65280)
        {"subtractive cuts", SettingsRegion::Subtractive, false, -1, 255, 0},
        {"subtractive at opacity 0.5", SettingsRegion::Subtractive, false, 0.5, (255 * 32768) >> 16, 0},
        // an inverted layer starts full and an additive shape takes the min rule
        {"inverted layer", SettingsRegion::Additive, true, -1, 255, 65535},
        // inverted and subtractive: the max rule over the full start
        {"inverted subtractive", SettingsRegion::Subtractive, true, -1, 65535, 65535},
    };
    for (const Case& c : cases) {
        ProcessingSettings ps;
        addLayer(ps, 0, 0);
        SettingsLayer* layer = addLayer(ps, 1, 1);
        if (c.opacity >= 0)
            layer->options->setDouble(OptionId::kLayerOpacity, 0, c.opacity, false);
        if (c.invertLayer)
            layer->options->setBool(QStringLiteral("invertRegions"), 0, true);
        auto* p = finished(new CPolygonRegion, box, QPoint(16, 16), 4);
        p->setBlendMode(c.mode);
        if (c.mode == SettingsRegion::Subtractive && !c.invertLayer) {
            auto* big = new CircularSettingsRegion;
            big->centre = QPoint(32, 32);
            big->rad1 = big->rad2 = 30;
            big->regionid = big->regionpos = 0;
            p->regionid = p->regionpos = 1;
            layer->addRegion(big);
        }
        layer->addRegion(p);
        AlphaProbe* filter = nullptr;
        probe(layer, ps, filter);
        ASSERT_FALSE(filter->alpha.empty()) << c.name;
        EXPECT_EQ(filter->at(30, 30), c.expectedInside) << c.name;
        EXPECT_EQ(filter->at(2, 60), c.expectedOutside) << c.name;
    }
}

// A step that turns the image a quarter (its pixels are only filled; the alpha is what is read).
class QuarterTurn : public pipetest::TestFilter
{
public:
    QString name() const override { return QStringLiteral("QuarterTurn"); }
    QTransform transform(const ProcessingSettings&, const PipeSettings&, const QSize& in) override
    {
        return QTransform(0, 1, -1, 0, in.height() - 1, 0); // (x, y) -> (h - 1 - y, x)
    }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in.transposed(); }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        tile.image()->clear(1000, 1000, 1000);
    }
};

TEST_F(RegionAlpha, RotatedStepSamplesTheShapeThroughTheInverseTransform)
{
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    layer->addRegion(finished(new CPolygonRegion, {QPoint(10, 20), QPoint(40, 20), QPoint(40, 30), QPoint(10, 30)},
                              QPoint(0, 0), 2));
    auto* filter = new AlphaProbe;
    TileSize::s_width = TileSize::s_height = 256;
    auto* pipe = keptPipe();
    static const Plane3 flat = gradient(64, 64);
    pipe->addFilter(new PlaneSource(flat), ImagePipeline::Last);
    pipe->addFilter(new QuarterTurn, ImagePipeline::Last);
    pipe->addFilter(filter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
    Plane3 out(64, 64);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    ASSERT_FALSE(filter->alpha.empty());
    // region (25, 25) lies at (63 - 25, 25) after the turn; region (25, 50) is outside the box
    EXPECT_EQ(filter->at(38, 25), 65280);
    EXPECT_EQ(filter->at(13, 25), 0);
    // the box is 30 wide in x: after the turn it spans rows 10..40 at column 38
    EXPECT_EQ(filter->at(38, 12), 65280);
    EXPECT_EQ(filter->at(38, 45), 0);
}

// A circle is sampled through the same inverse transform: its centre lands where the turn puts it.
TEST_F(RegionAlpha, RotatedStepSamplesTheCircleThroughTheInverseTransform)
{
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    auto* circle = new CircularSettingsRegion;
    circle->centre = QPoint(20, 40);
    circle->rad1 = 6;
    circle->rad2 = 8;
    circle->regionid = circle->regionpos = 0;
    layer->addRegion(circle);
    auto* filter = new AlphaProbe;
    TileSize::s_width = TileSize::s_height = 256;
    auto* pipe = keptPipe();
    static const Plane3 flat = gradient(64, 64);
    pipe->addFilter(new PlaneSource(flat), ImagePipeline::Last);
    pipe->addFilter(new QuarterTurn, ImagePipeline::Last);
    pipe->addFilter(filter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
    Plane3 out(64, 64);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    ASSERT_FALSE(filter->alpha.empty());
    // region (20, 40) lies at (63 - 40, 20) after the turn
    EXPECT_GT(filter->at(23, 20), 60000);
    EXPECT_GT(filter->at(23, 25), 60000) << "within the inner radius along the turned x";
    EXPECT_EQ(filter->at(23, 30), 0) << "past the outer radius";
    EXPECT_EQ(filter->at(43, 20), 0);
}

TEST_F(RegionAlpha, MovingAShapeKeepsItsAlphaImageChangingAPointDoesNot)
{
    std::unique_ptr<CPolygonRegion> p(
        finished(new CPolygonRegion, {QPoint(0, 0), QPoint(30, 0), QPoint(30, 30)}, QPoint(5, 5), 4));
    const QString cache = p->getCacheString();
    p->setPos(QPoint(90, 90));
    EXPECT_EQ(p->getCacheString(), cache);
    p->setPoint(1, QPoint(31, 0));
    p->buildShape();
    EXPECT_NE(p->getCacheString(), cache);

    // the source image: the outline at 1.5 x feather from the corner; empty outline gives a null image
    const QImage src = p->createSourceAlphaImg();
    EXPECT_FALSE(src.isNull());
    EXPECT_EQ(src.format(), QImage::Format_Mono);
    CPolygonRegion empty;
    EXPECT_TRUE(empty.createSourceAlphaImg().isNull());
}

TEST_F(RegionAlpha, MasksForTheCloneRenderer)
{
    std::unique_ptr<CPolygonRegion> one(finished(new CPolygonRegion, {QPoint(3, 3)}, QPoint(0, 0), 4));
    QRect rect(1, 2, 3, 4);
    EXPECT_THROW(one->createMask(QTransform(), 0, rect, false, kAnywhere), std::runtime_error);
    std::unique_ptr<CPolygonRegion> creating(new CPolygonRegion({QPoint(0, 0), QPoint(9, 0), QPoint(9, 9)}));
    EXPECT_TRUE(creating->createMask(QTransform(), 0, rect, true, kAnywhere).isEmpty());
    EXPECT_EQ(rect, QRect(1, 2, 3, 4));

    std::unique_ptr<CPolygonRegion> box(
        finished(new CPolygonRegion, {QPoint(0, 0), QPoint(40, 0), QPoint(40, 40), QPoint(0, 40)}, QPoint(10, 10), 4));
    const auto m = box->createMask(QTransform(), 0, rect, true, kAnywhere);
    EXPECT_EQ(rect, QRect(10, 10, 40, 40));
    EXPECT_EQ(int(m.at(20, 20)), 1);

    CircularSettingsRegion c;
    c.centre = QPoint(100, 100);
    c.rad1 = 20;
    c.rad2 = 40;
    const auto inner = c.createMask(QTransform(), 1, rect, true, kAnywhere);
    EXPECT_TRUE(QRect(40, 40, 20, 20).contains(rect));
    EXPECT_EQ(rect.width(), 20);
    EXPECT_EQ(int(inner.at(10, 10)), 1);
    EXPECT_EQ(int(inner.at(0, 0)), 0);
}

// A circle's heal and clone mask under a rotation or a projection: its rectangle bounds the disc
// as mapped (a rotated disc is a disc; the mapped square of a projection holds its disc), and the
// disc inside it is filled.
TEST_F(RegionAlpha, ACircleMaskBoundsItsDiscAsMapped)
{
    const QTransform projection(1, 0, 0.002, 0, 1, 0.001, 0, 0, 1);
    for (const QTransform& t : {QTransform().rotate(30), projection}) {
        SCOPED_TRACE(t.type());
        CircularSettingsRegion c;
        c.centre = QPoint(100, 100);
        c.rad2 = 40;
        QRect rect;
        const auto m = c.createMask(t, 0, rect, false, kAnywhere);
        QRectF disc(t.map(QPointF(140, 100)), QSizeF(0, 0));
        for (int k = 0; k < 360; ++k) {
            const QPointF p = t.map(QPointF(100 + 40 * std::cos(k * M_PI / 180), 100 + 40 * std::sin(k * M_PI / 180)));
            disc |= QRectF(p, QSizeF(0.001, 0.001));
        }
        EXPECT_TRUE(QRectF(rect).adjusted(-1, -1, 1, 1).contains(disc)) << disc.width() << "x" << disc.height();
        const QRectF bound = t.type() == QTransform::TxProject ? t.mapRect(QRectF(60, 60, 80, 80)) : disc;
        EXPECT_TRUE(bound.adjusted(-1, -1, 1, 1).contains(QRectF(rect))) << rect.width() << "x" << rect.height();
        const QPoint mid = t.map(QPointF(100, 100)).toPoint() - rect.topLeft();
        ASSERT_TRUE(QRect(QPoint(0, 0), rect.size()).contains(mid));
        EXPECT_EQ(int(m.at(unsigned(mid.x()), unsigned(mid.y()))), 1);
    }
}

// The heal and clone mask covers only the part of its region on the image: the pixels there are
// the whole mask's, and a region far larger than the image costs what the image costs.
TEST_F(RegionAlpha, AMaskCoversOnlyThePartOfItsRegionOnTheImage)
{
    const QRect image(0, 0, 100, 80);
    auto samePart = [&](const Utilities::Array2D<char>& whole, const QRect& wholeRect,
                        const Utilities::Array2D<char>& part, const QRect& partRect) {
        ASSERT_EQ(partRect, wholeRect & image);
        ASSERT_EQ(int(part.width()), partRect.width());
        ASSERT_EQ(int(part.height()), partRect.height());
        int inside = 0;
        for (int y = partRect.top(); y <= partRect.bottom(); ++y)
            for (int x = partRect.left(); x <= partRect.right(); ++x) {
                const int w = whole.at(unsigned(x - wholeRect.x()), unsigned(y - wholeRect.y()));
                ASSERT_EQ(int(part.at(unsigned(x - partRect.x()), unsigned(y - partRect.y()))), w) << x << "," << y;
                inside += w;
            }
        EXPECT_GT(inside, 0);
    };
    for (const QTransform& t : {QTransform(), QTransform().translate(-7, 3), QTransform().rotate(30)}) {
        SCOPED_TRACE(t.type());
        CircularSettingsRegion c;
        c.centre = QPoint(10, 70);
        c.rad1 = 12;
        c.rad2 = 30;
        QRect wholeRect, partRect;
        const auto whole = c.createMask(t, 0, wholeRect, false, kAnywhere);
        const auto part = c.createMask(t, 0, partRect, false, image);
        EXPECT_NE(partRect, wholeRect);
        samePart(whole, wholeRect, part, partRect);

        std::unique_ptr<CPolygonRegion> p(
            finished(new CPolygonRegion, {QPoint(0, 0), QPoint(50, 10), QPoint(20, 60)}, QPoint(70, -20), 4));
        const auto wholeShape = p->createMask(t, 0, wholeRect, false, kAnywhere);
        const auto partShape = p->createMask(t, 0, partRect, false, image);
        EXPECT_NE(partRect, wholeRect);
        samePart(wholeShape, wholeRect, partShape, partRect);
    }

    // a disc far past the image, up to the largest radius a packet holds, covers the image
    for (const int r : {20000, 65535}) {
        CircularSettingsRegion c;
        c.centre = QPoint(50, 40);
        c.rad2 = r;
        QRect rect;
        const auto m = c.createMask(QTransform(), 0, rect, false, image);
        ASSERT_EQ(rect, image) << r;
        ASSERT_EQ(m.size(), size_t(100 * 80));
        for (size_t i = 0; i < m.size(); ++i)
            ASSERT_EQ(int(m.data()[i]), 1) << r;
    }
    // a triangle of points near the ends of their range
    std::unique_ptr<CPolygonRegion> huge(finished(
        new CPolygonRegion, {QPoint(-1000000, -1000000), QPoint(1000000, -1000000), QPoint(0, 1000000)},
        QPoint(0, 0), 4));
    QRect rect;
    const auto m = huge->createMask(QTransform(), 0, rect, true, image);
    EXPECT_EQ(rect, image);
    EXPECT_EQ(m.size(), size_t(100 * 80));
    // a disc that misses the image has no mask
    CircularSettingsRegion away;
    away.centre = QPoint(500, 500);
    away.rad2 = 40;
    EXPECT_TRUE(away.createMask(QTransform(), 0, rect, false, image).isEmpty());
    EXPECT_TRUE(rect.isEmpty());
}

// Points are relative to the position, and the two are reduced together: at every mip level the
// mask lies where the region is.
TEST_F(RegionAlpha, AShapeMaskLiesWhereItsRegionIsAtEveryMipLevel)
{
    for (const int mip : {0, 1, 2, 3}) {
        SCOPED_TRACE(mip);
        std::unique_ptr<CPolygonRegion> box(finished(
            new CPolygonRegion, {QPoint(0, 0), QPoint(80, 0), QPoint(80, 40), QPoint(0, 40)}, QPoint(1000, 600), 4));
        QRect rect;
        box->createMask(QTransform(), mip, rect, true, kAnywhere);
        const int s = 1 << mip;
        EXPECT_EQ(rect, QRect(1000 / s, 600 / s, 80 / s, 40 / s));
    }
}

// A clone region on an image the pipe has rotated: the mask is exactly the rotated shape's
// image, placed where the shape lies, and nothing is read beyond that image.
TEST_F(RegionAlpha, MaskOfARotatedRoundOutlineIsTheShapeItself)
{
    QList<QPoint> round;
    for (int k = 0; k < 64; ++k) {
        const double a = k * M_PI / 32;
        round << QPoint(qRound(20 + 20 * std::cos(a)), qRound(20 + 20 * std::sin(a)));
    }
    for (const double degrees : {10.0, 45.0, 90.0, 200.0}) {
        SCOPED_TRACE(degrees);
        std::unique_ptr<CPolygonRegion> r(finished(new CPolygonRegion, round, QPoint(100, 60), 4));
        QTransform t;
        t.rotate(degrees);
        QRect rect;
        const auto m = r->createMask(t, 0, rect, true, kAnywhere);
        // a disc keeps its size under rotation
        EXPECT_LE(rect.width(), 42);
        EXPECT_LE(rect.height(), 42);
        ASSERT_EQ(int(m.width()), rect.width());
        ASSERT_EQ(int(m.height()), rect.height());
        // the disc's centre is inside the mask and the rectangle's corners are outside it
        const QPoint centre = t.map(QPointF(120, 80)).toPoint() - rect.topLeft();
        EXPECT_EQ(int(m.at(unsigned(centre.x()), unsigned(centre.y()))), 1);
        EXPECT_EQ(int(m.at(0, 0)), 0);
        EXPECT_EQ(int(m.at(unsigned(rect.width() - 1), unsigned(rect.height() - 1))), 0);
        int inside = 0;
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x)
                inside += m.at(unsigned(x), unsigned(y));
        EXPECT_NEAR(inside, M_PI * 20 * 20, 0.08 * M_PI * 20 * 20);
    }
}

TEST_F(RegionAlpha, SwappingTheSourceExchangesItWithTheDestinationExceptInHeal)
{
    struct Case
    {
        const char* what;
        std::function<SettingsRegion*()> make;
    };
    const QList<QPoint> outline = {QPoint(0, 0), QPoint(40, 0), QPoint(40, 30), QPoint(0, 30)};
    const Case kinds[] = {
        {"polygon clone", [&] { return finished(new PolygonCloneRegion, outline, QPoint(120, 80), 6); }},
        {"bezier clone", [&] { return finished(new BezierCloneRegion, outline, QPoint(120, 80), 6); }},
        {"circle clone",
         [] {
             auto* c = new CircularCloneRegion;
             c->centre = QPoint(120, 80);
             return c;
         }},
    };
    const auto position = [](SettingsRegion* r) {
        if (auto* shape = dynamic_cast<CShapeRegion*>(r))
            return shape->getPos();
        return static_cast<CircularCloneRegion*>(r)->centre;
    };
    for (const Case& k : kinds)
        for (ICloneRegion::eCompositionMode mode : {ICloneRegion::Clone, ICloneRegion::Heal, ICloneRegion::Blemish}) {
            SCOPED_TRACE(std::string(k.what) + " mode " + std::to_string(int(mode)));
            std::unique_ptr<SettingsRegion> r(k.make());
            auto* clone = dynamic_cast<ICloneRegion*>(r.get());
            ASSERT_NE(clone, nullptr);
            clone->setCompositionMode(mode);
            clone->setOffset(QPoint(35, -20));
            clone->swapOffset();
            if (mode == ICloneRegion::Heal) {
                EXPECT_EQ(position(r.get()), QPoint(120, 80));
                EXPECT_EQ(clone->offset(), QPoint(35, -20));
                continue;
            }
            // The patch now sits on the old source and takes from the old patch.
            EXPECT_EQ(position(r.get()), QPoint(155, 60));
            EXPECT_EQ(clone->offset(), QPoint(-35, 20));
            clone->swapOffset();
            EXPECT_EQ(position(r.get()), QPoint(120, 80));
            EXPECT_EQ(clone->offset(), QPoint(35, -20));
        }
}

TEST_F(RegionAlpha, CloneLimitsAndLayerHelper)
{
    CircularCloneRegion c;
    c.rad1 = 600;
    c.rad2 = 700;
    c.setCompositionMode(ICloneRegion::Heal);
    EXPECT_EQ(c.rad1, 50);
    EXPECT_EQ(c.rad2, 125);
    c.setCompositionMode(ICloneRegion::eCompositionMode(7)); // unknown: no limits applied
    EXPECT_EQ(c.rad1, 50);
    c.setCompositionMode(ICloneRegion::Heal);
    const QPoint centre = c.centre;
    c.swapOffset();
    EXPECT_EQ(c.centre, centre);

    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    EXPECT_EQ(LayerHelper::healCloneLayer(ps), nullptr);
    SettingsLayer* heal = addLayer(ps, Settings::kHealCloneLayerId, 1);
    auto add = [&](SettingsRegion* r, int id, int pos) {
        r->regionid = id;
        r->regionpos = pos;
        heal->addRegion(r);
    };
    add(new CPolygonRegion, 9, 0); // a plain polygon carries the clone part, mode Clone
    auto* blemish = new PolygonCloneRegion;
    blemish->setCompositionMode(ICloneRegion::Blemish);
    add(blemish, 4, 1);
    auto* disabled = new CircularCloneRegion;
    disabled->setEnabled(false);
    add(disabled, 2, 2);
    EXPECT_EQ(LayerHelper::healCloneLayer(ps), heal);
    const auto byId = LayerHelper::filterCloneRegions(*heal, ICloneRegion::Clone, true, false);
    ASSERT_EQ(byId.size(), 2u);
    EXPECT_EQ(byId[0]->regionid, 2);
    EXPECT_EQ(byId[1]->regionid, 9);
    const auto byPos = LayerHelper::filterOrderedCloneRegions(*heal, ICloneRegion::Clone, true, false);
    ASSERT_EQ(byPos.size(), 2u);
    EXPECT_EQ(byPos[0]->regionid, 9);
    EXPECT_EQ(LayerHelper::filterOrderedCloneRegions(*heal, ICloneRegion::Clone, true, true).size(), 1u);
    EXPECT_TRUE(LayerHelper::containsCloneRegions(ps, ICloneRegion::Blemish, true));
    EXPECT_FALSE(LayerHelper::containsCloneRegions(ps, ICloneRegion::Heal, false));
    heal->regions.insert(77, nullptr);
    EXPECT_THROW(LayerHelper::filterCloneRegions(*heal, ICloneRegion::Clone, true, false), BError);
    EXPECT_EQ(LayerHelper::filterCloneRegions(*heal, ICloneRegion::Clone, false, false).size(), 2u);
    heal->regions.remove(77);
    heal->setEnabled(false);
    EXPECT_FALSE(LayerHelper::containsCloneRegions(ps, ICloneRegion::Blemish, false));
    EXPECT_TRUE(LayerHelper::filterCloneRegions(*heal, ICloneRegion::Blemish, true, false).empty());
}

// A shape region over a flat image, rendered through the probe (after a quarter turn when asked)
// by `version` or a new one; the stack and the probe's tile are kept to ask what it rendered with.
struct ShapeRender {
    AssetPtr<VersionAsset> version;
    AssetPtr<TileStack> stack;
    AlphaProbe* filter = nullptr;
    int error = 0;
    // The region's images the render used, as its layer filter asks for them.
    CRegionAlphaImgAsset* alphaImage(SettingsRegion* region) const
    {
        AssetPtr<StackTile> tile = stack->tileAt(0, 0, filter->step());
        const QList<BaseAssetPtr> deps = tile.isNull() ? QList<BaseAssetPtr>() : region->dependencies(version, *tile);
        return deps.size() == 1 ? dynamic_cast<CRegionAlphaImgAsset*>(deps[0].asset()) : nullptr;
    }
};

ShapeRender renderShape(ProcessingSettings& ps, QSize size, bool turn, AssetPtr<VersionAsset> version = {})
{
    ShapeRender r;
    r.filter = new AlphaProbe;
    TileSize::s_width = TileSize::s_height = 256;
    auto* pipe = keptPipe();
    // The source reads its plane while tiles live: the planes stay until the program ends.
    static std::vector<std::unique_ptr<Plane3>> s_planes;
    s_planes.push_back(std::make_unique<Plane3>(gradient(size.width(), size.height())));
    pipe->addFilter(new PlaneSource(*s_planes.back()), ImagePipeline::Last);
    if (turn)
        pipe->addFilter(new QuarterTurn, ImagePipeline::Last);
    pipe->addFilter(r.filter, ImagePipeline::Last);
    pipe->numberSteps();
    r.version = version.isNull() ? AssetPtr<VersionAsset>(new TestVersion("GenericTiff", &ps, nullptr)) : version;
    r.stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr, r.version, 0, true));
    const QSize out = r.stack->size();
    Plane3 plane(out.width(), out.height());
    pipetest::renderAll(*r.stack, plane, &r.error);
    return r;
}

// A triangle of the given side whose centre is `centre`, as a polygon or through a curve.
CPolygonRegion* triangle(int side, QPoint centre, int feather, bool curved = false)
{
    const int h = int(side * 0.866);
    const QList<QPoint> corners = {QPoint(-side / 2, h / 3), QPoint(side / 2, h / 3), QPoint(0, -2 * h / 3)};
    if (curved)
        return finished(new CBezierRegion, corners, centre, feather);
    return finished(new CPolygonRegion, corners, centre, feather);
}

// The images of a shape far larger than the photograph cover the photograph and the blur's reach,
// not the shape's bounds: a triangle of side 100,000 costs what the image costs.
TEST_F(RegionAlpha, AShapeFarLargerThanTheImageHasItsImagesMadeOverTheImageOnly)
{
    const QSize image(200, 150);
    for (const int side : {5000, 100000})
        for (const bool turn : {false, true})
            for (const bool curved : {false, true}) {
                SCOPED_TRACE(side);
                SCOPED_TRACE(turn);
                SCOPED_TRACE(curved);
                ProcessingSettings ps;
                addLayer(ps, 0, 0);
                SettingsLayer* layer = addLayer(ps, 1, 1);
                CPolygonRegion* region = triangle(side, QPoint(100, 75), 4, curved);
                layer->addRegion(region);
                const ShapeRender r = renderShape(ps, image, turn);
                ASSERT_EQ(r.error, 0);
                // the image lies deep inside the triangle: every pixel takes the full alpha
                ASSERT_EQ(r.filter->alpha.size(), size_t(256) * 256);
                const QSize shown = turn ? image.transposed() : image;
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x)
                        ASSERT_EQ(r.filter->at(x, y), 65280) << x << "," << y;
                CRegionAlphaImgAsset* alpha = r.alphaImage(region);
                ASSERT_NE(alpha, nullptr);
                ASSERT_TRUE(alpha->valid());
                const auto data = alpha->data();
                ASSERT_TRUE(data);
                // the image, its tiles' padding and the blur's reach on each side
                const int margin = regionBlurReach(4) + r.stack->pipeSettings().tilePad() + 3;
                EXPECT_GE(data->width, image.width());
                EXPECT_GE(data->height, image.height());
                EXPECT_LE(data->width, image.width() + 2 * margin);
                EXPECT_LE(data->height, image.height() + 2 * margin);
                EXPECT_EQ(alpha->sourceImage()->width, data->width);
                EXPECT_EQ(alpha->sourceImage()->height, data->height);
            }
}

// A shape whose bounds cost no more than the image keeps its whole images, the very samples
// the alpha image gives when made on its own, wherever it lies.
TEST_F(RegionAlpha, AShapeOnTheImageRendersWithItsWholeAlphaImage)
{
    const QList<QPoint> pentagon = {QPoint(0, 0), QPoint(120, -20), QPoint(160, 80), QPoint(60, 140), QPoint(-20, 70)};
    struct Case {
        const char* what;
        int scale;
        QPoint pos;
        int feather;
    } cases[] = {
        {"wholly inside", 1, QPoint(30, 30), 4},
        {"wholly inside, 16-bit", 1, QPoint(30, 30), 120},
        {"across the image's edge", 5, QPoint(-300, -200), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QPoint> points;
        for (const QPoint& p : pentagon)
            points << p * c.scale;
        ProcessingSettings ps;
        addLayer(ps, 0, 0);
        SettingsLayer* layer = addLayer(ps, 1, 1);
        CPolygonRegion* region = finished(new CPolygonRegion, points, c.pos, c.feather);
        layer->addRegion(region);
        const ShapeRender r = renderShape(ps, QSize(200, 150), false);
        ASSERT_EQ(r.error, 0);
        CRegionAlphaImgAsset* used = r.alphaImage(region);
        ASSERT_NE(used, nullptr);
        const auto got = used->data();
        ASSERT_TRUE(got);
        // the alpha image made over the whole shape, as it always was
        AssetPtr<CRegionSourceImgAsset> source(new CRegionSourceImgAsset(region, BaseAssetPtr(), nullptr));
        AssetPtr<CRegionAlphaImgAsset> whole(new CRegionAlphaImgAsset(region, source, BaseAssetPtr(), nullptr));
        AutoUser users;
        ASSERT_EQ(whole->waitBlock(users), 0);
        const auto expected = whole->data();
        ASSERT_TRUE(expected);
        ASSERT_EQ(QRect(got->x, got->y, got->width, got->height), QRect(0, 0, expected->width, expected->height));
        ASSERT_EQ(got->sixteenBit, expected->sixteenBit);
        for (int y = 0; y < expected->height; ++y)
            for (int x = 0; x < expected->width; ++x)
                ASSERT_EQ(got->sample16(x, y), expected->sample16(x, y)) << x << "," << y;
    }
}

// Where a shape far larger than the image lies decides the part of its images: a moved region
// is rendered anew, as a new render of it there is.
TEST_F(RegionAlpha, AMovedShapeFarLargerThanTheImageIsRenderedAnew)
{
    const QSize image(200, 150);
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 1, 1);
    // first the triangle's left edge crosses the image at (100, 75), then the image lies deep inside
    CPolygonRegion* region = triangle(20000, QPoint(3923, 5000), 20);
    layer->addRegion(region);
    const ShapeRender first = renderShape(ps, image, false);
    ASSERT_EQ(first.error, 0);
    ASSERT_FALSE(first.filter->alpha.empty());
    EXPECT_EQ(first.filter->at(20, 75), 0);
    EXPECT_GT(first.filter->at(100, 75), 0);
    EXPECT_LT(first.filter->at(100, 75), 65280);
    EXPECT_EQ(first.filter->at(180, 75), 65280);
    const std::vector<uint16_t> before = first.filter->alpha;
    region->setPos(QPoint(100, 75));
    const ShapeRender again = renderShape(ps, image, false, first.version);
    ASSERT_EQ(again.error, 0);

    ProcessingSettings fresh;
    addLayer(fresh, 0, 0);
    addLayer(fresh, 1, 1)->addRegion(triangle(20000, QPoint(100, 75), 20));
    const ShapeRender anew = renderShape(fresh, image, false);
    ASSERT_EQ(anew.error, 0);
    EXPECT_NE(before, anew.filter->alpha) << "the move changes the alpha";
    EXPECT_EQ(anew.filter->at(100, 75), 65280);
    ASSERT_EQ(again.filter->alpha.size(), anew.filter->alpha.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(again.filter->at(x, y), anew.filter->at(x, y)) << x << "," << y;
}

} // namespace
