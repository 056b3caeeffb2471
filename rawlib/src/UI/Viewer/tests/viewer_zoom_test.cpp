// Zoom steps, fit and the minimum step of image viewports, the level choice of view images,
// the coalesced change notice of the image item and the debug text forms.
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "Asset/LumivantAsset.h"
#include "UI/Viewer/ViewFrameKey.h"
#include "UI/Viewer/ViewImage.h"

#include <QApplication>
#include "../../Kit/tests/UiDrain.h"

#include <QTimeLine>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An image item of a fixed size, without a version.
class SizedItem : public ImageItem
{
public:
    explicit SizedItem(QSizeF s) : m_size(s) {}
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    int changes = 0;

private:
    QSizeF m_size;
};

TEST(ZoomSteps, TableHasSeventeenHalfPowersOfTwo)
{
    const QList<double>& z = *ImageViewportItem::zoomValues();
    ASSERT_EQ(z.size(), 17);
    EXPECT_DOUBLE_EQ(z.at(0), 0.03125);
    EXPECT_DOUBLE_EQ(z.at(10), 1.0);
    EXPECT_DOUBLE_EQ(z.at(16), 8.0);
    const int labels[] = {3, 4, 6, 9, 13, 18, 25, 35, 50, 71, 100, 141, 200, 283, 400, 566, 800};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(qRound(z.at(i) * 100), labels[i]) << i;
}

struct FitCase
{
    QSizeF image;
    bool fit;
    int zoomIndex;
    int minimum;
};

TEST(ZoomSteps, NewViewportFitsLargeImagesAndShowsSmallOnesAtFullSize)
{
    const FitCase cases[] = {
        {QSizeF(1600, 1200), true, -2, -3}, // twice the viewport: fit step 0.5, minimum one below
        {QSizeF(400, 300), false, 0, 0},    // smaller: 100 %, cannot zoom out
    };
    for (const FitCase& c : cases) {
        ImageViewportItem vp;
        vp.setImageItem(new SizedItem(c.image));
        vp.setSize(QSizeF(800, 600));
        EXPECT_EQ(vp.fitToScreen(), c.fit) << c.image.width();
        EXPECT_EQ(vp.zoomIndex(), c.zoomIndex) << c.image.width();
        EXPECT_EQ(vp.minimumZoomIndex(), c.minimum) << c.image.width();
    }
}

TEST(ZoomSteps, OrientationFiveMeansNinetyDegreesAndRepeatingChangesNothing)
{
    ImageViewportItem vp;
    vp.setImageItem(new SizedItem(QSizeF(1600, 800)));
    vp.setSize(QSizeF(800, 600));
    vp.imageOrientationChanged(5);
    EXPECT_DOUBLE_EQ(vp.rotation(), 90.0);
    const QTransform before = vp.transform();
    vp.imageOrientationChanged(1);
    EXPECT_EQ(vp.transform(), before);
}

// A viewport that grows or shrinks keeps the image point at its centre where it was (the image is
// larger than the viewport at these zooms, so nothing is pulled back inside).
TEST(ZoomSteps, ResizingKeepsTheImagePointAtTheCentre)
{
    struct Case {
        int zoomIndex;
        QSizeF to;
    };
    const Case cases[] = {{0, QSizeF(1000, 700)}, {0, QSizeF(801, 601)}, {2, QSizeF(640, 480)}, {-1, QSizeF(900, 500)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoomIndex);
        ImageViewportItem vp;
        vp.setImageItem(new SizedItem(QSizeF(4000, 3000)));
        vp.setSize(QSizeF(800, 600));
        vp.setFitToScreen(false);
        vp.setZoomIndex(c.zoomIndex, false);
        const QPointF before = vp.transform().inverted().map(QPointF(400, 300));
        vp.setSize(c.to);
        const QPointF after = vp.transform().inverted().map(QRectF(QPointF(0, 0), c.to).center());
        EXPECT_NEAR(after.x(), before.x(), 1e-6);
        EXPECT_NEAR(after.y(), before.y(), 1e-6);
    }
    // The plain viewport of the multi-image view keeps its centre the same way, turned and zoomed.
    for (const QTransform& t : {QTransform(), QTransform().scale(2, 2).translate(-30, 12),
                                QTransform().rotate(-90).scale(0.5, 0.5)}) {
        ViewportItem vp;
        vp.setSize(QSizeF(800, 600));
        vp.setTransform(t, false);
        const QPointF before = vp.transform().inverted().map(QPointF(400, 300));
        vp.setSize(QSizeF(1001, 499));
        const QPointF after = vp.transform().inverted().map(QPointF(500.5, 249.5));
        EXPECT_NEAR(after.x(), before.x(), 1e-6) << t.m11();
        EXPECT_NEAR(after.y(), before.y(), 1e-6) << t.m11();
    }
}

TEST(ZoomSteps, SettledViewportClampsFitRequestToItsMinimum)
{
    ImageViewportItem vp;
    vp.setImageItem(new SizedItem(QSizeF(1600, 1200)));
    vp.setSize(QSizeF(800, 600));
    vp.setFitToScreen(false);
    vp.setZoomIndex(-20, false);
    EXPECT_EQ(vp.zoomIndex(), -3);
    vp.setZoomIndex(0, false);
    EXPECT_DOUBLE_EQ(ViewportItem::zoomOf(vp.transform()), 1.0);
}

