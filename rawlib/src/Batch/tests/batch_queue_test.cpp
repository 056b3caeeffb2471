// The queue model: defaults, file names, output copies made for queued items, counts and
// selection while paused, priorities, completed counts, cancel, loading every queue; and the
// output records: owning lists, independent copies and the debug text.
#include "BatchFixture.h"

#include "UI/Kit/CEHandler.h"
#include "UI/Kit/CustomEvents.h"
#include "Catalogue/PreviewManager.h"
#include "Batch/RoundtripQueue.h"

#include <QCoreApplication>

#include <climits>

namespace {

// Makes an item with no owner yet; the tests pass it to a queue, and after removeItem they do not
// touch it again.
BatchItem* item() { return new BatchItem; }

// A queue that counts the removals that reach its override.
struct CountingQueue : BatchQueue
{
    CountingQueue() : BatchQueue(BString("Count")) {}
    void removeItem(BatchItem* i) override
    {
        // The count shows whether a caller such as cancel goes through the override; the base
        // class then does the real removal.
        ++removals;
        BatchQueue::removeItem(i);
    }
    int removals = 0;
};

// An output record that reports its own destruction. It adds one to the caller's integer, so that
// integer has to outlive the record; the tests declare it outside the block whose end frees the
// records.
struct Tracked : OutputFormat
{
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

} // namespace

// Pins the state of a queue that has been given just a display name. Other tests here build on it,
// such as the empty counts and the base for a first run.
TEST_F(BatchTest, NewQueueDefaults)
{
    BatchQueue q(BString("Web"));
    EXPECT_EQ(q.name(), QStringLiteral("Web"));
    // The name passed to the constructor does not fill this list: it holds three empty entries
    // until setName is called, while a copied queue has no entries at all.
    EXPECT_EQ(q.names(), QStringList({"", "", ""}));
    EXPECT_EQ(q.filterstring, QStringLiteral("All files"));
    EXPECT_EQ(q.srcdirmode, 2);
    EXPECT_EQ(q.dstdirmode, 0);
    EXPECT_EQ(q.settingsmode, 0);
    EXPECT_EQ(q.forcemip, 2);
    EXPECT_TRUE(q.preserverotation);
    EXPECT_TRUE(q.preservecrop);
    EXPECT_FALSE(q.ignorecrop);
    EXPECT_TRUE(q.canDeleteIfTempQueue);
    EXPECT_EQ(q.shortcutId, -1);
    EXPECT_TRUE(q.hotkey.isEmpty());
    EXPECT_EQ(q.totalCount() + q.activeCount() + q.completedCount(), 0);
    EXPECT_TRUE(q.isIdle());
    // An empty queue is idle and complete at once. The two part when it is paused with items
    // waiting: it is then idle but not complete.
    EXPECT_TRUE(q.isComplete());
    EXPECT_EQ(q.totalJobs(), 0);
    EXPECT_TRUE(q.isOnHeap());
    EXPECT_FALSE(BatchQueue::isExcluded(&q));
    // Null is a valid argument and counts as not excluded.
    EXPECT_FALSE(BatchQueue::isExcluded(nullptr));
    EXPECT_TRUE(BatchQueue::isExcluded(RoundtripQueue::instance()));
    // With no job or item under way the getters return these placeholder texts, not empty strings.
    EXPECT_EQ(q.currentJob(), QStringLiteral("%CURRENT_JOB%"));
    EXPECT_EQ(q.currentItem(), QStringLiteral("%ACTIVE_ITEM%"));
}

TEST_F(BatchTest, FileNamesStayInTheBatchesFolder)
{
    // Both kinds of slash turn into an underscore, and so does a leading dot, while dots further
    // in stay. So "../up" becomes "_._up": first dot replaced, second kept, slash replaced.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"Web", "Web"},           {"a/../b", "a_.._b"}, {"../up", "_._up"},
                 {".hidden", "_hidden"},   {"x\\y", "x_y"},      {"new queue_1", "new queue_1"}};
    for (const auto& c : cases) {
        const QString path = BatchQueue::buildFilename(QString::fromUtf8(c.name));
        EXPECT_EQ(path, batches() + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".batch")) << c.name;
        // A slash left in the name would move the file into another folder, and this path would
        // then differ from the batches folder.
        EXPECT_EQ(QFileInfo(path).absolutePath(), batches()) << c.name;
    }
    BatchQueue q(BString("a/../b"));
    q.setName(BString("a/../b"));
    ASSERT_TRUE(q.saveQueue());
    // The list must match exactly, so it also rules out a second file in the same folder, such as
    // a "b.batch" from a resolved "a/..".
    EXPECT_EQ(QDir(batches()).entryList(QDir::Files), QStringList({"a_.._b.batch"}));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/b.batch")));
}

