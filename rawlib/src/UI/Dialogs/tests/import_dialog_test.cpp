// The import dialog over catalogues on disk: the proposed location, the source forms, keywords
// and presets with their remembered text, the record handed over, the catalogue chooser, and the
// warning when no catalogue is open. The presets tree and the chooser are this program's own
// small stand-ins for the panels that bring them.
#include "UI/Dialogs/ImportDialog.h"
#include "UI/Dialogs/DefaultCatalog.h"
#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/CPresetsItem.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Presets/SimplePresetsView.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "UI/Panels/CIconButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QStandardPaths>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <functional>

#include "PresetsTreeOnDisk.h"

// ---- the catalogue chooser ----
namespace {
struct Chooser {
    int calls = 0;
    QString title;
    quint64 openedDb = 0, openedContainer = 0;
    bool accept = false;
    quint64 db = 0, container = 0;
    QString location;
    std::function<void()> meanwhile;  // what the user does in the chooser (New Catalog...)
} g_chooser;

bool chooseCatalog(QWidget*, const QString& title, const DbID& current, DbID& chosen, QString& location)
{
    ++g_chooser.calls;
    g_chooser.title = title;
    g_chooser.openedDb = current.db;
    g_chooser.openedContainer = current.id;
    // Runs before the answer is looked at, so a chooser that ends up cancelled can still have
    // mounted a catalogue.
    if (g_chooser.meanwhile)
        g_chooser.meanwhile();
    // On a cancel, chosen and location stay untouched.
    if (!g_chooser.accept)
        return false;
    chosen = DbID(g_chooser.db, g_chooser.container);
    location = g_chooser.location;
    return true;
}
} // namespace

