// The tool panels' designer files, each in a settings form on a version of a catalogue on disk:
// every file loads, every bound control names an option, every option of a panel's groups has a
// control, and every control round-trips its option through the version and undo.
#include "SettingsPanelFixture.h"

#include "UI/Panels/CColorWell.h"
#include "UI/Settings/CSelectiveColorWidget.h"
#include "UI/Settings/CurvesWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Options/OptionTable.h"
#include "UI/Settings/SettingsWindow.h"
#include "UI/Kit/tests/ShotCheck.h"
#include "UI/Kit/KestravonStyle.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace {
QString toolsFolder()
{
    return QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/tools/");
}

// Designer file to the option groups it covers, from the list beside this test.
QMap<QString, QStringList> groupsTable()
{
    // The map is keyed by file, so a second line for the same file replaces the first one's
    // groups, and the tests walk the files in sorted order.
    QMap<QString, QStringList> table;
    QFile f(QStringLiteral(LMV_TESTDATA_DIR "/../rawlib/src/UI/Settings/tests/tool_groups.txt"));
    // If the list cannot be opened, atEnd() is true at once and the table comes back empty. The
    // coverage test then stops at its count of 23, and the round-trip test fails its lower bound
    // on checked controls.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line such as "BasicTools.ui,Curves;Selective Color" gives the key "BasicTools.ui" and
        // the groups "Curves" and "Selective Color". Only the first comma separates, so a comma in
        // a group name survives. Blanks around a semicolon are kept and would become part of the
        // name.
        const QString file = line.section(QLatin1Char(','), 0, 0);
        table.insert(file, line.section(QLatin1Char(','), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts));
    }
    return table;
}

// A kind listed here whose control names an option must also have a branch in edit(), or the
// round-trip test stops at its first control of that kind.
const char* const kBindable[] = {"QSlider",     "QSpinBox",  "QDoubleSpinBox", "QComboBox", "QFontComboBox",
                                 "QLineEdit",   "QCheckBox", "QRadioButton",   "QGroupBox", "QToolButton",
                                 "QTabWidget",  "CColorWell"};

// Compares the exact class name, so a subclass of a listed kind does not count as bindable. The
// line edit inside a Qt spin box does match, which is why the callers also skip names that start
// with "qt_".
bool bindable(QWidget* w)
{
    for (const char* k : kBindable)
        if (qstrcmp(w->metaObject()->className(), k) == 0)
            return true;
    return false;
}

// Controls of the panels that drive their own widgets, not options.
const QStringList kOwnControls = {"mode_combobox",          "histogramType_combo",       "in_edit",
                                  "out_edit",               "delete_button",             "ClickBlack_pushbutton",
                                  "ClickGrey_pushbutton",   "ClickWhite_pushbutton",     "autoContrast_button",
                                  "reset_button",           "resetAll_button",           "watermark_recent_combo",
                                  "watermark_addWatermark_button", "watermark_reset_button", "watermark_preset_button",
                                  "bnnBrowse_button"};

// Inside these widgets the controls are the widget's own business.
bool insideToolWidget(QWidget* w, QWidget* root)
{
    // The walk starts at the parent and stops before root. A tool widget is therefore not inside
    // itself, and a file whose root is one of these widgets still has its controls checked.
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (p->inherits("CSelectiveColorWidget") || p->inherits("CPresetsWidget") || p->inherits("CMetadataWidget") ||
            p->inherits("CKeywordSetsWidget") || p->inherits("KeywordSettingsWidget") || p->inherits("CurvesWidget"))
            return true;
    return false;
}

// Cuts at the last underscore, because option names may hold underscores themselves:
// "watermark_fontName_combo" gives "watermark_fontName" and "kelvin_edit" gives "kelvin". A name
// without an underscore gives a null string.
QString optionOf(const QString& objectName)
{
    const int cut = objectName.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? QString() : objectName.left(cut);
}

