// Queue list panels in two organise windows: their registries and broadcasts, print and batch
// lists kept apart, new, renamed, duplicated and deleted print queues followed with undo and
// redo, a destroyed panel never reached, the remembered selection, names for new queues and
// what a queue name may be.
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "Asset/OutputFormat.h"
#include "Commands/Commander.h"
#include "UI/Queues/PrintProgressDialog.h"
#include "Print/PrintQueueCommands.h"
#include "UI/Queues/QueueModel.h"
#include "UI/Queues/QueuePopupMenu.h"
#include "UI/Queues/QueueTableView.h"
#include "UI/Queues/QueueWidget.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "UI/Queues/NewBatchSettingsDialog.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Trees/FolderQueue.h"
#include "UI/Organize/UberWindow.h"

#include "QueueListFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Works real panels against the queue lists in globals. A test changes those lists itself, so open
// panels hear of it only through a QueueWidget broadcast or a command pushed on the Commander.
// Panels opened after a change fill themselves from globals instead, so whether openWindows() runs
// before or after the queues are made decides which of the two paths a test covers.
class Lists : public QueueListTest
{
protected:
    void SetUp() override
    {
        QueueListTest::SetUp();
        // A table looks up its remembered selection while it is built. A name left there by an
        // earlier test would decide which queue is selected in the next one.
        globals->settings.remove(QStringLiteral("/LastRun/Queues"));
    }
    // The undo stack goes too, while the print queues its commands name are still there.
    void closePanels() override
    {
        // The panels go before the stack, so no table is left listening while the commands are
        // dropped. The Commander is a single instance shared by all tests, and commands left on it
        // would name queues of a finished test.
        batch.clear();
        print.clear();
        Commander::instance()->clear();
    }
    // The queue is saved before it is listed, since commands such as DeletePrintQueueCommand name
    // a print queue by its stored file. No broadcast is sent: panels already open keep their rows
    // until the test calls staticItemAdded().
    PrintQueue* savedPrint(const QString& name)
    {
        auto* q = new PrintQueue(BString(name));
        q->setName(BString(name));
        EXPECT_TRUE(q->saveQueue());
        globals->printQueues->append(q);
        return q;
    }
    // Keeps the queue in batchQueues as well, so it can still be reached after a test has taken it
    // off the globals list. As with savedPrint(), open panels are not told.
    BatchQueue* batchQueue(const QString& name)
    {
        auto* q = new BatchQueue(BString(name));
        batchQueues << q;
        globals->batchQueues->append(q);
        return q;
    }
    // Two organise windows' worth of panels.
    void openWindows()
    {
        // Index i stands for one window in both vectors: batch[0] and print[0] belong together,
        // batch[1] and print[1] are the other window.
        for (int i = 0; i < 2; ++i) {
            batch.emplace_back(new BatchQueueDWidget);
            print.emplace_back(new PrintQueueDWidget);
        }
    }
    // Reads the names from the queues behind the model, not the text of the cells, so a progress
    // suffix such as "(1 of 3)" never gets into a comparison. The cast requires that the panel
    // holds a QueueWidget, which is true of both kinds used here.
    static QStringList rows(DWidget* panel)
    {
        QueueTableView* view = static_cast<QueueWidget*>(panel->widget())->view();
        QStringList l;
        for (int r = 0; r < view->queueModel()->rowCount(); ++r)
            l << view->queueModel()->queueForRow(r)->name();
        return l;
    }
    // Held by pointer so that erasing one entry destroys that panel at once, while the others stay
    // at the address under which they are registered.
    std::vector<std::unique_ptr<BatchQueueDWidget>> batch;
    std::vector<std::unique_ptr<PrintQueueDWidget>> print;
};

} // namespace

TEST_F(Lists, PanelsHoldTheirListsAndRegisterThem)
{
    openWindows();
    EXPECT_EQ(batch[0]->objectName(), "batch_output_dwidget");
    EXPECT_EQ(print[0]->objectName(), "print_queue_dwidget");
    auto* list = qobject_cast<BatchQueueWidget*>(batch[0]->widget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), "Batch Output");
    // The view's type number tells the two kinds of list apart: 1 for batch, 2 for print.
    EXPECT_EQ(list->view()->type(), 1);
    EXPECT_EQ(list->view()->objectName(), "batch_queue_table_view");
    EXPECT_NE(dynamic_cast<BatchQueueTableView*>(list->view()), nullptr);
    auto* printList = qobject_cast<PrintQueueWidget*>(print[0]->widget());
    ASSERT_NE(printList, nullptr);
    EXPECT_EQ(printList->objectName(), "Printing");
    EXPECT_EQ(printList->view()->type(), 2);
    EXPECT_EQ(printList->view()->objectName(), "queue_table_view");
    // The panels enter themselves in the registry of their kind and leave it when destroyed. The
    // broadcasts depend on this: an entry left behind would lead them to a panel that is gone.
    EXPECT_EQ(globals->batchQueueWidgets->size(), 2);
    EXPECT_EQ(globals->printQueueWidgets->size(), 2);
    batch.clear();
    print.clear();
    EXPECT_TRUE(globals->batchQueueWidgets->isEmpty());
    EXPECT_TRUE(globals->printQueueWidgets->isEmpty());
}

