// Region items on a windowless scene: synthetic mouse, key and wheel events push the expected
// change sets and undo texts on the command stack; and a screenshot of regions over a photograph.
#include "../../Pipe/tests/FilterTestSupport.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include "Regions/BrushRegion.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/Panels/ILayerContextView.h"
#include "Regions/BrushRegionItem.h"
#include "Regions/CircularRegion.h"
#include "Regions/CircularRegionItem.h"
#include "Commands/Commander.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Regions/ShapeCloneRegions.h"
#include "Regions/QImageTile.h"
#include "Regions/ShapeRegionItem.h"
#include "StrokeRecorder.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QPointer>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QStyleOptionGraphicsItem>
#include <QKeyEvent>
#include <QPainter>
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>

using namespace filtertest;

// The tool bar's cursor mode, set by the tests (the brush item takes the mouse only in brush mode).
static int gCursorMode = RegionViewer::CUR_BRUSH;
namespace RegionViewer {
// The items ask this function which tool is chosen, so a test changes tool by assigning
// gCursorMode. TearDown puts it back to CUR_BRUSH, otherwise the next test would start under the
// last one's tool.
int cursorMode() { return gCursorMode; }
}

namespace {

// A master of a fixed size, for the area limit of shape edits.
class SizedMaster : public ImageMasterAsset
{
public:
    explicit SizedMaster(QSize s) : ImageMasterAsset(BaseAssetPtr(), testAllocator()), m_size(s) {}
    // The level is ignored: each mip level reports the full size, so an area limit comes out the
    // same whichever level is asked for.
    QSize mipSize(int) override { return m_size; }
    bool valid() override { return true; }

private:
    QSize m_size;
};

// A version of the test catalogue (its id names the catalogue the commands write to).
class SizedVersion : public VersionAsset
{
public:
    // The master is made here and held by m_master, so the size given to the version is the image
    // size that the region code gets through imageMaster().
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
    // Returning true marks the request as handled. Other event types go to QObject, which needs
    // them for its own work. The layer is recorded by position and the region by id, in that
    // order, which is what the tests compare.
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

// One command of the undo stack as a test sees it. The region pointer leads into the command
// itself, so it may be used only while that command is still on the stack, and must not be deleted
// by the test.
struct Posted {
    QString text;
    SettingsRegion* region = nullptr; // the posted copy, owned by the command
    // Stays -1 when the command is not a settings change or carries no layer, so a test that
    // expects 3 fails for such a command instead of reading a stale value.
    int layerId = -1;
};

// A catalogue on disk, so that the pushed settings commands run as they do in the library.
class RegionItems : public Catalogue
{
protected:
    // The order matters: the base class opens the catalogue first because the version's id is
    // built from db, and the layer must be in the settings before a test adds regions to it. The
    // command count is taken last, so whatever the setup itself pushes is not counted.
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureEnvironment();
        // An image of 400 x 300 gives 120,000 pixels, the area that the size limit for shapes is
        // measured against.
        version = AssetPtr<VersionAsset>(new SizedVersion(QSize(400, 300), DbID(db, 77)));
        settings = AssetPtr<SettingsAsset>(new SettingsAsset(version));
        layer = new SettingsLayer(new OptionList(true), {});
        // Id and position differ on purpose for the checks: commands are expected to name the
        // layer by id (3), delete requests by position (1). With equal numbers a mix-up would go
        // unnoticed.
        layer->layerId = 3;
        layer->layerPos = 1;
        settings->settings.addLayer(layer);
        setRegionManagerReceiver(&catcher);
        // The command stack is one instance shared by the whole program and may hold commands of
        // earlier tests. Everything below this index is ignored by posted().
        start = Commander::instance()->count();
    }
    // The receiver is cleared while the catcher, a member of the fixture, is still alive. The item
    // goes before the catalogue is closed; deleting it also takes it out of the scene, and a null
    // item is harmless here.
    void TearDown() override
    {
        gCursorMode = RegionViewer::CUR_BRUSH;
        setRegionManagerReceiver(nullptr);
        delete item;
        Catalogue::TearDown();
    }

    // Puts a region into the layer with one number as both its id and its position, so ids must
    // differ within a test. The caller's own pointer type comes back, which lets a region be made,
    // added and kept in one expression.
    template <class T>
    T* add(T* region, int id)
    {
        region->regionid = id;
        region->regionpos = id;
        layer->addRegion(region);
        return region;
    }

    // Makes the region's item, puts it in the scene and remembers it as the target of mouse(),
    // key() and wheel(). The previous item is not deleted: a test that shows a second region first
    // deletes the old item and sets the pointer to null. The result is null when the item is not
    // of the type asked for, while the member still holds it.
    template <class Item = QGraphicsItem>
    Item* show(SettingsRegion* region)
    {
        item = region->createGraphicsItem(version, settings, layer->layerId, layer->layerPos, region->regionid,
                                          &scene, nullptr);
        scene.addItem(item);
        return dynamic_cast<Item*>(item);
    }

    // Lists the commands pushed since start, oldest first. Each one gets an entry, settings change
    // or not, so the size of the list is the number of undo steps. Only the first region of the
    // first layer is looked at, enough for edits of a single region.
    QList<Posted> posted() const
    {
        QList<Posted> out;
        Commander* c = Commander::instance();
        for (int i = start; i < c->count(); ++i) {
            auto* cmd = dynamic_cast<const SettingsChangedCmd*>(c->command(i));
            Posted p;
            p.text = c->text(i);
            // The cast gives null for other kinds of command. Such an entry keeps its text but has
            // no region, so tests check the size and text before they follow the pointer.
            if (cmd && cmd->settings && !cmd->settings->layers.isEmpty()) {
                SettingsLayer* l = cmd->settings->layers.first();
                p.layerId = l->layerId;
                p.region = l->regions.isEmpty() ? nullptr : l->regions.first();
            }
            out.append(p);
        }
        return out;
    }

    // Sends a left-button event straight to the item, with pos in item coordinates; the scene's
    // own hit test and mouse grab play no part. Without last the event reports no movement since
    // the one before. An explicit last of (0, 0) counts as absent, because QPointF::isNull() is
    // true for it, and pos is used instead.
    void mouse(QEvent::Type type, QPointF pos, Qt::KeyboardModifiers mods = Qt::NoModifier, QPointF last = QPointF())
    {
        QGraphicsSceneMouseEvent e(type);
        e.setPos(pos);
        e.setScenePos(item->mapToScene(pos));
        e.setLastPos(last.isNull() ? pos : last);
        // As in real Qt events, button names what caused the event and buttons what is still held.
        // A move has no causing button but the left one is down; a release is caused by the left
        // button and leaves none down.
        e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        e.setModifiers(mods);
        scene.sendEvent(item, &e);
    }
    // The key goes to the item directly, so the item needs no keyboard focus and the scene no
    // active window.
    void key(QEvent::Type type, int k)
    {
        QKeyEvent e(type, k, Qt::NoModifier);
        scene.sendEvent(item, &e);
    }
    // Whether the item accepted the wheel (an unaccepted one goes on to the viewer).
    bool wheel(QPointF pos, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A Qt event starts out accepted, so a false result means that the item, or a handler it
        // passed the event to, turned the wheel down.
        QGraphicsSceneWheelEvent e(QEvent::GraphicsSceneWheel);
        e.setPos(pos);
        e.setDelta(delta);
        e.setModifiers(mods);
        scene.sendEvent(item, &e);
        return e.isAccepted();
    }

