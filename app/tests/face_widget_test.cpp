/*
 * Checks the face panel against the parameter record it edits, in both directions. A record goes
 * in through readParams, which sets the check boxes, sliders, spin boxes and grain list, and comes
 * back through fillParams. A strength is written only for a feature whose box is checked, so
 * several tests switch features on or off to tell a written field from one left alone. Other tests
 * act on the controls as a user would and compare the flags carried by the changed signal. The
 * rest cover the list's pictures, the panel's width and shortcut, and a grab of the panel.
 */
#include "FaceWidget.h"
#include "PanelTestHelpers.h"
#include "RetouchPanelTestHelpers.h"
#include "SliderWrapper.h"
#include "VisualComboBox.h"
#include "ui_FaceWidget.h"

#include <QAction>
#include <QFile>
#include <QTest>

using paneltest::makeStack;
using paneltest::sameBlocks;
using paneltest::settle;

TEST(FaceWidget, ReadThenFillGivesTheSameStackAndEmitsNothing)
{
    // A case edits a default record and names the outcome of one read and fill. The last row
    // stores grain 7, while the list has entries 0 to 2 only, so the fill has to keep a value that
    // the list cannot show.
    struct Case {
        const char* name;
        std::function<void(LMVParams*)> edit;
        std::function<void(LMVParams*)> expected;  // empty: the stack comes back unchanged
    } cases[] = {
        {"defaults", [](LMVParams*) {}, {}},
        {"every feature on",
         [](LMVParams* p) {
             p->bGroupFace = p->fbFaceSlimOn = p->fbTeethOn = p->fbLipSharpOn = true;
             p->fbFaceSlim = 30;
             p->fbTeeth = 70;
             p->fbLipSharp = 90;
             p->fbLipSharpType = 2;
         },
         {}},
        {"features off keep strengths and grain",
         [](LMVParams* p) {
             p->bGroupFace = false;
             // Whitening is on inside a face group that is off. Both flags have to come back as
             // they are, so the group being off must not clear the features in it.
             p->fbTeethOn = true;
             // 12, 70 and grain 0 all differ from the defaults of 50, 50 and grain 1, so a fill
             // that reset the disabled features would show up here.
             p->fbFaceSlim = 12;
             p->fbLipSharp = 70;
             p->fbLipSharpType = 0;
         },
         {}},
        {"strengths clamped to 0-100 when on",
         [](LMVParams* p) {
             // Clamping goes with writing, so all three features are on here. The next case holds
             // the same 150 and -5 with the features off and expects them back untouched.
             p->fbFaceSlimOn = p->fbTeethOn = p->fbLipSharpOn = true;
             p->fbFaceSlim = 150;
             p->fbTeeth = -5;
             p->fbLipSharp = 101;
         },
         [](LMVParams* p) {
             p->fbFaceSlim = 100;
             p->fbTeeth = 0;
             p->fbLipSharp = 100;
         }},
        {"strengths out of range kept while off", [](LMVParams* p) { p->fbFaceSlim = 150, p->fbTeeth = -5; }, {}},
        {"unknown grain kept", [](LMVParams* p) { p->fbLipSharpOn = true, p->fbLipSharpType = 7; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new panel, so no control state carries over from the case before.
        FaceWidget panel;
        // The spy is attached before the read, so it counts signals from both the read and the
        // fill. Loading a record must not look like an edit by the user.
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));
        QLMVParams in;
        makeStack(in, c.edit);
        panel.readParams(&in);
        QLMVParams out(&in);
        panel.fillParams(&out);
        settle();
        EXPECT_EQ(changed.count(), 0);
        QLMVParams expected(&in);
        // An empty std::function tests false, and calling it would throw, so cases without an edit
        // skip this and compare with the input itself.
        if (c.expected)
            c.expected(expected.params(0));
        EXPECT_TRUE(sameBlocks(out, expected));
    }
}

