// Sending folders of real photographs to batch and print queues: the temporary copy with its
// unique name, the job's import settings, the job-name prompt with its counter reset, the
// destination chooser, the four failures with their warnings, import-only sends and the print
// dialog, and two sends in a row while the imports run. Elsewhere the import manager does not run:
// the jobs stay in the table as filed.
#include "FolderBrowseFixture.h"

#include "Batch/BatchQueue.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "UI/Queues/JobNamePrompt.h"
#include "Asset/OutputFormat.h"
#include "Print/PrintQueue.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "Rename/Rename.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <functional>

namespace {

// Warning keys, one for each way a batch send can fail. SetUp stores false under each, so the
// warning is only logged instead of opening a dialog; TearDown removes the entries again.
const char* const kFailures[] = {"batchLoadFailed", "batchNoJobName", "batchNoDestDir", "batchNoLibrary"};

// Sorts the registered queues into three groups: those there before the test (before), those the
// test made (mine) and the rest, which the sends must have added (copies()). TearDown deletes the
// last two groups, so a queue a test makes itself has to be put in mine.
class FolderQueues : public FolderBrowse
{
protected:
    void SetUp() override
    {
        FolderBrowse::SetUp();
        savedHome = globals->userHome;
        // A home inside the test's folder keeps whatever is written beneath userHome away from the
        // real one.
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        if (!globals->rename)
            globals->rename = new Rename;
        // Both prompts start from these remembered answers. One left by an earlier test would
        // change what the first prompt offers, which the job name and destination tests check.
        for (const char* key : {"/Dialogs/JobNamePrompt/jobName", "/LastPrompt/destDirName"})
            globals->settings.remove(QString::fromLatin1(key));
        for (const char* key : kFailures)
            CWarningDialog::store().setValue(CWarningDialog::settingsKey(QString::fromLatin1(key)), false);
        QueueWindowLinks::reset();
        // Taken before the test makes any queue: copies() counts whatever is registered later, and
        // is not in mine, as made by a send.
        before = *globals->batchQueues;
        // Every modal dialog is answered by the test's handler; one that has none is refused.
        QObject::connect(&modals, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w->property("answered").toBool())
                return;
            // Marked before the answer runs, because the dialog can still be the active one at the
            // next tick. Without the mark it would be listed in shown twice and answered twice.
            w->setProperty("answered", true);
            shown << QString::fromLatin1(w->metaObject()->className());
            if (answer)
                answer(w);
            else if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
        // A modal dialog blocks the send in an event loop of its own, and the timer goes on firing
        // there. That is how a dialog gets answered while the test body waits for the send to
        // return.
        modals.start(5);
    }
    void TearDown() override
    {
        // Stopped first: the answer handlers capture locals of the test body by reference, and
        // these are gone by now.
        modals.stop();
        QueueWindowLinks::reset();
        // The hook is static and would outlive the test, together with its references to the
        // test's locals.
        PrintQueue::s_runPrintDialog = nullptr;
        // A queue's destructor leaves its waiting items to whoever runs them: these go with it.
        for (BatchQueue* q : copies() + mine)
            globals->deleteBatchQueue(q);
        globals->userHome = savedHome;
        for (const char* key : kFailures)
            CWarningDialog::store().remove(CWarningDialog::settingsKey(QString::fromLatin1(key)));
        FolderBrowse::TearDown();
    }

    // A user's queue stored in its file and registered with the globals.
    BatchQueue* queue(const QString& name, int dstMode = 1, const QString& dst = QStringLiteral("/out"),
                      bool save = true)
    {
        // With dstMode 1 the queue goes to dst; with 2 the send asks for a destination. With save
        // false the queue is registered but has no file, so a send cannot load its copy.
        auto* q = new BatchQueue(BString(name));
        q->names() = QStringList{name};
        q->setName(BString(name));
        q->dstdirmode = dstMode;
        q->dstdir = BString(dst);
        q->outputs.append(new FileOutputFormat);
        q->setPaused(true);
        // A send reads its copy from the file, not from this object. Whatever a test changes after
        // this point has to be saved again before the copy can have it.
        if (save) {
            EXPECT_TRUE(q->saveQueue());
        }
        // Being in mine keeps the queue out of copies() and has TearDown delete it.
        mine << q;
        globals->batchQueues->append(q);
        return q;
    }
    // The queues the sends registered.
    QList<BatchQueue*> copies() const
    {
        // Registration order is kept, so first() is the oldest copy and last() the newest. With
        // Web in mine and the list holding Web, "Web ^^^copy" and "Web ^^^copy_1", the result is
        // the two copies in that order.
        QList<BatchQueue*> out;
        for (BatchQueue* q : *globals->batchQueues)
            if (!before.contains(q) && !mine.contains(q))
                out << q;
        return out;
    }
    ImportJobTable::ImportJob jobOf(const QUuid& uid) { return assets->importJobTable.job(uid); }
    // Matches the text anywhere in a line, so anything logged around the message does not matter.
    bool logHas(const LogCapture& log, const QString& text) const
    {
        for (const QString& line : log.lines())
            if (line.contains(text))
                return true;
        return false;
    }

