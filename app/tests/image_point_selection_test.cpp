// On-image point picking: the model's clamped relative points, the layer's coordinates and dot,
// and a whole pick through an image area: press, drag and release on the layer, and a cancel.
#include "GlobalOperationsManager.h"
#include "ImageArea.h"
#include "ImagePointSelectionLayer.h"
#include "ImagePointSelectionModel.h"
#include "ImagePointSelectionWidget.h"
#include "SingleImageArea.h"
#include "ViewTestHelpers.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
QPointF pointOf(const QList<QVariant>& args) { return args.at(0).toPointF(); }

bool crossCursor()
{
    // overrideCursor() is null while nothing is pushed on the application's cursor stack, so the
    // null check has to come before shape().
    const QCursor* c = QApplication::overrideCursor();
    return c && c->shape() == Qt::CrossCursor;
}

// Sends a mouse event to the layer as the scene would, in item coordinates.
void sendMouse(ImagePointSelectionLayer* layer, QEvent::Type type, QPointF itemPos)
{
    QGraphicsSceneMouseEvent event(type);
    // A move is caused by no button, so button is empty while buttons still holds the left one. A
    // release is the reverse: the left button is named as the cause and none is held any more.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setPos(itemPos);
    event.setScenePos(layer->mapToScene(itemPos));
    // The event goes straight to the item without a hit test, so a position outside the layer
    // still arrives. The layer must be in a scene, and a pointer to it should not be reused after
    // a release, when the view no longer has it.
    layer->scene()->sendEvent(layer, &event);
}
}  // namespace

TEST(ImagePointSelectionModel, ClampsAndReportsOnlyChanges)
{
    ImagePointSelectionModel model;
    EXPECT_EQ(model.selectedPoint(), QPointF(0, 0));
    QSignalSpy spy(&model, &ImagePointSelectionModel::pointSelected);
    struct Case {
        QPointF in;
        bool moving;
        QPointF stored;
        int reports;  // total so far
    };
    // One model runs through all rows, so a row is judged against the state left by the rows
    // before it, and reordering them changes the expected counts. Row five clamps to (1.0, 0.0)
    // with the flag still true, which is row four's state, so the total stays 3.
    const Case cases[] = {
        {{0.25, 0.75}, true, {0.25, 0.75}, 1},
        {{0.25, 0.75}, true, {0.25, 0.75}, 1},       // same point and flag: nothing
        {{0.25, 0.75}, false, {0.25, 0.75}, 2},      // the flag alone counts
        {{1.7, -0.3}, true, {1.0, 0.0}, 3},          // beyond the bottom right corner
        {{1.0 + 1e-13, 0.0}, true, {1.0, 0.0}, 3},   // within 1e-12
        {{-2.0, 5.0}, false, {0.0, 1.0}, 4},
        {{1e-12, 1.0}, false, {0.0, 1.0}, 4},        // exactly 1e-12 across: still the same point
        {{0.0, 0.0}, false, {0.0, 0.0}, 5},
        {{0.0, 1e-12}, false, {0.0, 0.0}, 5},        // exactly 1e-12 down
        {{0.0, 2e-12}, false, {0.0, 2e-12}, 6},      // beyond it down
        {{2e-12, 2e-12}, false, {2e-12, 2e-12}, 7},  // and across
    };
    for (const Case& c : cases) {
        model.setPoint(c.in, c.moving);
        // QPointF compares with a tolerance of its own, so 0.0 and 1e-12 pass as equal here. The
        // report count below is what tells whether such a step was taken as a new point.
        EXPECT_EQ(model.selectedPoint(), c.stored);
        ASSERT_EQ(spy.count(), c.reports) << c.in.x() << "," << c.in.y();
        EXPECT_EQ(pointOf(spy.last()), c.stored);
        EXPECT_EQ(spy.last().at(1).toBool(), model.isMoving());
    }
}

TEST(ImagePointSelectionLayer, CoordinatesAndDot)
{
    ImagePointSelectionModel model;
    ImagePointSelectionLayer layer;
    layer.setModel(&model);
    layer.setTargetSize(QSizeF(400, 200));
    EXPECT_EQ(layer.boundingRect(), QRectF(0, 0, 400, 200));
    // Relative y runs upwards and item y downwards: x = 0.25 * 400 = 100 and y = (1 - 0.75) * 200
    // = 50.
    EXPECT_EQ(layer.relativeToAbsoluteCoordinates(QPointF(0.25, 0.75)), QPointF(100, 50));
    EXPECT_EQ(layer.absoluteToRelativeCoordinates(QPointF(100, 50)), QPointF(0.25, 0.75));
    // 500 / 400 = 1.25 and 1 - 300 / 200 = -0.5. The layer passes such values on and leaves the
    // clamping to the model.
    EXPECT_EQ(layer.absoluteToRelativeCoordinates(QPointF(500, 300)), QPointF(1.25, -0.5));  // not clamped
    model.setPoint(QPointF(0.25, 0.75), false);
    layer.setZoom(2.0);
    // The dot is centred on (100, 50) and 8 / zoom wide, so it keeps its size on screen: 4 at zoom
    // 2, from 98 to 102, and 16 at zoom 0.5.
    EXPECT_EQ(layer.dotRect(), QRectF(98, 48, 4, 4));
    layer.setZoom(0.5);
    EXPECT_EQ(layer.dotRect(), QRectF(92, 42, 16, 16));
}