namespace {

struct ImportDialogTest : Catalogue {
    void SetUp() override
    {
        Catalogue::SetUp();
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(sandboxPath("user").toUtf8().constData());
        writePresetsTree();
        // Removing the group drops all the keys below it, so no remembered catalogue, keywords or
        // presets reach the next test.
        globals->settings.remove(QStringLiteral("/Dialogs/Import"));
        globals->settings.remove(QStringLiteral("/LastPrompt/importSrcDirName"));
        DbManager::instance()->mount(db);
        // Back to a chooser that cancels and has counted no calls.
        g_chooser = Chooser();
        ImportDialog::s_chooseCatalog = chooseCatalog;
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, while some of the lambdas put there capture
        // the test's locals by reference. They have to go before the next test opens a dialog.
        ImportDialog::s_getDirectory = nullptr;
        ImportDialog::s_chooseCatalog = nullptr;
        // Unmounts whatever is open, not just db: some tests mount further catalogues, and one
        // left open could be proposed as the first mounted one in the next test.
        for (DbIndex mounted : DbManager::instance()->mounted())
            DbManager::instance()->unmount(mounted);
    }
    QString name() const { return QString(DbManager::instance()->spec(db).name); }
    // The labels from top to bottom, which are the last parts of the preset paths; the full path
    // sits in kPresetPathRole.
    static QStringList listed(ImportDialog& d)
    {
        QStringList names;
        for (int i = 0; i < d.m_presetList->count(); ++i)
            names << d.m_presetList->item(i)->text();
        return names;
    }
    // Picks `relative` in the preset picker once it is shown, and accepts it.
    static void pickPreset(ImportDialog& d, const QString& relative)
    {
        // Queued first, because the click at the end runs the picker's modal loop and returns only
        // when the picker has closed.
        QTimer::singleShot(0, [&d, relative] {
            CPresetsItem* item = find(presetsRoot(), relative);
            QAbstractItemModel* model = d.presetTree()->model();
            QModelIndex index;
            // Walk down from the root along the item's parents.
            QList<CPresetsItem*> chain;
            // Collected from the item upwards and prepended, so the outermost ancestor comes
            // first. The root is left out, since the model stands for it with the invalid index.
            for (CPresetsItem* at = item; at && at != presetsRoot(); at = at->parent())
                chain.prepend(at);
            // Each index is the parent of the next, so the order of the chain matters. The last
            // one is the item itself.
            for (CPresetsItem* step : chain)
                index = model->index(step->row(), 0, index);
            d.presetTree()->setCurrentIndex(index);
            d.presetPicker()->accept();
        });
        d.m_addPresetButton->click();
    }
};

// Every control of the form sits in its grid cell with its spans: the source and catalogue rows,
// the check box under the buttons, the options box and what it holds.
TEST_F(ImportDialogTest, EachControlOfTheFormSitsInItsCell)
{
    ImportDialog dialog(nullptr, dir.path() + "/shoot/day1");
    // One row per control: the grid that holds it, its cell, then its row and column span. The
    // item is a QObject because some cells hold a widget and others a nested layout.
    const struct {
        QGridLayout* grid;
        QObject* item;
        int row, column, rows, columns;
    } cells[] = {
        {dialog.gridLayout_4, dialog.gridLayout_3, 0, 0, 1, 2},
        {dialog.gridLayout_3, dialog.label_2, 0, 0, 1, 1},
        {dialog.gridLayout_3, dialog.sourceFolderButton, 0, 1, 1, 1},
        {dialog.gridLayout_3, dialog.Label3, 0, 2, 1, 1},
        {dialog.gridLayout_3, dialog.catalogButton, 0, 3, 1, 1},
        {dialog.gridLayout_3, dialog.recurseSubfolders, 1, 1, 1, 3},
        {dialog.gridLayout_4, dialog.importOptions, 2, 0, 1, 2},
        {dialog.gridLayout_2, dialog.label_6, 0, 0, 1, 1},
        {dialog.gridLayout_2, dialog.keywordEdit, 0, 1, 1, 3},
        {dialog.gridLayout_2, dialog.label_7, 1, 0, 1, 1},
        {dialog.gridLayout_2, dialog.m_addPresetButton, 1, 2, 1, 1},
        {dialog.gridLayout_2, dialog.m_removePresetButton, 1, 3, 1, 1},
        {dialog.gridLayout_2, dialog.m_presetList, 2, 1, 1, 3},
        {dialog.gridLayout_4, dialog.horizontalLayout, 3, 0, 1, 2},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.item->objectName().toStdString());
        // Stays -1 until the item is found, which also ends the search loop.
        int index = -1;
        for (int i = 0; i < c.grid->count() && index < 0; ++i) {
            QLayoutItem* item = c.grid->itemAt(i);
            // A layout item answers widget() or layout() and gives null for the other, so
            // comparing both covers the two kinds of cell.
            if (item->widget() == c.item || item->layout() == c.item)
                index = i;
        }
        // Stops the test here, since a negative index has no position to ask for.
        ASSERT_GE(index, 0) << "not in its grid";
        int row = -1, column = -1, rows = 0, columns = 0;
        c.grid->getItemPosition(index, &row, &column, &rows, &columns);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(columns, c.columns);
    }
    // The two spacers of the form: between the source rows and the options, and before the presets' buttons.
    int row = -1, column = -1, rows = 0, columns = 0;
    for (QGridLayout* grid : {dialog.gridLayout_4, dialog.gridLayout_2}) {
        // Spacers have no object to compare with, so they are found by kind. The flag is needed
        // because a grid without a spacer would otherwise run through the loop without a single
        // check.
        bool spacer = false;
        for (int i = 0; i < grid->count(); ++i)
            if (grid->itemAt(i)->spacerItem()) {
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                EXPECT_EQ(row, 1) << grid->objectName().toStdString();
                EXPECT_EQ(column, grid == dialog.gridLayout_4 ? 0 : 1) << grid->objectName().toStdString();
                spacer = true;
            }
        EXPECT_TRUE(spacer) << grid->objectName().toStdString();
    }
}

