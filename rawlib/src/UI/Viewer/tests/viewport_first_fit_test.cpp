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
LMV_XDG_SANDBOX_MAIN
