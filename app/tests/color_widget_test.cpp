/*
 * Drives the colour panel through its own widgets and checks what it reads from and writes to a
 * parameter stack. The usual path is to build a stack, hand it to readParams, optionally move a
 * control, call fillParams and compare the fields written. Looks come either from the staged lut
 * folders or from small cube files written to a temporary folder. They belong to the test, which
 * frees them through release, while the panel only receives the lists. Several tests also spy on
 * the changed signal, because loading a stack or an analysis result must not look like an edit by
 * the user.
 */
#include "ColorWidget.h"
#include "Look.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "ParameterHelpers.h"
#include "PanelTestHelpers.h"
#include "SliderWrapper.h"
#include "VisualComboBox.h"
#include "ui_ColorWidget.h"

#include <QFile>
#include <QTest>
#include <QTemporaryDir>

using paneltest::makeStack;
using paneltest::sameBlocks;
using paneltest::settle;

namespace {
const QString kLut = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/lut");

// Returns the groups found under root, and the caller has to pass them to release. The group list
// is taken before the description records are deleted, and the loader itself ends with this
// function.
QList<LookGroup*> load(const QString& root, const QString& prefix)
{
    LookDirectoryLoader loader(root);
    loader.load(prefix);
    const QList<LookGroup*> groups = loader.groups();
    qDeleteAll(loader.files());  // the description records; their groups are the caller's
    return groups;
}

// Groups do not own their looks.
void release(const QList<LookGroup*>& groups)
{
    // The looks have to go first, since they are reached through their group and could not be
    // found once it is deleted.
    for (LookGroup* group : groups)
        qDeleteAll(group->looks());
    qDeleteAll(groups);
}

// A panel with the real built-in sky and foliage looks.
struct Fixture {
    // Members are initialised in the order written, so the panel exists before its form is
    // fetched, and all three look lists are loaded before the constructor body hands them over.
    ColorWidget panel;
    Ui::ColorWidget* ui = panel.form();
    QList<LookGroup*> sky = load(kLut + "/sky", "");
    QList<LookGroup*> green = load(kLut + "/foliage/green", "foliage/");
    QList<LookGroup*> brown = load(kLut + "/foliage/brown", "foliage/");
    Fixture()
    {
        panel.setBuiltinLooksSky(sky);
        panel.setBuiltinLooksFoliage(green, brown);
    }
    ~Fixture()
    {
        release(sky);
        release(green);
        release(brown);
    }
    // Looks only in the first group, so the list must not be empty and i must be a valid position
    // in that group.
    LMV_GUID guidOf(QList<LookGroup*>& groups, int i) const
    {
        return guidFromString(groups[0]->looks().at(i)->guid().toStdString());
    }
};

// One stack to read and the change the panel is expected to make to it. An empty expected means
// that the stack has to come back exactly as it was read.
struct RoundTrip {
    const char* name;
    // Takes the fixture because the GUIDs of the built-in looks are known only once its folders
    // are loaded.
    std::function<void(LMVParams*, Fixture&)> edit;
    std::function<void(LMVParams*)> expected;
};
}  // namespace

