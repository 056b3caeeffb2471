// The soft-proofing profile list and its file, the menu that picks the active profile, and the
// preference page that edits the list.
#include "PreferencesFixture.h"

#include "UI/Panels/ColorStatusWidget.h"
#include "UI/Preferences/ProfileFileDialog.h"
#include "UI/Preferences/SoftProofingData.h"
#include "UI/Preferences/SoftProofingDataController.h"
#include "UI/Preferences/SoftProofingMenu.h"
#include "UI/Preferences/SoftProofingPreferencesWidget.h"
#include "Options/XmpNamespaces.h"
#include "../../../../testsupport/FileSizeLimit.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QPushButton>

namespace {

// Paths go in unescaped, so they must hold no XML special characters such as & or a double quote.
// The exact bytes matter too: other tests compare a saved file with this output byte for byte,
// down to the indent and the final newline.
QByteArray listDocument(const QStringList& paths)
{
    QByteArray doc = "<!DOCTYPE PropertyScribe>\n<PropertyScribe xmlns=\"" + QByteArray(kXmpNamespaceBase) +
                     "/PropertyScribe/\" version=\"1\">\n";
    for (const QString& p : paths)
        doc += "    <SoftProofingData profileFullPath=\"" + p.toUtf8() + "\"/>\n";
    return doc + "</PropertyScribe>\n";
}

struct SoftProofingList : PreferencesFixture {
    // The constructor already reads the list file, so a test must write that file before calling
    // this. Later calls to load() are there for their return value or to read the file again.
    std::unique_ptr<SoftProofingDataController> make()
    {
        return std::unique_ptr<SoftProofingDataController>(new SoftProofingDataController);
    }
};

TEST_F(SoftProofingList, FirstStartIsEmptyAndSwitchesProofingOff)
{
    // Start from a set profile and proofing switched on, since otherwise the cleared state checked
    // below would prove nothing.
    globals->setSoftProofingProfile(globals->defaultSoftProofingProfile());
    globals->setUseSoftProofing(true);
    ASSERT_FALSE(QString(globals->softProofingProfile).isEmpty());
    auto c = make();
    EXPECT_EQ(c->count(), 0);
    // A missing file counts as a failed load, and the list stays empty.
    EXPECT_FALSE(c->load());
    EXPECT_TRUE(QString(globals->softProofingProfile).isEmpty());
    EXPECT_FALSE(globals->useSoftProofing);
    // Switching off must reach the stored settings as well as the value in memory.
    EXPECT_FALSE(globals->settings.value("/Preferences/Display/useSoftProofing").toBool());
    EXPECT_FALSE(QFile::exists(listFile())) << "loading never writes";
}

TEST_F(SoftProofingList, ResolvesPathsAndKeepsAnActiveProfileItOffers)
{
    // A former installation folder, a present file reached through "..", and one found nowhere.
    write(listFile(), listDocument({"/opt/old-install/Profiles/proof-a.icc",
                                    dir.path() + "/elsewhere/../elsewhere/proof-b.icc", "/nowhere/gone.icc"}));
    globals->setSoftProofingProfile(otherProfile("proof-b.icc"));
    globals->setUseSoftProofing(true);
    auto c = make();
    // Three entries become two. The first path does not exist, but its file name is found among
    // the system profiles; the second is cleaned of its ".."; the third has no match and is
    // dropped.
    EXPECT_EQ(c->profileList(), QStringList({systemProfile("proof-a.icc"), otherProfile("proof-b.icc")}));
    // The active profile survives because its path equals the cleaned form of the second entry,
    // not the text stored in the file.
    EXPECT_EQ(QString(globals->softProofingProfile), otherProfile("proof-b.icc"));
    EXPECT_TRUE(globals->useSoftProofing);
    // The resolved paths are not written back.
    EXPECT_TRUE(read(listFile()).contains("/opt/old-install/"));
}

TEST_F(SoftProofingList, DuplicatesForeignElementsAndLookups)
{
    const QString b = otherProfile("proof-b.icc");
    QByteArray doc = listDocument({b, b});
    // The foreign element goes just before the closing tag, so it follows two good entries and
    // must neither add an entry nor spoil the load.
    doc.replace("</PropertyScribe>", "    <CopySetData name=\"x\"/>\n</PropertyScribe>");
    write(listFile(), doc);
    auto c = make();
    // Duplicates are kept when loading: the same path twice gives two entries.
    ASSERT_EQ(c->count(), 2);
    // With equal entries at 0 and 1, the lookup returns the first. The query path is normalised
    // before comparing, so "sub/.." and "//" still match.
    EXPECT_EQ(c->findProfile(b), c->getData(0));
    EXPECT_EQ(c->findProfile(dir.path() + "/elsewhere/sub/../proof-b.icc"), c->getData(0));
    EXPECT_TRUE(c->containsProfile(dir.path() + "//elsewhere/./proof-b.icc"));
    // The comparison is case-sensitive.
    EXPECT_EQ(c->findProfile(otherProfile("PROOF-B.icc")), nullptr);
    // An index outside 0 to count() - 1 gives null, so callers can probe without a range check of
    // their own.
    EXPECT_EQ(c->getData(-1), nullptr);
    EXPECT_EQ(c->getData(c->count()), nullptr);
    EXPECT_EQ(c->getData(1)->profileFileName(), QStringLiteral("proof-b.icc"));
}

TEST_F(SoftProofingList, RejectsOtherDocumentTypesAndVersions)
{
    const QString b = otherProfile("proof-b.icc");
    // The first three cases differ from a loadable document in one spot, and the listed profile is
    // one that loads elsewhere, so an empty list can only come from that spot.
    struct Case { const char* what; QByteArray doc; } cases[] = {
        {"version 2", listDocument({b}).replace("version=\"1\"", "version=\"2\"")},
        {"other doctype", listDocument({b}).replace("<!DOCTYPE PropertyScribe>", "<!DOCTYPE Scribe>")},
        {"no doctype", listDocument({b}).replace("<!DOCTYPE PropertyScribe>\n", "")},
        {"not XML", "<PropertyScribe"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write(listFile(), k.doc);
        // A new controller per case keeps entries of an earlier round from hiding a wrong result.
        auto c = make();
        EXPECT_EQ(c->count(), 0);
        EXPECT_FALSE(c->load());
    }
}

TEST_F(SoftProofingList, AddDataCleansSkipsNullsAndWritesTheDocument)
{
    auto c = make();
    // The null in the middle must be skipped without ending the loop, so three pointers give two
    // entries. The last path loses "./x/.." and becomes elsewhere/proof-a.icc.
    QList<SoftProofingData*> entries{new SoftProofingData(otherProfile("proof-b.icc")), nullptr,
                                     new SoftProofingData(dir.path() + "/elsewhere/./x/../proof-a.icc")};
    EXPECT_TRUE(c->addData(&entries));
    const QStringList expected{otherProfile("proof-b.icc"), otherProfile("proof-a.icc")};
    EXPECT_EQ(c->profileList(), expected);
    EXPECT_EQ(read(listFile()), listDocument(expected));
    // What was written reads back the same.
    EXPECT_TRUE(c->load());
    // Still two entries, not four: load() replaces the list in memory instead of appending to it.
    EXPECT_EQ(c->profileList(), expected);
}

TEST_F(SoftProofingList, AFailedWriteKeepsTheOldFile)
{
    auto c = make();
    QList<SoftProofingData*> first{new SoftProofingData(otherProfile("proof-b.icc"))};
    ASSERT_TRUE(c->addData(&first));
    const QByteArray before = read(listFile());
    // The child's writes stop at 40 bytes, as on a full disk.
    const auto result = testsupport::saveUnderFileSizeLimit(40, [&] {
        // Two entries against the one already saved, so the old and the new list can be told apart
        // by count. The doctype line takes 26 bytes, so the limit falls inside the root element's
        // opening tag.
        QList<SoftProofingData*> next{new SoftProofingData(otherProfile("proof-a.icc")),
                                      new SoftProofingData(systemProfile("proof-a.icc"))};
        const bool saved = c->addData(&next);
        // False is returned only if addData() reported failure and the list in memory nevertheless
        // holds the two new entries. A reported success or another count gives true, and the
        // expectation of Failed below then breaks.
        return saved || c->count() != 2 ? true : false;
    });
    EXPECT_EQ(result, testsupport::LimitedSave::Failed);
    EXPECT_EQ(read(listFile()), before);
    // The folder holds the list file alone, so a failed save leaves no partial or temporary file
    // beside it.
    EXPECT_EQ(QDir(dir.path() + "/user").entryList(QDir::Files), QStringList({"softProofProfiles.xml"}));
}

// ---- the menu ----

struct SoftProofingMenuTest : PreferencesFixture {
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        // Both entries share a file name but lie in different folders, so only the full path can
        // tell them apart. The file and the active profile must be in place before the controller
        // is created, because it loads at once and clears an active profile that the list lacks.
        write(listFile(), listDocument({systemProfile("proof-a.icc"), otherProfile("proof-a.icc")}));
        globals->setSoftProofingProfile(otherProfile("proof-a.icc"));
        globals->initSoftProofingDataController();
    }
    // The menu fills itself on aboutToShow, so emitting the signal stands in for opening it.
    // Actions from an earlier call should not be used after this one, as the menu is rebuilt.
    static QList<QAction*> open(SoftProofingMenu& m)
    {
        Q_EMIT m.aboutToShow();
        return m.actions();
    }
};

TEST_F(SoftProofingMenuTest, ListsByFileNameAndChecksTheActivePath)
{
    SoftProofingMenu menu("Soft Proofing", nullptr);
    const QList<QAction*> items = open(menu);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("proof-a.icc"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("proof-a.icc"));
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    // The full path travels in the action's data, since the visible text is the same for both.
    EXPECT_EQ(items[0]->data().toString(), systemProfile("proof-a.icc"));

    // Choosing keeps the switch, stores the path and refreshes the view.
    TestMainWindow window;
    setMainWindow(&window);
    globals->setUseSoftProofing(false);
    // Emitting the menu's signal runs its handler directly, without going through the action's own
    // trigger().
    menu.triggered(items[0]);
    EXPECT_EQ(globals->settings.value("/Preferences/Display/softProofingProfile").toString(), systemProfile("proof-a.icc"));
    EXPECT_FALSE(globals->useSoftProofing);
    EXPECT_EQ(window.view->refreshes, 1);

    // Rebuilt at the next opening; a profile outside the list checks nothing.
    globals->setSoftProofingProfile(otherProfile("proof-b.icc"));
    for (QAction* a : open(menu))
        EXPECT_FALSE(a->isChecked());
    // A count of two shows that reopening clears the old actions first; appending would give four.
    EXPECT_EQ(menu.actions().size(), 2);
}

TEST_F(SoftProofingMenuTest, NoControllerGivesAnEmptyMenu)
{
    GlobalsServices::destroySoftProofingDataController(globals->softProofingDataController);
    globals->softProofingDataController = nullptr;
    SoftProofingMenu menu("Soft Proofing", nullptr);
    // The leftover action shows that the menu is cleared even when there is no controller to fill
    // it from.
    menu.addAction("stale");
    EXPECT_TRUE(open(menu).isEmpty());
}

TEST_F(SoftProofingMenuTest, TheToolbarFormTogglesThroughTheMainWindow)
{
    TestMainWindow window;
    setMainWindow(&window);
    globals->setUseSoftProofing(false);
    SoftProofingMenu plain("Soft Proofing Profile", nullptr);
    // The tool bar form is the main window's own, on its status bar.
    auto* status = window.main->findChild<ColorStatusWidget*>();
    ASSERT_NE(status, nullptr);
    ASSERT_NE(status->softProofingMenu(), nullptr);
    SoftProofingMenu& bar = *status->softProofingMenu();
    EXPECT_TRUE(bar.menuAction()->isCheckable());
    EXPECT_FALSE(bar.menuAction()->isChecked());
    EXPECT_FALSE(plain.menuAction()->isCheckable());

    // The argument is not taken as the new state: proofing is off, false is passed, and it ends up
    // on. A second menu reacting as well would turn it off again.
    Q_EMIT window.main->handleToggleSoftProofing(false);
    EXPECT_TRUE(globals->useSoftProofing) << "inverted once, by the tool bar menu only";
    EXPECT_TRUE(globals->settings.value("/Preferences/Display/useSoftProofing").toBool());
    EXPECT_TRUE(bar.menuAction()->isChecked());
    EXPECT_EQ(window.view->refreshes, 1);

    // The plain menu's own action does nothing; the tool bar's inverts again.
    plain.menuAction()->trigger();
    EXPECT_TRUE(globals->useSoftProofing);
    bar.menuAction()->trigger();
    EXPECT_FALSE(globals->useSoftProofing);
    EXPECT_FALSE(bar.menuAction()->isChecked());
}

// ---- the page ----

struct SoftProofingPage : SoftProofingMenuTest {
    // The dialog hook is a plain function pointer, which cannot carry captured state, so the path
    // to return is handed over through this static.
    static QString s_chosen;
    static QString chooser(QWidget*, const QString&, const QString&, const QString&) { return s_chosen; }
    void SetUp() override
    {
        SoftProofingMenuTest::SetUp();
        ProfileFileDialog::s_getOpenFileName = &chooser;
    }
    void TearDown() override
    {
        // The hook is global to the process, so it is reset here to keep later tests from getting
        // this chooser.
        ProfileFileDialog::s_getOpenFileName = nullptr;
        SoftProofingMenuTest::TearDown();
    }
    static QStringList rows(SoftProofingPreferencesWidget& page)
    {
        QStringList out;
        for (int r = 0; r < page.m_formatList->rowCount(); ++r)
            out << page.m_formatList->item(r, 0)->text();
        return out;
    }
    // The path must be set before the click, because the click runs the whole add step, chooser
    // included, before it returns.
    bool add(SoftProofingPreferencesWidget& page, const QString& path)
    {
        s_chosen = path;
        page.m_addButton->click();
        return true;
    }
};
QString SoftProofingPage::s_chosen;

TEST_F(SoftProofingPage, LoadsSelectsTheFirstRowAndEnablesButtons)
{
    SoftProofingPreferencesWidget page;
    page.loadSettings();
    EXPECT_EQ(rows(page), QStringList({systemProfile("proof-a.icc"), otherProfile("proof-a.icc")}));
    // Loading selects the first row, and that selection is what enables the remove button. The
    // page without a controller below has no row to select, so only adding is possible there.
    EXPECT_TRUE(page.m_formatList->item(0, 0)->isSelected());
    EXPECT_TRUE(page.m_removeButton->isEnabled());

    GlobalsServices::destroySoftProofingDataController(globals->softProofingDataController);
    globals->softProofingDataController = nullptr;
    SoftProofingPreferencesWidget empty;
    empty.loadSettings();
    EXPECT_EQ(empty.m_formatList->rowCount(), 0);
    EXPECT_TRUE(empty.m_addButton->isEnabled());
    EXPECT_FALSE(empty.m_removeButton->isEnabled());
}

TEST_F(SoftProofingPage, RefusesProfilesThatAreNoRgbOutput)
{
    SoftProofingPreferencesWidget page;
    page.loadSettings();
    for (const char* name : {"press.icc", "grey.icc", "broken.icc"}) {
        SCOPED_TRACE(name);
        // One per round, so the count of 1 belongs to this profile alone.
        Informed informed;
        add(page, otherProfile(name));
        EXPECT_EQ(informed.count, 1);
        EXPECT_EQ(informed.title, QStringLiteral("Not a valid output profile."));
        EXPECT_EQ(informed.message, QStringLiteral("Kestravon Pro only supports RGB color profiles."));
        EXPECT_EQ(page.m_formatList->rowCount(), 2);
    }
    EXPECT_FALSE(page.isChanged());
    // A cancelled dialog changes nothing either.
    add(page, QString());
    // An empty path is what a cancelled dialog returns; it must add no row and leave the page
    // unchanged.
    EXPECT_EQ(page.m_formatList->rowCount(), 2);
    EXPECT_FALSE(page.isChanged());
}

TEST_F(SoftProofingPage, AddsTwiceRemovesSelectedRowsAndSavesTheList)
{
    TestMainWindow window;
    setMainWindow(&window);
    SoftProofingPreferencesWidget page;
    page.loadSettings();
    add(page, otherProfile("proof-b.icc"));
    add(page, otherProfile("proof-b.icc"));
    // The page accepts the same profile twice: two loaded rows plus two added ones.
    ASSERT_EQ(page.m_formatList->rowCount(), 4);
    // The first two (the second holds the active profile) go; the added pair stays.
    page.m_formatList->clearSelection();
    page.m_formatList->item(0, 0)->setSelected(true);
    page.m_formatList->item(1, 0)->setSelected(true);
    page.m_removeButton->click();
    // Removing several rows must allow for the shift. Deleting row 0 and then row 1 of what
    // remains would take an added row and leave the second original one.
    EXPECT_EQ(rows(page), QStringList({otherProfile("proof-b.icc"), otherProfile("proof-b.icc")}));
    EXPECT_FALSE(page.m_removeButton->isEnabled());
    globals->setUseSoftProofing(true);
    page.saveSettings();
    EXPECT_EQ(read(listFile()), listDocument({otherProfile("proof-b.icc"), otherProfile("proof-b.icc")}));
    EXPECT_EQ(globals->softProofingDataController->count(), 2);
    // The active profile stood in the second removed row. Once the saved list no longer offers it,
    // it is cleared and proofing is switched off, which is why proofing was turned on before
    // saving.
    EXPECT_TRUE(QString(globals->softProofingProfile).isEmpty());
    EXPECT_FALSE(globals->settings.value("/Preferences/Display/useSoftProofing").toBool());

    // The menu offers the new list at its next opening.
    SoftProofingMenu menu("Soft Proofing", nullptr);
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(menu.actions().size(), 2);
}

TEST_F(SoftProofingPage, SavingUntouchedWritesNothing)
{
    const QByteArray before = read(listFile());
    // Set after the controller has loaded, so nothing has cleared it yet. A save that rewrote or
    // reloaded the list would drop this profile; an unchanged page must do neither.
    globals->setSoftProofingProfile(otherProfile("proof-b.icc")); // not in the list
    globals->setUseSoftProofing(true);
    SoftProofingPreferencesWidget page;
    page.loadSettings();
    page.saveSettings();
    EXPECT_EQ(read(listFile()), before);
    EXPECT_EQ(QString(globals->softProofingProfile), otherProfile("proof-b.icc"));
    EXPECT_TRUE(globals->useSoftProofing);
}

} // namespace

#include "moc_PreferencesFixture.cpp"

LMV_XDG_SANDBOX_MAIN