// A box the record had on and the user unchecks is written off, into a record that still has it
// on; its strength and the other features stay as they were.
TEST(FaceWidget, UncheckingABoxTurnsItsFeatureOff)
{
    struct Case {
        const char* name;
        // Pointers to members let one loop body serve all three features: each row pairs a check
        // box with the record flag it controls.
        QCheckBox* Ui::FaceWidget::*box;
        bool LMVParams::*flag;
    } cases[] = {
        {"contouring", &Ui::FaceWidget::contouringCheckBox, &LMVParams::fbFaceSlimOn},
        {"whitening", &Ui::FaceWidget::whiteningCheckBox, &LMVParams::fbTeethOn},
        {"sharpening", &Ui::FaceWidget::sharpeningCheckBox, &LMVParams::fbLipSharpOn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaceWidget panel;
        QLMVParams in;
        makeStack(in, [](LMVParams* p) {
            p->bGroupFace = p->fbFaceSlimOn = p->fbTeethOn = p->fbLipSharpOn = true;
            p->fbFaceSlim = 30;
            p->fbTeeth = 70;
            p->fbLipSharp = 90;
            p->fbLipSharpType = 2;
        });
        panel.readParams(&in);
        (panel.form()->*c.box)->setChecked(false);
        QLMVParams out(&in);
        panel.fillParams(&out);
        QLMVParams expected(&in);
        // Only the flag changes in the expected record. The strengths 30, 70 and 90 and grain 2
        // stay, so a fill that also cleared the strength of the unchecked feature would fail the
        // comparison.
        expected.params(0)->*c.flag = false;
        EXPECT_FALSE(out.params(0)->*c.flag);
        EXPECT_TRUE(sameBlocks(out, expected));
    }
}

TEST(FaceWidget, WritesOnlyItsOwnFields)
{
    // The edit turns the group and every feature on because the strength of a feature that is off
    // is not written.
    retouchtest::expectOnlyOwnFieldsWritten<FaceWidget>(
        {LMV_FIELD(bGroupFace), LMV_FIELD(fbFaceSlimOn), LMV_FIELD(fbFaceSlim), LMV_FIELD(fbTeethOn),
         LMV_FIELD(fbTeeth), LMV_FIELD(fbLipSharpOn), LMV_FIELD(fbLipSharp), LMV_FIELD(fbLipSharpType)},
        [](LMVParams* p) { p->bGroupFace = p->fbFaceSlimOn = p->fbTeethOn = p->fbLipSharpOn = true; });
}

TEST(FaceWidget, ControlsShowTheRecord)
{
    FaceWidget panel;
    Ui::FaceWidget* ui = panel.form();
    // Before the first read: everything off, at 0, "Fine".
    EXPECT_FALSE(ui->groupBox->isEnabled());
    EXPECT_EQ(ui->contouringSpinBox->value(), 0);
    EXPECT_EQ(ui->sharpeningTypeComboBox->currentText(), QStringLiteral("Fine"));

    QLMVParams stack;
    makeStack(stack, [](LMVParams*) {});
    stack.params(0)->bGroupFace = false;
    panel.readParams(&stack);
    EXPECT_FALSE(ui->contouringCheckBox->isChecked());
    EXPECT_FALSE(ui->whiteningCheckBox->isChecked());
    EXPECT_FALSE(ui->sharpeningCheckBox->isChecked());
    // The boxes were at 0 before the read, so 50 can only have come from the record, even though
    // the features are off.
    for (SpinBoxWrapper* box : {ui->contouringSpinBox, ui->whiteningSpinBox, ui->sharpeningSpinBox})
        EXPECT_EQ(box->value(), 50);
    EXPECT_EQ(ui->sharpeningTypeComboBox->currentText(), QStringLiteral("Medium"));

    // The group is still off in this record. Whitening must show as checked all the same, and the
    // stored 70 must appear in the disabled sharpening controls.
    stack.params(0)->fbTeethOn = true;
    stack.params(0)->fbLipSharp = 70;
    panel.readParams(&stack);
    EXPECT_FALSE(ui->faceRadioButton->isChecked());
    EXPECT_FALSE(ui->groupBox->isEnabled());
    EXPECT_TRUE(ui->whiteningCheckBox->isChecked());
    EXPECT_EQ(ui->sharpeningSlider->value(), 70);
    EXPECT_EQ(ui->sharpeningSpinBox->value(), 70);
    EXPECT_FALSE(ui->sharpeningSlider->isEnabled());
    EXPECT_FALSE(ui->sharpeningTypeComboBox->isEnabled());

    // With the contouring box off its strength stays, whatever the spin box shows.
    ui->faceRadioButton->setChecked(true);
    ui->contouringSpinBox->setValue(20);
    // 44 is stored after the last read, so the panel has not seen it. The box shows 20 and the
    // record read earlier held 50: writing back either one would replace the 44.
    stack.params(0)->fbFaceSlim = 44;
    panel.fillParams(&stack);
    EXPECT_FALSE(stack.params(0)->fbFaceSlimOn);
    EXPECT_EQ(stack.params(0)->fbFaceSlim, 44);
    EXPECT_TRUE(stack.params(0)->bGroupFace);

    // A read while the panel's signals were blocked leaves them blocked.
    panel.blockSignals(true);
    // readParams has to restore the earlier blocking state. Simply unblocking at its end would
    // fail here.
    panel.readParams(&stack);
    EXPECT_TRUE(panel.signalsBlocked());
}

TEST(FaceWidget, ChangesAreReportedWithTheirFlags)
{
    FaceWidget panel;
    Ui::FaceWidget* ui = panel.form();
    panel.show();
    // The whole list is compared, so a second report for one click fails as well as a wrong flag.
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { ui->faceRadioButton->setChecked(true); }),
              QList<bool>{false});
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { ui->whiteningCheckBox->setChecked(true); }),
              QList<bool>{false});
    // Index 2 differs from the initial "Fine" at 0, so this is a real change, reported although
    // sharpening is still unchecked. The choice is checked again in the filled record at the end.
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { ui->sharpeningTypeComboBox->setCurrentIndex(2); }),
              QList<bool>{false});
    // A double-click on a slider at 30 resets it to 50: the slider's report, then the box's.
    ui->whiteningSlider->setValue(30);
    // Both controls are set outside recordChanges, which keeps the reports of this preparation out
    // of the list compared below.
    ui->whiteningSpinBox->setValue(30);
    EXPECT_EQ(retouchtest::recordChanges(
                  panel, [&] { retouchtest::doubleClick(ui->whiteningSlider); }),
              (QList<bool>{false, true}));
    EXPECT_EQ(ui->whiteningSlider->value(), 50);
    EXPECT_EQ(ui->whiteningSpinBox->value(), 50);
    // The slider is already at 50, so a second reset changes nothing and must report nothing.
    EXPECT_TRUE(retouchtest::recordChanges(panel, [&] { retouchtest::doubleClick(ui->whiteningSlider); }).isEmpty());
    // Typing into a box: reported as continuous, and the slider follows.
    ui->sharpeningCheckBox->setChecked(true);
    const QList<bool> typed = retouchtest::recordChanges(panel, [&] {
        // Selecting the old text makes the typed digits replace it instead of being added to it.
        ui->sharpeningSpinBox->selectAll();
        QTest::keyClicks(ui->sharpeningSpinBox, QStringLiteral("64"));
    });
    // Typing may report once per key, so the number of reports is left open. The list must not be
    // empty, though, or last() would have no element to return.
    ASSERT_FALSE(typed.isEmpty());
    EXPECT_TRUE(typed.last());
    EXPECT_EQ(ui->sharpeningSlider->value(), 64);
    QLMVParams stack;
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->fbLipSharp, 64);
    EXPECT_EQ(stack.params(0)->fbLipSharpType, 2);
}