    // Brings a shape to the state it has after drawing: points appended in the given order (index
    // -1 means at the end), placed at (50, 50), with its feather set and in editing mode. The
    // points stay relative to that position, so tests aim at corners with the same numbers as in
    // pts.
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
    // A test may move this forward to the current count, which drops the commands of its first
    // half from posted().
    int start = 0;
};

// The corners run round the square, so edge i goes from point i to point i + 1 and edge 3 closes
// it back to point 0. Tests take the first two or three points with mid() for smaller shapes.
const QList<QPoint> kSquare = {QPoint(0, 0), QPoint(100, 0), QPoint(100, 100), QPoint(0, 100)};

TEST_F(RegionItems, ShiftClickInsertsAPointOnlyWithinTwelvePixels)
{
    // The feather is left at 4. The click is measured against the shape's edges, and the two
    // clicks below sit on either side of the limit.
    auto* p = add(finished(new CPolygonRegion, kSquare), 1);
    show(p);
    // Edge 0 and the closing edge 3 meet in the corner (0, 0), and from here both are exactly 12
    // away. The click therefore tests that the limit itself still counts, and also which of two
    // equally near edges gets the point.
    mouse(QEvent::GraphicsSceneMousePress, QPointF(-12, 0), Qt::ShiftModifier); // 12.0 from the corner
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(-12, 0), Qt::ShiftModifier);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(-12, -1), Qt::ShiftModifier); // 12.04
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(-12, -1), Qt::ShiftModifier);
    const QList<Posted> out = posted();
    // Two clicks, one command: the second, at the square root of 145 from the corner, leaves no
    // undo step at all.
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
    // Three points are the smallest polygon here that can lose one and remain a shape with two;
    // the two-point case follows below.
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
    // Forgets the Remove Point command of the first half, so that an empty list below means the
    // second click pushed nothing.
    start = Commander::instance()->count();
    mouse(QEvent::GraphicsSceneMousePress, QPointF(0, 0), Qt::AltModifier);
    // The delete request travels as an event, so the queue is run once to let the catcher receive
    // it before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted().isEmpty());
    ASSERT_EQ(catcher.requests.size(), 1);
    // Layer position 1 and region id 2. The layer's id, 3, would be wrong here.
    EXPECT_EQ(catcher.requests[0], qMakePair(1, 2));
}

TEST_F(RegionItems, CurvePointsAreInsertedOnTheCurveAndRemovedWithAlt)
{
    auto* b = add(finished(new CBezierRegion, kSquare), 1);
    show(b);
    // the first edge bulges to y = -13.5 at its middle: a click there is on the curve, not the chord
    mouse(QEvent::GraphicsSceneMousePress, QPointF(50, -14), Qt::ShiftModifier);
    // The click is 14 from the chord, beyond the limit of 12 for adding a point, but only 0.5 from
    // the curve. Measured against the straight edge, this click would add nothing and the test
    // would find one command instead of two.
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(50, -14), Qt::ShiftModifier);
    // This edit starts again from the stored four points, because the first command changed a
    // copy. That is why the second result has three points and no trace of (50, -14).
    mouse(QEvent::GraphicsSceneMousePress, QPointF(100, 100), Qt::AltModifier);
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(100, 100), Qt::AltModifier);
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].text, QStringLiteral("Add Point"));
    auto* added = dynamic_cast<CBezierRegion*>(out[0].region);
    ASSERT_TRUE(added);
    // The new point takes the place of the click, not the nearest place on the curve at y = -13.5,
    // and goes between the ends of the edge that was hit.
    EXPECT_EQ(added->points(), (QList<QPoint>{QPoint(0, 0), QPoint(50, -14), QPoint(100, 0), QPoint(100, 100), QPoint(0, 100)}));
    // A curve keeps one control entry for each point. Adding or removing a point has to change
    // both lists together, or later entries would belong to the wrong points.
    EXPECT_EQ(added->controlPoints().size(), 5);
    EXPECT_EQ(out[1].text, QStringLiteral("Remove Point"));
    auto* removed = dynamic_cast<CBezierRegion*>(out[1].region);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->points(), (QList<QPoint>{QPoint(0, 0), QPoint(100, 0), QPoint(0, 100)}));
    EXPECT_EQ(removed->controlPoints().size(), 3);
    EXPECT_EQ(b->points(), kSquare); // the stored region is not touched
}

TEST_F(RegionItems, BracketKeysChangeTheLiveRadiusAndPostOnRelease)
{
    auto* p = add(finished(new CPolygonRegion, kSquare, 10), 1);
    show(p);
    key(QEvent::KeyPress, Qt::Key_BracketRight);
    key(QEvent::KeyPress, Qt::Key_BracketRight);
    // Unlike the wheel, the keys change the region itself while held: 10 plus one for each press.
    // Holding a key down therefore gives a single undo step, pushed on release.
    EXPECT_EQ(p->getFeatherRadius(), 12);
    EXPECT_TRUE(posted().isEmpty());
    key(QEvent::KeyRelease, Qt::Key_BracketRight);
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Scale Feather Radius"));
    EXPECT_EQ(static_cast<CShapeRegion*>(out[0].region)->getFeatherRadius(), 12);
    // The change was posted once: later releases of other keys post nothing more.
    key(QEvent::KeyRelease, Qt::Key_A);
    // Even the bracket key's own release posts nothing now, since no press has changed the radius
    // after the last command.
    key(QEvent::KeyRelease, Qt::Key_BracketRight);
    EXPECT_EQ(posted().size(), 1);
}

// Space held pans; its release ends that, with or without an item to repaint.
TEST_F(RegionItems, ReleasingSpaceEndsThePanHoldWithOrWithoutAnItem)
{
    auto* p = add(finished(new CPolygonRegion, kSquare, 10), 1);
    show(p);
    // The first half goes through the item, the second calls the region's key handlers directly.
    // Both ways have to leave the same state.
    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_TRUE(p->spaceHeld());
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(p->spaceHeld());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    // The second argument is the item to repaint. Null is a valid value here, so the handlers have
    // to check it before use and still update the flag.
    p->keyPressEvent(&press, nullptr);
    EXPECT_TRUE(p->spaceHeld());
    p->keyReleaseEvent(&release, nullptr);
    EXPECT_FALSE(p->spaceHeld());
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(RegionItems, WheelScalesInsideAndFeathersOutside)
{
    auto* p = add(finished(new CPolygonRegion, kSquare, 10), 1);
    show(p);
    // The square's middle, in item coordinates. The other two wheels are at (150, 150), clear of
    // the square and of its feather of 10, so the place of the pointer alone chooses between
    // scaling and feathering.
    wheel(QPointF(50, 50), 120);
    wheel(QPointF(150, 150), 120);
    wheel(QPointF(150, 150), 120, Qt::ShiftModifier);
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0].text, QStringLiteral("Scale Shape"));
    auto* scaled = static_cast<CShapeRegion*>(out[0].region);
    EXPECT_EQ(scaled->points()[1].x() - scaled->points()[0].x(), 101); // 100 x 1.009375
    EXPECT_EQ(out[1].text, QStringLiteral("Scale Feather Radius"));
    // 17.5 is cut down to 17. The next wheel gives 11.875, cut to 11, and not 18: each turn is
    // worked out from the stored radius of 10, since the earlier command altered only its own
    // copy.
    EXPECT_EQ(static_cast<CShapeRegion*>(out[1].region)->getFeatherRadius(), 17); // 10 + 120 / 16
    EXPECT_EQ(static_cast<CShapeRegion*>(out[2].region)->getFeatherRadius(), 11); // 10 + 120 / 64
}

TEST_F(RegionItems, AShapeLargerThanThreeTimesTheImageIsRefused)
{
    // 400 x 300 image; a 700 x 600 square (with its margins) is beyond three times its area
    auto* p = add(finished(new CPolygonRegion, {QPoint(0, 0), QPoint(700, 0), QPoint(700, 600), QPoint(0, 600)}), 1);
    show(p);
    // The limit is 3 x 120,000 = 360,000 and the square alone covers 420,000. The pointer is
    // inside, where a wheel would otherwise scale the shape; the refusal leaves no command behind.
    wheel(QPointF(50, 50), 120);
    EXPECT_TRUE(posted().isEmpty());
    auto* small = add(finished(new CPolygonRegion, kSquare), 2);
    delete item;
    item = nullptr;
    show(small);
    wheel(QPointF(50, 50), 120);
    // start was not moved, so this one command also confirms that the large shape has still posted
    // nothing.
    EXPECT_EQ(posted().size(), 1);
}

