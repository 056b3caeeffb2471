// Document crop settings, the flips-and-rotation model, the image model's geometry and the
// checkerboard of the image item.
#include "ImageItem.h"
#include "ImageModel.h"
#include "TransformModel.h"

#include <QPainter>
#include <QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Default settings except for the angle, so that a comparison depends on that one field.
CropSettings withAngle(double angle)
{
    CropSettings s;
    s.angle = angle;
    return s;
}

TEST(CropSettings, EqualityIsFuzzyPerField)
{
    // Both operators are checked on every pair, since each must be the exact opposite of the
    // other.
    struct Case {
        const char* what;
        CropSettings a, b;
        bool equal;
    };
    CropSettings flipped;
    flipped.flipV = true;
    CropSettings enabled;
    enabled.enabled = true;
    CropSettings moved;
    moved.cropRect = QRectF(0.0, 0.0, 1.0, 1.0 + 1e-6);
    // The tolerance is relative, as in qFuzzyCompare, which accepts a difference up to 1e-12 of
    // the smaller operand. For 10 that is 1e-11, so 1e-14 passes and 1e-6 does not. With 0 as an
    // operand the allowance is 0, and even 1e-20 counts as a change.
    const Case cases[] = {
        {"defaults", CropSettings(), CropSettings(), true},
        {"10 vs 10 + 1e-14", withAngle(10.0), withAngle(10.0 + 1e-14), true},
        {"10 vs 10.000001", withAngle(10.0), withAngle(10.000001), false},
        {"0 vs 1e-20 (a zero operand is never fuzzy-equal)", withAngle(0.0), withAngle(1e-20), false},
        {"flip", CropSettings(), flipped, false},
        {"enabled", CropSettings(), enabled, false},
        {"rectangle", CropSettings(), moved, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.what;
    }
}

TEST(CropSettings, PlatformRecord)
{
    struct Case {
        const char* what;
        bool enabled;
        double angle;
        QRectF rect;
        float cx, cy, w, h;
    };
    // The record holds the centre and size of the rectangle turned back by the angle about (0.5,
    // 0.5). At angle 0, (0.1, 0.2, 0.5, 0.4) has its centre at (0.35, 0.4). At 90 the centre's
    // offset (-0.15, -0.1) becomes (-0.1, 0.15), giving (0.4, 0.65), and width and height change
    // places.
    const Case cases[] = {
        {"disabled: the whole image", false, 30.0, QRectF(0.1, 0.2, 0.2, 0.2), 0.5f, 0.5f, 1.0f, 1.0f},
        {"angle 0", true, 0.0, QRectF(0.1, 0.2, 0.5, 0.4), 0.35f, 0.4f, 0.5f, 0.4f},
        {"angle 90", true, 90.0, QRectF(0.1, 0.2, 0.5, 0.4), 0.4f, 0.65f, 0.4f, 0.5f},
        // Rotated by -90 about the centre, (0.6, 0, 0.4, 1) becomes (0, 0, 1, 0.4); by -45 it
        // reaches outside the unit square and is clipped to it.
        {"angle 45: clipped", true, 45.0, QRectF(0.0, 0.0, 1.0, 1.0), 0.5f, 0.5f, 1.0f, 1.0f},
        {"angle 90, edge strip", true, 90.0, QRectF(0.6, 0.0, 0.4, 1.0), 0.5f, 0.2f, 1.0f, 0.4f},
    };
    for (const Case& c : cases) {
        CropSettings s;
        s.enabled = c.enabled;
        s.angle = c.angle;
        // Set in every case, the disabled one too, where the flip must be dropped along with the
        // angle and the rectangle.
        s.flipH = true;
        s.cropRect = c.rect;
        const LMVCropSettings r = s.toLMVSettings();
        EXPECT_NEAR(r.crop_center_x, c.cx, 1e-6) << c.what;
        EXPECT_NEAR(r.crop_center_y, c.cy, 1e-6) << c.what;
        EXPECT_NEAR(r.crop_w, c.w, 1e-6) << c.what;
        EXPECT_NEAR(r.crop_h, c.h, 1e-6) << c.what;
        EXPECT_EQ(r.bFlipX, c.enabled) << c.what;
        EXPECT_FALSE(r.bFlipY) << c.what;
        EXPECT_FLOAT_EQ(r.crop_alpha, c.enabled ? float(c.angle) : 0.0f) << c.what;
    }
}

TEST(TransformModel, RotationWrapsOnlyBeyond360)
{
    TransformModel m;
    for (int i = 0; i < 4; ++i)
        m.rotate(90.0f);
    // Four quarter turns make exactly 360, which is kept. The fifth makes 450, and one whole turn
    // is taken off to give 90.
    EXPECT_FLOAT_EQ(m.rotationAngle(), 360.0f);
    m.rotate(90.0f);
    EXPECT_FLOAT_EQ(m.rotationAngle(), 90.0f);
    TransformModel n;
    for (int i = 0; i < 5; ++i)
        n.rotate(-90.0f);
    EXPECT_FLOAT_EQ(n.rotationAngle(), -90.0f);
}

TEST(TransformModel, ScreenFlipsAreStoredRelativeToTheUnrotatedImage)
{
    struct Case {
        float angle;
        bool hToggles;  // whether flipH() toggles the stored horizontal flip
    } const cases[] = {{0.0f, true}, {1.0f, false}, {90.0f, false}, {179.0f, false}, {180.0f, true}, {270.0f, true}};
    // At 1, 90 and 179 degrees a flip across the screen is stored as the other axis: flipH() sets
    // the vertical flag. At 0, 180 and 270 it is stored as named. The angles 1 and 179 sit close
    // to the points where the rule changes.
    for (const Case& c : cases) {
        TransformModel m;
        m.rotate(c.angle);
        m.flipH();
        EXPECT_EQ(m.isFlipH(), c.hToggles) << c.angle;
        EXPECT_EQ(m.isFlipV(), !c.hToggles) << c.angle;
        // A second model, because a flip added to the first would mix with the one already stored
        // there.
        TransformModel v;
        v.rotate(c.angle);
        v.flipV();
        EXPECT_EQ(v.isFlipV(), c.hToggles) << c.angle;
        EXPECT_EQ(v.isFlipH(), !c.hToggles) << c.angle;
    }
}

TEST(TransformModel, FromSettingsAndTransformation)
{
    CropSettings s;
    s.flipH = true;
    const TransformModel m(s);
    EXPECT_TRUE(m.isFlipH());
    EXPECT_FALSE(m.isFlipV());
    EXPECT_EQ(m.getTransformation().map(QPointF(3.0, 2.0)), QPointF(-3.0, 2.0));

    // Mirror first, then rotate: (1, 0) mirrored is (-1, 0), turned by 90 degrees (0, -1).
    CropSettings r;
    r.flipH = true;
    r.angle = 90.0;
    const TransformModel rotated(r);
    const QPointF p = rotated.getTransformation().map(QPointF(1.0, 0.0));
    EXPECT_NEAR(p.x(), 0.0, 1e-12);
    EXPECT_NEAR(p.y(), -1.0, 1e-12);
    // These settings are not enabled, yet the flip and the angle are in the record: the model
    // passes on what it holds, whereas CropSettings::toLMVSettings leaves both out when disabled.
    const LMVCropSettings rec = rotated.getLMVCropSettings();
    EXPECT_TRUE(rec.bFlipX);
    EXPECT_FLOAT_EQ(rec.crop_alpha, 90.0f);
}

// Snaps each part of the rectangle to a whole number if it is within eps, and leaves others as
// they are: 1e-13 becomes 0, while 187.5 stays. QRectF compares relatively, so a tiny rest would
// not equal an expected 0.
QRectF rounded(const QRectF& r, double eps = 1e-9)
{
    // Adding 0.0 turns a negative zero from the rounding into a plain zero.
    auto q = [eps](double v) { return std::abs(v - std::round(v)) < eps ? std::round(v) + 0.0 : v; };
    return QRectF(q(r.x()), q(r.y()), q(r.width()), q(r.height()));
}

TEST(ImageModel, StartsEmptyAndComputesCropRectangles)
{
    ImageModel m;
    EXPECT_EQ(m.cropRectFullRes(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(m.cropRectLowRes(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(m.transform().isIdentity());
    EXPECT_TRUE(m.viewTransform().isIdentity());

    // The low resolution size comes first, then the full one; swapped arguments would exchange the
    // two rectangles below.
    m.setSize(QSize(1000, 750), QSize(4000, 3000));
    EXPECT_EQ(m.cropRectFullRes(), QRectF(0, 0, 4000, 3000));
    EXPECT_EQ(m.cropRectLowRes(), QRectF(0, 0, 1000, 750));

    // The crop is given in fractions of the image: 0.25 of 4000 is 1000, and 0.25 of the low
    // height 750 is 187.5, which is not rounded.
    m.setCrop(QRectF(0.25, 0.25, 0.5, 0.5));
    EXPECT_TRUE(m.hasCrop());
    EXPECT_EQ(m.cropRectFullRes(), QRectF(1000, 750, 2000, 1500));
    EXPECT_EQ(m.cropRectLowRes(), QRectF(250, 187.5, 500, 375));
}

TEST(ImageModel, RotationMovesTheViewToTheOrigin)
{
    ImageModel m;
    m.setSize(QSize(1000, 750), QSize(4000, 3000));
    QTransform t;
    // A turn by 90 degrees maps (x, y) to (-y, x), so the image comes to lie between x = -3000 and
    // 0. The view transform has to add the shift that brings its corner back to the origin.
    t.rotate(90);
    m.setTransform(t);
    EXPECT_EQ(m.cropRectFullRes(), QRectF(0, 0, 3000, 4000));
    EXPECT_EQ(m.cropRectLowRes(), QRectF(0, 0, 750, 1000));
    EXPECT_EQ(rounded(m.viewTransform().mapRect(QRectF(0, 0, 4000, 3000))), QRectF(0, 0, 3000, 4000));

    // A disabled crop takes rotation and flips away too.
    QSignalSpy transformSpy(&m, &ImageModel::requestTransformChange);
    QSignalSpy cropSpy(&m, &ImageModel::requestCropChange);
    m.setCrop(QRectF(0.1, 0.1, 0.5, 0.5));
    // Default settings are disabled, so this resets everything: the crop goes back to the whole
    // image and the size to that of the unrotated one.
    m.applyCrop(CropSettings());
    EXPECT_TRUE(m.transform().isIdentity());
    EXPECT_EQ(m.cropRectFullRes(), QRectF(0, 0, 4000, 3000));
    EXPECT_EQ(transformSpy.count(), 1);
    EXPECT_EQ(cropSpy.count(), 3);  // setCrop, then the transform's and the crop's of applyCrop
}

TEST(ImageModel, AppliedCropRotatesAndFlips)
{
    ImageModel m;
    m.setSize(QSize(100, 50), QSize(400, 200));
    CropSettings s;
    s.enabled = true;
    s.angle = 90.0;
    s.flipV = true;
    // The rectangle applies to the image after its rotation. 400 x 200 turns into 200 x 400, and
    // half that width is 100; taken before the turn it would have been half of 400.
    s.cropRect = QRectF(0.0, 0.0, 0.5, 1.0);
    m.applyCrop(s);
    EXPECT_EQ(rounded(m.viewTransform().mapRect(QRectF(0, 0, 400, 200))), QRectF(0, 0, 200, 400));
    EXPECT_EQ(m.cropRectFullRes(), QRectF(0, 0, 100, 400));
    EXPECT_EQ(m.cropRectLowRes(), QRectF(0, 0, 25, 100));
}

TEST(ImageModel, UnchangedValuesEmitNothingAndZeroSizesKeepTheRectangles)
{
    ImageModel m;
    m.setSize(QSize(1000, 750), QSize(4000, 3000));
    m.setCrop(QRectF(0.25, 0.25, 0.5, 0.5));
    QSignalSpy transformSpy(&m, &ImageModel::requestTransformChange);
    QSignalSpy cropSpy(&m, &ImageModel::requestCropChange);
    // Different from 0.25 in its bits but equal within the tolerance, so it must not count as a
    // new crop.
    m.setCrop(QRectF(0.25 + 1e-14, 0.25, 0.5, 0.5));
    m.setSize(QSize(1000, 750), QSize(4000, 3000));
    m.setTransform(QTransform());
    EXPECT_EQ(cropSpy.count(), 0);
    EXPECT_EQ(transformSpy.count(), 0);

    // A width of zero is still a change of size and sends both signals once, but the rectangles
    // keep their last values instead of collapsing.
    m.setSize(QSize(0, 750), QSize(4000, 3000));
    EXPECT_EQ(transformSpy.count(), 1);
    EXPECT_EQ(cropSpy.count(), 1);
    EXPECT_EQ(m.cropRectFullRes(), QRectF(1000, 750, 2000, 1500));
}

TEST(ImageItem, CheckerSquareKeepsFourScreenPixelsAndAtLeastOne)
{
    // The side is 4 divided by the zoom, but at least 1: zoom 0.5 gives 8, zoom 4 gives 1, and at
    // 16 the quarter of a pixel is raised to 1.
    struct Case {
        double zoom;
        int side;
    } const cases[] = {{0.5, 8}, {1.0, 4}, {4.0, 1}, {8.0, 1}, {9.0, 1}, {16.0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ImageItem::checkerSide(c.zoom), c.side) << c.zoom;
        // A tile is two squares wide and two high, with equal colours on the diagonals, so copies
        // laid side by side continue the pattern.
        const QImage tile = ImageItem::checkerTile(c.side);
        EXPECT_EQ(tile.size(), QSize(2 * c.side, 2 * c.side)) << c.zoom;
        EXPECT_EQ(QColor(tile.pixel(0, 0)), QColor(Qt::darkGray)) << c.zoom;
        EXPECT_EQ(QColor(tile.pixel(c.side, 0)), QColor(Qt::lightGray)) << c.zoom;
        EXPECT_EQ(QColor(tile.pixel(0, c.side)), QColor(Qt::lightGray)) << c.zoom;
        EXPECT_EQ(QColor(tile.pixel(c.side, c.side)), QColor(Qt::darkGray)) << c.zoom;
    }
}

TEST(ImageItem, ZoomBoundsAreExclusive)
{
    ImageItem item;
    // The limits 0.05 and 10 are themselves refused, as are zero and negative values, which would
    // give no usable square size. A refused value leaves the zoom at its initial 1.0.
    for (double ignored : {0.05, 10.0, 0.0, -1.0}) {
        item.setZoomForCheckers(ignored);
        EXPECT_EQ(item.zoomForCheckers(), 1.0) << ignored;
    }
    item.setZoomForCheckers(0.5);
    EXPECT_EQ(item.zoomForCheckers(), 0.5);
    EXPECT_EQ(ImageItem::checkerSide(item.zoomForCheckers()), 8);
}

TEST(ImageItem, PaintsCheckersUnderTransparencyAndStretchesTheImage)
{
    ImageItem item;
    item.setTargetSize(QSizeF(40, 20));
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 40, 20));
    // Four by two pixels, with the left two columns red and the right two clear; stretched to 40 x
    // 20, red fills x from 0 to 19 and the checkers show from 20 on.
    QImage half(4, 2, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 2; ++y)
        half.setPixel(0, y, qRgb(255, 0, 0)), half.setPixel(1, y, qRgb(255, 0, 0));
    item.setImage(half);
    QImage canvas(40, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // Neither a style option nor a widget is passed, so paint() has to do without both. The
        // painter's block ends before the canvas is read, which finishes the drawing.
        item.paint(&p, nullptr, nullptr);
    }
    EXPECT_EQ(QColor(canvas.pixel(5, 10)), QColor(255, 0, 0));           // stretched left half
    // At zoom 1 a square has a side of 4: x = 30 is in column 7 and x = 34 in column 8, both in
    // row 0. Even sums of column and row are dark, odd ones light.
    EXPECT_EQ(QColor(canvas.pixel(30, 2)), QColor(Qt::lightGray));       // a checker square of side 4
    EXPECT_EQ(QColor(canvas.pixel(34, 2)), QColor(Qt::darkGray));
}

// The checkers stop one screen pixel inside the item's edges, whatever the zoom: at a quarter that
// is four of the item's pixels, at four times a quarter of one.
TEST(ImageItem, TheCheckersStopAScreenPixelInsideTheEdges)
{
    const struct {
        double zoom;
        int inset; // whole item pixels left white at each edge
    } cases[] = {{0.25, 4}, {0.5, 2}, {1.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        ImageItem item;
        item.setTargetSize(QSizeF(40, 20));
        item.setZoomForCheckers(c.zoom);
        // Wholly transparent, so the checkers alone decide which pixels of the canvas do not stay
        // white.
        QImage clear(4, 2, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        item.setImage(clear);
        QImage canvas(40, 20, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            item.paint(&p, nullptr, nullptr);
        }
        const QColor white(Qt::white);
        // Walks inwards from all four edges at once; 39 and 19 are the last column and row of the
        // canvas.
        for (int k = 0; k < c.inset; ++k) {
            EXPECT_EQ(QColor(canvas.pixel(k, 10)), white) << "left " << k;
            EXPECT_EQ(QColor(canvas.pixel(39 - k, 10)), white) << "right " << k;
            EXPECT_EQ(QColor(canvas.pixel(20, k)), white) << "top " << k;
            EXPECT_EQ(QColor(canvas.pixel(20, 19 - k)), white) << "bottom " << k;
        }
        // The first pixels past the margin must be painted, or a margin that is too wide would
        // pass as well. Both checker colours are greys, so not white is enough.
        for (const QPoint inside : {QPoint(c.inset, 10), QPoint(39 - c.inset, 10), QPoint(20, c.inset)})
            EXPECT_NE(QColor(canvas.pixel(inside)), white) << inside.x() << "," << inside.y();
    }
}

TEST(ItemClipper, ClipsChildrenAndDrawsNothing)
{
    // An item without contents is not painted itself, while its shape still limits what its
    // children draw. Until a rectangle is set it is empty.
    ItemClipper clipper;
    EXPECT_TRUE(clipper.flags() & QGraphicsItem::ItemClipsChildrenToShape);
    EXPECT_TRUE(clipper.flags() & QGraphicsItem::ItemHasNoContents);
    EXPECT_EQ(clipper.boundingRect(), QRectF(0, 0, 0, 0));
    clipper.setClipRect(QRectF(1, 2, 3, 4));
    EXPECT_EQ(clipper.boundingRect(), QRectF(1, 2, 3, 4));
}

}  // namespace

// The angle is brought back by a turn only once it passes a whole turn, one way or the other: a
// whole turn itself is kept as given.
TEST(TransformModel, NegativeRotationWrapsOnlyBeyondAWholeTurn)
{
    // The turn is added to the start, and a whole turn is given back only below -360: -270 - 90
    // stays -360, -360 - 0.5 becomes -0.5, and -300 - 90 = -390 becomes -30.
    const struct {
        float start, turn, angle;
    } cases[] = {
        {0.0f, -360.0f, -360.0f}, {-270.0f, -90.0f, -360.0f}, {-360.0f, -0.5f, -0.5f},
        {-300.0f, -90.0f, -30.0f}, {-90.0f, -90.0f, -180.0f},
    };
    for (const auto& c : cases) {
        TransformModel m;
        m.rotate(c.start);
        m.rotate(c.turn);
        EXPECT_FLOAT_EQ(m.rotationAngle(), c.angle) << c.start << " " << c.turn;
        EXPECT_FLOAT_EQ(m.getLMVCropSettings().crop_alpha, c.angle) << c.start << " " << c.turn;
    }
    CropSettings s;
    // An angle taken over from settings follows the same limit and is kept at a whole turn.
    s.angle = -360.0;
    EXPECT_FLOAT_EQ(TransformModel(s).rotationAngle(), -360.0f);
}