TEST(FaceWidget, GrainEntriesWithTheirPictures)
{
    FaceWidget panel;
    VisualComboBox* box = panel.form()->sharpeningTypeComboBox;
    const char* texts[] = {"Fine", "Medium", "Coarse"};
    // The loop below indexes both the list and texts up to 2, so a different count stops the test
    // here.
    ASSERT_EQ(box->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(box->itemText(i), QLatin1String(texts[i]));
        EXPECT_FALSE(box->itemData(i, Qt::UserRole).value<QIcon>().isNull());
    }
    // The picture name is built from the entry's text, for example "LIPS_Fine", so renaming an
    // entry also needs renamed files, for both the active and the inactive state.
    for (const char* entry : {"Fine", "Medium", "Coarse"})
        for (bool active : {false, true})
            EXPECT_TRUE(QFile::exists(
                GenericToolWidget::dropDownPicture(QStringLiteral("LIPS_") + QLatin1String(entry), active)));
    EXPECT_EQ(panel.width(), 305);
    // This default is the value a double-click on a slider returns to.
    EXPECT_EQ(panel.form()->contouringSlider->defaultValue().toInt(), 50);
    EXPECT_EQ(panel.showAction()->shortcut(), QKeySequence(Qt::Key_F));
}

TEST(FaceWidget, Picture)
{
    FaceWidget panel;
    QLMVParams stack;
    // Contouring is left off, so the picture shows checked and unchecked boxes together, in line
    // with the 1, 1, 1, 0 given with the controls below.
    makeStack(stack, [](LMVParams* p) { p->bGroupFace = p->fbTeethOn = p->fbLipSharpOn = true; });
    panel.readParams(&stack);
    Ui::FaceWidget* ui = panel.form();
    paneltest::grab(panel, QStringLiteral("FaceWidget"),
                    {{ui->faceRadioButton, QStringLiteral("FACE"), 1},
                     {ui->whiteningCheckBox, QStringLiteral("Teeth Whitening"), 1},
                     {ui->sharpeningCheckBox, QStringLiteral("Lip Sharpening"), 1},
                     {ui->contouringCheckBox, QStringLiteral("Face Contouring"), 0}});
}