// Turns a value of any option type into text so that one string comparison serves before, after,
// undo and redo. Doubles are written with six significant digits, so a smaller change would look
// like no change.
QString valueText(OptionList* l, int id)
{
    bool found = false;
    const int type = l->getType(id, 0, found);
    switch (type) {
    case OptionTable::IntType: return QString::number(l->getInt(id, 0, found));
    case OptionTable::DoubleType: return QString::number(l->getDouble(id, 0, found));
    case OptionTable::BoolType: return l->getBool(id, 0, found) ? "true" : "false";
    case OptionTable::StringType: return l->getString(id, 0, found).toQString();
    default: return l->getVariant(id, 0, found).toString();
    }
}

// What a control shows, for waiting until it shows a restored value.
QString shown(QWidget* w)
{
    if (auto* s = qobject_cast<QSlider*>(w))
        return QString::number(s->value());
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        return QString::number(d->value());
    if (auto* sp = qobject_cast<QSpinBox*>(w))
        return QString::number(sp->value());
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->isChecked() ? "on" : "off";
    // Font lists land here too, since QFontComboBox is a QComboBox.
    if (auto* cb = qobject_cast<QComboBox*>(w))
        return QString::number(cb->currentIndex());
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* t = qobject_cast<QTabWidget*>(w))
        return QString::number(t->currentIndex());
    if (auto* well = qobject_cast<CColorWell*>(w))
        return well->color().name();
    // Kinds without a branch give a null string, which equals itself, so a wait for the earlier
    // display ends at once for them.
    return QString();
}

// Whether a slider or spin box shows the stored value of its option (other kinds: yes).
bool showsStored(QWidget* w, OptionList* l, int id)
{
    bool found = false;
    const bool real = l->getType(id, 0, found) == OptionTable::DoubleType;
    const double v = real ? l->getDouble(id, 0, found) : l->getInt(id, 0, found);
    // Sliders hold whole numbers, so a real option is shown in hundredths: 0.5 is 50. Rounding
    // matters, as 0.29 * 100 comes out just under 29 and would be cut to 28. A stored value beyond
    // the range counts as shown when the slider stands at its limit.
    if (auto* s = qobject_cast<QSlider*>(w))
        return s->value() == qBound(s->minimum(), int(std::lround(real ? v * 100 : v)), s->maximum());
    // The spin box rounds to its own decimals, so an exact comparison would fail: a stored 1.234
    // shown as 1.23 is off by 0.004 and passes.
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        return std::abs(d->value() - qBound(d->minimum(), v, d->maximum())) < 0.005;
    if (auto* sp = qobject_cast<QSpinBox*>(w))
        return sp->value() == qBound(sp->minimum(), int(v), sp->maximum());
    return true;
}

// Changes a control as the user would; false for a kind it does not know.
bool edit(QWidget* w)
{
    // Jumps to the far end of the range, or back to the minimum when already at the maximum.
    // Setting the present value again would emit no change signal, so the new value has to differ.
    if (auto* s = qobject_cast<QSlider*>(w)) {
        s->setValue(s->value() == s->maximum() ? s->minimum() : s->maximum());
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        d->setValue(d->value() == d->maximum() ? d->minimum() : d->maximum());
    } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
        sp->setValue(sp->value() == sp->maximum() ? sp->minimum() : sp->maximum());
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        // The font branch below must stay ahead of the QComboBox one, which would otherwise take
        // font lists as well.
        c->toggle();
    } else if (auto* f = qobject_cast<QFontComboBox*>(w)) {
        // Swaps between entries 1 and 2, so the list needs at least three entries for both
        // directions to work.
        f->setCurrentIndex(f->currentIndex() == 1 ? 2 : 1);
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // Index 1 goes to 0 and any other index, including -1 for no selection, goes to 1. The
        // list needs two entries.
        cb->setCurrentIndex(cb->currentIndex() == 1 ? 0 : 1);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const QString text = e->text() == QLatin1String("edited") ? QStringLiteral("again") : QStringLiteral("edited");
        e->setText(text);
        // setText() emits textChanged but not textEdited, which Qt keeps for typing, so the signal
        // a user's edit would cause is sent by hand.
        emit e->textEdited(text);
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
        t->setCurrentIndex(t->currentIndex() == 1 ? 0 : 1);
    } else if (auto* well = qobject_cast<CColorWell*>(w)) {
        well->setColor(well->color() == QColor(10, 20, 30) ? QColor(200, 100, 50) : QColor(10, 20, 30));
    } else {
        return false;
    }
    return true;
}
} // namespace

