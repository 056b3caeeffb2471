// Region items on a windowless scene: synthetic mouse, key and wheel events push the expected
// change sets and undo texts on the command stack; and a screenshot of regions over a photograph.
#include "../../Pipe/tests/FilterTestSupport.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include "BrushRegion.h"
#include "CircularRegion.h"
#include "CircularRegionItem.h"
#include "Commander.h"
#include "Settings.h"
#include "SettingsAsset.h"
#include "SettingsChangedCmd.h"
#include "ShapeCloneRegions.h"
#include "ShapeRegionItem.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QPainter>
#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// A master of a fixed size, for the area limit of shape edits.
class SizedMaster : public ImageMasterAsset
{
public:
    explicit SizedMaster(QSize s) : ImageMasterAsset(BaseAssetPtr(), testAllocator()), m_size(s) {}
    QSize mipSize(int) override { return m_size; }
    bool valid() override { return true; }

private:
    QSize m_size;
};

// A version of the test catalogue (its id names the catalogue the commands write to).
class SizedVersion : public VersionAsset
{
public:
    SizedVersion(QSize s, const DbID& id)
        : VersionAsset(BaseAssetPtr(), testAllocator(), id), m_master(new SizedMaster(s))
    {
    }
    bool valid() override { return true; }
    BString readerName() override { return BString("GenericTiff"); }
    AssetPtr<ImageMasterAsset> imageMaster() override { return m_master; }

private:
    AssetPtr<ImageMasterAsset> m_master;
};

// Collects the requests to delete a region.
class DeleteCatcher : public QObject
{
public:
    QList<QPair<int, int>> requests;
    bool event(QEvent* e) override
    {
        if (e->type() == DeleteRegionEvent::kType) {
            auto* d = static_cast<DeleteRegionEvent*>(e);
            requests.append({d->layerPosition, d->regionId});
            return true;
        }
        return QObject::event(e);
    }
};

struct Posted {
    QString text;
    SettingsRegion* region = nullptr; // the posted copy, owned by the command
    int layerId = -1;
};

// A catalogue on disk, so that the pushed settings commands run as they do in the library.
class RegionItems : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureEnvironment();
        version = AssetPtr<VersionAsset>(new SizedVersion(QSize(400, 300), DbID(db, 77)));
        settings = AssetPtr<SettingsAsset>(new SettingsAsset(version));
        layer = new SettingsLayer(new OptionList(true), {});
        layer->layerId = 3;
        layer->layerPos = 1;
        settings->settings.addLayer(layer);
        setRegionManagerReceiver(&catcher);
        start = Commander::instance()->count();
    }
    void TearDown() override
    {
        setRegionManagerReceiver(nullptr);
        delete item;
        Catalogue::TearDown();
    }

    template <class T>
    T* add(T* region, int id)
    {
        region->regionid = id;
        region->regionpos = id;
        layer->addRegion(region);
        return region;
    }

    template <class Item = QGraphicsItem>
    Item* show(SettingsRegion* region)
    {
        item = region->createGraphicsItem(version, settings, layer->layerId, layer->layerPos, region->regionid,
                                          &scene, nullptr);
        scene.addItem(item);
        return dynamic_cast<Item*>(item);
    }

    QList<Posted> posted() const
    {
        QList<Posted> out;
        Commander* c = Commander::instance();
        for (int i = start; i < c->count(); ++i) {
            auto* cmd = dynamic_cast<const SettingsChangedCmd*>(c->command(i));
            Posted p;
            p.text = c->text(i);
            if (cmd && cmd->settings && !cmd->settings->layers.isEmpty()) {
                SettingsLayer* l = cmd->settings->layers.first();
                p.layerId = l->layerId;
                p.region = l->regions.isEmpty() ? nullptr : l->regions.first();
            }
            out.append(p);
        }
        return out;
    }

    void mouse(QEvent::Type type, QPointF pos, Qt::KeyboardModifiers mods = Qt::NoModifier, QPointF last = QPointF())
    {
        QGraphicsSceneMouseEvent e(type);
        e.setPos(pos);
        e.setScenePos(item->mapToScene(pos));
        e.setLastPos(last.isNull() ? pos : last);
        e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        e.setModifiers(mods);
        scene.sendEvent(item, &e);
    }
    void key(QEvent::Type type, int k)
    {
        QKeyEvent e(type, k, Qt::NoModifier);
        scene.sendEvent(item, &e);
    }
    void wheel(QPointF pos, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QGraphicsSceneWheelEvent e(QEvent::GraphicsSceneWheel);
        e.setPos(pos);
        e.setDelta(delta);
        e.setModifiers(mods);
        scene.sendEvent(item, &e);
    }

    template <class T>
    T* finished(T* r, const QList<QPoint>& pts, int feather = 4)
    {
        for (const QPoint& p : pts)
            r->addPoint(p, -1);
        r->setPos(QPoint(50, 50));
        r->setFeatherRadius(feather);
        r->setInputMode(CShapeRegion::EditingShape);
        return r;
    }

    QGraphicsScene scene;
    QGraphicsItem* item = nullptr;
    AssetPtr<VersionAsset> version;
    AssetPtr<SettingsAsset> settings;
    SettingsLayer* layer = nullptr;
    DeleteCatcher catcher;
    int start = 0;
};

