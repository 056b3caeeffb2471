// The metadata change commit, the keyword panel and the property cells on versions of generated
// photographs in a catalogue on disk: what each edit writes, as one undo step, read back from the
// catalogue; edits that must write nothing; and the keyword panel's display of the selection.
#include "MetadataFixture.h"

#include "UI/Metadata/ButtonPropertyCells.h"
#include "UI/Metadata/CComboPropertyCell.h"
#include "UI/Metadata/CDateTimePropertyCell.h"
#include "UI/Metadata/CExifWidget.h"
#include "UI/Panels/CIconButton.h"
#include "UI/Metadata/CKeywordPropertyCell.h"
#include "UI/Metadata/CLabelPropertyCell.h"
#include "UI/Metadata/CMultiLinePropertyCell.h"
#include "UI/Metadata/CSingleLinePropertyCell.h"
#include "Keywords/IptcDataDisplay.h"
#include "UI/Metadata/KeywordSettingsWidget.h"
#include "lens/LensDB.h"
#include "lens/LensNodes.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace metafixture;

// The fixture header only declares the list; each test program has to define it once.
QList<DbID> metafixture::g_selected;

// The panels take their selection from this function, so a test selects versions by filling
// g_selected. The argument makes no difference here.
QList<DbID> GlobalsServices::topWindowVersions(bool)
{
    return g_selected;
}

namespace {

// The event goes straight to the widget's filters and handlers, so a commit on focus loss can be
// tested without a shown window or real focus. hasFocus() does not change through it.
void focusOut(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

// Only the press is sent, without a release; the text is what an editor inserts, the key code what
// the filters test.
void press(QWidget* w, int key, const QString& text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &down);
}

// Adds to the import fixture the installed support files and a ready keyword panel for one
// version.
class MetadataEdits : public Metadata
{
protected:
    void SetUp() override
    {
        Metadata::SetUp();
        // LMV_STAGE_DIR has to be a string literal given by the build, as it is joined with the
        // path at compile time.
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
    }

    // A keyword panel in single-version mode showing `id`.
    std::unique_ptr<KeywordSettingsWidget> singlePanel(const DbID& id)
    {
        auto panel = std::make_unique<KeywordSettingsWidget>(QStringLiteral("keywordlist"));
        // The mode comes first: versionHover() returns without loading anything while it is off.
        panel->setSingleVersionMode(true);
        panel->versionHover(version(id));
        return panel;
    }
};

} // namespace

// ---- the commit ----

TEST_F(MetadataEdits, InvalidIdLogsAndMakesNoStep)
{
    const QList<DbID> v = importPhotos(1);
    // The catalogue part, the version part and then both are unset; each of them alone has to stop
    // the commit.
    for (const DbID& bad : {DbID(0, v[0].id), DbID(v[0].db, 0), DbID()}) {
        LogCapture log;
        const int before = stack()->count();
        CExifWidget::dataChanged(bad, mainOptions([](OptionList& o) { o.setString("Headline", 0, "never"); }));
        EXPECT_EQ(stack()->count(), before);
        EXPECT_TRUE(log.lines().contains("CExifWidget::dataChanged() has an invalid ID")) << log.lines().join('|').toStdString();
    }
    // The valid version of the same catalogue still has the headline from the import.
    EXPECT_EQ(single(v[0], "Headline"), "Headline 0");
}

TEST_F(MetadataEdits, EachCommitIsOneUndoStepKeptOnDisk)
{
    const QList<DbID> v = importPhotos(2);
    EXPECT_EQ(single(v[0], "Headline"), "Headline 0") << "the IPTC headline came in with the import";
    CExifWidget::dataChanged(v[0], mainOptions([](OptionList& o) { o.setString("Headline", 0, "First"); }));
    // The second change of the same option must not merge with the first, or the undo below would
    // skip "First".
    CExifWidget::dataChanged(v[0], mainOptions([](OptionList& o) { o.setString("Headline", 0, "Second"); }));
    ASSERT_EQ(stack()->count(), 2);
    EXPECT_EQ(stack()->text(0), "Metadata Updated");
    EXPECT_EQ(stack()->text(1), "Metadata Updated");
    // Reading through a separate connection shows that the value reached the file and not just the
    // memory of the library.
    EXPECT_EQ(singleFromDisk(v[0], "Headline"), "Second");
    EXPECT_EQ(singleFromDisk(v[1], "Headline"), "Headline 1") << "only the one version";
    stack()->undo();
    EXPECT_EQ(singleFromDisk(v[0], "Headline"), "First");
    stack()->undo();
    EXPECT_EQ(singleFromDisk(v[0], "Headline"), "Headline 0");
}

// ---- the keyword panel, one version ----

