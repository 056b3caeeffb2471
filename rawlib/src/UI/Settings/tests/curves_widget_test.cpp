// The curves and levels editor on versions of a catalogue on disk, in the Curves tool's designer
// form: presses, drags and markers as a table, the buttons, value edits, auto contrast on a
// photograph with known clipping, the clipboard text and the drawing's pixels.
#include "Options/OptionIds.h"
#include "CurvesFixture.h"

#include "ICCManager/CGammaLut.h"
#include "Pipe/Zizevadi.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>

#include <memory>

using curvesfixture::curvesFile;
using curvesfixture::kSize;

namespace {
using Points = std::vector<std::pair<int, int>>;

// The curve coordinate of a pixel, with neutral levels.
int X(int px)
{
    // Pointer pixels become 16-bit values first, 256 units a pixel from the 10-pixel margin, so
    // pixel 74 is (74 - 10) * 256 = 16384. The neutral levels 0 and 65535 then leave that value as
    // it is.
    return CurvesWidget::curveCoordinate(CurvesWidget::pointerX16(px, kSize), 0, 65535);
}
// Pixel rows count downwards while curve values count upwards, so a smaller py gives a larger
// coordinate.
int Y(int py)
{
    return CurvesWidget::curveCoordinate(CurvesWidget::pointerY16(py, kSize), 0, 65535);
}

// Reads one channel's curve. The row index is the point and the column is the channel; the count
// sits in row 0 of cn, and rows past it are not part of the curve.
Points pointsOf(const CurvesWidget::Curves& c, int ch)
{
    Points p;
    for (int j = 0; j < c.cn.get(0, ch); ++j)
        p.emplace_back(c.cx.get(j, ch), c.cy.get(j, ch));
    return p;
}

// Writes the points and then their count. Rows beyond p.size() keep their old values and drop out
// of the curve only through the smaller count, so the count has to be set with the points.
void setPoints(CurvesWidget::Curves& c, int ch, const Points& p)
{
    for (size_t j = 0; j < p.size(); ++j) {
        c.cx.set(int(j), ch, quint16(p[j].first));
        c.cy.set(int(j), ch, quint16(p[j].second));
    }
    c.cn.set(0, ch, quint16(p.size()));
}

// Delivers a left-button event straight to the widget and returns once it is handled. No window
// system takes part, so positions outside the widget, such as (-40, 400), arrive unchanged.
void send(QWidget* w, QEvent::Type type, QPoint pos)
{
    // Qt reports the button that changed apart from the buttons held: a move has no changed button
    // but still holds the left one, and a release names the left button with none held any more.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// True only if the list exists, holds the id on layer 0 and the stored value equals v.
bool holdsBoolId(OptionList* l, int id, bool v)
{
    bool found = false;
    // The comparison with v stands before found because getBool fills found; && evaluates from
    // left to right, so found is read after the call. Without it, a missing option could pass as a
    // stored false.
    return l && l->getBool(id, 0, found) == v && found;
}

// Checks for the two entries, kept under text keys instead of option ids, that go with most curve
// edits here. The reset of a single channel is expected to leave them out.
bool holdsMarkers(OptionList* l)
{
    return l && l->contains(QStringLiteral("optionchanged"), 0) && l->contains(QStringLiteral("hasSettings"), 0);
}
} // namespace

class Curves : public CurvesForm
{
protected:
    // Puts curves on the version as one change and forgets the step.
    void put(const std::function<void(CurvesWidget::Curves&)>& edit)
    {
        // The edit starts from the curves now on the version, so whatever it doesn't touch
        // survives. Successive calls can therefore build up several channels one after another.
        CurvesWidget::Curves c = now();
        edit(c);
        // All eight curve options are written even if the edit changed only one, which makes the
        // version's curves equal to c as a whole.
        auto* l = new OptionList(true);
        l->setVariant(OptionId::kCurvesMCx, 0, QVariant::fromValue(c.cx), false);
        l->setVariant(OptionId::kCurvesMCy, 0, QVariant::fromValue(c.cy), false);
        l->setVariant(OptionId::kCurvesMCn, 0, QVariant::fromValue(c.cn), false);
        l->setVariant(OptionId::kCurvesMIhi, 0, QVariant::fromValue(c.ihi), false);
        l->setVariant(OptionId::kCurvesMIlo, 0, QVariant::fromValue(c.ilo), false);
        l->setVariant(OptionId::kCurvesMOhi, 0, QVariant::fromValue(c.ohi), false);
        l->setVariant(OptionId::kCurvesMOlo, 0, QVariant::fromValue(c.olo), false);
        l->setVariant(OptionId::kCurvesMImid, 0, QVariant::fromValue(c.imid), false);
        auto* s = new Settings(false);
        auto* layer = new SettingsLayer(l, QMap<int, SettingsRegion*>());
        layer->layerId = 0;
        layer->layerPos = 0;
        s->addLayer(layer);
        stack()->push(new SettingsChangedCmd({dng->dbId()}, s, QStringLiteral("test"), QStringList()));
        // Clearing after the push leaves the edit on the version but empties the history, so a
        // test that counts steps afterwards counts from 0.
        stack()->clear();
    }

    // Replaces one channel's points and leaves its levels and the other channels as they are. Like
    // put, it empties the undo stack.
    void points(const Points& p, int ch = 0)
    {
        put([&](CurvesWidget::Curves& c) { setPoints(c, ch, p); });
    }

