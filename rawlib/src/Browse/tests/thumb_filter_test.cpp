// The thumbnail list model over a catalogue made by importing generated files and setting their
// values through the bulk command: sort orders, filters, selection, stacks, re-sorting after a
// change, a second catalogue going away; the filter expression and the private connection alone.
#include "BrowseLibrary.h"

#include "UI/Panels/CImageCountWidget.h"
#include "Browser/SortFields.h"
#include "Tasks/TMMangler.h"
#include "Browse/ThumbFilter.h"
#include "Asset/AssetManager.h"
#include "Asset/VersionAsset.h"
#include "Settings/SettingsAsset.h"

#include <QApplication>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace browselib;

void PrintTo(const DbID& id, std::ostream* os) { *os << id.db << ":" << id.id; }

namespace {

// Counts a model's containerChanged() signals.
struct Changes {
    explicit Changes(ThumbFilter* model)
    {
        QObject::connect(model, &ThumbFilter::containerChanged, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// Counts the runs queued for one task, passing everything on to the monitor in place.
struct QueuedRuns : TMMonitor {
    explicit QueuedRuns(TmTask* watched) : task(watched), inner(TMMangler::instance()->monitor())
    {
        TMMangler::instance()->setMonitor(this);
    }
    ~QueuedRuns() override { TMMangler::instance()->setMonitor(inner); }
    void taskQueued(TmTask* t) override
    {
        if (t == task)
            ++count;
        if (inner)
            inner->taskQueued(t);
    }
    void taskComplete(TmTask* t, int error) override
    {
        if (inner)
            inner->taskComplete(t, error);
    }
    void taskHeapExhausted(TmTask* t) override
    {
        if (inner)
            inner->taskHeapExhausted(t);
    }
    TmTask* task;
    TMMonitor* inner;
    std::atomic<int> count{0};
};

// Messages logged while an object of this kind lives that hold one of its words; others are
// dropped. Qt calls the handler on the thread that logs, the catalogue's workers among them, so
// the record is locked; it lives for the whole process because a call already under way may
// outlast the object.
class HeardMessages
{
public:
    explicit HeardMessages(QStringList words)
    {
        Record& r = record();
        {
            QMutexLocker locked(&r.mutex);
            r.words = std::move(words);
            r.heard.clear();
            r.count.store(0);
        }
        m_previous = qInstallMessageHandler(&HeardMessages::handle);
    }
    ~HeardMessages()
    {
        qInstallMessageHandler(m_previous);
        Record& r = record();
        QMutexLocker locked(&r.mutex);
        r.words.clear();
    }
    HeardMessages(const HeardMessages&) = delete;
    HeardMessages& operator=(const HeardMessages&) = delete;

    int count() const { return record().count.load(); }
    QStringList messages() const
    {
        Record& r = record();
        QMutexLocker locked(&r.mutex);
        return r.heard;
    }

private:
    struct Record {
        QMutex mutex;
        QStringList words;
        QStringList heard;
        std::atomic<int> count{0};
    };
    static Record& record()
    {
        static Record* const r = new Record;
        return *r;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& m)
    {
        Record& r = record();
        QMutexLocker locked(&r.mutex);
        for (const QString& word : qAsConst(r.words))
            if (m.contains(word)) {
                r.heard << m;
                ++r.count;
                return;
            }
    }
    QtMessageHandler m_previous = nullptr;
};

QApplication* widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_filter_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app;
}

// The image-count widget needs a widget application before anything makes a plain one.
struct WidgetApp : ::testing::Environment {
    void SetUp() override { widgets(); }
};
const auto* const s_app = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// ---------------------------------------------------------------- the filter expression

TEST(FilterString, CasesOfTheFilterBar)
{
    struct Case {
        unsigned mask;
        bool any, selected;
        const char* text;
    };
    const auto r = [](int rating) { return 1u << (rating + 1); };
    const auto l = [](int label) { return 1u << (label + 7); };
    const auto t = [](int flag) { return 1u << (flag + 13); };
    const Case cases[] = {
        {0, false, true, "1"},
        {0xffff, true, true, "1"},
        {0xffff, false, false, "1"},
        {1, false, true, "1"},
        {r(0), false, false, "((rating = '0'))"},
        {r(4) | r(5), false, false, "((rating = '4' or rating = '5'))"},
        {r(4) | r(5) | l(1), false, true, "((rating = '4' or rating = '5') and (label = '1') or selected = '1')"},
        {r(4) | l(1), true, true, "((rating = '4') or  (label = '1') or selected = '1')"},
        {r(2) | l(0) | l(1) | l(2) | l(3) | l(4) | l(5), false, true, "((rating = '2') or selected = '1')"},
        {t(0) | t(2), false, false, "((tag = '0' or tag = '2'))"},
        {t(0) | t(1) | t(2) | r(3), false, false, "((rating = '3'))"},
        {r(1) | l(5) | t(1), true, false, "((rating = '1') or  (label = '5') or  (tag = '1'))"},
        // Bits outside the three kinds carry nothing.
        {r(5) | (1u << 16) | (1u << 31), false, false, "((rating = '5'))"},
    };
    for (const Case& c : cases) {
        FilterSpec spec;
        spec.mask = c.mask;
        spec.matchAny = c.any;
        spec.includeSelected = c.selected;
        EXPECT_EQ(ThumbFilter::createFilterString(spec).toStdString(), c.text) << std::hex << c.mask;
    }
    const FilterSpec fresh;
    EXPECT_EQ(fresh.mask, 0u);
    EXPECT_FALSE(fresh.matchAny);
    EXPECT_TRUE(fresh.includeSelected);
}

// ---------------------------------------------------------------- the private connection

TEST(FilterConnection, AttachesOnceByBoundPathAndDetachesEverything)
{
    testApp();
    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path() + QStringLiteral("/it's 100%"));
    ASSERT_NE(db, 0u);
    {
        BSqlQuery w(db, true);
        ASSERT_TRUE(w.exec(QStringLiteral("insert into Version (id, name, remove) values (77, 'seen', 0)")));
    }
    ThumbFilterDbConnection c;
    QStringList trace;
    c.database()->setTrace(&trace);
    c.unuse();
    EXPECT_TRUE(trace.isEmpty()) << "nothing attached, nothing detached";

    c.use(db);
    c.use(db);
    EXPECT_EQ(trace.filter(QStringLiteral("attach database")).size(), 2) << "base and meta, once";
    {
        BSqlQuery q(c, false);
        ASSERT_TRUE(c.exec(q, QStringLiteral("select name from db%1.Version where id = 77").arg(db)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("seen"));
        EXPECT_TRUE(c.exec(q, QStringLiteral("select count(*) from db%1_meta.MetaData").arg(db)));
    }
    c.unuse();
    EXPECT_EQ(trace.filter(QStringLiteral("detach database")).size(), 2);
    EXPECT_FALSE(c.isAttached(db));
    BSqlQuery q(c, false);
    EXPECT_FALSE(c.exec(q, QStringLiteral("select name from db%1.Version").arg(db)));
    c.database()->setTrace(nullptr);
}

// A statement run inside a level the connection opened belongs to it: a rollback takes it back,
// whichever of the two ways the statement was run.
TEST(FilterConnection, StatementsOfAnOpenLevelAreTakenBackByItsRollback)
{
    testApp();
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared statement" : "statement text");
        ThumbFilterDbConnection c;
        {
            BSqlQuery q(c, false);
            ASSERT_TRUE(c.exec(q, QStringLiteral("create temp table kept (x integer)")));
        }
        ASSERT_TRUE(c.transaction(false));
        {
            BSqlQuery q(c, false);
            if (prepared) {
                q.prepare(QStringLiteral("insert into temp.kept (x) values (?)"));
                q.addBindValue(5);
                ASSERT_TRUE(c.exec(q));
            } else {
                ASSERT_TRUE(c.exec(q, QStringLiteral("insert into temp.kept (x) values (5)")));
            }
        }
        c.rollback();
        BSqlQuery count(c, false);
        ASSERT_TRUE(c.exec(count, QStringLiteral("select count(*) from temp.kept")));
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 0) << "the rolled-back row stayed";
    }
}

// ---------------------------------------------------------------- the model over a catalogue

class Listing : public Library
{
protected:
    void SetUp() override
    {
        widgets();
        Library::SetUp();
    }
    void TearDown() override
    {
        model.reset();
        Library::TearDown();
    }

