// Crop presets without a catalogue: the record's text form, the presets file (read, written
// through a temporary file that a failed write never puts in place), the panel's preset naming
// and matching rule, the preset edit dialog's naming, the crop fitting geometry and Line.
#include "UI/Tools/CropEditDialog.h"
#include "UI/Tools/CropSettings.h"
#include "UI/Tools/CropToolWidget.h"
#include "Globals/Globals.h"
#include "UI/Tools/Line.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// Builds a record in one call and keeps style in step with the kind, 0 for an aspect and 1 for
// pixels, just as fromString is expected to set it.
CropSettings record(const QString& name, double w, double h, float dpi, bool aspect)
{
    CropSettings s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.dpi = dpi;
    s.isAspect = aspect;
    s.style = aspect ? 0 : 1;
    return s;
}

TEST(CropSettingsText, ReadsFiveFieldsAndRefusesOtherCounts)
{
    // For a refused text only ok is meaningful; the other columns are placeholders and are not
    // compared.
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        double w, h;
        float dpi;
        bool aspect;
    } cases[] = {
        {"Custom;0;0;1;Size", true, "Custom", 0, 0, 1, false},
        {"8x10;8;10;300;Aspect", true, "8x10", 8, 10, 300, true},
        {"a;;3;2;300;Aspect", true, "a", 3, 2, 300, true},          // two separators count as one
        {";b;3;2;300;Aspect;", true, "b", 3, 2, 300, true},         // leading and trailing add nothing
        {"c;3;2;300;Aspect ", true, "c", 3, 2, 300, false},         // the kind must equal "Aspect"
        {"d;x;2; 72 ;Aspect", true, "d", 0, 2, 72, true},           // not a number: 0; blanks ignored
        {" e ;1.1;2;300;Aspect", true, " e ", double(1.1f), 2, 300, true},  // single precision, name untrimmed
        {"f;3;2;Aspect", false, "", 0, 0, 0, false},
        {"g;3;2;300;Aspect;x", false, "", 0, 0, 0, false},
        // Sizes and a resolution the tool cannot multiply into pixels.
        {"h;inf;2;300;Size", false, "", 0, 0, 0, false},
        {"i;3;nan;300;Aspect", false, "", 0, 0, 0, false},
        {"j;3;2;-300;Aspect", false, "", 0, 0, 0, false},
        {"k;-3;2;300;Size", false, "", 0, 0, 0, false},
        {"l;3;2;0;Size", false, "", 0, 0, 0, false},
        {"m;1e30;2;300;Size", false, "", 0, 0, 0, false},
        {"n;3;2;inf;Aspect", false, "", 0, 0, 0, false},
        {"o;1e+07;100000;100000;Size", true, "o", 1e7, 100000, 100000, false},
        {"p;3;2;1.1e7;Size", false, "", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Filled with known values first, so that a refused text can be seen to leave the record
        // as it was and not half overwritten.
        CropSettings s = record(QStringLiteral("before"), 7, 7, 7, true);
        EXPECT_EQ(s.fromString(QLatin1String(c.text)), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(s.name, QStringLiteral("before")) << c.text;
            EXPECT_EQ(s.width, 7) << c.text;
            continue;
        }
        EXPECT_EQ(s.name, QLatin1String(c.name)) << c.text;
        // Compared exactly, because the parser goes through single precision: "1.1" gives
        // double(1.1f), about 1.10000002, and not the double 1.1.
        EXPECT_EQ(s.width, c.w) << c.text;
        EXPECT_EQ(s.height, c.h) << c.text;
        EXPECT_EQ(s.dpi, c.dpi) << c.text;
        EXPECT_EQ(s.isAspect, c.aspect) << c.text;
        // The text has no field for the style; it follows from the kind.
        EXPECT_EQ(s.style, c.aspect ? 0 : 1) << c.text;
    }
}