// Adds nothing to SettingsPanels; it gives these tests a suite name of their own.
class ToolForms : public SettingsPanels
{
};

// Checks the binding both ways for each file: first that each control leads to an option,
// collecting those options, then that each option of the file's groups was collected.
TEST_F(ToolForms, EachFileLoadsBindsOptionsAndCoversItsGroups)
{
    const QMap<QString, QStringList> table = groupsTable();
    // The count is exact, so adding a designer file to the list means changing this number too.
    ASSERT_EQ(table.size(), 23) << "the 22 files of the default layout and the noise profile tab";
    OptionList defaults(false);
    const OptionTable* options = defaults.constTable();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        SettingsForm form(toolsFolder() + it.key(), nullptr, Qt::WindowFlags(), false);
        ASSERT_NE(form.contentWidget, nullptr) << "the file loads";
        QWidget* root = form.contentWidget;
        // A set, because several controls may share an option: a slider and a spin box that differ
        // only after the last underscore add one entry.
        QSet<QString> controlled;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (insideToolWidget(w, root) || !bindable(w) || !name.contains(QLatin1Char('_')) || name.startsWith("qt_"))
                continue;
            if (kOwnControls.contains(name))
                continue;
            const QString option = optionOf(name);
            // The lens correction panel is a widget of the library with a form of its own.
            if (root->inherits("LensCorrectionWidget") && defaults.idFromName(option, 0) < 0)
                continue;
            EXPECT_GE(defaults.idFromName(option, 0), 0) << name.toStdString() << " names no option";
            controlled.insert(option);
        }
        const bool curves = root->findChild<CurvesWidget*>() != nullptr;
        const bool selective = root->findChild<CSelectiveColorWidget*>() != nullptr;
        for (const QString& group : it.value()) {
            // insideToolWidget() kept that widget's controls out of the collected set, so without
            // this skip each option of the group would be reported as missing.
            if ((group == "Curves" && curves) || (group == "Selective Color" && selective))
                continue; // the tool's own widget edits the group
            int members = 0;
            for (int i = 0; i < options->count(); ++i) {
                const OptionDefinition* d = options->definition(i);
                // The list holds the untranslated group name while the definition's group is
                // compared in translated form, so the name goes through the "OptionList" context
                // first.
                if (!d || d->owner != 0 || QCoreApplication::translate("OptionList", group.toUtf8()) != d->group)
                    continue;
                // Derived options need no control and are not counted as members either, so a
                // group made up of them alone would fail the count below.
                if (d->flags & OptionTable::Derived)
                    continue;
                ++members;
                EXPECT_TRUE(controlled.contains(d->name)) << group.toStdString() << ": no control for " << d->name.toStdString();
            }
            // Catches a group name misspelt in the list, which would match no option and otherwise
            // pass unnoticed.
            EXPECT_GT(members, 0) << group.toStdString();
        }
    }
}

