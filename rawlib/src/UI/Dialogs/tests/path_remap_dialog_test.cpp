// The movable paths dialog on a catalogue on disk: loading the three record forms, adding,
// notes, local folders, storing on OK only, the folder tree rows it makes, and the catalogue's
// path conversion afterwards.
#include "UI/Dialogs/CatalogPathRemapDialog.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Catalogue/InfoTable.h"
#include "Catalogue/PathTable.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace {

// Drives the dialog with scripted answers in place of real prompts and compares three places
// afterwards: the dialog's grid, the catalogue's own records and the local records reached through
// the root connection. Tests queue strings in answers, click buttons by grid position, and press
// OK or Cancel on the dialog object. The prompt hooks are static members of the dialog, so SetUp
// installs the folder hook before a dialog is built and TearDown clears all three. Local folder
// records carry the catalogue's guid in their key, which is why the checks build keys from guid().
struct PathRemapTest : Catalogue {
    InfoTable info;
    QStringList prompts;  // start folders the folder prompt was given
    QStringList answers;  // what it answers, in turn
    void SetUp() override
    {
        Catalogue::SetUp();
        // The globals object is made once and then reused by later tests in the process, so
        // settings left by one test have to be reset here.
        if (!globals)
            globals = new Globals;
        initializeTestRoot();
        // With no remembered folder the first prompt falls back to the browser's last path. A
        // value left by an earlier test would change the start folder that the cancel test
        // expects.
        globals->settings.remove(QStringLiteral("/LastSelection/lastMovableCatalog"));
        globals->settings.setValue(QStringLiteral("/Browser/lastselectedpath"), QStringLiteral("/browser/last"));
        // Stands in for the folder chooser. It records the start folder and hands out the queued
        // answers in order; once the queue is empty it returns an empty string, which the dialog
        // takes as a cancelled prompt.
        CatalogPathRemapDialog::s_getDirectory = [this](QWidget*, const QString& caption, const QString& start) {
            EXPECT_EQ(caption, QStringLiteral("Select a local directory"));
            prompts << start;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }
    void TearDown() override
    {
        // The hooks are static and outlive the fixture, while the folder hook captures this. Left
        // in place, it would point to a destroyed object in the next test.
        CatalogPathRemapDialog::s_getDirectory = nullptr;
        CatalogPathRemapDialog::s_getText = nullptr;
        CatalogPathRemapDialog::s_warn = nullptr;
    }
    QString guid() const { return DbManager::instance()->spec(db).guid.toString(); }
    QVariant root(const QString& key) { return info.property(DbManager::instance()->rootConnection(), key); }
    // Finds a widget by grid cell. The first record has its note in row 1, its catalogue path in
    // row 2 and its local folder in row 3, and the next record starts four rows lower, so the
    // second one's note is in row 5.
    static QWidget* at(CatalogPathRemapDialog& d, int row, int column)
    {
        QLayoutItem* item = d.m_gridLayout->itemAtPosition(row, column);
        return item ? item->widget() : nullptr;
    }
    // An empty cell gives a null widget, both casts then give null, and the result is an empty
    // string. A test expecting empty text therefore accepts a missing widget as well as a blank
    // label.
    static QString text(CatalogPathRemapDialog& d, int row, int column)
    {
        QWidget* w = at(d, row, column);
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* button = qobject_cast<QPushButton*>(w))
            return button->text();
        return QString();
    }
    // The cell must hold a push button, since the cast result is used directly. Column 2 edits the
    // note in a note row and picks the folder in a local row; column 3 of the local row clears the
    // folder.
    static void click(CatalogPathRemapDialog& d, int row, int column) { qobject_cast<QPushButton*>(at(d, row, column))->click(); }
};

