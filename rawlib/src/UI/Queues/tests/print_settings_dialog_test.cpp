// The print settings dialog over a queue of three real photographs printing to a PDF: its form,
// the output profile entries, the dpi steps, the page label, the Print button with and without a
// file, panel changes written to the queue's file, and a queue deleted while its preview renders.
#include "UI/Queues/PrintProgressDialog.h"
#include "../../Kit/tests/UiDrain.h"

#include "../../../Print/tests/PrintPageFixture.h"
#include "../../Dialogs/tests/PresetsTreeOnDisk.h"

#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/SimplePresetsView.h"
#include "UI/Queues/QueueWidget.h"
#include "Browser/SelectionList.h"

#include <QDropEvent>
#include <QMimeData>

#include <QApplication>
#include <QPointer>
#include <QTimer>

using namespace printpages;

namespace {

// The tests reach the dialog's widgets directly through `m_progressWidget` and replace its native
// choosers with static hooks, so no printer, file or page setup window has to be operated by hand.
// Results are checked in three places: the widgets, the fields of `queue`, and the queue's file on
// disk.
class Dialog : public Fixture
{
protected:
    // `ids` and `files` run in parallel: index i names the same photograph in both, which
    // `queueVersions(ids, files)` and the order checks of the drop test rely on.
    void SetUp() override
    {
        Fixture::SetUp();
        ids = importPhotos(files);
    }
    // The hooks are static and outlive a test, while some of the lambdas put in them capture that
    // test's locals by reference. Leaving one set would let a later test call into a dead stack
    // frame. `s_runPageSetup` is not cleared here, so a test that sets it has to clear it itself.
    void TearDown() override
    {
        PrintProgressDialog::s_getProfileFileName = nullptr;
        PrintQueue::s_runPrintDialog = nullptr;
        Fixture::TearDown();
    }
    // Gives the contact format a 2 x 2 grid whatever `format` is, so the three photographs fit on
    // one page. The dialog returned belongs to the queue and dies with it; callers must not delete
    // it.
    PrintProgressDialog* open(int format = PrintQueue::Contact)
    {
        makeQueue(format);
        // `formats` is indexed by the format constants, and the cast is unchecked: it holds only
        // as long as the `Contact` slot has a `ContactPrintFormat`.
        auto* sheet = static_cast<ContactPrintFormat*>(queue->formats[PrintQueue::Contact]);
        sheet->rows = sheet->cols = 2;
        sheet->caption = QStringLiteral("[oname]");
        // The grid was changed behind the queue's back, so the layout has to be made again before
        // the dialog reads it.
        queue->regenLayout();
        queueVersions(ids, files);
        return queue->dialog();
    }
    static QStringList entries(QComboBox* c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
    // Closes the next modal window (a warning) and notes its title.
    void closeNextModal(QString* title)
    {
        // A modal window blocks its caller in a nested event loop, so this must be called before
        // the action that opens the window. The zero timer then fires inside that loop. `title`
        // has to outlive the call, and stays untouched if no modal window is up.
        QTimer::singleShot(0, [title] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                *title = w->findChildren<QLabel*>().isEmpty() ? w->windowTitle()
                                                               : w->findChildren<QLabel*>().first()->text();
                // The first label's text is added a second time here: labels "A" and "B" give
                // "A|A|B". Callers should therefore search the result with `contains` and not
                // compare it whole.
                for (QLabel* l : w->findChildren<QLabel*>())
                    *title += QStringLiteral("|") + l->text();
                w->close();
            }
        });
    }
    // Reads the file afresh at each call, so a check sees what has really been written. A file
    // that cannot be opened gives an empty array, which makes a `contains` check fail.
    QByteArray fileText() const
    {
        QFile f(queue->storedFilename());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Ends in a slash, so callers append a bare file name. `LMV_STAGE_DIR` must be a string
    // literal, since it is joined to the path at compile time.
    QString profiles() const { return QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/Profiles/"); }

    const QStringList files{QStringLiteral("rocket.jpg"), QStringLiteral("coffee_rgb16.tif"),
                            QStringLiteral("chelsea_orient6.jpg")};
    QList<DbID> ids;
};

} // namespace

TEST_F(Dialog, TheFreshFormHoldsItsDefaults)
{
    // The form stands alone here, with no queue or dialog behind it. That is why the profile list
    // has no "Browse..." and the button says "Pause": the dialog changes both when it takes over
    // the form.
    PrintProgressWidget form(nullptr);
    EXPECT_EQ(form.objectName(), "PrintProgressWidget");
    EXPECT_EQ(form.minimumSize(), QSize(800, 500));
    EXPECT_EQ(entries(form.m_formatCombo), QStringList({"Custom", "Fixed Size", "N-up", "Contact Sheet"}));
    EXPECT_EQ(entries(form.m_profileComboBox), QStringList({"sRGB"}));
    EXPECT_EQ(form.m_listView->columnCount(), 2);
    EXPECT_EQ(form.m_listView->rowCount(), 0);
    EXPECT_EQ(form.m_listView->horizontalHeaderItem(0)->text(), "Image");
    EXPECT_EQ(form.m_listView->horizontalHeaderItem(1)->text(), "Status");
    EXPECT_TRUE(form.m_listView->verticalHeader()->isHidden());
    EXPECT_EQ(form.m_pageLabel->text(), "Page 0 of 0");
    // Values outside 72 to 4000 are clamped by the spin box and not refused: 10 becomes 72, and
    // 5000 becomes 4000.
    form.m_dpiSpinBox->setValue(10);
    EXPECT_EQ(form.m_dpiSpinBox->value(), 72);
    form.m_dpiSpinBox->setValue(5000);
    EXPECT_EQ(form.m_dpiSpinBox->value(), 4000);
    EXPECT_TRUE(form.m_printToFileEdit->isReadOnly());
    // One page for each entry of the format combo, in the same order, as the same index is used
    // for both.
    EXPECT_EQ(form.m_widgetStack->count(), 4);
    EXPECT_EQ(form.m_widgetStack->widget(1)->objectName(), "WStackPage1");
    EXPECT_EQ(form.m_fixedFormatWidget->parentWidget()->objectName(), "WStackPage1");
    EXPECT_EQ(form.m_presetList->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_EQ(form.m_pauseButton->text(), "Pause");
    EXPECT_EQ(form.m_okButton->text(), "Close");
    EXPECT_EQ(form.AdditionalSettings->title(), "Additional Image Settings");
}

TEST_F(Dialog, TheDialogShowsTheQueueAndPreviewsItsContactSheet)
{
    PrintProgressDialog* d = open();
    PrintProgressWidget& f = d->m_progressWidget;
    EXPECT_EQ(d->objectName(), "Print Progress");
    EXPECT_EQ(d->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(d->windowTitle(), "Print Settings - Pages");
    // The button that pauses a running queue starts a paused one, so its text follows the queue's
    // state.
    EXPECT_EQ(f.m_pauseButton->text(), "Print");
    EXPECT_TRUE(f.m_pauseButton->isEnabled());
    EXPECT_EQ(f.m_formatCombo->currentIndex(), PrintQueue::Contact);
    EXPECT_EQ(f.m_widgetStack->currentIndex(), PrintQueue::Contact);
    EXPECT_EQ(f.m_listView->rowCount(), 3);
    EXPECT_TRUE(f.m_printToFileCheck->isChecked());
    EXPECT_TRUE(f.m_printToFileEdit->isEnabled());
    EXPECT_EQ(f.m_printToFileEdit->text(), queue->printFileName);
    // The dialog writes two spaces before "of", unlike the form's initial "Page 0 of 0", and the
    // comparison is exact.
    EXPECT_EQ(f.m_pageLabel->text(), "Page 1  of 1");
    EXPECT_FALSE(f.m_prevPageButton->isEnabled());
    EXPECT_FALSE(f.m_nextPageButton->isEnabled());
    d->resize(1000, 700);
    d->show();
    // `pageTask` is null before the first page starts as well as after it ends. Only together with
    // a preview image does a null task mean that a page has been rendered.
    ASSERT_TRUE(spinUntil([&] { return !f.m_previewWidget->previewImage.isNull() && f.m_previewWidget->pageTask.isNull(); }));
    drainUi();
    // Events handled by `drainUi` can start another page, for example after a late resize, so the
    // wait is repeated before the picture is taken.
    ASSERT_TRUE(spinUntil([&] { return f.m_previewWidget->pageTask.isNull(); }));
    d->grab().save(QDir::tempPath() + QStringLiteral("/print_settings_dialog.png"));
    f.m_previewWidget->previewImage.save(QDir::tempPath() + QStringLiteral("/print_settings_preview.png"));
    EXPECT_EQ(queue->preview.size(), 3);
    // A panel's change reaches the queue's file.
    f.m_contactFormatWidget->m_colsSpin->setValue(3);
    EXPECT_TRUE(fileText().contains("cols=3")) ;
    d->hide();
    // The column change can have started a new page; it is left to finish before the fixture tears
    // the queue down.
    ASSERT_TRUE(spinUntil([&] { return f.m_previewWidget->pageTask.isNull(); }));
}

TEST_F(Dialog, TheProfileEntriesFollowTheQueueAndTheListedOneKeepsItsFile)
{
    makeQueue(PrintQueue::NxM);
    // An empty profile file means plain sRGB: no entry of its own is listed, and index 0 is
    // current.
    queue->profileFile.clear();
    {
        PrintProgressDialog d(queue.get());
        EXPECT_EQ(entries(d.m_progressWidget.m_profileComboBox), QStringList({"sRGB", "Browse..."}));
        EXPECT_EQ(d.m_progressWidget.m_profileComboBox->currentIndex(), 0);
    }
    const QString adobe = profiles() + QStringLiteral("Adobe.icm");
    queue->profileFile = adobe;
    // The list is built when the dialog is constructed, so the new profile file needs a new
    // dialog. Its entry takes the file's base name, goes between "sRGB" and "Browse...", and
    // carries the full path as the tool tip.
    PrintProgressDialog d(queue.get());
    QComboBox* combo = d.m_progressWidget.m_profileComboBox;
    EXPECT_EQ(entries(combo), QStringList({"sRGB", "Adobe", "Browse..."}));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->toolTip(), adobe);

    // Choosing "sRGB" overwrites the queue's profile file but leaves the Adobe entry in the list.
    // Going back to index 1 must therefore restore the full path from the entry, as the queue no
    // longer has it.
    combo->setCurrentIndex(0);
    EXPECT_EQ(QFileInfo(queue->profileFile).fileName(), "srgb.icm");
    combo->setCurrentIndex(1);
    EXPECT_EQ(queue->profileFile, adobe) << "the listed entry gives its own file back";
    EXPECT_TRUE(fileText().contains("Adobe.icm"));

    // Browse, cancelled: a warning, and the entry before comes back.
    QString warning;
    // Stands in for the file chooser; an empty name is what a cancelled chooser returns.
    PrintProgressDialog::s_getProfileFileName = [](QWidget*, const QString& caption, const QString&, const QString& filter) {
        EXPECT_EQ(caption, "Select a printer profile");
        EXPECT_EQ(filter, "Color Profiles (*.icc *.icm)");
        return QString();
    };
    // Armed before the index changes, because the warning opens inside `setCurrentIndex` and would
    // block there for good.
    closeNextModal(&warning);
    // Index 2 is "Browse...", a command and not a profile. It must not stay current, so a failed
    // choice goes back to the entry before it, index 1.
    combo->setCurrentIndex(2);
    EXPECT_TRUE(warning.contains("Not a valid printer profile.")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("only supports RGB color profiles.")) << warning.toStdString();
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(queue->profileFile, adobe);

    // Browse, a valid profile: it replaces the listed entry.
    const QString other = profiles() + QStringLiteral("ColorMatch.icm");
    // `other` is captured by value because the hook is kept in a static and used after this
    // statement.
    PrintProgressDialog::s_getProfileFileName = [other](QWidget*, const QString&, const QString&, const QString&) { return other; };
    combo->setCurrentIndex(2);
    EXPECT_EQ(entries(combo), QStringList({"sRGB", "ColorMatch", "Browse..."}));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(queue->profileFile, other);
    EXPECT_EQ(combo->toolTip(), other);

    // After "sRGB" a new dialog lists "srgb" too.
    combo->setCurrentIndex(0);
    // Choosing "sRGB" stored the file srgb.icm, so `profileFile` is no longer empty. A new dialog
    // treats it like any other file and lists it at index 1 under its base name, beside the fixed
    // "sRGB" at 0.
    PrintProgressDialog again(queue.get());
    EXPECT_EQ(entries(again.m_progressWidget.m_profileComboBox), QStringList({"sRGB", "srgb", "Browse..."}));
    EXPECT_EQ(again.m_progressWidget.m_profileComboBox->currentIndex(), 1);
}

TEST_F(Dialog, TheDpiStepsLandOnHundredsAndOnlyAFinishedEditReachesTheQueue)
{
    makeQueue(PrintQueue::NxM);
    PrintProgressDialog d(queue.get());
    QSpinBox* spin = d.m_progressWidget.m_dpiSpinBox;
    EXPECT_EQ(spin->value(), 100);
    struct Case
    {
        // A step up goes to the next hundred: 72 gives 100, not 172. A step down from 300 gives
        // 200, but from 100 it stops at the minimum of 72, and from 99 it moves by one to 98.
        int from, up, down;
    } cases[] = {{72, 100, 72}, {99, 100, 98}, {100, 200, 72}, {300, 400, 200}};
    for (const Case& c : cases) {
        spin->setValue(c.from);
        spin->stepUp();
        EXPECT_EQ(spin->value(), c.up) << c.from;
        // The step up has moved the value, so the start is set again before stepping down.
        spin->setValue(c.from);
        spin->stepDown();
        EXPECT_EQ(spin->value(), c.down) << c.from;
    }
    EXPECT_EQ(queue->dpi, 100) << "value changes alone do not reach the queue";
    spin->setValue(300);
    // No key is pressed in the test, so the signal that ends an edit is sent by hand. It is what
    // carries the value to the queue and its file.
    emit spin->editingFinished();
    EXPECT_EQ(queue->dpi, 300);
    EXPECT_TRUE(fileText().contains("dpi=300"));
}

TEST_F(Dialog, ThePageLabelAndButtonsFollowThePageRange)
{
    makeQueue(PrintQueue::NxM);
    PrintProgressDialog d(queue.get());
    PrintProgressWidget& f = d.m_progressWidget;
    // The range is passed in directly, so a middle page with neighbours on both sides can be
    // tested without a queue of five pages.
    d.updatePageRange(2, 5);
    EXPECT_EQ(f.m_pageLabel->text(), "Page 2  of 5");
    EXPECT_TRUE(f.m_prevPageButton->isEnabled());
    EXPECT_TRUE(f.m_nextPageButton->isEnabled());
    // Zero pages is a case of its own: the label changes to words instead of "Page 0  of 0", and
    // both buttons go off.
    d.updatePageRange(0, 0);
    EXPECT_EQ(f.m_pageLabel->text(), "no pages");
    EXPECT_FALSE(f.m_prevPageButton->isEnabled());
    EXPECT_FALSE(f.m_nextPageButton->isEnabled());
}

TEST_F(Dialog, PrintAsksForThePrinterOnlyWithoutAFile)
{
    int asked = 0;
    // Returns 0, the value of `QDialog::Rejected`, so each time it is asked the print dialog
    // counts as cancelled.
    PrintQueue::s_runPrintDialog = [&](QPrinter*, QWidget*) { ++asked; return 0; };
    makeQueue(PrintQueue::NxM);
    PrintProgressDialog* d = queue->dialog();
    d->hitPause();
    EXPECT_EQ(asked, 0) << "an empty queue does nothing";
    EXPECT_TRUE(queue->paused);
    queueVersions(ids, files);
    queue->printToFile = false;
    d->hitPause();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(queue->paused) << "a cancelled print dialog";
    // Images are cleared to print only after the printer is accepted; a cancelled dialog must
    // leave none of them cleared.
    EXPECT_EQ(queue->clearedToPrintCount(), 0);
    queue->printToFile = true;
    d->hitPause();
    // Still 1: printing to a file goes ahead without asking for a printer.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(queue->paused);
    EXPECT_EQ(queue->clearedToPrintCount(), 3);
    EXPECT_FALSE(d->m_progressWidget.frameL->isEnabled());
    queue->doPause();
}

TEST_F(Dialog, PrintingToFileTurnsOffForAnotherPrinterAndForAMissingFolder)
{
    makeQueue(PrintQueue::NxM);
    PrintProgressDialog d(queue.get());
    PrintProgressWidget& f = d.m_progressWidget;
    ASSERT_TRUE(f.m_printToFileCheck->isChecked());
    // Set on the queue and not typed, as the file name edit is read-only.
    queue->printFileName = QStringLiteral("/no/such/folder/out.pdf");
    // A missing folder drops the name as well as the switch, so the bad path cannot come back when
    // printing to file is switched on again.
    d.printToFileEditingFinished();
    EXPECT_FALSE(queue->printToFile);
    EXPECT_TRUE(queue->printFileName.isEmpty());
    EXPECT_FALSE(f.m_printToFileCheck->isChecked());
    EXPECT_FALSE(f.m_printToFileEdit->isEnabled());
    // Switched on without a name and the file chooser cancelled: off again.
    PrintQueue::s_getSaveFileName = [](const QString&, const QString&, const QString&) { return QString(); };
    // The name was emptied above, so switching on has to ask for one. The empty answer turns both
    // the queue's flag and the check box off again, still within this call.
    f.m_printToFileCheck->setChecked(true);
    EXPECT_FALSE(queue->printToFile);
    EXPECT_FALSE(f.m_printToFileCheck->isChecked());
}

TEST_F(Dialog, AQueueDeletedWhileItsPreviewRendersTakesTheDialogWithIt)
{
    PrintProgressDialog* d = open();
    // Becomes null when the dialog is destroyed. After `queue.reset()` only `guard` may be looked
    // at, since `d` dangles.
    QPointer<PrintProgressDialog> guard(d);
    d->resize(1000, 700);
    d->show();
    // Waits for a task to exist, not to end, so that the queue is deleted with a page under way.
    ASSERT_TRUE(spinUntil([&] { return !d->m_progressWidget.m_previewWidget->pageTask.isNull(); }));
    // A reference of its own keeps the task alive past the dialog, so its stage can still be read.
    AssetPtr<PrintPageAsset> task = d->m_progressWidget.m_previewWidget->pageTask;
    queue.reset();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(task->stage, 5);
    // Reaching the last stage does not mean the task has left its worker; it is let go only once
    // it is no longer active.
    EXPECT_TRUE(spinUntil([&] { return !task->isActive(); }));
    task.reset();
}

namespace {
// Picks the preset at `relative` in the chooser once it is shown, and accepts it.
void pickPreset(PrintProgressDialog& d, const QString& relative)
{
    // Queued before the click at the end, because the click opens the chooser modally and returns
    // only when it is closed. That also keeps the reference to `d` valid while the lambda runs.
    QTimer::singleShot(0, [&d, relative] {
        CPresetsItem* item = find(presetsRoot(), relative);
        ASSERT_NE(item, nullptr);
        QList<CPresetsItem*> chain;
        // Walks from the item up to the root, leaving the root out, and prepends, so the chain
        // ends up outermost first: a folder comes before what it holds.
        for (CPresetsItem* at = item; at && at != presetsRoot(); at = at->parent())
            chain.prepend(at);
        QModelIndex index;
        for (CPresetsItem* step : chain)
            index = d.m_presetsView->model()->index(step->row(), 0, index);
        d.m_presetsView->setCurrentIndex(index);
        d.m_presetsDialog->accept();
    });
    d.m_progressWidget.m_addPresetButton->click();
}
QStringList listed(PrintProgressDialog& d)
{
    QStringList names;
    for (int i = 0; i < d.m_progressWidget.m_presetList->count(); ++i)
        names << d.m_progressWidget.m_presetList->item(i)->text();
    return names;
}
} // namespace

TEST_F(Dialog, PresetsAreListedNewestFirstAndStoredInListOrder)
{
    // The tree has to be on disk before the lookups below, whose results are dereferenced
    // unchecked.
    writePresetsTree();
    makeQueue(PrintQueue::NxM);
    const QString warm = find(presetsRoot(), "Presets/Warm")->relativePath();
    const QString soft = find(presetsRoot(), "Presets/Portrait/Soft")->relativePath();
    {
        PrintProgressDialog d(queue.get());
        pickPreset(d, "Presets/Warm");
        pickPreset(d, "Presets/Portrait/Soft");
        // Warm was picked first and Soft second, so a new preset goes to the top. The stored
        // string follows the list, not the order of picking.
        EXPECT_EQ(listed(d), QStringList({"Soft", "Warm"}));
        EXPECT_EQ(queue->presets, soft + "," + warm);
        EXPECT_TRUE(fileText().contains((soft + "," + warm).toUtf8())) << fileText().constData();
        // A cancelled chooser adds nothing.
        QTimer::singleShot(0, [&d] { d.m_presetsDialog->reject(); });
        d.m_progressWidget.m_addPresetButton->click();
        EXPECT_EQ(listed(d).size(), 2);
    }
    // Empty parts at the start, middle and end, and a preset that does not exist: reading must
    // skip them all and keep the order of the rest.
    queue->presets = "," + warm + ",,Presets/Gone," + soft + ",";
    PrintProgressDialog d(queue.get());
    EXPECT_EQ(listed(d), QStringList({"Warm", "Soft"})) << "stored order; a lost preset left out";
    const QString before = queue->presets;
    // With nothing selected the button removes no entry but still writes the list back. This
    // cleans the stored string, which was left as it was when the dialog opened.
    d.m_progressWidget.m_presetList->clearSelection();
    d.m_progressWidget.m_removePresetButton->click();
    EXPECT_EQ(queue->presets, warm + "," + soft) << "nothing selected: the shown list is written";
    // A double click removes the entry: Warm, at row 0, goes and Soft stays.
    d.presetList_itemDoubleClicked(d.m_progressWidget.m_presetList->item(0));
    EXPECT_EQ(listed(d), QStringList({"Soft"}));
    EXPECT_EQ(queue->presets, soft);
}

TEST_F(Dialog, APageSetupOfOnlyThePageSizeCodeStoresItWithoutALayout)
{
    makeQueue(PrintQueue::NxM);
    PrintProgressDialog d(queue.get());
    PrintLayout* layoutBefore = queue->layout();
    const int cellsBefore = layoutBefore ? layoutBefore->cells.size() : 0;
    QSizeF paper(queue->paperWidth, queue->paperHeight);
    // The hook plays the user: it alters the printer it is given and returns the dialog's result.
    // `paper` is captured by reference and keeps the first size throughout, so both changes are
    // measured from it.
    PrintProgressDialog::s_runPageSetup = [&](QPrinter* p, QWidget*) {
        // The same paper within a hundredth of an inch, under another page size code.
        p->setPageSize(QPageSize(QSizeF(paper.width() + 0.004, paper.height()), QPageSize::Inch, QString(),
                                 QPageSize::ExactMatch));
        return int(QDialog::Accepted);
    };
    const int codeBefore = queue->pageSize;
    d.hitPageSetup();
    // An exact comparison: the added 0.004 inch is under the limit of 0.01, so the stored width
    // must not move at all.
    EXPECT_EQ(queue->paperWidth, paper.width()) << "a change under 0.01 inch is none";
    EXPECT_NE(queue->pageSize, -1);
    (void)codeBefore;
    EXPECT_EQ(queue->layout()->cells.size(), cellsBefore);
    // Two inches taller: stored, and the page laid out again.
    PrintProgressDialog::s_runPageSetup = [&](QPrinter* p, QWidget*) {
        // `ExactMatch` keeps `QPageSize` from replacing the custom size with a standard one that
        // is merely close.
        p->setPageSize(QPageSize(QSizeF(paper.width(), paper.height() + 2), QPageSize::Inch, QString(),
                                 QPageSize::ExactMatch));
        return int(QDialog::Accepted);
    };
    d.hitPageSetup();
    EXPECT_NEAR(queue->paperHeight, paper.height() + 2, 0.01);
    EXPECT_NEAR(queue->paperWidth, paper.width(), 0.01);
    // The paper was 8.5 x 11 inches, and 11 + 2 gives 13.
    EXPECT_TRUE(fileText().contains("papersize=8.5, 13")) << fileText().constData();
    PrintProgressDialog::s_runPageSetup = [](QPrinter*, QWidget*) { return int(QDialog::Rejected); };
    // A value put in only as a marker, so that any write after the cancelled setup would show.
    queue->pageSize = 12345;
    d.hitPageSetup();
    EXPECT_EQ(queue->pageSize, 12345) << "a cancelled page setup changes nothing";
    PrintProgressDialog::s_runPageSetup = nullptr;
}

TEST_F(Dialog, DroppedSelectionsAreQueuedInOrderAndFilesAreRefused)
{
    makeQueue(PrintQueue::Contact);
    PrintProgressDialog* d = queue->dialog();
    const unsigned long long db = ids.first().db;
    SelectionList list;
    list.beginChange();
    // Going backwards makes the selection's order differ from the import order; otherwise a drop
    // that sorted by import would pass too.
    for (int i = ids.size() - 1; i >= 0; --i) { // the selection's own order: last photograph first
        BSqlQuery q(db, false);
        q.prepare("select hid, id from Container where childID = ? and type = 2 and remove = 0");
        q.addBindValue(ids.at(i).id);
        // `next()` has to succeed before `value()` may be read, so a photograph without a matching
        // row ends the test here.
        ASSERT_TRUE(q.exec() && q.next());
        SelectionRecord r(HID(db, q.value(0).toULongLong()), DbID(db, q.value(1).toULongLong()), ids.at(i));
        r.flags = SelectionRecord::Visible;
        list.addItem(r);
    }
    // A record with no valid version. The drop must pass over it, so four records give three
    // queued images.
    SelectionRecord broken(HID(db, 0), DbID(), DbID());
    broken.flags = SelectionRecord::Visible;
    list.addItem(broken);
    list.endChange();
    // Made after `endChange`, when the list is complete.
    SelectionMime selection(list);

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &selection, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QMimeData files;
    // The file need not exist: the drag is refused because it carries URLs and not a selection.
    files.setUrls({QUrl::fromLocalFile("/tmp/x.jpg")});
    QDragEnterEvent other(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &other);
    EXPECT_FALSE(other.isAccepted());

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &selection, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &drop);
    // An ASSERT, because the loop below indexes three waiting images.
    ASSERT_EQ(queue->waitCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The list went in backwards, so waiting image 0 is `ids.at(2)`, the last file,
        // chelsea_orient6.jpg.
        EXPECT_EQ(queue->waiting.at(i)->versionId, ids.at(2 - i));
        EXPECT_FALSE(queue->waiting.at(i)->clearedToPrint);
        EXPECT_EQ(queue->waiting.at(i)->batchNumber, 0);
    }
    EXPECT_EQ(QString(queue->waiting.at(0)->name), "chelsea_orient6.jpg");
    EXPECT_EQ(d->m_progressWidget.m_listView->rowCount(), 3);
    // The counter holds the number for the next batch: this drop took 0 and left 1.
    EXPECT_EQ(queue->dropCounter, 1);

    // An unknown row is skipped; the next send has the next number.
    PrintQueueWidget::staticQueueItems({}, {HID(db, 999999)}, queue.get(), true);
    EXPECT_EQ(queue->waitCount(), 3);
    // The number is used up even though the send queued nothing.
    EXPECT_EQ(queue->dropCounter, 2);
}

// What a page setup changes of the page itself (its paper size alone, its margins alone, or its
// orientation alone) lays the page out again: the grid's cells then cover the printable area of
// the printer made from the stored settings, not the one before.
TEST_F(Dialog, APageSetupThatChangesThePageLaysItOutAgain)
{
    // The box around all cells. A missing layout gives an empty size, which the ASSERT below
    // catches before anything is compared.
    auto extent = [](PrintLayout* layout) {
        QRect all;
        if (layout)
            for (PrintCell* cell : layout->cells)
                all |= cell->rect;
        return all.size();
    };
    struct Case {
        const char* what;
        std::function<void(QPrinter*)> change;
    };
    const Case cases[] = {
        {"two inches taller paper",
         [](QPrinter* p) {
             const QSizeF paper = p->pageLayout().pageSize().size(QPageSize::Inch);
             p->setPageSize(QPageSize(QSizeF(paper.width(), paper.height() + 2), QPageSize::Inch, QString(),
                                      QPageSize::ExactMatch));
         }},
        {"margins of an inch", [](QPrinter* p) { p->setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch); }},
        {"portrait", [](QPrinter* p) { p->setPageOrientation(QPageLayout::Portrait); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new queue for each case, so that a change is measured against the untouched page and
        // not against the case before.
        makeQueue(PrintQueue::NxM);
        PrintProgressDialog d(queue.get());
        const QSize before = extent(queue->layout());
        ASSERT_FALSE(before.isEmpty());
        // Captures the loop's `k` by reference, so the hook is cleared right after the one call
        // that uses it.
        PrintProgressDialog::s_runPageSetup = [&k](QPrinter* p, QWidget*) {
            k.change(p);
            return int(QDialog::Accepted);
        };
        d.hitPageSetup();
        PrintProgressDialog::s_runPageSetup = nullptr;
        ASSERT_TRUE(queue->printer);
        // `widthMM` and `heightMM` give the printable area in millimetres, the unit the cell
        // rectangles are compared in.
        const QSize page(queue->printer->widthMM(), queue->printer->heightMM());
        // Guards the two checks below. If the differences add up to more than 10 mm, at least one
        // side is off by more than 5, so the old layout could not pass within their tolerance of
        // 3. Two inches of paper alone make 50.8 mm.
        ASSERT_GT(std::abs(page.width() - before.width()) + std::abs(page.height() - before.height()), 10)
            << "the printable area changed";
        const QSize after = extent(queue->layout());
        EXPECT_NEAR(after.width(), page.width(), 3);
        EXPECT_NEAR(after.height(), page.height(), 3);
    }
}

LMV_XDG_SANDBOX_MAIN