TEST(CropSettingsText, WritesSixDigitsWithAPointAndTheNameUnchanged)
{
    // German writes a comma as decimal sign, so a conversion that followed the locale would give
    // "2,5" here. The checks below are non-fatal, so the line that restores the default is reached
    // even when one fails.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(record("8x10", 8, 10, 300, true).toString(), QStringLiteral("8x10;8;10;300;Aspect"));
    // A name of "%1" would be replaced by a later value if the text were built by filling in
    // placeholders one after the other.
    EXPECT_EQ(record("%1", 2.5, 0.1, 1, false).toString(), QStringLiteral("%1;2.5;0.1;1;Size"));
    // Six significant digits lose part of a large number: 1234567 is written as 1.23457e+06 and
    // would be read back as 1234570.
    EXPECT_EQ(record("n", 1234567, 0.00001, 2000, true).toString(), QStringLiteral("n;1.23457e+06;1e-05;2000;Aspect"));
    QLocale::setDefault(QLocale::c());
}

// A panel whose name prompt answers from a script (an empty script cancels).
class ScriptedPanel : public CropToolWidget
{
public:
    QStringList answers;
    QStringList labels;
    QStringList proposals;

protected:
    // Called once for each prompt. The label and proposal are noted before the answer is looked
    // up, so a cancelled prompt is recorded too. Each call uses up one answer; when none is left
    // it returns false, which ends the asking.
    bool askPresetName(const QString& label, const QString& proposal, QString& name) override
    {
        labels << label;
        proposals << proposal;
        if (answers.isEmpty())
            return false;
        name = answers.takeFirst();
        return true;
    }
};

// Gives each test its own Globals and an empty home folder, so a panel made in a test reads and
// writes only the presets file at path. SetUp leaves that file absent; a test calls write() before
// it constructs a panel, because the panel reads the file in its constructor.
class PresetsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owned.reset(new Globals);
        globals = owned.get();
        globals->userHome = home.path();
        // The folder has to exist before write(), as QFile creates files but no folders.
        QDir().mkpath(home.path() + QStringLiteral("/locale/en"));
        path = home.path() + QStringLiteral("/locale/en/cropsize.txt");
    }
    void TearDown() override
    {
        // Cleared before the object is destroyed, so the global pointer does not dangle between
        // tests.
        globals = nullptr;
        owned.reset();
    }
    void write(const QByteArray& bytes)
    {
        QFile f(path);
        // A failure here leaves only this helper; the test goes on and fails at its own checks.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read()
    {
        QFile f(path);
        // The marker tells an absent file from an empty one, which would both read as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList entries(CropToolWidget& p)
    {
        QStringList out;
        // Each entry is given as shown text, "=", and stored text, so a test sees when the two
        // drift apart.
        for (int i = 0; i < p.croppresets_combo->count(); ++i)
            out << p.croppresets_combo->itemText(i) + QLatin1Char('=') + p.croppresets_combo->itemData(i).toString();
        return out;
    }
    QStringList leftovers()
    {
        // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
        QStringList names = QDir(home.path() + QStringLiteral("/locale/en")).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("cropsize.txt"));
        return names;
    }

    QTemporaryDir home;
    std::unique_ptr<Globals> owned;
    QString path;
};

TEST_F(PresetsFile, AMissingEmptyOrBlankFileGivesOnlyCustomWithoutAMessage)
{
    for (const QByteArray& content : {QByteArray("<missing>"), QByteArray(), QByteArray("\n  \n\t\r\n")}) {
        // Removed in each round, so the content of the round before cannot stand in for the
        // missing file.
        QFile::remove(path);
        if (content != "<missing>")
            write(content);
        // Set up before the panel, since the file is read during construction and a message would
        // come then.
        LogCapture log;
        CropToolWidget panel;
        EXPECT_EQ(entries(panel), QStringList{QStringLiteral("Custom=Custom;0;0;1;Size")}) << content.constData();
        EXPECT_TRUE(log.lines().filter(QStringLiteral("cropsize")).isEmpty()) << content.constData();
    }
    // The path is settled by the constructor from globals->userHome, so a test that wants another
    // folder has to change it before making the panel.
    EXPECT_EQ(CropToolWidget().m_presetsFile, path);
}