TEST_F(BatchTest, QueuedItemsGetTheirOwnRecordsWithTheExtensionRewritten)
{
    // The rewrite turns a closing "oext" tag into "ext", in any letter case, and keeps a leading >
    // or <. It looks at the end of the template alone: "[oext][oext]" loses the o in its second
    // tag, and "[oext]_more" stays as it is. File and gallery records are rewritten; copy and exif
    // records are not.
    const struct {
        int type;
        const char* tmpl;
        const char* expected;
        const char* note; // the debug line, or none
    } cases[] = {
        {OutputFormat::file, "[name][OEXT]", "[name][ext]", "magically hacked oext"},
        {OutputFormat::file, "[name][>oext]", "[name][>ext]", "magically hacked >oext"},
        {OutputFormat::gallery, "x[<OExt]", "x[<ext]", "magically hacked <oext"},
        {OutputFormat::file, "[oext]_more", "[oext]_more", nullptr},
        {OutputFormat::file, "[oext][oext]", "[oext][ext]", "magically hacked oext"},
        {OutputFormat::copy, "[name][oext]", "[name][oext]", nullptr},
        {OutputFormat::exif, "[name][oext]", "[name][oext]", nullptr},
    };
    for (const auto& c : cases) {
        BatchQueue q(BString("Web"));
        // The cast gives the last two branches a common base pointer type; without it the
        // conditional operator could not join two unrelated record classes.
        OutputFormat* record = c.type == OutputFormat::file      ? new FileOutputFormat
                               : c.type == OutputFormat::gallery ? new GalleryOutputFormat
                               : c.type == OutputFormat::copy    ? static_cast<OutputFormat*>(new CopyOutputFormat)
                                                                 : new ExifOutputFormat;
        record->rename = BString(c.tmpl);
        // Placed first on purpose for the check: two records go in and one copy comes out, so the
        // copy at index 0 belongs to the second record.
        q.outputs.append(new OutputFormat); // no kind: no copy
        q.outputs.append(record);
        BatchItem* i = item();
        // The capture has to exist before queueItem, since the debug line is written during that
        // call.
        LogCapture log;
        ASSERT_TRUE(q.queueItem(i));
        ASSERT_EQ(i->outputs.size(), 1) << c.tmpl;
        EXPECT_EQ(int(i->outputs.at(0)->getType()), c.type);
        EXPECT_NE(i->outputs.at(0), record) << "a copy";
        EXPECT_EQ(i->outputs.at(0)->rename.toQString(), QLatin1String(c.expected)) << c.tmpl;
        EXPECT_EQ(record->rename.toQString(), QLatin1String(c.tmpl)) << "the queue's record keeps its template";
        const QStringList notes = log.lines().filter(QStringLiteral("magically"));
        // Templates that stay unchanged must log nothing, so the expected list is empty for them.
        EXPECT_EQ(notes, c.note ? QStringList(QLatin1String(c.note)) : QStringList()) << c.tmpl;
        EXPECT_FALSE(i->held);
        q.removeItem(i);
    }
}

