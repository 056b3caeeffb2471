// What a batch queue asks before images are queued: the job name, destination and source
// questions, the library of copies that are imported (with the catalogue dialog answered by the
// test and the remembered library in the settings), and the download batch's folder prompt.
#include "Batch/BatchQueue.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "UI/Trees/DBDialog.h"
#include "UI/Trees/DBView.h"
#include "DbManager/DbManager.h"
#include "Batch/FileExportBatch.h"
#include "UI/Batch/BatchConvertDialog.h"
#include "Globals/Globals.h"

#include "Asset/MemoryManager.h"

#include "../../../Asset/tests/TestAssets.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../../../testsupport/CatalogueSupport.h"

#include <QFileDialog>
#include <QPushButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Answers every modal window that opens with `answer`, recording their kinds and titles.
struct ModalAnswers {
    // Polling starts at once, so the object must exist before the call that opens the window. The
    // timer's lambda holds this, and as a member the timer stops when the object goes.
    explicit ModalAnswers(std::function<void(QWidget*)> a) : answer(std::move(a))
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // The timer keeps firing every 5 ms while a window is up; last makes sure that each
            // window is answered once. It is a QPointer, so it does not hold on to a destroyed
            // window.
            if (!modal || modal == last)
                return;
            last = modal;
            // Recorded before the answer, which may close the window.
            shown << QString::fromLatin1(modal->metaObject()->className());
            titles << modal->windowTitle();
            answer(modal);
        });
        poll.start(5);
    }
    std::function<void(QWidget*)> answer;
    QTimer poll;
    QPointer<QWidget> last;
    QStringList shown, titles;
};

// Appends a copy output with import switched on, the condition under which promptForLibrary()
// looks at a record, and returns it for further setup.
CopyOutputFormat* copyRecord(BatchQueue& q)
{
    auto* c = new CopyOutputFormat;
    c->importaftercopy = true;
    q.outputs.append(c);
    return c;
}

// One temporary catalogue named "Main" is registered and mounted for the whole suite, while the
// settings keys are cleared before each test. Tests can therefore rely on one usable library and
// on nothing being remembered.
class Prompts : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!globals)
            globals = new Globals;
        ensureResources();
        MemoryManager::instance();
        dir = new QTemporaryDir;
        db = registerTestCatalogue(dir->path() + QStringLiteral("/cat"), true, QStringLiteral("Main"));
        DbManager::instance()->mount(db);
        // Kept in the text form that checkImportLocation() writes to records and settings, so the
        // tests can compare strings directly.
        uuid = DbManager::instance()->spec(db).guid.toString();
    }
    static void TearDownTestSuite()
    {
        // Unmounted before its directory is deleted, because the catalogue lives inside it.
        DbManager::instance()->unmount(db);
        delete dir;
    }
    void SetUp() override
    {
        // Removes what an earlier test may have left behind; a remembered library would otherwise
        // let a record pass without the dialog.
        for (const char* key : {"/Dialogs/CopyOutput/LibraryUuid", "/Dialogs/CopyOutput/LibraryID",
                                "/Dialogs/CopyOutput/LibraryLoc", "/LastPrompt/downloadSrcDirName"})
            globals->settings.remove(QLatin1String(key));
    }
    static QVariant stored(const char* key) { return globals->settings.value(QLatin1String(key)); }

    // Accepts the catalogue dialog with that selection, after noting what it showed.
    std::function<void(QWidget*)> choose(DbID chosen, const QString& path)
    {
        // The selection and path are copied now, but record is read through this when the dialog
        // opens. A test must set record before the call under test if it wants the location noted.
        return [=](QWidget* w) {
            auto* dialog = qobject_cast<DBDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // Read before the selection is overwritten, so it shows where the code opened the
            // tree; an empty selection gives a default DbID.
            openedAt = dialog->view->selectedContainerIds().value(0);
            // The location at this moment is the one proposed by the code, not the path about to
            // be chosen.
            locationWhileAsked = record ? record->importSettings.libraryLoc : QString();
            dialog->view->selectedContainerId = chosen;
            dialog->view->selectedPath = BString(path);
            dialog->accept();
        };
    }

    // Shared by the suite: filled in SetUpTestSuite() and only read by the tests.
    static QTemporaryDir* dir;
    static DbIndex db;
    static QString uuid;
    // GoogleTest builds a new fixture for each test, so this starts as null and the two noted
    // values start empty.
    CopyOutputFormat* record = nullptr;
    DbID openedAt;
    QString locationWhileAsked;
};
QTemporaryDir* Prompts::dir = nullptr;
DbIndex Prompts::db = 0;
QString Prompts::uuid;