TEST_F(MetadataEdits, ImportedKeywordsShowInDisplayForm)
{
    const QList<DbID> v = importPhotos(1);
    // One keyword comes from the XMP packet and one from the IPTC block of the generated
    // photograph; both end up in the same option.
    EXPECT_EQ(multi(v[0], "keywordlist"), "imported,iptc");
    // A change list entry without "-" adds, so the two imported keywords stay.
    seed(v, "keywordlist", "x;y");
    auto panel = singlePanel(v[0]);
    EXPECT_EQ(panel->loadedText(), "imported,iptc,x;y");
    EXPECT_EQ(panel->keywordEdit()->toPlainText(), "imported, iptc, x; y");
    // The counts are keyed by the stored form, without the blank the editor shows after ";".
    EXPECT_EQ(panel->counts().value("x;y"), 1);
}

TEST_F(MetadataEdits, SingleVersionEditsWriteTheirChangeList)
{
    struct Case {
        const char* name;
        QString stored;        // change list seeded onto a version without keywords
        QString typed;         // the editor's text when the edit ends
        int steps;             // undo steps made
        QString changeList;    // the option in the step's delta
        QString after;         // the stored values afterwards
    };
    // In "edited", "z" is missing from the text and "w" is unknown, which gives "-z,w". Known
    // values are struck with all their repeats, so a second "z" leaves an empty list, but the text
    // differs from the loaded one and a step is made. Repeats of a new value stay in the list,
    // "q,q", and are stored once. "-z" and "-foo" are left out, since they would read as removals.
    const QList<Case> cases = {
        {"edited", "x;y,z", "x; y, w", 1, "-z,w", "w,x;y"},
        {"unchanged", "x;y,z", "x; y, z", 0, "", "x;y,z"},
        {"levels retyped without blanks", "x;y,z", "x;y,z", 0, "", "x;y,z"},
        {"new value typed twice", "x;y,z", "x; y, z, q, q", 1, "q,q", "q,x;y,z"},
        {"present value typed twice", "x;y,z", "x;y, z, z", 1, "", "x;y,z"},
        {"all removed", "x;y,z", "", 1, "-x;y,-z", ""},
        {"ampersand and angle kept", "R&D,a<b", "a<b, R&D", 0, "", "R&D,a<b"},
        {"leading minus left out", "x;y,z", "x; y, z, -z, -foo", 1, "", "x;y,z"},
    };
    // Each case has a photograph of its own, so no case sees values left by another.
    const QList<DbID> v = importPhotos(cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The imported keywords are taken off first, so that the version holds just the values of
        // the case. seed() clears the stack, and the step count starts at 0.
        seed({v[i]}, "keywordlist", "-imported,-iptc");
        seed({v[i]}, "keywordlist", c.stored);
        // The panel reads the values when it is loaded, so it has to be made after the seeding.
        auto panel = singlePanel(v[i]);
        panel->keywordEdit()->setPlainText(c.typed);
        LogCapture log;
        focusOut(panel->keywordEdit());
        // The checks below read the command at index 0, which exists only if the count is right.
        ASSERT_EQ(stack()->count(), c.steps);
        if (c.steps) {
            EXPECT_EQ(stack()->text(0), "Add/Remove MetaData");
            EXPECT_EQ(pushedValue(0, "keywordlist"), c.changeList);
        }
        EXPECT_EQ(multi(v[i], "keywordlist"), c.after);
        if (QString(c.name).startsWith("leading minus")) {
            // The value that was left out is named in exactly one log line, so the user's text
            // does not vanish without a trace.
            EXPECT_EQ(log.lines().filter("-foo").size(), 1) << log.lines().join('|').toStdString();
        }
        if (c.steps) {
            stack()->undo();
            // The stored lists in the table are written in the order in which multi() sorts, so
            // they can be compared directly.
            EXPECT_EQ(multi(v[i], "keywordlist"), QStringList(c.stored.split(',', Qt::SkipEmptyParts)).join(','))
                << "undo restores the values";
        }
        stack()->clear();
    }
}

TEST_F(MetadataEdits, EscapedValuesShowAsTyped)
{
    const QList<DbID> v = importPhotos(1);
    seed(v, "keywordlist", "-imported,-iptc,R&D,a<b,c>d");
    auto panel = singlePanel(v[0]);
    // The characters come back unescaped. The panel lists "R&D" last, whereas multi() sorts by
    // character code and puts the capital first, as in the table of the test above.
    EXPECT_EQ(panel->keywordEdit()->toPlainText(), "a<b, c>d, R&D");
}