TEST_F(PresetsFile, ReadsLinesInOrderSkipsAndReportsBadOnesAndTakesCrLf)
{
    // Covers both line ends, a line with too few fields and an empty line. The carriage return has
    // to be taken off: with it the kind would be "Aspect\r", which does not equal "Aspect", and
    // 3x2 would be read as a pixel size.
    write("3x2;3;2;300;Aspect\r\nbroken;1;2\n\n800 px;800;600;1;Size\n");
    LogCapture log;
    CropToolWidget panel;
    EXPECT_EQ(entries(panel), (QStringList{QStringLiteral("Custom=Custom;0;0;1;Size"),
                                           QStringLiteral("3x2=3x2;3;2;300;Aspect"),
                                           QStringLiteral("800 px=800 px;800;600;1;Size")}));
    // Exactly one report: the empty line is passed over in silence.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Error parsing line \"broken;1;2\" in cropsize.txt")).size(), 1);
}

TEST_F(PresetsFile, SaveWritesTheListWithoutCustomAndReloadReadsItBack)
{
    write("old;1;1;300;Aspect\n");
    CropToolWidget panel;
    // Added to the list alone, with no file behind it, so it can reach the file only through
    // saveSettings.
    panel.croppresets_combo->addItem(QStringLiteral("16x9"), QStringLiteral("16x9;16;9;300;Aspect"));
    ASSERT_TRUE(panel.saveSettings());
    // The lines are the entries' stored texts, each with its line end, in list order. Custom is
    // not among them, because the panel adds it itself when it reads.
    EXPECT_EQ(read(), QByteArray("old;1;1;300;Aspect\n16x9;16;9;300;Aspect\n"));
    EXPECT_TRUE(leftovers().isEmpty());
    // Stands for a translated label on the first entry. Reloading rebuilds the list, so the label
    // goes back to the fixed name.
    panel.croppresets_combo->setItemText(0, QStringLiteral("Eigene"));
    ASSERT_TRUE(panel.reloadSettings());
    EXPECT_EQ(entries(panel).first(), QStringLiteral("Custom=Custom;0;0;1;Size")) << "reload names it untranslated";
    EXPECT_EQ(panel.croppresets_combo->count(), 3);
}

// Stands in for the line writer: odd calls write, even calls report failure with -1. With two
// presets the first line is written and the second fails, so the save breaks off with a
// half-filled file. The counter lives as long as the process, so another use starts with a good
// write only after an even number of calls.
qint64 failOnSecondLine(QIODevice& file, const QByteArray& line)
{
    static int calls = 0;
    return ++calls % 2 == 0 ? -1 : file.write(line);
}

TEST_F(PresetsFile, ASaveFailingMidWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    write("mine;5;4;300;Aspect\n");
    CropToolWidget panel;
    panel.croppresets_combo->addItem(QStringLiteral("new"), QStringLiteral("new;1;1;300;Aspect"));
    LogCapture log;
    // The writer is a static member shared by all panels. It is put back straight after the save,
    // before any check, so later tests write normally.
    CropToolWidget::writePresetLine = &failOnSecondLine;
    QString why;
    const bool saved = panel.saveSettings(&why);
    CropToolWidget::writePresetLine = [](QIODevice& f, const QByteArray& l) { return f.write(l); };
    EXPECT_FALSE(saved);
    EXPECT_FALSE(why.isEmpty()) << "the reason is said";
    // The old preset survives although the first line of the new list had been written by then;
    // that line went to the temporary file.
    EXPECT_EQ(read(), QByteArray("mine;5;4;300;Aspect\n"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(panel.croppresets_combo->count(), 3) << "the list keeps the new entry";
}

TEST_F(PresetsFile, ASaveIntoAMissingFolderCreatesNothing)
{
    // Changed before the panel is made, as the panel takes its path then.
    globals->userHome = home.path() + QStringLiteral("/nowhere");
    CropToolWidget panel;
    LogCapture log;
    QString why;
    EXPECT_FALSE(panel.saveSettings(&why));
    // The save must not make the missing folder on its own; it only reports it.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/nowhere")));
    EXPECT_EQ(log.lines().filter(QStringLiteral("for writing")).size(), 1);
    EXPECT_TRUE(why.contains(QStringLiteral("does not exist"))) << why.toStdString();

    // The user is told which file and why, where they look.
    ScriptedPanel asked;
    asked.m_crop = record(QStringLiteral("x"), 1500, 1000, 1, false);
    asked.answers = QStringList{QStringLiteral("wide")};
    // The one answer is accepted, and then the save fails. The call returns with the notice still
    // open, which is why the loop below can find it among the application's widgets by its object
    // name and has to close it.
    asked.saveCropPreset();
    QStringList said;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->objectName() == QLatin1String("notStoredNotice")) {
            said << box->text();
            box->close();
        }
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("nowhere")) && said[0].contains(QStringLiteral("does not exist")))
        << said[0].toStdString();
}

