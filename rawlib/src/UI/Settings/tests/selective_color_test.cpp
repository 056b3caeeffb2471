// The selective colour panel and its forms: the stored colour of a custom range, the controls'
// conversions and resets, the colour choice, and the option text through a version of a catalogue
// on disk in the tool's designer form.
#include "Options/OptionIds.h"
#include "SettingsPanelFixture.h"

#include "UI/Panels/CColorDropper.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Settings/CSelectiveColorWidget.h"
#include "UI/Settings/SettingsWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>

#include <memory>

namespace {
// Delivers the event synchronously through sendEvent, so whatever the double-click triggers has
// already happened when this returns. The position is in w's own coordinates, which is why callers
// can pass a point worked out for that widget.
void doubleClick(QWidget* w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Works out where the style draws the handle from the slider's present size, range and value. The
// result goes stale as soon as one of these changes, so call it right before the click that uses
// it.
QPoint handleCentre(QSlider* s)
{
    // The option is filled by hand because QSlider::initStyleOption is protected and cannot be
    // called from a free function.
    QStyleOptionSlider o;
    o.initFrom(s);
    o.orientation = s->orientation();
    o.minimum = s->minimum();
    o.maximum = s->maximum();
    o.sliderPosition = s->sliderPosition();
    o.sliderValue = s->value();
    return s->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, s).center();
}
} // namespace

TEST(SelectiveColorData, SetColorStoresCustomRangesOnly)
{
    // "hue" is the expected centre of the range, compared with the degree field; it is not the hue
    // adjustment. Rows with changes == false never read it, so the 180 and 300 there have no
    // effect.
    struct Case {
        int index;
        QColor colour;
        bool changes;
        double hue;
    };
    // Indexes 3 and 5 are fixed ranges, 6 to 11 are the custom ones and 12 lies just past the end.
    // The rows for 9 and 10 pin an edge case: QColor reports hue -1 for grey and black, but the
    // stored degree has to be 0.
    const Case cases[] = {
        {3, QColor(0, 255, 0), false, 180}, {12, QColor(0, 255, 0), false, 0}, {5, QColor(0, 0, 255), false, 300},
        {6, QColor(255, 0, 0), true, 0},    {7, QColor(0, 255, 0), true, 120}, {8, QColor(0, 0, 255), true, 240},
        {9, QColor(128, 128, 128), true, 0}, {10, QColor(0, 0, 0), true, 0},   {11, QColor(255, 255, 0), true, 60},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps a colour stored by one row from reaching the next.
        CSelectiveColorData d;
        d.range(6).hue = 12; // an adjustment that a colour choice keeps
        // Taken after the adjustment above, so the comparison covers a text that already holds
        // something instead of an empty one.
        const QString before = d.data();
        d.setColor(c.index, c.colour);
        if (!c.changes) {
            EXPECT_EQ(d.data(), before) << c.index;
            // Leaves before the field checks, because index 12 has no range of its own to read;
            // for ignored indexes the unchanged text is the whole proof.
            continue;
        }
        EXPECT_DOUBLE_EQ(d.range(c.index).degree, c.hue) << c.index;
        EXPECT_EQ(QColor(d.range(c.index).red, d.range(c.index).green, d.range(c.index).blue), c.colour);
    }
    CSelectiveColorData d;
    d.range(6).hue = 12;
    // Almost pure red from the blue side: 60 * (0 - 1) / 255 is about -0.24, which wraps to about
    // 359.76. The two bounds catch a degree that is rounded to a whole number, which would give
    // 360, or that is left negative.
    d.setColor(6, QColor(255, 0, 1));
    EXPECT_LT(d.range(6).degree, 360.0);
    EXPECT_GT(d.range(6).degree, 359.0);
    EXPECT_DOUBLE_EQ(d.range(6).hue, 12) << "the adjustments stay";
}

