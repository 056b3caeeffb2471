/*
 * Checks the tone panel against parameter stacks built in memory: readParams brings a stack into
 * the controls, fillParams writes the controls back, and the two stacks are compared. Automatic
 * exposure takes one step more, as postApply hands the panel a detector's result, which is shown
 * first and reaches the stack only with a later fill. User input is imitated on the controls
 * reached through form(), while a QSignalSpy on changed(bool) counts what the panel reports. Some
 * of these signals are queued, so settle() comes before a count unless the timing itself is
 * tested. The folded state lives in QSettings and outlasts a panel.
 */
#include "ToneWidget.h"
#include "PanelTestHelpers.h"
#include "SliderWrapper.h"
#include "ui_ToneWidget.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using paneltest::makeStack;
using paneltest::sameBlocks;
using paneltest::settle;

namespace {
// One round trip: edit sets up the parameters to be read, and expected, where given, turns a
// second stack with the same values into what fillParams should have written. The name labels a
// failure.
struct RoundTrip {
    const char* name;
    std::function<void(LMVParams*)> edit;
    std::function<void(LMVParams*)> expected;  // what a clamping control makes of it; empty: unchanged
};

const RoundTrip kCases[] = {
    {"defaults", [](LMVParams*) {}, {}},
    {"every switch on",
     [](LMVParams* p) {
         p->bGroupTone = p->exposureOn = p->contrastOn = p->skinDepthOn = p->lightDiffusionOn = true;
         p->bHighlightPreservation = p->bLocalContrast = p->bDynamic = p->bFinishPositiveContrast = true;
         p->ASSOn = true;
         p->bFAE = true;
     },
     {}},
    {"depth 0.37, high def, bright, stack mode 3",
     [](LMVParams* p) {
         p->bGroupTone = p->contrastOn = p->skinDepthOn = true;
         // 0.37 has no exact binary value and the panel shows the depth in whole steps, so the 37
         // in between has to turn back into the same stored fraction.
         p->contrast = 0.37f;
         p->contrastMode = 1;
         p->skinDepthBias = 3;
         p->iDynamicLMVStackMode = 3;
         p->skinDepth = 140;
     },
     {}},
    {"high contrast, normal bias",
     [](LMVParams* p) {
         p->bGroupTone = p->contrastOn = p->skinDepthOn = true;
         p->contrastMode = 0;
         p->skinDepthBias = 2;
     },
     {}},
    {"fixed exposure",
     [](LMVParams* p) {
         p->exposureOn = true;
         p->ASSOn = false;
         p->bFAE = false;
         p->strength = 120;
         // The level has to survive a fill although the automatic exposure is off: the empty
         // expected means that 2 comes back as 2.
         p->aggressive = 2;
     },
     {}},
    {"high level, auto bias, values at the ends",
     [](LMVParams* p) {
         p->exposureOn = p->ASSOn = p->skinDepthOn = true;
         p->aggressive = 2;
         p->skinDepthBias = 5;
         // Values on a limit are still valid and must come back untouched; the 50 for local
         // contrast is the same limit that cuts 80 down in the next case.
         p->strength = 0;
         p->iBlackEnhance = 25;
         p->iLocalContrast = 50;
         p->iDynamicWB = 100;
     },
     {}},
    {"out of range values are clamped",
     [](LMVParams* p) {
         p->exposureOn = p->ASSOn = true;
         p->aggressive = 1;
         // Each value lies outside its control's range: 400, 80 and 101 come back as 150, 50 and
         // 100, and -3 is raised to 0.
         p->strength = 400;
         p->iLocalContrast = 80;
         p->iBlackEnhance = -3;
         p->iLightDiffusion = 101;
     },
     [](LMVParams* p) {
         p->strength = 150;
         p->iLocalContrast = 50;
         p->iBlackEnhance = 0;
         p->iLightDiffusion = 100;
     }},
};
}  // namespace

