/*
 * Checks that the preprocessing panel carries a parameter stack through its controls and back.
 * Looks are read from disk by load(), kept alive by Loaded and handed to setInputLooks(); then
 * readParams() moves the first block of a stack into the controls, and fillParams() writes the
 * controls back into one. The looks have to be set before reading, since a panel without looks
 * drops the input filter. Other tests cover the coding of the exposure value, the link between its
 * slider and spin box, and a picture of the panel.
 */
#include "PreprocessWidget.h"
#include "Look.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "ParameterHelpers.h"
#include "PanelTestHelpers.h"
#include "SliderWrapper.h"
#include "SmallWidgets.h"
#include "ui_PreprocessWidget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using paneltest::makeStack;
using paneltest::sameBlocks;
using paneltest::settle;

namespace {
const QString kLut = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/lut");

// The caller has to free the groups returned and the looks in them, so the result goes straight
// into a Loaded.
QList<LookGroup*> load(const QString& root, const QString& prefix)
{
    LookDirectoryLoader loader(root);
    loader.load(prefix);
    const QList<LookGroup*> groups = loader.groups();
    qDeleteAll(loader.files());  // the description records; their groups are the caller's
    return groups;
}

// Loaded groups and their looks (groups do not own their looks), freed when it goes: made before
// the panel that shows them, so the panel goes first.
struct Loaded {
    explicit Loaded(QList<LookGroup*> loaded) : groups(std::move(loaded)) {}
    ~Loaded()
    {
        // Looks go first, as they are reached through their group.
        for (LookGroup* group : groups)
            qDeleteAll(group->looks());
        qDeleteAll(groups);
    }
    // A copy would hold the same pointers and delete them a second time.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    QList<LookGroup*> groups;
};
}  // namespace

// The stored number has the opposite sign of the exposure and begins 20 away from zero, with 20
// units to one exposure value: 0.5 gives -(20 + 10) = -30, and -1.0 gives 20 + 20 = 40. A fraction
// of a unit is cut off: 0.13 is 2.6 units and gives -22.
TEST(PreprocessWidget, ExposureEncoding)
{
    const struct {
        double e;
        int stored;
    } writes[] = {{0.0, -20}, {0.5, -30}, {5.0, -120}, {-1.0, 40}, {-5.0, 120}, {0.13, -22}, {-0.05, 21}, {0.15, -23}};
    for (const auto& w : writes)
        EXPECT_EQ(PreprocessWidget::encodeExposure(w.e), w.stored) << w.e;
    // Several stored numbers mean 0.0: -20, 20 and 0 are all read so, while writing gives -20.
    const struct {
        int stored;
        double e;
    } reads[] = {{-20, 0.0}, {20, 0.0}, {0, 0.0}, {-30, 0.5}, {-82, 3.1}, {21, -0.05}, {120, -5.0}, {-120, 5.0}};
    for (const auto& r : reads)
        EXPECT_NEAR(PreprocessWidget::decodeExposure(r.stored), r.e, 1e-9) << r.stored;
    // Every step of the spin box survives the trip.
    for (int step = -100; step <= 100; ++step) {
        // The way through text gives the double nearest to the two decimals, as typed, where 3 *
        // 0.05 is slightly more than 0.15. A value that lost a unit to the cut would fail here.
        const double e = QString::number(step * 0.05, 'f', 2).toDouble();
        EXPECT_NEAR(PreprocessWidget::decodeExposure(PreprocessWidget::encodeExposure(e)), e, 1e-9) << e;
    }
}

