// Sending three real photographs to batch and print queues: the destination modes 0-3, the job
// name with its counter reset, the three refusals, the master versions that copy outputs take,
// progress 1, 11, 21, 25 and the closing message, temporary queues, drops on the queue tables
// and their drag moves, the send on activating a batch row, and the import notices that reach a
// named queue and never a built-in one, posted from another thread.
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Batch/FileExportBatch.h"
#include "Print/FilePrintBatch.h"
#include "UI/Queues/JobNamePrompt.h"
#include "Commands/NewVersionCommand.h"
#include "UI/Queues/QueueItemNotices.h"
#include "UI/Queues/QueueModel.h"
#include "UI/Queues/QueueTableView.h"
#include "UI/Queues/QueueWidget.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "Browser/SelectionList.h"
#include "UI/Organize/UberWindow.h"

#include "../../../Print/tests/PrintPageFixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <thread>

using namespace printpages;

namespace {

// Filled by the message handler while a test runs. Warnings switched off in the settings and the
// closing "versions sent to" line end up here, so tests read it in place of dialogs. Some tests
// clear it midway, so that a later check for an absent text is not misled by earlier lines.
QStringList debugLog;
void recordDebug(QtMsgType, const QMessageLogContext&, const QString& text) { debugLog << text; }

// Builds the queues, selections and prompt answers that the tests share. Batch queues made through
// it are paused, so what a send put into them can still be counted and read afterwards.
class Send : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        versions = importPhotos(files);
        // Keeps hids and versions parallel: hids[i] is the container row of versions[i]. The tests
        // send by hids[i] and then look for versions[i] in the queue.
        for (const DbID& v : versions)
            hids << hidOf(v);
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        // Values stored by an earlier test would change the outcome. A kept job name, for example,
        // would be proposed in place of the default "jobname", and a kept folder would move the
        // start of the folder chooser.
        for (const char* key : {"/Dialogs/JobNamePrompt/jobName", "/Dialogs/JobNamePrompt/ResetJobSeq",
                                "/LastPrompt/destDirName", "/LastRun/Queues"})
            globals->settings.remove(QString::fromLatin1(key));
        // False under its settings key keeps a warning from being shown; its text goes to the
        // debug log instead. A refusal therefore cannot stop the test in a modal dialog that
        // nobody answers.
        for (const char* id : {"batchNoJobName", "batchNoDestDir", "batchNoLibrary"})
            CWarningDialog::store().setValue(CWarningDialog::settingsKey(QString::fromLatin1(id)), false);
        QueueWindowLinks::reset();
        debugLog.clear();
        // Installed after the import and after the log is emptied, so messages from the
        // preparation are not recorded. The former handler is kept for TearDown.
        previous = qInstallMessageHandler(recordDebug);
    }
    // The order matters. The hooks capture locals of the test body by reference, and those are
    // gone by now, so the hooks are dropped first. The panels go next, while the queues their
    // tables list still exist, and the base fixture is taken down last.
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        QueueTableView::s_progressMade = nullptr;
        QueueWindowLinks::reset();
        panels.clear();
        // A queue's destructor leaves its waiting items to whoever runs them: these go with it.
        for (BatchQueue* q : batchQueues)
            globals->deleteBatchQueue(q);
        // Print queues leave the shared list before they are deleted, so the list does not keep a
        // dangling pointer in between.
        for (PrintQueue* q : printQueues)
            globals->removePrintQueue(q);
        qDeleteAll(printQueues);
        // This queue belongs to the base fixture, so it is taken off the list here but not
        // deleted.
        globals->removePrintQueue(queue.get());
        Fixture::TearDown();
    }
    // Finds the container row that holds a version, skipping removed rows. The first match is
    // taken. EXPECT is used because ASSERT cannot return from a function with a result, so a
    // failed lookup marks the test and carries on.
    HID hidOf(const DbID& version)
    {
        BSqlQuery q(version.db, false);
        q.prepare("select hid from Container where childID = ? and type = 2 and remove = 0");
        q.addBindValue(version.id);
        EXPECT_TRUE(q.exec() && q.next());
        return HID(version.db, q.value(0).toULongLong());
    }
    // Makes a queue that a send can fill without asking anything: mode 1 with a fixed folder, and
    // one file output without a job name. Tests change the outputs or pass another mode to provoke
    // a question.
    BatchQueue* batch(const QString& name, int mode = 1, const QString& dst = QStringLiteral("/out"))
    {
        auto* q = new BatchQueue(BString(name));
        q->setName(BString(name));
        q->dstdirmode = mode;
        q->dstdir = BString(dst);
        q->outputs.append(new FileOutputFormat);
        // The batch controller of the import fixture would run the items: they only wait here.
        q->setPaused(true);
        // Creation order is kept, and ImportNoticesReachANamedQueueOnly picks a queue by its index
        // here. TearDown deletes what this list holds.
        batchQueues << q;
        // Through the lists' lock: the fixture's batch controller scans them on its own thread.
        globals->addBatchQueue(q);
        return q;
    }
    // Prints to a PDF in the test's user folder, so no printer has to exist. TearDown removes the
    // queue from the shared list and deletes it.
    PrintQueue* print(const QString& name)
    {
        auto* q = new PrintQueue(BString(name));
        q->setName(BString(name));
        q->printToFile = true;
        q->printFileName = userFolder.path() + QStringLiteral("/") + name + QStringLiteral(".pdf");
        printQueues << q;
        globals->addPrintQueue(q);
        return q;
    }
    // Versions in waiting order, with repeats kept, so a comparison checks order and number as
    // well as content.
    static QList<DbID> queuedVersions(BatchQueue* q)
    {
        QList<DbID> l;
        for (BatchItem* i : q->waitingItems())
            l << i->versionId;
        return l;
    }
    bool logHas(const QString& text) const
    {
        for (const QString& line : debugLog)
            if (line.contains(text))
                return true;
        return false;
    }
    // Answers the next job-name prompt: a name and the reset box, or a refusal.
    void answerJob(const QString& name, bool reset, bool accept, QString* proposed = nullptr, bool* boxWas = nullptr)
    {
        // Call this before the send. The timer cannot fire until an event loop runs, and that is
        // the prompt's own modal loop inside the send, so the active modal widget is then the
        // prompt. The arguments are copied into the lambda, but proposed and boxWas must stay
        // alive until the answer is given.
        QTimer::singleShot(0, [=] {
            auto* p = qobject_cast<JobNamePrompt*>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            // Declined prompts count too, so the tests can tell how often a question was put.
            ++prompts;
            // The proposal and the box are read before they are overwritten below, so the caller
            // sees what the prompt itself offered.
            if (proposed)
                *proposed = p->m_JobNameCombo->currentText();
            if (boxWas)
                *boxWas = p->m_resetJobSeq->isChecked();
            p->m_JobNameCombo->setCurrentText(name);
            p->m_resetJobSeq->setChecked(reset);
            accept ? p->accept() : p->reject();
        });
    }
    // Builds drag data with one record for each id, broken ids included. The caller owns the
    // result.
    SelectionMime* selectionOf(const QList<HID>& ids, SelectionList& list)
    {
        list.beginChange();
        for (const HID& h : ids) {
            // The other two ids are fillers. The drop test still expects the real versions in the
            // queue, so they have to be found from the hid.
            SelectionRecord r(h, DbID(h.db, 1), DbID(h.db, 1));
            r.flags = SelectionRecord::Visible;
            list.addItem(r);
        }
        list.endChange();
        return new SelectionMime(list);
    }

    const QStringList files{QStringLiteral("rocket.jpg"), QStringLiteral("coffee_rgb16.tif"),
                            QStringLiteral("chelsea_orient6.jpg")};
    QList<DbID> versions;
    QList<HID> hids;
    QList<BatchQueue*> batchQueues;
    QList<PrintQueue*> printQueues;
    // Holds the queue panels a test opens, so that TearDown can close them before the queues go.
    std::vector<std::unique_ptr<DWidget>> panels;
    int prompts = 0;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(Send, DestinationModesAskAsTheyShould)
{
    QStringList starts;
    int picks = 0;
    // Stands in for the folder dialog. It notes where the dialog would have started and answers
    // /chosen/1, /chosen/2 and so on, so a destination tells which question it came from.
    QueueWindowLinks::getExistingDirectory = [&](QWidget*, const QString& caption, const QString& start) {
        EXPECT_EQ(caption, "Select a destination");
        starts << start;
        return QStringLiteral("/chosen/%1").arg(++picks);
    };
    globals->catalogFolder = BString("/catalogues/main");
    // (mode, configured folder, asks over two sends, destination of the second send, relative)
    const struct {
        int mode;
        const char* dst;
        int asks;
        const char* second;
        bool relative;
    } cases[] = {
        {0, "sub", 0, "sub", true},
        {1, "/fixed", 0, "/fixed", false},
        {2, "", 2, "/chosen/2", false},
        {3, "", 1, "/chosen/1", false},
    };
    // Each mode gets two separate sends, since one send alone cannot tell mode 2 from mode 3. In
    // mode 2 the answers are /chosen/1 and then /chosen/2; in mode 3 the first answer, /chosen/1,
    // serves both sends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Counter, starts and stored folder begin anew for each mode. Otherwise mode 3, coming
        // after the two picks of mode 2, would be given /chosen/3.
        picks = 0;
        starts.clear();
        globals->settings.remove("/LastPrompt/destDirName");
        BatchQueue* q = batch(QStringLiteral("Mode%1").arg(c.mode), c.mode, QString::fromLatin1(c.dst));
        BatchQueueWidget::staticQueueItems({}, {hids[0]}, q, false);
        BatchQueueWidget::staticQueueItems({}, {hids[1]}, q, false);
        EXPECT_EQ(picks, c.asks);
        const QList<BatchItem*> items = q->waitingItems();
        // Stops here if a send was refused, as the lines below index both items; the log then
        // shows the reason.
        ASSERT_EQ(items.size(), 2) << debugLog.join("\n").toStdString();
        EXPECT_EQ(QString(items[1]->destination), QString::fromLatin1(c.second));
        EXPECT_EQ(items[1]->relativeDestination, c.relative);
        EXPECT_EQ(items[0]->versionId, versions[0]);
        EXPECT_EQ(items[0]->hid, hids[0]);
        EXPECT_EQ(items[0]->queue, q);
        EXPECT_EQ(QString(items[0]->queueName), q->name());
        EXPECT_EQ(items[0]->forceMip, q->forcemip);
        EXPECT_FALSE(items[0]->copyOnly);
        EXPECT_TRUE(QString(items[0]->jobName).isEmpty()) << "no job name was needed";
        if (c.mode == 2) {
            EXPECT_TRUE(q->lastDestination.isEmpty()) << "ask: the next send asks again";
            // The chooser starts at the catalogue folder, then at the folder last chosen.
            EXPECT_EQ(starts, QStringList({"/catalogues/main", "/chosen/1"}));
            EXPECT_EQ(globals->settings.value("/LastPrompt/destDirName").toString(), "/chosen/2");
        }
        if (c.mode == 3) {
            EXPECT_EQ(q->lastDestination, "/chosen/1") << "ask once: kept for the next send";
        }
    }
    globals->catalogFolder = BString();
}