// Whichever lip sharpening grain is picked, the first as well as the last, the stack gets it in
// place of the one it held.
TEST(FaceWidget, EachPickedSharpeningGrainIsWrittenOverTheStoredOne)
{
    FaceWidget panel;
    Ui::FaceWidget* ui = panel.form();
    const int entries = ui->sharpeningTypeComboBox->count();
    // With a single entry, the stored and the picked grain would be the same and the test would
    // prove nothing.
    ASSERT_GT(entries, 1);
    for (int picked = 0; picked < entries; ++picked) {
        SCOPED_TRACE(ui->sharpeningTypeComboBox->itemText(picked).toStdString());
        // The stored grain must differ from the picked one. With three entries, picks 0 and 1
        // start from 2, and pick 2 starts from 0.
        const int stored = picked == entries - 1 ? 0 : entries - 1;
        QLMVParams stack;
        makeStack(stack, [stored](LMVParams* p) {
            p->bGroupFace = p->fbLipSharpOn = true;
            p->fbLipSharpType = stored;
        });
        panel.readParams(&stack);
        // The panel is shared by all rounds, so this confirms that the read replaced the previous
        // pick and that the next line really changes the entry.
        ASSERT_EQ(ui->sharpeningTypeComboBox->currentIndex(), stored);
        ui->sharpeningTypeComboBox->setCurrentIndex(picked);
        panel.fillParams(&stack);
        EXPECT_EQ(stack.params(0)->fbLipSharpType, picked);
        EXPECT_TRUE(stack.params(0)->fbLipSharpOn);
    }
}