TEST(SelectiveColorForms, BuildTheirControlsWithTheirTextsAndRanges)
{
    // The plain widgets own the controls that setupUi creates; the Ui structs just hold pointers
    // to them, so these widgets have to live as long as the structs are used.
    QWidget a, b, c;
    Ui_SelectiveColor sc;
    sc.setupUi(&a);
    Ui_ColorPanel cp;
    cp.setupUi(&b);
    Ui_AdvancedColorPanel ap;
    ap.setupUi(&c);
    EXPECT_EQ(a.objectName(), QStringLiteral("SelectiveColor"));
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(sc.btnYlw->color(), QColor(217, 219, 11));
    EXPECT_EQ(sc.btnMag->color(), QColor(202, 0, 205));
    // The custom wells, 6 to 11, start out white, the look of a range that has no colour yet.
    // TheEmptyTextResetsEveryRange expects the same white after a reset.
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(sc.well(i)->color(), QColor(Qt::white));
    EXPECT_TRUE(sc.btnCstm3->isCheckable());
    EXPECT_EQ(sc.btnRed->toolTip(), QStringLiteral("Color Well. Select an adjustment color."));
    EXPECT_EQ(sc.btnCstm6->whatsThis(), QStringLiteral("The Color Well lets you choose an adjustment color."));
    EXPECT_EQ(cp.btnColor->color(), QColor(Qt::white));
    EXPECT_EQ(cp.sc_hue_slider->minimum(), -180);
    EXPECT_EQ(cp.sc_range_edit->maximum(), 120);
    EXPECT_EQ(cp.sc_sat_label->text(), QStringLiteral("Saturation"));
    EXPECT_EQ(cp.sc_lum_edit->size(), QSize(48, 20));
    EXPECT_EQ(cp.sc_lum_edit->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(ap.sc_dist_edit->maximum(), 180);
    EXPECT_EQ(ap.sc_valFalloff_label->text(), QStringLiteral("Val. Falloff"));
    EXPECT_EQ(ap.sc_showMask_check->text(), QStringLiteral("Show Mask"));
}

// Holds one panel inside a SettingsWidget and records each text the panel emits. The panel does
// not get its own text back by itself, so a test calls roundTrip() where it needs the controls to
// show what was stored.
class SelectiveColorPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Created once and then kept, because the settings object inside it is used by the tests
        // that follow as well.
        if (!globals)
            globals = new Globals();
        // Written before the panel is constructed, since the tests reach into advancedForm() and
        // the first one asserts that the advanced controls are shown.
        globals->settings.setValue(QStringLiteral("/Preferences/SelectiveColorWidget/showAdvancedControls"), true);
        holder.reset(new SettingsWidget());
        panel = new CSelectiveColorWidget(holder.get());
        // Connected after construction, so texts starts empty and counts just what the test itself
        // causes.
        QObject::connect(panel, &CSelectiveColorWidget::dataChanged, [this](QString s) { texts << s; });
    }
    void TearDown() override
    {
        // Destroying the holder takes the panel with it, and this happens while texts still
        // exists, so the lambda connected in SetUp can no longer be called with a dead list. The
        // preference is removed afterwards so that it does not leak into other tests.
        holder.reset();
        globals->settings.remove(QStringLiteral("/Preferences/SelectiveColorWidget/showAdvancedControls"));
    }

    // The text comes back as the settings form would hand it over.
    void roundTrip()
    {
        // Guards last() against an empty list. A failing ASSERT in a helper returns from the
        // helper alone; the calling test carries on.
        ASSERT_FALSE(texts.isEmpty());
        panel->setDataText(texts.last());
    }

    std::unique_ptr<SettingsWidget> holder;
    CSelectiveColorWidget* panel = nullptr;
    QStringList texts;
};

