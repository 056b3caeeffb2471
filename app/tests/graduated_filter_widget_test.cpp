// The graduated filter panel: mask controls to mask and back for radial and linear settings, the
// preset drop-down naming each built-in preset back (and keeping the name while only the blend
// changes), layer switching and swapping, the mask signals of a drag, a gradient from the very
// bottom and stacks too short to hold the layers.
#include "Environment.h"
#include "FinishingToolsWidget.h"
#include "GraduatedFilterPresetManager.h"
#include "GraduatedFilterWidget.h"
#include "GraduatedFilterWidgetForm.h"
#include "ImageArea.h"
#include "ImagePointSelectionLayer.h"
#include "SingleImageArea.h"
#include "ViewTestHelpers.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "PanelTestHelpers.h"
#include "ParameterHelpers.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using paneltest::makeStack;
using paneltest::settle;

namespace {
// Control values in the units of the panel: size in percent from 0 to 200, shape from -100 to 100,
// rotation in degrees, feather and strength in percent. The centre is a fraction of the picture, 0
// to 1 on each axis. The order of the members counts, because the tests and readControls() fill
// them by position.
struct MaskControls {
    bool radial;
    int shape, size, feather, rotation;
    double cx, cy;
    int strength;
};

void setControls(GraduatedFilterWidget& panel, const MaskControls& c)
{
    Ui_GraduatedFilterWidget* ui = panel.form();
    (c.radial ? ui->radialGradientButton : ui->linearGradientButton)->setChecked(true);
    ui->shapeSlider->setValue(c.shape);
    ui->sizeSlider->setValue(c.size);
    ui->featherSlider->setValue(c.feather);
    ui->rotationSlider->setValue(c.rotation);
    ui->centerButton->setSelectedPoint(QPointF(c.cx, c.cy));
    ui->strengthSlider->setValue(c.strength);
}

MaskControls readControls(GraduatedFilterWidget& panel)
{
    Ui_GraduatedFilterWidget* ui = panel.form();
    const QPointF p = ui->centerButton->selectedPoint();
    return {ui->radialGradientButton->isChecked(), ui->shapeSlider->value(), ui->sizeSlider->value(),
            ui->featherSlider->value(),            ui->rotationSlider->value(), p.x(), p.y(),
            ui->strengthSlider->value()};
}

// A stack as an image holds it: defaults everywhere, no finishing layer running.
void plainStack(QLMVParams& stack)
{
    makeStack(stack, [](LMVParams*) {});
    // Blocks 1 to 3 are written without a check, so the stack needs at least four. Block 0 stays
    // as makeStack() left it.
    for (int i = 1; i < 4; ++i)
        QLMVPlatform::initializeEmptyParams(stack.params(i));
}

// The built-in sky and foliage looks, as the main window hands them to the panel; the groups,
// their looks and the loaders' files belong to the caller.
struct BuiltinLooks {
    // This has to stay the first member: the initialisers of the three lists call load(), which
    // appends to it, and members are built in the order of declaration. For the same reason it is
    // destroyed last, after the destructor has deleted the groups and their looks.
    std::vector<std::unique_ptr<LookFile>> files;
    QList<LookGroup*> sky = load("sky", "");
    QList<LookGroup*> green = load("foliage/green", "foliage/");
    QList<LookGroup*> brown = load("foliage/brown", "foliage/");
    explicit BuiltinLooks(GraduatedFilterWidget& panel)
    {
        // The panel gets lists of plain pointers and this object deletes what they point to, so
        // the panel must not be asked for looks once this object is gone.
        panel.setBuiltinLooksSky(sky);
        panel.setBuiltinLooksFoliage(green, brown);
    }
    ~BuiltinLooks()
    {
        // The braces copy the lists but not the groups, so the deletes reach the real objects. The
        // looks go first, while their group can still list them.
        for (const QList<LookGroup*>& groups : {sky, green, brown})
            for (LookGroup* group : groups) {
                qDeleteAll(group->looks());
                delete group;
            }
    }
    QList<LookGroup*> load(const QString& folder, const QString& prefix)
    {
        // The built-in looks carry their fixed identifiers only below the program's library folder.
        Environment::setBinDirectory(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant"));
        LookDirectoryLoader loader(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/lut/") + folder);
        loader.load(prefix);
        // The loader gives out its files as plain pointers; taking them into unique_ptr makes this
        // object their owner, so they last beyond the local loader.
        for (LookFile* file : loader.files())
            files.emplace_back(file);
        return loader.groups();
    }
};

// The panel's change as the main window stores it, then read back.
void storeAndRead(GraduatedFilterWidget& panel, QLMVParams& stack)
{
    // A slider change may be reported with a delay, so it is let through first. Reading the stack
    // back then makes the panel show what was really stored.
    settle();
    panel.fillParams(&stack);
    panel.readParams(&stack);
}
}  // namespace

TEST(GraduatedFilterWidget, MaskControlsRoundTrip)
{
    GraduatedFilterWidget panel;
    // Each row is radial, shape, size, feather, rotation, centre x, centre y, strength. The rows
    // reach the ends of the ranges, such as size 0 and 200 or shape -100 and 100, and also include
    // odd values such as 101 and 7, which would show up a conversion that truncates instead of
    // rounding.
    const MaskControls cases[] = {
        {true, 0, 100, 50, 0, 0.5, 0.5, 100},   {true, 50, 150, 20, 45, 0.3, 0.6, 70},
        {true, -60, 30, 0, -90, 0.9, 0.1, 0},   {true, 100, 200, 100, 90, 0.0, 1.0, 35},
        {true, -100, 0, 75, -33, 1.0, 0.0, 99}, {true, 7, 101, 1, 12, 0.42, 0.58, 1},
        {false, 0, 100, 50, 0, 0.5, 0.5, 100},  {false, 0, 100, 30, 10, 0.5, 0.75, 80},
        {false, 0, 17, 0, -45, 0.1, 0.2, 55},   {false, 0, 200, 100, 89, 0.7, 0.95, 10},
    };
    for (const MaskControls& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.radial ? "radial" : "linear") << " shape " << c.shape << " size "
                                        << c.size);
        setControls(panel, c);
        LMVMask mask1{}, mask2{};
        panel.fillParamsMaskFromUI(&mask1, 1);
        panel.fillParamsMaskFromUI(&mask2, 2);
        EXPECT_EQ(mask1.type, c.radial ? 2 : 3);
        EXPECT_EQ(mask2.type, c.radial ? 2 : 4);
        EXPECT_EQ(mask2.invert, c.radial);
        EXPECT_FALSE(mask1.invert);
        // Every control is moved away and the other kind of gradient chosen, so values that come
        // back right were read from the mask and are not left over.
        setControls(panel, {!c.radial, 33, 66, 11, 22, 0.05, 0.06, 44});
        panel.readParamsMask(&mask1);
        const MaskControls back = readControls(panel);
        EXPECT_EQ(back.radial, c.radial);
        // A linear mask stores no shape, so reading one puts the slider to 0, here from 33.
        EXPECT_EQ(back.shape, c.radial ? c.shape : 0);
        EXPECT_EQ(back.size, c.size);
        EXPECT_EQ(back.feather, c.feather);
        EXPECT_EQ(back.rotation, c.rotation);
        // The mask holds the centre as float while the point uses double, so a value such as 0.3
        // does not come back exactly.
        EXPECT_NEAR(back.cx, c.cx, 1e-6);
        EXPECT_NEAR(back.cy, c.cy, 1e-6);
        EXPECT_EQ(back.strength, c.strength);
        // The panel itself is not shown in this test, so isVisible() would be false either way;
        // isVisibleTo() asks whether the slider would appear if the panel did.
        EXPECT_EQ(panel.form()->shapeSlider->isVisibleTo(&panel), c.radial);
        EXPECT_EQ(panel.form()->insideButton->text(), c.radial ? QStringLiteral("INSIDE") : QStringLiteral("TOP"));
    }
}