// Each kind has fields the base record lacks, and a copy made through the base type alone would
// lose them. The test sets values in three kinds and reads them back from the queued item.
TEST_F(BatchTest, CopiesKeepEveryKindsOwnFields)
{
    BatchQueue q(BString("Web"));
    auto* copy = new CopyOutputFormat;
    copy->removeoriginal = true;
    copy->importaftercopy = true;
    copy->importSettings.importPath = QStringLiteral("/lib");
    copy->presets = QStringList({"p1", "p2"});
    auto* exif = new ExifOutputFormat;
    exif->headers = true;
    exif->exifformat = 3;
    auto* gallery = new GalleryOutputFormat;
    gallery->galleryTitle = BString("Trip");
    gallery->thumbWidth = 77;
    q.outputs << copy << exif << gallery;
    BatchItem* i = item();
    q.queueItem(i);
    ASSERT_EQ(i->outputs.size(), 3);
    // The copies keep the order in which the records were added, which is what makes these casts
    // by index valid.
    const auto* c = static_cast<CopyOutputFormat*>(i->outputs.at(0));
    EXPECT_TRUE(c->removeoriginal && c->importaftercopy);
    EXPECT_EQ(c->importSettings.importPath, QStringLiteral("/lib"));
    EXPECT_EQ(c->presets, QStringList({"p1", "p2"}));
    const auto* e = static_cast<ExifOutputFormat*>(i->outputs.at(1));
    EXPECT_TRUE(e->headers);
    EXPECT_EQ(e->exifformat, 3);
    auto* g = static_cast<GalleryOutputFormat*>(i->outputs.at(2));
    EXPECT_EQ(g->thumbWidth, 77);
    // The change is made in the copy and looked for in the queue's record, so shared data would
    // show up as "Changed" there.
    g->galleryTitle = BString("Changed");
    EXPECT_EQ(gallery->galleryTitle.toQString(), QStringLiteral("Trip")) << "copies are independent";
    q.removeItem(i);
}

TEST_F(BatchTest, OutputListDeletesItsRecordsAndSkipsNulls)
{
    int deaths = 0;
    {
        OutputList list;
        // The null in the middle checks that the destructor gets past it and still frees the
        // record behind it: three entries, two deaths.
        list << new Tracked(&deaths) << nullptr << new Tracked(&deaths);
    }
    EXPECT_EQ(deaths, 2);
    ExifOutputFormat exif;
    EXPECT_EQ(exif.getType(), OutputFormat::exif);
    EXPECT_FALSE(exif.headers);
    EXPECT_EQ(exif.exifformat, 0);
    EXPECT_EQ(exif.quality, 85) << "the base record's values";
    EXPECT_EQ(OutputList::copyOf(nullptr), nullptr);
    // A plain base record has no kind to copy, so copyOf answers null just as it does for a null
    // argument.
    OutputFormat none;
    EXPECT_EQ(OutputList::copyOf(&none), nullptr);
}

