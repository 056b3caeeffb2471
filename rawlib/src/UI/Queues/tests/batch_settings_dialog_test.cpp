// The batch settings dialog: its form, a new queue's first output, the four destination modes
// with their remembered folders, "Confirm Destination Path" on editing and on accepting, Browse
// and "/BatchDir", renaming to a taken name, the built-in download queue, outputs added and
// removed, and the job name forgotten for an output that asks for one.
#include "Batch/BatchQueue.h"
#include "UI/Queues/ExportTabWidget.h"
#include "Batch/FileExportBatch.h"
#include "Globals/Globals.h"
#include "UI/Queues/NewBatchSettingsDialog.h"
#include "UI/Output/OutputNameWidget.h"
#include "UI/Output/OutputPageForms.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "Rename/RenameFormats.h"
#include "UI/Output/SettingsDialog.h"

#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives NewBatchSettingsDialog through its load and save cycle: setConfig fills the widgets from
// a BatchQueue, the test changes widgets or calls slots directly, and saveConfig writes the result
// back for checking. Question boxes are modal, so a reply is put on the event loop before the call
// that opens the box. The fixture prepares the shared globals, and afterwards takes the queues it
// made out of the shared list. A queue that a test builds on the stack is not added to that list
// by the test.
QString userHome() { return sandboxPath(QStringLiteral("user")); }

// Answers the next question box with `button`, keeping its title and text.
void answer(QMessageBox::StandardButton button, QStringList* said)
{
    // A zero timer fires when an event loop next runs, which here is the message box's own modal
    // loop. The reply must therefore be queued before the call that opens the box; after it would
    // be too late, since that call does not return until the box is closed.
    QTimer::singleShot(0, [button, said] {
        // When no message box is the active modal widget the lambda does nothing, so the caller's
        // list stays empty and a comparison with the expected title and text fails.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // A box adds two entries, title first and then text. A test that does not care about
            // the wording passes null.
            if (said)
                *said << box->windowTitle() << box->text();
            // QMessageBox::button gives null for a standard button the box does not show, so the
            // caller must ask for one that it has.
            box->button(button)->click();
        }
    });
}

// Owns the queues made through its helper and resets the shared state that the dialog reads.
// Queues in its list are also in globals->batchQueues, and both places must be kept in step until
// TearDown.
class BatchSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The globals are created once and stay for the tests that follow, so a value set in one
        // test is still there in the next unless SetUp, TearDown or the test itself puts it back.
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(userHome());
        // The path is built by joining adjacent string literals, so LMV_STAGE_DIR has to expand to
        // a literal.
        globals->systemHome = BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        // mkpath also makes missing parent folders and succeeds when the folder is already there,
        // so it can run before every test.
        QDir().mkpath(userHome() + QStringLiteral("/batches"));
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        // TearDown leaves this pointer null, so the delete normally has nothing to free; it
        // matters when something else has filled it in between.
        delete globals->renameFormats;
        globals->renameFormats = new RenameFormats;
        // Both keys influence where Browse starts. A value left by an earlier run or test would
        // change the first start folder that the Browse test expects.
        for (const char* key : {"/BatchDir", "/LastPrompt/destDirName"})
            globals->settings.remove(QString::fromLatin1(key));
        QueueWindowLinks::reset();
    }
    void TearDown() override
    {
        // Queues leave the shared list before they are deleted, otherwise the list would keep
        // dangling pointers for the next test. Queues put there by others stay.
        for (BatchQueue* q : queues)
            globals->batchQueues->removeAll(q);
        qDeleteAll(queues);
        delete globals->renameFormats;
        // Set to null so that the delete in the next SetUp does not free the same object twice.
        globals->renameFormats = nullptr;
        // The links are static and outlive the fixture. The Browse test installs a lambda that
        // refers to its own local variables, so the default has to be back before another test can
        // call it.
        QueueWindowLinks::reset();
    }
    // Makes a queue that is visible in the shared list, which the renaming test needs for its name
    // clash. The fixture keeps ownership; a caller must not delete the result.
    BatchQueue* queue(const QString& name)
    {
        auto* q = new BatchQueue(BString(name));
        q->setName(BString(name));
        queues << q;
        globals->batchQueues->append(q);
        return q;
    }
    // Null means "not an output page": it comes back for the add tab, whose widget is not a
    // SettingsDialog, and for an index out of range, where QTabWidget::widget itself returns null.
    // Tests use this to find where the outputs end.
    static SettingsDialog* page(NewBatchSettingsDialog& d, int i)
    {
        return qobject_cast<SettingsDialog*>(d.m_outputTabs->widget(i));
    }
    QList<BatchQueue*> queues;
};

} // namespace

