// The finishing tools panel on block 3 and mask 3: the round trip of every switch and value, the
// blend as transparency, mask type 1 while on, the block rewritten from the empty record, and
// stacks too short to hold the layer.
#include "FinishingToolsWidget.h"
#include "FinishingToolsWidgetForm.h"
#include "PanelTestHelpers.h"
#include "ParameterHelpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using paneltest::makeStack;
using paneltest::settle;

namespace {
// Field i is switched on when i + seed is even and gets ((i * 37 + seed) % 201) - 100, which stays
// within -100 to 100. With seed 5, field 3 is on (3 + 5 = 8) and holds 116 - 100 = 16. The stack
// needs at least four blocks and masks, as index 3 is used unchecked.
void setLayer(QLMVParams& stack, bool on, int seed, float transparency)
{
    makeStack(stack, [](LMVParams*) {});
    LMVParams* p = stack.params(3);
    QLMVPlatform::initializeEmptyParams(p);
    p->bGroupFinishing = on;
    int i = 0;
    for (const FinishingField& f : finishingFields()) {
        p->*f.on = (i + seed) % 2 == 0;
        p->*f.value = ((i * 37 + seed) % 201) - 100;
        ++i;
    }
    stack.mask(3)->type = on ? 1 : 0;
    stack.mask(3)->transparency = transparency;
}
}  // namespace

TEST(FinishingToolsWidget, RoundTripOfBlockThreeAndMaskThree)
{
    // One panel serves all four cases, so a control that keeps its state from the case before
    // shows up as a difference in the next.
    FinishingToolsWidget panel;
    struct Case {
        bool on;
        int seed;
        float transparency;
    };
    for (const Case& c : {Case{true, 0, 0.0f}, Case{true, 5, 0.8f}, Case{false, 11, 1.0f}, Case{true, 3, 0.35f}}) {
        QLMVParams in(4);
        setLayer(in, c.on, c.seed, c.transparency);
        // The spy is connected before the read, and settle() runs before the count, so
        // notifications that arrive queued are caught as well.
        QSignalSpy changed(&panel, &FinishingToolsWidget::changed);
        panel.readParams(&in);
        settle();
        EXPECT_EQ(changed.count(), 0);

        QLMVParams out(4);
        makeStack(out, [](LMVParams* p) { p->iFinishExposure = 77; });
        // A copy by value: a pointer would follow any change fillParams made to block 0 and the
        // comparison below could not fail.
        const LMVParams block0 = *out.params(0);
        panel.fillParams(&out);
        EXPECT_TRUE(*out.params(3) == *in.params(3)) << c.seed;
        EXPECT_EQ(out.mask(3)->type, c.on ? 1 : 0);
        EXPECT_FLOAT_EQ(out.mask(3)->transparency, c.transparency);
        EXPECT_TRUE(*out.params(0) == block0);  // only the finishing layer is written
    }
}

TEST(FinishingToolsWidget, BlendIsTransparencyBothWays)
{
    FinishingToolsWidget panel;
    Ui_FinishingToolsWidget* ui = panel.form();
    for (int blend = 0; blend <= 100; ++blend) {
        ui->strengthSlider->setValue(blend);
        QLMVParams out(4);
        panel.fillParams(&out);
        // A blend of 25 has to be stored as a transparency of 0.75; 0 gives 1 and 100 gives 0.
        ASSERT_FLOAT_EQ(out.mask(3)->transparency, float(1.0 - blend / 100.0)) << blend;
        // Both controls are moved away first, so only readParams can bring the blend back. At
        // blend 50 they go to 0, as setting 50 again would move nothing.
        ui->strengthSlider->setValue(blend == 50 ? 0 : 50);
        ui->strengthSpinBox->setValue(blend == 50 ? 0 : 50);
        panel.readParams(&out);
        // Compared as whole numbers at each of the 101 steps, so a float that is rounded wrongly
        // on the way back fails by one.
        ASSERT_EQ(ui->strengthSlider->value(), blend);
        ASSERT_EQ(ui->strengthSpinBox->value(), blend);
    }
}