TEST_F(Lists, BroadcastsReachOnlyTheListsOfTheQueuesKind)
{
    openWindows();
    PrintQueue* p = savedPrint("Cards");
    BatchQueue* b = batchQueue("Web");
    // Both queues are already in the globals lists, yet the rows appear only through these calls.
    // Had appending them told the panels too, each name would be there twice, as the model does
    // not check for duplicates.
    QueueWidget::staticItemAdded(p);
    QueueWidget::staticItemAdded(b);
    // A null queue is accepted and adds no row to either kind of list.
    QueueWidget::staticItemAdded(nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows(print[i].get()), QStringList({"Cards"}));
        EXPECT_EQ(rows(batch[i].get()), QStringList({"Web"}));
    }
    EXPECT_EQ(view(batch[0].get())->selectedItem(), b) << "the batch list selects an added queue";
    EXPECT_EQ(view(print[0].get())->selectedItem(), p) << "the print list selects its only queue";
    // A destroyed panel is never reached.
    print.erase(print.begin());
    // After the erase, print[0] is the panel that used to be print[1]. The queue is still in
    // globals->printQueues, so its row goes because of the broadcast alone.
    QueueWidget::staticItemRemoved(p);
    EXPECT_TRUE(rows(print[0].get()).isEmpty());
    EXPECT_EQ(rows(batch[0].get()), QStringList({"Web"}));
}

TEST_F(Lists, ListsFollowPrintQueueCommandsWithUndoAndRedo)
{
    // Saved before the windows open, so this row comes from the filling of a new panel and not
    // from a broadcast.
    savedPrint("Cards");
    openWindows();
    for (auto& p : print)
        EXPECT_EQ(rows(p.get()), QStringList({"Cards"})) << "filled from the globals";
    // Everything below is done through the table of the first window. The second window can only
    // follow by being told, which is why the loops check both.
    PrintQueueTableView* table = static_cast<PrintQueueTableView*>(view(print[0].get()));

    // A print queue is made at once, without a dialog to accept first. The new queue goes to the
    // end of the list, so last() finds it.
    table->doNew();
    ASSERT_EQ(globals->printQueues->size(), 2);
    PrintQueue* made = globals->printQueues->last();
    EXPECT_EQ(made->name(), "new batch");
    EXPECT_EQ(made->formatIndex, PrintQueue::Contact);
    ASSERT_NE(made->existingDialog(), nullptr);
    EXPECT_TRUE(made->existingDialog()->isVisible());
    // The settings dialog does not block: doNew() has returned while it is still showing. It is
    // hidden so that it does not stay open over the rest of the test.
    made->existingDialog()->hide();
    for (auto& p : print)
        EXPECT_EQ(rows(p.get()), QStringList({"Cards", "new batch"}));
    // The plain name is taken by the queue just made, so counting starts at "_1".
    EXPECT_EQ(PrintQueueTableView::freeName(), "new batch_1");

    // The 1 is the column of the name cell, the same number the model passes on with a rename
    // request.
    table->doRename(made, 1, QString());
    EXPECT_EQ(made->name(), "new batch") << "an empty name cancels";
    table->doRename(made, 1, QStringLiteral("Big prints"));
    for (auto& p : print)
        EXPECT_EQ(rows(p.get()), QStringList({"Cards", "Big prints"}));
    // The undo text quotes the name before the change. It is the rename that is undone next, so
    // the queue itself stays and only its name goes back.
    EXPECT_EQ(Commander::instance()->undoText(), "Rename batch 'new batch'");
    Commander::instance()->undo();
    for (auto& p : print)
        EXPECT_EQ(rows(p.get()), QStringList({"Cards", "new batch"}));
    Commander::instance()->redo();
    EXPECT_EQ(rows(print[1].get()), QStringList({"Cards", "Big prints"}));

    // Only the number of rows is checked for the copy, not the name it gets. One undo must take
    // the copy away from both windows and leave the earlier rename in place.
    table->doDupe(globals->printQueues->first());
    EXPECT_EQ(globals->printQueues->size(), 3);
    for (auto& p : print)
        EXPECT_EQ(rows(p.get()).size(), 3);
    Commander::instance()->undo();
    for (auto& p : print)
        EXPECT_EQ(rows(p.get()), QStringList({"Cards", "Big prints"}));

    // Deleting the selected queue selects the first one left.
    PrintQueue* big = globals->printQueues->at(1);
    // The selection is set by name and only in the first window, where the fallback after the
    // deletion is then looked at.
    view(print[0].get())->setSelectedItemName("Big prints");
    // The command takes stored file names and not pointers, and the braces make a list, so one
    // command can cover several queues.
    Commander::instance()->push(new DeletePrintQueueCommand({big->storedFilename()}));
    for (auto& p : print)
        EXPECT_EQ(rows(p.get()), QStringList({"Cards"}));
    EXPECT_EQ(view(print[0].get())->selectedItemName(), "Cards");
    // Undo puts the queue back behind "Cards", at the place it had before, and not merely
    // somewhere in the list.
    Commander::instance()->undo();
    for (auto& p : print)
        EXPECT_EQ(rows(p.get()), QStringList({"Cards", "Big prints"}));
    for (BatchQueueDWidget* b : {batch[0].get(), batch[1].get()})
        EXPECT_TRUE(rows(b).isEmpty()) << "print changes never reach the batch lists";
}

