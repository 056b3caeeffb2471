/*
 * Checks how a makeup panel carries a parameter record into its controls with readParams and back
 * out with fillParams, mostly by comparing the stack that comes out with the one that went in.
 * Small edit functions handed to makeStack describe each input. The controls hold the state
 * between a read and a fill, so what a fill writes depends on the reads and clicks before it, and
 * several tests use that order on purpose. Others work the swatch lists and sliders as a user
 * would and watch the changed(bool) signal. The last two cover a key sequence shared with a window
 * action and a picture of the panel.
 */
#include "BlushWidget.h"
#include "FoundationWidget.h"
#include "HsbColorWidget.h"
#include "MakeupWidget.h"
#include "PanelTestHelpers.h"
#include "RetouchPanelTestHelpers.h"
#include "SliderWrapper.h"
#include "VisualComboBox.h"
#include "ui_ColorSamplerWidget.h"
#include "ui_HsbColorWidget.h"
#include "ui_MakeupWidget.h"

#include <QAction>
#include <QListView>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

using paneltest::makeStack;
using paneltest::sameBlocks;
using paneltest::settle;

namespace {
// A click on one swatch of a sampler, as the user makes it: the list opened first.
void clickSwatch(ColorSamplerWidget* sampler, int row)
{
    // isVisible is false as long as an ancestor is not shown, so the panel must be shown before
    // this is called. A list left open by an earlier click is used as it is, without a second
    // press of the button.
    if (!sampler->listView()->isVisible())
        sampler->form()->showButton->click();
    QListView* list = sampler->listView();
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the list view itself.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// QColor(r, g, b) is opaque, so the alpha byte comes out as 0xFF: argb(252, 136, 110) is
// 0xFFFC886E.
uint32_t argb(int r, int g, int b) { return QColor(r, g, b).rgb(); }
}  // namespace

TEST(MakeupWidget, ReadThenFillRoundTrips)
{
    // The expected edit is applied to a copy of the input stack, so it names only the fields that
    // the round trip changes.
    struct Case {
        std::string name;
        std::function<void(LMVParams*)> edit;
        std::function<void(LMVParams*)> expected;  // empty: the stack comes back unchanged
    };
    // The default record has swatch type 2, so a case that leaves the type alone gets the colour
    // of row 2, 0xFFFC886E, whatever else it edits.
    std::vector<Case> cases = {
        // The stored colour is not shown for a swatch type: the swatch's colour is written.
        {"defaults", [](LMVParams*) {}, [](LMVParams* p) { p->colorSkinToning = 0xFFFC886E; }},
        {"both features on, face only, own colour",
         [](LMVParams* p) {
             p->bGroupMakeup = p->fbSkinToningOn = p->fbBlushOn = true;
             p->fbSkinToning = 35;
             p->fbSkinToningMode = 0;
             // Types 0 to 3 each name a swatch row and take its colour. Type 4 is a colour of the
             // user's own, so 0xFF123456 passes through unchanged.
             p->fbSkinToningType = 4;
             p->colorSkinToning = 0xFF123456;
             p->fbBlush = 80;
             p->colorBlush = 0xFFE37E5C;
         },
         {}},
        {"own colour and blush written with alpha 0xFF",
         [](LMVParams* p) {
             p->fbSkinToningType = 4;
             p->colorSkinToning = 0x00123456;
             p->colorBlush = 0x7FFD7171;
         },
         [](LMVParams* p) {
             p->colorSkinToning = 0xFF123456;
             p->colorBlush = 0xFFFD7171;
         }},
        {"strengths clamped",
         [](LMVParams* p) {
             // One value lies above the range 0 to 100 and one below it: 130 comes back as 100 and
             // -4 as 0.
             p->fbSkinToning = 130;
             p->fbBlush = -4;
         },
         [](LMVParams* p) {
             p->fbSkinToning = 100;
             p->fbBlush = 0;
             p->colorSkinToning = 0xFFFC886E;
         }},
        // A type that names no swatch comes back as it was, with its colour.
        {"type 7 kept with its colour",
         [](LMVParams* p) { p->fbSkinToningType = 7, p->colorSkinToning = 0xFF102030; }, {}},
        {"type -1 kept with its colour",
         [](LMVParams* p) { p->fbSkinToningType = -1, p->colorSkinToning = 0x40A0B0C0; }, {}},
        {"area out of range written as -1", [](LMVParams* p) { p->fbSkinToningMode = 3; },
         [](LMVParams* p) {
             // The list has areas 0 and 1 only. Unlike an unknown type, which keeps its number, an
             // unknown area is lost and becomes -1.
             p->fbSkinToningMode = -1;
             p->colorSkinToning = 0xFFFC886E;
         }},
        {"area one past the list written as -1", [](LMVParams* p) { p->fbSkinToningMode = 2; },
         [](LMVParams* p) {
             p->fbSkinToningMode = -1;
             p->colorSkinToning = 0xFFFC886E;
         }},
    };
    // Indexed by type. The lambdas below hold this array by reference, so it has to live as long
    // as the cases do, while the row changes with the loop and is captured by value.
    const uint32_t swatches[] = {argb(246, 213, 211), argb(214, 155, 146), argb(252, 136, 110), argb(176, 84, 73)};
    for (int row = 0; row < 4; ++row)
        cases.push_back({"swatch row " + std::to_string(row),
                         [row](LMVParams* p) {
                             p->fbSkinToningOn = true;
                             p->fbSkinToningType = row;
                             // This colour belongs to none of the four swatches, so the expected
                             // value can only come from the row that the type names.
                             p->colorSkinToning = 0xFF010203;
                         },
                         [row, &swatches](LMVParams* p) { p->colorSkinToning = swatches[row]; }});
    const size_t n = cases.size();
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        MakeupWidget panel;
        // read over the case before it: a read leaves nothing of the stack read earlier
        QLMVParams before;
        // Adding n before subtracting keeps the unsigned index from wrapping at i = 0: with 12
        // cases, (0 + 12 - 1) % 12 = 11, so the first case is read over the last one, swatch row
        // 3.
        makeStack(before, cases[(i + n - 1) % n].edit);
        panel.readParams(&before);
        settle();
        // Created after the first read has settled, so it counts just the second read and the
        // fill. Loading a record must not be reported as a change.
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));
        QLMVParams in;
        makeStack(in, c.edit);
        panel.readParams(&in);
        // The output starts as a copy of the input, so fields the panel leaves alone already match
        // and the comparison can cover the whole stack.
        QLMVParams out(&in);
        panel.fillParams(&out);
        settle();
        EXPECT_EQ(changed.count(), 0);
        QLMVParams expected(&in);
        if (c.expected)
            c.expected(expected.params(0));
        EXPECT_TRUE(sameBlocks(out, expected));
        // Compared once more by itself because EXPECT_EQ prints both colours when they differ.
        EXPECT_EQ(out.params(0)->colorSkinToning, expected.params(0)->colorSkinToning);
    }
}

