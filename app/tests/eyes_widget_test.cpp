/*
 * Checks the eyes panel as a two-way converter between a parameter stack and its controls. Most
 * tests build a stack with makeStack, load it with readParams, perhaps move a control, write it
 * back with fillParams and compare fields of params(0). The rest record the changed(bool) signal
 * that edits give off, or take a picture of the panel. The order matters: fillParams writes what
 * the controls show, so a stack has to be read before it is filled, or the panel's earlier state
 * lands in it.
 */
#include "EyesWidget.h"
#include "PanelTestHelpers.h"
#include "RetouchPanelTestHelpers.h"
#include "SliderWrapper.h"
#include "VisualComboBox.h"
#include "ui_EyesWidget.h"

#include <QAction>
#include <QFile>
#include <QTest>

using paneltest::makeStack;
using paneltest::sameBlocks;
using paneltest::settle;

TEST(EyesWidget, ReadThenFillGivesTheSameStackAndEmitsNothing)
{
    // A case edits the default stack; where the round trip normalizes a value, a second edit turns
    // that input into the expected result.
    struct Case {
        std::string name;
        std::function<void(LMVParams*)> edit;
        std::function<void(LMVParams*)> expected;  // empty: the stack comes back unchanged
    };
    std::vector<Case> cases = {
        {"defaults", [](LMVParams*) {}, {}},
        {"every feature on",
         [](LMVParams* p) {
             // The strengths all differ, so a spin box wired to a neighbour's field would fail the
             // comparison.
             p->bGroupEyes = p->fbEyeEnhanceOn = p->fbEyeEnlargeOn = p->fbEyeCirclesOn = p->fbCatchlightOn = true;
             p->fbEyeEnhance = 10;
             p->fbEyeEnlarge = 20;
             p->fbEyeCircles = 30;
             p->fbCatchlight = 100;
         },
         {}},
        {"red-eye off", [](LMVParams* p) { p->redeye = 0; }, {}},
        {"red-eye 2 shown on, written 1", [](LMVParams* p) { p->redeye = 2; }, [](LMVParams* p) { p->redeye = 1; }},
        {"red-eye -1 shown on, written 1", [](LMVParams* p) { p->redeye = -1; }, [](LMVParams* p) { p->redeye = 1; }},
        {"strengths clamped when on",
         [](LMVParams* p) {
             // With their switches on, 120 comes back as 100 and -3 as 0. The next case holds 250
             // with its switch left alone and gets it back untouched.
             p->fbEyeEnhanceOn = p->fbEyeCirclesOn = true;
             p->fbEyeEnhance = 120;
             p->fbEyeCircles = -3;
         },
         [](LMVParams* p) {
             p->fbEyeEnhance = 100;
             p->fbEyeCircles = 0;
         }},
        {"strengths out of range kept while off", [](LMVParams* p) { p->fbEyeEnlarge = 250; }, {}},
        {"mode out of range kept", [](LMVParams* p) { p->fbCatchlightOn = true, p->fbCatchlightMode = 0; }, {}},
        {"mode 6 kept", [](LMVParams* p) { p->fbCatchlightOn = true, p->fbCatchlightMode = 6; }, {}},
    };
    // Modes 1 to 5 name the shapes; 0 and 6 above are the nearest numbers outside. The lambda
    // captures mode by value because it runs in the later loop, when this variable is gone.
    for (int mode = 1; mode <= 5; ++mode)
        cases.push_back({"catchlight shape " + std::to_string(mode), [mode](LMVParams* p) {
                             p->fbCatchlightOn = true;
                             p->fbCatchlightMode = mode;
                         }, {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EyesWidget panel;
        // Connected before readParams, so a signal given off while the controls are being loaded
        // is counted too.
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));
        QLMVParams in;
        makeStack(in, c.edit);
        panel.readParams(&in);
        // The output starts from the input, so a field the panel leaves alone compares equal.
        QLMVParams out(&in);
        panel.fillParams(&out);
        // The count is read only after settling, so that a late signal is not missed.
        settle();
        EXPECT_EQ(changed.count(), 0);
        QLMVParams expected(&in);
        // An empty std::function tests false, and calling it would throw std::bad_function_call.
        if (c.expected)
            c.expected(expected.params(0));
        EXPECT_TRUE(sameBlocks(out, expected));
    }
}