// Follows a job name from the prompt into the items, the settings, the rename counter and the
// queue's own memory, first for a queue that keeps the name and then for one that asks on each
// send.
TEST_F(Send, TheJobNameIsAskedWithItsCounterReset)
{
    BatchQueue* q = batch("Jobs");
    // The [jobname] token in the rename pattern is what makes the queue need a job name.
    q->outputs[0]->rename = BString("[jobname]_[seq]");
    ASSERT_TRUE(q->needsJobName());
    // The counter starts at 7, away from 1, so that the value 1 checked below can only come from
    // the ticked reset box.
    globals->rename->m_hash.insert("job:Wedding", 7);
    QString proposed;
    // Starts as true, so the check for false below also proves that the prompt was reached and
    // wrote it.
    bool boxWas = true;
    answerJob("Wedding", true, true, &proposed, &boxWas);
    BatchQueueWidget::staticQueueItems({}, {hids[0], hids[2]}, q, false);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(proposed, "jobname") << "the default proposal";
    EXPECT_FALSE(boxWas);
    ASSERT_EQ(q->waitingItems().size(), 2);
    EXPECT_EQ(QString(q->waitingItems()[1]->jobName), "Wedding");
    EXPECT_EQ(globals->rename->m_hash.value("job:Wedding"), 1);
    EXPECT_EQ(globals->settings.value("/Dialogs/JobNamePrompt/jobName").toString(), "Wedding");
    EXPECT_TRUE(globals->settings.value("/Dialogs/JobNamePrompt/ResetJobSeq").toBool());
    // The name is remembered on the queue itself, which is why the next send to it needs no
    // prompt. The settings merely supply the proposal for other queues.
    EXPECT_EQ(q->lastJobName, "Wedding") << "no output asks on every run";
    // The next send takes the stored job name without asking.
    BatchQueueWidget::staticQueueItems({}, {hids[1]}, q, false);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(QString(q->waitingItems()[2]->jobName), "Wedding");

    // An output that asks on every run: the name is not kept, the prompt comes each time with the
    // last name and box.
    BatchQueue* every = batch("Every");
    every->outputs[0]->rename = BString("[jobname]");
    // This flag keeps lastJobName empty after an accepted prompt, so each send finds no name and
    // asks again.
    every->outputs[0]->askForJob = true;
    answerJob("Party", false, true, &proposed, &boxWas);
    BatchQueueWidget::staticQueueItems({}, {hids[0]}, every, false);
    // The new queue has no name of its own. "Wedding" and the ticked box come from the settings
    // that the first prompt stored.
    EXPECT_EQ(proposed, "Wedding");
    EXPECT_TRUE(boxWas);
    EXPECT_TRUE(every->lastJobName.isEmpty());
    answerJob("Party", false, true);
    BatchQueueWidget::staticQueueItems({}, {hids[1]}, every, false);
    // One prompt for "Wedding" and two for "Party"; the second send to the first queue added none.
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(every->waitingItems().size(), 2);
}

