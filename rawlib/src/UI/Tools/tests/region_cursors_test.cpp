// The region cursors on the main layer, where no region can be made: a version made hot on its
// main layer takes a region cursor away for pan, for good (a pan override held and let go
// afterwards comes back to pan, not to the region cursor), and leaves every other mode alone.
#include "ToolFixture.h"

#include <QMenu>

using namespace toolfixture;

namespace {

TEST_F(ToolScene, TheMainLayerTurnsOnlyARegionCursorIntoPan)
{
    AssetPtr<VersionAsset> v = show(QStringLiteral("astronaut.png"), QSize(64, 64));
    ASSERT_EQ(v->settingsAsset()->settings.curLayer, Settings::kMainLayerId);
    const struct {
        DorrinToolBar::cursorModes mode;
        DorrinToolBar::cursorModes after;
    } cases[] = {{DorrinToolBar::CUR_ZOOM, DorrinToolBar::CUR_ZOOM},   {DorrinToolBar::CUR_ROTATE, DorrinToolBar::CUR_ROTATE},
                 {DorrinToolBar::CUR_CIRC, DorrinToolBar::CUR_PAN},    {DorrinToolBar::CUR_POLY, DorrinToolBar::CUR_PAN},
                 {DorrinToolBar::CUR_CURV, DorrinToolBar::CUR_PAN},    {DorrinToolBar::CUR_BRUSH, DorrinToolBar::CUR_PAN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(DorrinToolBar::cursorModeToCString(c.mode));
        bar.setCursorMode(DorrinToolBar::CUR_ZOOM);
        bar.setCursorMode(c.mode);
        ASSERT_EQ(bar.cursorMode(), c.mode);
        Commander::instance()->setHotness(v);
        EXPECT_EQ(bar.cursorMode(), c.after);
        EXPECT_EQ(bar.regionMenu()->menuAction()->isChecked(), false);
        EXPECT_EQ(bar.stackDepth(), 1) << "the mode replaced, not stacked over";
    }
}

TEST_F(ToolScene, APanOverrideAfterTheMainLayerTookTheRegionCursorEndsInPan)
{
    bar.setCursorMode(DorrinToolBar::CUR_CIRC);
    ASSERT_TRUE(bar.regionMenu()->menuAction()->isChecked());
    show(QStringLiteral("astronaut.png"), QSize(64, 64));
    ASSERT_EQ(bar.cursorMode(), DorrinToolBar::CUR_PAN);
    // The pan override as the main window holds and lets it go.
    bar.setCursorMode(DorrinToolBar::CUR_PAN, true);
    bar.restoreCursorMode();
    EXPECT_EQ(bar.cursorMode(), DorrinToolBar::CUR_PAN);
    EXPECT_FALSE(bar.regionMenu()->menuAction()->isChecked());
    EXPECT_EQ(DorrinToolBar::currentMode(), DorrinToolBar::CUR_PAN);
}

} // namespace

LMV_TOOL_TEST_MAIN