    // Text of the newest command on the stack, or an empty string if there is none, so a missing
    // step fails the comparison instead of reading index -1.
    QString lastText() { return stack()->count() ? stack()->command(stack()->count() - 1)->text() : QString(); }
};

// Each case sets a curve, presses at one fixed pixel, may drag, and releases. Point numbers count
// from 1, and 0 means none. selected is the number taken at the press, while grab follows the
// point when a drag changes its place.
TEST_F(Curves, PressesAndDragsAsATable)
{
    // Pixel 138 is the middle of the drawing area, (138 - 10) * 256 = 32768 in x, which leaves
    // room for neighbours on both sides.
    const int px = 138, py = 138;
    const int x = X(px), y = Y(py);
    struct Case {
        const char* what;
        Points start;
        std::vector<QPoint> moves; // after the press at (px, py)
        Points end;
        int selected;
        int grab;      // before the release
        int commands;
    };
    // Twenty points at steps of 3449, with y 0 except for the last. The nearest to the press in x
    // are 31041 and 34490, under 5120 away, but their y of 0 is too far off. The press thus hits
    // no point, and a full curve takes no new one.
    Points twenty;
    for (int j = 0; j < 20; ++j)
        twenty.emplace_back(j * 3449, j == 19 ? 65535 : 0);
    // 19 * 3449 is 65531, so the last x is set to full scale by hand.
    twenty.back().first = 65535;
    // A press takes a point up to 5120 units away in x and in y, which is 20 pixels of 256 units.
    // Further off it inserts one, provided the curve has room and the press lies right of the
    // first point. In the drag past the next point, point 2 becomes point 3: grab says 3 while
    // selected stays at 2.
    const Case cases[] = {
        {"5120 units away in both coordinates still hits", {{0, 0}, {x - 5120, y + 5120}, {65535, 65535}}, {},
         {{0, 0}, {x - 5120, y + 5120}, {65535, 65535}}, 2, 2, 0},
        {"5121 units away inserts instead", {{0, 0}, {x - 5121, y}, {65535, 65535}}, {},
         {{0, 0}, {x - 5121, y}, {x, y}, {65535, 65535}}, 3, 3, 1},
        {"the higher index wins", {{0, 0}, {x - 100, y}, {x + 100, y}, {65535, 65535}}, {},
         {{0, 0}, {x - 100, y}, {x + 100, y}, {65535, 65535}}, 3, 3, 0},
        {"twenty points: nothing", twenty, {}, twenty, 0, 0, 0},
        {"at the first point's x: nothing", {{x, y + 20000}, {65535, 65535}}, {}, {{x, y + 20000}, {65535, 65535}}, 0, 0, 0},
        {"left of the first point: nothing", {{x + 6000, 0}, {65535, 65535}}, {}, {{x + 6000, 0}, {65535, 65535}}, 0, 0, 0},
        {"insert between points 2 and 3", {{0, 0}, {20000, 20000}, {65535, 65535}}, {},
         {{0, 0}, {20000, 20000}, {x, y}, {65535, 65535}}, 3, 3, 1},
        {"drag past the next point trades places", {{0, 0}, {x, y}, {X(180), Y(180)}, {65535, 65535}}, {QPoint(200, 100)},
         {{0, 0}, {X(180), Y(180)}, {X(200), Y(100)}, {65535, 65535}}, 2, 3, 1},
        {"drag past the previous point trades places", {{0, 0}, {X(60), 100}, {x, y}, {65535, 65535}}, {QPoint(40, 200)},
         {{0, 0}, {X(40), Y(200)}, {X(60), 100}, {65535, 65535}}, 3, 2, 1},
        {"landing on the neighbour's x pushes nothing", {{0, 0}, {x, y}, {X(180), Y(180)}, {65535, 65535}}, {QPoint(180, 20)},
         {{0, 0}, {x, y}, {X(180), Y(180)}, {65535, 65535}}, 2, 2, 0},
        {"a drag beyond the widget pins the point at 0", {{5000, 0}, {x, y}, {65535, 65535}}, {QPoint(-40, 400)},
         {{0, 0}, {5000, 0}, {65535, 65535}}, 2, 1, 1},
        {"two moves are two steps", {{0, 0}, {x, y}, {65535, 65535}}, {QPoint(140, 120), QPoint(150, 110)},
         {{0, 0}, {X(150), Y(110)}, {65535, 65535}}, 2, 2, 1}, // the stack folds the drag into one step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        points(c.start);
        put([](CurvesWidget::Curves& k) { setPoints(k, 2, {{0, 0}, {30000, 10000}, {65535, 65535}}); });
        // Reset all also replaces the curves, so the starting points are put again after it. The
        // last put empties the stack, and the count checked below holds mouse steps only.
        cw->buttonResetAll(); // clears the selection
        points(c.start);
        put([](CurvesWidget::Curves& k) { setPoints(k, 2, {{0, 0}, {30000, 10000}, {65535, 65535}}); });
        send(cw, QEvent::MouseButtonPress, QPoint(px, py));
        for (const QPoint& m : c.moves)
            send(cw, QEvent::MouseMove, m);
        // Has to be read before the release, which sets it back to 0.
        EXPECT_EQ(cw->grabbed(), c.grab);
        send(cw, QEvent::MouseButtonRelease, c.moves.empty() ? QPoint(px, py) : c.moves.back());
        EXPECT_EQ(cw->grabbed(), 0);
        EXPECT_EQ(cw->selected(), c.selected);
        EXPECT_EQ(stack()->count(), c.commands);
        const CurvesWidget::Curves after = now();
        EXPECT_EQ(pointsOf(after, 0), c.end);
        // The third channel was given its own middle point so that an edit writing to the wrong
        // channel, or resetting the others, would show here.
        EXPECT_EQ(pointsOf(after, 2), (Points{{0, 0}, {30000, 10000}, {65535, 65535}})) << "other channels unchanged";
        if (c.commands) {
            EXPECT_EQ(lastText(), QStringLiteral("Curve Point"));
            OptionList* l = changeOf();
            ASSERT_NE(l, nullptr);
            EXPECT_TRUE(holdsMarkers(l));
            EXPECT_TRUE(holdsBoolId(l, 67, true)) << "curves switched on";
        }
    }
}

// Presses in the margins take hold of a level marker, not a curve point. The input markers follow
// the pointer's x and the output markers its y, and a position off the widget is held to the range
// 0 to 65535.
TEST_F(Curves, LevelMarkersMoveTheirLevelEvenCrossedOrBeyondTheWidget)
{
    struct Case {
        const char* what;
        QPoint press;
        QPoint move;
        int optionId;
        std::function<double(const CurvesWidget::Curves&)> value;
        double expected;
    };
    // Six rows below the drawing area, inside the strip where the input markers stand.
    const int bottom = kSize - 4;
    // The presses fall where neutral levels put the markers: input white at int(65535 / 65536 *
    // 256) + 10 = 265, output black at row 256 + 10 = 266. Moving input white to column 74 gives
    // (74 - 10) * 256 = 16384, and the midtone at column 138 gives 32768, exponent 1.
    const Case cases[] = {
        {"input black past the white marker", {10, bottom}, {kSize + 30, 100}, 164,
         [](const CurvesWidget::Curves& c) { return c.ilo.get(0, 0); }, 65535},
        {"input black beyond the left edge", {10, bottom}, {-50, 100}, 164,
         [](const CurvesWidget::Curves& c) { return c.ilo.get(0, 0); }, 0},
        {"input white", {265, bottom}, {74, 100}, 163, [](const CurvesWidget::Curves& c) { return c.ihi.get(0, 0); }, 64 * 256},
        {"midtone to the middle", {138, bottom}, {138, 0}, 167, [](const CurvesWidget::Curves& c) { return c.imid.get(0, 0); }, 1.0},
        {"midtone to the far left stays finite", {138, bottom}, {0, 0}, 167,
         [](const CurvesWidget::Curves& c) { return c.imid.get(0, 0); }, 16.0},
        {"output black above the top", {5, 266}, {5, -100}, 166, [](const CurvesWidget::Curves& c) { return c.olo.get(0, 0); }, 65535},
        {"output white below the bottom", {5, 10}, {5, 400}, 165, [](const CurvesWidget::Curves& c) { return c.ohi.get(0, 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Neutral levels bring the markers back under the press positions. The reset is a step of
        // its own, so the stack is emptied after it.
        cw->buttonResetAll();
        stack()->clear();
        send(cw, QEvent::MouseButtonPress, c.press);
        EXPECT_EQ(stack()->count(), 0) << "a marker press pushes nothing";
        // Held markers are reported as negative numbers and held points as positive ones.
        EXPECT_LT(cw->grabbed(), 0);
        send(cw, QEvent::MouseMove, c.move);
        send(cw, QEvent::MouseButtonRelease, c.move);
        // A marker move pushes a step even if the value comes out the same, as with input black
        // dragged from 0 to beyond the left edge. A point that can't move pushes none.
        EXPECT_EQ(stack()->count(), 1);
        EXPECT_DOUBLE_EQ(c.value(now()), c.expected);
        OptionList* l = changeOf();
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(l->contains(c.optionId, 0));
        EXPECT_FALSE(l->contains(OptionId::kCurvesMCx, 0)) << "only the held level";
        EXPECT_TRUE(holdsBoolId(l, 67, true));
    }
}

TEST_F(Curves, EqualLevelsMapBelowToZeroAndAboveToFullScale)
{
    struct Case {
        double v;
        int lo, hi;
        int expected;
    };
    // The lower level is tested first and includes equality: 30000 between equal levels of 30000
    // gives 0 and 30001 gives 65535. With crossed levels, 15 is above hi = 10 but still below lo =
    // 20, so it gives 0. Equal levels leave no range to divide by.
    const Case cases[] = {
        {29999, 30000, 30000, 0}, {30000, 30000, 30000, 0}, {30001, 30000, 30000, 65535},
        {-5, 0, 65535, 0},        {70000, 0, 65535, 65535}, {32768, 0, 65535, 32768},
        {65535, 0, 65535, 65535}, {10, 20, 10, 0},          {15, 20, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurvesWidget::curveCoordinate(c.v, c.lo, c.hi), c.expected) << c.v << " " << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(CurvesWidget::midtoneExponent(0), 16.0);
    EXPECT_DOUBLE_EQ(CurvesWidget::midtoneExponent(32768), 1.0);

    // On the widget: a press and a drag of a point in a channel with equal levels.
    put([](CurvesWidget::Curves& c) {
        c.ilo.set(0, 0, 25600);
        c.ihi.set(0, 0, 25600);
        c.olo.set(0, 0, 40000);
        c.ohi.set(0, 0, 40000);
        setPoints(c, 0, {{0, 0}, {65535, 65535}});
    });
    // Pixel 200 is (200 - 10) * 256 = 48640, above the level of 25600, so it maps to 65535 and the
    // press takes the upper point. Pixel 20 is 2560, below the level, and maps to 0. That is the
    // first point's x, where a drag changes nothing.
    send(cw, QEvent::MouseButtonPress, QPoint(200, 20));
    send(cw, QEvent::MouseMove, QPoint(20, 250));
    send(cw, QEvent::MouseButtonRelease, QPoint(20, 250));
    EXPECT_EQ(pointsOf(now(), 0), (Points{{0, 0}, {65535, 65535}})) << "the pointer stands on the upper point";
    // No value is checked: drawing and painting only have to get through equal levels.
    cw->drawCurves();
    cw->repaint();
}

TEST_F(Curves, DeleteResetAndResetAll)
{
    // Two points: nothing removed, the button disabled.
    send(cw, QEvent::MouseButtonPress, QPoint(12, kSize - 12));
    send(cw, QEvent::MouseButtonRelease, QPoint(12, kSize - 12));
    // The press is two pixels from the corner, 512 units in x from the point at (0, 0) and so
    // within reach of it.
    ASSERT_EQ(cw->selected(), 1);
    auto* del = form->findChild<QToolButton*>(QStringLiteral("delete_button"));
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->isEnabled());
    stack()->clear();
    // Called directly because the button is disabled. The slot has to refuse by itself to go below
    // two points.
    cw->buttonDeletePoint();
    EXPECT_EQ(pointsOf(now(), 0), (Points{{0, 0}, {65535, 65535}}));

    points({{0, 0}, {20000, 30000}, {65535, 65535}});
    // 20000 / 256 is 78, so the press is at column 88. Turned back, that is 78 * 256 = 19968, only
    // 32 units from the point's x and well within reach.
    send(cw, QEvent::MouseButtonPress, QPoint(10 + 20000 / 256, kSize - 10 - 30000 / 256));
    send(cw, QEvent::MouseButtonRelease, QPoint(10 + 20000 / 256, kSize - 10 - 30000 / 256));
    ASSERT_EQ(cw->selected(), 2);
    EXPECT_TRUE(del->isEnabled());
    const int before = stack()->count();
    cw->buttonDeletePoint();
    EXPECT_EQ(stack()->count(), before + 1);
    EXPECT_EQ(lastText(), QStringLiteral("Delete Curve Point"));
    EXPECT_EQ(pointsOf(now(), 0), (Points{{0, 0}, {65535, 65535}}));

    // Reset of the red channel keeps the master; reset all resets everything.
    points({{0, 0}, {10000, 30000}, {65535, 65535}}, 0);
    put([](CurvesWidget::Curves& c) {
        setPoints(c, 1, {{0, 0}, {10000, 50000}, {65535, 60000}});
        c.ilo.set(0, 1, 1000);
        c.ohi.set(0, 1, 50000);
        c.imid.set(0, 1, 2.0);
    });
    // Reset acts on the channel being shown, so the red one has to be chosen first. The combo box
    // is expected to follow a change made from code.
    cw->modeChanged(1);
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("mode_combobox"))->currentIndex(), 1);
    cw->buttonReset();
    EXPECT_EQ(lastText(), QStringLiteral("Reset Curve"));
    EXPECT_FALSE(holdsMarkers(changeOf())) << "reset sets no change markers";
    CurvesWidget::Curves c = now();
    EXPECT_EQ(pointsOf(c, 1), (Points{{0, 0}, {65535, 65535}}));
    EXPECT_EQ(c.ilo.get(0, 1), 0);
    EXPECT_EQ(c.ohi.get(0, 1), 65535);
    EXPECT_DOUBLE_EQ(c.imid.get(0, 1), 1.0);
    // The master's middle point was set before the red edit. It survives both that edit, which
    // starts from the current curves, and the reset of red.
    EXPECT_EQ(pointsOf(c, 0), (Points{{0, 0}, {10000, 30000}, {65535, 65535}}));
    EXPECT_EQ(cw->selected(), 0);
    cw->buttonResetAll();
    EXPECT_TRUE(holdsMarkers(changeOf()));
    EXPECT_EQ(pointsOf(now(), 0), (Points{{0, 0}, {65535, 65535}}));
}

TEST_F(Curves, ValueEditsNeedASelectedPoint)
{
    auto* in = form->findChild<QSpinBox*>(QStringLiteral("in_edit"));
    auto* out = form->findChild<QSpinBox*>(QStringLiteral("out_edit"));
    ASSERT_TRUE(in && out);
    cw->buttonResetAll();
    stack()->clear();
    // setValue makes the spin box report a change, just as typing would; with no point selected,
    // the widget must not push a step.
    in->setValue(100);
    EXPECT_EQ(stack()->count(), 0) << "no point selected";
    points({{0, 0}, {20000, 30000}, {65535, 65535}});
    send(cw, QEvent::MouseButtonPress, QPoint(10 + 20000 / 256, kSize - 10 - 30000 / 256));
    send(cw, QEvent::MouseButtonRelease, QPoint(10 + 20000 / 256, kSize - 10 - 30000 / 256));
    // The boxes show coordinates divided by 256, here 78 and 117. This also moves the box away
    // from 100, which matters because a spin box reports nothing when set to the value it already
    // has.
    EXPECT_EQ(in->value(), 20000 / 256);
    EXPECT_EQ(out->value(), 30000 / 256);
    in->setValue(100);
    EXPECT_EQ(lastText(), QStringLiteral("Set curve point IN value"));
    EXPECT_FALSE(changeOf()->contains(OptionId::kCurveson, 0)) << "value edits leave the switch alone";
    out->setValue(-3 < 0 ? 0 : 0);
    EXPECT_EQ(lastText(), QStringLiteral("Set curve point OUT value"));
    // The IN value 100 is stored as 100 * 256 = 25600.
    EXPECT_EQ(pointsOf(now(), 0), (Points{{0, 0}, {25600, 0}, {65535, 65535}}));
}

TEST_F(Curves, EachEditIsOneStepReadBackAfterTheCatalogueIsReadAgain)
{
    send(cw, QEvent::MouseButtonPress, QPoint(100, 60));
    send(cw, QEvent::MouseButtonRelease, QPoint(100, 60));
    const Points edited{{0, 0}, {X(100), Y(60)}, {65535, 65535}};
    ASSERT_EQ(pointsOf(now(), 0), edited);
    ASSERT_EQ(stack()->count(), 1);
    stack()->undo();
    EXPECT_EQ(pointsOf(now(), 0), (Points{{0, 0}, {65535, 65535}}));
    stack()->redo();
    EXPECT_EQ(pointsOf(now(), 0), edited);
    // The widget lets go of the version before its settings are emptied and read again, and is
    // given it back at the end.
    makeHot(AssetPtr<VersionAsset>());
    cw->hotnessChangedAWhileAgo(AssetPtr<VersionAsset>());
    AssetPtr<SettingsAsset> sa = dng->settingsAsset();
    // The order matters: the settings are written first, then the copy in memory is marked invalid
    // and emptied. The points found afterwards can then only come from what was written.
    ASSERT_TRUE(sa->write());
    sa->setValidFlag(false);
    sa->loadStage = 0;
    sa->settings = Settings(false);
    AutoUser user;
    // Loads the settings again and waits for them; 0 means success.
    ASSERT_EQ(sa->waitBlock(user), 0);
    cw->hotnessChangedAWhileAgo(dng);
    EXPECT_EQ(pointsOf(now(), 0), edited);
}

TEST_F(Curves, MissingCurrentLayerChangesNothing)
{
    AssetPtr<SettingsAsset> sa = dng->settingsAsset();
    {
        AutoUser user;
        BMutexLocker locker;
        sa->waitBlock(user, &locker);
        // No layer of the version has the id 77. The inner block releases the lock and the use of
        // the settings before the widget's methods run below.
        sa->settings.curLayer = 77;
    }
    send(cw, QEvent::MouseButtonPress, QPoint(100, 60));
    send(cw, QEvent::MouseMove, QPoint(120, 60));
    send(cw, QEvent::MouseButtonRelease, QPoint(120, 60));
    cw->buttonDeletePoint();
    cw->buttonResetAll();
    cw->buttonReset();
    cw->autoContrast();
    cw->inValChanged();
    cw->copyCurvesToClipboard();
    cw->drawCurves();
    cw->repaint();
    EXPECT_EQ(stack()->count(), 0);
    AutoUser user;
    BMutexLocker locker;
    sa->waitBlock(user, &locker);
    // Set back under the lock, so the version doesn't keep an id without a layer.
    sa->settings.curLayer = -1;
}

TEST_F(Curves, ClipboardTextOfTheFactoryMasterCurve)
{
    // A known text goes in first, so a copy that did nothing would be noticed.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    cw->copyCurvesToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x = { 0, 65535 }; \ny = { 0, 65535 }; \n"));
}

TEST_F(Curves, APassiveWidgetIgnoresTheMouseAndTheChannel)
{
    // The widget made here is the passive kind, in contrast to the form's own: it shows curves but
    // takes no input.
    CurvesWidget passive(form->contentWidget, "passive");
    passive.setFixedSize(kSize, kSize);
    passive.hotnessChangedAWhileAgo(dng);
    send(&passive, QEvent::MouseButtonPress, QPoint(100, 60));
    send(&passive, QEvent::MouseButtonRelease, QPoint(100, 60));
    passive.modeChanged(2);
    EXPECT_EQ(passive.mode(), 0);
    // Its first showing leaves it on the master channel, after the Curves step.
    passive.setParent(nullptr);
    // With its parent removed the widget is a window of its own, so it can become visible although
    // the form was not shown.
    passive.show();
    ASSERT_TRUE(spinUntil([&] { return passive.isVisible(); }));
    EXPECT_EQ(passive.mode(), 0);
    EXPECT_EQ(passive.type(), CurvesWidget::after);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(passive.sizeHint(), QSize(92, 92));
    EXPECT_EQ(cw->sizeHint(), QSize(224, 224));
    AutoUser user;
    // The widget is a local object, so the test waits until its histogram has been calculated and
    // is idle before it is destroyed.
    passive.histogram()->waitBlock(user);
    spinUntil([&] { return !passive.histogram()->isActive(); });
}

TEST_F(Curves, AutoContrastSetsTheInputLevelsFromTheClipping)
{
    // A photograph of grey steps from 64 to 192: the clip levels lie near the two ends.
    QImage steps(128, 96, QImage::Format_RGB32);
    for (int y = 0; y < steps.height(); ++y)
        for (int x = 0; x < steps.width(); ++x) {
            // The grey value depends on the column only and runs from 64 to 64 + 127 = 191.
            const int v = 64 + x;
            steps.setPixel(x, y, qRgb(v, v, v));
        }
    // The running histogram has to finish before the form and its catalogue are taken down.
    // Deleting the form deletes the widget too, hence the cleared pointer.
    waitHistogram();
    form.reset();
    cw = nullptr;
    // Taking the base down and setting it up again by hand gives an empty catalogue for the new
    // photograph. Form and widget are then created anew on it.
    SettingsPanels::TearDown();
    SettingsPanels::SetUp();
    importPixels(steps, steps);
    form.reset(new SettingsForm(curvesFile(), nullptr, Qt::WindowFlags(), false));
    cw = form->findChild<CurvesWidget*>(QStringLiteral("curvesWidget"));
    makeHot(jpeg);
    cw->hotnessChangedAWhileAgo(jpeg);
    stack()->clear();
    cw->autoContrast();
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(lastText(), QStringLiteral("Auto Contrast"));
    OptionList* l = changeOf();
    EXPECT_TRUE(holdsBoolId(l, 67, true));
    EXPECT_TRUE(holdsMarkers(l));
    const CurvesWidget::Curves c = now();
    // No black and no white in the photograph: both levels move inwards.
    EXPECT_GT(c.ilo.get(0, 0), 1000);
    EXPECT_LT(c.ihi.get(0, 0), 60000);
    EXPECT_LT(c.ilo.get(0, 0), c.ihi.get(0, 0));
    // They are the histogram's clip levels at the base layer's 0.2 percent, encoded.
    AssetPtr<HistogramAsset> h(AssetRef(jpeg->autoLevelHistogram()));
    AutoUser user;
    h->waitBlock(user);
    // Brings a histogram bin to the 16-bit encoded scale of the levels. A 14-bit value is shifted
    // up two bits and its top two bits fill the gap, so 16383 becomes 65532 | 3 = 65535 and full
    // scale stays full scale. Linear bins also go through the inverse sRGB table.
    auto level = [&](int v) {
        if (h->data().bits == 14)
            v = v * 4 | (v >> 12);
        return h->data().linear ? int(Zizevadi::sRgbLut()->m_inverseLut[v]) : v;
    };
    EXPECT_EQ(c.ilo.get(0, 0), level(h->data().calculatedInLow(0.2f)));
    EXPECT_EQ(c.ihi.get(0, 0), level(h->data().calculatedInHigh(0.2f)));
    EXPECT_EQ(c.ilo.get(0, 1), 0) << "only the master channel";
}

namespace {
QRgb at(const QImage& i, int x, int y)
{
    return i.pixel(x, y);
}
} // namespace

TEST_F(Curves, DrawingOfTheCurvesImage)
{
    // The factory master curve: a solid white diagonal.
    cw->modeChanged(0);
    // A reference, not a copy: the checks after later channel changes see the picture as redrawn.
    const QImage& img = cw->curveImage();
    // 256 samples with a border of one pixel on each side. Sample 128 is therefore in column 129
    // and, on the diagonal, in row 256 - 128 = 128.
    ASSERT_EQ(img.size(), QSize(258, 258));
    auto whiteish = [](QRgb p) { return qAlpha(p) > 200 && qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220; };
    EXPECT_TRUE(whiteish(at(img, 129, 128))) << "sample 128 of the edited master";
    EXPECT_TRUE(whiteish(at(img, 2, 255))) << "from about (1, 256)";
    EXPECT_TRUE(whiteish(at(img, 255, 2))) << "to about (256, 1)";
    EXPECT_EQ(qAlpha(at(img, 129, 10)), 0) << "transparent away from the curves";
    // A red curve apart from the master: dashed (samples 1, 5, 9, ...) until it is edited.
    put([](CurvesWidget::Curves& c) { setPoints(c, 1, {{0, 0}, {65535, 32767}}); });
    cw->modeChanged(0);
    // Finds the pixel of sample i on the red line, which climbs half as steeply as the master. For
    // sample 35, x is 8960 and y rounds to 4480, giving column 36 and row 256 - 17 = 239. Keep i
    // below 128, because i * 256 * 65536 has to fit in an int.
    auto redAt = [&](int i) {
        const int x = i * 256;
        const int y = int(std::lround(x * 32767.0 / 65535.0));
        const QRgb p = at(img, ((x * 65536 >> 16) >> 8) + 1, 256 - ((y * 65536 >> 16) >> 8));
        return p;
    };
    auto reddish = [](QRgb p) { return qAlpha(p) > 200 && qRed(p) > 100 && qGreen(p) < 40 && qBlue(p) < 40; };
    EXPECT_TRUE(reddish(redAt(35))) << "a dark red dash over samples 33 to 37";
    EXPECT_LT(qAlpha(redAt(39)), 100) << "the gap between the dashes 33-37 and 41-45";
    cw->modeChanged(1);
    EXPECT_TRUE(reddish(redAt(39))) << "the edited red curve is solid";
    EXPECT_GT(qRed(redAt(39)), 230) << "in bright red";
    EXPECT_TRUE(whiteish(at(img, 129, 128))) << "the master is drawn over it";
}

TEST_F(Curves, DrawingOfTheHistogramImage)
{
    // The calculation must be over before the bins are overwritten, or its result could replace
    // the values set here.
    waitHistogram();
    HistogramAssetData& d = cw->histogram()->data();
    for (int c = 0; c < 3; ++c)
        std::fill(d.bins[c], d.bins[c] + 256, 10u);
    d.bins[0][20] = 1000000; // far above the scale: a bar of 255 pixels
    d.bins[0][40] = d.bins[1][40] = 1000000;
    d.bins[0][60] = d.bins[1][60] = d.bins[2][60] = 1000000;
    cw->modeChanged(0);
    // Reports the histogram as finished, as its calculation would, so that the background is
    // redrawn from the changed bins.
    cw->assetComplete(cw->histogram(), 0);
    const QImage& bg = cw->background();
    EXPECT_EQ(at(bg, 21, 257), qRgb(169, 53, 54));
    // Bars stand on row 257, and rows 257 down to 3 make 255 pixels. Bin 20 is in column 21
    // because of the one-pixel border.
    EXPECT_EQ(at(bg, 21, 3), qRgb(169, 53, 54)) << "the bar reaches 255 pixels";
    EXPECT_EQ(qAlpha(at(bg, 21, 2)), 0) << "and no further";
    EXPECT_EQ(at(bg, 41, 100), qRgb(82, 139, 13)) << "red under green shows green";
    EXPECT_EQ(at(bg, 61, 100), qRgb(146, 146, 146)) << "all three are grey";
    // Bins of 10 against a scale of min(max, 4 * sum / 255): low bars, one pixel of each colour stacked.
    const QRgb grid = at(bg, 129, 65);
    EXPECT_TRUE(qAlpha(grid) > 100 && qRed(grid) == qGreen(grid) && qRed(grid) < 60) << "the grid";
    cw->modeChanged(1);
    // The same column was green with the master shown, as green covered the red bar there.
    EXPECT_EQ(at(bg, 41, 100), qRgb(169, 53, 54)) << "only the red histogram for the red channel";
    EXPECT_EQ(at(bg, 61, 100), qRgb(169, 53, 54));
}

TEST_F(Curves, PaintingScalesTheImagesAndDrawsTheMarkers)
{
    cw->modeChanged(0);
    QImage shot = cw->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(kSize, kSize));
    const int c = 10, A = kSize - 20;
    EXPECT_EQ(shot.pixel(c + 30, c + 10), qRgb(36, 36, 36)) << "the dark frame behind the images";
    // Midtone exponent 1: the grey marker under the middle; its triangle's inside at the apex + 4.
    EXPECT_EQ(shot.pixel(int(0.5f * A) + c, kSize - c + 6), QColor(Qt::gray).rgb());
    EXPECT_EQ(shot.pixel(int(65535 / 65536.0f * A) + c, kSize - c + 6), qRgb(255, 255, 255));
    // An exponent the editor doesn't produce by dragging must still give a marker position. It
    // shares the left end with the input black marker, and grey shows because the midtone is drawn
    // later.
    put([](CurvesWidget::Curves& k) { k.imid.set(0, 0, -1.0); });
    shot = cw->grab().toImage();
    EXPECT_EQ(shot.pixel(c, kSize - c + 6), QColor(Qt::gray).rgb()) << "a negative exponent: at the left end";

    CurvesWidget passive(form->contentWidget, "passive");
    passive.setFixedSize(120, 120);
    passive.show();
    const QImage p = passive.grab().toImage();
    EXPECT_EQ(p.pixel(0, 0), qRgb(36, 36, 36)) << "the whole area, no margin";
    // In an edit-mode widget this spot would lie in the bottom margin with the midtone marker.
    EXPECT_EQ(p.pixel(60, 118), qRgb(36, 36, 36)) << "no markers";
}

// The output level markers stand in the left margin at their level's height (black for the
// black level, white for the white level), the input black marker under its level; a triangle's
// inside is four pixels from its apex (the midtone marker, drawn after, stays at the middle).
TEST_F(Curves, TheLevelMarkersStandWhereTheirLevelsAre)
{
    cw->modeChanged(0);
    const int c = 10, A = kSize - 20, B = kSize - 20;
    const struct {
        int ilo, olo, ohi;
    } cases[] = {{0, 0, 65535}, {16384, 16384, 49152}, {8192, 8192, 57344}};
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QString::number(k.ilo), QString::number(k.olo), QString::number(k.ohi)).toStdString());
        put([&](CurvesWidget::Curves& v) {
            v.ilo.set(0, 0, k.ilo);
            v.olo.set(0, 0, k.olo);
            v.ohi.set(0, 0, k.ohi);
        });
        const QImage shot = cw->grab().toImage();
        // Higher levels stand further up: 16384 gives 256 - 64 + 10 = 202 and 49152 gives 256 -
        // 192 + 10 = 74.
        auto height = [&](int level) { return int(B - level / 65536.0f * B) + c; };
        EXPECT_EQ(shot.pixel(c - 6, height(k.olo)), qRgb(0, 0, 0)) << "output black at " << height(k.olo);
        EXPECT_EQ(shot.pixel(c - 6, height(k.ohi)), qRgb(255, 255, 255)) << "output white at " << height(k.ohi);
        EXPECT_EQ(shot.pixel(int(k.ilo / 65536.0f * A) + c, kSize - c + 6), qRgb(0, 0, 0)) << "input black";
        // Its apex is two pixels below the drawing area: the row just above it is the margin's.
        const QRgb margin = shot.pixel(c + 3 * A / 4, kSize - c + 1);
        // The margin colour is taken from column 10 + 3 * 256 / 4 = 202 on the same row, clear of
        // input black at 74 or less, the midtone at 138 and input white at 265.
        EXPECT_EQ(shot.pixel(int(k.ilo / 65536.0f * A) + c, kSize - c + 1), margin) << "above the input black apex";
        EXPECT_EQ(shot.pixel(int(0.5f * A) + c, kSize - c + 1), margin) << "above the midtone apex";
    }
}