// Follows four items through pausing and resuming. A pause works on two levels: the queue's own
// flag stops items being handed out, and each item waiting at that moment is marked held.
TEST_F(BatchTest, PauseHoldsWaitingItemsAndHandsOutNothing)
{
    BatchQueue q(BString("Web"));
    BatchItem* a = item();
    BatchItem* b = item();
    BatchItem* c = item();
    q.queueItem(a);
    q.queueItem(b);
    q.queueItem(c);
    EXPECT_EQ(q.runableCount(), 3);
    EXPECT_EQ(q.getNextRunable(), a);
    EXPECT_EQ(q.pausedCount(), 0);

    q.setPaused(true);
    EXPECT_EQ(q.runableCount(), 0);
    // Null is the answer for "nothing to run now", even though three items are waiting.
    EXPECT_EQ(q.getNextRunable(), nullptr);
    EXPECT_TRUE(a->held && b->held && c->held);
    EXPECT_EQ(q.pausedCount(), 3);
    EXPECT_TRUE(q.isIdle()) << "paused with no active items";
    EXPECT_FALSE(q.isComplete());
    BatchItem* d = item();
    q.queueItem(d);
    // An item queued during the pause is not marked held, yet it is not handed out either, because
    // the queue's own flag blocks it.
    EXPECT_FALSE(d->held);
    EXPECT_EQ(q.runableCount(), 0);
    EXPECT_EQ(q.getNextRunable(), nullptr);

    q.setPaused(false);
    // Resuming frees the three held items, and d, which was never held, counts again with them: 3
    // + 1 = 4.
    EXPECT_EQ(q.runableCount(), 4);
    EXPECT_EQ(q.totalJobs(), 4);

    // doPause toggles: twice gives the running queue back.
    q.makeActiveItem(a);
    q.doPause();
    EXPECT_TRUE(q.isPaused());
    EXPECT_TRUE(b->held && c->held && d->held);
    EXPECT_FALSE(a->held) << "active items are not touched";
    q.doPause();
    EXPECT_FALSE(q.isPaused());
    EXPECT_FALSE(b->held || c->held || d->held);
    // With a active, b is the first item left in the waiting list, so the pause has not changed
    // the order.
    EXPECT_EQ(q.getNextRunable(), b);
    for (BatchItem* i : {a, b, c, d})
        q.removeItem(i);
}