TEST(ColorWidget, ReadThenFillGivesTheSameStackAndEmitsNothing)
{
    const RoundTrip cases[] = {
        {"defaults", [](LMVParams*, Fixture&) {}, {}},
        {"every switch on",
         [](LMVParams* p, Fixture& f) {
             p->bGroupColor = p->TCCOn = p->DCFOn = p->tintOn = p->bBuiltinOutLutVibrancy = true;
             p->bBuiltinInLutSky = p->bBuiltinInLutFoliage = true;
             p->guidBuiltinInlutSky = f.guidOf(f.sky, 3);
             p->guidBuiltinInlutFoliageGreen = f.guidOf(f.green, 2);
             p->guidBuiltinInlutFoliageBrown = f.guidOf(f.brown, 4);
             p->DCF = 1;
             p->tintMethod = 3;
         },
         {}},
        {"fidelity standard", [](LMVParams* p, Fixture&) { p->DCFOn = true, p->DCF = 0; }, {}},
        {"TCC -1", [](LMVParams* p, Fixture&) { p->TCCOn = true, p->TCC = -1; }, {}},
        {"TCC 199", [](LMVParams* p, Fixture&) { p->TCCOn = true, p->TCC = 199; }, {}},
        {"out of range clamped",
         [](LMVParams* p, Fixture&) {
             // The switches are on so that the out-of-range values belong to active features.
             // Fidelity 150 has to come back as 100 and scale 2.0 as 1.5, while the unknown method
             // 5 falls back to 1 and not to the nearest valid number.
             p->DCFOn = p->tintOn = true;
             p->iFidelity = 150;
             p->tintScale = 2.0f;
             p->tintMethod = 5;
         },
         [](LMVParams* p) {
             p->iFidelity = 100;
             p->tintScale = 1.5f;
             p->tintMethod = 1;
         }},
        {"unknown look kept",
         [](LMVParams* p, Fixture&) {
             // This GUID is expected to match none of the loaded looks, and it still has to
             // survive the round trip unchanged.
             p->bBuiltinInLutSky = true;
             p->guidBuiltinInlutSky = guidFromString("0102030405060708090a0b0c0d0e0f10");
         },
         {}},
    };
    const int n = int(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < n; ++i) {
        const RoundTrip& c = cases[i];
        SCOPED_TRACE(c.name);
        Fixture f;
        // read over the case before it: a read leaves nothing of the stack read earlier
        QLMVParams before;
        // Adding n keeps the index from going negative: with 7 cases, case 0 is read over case 6,
        // the unknown look, and case 1 over case 0. The GUID kept for case 6 would therefore show
        // up in the defaults if a read left it behind.
        makeStack(before, [&](LMVParams* p) { cases[(i + n - 1) % n].edit(p, f); });
        f.panel.readParams(&before);
        // Anything still pending from the first read is let through before the spy exists, so the
        // count covers only the second read and the fill.
        settle();
        QSignalSpy changed(&f.panel, SIGNAL(changed(bool)));
        QLMVParams in;
        makeStack(in, [&](LMVParams* p) { c.edit(p, f); });
        f.panel.readParams(&in);
        // Both out and expected are built from in, so a difference between them comes from what
        // fillParams wrote or from the edit in expected.
        QLMVParams out(&in);
        f.panel.fillParams(&out);
        // Gives a delayed signal the chance to arrive. Without this the zero count could pass
        // merely because it was taken too early.
        settle();
        EXPECT_EQ(changed.count(), 0);
        QLMVParams expected(&in);
        if (c.expected)
            c.expected(expected.params(0));
        EXPECT_TRUE(sameBlocks(out, expected));
    }
}

// Steps through all 101 strengths because the panel's whole number is stored as a scale, and
// rounding on the way there or back could shift single values by one.
TEST(ColorWidget, EveryTintStrengthReadsBackUnchanged)
{
    ColorWidget panel;
    Ui::ColorWidget* ui = panel.form();
    ui->tintCorrectionCheckBox->setChecked(true);
    for (int v = 0; v <= 100; ++v) {
        ui->tintCorrectionSpinBox->setValue(v);
        QLMVParams stack;
        panel.fillParams(&stack);
        // Moves the box off v before the read. A spin box clamps to its range, so unless v is
        // already its minimum, the checks below pass only if readParams put v back.
        ui->tintCorrectionSpinBox->setValue(-1);
        panel.readParams(&stack);
        EXPECT_EQ(ui->tintCorrectionSpinBox->value(), v);
        EXPECT_EQ(ui->tintCorrectionSlider->value(), v);
    }
}