TEST(ToneWidget, ReadThenFillGivesTheSameStackAndEmitsNothing)
{
    const int n = int(sizeof kCases / sizeof kCases[0]);
    for (int i = 0; i < n; ++i) {
        const RoundTrip& c = kCases[i];
        SCOPED_TRACE(c.name);
        ToneWidget panel;
        // read over the case before it: a read leaves nothing of the stack read earlier
        QLMVParams before;
        // Adding n before the remainder keeps the index from going negative: with seven cases, i =
        // 0 takes case 6 and i = 3 takes case 2.
        makeStack(before, kCases[(i + n - 1) % n].edit);
        panel.readParams(&before);
        // Whatever the first read left in the event queue is delivered here, before the spy starts
        // counting.
        settle();
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));
        QLMVParams in;
        makeStack(in, c.edit);
        panel.readParams(&in);
        // The output starts with the values that were read, so a difference found below is one
        // that fillParams made.
        QLMVParams out(&in);
        panel.fillParams(&out);
        // Slider and spin box changes are reported through the event queue; without this the count
        // would be taken before a stray signal could arrive.
        settle();
        EXPECT_EQ(changed.count(), 0);
        QLMVParams expected(&in);
        // An empty std::function throws when called, so the cases without a clamped result have to
        // skip this.
        if (c.expected)
            c.expected(expected.params(0));
        EXPECT_TRUE(sameBlocks(out, expected));
    }
}

// The depth is stored as a fraction in single precision: every whole value set on the panel
// comes back as itself (0.29 is held as 0.2899999, which plain truncation would show as 28).
TEST(ToneWidget, EveryDepthComesBackAsItWasSet)
{
    // This panel only writes. Each depth is read back by a newly built panel, so a value left over
    // from the round before cannot pass for the right one.
    ToneWidget panel;
    Ui::ToneWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupTone = p->contrastOn = true; });
    panel.readParams(&stack);
    for (int depth = 0; depth <= 100; ++depth) {
        // The qualified name calls QSpinBox's own setValue instead of one declared by the spin
        // box's class. Such a call counts as a user's edit, as the test of the queued signals
        // shows.
        ui->depthSpinBox->QSpinBox::setValue(depth);
        panel.fillParams(&stack);
        ToneWidget reader;
        reader.readParams(&stack);
        EXPECT_EQ(reader.form()->depthSpinBox->value(), depth);
        EXPECT_EQ(reader.form()->depthSlider->value(), depth);
    }
}

// The tone group's automatic exposure on, at `level`.
static void autoExposureOn(LMVParams* p, int level)
{
    // ASSOn is the automatic switch itself; the group and the exposure row are switched on with it
    // so that the setting is in effect.
    p->bGroupTone = p->exposureOn = p->ASSOn = true;
    p->aggressive = level;
}

// What the user sees of the panel: every control's value, check state, enabled and hidden state.
static QStringList controlsOf(QWidget& panel)
{
    // Makes one line of text per child widget, so two snapshots can be compared as plain strings.
    // The order is that of findChildren, which stays the same as long as no child is added,
    // removed or restacked.
    QStringList out;
    for (QWidget* w : panel.findChildren<QWidget*>()) {
        // isEnabled() also takes the parents into account, so a switched-off group shows up in its
        // rows. isHidden() is the widget's own state; isVisible() would be false for all of them,
        // as the panel is not shown.
        QString line = w->objectName() + (w->isEnabled() ? " on" : " off") + (w->isHidden() ? " hidden" : "");
        // qobject_cast gives null for another type, so a label or a frame adds just its name and
        // state.
        if (auto* slider = qobject_cast<QAbstractSlider*>(w))
            line += " " + QString::number(slider->value());
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            line += " " + QString::number(spin->value());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            line += button->isChecked() ? " checked" : " unchecked";
        out << line;
    }
    return out;
}

