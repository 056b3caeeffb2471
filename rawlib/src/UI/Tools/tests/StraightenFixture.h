#pragma once
// The straighten tool on a version of a real photograph shown 600 by 400, and its drawing caught
// mid-drag.
#include "ToolFixture.h"

#include "UI/Tools/StraightenTool.h"
#include "UI/Tools/ToolAssets.h"

#include <QImage>
#include <QPainter>

namespace toolfixture {

class Straighten : public ToolScene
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
    // The tool made anew, as switching it off and on makes it.
    StraightenTool* tool()
    {
        item->straightenToolEnabled(false);
        item->straightenToolEnabled(true);
        return item->straightenLine();
    }
    double angle()
    {
        bool found = false;
        return lastOptions()->getDouble(ToolAssets::kRotateAngle, 0, found);
    }
    // A press at `o` and a move to `end` on `t`, then what it draws painted on a transparent
    // 400 by 400 image.
    void paintMidDrag(StraightenTool* t, QPointF o, QPointF end, QImage& image)
    {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        place(press, o, o, o);
        press.setAccepted(false);
        scene.sendEvent(t, &press);
        ASSERT_TRUE(press.isAccepted());
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        place(move, end, o, o);
        scene.sendEvent(t, &move);

        image = QImage(400, 400, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        t->paint(&p, nullptr, nullptr);
    }

    AssetPtr<VersionAsset> v;
};

} // namespace toolfixture