TEST_F(Lists, TheRememberedSelectionComesBackWhenATableIsBuilt)
{
    batchQueue("One");
    batchQueue("Two");
    batchQueue("Three");
    // Must be written before the panel is built, because the table reads it only then. Batch
    // tables have a key of their own under "BatchQueue".
    globals->settings.setValue("/LastRun/Queues/BatchQueue/Selected", "Two");
    BatchQueueDWidget panel;
    EXPECT_EQ(view(&panel)->selectedItemName(), "Two");
    // Choosing another queue writes the setting straight away, without waiting for the panel to be
    // closed.
    view(&panel)->setSelectedItemName("Three");
    EXPECT_EQ(globals->settings.value("/LastRun/Queues/BatchQueue/Selected").toString(), "Three");
    // No queue has this name. While the second panel fills, each added batch queue becomes the
    // selection in turn, One, Two, then Three, and with nothing to restore the last of them stays.
    globals->settings.setValue("/LastRun/Queues/BatchQueue/Selected", "Gone");
    BatchQueueDWidget other;
    EXPECT_EQ(view(&other)->selectedItemName(), "Three") << "a lost name: the filling's last selection stands";
}

TEST_F(Lists, NewQueueNamesCountOnAndQueueNamesAreChecked)
{
    EXPECT_EQ(BatchQueueTableView::freeName(), "new queue");
    batchQueue("new queue");
    batchQueue("new queue_1");
    // Differs from the next candidate only in case. "new queue" and "new queue_1" are taken, and
    // "new queue_2" still counts as free, so names are compared with case.
    batchQueue("New Queue_2");
    EXPECT_EQ(BatchQueueTableView::freeName(), "new queue_2");

    QueueTableViewEditorFactory factory;
    QWidget parent;
    // The editor also has a parent, so it has two possible owners. It is declared after the parent
    // and therefore destroyed first, which takes it off the parent's list of children and avoids a
    // second delete.
    std::unique_ptr<QWidget> editor(factory.createEditor(QVariant::String, &parent));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->validator(), nullptr);
    // Dots, dashes, underscores and inner blanks are fine. A leading blank, a slash and an empty
    // text are not; a queue's name also goes into its file name, where a slash would mean a
    // folder.
    struct Case
    {
        const char* text;
        bool ok;
    } cases[] = {{"Big prints", true}, {"a.b-c_d", true}, {" lead", false}, {"x/y", false}, {"", false}};
    for (const Case& c : cases) {
        QString t = QString::fromUtf8(c.text);
        int pos = 0;
        // A validator has two answers besides Acceptable: Invalid and Intermediate. Both count as
        // not ok here, so the test does not say which one a rejected text gets.
        EXPECT_EQ(line->validator()->validate(t, pos) == QValidator::Acceptable, c.ok) << c.text;
    }
    QueueTableViewDelegate delegate(nullptr);
    // QSize(-1, -1) is Qt's invalid size: without a view and a row the delegate asks for no
    // particular size.
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(-1, -1));
}

namespace {
// Separators are given as "-" so that a comparison also fixes the grouping of the entries. A
// submenu shows up under its title, its own entries do not.
QStringList texts(QMenu* menu)
{
    QStringList l;
    for (QAction* a : menu->actions())
        l << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return l;
}
// Answers the next message box with `button` and notes its text.
void answer(QMessageBox::StandardButton button, QString* text)
{
    // Call this before the code that opens the box, since that code blocks until the box is
    // closed. The zero timer then fires inside the box's own event loop, where the box is the
    // active modal widget. Each call answers one box at most; if none is up when the timer fires,
    // nothing happens and the text keeps its old value. The string must live until then.
    QTimer::singleShot(0, [button, text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            // button() gives null when the box has no such button. Pressing the first one instead
            // still closes the box, so a wrong expectation fails the test rather than leaving it
            // waiting forever.
            QAbstractButton* b = box->button(button);
            (b ? b : box->buttons().first())->click();
        }
    });
}
} // namespace

TEST_F(Lists, EachKindOfListHasItsMenu)
{
    openWindows();
    QueuePopupMenu* b = view(batch[0].get())->queuePopupMenu();
    // The job name and destination submenus exist for batch queues only. The entry with the
    // internal name "Start" reads "Run" here and "Start" in a print menu.
    EXPECT_EQ(texts(b), QStringList({"Settings...", "Process a folder (include subfolders)...", "Run", "Job Name",
                                     "Destination Folder", "-", "New...", "Duplicate", "Delete", "Rename",
                                     "Set shortcut..."}));
    EXPECT_EQ(texts(b->jobMenu()), QStringList({"Set...", "Clear"}));
    EXPECT_EQ(texts(b->destinationMenu()), QStringList({"Set...", "Clear"}));
    EXPECT_EQ(b->action("Settings")->statusTip(), "Change the batch settings");
    // The entry's data says whether subfolders are included. Triggering the entry reads this
    // value, so it has to agree with the text shown.
    EXPECT_EQ(b->action("ProcessFolder")->data(), QVariant(true));
    QueuePopupMenu* p = view(print[0].get())->queuePopupMenu();
    EXPECT_EQ(texts(p), QStringList({"Settings...", "Process a folder (include subfolders)...", "Start", "-", "New...",
                                     "Duplicate", "Delete", "Rename", "Set shortcut..."}));

    // No queue has been given to the menu yet. What works on a queue is then switched off, while
    // making a new one stays possible.
    p->updateMenu();
    EXPECT_FALSE(p->action("Start")->isEnabled());
    EXPECT_FALSE(p->action("DelQueue")->isEnabled());
    EXPECT_TRUE(p->action("NewQueue")->isEnabled());
    PrintQueue* q = savedPrint("Cards");
    q->paused = false;
    // updateMenu() works from currentQueue, so the queue has to be set first and the call repeated
    // after every change to it.
    p->currentQueue = q;
    p->updateMenu();
    EXPECT_EQ(p->action("Start")->text(), "Start");
    EXPECT_FALSE(p->action("Start")->isEnabled()) << "not paused";
    EXPECT_TRUE(p->action("DelQueue")->isEnabled());
    // Pausing changes the wording from "Start" to "Print", but the entry needs more than a paused
    // queue to be enabled.
    q->paused = true;
    p->updateMenu();
    EXPECT_EQ(p->action("Start")->text(), "Print");
    EXPECT_FALSE(p->action("Start")->isEnabled()) << "no printer, no images";
}