TEST_F(BatchTest, PrioritiesFollowListPositions)
{
    BatchQueue q(BString("Web"));
    QList<BatchItem*> items;
    for (int n = 0; n < 5; ++n) {
        items << item();
        q.queueItem(items.last());
    }
    // Leaves items 0 and 1 in the active list and items 2, 3 and 4 in the waiting list; the
    // priorities below are read from those positions.
    q.makeActiveItem(items[0]);
    q.makeActiveItem(items[1]);
    q.makeActiveItem(items[1]); // not waiting any more: nothing happens
    // Lives on the stack and is never queued, so no queue takes it over.
    BatchItem stranger;
    // An active item's priority is its index in the active list; a waiting item's is 10 plus its
    // index in the waiting list. Item 4 is third in line, so it gets 10 + 2 = 12. An item in
    // neither list gets INT_MAX and sorts after the others.
    const struct {
        BatchItem* item;
        int priority;
    } cases[] = {{items[0], 0}, {items[1], 1}, {items[2], 10}, {items[4], 12}, {&stranger, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(q.getItemPriority(c.item), c.priority);
    EXPECT_EQ(q.totalCount(), 3) << "waiting items only";
    EXPECT_EQ(q.activeCount(), 2);
    for (BatchItem* i : items)
        q.removeItem(i);
}

// An item adds to the completed count if it was active and not cancelled when removed. The count
// and the cancelled flag are reset when an item is queued while both lists are empty.
TEST_F(BatchTest, CompletedCountsAndTheirResetWhenARunBegins)
{
    BatchQueue q(BString("Web"));
    BatchItem* a = item();
    BatchItem* b = item();
    BatchItem* c = item();
    q.queueItem(a);
    q.queueItem(b);
    q.queueItem(c);
    q.makeActiveItem(a);
    q.makeActiveItem(b);
    // Set before the removal, because removeItem looks at the flag to decide whether the item
    // counts.
    b->cancelled = true;
    q.removeItem(a); // active, finished
    q.removeItem(b); // active, cancelled
    q.removeItem(c); // waiting
    // Of three removals just a counts: b was cancelled and c never became active.
    EXPECT_EQ(q.completedCount(), 1);
    EXPECT_EQ(q.completed(), 1);
    BatchItem stranger;
    q.removeItem(&stranger); // in neither list: left alone
    EXPECT_EQ(q.completedCount(), 1);

    // An empty queue starts a fresh run.
    BatchItem* d = item();
    BatchItem* h = item();
    // The last run ended with one completed item and both lists empty, so this call takes the
    // count from 1 back to 0.
    q.queueItem(d);
    EXPECT_EQ(q.completedCount(), 0);
    // By now d is waiting, so the queue is not empty and h joins the run that d began.
    q.queueItem(h);
    q.makeActiveItem(d);
    q.makeActiveItem(h);
    q.removeItem(d);
    EXPECT_EQ(q.completedCount(), 1);
    // No item is waiting any more; h is still active and stays in the queue, which keeps this run
    // open.
    q.cancel();
    EXPECT_TRUE(q.isCancelled());

    // A run still going keeps its counts.
    BatchItem* e = item();
    // Because h is still active, the new item neither lifts the cancelled state nor clears the
    // count of 1.
    q.queueItem(e);
    EXPECT_TRUE(q.isCancelled());
    EXPECT_EQ(q.completedCount(), 1);
    q.removeItem(e);
    q.removeItem(h);

    BatchItem* f = item();
    // With e and h both gone the queue is empty, so this item opens a new run: the cancelled state
    // is lifted and the count is 0.
    q.queueItem(f);
    EXPECT_FALSE(q.isCancelled());
    EXPECT_EQ(q.completedCount(), 0);
    q.removeItem(f);
}

TEST_F(BatchTest, CancelDeletesWaitingItemsAndMarksActiveOnes)
{
    CountingQueue q;
    BatchItem* a = item();
    q.queueItem(a);
    q.queueItem(item());
    q.queueItem(item());
    q.makeActiveItem(a);
    // Paused first so that the test can also see cancel lift the pause.
    q.setPaused(true);
    q.cancel();
    // Three items were queued and one made active, so two removals are expected; the active item
    // must not pass through here.
    EXPECT_EQ(q.removals, 2) << "through the virtual removeItem";
    EXPECT_EQ(q.totalCount(), 0);
    EXPECT_EQ(q.activeItems(), QList<BatchItem*>({a}));
    EXPECT_TRUE(a->cancelled);
    EXPECT_FALSE(q.isPaused());
    EXPECT_TRUE(q.isCancelled());
    // The cancelled item is still in the active list, and the queue is complete only after the
    // removal below takes it out.
    EXPECT_FALSE(q.isComplete());
    q.removeItem(a);
    EXPECT_TRUE(q.isComplete());
    EXPECT_EQ(q.completedCount(), 0) << "a cancelled item does not count";
}

// A copy gets its own id, its own output records and a display name with "Copy of" in front; the
// stored names, the hotkey and the queued items stay behind.
TEST_F(BatchTest, CopyConstructorTakesTheConfigurationButNoNames)
{
    BatchQueue q(BString("Web"));
    q.setName(BString("Web"));
    q.dstdir = BString("out");
    q.dstdirmode = 3;
    q.lastJobName = QStringLiteral("job");
    // A fresh id cannot equal an empty default by chance, so the comparison below proves that the
    // value was copied.
    q.importJobId = QUuid::createUuid();
    q.hotkey = QKeySequence(QStringLiteral("Ctrl+B"));
    q.outputs << new FileOutputFormat << new OutputFormat;
    // Gives the source a waiting item, so that the zero count in the copy means something.
    q.queueItem(item());

    BatchQueue copy(q);
    EXPECT_EQ(copy.name(), QStringLiteral("Copy of Web"));
    // Not even the three empty entries of a new queue are present, so code that reads a name by
    // index has to expect an empty list.
    EXPECT_TRUE(copy.names().isEmpty());
    EXPECT_TRUE(copy.firstName().isEmpty());
    EXPECT_EQ(copy.dstdir.toQString(), QStringLiteral("out"));
    EXPECT_EQ(copy.dstdirmode, 3);
    EXPECT_EQ(copy.lastJobName, QStringLiteral("job"));
    EXPECT_EQ(copy.importJobId, q.importJobId);
    EXPECT_TRUE(copy.hotkey.isEmpty());
    EXPECT_EQ(copy.totalCount(), 0);
    ASSERT_EQ(copy.outputs.size(), 1) << "a record of no kind is not copied";
    EXPECT_NE(copy.outputs.at(0), q.outputs.at(0));
    EXPECT_NE(copy.id(), q.id());
    // With no first name the file is named after the display name, not ".batch".
    EXPECT_EQ(copy.storedFilename(), BatchQueue::buildFilename(QStringLiteral("Copy of Web")));
    ASSERT_TRUE(copy.saveQueue());
    EXPECT_TRUE(QFileInfo::exists(batches() + QStringLiteral("/Copy of Web.batch")));
    q.doCancel();
}

// The queue writes its own lines first and then those of its records. File, exif and copy records
// write lines of their own, a gallery writes none, and a record of no kind writes the base lines.
TEST_F(BatchTest, DebugTextShowsQueueLinesAndEachRecordsOwnLines)
{
    BatchQueue q(BString("Web"));
    q.outputs << new GalleryOutputFormat;
    QString text;
    QDebug(&text) << q;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Batch Queue \"Web\"\n"))) << text.toStdString();
    // The text ends with the queue's last line, which shows that nothing follows it for the
    // gallery; trimming leaves white space at the end out of the check.
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("originalTempQueueName\"\""))) << "a gallery adds no lines";
    EXPECT_FALSE(text.contains(QStringLiteral("Enabled ")));

    auto* file = new FileOutputFormat;
    file->presets = QStringList({"a", "b"});
    auto* exif = new ExifOutputFormat;
    exif->exifformat = 4;
    auto* copy = new CopyOutputFormat;
    // Frees the gallery record, and the clear after it removes the dangling pointer. Without the
    // clear, the list's destructor would delete the same record a second time.
    qDeleteAll(q.outputs);
    q.outputs.clear();
    q.outputs << file << new OutputFormat << exif << copy;
    // The debug stream appends to the string, so the first dump has to go before the second is
    // written.
    text.clear();
    QDebug(&text) << q;
    EXPECT_TRUE(text.contains(QStringLiteral("Open External false\nViewer \"\"\nViewer arguments \"\"\nPresets \"a,b\"\n")));
    // Four records are dumped but the line appears once, so the file, exif and copy records leave
    // the base lines out.
    EXPECT_EQ(text.count(QStringLiteral("Enabled true\n")), 1) << "base lines only for the record of no kind";
    EXPECT_TRUE(text.contains(QStringLiteral("Headers false\nFormat 4\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Prompt for Library false\nImport Settings \"")));
    EXPECT_TRUE(text.contains(QStringLiteral("Dest Dir Mode 0\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Filter String\"All files\"\n")));
}