TEST(GraduatedFilterWidget, TheExamplesOfTheMasks)
{
    GraduatedFilterWidget panel;
    setControls(panel, {true, 0, 100, 50, 0, 0.5, 0.5, 100});
    LMVMask m{};
    panel.fillParamsMaskFromUI(&m, 1);
    // Size 100 lies halfway between the diagonals 0.1 and 2.0, which is 1.05; shape 0 shares it
    // equally between the axes, hence the division by sqrt(2).
    EXPECT_NEAR(m.width, 1.05 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(m.width, 0.7425, 1e-4);
    EXPECT_FLOAT_EQ(m.width, m.height);
    EXPECT_FLOAT_EQ(m.feather, 0.5f);
    EXPECT_FLOAT_EQ(m.transparency, 0.0f);
    EXPECT_EQ(m.radius, 0.0f);

    setControls(panel, {false, 0, 100, 50, 0, 0.5, 0.75, 100});
    LMVMask top{}, bottom{};
    panel.fillParamsMaskFromUI(&top, 1);
    panel.fillParamsMaskFromUI(&bottom, 2);
    // Size 100 covers half of the way from the centre to the edge: 0.5 * (1 - 0.75) for the top
    // and 0.5 * 0.75 for the bottom. One set of controls thus gives two different heights.
    EXPECT_FLOAT_EQ(top.height, 0.125f);
    EXPECT_FLOAT_EQ(bottom.height, 0.375f);
    EXPECT_EQ(top.width, 0.0f);
    EXPECT_EQ(bottom.width, 0.0f);
    EXPECT_FALSE(bottom.invert);
}

TEST(GraduatedFilterWidget, AGradientFromTheVeryBottomKeepsTheSize)
{
    GraduatedFilterWidget panel;
    panel.form()->sizeSlider->setValue(73);
    panel.form()->sizeSpinBox->setValue(73);
    LMVMask m{};
    m.type = 3;
    m.centerX = 0.5f;
    m.centerY = 1.0f;
    // The top height is (1 - centerY) * size / 200, so at centerY 1 it is 0 for every size.
    // Working the size back out would mean 0 / 0, so the panel keeps the one it already shows. A
    // centre beyond 1 has the same result.
    m.height = 0.0f;
    m.feather = 0.5f;
    panel.readParamsMask(&m);
    EXPECT_EQ(panel.form()->sizeSlider->value(), 73);
    EXPECT_EQ(panel.form()->sizeSpinBox->value(), 73);
    m.centerY = 1.2f;  // no further
    panel.readParamsMask(&m);
    EXPECT_EQ(panel.form()->sizeSlider->value(), 73);
}

TEST(GraduatedFilterWidget, DefaultMaskReadsAsLinearSize100)
{
    GraduatedFilterWidget panel;
    QLMVParams stack(4);
    plainStack(stack);
    panel.readParams(&stack);
    const MaskControls c = readControls(panel);
    // The form starts out radial, so a linear result also shows that the read took effect.
    EXPECT_FALSE(c.radial);
    EXPECT_EQ(c.size, 100);
    EXPECT_EQ(c.shape, 0);
}

// A slider's reset (its default) is what a new stack's layer and mask read as: every adjustment
// 0, the mask's shape and angle 0, its size 100 %, its feather and strength those of a fresh mask.
TEST(GraduatedFilterWidget, EachSlidersResetIsTheValueOfANewStack)
{
    GraduatedFilterWidget panel;
    QLMVParams stack(4);
    plainStack(stack);
    // The read has to come before the loop, which holds each slider's reset value against what the
    // slider then shows for a plain stack.
    panel.readParams(&stack);
    Ui_GraduatedFilterWidget* ui = panel.form();
    const struct {
        const char* name;
        SliderWrapper* slider;
    } sliders[] = {
        {"colour temperature", ui->colorTempSlider}, {"tint", ui->tintSlider},
        {"exposure", ui->exposureSlider},           {"contrast", ui->contrastSlider},
        {"highlights", ui->highlightsSlider},       {"shadows", ui->shadowsSlider},
        {"whites", ui->whitesSlider},               {"blacks", ui->blacksSlider},
        {"vibrance", ui->colorVibranceSlider},      {"saturation", ui->saturationSlider},
        {"shape", ui->shapeSlider},                 {"size", ui->sizeSlider},
        {"feather", ui->featherSlider},             {"rotation", ui->rotationSlider},
        {"strength", ui->strengthSlider},
    };
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.name);
        // An invalid default would turn into 0 in toInt() and pass for the many sliders that stand
        // at 0, so validity is checked first.
        ASSERT_TRUE(s.slider->defaultValue().isValid());
        EXPECT_EQ(s.slider->defaultValue().toInt(), s.slider->value());
    }
    EXPECT_EQ(ui->shapeSlider->defaultValue().toInt(), 0);
    EXPECT_EQ(ui->rotationSlider->defaultValue().toInt(), 0);
    EXPECT_EQ(ui->sizeSlider->defaultValue().toInt(), 100);
    EXPECT_EQ(ui->skyEnhancementStrengthSlider->defaultValue().toInt(), LMV::DEFAULT_PARAMS.iBuiltinInLutSky);
}