TEST(MakeupWidget, AnUnknownTypeShowsNoRowAndItsColour)
{
    MakeupWidget panel;
    Ui::MakeupWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->fbSkinToningType = 5, p->colorSkinToning = 0xFF405060; });
    panel.readParams(&stack);
    EXPECT_EQ(ui->skinSampler->currentRow(), -1);
    EXPECT_EQ(ui->skinSampler->currentColor(), QColor(0x40, 0x50, 0x60));
    EXPECT_EQ(ui->skinHsv->currentColor().rgb(), 0xFF405060u);
    // A colour the user picks ends the keeping: type 4 with the picked colour.
    ui->makeupRadioButton->setChecked(true);
    ui->toningCheckBox->setChecked(true);
    panel.show();
    // The click replaces the kept type 5 with the row clicked: the fill writes type 1 and the
    // colour of that swatch, not 0xFF405060.
    clickSwatch(ui->skinSampler, 1);
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->fbSkinToningType, 1);
    EXPECT_EQ(stack.params(0)->colorSkinToning, argb(214, 155, 146));
}

TEST(MakeupWidget, WritesOnlyItsOwnFields)
{
    // A field that the panel starts to write has to be added to this list. The edit turns on the
    // group and both of its features.
    retouchtest::expectOnlyOwnFieldsWritten<MakeupWidget>(
        {LMV_FIELD(bGroupMakeup), LMV_FIELD(fbSkinToningOn), LMV_FIELD(fbSkinToning), LMV_FIELD(fbSkinToningMode),
         LMV_FIELD(fbSkinToningType), LMV_FIELD(colorSkinToning), LMV_FIELD(fbBlushOn), LMV_FIELD(fbBlush),
         LMV_FIELD(colorBlush)},
        [](LMVParams* p) { p->bGroupMakeup = p->fbSkinToningOn = p->fbBlushOn = true; });
}