    // A model over the two folders, filled and idle.
    // `rows`: how many versions the folders hold (the container lists the stack besides).
    void open(const QList<DbID>& over = QList<DbID>(), int rows = 40)
    {
        container = AssetPtr<NContainerAsset>(new NContainerAsset);
        container->initialize(RefinementStrings(), over.isEmpty() ? folders : over, false);
        model.reset(new ThumbFilter);
        model->setContainer(container);
        model->selection = &selection;
        connect();
        // The container lists its folders in batches: idle between two of them is not filled.
        // A sidecar written meanwhile can start another pass just as the wait ends: wait again then.
        const auto filled = [&] { return idle() && model->entries->size() == rows; };
        for (int attempt = 0; attempt < 2 && !filled(); ++attempt)
            spinUntil(filled);
        ASSERT_TRUE(filled()) << (model->entries ? model->entries->size() : -1) << " rows of " << rows;
    }
    void connect()
    {
        QObject::connect(&selection,
                         static_cast<void (SelectionList::*)(QList<SelectionRecord>&, QList<SelectionRecord>&,
                                                             QList<SelectionRecord>&)>(&SelectionList::selectionChanged),
                         model.get(), &ThumbFilter::updateSelection);
    }
    // The container and the model have nothing left to do.
    bool idle() const
    {
        return container->valid() && model->entries && model->pendingAdded.isEmpty() && model->pendingRemoved.isEmpty() &&
               model->pendingChanged.isEmpty() && !model->updateTimer.isActive();
    }
    bool settle()
    {
        return spinUntil([&] { return idle(); });
    }
    QList<DbID> shown() const
    {
        QList<DbID> out;
        for (int i = 0; i < model->listed.size(); ++i)
            out << model->entries->at(i).id;
        return out;
    }
    QVariant value(const QString& sql)
    {
        BSqlQuery q(db, false);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

    // The order the grid must show for sort key `key` (key 2 the date), both keys in `order`:
    // computed from the generated values and the rows the catalogue holds.
    QList<DbID> expectedOrder(int key, ThumbFilter::SortOrder order)
    {
        struct Row {
            DbID version;
            QVariant k1, k2;
            quint64 parent, hid;
            qint64 userOrder;
        };
        QList<Row> rows;
        for (const Photo& p : qAsConst(photos)) {
            Row r;
            r.version = p.version;
            r.hid = p.hid.hid;
            r.parent = value(QStringLiteral("select id from Container where hid = %1").arg(p.hid.hid)).toULongLong();
            r.userOrder = value(QStringLiteral("select userOrder from Container where hid = %1").arg(p.hid.hid)).toLongLong();
            r.k2 = value(QStringLiteral("select sortdate from Version where id = %1").arg(p.version.id));
            switch (key) {
            case 0: r.k1 = p.file; break;
            case 1: r.k1 = r.k2; break;
            case 2: r.k1 = p.rating; break;
            case 5: r.k1 = r.userOrder; break;
            case 6: r.k1 = p.jpeg ? QVariant(p.focal) : QVariant(); break;
            }
            rows << r;
        }
        // Stack members take the keys of their first member by manual order; under the manual
        // order the stack sorts by its own place in its folder.
        const Row* top = nullptr;
        for (const Row& r : rows)
            if (r.parent == stack.id && (!top || r.userOrder < top->userOrder || (r.userOrder == top->userOrder && r.hid < top->hid)))
                top = &r;
        const QVariant t1 = key == 5 ? value(QStringLiteral("select userOrder from Container where childID = %1").arg(stack.id))
                                     : top->k1;
        const QVariant t2 = top->k2;
        for (Row& r : rows)
            if (r.parent == stack.id) {
                r.k1 = t1;
                r.k2 = t2;
            }
        // The database's order: empty first, numbers before texts, texts without regard to case.
        auto compare = [](const QVariant& a, const QVariant& b) {
            const int ra = a.isNull() ? 0 : (a.type() == QVariant::String ? 2 : 1);
            const int rb = b.isNull() ? 0 : (b.type() == QVariant::String ? 2 : 1);
            if (ra != rb)
                return ra < rb ? -1 : 1;
            if (ra == 1)
                return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
            if (ra == 2)
                return a.toString().compare(b.toString(), Qt::CaseInsensitive);
            return 0;
        };
        const int sign = order == ThumbFilter::Descending ? -1 : 1;
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            if (int c = compare(a.k1, b.k1))
                return sign * c < 0;
            if (int c = compare(a.k2, b.k2))
                return sign * c < 0;
            if (a.parent != b.parent)
                return a.parent < b.parent;
            return a.userOrder < b.userOrder;
        });
        QList<DbID> out;
        for (const Row& r : rows)
            out << r.version;
        return out;
    }