TEST_F(Lists, AQueueHoldingItemsIsNotDeletedAndAnEmptyOneIsUndoably)
{
    openWindows();
    PrintQueue* q = savedPrint("Cards");
    QueueWidget::staticItemAdded(q);
    QueuePopupMenu* menu = view(print[0].get())->queuePopupMenu();
    // Set by hand because the menu is not opened here; openMenu() would do it otherwise.
    menu->currentQueue = q;
    auto* item = new PrintItem;
    item->name = BString("img");
    q->queueItem(item);
    QString said;
    // Has to be arranged before doDelete(), which does not return until its message box is
    // answered.
    answer(QMessageBox::Ok, &said);
    menu->doDelete();
    EXPECT_EQ(said, "The print batch could not be deleted because it contains items.");
    EXPECT_EQ(globals->printQueues->size(), 1);
    // With the item gone the queue is empty, and the same call now leads to a question instead of
    // a refusal.
    q->removeItem(item, true);

    // Cancel leaves the queue in the list. The changed text in said shows that the question was
    // asked and not the refusal repeated.
    answer(QMessageBox::Cancel, &said);
    menu->doDelete();
    EXPECT_EQ(said, "Are you sure you want to delete this print batch?");
    EXPECT_EQ(globals->printQueues->size(), 1);

    answer(QMessageBox::Ok, &said);
    menu->doDelete();
    // The queue leaves the globals list and the rows of both windows, although the menu belongs to
    // the first one only.
    EXPECT_TRUE(globals->printQueues->isEmpty());
    EXPECT_TRUE(rows(print[0].get()).isEmpty());
    EXPECT_TRUE(rows(print[1].get()).isEmpty());
    EXPECT_EQ(Commander::instance()->undoText(), "Delete batch 'Cards'");
    // The deletion is a command like any other, so one undo brings the row back, in the other
    // window too.
    Commander::instance()->undo();
    EXPECT_EQ(rows(print[1].get()), QStringList({"Cards"}));

    BatchQueue* b = batchQueue("Web");
    QueuePopupMenu* bm = view(batch[0].get())->queuePopupMenu();
    bm->currentQueue = b;
    // A remembered destination is cleared in the queue itself, and the submenu's title must then
    // be back to its plain wording with no folder in it.
    b->lastDestination = "/somewhere";
    bm->doClearDir();
    EXPECT_TRUE(b->lastDestination.isEmpty());
    EXPECT_EQ(bm->action("DestSet")->text(), "Destination Folder");
    b->lastJobName = "job";
    bm->doClearJob();
    EXPECT_TRUE(b->lastJobName.isEmpty());
}

// A batch queue holding an item, waiting or being rendered, is not deleted: the user is told why
// and the queue stays; once empty it is offered for deletion.
// A job's progress reaches the row of its batch queue in every batch list, and no other row.
TEST_F(Lists, AJobUpdateRefreshesItsQueuesRowInEveryBatchList)
{
    openWindows();
    BatchQueue* web = batchQueue("Web");
    // This is a batch queue as well, in spite of the variable's name. It sits in row 1, so an
    // update that always went to the first row would be noticed.
    BatchQueue* print0 = batchQueue("Proofs");
    QueueWidget::staticItemAdded(web);
    QueueWidget::staticItemAdded(print0);
    // Created after the two rows were added, so the spies start at zero. They are held by pointer
    // because a QSignalSpy can be neither copied nor moved into the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (auto& panel : batch)
        spies.emplace_back(new QSignalSpy(view(panel.get())->queueModel(), &QAbstractItemModel::dataChanged));
    for (auto& panel : print)
        spies.emplace_back(new QSignalSpy(view(panel.get())->queueModel(), &QAbstractItemModel::dataChanged));

    // The job is named by the id of its queue, not by a pointer.
    QueueWidget::staticJobUpdated(print0->id());
    for (size_t i = 0; i < spies.size(); ++i) {
        SCOPED_TRACE(i);
        // The spies of the batch lists were put in first, so with two windows 0 and 1 are batch
        // lists, 2 and 3 print lists.
        const bool batchList = i < batch.size();
        ASSERT_EQ(spies[i]->count(), batchList ? 1 : 0);
        if (!batchList)
            continue;
        // The first argument of dataChanged is the upper left cell of the changed range; its row
        // must lead back to the updated queue.
        const QModelIndex changed = spies[i]->first().at(0).toModelIndex();
        EXPECT_EQ(view(batch[i].get())->queueModel()->queueForRow(changed.row()), print0);
        // Emptied so that the check after the unknown job counts only what that call causes. The
        // print spies are empty already.
        spies[i]->clear();
    }

    QueueWidget::staticJobUpdated(-1);  // no queue of that job
    for (auto& spy : spies)
        EXPECT_TRUE(spy->isEmpty());
}