TEST_F(ToolForms, EveryControlRoundTripsItsOptionThroughTheVersionAndUndo)
{
    importBoth();
    makeHot(dng);
    OptionList defaults(false);
    int checked = 0;
    for (const QString& file : groupsTable().keys()) {
        // The form lives for one pass of the loop, so the edits of one file are not also handled
        // by the form of another.
        std::unique_ptr<SettingsForm> form(new SettingsForm(toolsFolder() + file, nullptr, Qt::WindowFlags(), false));
        QWidget* root = form->contentWidget;
        ASSERT_NE(root, nullptr);
        // The font list starts with the catalogue's default name, as the default setup makes it.
        if (auto* fonts = root->findChild<QComboBox*>("watermark_fontName_combo"))
            fonts->insertItem(0, QStringLiteral("<default>"));
        // The form was made after makeHot(), so it is handed the version directly.
        form->hotnessChanged(dng);
        for (QWidget* w : root->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (insideToolWidget(w, root) || !bindable(w) || kOwnControls.contains(name) || name.startsWith("qt_"))
                continue;
            // A control that names no option is skipped here without a failure; the coverage test
            // is the one that reports it.
            const int id = defaults.idFromName(optionOf(name), 0);
            if (id < 0 || root->inherits("LensCorrectionWidget"))
                continue;
            SCOPED_TRACE((file + " " + name).toStdString());
            w->setEnabled(true);
            // Edits of the other control of the option reach this one through the form.
            EXPECT_TRUE(spinUntil([&] { return showsStored(w, mainOf(dng), id); }));
            const QString before = valueText(mainOf(dng), id);
            const QString shownBefore = shown(w);
            // Each edit its own step: consecutive edits of one option would fold into one.
            dng->settingsAsset()->closeCurrentHistory();
            // The index is the position in the undo stack and not its size. Starting at 5, the
            // edit gives 6, undo 5, redo 6 and the last undo 5 again, ready for the next control.
            const int steps = stack()->index();
            ASSERT_TRUE(edit(w));
            EXPECT_EQ(stack()->index(), steps + 1) << "one undoable change";
            const QString after = valueText(mainOf(dng), id);
            // Catches a control that changes on screen without its option changing in the version.
            EXPECT_NE(after, before);
            stack()->undo();
            EXPECT_EQ(valueText(mainOf(dng), id), before);
            stack()->redo();
            EXPECT_EQ(valueText(mainOf(dng), id), after);
            // Leaves the version as it was found, so another control of the same option, or a
            // later file, starts from the unedited value.
            stack()->undo();
            // The form shows the restored value again before the next control is edited. (The font
            // list, whose items are the system's fonts, is left out of the display check.)
            if (!qobject_cast<QFontComboBox*>(w)) {
                EXPECT_TRUE(spinUntil([&] { return shown(w) == shownBefore; })) << shown(w).toStdString();
            }
            ++checked;
        }
    }
    // The loop skips controls on many grounds; this lower bound keeps the test from passing when
    // nearly all were skipped.
    EXPECT_GT(checked, 80);
    makeHot(AssetPtr<VersionAsset>());
}

TEST_F(ToolForms, OnlyTheCurvesFileGetsThePointToolsOfTheMainWindow)
{
    DorrinMainWindow main;
    // Set before the settings window is built, because the buttons' actions are examined right
    // after its constructor returns.
    globals->mainWindow = &main;
    globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
    QTemporaryDir dir;
    // The copy has the same content, so a difference in wiring can come only from where the file
    // lies and what it is called.
    QFile::copy(toolsFolder() + "Advanced/Curves.ui", dir.path() + "/curves.ui");
    SettingsWindow::ToolMap tools;
    tools.insert("C", {0, toolsFolder() + "Advanced/Curves.ui"});
    tools.insert("L", {0, dir.path() + "/curves.ui"});
    SettingsWindow w(nullptr, "W", {{"C", {0, 0}}, {"L", {1, 0}}}, tools, Qt::WindowFlags());
    QList<QToolButton*> black;
    for (QToolButton* b : w.findChildren<QToolButton*>("ClickBlack_pushbutton"))
        black << b;
    // Both buttons must exist, or a single wired one below would not prove that the other was left
    // alone.
    ASSERT_EQ(black.size(), 2);
    int wired = 0;
    for (QToolButton* b : black)
        if (b->defaultAction()) {
            ++wired;
            EXPECT_EQ(b->defaultAction(), main.action(DorrinMainWindow::ACT_BLACK_POINT_TOOL));
            // The search starts at the button's own parent, which keeps it to the curve widget
            // beside that button.
            auto* curves = b->parentWidget()->findChild<CurvesWidget*>("curvesWidget");
            ASSERT_NE(curves, nullptr);
            // The number is put into the action before it fires and must come back as the widget's
            // dropper mode, which shows that the trigger travelled from the main window's action
            // to the curve.
            b->defaultAction()->setData(102);
            b->defaultAction()->trigger();
            EXPECT_EQ(curves->dropperMode(), 102) << "the action reaches curvesDropper";
        }
    EXPECT_EQ(wired, 1) << "the lower-case file is not wired";
    // The main window is a local of this test, so the global pointer is cleared before it goes out
    // of scope.
    globals->mainWindow = nullptr;
}