    AssetPtr<NContainerAsset> container;
    std::unique_ptr<ThumbFilter> model;
    SelectionList selection;
};

TEST_F(Listing, SortKeysAndOrdersGiveTheCataloguesOrderWithTheStackTogether)
{
    open();
    ASSERT_EQ(model->entries->size(), 40);
    ASSERT_EQ(model->listed.size(), 40);
    EXPECT_EQ(model->stackCount(stack), 3);
    EXPECT_TRUE(model->isAStack(stack));
    EXPECT_FALSE(model->isAStack(folders[0]));
    EXPECT_EQ(model->stackCount(folders[0]), 0);
    const QList<SortField> fields = SortFields::instance()->list();
    for (int key : {0, 1, 2, 5, 6}) {
        for (ThumbFilter::SortOrder order : {ThumbFilter::Ascending, ThumbFilter::Descending}) {
            SCOPED_TRACE(fields[key].name.toStdString() + (order ? " descending" : " ascending"));
            model->setSort1(key);
            model->setOrders(order);
            const QList<DbID> got = shown();
            EXPECT_EQ(got, expectedOrder(key, order));
            // The three members stand side by side.
            QList<int> places;
            for (const DbID& v : qAsConst(stacked))
                places << got.indexOf(v);
            std::sort(places.begin(), places.end());
            EXPECT_EQ(places.last() - places.first(), 2);
        }
    }
}