TEST_F(PresetsFile, AddingAPresetRefusesTakenNamesInAnyCaseAndNamesWithSemicolons)
{
    write("3x2;3;2;300;Aspect\n");
    ScriptedPanel panel;
    panel.m_crop = record(QStringLiteral("x"), 1500, 1000, 1, false);
    // Judged as stored, trimmed: " Custom" and "  3X2  " are taken, "   " is blank.
    panel.answers = QStringList{QStringLiteral("custom"), QStringLiteral("  3X2  "), QStringLiteral(" Custom"),
                                QStringLiteral("   "), QStringLiteral("a;b"), QStringLiteral("  wide  ")};
    // One call runs through all six answers: a refused name leads to another prompt, and the last
    // one is accepted.
    panel.saveCropPreset();
    EXPECT_EQ(panel.proposals.first(), QStringLiteral("1500x1000"));
    // Each label after the first explains why the answer before it was refused, so labels.at(i)
    // belongs to answer i - 1.
    ASSERT_EQ(panel.labels.size(), 6);
    EXPECT_EQ(panel.labels.at(0), QStringLiteral("Enter a name for the crop preset"));
    EXPECT_EQ(panel.labels.at(1), QStringLiteral("That name is already in the list. Please enter a different name."));
    EXPECT_EQ(panel.labels.at(2), panel.labels.at(1));
    EXPECT_EQ(panel.labels.at(3), panel.labels.at(1));
    EXPECT_EQ(panel.labels.at(4), QStringLiteral("A preset name cannot be blank. Please enter a name."));
    // The semicolon separates the fields of a stored preset, so a name holding one would be read
    // back as too many fields.
    EXPECT_TRUE(panel.labels.at(5).contains(QLatin1Char(';')));
    EXPECT_EQ(panel.croppresets_combo->currentText(), QStringLiteral("wide"));
    // The name is stored without the blanks typed around it, and the file is written at once,
    // without a separate save.
    EXPECT_EQ(read(), QByteArray("3x2;3;2;300;Aspect\nwide;1500;1000;1;Size\n"));

    ScriptedPanel aspect;
    aspect.m_crop = record(QStringLiteral("x"), 3, 2, 300, true);
    aspect.saveCropPreset();  // cancelled at once
    // An aspect is proposed with two decimals around a colon, a pixel size as whole numbers around
    // an x.
    EXPECT_EQ(aspect.proposals, QStringList{QStringLiteral("3.00 : 2.00")});
    // Custom, 3x2 and the "wide" that this second panel read from the file; the cancelled prompt
    // added nothing.
    EXPECT_EQ(aspect.croppresets_combo->count(), 3);
}