    BString savedHome;
    QList<BatchQueue*> before;
    QList<BatchQueue*> mine;
    QTimer modals;
    // Class names of the modal dialogs in the order they opened; empty means that the send asked
    // nothing.
    QStringList shown;
    // Runs once for each dialog and has to close it, as no later tick will. Left empty, each
    // dialog is rejected, so an unexpected one shows up in shown instead of blocking the test.
    std::function<void(QWidget*)> answer;
};

TEST_F(FolderQueues, ABatchSendFilesAJobForATemporaryCopyOfTheQueue)
{
    BatchQueue* web = queue("Web");
    // Stored in the file the copy is read from.
    web->hotkey = QKeySequence(QStringLiteral("Ctrl+K"));
    ASSERT_TRUE(web->saveQueue());
    window->sendFolderToBatchQueue(trip, web, UberWindow::FolderQueueFlags(UberWindow::IncludeSubfolders) | UberWindow::OnlyNewFiles);

    EXPECT_TRUE(shown.isEmpty()) << shown.join(",").toStdString();
    ASSERT_EQ(copies().size(), 1);
    BatchQueue* copy = copies().first();
    // The import settings refer to the queue by its name, so each copy needs one that no other
    // registered queue has.
    EXPECT_EQ(copy->name(), QStringLiteral("Web ^^^copy"));
    EXPECT_TRUE(copy->isTempQueue);
    EXPECT_EQ(copy->originalTempQueueName.toQString(), QStringLiteral("Web"));
    // Ctrl+K was in the file the copy came from, so an empty hotkey here shows that the send
    // itself drops it.
    EXPECT_TRUE(copy->hotkey.isEmpty());
    EXPECT_TRUE(copy->promptonce);
    EXPECT_EQ(copy->dstdir.toQString(), QStringLiteral("/out"));
    // The source queue is never changed.
    EXPECT_FALSE(web->isTempQueue);
    EXPECT_FALSE(web->promptonce);
    EXPECT_TRUE(web->importJobId.isNull());
    EXPECT_EQ(web->hotkey, QKeySequence(QStringLiteral("Ctrl+K")));

    // The link runs both ways: the copy holds the job's uid, and the job's settings hold the
    // copy's name.
    const ImportJobTable::ImportJob job = jobOf(copy->importJobId);
    ASSERT_FALSE(job.uid.isNull());
    EXPECT_EQ(job.state, 0);
    EXPECT_TRUE(job.tmp);
    EXPECT_EQ(job.db, DbManager::instance()->spec(db).guid);
    EXPECT_EQ(ImportManager::instance()->topJob(), job.uid);
    const ImportSettings s = settingsOf(job);
    const ContainerItem folder = containerRow(placeOf(trip));
    ASSERT_TRUE(folder.id.isValid());
    // As when a folder is browsed, moveCopy 2 with organize 0 imports in place: the photographs
    // stay where they are.
    EXPECT_EQ(s.moveCopy, 2);
    EXPECT_EQ(s.organize, 0);
    EXPECT_TRUE(s.recurse);
    EXPECT_FALSE(s.renameOn);
    EXPECT_EQ(s.libraryID, folder.id.id);
    EXPECT_EQ(s.libraryUuid, DbManager::instance()->spec(db).guid.toString());
    EXPECT_EQ(s.importPath, trip);
    EXPECT_EQ(s.queueName, QStringLiteral("Web ^^^copy"));
    // The sends in these tests file 1 for a batch queue, 2 for a print queue and 3 for import
    // only.
    EXPECT_EQ(s.queueType, 1);
    EXPECT_TRUE(s.queueOnlyNewFiles);
    // The folder's container stands for the real folder.
    PathTableItem real;
    // Besides answering, the call fills real with the path's row, whose id the container has to
    // refer to.
    ASSERT_TRUE(assets->pathTable.doesPathExist(real, db, BString(trip)));
    EXPECT_EQ(folder.reference, real.id);

    // The first copy stays registered while its job is filed: the second gets the next name.
    window->sendFolderToBatchQueue(trip, web, UberWindow::FolderQueueFlags());
    ASSERT_EQ(copies().size(), 2);
    BatchQueue* second = copies().last();
    EXPECT_EQ(second->name(), QStringLiteral("Web ^^^copy_1"));
    // Sent without flags, the second job has both switches off, so the true values above came from
    // the flags of the first send.
    const ImportSettings t = settingsOf(jobOf(second->importJobId));
    EXPECT_EQ(t.queueName, QStringLiteral("Web ^^^copy_1"));
    EXPECT_FALSE(t.recurse);
    EXPECT_FALSE(t.queueOnlyNewFiles);
    EXPECT_EQ(ImportManager::instance()->topJob(), second->importJobId);
}

// Two folders sent one after the other while the imports run: neither temporary copy is dropped
// before its import is over, each gets its own folder's photographs, and once both imports are
// done a copy left with nothing is collected by the next registration.
TEST_F(FolderQueues, TwoSendsInARowKeepBothCopiesUntilTheirImportsAreDone)
{
    BatchQueue* web = queue("Web", 1, dir.path() + QStringLiteral("/out"));
    window->sendFolderToBatchQueue(trip, web, UberWindow::IncludeSubfolders);
    ASSERT_EQ(copies().size(), 1);
    BatchQueue* first = copies().first();
    first->setPaused(true); // the photographs wait in the queue and are not exported
    const QUuid firstJob = first->importJobId;
    EXPECT_EQ(jobOf(firstJob).state, 0);
    window->sendFolderToBatchQueue(other, web, UberWindow::FolderQueueFlags());
    ASSERT_EQ(copies().size(), 2);
    EXPECT_EQ(copies().first(), first) << "the first copy was dropped while its job was filed";
    BatchQueue* second = copies().last();
    second->setPaused(true);
    EXPECT_EQ(second->name(), QStringLiteral("Web ^^^copy_1"));

    // Started only now, with both jobs filed and both copies paused. An earlier start could finish
    // the first import before the second send, and the test would no longer show that a filed job
    // keeps its copy registered.
    ImportManager* manager = startedImportManager();
    // Both conditions are needed: a job that is filed but not yet started is not among the running
    // ones.
    EXPECT_TRUE(spinUntil([&] { return manager->runningJobs().isEmpty() && jobCount() == 0; }));
    // The recursive send of the first folder brings four photographs, the other folder two.
    EXPECT_TRUE(spinUntil([&] { return first->totalCount() == 4 && second->totalCount() == 2; }))
        << first->totalCount() << " " << second->totalCount();
    ASSERT_EQ(copies(), (QList<BatchQueue*>{first, second}));

    // Imports over: a copy still holding photographs stays, an emptied one goes.
    second->doCancel();
    // Registered through addBatchQueue because that is where emptied copies are collected; queue()
    // appends to the list directly and would collect nothing.
    auto* user = new BatchQueue(BString("User"));
    mine << user;
    globals->addBatchQueue(user);
    EXPECT_EQ(copies(), QList<BatchQueue*>{first});
    // The collected copy may be deleted by now, so only its pointer value is compared.
    EXPECT_FALSE(globals->batchQueues->contains(second));
}

TEST_F(FolderQueues, TheJobNamePromptOffersTheLastNameAndResetsItsCounter)
{
    BatchQueue* named = queue("Named");
    // The [jobname] token is what makes the send prompt. It is set after queue() stored the file,
    // hence the second save.
    named->outputs[0]->rename = BString("[jobname]_[seq]");
    ASSERT_TRUE(named->saveQueue());
    // Starts at 7, so the 1 expected after the send can only come from the reset.
    globals->rename->m_hash.insert(QStringLiteral("job:Wedding"), 7);
    QStringList offered;
    QString objectName;
    answer = [&](QWidget* w) {
        auto* p = qobject_cast<JobNamePrompt*>(w);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->parentWidget(), nullptr);
        objectName = p->objectName();
        // Read before the handler overwrites it: "jobname" on the first send, then "Wedding",
        // remembered from the first answer.
        offered << p->m_JobNameCombo->currentText();
        p->m_JobNameCombo->setCurrentText(QStringLiteral("Wedding"));
        p->m_resetJobSeq->setChecked(true);
        p->accept();
    };
    window->sendFolderToBatchQueue(trip, named, UberWindow::FolderQueueFlags());
    EXPECT_EQ(objectName, QStringLiteral("jobname"));
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(copies().first()->lastJobName, QStringLiteral("Wedding"));
    EXPECT_EQ(globals->settings.value("/Dialogs/JobNamePrompt/jobName").toString(), QStringLiteral("Wedding"));
    EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("job:Wedding")), 1);
    EXPECT_TRUE(named->lastJobName.isEmpty()) << "the source keeps no job name";

    window->sendFolderToBatchQueue(other, named, UberWindow::FolderQueueFlags());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("jobname"), QStringLiteral("Wedding")}));
    EXPECT_EQ(copies().size(), 2);
}

