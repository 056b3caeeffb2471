// Viewports of one multi-image view locked together: a drag pans them all by the same image
// distance, a wheel step at the minimum sends the lowest step that each clamps to its own
// minimum, and fit is entered everywhere; Control + Alt during a drag, or lock-zoom off, keeps
// the change to the viewport under the pointer.
#include "../../../Globals/tests/XdgSandbox.h"

#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Viewer/MultiImageView.h"
#include "SizedImageItem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>

namespace {

// The host as the multi-image view makes it for each shown version: its announcements reach
// every viewport's slots.
class Host : public MultiImageView
{
public:
    Host() : MultiImageView(nullptr, nullptr) {}
    ImageViewportItem* add(QGraphicsScene& scene, QSizeF image, QSizeF size, QPointF at)
    {
        auto* vp = new ImageViewportItem;
        vp->setView(this);
        connect(this, &MultiImageView::viewportPosChanged, vp, &ImageViewportItem::doViewportPosChanged);
        connect(this, &MultiImageView::viewportZoomChanged, vp, &ImageViewportItem::doViewportZoomChanged);
        connect(this, &MultiImageView::viewportCenterChanged, vp, &ImageViewportItem::doViewportCenterChanged);
        connect(this, &MultiImageView::viewportToggleFitZoom, vp, &ImageViewportItem::doViewportToggleFitZoom);
        connect(this, &MultiImageView::viewportSetToggleState, vp, &ImageViewportItem::doViewportSetToggleState);
        connect(this, &MultiImageView::sliderChangedByUser, vp, &ImageViewportItem::doSliderChangedByUser);
        m_viewportItems << vp;
        vp->setImageItem(new SizedItem(image));
        scene.addItem(vp);
        vp->setPos(at);
        vp->setSize(size);
        return vp;
    }
};

class LockedViewports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        globals->lockZoom = true;
        globals->doImageViewZoomAnimation = false;
        a = host.add(scene, QSizeF(1600, 1200), QSizeF(400, 300), QPointF(0, 0));
        b = host.add(scene, QSizeF(800, 600), QSizeF(400, 300), QPointF(410, 0));
        c = host.add(scene, QSizeF(200, 150), QSizeF(400, 300), QPointF(820, 0));
    }
    void TearDown() override { globals->lockZoom = true; }

    // Everything at 1:1, with room to pan in the two large images.
    void oneToOne()
    {
        for (ImageViewportItem* v : {a, b, c})
            v->setZoomOneToOne();
        for (ImageViewportItem* v : {a, b, c})
            ASSERT_EQ(v->zoomIndex(), 0);
    }

    // A middle-button drag in viewport `v` from `from` to `to` (item coordinates).
    void drag(ImageViewportItem* v, QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::MiddleButton);
        press.setButtons(Qt::MiddleButton);
        press.setModifiers(mods);
        press.setPos(from);
        press.setScenePos(v->mapToScene(from));
        scene.sendEvent(v, &press);
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setButtons(Qt::MiddleButton);
        move.setModifiers(mods);
        move.setPos(to);
        move.setScenePos(v->mapToScene(to));
        move.setLastPos(from);
        move.setLastScenePos(v->mapToScene(from));
        scene.sendEvent(v, &move);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::MiddleButton);
        release.setModifiers(mods);
        release.setPos(to);
        release.setScenePos(v->mapToScene(to));
        scene.sendEvent(v, &release);
    }

    void wheel(ImageViewportItem* v, int delta)
    {
        QGraphicsSceneWheelEvent e(QEvent::GraphicsSceneWheel);
        e.setPos(QPointF(200, 150));
        e.setScenePos(v->mapToScene(QPointF(200, 150)));
        e.setDelta(delta);
        e.setModifiers(Qt::ControlModifier);
        e.setOrientation(Qt::Vertical);
        scene.sendEvent(v, &e);
    }

    QGraphicsScene scene;
    Host host;
    ImageViewportItem* a = nullptr;
    ImageViewportItem* b = nullptr;
    ImageViewportItem* c = nullptr;
};

