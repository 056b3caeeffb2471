// The export files dialog over the built-in export batches: destination modes, the folder
// chooser and its remembered folder, the question about an absolute path in relative mode, and
// the one output it stores. Pictures of the dialog per output go to LMV_SHOT_DIR (a temporary folder when it is not set).
#include "UI/Dialogs/ExportFilesDialog.h"
#include "Batch/FileExportBatch.h"
#include "UI/Output/GallerySettingsWidget.h"
#include "Globals/Globals.h"
#include "Batch/OutputList.h"
#include "UI/Output/OutputNameWidget.h"
#include "UI/Output/SettingsDialog.h"

#include "../../../Globals/tests/XdgSandbox.h"
#include "../../Kit/tests/ShotCheck.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include "../../../../testsupport/FileDialogAnswer.h"

namespace {

// The three batches come from FileExportBatch::instance() and are not built here, so SetUp brings
// them back to one starting state before each test: no outputs, no destination, mode 0, no
// remembered names.
struct ExportDialog : ::testing::Test {
    void SetUp() override
    {
        // Made by the first test that finds none and reused by later ones; the paths and settings
        // below are therefore set again each time.
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(sandboxPath("user").toUtf8().constData());
        globals->systemHome = BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        QDir().mkpath(sandboxPath("user"));
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        // A folder remembered under either key would decide where the folder chooser starts, so
        // both are dropped. BrowseRemembersTheFolder then writes the second one itself.
        for (const char* key : {"/BatchDir", "/LastPrompt/destDirName"})
            globals->settings.remove(QString::fromLatin1(key));
        files = FileExportBatch::instance(FileExportBatch::exportFiles);
        copy = FileExportBatch::instance(FileExportBatch::exportCopy);
        gallery = FileExportBatch::instance(FileExportBatch::exportGallery);
        for (FileExportBatch* q : {files, copy, gallery}) {
            // The list holds owning pointers: qDeleteAll() frees the outputs but leaves the
            // dangling pointers in the list, so clear() has to follow at once.
            qDeleteAll(q->outputs);
            q->outputs.clear();
            q->dstdir = BString();
            q->dstdirmode = 0;
            q->lastDestination.clear();
            q->lastJobName.clear();
        }
    }

    // Answers the next question box with `button`, noting its title.
    void answer(QMessageBox::StandardButton button)
    {
        // The zero timer fires only when an event loop runs, and here that is the loop of the
        // modal box. So answer() has to be called before the call that asks, because that call
        // returns only after the box is closed.
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Inside the lambda a failed assertion leaves only the lambda, not the test that
            // called answer().
            ASSERT_TRUE(box);
            asked << box->windowTitle();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            box->button(button)->click();
        });
    }

    FileExportBatch* files = nullptr;
    FileExportBatch* copy = nullptr;
    FileExportBatch* gallery = nullptr;
    // Titles of the boxes answered so far, in order. A test that expects one question per round
    // compares the whole list and clears it afterwards.
    QStringList asked;
};

} // namespace

TEST_F(ExportDialog, AskingModesOpenWithAnEmptyComboAndSaveAsAsk)
{
    // Both modes look the same in the form: no combo entry is current, and the path field and
    // browse button are off even though a folder is stored.
    for (int mode : {2, 3}) {
        files->dstdirmode = mode;
        files->dstdir = BString("/tmp/out");
        files->lastDestination = QStringLiteral("/tmp/last");
        ExportFilesDialog d(nullptr);
        d.setConfig(*files);
        EXPECT_EQ(d.form()->m_exportCombo->currentIndex(), -1) << mode;
        EXPECT_TRUE(d.form()->m_exportCombo->currentText().isEmpty());
        EXPECT_FALSE(d.form()->m_exportPathEdit->isEnabled());
        EXPECT_FALSE(d.form()->m_browseButton->isEnabled());
        // With no current entry the save writes mode 2 whatever was loaded, so a 3 comes back as
        // 2. What still tells the two apart is lastDestination.
        d.saveConfig(*files);
        EXPECT_EQ(files->dstdirmode, 2) << mode;
        // Mode 2 forgets the last destination, mode 3 keeps it.
        EXPECT_EQ(files->lastDestination.isEmpty(), mode == 2) << mode;
    }
}

