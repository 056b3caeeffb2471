/*
 * Checks the graphics layer that draws the faces of an SFBFacesModel and turns mouse events into
 * eye moves. Control runs in a circle: an event reaches the layer or a face item, the model stores
 * the new eye position, and the item is redrawn from the model. Faces builds a model with known
 * eyes, and press() hands an event straight to an item. The last test covers the detection layer,
 * which has no items without a platform or with an unloaded one.
 */
#include "FDFacesLayer.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "ViewTestHelpers.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include <gtest/gtest.h>

namespace {

// A face model without a platform, holding faces made by hand: eyes at the given points.
struct Faces {
    explicit Faces(const QList<QPair<QPoint, QPoint>>& eyes)
        : image(viewtest::document()), model(new SFBFacesModel(image, image.data()))
    {
        for (const auto& e : eyes) {
            // Creation is not ended here, so the last face stays the one being added and tests can
            // still get its id from currentlyAddedFaceId().
            model->startFaceCreation();
            const int id = model->currentlyAddedFaceId();
            model->moveEye(id, true, LMV_POINT{e.first.x(), e.first.y()});
            model->moveEye(id, false, LMV_POINT{e.second.x(), e.second.y()});
        }
    }
    // Declared before model because members are initialized in declaration order and the model is
    // built from the image.
    SharedLmvImage image;
    SFBFacesModel* model;
};

// Goes past the scene's hit testing: the item is named by the caller, and pos is in that item's
// own coordinates.
void press(QGraphicsScene& scene, QGraphicsItem* item, QPointF pos)
{
    QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMousePress);
    e.setPos(pos);
    e.setButton(Qt::LeftButton);
    e.setButtons(Qt::LeftButton);
    e.setAccepted(false);
    scene.sendEvent(item, &e);
}

}  // namespace

TEST(SFBFacesLayer, OneItemPerShownFaceAndAListChangeRebuildsThem)
{
    Faces faces({{QPoint(100, 100), QPoint(200, 100)}, {QPoint(1000, 500), QPoint(1100, 500)},
                 {QPoint(2000, 900), QPoint(2100, 900)}});
    QGraphicsScene scene;
    auto* layer = new SFBFacesLayer();
    scene.addItem(layer);
    layer->setTargetSize(QSizeF(4000, 3000));
    layer->setSFBFacesModel(faces.model);
    ASSERT_EQ(layer->items().size(), 3);
    for (SFBFaceItem* item : layer->items())
        EXPECT_EQ(item->parentItem(), layer);

    faces.model->removeFace(faces.model->currentlyAddedFaceId());
    EXPECT_EQ(layer->items().size(), 2);
    // Counted beside items(), since a rebuild that forgot an item without deleting it would leave
    // it drawn as a child.
    EXPECT_EQ(layer->childItems().size(), 2);
    emit faces.model->requestFacelistChange();  // replaced, not added to
    EXPECT_EQ(layer->items().size(), 2);
    EXPECT_EQ(layer->childItems().size(), 2);
    // The destructor of a QGraphicsItem takes it out of its scene, so the scene does not delete it
    // again.
    delete layer;
}

// A target size within rounding of the current one (a zoom's arithmetic) keeps the current one;
// a real change, an empty side included, takes the new one.
TEST(SFBFacesLayer, ATargetSizeWithinRoundingKeepsTheCurrentOne)
{
    SFBFacesLayer layer;
    layer.setTargetSize(QSizeF(4000, 3000));
    // 4000 * 1e-14 is 4e-11, well above the spacing of doubles near 4000 (about 4.5e-13), so these
    // sizes really differ from the current ones.
    layer.setTargetSize(QSizeF(4000 * (1 + 1e-14), 3000 * (1 - 1e-14)));
    // Compared as plain doubles, because QSizeF's own == is fuzzy and would accept either size.
    EXPECT_EQ(layer.targetSize().width(), 4000.0);
    EXPECT_EQ(layer.targetSize().height(), 3000.0);
    layer.setTargetSize(QSizeF(4001, 3000));
    EXPECT_EQ(layer.targetSize(), QSizeF(4001, 3000));
    layer.setTargetSize(QSizeF(0, 3000));
    EXPECT_EQ(layer.targetSize().width(), 0.0);
    EXPECT_EQ(layer.boundingRect(), QRectF(0, 0, 0, 3000));
}

