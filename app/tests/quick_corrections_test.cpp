// The quick-corrections bar and its buttons: each value button reports its action, mouse button
// and modifiers (at the press, any button) and then a change; values shown with their bounds;
// the stack's group switch, colour offsets, exposure and skip flag; the actions of the four
// command buttons.
#include "ModifierButton.h"
#include "PanelTestHelpers.h"
#include "ParameterHelpers.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QuickCorrectWidget.h"
#include "QuickCorrectWidgetForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using paneltest::makeStack;
using paneltest::settle;

namespace {
// Drives the bar with synthetic mouse events and direct calls, then checks button texts, signal
// counts and the records written. The presses listed here are replayed on a lone ModifierButton
// and on the five value buttons of the bar. In the bar a press travels from the button to
// quickCorrectChanged and then to changed, while readParams, postApply and setQuickCorrectValue
// move values the other way without a signal. fillParams writes the bar's state back into a stack,
// so the round trip is checked on a second stack.
struct Press {
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
};
const Press kPresses[] = {
    {Qt::LeftButton, Qt::NoModifier},      {Qt::RightButton, Qt::NoModifier},
    {Qt::LeftButton, Qt::ShiftModifier},   {Qt::RightButton, Qt::ShiftModifier},
    {Qt::LeftButton, Qt::AltModifier},     {Qt::RightButton, Qt::AltModifier},
    {Qt::LeftButton, Qt::ControlModifier}, {Qt::MiddleButton, Qt::NoModifier},
};
}  // namespace

TEST(ModifierButton, ReportsEveryButtonAndTheModifiersAtThePress)
{
    QWidget window;
    auto* button = new ModifierButton(&window);
    button->resize(80, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy reports(button, &ModifierButton::clicked);
    // ModifierButton declares a clicked signal of its own that hides the inherited one, so the
    // plain signal has to be named through the base class.
    QSignalSpy plainClicks(button, &QAbstractButton::clicked);
    for (const Press& p : kPresses) {
        QTest::mousePress(button, p.button, p.modifiers, QPoint(10, 10));
        ASSERT_EQ(reports.count(), 1);  // at the press
        EXPECT_EQ(reports.last().at(0).toInt(), int(p.button));
        EXPECT_EQ(reports.last().at(1).toInt(), int(p.modifiers));
        // The button does not stay down after the press, so the release has no click to complete:
        // the report count stays at 1 and the plain signal stays silent.
        EXPECT_FALSE(button->isDown());
        QTest::mouseRelease(button, p.button, p.modifiers, QPoint(10, 10));
        EXPECT_EQ(reports.count(), 1);
        reports.clear();
    }
    EXPECT_EQ(plainClicks.count(), 0);
}

TEST(ModifierButton, ShowsTheValueThroughItsFormat)
{
    ModifierButton b;
    EXPECT_FALSE(b.value().isValid());
    // arg() fills the lowest marker, %1, and leaves "Strength: %2"; the value then goes to %2.
    b.setTextFormat(QStringLiteral("%1: %2").arg(QStringLiteral("Strength")));
    EXPECT_EQ(b.text(), QString());  // the format shows at the next value
    b.setValue(100);
    EXPECT_EQ(b.text(), QStringLiteral("Strength: 100"));
    b.setTextFormat(QStringLiteral("%2"));
    b.setValue(-5);
    EXPECT_EQ(b.text(), QStringLiteral("-5"));
    EXPECT_EQ(b.value().toInt(), -5);
}

namespace {
// A translation whose words hold a place marker of their own, as a translated text may.
struct MarkerTranslator : QTranslator {
    // Words of the bar gain a marker, so "Strength" becomes "Strength%1". Any other context gets a
    // null string, which Qt takes as no translation found.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QLatin1String(context) == QLatin1String("QuickCorrectWidget") ? QString::fromUtf8(source) + "%1"
                                                                             : QString();
    }
};
}  // namespace

