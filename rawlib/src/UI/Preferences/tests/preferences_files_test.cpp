// The pages that keep files: the crop sizes of "cropsize.txt", the default settings files with
// their factory copies, and the copy sets with their hotkeys.
#include "PreferencesDialogFixture.h"

#include "../../../Globals/tests/XdgSandbox.h"
#include "UI/SettingsTree/CSettingsTreeDialog.h"
#include "Commands/CopySetData.h"
#include "UI/Preferences/CopySetPreferencesWidget.h"
#include "UI/Kit/DummyPaletteEditingWidget.h"
#include "UI/Tools/CropEditDialog.h"
#include "UI/Preferences/CropPreferencesWidget.h"
#include "UI/Panels/CFloatingTool.h"
#include "UI/Tools/CropToolWidget.h"
#include "UI/Tools/DorrinToolBar.h"
#include "UI/Preferences/DefaultSettingsPreferencesWidget.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Options/XmpNamespaces.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <functional>
#include "UI/Kit/tests/ShotCheck.h"

#include <cmath>

namespace {

// The lines sit in a function-local static because a Qt message handler is a plain function
// pointer and has no object to keep them in.
QStringList& logLines()
{
    static QStringList lines;
    return lines;
}

// While this handler is installed, messages are stored without their type or context and not
// printed, so a test can count what the pages logged.
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logLines() << text;
}

// The hooks the tests swap are static members of the page classes and would outlive a test.
// TearDown therefore puts each one back, whether or not the test used it.
struct PrefsFiles : DialogFixture {
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The option table is static and outlives a test, so only the first test that finds it
        // null pays for building it.
        if (!OptionList::s_table)
            OptionList::buildFactoryDefaults();
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        // Cleared before the handler goes in, so a test counts its own messages and none left from
        // the test before it.
        logLines().clear();
        m_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        // The earlier handler returns before the base class tears down, so messages from that
        // point on are no longer collected.
        qInstallMessageHandler(m_previous);
        CropPreferencesWidget::s_runDialog = nullptr;
        CropPreferencesWidget::s_writeLine = s_realWrite;
        DefaultSettingsPreferencesWidget::s_runDialog = nullptr;
        CopySetPreferencesWidget::s_runDialog = nullptr;
        DialogFixture::TearDown();
    }
    // There is one sizes file per language folder. The default "en" matches Language(0), and "de"
    // matches Language(1).
    QString cropFile(const char* language = "en") const
    {
        return user(QStringLiteral("locale/%1/cropsize.txt").arg(QLatin1String(language)));
    }
    // Keeps the lines that contain the text anywhere, with case respected.
    QStringList logged(const QString& part) const { return logLines().filter(part); }

    // Builds a whole settings packet in memory. Packets with different exposures differ in their
    // bytes, so comparing a file with the packet tells the user's copy from the factory one.
    static QByteArray settingsPacket(double exposure)
    {
        Settings s(true);
        s.layers.value(0)->options->setDouble(QStringLiteral("exposureval"), 0, exposure);
        XQString text;
        s.writeToString(text);
        return text.value().toUtf8();
    }

    // Holds a handler only between SetUp and TearDown.
    QtMessageHandler m_previous = nullptr;
    static qint64 (*s_realWrite)(QIODevice&, const QByteArray&);
};
// Read during static initialisation, before a test can replace the hook, so it keeps the real line
// writer for TearDown and for tests that restore it midway.
qint64 (*PrefsFiles::s_realWrite)(QIODevice&, const QByteArray&) = CropPreferencesWidget::s_writeLine;

// Takes column 0 from top to bottom, so a comparison checks the row order as well as the names.
QStringList names(CropPreferencesWidget& page)
{
    QStringList out;
    for (int i = 0; i < page.m_sizeList->rowCount(); ++i)
        out << page.m_sizeList->item(i, 0)->text();
    return out;
}

// The crop size dialog's answers: the name to type (null: cancel).
QStringList& cropAnswers()
{
    // A null QString differs from an empty one: QString() cancels, while "" would be typed in as a
    // name. The list outlives a test, so each test assigns it afresh before opening a dialog.
    static QStringList answers;
    return answers;
}

