// The metadata browser's view over two mounted catalogues: the refinement text per catalogue
// with node ids from the path cache (and run against SQLite), the selection filter that drops
// requests changing nothing, the Control flag, the display and path lists, and the view's height.
#include "UI/Browse/BrowseDisplayDelegate.h"
#include "BrowseFixture.h"
#include "UI/Browse/BrowseMetaView.h"
#include "UI/Browse/BrowseMetaWidget.h"
#include "Commands/Commander.h"
#include "Asset/ContainerSelectionController.h"
#include "DbManager/DbManager.h"
#include "MetaBrowser/MetaDataPathCache.h"

#include "../../../../testsupport/CatalogueSupport.h"

#include <QMouseEvent>
#include <QTemporaryDir>

namespace {
// Prefix of the paths in the MetaData table. Keys given to the model and to MetaDataPathCache
// leave it out: ;Rating is stored as Root of All Meta;Rating.
const QString kRoot = QStringLiteral("Root of All Meta");

// The two catalogues are registered and filled once for the suite, while the model, the view and
// its selection model are new for each test.
class View : public BrowseTest
{
protected:
    static void SetUpTestSuite()
    {
        browseApp();
        testApp();
        dirs = new QTemporaryDir[2];
        for (int i = 0; i < 2; ++i) {
            dbs[i] = registerTestCatalogue(dirs[i].path() + QStringLiteral("/cat"));
            DbManager::instance()->mount(dbs[i]);
        }
        // The rating node is 12 in the first catalogue and 13 in the second; only the first has
        // the keyword Animals.
        node(dbs[0], ";Rating", 12);
        node(dbs[0], ";Keywords", 41);
        node(dbs[0], ";Keywords;Animals", 40);
        node(dbs[1], ";Rating", 13);
        node(dbs[1], ";Keywords", 51);
        // Only the second catalogue's delete is run: Animals must be missing there so that its id
        // is looked up as 0.
        for (DbIndex db : dbs) {
            BSqlQuery q(db, true);
            q.prepare(QStringLiteral("delete from MetaData where path = ?"));
            q.addBindValue(kRoot + QStringLiteral(";Keywords;Animals"));
            if (db == dbs[1]) {
                EXPECT_TRUE(q.exec());
            }
        }
        // Entries are node id, version and value. Version 5 gets rating 4 and Dogs, version 6 gets
        // rating 5, Mike's and Cats; the expected kept lists rest on this.
        for (const auto& row : QList<QPair<int, QPair<int, QString>>>{
                 {12, {5, "4"}}, {12, {6, "5"}}, {41, {6, "Mike's"}}, {40, {5, "Dogs"}}, {40, {6, "Cats"}}}) {
            BSqlQuery q(dbs[0], true);
            q.prepare(QStringLiteral("insert into Browse (id, childID, value) values (?, ?, ?)"));
            q.addBindValue(row.first);
            q.addBindValue(row.second.first);
            q.addBindValue(row.second.second);
            EXPECT_TRUE(q.exec());
        }
    }
    static void TearDownTestSuite()
    {
        // The catalogues are unmounted before their directories are removed with the array.
        for (DbIndex db : dbs)
            DbManager::instance()->unmount(db);
        delete[] dirs;
    }
    // Gives a path a fixed id. A row that already holds the path or the id is deleted first, so
    // the insert can't collide with what a new catalogue contains, and the cache is told last,
    // once the row exists.
    static void node(DbIndex db, const QString& key, unsigned long long id)
    {
        BSqlQuery q(db, true);
        q.prepare(QStringLiteral("delete from MetaData where path = ? or id = ?"));
        q.addBindValue(kRoot + key);
        q.addBindValue(qlonglong(id));
        EXPECT_TRUE(q.exec());
        q.prepare(QStringLiteral("insert into MetaData (id, parent, path, value, type, private, remove) values "
                                 "(?, 0, ?, '', 'KW', 0, 0)"));
        q.addBindValue(qlonglong(id));
        q.addBindValue(kRoot + key);
        EXPECT_TRUE(q.exec());
        MetaDataPathCache::metaIdAdded(key, db);
    }
    // The empty path stands for the root, the parent of group rows such as ;Rating.
    static unsigned long long rootId(DbIndex db) { return MetaDataPathCache::metaId(db, QString()); }

