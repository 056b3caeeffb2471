// The outline a square-cornered heads-up window draws around itself, seen where no title strip
// lies under it: a window without a title bar, and the part of a titled window below its strip.
#include "UI/Panels/CHudWidget.h"
#include "Globals/Globals.h"
#include "../../Kit/tests/KitApp.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QColor kOutline(0xA4, 0xA4, 0xA4);

struct HudOutline : StageSupportGlobalsTest {
    static QImage rendered(QWidget& w)
    {
        QImage image(w.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        w.render(&image);
        return image;
    }
};

TEST_F(HudOutline, AWindowWithoutTitleBarOutlinesAllFourEdgesAndRoundsItsCorners)
{
    CHudWidget hud("", "bare", nullptr, CHudWidget::kNoTitleBar | CHudWidget::kFreeSize);
    ASSERT_FALSE(hud.titleBar());
    hud.resize(160, 90);
    const QImage image = rendered(hud);
    struct {
        QPoint at;
        bool outlined;
    } const cases[] = {
        {{80, 0}, true},   // top edge
        {{80, 89}, true},  // bottom edge
        {{0, 45}, true},   // left edge
        {{159, 45}, true}, // right edge
        {{0, 0}, false},   // the corner lies outside the rounding
        {{159, 89}, false},
        {{80, 45}, false}, // the inside shows the background only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        if (c.outlined)
            EXPECT_EQ(image.pixelColor(c.at), kOutline);
        else
            EXPECT_NE(image.pixelColor(c.at), kOutline);
    }
}

TEST_F(HudOutline, BelowTheTitleStripTheWindowsOwnOutlineClosesTheFrame)
{
    CHudWidget hud("Title", "titled", nullptr, CHudWidget::kFreeSize);
    auto* content = new QWidget;
    content->setMinimumHeight(150);
    hud.setWidget(content);
    hud.resize(160, 200);
    hud.layout()->activate();
    const int strip = hud.titleBar()->height();
    ASSERT_LT(strip, 100);
    const int below = (strip + 199) / 2;
    const QImage image = rendered(hud);
    EXPECT_EQ(image.pixelColor(80, 199), kOutline);
    EXPECT_EQ(image.pixelColor(0, below), kOutline);
    EXPECT_EQ(image.pixelColor(159, below), kOutline);
    EXPECT_NE(image.pixelColor(80, below), kOutline);
}

TEST_F(HudOutline, ARoundWindowDrawsNoOutline)
{
    CHudWidget hud("", "round", nullptr, CHudWidget::kNoTitleBar | CHudWidget::kRound | CHudWidget::kFreeSize);
    hud.resize(160, 90);
    const QImage image = rendered(hud);
    for (const QPoint p : {QPoint(80, 0), QPoint(80, 89), QPoint(0, 45), QPoint(159, 45)})
        EXPECT_NE(image.pixelColor(p), kOutline) << p.x() << "," << p.y();
}

} // namespace

LMV_XDG_SANDBOX_MAIN