// Checks the form as constructed, before setConfig, so the tabs still hold the placeholder and the
// add menu can be read without a queue.
TEST_F(BatchSettings, FormHoldsItsControls)
{
    NewBatchSettingsDialog d(nullptr);
    EXPECT_EQ(d.objectName(), "NewBatchSettingsDialog");
    EXPECT_EQ(d.windowTitle(), "Batch Export Settings");
    EXPECT_EQ(d.minimumSize(), QSize(883, 546));
    EXPECT_EQ(d.font().pointSize(), 11);
    EXPECT_FALSE(d.font().bold());
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.gridLayout->spacing(), 4);
    EXPECT_EQ(d.gridLayout->contentsMargins(), QMargins(4, 4, 4, 4));
    // A null text means that the text is not compared, as for the combo box, the tabs and the
    // button box. The tip is compared in every row, so an empty one demands that the control has
    // no tool tip.
    const struct {
        const char* name;
        const char* cls;
        const char* text;
        const char* tip;
    } controls[] = {
        {"m_batchLabel", "QLabel", "Batch Name", "Select a name for this batch."},
        {"m_batchEdit", "QLineEdit", "", "Select a name for this batch"},
        {"label", "QLabel", "Export To:", ""},
        {"m_exportCombo", "QComboBox", nullptr, ""},
        {"m_dstDirEdit", "QLineEdit", "", "Destination directory"},
        {"m_dstBrowseButton", "QPushButton", "Browse", "Click to browse directories"},
        {"m_outputTabs", "ExportTabWidget", nullptr, ""},
        {"buttonBox", "QDialogButtonBox", nullptr, ""},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(c.name));
        // Stops the test here because the following checks dereference the widget.
        ASSERT_NE(w, nullptr);
        // The tab widget declares no meta-object of its own.
        EXPECT_TRUE(qstrcmp(c.cls, "ExportTabWidget") == 0 ? dynamic_cast<ExportTabWidget*>(w) != nullptr
                                                          : w->inherits(c.cls));
        if (c.text) {
            // Reading "text" as a Qt property lets one line serve labels, line edits and buttons
            // without casting to each class.
            EXPECT_EQ(w->property("text").toString(), QString::fromLatin1(c.text));
        }
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(c.tip));
    }
    EXPECT_FALSE(d.m_batchLabel->wordWrap());
    QStringList modes;
    for (int i = 0; i < d.m_exportCombo->count(); ++i)
        modes << d.m_exportCombo->itemText(i);
    // The order is part of the contract, because the combo index is also the queue's dstdirmode: 0
    // source folder, 1 chosen folder, 2 ask before export, 3 ask once per session.
    EXPECT_EQ(modes, QStringList({"Source Folder", "Choose Folder", "Ask Before Export", "Ask Once Per Session"}));
    EXPECT_EQ(d.m_exportCombo->font().pointSize(), 12);
    EXPECT_EQ(d.m_exportCombo->style()->objectName().toLower(), "fusion");
    EXPECT_TRUE(d.m_dstDirEdit->whatsThis().contains("Destination Directory"));
    EXPECT_TRUE(d.m_dstDirEdit->whatsThis().contains("This specifies the directory where output file is saved."));
    // The placeholder tab before any queue is shown.
    ASSERT_EQ(d.m_outputTabs->count(), 1);
    EXPECT_EQ(d.m_outputTabs->tabText(0), "JPEG");
    EXPECT_EQ(d.m_outputTabs->widget(0)->objectName(), "tab");
    EXPECT_EQ(d.m_outputTabs->elideMode(), Qt::ElideNone);
    EXPECT_TRUE(d.m_outputTabs->usesScrollButtons());
    EXPECT_TRUE(d.m_outputTabs->styleSheet().contains("alignment: left"));
    EXPECT_EQ(d.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QStringList adds;
    for (QAction* a : d.m_outputTabs->addTabMenu()->actions())
        adds << a->text();
    EXPECT_EQ(adds, QStringList({"Add File Output", "Add Copy Output", "Add Gallery Output"}));

    // The name pattern: a first character of its own set, then white space as well.
    const QValidator* v = d.m_batchEdit->validator();
    ASSERT_NE(v, nullptr);
    const struct {
        const char* text;
        bool ok;
    } names[] = {{"Web", true}, {"web out-1.v2", true}, {"_x", true}, {" lead", false}, {"a/b", false}, {"a:b", false}};
    for (const auto& n : names) {
        QString s = QString::fromLatin1(n.text);
        // QValidator::validate takes the text and the cursor position by non-const reference, so
        // both need to be local variables.
        int pos = 0;
        // An Intermediate result counts as a refusal. For example "web out-1.v2" passes with a
        // space inside it, while " lead" fails because the first character may not be a space.
        EXPECT_EQ(v->validate(s, pos) == QValidator::Acceptable, n.ok) << n.text;
    }
}

