// A pinch on the image view zooms by the pinch's scale, when the view takes wheel zooms at all, and
// the view consumes every pinch it is given, zooming or not.
#include "SingleImageArea.h"

#include "ViewTestHelpers.h"

#include <QApplication>
#include <QGestureEvent>
#include <QPinchGesture>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct PinchFixture : ::testing::Test {
    void SetUp() override
    {
        view.resize(900, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setLmvImage(doc);
    }

    // Delivers a pinch as the application does; returns whether the view took it as handled.
    bool pinch(QPinchGesture::ChangeFlags flags, double scale)
    {
        QPinchGesture gesture;
        gesture.setChangeFlags(flags);
        gesture.setScaleFactor(scale);
        QGestureEvent event(QList<QGesture*>{&gesture});
        return QApplication::sendEvent(&view, &event);
    }

    SingleImageArea view;
    SharedLmvImage doc = viewtest::document();
};

}  // namespace

TEST_F(PinchFixture, APinchZoomsByItsScaleOnlyWhenTheScaleChangedAndWheelZoomIsOn)
{
    struct Case {
        const char* name;
        QPinchGesture::ChangeFlags flags;
        bool wheelZoom;
        bool zooms;
    };
    const Case cases[] = {
        {"scale changed", QPinchGesture::ScaleFactorChanged, true, true},
        {"scale and centre changed", QPinchGesture::ScaleFactorChanged | QPinchGesture::CenterPointChanged, true,
         true},
        {"only the centre moved", QPinchGesture::CenterPointChanged, true, false},
        {"only turned", QPinchGesture::RotationAngleChanged, true, false},
        {"wheel zoom switched off", QPinchGesture::ScaleFactorChanged, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.enableWheelEvents(true);
        view.setZoom(0.5f);
        ASSERT_FLOAT_EQ(view.zoom(), 0.5f);
        view.enableWheelEvents(c.wheelZoom);
        EXPECT_TRUE(pinch(c.flags, 2.0)) << "a pinch is consumed by the view";
        EXPECT_FLOAT_EQ(view.zoom(), c.zooms ? 1.0f : 0.5f);
    }
}

TEST_F(PinchFixture, PinchingInAndOutKeepsToTheZoomLimits)
{
    view.setZoom(1.0f);
    pinch(QPinchGesture::ScaleFactorChanged, 0.5);
    EXPECT_FLOAT_EQ(view.zoom(), 0.5f);
    pinch(QPinchGesture::ScaleFactorChanged, 100.0);
    EXPECT_FLOAT_EQ(view.zoom(), 3.0f);
    pinch(QPinchGesture::ScaleFactorChanged, 0.001);
    EXPECT_NEAR(view.zoom(), view.minimumZoom(), 1e-6);
}
