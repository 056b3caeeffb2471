// The crop fitting's reach along the crop's diagonals to the nearest edge line of the frame.
#include "Asset/CropServices.h"

#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(CropReach, NearestEdgeAlongEitherDiagonal)
{
    const QPolygonF square(QRectF(0, 0, 100, 100));
    struct Case
    {
        QPointF centre;
        double aspect;
        double reach;
    } cases[] = {
        {{50, 50}, 1.0, 50 * std::sqrt(2.0)},              // the corners
        {{50, 50}, 2.0, std::hypot(50.0, 25.0)},           // the side edges before top and bottom
        {{50, 50}, 0.5, std::hypot(25.0, 50.0)},           // top and bottom before the sides
        {{20, 50}, 1.0, 20 * std::sqrt(2.0)},              // the nearer left edge
        {{50, 90}, 1.0, 10 * std::sqrt(2.0)},              // the nearer bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x() << "," << c.centre.y() << " aspect " << c.aspect);
        EXPECT_NEAR(CropServices::diagonalReach(square, c.centre, c.aspect), c.reach, 1e-9);
    }
}

TEST(CropReach, RotatedFrameIsMeasuredAlongItsOwnEdges)
{
    // A square turned by 45 degrees about its centre: each diagonal runs along two of its edges
    // (meeting them far off or never) and meets the other two at the inscribed radius.
    QTransform turn;
    turn.translate(50, 50).rotate(45).translate(-50, -50);
    const QPolygonF diamond = turn.map(QPolygonF(QRectF(0, 0, 100, 100)));
    EXPECT_NEAR(CropServices::diagonalReach(diamond, QPointF(50, 50), 1.0), 50.0, 1e-6);
}

} // namespace