TEST(ColorWidget, TintMethodTable)
{
    // Position is the drop-down row and value is the stored method, so row 0 stands for method 2
    // and row 2 for method 0. The two conversions have to be exact inverses over these four rows.
    const int methods[] = {2, 1, 0, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ColorWidget::tintMethodFromIndex(i), methods[i]);
        EXPECT_EQ(ColorWidget::indexFromTintMethod(methods[i]), i);
    }
    // Having no row selected gives method 1, and an unknown method gives row 1, which is again
    // method 1. This agrees with the round trip above, where 5 comes back as 1.
    EXPECT_EQ(ColorWidget::tintMethodFromIndex(-1), 1);
    EXPECT_EQ(ColorWidget::indexFromTintMethod(5), 1);
}

TEST(ColorWidget, SkyDropDownListsTheSixLooksWithPicturesInOrder)
{
    Fixture f;
    // An assertion that stops the test, since the loop below reads six rows.
    ASSERT_EQ(f.ui->comboBoxSky->count(), 6);
    const char* parts[] = {"Royal", "Cerulean", "Aquamarine", "NightEnhance", "NightSky", "Sunset"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.ui->comboBoxSky->itemText(i), QLatin1String(parts[i]));
        EXPECT_TRUE(f.ui->comboBoxSky->itemData(i, Qt::UserRole).canConvert<QIcon>());
    }
    EXPECT_EQ(f.ui->comboBoxSky->currentIndex(), 0);
    // The foliage lists begin with a None row, so their count of 6 is five looks plus that row.
    // The sky list has no such row, and its row i is look i.
    EXPECT_EQ(f.ui->comboBoxFoliage->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(f.ui->comboBoxFoliage->count(), 6);
    EXPECT_EQ(f.ui->comboBoxFoliageBrown->count(), 6);
    EXPECT_TRUE(f.ui->skyEnhancementCheckBox->isCheckable());

    // A zero GUID in the stack leaves the row shown; switching on writes its look.
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupColor = true; });
    f.panel.readParams(&stack);
    f.ui->skyEnhancementCheckBox->setChecked(true);
    f.panel.fillParams(&stack);
    EXPECT_TRUE(stack.params(0)->guidBuiltinInlutSky == f.guidOf(f.sky, 0));
}

TEST(ColorWidget, UnknownLookShowsNoRowAndIsKeptUntilALookIsPicked)
{
    Fixture f;
    // Starts on a real row, so that the -1 checked below has to come from the read.
    f.ui->comboBoxSky->setCurrentIndex(2);
    QLMVParams stack;
    const LMV_GUID stranger = guidFromString("0102030405060708090a0b0c0d0e0f10");
    makeStack(stack, [&](LMVParams* p) {
        p->bGroupColor = p->bBuiltinInLutSky = true;
        p->guidBuiltinInlutSky = stranger;
    });
    f.panel.readParams(&stack);
    EXPECT_EQ(f.ui->comboBoxSky->currentIndex(), -1);
    // An edit to an unrelated control must not cost the stack its unknown look, even though the
    // drop-down has no row for it.
    f.ui->vibrancyCheckBox->setChecked(true);
    f.panel.fillParams(&stack);
    EXPECT_TRUE(stack.params(0)->guidBuiltinInlutSky == stranger);

    f.ui->comboBoxSky->setCurrentIndex(4);
    // QComboBox emits activated only when the user picks a row, not on setCurrentIndex, so the
    // test sends it by hand to stand for a real pick.
    emit f.ui->comboBoxSky->activated(4);
    f.panel.fillParams(&stack);
    EXPECT_TRUE(stack.params(0)->guidBuiltinInlutSky == f.guidOf(f.sky, 4));
}