// A record of no kind writes the base lines alone, each with its own value, in this order.
TEST_F(BatchTest, DebugTextOfABaseRecordNamesEveryField)
{
    // The numbers set here all differ from one another, so two numeric fields swapped in the
    // output would make the comparison fail.
    OutputFormat r;
    r.enabled = false;
    r.rename = BString("{name}");
    r.subdir = BString("web");
    r.fileformat = 2;
    r.quality = 70;
    r.dpi = 300;
    r.saveprofile = false;
    r.dontenlarge = true;
    r.width1 = 640;
    r.height1 = 480;
    r.scalemode = 3;
    r.newscalemode = 5;
    r.allowoverwrite = true;
    r.mipQuality = 1;
    r.askForJob = true;
    QString text;
    QDebug(&text) << r;
    // Width and height share one line, "Size 640 x 480"; the other fields have a line each.
    EXPECT_EQ(text.trimmed(), QStringLiteral("Enabled false\nRename \"{name}\"\nSubDir \"web\"\nFile Format 2\nQuality 70\n"
                                             "TIFF DPI 300\nSave Profile false\nDon't Enlarge true\nSize 640 x 480\n"
                                             "Scale Mode 3\nNew Scale Mode 5\nAllow Overwrite true\nMip Quality 1\n"
                                             "Ask for Job true"));
}