TEST(MakeupWidget, TheDefaultRecordShowsTheWarmSwatch)
{
    MakeupWidget panel;
    Ui::MakeupWidget* ui = panel.form();
    // Before a read the form shows Face Only and no swatch row. Reading the default record gives
    // Full Body and row 2, so the form's initial state is not the same as the default record.
    EXPECT_EQ(ui->areaComboBox->currentText(), QStringLiteral("Face Only"));
    EXPECT_FALSE(ui->skinSampler->listView()->isVisible());
    EXPECT_EQ(ui->skinSampler->currentRow(), -1);
    QLMVParams stack;
    makeStack(stack, [](LMVParams*) {});
    panel.readParams(&stack);
    EXPECT_FALSE(ui->toningCheckBox->isChecked());
    EXPECT_FALSE(ui->blushCheckBox->isChecked());
    EXPECT_EQ(ui->toningSlider->value(), 50);
    EXPECT_EQ(ui->blushSpinBox->value(), 50);
    EXPECT_EQ(ui->areaComboBox->currentText(), QStringLiteral("Full Body"));
    EXPECT_EQ(ui->skinSampler->currentRow(), 2);
    EXPECT_EQ(ui->skinHsv->currentColor(), QColor(252, 136, 110));
    EXPECT_EQ(ui->blushHsv->currentColor(), QColor(253, 113, 113));
    // The panel's blush fields have no type beside the colour, and the default blush colour leaves
    // the sampler without a current row.
    EXPECT_EQ(ui->blushSampler->currentRow(), -1);
    EXPECT_TRUE(ui->skinSampler->form()->currentColorLabel->styleSheet().contains(QLatin1String("rgb(252, 136, 110)")));

    // A type-4 record shows its colour with no row current, even when it equals a swatch...
    stack.params(0)->fbSkinToningType = 4;
    stack.params(0)->colorSkinToning = argb(176, 84, 73);
    panel.readParams(&stack);
    EXPECT_EQ(ui->skinSampler->currentRow(), -1);
    // ...unless the sampler already holds exactly that colour: it keeps its row.
    stack.params(0)->fbSkinToningType = 3;
    // This read comes first to leave the sampler on row 3 with the colour 176, 84, 73. The type-4
    // read after it then brings the same colour and moves nothing.
    panel.readParams(&stack);
    stack.params(0)->fbSkinToningType = 4;
    panel.readParams(&stack);
    EXPECT_EQ(ui->skinSampler->currentRow(), 3);
    panel.fillParams(&stack);
    // The type is written from the current row, so the type-4 record goes out as type 3. The
    // colour is the same either way.
    EXPECT_EQ(stack.params(0)->fbSkinToningType, 3);

    // With toning off everything of toning is still written.
    stack.params(0)->fbSkinToningType = 1;
    stack.params(0)->fbSkinToningMode = 0;
    stack.params(0)->fbSkinToning = 22;
    panel.readParams(&stack);
    // A stack of its own, not the one just read, so that the values checked below must have been
    // written by the panel.
    QLMVParams out;
    panel.fillParams(&out);
    EXPECT_FALSE(out.params(0)->fbSkinToningOn);
    EXPECT_EQ(out.params(0)->fbSkinToning, 22);
    EXPECT_EQ(out.params(0)->fbSkinToningMode, 0);
    EXPECT_EQ(out.params(0)->fbSkinToningType, 1);
    EXPECT_EQ(out.params(0)->colorSkinToning, argb(214, 155, 146));
}