TEST_F(MetadataEdits, CommaIsTypedAndReturnEndsTheEdit)
{
    const QList<DbID> v = importPhotos(1);
    auto panel = singlePanel(v[0]);
    QTextEdit* edit = panel->keywordEdit();
    // Typed text goes in at the cursor, which has to be moved behind the loaded values first.
    edit->moveCursor(QTextCursor::End);
    press(edit, Qt::Key_Comma, ",");
    for (const QChar ch : QStringLiteral("sky"))
        press(edit, ch.unicode(), ch);
    // The comma stands without a blank here, as typed; blanks after commas are added only when
    // values are loaded.
    EXPECT_EQ(edit->toPlainText(), "imported, iptc,sky");
    EXPECT_EQ(stack()->count(), 0) << "the comma does not end the edit";
    // The editor has no focus in this test, so the key itself commits through endEdit(). The next
    // test takes the other way, through the loss of focus.
    press(edit, Qt::Key_Return, "\r");
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(pushedValue(0, "keywordlist"), "sky");
    EXPECT_FALSE(edit->toPlainText().contains('\n'));
    EXPECT_EQ(multi(v[0], "keywordlist"), "imported,iptc,sky");
    // The text still differs from what was loaded, so another step may follow; only the missing
    // line break matters here.
    press(edit, Qt::Key_Enter, "\r");
    EXPECT_FALSE(edit->toPlainText().contains('\n'));
}

TEST_F(MetadataEdits, ReturnWithFocusMakesOneStep)
{
    const QList<DbID> v = importPhotos(1);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new KeywordSettingsWidget(QStringLiteral("keywordlist"), &window);
    layout->addWidget(panel);
    panel->setSingleVersionMode(true);
    panel->versionHover(version(v[0]));
    window.show();
    // Qt gives the focus only within an active window, so the window is shown and activated and
    // the events are processed before the focus is checked.
    QApplication::setActiveWindow(&window);
    panel->keywordEdit()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->keywordEdit()->hasFocus());
    panel->keywordEdit()->setPlainText("imported, iptc, sea");
    QTest::keyClick(panel->keywordEdit(), Qt::Key_Return);
    // Return takes the focus away, and that commits. A commit by the key as well would show as a
    // second step with an empty change list, since the loaded text is not renewed by the first.
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(multi(v[0], "keywordlist"), "imported,iptc,sea");
}

TEST_F(MetadataEdits, AddKeywordAppendsAndCommits)
{
    struct Case {
        QString text;
        QString after;
    };
    // A trailing comma is not doubled and a missing one is added. With the editor emptied, the
    // imported keywords count as removed, so "new" is all that remains.
    const QList<Case> cases = {{"imported, iptc,", "imported,iptc,new"},
                               {"imported, iptc", "imported,iptc,new"},
                               {"", "new"}};
    const QList<DbID> v = importPhotos(cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        auto panel = singlePanel(v[i]);
        panel->keywordEdit()->setPlainText(cases[i].text);
        panel->addKeyword("new");
        EXPECT_EQ(multi(v[i], "keywordlist"), cases[i].after) << cases[i].text.toStdString();
        stack()->clear();
    }
}

TEST_F(MetadataEdits, CommitWithoutAnyLoadedVersionIsDropped)
{
    importPhotos(1);
    // versionHover() is never called on this panel, so it has no version, while "orphan" differs
    // from its empty loaded text. Only the test for a null version stops the write.
    KeywordSettingsWidget panel(QStringLiteral("keywordlist"));
    panel.setSingleVersionMode(true);
    panel.keywordEdit()->setPlainText("orphan");
    focusOut(panel.keywordEdit());
    panel.addKeyword("more");
    EXPECT_EQ(stack()->count(), 0);
}

// ---- the keyword panel, the selection ----

TEST_F(MetadataEdits, SelectionColoursPartlyCarriedValues)
{
    const QList<DbID> v = importPhotos(3);
    seed(v, "keywordlist", "-imported,-iptc,all");
    seed({v[0]}, "keywordlist", "hotonly");
    seed({v[1], v[2]}, "keywordlist", "two");
    // The panel has to exist before the hotness changes, as it loads through that signal, and
    // g_selected has to be filled by then, as the slot reads it.
    KeywordSettingsWidget panel(QStringLiteral("keywordlist"));
    g_selected = v;
    Commander::instance()->setHotness(version(v[0]));
    // With several versions selected the loaded text is the coloured HTML and not the stored list.
    const QString html = panel.loadedText();
    EXPECT_TRUE(html.contains("all, ")) << html.toStdString();
    // The value carried by all three must not stand inside a colour element.
    EXPECT_FALSE(html.contains("'>all<"));
    EXPECT_TRUE(html.contains("<font color='#8DB98D'>hotonly</font>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<font color='#BC8B8D'>two</font>")) << html.toStdString();
    EXPECT_EQ(panel.counts(), (QMap<QString, int>{{"all", 3}, {"hotonly", 1}, {"two", 2}}));
    // Every value is followed by ", ", the last one too.
    EXPECT_EQ(panel.keywordEdit()->toPlainText(), "all, hotonly, two, ");

    // Leaving without a change still makes one step, with an empty change list.
    focusOut(panel.keywordEdit());
    // The plain text is compared with HTML and differs, yet all three known values are found in
    // it, so nothing is left to remove or add.
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), "Add/Remove MetaData");
    EXPECT_EQ(pushedValue(0, "keywordlist"), "");
    EXPECT_EQ(multi(v[0], "keywordlist"), "all,hotonly");
    EXPECT_EQ(multi(v[1], "keywordlist"), "all,two");

    // Taking "two" off and adding "sea" goes to all three; "hotonly" stays on the hot one only.
    stack()->clear();
    panel.keywordEdit()->setPlainText("all, hotonly, sea");
    focusOut(panel.keywordEdit());
    ASSERT_EQ(stack()->count(), 1);
    // "hotonly" is known and still in the text, so it does not enter the change list; otherwise
    // the other two versions would receive it. "two" is known and missing, "sea" is new.
    EXPECT_EQ(pushedValue(0, "keywordlist"), "-two,sea");
    EXPECT_EQ(multi(v[0], "keywordlist"), "all,hotonly,sea");
    EXPECT_EQ(multi(v[1], "keywordlist"), "all,sea");
    EXPECT_EQ(multi(v[2], "keywordlist"), "all,sea");
}