TEST_F(Send, RefusalsQueueNothing)
{
    // A declined job name.
    BatchQueue* jobs = batch("Jobs");
    jobs->outputs[0]->rename = BString("[jobname]");
    answerJob("x", false, false);
    // Progress is switched on so that a send that went through would log its closing message,
    // whose absence is checked below.
    BatchQueueWidget::staticQueueItems({}, hids, jobs, true);
    EXPECT_TRUE(jobs->waitingItems().isEmpty());
    EXPECT_TRUE(logHas("Hidden warning dialog: batchNoJobName - Please enter a job name.")) << debugLog.join("\n").toStdString();
    EXPECT_FALSE(logHas("versions sent to"));

    // A cancelled destination.
    QueueWindowLinks::getExistingDirectory = [](QWidget*, const QString&, const QString&) { return QString(); };
    // Mode 2 without a folder asks on each send, and the empty string returned by the hook is how
    // a folder dialog reports that it was cancelled.
    BatchQueue* ask = batch("Ask", 2, QString());
    BatchQueueWidget::staticQueueItems({}, hids, ask, true);
    EXPECT_TRUE(ask->waitingItems().isEmpty());
    EXPECT_TRUE(logHas("Hidden warning dialog: batchNoDestDir - Please choose a destination."));

    // An empty list still asks what the queue needs, then queues nothing and says nothing.
    debugLog.clear();
    // The declined name was not kept, so this queue asks again even for an empty list. The
    // accepted name is then remembered although no item was made.
    answerJob("Empty", false, true);
    BatchQueueWidget::staticQueueItems({}, {}, jobs, true);
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(jobs->lastJobName, "Empty");
    EXPECT_TRUE(jobs->waitingItems().isEmpty());
    EXPECT_FALSE(logHas("versions sent to"));

    // An unknown row is skipped with a debug line.
    BatchQueue* web = batch("Web");
    // The first id has no container row. It is passed over and the rest of the list is still
    // queued, so one stale id does not cost the whole send.
    BatchQueueWidget::staticQueueItems({}, {HID(hids[0].db, 999999), hids[1]}, web, false);
    EXPECT_EQ(queuedVersions(web), QList<DbID>({versions[1]}));
    EXPECT_TRUE(logHas("Could not add hid to batchqueue: "));
}