TEST_F(BatchTest, LoadAllQueuesReadsBatchFilesByNameAndRegistersTheBuiltIns)
{
    // Written with b before A, so the expected order cannot simply be the order of creation. The
    // text file and the folder named "folder.batch" must both be passed over.
    ASSERT_TRUE(write(batches() + QStringLiteral("/b.batch"), "[batch]\nname-en=b\n"));
    ASSERT_TRUE(write(batches() + QStringLiteral("/A.batch"), "[batch]\nname-en=A\n"));
    ASSERT_TRUE(write(batches() + QStringLiteral("/c.txt"), "[batch]\nname-en=c\n"));
    // Its sole name is under the key "name-de", so it loads with an empty name and is not in the
    // final list.
    ASSERT_TRUE(write(batches() + QStringLiteral("/nameless.batch"), "[batch]\nname-de=x\n"));
    QDir().mkpath(batches() + QStringLiteral("/folder.batch"));

    // Collects the status bar texts sent to the handler. Returning false lets each event go on to
    // the handler as usual.
    struct Messages : QObject
    {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == StatusBarEvent::kType)
                texts << static_cast<StatusBarEvent*>(e)->text().toQString();
            return false;
        }
        QStringList texts;
    } messages;
    CEHandler handler;
    handler.installEventFilter(&messages);
    CEHandler* saved = globals->eventHandler;
    // The global handler is swapped for a local one so that the messages pass the filter, and it
    // is put back before the local one is destroyed.
    globals->eventHandler = &handler;
    BatchQueue::loadAllQueues();
    // Delivers events that are still posted while the handler and the filter exist; without this
    // step the list of texts could be read too early.
    QCoreApplication::processEvents();
    globals->eventHandler = saved;

    QStringList names;
    for (BatchQueue* q : *globals->batchQueues)
        names << q->name();
    EXPECT_EQ(names, QStringList({"A", "b", PreviewManager::instance()->name(), "Export Files", "Make a Copy",
                                  "Create a Web Gallery", "Download", RoundtripQueue::instance()->name()}))
        << "by name ignoring case; the nameless queue deleted; the built-ins last";
    // The empty third text comes from the nameless queue, which is announced before it is dropped.
    // The built-in queues add no message.
    EXPECT_EQ(messages.texts, QStringList({"added batch: A", "added batch: b", "added batch: "}));
}

TEST_F(BatchTest, AQueueGoingFreesItsWaitingItemsOnceAndLeavesActiveOnesToTheirRunner)
{
    int deaths = 0;
    BatchItem* running = nullptr;
    {
        BatchQueue q(BString("Web"));
        for (int n = 0; n < 3; ++n) {
            BatchItem* i = item();
            // The record is owned by the item and dies with it, so each death counts one freed
            // item. The queue has no outputs of its own that could add to the number.
            i->outputs << new Tracked(&deaths);
            q.queueItem(i);
        }
        // Picked while all three are still waiting; after makeActiveItem it is no longer in that
        // list, and this pointer is what the test uses to free it.
        running = q.waitingItems().first();
        q.makeActiveItem(running);
        q.setPaused(true); // held items wait too
    }
    // Three queued less one active leaves two to free. A count of 3 would mean that the queue had
    // also deleted the active item, and the delete below would then free it twice.
    EXPECT_EQ(deaths, 2) << "each waiting item freed once with the queue";
    // The batch asset running an item ends it; here the test stands in for it.
    delete running;
    EXPECT_EQ(deaths, 3);
}

LMV_XDG_SANDBOX_MAIN