TEST(PreprocessWidget, ReadThenFillGivesTheSameStackAndEmitsNothing)
{
    const Loaded loaded(load(kLut + "/sky", "") + load(kLut + "/foliage/green", "foliage/"));
    const QList<LookGroup*>& groups = loaded.groups;
    ASSERT_EQ(groups.size(), 2);
    const LMV_GUID second = guidFromString(groups[1]->looks().at(2)->guid().toStdString());
    struct Case {
        const char* name;
        std::function<void(LMVParams*)> edit;
        // Empty where the stack must come back unchanged; otherwise it turns a copy of the input
        // into the wanted result.
        std::function<void(LMVParams*)> expected;
    } cases[] = {
        {"defaults", [](LMVParams*) {}, {}},
        {"every switch on",
         [&](LMVParams* p) {
             p->bGroupPreprocess = p->bPreprocessEV = p->bNeutralDensity = p->binLUT = true;
             p->iPreprocessEV = -30;
             p->inLUT = second;
             p->iNeutralDensity = 0;
             p->iInLUTstrength = 200;
         },
         {}},
        {"exposure -20", [](LMVParams* p) { p->bPreprocessEV = true, p->iPreprocessEV = -20; }, {}},
        {"exposure 40", [](LMVParams* p) { p->bPreprocessEV = true, p->iPreprocessEV = 40; }, {}},
        {"exposure 120", [](LMVParams* p) { p->bPreprocessEV = true, p->iPreprocessEV = 120; }, {}},
        {"exposure -120", [](LMVParams* p) { p->bPreprocessEV = true, p->iPreprocessEV = -120; }, {}},
        {"exposure off keeps its value", [](LMVParams* p) { p->iPreprocessEV = 77; }, {}},
        {"out of range clamped",
         [](LMVParams* p) {
             p->bPreprocessEV = true;
             // Beyond the end of the scale: it comes back as -120, which is 5.0.
             p->iPreprocessEV = -300;
             p->iNeutralDensity = 250;
         },
         [](LMVParams* p) {
             p->iPreprocessEV = -120;
             p->iNeutralDensity = 200;
         }},
        {"unknown look kept",
         [](LMVParams* p) {
             p->binLUT = true;
             // None of the loaded looks is meant to have this identifier. It has to survive the
             // trip, or a stack would lose a look merely because the panel does not list it.
             p->inLUT = guidFromString("0102030405060708090a0b0c0d0e0f10");
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreprocessWidget panel;
        panel.setInputLooks(groups);
        // Attached after the looks are set, so it counts what reading and filling emit.
        QSignalSpy changed(&panel, SIGNAL(changed(bool)));
        QLMVParams in;
        makeStack(in, c.edit);
        panel.readParams(&in);
        // Starts from the input, so the comparison also catches a field that fillParams() changes
        // needlessly.
        QLMVParams out(&in);
        panel.fillParams(&out);
        settle();
        EXPECT_EQ(changed.count(), 0);
        QLMVParams expected(&in);
        if (c.expected)
            c.expected(expected.params(0));
        EXPECT_TRUE(sameBlocks(out, expected));
    }
}

TEST(PreprocessWidget, ExposureControlsFollowEachOther)
{
    PreprocessWidget panel;
    Ui::PreprocessWidget* ui = panel.form();
    QLMVParams stack;
    // -82 lies 62 units past the 20, and 62 / 20 = 3.1. The slider counts these units, so 21
    // further down puts it at -1.
    makeStack(stack, [](LMVParams* p) { p->bGroupPreprocess = p->bPreprocessEV = true, p->iPreprocessEV = -82; });
    panel.readParams(&stack);
    EXPECT_DOUBLE_EQ(ui->evDoubleSpinBox->value(), 3.1);
    EXPECT_EQ(ui->evSlider->value(), 62);
    stack.params(0)->iPreprocessEV = 21;
    panel.readParams(&stack);
    EXPECT_DOUBLE_EQ(ui->evDoubleSpinBox->value(), -0.05);
    EXPECT_EQ(ui->evSlider->value(), -1);

    panel.show();
    QSignalSpy changed(&panel, SIGNAL(changed(bool)));
    ui->evDoubleSpinBox->setValue(1.25);
    EXPECT_EQ(ui->evSlider->value(), 25);
    // One edit, one signal: the slider that moves along must not add its own.
    ASSERT_EQ(changed.count(), 1);  // at once
    EXPECT_TRUE(changed.takeFirst().at(0).toBool());

    ui->evSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);  // 25 + 2
    settle();
    EXPECT_DOUBLE_EQ(ui->evDoubleSpinBox->value(), 1.35);
    panel.fillParams(&stack);
    // 27 units are 1.35, stored as -(20 + 27).
    EXPECT_EQ(stack.params(0)->iPreprocessEV, -47);
}

TEST(PreprocessWidget, InputLooksAsATree)
{
    QTemporaryDir dir;
    for (const char* sub : {"One", "Two"}) {
        QDir(dir.path()).mkpath(QLatin1String(sub));
        // Each cube gets a folder of its own, which makes the two groups expected below.
        QFile cube(dir.filePath(QLatin1String(sub) + QStringLiteral("/") + QLatin1String(sub) + QStringLiteral("Look.cube")));
        ASSERT_TRUE(cube.open(QIODevice::WriteOnly));
        // A size of 2 needs 2 * 2 * 2 = 8 rows of colours.
        cube.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    }
    const Loaded loaded(load(dir.path(), "in/"));
    const QList<LookGroup*>& groups = loaded.groups;
    ASSERT_EQ(groups.size(), 2);
    PreprocessWidget panel;
    Ui::PreprocessWidget* ui = panel.form();
    panel.setInputLooks(groups);
    EXPECT_TRUE(ui->lutCheckBox->isCheckable());
    QAbstractItemModel* model = ui->lutComboBox->model();
    ASSERT_EQ(model->rowCount(), 2);
    // The top rows are group headings, which cannot be chosen; the looks are their child rows.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 1);

    // A stored look of the second group is selected; a zero look keeps it.
    Look* look = groups[1]->looks().at(0);
    QLMVParams stack;
    makeStack(stack, [&](LMVParams* p) {
        p->binLUT = true;
        p->inLUT = guidFromString(look->guid().toStdString());
    });
    panel.readParams(&stack);
    EXPECT_EQ(ui->lutComboBox->currentText(), look->name());
    stack.params(0)->inLUT = zeroGuid();
    panel.readParams(&stack);
    EXPECT_EQ(ui->lutComboBox->currentText(), look->name());
    // The selection outlived the zero look, so filling puts the selected look back in place of the
    // zero.
    panel.fillParams(&stack);
    EXPECT_TRUE(stack.params(0)->inLUT == guidFromString(look->guid().toStdString()));

    // A group heading current writes the zero look.
    ui->lutComboBox->setRootModelIndex(QModelIndex());
    ui->lutComboBox->setCurrentIndex(0);
    panel.fillParams(&stack);
    EXPECT_TRUE(stack.params(0)->binLUT);
    EXPECT_TRUE(stack.params(0)->inLUT == zeroGuid());

    // Without input looks the filter cannot be switched on.
    panel.setInputLooks({});
    makeStack(stack, [](LMVParams* p) { p->binLUT = true; });
    panel.readParams(&stack);
    // The stack asks for the filter, yet the box stays off, and filling then clears binLUT in the
    // stack.
    EXPECT_FALSE(ui->lutCheckBox->isChecked());
    panel.fillParams(&stack);
    EXPECT_FALSE(stack.params(0)->binLUT);
}

TEST(PreprocessWidget, StrengthsAreWrittenWithTheirBoxesOff)
{
    PreprocessWidget panel;
    Ui::PreprocessWidget* ui = panel.form();
    // Set straight in the controls, without readParams(). Two different numbers would show a
    // mix-up of the two strengths.
    ui->ndStrengthSpinBox->setValue(33);
    ui->lutStrengthSpinBox->setValue(44);
    QLMVParams stack;
    panel.fillParams(&stack);
    EXPECT_EQ(stack.params(0)->iNeutralDensity, 33);
    EXPECT_EQ(stack.params(0)->iInLUTstrength, 44);
    EXPECT_FALSE(stack.params(0)->bNeutralDensity);
    // The slider's default is the one from the library, whatever value was set above.
    EXPECT_EQ(ui->ndStrengthSlider->defaultValue().toInt(), LMV::DEFAULT_PARAMS.iNeutralDensity);
}

TEST(PreprocessWidget, Picture)
{
    const Loaded loaded(load(kLut + "/sky", ""));
    const QList<LookGroup*>& groups = loaded.groups;
    PreprocessWidget panel;
    panel.setInputLooks(groups);
    QLMVParams stack;
    makeStack(stack, [&](LMVParams* p) {
        p->bGroupPreprocess = p->bPreprocessEV = p->binLUT = true;
        p->iPreprocessEV = -30;
        // The second look of the group, so a box that merely stayed on the first would fail the
        // text check at the end.
        p->inLUT = guidFromString(groups[0]->looks().at(1)->guid().toStdString());
    });
    panel.readParams(&stack);
    Ui::PreprocessWidget* ui = panel.form();
    paneltest::grab(panel, QStringLiteral("PreprocessWidget"),
                    {{ui->preprocessRadioButton, QStringLiteral("PREPROCESSING"), 1},
                     {ui->evCheckBox, QStringLiteral("Image Vitalon"), 1},
                     {ui->evLabel, QStringLiteral("Exposure Value")},
                     {ui->lutCheckBox, QStringLiteral("Corrective Filter"), 1},
                     {ui->lutComboBox, QString()}});
    EXPECT_EQ(ui->lutComboBox->currentText(), groups[0]->looks().at(1)->name());
    EXPECT_DOUBLE_EQ(ui->evDoubleSpinBox->value(), PreprocessWidget::decodeExposure(-30));
}