const QList<QPoint> kSquare = {QPoint(0, 0), QPoint(100, 0), QPoint(100, 100), QPoint(0, 100)};

TEST_F(RegionItems, ShiftClickInsertsAPointOnlyWithinTwelvePixels)
{
    auto* p = add(finished(new CPolygonRegion, kSquare), 1);
    show(p);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(-12, 0), Qt::ShiftModifier); // 12.0 from the corner
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(-12, 0), Qt::ShiftModifier);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(-12, -1), Qt::ShiftModifier); // 12.04
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(-12, -1), Qt::ShiftModifier);
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Add Point"));
    EXPECT_EQ(out[0].layerId, 3);
    auto* copy = dynamic_cast<CPolygonRegion*>(out[0].region);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->points().size(), 5);
    EXPECT_EQ(copy->points()[4], QPoint(-12, 0)); // after the closing edge (3 -> 0)
    EXPECT_EQ(p->points().size(), 4);              // the stored region is not touched
}

TEST_F(RegionItems, AltClickRemovesAPointOrDeletesATwoPointShape)
{
    auto* three = add(finished(new CPolygonRegion, kSquare.mid(0, 3)), 1);
    show(three);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(100, 0), Qt::AltModifier);
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(100, 0), Qt::AltModifier);
    QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Remove Point"));
    EXPECT_EQ(static_cast<CShapeRegion*>(out[0].region)->points().size(), 2);
    delete item;
    item = nullptr;

    auto* two = add(finished(new CPolygonRegion, kSquare.mid(0, 2)), 2);
    show(two);
    start = Commander::instance()->count();
    mouse(QEvent::GraphicsSceneMousePress, QPointF(0, 0), Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted().isEmpty());
    ASSERT_EQ(catcher.requests.size(), 1);
    EXPECT_EQ(catcher.requests[0], qMakePair(1, 2));
}

TEST_F(RegionItems, BracketKeysChangeTheLiveRadiusAndPostOnRelease)
{
    auto* p = add(finished(new CPolygonRegion, kSquare, 10), 1);
    show(p);
    key(QEvent::KeyPress, Qt::Key_BracketRight);
    key(QEvent::KeyPress, Qt::Key_BracketRight);
    EXPECT_EQ(p->getFeatherRadius(), 12);
    EXPECT_TRUE(posted().isEmpty());
    key(QEvent::KeyRelease, Qt::Key_BracketRight);
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Scale Feather Radius"));
    EXPECT_EQ(static_cast<CShapeRegion*>(out[0].region)->getFeatherRadius(), 12);
}