// Each row sets up a fresh queue and states whether a job name is needed. The rows cover each
// place where needsJobName() looks, and near misses that must not count.
TEST_F(Prompts, JobNameIsNeededWhereATemplateNamesTheJob)
{
    const struct {
        const char* name;
        std::function<void(BatchQueue&)> set;
        bool needed;
    } cases[] = {
        {"nothing", [](BatchQueue&) {}, false},
        {"destination in mixed case", [](BatchQueue& q) { q.dstdir = BString("/out/[JobName]"); }, true},
        {"destination with the word job", [](BatchQueue& q) { q.dstdir = BString("/out/job"); }, false},
        {"rename with jobseq",
         [](BatchQueue& q) {
             q.outputs.append(new FileOutputFormat);
             // last() is the output appended on the line before.
             q.outputs.last()->rename = BString("[vname]_[jobseq]");
         },
         true},
        {"sub-folder with jobname",
         [](BatchQueue& q) {
             q.outputs.append(new FileOutputFormat);
             q.outputs.last()->subdir = BString("[jobname]");
         },
         true},
        {"copy organised by a job template",
         [](BatchQueue& q) {
             // All conditions for the folder template hold here; the two rows after this one each
             // break a single condition. The upper-case token also shows that case is ignored.
             CopyOutputFormat* c = copyRecord(q);
             c->importSettings.moveCopy = 3;
             c->importSettings.organize = 2;
             c->importSettings.folderTemplate = QStringLiteral("[JOBNAME]");
         },
         true},
        {"copy organised flat",
         [](BatchQueue& q) {
             CopyOutputFormat* c = copyRecord(q);
             c->importSettings.moveCopy = 3;
             // Only organize differs from the row above, which is enough for the template to be
             // ignored.
             c->importSettings.organize = 1;
             c->importSettings.folderTemplate = QStringLiteral("[jobname]");
         },
         false},
        {"copy not imported",
         [](BatchQueue& q) {
             CopyOutputFormat* c = copyRecord(q);
             // copyRecord() switches the import on, so it has to be switched off again for this
             // row.
             c->importaftercopy = false;
             c->importSettings.moveCopy = 3;
             c->importSettings.organize = 2;
             c->importSettings.folderTemplate = QStringLiteral("[jobname]");
         },
         false},
    };
    for (const auto& t : cases) {
        BatchQueue q(BString("q"));
        t.set(q);
        EXPECT_EQ(q.needsJobName(), t.needed) << t.name;
    }
}

TEST_F(Prompts, DestinationAndSourceQuestions)
{
    BatchQueue q(BString("q"));
    // Modes 0 and 1 ask nothing; 2 and 3 both ask for a destination.
    for (int mode = 0; mode <= 3; ++mode) {
        q.dstdirmode = mode;
        EXPECT_EQ(q.needsDstDir(), mode == 2 || mode == 3) << mode;
    }
    q.srcdirmode = 1;
    EXPECT_FALSE(q.needsSrcDir());
    q.srcdirmode = 2;
    EXPECT_TRUE(q.needsSrcDir());
}