// A copy output hands on the master version, so sending a derived version can add an extra item
// marked copyOnly. The cases differ in whether the queue also writes files and whether the master
// is itself part of the send.
TEST_F(Send, CopyOutputsTakeTheMasterVersion)
{
    // A second version of the first photograph.
    SelectionList list;
    list.beginChange();
    SelectionRecord first(hids[0], DbID(), versions[0]);
    first.flags = SelectionRecord::Visible;
    list.addItem(first);
    list.endChange();
    // The command has made the version by the time its constructor returns, as its records are
    // read right away.
    NewVersionCommand made(list, NewVersionCommand::FromMaster);
    ASSERT_FALSE(made.records().isEmpty());
    const HID second = made.records().first().newVersionRow.hid;
    const DbID secondVersion = made.records().first().newVersionRow.childID;
    ASSERT_NE(second.hid, 0u);
    ASSERT_NE(second, hids[0]);

    BatchQueue* mixed = batch("Mixed");
    mixed->outputs.append(new CopyOutputFormat);
    // Two sent rows become three items: the second version and versions[1] for the file output,
    // then versions[0] as the extra master for the copy output. versions[1] is its own master and
    // needs no extra.
    BatchQueueWidget::staticQueueItems({}, {second, hids[1]}, mixed, false);
    const QList<BatchItem*> items = mixed->waitingItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->versionId, secondVersion);
    EXPECT_FALSE(items[0]->copyOnly);
    EXPECT_EQ(items[1]->versionId, versions[1]) << "a master version stays as it is";
    EXPECT_EQ(items[2]->versionId, versions[0]) << "the master version is appended";
    EXPECT_TRUE(items[2]->copyOnly);

    // A queue that only copies takes the master version alone; a master version sent along is
    // not taken twice.
    BatchQueue* copies = batch("Copies");
    // The outputs are raw pointers held by the queue, so they are deleted before the list is
    // cleared.
    qDeleteAll(copies->outputs);
    copies->outputs.clear();
    copies->outputs.append(new CopyOutputFormat);
    BatchQueueWidget::staticQueueItems({}, {second}, copies, false);
    ASSERT_EQ(copies->waitingItems().size(), 1);
    EXPECT_EQ(copies->waitingItems()[0]->versionId, versions[0]);
    EXPECT_TRUE(copies->waitingItems()[0]->copyOnly);
    // The second version resolves to versions[0], which is in this send already, so one item is
    // added and the total goes from 1 to 2. The copyOnly item still waiting from the previous send
    // does not keep it out.
    BatchQueueWidget::staticQueueItems({}, {second, hids[0]}, copies, false);
    ASSERT_EQ(copies->waitingItems().size(), 2);
    EXPECT_EQ(copies->waitingItems()[1]->versionId, versions[0]);
    EXPECT_FALSE(copies->waitingItems()[1]->copyOnly) << "sent itself, it is no extra";
}