TEST_F(Lists, ABatchQueueHoldingItemsIsNotDeleted)
{
    openWindows();
    BatchQueue* b = batchQueue("Web");
    QueueWidget::staticItemAdded(b);
    QueuePopupMenu* menu = view(batch[0].get())->queuePopupMenu();
    menu->currentQueue = b;
    b->setPaused(true);  // the item waits; nothing renders it
    auto* item = new BatchItem;
    ASSERT_TRUE(b->queueItem(item));
    ASSERT_EQ(b->totalCount(), 1);
    QString said;
    // The state moves on at the end of each pass. In the first the item waits, with a total count
    // of 1. makeActiveItem() then makes that 0 and the active count 1, so in the second pass a
    // check of totalCount() alone would find the queue empty and offer to delete it.
    for (const char* state : {"waiting", "being rendered"}) {
        SCOPED_TRACE(state);
        said.clear();
        answer(QMessageBox::Ok, &said);
        menu->doDelete();
        EXPECT_EQ(said, "The batch could not be deleted because it contains items.");
        EXPECT_TRUE(globals->batchQueues->contains(b));
        EXPECT_EQ(rows(batch[1].get()), QStringList({"Web"}));
        b->makeActiveItem(item);
        ASSERT_EQ(b->activeCount(), 1);
        ASSERT_EQ(b->totalCount(), 0);
    }
    // Takes the item out although it is marked active, which leaves both counts at zero. Only now
    // does doDelete() ask its question.
    b->removeItem(item);
    answer(QMessageBox::Cancel, &said);
    menu->doDelete();
    EXPECT_EQ(said, "Are you sure you want to delete this batch?");
    EXPECT_TRUE(globals->batchQueues->contains(b));
}

TEST_F(Lists, APanelWithItsMenuOpenCanBeLookedAt)
{
    savedPrint("Cards");
    savedPrint("Contact sheets");
    batchQueue("Web");
    batchQueue("Archive copies");
    BatchQueueDWidget b;
    PrintQueueDWidget p;
    for (DWidget* panel : {static_cast<DWidget*>(&b), static_cast<DWidget*>(&p)}) {
        panel->resize(260, 140);
        panel->show();
    }
    QueueTableView* table = view(&p);
    // Row 1, column 1 is the name cell of the second queue. The rectangle is in viewport
    // coordinates, which is also what customContextMenuRequested expects.
    const QRect row = table->visualRect(table->queueModel()->index(1, 1));
    emit table->customContextMenuRequested(row.center());
    QueuePopupMenu* menu = table->queuePopupMenu();
    // The signal returns without waiting for the menu to close, so the test spins the event loop
    // until it is up. By then the queue under the point has become the menu's currentQueue.
    ASSERT_TRUE(spinUntil([menu] { return menu->isVisible(); }));
    EXPECT_EQ(menu->currentQueue->name(), "Contact sheets");
    QueuePopupMenu* batchMenu = view(&b)->queuePopupMenu();
    // This menu is never opened, so the steps an opening would take are done by hand: set the
    // queue, update the entries, then fit the size so that width() and grab() are right.
    batchMenu->currentQueue = view(&b)->queueModel()->queueForRow(0);
    batchMenu->updateMenu();
    batchMenu->adjustSize();
    menu->adjustSize();
    // Sized from the positions used below. The print panel starts at y 150 and is 140 high, which
    // fits into 300. The print menu starts at x 280, right of the 260 wide panels, and the batch
    // menu follows 10 pixels after it, leaving another 10 at the right edge.
    QImage shot(290 + menu->width() + 10 + batchMenu->width(), std::max(300, 150 + menu->height()), QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, b.grab());
    painter.drawPixmap(0, 150, p.grab());
    painter.drawPixmap(280, 150, menu->grab());
    painter.drawPixmap(290 + menu->width(), 0, batchMenu->grab());
    // The painter must be finished before the image is saved.
    painter.end();
    // The picture is for a person to look at; no check depends on it.
    shot.save(QDir::tempPath() + QStringLiteral("/queue_panels_menu.png"));
    menu->hide();
}

