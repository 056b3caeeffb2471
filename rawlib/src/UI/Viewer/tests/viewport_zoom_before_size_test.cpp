// A zoom chosen before the viewport has its size is kept when the size comes, unless it lies
// below the smallest zoom that size allows: then, and only then, it is raised to that zoom.
#include "../../../Globals/tests/XdgSandbox.h"

#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Viewer/MultiImageView.h"
#include "SizedImageItem.h"

#include <QGraphicsScene>
#include <QTimeLine>

namespace {

class Host : public MultiImageView
{
public:
    Host() : MultiImageView(nullptr, nullptr) {}
    ImageViewportItem* add(QGraphicsScene& scene, QSizeF image)
    {
        auto* vp = new ImageViewportItem;
        vp->setView(this);
        m_viewportItems << vp;
        vp->setImageItem(new SizedItem(image));
        scene.addItem(vp);
        return vp;
    }
};

const QSizeF kImage(800, 600), kSize(400, 300);

TEST(ViewportZoomBeforeSize, KeptFromTheSmallestAllowedZoomUpAndRaisedBelowIt)
{
    if (!globals)
        globals = new Globals;
    globals->doImageViewZoomAnimation = false;
    int smallest = 0;
    {
        QGraphicsScene scene;
        Host host;
        ImageViewportItem* v = host.add(scene, kImage);
        v->setSize(kSize);
        smallest = v->minimumZoomIndex();
    }
    ASSERT_GT(smallest, -10) << "a bound the size sets, above the default";
    const struct {
        int asked, kept;
        bool raised;
    } cases[] = {
        {smallest - 1, smallest, true},
        {smallest, smallest, false},
        {smallest + 1, smallest + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        QGraphicsScene scene;
        Host host;
        ImageViewportItem* v = host.add(scene, kImage);
        v->setZoomIndex(c.asked, false);
        ASSERT_EQ(v->zoomIndex(), c.asked);
        v->setSize(kSize);
        ASSERT_EQ(v->minimumZoomIndex(), smallest);
        EXPECT_EQ(v->zoomIndex(), c.kept);
        // Raising glides to the new zoom; a kept zoom starts no glide.
        EXPECT_EQ(v->timeLine()->state() == QTimeLine::Running, c.raised);
        EXPECT_FALSE(v->fitToScreen());
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