TEST_F(RegionItems, DraggingACloneSourcePostsMoveClone)
{
    auto* c = add(finished(new PolygonCloneRegion, kSquare, 4), 1);
    // The source square now covers x from 200 to 300 in item coordinates, apart from the shape
    // itself at 0 to 100. The press at (250, 50) is in the middle of the source, so it picks up
    // the source and not the shape.
    c->setOffset(QPoint(200, 0));
    show(c);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(250, 50));
    // The offset grows by the distance between last and pos, so last has to be given: (10, 5) for
    // this move and (10, 5) again for the release. Together that takes (200, 0) to (220, 10), and
    // a release that was not counted would leave it at (210, 5).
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
    // With the region at the origin, item coordinates and image coordinates are the same, so the
    // points can be read as pixels.
    b->setPos(QPoint(0, 0));
    show(b);
    // Shift is sent with the press alone. The moves and the release carry no modifier, so the
    // eraser mode has to be remembered from the start of the stroke.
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
    // One point from the press and three from the moves. The release at the place of the last move
    // adds no fifth.
    EXPECT_EQ(copy->strokes()[0]->points().size(), 4);
    EXPECT_EQ(copy->strokes()[0]->paintMode(), CBrushRegion::PaintEraser); // Shift at press
    // The live region is ready for the next stroke: its collected points are gone and the
    // temporary eraser is off. The finished stroke is found in the posted copy.
    EXPECT_TRUE(b->points().isEmpty());
    EXPECT_FALSE(b->tempEraser());
}

// Columns of the tiles under a dab of width 10 (x0 = p.x - 5, x1 = x0 + 9).
TEST(BrushTiles, DabTouchesTheColumnsItCovers)
{
    // With tiles 256 wide, a dab at -251 covers -256 to -247, wholly in column -1, while one at 0
    // covers -5 to 4 and needs two columns. The division has to round down: rounding toward zero
    // would put -5 in column 0. At 255 the dab covers 250 to 259 and crosses into column 1.
    struct Case {
        int px;
        QList<int> columns;
    } cases[] = {{-251, {-1}}, {0, {-1, 0}}, {5, {0}}, {255, {0, 1}}, {-512 + 5, {-2}}};
    for (const Case& c : cases) {
        QMap<int, QImageTile*> tiles;
        QList<int> got;
        // tilesAt makes the tiles that are lacking, stores them in the map and returns those under
        // the dab. A new map for each case keeps the cases apart.
        for (QImageTile* t : QImageTile::tilesAt(tiles, QPoint(c.px, 100), QSize(10, 10))) {
            EXPECT_EQ(t->row, 0);
            EXPECT_EQ(t->rect.topLeft(), QPoint(t->column * 256, 0));
            got.append(t->column);
        }
        EXPECT_EQ(got, c.columns) << "p.x " << c.px;
        // The map holds plain pointers, so its own destructor would not free the tiles.
        QImageTile::deleteTiles(tiles);
    }
    // a dab on a tile corner: four tiles, all rows of the first column first, reused on a second call
    QMap<int, QImageTile*> tiles;
    const QList<QImageTile*> four = QImageTile::tilesAt(tiles, QPoint(256, 256), QSize(10, 10));
    ASSERT_EQ(four.size(), 4);
    // Each QPoint here stands for (column, row), not for a place in pixels.
    const QList<QPoint> order = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QPoint(four[i]->column, four[i]->row), order[i]);
    // A dab of 4 at (260, 260) covers 258 to 261 both ways, which lies inside tile (1, 1). The
    // comparison is of pointers, so an equal but newly made tile would fail.
    EXPECT_EQ(QImageTile::tilesAt(tiles, QPoint(260, 260), QSize(4, 4)).first(), four[3]);
    EXPECT_EQ(tiles.size(), 4);
    QImageTile::deleteTiles(tiles);
}

// Alpha of the composite at a point in tile coordinates, the space of the tiles' rects. Tiles do
// not overlap, so the first one containing the point decides. A point without a tile gives 0 like
// a blank pixel; tests that need the difference look at the map's size.
int alphaAt(const QMap<int, QImageTile*>& tiles, QPoint p)
{
    for (QImageTile* t : tiles)
        if (t->rect.contains(p))
            return qAlpha(t->image->pixel(p - t->rect.topLeft()));
    return 0;
}

TEST(BrushTiles, StrokeTilesFollowTheViewMatrixOnly)
{
    CBrushStroke s(20, 1.0, Qt::white, CBrushRegion::PaintNormal);
    s.setPoints(QList<QPoint>{QPoint(20, 40), QPoint(400, 40)});
    const QMatrix identity;
    // A copy of the map, not of the images: the tiles still belong to the stroke. These pointers
    // are good until the stroke rebuilds its tiles, which happens further down for the new matrix.
    const QMap<int, QImageTile*> first = s.tiledImage(identity);
    EXPECT_EQ(s.tileMatrix(), identity);
    // The line from 20 to 400 with a brush of 20 covers x from 10 to 410, so it ends in the second
    // column (256 to 511); y from 30 to 50 stays in the first row.
    EXPECT_EQ(first.size(), 2); // columns 0 and 1 of row 0
    EXPECT_GT(alphaAt(first, QPoint(300, 40)), 200);
    EXPECT_EQ(alphaAt(first, QPoint(300, 80)), 0);
    // The maps compare by tile pointer, so equality shows that the cached tiles came back and not
    // a fresh set with the same picture.
    EXPECT_EQ(s.tiledImage(identity), first); // same matrix: the same tiles, not rebuilt

    const QMatrix half(0.5, 0, 0, 0.5, 100, 0); // zoomed out and scrolled
    const QMap<int, QImageTile*>& small = s.tiledImage(half);
    EXPECT_EQ(s.tileMatrix(), half);
    // The matrix takes (300, 40) to (300 x 0.5 + 100, 40 x 0.5) = (250, 20). The brush shrinks
    // with it, to 5 on either side of the line, so the point 20 lower is clear of it.
    EXPECT_GT(alphaAt(small, QPoint(250, 20)), 200); // image (300, 40)
    EXPECT_EQ(alphaAt(small, QPoint(250, 40)), 0);   // outside the half-width brush

    // The matrix stays the same here, so comparing matrices cannot notice the change; setting
    // points has to make the tiles stale itself. The point checked next is image (300, 200).
    s.setPoints(QList<QPoint>{QPoint(10, 200), QPoint(400, 200)}); // new points: the tiles are stale
    EXPECT_GT(alphaAt(s.tiledImage(half), QPoint(250, 100)), 200);
    s.clearTiles();
    // An all-zero matrix means that there are no tiles. No usable view has it, so the next request
    // differs from it and builds.
    EXPECT_EQ(s.tileMatrix(), QMatrix(0, 0, 0, 0, 0, 0));
}