TEST_F(SelectiveColorPanel, ControlsStoreTheirConversionsAndResets)
{
    ASSERT_TRUE(panel->showsAdvancedControls());
    EXPECT_EQ(panel->objectName(), QStringLiteral("selective_color_widget"));
    EXPECT_EQ(panel->shownPage(), 0);
    EXPECT_TRUE(panel->form().btnRed->isChecked());
    EXPECT_TRUE(panel->form().selective_color_edit->isHidden());
    const Ui_AdvancedColorPanel& a = panel->advancedForm(0);
    // A spin box signals real changes only, so it goes to 5 first to make sure that 0 is one. The
    // stored distance has a floor of 1, so 0 is kept as 1.0, while the box itself shows the
    // corrected value after the round trip.
    a.sc_dist_edit->setValue(5);
    a.sc_dist_edit->setValue(0);
    EXPECT_DOUBLE_EQ(panel->data().range(0).distance, 1.0);
    roundTrip();
    EXPECT_EQ(a.sc_dist_edit->value(), 1) << "the spin box shows 1 once the text is back";
    // The falloff sliders work in hundredths: 70 is stored as 0.7.
    a.sc_satFalloff_slider->setValue(70);
    EXPECT_DOUBLE_EQ(panel->data().range(0).saturationFalloff, 0.7);
    // Moves the value to 0.4, away from the 0.15 that the double-click on the label restores;
    // otherwise the reset could not be told from doing nothing.
    a.sc_valFalloff_slider->setValue(40);
    texts.clear();
    doubleClick(a.sc_valFalloff_label, QPoint(2, 2));
    EXPECT_DOUBLE_EQ(panel->data().range(0).valueFalloff, 0.15);
    EXPECT_EQ(texts.size(), 1) << "the new text is emitted";
    // Range slider: a double-click on its handle resets to 20, one on the groove does nothing.
    const Ui_ColorPanel& r = panel->rangeForm(0);
    // The slider needs a real size from a shown layout before the style can tell handle from
    // groove.
    holder->resize(300, 300);
    holder->show();
    // Pushes the handle away from the left end, so that the click at x = 2 lands on the groove.
    r.sc_range_slider->setValue(100);
    texts.clear();
    doubleClick(r.sc_range_slider, QPoint(2, r.sc_range_slider->height() / 2));
    EXPECT_NE(panel->data().range(0).window, 20) << "the groove resets nothing";
    doubleClick(r.sc_range_slider, handleCentre(r.sc_range_slider));
    EXPECT_DOUBLE_EQ(panel->data().range(0).window, 20);
    // A disabled control (a free custom range) does nothing.
    texts.clear();
    doubleClick(panel->rangeForm(7).sc_hue_label, QPoint(2, 2));
    EXPECT_TRUE(texts.isEmpty());
    a.sc_showMask_check->setChecked(true);
    EXPECT_TRUE(panel->data().range(0).showMask);
    r.sc_hue_edit->setValue(-30);
    EXPECT_DOUBLE_EQ(panel->data().range(0).hue, -30);
}

TEST_F(SelectiveColorPanel, SpinBoxesShowWhiteAwayFromNeutral)
{
    // The neutral values are 0 for hue and 20 for the range width. Hue 1 therefore turns white
    // while width 20 keeps an empty style sheet, and one step further, 21, turns white too.
    const Ui_ColorPanel& r = panel->rangeForm(2);
    panel->changeColor(2);
    r.sc_hue_slider->setValue(1);
    r.sc_range_slider->setValue(20);
    // The colouring is checked after the text has come back, because loading the text is what
    // refreshes the spin boxes.
    roundTrip();
    EXPECT_EQ(r.sc_hue_edit->styleSheet(), QStringLiteral("color:#FFFFFF"));
    EXPECT_TRUE(r.sc_range_edit->styleSheet().isEmpty());
    r.sc_range_slider->setValue(21);
    roundTrip();
    EXPECT_EQ(r.sc_range_edit->styleSheet(), QStringLiteral("color:#FFFFFF"));
    // The window-modified flag on a range's button marks that the range holds adjustments. Range 2
    // was edited, so its button has the flag and the blue one does not.
    EXPECT_TRUE(panel->form().btnGrn->isWindowModified());
    EXPECT_FALSE(panel->form().btnBlu->isWindowModified());
}