TEST(GraduatedFilterWidget, EachPresetIsNamedBackAndTheBlendKeepsTheName)
{
    GraduatedFilterWidget panel;
    const BuiltinLooks looks(panel);
    ASSERT_FALSE(looks.sky.isEmpty());
    Ui_GraduatedFilterWidget* ui = panel.form();
    ASSERT_EQ(ui->presetComboBox->count(), 13);  // six, a separator, six
    EXPECT_EQ(ui->presetComboBox->currentIndex(), -1);
    const QList<GraduatedFilterPreset> presets = GraduatedFilterPresetManager::get().presets();
    ASSERT_EQ(presets.size(), 12);
    for (const GraduatedFilterPreset& preset : presets) {
        SCOPED_TRACE(preset.name().toStdString());
        // Each preset starts from a plain stack, so nothing left by the one before can help the
        // match.
        QLMVParams stack(4);
        plainStack(stack);
        panel.readParams(&stack);
        QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
        // The slot is called directly, as if the entry had been picked. It has to report once,
        // with false because nothing is being dragged, and switch the filter on.
        panel.on_presetComboBox_activated(preset.name());
        ASSERT_EQ(changed.count(), 1);
        EXPECT_FALSE(changed.last().at(0).toBool());
        EXPECT_TRUE(ui->graduatedFilterRadioButton->isChecked());
        storeAndRead(panel, stack);
        EXPECT_EQ(ui->presetComboBox->currentText(), preset.name());
        ASSERT_NE(GraduatedFilterPresetManager::get().findPreset(&stack), nullptr);

        // Blend 60 gives a transparency of 1 - 0.6 = 0.4 and blend 5 gives 0.95. Presets set 0,
        // but transparency takes no part in the match, so the name has to stay.
        for (int blend : {60, 5}) {
            // QSlider's setValue() is not virtual, so the cast picks Qt's own version whatever the
            // slider's class declares under that name.
            static_cast<QSlider*>(ui->strengthSlider)->setValue(blend);  // as dragged by the user
            storeAndRead(panel, stack);
            EXPECT_EQ(ui->presetComboBox->currentText(), preset.name()) << blend;
            EXPECT_FLOAT_EQ(stack.mask(1)->transparency, float(1.0 - blend / 100.0));
        }
    }
    // A feather change is no preset any more.
    static_cast<QSlider*>(ui->featherSlider)->setValue(ui->featherSlider->value() == 10 ? 11 : 10);
    QLMVParams stack(4);
    plainStack(stack);
    storeAndRead(panel, stack);
    EXPECT_EQ(ui->presetComboBox->currentIndex(), -1);
}