TEST_F(Send, ProgressAndTheClosingMessage)
{
    QList<int> values;
    int windows = 0;
    // Called with each progress window a send creates, which makes it possible to count the
    // windows and to check their setup before any work is done.
    QueueTableView::s_progressMade = [&](QProgressDialog* p) {
        ++windows;
        EXPECT_EQ(p->labelText(), "Preparing images...");
        EXPECT_EQ(p->maximum(), 25);
        EXPECT_EQ(p->minimumDuration(), 2000);
        EXPECT_EQ(p->windowModality(), Qt::WindowModal);
        // QProgressDialog has no signal for a changed value, so the steps are read from the bar
        // inside it.
        QObject::connect(p->findChild<QProgressBar*>(), &QProgressBar::valueChanged, [&](int v) { values << v; });
    };
    QList<HID> many;
    // The three photographs are repeated to reach 25. A send does not drop duplicates, so 25 items
    // are expected.
    for (int i = 0; i < 25; ++i)
        many << hids[i % 3];
    BatchQueue* web = batch("Web");
    BatchQueueWidget::staticQueueItems({}, many, web, true);
    EXPECT_EQ(windows, 1);
    // The value moves at the first photograph, then after each further ten, and at the end: 1, 11,
    // 21 and finally 25, the total.
    EXPECT_EQ(values, QList<int>({1, 11, 21, 25}));
    EXPECT_EQ(web->waitingItems().size(), 25);
    EXPECT_TRUE(logHas("25 versions sent to Web batch"));

    // The print variant counts alike.
    values.clear();
    makeQueue(PrintQueue::Contact);
    globals->addPrintQueue(queue.get());
    PrintQueueWidget::staticQueueItems({}, many, queue.get(), true);
    EXPECT_EQ(values, QList<int>({1, 11, 21, 25}));
    EXPECT_TRUE(logHas("25 versions sent to Pages print batch"));

    // Without progress: no window and no message.
    debugLog.clear();
    BatchQueueWidget::staticQueueItems({}, many, web, false);
    // Still 2, one window from the batch send and one from the print send above.
    EXPECT_EQ(windows, 2);
    EXPECT_FALSE(logHas("versions sent to"));
}