TEST_F(MetadataEdits, OneSelectedVersionShowsNoColours)
{
    const QList<DbID> v = importPhotos(2);
    seed({v[0]}, "keywordlist", "x;y");
    KeywordSettingsWidget panel(QStringLiteral("keywordlist"));
    g_selected = {v[0]};
    Commander::instance()->setHotness(version(v[0]));
    // For a selection of one the loaded text stays the stored list, so an unchanged text can be
    // recognised as such.
    EXPECT_EQ(panel.loadedText(), "imported,iptc,x;y");
    EXPECT_EQ(panel.keywordEdit()->toPlainText(), "imported, iptc, x; y");
    EXPECT_FALSE(panel.keywordEdit()->toHtml().contains("#8DB98D"));
}

TEST_F(MetadataEdits, SelectionCommitNeedsTheHotVersionAndASelection)
{
    const QList<DbID> v = importPhotos(2);
    KeywordSettingsWidget panel(QStringLiteral("keywordlist"));
    g_selected = {v[0]};
    Commander::instance()->setHotness(version(v[0]));
    // Another version became hot without the panel hearing of it.
    QSignalBlocker quiet(Commander::instance());
    // The member is set directly, since setHotness() would tell the panel to load the other
    // version. The panel's loaded id is now no longer that of the hot version, and the commit is
    // refused.
    Commander::instance()->hotVersion = version(v[1]);
    panel.keywordEdit()->setPlainText("imported, iptc, lost");
    focusOut(panel.keywordEdit());
    EXPECT_EQ(stack()->count(), 0);
    Commander::instance()->hotVersion = version(v[0]);
    // The hot version is the loaded one again, so this time the empty selection alone prevents the
    // write.
    g_selected.clear();
    panel.keywordEdit()->setPlainText("imported, iptc, lost");
    focusOut(panel.keywordEdit());
    EXPECT_EQ(stack()->count(), 0) << "nothing selected";
    EXPECT_EQ(multi(v[0], "keywordlist"), "imported,iptc");
}

// ---- property cells ----

TEST_F(MetadataEdits, MultiLineReturnWritesWithoutALineBreak)
{
    const QList<DbID> v = importPhotos(1);
    IptcDataDisplay display;
    QWidget parent;
    CMultiLinePropertyCell cell("description", &display, &parent);
    cell.setReadOnly(false);
    cell.update(display, version(v[0]));
    QTextEdit* edit = cell.multiLineWidget()->editor();
    edit->setPlainText("A quiet harbour");
    press(edit, Qt::Key_Return, "\r");
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), "Metadata Updated");
    // The description is stored with a language prefix, which the editor does not show.
    EXPECT_EQ(single(v[0], "description"), "x-default|A quiet harbour");
    EXPECT_EQ(edit->toPlainText(), "A quiet harbour");
    // The reload makes the stored description the shown one, against which the next ending is
    // compared.
    cell.update(display, version(v[0]));
    press(edit, Qt::Key_Enter, "\r");
    EXPECT_EQ(stack()->count(), 1) << "the shown value again writes nothing";
}

