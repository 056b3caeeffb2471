// The histogram panel: curve geometry, the narrow-view message, clear, a failed fill, the
// clipping boxes' signal and the remembered show state.
#include "Histogram.h"
#include "HistogramWidget.h"
#include "HistogramWidgetForm.h"
#include "LoaderTestHelpers.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace loadertest;

namespace {

// Takes a predicate rather than one colour, so that blended shades along curves and letters can
// count too.
int countColour(const QImage& image, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// A view of exactly w by h pixels, painted.
QImage paint(Histogram& view, int w, int h)
{
    view.setFixedSize(w, h);
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A base class is constructed before the members of the class derived from it, so the engine is
// staged before the platform member below exists. A call in the body of Loaded's constructor would
// come too late.
struct Staged {
    Staged() { useStagedEngine(); }
};

// The platform object finds the staged engine only when it is set before construction.
struct Loaded : Staged {
    QLMVPlatform platform;
    bool ok = false;
    // GoogleTest's ASSERT macros cannot be used in a constructor, so the result is kept in ok and
    // each test asserts it first.
    Loaded()
    {
        ok = platform.loadImageFromFile(photo("chelsea.png"), nullptr, 1200, nullptr, nullptr, nullptr, {}) == 0;
    }
};

}  // namespace

TEST(HistogramCurve, BinIndexIsXAtTheNarrowestWidthAndValuesMapToRows)
{
    uint8_t bins[256];
    for (int i = 0; i < 256; ++i)
        bins[i] = uint8_t(i);
    // 258 points are two bottom corners, which close the shape, followed by one point for each of
    // the 256 bins. Bin i is therefore found at index i + 2.
    const QPolygon at256 = Histogram::curve(bins, 256, 100);
    ASSERT_EQ(at256.size(), 258);
    EXPECT_EQ(at256.point(0), QPoint(255, 99));
    EXPECT_EQ(at256.point(1), QPoint(0, 99));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(at256.point(i + 2).x(), i) << i;
    EXPECT_EQ(at256.point(2).y(), 100);      // empty bin: one row below the last
    EXPECT_EQ(at256.point(257).y(), 0);      // full bin: the top row
    EXPECT_EQ(at256.point(2 + 128).y(), 49);  // 127 * 100 / 255 = 49.8, truncated
    // Twice the width puts bin 100 at x = 200. A height of 255 makes one count one row, so the
    // value 100 lands at 255 - 100 = 155.
    const QPolygon wide = Histogram::curve(bins, 512, 255);
    EXPECT_EQ(wide.point(2 + 100).x(), 200);
    EXPECT_EQ(wide.point(2 + 100).y(), 155);
}

TEST(HistogramView, NarrowViewShowsTheMessageAndWideViewTheCurves)
{
    Loaded loaded;
    ASSERT_TRUE(loaded.ok);
    Histogram view;
    view.fill(&loaded.platform, true, nullptr);
    const auto reddish = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 120 && qBlue(c) < 120; };
    // Neutral grey from 81 to 129: bright enough to leave out the (61, 61, 61) background that the
    // clear test expects.
    const auto message = [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 80 && qRed(c) < 130; };
    // 255 is one pixel short of a column for each bin, and 256 below is the first width that has
    // them, so the pair pins the exact limit.
    const QImage narrow = paint(view, 255, 100);
    EXPECT_EQ(countColour(narrow, reddish), 0);
    EXPECT_GT(countColour(narrow, message), 20);
    const QImage wide = paint(view, 256, 100);
    EXPECT_GT(countColour(wide, reddish), 50);
}

TEST(HistogramView, ClearFlattensAndAFailedFillKeepsTheLastPicture)
{
    Loaded loaded;
    ASSERT_TRUE(loaded.ok);
    Histogram view;
    view.fill(&loaded.platform, true, nullptr);
    // A copy, not a reference: the later comparison needs the contents as they were before the
    // failing fills.
    const LMV_HISTOGRAM filled = view.record();
    int nonZero = 0;
    for (int i = 0; i < 256; ++i)
        nonZero += filled.luminance[i] ? 1 : 0;
    // Without real content here, the check that a failed fill keeps the record could pass on an
    // empty one.
    ASSERT_GT(nonZero, 10);
    const QImage before = paint(view, 300, 120);

    QLMVPlatform empty;  // nothing loaded: the platform refuses
    view.fill(&empty, true, nullptr);
    view.fill(nullptr, true, nullptr);
    // The record and the painted picture are compared separately, since either could change
    // without the other.
    EXPECT_EQ(std::memcmp(&view.record(), &filled, sizeof filled), 0);
    EXPECT_EQ(paint(view, 300, 120), before);

    view.clear();
    // Column 150 is the middle of the 300 pixel width. Rows 1 to 117 leave out the top row and the
    // last two, where outlines are drawn.
    const QImage cleared = paint(view, 300, 120);
    // Only the dark background inside its outline (and the curves' outlines on the bottom row)
    // remain.
    for (int y = 1; y < 118; ++y)
        ASSERT_EQ(QColor(cleared.pixel(150, y)), QColor(61, 61, 61)) << y;
    EXPECT_NE(cleared, before);
}

TEST(HistogramPanel, ClippingBoxesReportWhitesThenBlacks)
{
    HistogramWidget panel;
    QSignalSpy spy(&panel, &HistogramWidget::changed);
    // The signal carries the whites state, then the blacks state. Whites change first, so the
    // first signal still has blacks off: {true, false}, then {true, true}. Setting the same state
    // again must send nothing.
    panel.setClippingButtonsState(true, true);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0), (QList<QVariant>{true, false}));
    EXPECT_EQ(spy.at(1), (QList<QVariant>{true, true}));
    panel.setClippingButtonsState(true, true);
    EXPECT_EQ(spy.size(), 2);
    panel.setClippingButtonsState(false, false);
    // Drops the signals of the reset, so the one counted next comes from the click, which turns
    // blacks on while whites stay off.
    spy.clear();
    panel.form()->checkBoxBlacks->click();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0), (QList<QVariant>{false, true}));
}

TEST(HistogramPanel, ShowStateIsRememberedAndTheTitleTogglesIt)
{
    // Written before the panel is built, because the panel takes its state from this key on
    // construction.
    QSettings().setValue(QStringLiteral("ShowHistogram"), false);
    {
        HistogramWidget panel;
        // Children of a window that is not shown are never visible, so without this the hidden
        // check would prove nothing and the later visible check would fail.
        panel.show();
        EXPECT_FALSE(panel.form()->showButton->isChecked());
        EXPECT_EQ(panel.form()->showButton->arrowType(), Qt::LeftArrow);
        EXPECT_FALSE(panel.form()->content->isVisible());
        panel.form()->pushButton->click();
        EXPECT_TRUE(panel.form()->content->isVisible());
        EXPECT_EQ(panel.form()->showButton->arrowType(), Qt::DownArrow);
        EXPECT_TRUE(QSettings().value(QStringLiteral("ShowHistogram")).toBool());
    }
    // With the key gone the next panel must fall back to its default, shown, and no setting is
    // left behind for other tests.
    QSettings().remove(QStringLiteral("ShowHistogram"));
    HistogramWidget fresh;
    EXPECT_TRUE(fresh.form()->showButton->isChecked());
}