TEST_F(Listing, FilterTablesShowTheMatchingRowsAndKeepTheTotal)
{
    open();
    const unsigned ratings45 = (1u << 5) | (1u << 6), label1 = 1u << 8;
    const Photo& extra = photos[2];
    ASSERT_FALSE((extra.rating >= 4 && extra.label == 1) || extra.rating >= 4 || extra.label == 1);
    selection.beginChange();
    selection.addItem(SelectionRecord(extra.hid, folders[0], extra.version));
    selection.endChange();
    struct Case {
        bool any, includeSelected;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.any ? "any" : "all") + (c.includeSelected ? ", with selected" : ""));
        FilterSpec spec;
        spec.mask = ratings45 | label1;
        spec.matchAny = c.any;
        spec.includeSelected = c.includeSelected;
        model->setFilterSpec(spec);
        QSet<DbID> want;
        for (const Photo& p : qAsConst(photos)) {
            const bool rating = p.rating >= 4, label = p.label == 1;
            if ((c.any ? rating || label : rating && label) || (c.includeSelected && p.version == extra.version))
                want.insert(p.version);
        }
        const QList<DbID> got = shown();
        EXPECT_EQ(QSet<DbID>(got.begin(), got.end()), want);
        EXPECT_EQ(got.size(), want.size()) << "each version once";
        EXPECT_EQ(model->entries->size(), 40) << "the total stays";
        for (int i = got.size(); i < model->entries->size(); ++i)
            EXPECT_EQ(model->entries->at(i).kind, 0);
        EXPECT_EQ(selection.visibleDbIDs().contains(extra.version), c.includeSelected);
    }
}