TEST_F(ImportDialogTest, FirstUseProposesTheFirstMountedCatalogueAndPlainChoices)
{
    // The source button shows just the last part of this path, "day1", while the record carries
    // the whole path.
    ImportDialog dialog(nullptr, dir.path() + "/shoot/day1");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Photos"));
    EXPECT_TRUE(dialog.locationChosen());
    EXPECT_EQ(dialog.locationDb(), db);
    // Container 1 is what the dialog uses when it proposes a catalogue by itself; a pick in the
    // chooser can give another.
    EXPECT_EQ(dialog.locationContainer(), 1u);
    EXPECT_EQ(dialog.catalogButton->text(), name());
    EXPECT_EQ(dialog.sourceFolderButton->text(), QStringLiteral("day1"));
    EXPECT_TRUE(dialog.recurseSubfolders->isChecked());
    EXPECT_FALSE(dialog.importOptions->isChecked());
    EXPECT_TRUE(dialog.keywordEdit->toPlainText().isEmpty());
    EXPECT_EQ(dialog.m_presetList->count(), 0);
    EXPECT_TRUE(dialog.okButton->isEnabled());

    // The dialog is not run with exec(); the click alone accepts it, so result() and the record
    // can be read straight away.
    dialog.okButton->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // A reference into the dialog, valid only as long as the dialog lives.
    const ImportSettings& record = dialog.importSettings();
    EXPECT_EQ(record.moveCopy, 2);
    EXPECT_EQ(record.importPath, dir.path() + "/shoot/day1");
    EXPECT_EQ(record.libraryLoc, "/" + name());
    EXPECT_EQ(record.libraryID, 1u);
    EXPECT_EQ(record.libraryUuid, DbManager::instance()->spec(db).guid.toString());
    EXPECT_TRUE(record.recurse);
    QSettings& s = globals->settings;
    // Accepting also writes the location to the settings, from which a later dialog restores the
    // catalogue.
    EXPECT_EQ(s.value("/Dialogs/Import/LibraryLoc").toString(), "/" + name());
    EXPECT_EQ(s.value("/Dialogs/Import/LibraryID").toString(), QStringLiteral("1"));
    EXPECT_EQ(s.value("/Dialogs/Import/LibraryUuid").toString(), record.libraryUuid);
}

TEST_F(ImportDialogTest, SelectedFilesAndAnEmptySourceSetTheSourceButton)
{
    {
        // A marker passed in place of a folder. With it there is nothing to choose or to descend
        // into, so the source button and the subfolder box are both off.
        ImportDialog dialog(nullptr, QString::fromLatin1(ImportDialog::kSelectedFiles));
        EXPECT_EQ(dialog.sourceFolderButton->text(), QStringLiteral("(Selected files)"));
        EXPECT_FALSE(dialog.sourceFolderButton->isEnabled());
        EXPECT_FALSE(dialog.recurseSubfolders->isEnabled());
        EXPECT_FALSE(dialog.recurseSubfolders->isChecked());
        // The unchecked box is stored as well, as false.
        dialog.okButton->click();
        EXPECT_FALSE(globals->settings.value("/Dialogs/Import/Recurse").toBool());
    }
    // An empty source is no source: Begin Import stays shut until the folder button below supplies
    // one.
    ImportDialog dialog(nullptr, QString());
    EXPECT_EQ(dialog.sourceFolderButton->text(), QStringLiteral("(No folder selected)"));
    EXPECT_FALSE(dialog.okButton->isEnabled());
    QString start;
    // Takes the place of the folder chooser and notes where it would have started.
    ImportDialog::s_getDirectory = [&](QWidget*, const QString& caption, const QString& from) {
        EXPECT_EQ(caption, QStringLiteral("Select a directory to import from"));
        start = from;
        return QStringLiteral("/media/card/DCIM");
    };
    dialog.sourceFolderButton->click();
    // SetUp removed the remembered source folder, so the start is the user's pictures folder.
    EXPECT_EQ(start, QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0));
    EXPECT_EQ(dialog.sourceFolderButton->text(), QStringLiteral("DCIM"));
    EXPECT_TRUE(dialog.okButton->isEnabled());
    EXPECT_EQ(dialog.importSettings().importPath, QStringLiteral("/media/card/DCIM"));
    // The chosen folder is remembered at once, before the import is accepted.
    EXPECT_EQ(globals->settings.value("/LastPrompt/importSrcDirName").toString(), QStringLiteral("/media/card/DCIM"));
}

