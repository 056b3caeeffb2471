// A flat pixel of a painted panel is lit by the cosine of the angle its light makes with the
// panel's normal, whichever way across the light lies off the pixel.
#include "UI/Panels/BPanel.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(PaintedPanelLight, AFlatPixelIsLitByTheCosineOfTheLightsAngleEitherWayAcross)
{
    const struct {
        const char* what;
        float dx, dy, dz;
        int level; // 255 times dz over the light's distance, cut toward zero
    } cases[] = {
        {"straight above", 0, 0, 4, 255},
        {"off along the row", 3, 0, 4, 204},
        {"off along the column", 0, 3, 4, 204},
        {"off the other way along the column", 0, -3, 4, 204},
        {"off both ways", 3, 4, 12, 235},
        {"off both ways, the column farther", 4, 12, 3, 58},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        BPanel panel;
        panel.dirty = true;
        panel.width = 40;
        panel.height = 40;
        panel.radius = 0;
        panel.reach = 1e30f; // no fall-off
        panel.redGain = panel.greenGain = panel.blueGain = 1;
        panel.redOffset = panel.greenOffset = panel.blueOffset = 0;
        panel.img = nullptr;
        const int x = 20, y = 20;
        panel.lightX = x + k.dx;
        panel.lightY = y + k.dy;
        panel.lightZ = k.dz;
        const QRgb px = panel.image(false)->pixel(x, y);
        EXPECT_EQ(qRed(px), k.level);
        EXPECT_EQ(qGreen(px), k.level);
        EXPECT_EQ(qBlue(px), k.level);
        delete panel.img;
    }
}

} // namespace