TEST_F(ExportDialog, ModesOfTheCombo)
{
    // Mode 1 is the fixed folder and mode 0 the relative one; for these two the combo index equals
    // the mode number.
    files->dstdirmode = 1;
    files->dstdir = BString("/data/exports");
    ExportFilesDialog d(nullptr);
    d.setConfig(*files);
    Ui_ExportFilesDialog* f = d.form();
    EXPECT_EQ(f->m_exportCombo->currentIndex(), 1);
    EXPECT_TRUE(f->m_exportPathEdit->isEnabled());
    EXPECT_TRUE(f->m_browseButton->isEnabled());
    EXPECT_EQ(f->m_exportPathEdit->text(), QStringLiteral("/data/exports"));
    // Each entry has its own path. Going to entry 0 blanks the field, yet the absolute path is
    // kept in the dialog, and going back to entry 1 below shows it again.
    f->m_exportCombo->setCurrentIndex(0);
    EXPECT_FALSE(f->m_exportPathEdit->isEnabled());
    EXPECT_TRUE(f->m_exportPathEdit->text().isEmpty()); // no relative path yet
    f->m_exportCombo->setCurrentIndex(1);
    EXPECT_EQ(f->m_exportPathEdit->text(), QStringLiteral("/data/exports"));
    d.saveConfig(*files);
    EXPECT_EQ(files->dstdirmode, 1);
    EXPECT_EQ(files->dstdir.toQString(), QStringLiteral("/data/exports"));

    // "Choose Folder" with an empty path means asking.
    f->m_exportPathEdit->clear();
    // The combo still stands at entry 1 here; the empty field alone turns the saved mode into 2.
    d.saveConfig(*files);
    EXPECT_EQ(files->dstdirmode, 2);

    // The same batch loaded again with a relative folder. "exported" is not absolute, so it passes
    // through load and save unchanged and stays mode 0.
    files->dstdirmode = 0;
    files->dstdir = BString("exported");
    ExportFilesDialog r(nullptr);
    r.setConfig(*files);
    EXPECT_EQ(r.form()->m_exportCombo->currentIndex(), 0);
    EXPECT_EQ(r.form()->m_exportPathEdit->text(), QStringLiteral("exported"));
    r.saveConfig(*files);
    EXPECT_EQ(files->dstdirmode, 0);
    EXPECT_EQ(files->dstdir.toQString(), QStringLiteral("exported"));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ExportDialog, BrowseRemembersTheFolder)
{
    const QString chosen = sandboxPath("chosen");
    QDir().mkpath(chosen);
    // SetUp removed /BatchDir, so this key is what gives the first chooser its start folder.
    globals->settings.setValue(QStringLiteral("/LastPrompt/destDirName"), sandbox().path());
    files->dstdirmode = 0;
    ExportFilesDialog d(nullptr);
    d.setConfig(*files);
    d.form()->m_browseButton->setEnabled(true);
    QString startedIn, caption;
    // Queued before the slot is called, since the slot runs the chooser's own event loop and
    // returns only when the chooser has closed.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(chooser);
        // Read before setDirectory() below, which would replace the start folder with the chosen
        // one.
        startedIn = chooser->directory().absolutePath();
        caption = chooser->windowTitle();
        chooser->setDirectory(chosen);
        // Typed, not selectFile(): the shown dialog's focused name field ignores selectFile(),
        // and accept() would then answer with whatever folder it shows.
        testsupport::typeIntoFileDialog(chooser, chosen, "the folder chooser");
    });
    d.on_m_browseButton_pressed();
    EXPECT_EQ(caption, QStringLiteral("Select a destination"));
    EXPECT_EQ(startedIn, QDir(sandbox().path()).absolutePath());
    // The dialog was loaded in relative mode; picking a folder moves the combo to the fixed-folder
    // entry by itself.
    EXPECT_EQ(d.form()->m_exportCombo->currentIndex(), 1);
    // Both sides go through QDir so that a trailing or doubled slash makes no difference to the
    // comparison.
    EXPECT_EQ(QDir(d.form()->m_exportPathEdit->text()).absolutePath(), QDir(chosen).absolutePath());
    EXPECT_EQ(QDir(globals->settings.value(QStringLiteral("/BatchDir")).toString()).absolutePath(), QDir(chosen).absolutePath());

    // The next run starts in the remembered folder; a cancel changes nothing.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(chooser);
        startedIn = chooser->directory().absolutePath();
        chooser->reject();
    });
    d.on_m_browseButton_pressed();
    EXPECT_EQ(startedIn, QDir(chosen).absolutePath());
    // After the cancel the combo and the path still hold the first choice, so the save gives mode
    // 1.
    d.saveConfig(*files);
    EXPECT_EQ(files->dstdirmode, 1);
}

