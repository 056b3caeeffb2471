// The zoom label's text for a step of the zoom slider: a step past either end of the zoom table
// reads as that end's zoom, never as an empty one.
#include "UI/Tools/DorrinToolBar.h"
#include "../../../Globals/tests/XdgSandbox.h"

TEST(ZoomTexts, StepsInsideAndPastTheTable)
{
    const struct {
        int step;
        const char* text;
    } zooms[] = {{0, "100%"}, {6, "800%"},  {7, "800%"},   {8, "800%"}, {1000, "800%"},
                 {-10, "3%"}, {-11, "3%"},  {-1000, "3%"}};
    for (const auto& z : zooms)
        EXPECT_EQ(DorrinToolBar::zoomString(z.step), z.text) << z.step;
}

LMV_XDG_SANDBOX_MAIN