TEST_F(Listing, SelectingAHiddenRowListsItAndDeselectingHidesIt)
{
    open();
    FilterSpec spec;
    spec.mask = 1u << 6; // rating 5
    model->setFilterSpec(spec);
    const Photo& hidden = photos[0];
    ASSERT_NE(hidden.rating, 5);
    ASSERT_FALSE(shown().contains(hidden.version));
    Changes changed(model.get());
    selection.beginChange();
    selection.addItem(SelectionRecord(hidden.hid, folders[0], hidden.version));
    selection.endChange();
    EXPECT_TRUE(shown().contains(hidden.version));
    EXPECT_EQ(changed.count(), 1) << "the output was rebuilt once";
    EXPECT_TRUE(selection.visibleDbIDs().contains(hidden.version));

    // A shown row's selection changes only its mark.
    const DbID five = versionsWhere([](const Photo& p) { return p.rating == 5; }).first();
    const Photo* p = photoOf(five);
    selection.beginChange();
    selection.addItem(SelectionRecord(p->hid, DbID(), five));
    selection.endChange();
    EXPECT_EQ(changed.count(), 1);

    selection.beginChange();
    selection.removeItem(hidden.hid);
    selection.endChange();
    EXPECT_FALSE(shown().contains(hidden.version));
    EXPECT_EQ(changed.count(), 2);

    spec.includeSelected = false;
    model->setFilterSpec(spec);
    selection.beginChange();
    selection.addItem(SelectionRecord(hidden.hid, folders[0], hidden.version));
    selection.endChange();
    EXPECT_FALSE(shown().contains(hidden.version));
    EXPECT_TRUE(selection.selectedDbIDs().contains(hidden.version));
    EXPECT_FALSE(selection.visibleDbIDs().contains(hidden.version)) << "selected but hidden by the filter";
}

TEST_F(Listing, ARatingChangedThroughTheBulkCommandResortsInOnePass)
{
    open();
    model->setSort1(2);
    ASSERT_EQ(shown(), expectedOrder(2, ThumbFilter::Ascending));
    Photo& moved = photos[1];
    ASSERT_NE(moved.rating, 5);
    Changes changed(model.get());
    {
        QList<DbID> one{moved.version};
        Settings change(true);
        change.layerByID(0)->options->setInt(QStringLiteral("rating"), 0, 5);
        ASSERT_TRUE(Commander::instance()->push(new BulkSettingsChangedCmd(one, &change, QStringLiteral("Rate"), QString())));
    }
    moved.rating = 5;
    ASSERT_TRUE(spinUntil([&] { return changed.count() > 0; }));
    ASSERT_TRUE(settle());
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(shown(), expectedOrder(2, ThumbFilter::Ascending));
}

// The order that lost rows under load: the container re-checks a few entries when a change of
// its folders' structure arrives. The change must wait for the run under way; a second run
// beside it emptied the first one's listing, and the rows it had found never reached the model.
TEST_F(Listing, AStructureChangeDuringARecheckKeepsEveryRow)
{
    open();
    QList<HID> some;
    for (int i : {1, 5, 9})
        some << photos[i].hid;
    QueuedRuns runs(container.get());
    {
        // While the catalogue's connection is held here, the container's run stops in the
        // catalogue read of its pass, with its lock free.
        BSqlQuery hold(db, false);
        {
            QMutexLocker lock(container->lock());
            container->pending += some;
        }
        container->revalidate();
        ASSERT_EQ(runs.count, 1);
        ASSERT_TRUE(spinUntil([&] {
            QMutexLocker lock(container->lock());
            return container->pending.isEmpty();
        }));
        ASSERT_TRUE(container->isActive());
        {
            // What the container snooper records when a sub-folder appears in a listed folder.
            QMutexLocker lock(container->lock());
            container->structureChanged = true;
        }
        container->revalidate();
        EXPECT_EQ(runs.count, 1) << "a second run started beside the first";
    }
    ASSERT_TRUE(spinUntil([&] { return !container->isActive() && idle(); }));
    {
        QMutexLocker lock(container->lock());
        EXPECT_EQ(container->content.size(), 41);
    }
    EXPECT_EQ(model->entries->size(), 40);
    EXPECT_EQ(model->listed.size(), 40);
}

TEST_F(Listing, SortIndexesOutsideTheListAndUnchangedValuesDoNothing)
{
    open();
    Changes changed(model.get());
    model->setSort1(13);
    model->setSort1(-1);
    model->setSort2(99);
    model->setSort1(0);
    model->setOrders(ThumbFilter::Ascending);
    model->setOrder1(ThumbFilter::Ascending);
    model->postUpdate();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model->sort1, 0);
    EXPECT_EQ(model->sort2, 1);
    model->setFilterSpec(model->filterSpec);
    EXPECT_EQ(changed.count(), 1) << "a filter is always applied";
}

// The first sort field (index 0) is a valid second sort key too.
TEST_F(Listing, TheFirstSortFieldCanBeTheSecondKey)
{
    open();
    ASSERT_EQ(model->sort2, 1);
    model->setSort2(0);
    EXPECT_EQ(model->sort2, 0);
    model->setSort1(0);
    EXPECT_EQ(model->sort1, 0);
}

