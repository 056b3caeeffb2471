// The crop item's edges and corners dragged along paths of several steps: an edge moved inwards
// and outwards keeps its opposite edge, and a corner that passes over the opposite row on its way
// ends where a straight drag to the same place ends.
#include "ToolFixture.h"

#include "UI/Tools/CroppingItem.h"
#include "UI/Tools/ToolAssets.h"

using namespace toolfixture;
using namespace ToolAssets;

namespace {

using CropDragPath = CropDragScene;

TEST_F(CropDragPath, AnEdgeMovedInOrOutKeepsTheOppositeEdge)
{
    const QRectF r(100, 100, 200, 150);  // right 300, bottom 250
    const struct {
        QList<QPointF> path;
        QRectF rect;
    } cases[] = {
        {{{100, 180}, {150, 180}}, QRectF(150, 100, 150, 150)},              // left edge in
        {{{100, 180}, {120, 180}, {40, 180}}, QRectF(40, 100, 260, 150)},     // left edge in, then out
        {{{100, 180}, {130, 180}, {170, 180}}, QRectF(170, 100, 130, 150)},   // left edge in twice
        {{{300, 180}, {250, 180}, {350, 180}}, QRectF(100, 100, 250, 150)},   // right edge in, then out
        {{{200, 100}, {200, 130}, {200, 60}}, QRectF(100, 60, 200, 190)},     // top edge in, then out
        {{{200, 250}, {200, 200}, {200, 280}}, QRectF(100, 100, 200, 180)},   // bottom edge in, then out
        {{{300, 180}, {50, 180}, {80, 180}}, QRectF(80, 100, 20, 150)},      // right edge flipped past the left, then back a little
    };
    for (const auto& c : cases) {
        start(r);
        ASSERT_TRUE(drag(crop, c.path));
        EXPECT_EQ(sentRect(), c.rect) << c.path.first().x() << "," << c.path.first().y() << " to "
                                      << c.path.last().x() << "," << c.path.last().y();
    }
}

TEST_F(CropDragPath, ACornerPassingOverTheOppositeRowEndsAsAStraightDragDoes)
{
    const QRectF r(100, 100, 200, 150);  // right 300, bottom 250
    const struct {
        QList<QPointF> path;
        QRectF rect;
    } cases[] = {
        {{{100, 100}, {200, 300}}, QRectF(200, 250, 100, 50)},               // straight below the bottom
        {{{100, 100}, {200, 250}, {200, 300}}, QRectF(200, 250, 100, 50)},   // over the bottom row first
        {{{100, 100}, {150, 250}, {200, 300}}, QRectF(200, 250, 100, 50)},
        {{{100, 100}, {200, 250}, {200, 200}}, QRectF(200, 200, 100, 50)},   // onto the row and back up
    };
    for (const auto& c : cases) {
        start(r);
        ASSERT_TRUE(drag(crop, c.path));
        EXPECT_EQ(sentRect(), c.rect) << c.path.size() << " steps to " << c.path.last().x() << ","
                                      << c.path.last().y();
    }
}

} // namespace

LMV_TOOL_TEST_MAIN