// The word and the value go into the format at once: a marker in the word stays as it is and
// the value lands where the format puts it.
TEST(QuickCorrectWidget, AWordHoldingAMarkerIsShownAsItIs)
{
    MarkerTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QuickCorrectWidget bar;
    // The translator goes before any value is set, so the marked words seen below were taken while
    // the bar was being built.
    QCoreApplication::removeTranslator(&translator);
    bar.setQuickCorrectValue(QC_STRENGTH, 100);
    bar.setQuickCorrectValue(QC_RED, -5);
    // Filling in two steps would go wrong here: the word gives "Strength%1: %2", and a second
    // arg(100) would then hit the marker in the word and give "Strength100: %2".
    EXPECT_EQ(bar.form()->strengthBigButton->text(), QStringLiteral("Strength%1: 100"));
    EXPECT_EQ(bar.form()->redChannelButton->text(), QStringLiteral("R%1: -5"));

    ModifierButton b;
    // The opposite clash: the word holds the value's own marker, and filling in two steps would
    // give "E7: 7".
    b.setTextFormat(QStringLiteral("%1: %2"), QStringLiteral("E%2"));
    b.setValue(7);
    EXPECT_EQ(b.text(), QStringLiteral("E%2: 7"));
}

TEST(QuickCorrectWidget, EachButtonReportsItsActionThenAChange)
{
    QuickCorrectWidget bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    Ui_QuickCorrectWidget* ui = bar.form();
    // With the group already on, the release has nothing to switch, so each press gives exactly
    // one changed signal. With it off there would be two, as the next test shows.
    bar.form()->quickCorrectionsRadioButton->setChecked(true);
    // The order must follow the QuickCorrectAction values 0 to 4, because the loop casts the index
    // to the action it expects.
    const ModifierButton* buttons[] = {ui->strengthBigButton, ui->exposureBigButton, ui->redChannelButton,
                                       ui->greenChannelButton, ui->blueChannelButton};
    QStringList order;
    // Two separate spies cannot tell which signal came first, so both slots append to one list.
    QObject::connect(&bar, &QuickCorrectWidget::quickCorrectChanged, [&] { order << "report"; });
    QObject::connect(&bar, &QuickCorrectWidget::changed, [&] { order << "changed"; });
    QSignalSpy reports(&bar, &QuickCorrectWidget::quickCorrectChanged);
    QSignalSpy changed(&bar, &QuickCorrectWidget::changed);
    for (int action = 0; action < 5; ++action)
        for (const Press& p : kPresses) {
            QTest::mousePress(const_cast<ModifierButton*>(buttons[action]), p.button, p.modifiers, QPoint(5, 5));
            QTest::mouseRelease(const_cast<ModifierButton*>(buttons[action]), p.button, p.modifiers, QPoint(5, 5));
            ASSERT_EQ(reports.count(), 1);
            EXPECT_EQ(reports.last().at(0).value<QuickCorrectAction>(), QuickCorrectAction(action));
            EXPECT_EQ(reports.last().at(1).toInt(), int(p.button));
            EXPECT_EQ(reports.last().at(2).toInt(), int(p.modifiers));
            ASSERT_EQ(changed.count(), 1);
            EXPECT_FALSE(changed.last().at(0).toBool());
            reports.clear();
            changed.clear();
        }
    // The list is not cleared between presses; its first two entries belong to the first press.
    EXPECT_EQ(order.mid(0, 2), (QStringList{"report", "changed"}));
}