TEST(MakeupWidget, SwatchesAndPickerReportColours)
{
    MakeupWidget panel;
    Ui::MakeupWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupMakeup = p->fbSkinToningOn = p->fbBlushOn = true; });
    panel.readParams(&stack);
    panel.show();
    // The swatch clicks need a window on screen with its layout done, since they are aimed at item
    // rectangles.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    // "Tan": type 3 and its colour.
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { clickSwatch(ui->skinSampler, 3); }), QList<bool>{false});
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->fbSkinToningType, 3);
    EXPECT_EQ(stack.params(0)->colorSkinToning, 0xFFB05449u);
    panel.readParams(&stack);
    EXPECT_EQ(ui->skinSampler->currentRow(), 3);

    // Moving the hue while "Tan" is current: row 4, type 4 with the picked colour; the next read
    // shows the picked colour on the sampler's button with no row current.
    const QList<bool> moved = retouchtest::recordChanges(panel, [&] {
        // triggerAction takes the path of a user's action and emits actionTriggered, which
        // setValue does not.
        ui->skinHsv->form()->hSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    });
    EXPECT_EQ(moved, QList<bool>{false});
    EXPECT_EQ(ui->skinSampler->currentRow(), 4);
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->fbSkinToningType, 4);
    const QColor picked = ui->skinHsv->currentColor();
    EXPECT_EQ(stack.params(0)->colorSkinToning, picked.rgb());
    // Makes sure the hue step really moved the colour. Otherwise the check before it would also
    // hold for the colour of "Tan".
    EXPECT_NE(picked, QColor(176, 84, 73));
    panel.readParams(&stack);
    EXPECT_EQ(ui->skinSampler->currentRow(), -1);
    EXPECT_EQ(ui->skinSampler->currentColor().rgb(), picked.rgb());

    // A blush swatch changes only the blush colour, and the next read keeps it current.
    const uint32_t toningBefore = stack.params(0)->colorSkinToning;
    clickSwatch(ui->blushSampler, 9);
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->colorBlush, argb(172, 56, 105));
    EXPECT_EQ(stack.params(0)->colorSkinToning, toningBefore);
    panel.readParams(&stack);
    EXPECT_EQ(ui->blushSampler->currentRow(), 9);

    // A double-click on the blush slider resets it to 50 and reports it.
    ui->blushSlider->setValue(10);
    // Both controls are moved away from 50, so the spin box can show 50 afterwards only because of
    // the double-click.
    ui->blushSpinBox->setValue(10);
    EXPECT_EQ(retouchtest::recordChanges(panel, [&] { retouchtest::doubleClick(ui->blushSlider); }),
              (QList<bool>{false, true}));
    EXPECT_EQ(ui->blushSpinBox->value(), 50);
}

// The panel's show shortcut begins with the window's Save shortcut: Save must still fire at once.
TEST(MakeupWidget, CtrlSSavesAtOnceBesideTheShowShortcut)
{
    QMainWindow window;
    // setCentralWidget hands the panel to the window, which deletes it. The action below is a
    // local object declared after its parent window, so it is destroyed first and leaves the
    // window's children before they are deleted.
    auto* panel = new MakeupWidget;
    window.setCentralWidget(panel);
    QAction save(QStringLiteral("Save"), &window);
    save.setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    window.addAction(&save);
    EXPECT_EQ(panel->form()->showButton->shortcut(), QKeySequence(QStringLiteral("Ctrl+S, Ctrl+W")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Window shortcuts need the window active; without a window manager it is made so here.
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    QSignalSpy saved(&save, &QAction::triggered);
    QSignalSpy shown(panel->form()->showButton, &QToolButton::toggled);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved.count(), 1);  // at once, before any further key
    // The Ctrl+S before it was used up by Save, so Ctrl+W does not complete the panel's sequence
    // and the button is not toggled. The third key press shows that no half-typed sequence is left
    // to swallow the next Ctrl+S.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(shown.count(), 0);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved.count(), 2);
}

TEST(MakeupWidget, Picture)
{
    MakeupWidget panel;
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupMakeup = p->fbSkinToningOn = p->fbBlushOn = true; });
    panel.readParams(&stack);
    // The swatch lists start closed, so both are opened to be part of the picture.
    panel.form()->skinSampler->form()->showButton->click();
    panel.form()->blushSampler->form()->showButton->click();
    Ui::MakeupWidget* ui = panel.form();
    paneltest::grab(panel, QStringLiteral("MakeupWidget"),
                    {{ui->makeupRadioButton, QStringLiteral("MAKEUP"), 1},
                     {ui->toningCheckBox, QStringLiteral("Skin Toning"), 1},
                     {ui->blushCheckBox, QStringLiteral("Blush"), 1},
                     {ui->skinSampler->form()->colorList, QString()},
                     {ui->blushSampler->form()->colorList, QString()}});
}
