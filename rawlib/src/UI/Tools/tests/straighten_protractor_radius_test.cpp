// While a straighten line is dragged, the protractor draws a radius from the line's start back
// the other way from the line, whatever the line's direction.
#include "ToolFixture.h"

#include "UI/Tools/StraightenTool.h"

#include <QPainter>

#include <cmath>

using namespace toolfixture;

namespace {

class StraightenProtractor : public ToolScene
{
protected:
    void SetUp() override
    {
        ToolScene::SetUp();
        v = show(QStringLiteral("coffee.png"), QSize(600, 400));
        settle();
    }
    void TearDown() override
    {
        v.reset();
        ToolScene::TearDown();
    }
    AssetPtr<VersionAsset> v;
};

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
        item->straightenToolEnabled(false);
        item->straightenToolEnabled(true);
        StraightenTool* t = item->straightenLine();
        ASSERT_NE(t, nullptr);
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        place(press, o, o, o);
        press.setAccepted(false);
        scene.sendEvent(t, &press);
        ASSERT_TRUE(press.isAccepted());
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        place(move, c.end, o, o);
        scene.sendEvent(t, &move);

        QImage image(400, 400, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            t->paint(&p, nullptr, nullptr);
        }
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
