// A viewport's first sizing: an image as large as the viewport or larger starts in fit (the whole
// image shown, scaled to the viewport), a smaller one at 100 % with fit off. An image of exactly
// the viewport's size is the boundary: it fits at 100 %.
#include "../../../Globals/tests/XdgSandbox.h"

#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Viewer/MultiImageView.h"
#include "SizedImageItem.h"

#include <QGraphicsScene>

namespace {

class Host : public MultiImageView
{
public:
    Host() : MultiImageView(nullptr, nullptr) {}
    ImageViewportItem* add(QGraphicsScene& scene, QSizeF image, QSizeF size)
    {
        auto* vp = new ImageViewportItem;
        vp->setView(this);
        connect(this, &MultiImageView::viewportSetToggleState, vp, &ImageViewportItem::doViewportSetToggleState);
        connect(this, &MultiImageView::viewportToggleFitZoom, vp, &ImageViewportItem::doViewportToggleFitZoom);
        m_viewportItems << vp;
        vp->setImageItem(new SizedItem(image));
        scene.addItem(vp);
        vp->setSize(size);
        return vp;
    }
};

} // namespace

TEST(ViewportFirstFit, AnImageAsLargeAsTheViewportOrLargerStartsInFit)
{
    if (!globals)
        globals = new Globals;
    globals->doImageViewZoomAnimation = false;
    const struct {
        QSizeF image;
        bool fit;
        double zoom;
    } cases[] = {
        {QSizeF(800, 600), true, 0.5},  // twice the viewport: scaled down to it
        {QSizeF(400, 300), true, 1.0},  // exactly the viewport: fit, at 100 %
        {QSizeF(400, 200), true, 1.0},  // as wide, less high: fit by its width
        {QSizeF(200, 150), false, 1.0}, // smaller: 100 %, fit off
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.image.width() << "x" << k.image.height());
        QGraphicsScene scene;
        Host host;
        ImageViewportItem* v = host.add(scene, k.image, QSizeF(400, 300));
        EXPECT_EQ(v->fitToScreen(), k.fit);
        EXPECT_NEAR(ViewportItem::zoomOf(v->transform()), k.zoom, 1e-9);
        if (k.zoom > 0.99) {
            EXPECT_EQ(v->zoomIndex(), 0) << "the 100 % step";
        }
    }
}
// The fit step is the first zoom step at or above the fit factor: a factor exactly on a step is
// that step, a hair below it too, a hair above the next one; beyond the table the ends hold. The
// least zoom offered is the step below the fit step, or 100 % for an image smaller than the view.
TEST(ViewportFirstFit, TheFitStepIsTheFirstStepAtOrAboveTheFitFactor)
{
    if (!globals)
        globals = new Globals;
    globals->doImageViewZoomAnimation = false;
    const struct {
        QSizeF image;
        int fitStep, minimum;
    } cases[] = {
        {QSizeF(800, 600), -2, -3},     // 0.5: on the step
        {QSizeF(801, 600), -2, -3},     // a hair below 0.5
        {QSizeF(799, 599), -1, -2},     // a hair above 0.5
        {QSizeF(400, 600), -2, -3},     // 0.5 by the height, the width alone would give 1
        {QSizeF(400, 300), 0, -1},      // 1: the 100 % step
        {QSizeF(20000, 15000), -10, -10}, // below the least step: the least step
        {QSizeF(20, 15), 6, 0},         // above the greatest step: the greatest; smaller than the view: 100 %
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.image.width() << "x" << k.image.height());
        QGraphicsScene scene;
        Host host;
        ImageViewportItem* v = host.add(scene, k.image, QSizeF(400, 300));
        EXPECT_EQ(v->fitStep(), k.fitStep);
        EXPECT_EQ(v->minimumZoomIndex(), k.minimum);
    }
}

LMV_XDG_SANDBOX_MAIN
