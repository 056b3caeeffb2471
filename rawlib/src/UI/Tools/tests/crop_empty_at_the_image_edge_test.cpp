// A crop emptied by dragging its left or top side onto the opposite side, where that side lies one
// pixel in from the image's left or top border: the pixel it keeps is still the one on the dragged
// side (the first column or row of the image), and the fixed side stays where it is.
#include "ToolFixture.h"

#include "UI/Tools/CroppingItem.h"

using namespace toolfixture;

namespace {

class CropEmptyAtTheImageEdge : public CropDragScene
{
};

TEST_F(CropEmptyAtTheImageEdge, KeepsThePixelOnTheDraggedSide)
{
    const struct {
        const char* what;
        QRectF start;
        QPointF corner, past, onto;
        QRectF rect;
    } cases[] = {
        // The top-right corner past the left edge (at x 1) to the border, then onto column 1: the
        // corner now drags the left side, the old left edge is the fixed right side.
        {"left side onto a right side at column 1", QRectF(1, 100, 200, 150), {201, 100}, {0, 50}, {1, 50},
         QRectF(0, 50, 1, 200)},
        // The bottom-right corner above the top edge (at y 1) to the border, then onto row 1.
        {"top side onto a bottom side at row 1", QRectF(100, 1, 200, 150), {300, 151}, {350, 0}, {350, 1},
         QRectF(100, 0, 250, 1)},
        // One pixel further in: the same rule, away from the border.
        {"left side onto a right side at column 2", QRectF(2, 100, 200, 150), {202, 100}, {0, 50}, {2, 50},
         QRectF(1, 50, 1, 200)},
        {"top side onto a bottom side at row 2", QRectF(100, 2, 200, 150), {300, 152}, {350, 0}, {350, 2},
         QRectF(100, 1, 250, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.start);
        ASSERT_TRUE(drag(crop, {c.corner, c.past, c.onto}));
        const QRectF sent = sentRect();
        EXPECT_EQ(sent, c.rect) << sent.x() << "," << sent.y() << " " << sent.width() << "x" << sent.height();
    }
}

} // namespace

LMV_TOOL_TEST_MAIN