TEST_F(RegionItems, EraserStrokesClearTheCompositeAndStrokesShowOnlyWhenAsked)
{
    auto* b = add(new CBrushRegion(QSize(400, 300)), 1);
    auto* normal = new CBrushStroke(20, 1.0, Qt::white, CBrushRegion::PaintNormal);
    normal->setPoints(QList<QPoint>{QPoint(10, 50), QPoint(300, 50)});
    // The eraser is twice as wide as the stroke and starts at x = 150, so it reaches back to 130.
    // That leaves (60, 50) untouched and covers (200, 50) completely.
    auto* eraser = new CBrushStroke(40, 1.0, Qt::white, CBrushRegion::PaintEraser);
    eraser->setPoints(QList<QPoint>{QPoint(150, 50), QPoint(300, 50)});
    // The order of appending is the order of drawing. With the eraser first, there would be
    // nothing to erase yet and (200, 50) would be painted.
    b->appendStroke(normal);
    b->appendStroke(eraser);
    auto* it = show<CBrushRegionItem>(b);
    ASSERT_TRUE(it);
    // Far below the default of 0, so the brush item lies under items that keep the default,
    // although it comes from a region of the same layer.
    EXPECT_EQ(it->zValue(), -10000);
    EXPECT_EQ(it->tileMatrix(), QMatrix(0, 0, 0, 0, 0, 0));

    // Called directly, this draws the composite whatever the Show Strokes setting says.
    // buildTiledImage, used below, is the call that respects the setting.
    it->drawTiledStrokes(QMatrix());
    EXPECT_GT(alphaAt(it->strokeTileMap(), QPoint(60, 50)), 200);
    EXPECT_EQ(alphaAt(it->strokeTileMap(), QPoint(200, 50)), 0); // erased by the later stroke

    // "Show Strokes" off and nothing being drawn: the composite is not built and not drawn
    it->clearStrokeTiles();
    it->buildTiledImage(QMatrix());
    EXPECT_TRUE(it->strokeTileMap().isEmpty());
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&target);
        it->paintTiles(p);
    }
    EXPECT_EQ(qAlpha(target.pixel(60, 50)), 0);

    // The target is not cleared again: the check above has shown pixel (60, 50) still transparent,
    // so whatever appears there now comes from the second paint.
    b->setShowStrokes(true);
    it->buildTiledImage(QMatrix());
    EXPECT_EQ(it->tileMatrix(), QMatrix());
    {
        QPainter p(&target);
        it->paintTiles(p);
    }
    EXPECT_GT(qAlpha(target.pixel(60, 50)), 200);
    EXPECT_EQ(qAlpha(target.pixel(200, 50)), 0);
}

TEST_F(RegionItems, LiveTilesPaintEachNewSegmentAndClearOnRelease)
{
    auto* b = add(new CBrushRegion(QSize(400, 300)), 1);
    b->setBrushSize(20);
    b->setIntensity(1.0);
    auto* it = show<CBrushRegionItem>(b);
    ASSERT_TRUE(it);
    mouse(QEvent::GraphicsSceneMousePress, QPointF(20, 100));
    mouse(QEvent::GraphicsSceneMouseMove, QPointF(100, 100));
    // Tiles for the stroke in progress are brought up to date here, as a repaint would do. Only
    // the segments after drawnIndex are added, so a long stroke need not be drawn anew on each
    // move.
    it->buildTiledImage(QMatrix());
    // Index of the last point already painted: points 0 and 1 are joined, and after the next move
    // it is 2.
    EXPECT_EQ(b->drawnIndex(), 1);
    EXPECT_GT(alphaAt(it->liveTileMap(), QPoint(50, 100)), 200);
    // Not reached yet. The next segment, from 100 to 300, will pass over it.
    EXPECT_EQ(alphaAt(it->liveTileMap(), QPoint(200, 100)), 0);
    mouse(QEvent::GraphicsSceneMouseMove, QPointF(300, 100));
    it->buildTiledImage(QMatrix());
    EXPECT_EQ(b->drawnIndex(), 2);
    EXPECT_GT(alphaAt(it->liveTileMap(), QPoint(280, 100)), 200); // in column 1
    // From x = 10 to 310 the stroke touches columns 0 and 1, and y from 90 to 110 stays in row 0.
    EXPECT_EQ(it->liveTileMap().size(), 2);
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(300, 100));
    EXPECT_TRUE(it->liveTileMap().isEmpty());
    EXPECT_EQ(it->tileMatrix(), QMatrix(0, 0, 0, 0, 0, 0));
    // Back to the start together with the live tiles. A leftover index would make the next stroke
    // skip its first segments.
    EXPECT_EQ(b->drawnIndex(), 0);
    ASSERT_EQ(posted().size(), 1);

    // the next stroke without Shift takes the region's own mode again
    mouse(QEvent::GraphicsSceneMousePress, QPointF(10, 200), Qt::ShiftModifier);
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(20, 200));
    mouse(QEvent::GraphicsSceneMousePress, QPointF(10, 220));
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(20, 220));
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 3);
    // Entry 0 is the long drag above, so the two short strokes are entries 1 and 2. The last
    // stroke of each copy is the one that its command added.
    EXPECT_EQ(static_cast<CBrushRegion*>(out[1].region)->strokes().last()->paintMode(), CBrushRegion::PaintEraser);
    EXPECT_EQ(static_cast<CBrushRegion*>(out[2].region)->strokes().last()->paintMode(), CBrushRegion::PaintNormal);
}