// Takes the place of running the dialog modally: it fills the fields and presses the button from
// code, so no event loop is needed. An exhausted answer list cancels, just as a null answer does.
int answerCrop(QDialog* d)
{
    // The hook hands over a plain QDialog, and the cast itself checks nothing. The object name is
    // compared to show that the page opened the dialog expected here.
    auto* dialog = static_cast<CropEditDialog*>(d);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("cropeditdlg"));
    EXPECT_TRUE(dialog->isModal());
    const QString answer = cropAnswers().isEmpty() ? QString() : cropAnswers().takeFirst();
    if (answer.isNull()) {
        dialog->reject();
        return dialog->result();
    }
    dialog->m_nameEdit->setText(answer);
    // The click runs the dialog's own OK handling at once. Returning result() rather than a fixed
    // Accepted means that a dialog which refuses the input is seen as not accepted.
    dialog->m_OKButton->click();
    return dialog->result();
}

} // namespace

// ---- Cropping ----

TEST_F(PrefsFiles, CropSizesReadWithTheirRules)
{
    // Blank lines are skipped silently. "four" has four fields, "six" has six and "nowidth" has an
    // empty width, which makes the three logged errors. "bad" has five filled fields, so it stays,
    // with a width of 0 because "abc" is no number. The space before "4 : 3" belongs to the name.
    write(cropFile(), "   \n\n 4 : 3;4;3;300;Aspect\nWide;16;9;300;aspect\r\nfour;1;2;3\nsix;1;2;3;Size;x\n"
                      "nowidth;;3;300;Size\nbad;abc;3;300;Size\n   \n");
    CropPreferencesWidget page;
    page.loadSettings();
    EXPECT_EQ(names(page), (QStringList{" 4 : 3", "Wide", "bad"}));
    EXPECT_EQ(logged(QStringLiteral("Error parsing line")).size(), 3);
    EXPECT_EQ(logged(QStringLiteral("Error parsing line \"four;1;2;3\" in cropsize.txt")).size(), 1);
    // The lower-case "aspect" does not count as "Aspect", so the row is taken as a size and is
    // later written back with "Size".
    EXPECT_FALSE(page.row(1)->cropSettings()->isAspect);
    EXPECT_EQ(page.row(2)->cropSettings()->width, 0.0);
    // Loading selects the first row. Other tests rely on this when they call removeCurrent()
    // without selecting anything.
    EXPECT_TRUE(page.m_sizeList->item(0, 0)->isSelected());
    EXPECT_TRUE(page.m_editButton->isEnabled());

    // A removal marks the list; the file gets the kept rows in the written form.
    page.m_sizeList->clearSelection();
    // Loading left row 0 selected, so the selection is cleared first; otherwise "4 : 3" would be
    // removed along with "bad".
    page.m_sizeList->item(2, 0)->setSelected(true);
    page.removeCurrent();
    // A value of seven digits shows the number format: 1000000 is written as 1e+06, and the second
    // page below must read that back as the same width.
    page.row(1)->cropSettings()->width = 1000000;
    page.saveSettings();
    EXPECT_FALSE(page.sizeListChanged());
    // The rejected lines, the blank lines and the carriage return are gone, since the file is
    // written from the rows and not patched.
    EXPECT_EQ(read(cropFile()), QByteArray(" 4 : 3;4;3;300;Aspect\nWide;1e+06;9;300;Size\n"));
    CropPreferencesWidget again;
    again.loadSettings();
    EXPECT_EQ(again.row(1)->cropSettings()->width, 1000000.0);
}