TEST(CropMatching, AspectMatchesEitherOrientationAndPixelsMatchExactly)
{
    // As soon as one side is an aspect, the ratios are compared and orientation does not count:
    // 1500 / 1000 = 1.5 fits both 3:2 and 2:3. Two pixel records have to agree side by side, so
    // 1500 x 1000 does not match 1000 x 1500. The zero record has no ratio and matches neither way
    // round.
    const CropSettings a32 = record("a", 3, 2, 300, true), a23 = record("b", 2, 3, 300, true);
    const CropSettings p1500 = record("c", 1500, 1000, 1, false), p1000 = record("d", 1000, 1500, 1, false);
    const CropSettings p1501 = record("e", 1501, 1000, 1, false), zero = record("f", 0, 0, 1, false);
    struct {
        CropSettings a, b;
        bool match;
    } cases[] = {
        {a32, a23, true},    {a32, p1500, true},  {p1500, a32, true},   {p1500, a23, true},
        {p1500, p1500, true}, {p1500, p1000, false}, {p1500, p1501, false}, {a32, zero, false},
        {zero, a32, false},  {a32, record("g", 16, 9, 300, true), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CropToolWidget::settingsCompatible(c.a, c.b), c.match)
            << c.a.toString().toStdString() << " vs " << c.b.toString().toStdString();
}

TEST(CropFitting, LargestScaleFitsTheStraightenedImage)
{
    // The arguments are angle, image size, crop width and crop height. The scale is the smaller
    // quotient, here 6000 / 3 and 4000 / 2, both 2000.
    EXPECT_FLOAT_EQ(CropToolWidget::maxCropScale(0, QSizeF(6000, 4000), 3, 2), 2000);
    // 6000 / 16 = 375 lies below 4000 / 9 = 444.4, so the width limits it.
    EXPECT_FLOAT_EQ(CropToolWidget::maxCropScale(0, QSizeF(6000, 4000), 16, 9), 375);
    // 6000 / 2 = 3000 but 4000 / 3 = 1333.3: an upright crop in a wide image is limited by the
    // height.
    EXPECT_FLOAT_EQ(CropToolWidget::maxCropScale(0, QSizeF(6000, 4000), 2, 3), 4000.0f / 3);
    // By plain geometry the turned box needs 3 sin 2° + 2 cos 2°, about 2.10 units of height, so
    // the scale is near 4000 / 2.10, or 1900. The limits around it are loose.
    const float tilted = CropToolWidget::maxCropScale(2, QSizeF(6000, 4000), 3, 2);
    EXPECT_LT(tilted, 2000);
    EXPECT_GT(tilted, 1700);
    // Turned by a quarter, the 2:3 crop lies in the image like a 3:2 one and reaches the same
    // 2000.
    EXPECT_FLOAT_EQ(CropToolWidget::maxCropScale(90, QSizeF(6000, 4000), 2, 3), 2000);
    // A zero side would mean dividing by zero; the negative result tells callers that there is no
    // scale.
    EXPECT_LT(CropToolWidget::maxCropScale(0, QSizeF(6000, 4000), 0, 2), 0);
    EXPECT_LT(CropToolWidget::maxCropScale(0, QSizeF(6000, 4000), 3, 0), 0);
}

TEST(LineGeometry, BuildsIntersectsAndPrints)
{
    // A line holds a x + b y = c. Through two points the slope is 2 / 2 = 1, which gives x - y =
    // 0.
    const Line diagonal(QPointF(0, 0), QPointF(2, 2));
    EXPECT_EQ(diagonal.a, 1);
    EXPECT_EQ(diagonal.b, -1);
    EXPECT_EQ(diagonal.c, 0);
    // From a point and a slope: a is the slope, b is -1 and c is slope times x minus y, so -1 x 0
    // - 2 = -2, which is y = 2 - x.
    const Line falling(QPointF(0, 2), -1.0);
    EXPECT_EQ(falling.a, -1);
    EXPECT_EQ(falling.b, -1);
    EXPECT_EQ(falling.c, -2);
    EXPECT_EQ(diagonal.intersection(falling), QPointF(1, 1));
    // The slope of an upright line is infinite, so it needs a form of its own: b is 0 and the line
    // reads x = 3.
    const Line vertical(QPointF(3, 0), QPointF(3, 5));
    EXPECT_EQ(vertical.a, 1);
    EXPECT_EQ(vertical.b, 0);
    EXPECT_EQ(vertical.c, 3);
    EXPECT_EQ(vertical.intersection(diagonal), QPointF(3, 3));
    // Both lines have slope 1 and do not meet. The result is then not a finite point, and a caller
    // has to test for that before using it.
    const QPointF none = diagonal.intersection(Line(QPointF(0, 1), 1.0));
    EXPECT_FALSE(std::isfinite(none.x()) && std::isfinite(none.y()));
    const Line zero;
    EXPECT_EQ(zero.a + zero.b + zero.c, 0);
    LogCapture log;
    qDebug() << Line(1, -1, 0);
    EXPECT_EQ(log.lines().value(0), QStringLiteral("Line( 1 x  +   -1 y  =   0 )"));
}

struct EditCase {
    const char* name;
    bool aspect;
    double w, h;
    const char* expected;
};

TEST(CropEditDialogNaming, EmptyNamesAreMadeFromTheSize)
{
    // Only an empty name is replaced; one made of blanks is kept as typed. Pixel sizes are cut and
    // not rounded, so 800.7 becomes 800. An aspect keeps its fraction, as in "1.5 : 1".
    const EditCase cases[] = {
        {"", true, 4, 3, "4 : 3"},       {"", true, 1.5, 1, "1.5 : 1"}, {"", false, 800.7, 600, "800x600"},
        {"  ", true, 4, 3, "  "},        {"mine", false, 10, 20, "mine"},
    };
    for (const EditCase& c : cases) {
        CropEditDialog dialog(nullptr, "cropeditdlg", true);
        CropSettings in = record(QString(), 4, 3, 250, true);
        // With an argument the method loads a record into the dialog; without one, as further
        // down, it hands the edited record back.
        dialog.cropSettings(&in);
        dialog.m_nameEdit->setText(QLatin1String(c.name));
        (c.aspect ? dialog.m_aspectRadio : dialog.m_pixelsRadio)->setChecked(true);
        dialog.m_widthSpinBox->setValue(c.w);
        dialog.m_heightSpinBox->setValue(c.h);
        dialog.m_OKButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.cropSettings()->name, QLatin1String(c.expected)) << c.expected;
        // The dialog has no part in the scale: 250 comes through even when the kind is switched to
        // pixels.
        EXPECT_EQ(dialog.cropSettings()->dpi, 250) << "pixels per unit stay as handed in";
        EXPECT_EQ(dialog.cropSettings()->isAspect, c.aspect);
        EXPECT_EQ(dialog.cropSettings()->style, c.aspect ? 0 : 1);
    }
}