TEST_F(Curves, TheHistogramTypeIsStoredAndReadBackAlike)
{
    ASSERT_FALSE(cw->histogram().isNull());
    // The step number tells the two types apart: "after" takes the histogram at the Curves step
    // itself, "before" one step earlier.
    EXPECT_EQ(cw->histogram()->step(), cw->curvesStep()) << "after the Curves step at first";
    cw->changeHistogramType(1);
    EXPECT_EQ(cw->type(), CurvesWidget::before);
    EXPECT_EQ(globals->settings.value("/LastRun/Tools/Color/Curves/HistogramType").toString(), QStringLiteral("Before"));
    EXPECT_EQ(cw->histogram()->step(), cw->curvesStep() - 1);
    waitHistogram();
    // A new form shows what was stored, and its widget takes the histogram from there.
    SettingsForm again(curvesFile(), nullptr, Qt::WindowFlags(), false);
    auto* other = again.findChild<CurvesWidget*>(QStringLiteral("curvesWidget"));
    // The stored type is checked only after the form is shown, the combo box and the widget
    // separately, since they could disagree.
    again.show();
    EXPECT_EQ(again.findChild<QComboBox*>(QStringLiteral("histogramType_combo"))->currentIndex(), 1);
    EXPECT_EQ(other->type(), CurvesWidget::before);
    cw->changeHistogramType(0);
    EXPECT_EQ(globals->settings.value("/LastRun/Tools/Color/Curves/HistogramType").toString(), QStringLiteral("After"));
    EXPECT_EQ(cw->histogram()->step(), cw->curvesStep());
    waitHistogram();
    // Removing the key gives the next form nothing to read and also leaves no stored choice
    // behind.
    globals->settings.remove("/LastRun/Tools/Color/Curves/HistogramType");
    SettingsForm fresh(curvesFile(), nullptr, Qt::WindowFlags(), false);
    fresh.show();
    EXPECT_EQ(fresh.findChild<QComboBox*>(QStringLiteral("histogramType_combo"))->currentIndex(), 0) << "a missing key reads as after";
    EXPECT_EQ(fresh.findChild<CurvesWidget*>(QStringLiteral("curvesWidget"))->type(), CurvesWidget::after);
}