TEST_F(BatchSettings, ANewQueueOpensOnOneFileOutput)
{
    BatchQueue fresh(BString("new queue"));
    fresh.setName(BString("new queue"));
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(fresh);
    EXPECT_EQ(d.m_batchEdit->text(), "new queue");
    EXPECT_FALSE(d.m_batchEdit->isHidden());
    EXPECT_EQ(d.m_exportCombo->currentIndex(), 0);
    EXPECT_FALSE(d.m_dstDirEdit->isEnabled());
    EXPECT_TRUE(d.m_dstDirEdit->text().isEmpty());
    EXPECT_FALSE(d.m_dstBrowseButton->isEnabled());
    ASSERT_EQ(d.m_outputTabs->count(), 2) << "one output and the add tab";
    ASSERT_NE(page(d, 0), nullptr);
    // Output kinds are numbers: 1 is a file output, and a copy output reports 3 in a later test.
    EXPECT_EQ(page(d, 0)->ExportMode(), 1);
    EXPECT_EQ(page(d, 1), nullptr);
    EXPECT_TRUE(d.m_outputTabs->tabsClosable());
    EXPECT_EQ(d.m_outputTabs->findChild<QWidget*>("tab"), nullptr) << "the placeholder page is gone";

    // Accepting turns the page on show into a real output of the queue; the add tab beside it must
    // not become a second one.
    d.saveConfig(fresh);
    ASSERT_EQ(fresh.outputs.size(), 1);
    EXPECT_EQ(fresh.outputs[0]->getType(), OutputFormat::file);
    EXPECT_EQ(fresh.outputs[0]->width1, 640) << "the first output's defaults";
    EXPECT_EQ(fresh.dstdirmode, 0);
    EXPECT_EQ(fresh.name(), "new queue");
}