TEST(ImagePointSelectionLayer, DrawsARedDotAtThePointAndNothingWithoutAModel)
{
    auto* model = new ImagePointSelectionModel;
    ImagePointSelectionLayer layer;
    layer.setModel(model);
    layer.setTargetSize(QSizeF(40, 40));
    layer.setZoom(1.0);
    model->setPoint(QPointF(0.25, 0.75), false);
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        layer.paint(&painter, nullptr, nullptr);
    }
    // The point lands at (10, 10) and the dot reaches 4 pixels around it at zoom 1, so (30, 30)
    // stays clear.
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(canvas.pixelColor(30, 30), QColor(Qt::white));
    // The layer still refers to the model at this point, so the second paint has to notice that it
    // is gone and draw nothing.
    delete model;
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        layer.paint(&painter, nullptr, nullptr);
    }
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white));
}

class PointPicking : public ::testing::Test {
protected:
    void SetUp() override
    {
        image = viewtest::document(QSize(400, 200), QSize(200, 100));
        area.resize(400, 300);
        area.setLmvImage(image);
        button.setImageArea(&area);
        button.setGlobalOpsManager(&manager);
    }
    SingleImageArea* view() { return qobject_cast<SingleImageArea*>(area.imageArea()); }
    // Passing false asks for the layer as it is, which is null while no pick is running. view() is
    // not checked, so the area has to be showing a single image.
    ImagePointSelectionLayer* layer() { return view()->pointSelectionLayer(false); }

    SharedLmvImage image;
    ImageArea area;
    GlobalOperationsManager manager;
    // Members are destroyed in reverse order, so the button goes first, while the area and the
    // manager it was given are still alive.
    ImagePointSelectionWidget button;
};

TEST_F(PointPicking, PressDragReleaseReportRelativePointsAndEndThePick)
{
    EXPECT_EQ(button.selectedPoint(), QPointF(0.5, 0.5));
    QSignalSpy spy(&button, &ImagePointSelectionWidget::selectedPointChanged);
    button.click();
    ASSERT_TRUE(button.isShown());
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(layer()->targetSize(), QSizeF(400, 200));
    EXPECT_TRUE(crossCursor());
    EXPECT_EQ(manager.operations().size(), 1);
    EXPECT_EQ(spy.count(), 0);  // showing reports nothing

    sendMouse(layer(), QEvent::GraphicsSceneMousePress, QPointF(100, 50));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(pointOf(spy.last()), QPointF(0.25, 0.75));  // y upwards
    EXPECT_TRUE(spy.last().at(1).toBool());
    sendMouse(layer(), QEvent::GraphicsSceneMouseMove, QPointF(300, 150));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(pointOf(spy.last()), QPointF(0.75, 0.25));
    EXPECT_TRUE(spy.last().at(1).toBool());

    // The release hides the layer before the final point goes out.
    bool hiddenAtReport = false;
    // The lambda runs inside the emission and so sees the state a receiver would see. A check
    // after sendMouse could not tell whether the layer was hidden before or after the report.
    QObject::connect(&button, &ImagePointSelectionWidget::selectedPointChanged, &button,
                     [&](QPointF, bool moving) {
                         if (!moving)
                             hiddenAtReport = !button.isShown() && !layer();
                     });
    // 900 / 400 = 2.25 is held to 1.0, and 1 - 450 / 200 = -1.25 is held to 0.0.
    sendMouse(layer(), QEvent::GraphicsSceneMouseRelease, QPointF(900, 450));  // beyond the bottom right
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(pointOf(spy.last()), QPointF(1.0, 0.0));
    EXPECT_FALSE(spy.last().at(1).toBool());
    EXPECT_TRUE(hiddenAtReport);
    EXPECT_FALSE(crossCursor());
    EXPECT_TRUE(manager.operations().isEmpty());
    EXPECT_EQ(button.selectedPoint(), QPointF(1.0, 0.0));
}