TEST_F(FolderQueues, TheDestinationIsAskedOnceAndRemembered)
{
    // With no destination remembered, the chooser starts here.
    globals->catalogFolder = BString(dir.path() + QStringLiteral("/catalogs"));
    BatchQueue* ask = queue("Ask", 2, QString());
    QStringList starts;
    QString caption;
    // Stands in for the real folder chooser, so no file dialog opens; resetting the links in
    // TearDown removes it.
    QueueWindowLinks::getExistingDirectory = [&](QWidget* parent, const QString& title, const QString& start) {
        EXPECT_EQ(parent, globals->dialogParent());
        caption = title;
        starts << start;
        return QStringLiteral("/picked");
    };
    window->sendFolderToBatchQueue(trip, ask, UberWindow::FolderQueueFlags());
    EXPECT_EQ(caption, QStringLiteral("Select a destination"));
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(copies().first()->lastDestination, QStringLiteral("/picked"));
    EXPECT_EQ(globals->settings.value("/LastPrompt/destDirName").toString(), QStringLiteral("/picked"));

    // The next copy starts the chooser at the last folder chosen.
    window->sendFolderToBatchQueue(trip, ask, UberWindow::FolderQueueFlags());
    EXPECT_EQ(starts, (QStringList{dir.path() + QStringLiteral("/catalogs"), QStringLiteral("/picked")}));

    // A queue of its own with prompt once and a last folder is sent without the chooser; so is
    // one that asks for nothing.
    auto* given = new BatchQueue(BString("Given"));
    // UseGivenQueue sends this very object, neither copied nor registered, so copies() cannot find
    // it and only mine gets it deleted.
    mine << given;
    given->dstdirmode = 2;
    given->promptonce = true;
    given->lastDestination = QStringLiteral("/before");
    window->sendFolderToBatchQueue(trip, given, UberWindow::UseGivenQueue);
    EXPECT_EQ(starts.size(), 2);
    EXPECT_EQ(given->lastDestination, QStringLiteral("/before"));
    EXPECT_FALSE(given->importJobId.isNull());
    EXPECT_FALSE(globals->batchQueues->contains(given)) << "a given queue is not registered again";
    EXPECT_EQ(copies().size(), 2);
}