TEST_F(BatchSettings, EachModeRemembersItsFolder)
{
    BatchQueue q(BString("Web"));
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(q);
    d.m_exportCombo->setCurrentIndex(1);
    EXPECT_TRUE(d.m_dstDirEdit->isEnabled());
    EXPECT_TRUE(d.m_dstBrowseButton->isEnabled());
    // The line edit is shared by two modes, so its text has to be stored under the current mode
    // before a switch shows the other one. Here "/out/web" belongs to mode 1 and "sub", typed
    // below, to mode 0.
    d.m_dstDirEdit->setText("/out/web");
    d.m_exportCombo->setCurrentIndex(0);
    EXPECT_FALSE(d.m_dstDirEdit->isEnabled());
    EXPECT_EQ(d.m_dstDirEdit->text(), "") << "the source-folder text is its own";
    // setText also works on a disabled line edit, so the test can give the source mode a text
    // although the user could not type one here.
    d.m_dstDirEdit->setText("sub");
    d.m_exportCombo->setCurrentIndex(1);
    EXPECT_EQ(d.m_dstDirEdit->text(), "/out/web");
    d.m_exportCombo->setCurrentIndex(2);
    EXPECT_FALSE(d.m_dstDirEdit->isEnabled());
    EXPECT_EQ(d.m_dstDirEdit->text(), "/out/web") << "the ask modes leave the text";
    d.m_exportCombo->setCurrentIndex(0);
    EXPECT_EQ(d.m_dstDirEdit->text(), "sub");
    EXPECT_EQ(d.rememberedChosenFolder(), "/out/web");
    EXPECT_EQ(d.rememberedSourceFolder(), "sub");
}

TEST_F(BatchSettings, StoredModesAndTheLastDestination)
{
    // (mode chosen, folder typed in "Choose Folder", stored mode, last destination kept)
    const struct {
        int mode;
        const char* folder;
        int stored;
        bool keepsLast;
    } cases[] = {
        {0, nullptr, 0, true}, {1, "/out", 1, true}, {1, "", 2, true}, {2, nullptr, 2, false}, {3, nullptr, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        BatchQueue q(BString("Web"));
        q.lastDestination = "/before";
        NewBatchSettingsDialog d(nullptr);
        d.setConfig(q);
        d.m_exportCombo->setCurrentIndex(c.mode);
        // A null folder leaves the line edit untouched, whereas "" empties it on purpose.
        if (c.folder)
            d.m_dstDirEdit->setText(QString::fromLatin1(c.folder));
        d.saveConfig(q);
        EXPECT_EQ(q.dstdirmode, c.stored);
        EXPECT_EQ(q.lastDestination.isEmpty(), !c.keepsLast);
    }
    // A queue stored as "ask" forgets its last destination at every acceptance.
    BatchQueue ask(BString("Ask"));
    ask.dstdirmode = 2;
    ask.lastDestination = "/before";
    {
        NewBatchSettingsDialog d(nullptr);
        d.setConfig(ask);
        // The flag is already set by loading a queue in mode 2; the combo box is not touched in
        // this block.
        EXPECT_TRUE(d.clearsLastDestination());
        d.saveConfig(ask);
    }
    EXPECT_TRUE(ask.lastDestination.isEmpty());
    EXPECT_EQ(ask.dstdirmode, 2);
}

TEST_F(BatchSettings, AnAbsoluteFolderInSourceModeIsQuestioned)
{
    // Accepting: Yes makes the folder fixed, No asks before export and forgets the last folder.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        BatchQueue q(BString("Web"));
        // The mode is left at its default, source folder, where a destination is expected to be
        // relative. An absolute path is what brings up the question.
        q.dstdir = BString("/out/abs");
        q.lastDestination = "/before";
        NewBatchSettingsDialog d(nullptr);
        d.setConfig(q);
        EXPECT_EQ(d.m_dstDirEdit->text(), "/out/abs");
        QStringList said;
        answer(yes ? QMessageBox::Yes : QMessageBox::No, &said);
        d.saveConfig(q);
        EXPECT_EQ(said, QStringList({"Confirm Destination Path",
                                     "You selected a relative destination, but you entered an absolute path.<br>"
                                     "Did you mean to set the destination to fixed?"}));
        // Yes stores mode 1 and keeps "/before"; No stores mode 2 and empties the last
        // destination. The typed path survives in both cases.
        EXPECT_EQ(q.dstdirmode, yes ? 1 : 2);
        EXPECT_EQ(QString(q.dstdir), "/out/abs");
        EXPECT_EQ(q.lastDestination.isEmpty(), !yes);
    }
    // A relative folder asks nothing.
    BatchQueue rel(BString("Rel"));
    rel.dstdir = BString("sub/out");
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(rel);
    // No reply is queued here, so a question box would stop the test in its modal loop instead of
    // failing a check.
    d.saveConfig(rel);
    EXPECT_EQ(rel.dstdirmode, 0);
    EXPECT_EQ(QString(rel.dstdir), "sub/out");
}