TEST_F(PathRemapTest, ACatalogueWithoutRecordsShowsTheHelpText)
{
    CatalogPathRemapDialog dialog(db, nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dialog.rowCount(), 0);
    EXPECT_FALSE(dialog.m_emptyNote->isHidden());
    EXPECT_TRUE(dialog.m_emptyNote->text().startsWith("<center><b>No Movable Catalog Paths Set</b></center>"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Movable Catalog Paths"));
}

TEST_F(PathRemapTest, RecordsLoadInKeyOrderWithTheirNotesAndThisCataloguesLocalFolders)
{
    // {bbbb} is written before {aaaa} so that the order checked below has to come from the keys
    // and not from the order of insertion.
    info.setProperty(db, "remap||{bbbb}", "/photos/b");
    info.setProperty(db, "remap||{aaaa}", "/photos/a");
    info.setProperty(db, "remap-note||{aaaa}", "Studio disk");
    // A note whose key has no path record must not produce a row of its own.
    info.setProperty(db, "remap-note||{zzzz}", "orphan note");
    info.setProperty(DbManager::instance()->rootConnection(), "remap|" + guid() + "|{aaaa}", "/mnt/a");
    // This record belongs to another catalogue's guid, so {bbbb} must still load with an empty
    // local folder.
    info.setProperty(DbManager::instance()->rootConnection(), "remap|{other}|{bbbb}", "/other/b");
    // Right guid, but with an extra part after the key. It must not be read as the local folder of
    // {bbbb}.
    info.setProperty(DbManager::instance()->rootConnection(), "remap|" + guid() + "|{bbbb}|x", "/bad");
    CatalogPathRemapDialog dialog(db, nullptr, nullptr, false, Qt::WindowFlags());
    ASSERT_EQ(dialog.remaps().keys(), (QStringList{"{aaaa}", "{bbbb}"}));
    EXPECT_EQ(dialog.remaps()["{aaaa}"].localPath, QStringLiteral("/mnt/a"));
    EXPECT_EQ(dialog.remaps()["{bbbb}"].localPath, QString());
    EXPECT_TRUE(dialog.m_emptyNote->isHidden());
    EXPECT_EQ(text(dialog, 1, 0), QStringLiteral("Studio disk"));
    EXPECT_EQ(text(dialog, 1, 2), QStringLiteral("Edit Note"));
    // Loaded paths are shown in grey through a font tag. A folder picked in the open dialog is
    // shown without that tag, as the test of added paths checks.
    EXPECT_EQ(text(dialog, 2, 0), QStringLiteral("<b>Catalog:</b> <font color=#404040>/photos/a</font>"));
    EXPECT_EQ(text(dialog, 3, 0), QStringLiteral("<b>Local:</b> <font color=#404040>/mnt/a</font>"));
    EXPECT_EQ(text(dialog, 5, 0), QStringLiteral("(No Note Set)"));
    EXPECT_EQ(text(dialog, 5, 2), QStringLiteral("Add Note"));
    EXPECT_EQ(at(dialog, 6, 0)->toolTip(), QStringLiteral("/photos/b"));
}

TEST_F(PathRemapTest, AddThenCancelStoresNothingAndACancelledPromptAddsNoRow)
{
    answers << QString();
    {
        CatalogPathRemapDialog dialog(db, nullptr, nullptr, false, Qt::WindowFlags());
        dialog.m_addButton->click();
        EXPECT_EQ(dialog.rowCount(), 0);
        EXPECT_EQ(prompts.value(0), QStringLiteral("/browser/last"));
        // The cancelled prompt still leaves its empty answer for the next one.
        EXPECT_TRUE(globals->settings.contains("/LastSelection/lastMovableCatalog"));
        answers << QStringLiteral("/photos/new");
        dialog.m_addButton->click();
        // The remembered folder now exists but is empty, so the second prompt starts from an empty
        // string and no longer falls back to /browser/last.
        EXPECT_EQ(prompts.value(1), QString());
        EXPECT_EQ(dialog.rowCount(), 1);
        dialog.m_cancelButton->click();
    }
    // The pattern remap% also matches the remap-note keys, so this covers both kinds of catalogue
    // record.
    EXPECT_TRUE(info.properties(db, "remap%").isEmpty());
    EXPECT_TRUE(info.properties(DbManager::instance()->rootConnection(), "remap|" + guid() + "|%").isEmpty());
}

TEST_F(PathRemapTest, AddedPathsBecomeRootsAndExpandToTheLocalFolderAfterOK)
{
    PathTable paths;
    PathTableItem existing;
    const QString inTree = dir.path() + "/disk/photos";
    // Builds the folder chain down to 2024, so that photos is already a row with a child when the
    // dialog turns it into a root.
    ASSERT_TRUE(paths.getItemOrAdd(existing, db, BString(inTree + "/2024")));
    const qulonglong photosRows = scalar("select count(*) from Paths").toULongLong();
    // The first two answers serve the two Add clicks. The third is taken by the local folder
    // button of the first record.
    answers << inTree << "/elsewhere/new" << "/mnt/local photos";
    CatalogPathRemapDialog dialog(db, nullptr, nullptr, false, Qt::WindowFlags());
    dialog.m_addButton->click();
    dialog.m_addButton->click();
    ASSERT_EQ(dialog.rowCount(), 2);
    // Added rows stand below in the order added.
    EXPECT_EQ(at(dialog, 2, 0)->toolTip(), inTree);
    EXPECT_EQ(at(dialog, 6, 0)->toolTip(), QStringLiteral("/elsewhere/new"));
    // The key is made when the path is added, so the test cannot know it beforehand and reads it
    // from a property on the note button.
    const QString keyA = at(dialog, 1, 2)->property("key").toString();
    const QString keyB = at(dialog, 5, 2)->property("key").toString();
    EXPECT_TRUE(QRegExp("\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}").exactMatch(keyA));
    click(dialog, 3, 2);
    EXPECT_EQ(text(dialog, 3, 0), QStringLiteral("<b>Local:</b> /mnt/local photos"));
    EXPECT_TRUE(info.properties(db, "remap%").isEmpty()) << "nothing is stored before OK";
    dialog.m_OKButton->click();

    EXPECT_EQ(info.property(db, "remap||" + keyA).toString(), inTree);
    EXPECT_EQ(info.property(db, "remap-note||" + keyA), QVariant(QString()));
    EXPECT_EQ(info.property(db, "remap||" + keyB).toString(), QStringLiteral("/elsewhere/new"));
    EXPECT_EQ(root("remap|" + guid() + "|" + keyA).toString(), QStringLiteral("/mnt/local photos"));
    // No local folder was picked for the second path, so no local record is written for it, not
    // even an empty one.
    EXPECT_FALSE(root("remap|" + guid() + "|" + keyB).isValid());
    // The folder in the tree became a root named by the key; the other got a new root row.
    EXPECT_EQ(scalar("select parentID from Paths where nodeName = '" + keyA + "'").toULongLong(), 0u);
    EXPECT_EQ(scalar("select count(*) from Paths where nodeName = 'photos'").toULongLong(), 0u);
    EXPECT_EQ(scalar("select parentID from Paths where nodeName = '" + keyB + "'").toULongLong(), 0u);
    // Turning photos into a root renames the existing row and adds none; the one extra row is the
    // new root for /elsewhere/new.
    EXPECT_EQ(scalar("select count(*) from Paths").toULongLong(), photosRows + 1);

    DbManager* manager = DbManager::instance();
    // The key stands for the local folder, so {key}/2024/a.jpg becomes /mnt/local
    // photos/2024/a.jpg.
    EXPECT_EQ(QString(manager->expandFilesystemPath(db, BString(keyA + "/2024/a.jpg"))), QStringLiteral("/mnt/local photos/2024/a.jpg"));
    // Stored below the key and back (the catalogue's stored form may double the slash after it).
    const QString stored = manager->compressFilesystemPath(db, BString("/mnt/local photos/2024/a.jpg"));
    EXPECT_TRUE(stored.startsWith(keyA + "/")) << stored.toStdString();
    EXPECT_EQ(QDir::cleanPath(manager->expandFilesystemPath(db, BString(stored))), QStringLiteral("/mnt/local photos/2024/a.jpg"));
    // Without a local folder the key expands to the path stored in the catalogue.
    EXPECT_EQ(QString(manager->expandFilesystemPath(db, BString(keyB + "/b.jpg"))), QStringLiteral("/elsewhere/new/b.jpg"));
}

// A refused record, or a refused commit of the folder's new name and its record, leaves the
// folder where it was, with its files' paths, and no record of the path anywhere, and the dialog
// says so; OK once the catalogue takes the record stores it.
TEST_F(PathRemapTest, ARefusedRecordChangesNothingAndIsSaid)
{
    // Each case pairs an action that makes storing fail with one that lifts the failure, so the
    // same steps run against a refused write and a refused commit.
    const struct {
        const char* what;
        std::function<void()> refuse, allow;
    } refusals[] = {
        {"the record's write refused",
         [this] {
             BSqlQuery q(db, true);
             // The pattern has two bars, so it stops the path record remap||{key} but lets
             // remap-note||{key} through. The note's write succeeding must not leave anything
             // behind either.
             ASSERT_TRUE(q.exec("create trigger refuseRemap before insert on Info when new.key like 'remap||%' "
                                "begin select raise(abort, 'refused'); end"));
         },
         [this] {
             BSqlQuery q(db, true);
             ASSERT_TRUE(q.exec("drop trigger refuseRemap"));
         }},
        // The first commit after OK is the one of the folder's name and its record.
        {"the commit refused", [] { Database::failCommitsAfter(0); }, [] { Database::failCommitsAfter(-1); }},
    };
    PathTable paths;
    const QString inTree = dir.path() + "/disk/photos";
    int round = 0;
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        // A different local folder per round, ending in 0 and then 1, keeps a value left from the
        // first round from satisfying the second.
        const QString local = QStringLiteral("/mnt/local photos %1").arg(round++);
        PathTableItem existing;
        ASSERT_TRUE(paths.getItemOrAdd(existing, db, BString(inTree + "/2024")));
        // Takes a snapshot of the folder tree as id:parent:name entries, so 7:3:photos would be
        // row 7 below row 3. A rename, a move or an added row would each change the string.
        const QString before =
            scalar("select group_concat(id || ':' || parentID || ':' || nodeName, ' ') from Paths").toString();
        QStringList warnings;
        CatalogPathRemapDialog::s_warn = [&](QWidget*, const QString& text) { warnings << text; };
        answers << inTree << local;
        CatalogPathRemapDialog dialog(db, nullptr, nullptr, false, Qt::WindowFlags());
        dialog.m_addButton->click();
        const QString key = at(dialog, 1, 2)->property("key").toString();
        click(dialog, 3, 2);
        // The refusal starts after the rows are set up and the answers given, so that it strikes
        // the OK click and not the preparation. The commit counter in particular would be used up
        // by an earlier commit.
        r.refuse();
        dialog.m_OKButton->click();
        r.allow();
        // The hook captures the warnings list of this round by reference, so it is removed before
        // the list goes out of scope.
        CatalogPathRemapDialog::s_warn = nullptr;

        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(inTree)) << warnings[0].toStdString();
        EXPECT_EQ(scalar("select group_concat(id || ':' || parentID || ':' || nodeName, ' ') from Paths").toString(),
                  before);
        EXPECT_TRUE(info.properties(db, "remap%").isEmpty());
        EXPECT_FALSE(root("remap|" + guid() + "|" + key).isValid());
        DbManager* manager = DbManager::instance();
        // Checks the conversion held in memory as well as the tables: a path below the folder must
        // still convert to itself and not to the refused key.
        EXPECT_EQ(QString(manager->expandFilesystemPath(db, BString(inTree + "/2024/a.jpg"))), inTree + "/2024/a.jpg");
        EXPECT_TRUE(QString(manager->compressFilesystemPath(db, BString(inTree + "/2024/a.jpg"))).startsWith(inTree));

        // The same dialog is used again, which shows that the failed OK kept the added path, its
        // key and its local folder for another attempt.
        dialog.m_OKButton->click();
        EXPECT_EQ(info.property(db, "remap||" + key).toString(), inTree);
        EXPECT_EQ(root("remap|" + guid() + "|" + key).toString(), local);
        EXPECT_EQ(QString(manager->expandFilesystemPath(db, BString(key + "/2024/a.jpg"))), local + "/2024/a.jpg");

        // The next round starts from a catalogue without the record.
        ASSERT_TRUE(info.removeProperty(db, "remap||" + key));
        ASSERT_TRUE(info.removeProperty(db, "remap-note||" + key));
        ASSERT_TRUE(info.removeProperty(DbManager::instance()->rootConnection(), "remap|" + guid() + "|" + key));
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec("delete from Paths"));
        // The records were deleted behind the manager's back, so it has to read them again;
        // otherwise it would go on converting paths with the key of the finished round.
        manager->loadPathRemappings(db);
    }
}

