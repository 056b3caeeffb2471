// The set commands of both families on the command stack: sequential names, adding sets and
// items at rows, refused adds, moves undone to the exact old order, renames, hotkeys, removals
// with their copies, and the history texts.
#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetCommands.h"
#include "Keywords/CIptcDataSetController.h"
#include "Keywords/CKeywordSetCommands.h"
#include "Keywords/CKeywordsController.h"
#include "KeywordTestSupport.h"

using namespace kwtest;

namespace {

// Each test runs on its own keyword tree and its own set controller, while the command stack is
// one shared instance. Sets prepared with add() bypass that stack, so what a test counts, undoes
// or reads there comes from the calls it makes itself.
class SetCommands : public UserFolder
{
protected:
    void SetUp() override
    {
        UserFolder::SetUp();
        keywords = std::make_unique<CKeywordsController>();
        // The entries the tests put into sets name these nodes by full path with a leading
        // separator: "Animals;Dogs" grown here is ";Animals;Dogs" in a set.
        grow(keywords->getRoot(), {"Places;Europe;Paris", "Animals;Dogs", "Animals;Cats"});
        sets = std::make_unique<CKeywordSetsController>(keywords.get());
    }
    void TearDown() override
    {
        // The stack outlives the test and its commands were made with a pointer to the set
        // controller, so it is emptied while that controller still exists. The set controller goes
        // next because it was built on the keywords controller.
        Commander::instance()->clear();
        sets.reset();
        keywords.reset();
    }
    CKeywordSet* set(const QString& name, const QStringList& paths = {})
    {
        auto* s = new CKeywordSet(name);
        s->setKeywordList(paths);
        return s;
    }
    // Calls doAddSet directly, with no command pushed: after any number of these the stack count
    // is still 0. Row -1 appends, so sets stand in the order they were added.
    void add(const QString& name, const QStringList& paths = {}) { sets->doAddSet(set(name, paths), -1); }
    QString order()
    {
        QStringList names;
        for (int i = 0; i < sets->setCount(); ++i)
            names << sets->getSet(i)->name();
        return names.join(',');
    }
    // Builds a loose entry as a drop would deliver it: for ";Animals;Dogs" the name is "Dogs" and
    // the internal path is the whole string. The caller owns it until an add takes it over.
    QObject* entry(const QString& path)
    {
        auto* e = new CKeyword(path.split(';').last(), nullptr, false);
        e->setInternalPath(path);
        return e;
    }
    BUndoStack* stack() { return Commander::instance(); }
    // Asks for the entry at count - 1, so at least one command must have been pushed before.
    QString lastText() { return stack()->text(stack()->count() - 1); }