TEST_F(ImportDialogTest, KeywordsAndPresetsAreRememberedButHandedOnlyUnderImportSettings)
{
    // The same entries are made in both rounds, and only the options box differs at the moment of
    // accepting. The record follows the box; the remembered settings do not.
    for (bool apply : {false, true}) {
        globals->settings.remove(QStringLiteral("/Dialogs/Import"));
        {
            ImportDialog dialog(nullptr, QStringLiteral("/photos"));
            // The box has to be on while the presets are added: an unchecked group box disables
            // its children, and click() on a disabled button does nothing.
            dialog.importOptions->setChecked(true);
            // Blanks around the entries are dropped but each separator is kept, so this text
            // becomes "Weddings;Bride,Party".
            dialog.keywordEdit->setPlainText(QStringLiteral(" Weddings ; Bride , Party"));
            pickPreset(dialog, "Presets/Warm");
            pickPreset(dialog, "Presets/Portrait/Soft");
            // Set to the round's value only after the entries are in, right before accepting.
            dialog.importOptions->setChecked(apply);
            // The preset added last is at the top.
            EXPECT_EQ(listed(dialog), (QStringList{"Soft", "Warm"}));
            dialog.okButton->click();
            const ImportSettings& record = dialog.importSettings();
            EXPECT_EQ(record.keywordList, apply ? QStringLiteral("Weddings;Bride,Party") : QString()) << apply;
            EXPECT_EQ(record.presetList, apply ? (QStringList{"Presets/Portrait/Soft", "Presets/Warm"}) : QStringList()) << apply;
        }
        // Text and presets are stored in both rounds, so a user who switches the options off finds
        // them again in the next dialog.
        EXPECT_EQ(globals->settings.value("/Dialogs/Import/KeywordEdit").toString(), QStringLiteral("Weddings;Bride,Party"));
        EXPECT_EQ(globals->settings.value("/Dialogs/Import/Presets").toString(), QStringLiteral("Presets/Portrait/Soft,Presets/Warm"));
        EXPECT_EQ(globals->settings.value("/Dialogs/Import/importOptions").toBool(), apply);
        ImportDialog next(nullptr, QStringLiteral("/photos"));
        EXPECT_EQ(next.keywordEdit->toPlainText(), QStringLiteral("Weddings;Bride,Party"));
        EXPECT_EQ(listed(next), (QStringList{"Soft", "Warm"}));
        EXPECT_EQ(next.importOptions->isChecked(), apply);
    }
}

TEST_F(ImportDialogTest, StoredPresetsThatNameNothingAreDroppedAndListEditsRemove)
{
    // Split at the commas, this gives "Presets/Gone", an empty entry, "Pres" and "ets/Warm", which
    // name no preset and are dropped. Cool and Warm remain, in their stored order.
    globals->settings.setValue("/Dialogs/Import/Presets", QStringLiteral("Presets/Gone,,Presets/Portrait/Cool,Presets/Warm,Pres,ets/Warm"));
    ImportDialog dialog(nullptr, QStringLiteral("/photos"));
    dialog.importOptions->setChecked(true);
    EXPECT_EQ(listed(dialog), (QStringList{"Cool", "Warm"}));
    EXPECT_EQ(dialog.m_presetList->item(0)->data(ImportDialog::kPresetPathRole).toString(), QStringLiteral("Presets/Portrait/Cool"));
    dialog.on_m_presetList_itemDoubleClicked(dialog.m_presetList->item(0));
    EXPECT_EQ(listed(dialog), QStringList{"Warm"});
    // The remove button works on the selection, so the row has to be selected first.
    dialog.m_presetList->item(0)->setSelected(true);
    dialog.m_removePresetButton->click();
    EXPECT_EQ(dialog.m_presetList->count(), 0);
    // A cancelled picker adds nothing.
    QTimer::singleShot(0, [&] { dialog.presetPicker()->reject(); });
    dialog.m_addPresetButton->click();
    EXPECT_EQ(dialog.m_presetList->count(), 0);
}

TEST_F(ImportDialogTest, TheChooserSetsTheLocationAndTheButtonShowsTheCatalogueName)
{
    ImportDialog dialog(nullptr, QStringLiteral("/photos"));
    g_chooser.accept = true;
    g_chooser.db = db;
    g_chooser.container = 77;
    // The location goes deeper than the catalogue, but the button and the stored LibraryLoc keep
    // only its first part, the catalogue name.
    g_chooser.location = "/" + name() + "/2024/June";
    dialog.catalogButton->click();
    EXPECT_EQ(g_chooser.calls, 1);
    EXPECT_EQ(g_chooser.title, QStringLiteral("Choose Library import location"));
    // The chooser is opened on the location the dialog holds, here the proposed catalogue with
    // container 1.
    EXPECT_EQ(g_chooser.openedDb, db);
    EXPECT_EQ(g_chooser.openedContainer, 1u);
    EXPECT_EQ(dialog.locationContainer(), 77u);
    EXPECT_EQ(dialog.catalogButton->text(), name());
    dialog.okButton->click();
    EXPECT_EQ(globals->settings.value("/Dialogs/Import/LibraryLoc").toString(), "/" + name());
    // The next dialog restores the catalogue with container 1.
    ImportDialog next(nullptr, QStringLiteral("/photos"));
    // Container 77 lasts only for the dialog in which it was picked.
    EXPECT_EQ(next.locationDb(), db);
    EXPECT_EQ(next.locationContainer(), 1u);
}