// The record names the mounted catalogue and does not ask, so checkImportLocation() returns before
// it reaches the settings or the dialog.
TEST_F(Prompts, AUsableLibraryPassesWithoutADialog)
{
    BatchQueue q(BString("q"));
    record = copyRecord(q);
    record->importSettings.libraryUuid = uuid;
    // The check does not look the container up, so an arbitrary id will do; it must come out
    // unchanged.
    record->importSettings.libraryID = 9;
    // Closes whatever might open, so that an unwanted dialog shows up as a failed expectation
    // instead of blocking the test.
    ModalAnswers answers([](QWidget* w) { w->close(); });
    EXPECT_TRUE(record->checkImportLocation());
    EXPECT_TRUE(answers.shown.isEmpty());
    EXPECT_FALSE(stored("/Dialogs/CopyOutput/LibraryUuid").isValid()) << "the settings are not touched";
    EXPECT_EQ(record->importSettings.libraryID, 9u);
}

// Follows an answer all the way: from the dialog into the record, from there into the settings,
// and from the settings into a second record.
TEST_F(Prompts, AskingRecordShowsTheDialogAtItsContainerAndRemembersTheAnswer)
{
    BatchQueue q(BString("q"));
    record = copyRecord(q);
    record->importSettings.libraryUuid = uuid;
    record->importSettings.libraryID = 1;
    // The record's library is usable, so this flag alone brings up the dialog.
    record->promptforlibrary = true;
    // Beyond 32 bits, so the remembered id must be read back whole.
    const quint64 big = 5000000000ull;
    ModalAnswers answers(choose(DbID(db, big), QStringLiteral("/Main/Trips")));
    EXPECT_TRUE(record->checkImportLocation());
    EXPECT_EQ(answers.shown, QStringList{"DBDialog"});
    EXPECT_EQ(answers.titles, QStringList{"Choose import location for the Library"});
    EXPECT_EQ(openedAt, DbID(db, 1)) << "opened at the record's container";
    // A valid answer clears the flag, so a second check of this record would pass without asking.
    EXPECT_FALSE(record->promptforlibrary);
    EXPECT_EQ(record->importSettings.libraryID, big);
    EXPECT_EQ(record->importSettings.libraryLoc, QStringLiteral("/Main/Trips"));
    EXPECT_EQ(stored("/Dialogs/CopyOutput/LibraryUuid").toString(), uuid);
    EXPECT_EQ(stored("/Dialogs/CopyOutput/LibraryID").toULongLong(), big);
    EXPECT_EQ(stored("/Dialogs/CopyOutput/LibraryLoc").toString(), QStringLiteral("/Main/Trips"));

    // A record with no library of its own takes the remembered one, all 64 bits of its id.
    BatchQueue other(BString("other"));
    CopyOutputFormat* second = copyRecord(other);
    EXPECT_TRUE(second->checkImportLocation());
    // Still one dialog in all: the second record was served from the settings.
    EXPECT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(second->importSettings.libraryUuid, uuid);
    // Cut to 32 bits, 5000000000 would come back as 705032704.
    EXPECT_EQ(second->importSettings.libraryID, big);
    EXPECT_EQ(second->importSettings.libraryLoc, QStringLiteral("/Main/Trips"));
}

// checkImportLocation() clears the flag in both turns. With keep false promptForLibrary() puts the
// old value back, so the record asks again; with keep true it stays cleared.
TEST_F(Prompts, KeepAnswerDecidesWhetherTheRecordAsksAgain)
{
    for (bool keep : {false, true}) {
        BatchQueue q(BString("q"));
        record = copyRecord(q);
        record->importSettings.libraryUuid = uuid;
        record->importSettings.libraryID = 1;
        record->promptforlibrary = true;
        // Made anew in each turn, so the count of dialogs below starts from zero.
        ModalAnswers answers(choose(DbID(db, 1), QStringLiteral("/Main")));
        EXPECT_TRUE(q.promptForLibrary(keep));
        EXPECT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(record->promptforlibrary, !keep) << keep;
        EXPECT_TRUE(record->importaftercopy);
    }
}