TEST(EyesWidget, WritesOnlyItsOwnFields)
{
    // The complete list of fields the panel may touch; a new control needs its field added here.
    retouchtest::expectOnlyOwnFieldsWritten<EyesWidget>(
        {LMV_FIELD(bGroupEyes), LMV_FIELD(redeye), LMV_FIELD(fbEyeEnhanceOn), LMV_FIELD(fbEyeEnhance),
         LMV_FIELD(fbEyeEnlargeOn), LMV_FIELD(fbEyeEnlarge), LMV_FIELD(fbEyeCirclesOn), LMV_FIELD(fbEyeCircles),
         LMV_FIELD(fbCatchlightOn), LMV_FIELD(fbCatchlight), LMV_FIELD(fbCatchlightMode)},
        [](LMVParams* p) {
            // Strengths and shape are written back only while their feature is on, so every switch
            // is on to bring those writes into play.
            p->bGroupEyes = p->fbEyeEnhanceOn = p->fbEyeEnlargeOn = p->fbEyeCirclesOn = p->fbCatchlightOn = true;
        });
}

TEST(EyesWidget, ShapeEntriesStoreTheirIndexPlusOne)
{
    EyesWidget panel;
    Ui::EyesWidget* ui = panel.form();
    // Label and picture name differ for one entry, "Beauty Dish" against BeautyDish, hence two
    // arrays in the same order.
    const char* texts[] = {"Umbrella", "Ringlight", "Softbox", "Beauty Dish", "Outdoors"};
    const char* pictures[] = {"Umbrella", "Ringlight", "Softbox", "BeautyDish", "Outdoors"};
    ASSERT_EQ(ui->catchlightsComboBox->count(), 5);
    EXPECT_EQ(ui->catchlightsComboBox->currentIndex(), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ui->catchlightsComboBox->itemText(i), QLatin1String(texts[i]));
        for (bool active : {false, true})
            EXPECT_TRUE(QFile::exists(
                GenericToolWidget::dropDownPicture(QStringLiteral("EYES_") + QLatin1String(pictures[i]), active)));
    }
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupEyes = p->fbCatchlightOn = true; });
    panel.readParams(&stack);
    ui->catchlightsComboBox->setCurrentIndex(3);  // "Beauty Dish"
    panel.fillParams(&stack);
    // Index 3 is stored as 3 + 1 = 4.
    EXPECT_EQ(stack.params(0)->fbCatchlightMode, 4);
    // With catchlights off the mode stays.
    ui->catchlightsCheckBox->setChecked(false);
    // Index 1 would be stored as 2, so the 4 below shows that the pick was not written.
    ui->catchlightsComboBox->setCurrentIndex(1);
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->fbCatchlightMode, 4);
    EXPECT_FALSE(stack.params(0)->fbCatchlightOn);

    // Mode 5 has to move the box from index 1, left by the step above, to index 4.
    stack.params(0)->fbCatchlightMode = 5;
    panel.readParams(&stack);
    EXPECT_EQ(ui->catchlightsComboBox->currentText(), QStringLiteral("Outdoors"));
}

TEST(EyesWidget, RedEyeIsWrittenWhateverTheGroupShows)
{
    EyesWidget panel;
    Ui::EyesWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupEyes = false; });
    panel.readParams(&stack);
    EXPECT_TRUE(ui->autoRedeyeCheckBox->isChecked());
    EXPECT_FALSE(ui->enhanceCheckBox->isChecked());
    EXPECT_EQ(ui->enhanceSpinBox->value(), 50);
    // Both edits are made with the group off: they must reach the stack, and bGroupEyes must still
    // stay false.
    ui->autoRedeyeCheckBox->setChecked(false);
    ui->enlargeCheckBox->setChecked(true);
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->redeye, 0);
    EXPECT_TRUE(stack.params(0)->fbEyeEnlargeOn);
    EXPECT_FALSE(stack.params(0)->bGroupEyes);
}