TEST(GraduatedFilterWidget, NoPresetMatchesWhileTheFinishingLayerRuns)
{
    GraduatedFilterWidget panel;
    QLMVParams stack(4);
    plainStack(stack);
    // A type other than 0 makes layer 3 active. fillParams() leaves that layer alone, so after the
    // preset is picked the stored stack has three active layers, and no preset matches that.
    stack.mask(3)->type = 1;
    panel.readParams(&stack);
    panel.on_presetComboBox_activated(QStringLiteral("Heavy Portrait Vignette"));
    storeAndRead(panel, stack);
    EXPECT_EQ(panel.form()->presetComboBox->currentIndex(), -1);
}

TEST(GraduatedFilterWidget, LayersSwitchAndSwap)
{
    GraduatedFilterWidget panel;
    Ui_GraduatedFilterWidget* ui = panel.form();
    QLMVParams stack(4);
    plainStack(stack);
    stack.setGradFiltersEnabled(true);
    // The panel opens on layer 2, so a tint there is shown at once; layer 1 keeps 0, which tells
    // the two apart after the switch.
    stack.params(2)->bFinishTint = true;
    stack.params(2)->iFinishTint = -12;
    panel.readParams(&stack);
    EXPECT_EQ(panel.activeLayer(), 2);
    EXPECT_EQ(ui->tintSlider->value(), -12);

    QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
    ui->insideButton->click();
    EXPECT_EQ(panel.activeLayer(), 1);
    EXPECT_EQ(ui->tintSlider->value(), 0);
    ui->exposureCheckbox->setChecked(true);
    static_cast<QSlider*>(ui->exposureSlider)->setValue(30);
    // Lets the report of the exposure change arrive before the spy is cleared, so the count below
    // belongs to the swap alone.
    settle();
    changed.clear();

    // The swap exchanges the settings of the two layers and moves the selection along. Before it,
    // layer 1 has exposure 30 and layer 2 tint -12; afterwards layer 2 has the exposure and layer
    // 1 the tint. As layer 2 is now the one shown, the sliders keep their values.
    ui->invertButton->click();
    EXPECT_EQ(panel.activeLayer(), 2);
    EXPECT_TRUE(ui->outsideButton->isChecked());
    EXPECT_EQ(ui->exposureSlider->value(), 30);  // the shown settings stay, on the other side
    EXPECT_GE(changed.count(), 1);
    QLMVParams out(4);
    plainStack(out);
    panel.fillParams(&out);
    EXPECT_EQ(out.params(2)->iFinishExposure, 30);
    EXPECT_TRUE(out.params(2)->bFinishExposure);
    EXPECT_EQ(out.params(1)->iFinishTint, -12);
    EXPECT_EQ(out.params(1)->iFinishExposure, 0);
    EXPECT_EQ(out.mask(1)->invert, false);  // masks are not exchanged

    changed.clear();
    ui->insideButton->click();  // switching layers reports nothing
    EXPECT_EQ(changed.count(), 0);
}

