// The slideshow's layout geometry over the worked cases of its layout rules.
#include "UI/Slideshow/SlideshowLayout.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace SlideshowLayout;

namespace {
// Checks the layout functions against rectangles worked out by hand, mostly for a view of 1000 x
// 800. Margins come from fresh settings through marginsOf; with the picture size they give the
// frame and image rectangles, the image rectangle gives the zoom, and the zoom gives the scaled
// size. Rectangles are written as two corners, both inside, so a width is right - left + 1.
Margins defaults()
{
    CSlideshowSettings s;
    return marginsOf(s);
}
} // namespace

TEST(SlideshowLayout, PadRectOfAThousandByEightHundredView)
{
    // The default pad is 50 on each side: the last column is 1000 - 50 - 1 = 949 and the last row
    // 800 - 50 - 1 = 749.
    EXPECT_EQ(padRect(QSize(1000, 800), defaults()), QRect(QPoint(50, 50), QPoint(949, 749)));
    Margins m = defaults();
    m.left = 1;
    m.top = 2;
    m.right = 3;
    m.bottom = 4;
    // Four different margins expose a swapped pair: right is 100 - 3 - 1 = 96, bottom 80 - 4 - 1 =
    // 75.
    EXPECT_EQ(padRect(QSize(100, 80), m), QRect(QPoint(1, 2), QPoint(96, 75)));
}

TEST(SlideshowLayout, GeometryTable)
{
    struct Case {
        QSize picture;
        bool frameVisible;
        QRect frame;
        QRect image;
        double zoom;
        QRect scaled;
    };
    // Inside the pad and a frame of 10 there is room for 880 x 680. A 3000 x 2000 picture fills
    // the width and gets 587 rows; a 2000 x 3000 one fills the height and gets 453 columns. With
    // the frame hidden its rectangle stays the same and the image takes all of it, 900 x 607.
    const Case cases[] = {
        {QSize(3000, 2000), true, QRect(QPoint(50, 97), QPoint(949, 703)), QRect(QPoint(60, 107), QPoint(939, 693)),
         880.0 / 3000.0, QRect(0, 0, 880, 587)},
        {QSize(2000, 3000), true, QRect(QPoint(263, 50), QPoint(735, 749)), QRect(QPoint(273, 60), QPoint(725, 739)),
         453.0 / 2000.0, QRect()},
        {QSize(3000, 2000), false, QRect(QPoint(50, 97), QPoint(949, 703)), QRect(QPoint(50, 97), QPoint(949, 703)),
         900.0 / 3000.0, QRect()},
    };
    const QSize view(1000, 800);
    for (const Case& c : cases) {
        Margins m = defaults();
        m.frameVisible = c.frameVisible;
        EXPECT_EQ(frameRect(view, m, c.picture), c.frame) << c.picture.width();
        const QRect v = imageViewRect(view, m, c.picture);
        EXPECT_EQ(v, c.image) << c.picture.width();
        const QRect roi(QPoint(0, 0), QPoint(c.picture.width() - 1, c.picture.height() - 1));
        const double z = zoom(v, c.picture);
        EXPECT_DOUBLE_EQ(z, c.zoom) << c.picture.width();
        // A null rectangle in the table means that the case has no scaled size to check.
        if (!c.scaled.isNull()) {
            EXPECT_EQ(scaledImageRect(roi, z), c.scaled);
        }
    }
}

TEST(SlideshowLayout, ExactAspectKeepsTheInnerRectangle)
{
    // Pad 900 x 700, frame 10: inner 880 x 680 matches a picture of 880 x 680 exactly.
    const QRect v = imageViewRect(QSize(1000, 800), defaults(), QSize(880, 680));
    EXPECT_EQ(v, QRect(QPoint(60, 60), QPoint(939, 739)));
}

TEST(SlideshowLayout, CaptionPlacement)
{
    QFont font(QStringLiteral("DejaVu Sans"), 14);
    const QString text = QStringLiteral("Slideshow title");
    // Expected places are computed from the measured text, so they hold for whichever font the
    // system substitutes.
    const QRect b = QFontMetrics(font).boundingRect(text);
    const QRect a(QPoint(60, 107), QPoint(939, 693));
    struct Case {
        int position;
        int x; // where the text's bounding rectangle starts
        int y;
    };
    const int cx = a.left() + a.width() / 2 - b.width() / 2;
    const int cy = a.top() + a.height() / 2 - b.height() / 2;
    // right() - left() is the width less one, so the text's last column lands on 693's counterpart
    // across, 939 - 5 = 934.
    const int rx = a.right() - (b.right() - b.left()) - 5;
    const int by = a.bottom() - (b.bottom() - b.top()) - 5;
    const Case cases[] = {
        {CSlideshowSettings::kTopLeft, a.left() + 5, a.top() + 5},
        {CSlideshowSettings::kTopCenter, cx, a.top() + 5},
        {CSlideshowSettings::kTopRight, rx, a.top() + 5},
        {CSlideshowSettings::kMidLeft, a.left() + 5, cy},
        {CSlideshowSettings::kMidCenter, cx, cy},
        {CSlideshowSettings::kMidRight, rx, cy},
        {CSlideshowSettings::kBottomLeft, a.left() + 5, by},
        {CSlideshowSettings::kBottomCenter, cx, by},
        {CSlideshowSettings::kBottomRight, rx, by},
        {0, a.left() + 5, a.top() + 5},
        {CSlideshowSettings::kTop, a.left() + 5, a.top() + 5},
    };
    for (const Case& c : cases) {
        // Text bounds are relative to the baseline origin and may start at negative coordinates,
        // hence the added offset.
        const QRect r = textRect(text, font, c.position, a);
        // Drawn at r's top-left, the bounding rectangle lands at the offset position.
        EXPECT_EQ(r.topLeft() + b.topLeft(), QPoint(c.x, c.y)) << c.position;
        EXPECT_EQ(r.width(), b.width());
        EXPECT_EQ(r.height(), b.height());
    }
    // Right and bottom end five pixels inside the area.
    const QRect br = textRect(text, font, CSlideshowSettings::kBottomRight, a);
    EXPECT_EQ(br.translated(b.topLeft()).right(), a.right() - 5);
    EXPECT_EQ(br.translated(b.topLeft()).bottom(), a.bottom() - 5);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