TEST_F(RegionItems, WheelScalesInsideAndFeathersOutside)
{
    auto* p = add(finished(new CPolygonRegion, kSquare, 10), 1);
    show(p);
    wheel(QPointF(50, 50), 120);
    wheel(QPointF(150, 150), 120);
    wheel(QPointF(150, 150), 120, Qt::ShiftModifier);
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0].text, QStringLiteral("Scale Shape"));
    auto* scaled = static_cast<CShapeRegion*>(out[0].region);
    EXPECT_EQ(scaled->points()[1].x() - scaled->points()[0].x(), 101); // 100 x 1.009375
    EXPECT_EQ(out[1].text, QStringLiteral("Scale Feather Radius"));
    EXPECT_EQ(static_cast<CShapeRegion*>(out[1].region)->getFeatherRadius(), 17); // 10 + 120 / 16
    EXPECT_EQ(static_cast<CShapeRegion*>(out[2].region)->getFeatherRadius(), 11); // 10 + 120 / 64
}

TEST_F(RegionItems, AShapeLargerThanThreeTimesTheImageIsRefused)
{
    // 400 x 300 image; a 700 x 600 square (with its margins) is beyond three times its area
    auto* p = add(finished(new CPolygonRegion, {QPoint(0, 0), QPoint(700, 0), QPoint(700, 600), QPoint(0, 600)}), 1);
    show(p);
    wheel(QPointF(50, 50), 120);
    EXPECT_TRUE(posted().isEmpty());
    auto* small = add(finished(new CPolygonRegion, kSquare), 2);
    delete item;
    item = nullptr;
    show(small);
    wheel(QPointF(50, 50), 120);
    EXPECT_EQ(posted().size(), 1);
}

TEST_F(RegionItems, DraggingACloneSourcePostsMoveClone)
{
    auto* c = add(finished(new PolygonCloneRegion, kSquare, 4), 1);
    c->setOffset(QPoint(200, 0));
    show(c);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(250, 50));
    mouse(QEvent::GraphicsSceneMouseMove, QPointF(260, 55), Qt::NoModifier, QPointF(250, 50));
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(270, 60), Qt::NoModifier, QPointF(260, 55));
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Move Clone"));
    EXPECT_EQ(dynamic_cast<ICloneRegion*>(out[0].region)->offset(), QPoint(220, 10));
}

TEST_F(RegionItems, OneStrokePerBrushDrag)
{
    auto* b = add(new CBrushRegion(QSize(400, 300)), 1);
    b->setPos(QPoint(0, 0));
    show(b);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(10, 10), Qt::ShiftModifier);
    for (int x : {20, 30, 40})
        mouse(QEvent::GraphicsSceneMouseMove, QPointF(x, 10));
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(40, 10));
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Add brush stroke"));
    auto* copy = dynamic_cast<CBrushRegion*>(out[0].region);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->strokes().size(), 1);
    EXPECT_EQ(copy->strokes()[0]->points().size(), 4);
    EXPECT_EQ(copy->strokes()[0]->paintMode(), CBrushRegion::PaintEraser); // Shift at press
    EXPECT_TRUE(b->points().isEmpty());
    EXPECT_FALSE(b->tempEraser());
}

TEST_F(RegionItems, CircleWheelKeysAndMove)
{
    auto* c = add(new CircularSettingsRegion, 1);
    c->centre = QPoint(100, 100);
    c->rad1 = 20;
    c->rad2 = 40;
    auto* it = show<CircularRegionItem>(c);
    ASSERT_TRUE(it);
    wheel(QPointF(0, 0), 120); // inside the inner circle: both radii grow by 7
    wheel(QPointF(30, 0), 120); // in the ring: the outer only
    key(QEvent::KeyPress, Qt::Key_BracketLeft);
    key(QEvent::KeyRelease, Qt::Key_BracketLeft);
    it->setPos(QPointF(120.5, 99.4));
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0].text, QStringLiteral("Scale Circular Region"));
    auto* a = static_cast<CircularSettingsRegion*>(out[0].region);
    EXPECT_EQ(a->rad1, 27);
    EXPECT_EQ(a->rad2, 47);
    auto* b = static_cast<CircularSettingsRegion*>(out[1].region);
    EXPECT_EQ(b->rad1, 20);
    EXPECT_EQ(b->rad2, 47);
    EXPECT_EQ(out[2].text, QStringLiteral("Scale Circular Feather"));
    EXPECT_EQ(static_cast<CircularSettingsRegion*>(out[2].region)->rad2, 39);
    EXPECT_EQ(out[3].text, QStringLiteral("Move Circular Region"));
    EXPECT_EQ(static_cast<CircularSettingsRegion*>(out[3].region)->centre, QPoint(121, 99));

    // a heal clone at its largest diameter refuses to grow
    auto* clone = add(new CircularCloneRegion, 2);
    clone->setCompositionMode(ICloneRegion::Heal);
    clone->rad1 = 50;
    clone->rad2 = 60;
    delete item;
    item = nullptr;
    show(clone);
    start = Commander::instance()->count();
    wheel(QPointF(0, 0), 120);
    EXPECT_TRUE(posted().isEmpty());
}