// The description editor commits only what an ending of the edit left pending: a later key that
// ends nothing takes the pending commit back, and an editor without a cell commits nowhere.
TEST_F(MetadataEdits, MultiLineCommitsOnlyWhenAnEndingOfTheEditIsPending)
{
    const QList<DbID> v = importPhotos(1);
    IptcDataDisplay display;
    QWidget parent;
    CMultiLinePropertyCell cell("description", &display, &parent);
    cell.setReadOnly(false);
    cell.update(display, version(v[0]));
    PropertyCellMultiLineWidget* widget = cell.multiLineWidget();
    widget->editor()->setPlainText("A quiet harbour");
    press(widget->editor(), Qt::Key_Space, " ");
    // The text has changed and the slot is called directly, so only the missing ending of an edit
    // holds the commit back.
    widget->editChanged();
    EXPECT_EQ(stack()->count(), 0) << "a typed key ends no edit";
    focusOut(widget->editor());
    ASSERT_EQ(stack()->count(), 1) << "the focus loss ends it";

    // This editor belongs to no cell; its endings must neither crash nor write, and the count
    // stays at the one step made above.
    PropertyCellMultiLineWidget alone;
    alone.editor()->setPlainText("A quiet harbour at dusk");
    focusOut(alone.editor());
    press(alone.editor(), Qt::Key_Return, "\r");
    EXPECT_EQ(alone.editor()->toPlainText(), "A quiet harbour at dusk");
    EXPECT_EQ(stack()->count(), 1);
}

TEST_F(MetadataEdits, SingleLineComparesUnsimplifiedAndWritesSimplified)
{
    struct Case {
        QString typed;
        int steps;
        QString stored;
    };
    // "Headline 0 " with its trailing blank differs from the shown text and is written, although
    // its simplified form equals the old value. Inner runs of blanks shrink to one: "  Head   line
    // " is stored as "Head line".
    const QList<Case> cases = {{"Headline 0", 0, "Headline 0"},
                               {"Headline 0 ", 1, "Headline 0"},
                               {"  Head   line  ", 1, "Head line"}};
    const QList<DbID> v = importPhotos(1);
    // The cells keep a pointer to the display, so it is declared ahead of them and outlives them.
    IptcDataDisplay display;
    QWidget parent;
    for (const Case& c : cases) {
        CSingleLinePropertyCell cell("Headline", &display, &parent);
        cell.setReadOnly(false);
        cell.update(display, version(v[0]));
        cell.editor()->setText(c.typed);
        cell.lineEditEditingFinished();
        EXPECT_EQ(stack()->count(), c.steps) << c.typed.toStdString();
        EXPECT_EQ(single(v[0], "Headline"), c.stored);
        // Undoing brings "Headline 0" back, from which each case has to start.
        while (stack()->canUndo())
            stack()->undo();
        stack()->clear();
    }
}

TEST_F(MetadataEdits, CompletionMenuListsTenSuggestions)
{
    const QList<DbID> v = importPhotos(2);
    IptcDataDisplay display;
    {
        std::unique_ptr<QMenu> menu(IPropertyCell::suggestionMenu(&display, "City", version(v[0])));
        // No version has a city yet, so the menu holds one entry, the placeholder.
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), "no suggestions available");
    }
    QStringList fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen << QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
    // The values are put on the other version: suggestions come from the whole catalogue and not
    // just from the version being edited.
    seed({v[1]}, "keywordlist", fifteen.join(','));
    std::unique_ptr<QMenu> menu(IPropertyCell::suggestionMenu(&display, "keywordlist", version(v[0])));
    // Fifteen seeded values are more than kMaxSuggestions, so the menu is cut off at 10.
    EXPECT_EQ(menu->actions().size(), 10);

    // Choosing one in the real menu of a filled single-line field appends it after ", ".
    seed({v[1]}, "City", "Oslo");
    QWidget parent;
    CSingleLinePropertyCell cell("City", &display, &parent);
    cell.setReadOnly(false);
    parent.show();
    cell.update(display, version(v[0]));
    cell.editor()->setText("Bergen");
    // "Bergen" is committed before the menu opens, and the stack is cleared so that the choice
    // from the menu is the only step counted. "Bergen" thereby becomes a suggestion itself, next
    // to "Oslo".
    cell.lineEditEditingFinished();
    stack()->clear();
    bool opened = false;
    // The menu runs its own event loop and contextMenuRequested() returns only after it closes.
    // The timer fires inside that loop and makes the choice from there.
    QTimer::singleShot(50, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no menu is up, opened stays false and the assertion after the call reports it.
        if (!popup)
            return;
        opened = true;
        EXPECT_EQ(popup->actions().size(), 2);
        // The first entry is "Oslo", as the stored result "Bergen, Oslo" shows; Return chooses it
        // and closes the menu.
        popup->setActiveAction(popup->actions().value(0));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    // These three state what the menu needs: an editable, visible field and a valid version. If
    // the menu fails to open, they narrow down the cause.
    EXPECT_FALSE(cell.editor()->isReadOnly());
    EXPECT_TRUE(cell.editor()->isVisible());
    EXPECT_TRUE(version(v[0])->valid());
    cell.contextMenuRequested(QPoint());
    ASSERT_TRUE(opened);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(single(v[0], "City"), "Bergen, Oslo");
}

