/*
 * Sends mouse, wheel and key input to the slider and spin box wrappers and records their signals
 * with spies. The two-argument valueChanged carries a flag that is true for slider drags and spin
 * box edits, and false for page steps and double-click resets. slidingStopped closes a drag or a
 * wheel turn. Setting a value from code is silent for the slider and the integer spin box, but not
 * for the double one.
 */
#include "SliderWrapper.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Fills a style option from the slider's current state and asks the style where it draws the
// handle. The result depends on the value, so call it after setValue.
QPoint handleCentre(SliderWrapper& slider)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.upsideDown = false;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

struct Fixture {
    SliderWrapper slider;
    Fixture()
    {
        slider.setOrientation(Qt::Horizontal);
        // Set before any test assigns a value, because a slider clamps values to its current
        // range.
        slider.setRange(0, 100);
        slider.resize(200, 24);
        // With tracking on, the value changes during the drag and not just on release, which the
        // drag test needs.
        slider.setTracking(true);
        slider.show();
    }
};
}  // namespace

TEST(SliderWrapper, DragReportsSlidingAndOneStopOnRelease)
{
    Fixture f;
    f.slider.setValue(10);
    QSignalSpy values(&f.slider, SIGNAL(valueChanged(int, bool)));
    QSignalSpy stopped(&f.slider, SIGNAL(slidingStopped()));
    const QPoint start = handleCentre(f.slider);
    QTest::mousePress(&f.slider, Qt::LeftButton, Qt::NoModifier, start);
    // Ten moves of 4 pixels each, from 4 to 40, so the drag passes through intermediate values.
    for (int dx = 4; dx <= 40; dx += 4) {
        QMouseEvent move(QEvent::MouseMove, start + QPoint(dx, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f.slider, &move);
    }
    QTest::mouseRelease(&f.slider, Qt::LeftButton, Qt::NoModifier, start + QPoint(40, 0));
    // Stops here if nothing was recorded, since the flag loop below would pass on an empty spy.
    ASSERT_GT(values.count(), 0);
    for (const auto& call : values)
        EXPECT_TRUE(call.at(1).toBool());
    EXPECT_GT(f.slider.value(), 10);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(f.slider.isSliding());
}

TEST(SliderWrapper, GroovePageIsNotSlidingAndDoesNotStop)
{
    Fixture f;
    f.slider.setValue(0);
    f.slider.setPageStep(10);
    QSignalSpy values(&f.slider, SIGNAL(valueChanged(int, bool)));
    QSignalSpy stopped(&f.slider, SIGNAL(slidingStopped()));
    // Triggers the page step directly, so no mouse position is involved: 0 plus a page of 10 gives
    // 10.
    f.slider.triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).toInt(), 10);
    EXPECT_FALSE(values.at(0).at(1).toBool());
    EXPECT_EQ(stopped.count(), 0);
}

TEST(SliderWrapper, DoubleClickResetsOnlyWhenADifferentDefaultIsSet)
{
    struct Case {
        QVariant def;
        int value;
        // An invalid QVariant stands for no default. A default equal to the value changes nothing,
        // so only 50 against 30 resets.
        bool resets;
    } cases[] = {{QVariant(), 30, false}, {QVariant(30), 30, false}, {QVariant(50), 30, true}};
    for (const auto& c : cases) {
        Fixture f;
        f.slider.setDefault(c.def);
        f.slider.setValue(c.value);
        QList<QString> order;
        QObject::connect(&f.slider, QOverload<int, bool>::of(&SliderWrapper::valueChanged),
                         [&](int v, bool s) { order << QStringLiteral("value %1 %2").arg(v).arg(s); });
        QObject::connect(&f.slider, &SliderWrapper::sliderDoubleClicked, [&] { order << QStringLiteral("double"); });
        QTest::mouseDClick(&f.slider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 12));
        if (c.resets) {
            // The reset comes before the double-click signal, so a listener to the latter already
            // sees 50. The trailing 0 is the false sliding flag.
            EXPECT_EQ(order, (QList<QString>{QStringLiteral("value 50 0"), QStringLiteral("double")}));
            EXPECT_EQ(f.slider.value(), 50);
        } else {
            EXPECT_EQ(order, QList<QString>{QStringLiteral("double")});
            EXPECT_EQ(f.slider.value(), c.value);
        }
    }
}

TEST(SliderWrapper, SilentSettersEmitNothingAndMoveNoPartner)
{
    SliderWrapper slider;
    SpinBoxWrapper spin;
    DoubleSpinBoxWrapper dspin;
    slider.setRange(0, 100);
    spin.setRange(0, 100);
    QObject::connect(&slider, SIGNAL(valueChanged(int)), &spin, SLOT(setValue(int)));
    QSignalSpy sliderPlain(&slider, SIGNAL(valueChanged(int)));
    QSignalSpy sliderWrapped(&slider, SIGNAL(valueChanged(int, bool)));
    QSignalSpy spinPlain(&spin, SIGNAL(valueChanged(int)));
    QSignalSpy spinWrapped(&spin, SIGNAL(valueChanged(int, bool)));
    slider.setValue(42);
    spin.setValue(7);
    EXPECT_EQ(slider.value(), 42);
    EXPECT_EQ(spin.value(), 7);
    // The zero total shows that 42 never reached the spin box, as the connection above needs the
    // slider's plain signal.
    EXPECT_EQ(sliderPlain.count() + sliderWrapped.count() + spinPlain.count() + spinWrapped.count(), 0);

    // A blocked state set by the caller survives the silent setter.
    slider.blockSignals(true);
    // The setter has to restore the earlier blocked state; simply unblocking at its end would undo
    // the caller's block.
    slider.setValue(3);
    EXPECT_TRUE(slider.signalsBlocked());

    QSignalSpy doubleWrapped(&dspin, SIGNAL(valueChanged(double, bool)));
    // Unlike the two integer wrappers, this setter does emit, and with the flag set.
    dspin.setValue(1.5);
    ASSERT_EQ(doubleWrapped.count(), 1);
    EXPECT_TRUE(doubleWrapped.at(0).at(1).toBool());
}

TEST(SliderWrapper, SpinBoxEditsAreContinuous)
{
    SpinBoxWrapper spin;
    spin.setRange(0, 200);
    spin.show();
    QSignalSpy wrapped(&spin, SIGNAL(valueChanged(int, bool)));
    spin.stepUp();
    // Selecting the text makes the typed digits replace the 1 left by stepUp instead of joining
    // it. The value then goes through 15 to 150, within the range of 200.
    spin.selectAll();
    QTest::keyClicks(&spin, QStringLiteral("150"));
    ASSERT_GE(wrapped.count(), 2);
    for (const auto& call : wrapped)
        EXPECT_TRUE(call.at(1).toBool());
    EXPECT_EQ(wrapped.last().at(0).toInt(), 150);
}

TEST(SliderWrapper, WheelReportsStop)
{
    Fixture f;
    f.slider.setFocus();
    QSignalSpy stopped(&f.slider, SIGNAL(slidingStopped()));
    // One upward notch with no scroll phase, so no separate end event follows and this single
    // event must bring the stop.
    QWheelEvent wheel(QPointF(50, 12), QPointF(50, 12), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.slider, &wheel);
    EXPECT_EQ(stopped.count(), 1);
}
