// The background-balancing panel: the sync states and the actions each command sends, the
// controls after the job dialog and after corrections, and reading and filling parameters.
#include "JobPostprocessingWidget.h"
#include "JobPostprocessingWidgetForm.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Action = JobPostprocessingWidget::JobPostrpocessAction;

// The widget's own enabled flag, whatever its parents say.
bool own(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

// Turns the recorded emissions into plain ints, oldest first, so one comparison checks which
// actions were sent, how many and in what order. It covers what arrived since the last clear() of
// the spy, so tests clear it before the step they want to judge.
QList<int> actions(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& call : spy)
        out << int(call.at(0).value<Action>());
    return out;
}

// Member order matters: ui and spy are both initialised from panel, so panel has to stay declared
// first. The spy attaches once the panel is built, so it records nothing emitted during
// construction. Each test gets its own panel and an empty spy.
struct BalancingPanel : ::testing::Test {
    JobPostprocessingWidget panel;
    Ui_JobPostprocessingWidget* ui = panel.form();
    QSignalSpy spy{&panel, &JobPostprocessingWidget::jobPostprocessingAction};

    // The tests query these widgets with isEnabled(), which is also false when a parent is
    // disabled, unlike own(), which reads just the widget's own flag.
    QList<QWidget*> body() const
    {
        return {ui->topGroup, ui->BGEnablecheckBox, ui->btnToAverage, ui->btnToCurrent,
                ui->groupBox1, ui->groupBox,         ui->showHaloControls};
    }
};

}  // namespace