TEST(GraduatedFilterWidget, FillWritesOnlyTheLayersAndTheSwitch)
{
    GraduatedFilterWidget panel;
    QLMVParams in(4);
    plainStack(in);
    in.setGradFiltersEnabled(true);
    GraduatedFilterPresetManager::get().applyPreset(&in, QStringLiteral("Blue Sky Field Gradient"));
    panel.readParams(&in);
    QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
    panel.form()->graduatedFilterRadioButton->setChecked(false);
    EXPECT_EQ(changed.count(), 1);
    QLMVParams out(4);
    makeStack(out, [](LMVParams* p) { p->iDeltaR = 9; });
    out.params(3)->iFinishContrast = 44;
    out.mask(3)->type = 1;
    out.params(1)->bGroupFace = true;  // not the panel's: cleared
    const LMVParams block0 = *out.params(0);
    panel.fillParams(&out);
    EXPECT_FALSE(out.gradFiltersEnabled());
    // Switching the filter off clears bGroupFinishing in both layers but keeps the switch and
    // value of each adjustment, so the settings are not lost while the filter is off.
    EXPECT_FALSE(out.params(1)->bGroupFinishing);
    EXPECT_FALSE(out.params(2)->bGroupFinishing);
    EXPECT_FALSE(out.params(1)->bGroupFace);
    EXPECT_TRUE(*out.params(0) == block0);
    EXPECT_EQ(out.params(3)->iFinishContrast, 44);
    EXPECT_EQ(out.mask(3)->type, 1);
    for (int layer = 1; layer <= 2; ++layer) {
        for (const FinishingField& f : finishingFields()) {
            EXPECT_EQ(out.params(layer)->*f.value, in.params(layer)->*f.value);
            EXPECT_EQ(out.params(layer)->*f.on, in.params(layer)->*f.on);
        }
        EXPECT_EQ(out.params(layer)->iBuiltinInLutSky, in.params(layer)->iBuiltinInLutSky);
        EXPECT_EQ(out.params(layer)->bBuiltinInLutSky, in.params(layer)->bBuiltinInLutSky);
        // No looks were given to this panel, so the identifier has to survive without a loaded
        // look that matches it.
        EXPECT_TRUE(out.params(layer)->guidBuiltinInlutSky == in.params(layer)->guidBuiltinInlutSky);
        // The mask has to come back byte for byte; one recalculated with a slightly different
        // rounding would fail.
        EXPECT_EQ(std::memcmp(out.mask(layer), in.mask(layer), sizeof(LMVMask)), 0);
    }
}