// Both the record and the settings name catalogues that are not mounted, so both lookups fail and
// the first catalogue is proposed.
TEST_F(Prompts, WithoutAnyUsableLibraryTheMainCatalogueIsOffered)
{
    BatchQueue q(BString("q"));
    record = copyRecord(q);
    record->importSettings.libraryUuid = QUuid::createUuid().toString(); // not open here
    // A stale remembered id must be passed over just like a stale one in the record.
    globals->settings.setValue(QStringLiteral("/Dialogs/CopyOutput/LibraryUuid"), QUuid::createUuid().toString());
    ModalAnswers answers(choose(DbID(db, 1), QStringLiteral("/Main")));
    EXPECT_TRUE(record->checkImportLocation());
    EXPECT_EQ(answers.shown, QStringList{"DBDialog"});
    EXPECT_EQ(openedAt, DbID(db, 1)) << "container 1 of the main catalogue";
    // Built from the catalogue's name before the dialog opened, so it was already in the record
    // while the user was being asked.
    EXPECT_EQ(locationWhileAsked, QStringLiteral("/Main"));
    // The record's stale id is replaced by that of the chosen catalogue.
    EXPECT_EQ(record->importSettings.libraryUuid, uuid);
}

// Two records in one queue get different answers: the first dialog is rejected, the second
// accepted. The result is false because one failed, yet the second record keeps its import and its
// library.
TEST_F(Prompts, ACancelledOrInvalidChoiceTurnsImportOffForThatRecordOnly)
{
    BatchQueue q(BString("q"));
    CopyOutputFormat* first = copyRecord(q);
    // Old values without a catalogue id do not count as a usable library, so this record asks as
    // well. They are here to show that a cancel clears them.
    first->importSettings.libraryLoc = QStringLiteral("/old");
    first->importSettings.libraryID = 4;
    CopyOutputFormat* second = copyRecord(q);
    int asked = 0;
    {
    // The surrounding block ends this poller before the next one is created; otherwise two timers
    // would compete to answer the same window.
    ModalAnswers answers([&](QWidget* w) {
        auto* dialog = qobject_cast<DBDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Counts the windows: number 1 belongs to the first record, number 2 to the second.
        if (++asked == 1) {
            dialog->reject();
        } else {
            dialog->view->selectedContainerId = DbID(db, 1);
            dialog->view->selectedPath = BString("/Main");
            dialog->accept();
        }
    });
    EXPECT_FALSE(q.promptForLibrary(false));
    EXPECT_EQ(asked, 2) << "the second record is still checked";
    EXPECT_FALSE(first->importaftercopy);
    EXPECT_TRUE(first->importSettings.libraryUuid.isEmpty());
    EXPECT_TRUE(first->importSettings.libraryLoc.isEmpty());
    EXPECT_EQ(first->importSettings.libraryID, 0u);
    EXPECT_TRUE(second->importaftercopy);
    EXPECT_EQ(second->importSettings.libraryUuid, uuid);
    }

    // Accepted without a container: no library.
    BatchQueue r(BString("r"));
    record = copyRecord(r);
    record->promptforlibrary = true;
    // A default DbID stands for pressing OK with nothing selected. The dialog result is accepted,
    // but the zero ids send the check down the same clearing path as a cancel.
    ModalAnswers none(choose(DbID(), QString()));
    EXPECT_FALSE(record->checkImportLocation());
    EXPECT_EQ(record->importSettings.libraryID, 0u);
    EXPECT_TRUE(record->importSettings.libraryUuid.isEmpty());
}