TEST_F(BalancingPanel, BeforeAnyJobEverythingIsDisabled)
{
    // A null stack is an accepted input here: it must neither enable a control nor send an action.
    panel.readParams(nullptr);
    for (QWidget* w : body())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(BalancingPanel, JobWithoutBalancingShowsTheLinkAndStaysDisabled)
{
    panel.setBGBalEnabled(2);
    EXPECT_TRUE(ui->mainLabel->text().contains("This feature was disabled in the Session Configuration dialog."));
    EXPECT_TRUE(ui->mainLabel->text().contains("<a href="));
    // A finished correction normally refreshes the controls, so this checks that postApply() does
    // not bring them back when the mode is 2.
    panel.postApply(nullptr, nullptr);
    for (QWidget* w : body())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(panel.syncState(), 0);
    EXPECT_TRUE(spy.isEmpty());
}

// The states of a job with balancing, step by step: what each command sends and shows.
TEST_F(BalancingPanel, StateTable)
{
    panel.setBGBalEnabled(1);
    // Enabling balancing itself sends unsyncAll, which is why the spy is cleared before the steps
    // begin.
    EXPECT_EQ(actions(spy), QList<int>{JobPostprocessingWidget::unsyncAll});
    EXPECT_EQ(panel.syncState(), 0);
    EXPECT_EQ(panel.balancingState(), 1);
    EXPECT_TRUE(ui->jobPostprocessingRadioButton->isChecked());
    EXPECT_TRUE(ui->applied_label->isHidden());
    EXPECT_EQ(ui->mainLabel->text(), "Sync all images to:");
    EXPECT_TRUE(ui->topGroup->isEnabled());
    EXPECT_FALSE(ui->BGEnablecheckBox->isEnabled());
    spy.clear();

    // One row of the table: an action to perform and everything expected right after it. The rows
    // are cumulative, each starting from the state the previous one left, so reordering or
    // removing one changes what the later ones must expect.
    struct Step {
        const char* name;
        std::function<void()> act;
        QList<int> sent;
        int state;
        QString label;  // empty: hidden
        bool syncEnabled, unsyncEnabled, boxEnabled;
        bool imageBoxEnabled = true;  // the background image's group: off only once all is disabled
    };
    // The sync state runs 0 before any command, 1 while applied, 2 with the header switched off
    // and -1 after disabling all. The label does not follow it directly: both later applies reach
    // state 1 while still showing "Disabled", and "Applied" returns with the next postApply().
    const Step steps[] = {
        {"apply to average", [&] { ui->SyncAllBGButton->click(); }, {JobPostprocessingWidget::syncAllToAverage}, 1,
         "Working...", false, true, true},
        {"correction shows applied", [&] { panel.postApply(nullptr, nullptr); }, {}, 1, "Applied", false, true, true},
        {"header off", [&] { ui->jobPostprocessingRadioButton->setChecked(false); },
         {JobPostprocessingWidget::unsyncAll}, 2, "Disabled", false, true, true},
        {"correction while off disables", [&] { panel.postApply(nullptr, nullptr); }, {}, 2, "Disabled", false, true,
         false},
        {"header on applies again", [&] { ui->jobPostprocessingRadioButton->setChecked(true); },
         {JobPostprocessingWidget::syncAllToAverage}, 1, "Disabled", false, true, true},
        {"disable all", [&] { ui->UnSyncAllBGButton->click(); }, {JobPostprocessingWidget::unsyncAll}, -1,
         "Disabled", true, false, false, false},
        {"apply to current after a correction", [&] {
             panel.postApply(nullptr, nullptr);  // the target choice is enabled again
             // Choosing the target sends nothing by itself; it decides which action the following
             // click sends, so the row expects the single syncAllToCurrent.
             ui->btnToCurrent->click();
             ui->SyncAllBGButton->click();
         },
         {JobPostprocessingWidget::syncAllToCurrent}, 1, "Disabled", false, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        spy.clear();
        s.act();
        EXPECT_EQ(actions(spy), s.sent);
        EXPECT_EQ(panel.syncState(), s.state);
        EXPECT_EQ(ui->applied_label->isHidden(), s.label.isEmpty());
        EXPECT_EQ(ui->applied_label->text(), s.label.isEmpty() ? ui->applied_label->text() : s.label);
        // own() is used because isEnabled() would also report a disabled parent group and hide the
        // flag set on the button itself.
        EXPECT_EQ(own(ui->SyncAllBGButton), s.syncEnabled);
        EXPECT_EQ(own(ui->UnSyncAllBGButton), s.unsyncEnabled);
        EXPECT_EQ(own(ui->BGEnablecheckBox), s.boxEnabled);
        EXPECT_EQ(own(ui->BGImagegroupBox), s.imageBoxEnabled);
    }
    // The colour must still be unset here, so that the check after postApply() proves that call
    // applied it.
    EXPECT_EQ(ui->applied_label->styleSheet(), QString());
    panel.postApply(nullptr, nullptr);
    EXPECT_EQ(ui->applied_label->text(), "Applied");
    EXPECT_EQ(ui->applied_label->styleSheet(), "color:rgba(70,210,242,255)");

    spy.clear();
    ui->BGEnablecheckBox->click();
    ui->BGEnablecheckBox->click();
    // The first click ticks the box and the second unticks it, hence this order. The extra
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(actions(spy), (QList<int>{JobPostprocessingWidget::syncCurrent, JobPostprocessingWidget::unsyncCurrent}));
}

TEST_F(BalancingPanel, HeaderOffBeforeApplySendsNothing)
{
    panel.setBGBalEnabled(1);
    spy.clear();
    ui->jobPostprocessingRadioButton->setChecked(false);
    // In state 0 there is nothing to undo; the same switch in state 1 sends unsyncAll, as the
    // state table shows.
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_FALSE(ui->groupBox->isEnabled());
}

TEST_F(BalancingPanel, SlidersSendOnlyWhileAppliedAndAlwaysColour)
{
    panel.setBGBalEnabled(1);
    spy.clear();
    ui->BGSlider->setValue(60);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_TRUE(ui->BGSlider->styleSheet().contains("yellow"));
    // Values on both sides of each limit: up to 50 is red, 51 to 70 yellow, from 71 green. The
    // foreground slider runs the other way, green below 30 and red from 50.
    const QList<QPair<int, const char*>> bg = {{50, "red"}, {51, "yellow"}, {70, "yellow"}, {71, "green"}};
    for (const auto& c : bg) {
        ui->BGSlider->setValue(c.first);
        EXPECT_TRUE(ui->BGSlider->styleSheet().contains(c.second)) << c.first;
    }
    const QList<QPair<int, const char*>> fg = {{29, "green"}, {30, "yellow"}, {49, "yellow"}, {50, "red"}};
    for (const auto& c : fg) {
        ui->FGSlider->setValue(c.first);
        EXPECT_TRUE(ui->FGSlider->styleSheet().contains(c.second)) << c.first;
    }
    ui->SyncAllBGButton->click();
    // Ticked before the clear, so that its own action is not counted with the slider's.
    ui->BGEnablecheckBox->setChecked(true);
    spy.clear();
    // The loop left this slider at 50, so 10 is a real change; setting an unchanged value would
    // emit no signal.
    ui->FGSlider->setValue(10);
    EXPECT_EQ(actions(spy), QList<int>{JobPostprocessingWidget::syncCurrent});
}

TEST_F(BalancingPanel, ReadParamsSendsNothingButReenablesApply)
{
    panel.setBGBalEnabled(1);
    ui->SyncAllBGButton->click();
    // Without this precondition the later check that the button is enabled could pass with
    // readParams() having done nothing.
    ASSERT_FALSE(ui->SyncAllBGButton->isEnabled());
    spy.clear();
    QLMVParams stack(1);
    LMVParams* p = stack.params(0);
    QLMVPlatform::initializeDefaultParams(p);
    p->bgm_iExposure = -7;
    p->bgm_iTolerance = 25;  // beyond the slider: pulled back to 20
    p->bgm_iBG = 40;
    p->bgm_iFG = 60;
    p->bgm_bEnabled = true;
    panel.readParams(&stack);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_TRUE(ui->SyncAllBGButton->isEnabled());
    EXPECT_EQ(ui->expoSlider->value(), -7);
    EXPECT_EQ(ui->deviationSpinBox->value(), 20);
    // With the slider at its end already, a value typed past it is pulled back all the same.
    for (int typed : {21, 99}) {
        ui->deviationSpinBox->setValue(typed);
        EXPECT_EQ(ui->deviationSpinBox->value(), 20) << typed;
    }
    // The loaded background value of 40 lies in the red range, so reading parameters also
    // recolours the slider.
    EXPECT_TRUE(ui->BGSlider->styleSheet().contains("red"));
    EXPECT_TRUE(ui->BGEnablecheckBox->isChecked());

    QLMVParams out(1);
    out.params(0)->iFinishTemp = 33;  // a foreign field: reset to the default
    panel.fillParams(&out);
    const LMVParams* q = out.params(0);
    EXPECT_EQ(q->bgm_iExposure, -7);
    // The limited value is written back, not the 25 that was read.
    EXPECT_EQ(q->bgm_iTolerance, 20);
    EXPECT_EQ(q->bgm_iBG, 40);
    EXPECT_EQ(q->bgm_iFG, 60);
    EXPECT_TRUE(q->bgm_bEnabled);
    EXPECT_EQ(q->iFinishTemp, LMV::DEFAULT_PARAMS.iFinishTemp);
}