TEST_F(ImportDialogTest, ARememberedCatalogueNotMountedGivesWayToTheFirstMounted)
{
    // Registered but not mounted: the manager can describe it, yet the dialog must not import into
    // it and falls back to db.
    const DbIndex other = registerTestCatalogue(dir.path() + "/other", true, "other");
    globals->settings.setValue("/Dialogs/Import/LibraryUuid", DbManager::instance()->spec(other).guid.toString());
    globals->settings.setValue("/Dialogs/Import/LibraryLoc", "/other");
    ImportDialog dialog(nullptr, QStringLiteral("/photos"));
    EXPECT_EQ(dialog.locationDb(), db);
    EXPECT_EQ(dialog.catalogButton->text(), name());
    // Once it is mounted, the remembered catalogue wins over db, although db was mounted first.
    DbManager::instance()->mount(other);
    ImportDialog mounted(nullptr, QStringLiteral("/photos"));
    EXPECT_EQ(mounted.locationDb(), other);
    EXPECT_EQ(mounted.catalogButton->text(), QStringLiteral("other"));
}

TEST_F(ImportDialogTest, WithoutACatalogueTheWarningLeadsToTheChooser)
{
    // Takes away the fixture's catalogue, so the dialog starts without a location.
    DbManager::instance()->unmount(db);
    ImportDialog dialog(nullptr, QStringLiteral("/photos"));
    EXPECT_FALSE(dialog.locationChosen());
    EXPECT_FALSE(dialog.okButton->isEnabled());
    EXPECT_EQ(dialog.catalogButton->text(), QStringLiteral("Click to create or open a Catalog ->"));
    QString warning;
    QTimer poll;
    // A repeating timer, because two things happen one after the other inside exec(): the warning
    // has to be accepted first, and only then is the chooser called. After that call the dialog is
    // closed, which ends exec().
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The active modal widget can also be the import dialog itself; the cast then gives null
        // and the other branch is tried.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->windowTitle() + "|" + box->text();
            box->accept();
        } else if (g_chooser.calls > 0) {
            dialog.reject();
        }
    });
    // Has to run before exec(), which blocks until the lambda closes the dialog.
    poll.start(10);
    dialog.exec();
    EXPECT_TRUE(warning.startsWith("Catalogs Unavailable|At least one catalog must be open for you to import images into."));
    EXPECT_EQ(g_chooser.calls, 1);
    // No location has been chosen yet, so the chooser is opened with database 0.
    EXPECT_EQ(g_chooser.openedDb, 0u);
    // Cancelling the chooser leaves the dialog as it was; accepting without a location hands (0, 0).
    EXPECT_FALSE(dialog.okButton->isEnabled());
    // Called directly: the button is disabled, and a click on it would do nothing. The record then
    // holds the null id as its catalogue.
    dialog.on_okButton_clicked();
    EXPECT_EQ(dialog.importSettings().libraryUuid, QUuid().toString());
}

// Without a catalogue a chosen source does not open Begin Import: the import would only be
// dropped as cancelled. A catalogue made in the chooser and not picked in its tree is taken.
TEST_F(ImportDialogTest, BeginImportWaitsForACatalogueAndTakesTheOneMadeInTheChooser)
{
    DbManager::instance()->unmount(db);
    ImportDialog dialog(nullptr, QString());
    ImportDialog::s_getDirectory = [](QWidget*, const QString&, const QString&) { return QStringLiteral("/photos"); };
    dialog.sourceFolderButton->click();
    // The record takes the source as soon as it is chosen, without waiting for the dialog to be
    // accepted.
    EXPECT_EQ(dialog.importSettings().importPath, QStringLiteral("/photos"));
    EXPECT_FALSE(dialog.okButton->isEnabled());

    // Cancelled chooser: nothing changes, even with a catalogue made meanwhile.
    g_chooser.meanwhile = [&] { DbManager::instance()->mount(db); };
    dialog.catalogButton->click();
    // Mounting alone gives the dialog no location; the chooser has to be accepted.
    EXPECT_FALSE(dialog.locationChosen());
    EXPECT_FALSE(dialog.okButton->isEnabled());

    // Accepted without a pick in the tree (0, 0): the first mounted catalogue.
    g_chooser.accept = true;
    // g_chooser.db and container are still 0, so the chooser is accepted without naming a
    // catalogue, and the dialog takes the mounted one with container 1.
    dialog.catalogButton->click();
    EXPECT_TRUE(dialog.locationChosen());
    EXPECT_EQ(dialog.locationDb(), db);
    EXPECT_EQ(dialog.locationContainer(), 1u);
    EXPECT_EQ(dialog.catalogButton->text(), name());
    EXPECT_TRUE(dialog.okButton->isEnabled());
    dialog.on_okButton_clicked();
    EXPECT_EQ(dialog.importSettings().libraryUuid, DbManager::instance()->spec(db).guid.toString());
}