TEST(QuickCorrectWidget, ThePressIsReportedAndTheReleaseSwitchesTheGroupOn)
{
    QuickCorrectWidget bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    Ui_QuickCorrectWidget* ui = bar.form();
    ASSERT_FALSE(ui->quickCorrectionsRadioButton->isChecked());
    QSignalSpy reports(&bar, &QuickCorrectWidget::quickCorrectChanged);
    QSignalSpy changed(&bar, &QuickCorrectWidget::changed);
    QTest::mousePress(ui->strengthBigButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(reports.count(), 1);
    // The group is still off after the press and goes on at the release, so a handler of the
    // report sees the old state.
    EXPECT_FALSE(ui->quickCorrectionsRadioButton->isChecked());
    QTest::mouseRelease(ui->strengthBigButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(ui->quickCorrectionsRadioButton->isChecked());
    EXPECT_EQ(changed.count(), 2);  // the report's and the switch's
    QLMVParams stack(4);
    makeStack(stack, [](LMVParams*) {});
    bar.fillParams(&stack);
    EXPECT_TRUE(stack.params(0)->bGroupQuickCorrect);
}

TEST(QuickCorrectWidget, ValuesAreShownWithTheirBoundsAndSilently)
{
    QuickCorrectWidget bar;
    Ui_QuickCorrectWidget* ui = bar.form();
    QSignalSpy changed(&bar, &QuickCorrectWidget::changed);
    // Exposure is held to -100 to 150, so 170 shows as 150 and -130 as -100, while 37 passes.
    // Strength 250 and red 300 are shown unchanged.
    const struct {
        QuickCorrectAction action;
        int value;
        ModifierButton* button;
        QString text;
    } cases[] = {
        {QC_STRENGTH, 100, ui->strengthBigButton, "Strength: 100"}, {QC_STRENGTH, 250, ui->strengthBigButton, "Strength: 250"},
        {QC_EXPOSURE, 170, ui->exposureBigButton, "Exposure: 150"}, {QC_EXPOSURE, -130, ui->exposureBigButton, "Exposure: -100"},
        {QC_EXPOSURE, 37, ui->exposureBigButton, "Exposure: 37"},   {QC_RED, 300, ui->redChannelButton, "R: 300"},
        {QC_GREEN, -7, ui->greenChannelButton, "G: -7"},            {QC_BLUE, 0, ui->blueChannelButton, "B: 0"},
    };
    for (const auto& c : cases) {
        bar.setQuickCorrectValue(c.action, c.value);
        EXPECT_EQ(c.button->text(), c.text);
    }
    // A number outside the known actions is accepted and emits no change.
    bar.setQuickCorrectValue(QuickCorrectAction(9), 5);
    EXPECT_EQ(changed.count(), 0);
    // Catches a setter that blocks the bar's signals to stay silent and does not unblock them.
    EXPECT_FALSE(bar.signalsBlocked());
}

TEST(QuickCorrectWidget, StackRoundTripAndTheAutomaticExposure)
{
    QuickCorrectWidget bar;
    Ui_QuickCorrectWidget* ui = bar.form();
    QSignalSpy changed(&bar, &QuickCorrectWidget::changed);
    QLMVParams stack(4);
    makeStack(stack, [](LMVParams* p) {
        p->bGroupQuickCorrect = true;
        p->iDeltaR = -1;
        p->iDeltaG = 255;
        p->iDeltaB = -255;
        p->bSkip = true;
        p->ASSOn = true;
        p->strength = 120;
    });
    bar.readParams(&stack);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(ui->quickCorrectionsRadioButton->isChecked());
    EXPECT_TRUE(ui->skipButton->isChecked());
    EXPECT_EQ(ui->skipButton->text(), QStringLiteral("SKIPPED"));
    EXPECT_EQ(ui->redChannelButton->text(), QStringLiteral("R: -1"));
    // The exposure button shows the strength field, even with ASSOn set, until an automatic
    // exposure has been reported.
    EXPECT_EQ(ui->exposureBigButton->text(), QStringLiteral("Exposure: 120"));

    LMVDetector detector{};
    detector.bAutoExposureDone = true;
    detector.nAutoexposure = 37;
    bar.postApply(&stack, &detector);
    EXPECT_EQ(ui->exposureBigButton->text(), QStringLiteral("Exposure: 37"));
    bar.readParams(&stack);
    EXPECT_EQ(ui->exposureBigButton->text(), QStringLiteral("Exposure: 37"));  // remembered
    // With ASSOn off the remembered 37 gives way to the stack's own 120.
    stack.params(0)->ASSOn = false;
    bar.readParams(&stack);
    EXPECT_EQ(ui->exposureBigButton->text(), QStringLiteral("Exposure: 120"));
    stack.params(0)->ASSOn = true;
    // A detector without a finished automatic exposure supplies no value, so 120 shows although
    // nAutoexposure still holds 37.
    detector.bAutoExposureDone = false;
    bar.postApply(&stack, &detector);
    bar.readParams(&stack);
    EXPECT_EQ(ui->exposureBigButton->text(), QStringLiteral("Exposure: 120"));
    stack.params(0)->bSkip = false;
    bar.readParams(&stack);
    EXPECT_EQ(ui->skipButton->text(), QStringLiteral("SKIP"));
    EXPECT_EQ(changed.count(), 0);

    QLMVParams out(4);
    // Strength 5 differs from the 120 read earlier, so a fillParams that wrote strength would be
    // noticed.
    makeStack(out, [](LMVParams* p) { p->strength = 5; });
    const LMVParams before = *out.params(0);
    bar.fillParams(&out);
    EXPECT_TRUE(out.params(0)->bGroupQuickCorrect);
    EXPECT_EQ(out.params(0)->iDeltaR, -1);
    EXPECT_EQ(out.params(0)->iDeltaG, 255);
    EXPECT_EQ(out.params(0)->iDeltaB, -255);
    // Starting from the record as it was and changing four fields makes the comparison cover every
    // other field that operator== looks at.
    LMVParams expected = before;
    expected.bGroupQuickCorrect = true;
    expected.iDeltaR = -1;
    expected.iDeltaG = 255;
    expected.iDeltaB = -255;
    EXPECT_TRUE(*out.params(0) == expected);  // strength, exposure and skip are not written

    ui->quickCorrectionsRadioButton->setChecked(false);  // by hand
    // A switch by hand is announced, unlike the same switch set by readParams.
    EXPECT_EQ(changed.count(), 1);
    bar.fillParams(&out);
    EXPECT_FALSE(out.params(0)->bGroupQuickCorrect);
}

TEST(QuickCorrectWidget, CommandButtonsTriggerTheirActions)
{
    QuickCorrectWidget bar;
    Ui_QuickCorrectWidget* ui = bar.form();
    ui->quickCorrectionsRadioButton->setChecked(true);
    ui->syncButton->click();  // before setupActions: nothing
    QAction sync, copy, paste, skip;
    QSignalSpy s1(&sync, &QAction::triggered), s2(&copy, &QAction::triggered), s3(&paste, &QAction::triggered),
        s4(&skip, &QAction::triggered);
    bar.setupActions(&sync, &copy, &paste, &skip);
    ui->syncButton->click();
    ui->copyButton->click();
    ui->copyButton->click();
    ui->pasteButton->click();
    ui->skipButton->click();
    EXPECT_EQ(s1.count(), 1);
    EXPECT_EQ(s2.count(), 2);
    EXPECT_EQ(s3.count(), 1);
    EXPECT_EQ(s4.count(), 1);
    // isVisibleTo() asks whether the button would appear if the bar were shown. The bar is not
    // shown here, so isVisible() would be false in any case.
    EXPECT_FALSE(ui->categoryPresetPushButton->isVisibleTo(&bar));  // no scene classifier here
}

// The scene preset asked for before a photograph is shown (the presets known, the button pressed
// while the bar has no image) does nothing.
TEST(QuickCorrectWidget, TheScenePresetWithoutAPhotographDoesNothing)
{
    QuickCorrectWidget bar;
    PresetManager presets;
    bar.setPresetManager(&presets);
    // click() does not need the button to be visible, so the handler can be reached without
    // showing the bar.
    bar.form()->categoryPresetPushButton->click();
    SUCCEED();
}
