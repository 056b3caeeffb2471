/*
 * Checks the spinner's size, timer interval, parent handling and bar colours against the
 * arithmetic in the widget. Most tests build a widget, call its setters and read the getters back.
 * Steps of the ring are made by calling the rotate slot by name, so no test has to wait for the
 * timer. The colour and distance checks call static helpers and need no widget. The last test
 * crosses odd speeds with odd line counts to reach both ends of the interval clamp.
 */
#include "waitingspinnerwidget.h"

#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(WaitingSpinner, StartsHiddenWithItsInitialValues)
{
    WaitingSpinnerWidget spinner(nullptr, true, true);
    EXPECT_FALSE(spinner.isVisible());
    EXPECT_FALSE(spinner.isSpinning());
    // With no text both sides are twice line length plus inner radius: 2 * (10 + 10) = 40.
    EXPECT_EQ(spinner.size(), QSize(40, 40));
    // 20 lines at 1.5707963 revolutions make about 31.4 steps a second; 1000 / 31.4 is 31.83 ms,
    // cut down to 31.
    EXPECT_EQ(spinner.timerInterval(), 31);
    EXPECT_EQ(spinner.numberOfLines(), 20);
    EXPECT_DOUBLE_EQ(spinner.roundness(), 100.0);
    EXPECT_DOUBLE_EQ(spinner.minimumTrailOpacity(), 3.141592653589793);
    EXPECT_DOUBLE_EQ(spinner.trailFadePercentage(), 80.0);
    EXPECT_DOUBLE_EQ(spinner.revolutionsPersSecond(), 1.5707963267948966);
    EXPECT_EQ(spinner.color(), QColor(Qt::black));
}

TEST(WaitingSpinner, TextWidensAndLengthensIt)
{
    WaitingSpinnerWidget spinner;
    spinner.setText(QStringLiteral("Applying"));
    // Measured with textFont(), the font updateSize uses, so the expected box matches on any
    // machine's fonts.
    const QRect t = QFontMetrics(spinner.textFont()).boundingRect(QStringLiteral("Applying"));
    EXPECT_EQ(spinner.width(), std::max(40, t.width()));
    EXPECT_EQ(spinner.height(), 40 + t.height());
}

TEST(WaitingSpinner, TimerAndRoundnessFollowTheirSetters)
{
    WaitingSpinnerWidget spinner;
    spinner.setNumberOfLines(12);
    spinner.setRevolutionsPerSecond(1.0);
    // 12 steps a second: 1000 / 12 = 83.33, cut down to 83.
    EXPECT_EQ(spinner.timerInterval(), 83);
    spinner.setRoundness(150);
    EXPECT_DOUBLE_EQ(spinner.roundness(), 100.0);
    spinner.setRoundness(-5);
    EXPECT_DOUBLE_EQ(spinner.roundness(), 0.0);
}

TEST(WaitingSpinner, DisablesItsParentWhileSpinningAndCentresOnIt)
{
    QWidget parent;
    parent.resize(300, 200);
    // A child is visible only while its parent is shown, so without this the isVisible check after
    // start would fail.
    parent.show();
    // The parent owns the spinner and deletes it when the test ends.
    auto* spinner = new WaitingSpinnerWidget(&parent, true, true);
    spinner->start();
    EXPECT_TRUE(spinner->isSpinning());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_FALSE(parent.isEnabled());
    EXPECT_EQ(spinner->pos(), QPoint(150 - 20, 100 - 20));
    spinner->stop();
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_TRUE(parent.isEnabled());

    // A spinner that never started: stop hides it and gives the parent back.
    parent.setEnabled(false);
    auto* idle = new WaitingSpinnerWidget(&parent, true, true);
    idle->stop();
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_FALSE(idle->isVisible());
}

TEST(WaitingSpinner, NewLineCountRestartsTheBrightBar)
{
    WaitingSpinnerWidget spinner;
    spinner.start();
    // rotate is a private slot, reached by name through the meta-object. On the same thread the
    // call runs at once, so the counter can be read on the next line.
    QMetaObject::invokeMethod(&spinner, "rotate");
    QMetaObject::invokeMethod(&spinner, "rotate");
    EXPECT_EQ(spinner.currentCounter(), 2);
    spinner.setNumberOfLines(8);
    EXPECT_EQ(spinner.currentCounter(), 0);
    // The counter goes 1 to 7, and the eighth step reaches the line count and becomes 0.
    for (int i = 0; i < 8; ++i)
        QMetaObject::invokeMethod(&spinner, "rotate");
    EXPECT_EQ(spinner.currentCounter(), 0);  // wraps at the line count
}