TEST_F(MetadataEdits, DateTimeCellWritesOnlyRealChanges)
{
    const QList<DbID> v = importPhotos(3);
    IptcDataDisplay display;
    QWidget parent;
    // An unset date shows the minimum and stays unset.
    {
        EXPECT_EQ(single(v[0], "DigitizedDateTime"), "2021-06-05 10:20:30.000") << "the EXIF date came in";
        CDateTimePropertyCell cell("GPSTimeStamp", &display, &parent);
        cell.setReadOnly(false);
        cell.update(display, version(v[0]));
        // The year 1000 is only what the editor shows for a missing date; ending the edit must not
        // store it.
        EXPECT_EQ(cell.editor()->dateTime(), QDateTime(QDate(1000, 1, 1), QTime(0, 0, 0)));
        EXPECT_EQ(cell.editor()->toolTip(), "Date and Time are not set");
        cell.dateTimeEditingFinished();
        EXPECT_EQ(stack()->count(), 0);
    }
    // A stored SQL date: unchanged writes nothing, a change of seconds writes the whole text.
    seed({v[1]}, "DigitizedDateTime", "2021-06-05 10:20:30.250");
    {
        CDateTimePropertyCell cell("DigitizedDateTime", &display, &parent);
        cell.setReadOnly(false);
        cell.update(display, version(v[1]));
        EXPECT_EQ(cell.editor()->dateTime().time(), QTime(10, 20, 30, 250));
        cell.dateTimeEditingFinished();
        EXPECT_EQ(stack()->count(), 0) << "milliseconds alone never write";
        // Other milliseconds in the same second: still nothing to write.
        for (int ms : {0, 249, 251, 999}) {
            // The first 19 characters, "2021-06-05 10:20:30", are the same for all of these
            // values.
            cell.editor()->setDateTime(QDateTime(QDate(2021, 6, 5), QTime(10, 20, 30, ms)));
            cell.dateTimeEditingFinished();
            EXPECT_EQ(stack()->count(), 0) << "milliseconds alone never write: " << ms;
        }
        EXPECT_EQ(single(v[1], "DigitizedDateTime"), "2021-06-05 10:20:30.250");
        cell.editor()->setDateTime(QDateTime(QDate(2021, 6, 5), QTime(10, 20, 30, 250)));
        // Seven seconds on 30.250 give 37.250: the milliseconds do not trigger a write, but they
        // are kept when one happens.
        cell.editor()->setDateTime(cell.editor()->dateTime().addSecs(7));
        cell.dateTimeEditingFinished();
        ASSERT_EQ(stack()->count(), 1);
        EXPECT_TRUE(single(v[1], "DigitizedDateTime").startsWith("2021-06-05 10:20:37.250"))
            << single(v[1], "DigitizedDateTime").toStdString();
    }
    stack()->clear();
    // Stored without milliseconds, or with an offset after the seconds: the same first 19
    // characters, so nothing is written.
    for (const char* stored : {"2021-06-05 10:20:30", "2021-06-05 10:20:30+02:00", "2021-06-05 10:20:30.5"}) {
        SCOPED_TRACE(stored);
        seed({v[1]}, "DigitizedDateTime", stored);
        CDateTimePropertyCell cell("DigitizedDateTime", &display, &parent);
        cell.setReadOnly(false);
        cell.update(display, version(v[1]));
        // The cell must have understood the stored form. Otherwise the missing step below would
        // prove nothing about the comparison.
        ASSERT_EQ(cell.editor()->dateTime().time().second(), 30);
        cell.dateTimeEditingFinished();
        EXPECT_EQ(stack()->count(), 0);
        EXPECT_EQ(single(v[1], "DigitizedDateTime"), stored);
    }
    // A date stored in another form is written anew in the SQL form.
    seed({v[2]}, "DigitizedDateTime", "2021-06-05T10:20:30");
    {
        CDateTimePropertyCell cell("DigitizedDateTime", &display, &parent);
        cell.setReadOnly(false);
        cell.update(display, version(v[2]));
        // The "T" between date and time lies within the first 19 characters, where the SQL form
        // has a blank, so ending the edit writes even though the time is unchanged.
        cell.dateTimeEditingFinished();
        ASSERT_EQ(stack()->count(), 1);
        EXPECT_TRUE(single(v[2], "DigitizedDateTime").startsWith("2021-06-05 10:20:30.000"))
            << single(v[2], "DigitizedDateTime").toStdString();
    }
}