// A file without sizes is a normal state: no rows and no message, with adding still possible.
// Editing and deleting need a selected row and stay off.
TEST_F(PrefsFiles, EmptyOrMissingCropFiles)
{
    for (const QByteArray& content : {QByteArray(), QByteArray("  \n\t\n")}) {
        write(cropFile(), content);
        // Cleared in each round, so the second content is not judged by messages from the first.
        logLines().clear();
        CropPreferencesWidget page;
        page.loadSettings();
        EXPECT_EQ(page.m_sizeList->rowCount(), 0);
        EXPECT_TRUE(logLines().filter(QStringLiteral("cropsize")).isEmpty());
        EXPECT_FALSE(page.m_editButton->isEnabled());
        EXPECT_FALSE(page.m_deleteButton->isEnabled());
        EXPECT_TRUE(page.m_newButton->isEnabled());
    }
    // Applying without a change writes the display settings only, even with no file at all.
    QFile::remove(cropFile());
    // With no stored preferences the page has to show its built-in values, 50 for the opacity and
    // 3 for the divisions.
    globals->settings.clear();
    CropPreferencesWidget page;
    page.loadSettings();
    EXPECT_EQ(page.m_opacitySpin->value(), 50);
    EXPECT_EQ(page.m_divSpin->value(), 3);
    page.m_opacitySpin->setValue(70);
    page.m_frameCombo->setCurrentIndex(2);
    page.m_gridCombo->setCurrentIndex(1);
    page.m_divSpin->setValue(5);
    page.saveSettings();
    // The size list is written only after a change to it, so saving the display settings must not
    // create the file.
    EXPECT_FALSE(QFile::exists(cropFile()));
    EXPECT_FLOAT_EQ(stored("/Preferences/Cropping/CropOpacity").toFloat(), 70.0f);
    EXPECT_EQ(stored("/Preferences/Cropping/cropFrameOn").toInt(), 2);
    EXPECT_EQ(stored("/Preferences/Cropping/cropGridOn").toInt(), 1);
    EXPECT_EQ(stored("/Preferences/Cropping/cropShowSize").toInt(), 0);
    EXPECT_EQ(stored("/Preferences/Cropping/cropGridSize").toInt(), 5);
}

TEST_F(PrefsFiles, AddedAndRenamedCropSizesGetUniqueNames)
{
    CropPreferencesWidget::s_runDialog = &answerCrop;
    CropPreferencesWidget page;
    page.loadSettings();
    // The three equal names become A, A_1 and A_2. The null answer cancels the fourth dialog,
    // which must add no row.
    cropAnswers() = QStringList{"A", "A", "A", QString()};
    for (int i = 0; i < 4; ++i)
        page.addNew();
    EXPECT_EQ(names(page), (QStringList{"A", "A_1", "A_2"}));
    // A new size starts as a 4:3 aspect. The saved line at the end of the test shows the full
    // starting values, "A;4;3;300;Aspect".
    EXPECT_TRUE(page.row(0)->cropSettings()->isAspect);
    EXPECT_EQ(page.row(0)->cropSettings()->width, 4.0);
    // Renaming A_1 to A: the edited row still counts with its old name.
    page.m_sizeList->clearSelection();
    page.m_sizeList->item(1, 0)->setSelected(true);
    cropAnswers() = QStringList{"A"};
    page.editCurrent();
    // A is held by row 0, A_1 is the edited row's own old name and A_2 is held by row 2, so the
    // first free name is A_3.
    EXPECT_EQ(names(page), (QStringList{"A", "A_3", "A_2"}));
    // Row 1 is still selected from the edit and setSelected() adds to the selection, so the
    // removal takes both rows and leaves only A.
    page.m_sizeList->item(2, 0)->setSelected(true);
    page.removeCurrent();
    EXPECT_EQ(names(page), (QStringList{"A"}));
    EXPECT_FALSE(page.m_editButton->isEnabled());
    page.saveSettings();
    EXPECT_EQ(read(cropFile()), QByteArray("A;4;3;300;Aspect\n"));
}

// A made name is checked against every row again: with A_1 listed before A, a new A is A_2.
TEST_F(PrefsFiles, AUniqueCropSizeNameIsCheckedAgainstEveryRowAgain)
{
    CropPreferencesWidget::s_runDialog = &answerCrop;
    CropPreferencesWidget page;
    page.loadSettings();
    // One pass down the rows is not enough for the last A: it meets A_1 without a clash, then
    // clashes with A and becomes A_1, which row 0 already holds. Only a fresh check of all rows
    // leads to A_2.
    cropAnswers() = QStringList{"A_1", "A", "A"};
    for (int i = 0; i < 3; ++i)
        page.addNew();
    EXPECT_EQ(names(page), (QStringList{"A_1", "A", "A_2"}));
}