TEST_F(Send, ATemporaryQueueNamesItsItemsAfterItsOriginal)
{
    BatchQueue* temp = batch("Daily copy");
    temp->isTempQueue = true;
    // The item carries this name, not "Daily copy", so it stays tied to the queue the temporary
    // one was made from.
    temp->originalTempQueueName = BString("Daily");
    BatchQueueWidget::staticQueueItems({}, {hids[0]}, temp, false);
    ASSERT_EQ(temp->waitingItems().size(), 1);
    EXPECT_EQ(QString(temp->waitingItems()[0]->queueName), "Daily");
}

// Drag events go straight to the viewport, where item views receive them. The sequence of enter,
// move, leave and drop is kept as in a real drag, because the table changes its selection along
// the way and has to restore it on leaving.
TEST_F(Send, DropsOnTheTablesGoToTheRowUnderTheCursor)
{
    BatchQueue* a = batch("Alpha");
    BatchQueue* b = batch("Beta");
    panels.emplace_back(new BatchQueueDWidget);
    auto* view = static_cast<BatchQueueTableView*>(static_cast<QueueWidget*>(panels[0]->widget())->view());
    panels[0]->resize(300, 200);
    panels[0]->show();
    // This is the selection that leaving must bring back; without it the check after the leave
    // event would have nothing to compare.
    view->setSelectedItemName("Alpha");
    // Row 1 is Beta, the second queue made, and column 1 holds the name.
    const QPoint onBeta = view->visualRect(view->queueModel()->index(1, 1)).center();
    const QPoint below(5, view->viewport()->height() - 2);
    ASSERT_FALSE(view->indexAt(below).isValid());

    SelectionList list;
    // The middle record has a hid of 0 and must be left out, while the other two keep the order of
    // the selection: versions[2], then versions[0].
    std::unique_ptr<SelectionMime> selection(selectionOf({hids[2], HID(hids[0].db, 0), hids[0]}, list));
    QDragEnterEvent enter(onBeta, Qt::CopyAction, selection.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(onBeta, Qt::CopyAction, selection.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(view->selectedItem(), b) << "the row under the cursor is selected";
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view->viewport(), &leave);
    EXPECT_EQ(view->selectedItem(), a) << "leaving puts the selection back";

    // The leave event ended the first drag, so a new one is entered before the drop.
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(onBeta, Qt::CopyAction, selection.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    EXPECT_EQ(queuedVersions(b), QList<DbID>({versions[2], versions[0]})) << "in order, the broken record left out";
    EXPECT_TRUE(a->waitingItems().isEmpty());
    EXPECT_EQ(view->selectedItem(), b) << "the target stays selected";

    // A drop below the rows goes nowhere; a selection without whole ids sends nothing.
    QDropEvent nowhere(below, Qt::CopyAction, selection.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &nowhere);
    SelectionList brokenList;
    std::unique_ptr<SelectionMime> broken(selectionOf({HID(hids[0].db, 0)}, brokenList));
    QDropEvent none(onBeta, Qt::CopyAction, broken.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &none);
    // Neither drop has added anything: Beta keeps the two items from the good drop.
    EXPECT_EQ(b->waitingItems().size(), 2);
    EXPECT_TRUE(a->waitingItems().isEmpty());

    // Files are not taken, yet the table takes the focus (the window's focus, as it is not active).
    view->clearFocus();
    // Makes sure the focus is elsewhere first, so that the check at the end shows that the drag
    // event moved it.
    ASSERT_NE(view->window()->focusWidget(), view);
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile("/tmp/x.jpg")});
    QDragEnterEvent other(onBeta, Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(view->window()->focusWidget(), view);
}

TEST_F(Send, QueueItemsFindsAQueueOrSaysThereIsNone)
{
    // No queue at all: the information box, nothing sent.
    panels.emplace_back(new BatchQueueDWidget);
    panels.emplace_back(new PrintQueueDWidget);
    auto* batchView = static_cast<BatchQueueTableView*>(static_cast<QueueWidget*>(panels[0]->widget())->view());
    auto* printView = static_cast<PrintQueueTableView*>(static_cast<QueueWidget*>(panels[1]->widget())->view());
    for (const char* text : {"There are no batches in the job list.", "There are no print batches."}) {
        QString said;
        // Fires inside the box's modal loop while queueItems is still waiting, so the captured
        // text variable is alive. Clicking a button lets queueItems return.
        QTimer::singleShot(0, [&said] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                said = box->text();
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
            }
        });
        if (QByteArray(text).contains("print"))
            printView->queueItems(hids, nullptr);
        else
            batchView->queueItems(hids, nullptr);
        EXPECT_EQ(said, QString::fromLatin1(text));
    }
    // The selected row's queue, else the first row's.
    BatchQueue* a = batch("Alpha");
    BatchQueue* b = batch("Beta");
    // The panels were opened before these queues existed, so the tables have to be told about
    // them.
    QueueWidget::staticItemAdded(a);
    QueueWidget::staticItemAdded(b);
    // With nothing selected the send falls back to the first row, which is Alpha.
    batchView->selectionModel()->clearSelection();
    batchView->queueItems({hids[0]}, nullptr);
    EXPECT_EQ(a->waitingItems().size(), 1);
    batchView->setSelectedItemName("Beta");
    batchView->queueItems({hids[1]}, nullptr);
    EXPECT_EQ(b->waitingItems().size(), 1);
}