// A turn of the image while a zoom animates ends the animation at once: the view shows the turned
// image at the zoom asked for, and nothing of the old animation turns it back afterwards.
TEST(ZoomSteps, TurningTheImageDuringAZoomAnimationEndsTheAnimation)
{
    ImageViewportItem vp;
    vp.setImageItem(new SizedItem(QSizeF(1600, 800)));
    vp.setSize(QSizeF(800, 600));
    vp.setFitToScreen(false);
    vp.setZoomIndex(0, true);
    ASSERT_EQ(vp.timeLine()->state(), QTimeLine::Running);
    vp.imageOrientationChanged(1);
    EXPECT_DOUBLE_EQ(vp.rotation(), 90.0);
    EXPECT_NE(vp.timeLine()->state(), QTimeLine::Running);
    // Whatever still runs has its say before the view is looked at: an animation left running
    // ends by itself.
    while (vp.timeLine()->state() == QTimeLine::Running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    uidrain::deliverPosted();
    const QTransform want = QTransform().rotate(-90.0);
    const QTransform& m = vp.transform();
    EXPECT_NEAR(m.m11(), want.m11(), 1e-9);
    EXPECT_NEAR(m.m12(), want.m12(), 1e-9);
    EXPECT_NEAR(m.m21(), want.m21(), 1e-9);
    EXPECT_NEAR(m.m22(), want.m22(), 1e-9);
    EXPECT_DOUBLE_EQ(ViewportItem::zoomOf(vp.transform()), 1.0);
}

struct LevelCase
{
    double zoom;
    bool highQuality;
    int level;
};

TEST(ViewImageLevels, IdealLevelFollowsTheZoomUpToTheCoarsestDisplayLevel)
{
    const LevelCase cases[] = {{1.0, false, 0}, {0.3, false, 1}, {0.01, false, 3}, {0.01, true, 2},
                               {4.0, false, 0}, {0.5, false, 1}, {0.26, false, 1}, {0.25, false, 2}};
    for (const LevelCase& c : cases)
        EXPECT_EQ(ViewImage::idealLevel(c.zoom, c.highQuality), c.level) << c.zoom << " " << c.highQuality;
}

// Each change of a burst starts the wait again from itself, and the burst ends in one timeout.
// Whether a change restarted the wait shows in the timer itself: the test stretches the running
// wait, and a change that starts it again puts back the item's own interval.
TEST(ImageItemChange, BurstOfScheduledChangesEndsInOneTimeout)
{
    SizedItem item(QSizeF(10, 10));
    QTimer* timer = item.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    int fired = 0;
    QObject::connect(timer, &QTimer::timeout, [&] { ++fired; });
    item.scheduleChange();
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 50);
    ASSERT_TRUE(timer->isActive());
    timer->setInterval(24 * 3600 * 1000);
    item.scheduleChange();
    ASSERT_EQ(timer->interval(), 50) << "the second change did not start the wait again";
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(fired, 0);
    while (fired == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    uidrain::deliverPosted();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isActive()) << "one timeout for the burst";
}

QString text(const std::function<void(QDebug&)>& write, bool spaced)
{
    QString out;
    {
        QDebug dbg(&out);
        if (!spaced)
            dbg.nospace();
        write(dbg);
    }
    return out;
}

TEST(DebugForms, FrameSpecificationInDefaultSpacing)
{
    ViewFrameSpec s;
    s.mip = 2;
    s.orientation = 1;
    s.zoom = 0.25;
    s.rev = 7;
    s.quality = 1;
    s.unity = false;
    EXPECT_EQ(text([&](QDebug& d) { d << s; }, true),
              QStringLiteral("ViewFrameSpec(mip: 2 zoom: 0.25 orientation: 1 rev: 7 quality: 1 unity: false ) "));
    EXPECT_EQ(text([&](QDebug& d) { d << s; }, false),
              QStringLiteral("ViewFrameSpec(mip:2zoom:0.25orientation:1rev:7quality:1unity:false)"));
    ViewFrameInfo info;
    info.size = QSize(3, 4);
    EXPECT_EQ(text([&](QDebug& d) { d << info; }, false), QStringLiteral("ViewFrameInfo(size:QSize(3, 4))"));
}

TEST(DebugForms, CorrectionRecordWithEverySwitchOff)
{
    LumivantVariables v;
    v.tintOn = v.vibrancyOn = v.autoStrengthOn = v.contrastOn = v.sharpenOn = v.skinToneOn = v.dcfOn =
        v.dcfDiffusion = false;
    v.tintType = 3;
    v.autoStrengthTarget = 5;
    v.autoStrengthCeiling = 9;
    const QString t = text([&](QDebug& d) { d << v; }, false);
    EXPECT_EQ(t.count(QStringLiteral("off ")), 8);
    EXPECT_TRUE(t.startsWith(QStringLiteral("\n===== Lumivant parameters =====\n\tTint off type 3 scale ")));
    EXPECT_TRUE(t.contains(QStringLiteral("\tAuto strength off target 5 ceiling 9\n")));
    EXPECT_TRUE(t.endsWith(QStringLiteral(" diffusion off \n=====================================\n")));
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