// chelsea.png with a feathered circle, a polygon, a bezier with handles, brush strokes and a
// clone source, rendered from the scene into the notes folder when LMV_REGION_CAPTURE names it.
TEST_F(RegionItems, ScreenshotOverAPhotograph)
{
    const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(photo.isNull());
    auto* background = scene.addPixmap(QPixmap::fromImage(photo));
    auto* circle = add(new CircularSettingsRegion, 1);
    circle->centre = QPoint(110, 90);
    circle->rad1 = 45;
    circle->rad2 = 75;
    auto* poly = add(finished(new CPolygonRegion, {QPoint(0, 0), QPoint(90, -20), QPoint(120, 60), QPoint(20, 80)}, 8), 2);
    poly->setPos(QPoint(260, 40));
    auto* bezier = add(finished(new CBezierRegion, {QPoint(0, 0), QPoint(80, 10), QPoint(70, 90), QPoint(-10, 70)}, 8), 3);
    bezier->setPos(QPoint(250, 180));
    bezier->setShowHandles(true);
    auto* brush = add(new CBrushRegion(photo.size()), 4);
    brush->setShowStrokes(true);
    auto* s = new CBrushStroke(30, 0.8, QColor(255, 200, 0), CBrushRegion::PaintNormal);
    s->setPoints(QList<QPoint>{QPoint(40, 250), QPoint(90, 230), QPoint(150, 260), QPoint(200, 240)});
    brush->appendStroke(s);
    auto* clone = add(finished(new PolygonCloneRegion, {QPoint(0, 0), QPoint(40, 0), QPoint(40, 30), QPoint(0, 30)}, 4), 5);
    clone->setPos(QPoint(380, 40));
    clone->setOffset(QPoint(-10, 180));
    QList<QGraphicsItem*> items;
    for (SettingsRegion* r : {static_cast<SettingsRegion*>(circle), static_cast<SettingsRegion*>(poly),
                              static_cast<SettingsRegion*>(bezier), static_cast<SettingsRegion*>(brush),
                              static_cast<SettingsRegion*>(clone)}) {
        QGraphicsItem* i = r->createGraphicsItem(version, settings, layer->layerId, layer->layerPos, r->regionid,
                                                 &scene, background);
        ASSERT_TRUE(i);
        items.append(i);
        QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
        scene.sendEvent(i, &enter); // hovered: feathers, points and handles are drawn
    }
    QImage shot(photo.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    {
        QPainter painter(&shot);
        scene.render(&painter, QRectF(QPointF(0, 0), photo.size()), QRectF(QPointF(0, 0), photo.size()));
    }
    // something was drawn over the photograph along the circle and the polygon
    QImage plain(photo.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&plain);
        painter.drawImage(0, 0, photo);
    }
    int changed = 0;
    for (int x = 0; x < photo.width(); ++x)
        changed += shot.pixel(x, 90) != plain.pixel(x, 90);
    EXPECT_GT(changed, 4);
    const QByteArray target = qgetenv("LMV_REGION_CAPTURE");
    if (!target.isEmpty())
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(target)));
    qDeleteAll(items);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