TEST(EyesWidget, ChangesAreReportedWithTheirFlags)
{
    EyesWidget panel;
    Ui::EyesWidget* ui = panel.form();
    panel.show();
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { ui->eyesRadioButton->setChecked(true); }), QList<bool>{false});
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { ui->darkCirclesCheckBox->setChecked(true); }),
              QList<bool>{false});
    // Moved away from 50 outside recordChanges, so the double click below has a distance to cover,
    // 30 back to 50.
    ui->darkCirclesSlider->setValue(30);
    ui->darkCirclesSpinBox->setValue(30);
    // A reset reports false and then true, where a check box reports a single false. The
    // parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { retouchtest::doubleClick(ui->darkCirclesSlider); }),
              (QList<bool>{false, true}));
    EXPECT_EQ(ui->darkCirclesSpinBox->value(), 50);
    // The slider already stands at 50, so a second reset changes nothing and must stay silent.
    EXPECT_TRUE(retouchtest::recordChanges(panel, [&] { retouchtest::doubleClick(ui->darkCirclesSlider); }).isEmpty());
    // A block set by the caller has to outlive readParams, however that call silences the controls
    // for itself.
    panel.blockSignals(true);
    QLMVParams stack;
    panel.readParams(&stack);
    EXPECT_TRUE(panel.signalsBlocked());
    EXPECT_EQ(panel.showAction()->shortcut(), QKeySequence(Qt::Key_E));
}

TEST(EyesWidget, Picture)
{
    EyesWidget panel;
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupEyes = p->fbEyeEnhanceOn = p->fbCatchlightOn = true; });
    panel.readParams(&stack);
    Ui::EyesWidget* ui = panel.form();
    paneltest::grab(panel, QStringLiteral("EyesWidget"),
                    {{ui->eyesRadioButton, QStringLiteral("EYES"), 1},
                     {ui->enhanceCheckBox, QStringLiteral("Eye Enhance"), 1},
                     {ui->catchlightsCheckBox, QStringLiteral("Catchlights"), 1},
                     {ui->enlargeCheckBox, QStringLiteral("Eye Enlarge"), 0}});
}

// A stored shape number is shown as its entry (number - 1) when it names one of the entries, on
// both ends of the list; a number outside them shows no entry at all.
TEST(EyesWidget, AStoredShapeShowsItsEntryOrNoneOutsideTheList)
{
    // An index of -1 is how QComboBox says that no entry is current.
    const struct {
        int mode;
        int index;
    } cases[] = {{-1, -1}, {0, -1}, {1, 0}, {2, 1}, {5, 4}, {6, -1}, {100, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EyesWidget panel;
        Ui::EyesWidget* ui = panel.form();
        // Index 2 is the expected result of no row, so a read that left the box alone would fail
        // in all of them.
        ui->catchlightsComboBox->setCurrentIndex(2);  // what an earlier photograph showed
        QLMVParams stack;
        makeStack(stack, [&c](LMVParams* p) {
            p->bGroupEyes = p->fbCatchlightOn = true;
            p->fbCatchlightMode = c.mode;
        });
        panel.readParams(&stack);
        EXPECT_EQ(ui->catchlightsComboBox->currentIndex(), c.index);
    }
}

// Whichever catchlight shape is picked, the first as well as the last, the stack gets that
// shape in place of the one it held.
TEST(EyesWidget, EachPickedCatchlightShapeIsWrittenOverTheStoredOne)
{
    // One panel serves every pass, so readParams also has to replace the pick of the pass before.
    EyesWidget panel;
    Ui::EyesWidget* ui = panel.form();
    const int shapes = ui->catchlightsComboBox->count();
    ASSERT_EQ(shapes, 5);
    for (int picked = 0; picked < shapes; ++picked) {
        SCOPED_TRACE(ui->catchlightsComboBox->itemText(picked).toStdString());
        // Picks 0 to 3 start from stored 5 and pick 4 starts from 1, so the stored number never
        // equals picked + 1 and a fill that wrote nothing would fail.
        const int stored = picked == shapes - 1 ? 1 : shapes;  // another shape than the one picked
        QLMVParams stack;
        makeStack(stack, [stored](LMVParams* p) {
            p->bGroupEyes = p->fbCatchlightOn = true;
            p->fbCatchlightMode = stored;
        });
        panel.readParams(&stack);
        ASSERT_EQ(ui->catchlightsComboBox->currentIndex(), stored - 1);
        ui->catchlightsComboBox->setCurrentIndex(picked);
        panel.fillParams(&stack);
        EXPECT_EQ(stack.params(0)->fbCatchlightMode, picked + 1);
        EXPECT_TRUE(stack.params(0)->fbCatchlightOn);
    }
}