TEST(CropEditDialogNaming, UnitsChangeOnlyDecimalsCancelKeepsTheRecordAndSemicolonsDisableOk)
{
    CropEditDialog dialog(nullptr, "cropeditdlg", true);
    CropSettings in = record(QStringLiteral("8x10"), 8.25, 10, 300, true);
    dialog.cropSettings(&in);
    EXPECT_EQ(dialog.m_widthSpinBox->text(), QStringLiteral("8.25"));
    dialog.m_pixelsRadio->setChecked(true);
    EXPECT_EQ(dialog.m_widthSpinBox->text(), QStringLiteral("8"));
    // Pixels only show fewer decimals. The value behind the text stays 8.25, so switching back
    // loses nothing.
    EXPECT_EQ(dialog.m_widthSpinBox->value(), 8.25);
    dialog.m_aspectRadio->setChecked(true);
    EXPECT_EQ(dialog.m_widthSpinBox->text(), QStringLiteral("8.25"));

    dialog.m_nameEdit->setText(QStringLiteral("a;b"));
    // The button is shut while the name holds a semicolon, since the stored text could not be read
    // back, and it opens again as soon as the character is gone.
    EXPECT_FALSE(dialog.m_OKButton->isEnabled());
    dialog.m_nameEdit->setText(QStringLiteral("ab"));
    EXPECT_TRUE(dialog.m_OKButton->isEnabled());
    dialog.m_cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The name and the kind were both touched before cancelling, yet the record still has the text
    // form of the one handed in.
    EXPECT_EQ(dialog.cropSettings()->toString(), in.toString());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Crop Size"));
}

} // namespace