TEST_F(BatchSettings, EditingFinishedCleansThePathAndAsks)
{
    BatchQueue q(BString("Web"));
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(q);
    // In "Choose Folder" the path is only cleaned.
    d.m_exportCombo->setCurrentIndex(1);
    // The cleaning collapses the double slash, lets "web/.." cancel out and drops the slash at the
    // end, which leaves "/out/pics".
    d.m_dstDirEdit->setText("/out//web/../pics/");
    d.on_m_dstDirEdit_editingFinished();
    EXPECT_EQ(d.m_dstDirEdit->text(), "/out/pics");
    EXPECT_EQ(d.rememberedChosenFolder(), "/out/pics");

    // In "Source Folder": Yes switches to "Choose Folder" with the cleaned path.
    BatchQueue src(BString("Src"));
    src.dstdir = BString("/a//b/");
    NewBatchSettingsDialog e(nullptr);
    e.setConfig(src);
    answer(QMessageBox::Yes, nullptr);
    e.on_m_dstDirEdit_editingFinished();
    EXPECT_EQ(e.m_exportCombo->currentIndex(), 1);
    EXPECT_EQ(e.m_dstDirEdit->text(), "/a/b");
    EXPECT_TRUE(e.m_dstDirEdit->isEnabled());
    EXPECT_TRUE(e.m_dstBrowseButton->isEnabled());
    EXPECT_EQ(e.rememberedChosenFolder(), "/a/b");
    // After Yes the path belongs to the chosen-folder mode, so going back to the source mode must
    // not bring the absolute path up again.
    EXPECT_TRUE(e.rememberedSourceFolder().isEmpty());

    // No keeps the mode and selects the text for another try.
    NewBatchSettingsDialog f(nullptr);
    // The previous dialog was not saved, so the queue still holds "/a//b/" in source mode and the
    // question comes up again.
    f.setConfig(src);
    f.show();
    answer(QMessageBox::No, nullptr);
    f.on_m_dstDirEdit_editingFinished();
    EXPECT_EQ(f.m_exportCombo->currentIndex(), 0);
    EXPECT_EQ(f.m_dstDirEdit->selectedText(), "/a/b");
}

TEST_F(BatchSettings, BrowseStartsFromTheRememberedFolders)
{
    QStringList starts;
    QString pick;
    // Stands in for the modal chooser. It records the start folder of every call and returns the
    // current value of `pick`, which is captured by reference, so changing `pick` between presses
    // changes the next reply.
    QueueWindowLinks::getExistingDirectory = [&](QWidget*, const QString& caption, const QString& start) {
        EXPECT_EQ(caption, "Select a destination");
        starts << start;
        return pick;
    };
    globals->catalogFolder = BString("/catalogues/main");
    BatchQueue q(BString("Web"));
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(q);
    d.m_dstBrowseButton->setEnabled(true);

    pick.clear(); // cancelled: nothing changes
    d.on_m_dstBrowseButton_pressed();
    EXPECT_EQ(d.m_exportCombo->currentIndex(), 0);
    EXPECT_FALSE(globals->settings.contains("/BatchDir"));

    // With "/BatchDir" still unset, this value takes precedence over the catalogue folder on the
    // second press.
    globals->settings.setValue("/LastPrompt/destDirName", "/last/prompt");
    pick = "/chosen/one";
    d.on_m_dstBrowseButton_pressed();
    EXPECT_EQ(d.m_exportCombo->currentIndex(), 1);
    EXPECT_EQ(d.m_dstDirEdit->text(), "/chosen/one");
    EXPECT_EQ(d.rememberedChosenFolder(), "/chosen/one");
    EXPECT_EQ(globals->settings.value("/BatchDir").toString(), "/chosen/one");

    d.on_m_dstBrowseButton_pressed();
    // The three presses show the precedence: the catalogue folder when nothing is remembered, then
    // the last prompt, then the folder just chosen, although the last prompt is still set.
    EXPECT_EQ(starts, QStringList({"/catalogues/main", "/last/prompt", "/chosen/one"}));
    d.saveConfig(q);
    EXPECT_EQ(q.dstdirmode, 1);
    EXPECT_EQ(QString(q.dstdir), "/chosen/one");
    // The globals are shared with later tests and SetUp does not clear this field.
    globals->catalogFolder = BString();
}