// A stack without blocks, or no stack, changes no control and no parameter (the controls keep what
// they show); postApply without a block or without a detector forgets the automatic exposure it
// showed, so the next pass shows the stored strength again.
TEST(ToneWidget, NothingHappensWithoutABlock)
{
    ToneWidget panel;
    Ui::ToneWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) {
        autoExposureOn(p, 2);
        p->strength = 40;
        p->contrastOn = true;
        p->contrast = 0.37f;
    });
    panel.readParams(&stack);
    LMVDetector detector{};
    // The braces zero the whole record; the test then sets just the finished flag and the exposure
    // found, 87, which differs from the stored 40 so that the two sources can be told apart.
    detector.bAutoExposureDone = true;
    detector.nAutoexposure = 87;
    // The calls that must make the panel forget the automatic exposure. The lambdas hold the stack
    // and the detector by reference, and the empty stack is passed in because it is made anew in
    // each round.
    const struct {
        const char* name;
        std::function<void(ToneWidget&, QLMVParams*)> call;
    } withoutABlock[] = {
        {"postApply on an empty stack", [&](ToneWidget& w, QLMVParams* e) { w.postApply(e, &detector); }},
        {"postApply on no stack", [&](ToneWidget& w, QLMVParams*) { w.postApply(nullptr, &detector); }},
        {"postApply without a detector", [&](ToneWidget& w, QLMVParams*) { w.postApply(&stack, nullptr); }},
    };
    for (const auto& c : withoutABlock) {
        SCOPED_TRACE(c.name);
        // Every round ends with the 87 forgotten, so it has to be brought back first.
        panel.postApply(&stack, &detector);
        panel.readParams(&stack);
        // If 87 were not shown here, the return to 40 at the end of the round would prove nothing.
        ASSERT_EQ(ui->exposureSpinBox->value(), 87);
        const QStringList before = controlsOf(panel);
        const QLMVParams kept(&stack);
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));

        LMVParamsStack none{};  // a stack without blocks
        QLMVParams empty(&none);
        panel.readParams(&empty);
        panel.readParams(nullptr);
        panel.fillParams(&empty);
        panel.fillParams(nullptr);
        // Filling must not add a block to a stack that has none.
        EXPECT_EQ(empty.count(), 0);
        // The forgetting itself is not visible yet: the controls still match the snapshot after
        // this call, and only the next readParams shows the difference.
        c.call(panel, &empty);
        EXPECT_EQ(controlsOf(panel).join('\n').toStdString(), before.join('\n').toStdString());
        EXPECT_TRUE(sameBlocks(stack, kept));
        settle();
        EXPECT_EQ(changed.count(), 0);

        // The automatic exposure shown is forgotten: the stored strength comes back.
        panel.readParams(&stack);
        EXPECT_EQ(ui->exposureSpinBox->value(), 40);
        EXPECT_EQ(ui->exposureToneSlider->value(), 40);
    }
}


// Follows the found exposure through its stages: postApply shows it without a signal or a write,
// readParams does not replace it, and the next fillParams stores it.
TEST(ToneWidget, AutomaticExposureIsShownAfterAnalysisAndStoredOnTheNextChange)
{
    ToneWidget panel;
    Ui::ToneWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) {
        autoExposureOn(p, 1);
        p->strength = 100;
    });
    panel.readParams(&stack);
    LMVDetector detector{};
    detector.bAutoExposureDone = true;
    detector.nAutoexposure = 87;
    QSignalSpy changed(&panel, SIGNAL(changed(bool)));
    panel.postApply(&stack, &detector);
    EXPECT_EQ(ui->exposureToneSlider->value(), 87);
    EXPECT_EQ(ui->exposureSpinBox->value(), 87);
    panel.readParams(&stack);  // later passes keep it
    EXPECT_EQ(ui->exposureSpinBox->value(), 87);
    // The stack still holds its own 100, since neither postApply nor readParams writes to it.
    EXPECT_EQ(stack.params(0)->strength, 100);
    settle();
    EXPECT_EQ(changed.count(), 0);

    // Any other change will do to bring about a fill. The test calls fillParams itself, in place
    // of a receiver of changed, and the strength goes from 100 to 87 while the exposure stays
    // automatic.
    ui->depthCheckBox->setChecked(true);
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->strength, 87);
    EXPECT_TRUE(stack.params(0)->ASSOn);

    // Without a finished analysis the stored strength is shown again.
    detector.bAutoExposureDone = false;
    // 60 is neither the 87 shown before nor the 100 stored at first, so the value read later has
    // one possible source.
    stack.params(0)->strength = 60;
    panel.postApply(&stack, &detector);
    panel.readParams(&stack);
    EXPECT_EQ(ui->exposureSpinBox->value(), 60);
}