// The look kept for one photograph is not written into the next, whose own look is none.
TEST(ColorWidget, AKeptUnknownLookGoesWithItsPhotograph)
{
    Fixture f;
    QLMVParams stack;
    const LMV_GUID stranger = guidFromString("0102030405060708090a0b0c0d0e0f10");
    makeStack(stack, [&](LMVParams* p) {
        p->bGroupColor = p->bBuiltinInLutSky = true;
        p->guidBuiltinInlutSky = stranger;
    });
    f.panel.readParams(&stack);
    ASSERT_EQ(f.ui->comboBoxSky->currentIndex(), -1);

    QLMVParams next;
    makeStack(next, [](LMVParams* p) {
        p->bGroupColor = true;
        p->bBuiltinInLutSky = false;
        p->guidBuiltinInlutSky = zeroGuid();
    });
    f.panel.readParams(&next);
    // Switching on is what makes the panel supply a look, as the stack just read holds none. The
    // test only demands that it is not the one kept from the earlier stack, and leaves open which
    // it is.
    f.ui->skyEnhancementCheckBox->setChecked(true);
    f.panel.fillParams(&next);
    EXPECT_TRUE(next.params(0)->bBuiltinInLutSky);
    EXPECT_FALSE(next.params(0)->guidBuiltinInlutSky == stranger);
}

TEST(ColorWidget, LooksFromAnInputFolderAndNoneWritesZero)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Mine"));
    QFile cube(dir.filePath(QStringLiteral("Mine/Leafy.cube")));
    ASSERT_TRUE(cube.open(QIODevice::WriteOnly));
    // A cube of size 2 needs 2 x 2 x 2 = 8 colour rows, with red changing fastest.
    cube.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    cube.close();
    QList<LookGroup*> green = load(dir.path(), "in/");
    ASSERT_EQ(green.size(), 1);
    ColorWidget panel;
    Ui::ColorWidget* ui = panel.form();
    // With no brown looks at all, the green ones alone must be enough to make the foliage switch
    // available.
    panel.setBuiltinLooksFoliage(green, {});
    EXPECT_TRUE(ui->foliageEnhancementCheckBox->isCheckable());
    ASSERT_EQ(ui->comboBoxFoliage->count(), 2);
    EXPECT_EQ(ui->comboBoxFoliage->itemText(1), QStringLiteral("Leafy"));
    ui->foliageEnhancementCheckBox->setChecked(true);
    // Row 0 is None, so row 1 corresponds to look 0 of the group.
    ui->comboBoxFoliage->setCurrentIndex(1);
    QLMVParams stack;
    panel.fillParams(&stack);
    EXPECT_TRUE(stack.params(0)->guidBuiltinInlutFoliageGreen ==
                guidFromString(green[0]->looks().at(0)->guid().toStdString()));
    // The switch stays on here. Choosing None is expressed by a zero GUID in the stack, not by
    // turning the feature off.
    ui->comboBoxFoliage->setCurrentIndex(0);
    panel.fillParams(&stack);
    EXPECT_TRUE(stack.params(0)->guidBuiltinInlutFoliageGreen == zeroGuid());
    release(green);

    // Without sky looks the feature cannot be switched on.
    panel.setBuiltinLooksSky({});
    // The stack asks for the feature while the panel has no looks for it. The box has to stay
    // unchecked, and the next fill has to clear the flag in the stack too.
    makeStack(stack, [](LMVParams* p) { p->bBuiltinInLutSky = true; });
    panel.readParams(&stack);
    EXPECT_FALSE(ui->skyEnhancementCheckBox->isChecked());
    panel.fillParams(&stack);
    EXPECT_FALSE(stack.params(0)->bBuiltinInLutSky);
}

TEST(ColorWidget, TintDetectionAfterAnalysis)
{
    ColorWidget panel;
    Ui::ColorWidget* ui = panel.form();
    QLMVParams stack;
    makeStack(stack, [](LMVParams* p) { p->bGroupColor = p->tintOn = true; });
    panel.readParams(&stack);  // not shown: the drop-down is not visible
    // Value-initialised, so bTintDetected starts out false.
    LMVDetector detector{};
    QSignalSpy changed(&panel, SIGNAL(changed(bool)));
    panel.postApply(&stack, &detector);
    // Without a detected tint the box loses both its check and its ability to be checked, although
    // the stack has tintOn set.
    EXPECT_FALSE(ui->tintCorrectionCheckBox->isCheckable());
    EXPECT_FALSE(ui->tintCorrectionCheckBox->isChecked());
    EXPECT_EQ(ui->tintDetectionLabel->text(), QStringLiteral("No tint detected."));
    detector.bTintDetected = true;
    // The stack has not been filled since it was made, so tintOn is still true. Reading it again
    // before postApply lets the box return to checked once a tint is reported.
    panel.readParams(&stack);
    panel.postApply(&stack, &detector);
    EXPECT_TRUE(ui->tintCorrectionCheckBox->isChecked());
    EXPECT_EQ(ui->tintDetectionLabel->text(), QStringLiteral("Tint has been detected"));
    settle();
    EXPECT_EQ(changed.count(), 0);
}