TEST_F(Curves, DroppersAndTheDeveloperCopyButton)
{
    struct Case {
        void (CurvesWidget::*slot)();
        int mode;
    };
    for (const Case& c : {Case{&CurvesWidget::buttonClickWhite, 100}, Case{&CurvesWidget::buttonClickGrey, 101},
                          Case{&CurvesWidget::buttonClickBlack, 102}}) {
        (cw->*c.slot)();
        EXPECT_EQ(cw->dropperMode(), c.mode);
    }
    QAction pick(nullptr);
    pick.setData(101);
    QObject::connect(&pick, &QAction::triggered, cw, &CurvesWidget::curvesDropper);
    // Sets the mode to 102 first, so that 101 below can only have come from the action.
    cw->buttonClickBlack();
    pick.trigger();
    EXPECT_EQ(cw->dropperMode(), 101) << "the action's data";
    // Called directly the slot has no sender, so there is no data to take a mode from and the last
    // one stays.
    cw->curvesDropper();
    EXPECT_EQ(cw->dropperMode(), 101) << "no action sent it: nothing";

    // The copy button comes with the first show, in developer mode only.
    cw->parentWidget()->show();
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("copyCurves_button")), nullptr);
    globals->settings.setValue(Globals::developerModeKey(), Globals::kDeveloperAccessCode);
    SettingsForm developer(curvesFile(), nullptr, Qt::WindowFlags(), false);
    developer.show();
    auto* copy = developer.findChild<QAbstractButton*>(QStringLiteral("copyCurves_button"));
    // Removed before the assertion, because a failing ASSERT leaves the test at once and developer
    // mode would stay on in the shared settings.
    globals->settings.remove(Globals::developerModeKey());
    ASSERT_NE(copy, nullptr);
    auto* dev = developer.findChild<CurvesWidget*>(QStringLiteral("curvesWidget"));
    dev->hotnessChangedAWhileAgo(dng);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    copy->click();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("x = { 0, 65535 }")));
    AutoUser user;
    // The second form is local too, so its histogram has to be idle before the form is destroyed.
    dev->histogram()->waitBlock(user);
    spinUntil([&] { return !dev->histogram()->isActive(); });
}

LMV_XDG_SANDBOX_MAIN