TEST_F(BatchSettings, RenamingToATakenNameAddsANumber)
{
    BatchQueue* taken = queue("Web");
    ASSERT_TRUE(taken->saveQueue());
    BatchQueue* mine = queue("Mine");
    ASSERT_TRUE(mine->saveQueue());
    const QString oldFile = BatchQueue::buildFilename("Mine");
    // The old file has to exist first, or its absence after the rename would prove nothing.
    ASSERT_TRUE(QFile::exists(oldFile));
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(*mine);
    d.m_batchEdit->setText("Web");
    d.saveConfig(*mine);
    // "Web" belongs to another queue in the shared list, so the rename settles on "Web_1". The
    // file moves with the name, and the other queue keeps its own.
    EXPECT_EQ(mine->name(), "Web_1");
    EXPECT_FALSE(QFile::exists(oldFile));
    EXPECT_TRUE(QFile::exists(BatchQueue::buildFilename("Web_1")));
    EXPECT_EQ(taken->name(), "Web");

    // A queue not stored yet just takes the name: its new-queue command makes it unique and
    // saves it, so no file is written or removed here.
    BatchQueue fresh(BString("new queue"));
    fresh.setName(BString("new queue"));
    NewBatchSettingsDialog e(nullptr);
    e.setConfig(fresh);
    e.m_batchEdit->setText("Portraits");
    e.saveConfig(fresh);
    EXPECT_EQ(fresh.name(), "Portraits");
    EXPECT_FALSE(QFile::exists(BatchQueue::buildFilename("Portraits")));
}

TEST_F(BatchSettings, TheDownloadQueueCannotGainOrLoseOutputs)
{
    // This is a shared instance, so the test neither deletes it nor saves the dialog into it, and
    // it stays out of the fixture's list.
    FileDownloadBatch* download = FileDownloadBatch::instance();
    const int before = download->outputs.size();
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(*download);
    EXPECT_TRUE(d.m_batchLabel->isHidden());
    EXPECT_TRUE(d.m_batchEdit->isHidden());
    EXPECT_FALSE(d.m_outputTabs->tabsClosable());
    const int tabs = d.m_outputTabs->count();
    // With no outputs the dialog still shows one page, hence the lower bound of 1; with three
    // outputs it would show three tabs and nothing after them.
    EXPECT_EQ(tabs, std::max(before, 1)) << "no add tab";
    for (int i = 0; i < tabs; ++i)
        EXPECT_NE(page(d, i), nullptr) << i;
}