TEST(SFBFacesLayer, EyeMarkersKeepTheirScreenSizeAndFollowTheModel)
{
    Faces faces({{QPoint(100, 100), QPoint(200, 100)}});
    SFBFacesLayer layer;
    layer.setSFBFacesModel(faces.model);
    layer.setZoom(4.0);
    SFBFaceItem* item = layer.items().values().first();
    // At zoom 4 the scale is 1/4, so the 20 unit marker covers 5 layer units and still 20 pixels
    // on screen.
    EXPECT_DOUBLE_EQ(item->leftEye()->scale(), 0.25);
    EXPECT_DOUBLE_EQ(item->rightEye()->scale(), 0.25);
    EXPECT_EQ(item->leftEye()->rect(), QRectF(-10, -10, 20, 20));
    EXPECT_TRUE(item->pen().isCosmetic());
    EXPECT_EQ(item->pen().color(), QColor(63, 169, 245));

    // An eye at (0, 0) counts as not placed, which hides its marker and leaves the other alone.
    faces.model->moveEye(item->faceId(), false, LMV_POINT{0, 0});
    EXPECT_TRUE(item->leftEye()->isVisible());
    EXPECT_FALSE(item->rightEye()->isVisible());
    EXPECT_EQ(item->leftEye()->pos(), QPointF(100, 100));
}

TEST(SFBFacesLayer, ASecondModelReplacesTheFirst)
{
    Faces one({{QPoint(100, 100), QPoint(200, 100)}});
    Faces two({{QPoint(300, 300), QPoint(400, 300)}, {QPoint(900, 300), QPoint(1000, 300)}});
    SFBFacesLayer layer;
    layer.setSFBFacesModel(one.model);
    layer.setSFBFacesModel(two.model);
    EXPECT_EQ(layer.items().size(), 2);
    one.model->startFaceCreation();  // would add an item if still connected
    emit one.model->requestFacelistChange();
    EXPECT_EQ(layer.items().size(), 2);
    // The new face gets its item at once, before it has eyes.
    two.model->startFaceCreation();
    EXPECT_EQ(layer.items().size(), 3);
}

TEST(SFBFacesLayer, ADestroyedModelIsForgotten)
{
    SFBFacesLayer layer;
    {
        Faces faces({{QPoint(100, 100), QPoint(200, 100)}});
        layer.setSFBFacesModel(faces.model);
    }
    // An object released with deleteLater goes only when its DeferredDelete event is delivered. No
    // event loop runs here, so the event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(layer.model(), nullptr);
}

TEST(SFBFacesLayer, DraggingAMarkerMovesThatEyeThroughTheModel)
{
    Faces faces({{QPoint(500, 500), QPoint(600, 500)}});
    const int id = faces.model->currentlyAddedFaceId();
    QGraphicsScene scene;
    auto* layer = new SFBFacesLayer();
    scene.addItem(layer);
    layer->setTargetSize(QSizeF(4000, 3000));
    layer->setSFBFacesModel(faces.model);
    // Items are keyed by face id, and value() gives null for a missing one.
    SFBFaceItem* item = layer->items().value(id);
    ASSERT_NE(item, nullptr);

    press(scene, item, QPointF(602, 498));  // on the right marker
    // The move carries no button, so the item has to remember from the press which eye is held.
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    move.setPos(QPointF(650.4, 520.6));
    scene.sendEvent(item, &move);
    // Positions are rounded, not cut off: 650.4 becomes 650 and 520.6 becomes 521.
    EXPECT_EQ(faces.model->face(id).face.eye2X, 650);
    EXPECT_EQ(faces.model->face(id).face.eye2Y, 521);
    EXPECT_EQ(faces.model->face(id).face.eye1X, 500);
    EXPECT_EQ(item->rightEye()->pos(), QPointF(650, 521));  // redrawn from the model
    delete layer;
}

TEST(SFBFacesLayer, PressesOnTheLayerPlaceTheEyesOfANewFace)
{
    Faces faces({{QPoint(100, 100), QPoint(200, 100)}});
    // Faces leaves its face open, so that creation is ended before a new one starts.
    faces.model->endFaceCreation(faces.model->currentlyAddedFaceId(), false);
    QGraphicsScene scene;
    auto* layer = new SFBFacesLayer();
    scene.addItem(layer);
    layer->setTargetSize(QSizeF(4000, 3000));
    layer->setSFBFacesModel(faces.model);
    faces.model->startFaceCreation();
    const int id = faces.model->currentlyAddedFaceId();
    // While a face is being added, the first press sets the left eye and the second the right.
    press(scene, layer, QPointF(1000.4, 800.6));
    EXPECT_EQ(faces.model->face(id).face.eye1X, 1000);
    EXPECT_EQ(faces.model->face(id).face.eye1Y, 801);
    press(scene, layer, QPointF(1100, 800));
    EXPECT_EQ(faces.model->face(id).face.eye2X, 1100);
    // Dragging after the second press moves the right eye.
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    move.setPos(QPointF(1150, 790));
    scene.sendEvent(layer, &move);
    EXPECT_EQ(faces.model->face(id).face.eye2X, 1150);
    EXPECT_EQ(faces.model->face(id).face.eye1X, 1000);
    delete layer;
}

TEST(FDFacesLayer, WithoutADetectionItStaysEmpty)
{
    FDFacesLayer none(nullptr);
    EXPECT_TRUE(none.childItems().isEmpty());
    QLMVPlatform unloaded;
    FDFacesLayer layer(&unloaded);
    EXPECT_TRUE(layer.childItems().isEmpty());
    EXPECT_EQ(layer.platform(), &unloaded);
}