TEST(ColorWidget, DoubleClickOnRestoreWritesMinusOne)
{
    ColorWidget panel;
    Ui::ColorWidget* ui = panel.form();
    panel.show();
    ui->colorRadioButton->setChecked(true);
    ui->vibrancyCheckBox->setChecked(true);
    // A value other than the automatic one, so that the -1 at the end can only result from the
    // double-click.
    ui->vibrancySlider->setValue(120);
    QSignalSpy changed(&panel, SIGNAL(changed(bool)));
    QTest::mouseDClick(ui->vibrancySlider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    settle();
    ASSERT_FALSE(changed.isEmpty());
    // The first signal after the double-click has to carry false as its argument.
    EXPECT_FALSE(changed.first().at(0).toBool());
    QLMVParams stack;
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->TCC, -1);
}

TEST(ColorWidget, Picture)
{
    Fixture f;
    QLMVParams stack;
    // Colour restore and sky are switched on and tint is left alone, which is what the 1, 1 and 0
    // beside those boxes in the list below correspond to.
    makeStack(stack, [](LMVParams* p) { p->bGroupColor = p->TCCOn = p->bBuiltinInLutSky = true; });
    f.panel.readParams(&stack);
    Ui::ColorWidget* ui = f.panel.form();
    paneltest::grab(f.panel, QStringLiteral("ColorWidget"),
                    {{ui->colorRadioButton, QStringLiteral("COLOR"), 1},
                     {ui->vibrancyCheckBox, QStringLiteral("Color Restore"), 1},
                     {ui->skyEnhancementCheckBox, QStringLiteral("Sky Enhance"), 1},
                     {ui->skyEnhancementSlider, QString()},
                     {ui->tintCorrectionCheckBox, QStringLiteral("Tint Correction"), 0}});
}