// Drives the whole runDialog() of the download queue and cancels its first question. The warning
// must follow, and the method must return before the settings dialog.
TEST_F(Prompts, CancellingTheDownloadFolderShowsTheWarningAndNoSettings)
{
    FileDownloadBatch* download = FileDownloadBatch::instance();
    // Globals and the download queue are shared objects, so the catalogue folder is put back after
    // the call, and srcdir is compared with its earlier value instead of a fixed one.
    const BString savedFolder = globals->catalogFolder;
    // SetUp() removed the remembered folder, so the chooser has to fall back to this one.
    globals->catalogFolder = BString(dir->path());
    const BString before = download->srcdir;
    QString startedIn;
    QStringList texts;
    ModalAnswers answers([&](QWidget* w) {
        if (auto* chooser = qobject_cast<QFileDialog*>(w)) {
            startedIn = chooser->directory().absolutePath();
            chooser->reject();
        } else if (auto* warning = qobject_cast<CWarningDialog*>(w)) {
            // The texts are gathered while the warning is still open; runDialog() destroys it on
            // return.
            for (QLabel* label : warning->findChildren<QLabel*>())
                texts << label->text();
            warning->accept();
        } else {
            // Any other window, such as the settings dialog, is closed here and makes the list of
            // shown kinds differ.
            w->close();
        }
    });
    download->runDialog();
    globals->catalogFolder = savedFolder;
    EXPECT_EQ(answers.shown, (QStringList{"QFileDialog", "CWarningDialog"})) << "no settings dialog";
    EXPECT_EQ(answers.titles.value(0), QStringLiteral("Select a directory to download from"));
    EXPECT_EQ(startedIn, QDir(dir->path()).absolutePath()) << "the catalogue folder when none was chosen before";
    EXPECT_TRUE(texts.contains(QStringLiteral("The batch was not processed.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Please set a source directory for the batch.")));
    EXPECT_EQ(download->srcdir, before);
    // The folder is stored only after a real choice, so a cancel must not create the key.
    EXPECT_FALSE(stored("/LastPrompt/downloadSrcDirName").isValid());
}

// Every preset the dialog offers is a choice, the first too (it is the one chosen when the
// dialog opens).
TEST_F(Prompts, TheBatchConvertDialogGivesEachOfferedPresetsQueue)
{
    // The dialog reads the library's list through globals, so the list is replaced for the test
    // and the old pointer kept for the end.
    QList<BatchQueue*>* saved = globals->batchQueues;
    globals->batchQueues = new QList<BatchQueue*>;
    std::vector<std::unique_ptr<BatchQueue>> queues;
    for (const char* name : {"One", "Two", "Three"}) {
        queues.emplace_back(new BatchQueue(BString(name)));
        globals->batchQueues->append(queues.back().get());
    }
    {
        // The block closes the dialog's life before the list it looks queues up in is deleted.
        BatchConvertDialog dialog;
        EXPECT_EQ(dialog.presetNames(), (QStringList{"One", "Two", "Three"}));
        EXPECT_EQ(dialog.chosenQueue(), queues[0].get()) << "the first, as opened";
        // Index 0 appears twice, each time after another choice, so the first preset is also
        // tested as a deliberate pick and not just as the opening state.
        for (int order : {2, 0, 1, 0}) {
            ASSERT_TRUE(dialog.choosePreset(queues[order]->name()));
            EXPECT_EQ(dialog.chosenQueue(), queues[order].get()) << order;
        }
    }
    // Frees only the list; the queues belong to the vector.
    delete globals->batchQueues;
    globals->batchQueues = saved;
}