TEST_F(Lists, TheEmptyAreaMenuOnlyMakesNewQueues)
{
    BatchQueueDWidget b;
    PrintQueueDWidget p;
    for (DWidget* panel : {static_cast<DWidget*>(&b), static_cast<DWidget*>(&p)}) {
        panel->resize(260, 140);
        panel->show();
    }
    for (QueueTableView* table : {view(&b), view(&p)}) {
        QueueUberPopupMenu* menu = table->queueUberPopupMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->parentWidget(), table);
        EXPECT_EQ(texts(menu), QStringList({"New...", "-"}));
        // Three pixels above the lower edge of the viewport. The tables have no rows, so the point
        // cannot hit a queue and the menu for the empty area must open instead of the row menu.
        emit table->customContextMenuRequested(QPoint(5, table->viewport()->height() - 3));
        ASSERT_TRUE(spinUntil([menu] { return menu->isVisible(); }));
        EXPECT_FALSE(table->queuePopupMenu()->isVisible());
        menu->hide();
    }
    // "New..." is the table's own: the print table makes its queue at once.
    view(&p)->queueUberPopupMenu()->actions().first()->trigger();
    ASSERT_EQ(globals->printQueues->size(), 1);
    EXPECT_EQ(rows(&p), QStringList({"new batch"}));
    // Making the print queue has opened its settings dialog, which would otherwise stay over the
    // menus opened next.
    globals->printQueues->first()->dialog()->hide();
    // openMenu with a queue opens the row menu on it, without one the empty-area menu.
    auto* printTable = static_cast<PrintQueueTableView*>(view(&p));
    // openMenu() takes a position on the screen, unlike the signal above, which takes one inside
    // the viewport.
    printTable->openMenu(globals->printQueues->first(), p.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(spinUntil([&] { return printTable->queuePopupMenu()->isVisible(); }));
    EXPECT_EQ(printTable->queuePopupMenu()->currentQueue, globals->printQueues->first());
    printTable->queuePopupMenu()->hide();
    printTable->openMenu(nullptr, p.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(spinUntil([&] { return printTable->queueUberPopupMenu()->isVisible(); }));
    printTable->queueUberPopupMenu()->hide();
}

TEST_F(Lists, RunFolderAndShortcutEntriesReachTheWindows)
{
    openWindows();
    UberWindow organize{UberWindow::Bare};
    QStringList heard;
    // The links stand in for the real windows and dialogs and write down each call. They refer to
    // locals of this test and are valid only while it runs.
    QueueWindowLinks::topWindow = [&] { return &organize; };
    QueueWindowLinks::mainOrganizeWindow = [&] { return &organize; };
    QueueWindowLinks::batchSelected = [&](UberWindow* w, BatchQueue* q) {
        heard << QStringLiteral("selection %1 %2").arg(q->name()).arg(w == &organize);
    };
    QueueWindowLinks::sendFolderToBatchQueue = [&](UberWindow*, const QString& f, BatchQueue* q, int flags) {
        heard << QStringLiteral("batch folder %1 %2 %3").arg(f, q->name()).arg(flags);
    };
    QueueWindowLinks::sendFolderToPrintQueue = [&](UberWindow*, const QString& f, PrintQueue* q, int flags) {
        heard << QStringLiteral("print folder %1 %2 %3").arg(f, q->name()).arg(flags);
    };
    // starts notes the folder each question begins from, and pick is the answer. An empty pick
    // means the user cancelled, for the folder question and the shortcut dialog alike.
    QStringList starts;
    QString pick;
    QueueWindowLinks::getExistingDirectory = [&](QWidget*, const QString& caption, const QString& start) {
        EXPECT_EQ(caption, "Select a source folder");
        starts << start;
        return pick;
    };
    QueueWindowLinks::askHotkey = [&](QWidget*, QKeySequence& s) {
        if (pick.isEmpty())
            return false;
        s = QKeySequence(QStringLiteral("Ctrl+K"));
        return true;
    };
    QueueWindowLinks::setQueueHotkey = [&](QKeySequence& s, Queue* q, bool warn) {
        heard << QStringLiteral("hotkey %1 %2 %3").arg(s.toString(), q->name()).arg(warn);
        return true;
    };
    const QString folder = home.path();
    BatchQueue* web = batchQueue("Web");
    web->srcdirmode = 1; // fixed: no question
    web->srcdir = BString(folder);
    QueuePopupMenu* bm = view(batch[0].get())->queuePopupMenu();
    bm->currentQueue = web;
    bm->action("Start")->trigger();
    bm->action("ProcessFolder")->trigger();
    bm->action("ProcessFolder")->setData(false); // as when opened with Shift held
    bm->action("ProcessFolder")->trigger();
    bm->doFolder(); // not from an entry: with subfolders
    // The last number is the subfolder flag: 1 with subfolders, 0 without. The middle call got 0
    // from the entry's data, while doFolder() called directly does not look at that data and sends
    // 1 again.
    EXPECT_EQ(heard, QStringList({"selection Web 1", "batch folder " + folder + " Web 1", "batch folder " + folder + " Web 0",
                                  "batch folder " + folder + " Web 1"}));
    EXPECT_TRUE(starts.isEmpty());

    // A missing folder, or a question cancelled, is said and sends nothing.
    heard.clear();
    QString said;
    // The queue still has a fixed source, but the folder does not exist, so the run is given up
    // with a message before any link is called.
    web->srcdir = BString(folder + "/gone");
    answer(QMessageBox::Ok, &said);
    bm->doFolder();
    EXPECT_EQ(said, "The batch was not started");
    // pick is still empty here, so this question counts as cancelled. It was asked all the same,
    // beginning at the queue's own source folder.
    web->srcdirmode = 2; // ask
    web->srcdir = BString("/own/source");
    said.clear();
    answer(QMessageBox::Ok, &said);
    bm->doFolder();
    EXPECT_EQ(said, "The batch was not started");
    // Once a browsed folder is remembered, the question begins there and no longer at
    // "/own/source". That gives the two entries in starts: the queue's own folder from the
    // cancelled question, then the remembered one.
    globals->settings.setValue("/Browser/lastselectedpath", folder);
    pick = folder;
    bm->doFolder();
    EXPECT_EQ(starts, QStringList({"/own/source", folder}));
    EXPECT_EQ(heard, QStringList({"batch folder " + folder + " Web 1"}));

    // Print queues always ask, from the last browsed folder or the catalogue folder.
    heard.clear();
    starts.clear();
    // Without a remembered folder the question falls back to the catalogue folder. pick still
    // holds the home folder from before, so the answer differs from the starting point and the two
    // cannot be mixed up.
    globals->settings.remove("/Browser/lastselectedpath");
    globals->catalogFolder = BString("/catalogues/main");
    PrintQueue* cards = savedPrint("Cards");
    QueuePopupMenu* pm = view(print[0].get())->queuePopupMenu();
    pm->currentQueue = cards;
    pm->action("ProcessFolder")->trigger();
    EXPECT_EQ(starts, QStringList({"/catalogues/main"}));
    EXPECT_EQ(heard, QStringList({"print folder " + folder + " Cards 1"}));
    // globals outlives the test, so the folder set above is taken back.
    globals->catalogFolder = BString();

    // Set shortcut: the recorded sequence goes to the main window with a warning asked for;
    // a cancelled dialog sends nothing.
    heard.clear();
    // pick is still set, so the dialog gives Ctrl+K and one call is noted. With pick cleared the
    // second dialog is cancelled and adds nothing.
    pm->action("Hotkey")->trigger();
    pick.clear();
    pm->action("Hotkey")->trigger();
    EXPECT_EQ(heard, QStringList({"hotkey Ctrl+K Cards 1"}));

    // Deleting a queue clears its shortcut first, without a warning.
    heard.clear();
    answer(QMessageBox::Ok, &said);
    pm->doDelete();
    // An empty key sequence is what clears a shortcut. Its text is empty too, hence the two blanks
    // in a row; the 0 says that no warning is wanted.
    EXPECT_EQ(heard, QStringList({"hotkey  Cards 0"}));
    EXPECT_TRUE(globals->printQueues->isEmpty());

    // Without an organise window nothing is sent.
    heard.clear();
    // Only topWindow is emptied; mainOrganizeWindow still gives a window. The run entry goes
    // through topWindow, so it must stay silent.
    QueueWindowLinks::topWindow = [] { return static_cast<UberWindow*>(nullptr); };
    bm->action("Start")->trigger();
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(Lists, FolderQueueBroadcastsReachOnlyTheFolderTrees)
{
    openWindows();
    DirectoryView first, second;
    QList<DirectoryView*>* saved = globals->directoryViews;
    QList<DirectoryView*> trees{&first, &second};
    // The global list is replaced by one holding just the two local trees. It has to be put back
    // before the test ends, because trees goes out of scope then.
    globals->directoryViews = &trees;
    QStringList heard;
    QueueWindowLinks::folderTreeHeard = [&](DirectoryView* tree, FolderQueue* q, int change) {
        heard << QStringLiteral("%1 %2 %3").arg(tree == &first ? "first" : "second", q->name()).arg(change);
    };
    QString name = QStringLiteral("Holidays"), path = home.path();
    FolderQueue favourite(name, path);
    QueueWidget::staticItemAdded(&favourite);
    QueueWidget::staticItemUpdated(&favourite);
    QueueWidget::staticItemRemoved(&favourite);
    // The number is the kind of change: 0 added, 1 removed, 2 updated. Each broadcast reaches
    // every tree in list order before the next one starts.
    EXPECT_EQ(heard, QStringList({"first Holidays 0", "second Holidays 0", "first Holidays 2", "second Holidays 2",
                                  "first Holidays 1", "second Holidays 1"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(rows(batch[i].get()).isEmpty());
        EXPECT_TRUE(rows(print[i].get()).isEmpty());
    }
    // A print broadcast never reaches the trees.
    heard.clear();
    PrintQueue* cards = savedPrint("Cards");
    QueueWidget::staticItemAdded(cards);
    EXPECT_TRUE(heard.isEmpty());
    globals->directoryViews = saved;
}

TEST_F(Lists, ShiftHeldOffersTheFolderWithoutSubfolders)
{
    BatchQueueDWidget b;
    b.show();
    QueuePopupMenu* menu = view(&b)->queuePopupMenu();
    menu->currentQueue = batchQueue("Web");
    QTest::keyPress(view(&b), Qt::Key_Shift, Qt::ShiftModifier);
    // Makes sure the simulated key press has reached the application's modifier state. Without it
    // the wording checked below would not be the one for Shift.
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    menu->updateMenu();
    EXPECT_EQ(menu->action("ProcessFolder")->text(), "Process a folder (no subfolders)...");
    EXPECT_EQ(menu->action("ProcessFolder")->data(), QVariant(false));
    EXPECT_EQ(menu->action("ProcessFolder")->statusTip(), "Send every item in a folder and all its subfolders to this batch.");
    // The folder then goes without its subfolders.
    UberWindow organize{UberWindow::Bare};
    QList<int> flags;
    QueueWindowLinks::mainOrganizeWindow = [&] { return &organize; };
    QueueWindowLinks::sendFolderToBatchQueue = [&](UberWindow*, const QString&, BatchQueue*, int f) { flags << f; };
    auto* web = static_cast<BatchQueue*>(menu->currentQueue);
    web->srcdirmode = 1;
    web->srcdir = BString(home.path());
    // The flag sent comes from the entry's data set by updateMenu(), so the folder goes out with
    // 0.
    menu->action("ProcessFolder")->trigger();
    EXPECT_EQ(flags, QList<int>({0}));
    // Releasing the key alone does not change the menu; it takes another updateMenu() to bring
    // back the text and the data for subfolders.
    QTest::keyRelease(view(&b), Qt::Key_Shift, Qt::NoModifier);
    menu->updateMenu();
    EXPECT_EQ(menu->action("ProcessFolder")->text(), "Process a folder (include subfolders)...");
    EXPECT_EQ(menu->action("ProcessFolder")->data(), QVariant(true));
}

TEST_F(Lists, ANewBatchQueueExistsOnlyOnceItsSettingsAreAccepted)
{
    openWindows();
    auto* table = static_cast<BatchQueueTableView*>(view(batch[0].get()));
    // Takes the plain name, so the dialog has to propose "new queue_1". The count is read after
    // this, so that only queues made by doNew() change it.
    batchQueue("new queue");
    const int before = globals->batchQueues->size();
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        QString shownName;
        // Works like answer(): doNew() blocks in its dialog, and the timer fires inside that
        // dialog's event loop.
        QTimer::singleShot(0, [&shownName, accept] {
            if (auto* d = qobject_cast<NewBatchSettingsDialog*>(QApplication::activeModalWidget())) {
                shownName = d->m_batchEdit->text();
                if (accept)
                    d->m_batchEdit->setText("Weddings");
                accept ? d->accept() : d->reject();
            }
        });
        table->doNew();
        // The same name is proposed in both passes. The rejected first attempt must therefore
        // leave nothing behind that takes it, or the second would show "new queue_2".
        EXPECT_EQ(shownName, "new queue_1") << "a free name is proposed";
        EXPECT_EQ(globals->batchQueues->size(), before + (accept ? 1 : 0));
    }
    BatchQueue* made = globals->batchQueues->last();
    // The table made this queue, not batchQueue(), so it is entered in the fixture's list by hand.
    batchQueues << made;
    EXPECT_EQ(made->name(), "Weddings") << "the name the dialog gave";
    EXPECT_EQ(Commander::instance()->undoText(), "New batch 'Weddings'");
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(rows(batch[i].get()).contains("Weddings"));
    // The new queue also becomes the selection of the table it was made from.
    EXPECT_EQ(table->selectedItem(), made);
    // One file, under the name given: none under the first name, none with a number.
    EXPECT_TRUE(QFile::exists(BatchQueue::buildFilename("Weddings")));
    EXPECT_FALSE(QFile::exists(BatchQueue::buildFilename("Weddings_1")));
    EXPECT_FALSE(QFile::exists(BatchQueue::buildFilename("new queue_1")));
}

TEST_F(Lists, RemovingTheSelectedQueueSelectsTheFirstLeft)
{
    BatchQueue* one = batchQueue("One");
    BatchQueue* two = batchQueue("Two");
    PrintQueue* cards = savedPrint("Cards");
    PrintQueue* sheets = savedPrint("Sheets");
    openWindows();
    QueueTableView* b = view(batch[0].get());
    QueueTableView* p = view(print[0].get());
    b->setSelectedItemName("Two");
    p->setSelectedItemName("Sheets");
    // The queue leaves the globals list first, then the panels are told. The broadcast itself only
    // takes the row away and moves the selection on.
    globals->batchQueues->removeAll(two);
    QueueWidget::staticItemRemoved(two);
    globals->printQueues->removeAll(sheets);
    QueueWidget::staticItemRemoved(sheets);
    EXPECT_EQ(b->selectedItem(), one);
    EXPECT_EQ(p->selectedItem(), cards);
    globals->batchQueues->removeAll(one);
    QueueWidget::staticItemRemoved(one);
    EXPECT_EQ(b->selectedItem(), nullptr) << "the last one gone: nothing selected";
    // A removed batch queue is still held by batchQueues, but a print queue is held by the globals
    // list alone. Putting it back keeps it from being lost.
    globals->printQueues->append(sheets);
}

LMV_XDG_SANDBOX_MAIN

// A first start: the library's default files bring the "SaveAs" preset into the user folder, and
// the Batch Output list shows it (the Printing list shows user print queues only: none yet).
TEST_F(Lists, DefaultFilesFillTheBatchOutputListOnAFirstStart)
{
    // The library folder is swapped only for the one call that copies the files. It is restored
    // before the first ASSERT, since a failing ASSERT leaves the test at once and the wrong folder
    // would stay set for the tests after it.
    const BString system = globals->systemHome;
    globals->systemHome = BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
    createDefaultFiles();
    globals->systemHome = system;
    const QString file = BatchQueue::buildFilename(QStringLiteral("SaveAs"));
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    BatchQueue* saveAs = BatchQueue::loadQueue(file);
    ASSERT_NE(saveAs, nullptr);
    // Entered in both lists as batchQueue() does, and before the windows open, so the panels find
    // it while filling.
    batchQueues << saveAs;
    globals->batchQueues->append(saveAs);
    EXPECT_EQ(saveAs->name(), QStringLiteral("SaveAs"));
    EXPECT_EQ(saveAs->dstdirmode, 2) << "asks where to write on every run";
    ASSERT_EQ(saveAs->outputs.size(), 1);
    const OutputFormat* out = saveAs->outputs.first();
    // These values repeat what the shipped preset file says; when that file changes, they have to
    // change with it.
    EXPECT_EQ(out->getType(), OutputFormat::file);
    EXPECT_EQ(out->fileformat, 0);
    EXPECT_EQ(out->quality, 85);
    EXPECT_FALSE(out->allowoverwrite);
    // Full size: no scale mode. The file's "-1" sides are read as the least side a queue may hold,
    // which no scale applies.
    EXPECT_EQ(out->newscalemode, 0) << "full size";
    EXPECT_EQ(out->width1, 16);

    openWindows();
    EXPECT_EQ(rows(batch[0].get()), QStringList{"SaveAs"});
    EXPECT_TRUE(rows(print[0].get()).isEmpty());
}
