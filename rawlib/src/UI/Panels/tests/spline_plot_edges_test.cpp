// The spline plot's curve stays inside its square: a curve whose last point lies short of the
// right edge is drawn on to the edge, and never over the frame outside it.
#include "Utilities/Spline.h"
#include "UI/Panels/SplineWidget.h"
#include "../../Kit/tests/KitApp.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(SplinePlot, TheCurveEndsAtTheSquaresRightEdgeAndLeavesTheFrameOutsideIt)
{
    kitApp();
    Spline spline;
    const double xs[] = {0.0, 0.4, 0.8};
    const double ys[] = {0.0, 0.5, 0.5};
    spline.init(3, xs, ys);
    SplineWidget w;
    w.resize(100, 60);
    w.spline = &spline;
    const QRect square = w.plotSquare();
    ASSERT_EQ(square, QRect(20, 0, 60, 60));
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w.render(&image);
    auto reddish = [&](int x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 60 && c.red() > c.blue() + 60)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(reddish(square.right() - 3)) << "the curve runs on past its last point";
    // The frame's outer column, just right of the square, keeps the frame's colour all down.
    for (int y = 0; y < image.height(); ++y)
        EXPECT_EQ(image.pixelColor(square.right() + 1, y), QColor(Qt::darkBlue)) << y;
}
