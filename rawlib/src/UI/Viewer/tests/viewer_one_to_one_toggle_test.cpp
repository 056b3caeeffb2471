// The 1:1 toggle of an image viewport: the first press shows the image at full size, the next
// goes back to where the view was (the fit, or the zoom step the user had chosen).
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "SizedImageItem.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "../../../../testsupport/OffscreenTestMain.h"

namespace {

// Twice the viewport's size: it opens fitted, at the step of half size.
void open(ImageViewportItem& vp)
{
    vp.setImageItem(new SizedItem(QSizeF(1600, 1200)));
    vp.setSize(QSizeF(800, 600));
}

TEST(OneToOneToggle, FromTheFitItShowsFullSizeAndThenFitsAgain)
{
    ImageViewportItem vp;
    open(vp);
    ASSERT_TRUE(vp.fitToScreen());
    vp.toggleZoomOneToOne();
    EXPECT_EQ(vp.zoomIndex(), 0);
    EXPECT_TRUE(vp.oneToOne());
    EXPECT_FALSE(vp.fitToScreen());
    vp.toggleZoomOneToOne();
    EXPECT_TRUE(vp.fitToScreen()) << "back to the fit it came from";
    EXPECT_FALSE(vp.oneToOne());
}

TEST(OneToOneToggle, FromAChosenStepItShowsFullSizeAndThenThatStepAgain)
{
    for (int step : {-3, -1, 2}) {
        SCOPED_TRACE(step);
        ImageViewportItem vp;
        open(vp);
        vp.setFitToScreen(false);
        vp.setZoomIndex(step, false);
        ASSERT_EQ(vp.zoomIndex(), step);
        vp.toggleZoomOneToOne();
        EXPECT_EQ(vp.zoomIndex(), 0);
        EXPECT_TRUE(vp.oneToOne());
        vp.toggleZoomOneToOne();
        EXPECT_EQ(vp.zoomIndex(), step);
        EXPECT_FALSE(vp.oneToOne());
        EXPECT_FALSE(vp.fitToScreen());
        // And round again: the toggle keeps alternating.
        vp.toggleZoomOneToOne();
        EXPECT_EQ(vp.zoomIndex(), 0);
        vp.toggleZoomOneToOne();
        EXPECT_EQ(vp.zoomIndex(), step);
    }
}

// The fit toggle alternates between the fit and the step the user had chosen; after a 1:1
// press it fits first, whatever it did before.
TEST(FitToggle, AlternatesBetweenTheFitAndTheChosenStepAndFitsAfterOneToOne)
{
    ImageViewportItem vp;
    open(vp);
    vp.setFitToScreen(false);
    vp.setZoomIndex(-1, false);
    vp.toggleZoomFit();
    EXPECT_TRUE(vp.fitToScreen());
    vp.toggleZoomFit();
    EXPECT_FALSE(vp.fitToScreen());
    EXPECT_EQ(vp.zoomIndex(), -1) << "back at the chosen step";
    vp.toggleZoomFit();
    EXPECT_TRUE(vp.fitToScreen()) << "and round again";

    vp.toggleZoomOneToOne();
    ASSERT_EQ(vp.zoomIndex(), 0);
    vp.toggleZoomFit();
    EXPECT_TRUE(vp.fitToScreen()) << "after 1:1 the fit toggle fits";
    EXPECT_FALSE(vp.oneToOne());
}

// Asking for 1:1 (not the toggle) shows full size from any step and stays there when asked again.
TEST(OneToOneToggle, AskingForOneToOneShowsFullSizeAndStaysThere)
{
    ImageViewportItem vp;
    open(vp);
    vp.setFitToScreen(false);
    vp.setZoomIndex(-2, false);
    vp.setZoomOneToOne();
    EXPECT_EQ(vp.zoomIndex(), 0);
    EXPECT_FALSE(vp.fitToScreen());
    vp.setZoomOneToOne();
    EXPECT_EQ(vp.zoomIndex(), 0);
}

} // namespace

LMV_OFFSCREEN_TEST_MAIN(QApplication)