// The Basic panel under the library's style, on a raw photograph: every label and every value one
// can edit reads at least 4.5:1 on its ground as drawn (its brightest glyph pixel against the
// commonest colour of its box).
TEST_F(ToolForms, TheBasicPanelsLabelsAndValuesReadOnTheirGround)
{
    // The style is applied to the whole application, so the palette is kept here and put back at
    // the end for tests that run later in the same process.
    const QPalette before = QApplication::palette();
    const bool ownStyle = globals->style == nullptr;
    if (ownStyle)
        globals->style = KestravonStyle::Style::makePlatformStyle();
    globals->style->applyToApplication();
    importBoth();
    SettingsForm form(toolsFolder() + QStringLiteral("BasicTools.ui"), nullptr, Qt::WindowFlags(), false);
    ASSERT_NE(form.contentWidget, nullptr);
    form.resize(320, form.sizeHint().height());
    form.show();
    makeHot(dng);
    auto* kelvin = form.contentWidget->findChild<QSpinBox*>(QStringLiteral("kelvin_edit"));
    ASSERT_NE(kelvin, nullptr);
    // The kelvin box becoming enabled is the sign that the form has taken in the photograph.
    // Disabled controls are left out of the measuring, so a picture taken earlier could cover
    // fewer of them.
    ASSERT_TRUE(spinUntil([&] { return kelvin->isEnabled(); }));
    QApplication::processEvents();
    const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QDir(shotcheck::folder()).filePath(QStringLiteral("dorrin-basic-panel.png")));
    int measured = 0;
    for (QWidget* w : form.contentWidget->findChildren<QWidget*>()) {
        // An empty label has no glyph to measure.
        const bool label = qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty();
        // QAbstractSpinBox takes in whole-number and decimal boxes alike.
        const bool value = qobject_cast<QAbstractSpinBox*>(w) != nullptr;
        if ((!label && !value) || !w->isVisibleTo(&form) || !w->isEnabled())
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        // The widget's box is moved into the form's coordinates, which are those of the picture,
        // and clipped so that no pixel outside it is read.
        const QRect area = QRect(w->mapTo(&form, QPoint(0, 0)), w->size()).intersected(shot.rect());
        const auto [ground, ink] = shotcheck::groundAndInk(shot, area);
        EXPECT_GE(shotcheck::contrast(ground, ink), 4.5) << ink.name().toStdString() << " on " << ground.name().toStdString();
        ++measured;
    }
    // Guards against a pass with hardly anything measured, since hidden, disabled and empty
    // widgets are skipped.
    EXPECT_GE(measured, 10) << "the panel's labels and values";
    makeHot(AssetPtr<VersionAsset>());
    form.hide();
    qApp->setStyleSheet(QString());
    QApplication::setPalette(before);
    // Only a style made by this test is deleted; one that was already in place stays.
    if (ownStyle) {
        delete globals->style;
        globals->style = nullptr;
    }
}

LMV_XDG_SANDBOX_MAIN