// With presets the dialog offers them and lets the user convert; without any it says how to make
// one and cannot be accepted. A preset is chosen by its exact name, case and all.
TEST_F(Prompts, TheBatchConvertDialogOffersConvertOnlyWithAPreset)
{
    QList<BatchQueue*>* saved = globals->batchQueues;
    globals->batchQueues = new QList<BatchQueue*>;
    std::vector<std::unique_ptr<BatchQueue>> queues;
    // The turn without presets has to come first, as the queues added in the second turn stay in
    // the list.
    for (const bool withPresets : {false, true}) {
        SCOPED_TRACE(withPresets ? "with presets" : "without");
        if (withPresets)
            for (const char* name : {"Web", "Print"}) {
                queues.emplace_back(new BatchQueue(BString(name)));
                globals->batchQueues->append(queues.back().get());
            }
        BatchConvertDialog dialog;
        // A child widget reports itself visible only once its window is shown, so the check of the
        // notice below depends on this call.
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Batch Convert"));
        QLabel* none = nullptr;
        // The notice has no object name, so it is found by its text among all labels; hidden
        // children are found as well.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral("There are no batch presets")))
                none = label;
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->text(), QStringLiteral("There are no batch presets. Make one with \"New Batch Preset\" first."));
        EXPECT_EQ(none->isVisible(), !withPresets);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QPushButton* convert = box->button(QDialogButtonBox::Ok);
        EXPECT_EQ(convert->text(), QStringLiteral("Convert"));
        EXPECT_EQ(convert->isEnabled(), withPresets);
        EXPECT_TRUE(box->button(QDialogButtonBox::Cancel)->isEnabled());
        if (withPresets) {
            // "web" differs from "Web" only in case and "Pri" is only the start of "Print"; both
            // must be refused.
            EXPECT_FALSE(dialog.choosePreset(QStringLiteral("web")));
            EXPECT_FALSE(dialog.choosePreset(QStringLiteral("Pri")));
            EXPECT_EQ(dialog.chosenQueue(), queues[0].get()) << "a refused name leaves the choice";
            EXPECT_TRUE(dialog.choosePreset(QStringLiteral("Print")));
            EXPECT_EQ(dialog.chosenQueue(), queues[1].get());
        }
    }
    delete globals->batchQueues;
    globals->batchQueues = saved;
}

// The dialog reads from the top: its question, the presets, the notice for none, the buttons.
TEST_F(Prompts, TheBatchConvertDialogLaysItsPartsOutFromTheTop)
{
    // No list is set up here, because the layout holds the same four parts with or without
    // presets.
    BatchConvertDialog dialog;
    QLayout* layout = dialog.layout();
    ASSERT_NE(layout, nullptr);
    // A hidden widget still counts as a layout item, so the notice keeps its place at index 2 even
    // when it is not shown.
    ASSERT_EQ(layout->count(), 4);
    auto* question = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Convert the selected versions with the batch preset:"));
    EXPECT_NE(qobject_cast<QComboBox*>(layout->itemAt(1)->widget()), nullptr);
    auto* none = qobject_cast<QLabel*>(layout->itemAt(2)->widget());
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->text().startsWith(QStringLiteral("There are no batch presets")));
    EXPECT_NE(qobject_cast<QDialogButtonBox*>(layout->itemAt(3)->widget()), nullptr);
}

// Each of the dialog's buttons closes it with its own answer: Cancel rejects, Convert accepts.
TEST_F(Prompts, TheBatchConvertDialogsButtonsCloseItWithTheirAnswer)
{
    QList<BatchQueue*>* saved = globals->batchQueues;
    globals->batchQueues = new QList<BatchQueue*>;
    // Owned by the test's stack, so the list just borrows it. One preset is needed because Convert
    // is disabled without any, and click() does nothing on a disabled button.
    BatchQueue web(BString("Web"));
    globals->batchQueues->append(&web);
    for (const auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
        SCOPED_TRACE(button == QDialogButtonBox::Ok ? "Convert" : "Cancel");
        BatchConvertDialog dialog;
        // Shown without exec(): click() runs the connected slot directly, so the outcome can be
        // checked on the next line with no event loop or timer.
        dialog.show();
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        box->button(button)->click();
        EXPECT_FALSE(dialog.isVisible());
        // The result stays readable after the dialog has closed, as the object itself lives until
        // the end of the turn.
        EXPECT_EQ(dialog.result(), button == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected);
    }
    delete globals->batchQueues;
    globals->batchQueues = saved;
}

} // namespace

LMV_XDG_SANDBOX_MAIN