TEST_F(ExportDialog, AbsolutePathInRelativeModeAsks)
{
    for (auto button : {QMessageBox::Yes, QMessageBox::No}) {
        files->dstdirmode = 0;
        // The previous round saved the typed absolute path into the batch; without this reset the
        // second dialog would start with it.
        files->dstdir = BString();
        ExportFilesDialog d(nullptr);
        d.setConfig(*files);
        {
            // Holds back the field's signals while the text is set, so nothing in the dialog
            // reacts to the absolute path before saveConfig() sees it. The block ends before the
            // save, which runs with signals on again.
            const QSignalBlocker quiet(d.form()->m_exportPathEdit);
            d.form()->m_exportPathEdit->setText(QStringLiteral("/srv//photos/"));
        }
        answer(button);
        d.saveConfig(*files);
        ASSERT_EQ(asked, QStringList({"Confirm Destination Path"}));
        asked.clear();
        // Yes turns the path into a fixed destination (mode 1), No falls back to asking (mode 2).
        // The path itself is stored in both cases.
        EXPECT_EQ(files->dstdirmode, button == QMessageBox::Yes ? 1 : 2);
        EXPECT_EQ(files->dstdir.toQString(), QStringLiteral("/srv//photos/")); // as typed
    }

    // Leaving the field asks too: Yes makes the destination fixed with the cleaned path.
    files->dstdirmode = 0;
    ExportFilesDialog d(nullptr);
    d.setConfig(*files);
    d.form()->m_exportPathEdit->setText(QStringLiteral("/srv//photos/"));
    answer(QMessageBox::Yes);
    // Called directly because setText() does not emit editingFinished().
    d.on_m_exportPathEdit_editingFinished();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(d.form()->m_exportCombo->currentIndex(), 1);
    // Unlike the save above, this route cleans the path: "/srv//photos/" loses the doubled and the
    // trailing slash.
    EXPECT_EQ(d.form()->m_exportPathEdit->text(), QStringLiteral("/srv/photos"));
    // The cleaned path now belongs to entry 1 alone: entry 0 shows an empty field, and returning
    // to entry 1 brings the path back.
    d.form()->m_exportCombo->setCurrentIndex(0);
    EXPECT_TRUE(d.form()->m_exportPathEdit->text().isEmpty());
    d.form()->m_exportCombo->setCurrentIndex(1);
    EXPECT_EQ(d.form()->m_exportPathEdit->text(), QStringLiteral("/srv/photos"));
}

TEST_F(ExportDialog, SavingLeavesExactlyOneOutput)
{
    // Pairs each batch with the one output type its dialog has to produce; all three start with an
    // empty output list.
    const struct {
        FileExportBatch* queue;
        OutputFormat::types type;
    } cases[] = {{files, OutputFormat::file}, {copy, OutputFormat::copy}, {gallery, OutputFormat::gallery}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        ExportFilesDialog d(nullptr);
        d.setConfig(*c.queue);
        ASSERT_TRUE(d.settingsDialog());
        EXPECT_EQ(d.settingsDialog()->ExportMode(), int(c.type));
        EXPECT_EQ(d.settingsDialog()->parentWidget(), d.form()->widget);
        EXPECT_TRUE(d.windowTitle().startsWith(c.queue->name() + QStringLiteral("  - Selected : ")));
        d.saveConfig(*c.queue);
        ASSERT_EQ(c.queue->outputs.size(), 1);
        EXPECT_EQ(c.queue->outputs.first()->getType(), c.type);
        // A second dialog loads that output and replaces it again by one.
        c.queue->outputs.append(OutputList::copyOf(c.queue->outputs.first()));
        // The batch now holds two outputs, the second a copy with its own lifetime. The save has
        // to remove both and store one; replacing just the first would leave two.
        ExportFilesDialog again(nullptr);
        again.setConfig(*c.queue);
        again.saveConfig(*c.queue);
        EXPECT_EQ(c.queue->outputs.size(), 1);
    }
    // The cast relies on the gallery batch holding a gallery output, whose type the loop has
    // compared.
    auto* g = static_cast<GalleryOutputFormat*>(gallery->outputs.first());
    EXPECT_EQ(g->thumbWidth, 64); // DoAdd's gallery defaults reached the record
    EXPECT_EQ(g->previewWidth, 320);
}

TEST_F(ExportDialog, AskForJobChangeClearsTheLastJobName)
{
    // The round without a click is the control: loading and saving alone must keep "wedding", so
    // the clearing is tied to the check box.
    for (bool click : {false, true}) {
        files->lastJobName = QStringLiteral("wedding");
        ExportFilesDialog d(nullptr);
        d.setConfig(*files);
        if (click)
            d.settingsDialog()->outputNamePage()->form()->askForJob->click();
        d.saveConfig(*files);
        EXPECT_EQ(files->lastJobName.isEmpty(), click);
    }
}

// Pictures of the dialog for each output, every page of its list: none blank, no label cut.
TEST_F(ExportDialog, Pictures)
{
    const struct {
        FileExportBatch* queue;
        const char* name;
    } cases[] = {{files, "file"}, {gallery, "gallery"}, {copy, "copy"}};
    for (const auto& c : cases) {
        ExportFilesDialog d(nullptr);
        d.setConfig(*c.queue);
        d.show();
        QListView* list = d.settingsDialog()->pageList();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            // The slot switches the page and setCurrentIndex() moves the list's highlight, so
            // picture and list agree.
            d.settingsDialog()->onSettingOptionChange(list->model()->index(row, 0));
            list->setCurrentIndex(list->model()->index(row, 0));
            // Lets pending layout and paint events run, so the grab does not show the previous
            // page.
            QApplication::processEvents();
            shotcheck::check(&d, d.grab().toImage(), QStringLiteral("export-%1-%2").arg(QLatin1String(c.name)).arg(row));
        }
    }
}

LMV_XDG_SANDBOX_MAIN