// Taking hold of the exposure slider ends the automatic mode: the level and FAE buttons go out at
// once, and the next fill stores the slider's value as a fixed strength.
TEST(ToneWidget, PressingTheExposureHandleFixesTheExposure)
{
    ToneWidget panel;
    Ui::ToneWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) {
        p->bGroupTone = p->exposureOn = p->ASSOn = p->bFAE = true;
        p->aggressive = 2;
    });
    panel.readParams(&stack);
    // The buttons must be checked beforehand, or finding them unchecked later would say nothing.
    ASSERT_TRUE(ui->highButton->isChecked());
    ASSERT_TRUE(ui->FAEOn->isChecked());
    // Emitting the slider's signal stands for the mouse press, without needing a shown panel or
    // the handle's position.
    emit ui->exposureToneSlider->sliderPressed();
    for (QAbstractButton* b : {ui->lowButton, ui->medButton, ui->highButton, ui->FAEOn, ui->FAEOff})
        EXPECT_FALSE(b->isChecked());
    ui->exposureToneSlider->QSlider::setValue(130);
    panel.fillParams(&stack);
    EXPECT_FALSE(stack.params(0)->ASSOn);
    EXPECT_FALSE(stack.params(0)->bFAE);
    EXPECT_EQ(stack.params(0)->strength, 130);
    panel.readParams(&stack);
    // The warning appears once a block with exposure on and ASSOn off is read; with ASSOn on it
    // stays hidden, as the level test checks.
    EXPECT_FALSE(ui->autoExposureWarningLabel->isHidden());
}

TEST(ToneWidget, LevelButtonsWriteLevelAndGovernorOnce)
{
    struct Case {
        // The button is picked by a function because each case builds its own panel. The lambdas
        // spell out their return type, as conversion to this pointer type needs exactly
        // QAbstractButton*.
        QAbstractButton* (*button)(Ui::ToneWidget*);
        int aggressive;
        int governor;
    } cases[] = {{[](Ui::ToneWidget* u) -> QAbstractButton* { return u->lowButton; }, 0, 50},
                 {[](Ui::ToneWidget* u) -> QAbstractButton* { return u->medButton; }, 1, 100},
                 {[](Ui::ToneWidget* u) -> QAbstractButton* { return u->highButton; }, 2, 150}};
    for (const Case& c : cases) {
        ToneWidget panel;
        Ui::ToneWidget* ui = panel.form();
        QLMVParams stack;
        makeStack(stack, [](LMVParams* p) {
            p->bGroupTone = p->exposureOn = true;
            p->ASSOn = false;
            // 7 is a value that no button writes, so it shows whether a fill has touched the
            // governor.
            p->governor = 7;
        });
        panel.readParams(&stack);
        // Shown so that the layout gives the buttons the size from which the click point is worked
        // out.
        panel.show();
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));
        QTest::mouseClick(c.button(ui), Qt::LeftButton, Qt::NoModifier, QPoint(6, c.button(ui)->height() / 2));
        // One click gives one signal although it changes both the level and ASSOn. It is counted
        // without settle(), so it has to arrive directly.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_FALSE(changed.at(0).at(0).toBool());
        panel.fillParams(&stack);
        EXPECT_EQ(stack.params(0)->aggressive, c.aggressive);
        EXPECT_TRUE(stack.params(0)->ASSOn);
        EXPECT_EQ(stack.params(0)->governor, c.governor);
        // The governor goes out with the first fill after a level click and not again: a fill
        // caused by another control leaves the 7 alone.
        stack.params(0)->governor = 7;
        ui->depthCheckBox->setChecked(true);
        panel.fillParams(&stack);
        EXPECT_EQ(stack.params(0)->governor, 7);
    }
}