    std::unique_ptr<CKeywordsController> keywords;
    std::unique_ptr<CKeywordSetsController> sets;
};

TEST_F(SetCommands, SequentialNames)
{
    // The second case shows that a free base name is given unchanged even when a numbered one
    // exists. The last shows that case matters: "travel" does not occupy "Travel".
    const struct {
        QStringList present;
        const char* wanted;
        const char* given;
    } cases[] = {
        {{"New Set", "New Set 2"}, "New Set", "New Set 3"},
        {{"New Set 2"}, "New Set", "New Set"},
        {{"Travel"}, "Travel", "Travel 2"},
        {{"Travel", "Travel 2", "Travel 3"}, "Travel", "Travel 4"},
        {{"travel"}, "Travel", "Travel"},
    };
    for (const auto& c : cases) {
        // Loading again drops the sets of the previous case. Without it "New Set" from the first
        // case would still be held in the second, and the answer would be "New Set 3".
        sets->loadSets();
        for (const QString& n : c.present)
            add(n);
        EXPECT_EQ(CKWSetAddCmd::sequentialName(sets.get(), c.wanted), c.given) << c.wanted;
    }
}

TEST_F(SetCommands, NewSetIsAppendedAndUndone)
{
    add("New Set");
    add("New Set 2");
    // The command is given no name and finds one itself: "New Set" and "New Set 2" are taken, so
    // it adds "New Set 3".
    stack()->push(new CKWSetAddCmd(sets.get()));
    EXPECT_EQ(order(), "New Set,New Set 2,New Set 3");
    EXPECT_EQ(lastText(), "add keyword set");
    stack()->undo();
    EXPECT_EQ(order(), "New Set,New Set 2");
    stack()->redo();
    EXPECT_EQ(order(), "New Set,New Set 2,New Set 3");
}

TEST_F(SetCommands, DroppedSetsGetFreeNamesAndLandAtTheirRow)
{
    add("Travel", {";Places;Europe;Paris"});
    add("Pets");
    ASSERT_TRUE(sets->addSets({set("Travel", {";Animals;Dogs"})}, 1));
    EXPECT_EQ(order(), "Travel,Travel 2,Pets");
    // Only the name changes on a clash; the dropped set keeps its entries.
    EXPECT_EQ(sets->findSet("Travel 2")->keywordList(), QStringList{";Animals;Dogs"});
    // Back to "Travel,Pets", the state from which each of the following adds is worked out.
    stack()->undo();

    // Free names are made against the sets held, not among the dropped ones.
    ASSERT_TRUE(sets->addSets({set("Trip"), set("Trip")}, 1));
    EXPECT_EQ(order(), "Travel,Trip,Trip,Pets");
    EXPECT_EQ(lastText(), "add keyword sets");
    stack()->undo();
    EXPECT_EQ(order(), "Travel,Pets");

    // Below the list each is appended in turn: reverse order. Between two sets: their order.
    ASSERT_TRUE(sets->addSets({set("X"), set("Y"), set("Z")}, -1));
    EXPECT_EQ(order(), "Travel,Pets,Z,Y,X");
    stack()->undo();
    ASSERT_TRUE(sets->addSets({set("X"), set("Y"), set("Z")}, 1));
    EXPECT_EQ(order(), "Travel,X,Y,Z,Pets");
}

TEST_F(SetCommands, RefusedAdds)
{
    add("Travel");
    // This object lives on the stack, like the set named "wrong" below, so a refused add that
    // deleted objects of another class would free memory it does not own.
    QObject notASet;
    const struct {
        // In the null case a good set comes first, yet nothing is added: one bad object refuses
        // the whole list.
        const char* what;
        QList<QObject*> objects;
    } sets_[] = {{"nothing", {}}, {"a null", {set("A"), nullptr}}, {"another class", {&notASet}}};
    for (const auto& c : sets_)
        EXPECT_FALSE(sets->addSets(c.objects, -1)) << c.what;
    EXPECT_FALSE(sets->addKeywords({}, sets->findSet("Travel"), -1));
    EXPECT_FALSE(sets->addKeywords({&notASet}, sets->findSet("Travel"), -1));
    // A refused add still takes over the objects of its class; the others stay with the caller.
    CKeywordSet wrong("wrong");
    EXPECT_FALSE(sets->addKeywords({entry(";Animals;Dogs"), &wrong}, sets->findSet("Travel"), -1));
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(order(), "Travel");
    // A move takes nothing over.
    std::unique_ptr<QObject> moved(entry(";Animals;Dogs"));
    // The entry belongs to no set, so there is nothing to move. The unique_ptr still owns it
    // afterwards and would free it a second time if the call had taken it.
    EXPECT_FALSE(sets->moveKeywords({moved.get()}, sets->findSet("Travel"), 0));
    EXPECT_FALSE(sets->removeKeywords({}));
}

TEST_F(SetCommands, AddingKeywordsAndUndoingRemovesTheFirstEntryOfThePath)
{
    add("Travel", {";Animals;Dogs", ";Places;Europe;Paris"});
    // The set already holds ";Animals;Dogs", and a second entry with that path is accepted; both
    // new entries go in from row 1 in their given order.
    ASSERT_TRUE(sets->addKeywords({entry(";Animals;Dogs"), entry(";Animals;Cats")}, sets->findSet("Travel"), 1));
    EXPECT_EQ(lastText(), "add keywords to set");
    EXPECT_EQ(sets->findSet("Travel")->keywordList(),
              (QStringList{";Animals;Dogs", ";Animals;Dogs", ";Animals;Cats", ";Places;Europe;Paris"}));
    // The two Dogs entries have equal paths, so the path list alone cannot tell which one an undo
    // removed. The pointer to the added one can.
    CKeyword* second = sets->findSet("Travel")->keyword(1);
    stack()->undo();
    EXPECT_EQ(sets->findSet("Travel")->keywordList(), (QStringList{";Animals;Dogs", ";Places;Europe;Paris"}));
    // Undo looks for the path and takes the first match, which is the entry that was there before
    // the add. The added one slides from row 1 to row 0.
    EXPECT_EQ(sets->findSet("Travel")->keyword(0), second) << "the first entry of the path went";

    // The target set is found by name at every run.
    stack()->redo();
    // Renames without a command, so the stack still has the add as its last done step.
    sets->setItemName(sets->findSet("Travel"), "Elsewhere");
    stack()->undo();
    EXPECT_EQ(stack()->index(), 1) << "an undo whose set is gone fails and stays";
}

TEST_F(SetCommands, MovesUndoToTheExactOldOrder)
{
    for (const char* n : {"A", "B", "C", "D", "E"})
        add(n);
    // The sets are passed as D, B but land as B, D: their order in the list counts, not the order
    // of the argument.
    ASSERT_TRUE(sets->moveSets({sets->findSet("D"), sets->findSet("B")}, 0));
    EXPECT_EQ(order(), "B,D,A,C,E");
    EXPECT_EQ(lastText(), "move keyword sets");
    stack()->undo();
    EXPECT_EQ(order(), "A,B,C,D,E");
    // A goes to row 3, giving B,C,D,A,E, then B to row 4, giving C,D,A,E,B. Taking B out from
    // above A shifts A up to row 2, so the two do not end up side by side.
    ASSERT_TRUE(sets->moveSets({sets->findSet("A"), sets->findSet("B")}, 3));
    EXPECT_EQ(order(), "C,D,A,E,B") << "set i goes to the row plus i";
    stack()->undo();
    EXPECT_EQ(order(), "A,B,C,D,E");
    // A moved set that is gone fails the redo and moves nothing.
    sets->moveSets({sets->findSet("E")}, 0);
    stack()->undo();
    // The direct rename pushes nothing, so the undone move can still be redone; it then finds no
    // set called "E".
    sets->setItemName(sets->findSet("E"), "Gone");
    stack()->redo();
    EXPECT_EQ(order(), "A,B,C,D,Gone");
}

TEST_F(SetCommands, RenameUndoGoesToTheFirstSetOfTheName)
{
    add("Alpha");
    add("Beta");
    sets->setName(sets->findSet("Beta"), "Beta");
    EXPECT_EQ(stack()->count(), 0) << "the same name pushes nothing";
    // Unlike an add, a rename does not look for a free name, so two sets may carry the same one.
    sets->setName(sets->findSet("Beta"), "Alpha");
    EXPECT_EQ(order(), "Alpha,Alpha");
    EXPECT_EQ(lastText(), "rename set");
    // Undo searches for "Alpha" and meets the set at row 0 first, so that one becomes "Beta" and
    // the set that was renamed keeps "Alpha".
    stack()->undo();
    EXPECT_EQ(order(), "Beta,Alpha");
}

TEST_F(SetCommands, HotkeyCommand)
{
    add("Travel");
    CKeywordSet* travel = sets->findSet("Travel");
    sets->setHotkey(travel, QKeySequence("Ctrl+1"));
    EXPECT_EQ(travel->hotkey(), QKeySequence("Ctrl+1"));
    EXPECT_EQ(lastText(), "Set shortcut");
    // Setting the shortcut the set already has pushes no command, so the count stays at 1 and a
    // single undo clears it.
    sets->setHotkey(travel, QKeySequence("Ctrl+1"));
    EXPECT_EQ(stack()->count(), 1);
    stack()->undo();
    EXPECT_TRUE(travel->hotkey().isEmpty());
}

TEST_F(SetCommands, RemovalRestoresCopiesAtTheirRows)
{
    add("A", {";Animals;Dogs"});
    add("B", {";Places;Europe;Paris", ";Animals;Cats"});
    add("C", {";Animals;Cats", ";Animals;Dogs"});
    CKeywordSet* b = sets->findSet("B");
    b->setExpanded(true);
    // Set directly, without a command. Shortcut and expanded state are given to B beforehand to
    // see that both come back with it.
    sets->setItemHotkey(b, QKeySequence("Ctrl+B"));
    CKeywordSet* c = sets->findSet("C");
    QList<CKeywordSet*> removed{b};
    // B's own entry goes with B; C's second entry is removed on its own.
    QList<CKeyword*> items{b->keyword(1), c->keyword(1)};
    stack()->push(new CKWSetRemoveCmd(sets.get(), removed, items));
    EXPECT_EQ(lastText(), "remove keyword sets");
    EXPECT_EQ(order(), "A,C");
    EXPECT_EQ(sets->findSet("C")->keywordList(), QStringList{";Animals;Cats"});

    stack()->undo();
    EXPECT_EQ(order(), "A,B,C");
    // B is looked up again because undo puts back a copy; the old pointer must not be used after
    // the removal.
    CKeywordSet* back = sets->findSet("B");
    EXPECT_EQ(back->keywordList(), (QStringList{";Places;Europe;Paris", ";Animals;Cats"}));
    EXPECT_EQ(back->hotkey(), QKeySequence("Ctrl+B"));
    EXPECT_TRUE(back->isExpanded());
    EXPECT_EQ(sets->findSet("C")->keywordList(), (QStringList{";Animals;Cats", ";Animals;Dogs"}));
    // The redo has to remove the copy that undo made, not the first B, and the undo after it has
    // to bring B back once more.
    stack()->redo();
    EXPECT_EQ(order(), "A,C");
    stack()->undo();
    EXPECT_EQ(order(), "A,B,C");
}

TEST_F(SetCommands, PruneLeavesOutEntriesOfRemovedSets)
{
    add("A", {";Animals;Dogs"});
    add("B", {";Animals;Dogs", ";Animals;Cats"});
    CKeywordSet* a = sets->findSet("A");
    CKeywordSet* b = sets->findSet("B");
    // B's Dogs entry has the path of an entry of the removed set A: left out too.
    const QList<CKeyword*> kept = CKWSetRemoveCmd::pruneKeywords(sets.get(), {a}, {b->keyword(0), b->keyword(1)});
    // Paths are compared, not owners: A holds only Dogs, so B's Cats entry at index 1 is the one
    // left to remove singly.
    EXPECT_EQ(kept, QList<CKeyword*>{b->keyword(1)});
}

// The metadata set family shares the commands; its texts and operations are its own.
class IptcSetCommands : public UserFolder
{
protected:
    void SetUp() override
    {
        UserFolder::SetUp();
        data.loadIptcData();
        sets = std::make_unique<CIptcDataSetController>(&data);
    }
    void TearDown() override
    {
        Commander::instance()->clear();
        sets.reset();
    }
    // Sets only the key and the path, with a leading separator: "Headline" becomes ";Headline".
    // The display label checked later comes from the add, not from here.
    QObject* member(const QString& key)
    {
        auto* m = new CIptcData(key, nullptr);
        m->setInternalPath(";" + key);
        return m;
    }
    BUndoStack* stack() { return Commander::instance(); }
    QString lastText() { return stack()->text(stack()->count() - 1); }