    void SetUp() override
    {
        BrowseTest::SetUp();
        showCatalogue();
        view.reset(new BrowseMetaView(nullptr, "meta"));
        // setModel installs a selection model of its own, so the MetaSelectionModel has to be set
        // after it.
        view->setModel(model.get());
        // The base class makes the model the parent, so this object goes with the model and the
        // raw pointer needs no delete.
        selection = new MetaSelectionModel(model.get(), view.get());
        view->setSelectionModel(selection);
    }
    void TearDown() override
    {
        // The view goes first because it still refers to the model that the base class destroys.
        view.reset();
        BrowseTest::TearDown();
    }

    void selectPaths(const QStringList& paths)
    {
        // Starts from nothing and adds the paths one at a time, which keeps the order that the
        // path comparisons expect.
        selection->clearSelection();
        for (const QString& p : paths)
            selection->select(model->index(p), QItemSelectionModel::Select);
    }
    // The versions of the first catalogue's rows 5 and 6 that a condition keeps.
    static QList<int> matches(const QString& condition)
    {
        // The refinement text names a table C, so the query builds one with the two rows 5 and 6.
        // A syntax error in the text makes exec fail here, and the sort makes the result
        // comparable with a fixed list.
        BSqlQuery q(dbs[0], false);
        EXPECT_TRUE(q.exec(QStringLiteral("select C.childID from (select 5 as childID union all select 6) C where ") +
                           condition + QStringLiteral(" order by C.childID")))
            << condition.toStdString();
        QList<int> out;
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }

    static QTemporaryDir* dirs;
    static DbIndex dbs[2];
    std::unique_ptr<BrowseMetaView> view;
    MetaSelectionModel* selection = nullptr;
};
QTemporaryDir* View::dirs = nullptr;
DbIndex View::dbs[2] = {0, 0};

// Builds the expected text independently of the view. Values are pasted in as they are, so a test
// writes Mike''s with its quote already doubled.
QString on(unsigned long long node, const QStringList& values)
{
    QString s = QStringLiteral("C.childID in (select childid from Browse where id = %1 and (value = '%2'").arg(node).arg(values[0]);
    for (int i = 1; i < values.size(); ++i)
        s += QStringLiteral(" or value = '%1'").arg(values[i]);
    return s + QStringLiteral("))");
}

TEST_F(View, RefinementTextPerCatalogue)
{
    ASSERT_EQ(MetaDataPathCache::metaId(dbs[0], ";Rating"), 12u);
    ASSERT_EQ(MetaDataPathCache::metaId(dbs[1], ";Keywords;Animals"), 0u);
    ASSERT_NE(rootId(dbs[0]), 0u);
    // For two nodes, rating 5 keeps version 6 and Dogs keeps version 5, so the and of both keeps
    // neither. In the second catalogue the joiner and the 0 term each bring their own spaces,
    // hence the double space. The group row looks for the value Rating under the root node, for
    // which no Browse row was inserted.
    const struct Case {
        const char* name;
        QStringList selected;
        QString first, second; // the texts of the two catalogues
        QList<int> kept;       // of versions 5 and 6 in the first
    } cases[] = {
        {"one value under node 12", {";Rating;4"}, on(12, {"4"}), on(13, {"4"}), {5}},
        {"a quote doubled", {";Keywords;Mike's"}, on(41, {"Mike''s"}), on(51, {"Mike''s"}), {6}},
        {"two values of one node", {";Rating;4", ";Rating;5"}, on(12, {"4", "5"}), on(13, {"4", "5"}), {5, 6}},
        {"two nodes", {";Rating;5", ";Keywords;Animals;Dogs"}, on(12, {"5"}) + " and " + on(40, {"Dogs"}),
         on(13, {"5"}) + " and  0 ", {}},
        {"two values under a missing node", {";Keywords;Animals;Dogs", ";Keywords;Animals;Cats"},
         on(40, {"Dogs", "Cats"}), " 0 ", {5, 6}},
        {"a group row", {";Rating"}, on(rootId(dbs[0]), {"Rating"}), on(rootId(dbs[1]), {"Rating"}), {}},
    };
    model->index(";Keywords;Animals");
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        selectPaths(t.selected);
        const RefinementStrings r = view->refinementString();
        EXPECT_EQ(r.value(dbs[0]).text, t.first);
        EXPECT_EQ(r.value(dbs[1]).text, t.second);
        EXPECT_TRUE(r.value(dbs[0]).values.isEmpty());
        // Runs the text, so a condition that reads right but selects wrongly still fails.
        EXPECT_EQ(matches(r.value(dbs[0]).text), t.kept);
        EXPECT_EQ(view->pathString(), t.selected);
    }
    selection->clearSelection();
    EXPECT_TRUE(view->refinementString().isEmpty());
}