// A double-click on a strength slider puts the strength back to the built-in default: the
// stack the panel then writes holds the default's value, whatever the slider showed before.
TEST(ColorWidget, DoubleClickOnAStrengthSliderWritesTheDefaultStrength)
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    // Pointers to members let one loop run the same steps on each slider, with field picking the
    // stack value that the slider controls. Both foliage sliders share a single check box.
    struct Case {
        const char* name;
        SliderWrapper* Ui::ColorWidget::*slider;
        QCheckBox* Ui::ColorWidget::*box;
        std::function<double(const LMVParams&)> field;
        // Zero demands an exact match, which suits the integer fields. The tint scale is a
        // fraction reached in steps, so it may miss the default slightly.
        double tolerance;  // the panel's step in the field's own unit
    };
    const Case cases[] = {
        {"tint", &Ui::ColorWidget::tintCorrectionSlider, &Ui::ColorWidget::tintCorrectionCheckBox,
         [](const LMVParams& p) { return double(p.tintScale); }, 0.0075},
        {"fidelity", &Ui::ColorWidget::fidelitySlider, &Ui::ColorWidget::fidelityCheckBox,
         [](const LMVParams& p) { return double(p.iFidelity); }, 0.0},
        {"colour vibrancy", &Ui::ColorWidget::colorVibrancySlider, &Ui::ColorWidget::colorVibrancyCheckBox,
         [](const LMVParams& p) { return double(p.iBuiltinOutLutVibrancy); }, 0.0},
        {"sky", &Ui::ColorWidget::skyEnhancementSlider, &Ui::ColorWidget::skyEnhancementCheckBox,
         [](const LMVParams& p) { return double(p.iBuiltinInLutSky); }, 0.0},
        {"green foliage", &Ui::ColorWidget::foliageEnhancementSlider, &Ui::ColorWidget::foliageEnhancementCheckBox,
         [](const LMVParams& p) { return double(p.iBuiltinInLutFoliageGreen); }, 0.0},
        {"brown foliage", &Ui::ColorWidget::foliageEnhancementSliderBrown,
         &Ui::ColorWidget::foliageEnhancementCheckBox,
         [](const LMVParams& p) { return double(p.iBuiltinInLutFoliageBrown); }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.panel.show();
        QLMVParams stack;
        makeStack(stack, [](LMVParams* p) {
            p->bGroupColor = p->tintOn = p->DCFOn = p->bBuiltinOutLutVibrancy = p->bBuiltinInLutSky =
                p->bBuiltinInLutFoliage = true;
        });
        f.panel.readParams(&stack);
        SliderWrapper* slider = f.ui->*c.slider;
        // The feature has to be on before its slider is tried.
        ASSERT_TRUE((f.ui->*c.box)->isChecked());
        // Moved as far from the default as the slider goes.
        const int def = slider->defaultValue().toInt();
        // Picks the end farther from the default. On a 0 to 100 slider with default 60 that is the
        // minimum, as 60 is more than 40, and a default in the exact middle goes to the maximum.
        slider->triggerAction(def - slider->minimum() > slider->maximum() - def ? QAbstractSlider::SliderToMinimum
                                                                                 : QAbstractSlider::SliderToMaximum);
        settle();
        QLMVParams moved;
        f.panel.fillParams(&moved);
        // Guards the final check: if the strength had stayed at its default, the restored value
        // would match even when the double-click did nothing.
        ASSERT_GT(std::abs(c.field(*moved.params(0)) - c.field(d)), c.tolerance) << "the slider did not move";
        QTest::mouseDClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        settle();
        QLMVParams restored;
        f.panel.fillParams(&restored);
        EXPECT_NEAR(c.field(*restored.params(0)), c.field(d), c.tolerance);
    }
}

// A look folder may hold more looks than the drop-downs have pictures for: the rows past the
// named pictures are listed without one, and the named rows keep theirs.
TEST(ColorWidget, RowsPastTheNamedPicturesAreListedWithoutOne)
{
    struct Case {
        const char* what;
        bool sky;
        // An exclusive upper bound on the row. Sky rows 0 to 5 have pictures and 6 and 7 do not,
        // while for foliage rows 1 to 5 have them and row 0 and rows 6 to 8 do not.
        int pictured;  // rows with a picture: the sky's six, or the None row then five foliage ones
    } const cases[] = {{"sky", true, 6}, {"green foliage", false, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("Mine"));
        // Eight looks exceed both the six sky pictures and the five foliage ones.
        for (int i = 0; i < 8; ++i) {
            QFile cube(dir.filePath(QStringLiteral("Mine/Look%1.cube").arg(i)));
            ASSERT_TRUE(cube.open(QIODevice::WriteOnly));
            cube.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
        }
        QList<LookGroup*> group = load(dir.path(), c.sky ? "" : "in/");
        ASSERT_EQ(group.size(), 1);
        ColorWidget panel;
        Ui::ColorWidget* ui = panel.form();
        QComboBox* box = c.sky ? static_cast<QComboBox*>(ui->comboBoxSky) : ui->comboBoxFoliage;
        if (c.sky)
            panel.setBuiltinLooksSky(group);
        else
            panel.setBuiltinLooksFoliage(group, {});
        // The foliage list is one longer than the eight files because of its None row.
        const int rows = c.sky ? 8 : 9;
        ASSERT_EQ(box->count(), rows);
        const int first = c.sky ? 0 : 1;
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(row);
            // Both halves matter: the lower bound leaves out the None row, and the upper one the
            // looks beyond the named pictures.
            EXPECT_EQ(box->itemData(row, Qt::UserRole).canConvert<QIcon>(), row >= first && row < c.pictured)
                << "row " << row;
        }
        release(group);
    }
}
