// A bottom corner dropped on the line of an edge it does not move (the top edge's row, or for the
// bottom-right corner the left edge's column) leaves an empty crop: it is a pixel across, and the
// edge stays where it was, the pixel on the side the corner came from.
#include "ToolFixture.h"

#include "UI/Tools/CroppingItem.h"

using namespace toolfixture;

namespace {

class CropCornerOnFixedEdge : public CropDragScene
{
};

TEST_F(CropCornerOnFixedEdge, IsAPixelAcrossOnTheSideItCameFrom)
{
    const QRectF r(100, 100, 200, 150);  // left 100, top 100, right 300, bottom 250
    const struct {
        const char* what;
        QPointF corner, to;
        QRectF rect;
    } cases[] = {
        // The bottom-right corner onto the top row, from the left edge's column on.
        {"bottom right onto the top-left corner", {300, 250}, {100, 100}, QRectF(100, 100, 1, 1)},
        {"bottom right onto the top row, inside", {300, 250}, {200, 100}, QRectF(100, 100, 100, 1)},
        {"bottom right straight up onto the top row", {300, 250}, {300, 100}, QRectF(100, 100, 200, 1)},
        {"bottom right onto the top row, past the right", {300, 250}, {350, 100}, QRectF(100, 100, 250, 1)},
        // The bottom-right corner onto the left column, above, along and below it.
        {"bottom right onto the left column, above the top", {300, 250}, {100, 50}, QRectF(100, 50, 1, 50)},
        {"bottom right onto the left column, inside", {300, 250}, {100, 200}, QRectF(100, 100, 1, 100)},
        {"bottom right straight left onto the left column", {300, 250}, {100, 250}, QRectF(100, 100, 1, 150)},
        {"bottom right onto the left column, below", {300, 250}, {100, 300}, QRectF(100, 100, 1, 200)},
        // The bottom-left corner onto the top row, from past the left to its own column.
        {"bottom left onto the top row, past the left", {100, 250}, {50, 100}, QRectF(50, 100, 250, 1)},
        {"bottom left straight up onto the top row", {100, 250}, {100, 100}, QRectF(100, 100, 200, 1)},
        {"bottom left onto the top row, inside", {100, 250}, {200, 100}, QRectF(200, 100, 100, 1)},
        {"bottom left onto the top-right corner", {100, 250}, {300, 100}, QRectF(299, 100, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(r);
        ASSERT_TRUE(drag(crop, {c.corner, c.to}));
        const QRectF sent = sentRect();
        EXPECT_EQ(sent, c.rect) << sent.x() << "," << sent.y() << " " << sent.width() << "x" << sent.height();
    }
}

} // namespace

LMV_TOOL_TEST_MAIN