TEST_F(Send, ActivatingABatchRowSendsTheSelectionAfterTheQuestion)
{
    BatchQueue* a = batch("Alpha");
    panels.emplace_back(new BatchQueueDWidget);
    auto* view = static_cast<BatchQueueTableView*>(static_cast<QueueWidget*>(panels[0]->widget())->view());
    UberWindow organize{UberWindow::Bare};
    QList<BatchQueue*> sent;
    // The links stand in for the organize window: one names the top window, the other records
    // which queue the selection would be sent to, so no real selection is needed.
    QueueWindowLinks::topWindow = [&] { return &organize; };
    QueueWindowLinks::batchSelected = [&](UberWindow* w, BatchQueue* q) {
        EXPECT_EQ(w, &organize);
        sent << q;
    };
    const QString key = CWarningDialog::settingsKey("AskBatchOrNot");
    // SetUp does not touch this key. A missing entry means that the question is asked; false means
    // that it is skipped.
    CWarningDialog::store().remove(key);
    // Asked and cancelled: nothing.
    QString heading;
    QTimer::singleShot(0, [&heading] {
        if (auto* w = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget())) {
            heading = w->lblText->text();
            w->btnCancel->click();
        }
    });
    emit view->activated(view->queueModel()->index(0, 1));
    EXPECT_EQ(heading, "Export selected files with this batch export preset?");
    EXPECT_TRUE(sent.isEmpty());
    // Hidden by the user: sent without asking.
    CWarningDialog::store().setValue(key, false);
    emit view->activated(view->queueModel()->index(0, 1));
    EXPECT_EQ(sent, QList<BatchQueue*>({a}));
    // An invalid index, as from a click outside the rows, sends nothing, so the count stays at 1.
    view->doSendToBatch(QModelIndex());
    EXPECT_EQ(sent.size(), 1);
    CWarningDialog::store().remove(key);
}