// A settings change of a listed version is noted and taken up by the next update.
TEST_F(Listing, ASettingsChangeOfAListedVersionIsTakenUpByTheNextUpdate)
{
    open();
    ASSERT_TRUE(settle());
    AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(photos[3].version, "", false));
    ASSERT_FALSE(version.isNull());
    model->snoopedSettingsChanged(AssetPtr<SettingsAsset>(), version, nullptr);
    EXPECT_FALSE(model->pendingChanged.isEmpty());
    EXPECT_TRUE(model->updateTimer.isActive()) << "an update is due";
    EXPECT_TRUE(settle());
    EXPECT_TRUE(model->pendingChanged.isEmpty());
    EXPECT_TRUE(shown().contains(photos[3].version));
}

// While the container is not valid (still listing), an update waits with everything pending.
TEST_F(Listing, AnUpdateWaitsForAValidContainerAndLosesNothing)
{
    open();
    struct Unready : NContainerAsset {
        bool valid() override { return false; }
    };
    const AssetPtr<NContainerAsset> ready = model->container;
    model->container = AssetPtr<NContainerAsset>(new Unready);
    const HID some = (*model->entries)[0].hid;
    Changes changed(model.get());
    model->pendingChanged[some] = true;
    model->postUpdate();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(model->pendingChanged.contains(some)) << "kept for the next run";
    model->container = ready;
    model->postUpdate();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model->pendingChanged.isEmpty());
    EXPECT_EQ(model->entries->size(), 40);
}

TEST_F(Listing, TheImageCountWidgetFollowsTheModel)
{
    if (!globals)
        globals = new Globals;
    CImageCountWidget counter;
    ThumbFilter* current = nullptr;
    CImageCountWidget::s_counts = [&](int& total, int& shownCount, int& selected) {
        if (!current || !current->entries)
            return false;
        total = current->entries->size();
        shownCount = current->listed.size();
        selected = 0;
        return true;
    };
    open();
    current = model.get();
    FilterSpec spec;
    spec.mask = 1u << 6;
    model->setFilterSpec(spec);
    const int fives = versionsWhere([](const Photo& p) { return p.rating == 5; }).size();
    EXPECT_EQ(counter.text(), QStringLiteral("%1 images (%2 hidden)").arg(fives).arg(40 - fives));
    model.reset();
    CImageCountWidget::s_counts = nullptr;
    globals->imageCountWidget = nullptr;
}

TEST_F(Listing, ASecondCatalogueUnmountedWhileListedLeavesWithoutError)
{
    // The second catalogue lives in a folder whose name holds a quote.
    const DbIndex second = registerTestCatalogue(dir.path() + QStringLiteral("/cat o'two"));
    ASSERT_NE(second, 0u);
    DbManager::instance()->mount(second);
    const QString from = dir.path() + QStringLiteral("/second");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writePhoto(from + QStringLiteral("/far_%1.jpg").arg(i), exif("Acme", dateOf(i), 100, 50, QString()), i));
    const QString lib = dir.path() + QStringLiteral("/lib2");
    QDir().mkpath(lib);
    ImportSettings s = settings(1, containerFor(lib, second), second);
    s.importPath = from;
    PresetAnswer abortQuestions(ImportProblemMessage::Abort);  // nobody answers a question on screen
    ASSERT_EQ(runJob(newJob(s, second)), 0);
    const DbID far(second, containerFor(lib + QStringLiteral("/second"), second));
    ASSERT_TRUE(far.isValid());

    open(QList<DbID>() << folders << far, 43);
    ASSERT_EQ(model->entries->size(), 43);
    ASSERT_EQ(model->listed.size(), 43);
    Changes changed(model.get());
    {
        // The working database's complaints while the model rebuilds (a table or a catalogue
        // locked, a table or index made twice): a rebuild that meets one has lost its way.
        QStringList complaints;
        {
            const HeardMessages heard({QStringLiteral("locked"), QStringLiteral("already exists")});
            DbManager::instance()->unmount(second);
            complaints = heard.messages();
        }
        EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_TRUE(spinUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(model->entries->size(), 40);
    EXPECT_EQ(model->listed.size(), 40);
    for (const DbID& v : shown())
        EXPECT_EQ(v.db, db);
    // Later passes leave the gone catalogue out as well.
    model->setSort1(6);
    EXPECT_EQ(model->listed.size(), 40);
}

// A model given a container that has already listed its folders shows every row, in the order
// the first model shows them.
TEST_F(Listing, AModelOfAFilledContainerListsItsRows)
{
    open();
    ThumbFilter other;
    other.setContainer(container);
    const auto filled = [&] {
        return other.entries && other.pendingAdded.isEmpty() && other.entries->size() == 40 && other.listed.size() == 40;
    };
    ASSERT_TRUE(spinUntil(filled)) << (other.entries ? other.entries->size() : -1);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(other.entries->at(i).id, model->entries->at(i).id) << i;
}

// A stack opened or closed is taken up once; one more notice, arriving while the list announces
// that change, is taken up too.
TEST_F(Listing, AStackNoticeDuringTheAnnouncementIsNotLost)
{
    open();
    Changes changed(model.get());
    int reentered = 0;
    QObject::connect(model.get(), &ThumbFilter::containerChanged, [&] {
        if (reentered++ == 0)
            model->snoopedStackStateChanged(stack, false);
    });
    model->snoopedStackStateChanged(stack, true);
    ASSERT_TRUE(spinUntil([&] { return changed.count() >= 2; })) << changed.count();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 2) << "each notice once";
    EXPECT_EQ(model->listed.size(), 40);
}