TEST_F(SelectiveColorPanel, ChoosingAColour)
{
    // Pure red, a grey and black: the red range, checked without a page switch or a text.
    panel->changeColor(8);
    for (const QColor& c : {QColor(255, 0, 0), QColor(100, 100, 100), QColor(0, 0, 0)}) {
        // Moves the check mark away from red before each colour, so that a red button found
        // checked afterwards is the work of setParam and not left over from the previous pass.
        panel->form().btnBlu->setChecked(true);
        panel->setParam(c);
        EXPECT_TRUE(panel->form().btnRed->isChecked()) << c.name().toStdString();
        EXPECT_EQ(panel->shownPage(), 8);
    }
    EXPECT_TRUE(texts.isEmpty());
    // Hue 10 on a fixed page: nothing.
    const QColor ten = QColor::fromHsv(10, 255, 255).toRgb();
    // A fixed page cannot take a new colour, and no custom range is in use yet that could match
    // hue 10, so the choice is dropped.
    panel->changeColor(3);
    panel->setParam(ten);
    EXPECT_TRUE(texts.isEmpty());
    // Hue 10 on a free custom page: the first free custom range takes it and is shown.
    panel->changeColor(9);
    panel->setParam(ten);
    ASSERT_EQ(texts.size(), 1);
    // Page 9 was showing, but the lowest free custom range is 6, so the colour goes there and the
    // page moves with it.
    EXPECT_EQ(panel->shownPage(), 6);
    EXPECT_TRUE(panel->form().btnCstm1->isChecked());
    // The wells and the enabled state follow the loaded text, so they are checked after the round
    // trip.
    roundTrip();
    EXPECT_EQ(panel->form().btnCstm1->color().rgb(), ten.rgb());
    EXPECT_EQ(panel->rangeForm(6).btnColor->color().rgb(), ten.rgb());
    EXPECT_TRUE(panel->rangeForm(6).sc_hue_slider->isEnabled());
    EXPECT_FALSE(panel->rangeForm(7).sc_hue_slider->isEnabled());
    // That hue again: found, checked, nothing stored.
    panel->changeColor(0);
    // Built from the stored red, green and blue, so the hue matches the stored degree without a
    // rounding difference.
    panel->setParam(QColor(panel->data().range(6).red, panel->data().range(6).green, panel->data().range(6).blue));
    EXPECT_TRUE(panel->form().btnCstm1->isChecked());
    EXPECT_EQ(texts.size(), 1);
    // A range in use on its own page takes a new colour.
    panel->changeColor(6);
    panel->setParam(QColor::fromHsv(200, 200, 200));
    // The tolerance of 1 allows for the hue shifting a little when the colour is reduced to 8-bit
    // channels.
    EXPECT_NEAR(panel->data().range(6).degree, 200, 1);
    // The dropper's pick goes the same way; an invalid one is ignored.
    panel->changeColor(7);
    panel->dropper()->pickedColor = QColor();
    panel->colorDropperClosed();
    // Still two: one text for hue 10 and one for hue 200. The invalid pick added none.
    EXPECT_EQ(texts.size(), 2);
    panel->dropper()->pickedColor = QColor::fromHsv(90, 255, 255);
    panel->colorDropperClosed();
    EXPECT_EQ(texts.size(), 3);
    EXPECT_EQ(panel->shownPage(), 7);
}

TEST_F(SelectiveColorPanel, TheEmptyTextResetsEveryRange)
{
    // Puts range 6 in use with a saturation of 40 first, so that the reset has a colour, an
    // enabled slider and an adjustment to undo.
    panel->changeColor(6);
    panel->setParam(QColor::fromHsv(10, 255, 255));
    panel->rangeForm(6).sc_sat_slider->setValue(40);
    roundTrip();
    EXPECT_FALSE(texts.last().isEmpty());
    panel->setDataText(QString());
    EXPECT_FALSE(panel->rangeForm(6).sc_sat_slider->isEnabled());
    EXPECT_EQ(panel->rangeForm(6).sc_sat_slider->value(), 0);
    EXPECT_EQ(panel->form().btnCstm1->color(), QColor(Qt::white));
    EXPECT_EQ(panel->data().data(), QString()) << "defaults write the empty text";
    // The whole text is dropped because of its version; the Deg and Hue values after it must not
    // be picked up.
    panel->setDataText(QStringLiteral("Version = 2\nDeg = 5 ; Hue = 9"));
    EXPECT_EQ(panel->data().data(), QString()) << "another version reads as the defaults";
}

// A text handed over by anyone else (a direct call, another object's signal) replaces the data;
// the panel's own signal coming back to it changes nothing.
TEST_F(SelectiveColorPanel, AChangedOptionIsTakenUnlessThePanelItselfSentIt)
{
    // Produces a text the panel really writes. The same text is then offered by three routes, with
    // the data emptied before each, so the outcome depends on the sender alone.
    panel->rangeForm(0).sc_hue_slider->setValue(45);
    ASSERT_EQ(texts.size(), 1);
    const QString edited = texts.last();
    ASSERT_TRUE(edited.contains(QStringLiteral("Hue = 45"))) << edited.toStdString();
    panel->setDataText(QString());
    ASSERT_EQ(panel->data().data(), QString());

    // Outside a signal delivery QObject::sender() is null, so this is the case without any sender.
    panel->optionChanged(edited);
    EXPECT_EQ(panel->data().data(), edited) << "a direct call";
    EXPECT_EQ(panel->rangeForm(0).sc_hue_slider->value(), 45);

    panel->setDataText(QString());
    QLineEdit other;
    QObject::connect(&other, &QLineEdit::textChanged, panel, &CSelectiveColorWidget::optionChanged);
    other.setText(edited);
    EXPECT_EQ(panel->data().data(), edited) << "another object's signal";

    panel->setDataText(QString());
    // Connects the panel to itself and emits by hand a text that differs from the emptied data. If
    // it were taken, the hue slider would jump to 45.
    QObject::connect(panel, &CSelectiveColorWidget::dataChanged, panel, &CSelectiveColorWidget::optionChanged);
    emit panel->dataChanged(edited);
    EXPECT_EQ(panel->data().data(), QString()) << "the panel's own signal";
    EXPECT_EQ(panel->rangeForm(0).sc_hue_slider->value(), 0);
}