TEST(WaitingSpinner, TrailFadesOverSixteenBarsThenStaysAtTheMinimum)
{
    const QColor c(70, 210, 242, 255);
    EXPECT_EQ(WaitingSpinnerWidget::currentLineColor(0, 20, 80.0, 3.141592653589793, c), c);
    const double min = 3.141592653589793 / 100.0;
    // The trail reaches ceil(19 * 80 / 100) = 16 bars back, and the fade is split into 17 steps of
    // about 0.057. Bar 16 therefore still has an alpha of about 0.088, above the minimum of 0.031.
    const double step = (1.0 - min) / 17.0;
    for (int d : {1, 8, 16}) {
        SCOPED_TRACE(d);
        EXPECT_NEAR(WaitingSpinnerWidget::currentLineColor(d, 20, 80.0, 3.141592653589793, c).alphaF(), 1.0 - d * step,
                    1.0 / 255.0);
    }
    // 17 is the first distance past the trail and 19 the greatest there is with 20 bars.
    for (int d : {17, 19})
        EXPECT_NEAR(WaitingSpinnerWidget::currentLineColor(d, 20, 80.0, 3.141592653589793, c).alphaF(), min,
                    1.0 / 255.0);
    // The trail lies behind the bright bar: bar 19 is one behind bar 0.
    EXPECT_EQ(WaitingSpinnerWidget::lineCountDistanceFromPrimary(19, 0, 20), 1);
    EXPECT_EQ(WaitingSpinnerWidget::lineCountDistanceFromPrimary(3, 5, 20), 2);
    // The bright bar is its own distance 0, wherever it stands; the bar after it is the farthest.
    for (int bar : {0, 7, 19}) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(WaitingSpinnerWidget::lineCountDistanceFromPrimary(bar, bar, 20), 0);
        EXPECT_EQ(WaitingSpinnerWidget::lineCountDistanceFromPrimary((bar + 1) % 20, bar, 20), 19);
    }
}

// A speed or a line count that gives no steps per second stands the spinner still (a 0 ms timer
// ran flat out); any other steps at least every millisecond and no later than a timer can wait,
// and painting with it is defined.
TEST(WaitingSpinner, EverySpeedAndLineCountGivesATimerThatCanRun)
{
    // 1e-9 at one line asks for 1e12 ms and meets the upper clamp; 1e300 meets the lower one, and
    // even times a million lines it stays finite.
    const double speeds[] = {-1, 0, 1e-9, 0.75, 1e300, NAN, INFINITY, -INFINITY};
    const int lines[] = {-1, 0, 1, 20, 1000000};
    for (double speed : speeds)
        for (int n : lines) {
            SCOPED_TRACE(testing::Message() << speed << " rev/s, " << n << " lines");
            QWidget parent;
            parent.resize(200, 200);
            // Declared after the parent, so it is destroyed first and the parent never tries to
            // delete an object on the stack.
            WaitingSpinnerWidget spinner(&parent, true, true);
            spinner.setRevolutionsPerSecond(speed);
            spinner.setNumberOfLines(n);
            spinner.start();
            const double perSecond = speed * n;
            if (speed > 0 && n > 0 && std::isfinite(perSecond)) {
                EXPECT_TRUE(spinner.turns());
                EXPECT_TRUE(spinner.timerRunning());
                EXPECT_GE(spinner.timerInterval(), 1);
                // 0.75 at 20 lines is 15 steps a second, so 66 ms; 0.75 at a million lines would
                // be far below 1 ms, so 1.
                EXPECT_EQ(spinner.timerInterval(),
                          perSecond < 1000.0 / std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                          : perSecond > 1000.0                                  ? 1
                                                                                : int(1000.0 / perSecond));
            } else {
                EXPECT_FALSE(spinner.turns());
                EXPECT_FALSE(spinner.timerRunning());
            }
            // isSpinning reports that start was called, even when the bars stand still.
            EXPECT_TRUE(spinner.isSpinning());
            if (n <= 1000)
                spinner.grab();  // paints every bar
            spinner.stop();
            EXPECT_FALSE(spinner.timerRunning());
        }
    // A speed that becomes usable while spinning starts the turning.
    WaitingSpinnerWidget spinner;
    spinner.setRevolutionsPerSecond(0);
    spinner.start();
    EXPECT_FALSE(spinner.timerRunning());
    spinner.setRevolutionsPerSecond(1.0);
    EXPECT_TRUE(spinner.timerRunning());
    // 20 lines at one revolution a second: 1000 / 20 = 50 ms.
    EXPECT_EQ(spinner.timerInterval(), 50);
}