namespace {
// The presets a fresh installation gets: every line reads, aspect presets keep 300 pixels per
// unit, pixel presets 1, the languages list the same sizes in the same order, and no name holds
// a character the form cannot keep.
TEST(DefaultCropPresets, EveryLanguageFileReadsAndListsTheSameSizes)
{
    // One list per language, in file order. The names are left out because they differ between
    // languages.
    QStringList sizes[3];
    const char* const languages[3] = {"en", "de", "ja"};
    for (int l = 0; l < 3; ++l) {
        QFile f(QStringLiteral(LMV_DEFAULT_FILES_DIR "/locale/%1/cropsize.txt").arg(QLatin1String(languages[l])));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << languages[l];
        const QString text = QString::fromUtf8(f.readAll());
        ASSERT_TRUE(text.endsWith(QLatin1Char('\n')));
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            CropSettings s;
            ASSERT_TRUE(s.fromString(line)) << line.toStdString();
            // Makes sure that a user's first save does not reword the presets that were installed.
            EXPECT_EQ(s.toString(), line) << "written back the same";
            EXPECT_GT(s.width, 0);
            EXPECT_GT(s.height, 0);
            EXPECT_EQ(s.dpi, s.isAspect ? 300.0f : 1.0f) << line.toStdString();
            // That name belongs to the entry the panel puts in front by itself.
            EXPECT_NE(s.name, QStringLiteral("Custom"));
            // The last field prints the kind as 1 or 0, so "3:2:1" is an aspect and "1920:1080:0"
            // a pixel size.
            sizes[l] << QStringLiteral("%1:%2:%3").arg(s.width).arg(s.height).arg(s.isAspect);
        }
    }
    EXPECT_GE(sizes[0].size(), 8);
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_EQ(sizes[0], sizes[2]);
    EXPECT_TRUE(sizes[0].contains(QStringLiteral("3:2:1")));
    EXPECT_TRUE(sizes[0].contains(QStringLiteral("1920:1080:0")));
}

TEST(DefaultCropPresets, APanelReadsTheJapaneseNamesAsWritten)
{
    QTemporaryDir home;
    Globals g;
    globals = &g;
    g.userHome = home.path();
    QDir().mkpath(home.path() + QStringLiteral("/locale/en"));
    // Copied into the "en" folder, because that is where the panel of these tests looks for its
    // presets.
    QFile::copy(QStringLiteral(LMV_DEFAULT_FILES_DIR "/locale/ja/cropsize.txt"),
                home.path() + QStringLiteral("/locale/en/cropsize.txt"));
    {
        CropToolWidget panel;
        // Row 0 is Custom and -1 means not found, so from 1 on the name was read from the file
        // with its characters intact.
        EXPECT_GE(panel.croppresets_combo->findText(QStringLiteral("正方形")), 1);
        // QFile::copy takes over the permissions of the source, which may be read-only; the save
        // has to be able to replace the copy.
        QFile::setPermissions(home.path() + QStringLiteral("/locale/en/cropsize.txt"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(panel.saveSettings());
        QFile a(home.path() + QStringLiteral("/locale/en/cropsize.txt"));
        QFile b(QStringLiteral(LMV_DEFAULT_FILES_DIR "/locale/ja/cropsize.txt"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()) << "a save writes the same bytes back";
    }
    // Cleared after the panel's block has ended and before g goes out of scope, so the panel had
    // its globals to the last and no dangling pointer is left.
    globals = nullptr;
}
} // namespace

LMV_XDG_SANDBOX_MAIN