// The selection holds the same range twice, so its index is reported twice. refinementString has
// to name 4 once, not as value = '4' or value = '4'.
TEST_F(View, AnItemReportedTwiceCountsOnce)
{
    const QModelIndex four = model->index(QStringLiteral(";Rating;4"));
    QItemSelection twice;
    twice.select(four, four);
    twice.append(QItemSelectionRange(four));
    selection->select(twice, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view->refinementString().value(dbs[0]).text, on(12, {"4"}));
}

TEST_F(View, DisplayNamesFollowTheSelection)
{
    selectPaths({";Rating;3", ";Keywords;Animals;Dogs"});
    EXPECT_EQ(view->refinementDisplayStringList(), (QStringList{"3 Stars", "Keywords: Animals; Dogs"}));
}

TEST_F(View, AnUnchangedSelectionTellsNoOne)
{
    BrowseMetaWidget panel(nullptr);
    panel.m_view->setModel(model.get());
    auto* own = new MetaSelectionModel(model.get(), panel.m_view);
    panel.m_view->setSelectionModel(own);
    // The panel is the controller's sole view here; the next check makes sure the tree view is
    // linked, without which no hook would run.
    ContainerSelectionController controller(nullptr, nullptr, &panel, nullptr, nullptr);
    ASSERT_EQ(panel.m_view->controller, &controller);
    Commander* hub = Commander::instance();
    const QModelIndex four = model->index(QStringLiteral(";Rating;4"));

    const int before = hub->count();
    own->select(four, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(hub->count(), before + 1) << "a change is one Change Container step";
    int changes = 0;
    // Connected after the first change, so the count checked below covers the repeated requests
    // alone.
    QObject::connect(own, &QItemSelectionModel::selectionChanged, [&] { ++changes; });
    // Row 4 is already selected, so replacing the selection with it and adding it both predict the
    // same ranges and return before the hooks.
    own->select(four, QItemSelectionModel::ClearAndSelect);
    own->select(four, QItemSelectionModel::Select);
    EXPECT_EQ(hub->count(), before + 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(controller.pendingCommand(), nullptr);

    own->select(QItemSelection(), QItemSelectionModel::Clear);
    EXPECT_EQ(hub->count(), before + 2);
    // An empty request that clears predicts an empty selection, which equals the current one.
    own->select(QItemSelection(), QItemSelectionModel::Clear);
    EXPECT_EQ(hub->count(), before + 2) << "clearing an empty selection";
}

TEST_F(View, WithoutAControllerTheSelectionStillChanges)
{
    ASSERT_EQ(view->controller, nullptr);
    // Set by hand to show that select leaves it alone when there is no controller to read it.
    view->controlClicked = true;
    selection->select(model->index(QStringLiteral(";Rating;4")), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(selection->selectedPaths(), QStringList{";Rating;4"});
    EXPECT_TRUE(view->controlClicked) << "only the controller's hooks consume the flag";
}

TEST_F(View, OnlyControlAloneSetsTheFlag)
{
    view->resize(200, 300);
    view->show();
    const QPoint at = view->visualRect(model->index(QStringLiteral(";Rating"))).center();
    // The flag takes exactly Control: with Shift added it stays false, as mousePressEvent compares
    // the modifiers for equality.
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool flag;
    } cases[] = {{Qt::ControlModifier, true},
                 {Qt::ControlModifier | Qt::ShiftModifier, false},
                 {Qt::NoModifier, false},
                 {Qt::ShiftModifier, false}};
    for (const auto& t : cases) {
        // The press sets the flag but never clears it, so a true from the case before would carry
        // over.
        view->controlClicked = false;
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, t.modifiers);
        QCoreApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, t.modifiers);
        QCoreApplication::sendEvent(view->viewport(), &release);
        EXPECT_EQ(view->controlClicked, t.flag) << int(t.modifiers);
    }
}