TEST(FinishingToolsWidget, FillRewritesTheLayerFromTheEmptyRecord)
{
    FinishingToolsWidget panel;
    Ui_FinishingToolsWidget* ui = panel.form();
    ui->tintSlider->setValue(35);  // box off: the value is still written
    QLMVParams out(4);
    makeStack(out, [](LMVParams*) {});
    out.params(3)->iFinishPositiveContrast = 12;
    out.params(3)->bFinishPositiveContrast = true;
    // This flag is not a finishing one; that it comes back false shows the whole block is reset,
    // not just the fields with controls.
    out.params(3)->bGroupFace = true;
    out.mask(3)->feather = 0.9f;
    panel.fillParams(&out);
    const LMVParams* p = out.params(3);
    EXPECT_FALSE(p->bGroupFinishing);
    EXPECT_FALSE(p->bFinishTint);
    EXPECT_EQ(p->iFinishTint, 35);
    EXPECT_EQ(p->iFinishPositiveContrast, 0);
    EXPECT_FALSE(p->bFinishPositiveContrast);
    EXPECT_FALSE(p->bGroupFace);
    EXPECT_EQ(p->lvOpacity, 100);
    EXPECT_EQ(out.mask(3)->type, 0);
    EXPECT_FLOAT_EQ(out.mask(3)->feather, 0.9f);  // other mask fields stay
}

TEST(FinishingToolsWidget, ControlsNotifyAndTheSwitchSetsMaskTypeOne)
{
    FinishingToolsWidget panel;
    Ui_FinishingToolsWidget* ui = panel.form();
    QSignalSpy changed(&panel, &FinishingToolsWidget::changed);
    ui->finishingToolsRadioButton->setChecked(true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.last().at(0).toBool());
    EXPECT_TRUE(ui->groupBox->isEnabled());
    ui->exposureCheckbox->setChecked(true);
    EXPECT_TRUE(ui->exposureSlider->isEnabled());
    EXPECT_EQ(changed.count(), 2);
    // The cast picks QSpinBox's own setValue. Its notification comes only after settle() and
    // carries true, while the group switch above notified at once with false.
    static_cast<QSpinBox*>(ui->exposureSpinBox)->setValue(40);  // as typed: queued, continuous
    EXPECT_EQ(changed.count(), 2);
    settle();
    ASSERT_EQ(changed.count(), 3);
    EXPECT_TRUE(changed.last().at(0).toBool());
    EXPECT_EQ(ui->exposureSlider->value(), 40);
    QLMVParams out(4);
    panel.fillParams(&out);
    EXPECT_TRUE(out.params(3)->bGroupFinishing);
    EXPECT_TRUE(out.params(3)->bFinishExposure);
    EXPECT_EQ(out.params(3)->iFinishExposure, 40);
    EXPECT_EQ(out.mask(3)->type, 1);
}

TEST(FinishingToolsWidget, StoredValuesAreShownClamped)
{
    FinishingToolsWidget panel;
    QLMVParams in(4);
    setLayer(in, true, 0, 0.0f);
    // Set after setLayer, whose values never pass 100. Reading clamps 250 to 100, so the fill
    // below writes 100 and the stored 250 does not survive a round trip.
    in.params(3)->iFinishTemp = 250;
    panel.readParams(&in);
    EXPECT_EQ(panel.form()->colorTempSlider->value(), 100);
    QLMVParams out(4);
    panel.fillParams(&out);
    EXPECT_EQ(out.params(3)->iFinishTemp, 100);
}

TEST(FinishingToolsWidget, StacksWithoutTheLayerAreLeftAlone)
{
    FinishingToolsWidget panel;
    panel.form()->tintSlider->setValue(20);
    // With up to three entries the highest index is 2, so neither block 3 nor mask 3 exists.
    for (int count : {1, 2, 3}) {
        QLMVParams shortStack(count);
        makeStack(shortStack, [](LMVParams*) {});
        const QLMVParams before(&shortStack);
        panel.fillParams(&shortStack);
        EXPECT_TRUE(shortStack.IsEqual(&before)) << count;
        panel.readParams(&shortStack);
        // Still the 20 set at the start: a read without the layer leaves the controls alone
        // instead of resetting them.
        EXPECT_EQ(panel.form()->tintSlider->value(), 20) << count;
    }
}