TEST_F(RegionItems, BrushItemTakesTheMouseOnlyInBrushMode)
{
    auto* b = add(new CBrushRegion(QSize(400, 300)), 1);
    show<CBrushRegionItem>(b);
    gCursorMode = RegionViewer::CUR_CIRC;
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setPos(QPointF(10, 10));
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    // The event is built by hand because mouse() does not show whether it was accepted. It goes in
    // accepted, so the false below has to come from the item. That refusal is what lets a press go
    // on to whatever lies beneath.
    press.accept();
    scene.sendEvent(item, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_TRUE(b->points().isEmpty());
    // A release without a press that the item took must not make an empty stroke.
    mouse(QEvent::GraphicsSceneMouseRelease, QPointF(10, 10));
    EXPECT_TRUE(posted().isEmpty());

    gCursorMode = RegionViewer::CUR_BRUSH;
    QGraphicsSceneMouseEvent again(QEvent::GraphicsSceneMousePress);
    again.setPos(QPointF(10, 10));
    again.setButton(Qt::LeftButton);
    again.setButtons(Qt::LeftButton);
    scene.sendEvent(item, &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_EQ(b->points().size(), 1);
}

TEST_F(RegionItems, BrushWheelAndBracketKeysKeepTheSizeInRange)
{
    auto* b = add(new CBrushRegion(QSize(400, 300)), 1);
    show<CBrushRegionItem>(b);
    // A step of 120 is 7.5, or 1.875 with Shift, and the new size is cut to a whole number after
    // adding: 80 - 7.5 = 72.5 gives 72. Cutting the step first would give 73, and 79 instead of 78
    // with Shift.
    struct Case {
        int delta;
        Qt::KeyboardModifiers mods;
        int size;
    } cases[] = {{120, Qt::NoModifier, 87}, {-120, Qt::NoModifier, 72}, {120, Qt::ShiftModifier, 81},
                 {-120, Qt::ShiftModifier, 78}};
    for (const Case& c : cases) {
        // The wheel changes the live brush size, so each case has to start again from 80.
        b->setBrushSize(80);
        wheel(QPointF(5, 5), c.delta, c.mods);
        EXPECT_EQ(b->brushSize(), c.size) << c.delta << " " << int(c.mods);
    }
    b->setBrushSize(80);
    for (int i = 0; i < 10; ++i)
        wheel(QPointF(5, 5), -120);
    // The sizes run 72, 64, 56 and so on down to 8, and the tenth step would reach 0. The lower
    // bound holds it at 2, and the key press that follows cannot go under it either.
    EXPECT_EQ(b->brushSize(), 2);
    key(QEvent::KeyPress, Qt::Key_BracketLeft);
    EXPECT_EQ(b->brushSize(), 2);
    b->setBrushSize(400);
    key(QEvent::KeyPress, Qt::Key_BracketRight);
    EXPECT_EQ(b->brushSize(), 400);
    key(QEvent::KeyPress, Qt::Key_BracketLeft);
    EXPECT_EQ(b->brushSize(), 399);
    // The brush size is a setting of the tool: none of these changes leaves an undo step.
    EXPECT_TRUE(posted().isEmpty());
}

// A shape or circle item draws its region only under a region tool and while the region is on;
// once the region is deleted from its layer the item stays in the scene and draws nothing.
TEST_F(RegionItems, ItemsDrawOnlyALiveEnabledRegionUnderARegionTool)
{
    auto* circle = new CircularSettingsRegion;
    circle->centre = QPoint(200, 150);
    circle->rad1 = 30;
    circle->rad2 = 60;
    // The first case is drawn under the brush tool and the later ones under the polygon tool,
    // which is left set at the end of each round. The circle appears there too: being under some
    // region tool is enough, it need not be the region's own.
    const struct {
        const char* name;
        SettingsRegion* region;
    } cases[] = {{"polygon", finished(new CPolygonRegion, kSquare)},
                 {"bezier", finished(new CBezierRegion, kSquare)},
                 {"circle", circle}};
    int id = 1;
    for (const auto& c : cases) {
        add(c.region, id++);
        delete item;
        item = nullptr;
        show(c.region);
        ASSERT_TRUE(item) << c.name;
        // Paints the item on a transparent image and counts the pixels that are not transparent.
        // The item is called directly, so the painter is moved to the item's place and the exposed
        // area is filled in by hand, which a view would otherwise do.
        auto drawn = [&] {
            QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
            target.fill(Qt::transparent);
            {
                QPainter p(&target);
                p.translate(item->pos());
                QStyleOptionGraphicsItem option;
                option.exposedRect = QRectF(-200, -200, 600, 500);
                item->paint(&p, &option, nullptr);
            }
            int n = 0;
            for (int y = 0; y < target.height(); ++y)
                for (int x = 0; x < target.width(); ++x)
                    n += qAlpha(target.pixel(x, y)) != 0;
            return n;
        };
        EXPECT_GT(drawn(), 0) << c.name;
        EXPECT_FALSE(item->boundingRect().isEmpty()) << c.name;

        gCursorMode = 3; // not a region tool
        EXPECT_EQ(drawn(), 0) << c.name;
        gCursorMode = RegionViewer::CUR_POLY;

        // The item is not told of the change. It has to ask the region at each paint and each
        // boundingRect call, and an empty rect leaves a view nothing to repaint.
        c.region->setEnabled(false);
        EXPECT_EQ(drawn(), 0) << c.name << " disabled";
        EXPECT_TRUE(item->boundingRect().isEmpty()) << c.name << " disabled";
        c.region->setEnabled(true);
        EXPECT_GT(drawn(), 0) << c.name << " enabled again";

        // After this call the region pointer of the case must not be used again; the checks below
        // touch the item alone. The item thus has to notice by itself that its region is gone
        // before it reads anything from it.
        layer->removeRegionWithID(c.region->regionid);
        EXPECT_EQ(drawn(), 0) << c.name << " deleted";
        EXPECT_TRUE(item->boundingRect().isEmpty()) << c.name << " deleted";
    }
}

// A finished shape shows its feather line while the pointer is over it, and only then.
TEST_F(RegionItems, AHoveredShapeShowsItsFeatherLine)
{
    gCursorMode = RegionViewer::CUR_POLY;
    auto* p = add(finished(new CPolygonRegion, kSquare, 20), 1);
    show(p);
    ASSERT_TRUE(item);
    auto render = [&] {
        QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.translate(item->pos());
        QStyleOptionGraphicsItem option;
        option.exposedRect = QRectF(-200, -200, 600, 500);
        item->paint(&painter, &option, nullptr);
        return target;
    };
    const QImage still = render(); // the paths are made for the first paint
    // Stops the test before the path is followed below, since it is null until something has been
    // painted.
    ASSERT_TRUE(p->featherPath());
    // Points of the feather line away from the outline and its corners, where nothing else draws.
    const QPainterPath outline = [] {
        QPainterPath o;
        o.addPolygon(QPolygonF(QVector<QPointF>{QPointF(50, 50), QPointF(150, 50), QPointF(150, 150), QPointF(50, 150)}));
        o.closeSubpath();
        return o;
    }();
    QList<QPoint> along;
    // Takes 80 places spread evenly along the feather path and keeps those more than 8 from all
    // 401 samples of the outline.
    for (int k = 0; k < 80; ++k) {
        const QPointF at = p->featherPath()->pointAtPercent(k / 80.0);
        double nearest = 1e9;
        for (int j = 0; j <= 400; ++j)
            nearest = std::min(nearest, QLineF(at, outline.pointAtPercent(j / 400.0)).length());
        if (nearest > 8)
            along.append(at.toPoint());
    }
    // With no points left, the two checks for zero further down would pass without looking at
    // anything.
    ASSERT_GE(along.size(), 10);
    // Counts the points with something drawn near them. A square of 5 x 5 pixels round each allows
    // for rounding and line width, and pixels outside the image count as blank.
    auto drawnAlong = [&](const QImage& image) {
        int n = 0;
        for (const QPoint& at : along) {
            bool hit = false;
            for (int dy = -2; dy <= 2 && !hit; ++dy)
                for (int dx = -2; dx <= 2 && !hit; ++dx) {
                    const QPoint c = at + item->pos().toPoint() + QPoint(dx, dy);
                    hit = image.rect().contains(c) && qAlpha(image.pixel(c)) != 0;
                }
            n += hit;
        }
        return n;
    };
    EXPECT_EQ(drawnAlong(still), 0) << "the feather line waits for the pointer";
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(item, &enter);
    EXPECT_GT(drawnAlong(render()), along.size() / 2) << along.size() << " points";
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    // The same item is painted a third time: the feather line has to depend on the current hover
    // state and not on having been shown once.
    scene.sendEvent(item, &leave);
    EXPECT_EQ(drawnAlong(render()), 0);
}

// A clone circle shows its source: a ring of the inner radius at the offset, joined to the circle
// by a line, and the outer ring there too while hovered; a heal circle, whose source is not
// dragged, shows none.
TEST_F(RegionItems, ACloneCircleShowsItsSourceRing)
{
    gCursorMode = RegionViewer::CUR_CIRC;
    auto* clone = add(new CircularCloneRegion, 1);
    clone->centre = QPoint(100, 150);
    clone->rad1 = 20;
    clone->rad2 = 35;
    // The source's centre lies at (150, 0) from the item, which stands at the circle's centre; in
    // the image that is (250, 150).
    clone->setOffset(QPoint(150, 0));
    show(clone);
    ASSERT_TRUE(item);
    auto render = [&] {
        QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.translate(item->pos());
        QStyleOptionGraphicsItem option;
        // The item's own bounding rect is used as the exposed area, so it has to reach as far as
        // the source for the whole drawing to be asked for.
        option.exposedRect = item->boundingRect();
        item->paint(&p, &option, nullptr);
        return target;
    };
    // Whether anything was drawn within two pixels of a point given from the circle's centre.
    auto near = [&](const QImage& image, QPoint at) {
        // The window is read without a bounds check, so each point asked for has to lie at least
        // two pixels inside the image. The farthest one used is (170, 0), which is x = 270 of 400.
        const QPoint c = at + item->pos().toPoint();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (qAlpha(image.pixel(c + QPoint(dx, dy))) != 0)
                    return true;
        return false;
    };
    const QPoint source(150, 0);
    const QImage still = render();
    // The joining line comes from the other side, so what is found here belongs to the ring.
    EXPECT_TRUE(near(still, source + QPoint(20, 0))) << "the inner ring's far side";
    EXPECT_TRUE(near(still, source + QPoint(0, -20))) << "the inner ring's top";
    // Ten below the centre, the window covers 8 to 12: clear of the ring at 20 and of the level
    // joining line at 0.
    EXPECT_FALSE(near(still, source + QPoint(0, 10))) << "nothing fills the ring";
    // Halfway between the centres. The circle ends at 35 and the source's outer ring would start
    // at 115, so at 75 there is nothing else to find.
    EXPECT_TRUE(near(still, QPoint(75, 0))) << "the line to the circle";
    EXPECT_FALSE(near(still, source + QPoint(0, -35))) << "the outer ring waits for the pointer";

    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(item, &enter);
    const QImage hovered = render();
    EXPECT_TRUE(near(hovered, source + QPoint(0, -35)));
    EXPECT_TRUE(near(hovered, source + QPoint(20, 0)));

    // The pointer has not left, so the missing ring and line come from the mode and not from the
    // hover state.
    clone->setCompositionMode(ICloneRegion::Heal);
    const QImage heal = render();
    EXPECT_FALSE(near(heal, source + QPoint(20, 0)));
    EXPECT_FALSE(near(heal, QPoint(75, 0)));
    EXPECT_TRUE(near(heal, QPoint(20, 0))) << "the circle itself is drawn";
}

// What an item draws, seen through a device that keeps each stroke's pen and place on screen,
// with the view at a zoom (the painter scaled) and the item at its place.
std::vector<Stroke> strokesOf(QGraphicsItem* item, double zoom)
{
    StrokeRecorder device(QSize(1200, 900));
    {
        QPainter p(&device);
        // The scale comes first, so the item's position is taken in scene units and enlarged with
        // the rest, as a zoomed view does it.
        p.scale(zoom, zoom);
        p.translate(item->pos());
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        item->paint(&p, &option, nullptr);
    }
    return device.strokes;
}

// One line of text on a stroke for failure messages. The colour is padded to eight hex digits,
// alpha first, so a wrong transparency can be read off directly.
std::string described(const Stroke& s)
{
    return QStringLiteral("%1 width %2 style %3 at (%4,%5 %6x%7)")
        .arg(s.colour, 8, 16, QLatin1Char('0'))
        .arg(s.width)
        .arg(int(s.style))
        .arg(s.onDevice.x())
        .arg(s.onDevice.y())
        .arg(s.onDevice.width())
        .arg(s.onDevice.height())
        .toStdString();
}

// A polygon clone shows its source, the outline moved by the offset: a pale halo 4 pixels wide
// under a red line 2 pixels wide, each also along the line joining the two centroids; at every
// zoom the widths on screen stay the same. The shape itself keeps its halo and its own pen.
TEST_F(RegionItems, ACloneShapeShowsItsSourceAsARedLineOverAPaleHalo)
{
    gCursorMode = RegionViewer::CUR_POLY;
    auto* clone = add(finished(new PolygonCloneRegion, kSquare), 1);
    clone->setOffset(QPoint(150, 0));
    show(clone);
    ASSERT_TRUE(item);
    const QRgb halo = qRgba(255, 255, 255, 120), red = qRgba(255, 0, 0, 220), own = qRgba(0, 0, 0, 255);
    for (double zoom : {1.0, 2.0, 0.5}) {
        // In scene units: the square at (50,50) 100 wide, its source 150 to the right, and the
        // line between the centres of the two.
        const QRectF shape(50, 50, 100, 100), source(200, 50, 100, 100), join(100, 100, 150, 0);
        // Listed in drawing order, bottom first. Both halos of the source come before both red
        // lines; otherwise the halo of the joining line would cover part of the red outline. The
        // joining line has height 0 because the two centres, (100, 100) and (250, 100), are level.
        const struct {
            QRgb colour;
            double width;
            QRectF at;
        } expected[] = {{halo, 4, shape}, {own, 2, shape},  {halo, 4, source},
                        {halo, 4, join},  {red, 2, source}, {red, 2, join}};
        const std::vector<Stroke> drawn = strokesOf(item, zoom);
        // The exact count also protects the loop below, which indexes the expected list by the
        // number of strokes drawn.
        ASSERT_EQ(drawn.size(), std::size(expected)) << zoom;
        for (size_t i = 0; i < drawn.size(); ++i) {
            // The place grows with the zoom while the expected width does not: at zoom 2 the
            // source is at (400, 100) and 200 wide, still under a line of 2.
            const QRectF at(expected[i].at.topLeft() * zoom, expected[i].at.size() * zoom);
            EXPECT_EQ(drawn[i].colour, expected[i].colour) << "stroke " << i << " at zoom " << zoom << ": " << described(drawn[i]);
            EXPECT_DOUBLE_EQ(drawn[i].width, expected[i].width) << "stroke " << i << " at zoom " << zoom;
            EXPECT_EQ(drawn[i].style, Qt::SolidLine) << "stroke " << i;
            EXPECT_EQ(drawn[i].fill, Qt::NoBrush) << "stroke " << i;
            EXPECT_EQ(drawn[i].onDevice, at) << "stroke " << i << " at zoom " << zoom << ": " << described(drawn[i]);
        }
    }

    // While hovered the source's feather line shows too: faint red under the red line, pale over
    // it (the source strokes are the last the item draws).
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(item, &enter);
    // The feather is 4, the default of finished(), so the feather line runs 4 outside the source
    // on each side.
    const QRectF source(200, 50, 100, 100), join(100, 100, 150, 0), feather = source.adjusted(-4, -4, 4, 4);
    const struct {
        QRgb colour;
        double width;
        QRectF at;
    } hovered[] = {{halo, 4, source}, {halo, 4, join}, {qRgba(255, 0, 0, 50), 4, feather},
                   {red, 2, source},  {red, 2, join},  {qRgba(255, 255, 255, 150), 2, feather}};
    const std::vector<Stroke> drawn = strokesOf(item, 1);
    // Needed before the subtraction: the sizes are unsigned, and with too few strokes the result
    // would wrap to a huge index.
    ASSERT_GE(drawn.size(), std::size(hovered));
    // Only the end of the list is compared. The hovered shape draws more of its own before the
    // source, and how much is left open here.
    const size_t first = drawn.size() - std::size(hovered);
    for (size_t i = 0; i < std::size(hovered); ++i) {
        const Stroke& s = drawn[first + i];
        EXPECT_EQ(s.colour, hovered[i].colour) << "hovered source stroke " << i << ": " << described(s);
        EXPECT_DOUBLE_EQ(s.width, hovered[i].width) << "hovered source stroke " << i;
        EXPECT_EQ(s.onDevice, hovered[i].at) << "hovered source stroke " << i << ": " << described(s);
    }
}

// The feather hulls of a polygon (the band the feather reaches along each edge) are outlined
// with a translucent black line 2 pixels wide on screen, solid whatever the pen's style, under
// the hull's own pen at the same width.
TEST(PolygonHulls, AHullIsOutlinedInTranslucentBlackTwoPixelsWide)
{
    CPolygonRegion polygon;
    for (const QPoint& p : kSquare)
        polygon.addPoint(p, -1);
    polygon.setFeatherRadius(10);
    polygon.setInputMode(CShapeRegion::EditingShape);
    // There is no item and no paint of the polygon in this test, so the hulls have to be built by
    // hand before they can be asked for.
    polygon.buildShape();
    const QList<CPolygonRegion*> hulls = polygon.scaledPolygons();
    ASSERT_EQ(hulls.size(), 4);
    // Width and style are unlike the expected outline on purpose. The hull's pen keeps its colour
    // and dashes but is drawn 2 wide, not 5, and the black line beneath must take neither the
    // dashes nor the width.
    hulls[0]->setPen(QPen(QBrush(Qt::blue), 5, Qt::DashLine));
    for (double zoom : {1.0, 2.0}) {
        StrokeRecorder device(QSize(600, 600));
        {
            QPainter p(&device);
            p.scale(zoom, zoom);
            p.translate(100, 100);
            hulls[0]->paint(p, nullptr, nullptr);
        }
        // The first edge's hull spans (-15,-15) to (115,15).
        const QRectF at = QRectF(85, 85, 130, 30);
        // The hull's corner (-15, -15), moved by 100, is (85, 85). At zoom 2 the whole rect
        // doubles to (170, 170) and 260 x 60, while both lines stay 2 wide.
        const QRectF onDevice(at.topLeft() * zoom, at.size() * zoom);
        ASSERT_EQ(device.strokes.size(), 2u) << zoom;
        const Stroke& outline = device.strokes[0];
        EXPECT_EQ(outline.colour, qRgba(0, 0, 0, 120)) << described(outline);
        EXPECT_DOUBLE_EQ(outline.width, 2) << zoom;
        EXPECT_EQ(outline.style, Qt::SolidLine);
        EXPECT_EQ(outline.onDevice, onDevice) << described(outline);
        const Stroke& own = device.strokes[1];
        EXPECT_EQ(own.colour, QColor(Qt::blue).rgba()) << described(own);
        EXPECT_DOUBLE_EQ(own.width, 2) << zoom;
        EXPECT_EQ(own.style, Qt::DashLine);
        EXPECT_EQ(own.onDevice, onDevice) << described(own);
    }
}

// The brush cursor over a hovered item; an exposed area under one device pixel paints nothing.
TEST_F(RegionItems, BrushCursorAndAnEmptyExposedArea)
{
    auto* b = add(new CBrushRegion(QSize(400, 300)), 1);
    b->setBrushSize(40);
    auto* it = show<CBrushRegionItem>(b);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(item, &enter);
    // Entering marks the item as hovered, and the move gives the place. The cursor circle is drawn
    // round the last place reported.
    QGraphicsSceneHoverEvent move(QEvent::GraphicsSceneHoverMove);
    move.setPos(QPointF(100, 100));
    move.setScenePos(QPointF(100, 100));
    scene.sendEvent(item, &move);
    ASSERT_TRUE(it->isHovered());

    auto render = [&](QRectF exposed) {
        QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter p(&target);
        QStyleOptionGraphicsItem option;
        option.exposedRect = exposed;
        it->paint(&p, &option, nullptr);
        return target;
    };
    const QImage whole = render(QRectF(0, 0, 400, 300));
    EXPECT_GT(qAlpha(whole.pixel(120, 100)), 0); // on the circle of radius int(40.5 / 2) = 20
    EXPECT_EQ(qAlpha(whole.pixel(100, 100)), 0); // inside it
    // The painter is not clipped to this area, so a cursor drawn in spite of it would show at
    // (120, 100).
    const QImage none = render(QRectF(100, 100, 0.2, 0.2));
    EXPECT_EQ(qAlpha(none.pixel(120, 100)), 0);

    gCursorMode = RegionViewer::CUR_POLY; // another region tool: no cursor
    EXPECT_EQ(qAlpha(render(QRectF(0, 0, 400, 300)).pixel(120, 100)), 0);
}

// At 1:1 and below the tiles are built in device pixels relative to the region's corner; zoomed
// in they are built at image resolution and the painter enlarges them.
TEST_F(RegionItems, StrokeTilesLandUnderTheStrokeAtEveryZoom)
{
    auto* b = add(new CBrushRegion(QSize(400, 300)), 1);
    b->setShowStrokes(true);
    auto* s = new CBrushStroke(20, 1.0, Qt::white, CBrushRegion::PaintNormal);
    s->setPoints(QList<QPoint>{QPoint(40, 50), QPoint(160, 50)});
    b->appendStroke(s);
    auto* it = show<CBrushRegionItem>(b);
    // The matrix expected for the tiles at each zoom. At 2 it is the identity and not a scale of
    // 2, so the tiles grow no larger than the image however far the view is zoomed in.
    struct Case {
        double zoom;
        QMatrix tiles;
    } cases[] = {{0.5, QMatrix(0.5, 0, 0, 0.5, 0, 0)}, {1, QMatrix()}, {2, QMatrix()}};
    for (const Case& c : cases) {
        // Large enough for the 400 x 300 region at zoom 2, with room for the shift.
        QImage target(900, 700, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            QPainter p(&target);
            // A shift by parts of a pixel, as scrolling can give. It must not show up in the tile
            // matrix, and the picture lands at the rounded place, (7, 4).
            p.translate(7.3, 3.6);
            p.scale(c.zoom, c.zoom);
            QStyleOptionGraphicsItem option;
            option.exposedRect = QRectF(0, 0, 400, 300);
            it->paint(&p, &option, nullptr);
        }
        EXPECT_EQ(it->tileMatrix(), c.tiles) << c.zoom;
        const auto device = [&](QPointF q) { return QPoint(7, 4) + (q * c.zoom).toPoint(); };
        // The middle of the stroke, then 30 below it, then 40 beyond its end. With 10 on either
        // side of the line, the last two have to stay blank at each zoom.
        EXPECT_GT(qAlpha(target.pixel(device(QPointF(100, 50)))), 100) << c.zoom;
        EXPECT_EQ(qAlpha(target.pixel(device(QPointF(100, 80)))), 0) << c.zoom;
        EXPECT_EQ(qAlpha(target.pixel(device(QPointF(200, 50)))), 0) << c.zoom;
    }
}

// A turned view at 1:1 is still device pixels: the tiles are built turned, and the stroke lands
// under itself.
TEST_F(RegionItems, StrokeTilesOfATurnedViewAtOneToOneAreBuiltTurned)
{
    auto* b = add(new CBrushRegion(QSize(400, 300)), 1);
    b->setShowStrokes(true);
    auto* s = new CBrushStroke(20, 1.0, Qt::white, CBrushRegion::PaintNormal);
    s->setPoints(QList<QPoint>{QPoint(40, 50), QPoint(160, 50)});
    b->appendStroke(s);
    auto* it = show<CBrushRegionItem>(b);
    ASSERT_TRUE(it);
    QImage target(500, 500, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QTransform view;
    // Together these take (x, y) to (320 - y, 10 + x). The 400 x 300 region then covers x from 20
    // to 320 and y from 10 to 410, inside the target of 500.
    view.translate(320, 10);
    view.rotate(90);
    {
        QPainter p(&target);
        p.setTransform(view);
        QStyleOptionGraphicsItem option;
        option.exposedRect = QRectF(0, 0, 400, 300);
        it->paint(&p, &option, nullptr);
    }
    const QMatrix tiles = it->tileMatrix();
    // A quarter turn without scaling: x goes to y, and y to minus x. Tiles built unturned would
    // have the identity here.
    EXPECT_NEAR(tiles.m11(), 0, 1e-9);
    EXPECT_NEAR(tiles.m12(), 1, 1e-9);
    EXPECT_NEAR(tiles.m21(), -1, 1e-9);
    EXPECT_NEAR(tiles.m22(), 0, 1e-9);
    const auto device = [&](QPointF q) { return view.map(q).toPoint(); };
    // Image (100, 50) lands at (270, 110). The second point is 5 off the middle line, still within
    // the brush; the last two lie beside the stroke and past its end.
    EXPECT_GT(qAlpha(target.pixel(device(QPointF(100, 50)))), 100);
    EXPECT_GT(qAlpha(target.pixel(device(QPointF(60, 45)))), 100);
    EXPECT_EQ(qAlpha(target.pixel(device(QPointF(100, 80)))), 0);
    EXPECT_EQ(qAlpha(target.pixel(device(QPointF(200, 50)))), 0);
}

TEST_F(RegionItems, CircleWheelKeysAndMove)
{
    auto* c = add(new CircularSettingsRegion, 1);
    c->centre = QPoint(100, 100);
    c->rad1 = 20;
    c->rad2 = 40;
    auto* it = show<CircularRegionItem>(c);
    ASSERT_TRUE(it);
    EXPECT_EQ(it->pos(), QPointF(100, 100)) << "the item stands at the circle's centre";
    EXPECT_TRUE(wheel(QPointF(0, 0), 120)); // inside the inner circle: both radii grow by 7
    // 30 is between the radii 20 and 40. This turn starts from the stored circle too, which is why
    // its result has the inner radius 20 and not 27.
    EXPECT_TRUE(wheel(QPointF(30, 0), 120)); // in the ring: the outer only
    key(QEvent::KeyPress, Qt::Key_BracketLeft);
    key(QEvent::KeyRelease, Qt::Key_BracketLeft);
    // No mouse is needed for this: placing the item is itself enough to post the move. The centre
    // is rounded, not cut, so 120.5 becomes 121 and 99.4 becomes 99.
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
    // The key takes one from the outer radius of 40, and the command comes with the release.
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
    // Drops the four commands checked above, so that the refusal shows as an empty list.
    start = Commander::instance()->count();
    EXPECT_FALSE(wheel(QPointF(0, 0), 120)) << "a refused wheel goes on to the viewer";
    EXPECT_TRUE(posted().isEmpty());

    // A clone of an unknown mode has no limits: it scales like a plain circle, both ways.
    auto* odd = add(new CircularCloneRegion, 3);
    // A value outside the named modes, made by a cast. Code that picks limits by mode has to cope
    // with a value it has no case for.
    odd->setCompositionMode(ICloneRegion::eCompositionMode(7));
    odd->rad1 = 30;
    odd->rad2 = 31;
    delete item;
    item = nullptr;
    show(odd);
    start = Commander::instance()->count();
    // Smaller first, then larger, each from the stored radii 30 and 31.
    wheel(QPointF(0, 0), -120);
    wheel(QPointF(0, 0), 120);
    const QList<Posted> scaled = posted();
    ASSERT_EQ(scaled.size(), 2);
    EXPECT_EQ(static_cast<CircularSettingsRegion*>(scaled[0].region)->rad1, 22);
    // 31 - 7.5 would give 23, but the inner radius has become 22 and the outer one is kept at
    // least 2 above it.
    EXPECT_EQ(static_cast<CircularSettingsRegion*>(scaled[0].region)->rad2, 24) << "two beyond the inner";
    EXPECT_EQ(static_cast<CircularSettingsRegion*>(scaled[1].region)->rad1, 37);
    // The same rule when growing: 31 + 7.5 would give 38, and 37 + 2 raises it to 39.
    EXPECT_EQ(static_cast<CircularSettingsRegion*>(scaled[1].region)->rad2, 39);
}

// The item's context menu shows the region's context panel in a pop-up at the pointer, made once
// and deleted with the item.
TEST_F(RegionItems, ContextMenuShowsTheRegionPanelAtThePointer)
{
    // Pop-ups are windows of their own, so they are looked for among the application's top-level
    // widgets and not in the scene.
    auto popups = [] {
        QList<CHudPopup*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CHudPopup*>(w))
                out.append(p);
        return out;
    };
    auto* circle = add(new CircularSettingsRegion, 1);
    circle->centre = QPoint(100, 100);
    circle->rad1 = 20;
    circle->rad2 = 40;
    auto* polygon = add(finished(new CPolygonRegion, kSquare), 2);
    const struct {
        SettingsRegion* region;
        int view;
    } cases[] = {{circle, ILayerContextView::Circle}, {polygon, ILayerContextView::Shape}};
    for (const auto& c : cases) {
        // Pop-ups that exist already are taken out of the later lists, which leaves the ones made
        // for this item.
        const QList<CHudPopup*> before = popups();
        show(c.region);
        // A QPointer turns null when its object is destroyed, so it can be asked about the pop-up
        // after the item is gone. A plain pointer would dangle.
        QPointer<CHudPopup> mine;
        // The second request has to move the pop-up that the first one made. A new one for each
        // request would make the count 2.
        for (QPoint at : {QPoint(300, 200), QPoint(340, 260)}) {
            QGraphicsSceneContextMenuEvent e(QEvent::GraphicsSceneContextMenu);
            e.setScreenPos(at);
            // Events start out accepted, so the flag is cleared first; the check then shows that
            // the item took the request.
            e.setAccepted(false);
            scene.sendEvent(item, &e);
            EXPECT_TRUE(e.isAccepted()) << c.view;
            QList<CHudPopup*> made = popups();
            for (CHudPopup* p : before)
                made.removeAll(p);
            ASSERT_EQ(made.size(), 1) << "one pop-up per item, made on the first request";
            auto* view = dynamic_cast<ILayerContextView*>(made.first()->widget());
            ASSERT_TRUE(view);
            EXPECT_EQ(view->contextViewType(), c.view);
            EXPECT_TRUE(made.first()->isVisible());
            EXPECT_EQ(made.first()->pos(), at);
            mine = made.first();
        }
        delete item;
        item = nullptr;
        // No events are processed between the delete and this check, so the pop-up has to be
        // destroyed at once and not by a deferred delete.
        EXPECT_TRUE(mine.isNull()) << "the item deletes its pop-up";
    }
}

// chelsea.png with a feathered circle, a polygon, a bezier with handles, brush strokes and a
// clone source, rendered from the scene into the notes folder when LMV_REGION_CAPTURE names it.
TEST_F(RegionItems, ScreenshotOverAPhotograph)
{
    const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(photo.isNull());
    // The photograph is handed to each region's item below, in the place where show() passes null.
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
    // The casts give the braced list one element type; a range-for over pointers of different
    // classes would not compile.
    for (SettingsRegion* r : {static_cast<SettingsRegion*>(circle), static_cast<SettingsRegion*>(poly),
                              static_cast<SettingsRegion*>(bezier), static_cast<SettingsRegion*>(brush),
                              static_cast<SettingsRegion*>(clone)}) {
        // These items are made without show(), so the fixture's item stays null and TearDown has
        // none of them to delete.
        QGraphicsItem* i = r->createGraphicsItem(version, settings, layer->layerId, layer->layerPos, r->regionid,
                                                 &scene, background);
        ASSERT_TRUE(i);
        items.append(i);
        QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
        scene.sendEvent(i, &enter); // hovered: feathers, points and handles are drawn
    }
    QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
    hover.setPos(QPointF(215, 245));
    hover.setScenePos(QPointF(215, 245));
    // Index 3 is the brush's place in the list above, so a change of that order has to be made
    // here too.
    scene.sendEvent(items[3], &hover); // the brush cursor at the stroke's end
    QImage shot(photo.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    {
        QPainter painter(&shot);
        // Source and target are the same size, so one scene unit is one pixel and the shot can be
        // compared with the photograph pixel by pixel.
        scene.render(&painter, QRectF(QPointF(0, 0), photo.size()), QRectF(QPointF(0, 0), photo.size()));
    }
    // something was drawn over the photograph along the circle and the polygon
    QImage plain(photo.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&plain);
        painter.drawImage(0, 0, photo);
    }
    // Row 90 runs through the circle's centre and crosses its rings at x = 35, 65, 155 and 185,
    // and goes through the polygon as well. More than four changed pixels therefore need more than
    // a single thin mark.
    int changed = 0;
    for (int x = 0; x < photo.width(); ++x)
        changed += shot.pixel(x, 90) != plain.pixel(x, 90);
    EXPECT_GT(changed, 4);
    // Without the variable nothing is written and no window is shown; the check above still runs.
    const QByteArray target = qgetenv("LMV_REGION_CAPTURE");
    if (!target.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(target)));
        // the same scene in a shown view, as the window system draws it
        QGraphicsView view(&scene);
        // Without scroll bars and frame the viewport has exactly the photograph's size, so the
        // grabbed picture lines up with the first one.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(photo.size());
        view.setSceneRect(QRectF(QPointF(0, 0), photo.size()));
        view.show();
        // Showing a window takes several rounds of events before it is laid out and painted. The
        // number is fixed, so the wait ends in any case.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        QString viewTarget = QString::fromLocal8Bit(target);
        // The suffix goes before the last dot, so regions.png gives regions-view.png. The name in
        // the variable therefore needs an extension.
        viewTarget.insert(viewTarget.lastIndexOf(QLatin1Char('.')), QStringLiteral("-view"));
        EXPECT_TRUE(view.viewport()->grab().save(viewTarget));
    }
    // The items go while the scene, the settings and the layer with their regions still exist.
    qDeleteAll(items);
}

} // namespace

// The program has its own main because the tests use widgets and pixmaps, which need a
// QApplication that outlives them.
int main(int argc, char** argv)
{
    // This has to come before the QApplication, which picks its platform plugin when it is
    // constructed. The offscreen plugin needs no display; a value already set in the environment
    // is kept, so the tests can also be run on a real window system.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