// Notices look up their queue by name when they run. The cases cover two queues of one name, an
// unknown name, built-in queues and notices made on another thread.
TEST_F(Send, ImportNoticesReachANamedQueueOnly)
{
    BatchQueue* first = batch("Daily");
    BatchQueue* twin = batch("Daily");
    batch("Other");
    int windows = 0;
    QueueTableView::s_progressMade = [&](QProgressDialog*) { ++windows; };
    // The form with the leading true is run by hand here, on this thread. The form without it,
    // used further down, posts itself.
    NotifyBatchQueueItems(true, {hids[0], hids[1]}, BString("Daily")).run();
    EXPECT_EQ(first->waitingItems().size(), 2);
    EXPECT_TRUE(twin->waitingItems().isEmpty()) << "only the first of two of one name";
    EXPECT_EQ(windows, 0) << "no progress window";
    NotifyBatchQueueItems(true, hids, BString("Nobody")).run();
    EXPECT_EQ(first->waitingItems().size(), 2);

    // A built-in batch is never fed, even by its name.
    FileDownloadBatch* download = FileDownloadBatch::instance();
    // The built-in batch is put in the list on purpose, so that the lookup could find it by name.
    // Otherwise the unchanged count would prove nothing.
    globals->addBatchQueue(download);
    // The count is compared with its value before the notice, as the instance is shared and may
    // already hold items.
    const int before = download->totalCount();
    NotifyBatchQueueItems(true, hids, BString(download->name())).run();
    EXPECT_EQ(download->totalCount(), before);
    // TearDown knows just the queues made through the fixture, so the built-in one is taken out
    // here.
    globals->removeBatchQueue(download);

    // An empty list still reaches the send, which asks for the job name.
    BatchQueue* jobs = batch("Jobs");
    jobs->outputs[0]->rename = BString("[jobname]");
    answerJob("Night", false, true);
    NotifyBatchQueueItems(true, {}, BString("Jobs")).run();
    EXPECT_EQ(prompts, 1);

    // Print notices skip the built-in print queue of the same name.
    FilePrintBatch* builtIn = FilePrintBatch::instance();
    globals->addPrintQueue(builtIn);
    // Added after the built-in queue of the same name, so the lookup has to pass over the first
    // match to reach this one.
    PrintQueue* mine = print(builtIn->name());
    NotifyPrintQueueItems(true, {hids[2]}, BString(builtIn->name())).run();
    EXPECT_EQ(builtIn->totalCount(), 0);
    EXPECT_EQ(mine->totalCount(), 1);
    globals->removePrintQueue(builtIn);

    // The posting form, used on another thread, leaves itself empty and the copy runs on the
    // GUI thread.
    std::thread poster([&] {
        NotifyBatchQueueItems posted(QList<HID>({hids[2]}), BString("Other"));
        // The ids have moved into the posted copy, so the object left on this thread has nothing
        // to send when it is destroyed.
        EXPECT_TRUE(posted.ids().isEmpty());
        NotifyPrintQueueItems printed(QList<HID>({hids[0]}), BString(builtIn->name()));
    });
    // Joined before waiting, since the lambda uses locals of this test by reference. The posted
    // copies run afterwards, when spinUntil lets this thread handle its events.
    poster.join();
    // Index 2 is "Other", the third queue made after the two named "Daily".
    BatchQueue* other = batchQueues[2];
    // The print queue already holds one item from the notice run by hand, so the posted one brings
    // it to 2.
    EXPECT_TRUE(spinUntil([&] { return other->waitingItems().size() == 1 && mine->totalCount() == 2; }));
    EXPECT_EQ(other->waitingItems()[0]->versionId, versions[2]);
}

LMV_XDG_SANDBOX_MAIN

// A queue entry's "(done of all)" follows its run: the row is drawn again as each photograph ends
// and shows the name alone once the run is over (it stayed at "(0 of 3)" during and after).
TEST_F(Send, AQueueEntrysProgressFollowsItsRun)
{
    BatchQueue* web = batch("SaveAs");
    panels.emplace_back(new BatchQueueDWidget);
    auto* view = static_cast<BatchQueueTableView*>(static_cast<QueueWidget*>(panels[0]->widget())->view());
    panels[0]->resize(300, 200);
    panels[0]->show();
    BatchQueueWidget::staticQueueItems({}, {hids[0], hids[1], hids[2]}, web, false);
    QueueModel* model = view->queueModel();
    // Column 1 is the name cell. The index is kept and its data read anew later, so the same cell
    // shows each new count.
    const QModelIndex name = model->indexForQueueName("SaveAs", 1);
    ASSERT_TRUE(name.isValid());
    ASSERT_EQ(name.data().toString(), "SaveAs (0 of 3)");
    QStringList drawn;  // the name cell each time the view is told to draw it again
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        // A change may cover a range of rows, so it counts when the queue's row lies within it.
        if (from.row() <= name.row() && name.row() <= to.row())
            drawn << name.data().toString();
    });
    // With three items the expected names are "SaveAs (1 of 3)", "SaveAs (2 of 3)" and, after the
    // last one, plain "SaveAs".
    for (int done = 1; done <= 3; ++done) {
        // As a run does: the item becomes active, is worked on, and goes.
        BatchItem* item = web->waitingItems().first();
        // The queue is paused, so the test moves the items itself. The item is made active before
        // it is removed, which is how it comes to count as done.
        web->makeActiveItem(item);
        web->removeItem(item);
        const QString expected = done < 3 ? QStringLiteral("SaveAs (%1 of 3)").arg(done) : QStringLiteral("SaveAs");
        // Waits on the event loop because the redraw need not come at once. It looks for the text
        // anywhere among the drawn ones, so repeated redraws do no harm.
        EXPECT_TRUE(spinUntil([&] { return drawn.contains(expected); }))
            << expected.toStdString() << " never drawn; drawn: " << drawn.join(" | ").toStdString();
    }
}