TEST_F(PointPicking, CancelHidesTheLayerAndKeepsThePoint)
{
    // Set before the spy is attached, so its own report does not count against the zero expected
    // below.
    button.setSelectedPoint(QPointF(0.2, 0.3));
    QSignalSpy spy(&button, &ImagePointSelectionWidget::selectedPointChanged);
    button.click();
    ASSERT_NE(layer(), nullptr);
    manager.cancel();
    EXPECT_FALSE(button.isShown());
    EXPECT_EQ(layer(), nullptr);
    EXPECT_FALSE(crossCursor());
    EXPECT_TRUE(manager.operations().isEmpty());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(button.selectedPoint(), QPointF(0.2, 0.3));
    // A second click instead of a pick also hides without a point.
    button.click();
    button.click();
    EXPECT_EQ(layer(), nullptr);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(PointPicking, SetSelectedPointReportsOnlyNewPointsAndLeavesTheLayer)
{
    QSignalSpy spy(&button, &ImagePointSelectionWidget::selectedPointChanged);
    button.setSelectedPoint(QPointF(0.5, 0.5));  // held, flag already true
    EXPECT_EQ(spy.count(), 0);
    button.setSelectedPoint(QPointF(0.1, 0.9));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.last().at(1).toBool());
    EXPECT_FALSE(button.isShown());
}

TEST(ImagePointSelectionWidget, WithoutAnImageAreaAClickChangesNothing)
{
    GlobalOperationsManager manager;
    ImagePointSelectionWidget button;
    button.setGlobalOpsManager(&manager);
    button.click();
    EXPECT_FALSE(button.isShown());
    EXPECT_FALSE(crossCursor());
    EXPECT_TRUE(manager.operations().isEmpty());
}

TEST(ImagePointSelectionWidget, DestroyedWhilePickingLeavesNoOperationBehind)
{
    GlobalOperationsManager manager;
    ImageArea area;
    area.setLmvImage(viewtest::document());
    {
        ImagePointSelectionWidget button;
        button.setImageArea(&area);
        button.setGlobalOpsManager(&manager);
        button.click();
        EXPECT_EQ(manager.operations().size(), 1);
    }
    EXPECT_TRUE(manager.operations().isEmpty());
    // An operation left in the manager would make this call reach into the destroyed button.
    manager.cancel();  // nothing left to call
    // The cursor stack belongs to the whole application, so a cross cursor left by the unfinished
    // pick would show up in later tests. The call does nothing when the stack is empty.
    QApplication::restoreOverrideCursor();
}

namespace {
// Collects Qt's warnings while alive, so a drawing that unbalances the painter shows.
struct WarningCatcher {
    // A Qt message handler is a plain function with no user data, so the list has to be static. It
    // is shared by all instances, which is why the constructor empties it.
    static QStringList& caught()
    {
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            caught() << message;
    }
    WarningCatcher() : previous(qInstallMessageHandler(&WarningCatcher::handler)) { caught().clear(); }
    ~WarningCatcher() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};
}  // namespace

TEST(ImagePointSelectionLayer, PaintingLeavesThePaintersStateAsItFoundIt)
{
    ImagePointSelectionModel model;
    ImagePointSelectionLayer layer;
    layer.setModel(&model);
    layer.setTargetSize(QSizeF(40, 40));
    layer.setZoom(1.0);
    model.setPoint(QPointF(0.25, 0.75), false);
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    WarningCatcher warnings;
    {
        QPainter painter(&canvas);
        const QPen pen(QColor(0, 0, 255));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        layer.paint(&painter, nullptr, nullptr);
        EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
        EXPECT_EQ(painter.pen().color(), pen.color());
        // What the caller draws next is its own: an outline, not filled with the dot's red.
        painter.drawRect(QRectF(24.5, 24.5, 10, 10));
    }
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(255, 0, 0));
    // (30, 30) lies inside the outline drawn from 24.5 to 34.5, so it would turn red if the dot's
    // brush were still set.
    EXPECT_EQ(canvas.pixelColor(30, 30), QColor(Qt::white));
    // Read after the block, so the painter has already ended and a warning about states saved but
    // not restored is in the list too.
    EXPECT_TRUE(warnings.caught().isEmpty()) << warnings.caught().join(QLatin1Char('\n')).toStdString();

    // Drawn by a scene, which guards each item's state: still no unbalanced painter.
    QGraphicsScene scene;
    // The scene takes ownership of the item in addItem(). The model is declared before the scene
    // and therefore outlives the item.
    auto* item = new ImagePointSelectionLayer;
    item->setModel(&model);
    item->setTargetSize(QSizeF(40, 40));
    item->setZoom(1.0);
    scene.addItem(item);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        scene.render(&painter, QRectF(0, 0, 40, 40), QRectF(0, 0, 40, 40));
    }
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_TRUE(warnings.caught().isEmpty()) << warnings.caught().join(QLatin1Char('\n')).toStdString();
}
