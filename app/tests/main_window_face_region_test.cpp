// A face picked in the panel is shown with room around it; the room that would fall left of or
// above the picture starts at the picture's edge instead.
#include "MainWindow.h"
#include "MainWindowForm.h"

#include "FaceSelectionWidget.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "LoaderTestHelpers.h"
#include "MainWindowTestHelpers.h"
#include "PageGridView.h"
#include "PageItemWidget.h"

#include <memory>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

class FaceRegionFixture : public StandaloneWindowTest {
protected:
    void TearDown() override
    {
        w.reset();
        StandaloneWindowTest::TearDown();
    }
    // The window on the astronaut photograph, shown and settled, with its picture and face panel.
    void showAstronaut()
    {
        w.reset(new MainWindow(nullptr, nullptr, standaloneOptions({photo("astronaut.png")})));
        w->showNormal();
        w->resize(1400, 860);
        ASSERT_TRUE(settled(*w));
        area = w->form()->pageGridView->activeCell()->area();
        panel = w->form()->faceSelectionWidget;
    }

    std::unique_ptr<MainWindow> w;
    ImageArea* area = nullptr;
    FaceSelectionWidget* panel = nullptr;
};

}  // namespace

// A face whose room would start left of (above) the picture is shown as the face whose room
// starts exactly at the edge, and not as the one whose room starts a pixel inside it.
TEST_F(FaceRegionFixture, RoomPastThePicturesEdgeStartsAtTheEdge)
{
    ASSERT_NO_FATAL_FAILURE(showAstronaut());
    // Each face is picked after the same one in the middle, so every pick starts from one view.
    const auto shownFor = [&](const QRect& face) {
        emit panel->faceSelected(QRect(200, 200, 101, 80));
        emit panel->faceSelected(face);
        return area->shownRegion();
    };
    struct Case {
        const char* name;
        QRect past, atEdge, inside;  // room from -20 (kept at 0), from 0, from 1
    };
    const Case cases[] = {
        // Wide and tall faces whose room is nearly the picture: the view is fitted to the room's
        // width (height) and zoomed out, whatever the window's size.
        {"left", QRect(105, 200, 250, 60), QRect(125, 200, 250, 60), QRect(126, 200, 250, 60)},
        {"top", QRect(200, 105, 60, 250), QRect(200, 125, 60, 250), QRect(200, 126, 60, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF past = shownFor(c.past);
        const QRectF atEdge = shownFor(c.atEdge);
        const QRectF inside = shownFor(c.inside);
        EXPECT_EQ(past, atEdge);
        EXPECT_NE(past, inside);
        EXPECT_TRUE(past.contains(QRectF(c.past).center()));
    }
}

// A face in the middle of the picture is shown with half its width (height) again on each side,
// centred on the face: a tall face's room sets the shown height, a wide face's the shown width.
TEST_F(FaceRegionFixture, AFaceIsShownCentredWithHalfItsSizeAgainOnEachSide)
{
    ASSERT_NO_FATAL_FAILURE(showAstronaut());
    struct Case {
        const char* name;
        QRect face;
        QRectF room;  // the face with half its size around it
        bool tall;
    };
    const Case cases[] = {
        {"tall", QRect(150, 100, 100, 150), QRectF(100, 25, 200, 300), true},
        {"wide", QRect(100, 220, 170, 40), QRectF(15, 200, 340, 80), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emit panel->faceSelected(c.face);
        const QRectF shown = area->shownRegion();
        EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(c.room))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        if (c.tall)
            EXPECT_LT(shown.height(), c.room.height() * 1.05) << shown.height();
        else
            EXPECT_LT(shown.width(), c.room.width() * 1.05) << shown.width();
        EXPECT_NEAR(shown.center().x(), QRectF(c.face).center().x(), 2.0);
        EXPECT_NEAR(shown.center().y(), QRectF(c.face).center().y(), 2.0);
    }
}