TEST_F(BatchSettings, OutputsAddedAndRemoved)
{
    BatchQueue q(BString("Web"));
    q.outputs.append(new FileOutputFormat);
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(q);
    d.addCopyAction()->trigger();
    EXPECT_EQ(d.m_outputTabs->tabText(d.m_outputTabs->currentIndex()).isEmpty(), false);
    EXPECT_EQ(page(d, d.m_outputTabs->currentIndex())->ExportMode(), 3) << "an added tab becomes current";
    d.addGalleryAction()->trigger();
    d.addFileAction()->trigger();
    // One loaded output, three added ones and the add tab make five.
    ASSERT_EQ(d.m_outputTabs->count(), 5);
    EXPECT_EQ(page(d, 4), nullptr) << "the add tab stays last";
    d.saveConfig(q);
    QList<int> kinds;
    for (OutputFormat* f : q.outputs)
        kinds << f->getType();
    // Outputs are saved in tab order: the loaded file output (1), copy (3), gallery (2) and the
    // added file output (1).
    EXPECT_EQ(kinds, QList<int>({1, 3, 2, 1}));

    // Every output tab removed: the queue keeps no outputs.
    while (page(d, 0))
        d.removeOutputTab(0);
    // Removing index 0 moves the next tab into its place. The loop ends once the add tab arrives
    // there, since it has no output page.
    EXPECT_EQ(d.m_outputTabs->count(), 1);
    d.saveConfig(q);
    EXPECT_TRUE(q.outputs.isEmpty());
    // Shown again without outputs, it opens one new file output.
    NewBatchSettingsDialog again(nullptr);
    again.setConfig(q);
    ASSERT_NE(page(again, 0), nullptr);
    EXPECT_EQ(page(again, 0)->ExportMode(), 1);
    EXPECT_EQ(page(again, 1), nullptr);
}

TEST_F(BatchSettings, AnOutputAskingForAJobForgetsTheLastJobName)
{
    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks);
        BatchQueue q(BString("Web"));
        auto* f = new FileOutputFormat;
        f->askForJob = asks;
        q.outputs.append(f);
        q.lastJobName = "wedding";
        NewBatchSettingsDialog d(nullptr);
        d.setConfig(q);
        d.saveConfig(q);
        EXPECT_EQ(q.lastJobName.isEmpty(), asks);
        // The test sets the flag on the output alone, so the queue's own flag must have been
        // derived from its outputs.
        EXPECT_EQ(q.askForJob, asks);
    }
}

TEST_F(BatchSettings, TheSettingsEntryChangesTheQueueOnlyWhenAccepted)
{
    BatchQueue* q = queue("Web");
    q->dstdirmode = 3;
    for (const bool accept : {false, true}) {
        // showDialog blocks in its own event loop, so the edits and the accept or reject are
        // queued beforehand and run inside it.
        QTimer::singleShot(0, [accept] {
            if (auto* d = qobject_cast<NewBatchSettingsDialog*>(QApplication::activeModalWidget())) {
                d->m_exportCombo->setCurrentIndex(1);
                d->m_dstDirEdit->setText("/out/fixed");
                accept ? d->accept() : d->reject();
            }
        });
        EXPECT_EQ(q->showDialog(), accept ? 1 : 0);
        // The rejected round comes first, so the queue must still hold 3 when the accepted round
        // starts and changes it to 1.
        EXPECT_EQ(q->dstdirmode, accept ? 1 : 3);
    }
}

// A picture of the dialog with three outputs, for a person to look at (run under xvfb-run with
// QT_QPA_PLATFORM=xcb to see the real style).
TEST_F(BatchSettings, PictureWithThreeOutputs)
{
    BatchQueue q(BString("Wedding prints"));
    q.dstdirmode = 1;
    q.dstdir = BString("/home/me/Pictures/out");
    q.outputs.append(new FileOutputFormat);
    q.outputs.append(new CopyOutputFormat);
    q.outputs.append(new GalleryOutputFormat);
    NewBatchSettingsDialog d(nullptr);
    d.setConfig(q);
    d.resize(d.minimumSize());
    d.show();
    // Handles the events that showing has queued, so that layout and painting have had their turn
    // before the picture is taken.
    QApplication::processEvents();
    EXPECT_EQ(d.m_outputTabs->count(), 4);
    EXPECT_EQ(d.m_outputTabs->tabText(1), "Copy") << "every loaded output titles its tab";
    // The file name is fixed, so a later run using the same temporary folder replaces the picture.
    EXPECT_TRUE(d.grab().save(QDir::tempPath() + QStringLiteral("/batch_settings_dialog.png")));
}

LMV_XDG_SANDBOX_MAIN