// A stored path whose catalog record is refused keeps its local folder too, as the warning says.
TEST_F(PathRemapTest, ARefusedUpdateLeavesTheLocalFolderAsItWas)
{
    const QString inTree = dir.path() + "/disk/photos";
    QDir().mkpath(inTree);
    answers << inTree << "/mnt/one";
    QString key;
    {
        CatalogPathRemapDialog first(db, nullptr, nullptr, false, Qt::WindowFlags());
        first.m_addButton->click();
        key = at(first, 1, 2)->property("key").toString();
        click(first, 3, 2);
        first.m_OKButton->click();
    }
    ASSERT_EQ(root("remap|" + guid() + "|" + key).toString(), QStringLiteral("/mnt/one"));
    {
        BSqlQuery q(db, true);
        // Both inserts and updates are refused, so the test does not depend on which of them is
        // used to replace an existing record. The triggers sit in the catalogue, and the local
        // record is read through the root connection.
        ASSERT_TRUE(q.exec("create trigger refuseRemapInsert before insert on Info when new.key like 'remap%' "
                           "begin select raise(abort, 'refused'); end"));
        ASSERT_TRUE(q.exec("create trigger refuseRemapUpdate before update on Info when new.key like 'remap%' "
                           "begin select raise(abort, 'refused'); end"));
    }
    QStringList warnings;
    CatalogPathRemapDialog::s_warn = [&](QWidget*, const QString& text) { warnings << text; };
    answers << "/mnt/two";
    CatalogPathRemapDialog::s_getText = [](QWidget*, const QString&, const QString&, const QString&, bool* ok) {
        *ok = true;
        return QStringLiteral("a new note");
    };
    CatalogPathRemapDialog second(db, nullptr, nullptr, false, Qt::WindowFlags());
    click(second, 1, 2);  // its note, refused by the catalog
    click(second, 3, 2);
    // The dialog itself already holds the new folder, so the old value found after OK shows that
    // the storing was held back and not that the click had no effect.
    ASSERT_EQ(second.remaps()[key].localPath, QStringLiteral("/mnt/two"));
    second.m_OKButton->click();
    CatalogPathRemapDialog::s_warn = nullptr;
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("nothing was changed"))) << warnings[0].toStdString();
    EXPECT_EQ(root("remap|" + guid() + "|" + key).toString(), QStringLiteral("/mnt/one")) << "as the warning says";
    BSqlQuery q(db, true);
    ASSERT_TRUE(q.exec("drop trigger refuseRemapInsert"));
    ASSERT_TRUE(q.exec("drop trigger refuseRemapUpdate"));
}