TEST(GraduatedFilterWidget, ADragOfAMaskSliderShowsTheMask)
{
    GraduatedFilterWidget panel;
    Ui_GraduatedFilterWidget* ui = panel.form();
    ui->graduatedFilterRadioButton->setChecked(true);  // else the release switches the panel on
    // All three signals go into one list, so their order is checked too, which separate spies
    // would not show.
    QStringList events;
    QObject::connect(&panel, &GraduatedFilterWidget::maskChanging, [&] { events << "changing"; });
    QObject::connect(&panel, &GraduatedFilterWidget::maskChangeFinished, [&] { events << "finished"; });
    QObject::connect(&panel, &GraduatedFilterWidget::changed,
                     [&](bool moving) { events << (moving ? "changed(true)" : "changed(false)"); });
    ui->sizeSlider->triggerAction(QAbstractSlider::SliderMove);  // the handle is dragged
    static_cast<QSlider*>(ui->sizeSlider)->setValue(120);
    settle();
    // setValue() involves no mouse, so the end of the drag has to be sent by hand; the release is
    // what brings maskChangeFinished.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ui->sizeSlider, &release);
    EXPECT_EQ(events, (QStringList{"changing", "changed(true)", "finished"}));

    events.clear();
    ui->colorTempSlider->triggerAction(QAbstractSlider::SliderMove);
    static_cast<QSlider*>(ui->colorTempSlider)->setValue(20);
    settle();
    EXPECT_EQ(events, QStringList{"changed(true)"});

    events.clear();
    // A typed size does change the mask but is no drag, so neither maskChanging nor
    // maskChangeFinished is expected.
    static_cast<QSpinBox*>(ui->sizeSpinBox)->setValue(90);  // typed
    settle();
    EXPECT_EQ(events, QStringList{"changed(true)"});
    EXPECT_EQ(panel.storage()->mask(1)->type, 2);  // the form starts radial
    EXPECT_TRUE(panel.storage()->gradFiltersEnabled());
}

TEST(GraduatedFilterWidget, ReadingEmitsNothingAndKeepsTheStack)
{
    GraduatedFilterWidget panel;
    QLMVParams stack(4);
    plainStack(stack);
    GraduatedFilterPresetManager::get().applyPreset(&stack, QStringLiteral("Edge Depth Vignette"));
    QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
    QSignalSpy changing(&panel, &GraduatedFilterWidget::maskChanging);
    panel.readParams(&stack);
    // Gives a delayed signal time to arrive; without this wait the zero counts would prove little.
    settle();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(changing.count(), 0);
    EXPECT_TRUE(panel.storage()->IsEqual(&stack));
}

TEST(GraduatedFilterWidget, StacksWithoutTheLayersAreLeftAlone)
{
    GraduatedFilterWidget panel;
    panel.form()->tintSlider->setValue(20);
    // Three blocks would be enough to hold layers 1 and 2, yet such a stack is refused as well:
    // the panel works only with stacks that also have block 3.
    for (int count : {1, 2, 3}) {
        QLMVParams shortStack(count);
        // plainStack() writes to blocks 1 to 3, which these stacks do not all have, so only
        // makeStack() is used.
        makeStack(shortStack, [](LMVParams*) {});
        const QLMVParams before(&shortStack);
        panel.fillParams(&shortStack);
        EXPECT_TRUE(shortStack.IsEqual(&before)) << count;
        panel.readParams(&shortStack);
        EXPECT_EQ(panel.form()->tintSlider->value(), 20) << count;
    }
    // Null is accepted by all four calls, which then have nothing to do.
    panel.fillParams(nullptr);
    panel.readParams(nullptr);
    panel.readParamsMask(nullptr);
    panel.readParamsLUT(nullptr);
}