TEST(SelectiveColorPanelAlone, WithoutASettingsWidgetEditsStillEmit)
{
    // This test uses no fixture, so it has to provide the globals itself when it runs alone or
    // first.
    if (!globals)
        globals = new Globals();
    QWidget plain;
    // Declared after its parent, so it is destroyed first and the parent does not try to delete an
    // object on the stack.
    CSelectiveColorWidget panel(&plain);
    QStringList texts;
    QObject::connect(&panel, &CSelectiveColorWidget::dataChanged, [&](QString s) { texts << s; });
    panel.rangeForm(0).sc_lum_slider->setValue(25);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(QStringLiteral("Lum = 25")));
}

// Adds nothing to SettingsPanels; it just gives these tests a suite name of their own.
class SelectiveColorOption : public SettingsPanels
{
};

TEST_F(SelectiveColorOption, TheTextRoundTripsThroughTheVersion)
{
    importBoth();
    // Loads the staged designer file, so the panel here is created by the form instead of
    // directly, and findChild has to locate it by its object name.
    SettingsForm form(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/tools/SelectiveColor/SelectiveColorWidget.ui"),
                      nullptr, Qt::WindowFlags(), false);
    auto* panel = form.findChild<CSelectiveColorWidget*>(QStringLiteral("selective_color_widget"));
    ASSERT_NE(panel, nullptr);
    makeHot(dng);
    // The controls become usable some time after the version is made hot, so the test runs the
    // event loop until they are, instead of checking at once.
    ASSERT_TRUE(spinUntil([&] { return panel->rangeForm(0).sc_hue_slider->isEnabled(); }));
    // Remembered so that the check below shows one slider move to be exactly one undo step.
    const int steps = stack()->index();
    panel->rangeForm(0).sc_hue_slider->setValue(45);
    EXPECT_EQ(stack()->index(), steps + 1);
    bool found = false;
    // Reads the option from the version's main layer afresh on each call, so it shows what was
    // stored and not what the panel believes.
    auto stored = [&] { return mainOf(dng)->getString(OptionId::kSelectiveColor, 0, found).toQString(); };
    const QString text = stored();
    EXPECT_TRUE(text.contains(QStringLiteral("Hue = 45"))) << text.toStdString();
    EXPECT_EQ(text, panel->data().data());
    stack()->undo();
    EXPECT_TRUE(spinUntil([&] { return panel->rangeForm(0).sc_hue_slider->value() == 0; })) << "the form hands the text back";
    stack()->redo();
    EXPECT_TRUE(spinUntil([&] { return panel->rangeForm(0).sc_hue_slider->value() == 45; }));
    // Leaves no hot version behind before the local form goes out of scope.
    makeHot(AssetPtr<VersionAsset>());
}

// The test below still runs although it comes after this macro, because TEST registers itself
// during static initialisation.
LMV_XDG_SANDBOX_MAIN

// Every colour well, in the range forms and in the single colour panel, carries the same tip and
// "What's This?" text.
TEST(SelectiveColorForms, EveryColorWellExplainsItself)
{
    QWidget a, b;
    Ui_SelectiveColor sc;
    sc.setupUi(&a);
    Ui_ColorPanel cp;
    cp.setupUi(&b);
    // Each well is paired with a label, so a failure inside the loop names the well that caused
    // it.
    QList<QPair<QString, CColorWell*>> wells;
    for (int i = 0; i < 12; ++i)
        wells.append({QStringLiteral("range well %1").arg(i), sc.well(i)});
    wells.append({QStringLiteral("colour panel well"), cp.btnColor});
    for (const auto& w : wells) {
        SCOPED_TRACE(w.first.toStdString());
        // Ends the test on a missing well before the pointer is used.
        ASSERT_TRUE(w.second);
        EXPECT_EQ(w.second->toolTip(), QStringLiteral("Color Well. Select an adjustment color."));
        EXPECT_EQ(w.second->whatsThis(), QStringLiteral("The Color Well lets you choose an adjustment color."));
    }
}