TEST_F(PathRemapTest, ClearThenOKRemovesTheLocalFolderAndTheKeyResolvesToTheCataloguePath)
{
    info.setProperty(db, "remap||{k1}", "/photos/one");
    info.setProperty(DbManager::instance()->rootConnection(), "remap|" + guid() + "|{k1}", "/mnt/one");
    CatalogPathRemapDialog dialog(db, nullptr, nullptr, false, Qt::WindowFlags());
    // Column 3 of the local row clears the folder in the dialog; the stored record goes when OK is
    // clicked.
    click(dialog, 3, 3);
    EXPECT_EQ(text(dialog, 3, 0), QString());
    dialog.m_OKButton->click();
    EXPECT_FALSE(root("remap|" + guid() + "|{k1}").isValid());
    // With the local record gone, {k1}/x.jpg falls back to the catalogue path and gives
    // /photos/one/x.jpg.
    EXPECT_EQ(QString(DbManager::instance()->expandFilesystemPath(db, BString("{k1}/x.jpg"))), QStringLiteral("/photos/one/x.jpg"));
}

TEST_F(PathRemapTest, NotesAreEditedAndTheSuggestedPlaceholderIsNeverStored)
{
    info.setProperty(db, "remap||{k1}", "/photos/one");
    info.setProperty(db, "remap-note||{k1}", "old");
    info.setProperty(db, "remap||{k2}", "/photos/two");
    struct Answer {
        QString text;
        bool ok;
    };
    // One reply for each of the three note clicks below, in order: an emptied text that is
    // accepted, the placeholder accepted as it stands, and a typed text that is cancelled.
    QList<Answer> replies = {{QString(), true}, {QStringLiteral("(No Note Set)"), true}, {QStringLiteral("typed"), false}};
    QStringList suggested;
    CatalogPathRemapDialog::s_getText = [&](QWidget*, const QString& title, const QString& label, const QString& text, bool* ok) {
        EXPECT_EQ(title, QStringLiteral("Edit Description"));
        EXPECT_EQ(label, QStringLiteral("Enter a description for this path."));
        suggested << text;
        const Answer a = replies.takeFirst();
        *ok = a.ok;
        return a.text;
    };
    CatalogPathRemapDialog dialog(db, nullptr, nullptr, false, Qt::WindowFlags());
    click(dialog, 1, 2);  // {k1}: emptied
    EXPECT_EQ(text(dialog, 1, 0), QStringLiteral("(No Note Set)"));
    EXPECT_EQ(text(dialog, 1, 2), QStringLiteral("Add Note"));
    click(dialog, 5, 2);  // {k2}: the suggestion confirmed unchanged
    click(dialog, 5, 2);  // {k2}: cancelled
    // A path without a note offers the placeholder as its starting text. It is offered again the
    // second time because accepting it unchanged did not turn it into a note.
    EXPECT_EQ(suggested, (QStringList{"old", "(No Note Set)", "(No Note Set)"}));
    dialog.m_OKButton->click();
    // Emptying a note stores an empty string over the old text.
    EXPECT_EQ(info.property(db, "remap-note||{k1}"), QVariant(QString()));
    // Accepts a missing record as well as an empty one; what matters is that the placeholder did
    // not reach the catalogue.
    EXPECT_FALSE(info.property(db, "remap-note||{k2}").toString() == QStringLiteral("(No Note Set)"));
    EXPECT_EQ(info.property(db, "remap||{k1}").toString(), QStringLiteral("/photos/one"));
}