TEST(GraduatedFilterWidget, AZeroLookShowsNoneAndIsWrittenBackAsNone)
{
    GraduatedFilterWidget panel;
    const BuiltinLooks looks(panel);
    Ui_GraduatedFilterWidget* ui = panel.form();
    QLMVParams stack(4);
    plainStack(stack);
    LMVParams* layer2 = stack.params(2);
    layer2->bBuiltinInLutFoliage = true;
    layer2->guidBuiltinInlutFoliageGreen = guidFromString("acbcb87325e4eeab427daab1ddb6bda3");
    layer2->guidBuiltinInlutFoliageBrown = guidFromString("a5dc5b180d3e730407cdf780dd7e3a8c");
    panel.readParams(&stack);
    EXPECT_EQ(ui->foliageEnhancement1ComboBox->currentText(), QStringLiteral("MaxGreen"));
    EXPECT_EQ(ui->foliageEnhancement2ComboBox->currentText(), QStringLiteral("Autumn"));
    // The list shows MaxGreen at this point, so None can only come from the next read. Brown is
    // left set, as the two foliage looks are chosen independently.
    layer2->guidBuiltinInlutFoliageGreen = zeroGuid();
    panel.readParams(&stack);
    EXPECT_EQ(ui->foliageEnhancement1ComboBox->currentText(), QStringLiteral("None"));
    ui->graduatedFilterRadioButton->setChecked(true);  // any change writes the shown layer
    QLMVParams out(4);
    plainStack(out);
    panel.fillParams(&out);
    EXPECT_TRUE(out.params(2)->guidBuiltinInlutFoliageGreen == zeroGuid());
    EXPECT_EQ(stringFromGuid(out.params(2)->guidBuiltinInlutFoliageBrown), "a5dc5b180d3e730407cdf780dd7e3a8c");
    // The looks are applied only with the colour group on, so writing a layer that has a foliage
    // look has to leave the group switched on.
    EXPECT_TRUE(out.params(2)->bGroupColor);
    // The drop-down pictures are attached by row.
    EXPECT_FALSE(ui->skyEnhancementComboBox->itemData(0, Qt::UserRole).value<QIcon>().isNull());
    EXPECT_TRUE(ui->foliageEnhancement1ComboBox->itemData(0, Qt::UserRole).value<QIcon>().isNull());
    EXPECT_FALSE(ui->foliageEnhancement1ComboBox->itemData(1, Qt::UserRole).value<QIcon>().isNull());
}

TEST(GraduatedFilterWidget, ThePickedCentreIsWrittenIntoBothMasks)
{
    GraduatedFilterWidget panel;
    Ui_GraduatedFilterWidget* ui = panel.form();
    ui->graduatedFilterRadioButton->setChecked(true);
    ImageArea area;
    area.resize(400, 300);
    area.setLmvImage(viewtest::document(QSize(400, 200), QSize(200, 100)));
    panel.activeImageAreaChanged(0, &area);
    QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
    ui->centerButton->click();
    auto* view = qobject_cast<SingleImageArea*>(area.imageArea());
    ImagePointSelectionLayer* layer = view->pointSelectionLayer(false);
    ASSERT_NE(layer, nullptr);
    for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        // In the 400 by 200 picture this point gives x = 100 / 400 = 0.25 and y = 1 - 150 / 200 =
        // 0.25: the centre's y counts upwards from the bottom edge.
        event.setPos(QPointF(100, 150));
        layer->scene()->sendEvent(layer, &event);
        // The press already reports a change, and the view may answer it with a new selection
        // layer, so the pointer is fetched again before the release is sent to it.
        if (type == QEvent::GraphicsSceneMousePress)
            layer = view->pointSelectionLayer(false);
    }
    EXPECT_EQ(view->pointSelectionLayer(false), nullptr);
    // The press reports true, for a centre still being moved, and the release reports false, for
    // the final one.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(changed.at(1).at(0).toBool());
    for (int layerIndex : {1, 2}) {
        EXPECT_FLOAT_EQ(panel.storage()->mask(layerIndex)->centerX, 0.25f);
        EXPECT_FLOAT_EQ(panel.storage()->mask(layerIndex)->centerY, 0.25f);
    }
}