    // Declared before the set controller that points to it, so it is also destroyed after it.
    CIptcDataController data;
    std::unique_ptr<CIptcDataSetController> sets;
};

TEST_F(IptcSetCommands, FamilyRunsAndTexts)
{
    stack()->push(new CIptcDataSetAddCmd(sets.get()));
    EXPECT_EQ(lastText(), "add Iptc Data set");
    stack()->push(new CIptcDataSetAddCmd(sets.get()));
    EXPECT_EQ(sets->getSet(1)->name(), "New Set 2");
    CIptcDataSet* first = sets->getSet(0);
    ASSERT_TRUE(sets->addIptcData({member("Headline"), member("Credit")}, first, -1));
    EXPECT_EQ(lastText(), "add IptcData to set");
    EXPECT_EQ(first->iptcDataList(), (QStringList{";Headline", ";Credit"}));
    EXPECT_EQ(first->members().at(0)->displayLabel(), "IPTC:Headline") << "added members are synchronised";
    // Dropped at row 0 while "New Set" and "New Set 2" are held, so the first becomes "New Set 3"
    // and "X" keeps its name.
    ASSERT_TRUE(sets->addSets({new CIptcDataSet("New Set"), new CIptcDataSet("X")}, 0));
    EXPECT_EQ(lastText(), "add Iptc Data sets");
    EXPECT_EQ(sets->getSet(0)->name(), "New Set 3");
    // One set gives the singular text, two in the next move give the plural.
    sets->moveSets({sets->findSet("X")}, -1);
    EXPECT_EQ(lastText(), "move IptcData set");
    sets->moveSets({sets->findSet("X"), sets->findSet("New Set")}, 0);
    EXPECT_EQ(lastText(), "move IptcData sets");
    sets->setName(sets->findSet("X"), "Credits");
    EXPECT_EQ(lastText(), "rename set");
    QList<CIptcDataSet*> gone{first};
    QList<CIptcData*> none;
    // The push runs the removal, so the set is searched by name from here on and the earlier
    // pointer is left alone.
    stack()->push(new CIptcDataSetRemoveCmd(sets.get(), gone, none));
    EXPECT_EQ(lastText(), "remove Iptc Data sets");
    EXPECT_EQ(sets->findSet("New Set"), nullptr);
    stack()->undo();
    EXPECT_EQ(sets->findSet("New Set")->iptcDataList(), (QStringList{";Headline", ";Credit"}));
    // An empty list is refused even with no target set, so the null is harmless here.
    EXPECT_FALSE(sets->moveIptcData({}, nullptr, 0));
    EXPECT_FALSE(sets->removeIptcData({}));
}

TEST(SetCommandTexts, SingularAndPlural)
{
    // Takes a temporary command, reads its text and lets it go at once. The commands are never
    // pushed, so none of them runs.
    auto text = [](BUndoCommand&& c) { return c.text(); };
    CKeywordSet travel("Travel");
    CIptcDataSet credits("Credits");
    auto kw = [] { return static_cast<QObject*>(new CKeyword("k", nullptr, false)); };
    auto ks = [] { return static_cast<QObject*>(new CKeywordSet("s")); };
    auto im = [] { return static_cast<QObject*>(new CIptcData("i", nullptr)); };
    // No controller is reached while only texts are made.
    CKeywordSetsController* none = nullptr;
    CIptcDataSetController* noIptc = nullptr;
    QObject* keep = ks();
    QObject* keepIptc = new CIptcDataSet("i");
    // The texts are stored as QString because the commands they came from are gone before the loop
    // compares them. One object against two picks "keyword" or "keywords".
    const struct {
        QString got;
        const char* expected;
    } cases[] = {
        {text(CKWSetAddKeywordCmd(none, &travel, {kw()}, -1)), "add keyword to set"},
        {text(CKWSetAddKeywordCmd(none, &travel, {kw(), kw()}, -1)), "add keywords to set"},
        {text(CIptcDataSetAddIptcDataCmd(noIptc, &credits, {im(), im()}, -1)), "add IptcData to set"},
        {text(CKWSetHotkeyCmd(none, &travel, QKeySequence())), "Set shortcut"},
        {text(CKWSetNameCmd(none, &travel, "T")), "rename set"},
        {text(CIptcDataSetNameCmd(noIptc, &credits, "T")), "rename set"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    delete keep;
    delete keepIptc;
}

} // namespace
