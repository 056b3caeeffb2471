// While a straighten line is dragged, the protractor draws a radius from the line's start back
// the other way from the line, whatever the line's direction.
#include "StraightenFixture.h"

#include <cmath>

using namespace toolfixture;

namespace {

using StraightenProtractor = Straighten;

TEST_F(StraightenProtractor, ARadiusRunsFromTheStartBackAwayFromTheLine)
{
    const QPointF o(200, 200);
    const struct {
        const char* what;
        QPointF end;
    } cases[] = {
        {"to the right", {320, 200}},
        {"to the left", {80, 200}},
        {"down and right", {304, 260}},
        {"up and left", {96, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StraightenTool* t = tool();
        ASSERT_NE(t, nullptr);
        QImage image;
        ASSERT_NO_FATAL_FAILURE(paintMidDrag(t, o, c.end, image));
        auto paintedNear = [&](QPointF at) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (qAlpha(image.pixel(qBound(0, int(at.x()) + dx, 399), qBound(0, int(at.y()) + dy, 399))) > 64)
                        return true;
            return false;
        };
        const QPointF d = c.end - o;
        const double len = std::hypot(d.x(), d.y());
        const QPointF back = -d / len;
        // The radius is as long as the line here (shorter than the protractor's cap).
        for (const double f : {0.2, 0.35, 0.5, 0.65, 0.8}) {
            const QPointF at = o + back * (f * len);
            EXPECT_TRUE(paintedNear(at)) << "nothing drawn at " << at.x() << "," << at.y();
        }
        item->straightenToolEnabled(false);
    }
}

} // namespace

LMV_TOOL_TEST_MAIN