TEST_F(LockedViewports, ADragPansEveryViewportByTheSameImageDistance)
{
    oneToOne();
    b->setZoomIndex(2, false); // twice the size: the shared distance is in image pixels
    ASSERT_EQ(b->zoomIndex(), 2);
    const QPointF ca = a->center(), cb = b->center(), cc = c->center();
    drag(a, QPointF(200, 150), QPointF(230, 170));
    EXPECT_NEAR(a->center().x(), ca.x() - 30, 1e-6);
    EXPECT_NEAR(a->center().y(), ca.y() - 20, 1e-6);
    EXPECT_NEAR(b->center().x(), cb.x() - 30, 1e-6);
    EXPECT_NEAR(b->center().y(), cb.y() - 20, 1e-6);
    // The small image stays centred: it cannot be panned inside its viewport.
    EXPECT_NEAR(c->center().x(), cc.x(), 1e-6);
    EXPECT_NEAR(c->center().y(), cc.y(), 1e-6);
}

TEST_F(LockedViewports, ControlAltOrLockZoomOffPansOnlyTheDraggedViewport)
{
    struct Case
    {
        const char* what;
        bool lockZoom;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {{"Control + Alt held", true, Qt::ControlModifier | Qt::AltModifier},
                          {"lock-zoom off", false, Qt::NoModifier}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        globals->lockZoom = true;
        oneToOne();
        globals->lockZoom = k.lockZoom;
        const QPointF ca = a->center(), cb = b->center();
        drag(a, QPointF(100, 100), QPointF(140, 90), k.mods);
        EXPECT_NEAR(a->center().x(), ca.x() - 40, 1e-6);
        EXPECT_NEAR(a->center().y(), ca.y() + 10, 1e-6);
        EXPECT_EQ(b->center(), cb);
    }
}

TEST_F(LockedViewports, AWheelStepAtTheMinimumTakesEachViewportToItsOwnMinimum)
{
    // A shows a fourth of its image at fit, B half, C fits at 100 %.
    ASSERT_TRUE(a->fitToScreen());
    ASSERT_EQ(a->zoomIndex(), -4);
    ASSERT_EQ(a->minimumZoomIndex(), -5);
    ASSERT_EQ(b->minimumZoomIndex(), -3);
    ASSERT_EQ(c->minimumZoomIndex(), 0);
    wheel(a, -120);
    for (ImageViewportItem* v : {a, b, c})
        EXPECT_FALSE(v->fitToScreen()) << "the wheel turns fit off everywhere";
    EXPECT_EQ(a->zoomIndex(), -5);
    EXPECT_EQ(b->zoomIndex(), -3);
    EXPECT_EQ(c->zoomIndex(), 0);

    // One step in from there: every viewport takes the sender's step, clamped.
    wheel(a, 120);
    EXPECT_EQ(a->zoomIndex(), -4);
    EXPECT_EQ(b->zoomIndex(), -3);
    EXPECT_EQ(c->zoomIndex(), 0);

    // Lock-zoom off: only the viewport under the pointer zooms.
    globals->lockZoom = false;
    wheel(b, 120);
    EXPECT_EQ(a->zoomIndex(), -4);
    EXPECT_EQ(b->zoomIndex(), -2);
}

TEST_F(LockedViewports, FitIsEnteredEverywhereAndLeftAloneWhenUnlocked)
{
    oneToOne();
    a->toggleZoomFit();
    for (ImageViewportItem* v : {a, b, c}) {
        EXPECT_TRUE(v->fitToScreen());
        EXPECT_EQ(v->zoomIndex(), v->fitStep());
        EXPECT_FALSE(v->oneToOne());
    }
    globals->lockZoom = false;
    a->toggleZoomFit();
    EXPECT_FALSE(a->fitToScreen());
    EXPECT_EQ(a->zoomIndex(), 0) << "back to the step before fit";
    EXPECT_TRUE(b->fitToScreen());
}


TEST_F(LockedViewports, ACentreAnnouncedMovesLockedViewportsOnly)
{
    oneToOne();
    a->setZoomIndex(-2, false);
    emit host.viewportCenterChanged(QPointF(300, 200), 0);
    EXPECT_EQ(a->zoomIndex(), 0);
    for (ImageViewportItem* v : {a, b}) {
        EXPECT_NEAR(v->center().x(), 300, 1e-6);
        EXPECT_NEAR(v->center().y(), 200, 1e-6);
    }
    EXPECT_NEAR(c->center().x(), 100, 1e-6) << "the small image stays centred";

    // Unlocked, with three viewports shown, the announcement changes nothing.
    globals->lockZoom = false;
    const QPointF ca = a->center();
    emit host.viewportCenterChanged(QPointF(500, 400), -1);
    EXPECT_EQ(a->center(), ca);
    EXPECT_EQ(a->zoomIndex(), 0);
}
}

LMV_XDG_SANDBOX_MAIN
