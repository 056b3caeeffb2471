// A crop corner dragged exactly onto the opposite corner's row or column (past it on the other
// axis) and then on ends where a straight drag to the same place ends, either way on.
#include "ToolFixture.h"

#include "UI/Tools/CroppingItem.h"
#include "UI/Tools/ToolAssets.h"

using namespace toolfixture;
using namespace ToolAssets;

namespace {

class CropCornerOnLine : public CropDragScene
{
protected:
    // The crops left by a drag from `from` straight to `end`, and by one by way of `onLine`.
    void dragBothWays(QRectF r, QPointF from, QPointF onLine, QPointF end, QRectF& straight, QRectF& via)
    {
        start(r);
        ASSERT_TRUE(drag(crop, {from, end}));
        straight = sentRect();
        start(r);
        ASSERT_TRUE(drag(crop, {from, onLine, end}));
        via = sentRect();
    }
};

TEST_F(CropCornerOnLine, EndsAsAStraightDragToTheSamePlaceDoes)
{
    const QRectF r(100, 100, 200, 150); // left 100, top 100, right 300, bottom 250
    const struct {
        const char* what;
        QPointF corner, onLine, end;
    } cases[] = {
        {"top right onto the left column", {300, 100}, {100, 300}, {50, 300}},
        {"top right onto the left column, back", {300, 100}, {100, 300}, {150, 300}},
        {"bottom left onto the top row", {100, 250}, {350, 100}, {350, 60}},
        {"bottom left onto the top row, back", {100, 250}, {350, 100}, {350, 150}},
        {"bottom right onto the left column", {300, 250}, {100, 50}, {50, 50}},
        {"bottom right onto the left column, back", {300, 250}, {100, 50}, {150, 50}},
        // The corners that reach the line from the left or from above.
        {"top left onto the right column", {100, 100}, {300, 300}, {350, 300}},
        {"top left onto the right column, back", {100, 100}, {300, 300}, {250, 300}},
        {"top left onto the bottom row", {100, 100}, {350, 250}, {350, 300}},
        {"top left onto the bottom row, back", {100, 100}, {350, 250}, {350, 200}},
        {"top right onto the bottom row", {300, 100}, {50, 250}, {50, 300}},
        {"top right onto the bottom row, back", {300, 100}, {50, 250}, {50, 200}},
        {"bottom left onto the right column", {100, 250}, {300, 50}, {350, 50}},
        {"bottom left onto the right column, back", {100, 250}, {300, 50}, {250, 50}},
        {"bottom right onto the top row", {300, 250}, {50, 100}, {50, 60}},
        {"bottom right onto the top row, back", {300, 250}, {50, 100}, {50, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QRectF straight, via;
        ASSERT_NO_FATAL_FAILURE(dragBothWays(r, c.corner, c.onLine, c.end, straight, via));
        ASSERT_GT(straight.width() * straight.height(), 0.0);
        EXPECT_EQ(via, straight) << via.x() << "," << via.y() << " " << via.width() << "x" << via.height() << " against "
                                 << straight.x() << "," << straight.y() << " " << straight.width() << "x" << straight.height();
    }
}

// The same for each edge dragged onto the opposite edge and on, either way.
TEST_F(CropCornerOnLine, AnEdgeOnTheOppositeEdgeEndsAsAStraightDragDoes)
{
    const QRectF r(100, 100, 200, 150);
    const struct {
        const char* what;
        QPointF edge, onLine, end;
    } cases[] = {
        {"right edge onto the left, back", {300, 180}, {100, 180}, {150, 180}},
        {"right edge onto the left, on", {300, 180}, {100, 180}, {50, 180}},
        {"bottom edge onto the top, back", {200, 250}, {200, 100}, {200, 150}},
        {"bottom edge onto the top, on", {200, 250}, {200, 100}, {200, 50}},
        {"left edge onto the right, back", {100, 180}, {300, 180}, {250, 180}},
        {"left edge onto the right, on", {100, 180}, {300, 180}, {350, 180}},
        {"top edge onto the bottom, back", {200, 100}, {200, 250}, {200, 200}},
        {"top edge onto the bottom, on", {200, 100}, {200, 250}, {200, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QRectF straight, via;
        ASSERT_NO_FATAL_FAILURE(dragBothWays(r, c.edge, c.onLine, c.end, straight, via));
        EXPECT_EQ(via, straight);
    }
}

} // namespace

LMV_TOOL_TEST_MAIN