// The flag in changed(bool) is true for a drag or a spin box edit, and false for a single step of
// the slider or a check box.
TEST(ToneWidget, ChangedCarriesTrueForDragsAndSpinEditsQueued)
{
    ToneWidget panel;
    Ui::ToneWidget* ui = panel.form();
    QSignalSpy changed(&panel, SIGNAL(changed(bool)));
    ui->depthSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(changed.count(), 0);  // queued
    settle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.takeFirst().at(0).toBool());
    EXPECT_EQ(ui->depthSpinBox->value(), 10);  // the pair follows silently

    // Imitates a drag: the handle is held down, the move action is announced, then the position
    // changes.
    ui->depthSlider->setSliderDown(true);
    ui->depthSlider->triggerAction(QAbstractSlider::SliderMove);
    ui->depthSlider->setSliderPosition(40);
    settle();
    // A drag may report more than once, so the last signal is looked at instead of an exact count.
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(changed.takeLast().at(0).toBool());
    changed.clear();

    ui->hiSpinBox->QSpinBox::setValue(33);
    settle();
    // A single signal shows that the slider, which follows to 33, does not report the same edit
    // again.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.takeFirst().at(0).toBool());
    EXPECT_EQ(ui->hiSlider->value(), 33);

    ui->hiCheckBox->setChecked(true);
    ASSERT_EQ(changed.count(), 1);  // direct
    EXPECT_FALSE(changed.takeFirst().at(0).toBool());
}

TEST(ToneWidget, ClickOnDisabledLightDiffusionSwitchesGroupAndRowOn)
{
    ToneWidget panel;
    Ui::ToneWidget* ui = panel.form();
    panel.show();
    ui->lightDiffusionSlider->setValue(20);
    ASSERT_FALSE(ui->lightDiffusionSlider->isEnabled());
    // The value must still be 20 at the end, so this click may switch the row on but not move the
    // handle.
    const QPoint at(100, ui->lightDiffusionSlider->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // QWidget drops mouse events while it is disabled, before mousePressEvent is reached, so the
    // slider's reaction depends on the press being noticed earlier than that.
    QApplication::sendEvent(ui->lightDiffusionSlider, &press);
    QApplication::sendEvent(ui->lightDiffusionSlider, &release);
    EXPECT_TRUE(ui->toneRadioButton->isChecked());
    EXPECT_TRUE(ui->lightDiffusionCheckBox->isChecked());
    EXPECT_TRUE(ui->lightDiffusionSlider->isEnabled());
    EXPECT_EQ(ui->lightDiffusionSlider->value(), 20);
}

TEST(ToneWidget, DefaultsOnDoubleClickAndHighlightsHasNone)
{
    ToneWidget panel;
    Ui::ToneWidget* ui = panel.form();
    panel.show();
    EXPECT_EQ(ui->depthSlider->defaultValue().toInt(), 50);
    EXPECT_EQ(ui->blackPointSlider->defaultValue().toInt(), 12);
    EXPECT_EQ(ui->exposureToneSlider->defaultValue().toInt(), 100);
    // An invalid QVariant means that there is no default. toInt() would give 0 for it, which could
    // not be told from a default of 0.
    EXPECT_FALSE(ui->hiSlider->defaultValue().isValid());
    EXPECT_FALSE(ui->dynamicWBSlider->defaultValue().isValid());
    EXPECT_TRUE(ui->positiveContrastSlider->isHidden());
}

TEST(ToneWidget, ShowStateIsStoredAndTheHelpIconFollowsTheSwitch)
{
    // Without a stored value the panel starts unfolded, which the checks below rely on.
    QSettings().remove(QStringLiteral("ShowToneTool"));
    ToneWidget panel;
    Ui::ToneWidget* ui = panel.form();
    EXPECT_TRUE(ui->showButton->isChecked());
    EXPECT_EQ(panel.showAction()->shortcut(), QKeySequence(Qt::Key_T));
    ui->showButton->click();
    // A missing key reads as false too; that the state was really stored is shown by the next
    // panel, which would otherwise start unfolded.
    EXPECT_FALSE(QSettings().value(QStringLiteral("ShowToneTool")).toBool());
    EXPECT_TRUE(ui->groupBox->isHidden());
    ToneWidget again;
    EXPECT_FALSE(again.form()->showButton->isChecked());
    again.form()->showButton->click();
    EXPECT_TRUE(QSettings().value(QStringLiteral("ShowToneTool")).toBool());

    // QIcon has no comparison, so the icons are drawn at the same size and compared as images.
    const QImage off = ui->helpButton->icon().pixmap(16).toImage();
    ui->toneRadioButton->setChecked(true);
    EXPECT_FALSE(ui->helpButton->icon().isNull());
    EXPECT_NE(ui->helpButton->icon().pixmap(16).toImage(), off);
}

// Reads a stack with the tone group, exposure and depth on and light diffusion left as it was,
// then hands the panel to the shared grab helper with the controls to look at.
TEST(ToneWidget, Picture)
{
    ToneWidget panel;
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupTone = p->exposureOn = p->contrastOn = p->ASSOn = true; });
    panel.readParams(&stack);
    Ui::ToneWidget* ui = panel.form();
    paneltest::grab(panel, QStringLiteral("ToneWidget"),
                    {{ui->toneRadioButton, QStringLiteral("TONE"), 1},
                     {ui->exposureCheckBox, QStringLiteral("Exposure"), 1},
                     {ui->exposureToneSlider, QString()},
                     {ui->depthCheckBox, QStringLiteral("Depth"), 1},
                     {ui->depthSlider, QString()},
                     {ui->lightDiffusionCheckBox, QStringLiteral("Light Diffusion"), 0}});
}