// A catalogue that lists nothing here goes without a rebuild: the listing and its notices stay.
TEST_F(Listing, ACatalogueUnmountedThatListsNothingLeavesTheListAlone)
{
    const DbIndex second = registerTestCatalogue(dir.path() + QStringLiteral("/cat three"));
    ASSERT_NE(second, 0u);
    DbManager::instance()->mount(second);
    open();
    const QList<DbID> before = shown();
    Changes changed(model.get());
    DbManager::instance()->unmount(second);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0) << "no rebuild, no change notice";
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(model->listed.size(), 40);
}

// On a loaded machine a writer may hold the catalogue's file longer than a reader waits for it:
// the container's look at changed entries then fails. Read as an empty answer, it dropped every
// entry it looked at, and the grid lost those rows for good. Here another connection holds the
// file locked past that wait while two photographs are looked at again.
TEST_F(Listing, ARecheckThatCannotReadTheCatalogueLosesNoRow)
{
    open();
    // The set-up's keyword changes write their sidecars in the background. A write that met the
    // other connection's lock would fail as a disk error and open its dialog; and those writes'
    // statements would share Qt's list lock with the other connection's making.
    ASSERT_TRUE(spinUntil([] { return TmTask::activeCount() == 0; }));
    // Qt's list of connections has a lock of its own that every worker statement takes; a wait for
    // it inside Qt is invisible to the thread sanitizer, which then reports Qt's own hand-over. The
    // other connection is therefore added and removed while the catalogue is idle (listed, and at
    // the end of the case, once no task is left), not while the recheck runs.
    struct Unregister {
        ~Unregister()
        {
            spinUntil([] { return TmTask::activeCount() == 0; });
            QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        }
    } unregister;
    QStringList failures;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        other.setDatabaseName(DbManager::instance()->spec(db).url + QStringLiteral("/base"));
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec(QStringLiteral("begin exclusive")));
        {
            // The look runs on the catalogue's worker: its complaint reaches the handler there.
            const HeardMessages heard({QStringLiteral("SQL Error")});
            container->snoopedSettingsChanged(QList<DbID>{photos[3].version, photos[27].version}, nullptr);
            // The look waits for the lock (Qt's five seconds) and then fails.
            spinUntil([&] { return heard.count() > 0; });
            failures = heard.messages();
        }
        EXPECT_TRUE(hold.exec(QStringLiteral("commit")));
        hold.finish();
        other.close();
    }
    ASSERT_FALSE(failures.isEmpty()) << "the look at the two photographs did not meet the lock";
    // The entries are looked at again once the file is free, and every row stays.
    ASSERT_TRUE(spinUntil([&] {
        QMutexLocker locked(container->lock());
        return container->pending.isEmpty();
    }));
    settle();
    EXPECT_EQ(model->entries->size(), 40);
    EXPECT_TRUE(shown().contains(photos[3].version));
    EXPECT_TRUE(shown().contains(photos[27].version));
}

} // namespace