TEST_F(PrefsFiles, FailedCropWriteKeepsTheOldFile)
{
    const QByteArray old("Old;4;3;300;Aspect\nOther;2;1;300;Aspect\n");
    write(cropFile(), old);
    // Every second call fails. The static counter carries over between calls, so with the two rows
    // below the first line is written and the second reports -1, which stops the save halfway.
    CropPreferencesWidget::s_writeLine = [](QIODevice& f, const QByteArray& line) -> qint64 {
        static int n = 0;
        return ++n % 2 == 0 ? -1 : f.write(line);
    };
    CropPreferencesWidget page;
    page.loadSettings();
    // Removes "Old", the row selected by loading. Row 0 is then "Other", and together with the
    // added "New" there are two lines to write.
    page.removeCurrent();
    page.row(0)->cropSettings()->name = QStringLiteral("Changed");
    page.m_sizeList->item(0, 0)->setSelected(false);
    CropPreferencesWidget::s_runDialog = &answerCrop;
    cropAnswers() = QStringList{"New"};
    page.addNew();
    page.saveSettings();
    EXPECT_EQ(read(cropFile()), old);
    // The changed mark is cleared even though the write failed.
    EXPECT_FALSE(page.sizeListChanged());
    // Hidden files are listed too, so a partly written temporary file left beside the real one
    // would show up.
    EXPECT_EQ(QDir(QFileInfo(cropFile()).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cropsize.txt"});

    // Without its language folder the file cannot be written; nothing is created.
    CropPreferencesWidget::s_writeLine = s_realWrite;
    CurrentLanguage::set(Language(1), false);
    CropPreferencesWidget german;
    german.loadSettings();
    cropAnswers() = QStringList{"Neu"};
    german.addNew();
    german.saveSettings();
    EXPECT_EQ(logged(QStringLiteral("Couldn't open ")).filter(QStringLiteral("/locale/de/cropsize.txt for writing")).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(user(QStringLiteral("locale/de"))));
}

// The crop panel loads the sizes again only once the page has written them: a save that fails
// (a line not written, no folder to write in) leaves the panel's list and its choice alone.
TEST_F(PrefsFiles, TheCropPanelReloadsOnlyAWrittenSizesFile)
{
    const QByteArray old("Old;4;3;300;Aspect\n");
    write(cropFile(), old);
    DorrinToolBar bar(nullptr);
    // The page has no pointer to this bar. Registering it as the top bar is what lets a save reach
    // the crop panel.
    DorrinToolBar::setTop(&bar);
    auto* panel = qobject_cast<CropToolWidget*>(bar.cropTool() ? bar.cropTool()->widget() : nullptr);
    ASSERT_NE(panel, nullptr);
    QComboBox* presets = panel->croppresets_combo;
    // One entry does not come from the file, and "Old" is the other, so a size read from the file
    // starts at index 1.
    ASSERT_EQ(presets->count(), 2);
    CropPreferencesWidget::s_runDialog = &answerCrop;
    const QString folder = QFileInfo(cropFile()).path();
    // Each way to fail is paired with its repair. The repair runs before the file is compared,
    // because with the folder renamed away the file could not be found at its path.
    const struct {
        const char* way;
        std::function<void()> fail, mend;
    } failures[] = {
        {"a line not written",
         [] { CropPreferencesWidget::s_writeLine = [](QIODevice&, const QByteArray&) -> qint64 { return -1; }; },
         [] { CropPreferencesWidget::s_writeLine = s_realWrite; }},
        {"no folder", [&] { ASSERT_TRUE(QDir().rename(folder, folder + ".away")); },
         [&] { ASSERT_TRUE(QDir().rename(folder + ".away", folder)); }},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.way);
        // The choice is set to something other than the first entry, so a list that was filled
        // again and fell back to the start would be noticed.
        presets->setCurrentIndex(1);
        CropPreferencesWidget page;
        page.loadSettings();
        cropAnswers() = QStringList{"New"};
        page.addNew();
        // The failure starts only after the page has loaded and changed its list, so saving is the
        // one step that meets it.
        f.fail();
        page.saveSettings();
        f.mend();
        EXPECT_EQ(read(cropFile()), old);
        EXPECT_EQ(presets->count(), 2);
        EXPECT_EQ(presets->currentIndex(), 1) << "the panel's choice stays";
    }
    CropPreferencesWidget page;
    page.loadSettings();
    cropAnswers() = QStringList{"New"};
    page.addNew();
    page.saveSettings();
    ASSERT_EQ(presets->count(), 3);
    EXPECT_EQ(presets->itemText(2), QStringLiteral("New"));
    // The bar lives on this function's stack, so the static pointer to it is cleared before it is
    // destroyed.
    DorrinToolBar::setTop(nullptr);
}

TEST_F(PrefsFiles, CropSizesGoBackToTheLanguageTheyCameFrom)
{
    QDir().mkpath(user(QStringLiteral("locale/de")));
    write(cropFile("en"), "English;4;3;300;Aspect\n");
    write(cropFile("de"), "Deutsch;4;3;300;Aspect\n");
    CurrentLanguage::set(Language(1), false);
    {
        CropPreferencesWidget page;
        page.loadSettings();
        EXPECT_EQ(names(page), QStringList{"Deutsch"});
        // Removes the single row, which loading selected. The German file must then read as empty
        // while the English one keeps its line.
        page.removeCurrent();
        page.saveSettings();
    }
    EXPECT_EQ(read(cropFile("de")), QByteArray());
    EXPECT_EQ(read(cropFile("en")), QByteArray("English;4;3;300;Aspect\n"));

    // A language change between loading and saving (the general page saves first) does not
    // send the list to the other language's file.
    CurrentLanguage::set(Language(0), false);
    CropPreferencesWidget page;
    page.loadSettings();
    CurrentLanguage::set(Language(1), false);
    page.row(0)->cropSettings()->name = QStringLiteral("Still English");
    page.removeCurrent();
    page.saveSettings();
    // The page keeps the path it chose when loading, so it still names the English file although
    // German is the current language by now.
    EXPECT_EQ(page.sizesFile(), cropFile("en"));
    EXPECT_EQ(read(cropFile("en")), QByteArray());
    EXPECT_EQ(read(cropFile("de")), QByteArray());
}

// ---- Default settings ----

TEST_F(PrefsFiles, DefaultSettingsListedRemovedAndReset)
{
    const QString mine = user(QStringLiteral("defaults"));
    const QString factory = dir.path() + QStringLiteral("/system/defaults/defaults");
    // Must be set before a page is created, since the factory copies are looked for below this
    // folder.
    globals->systemHome = dir.path() + QStringLiteral("/system");
    QDir().mkpath(mine);
    QDir().mkpath(factory);
    const QByteArray user1 = settingsPacket(0.5), factoryRaw = settingsPacket(2.0);
    // Two names differ only in case, so the test needs a file system that respects case. Only the
    // exact "DefaultRaw.xmp" counts as built in; "defaultraw.xmp" is an ordinary file that can be
    // removed.
    for (const char* n : {"DefaultRaw.xmp", "DefaultRendered.xmp", "studio.xmp", "Extra.xmp", "defaultraw.xmp"})
        write(mine + "/" + n, user1);
    // This file and the next two must stay out of the list: one has another suffix, one is hidden
    // and one cannot be read as settings.
    write(mine + "/notes.txt", user1);
    write(mine + "/.old.xmp", user1);
    write(mine + "/Broken.xmp", "<not settings");
    write(factory + "/DefaultRaw.xmp", factoryRaw);

    {
        DefaultSettingsPreferencesWidget page;
        page.loadSettings();
        QStringList listed;
        for (int i = 0; i < page.m_formatList->rowCount(); ++i)
            listed << page.m_formatList->item(i, 0)->text();
        // The order ignores case, which puts "studio.xmp" last and keeps the two raw names
        // together.
        EXPECT_EQ(listed, (QStringList{"DefaultRaw.xmp", "defaultraw.xmp", "DefaultRendered.xmp", "Extra.xmp", "studio.xmp"}));
        EXPECT_EQ(page.m_removeButton->text(), QStringLiteral("Reset Current"));
        page.m_formatList->clearSelection();
        page.m_formatList->item(1, 0)->setSelected(true);
        EXPECT_EQ(page.m_removeButton->text(), QStringLiteral("Remove Current"));
        // Two adjacent rows go at once; the files stay until the dialog applies.
        page.m_formatList->item(3, 0)->setSelected(true);
        page.m_formatList->item(4, 0)->setSelected(true);
        page.m_formatList->item(1, 0)->setSelected(false);
        page.removeDefaultSettings();
        EXPECT_EQ(page.m_formatList->rowCount(), 3);
        EXPECT_TRUE(QFile::exists(mine + "/studio.xmp"));
        EXPECT_FALSE(page.m_removeButton->isEnabled());
        // The built-in file is marked once and its row stays, now pointing at the factory copy.
        page.m_formatList->item(0, 0)->setSelected(true);
        page.removeDefaultSettings();
        // The same row is selected and reset a second time; the list of pending resets must still
        // hold one entry.
        page.m_formatList->item(0, 0)->setSelected(true);
        page.removeDefaultSettings();
        EXPECT_EQ(page.pendingResets().size(), 1);
        EXPECT_EQ(page.row(0)->fileInfo().absoluteFilePath(), QFileInfo(factory + "/DefaultRaw.xmp").absoluteFilePath());
        EXPECT_EQ(page.m_formatList->item(0, 0)->text(), QStringLiteral("DefaultRaw.xmp"));
        // The rendered file has no factory copy: nothing is marked.
        page.m_formatList->clearSelection();
        page.m_formatList->item(2, 0)->setSelected(true);
        page.removeDefaultSettings();
        EXPECT_EQ(page.pendingResets().size(), 1);
        // Cancelled: the page goes unsaved.
    }
    EXPECT_TRUE(QFile::exists(mine + "/studio.xmp"));
    EXPECT_EQ(read(mine + "/DefaultRaw.xmp"), user1);

    DefaultSettingsPreferencesWidget page;
    page.loadSettings();
    page.saveSettings(); // nothing marked: no file touched
    // Five settings files, the text file, the hidden file and the broken one make eight.
    EXPECT_EQ(QDir(mine).entryList(QDir::Files | QDir::Hidden).size(), 8);
    page.m_formatList->clearSelection();
    page.m_formatList->item(4, 0)->setSelected(true); // studio
    page.removeDefaultSettings();
    page.m_formatList->item(0, 0)->setSelected(true); // DefaultRaw
    // Row 1 is deselected explicitly, so the reset covers "DefaultRaw.xmp" alone and
    // "defaultraw.xmp" survives.
    page.m_formatList->item(1, 0)->setSelected(false);
    page.removeDefaultSettings();
    page.saveSettings();
    EXPECT_FALSE(QFile::exists(mine + "/studio.xmp"));
    EXPECT_TRUE(QFile::exists(mine + "/defaultraw.xmp"));
    EXPECT_EQ(read(mine + "/DefaultRaw.xmp"), factoryRaw);
    // Only "studio.xmp" is gone from the eight. The reset file was replaced under its own name and
    // does not change the count.
    EXPECT_EQ(QDir(mine).entryList(QDir::Files | QDir::Hidden).size(), 7) << "no temporary file left";
}

TEST_F(PrefsFiles, FailedFactoryCopyKeepsTheUsersFile)
{
    const QString mine = user(QStringLiteral("defaults"));
    const QString factory = dir.path() + QStringLiteral("/system/defaults/defaults");
    globals->systemHome = dir.path() + QStringLiteral("/system");
    QDir().mkpath(mine);
    QDir().mkpath(factory);
    const QByteArray user1 = settingsPacket(0.5);
    write(mine + "/DefaultRendered.xmp", user1);
    write(factory + "/DefaultRendered.xmp", settingsPacket(3.0));
    DefaultSettingsPreferencesWidget page;
    page.loadSettings();
    // Acts on the row that loading selected, the only file here.
    page.removeDefaultSettings();
    ASSERT_EQ(page.pendingResets().size(), 1);
    // The factory copy became unreadable after it was marked (a folder in its place).
    ASSERT_TRUE(QFile::remove(factory + "/DefaultRendered.xmp"));
    // A folder at the same path still exists, so a mere check for existence would pass, yet it
    // cannot be read as a file. The save has to notice this before it gives up the user's copy.
    ASSERT_TRUE(QDir().mkpath(factory + "/DefaultRendered.xmp"));
    page.saveSettings();
    EXPECT_EQ(read(mine + "/DefaultRendered.xmp"), user1);
    EXPECT_EQ(QDir(mine).entryList(QDir::Files | QDir::Hidden), QStringList{"DefaultRendered.xmp"});
}

TEST_F(PrefsFiles, ViewingShowsTheFileReadOnly)
{
    // Static because the hook is a plain function pointer: the lambda may not capture, but it can
    // use a static local.
    static QString title;
    DefaultSettingsPreferencesWidget::s_runDialog = [](QDialog* d) {
        title = d->windowTitle();
        EXPECT_EQ(static_cast<CSettingsTreeDialog*>(d)->filename(), QStringLiteral("Studio.xmp"));
        return 0;
    };
    QDir().mkpath(user(QStringLiteral("defaults")));
    write(user(QStringLiteral("defaults/Studio.xmp")), settingsPacket(1.0));
    DefaultSettingsPreferencesWidget page;
    page.loadSettings();
    // Nothing is selected by hand; the button shows the row that loading selected.
    page.m_viewButton->click();
    EXPECT_EQ(title, QStringLiteral("View Default Settings"));
}

// ---- Copy sets ----

namespace {
// Names to give in turn. A null name cancels, and so does an empty list.
QStringList& copySetNames()
{
    static QStringList n;
    return n;
}

// Dialogs opened with the name "Copy Set" (adding) or an existing set's name (editing).
int& copySetsOffered()
{
    static int n = 0;
    return n;
}

// Answers without showing the dialog: it sets the name on it and reports Accepted. A cancelled
// dialog returns before the counter, so only accepted ones are counted.
int answerCopySet(CSettingsTreeDialog* d)
{
    if (copySetNames().isEmpty())
        return QDialog::Rejected;
    const QString name = copySetNames().takeFirst();
    if (name.isNull())
        return QDialog::Rejected;
    if (d->filename().startsWith(QStringLiteral("Copy Set")))
        ++copySetsOffered();
    d->filename(name);
    return QDialog::Accepted;
}

// Reads through the proxy, so the names come in the sorted order the user sees, which can differ
// from the order in workingList().
QStringList shown(CopySetPreferencesWidget& page)
{
    QStringList out;
    QAbstractItemModel* m = page.proxy();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, 0)).toString();
    return out;
}
} // namespace