TEST_F(MetadataEdits, LensDropDownListsTheCamerasLenses)
{
    QList<DbID> v = importPhotos(1);
    const QList<DbID> unknown = importPhotos(1, "Nobody", "Unknown 1");
    LensDB lenses;
    CameraNode camera;
    camera.exifMaker = "Acme";
    camera.model = "Cam One";
    // The mount ties the camera to its lenses: both lenses below name the same one. Maker and
    // model equal the defaults of importPhotos(), so the imported photograph counts as taken with
    // this camera.
    camera.mounts = {"acme mount"};
    ASSERT_TRUE(lenses.insertOrUpdateCamera(camera));
    for (const char* name : {"Acme 35mm", "Acme 50mm"}) {
        LensNode lens;
        lens.name = name;
        lens.mounts = {"acme mount"};
        lens.focalMin = lens.focalMax = 35;
        ASSERT_TRUE(lenses.insertOrUpdateLens(lens));
    }
    LensDB* saved = globals->lensDb;
    // The global points to a local database until the end of the test, where the saved pointer is
    // put back.
    globals->lensDb = &lenses;
    IptcDataDisplay display;
    QWidget parent;

    CComboPropertyCell none("lens", &display, &parent);
    none.setReadOnly(false);
    DbID other;
    // importPhotos() returns every version in the catalogue, the first import's included. The one
    // not in v is the photograph of the unknown camera.
    for (const DbID& id : unknown)
        if (!v.contains(id))
            other = id;
    none.update(display, version(other));
    // The list is filled when the slot is called and not by update(). For a camera without an
    // entry in the database it stays empty.
    none.comboCurrentHighlightedChanged(QString());
    EXPECT_EQ(none.comboBox()->count(), 0);
    EXPECT_EQ(stack()->count(), 0);

    CComboPropertyCell cell("lens", &display, &parent);
    cell.setReadOnly(false);
    cell.update(display, version(v[0]));
    cell.comboCurrentHighlightedChanged(QString());
    ASSERT_EQ(cell.comboBox()->count(), 2);
    // Filling the list makes its first entry current, which must not count as the user's choice.
    EXPECT_EQ(cell.comboBox()->currentText(), "Acme 35mm");
    EXPECT_EQ(stack()->count(), 0) << "filling makes no write";
    cell.comboCurrentHighlightedChanged(QString());
    EXPECT_EQ(cell.comboBox()->count(), 2) << "once per update";
    // Only now does the current entry change after the filling, and that is written.
    cell.comboBox()->setCurrentIndex(1);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(single(v[0], "lens"), "Acme 50mm");
    globals->lensDb = saved;
}