TEST_F(View, ForcedSelectionRunsThroughTheFilterAndSetsTheCurrentIndex)
{
    const QModelIndex five = model->index(QStringLiteral(";Rating;5"));
    QItemSelection wanted(five, five);
    view->forceSelection(wanted);
    EXPECT_EQ(selection->selectedPaths(), QStringList{";Rating;5"});
    EXPECT_EQ(view->currentIndex(), five);
    view->forceSelection(QItemSelection());
    EXPECT_TRUE(selection->selectedPaths().isEmpty());
}

TEST_F(View, RefinementUpdateMarksPathsAndClearsTheSelection)
{
    selectPaths({";Rating;4"});
    int emitted = 0;
    // Counts the signal only when it names this view and asks to add.
    QObject::connect(view.get(), &BrowseMetaView::containerSelectionChanged,
                     [&](QWidget* w, bool add) { emitted += w == view.get() && add; });
    view->refinementUpdated({{";Rating;4", true}});
    EXPECT_TRUE(view->refinementChanged);
    EXPECT_EQ(emitted, 1);
    EXPECT_FALSE(selection->hasSelection());
    auto* delegate = dynamic_cast<BrowseDisplayDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->pathsInPlay.keys(), QStringList{";Rating;4"});
}

TEST_F(View, HeightCountsTheVisibleRowsAndThreeMore)
{
    MetaDataModel empty;
    BrowseMetaView none(nullptr, "empty");
    none.setModel(&empty);
    // No first row means no three extra rows either.
    EXPECT_EQ(none.sizeHint().height(), 0);

    const int row = view->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    const int top = model->rowCount();
    // With 5 top rows of 20 pixels this is (3 + 5) * 20 = 160; expanding a node with 4 children
    // makes it (3 + 5 + 4) * 20 = 240.
    EXPECT_EQ(view->sizeHint().height(), (3 + top) * row);
    view->expand(model->index(QStringLiteral(";Rating")));
    EXPECT_EQ(view->sizeHint().height(), (3 + top + model->rowCount(model->index(QStringLiteral(";Rating")))) * row);
}

// A request that leaves as many rows selected as before, but other ones, is a change like any
// other: made, and told once.
TEST_F(View, ARequestLeavingAsManyOtherRowsSelectedIsMadeAndTold)
{
    BrowseMetaWidget panel(nullptr);
    panel.m_view->setModel(model.get());
    auto* own = new MetaSelectionModel(model.get(), panel.m_view);
    panel.m_view->setSelectionModel(own);
    ContainerSelectionController controller(nullptr, nullptr, &panel, nullptr, nullptr);
    ASSERT_EQ(panel.m_view->controller, &controller);
    Commander* hub = Commander::instance();
    auto rows = [this](const QStringList& paths) {
        QItemSelection s;
        for (const QString& p : paths)
            s.append(QItemSelectionRange(model->index(QStringLiteral(";Rating;") + p)));
        return s;
    };
    // Sorted, because a toggle may leave the ranges in another order.
    auto selected = [own] {
        QStringList paths = own->selectedPaths();
        paths.sort();
        return paths.join(QLatin1Char(' '));
    };
    // Before and after, the number of selected rows is equal, so a check by count would miss the
    // change. Toggling 3 and 4 with 3 selected drops 3 and adds 4; toggling 4 and 5 with 3 and 4
    // selected leaves 3 and 5.
    const struct {
        const char* what;
        QStringList from;
        QItemSelectionModel::SelectionFlags command;
        QStringList request;
        QString after;
    } cases[] = {
        {"a toggle of the selected row and another", {"3"}, QItemSelectionModel::Toggle, {"3", "4"}, ";Rating;4"},
        {"a toggle of one selected and one unselected row", {"3", "4"}, QItemSelectionModel::Toggle, {"4", "5"},
         ";Rating;3 ;Rating;5"},
        {"a deselect and a select at once", {"3", "4"}, QItemSelectionModel::Toggle, {"3", "5"},
         ";Rating;4 ;Rating;5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the last case's rows. This and the next request may add steps of their own, so
        // the count is read after them.
        own->select(QItemSelection(), QItemSelectionModel::Clear);
        own->select(rows(c.from), QItemSelectionModel::Select);
        ASSERT_EQ(own->selectedIndexes().size(), c.from.size());
        const int steps = hub->count();
        own->select(rows(c.request), c.command);
        EXPECT_EQ(selected(), c.after);
        EXPECT_EQ(hub->count(), steps + 1) << "the change is one Change Container step";
    }
}

} // namespace