// Under the library's palette the copy-set list's alternate rows stay dark enough for its text.
TEST_F(PrefsFiles, CopySetRowsKeepTheTextReadable)
{
    const QPalette before = QApplication::palette();
    // The palette is set before the page is built, and the view's palette is copied before the old
    // one returns, because changing the application's palette also reaches existing widgets.
    QApplication::setPalette(Ui_DummyPaletteEditingWidget::formPalette());
    CopySetPreferencesWidget page;
    const QPalette shown = page.copySetSettingsView->palette();
    QApplication::setPalette(before);
    EXPECT_TRUE(page.copySetSettingsView->alternatingRowColors());
    EXPECT_GE(shotcheck::contrast(shown.color(QPalette::Active, QPalette::Text), shown.color(QPalette::Active, QPalette::AlternateBase)),
              4.5);
}

TEST_F(PrefsFiles, CopySetsAddedRenamedAndRemovedOnApply)
{
    CopySetPreferencesWidget::s_runDialog = &answerCopySet;
    const QString folder = user(QStringLiteral("CopySets"));
    QDir().mkpath(folder);
    {
        CopySetPreferencesWidget page;
        page.loadSettings();
        EXPECT_FALSE(page.editButton->isEnabled());
        EXPECT_FALSE(page.removeButton->isEnabled());
        copySetNames() = QStringList{"Copy Set", "Copy Set", QString()};
        copySetsOffered() = 0;
        for (int i = 0; i < 3; ++i)
            page.addButton->click();
        EXPECT_EQ(copySetsOffered(), 2);
        EXPECT_EQ(shown(page), (QStringList{"Copy Set", "Copy Set_1"}));
        // Renaming the second to "Copy Set" gives it Copy Set_1 again.
        page.copySetSettingsView->setCurrentIndex(page.proxy()->index(1, 0));
        copySetNames() = QStringList{"Copy Set"};
        page.editButton->click();
        // Here the edited set's own old name counts as free, unlike the crop sizes, where the same
        // rename moves on to the next number.
        EXPECT_EQ(shown(page), (QStringList{"Copy Set", "Copy Set_1"}));
        // The set is marked as modified even though its name ended up the same.
        EXPECT_TRUE(page.workingList().at(1)->modified);
        // While the page lives the manager looks hotkeys up in its list.
        page.workingList().at(0)->hotkey = QKeySequence(QStringLiteral("Ctrl+Alt+1"));
        QKeySequence key(QStringLiteral("Ctrl+Alt+1"));
        QString owner;
        EXPECT_TRUE(globals->copySetDataController->hotkeyInUse(key, owner));
        EXPECT_EQ(owner, QStringLiteral("CopySet|Copy Set"));
        // The key above was found in the page's working list; the controller's own list is still
        // empty, as nothing has been applied.
        EXPECT_EQ(globals->copySetDataController->count(), 0);
        page.saveSettings();
        // Saving does not end the editing state. That happens when the page is destroyed, which is
        // why the block closes before the next checks.
        EXPECT_TRUE(globals->copySetDataController->editing);
    }
    EXPECT_FALSE(globals->copySetDataController->editing);
    EXPECT_EQ(globals->copySetDataController->editList, nullptr);
    ASSERT_EQ(globals->copySetDataController->count(), 2);
    EXPECT_TRUE(QFile::exists(folder + "/Copy Set.xmp"));
    EXPECT_TRUE(QFile::exists(folder + "/Copy Set_1.xmp"));

    // Removing and cancelling keeps the set; removing and applying deletes its file.
    for (bool apply : {false, true}) {
        CopySetPreferencesWidget page;
        page.loadSettings();
        EXPECT_EQ(shown(page), (QStringList{"Copy Set", "Copy Set_1"}));
        page.copySetSettingsView->setCurrentIndex(page.proxy()->index(0, 0));
        page.enableButtons();
        EXPECT_TRUE(page.removeButton->isEnabled());
        page.removeButton->click();
        EXPECT_EQ(shown(page), QStringList{"Copy Set_1"});
        if (apply)
            page.saveSettings();
    }
    EXPECT_FALSE(QFile::exists(folder + "/Copy Set.xmp"));
    EXPECT_TRUE(QFile::exists(folder + "/Copy Set_1.xmp"));
    EXPECT_EQ(globals->copySetDataController->count(), 1);
    QKeySequence key(QStringLiteral("Ctrl+Alt+1"));
    QString owner;
    // The removed set was the one holding this key, so the key must be free again.
    EXPECT_FALSE(globals->copySetDataController->hotkeyInUse(key, owner));
}