// Each automatic exposure level read is shown on its own button and written back as read; a level
// outside the three leaves none checked, even over a panel that had one checked.
TEST(ToneWidget, EachAutomaticLevelIsShownOnItsButtonAndALevelOutsideShowsNone)
{
    // -1 and 3 lie just outside the three levels, one on each side.
    const struct {
        int aggressive;
        int checked;  // index into low, medium, high; -1: none
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, -1}, {3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aggressive);
        ToneWidget panel;
        Ui::ToneWidget* ui = panel.form();
        QLMVParams before;
        makeStack(before, [](LMVParams* p) {
            autoExposureOn(p, 1);
        });
        panel.readParams(&before);
        ASSERT_TRUE(ui->medButton->isChecked());
        QLMVParams stack;
        makeStack(stack, [&c](LMVParams* p) {
            autoExposureOn(p, c.aggressive);
        });
        panel.readParams(&stack);
        QAbstractButton* levels[] = {ui->lowButton, ui->medButton, ui->highButton};
        // For a level outside, checked is -1 and equals no index, so all three buttons must be
        // off.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(levels[i]->isChecked(), i == c.checked) << "level " << i;
        EXPECT_TRUE(ui->autoExposureWarningLabel->isHidden());
        if (c.checked < 0)
            continue;
        QLMVParams out(&stack);
        // Both fields are spoilt first, so the right values afterwards can only have come from the
        // panel.
        out.params(0)->aggressive = 7;
        out.params(0)->ASSOn = false;
        panel.fillParams(&out);
        EXPECT_EQ(out.params(0)->aggressive, c.aggressive);
        EXPECT_TRUE(out.params(0)->ASSOn);
    }
}

// The panel's show key works in the window the panel is in: T folds the panel and unfolds it again.
TEST(ToneWidget, TheShowKeyFoldsAndUnfoldsThePanelInItsWindow)
{
    QSettings().remove(QStringLiteral("ShowToneTool"));
    QMainWindow window;
    // The window takes ownership of its central widget and deletes it, so there is no delete here.
    auto* panel = new ToneWidget;
    window.setCentralWidget(panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Window shortcuts need the window active; without a window manager it is made so here.
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    Ui::ToneWidget* ui = panel->form();
    ASSERT_FALSE(ui->groupBox->isHidden());
    // The key goes to the window and not to the panel, so it takes effect only through the
    // shortcut.
    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_FALSE(ui->showButton->isChecked());
    EXPECT_TRUE(ui->groupBox->isHidden());
    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_TRUE(ui->showButton->isChecked());
    EXPECT_FALSE(ui->groupBox->isHidden());
    // Folding stored a value; it is removed so that the next panel starts from the default.
    QSettings().remove(QStringLiteral("ShowToneTool"));
}