TEST_F(PathRemapTest, TwoCataloguesKeepSeparateLocalRecords)
{
    const DbIndex other = registerTestCatalogue(dir.path() + "/cat2", true, "second");
    ASSERT_NE(other, 0u);
    // Both catalogues use the same key on purpose, so the guid in the local record's key is all
    // that tells their folders apart.
    info.setProperty(db, "remap||{k}", "/photos/one");
    info.setProperty(other, "remap||{k}", "/photos/two");
    answers << "/mnt/first" << "/mnt/second";
    {
        CatalogPathRemapDialog first(db, nullptr, nullptr, false, Qt::WindowFlags());
        click(first, 3, 2);
        first.m_OKButton->click();
    }
    {
        CatalogPathRemapDialog second(other, nullptr, nullptr, false, Qt::WindowFlags());
        // The first dialog has already stored /mnt/first for the same key, and the second
        // catalogue must not pick it up.
        EXPECT_EQ(second.remaps()["{k}"].localPath, QString());
        click(second, 3, 2);
        second.m_OKButton->click();
    }
    EXPECT_EQ(root("remap|" + guid() + "|{k}").toString(), QStringLiteral("/mnt/first"));
    EXPECT_EQ(root("remap|" + DbManager::instance()->spec(other).guid.toString() + "|{k}").toString(), QStringLiteral("/mnt/second"));
    DbManager::instance()->unmount(other);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