TEST_F(FolderQueues, EachFailureWarnsAndFilesNothing)
{
    struct Case {
        const char* key;
        const char* message;
        // Called in the loop after the links are reset, so that a replaced chooser lasts for its
        // own case only.
        std::function<BatchQueue*()> make;
    };
    const Case cases[] = {
        {"batchLoadFailed", "Unable to load batch.",
         [&] { return queue("Ghost", 1, QStringLiteral("/out"), false); }},
        {"batchNoJobName", "Please enter a job name.",
         [&] {
             BatchQueue* q = queue("Jobs");
             q->outputs[0]->rename = BString("[jobname]");
             q->saveQueue();
             return q;
         }},
        {"batchNoDestDir", "Please choose a destination.",
         [&] {
             // An empty path is what a cancelled chooser returns.
             QueueWindowLinks::getExistingDirectory = [](QWidget*, const QString&, const QString&) { return QString(); };
             return queue("Ask", 2, QString());
         }},
        {"batchNoLibrary", "Please choose a library.",
         [&] {
             BatchQueue* q = queue("Copies");
             // Importing after the copy needs a library, and promptforlibrary makes the send ask
             // for it. The dialog is refused, as no answer handler is set.
             auto* copy = new CopyOutputFormat;
             copy->importaftercopy = true;
             copy->promptforlibrary = true;
             q->outputs.append(copy);
             q->saveQueue();
             return q;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QueueWindowLinks::reset();
        BatchQueue* q = c.make();
        const int jobs = jobCount();
        // A new capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        window->sendFolderToBatchQueue(trip, q, UberWindow::FolderQueueFlags());
        EXPECT_TRUE(logHas(log, QStringLiteral("Hidden warning dialog: %1 - %2").arg(c.key, c.message)))
            << log.lines().join("\n").toStdString();
        EXPECT_EQ(jobCount(), jobs);
        EXPECT_TRUE(copies().isEmpty()) << "the copy is discarded";
        EXPECT_FALSE(q->promptonce);
        EXPECT_TRUE(q->importJobId.isNull());
    }
    // The prompts ran and were refused: the job name and the library.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("JobNamePrompt"), QStringLiteral("DBDialog")}));
}

TEST_F(FolderQueues, AShownWarningNamesTheBatchAndHasTheMainWindowAsParent)
{
    // Overrides the false from SetUp for this key alone, so the warning opens as a dialog and
    // reaches the handler.
    CWarningDialog::store().setValue(CWarningDialog::settingsKey(QStringLiteral("batchLoadFailed")), true);
    QString heading;
    QString message;
    QWidget* parent = nullptr;
    answer = [&](QWidget* w) {
        auto* d = qobject_cast<CWarningDialog*>(w);
        ASSERT_NE(d, nullptr);
        heading = d->lblText->text();
        message = d->lblInfoText->text();
        parent = d->parentWidget();
        d->accept();
    };
    window->sendFolderToBatchQueue(trip, queue("Ghost", 1, QStringLiteral("/out"), false), UberWindow::FolderQueueFlags());
    EXPECT_EQ(heading, QStringLiteral("The batch items were not processed."));
    EXPECT_EQ(message, QStringLiteral("Unable to load batch."));
    EXPECT_EQ(parent, globals->dialogParent());
}

TEST_F(FolderQueues, ImportOnlyAsksNothingAndNamesNoQueue)
{
    // An ordinary send of this queue would need both a destination and a job name, so the empty
    // shown below means that ImportOnly skipped the questions.
    BatchQueue* named = queue("Named", 2, QString());
    named->outputs[0]->rename = BString("[jobname]");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Kept for comparison: without it the second pass could read the first pass's job and
        // still find queueType 3.
        const QUuid top = ImportManager::instance()->topJob();
        // Pass 0 uses the batch send without subfolders, pass 1 the print send with subfolders and
        // no queue at all; hence recurse is expected only in pass 1.
        if (pass == 0)
            window->sendFolderToBatchQueue(trip, named, UberWindow::ImportOnly);
        else
            window->sendFolderToPrintQueue(trip, nullptr, UberWindow::FolderQueueFlags(UberWindow::ImportOnly) | UberWindow::IncludeSubfolders);
        const QUuid uid = ImportManager::instance()->topJob();
        ASSERT_NE(uid, top);
        const ImportSettings s = settingsOf(jobOf(uid));
        EXPECT_EQ(s.queueType, 3);
        EXPECT_TRUE(s.queueName.isEmpty());
        EXPECT_EQ(s.recurse, pass == 1);
        EXPECT_EQ(s.importPath, trip);
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(",").toStdString();
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(named->importJobId.isNull());
}

TEST_F(FolderQueues, APrintSendWaitsForThePrintDialog)
{
    auto print = std::make_unique<PrintQueue>(BString("Contact sheet"));
    print->setName(BString("Contact sheet"));
    print->printToFile = false;
    int dialogs = 0;
    // The dialog's result: 0 refuses, 1 accepts. The hook reads it by reference, so changing it
    // between the sends changes the answer.
    int accept = 0;
    PrintQueue::s_runPrintDialog = [&](QPrinter*, QWidget*) {
        ++dialogs;
        return accept;
    };
    const int jobs = jobCount();
    window->sendFolderToPrintQueue(trip, print.get(), UberWindow::FolderQueueFlags());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(jobCount(), jobs) << "a cancelled print dialog files no job";

    // Through the queue lists' link, as the folder tree's menu sends.
    accept = 1;
    QueueWindowLinks::sendFolderToPrintQueue(window.get(), other, print.get(), int(UberWindow::IncludeSubfolders));
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(jobCount(), jobs + 1);
    const ImportSettings s = settingsOf(jobOf(ImportManager::instance()->topJob()));
    EXPECT_EQ(s.queueType, 2);
    EXPECT_EQ(s.queueName, QStringLiteral("Contact sheet"));
    EXPECT_TRUE(s.recurse);
    EXPECT_EQ(s.importPath, other);
    // A print send uses the queue itself, so neither its name nor the job's queueName gains a copy
    // suffix.
    EXPECT_EQ(print->name(), QStringLiteral("Contact sheet"));
}

TEST_F(FolderQueues, ARelativeFolderIsTakenFromTheWorkingFolder)
{
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    window->sendFolderToBatchQueue(QStringLiteral("other"), nullptr, UberWindow::ImportOnly);
    // The working folder belongs to the whole process, so it is put back right after the send,
    // before any check can end the test.
    QDir::setCurrent(saved);
    const ImportSettings s = settingsOf(jobOf(ImportManager::instance()->topJob()));
    EXPECT_EQ(s.importPath, other);
    EXPECT_EQ(s.libraryID, containerRow(placeOf(other)).id.id);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