// A catalogue picked in the chooser opens Begin Import only once there is a source as well.
TEST_F(ImportDialogTest, ACatalogueWithoutASourceKeepsBeginImportShut)
{
    ImportDialog dialog(nullptr, QString());
    EXPECT_FALSE(dialog.okButton->isEnabled());
    // The reverse order of the previous test: here the catalogue comes first and the source
    // second, and the button opens only at the second step.
    g_chooser.accept = true;
    g_chooser.db = db;
    g_chooser.container = 1;
    g_chooser.location = "/" + name();
    dialog.catalogButton->click();
    EXPECT_FALSE(dialog.okButton->isEnabled());
    ImportDialog::s_getDirectory = [](QWidget*, const QString&, const QString&) { return QStringLiteral("/photos"); };
    dialog.sourceFolderButton->click();
    EXPECT_TRUE(dialog.okButton->isEnabled());
}

// With no catalogue open, the default catalogue folder becomes the catalogue that imports go
// into: made when the folder is missing or empty, opened again on a later start, never made in
// a folder that holds other files.
TEST_F(ImportDialogTest, TheDefaultCatalogueIsMadeOnceAndOpenedAgain)
{
    DbManager* manager = DbManager::instance();
    manager->unmount(db);
    // globals is shared by all tests, so the folder setting is kept here and put back at the end.
    const BString kept = globals->catalogFolder;
    const QString folder = dir.path() + "/Pictures/My Catalog";
    globals->catalogFolder = BString(folder);

    // Neither this folder nor its parent has been made by the test, so this is the missing-folder
    // case. A result of 0 would mean that nothing was opened.
    const DbIndex made = openDefaultCatalog();
    ASSERT_NE(made, 0u);
    EXPECT_TRUE(manager->mounted().contains(made));
    // The catalogue takes its name from the last part of the folder path.
    EXPECT_EQ(QString(manager->spec(made).name), QStringLiteral("My Catalog"));
    const QUuid guid = manager->spec(made).guid;
    EXPECT_EQ(openDefaultCatalog(), 0u) << "a catalogue is open: nothing more";
    {
        ImportDialog dialog(nullptr, QStringLiteral("/photos"));
        EXPECT_EQ(dialog.locationDb(), made);
        EXPECT_EQ(dialog.catalogButton->text(), QStringLiteral("My Catalog"));
        EXPECT_TRUE(dialog.okButton->isEnabled());
    }

    // With a catalogue open the call does nothing, so it is closed first. The folder on disk now
    // holds the catalogue, which stands for a later start of the program.
    manager->unmount(made);
    const DbIndex again = openDefaultCatalog();
    ASSERT_NE(again, 0u);
    // The guid tells the catalogues apart: a newly made one would have another guid, even in the
    // same folder.
    EXPECT_EQ(manager->spec(again).guid, guid) << "the same catalogue, not a new one";
    manager->unmount(again);

    const QString other = dir.path() + "/Pictures/Holiday";
    ASSERT_TRUE(QDir().mkpath(other));
    // One foreign file is enough to make the folder unfit for a new catalogue.
    QFile photo(other + "/IMG_1.jpg");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("jpeg");
    photo.close();
    globals->catalogFolder = BString(other);
    EXPECT_EQ(openDefaultCatalog(), 0u);
    EXPECT_TRUE(manager->mounted().isEmpty());
    // Hidden entries are listed too, so a hidden leftover would also show that the folder had been
    // touched.
    EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"IMG_1.jpg"});
    globals->catalogFolder = kept;
}

} // namespace

LMV_XDG_SANDBOX_MAIN