// A name made unique is checked against every set again: with A_1 listed before A, a new A is
// A_2, not a second A_1 whose file would replace the first one's.
TEST_F(PrefsFiles, AUniqueCopySetNameIsCheckedAgainstEverySetAgain)
{
    CopySetPreferencesWidget::s_runDialog = &answerCopySet;
    const QString folder = user(QStringLiteral("CopySets"));
    QDir().mkpath(folder);
    CopySetPreferencesWidget page;
    page.loadSettings();
    // The names are added in the order A_1, A, A but shown sorted. The last one finds A taken,
    // then A_1 taken, and becomes A_2.
    copySetNames() = QStringList{"A_1", "A", "A"};
    for (int i = 0; i < 3; ++i)
        page.addButton->click();
    EXPECT_EQ(shown(page), (QStringList{"A", "A_1", "A_2"}));
    page.saveSettings();
    // The page still exists here, so the controller holds the applied sets right after saving.
    EXPECT_EQ(globals->copySetDataController->count(), 3);
    EXPECT_EQ(QDir(folder).entryList({"*.xmp"}, QDir::Files, QDir::Name), (QStringList{"A.xmp", "A_1.xmp", "A_2.xmp"}));
}

TEST_F(PrefsFiles, OkRewritesEveryCopySetFile)
{
    const QString folder = user(QStringLiteral("CopySets"));
    QDir().mkpath(folder);
    auto* set = new CopySetData;
    set->settings = new Settings(true);
    set->name = set->displayName = QStringLiteral("Portrait");
    auto* list = new QList<CopySetData*>{set};
    globals->copySetDataController->addList(list);
    // Deletes only the list object. The set it points to is not deleted with it and must stay
    // alive for the controller.
    delete list;
    // Written after the set was added, so the text on disk differs from the set in memory. No page
    // changes the set, so only a rewrite on OK can replace it.
    write(folder + "/Portrait.xmp", "stale");
    {
        // The dialog is destroyed at the end of the block, so the checks see the state after both
        // accepting and closing.
        PreferencesDialog d;
        d.accept();
    }
    EXPECT_NE(read(folder + "/Portrait.xmp"), QByteArray("stale"));
    EXPECT_EQ(globals->copySetDataController->count(), 1);
}

LMV_XDG_SANDBOX_MAIN
#include "moc_PreferencesFixture.cpp"