TEST_F(MetadataEdits, RefreshClearingFocusWritesToThePreviousVersion)
{
    const QList<DbID> v = importPhotos(2);
    CExifWidget panel;
    panel.setExifProperties({"Headline"});
    panel.show();
    QApplication::setActiveWindow(&panel);
    Commander::instance()->setHotness(version(v[0]));
    // The panel makes the cells from the property list; an option without a special cell gets the
    // single-line one.
    auto* cell = qobject_cast<CSingleLinePropertyCell*>(panel.cells().value(0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->editor()->text(), "Headline 0");
    EXPECT_FALSE(cell->editor()->isReadOnly());
    cell->editor()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(cell->editor()->hasFocus());
    // The text is changed while the editor has the focus, so nothing has been committed yet.
    cell->editor()->setText("Edited before leaving");
    // The new hot version makes the panel refresh, which takes the focus from the editor. The
    // commit this causes has to reach v[0], still loaded in the cell, before v[1] takes its place.
    Commander::instance()->setHotness(version(v[1]));
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(single(v[0], "Headline"), "Edited before leaving");
    EXPECT_EQ(single(v[1], "Headline"), "Headline 1");
    EXPECT_EQ(cell->editor()->text(), "Headline 1");
}

TEST_F(MetadataEdits, NullUpdatesEmptyOrHideTheEditors)
{
    const QList<DbID> v = importPhotos(1);
    IptcDataDisplay display;
    QWidget parent;
    // A child of a hidden parent is never visible, so the visibility checks below need the parent
    // shown.
    parent.show();
    CSingleLinePropertyCell line("Headline", &display, &parent);
    CMultiLinePropertyCell text("description", &display, &parent);
    CKeywordPropertyCell keys("keywordlist", &display, &parent);
    CDateTimePropertyCell date("Date", &display, &parent);
    CComboPropertyCell lens("lens", &display, &parent);
    QList<IPropertyCell*> cells{&line, &text, &keys, &date, &lens};
    // All cells load a real version first, so that the null update has something to clear.
    for (IPropertyCell* c : cells) {
        c->setReadOnly(false);
        c->update(display, version(v[0]));
    }
    EXPECT_EQ(keys.keywordWidget()->keywordEdit()->toPlainText(), "imported, iptc");
    for (IPropertyCell* c : cells)
        c->update(display, AssetPtr<VersionAsset>());
    // Text editors stay in place, read-only, while the date and lens editors are hidden, as
    // neither has an empty state to show.
    EXPECT_TRUE(line.editor()->isReadOnly());
    EXPECT_TRUE(line.editor()->isVisible());
    EXPECT_TRUE(text.multiLineWidget()->editor()->toPlainText().isEmpty());
    EXPECT_TRUE(text.multiLineWidget()->editor()->isReadOnly());
    EXPECT_TRUE(keys.keywordWidget()->keywordEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(keys.keywordWidget()->keywordEdit()->isReadOnly());
    EXPECT_FALSE(date.editor()->isVisible());
    EXPECT_FALSE(lens.comboBox()->isVisible());
    // Edits on a cell without a version write nothing.
    line.editor()->setText("nothing");
    line.lineEditEditingFinished();
    text.editFinished();
    EXPECT_EQ(stack()->count(), 0);
}

// ---- rating, colour label and pick flag ----

TEST_F(MetadataEdits, RatingClicksWriteOnlyOtherValues)
{
    const QList<DbID> v = importPhotos(1);
    seed(v, "rating", "3");
    IptcDataDisplay display;
    QWidget parent;
    CRatingPropertyCell cell("rating", &display, &parent);
    cell.setReadOnly(false);
    cell.update(display, version(v[0]));
    // A rating of 3 lights stars 1 to 3; button 0 is the one that clears the rating and is left
    // out here.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(cell.isLit(k), k <= 3) << k;
    struct Click {
        int button;
        int steps;
        QString stored;
    };
    // The step counts add up over the clicks: 3 is the stored rating and writes nothing, 2 makes
    // the first step, 0 the second. Clearing stores "0" and does not remove the option.
    for (const Click& c : QList<Click>{{3, 0, "3"}, {2, 1, "2"}, {0, 2, "0"}}) {
        cell.button(c.button)->click();
        EXPECT_EQ(stack()->count(), c.steps) << c.button;
        EXPECT_EQ(single(v[0], "rating"), c.stored) << c.button;
    }
    EXPECT_EQ(stack()->text(0), "Metadata Updated");
    for (int k = 1; k <= 5; ++k)
        EXPECT_FALSE(cell.isLit(k));
    EXPECT_EQ(cell.button(0)->toolTip(), "Rate 0 star(s)");
    EXPECT_EQ(cell.button(5)->toolTip(), "Rate 5 star(s)");

    // Read-only: no light and no write.
    cell.setReadOnly(true);
    cell.button(4)->click();
    // The two steps from the clicks above remain the only ones.
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_FALSE(cell.isLit(4));
}

TEST_F(MetadataEdits, OutOfRangeValuesLightNothing)
{
    const QList<DbID> v = importPhotos(1);
    // The label row has buttons 0 to 5 and the flag row 0 to 2, so 9 and -1 match none. The rating
    // is no index but a level: star k is lit up to the rating, hence all five for 7.
    seed(v, "label", "9");
    seed(v, "tag", "-1");
    seed(v, "rating", "7");
    IptcDataDisplay display;
    QWidget parent;
    CLabelControlPropertyCell label("label", &display, &parent);
    CTagControlPropertyCell tag("tag", &display, &parent);
    CRatingPropertyCell rating("rating", &display, &parent);
    for (ButtonRowPropertyCell* c : QList<ButtonRowPropertyCell*>{&label, &tag, &rating}) {
        c->setReadOnly(false);
        c->update(display, version(v[0]));
    }
    for (int i = 0; i < label.buttonCount(); ++i)
        EXPECT_FALSE(label.isLit(i)) << i;
    for (int i = 0; i < tag.buttonCount(); ++i)
        EXPECT_FALSE(tag.isLit(i)) << i;
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(rating.isLit(k)) << "a rating above 5 lights every star";
    EXPECT_EQ(label.buttonCount(), 6);
    EXPECT_EQ(tag.buttonCount(), 3);
    EXPECT_EQ(label.button(1)->toolTip(), "Label: Red");
    EXPECT_EQ(tag.button(2)->toolTip(), "Flag as Reject");
    // A value out of range does not block the row: the next click stores the index of its button,
    // and that button lights up.
    label.button(2)->click();
    tag.button(1)->click();
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_EQ(single(v[0], "label"), "2");
    EXPECT_EQ(single(v[0], "tag"), "1");
    EXPECT_TRUE(label.isLit(2));
    EXPECT_TRUE(tag.isLit(1));

    // No version: nothing lit, the row shown, read-only.
    label.update(display, AssetPtr<VersionAsset>());
    EXPECT_TRUE(label.isReadOnly());
    EXPECT_TRUE(label.isLit(0)) << "no version reads as 0, the no-label button";
    label.button(3)->click();
    // The click on the read-only row adds nothing to the two steps made above.
    EXPECT_EQ(stack()->count(), 2);
}

int main(int argc, char** argv)
{
    // The application object has to exist before the first widget is made.
    kwtest::app();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
