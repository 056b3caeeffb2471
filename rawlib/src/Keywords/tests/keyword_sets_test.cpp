// Keyword sets against the keyword tree: the sets file (round trip, refused documents, entries
// of vanished keywords, failed saves), entries following renamed, moved and deleted keywords,
// the tree keywords' record of the sets that hold them, direct set operations, hotkey actions
// and applying a set's keywords.
#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordSet.h"
#include "Keywords/CKeywordSetsController.h"
#include "Keywords/CKeywordsController.h"
#include "KeywordTestSupport.h"
#include "ReadOnlyFolder.h"
#include "../../../testsupport/Unprivileged.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

using namespace kwtest;

namespace {

// The keyword sets widget as a set's hotkey sees it.
class SetsWidget : public QObject
{
    Q_OBJECT
public:
    // Names are copied at the moment of activation and kept in order, so comparing the whole list
    // checks which set was activated and how often.
    QStringList activated;
public Q_SLOTS:
    void activateSet(const CKeywordSet* set) { activated << set->name(); }
};

// Gives each test a keyword tree of eight keywords that is already saved to disk. No sets
// controller is made here, because building one reads the sets file and some tests must write that
// file first. A test therefore has to call make() before it uses addSet() or entries().
class KeywordSets : public UserFolder
{
protected:
    void SetUp() override
    {
        UserFolder::SetUp();
        keywords = std::make_unique<CKeywordsController>();
        // Each text lists the levels from the top, split at ";": "Places;Europe;Paris" gives three
        // nested keywords, and "Places;Asia" adds Asia beside Europe under the same Places.
        grow(keywords->getRoot(), {"Places;Europe;Paris", "Places;Asia", "Animals;Dogs;Puppies", "Animals;Cats"});
        keywords->saveKeywords();
    }
    void TearDown() override
    {
        // The sets controller works on the keywords controller it was given and its entries refer
        // to tree keywords, so it has to go first. Both go while the user folder is still in
        // place.
        sets.reset();
        keywords.reset();
        UserFolder::TearDown();
    }
    CKeywordSetsController* make()
    {
        // The new controller is fully built, file reading included, before the assignment deletes
        // the former one. On a second call two controllers thus exist for a moment on the same
        // tree; a test that must not have that resets sets beforehand.
        sets = std::make_unique<CKeywordSetsController>(keywords.get());
        return sets.get();
    }
    // Builds the set completely before handing it over, because adding it to the controller
    // synchronises its entries with the tree. Paths the tree does not know are dropped there, so
    // the set returned can hold fewer entries than were passed in. The controller owns the set
    // from then on, and the pointer is good only until the set is removed or the sets are loaded
    // again.
    CKeywordSet* addSet(const QString& name, const QStringList& paths)
    {
        auto* set = new CKeywordSet(name);
        set->setKeywordList(paths);
        sets->doAddSet(set, -1);
        return set;
    }
    QString file() const { return localeFile("en", "keywordSets.xml"); }
    // A file that cannot be opened reads as an empty array, so a comparison with earlier bytes
    // also notices a file that has disappeared.
    QByteArray bytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The set must exist, as the result of the lookup is used unchecked. Where two sets share a
    // name, this reads the first.
    QStringList entries(const QString& setName) { return sets->findSet(setName)->keywordList(); }
    CKeyword* k(const QString& path) { return keywords->findKeyword(path); }

    // Declared before sets so that, members being destroyed in reverse order, the sets controller
    // would still go first if TearDown() had not already reset both.
    std::unique_ptr<CKeywordsController> keywords;
    std::unique_ptr<CKeywordSetsController> sets;
};

TEST_F(KeywordSets, NoFileNoSets)
{
    // Capturing has to start before make(), since the sets are loaded while the controller is
    // being built. A missing file is logged as a loading error, yet leaves a working controller
    // with no sets.
    LogCapture log;
    make();
    EXPECT_EQ(sets->setCount(), 0);
    EXPECT_TRUE(log.lines().contains("CKeywordSetsController::loadSets - Error loading sets"));
}

TEST_F(KeywordSets, EntriesAsText)
{
    // This set belongs to no controller, so nothing compares its entries with a tree and the paths
    // stay as given, even though no such keywords exist.
    CKeywordSet set("s");
    set.setKeywordList({";Places;Europe", "Plain", ";a;;b"});
    const struct {
        int index;
        const char* name;
        // The entry's name is what follows the last ";", or the whole text if there is none. In
        // ";a;;b" the name is "b", and the empty level in the middle stays in the recorded path.
        const char* path;
    } cases[] = {{0, "Europe", ";Places;Europe"}, {1, "Plain", "Plain"}, {2, "b", ";a;;b"}};
    for (const auto& c : cases) {
        EXPECT_EQ(set.keyword(c.index)->name(), c.name);
        EXPECT_EQ(set.keyword(c.index)->internalPath(), c.path);
        EXPECT_EQ(set.keyword(c.index)->owningSet(), &set);
    }
    EXPECT_EQ(set.keywordList(), (QStringList{";Places;Europe", "Plain", ";a;;b"}));
    EXPECT_EQ(set.findKeyword("Plain"), set.keyword(1));
    // The explicit types choose between removal by text and removal by pointer. The second call
    // finds nothing left to remove and reports false, as does a null pointer.
    EXPECT_TRUE(set.removeKeyword(QString("Plain")));
    EXPECT_FALSE(set.removeKeyword(QString("Plain")));
    EXPECT_FALSE(set.removeKeyword(static_cast<CKeyword*>(nullptr)));

    QObject other;
    // After the removal the set holds Europe and b. Objects that are not keywords and null
    // pointers are passed over without using up a position: x lands at 1, y at 2, and b moves on
    // to 3.
    set.addKeywords({new CKeyword("x", nullptr, false), &other, nullptr, new CKeyword("y", nullptr, false)}, 1);
    QStringList names;
    for (CKeyword* e : set.keywords())
        names << e->name();
    EXPECT_EQ(names, (QStringList{"Europe", "x", "y", "b"}));
}

TEST_F(KeywordSets, FileReadsBackTheSame)
{
    // Markup characters, both kinds of quotes and a character outside ASCII have to survive being
    // written into an XML attribute and read back.
    const QString odd = QString::fromUtf8("Reise & <Stadt> \"x\" 'y' \xe6\x97\x85");
    make();
    CKeywordSet* travel = addSet(odd, {";Places;Europe;Paris", ";Animals;Dogs"});
    travel->setHotkey(QKeySequence("Ctrl+Alt+T"));
    travel->setExpanded(true);
    // Placed between two sets that have entries, so a reader that loses its place at an element
    // without a list would also get the third set wrong.
    addSet("Empty", {});
    addSet("Third", {";Animals;Cats"});
    ASSERT_TRUE(sets->saveSets());

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(bytes(), true));
    const QDomElement empty = doc.documentElement().childNodes().at(1).toElement();
    EXPECT_EQ(empty.tagName(), "CKeywordSet");
    EXPECT_EQ(empty.attribute("name"), "Empty");
    EXPECT_TRUE(empty.firstChildElement("StringList").isNull()) << "a set without entries has no list";
    const QDomElement list = doc.documentElement().firstChildElement().firstChildElement("StringList");
    EXPECT_EQ(list.attribute("name"), "keywordList");
    EXPECT_EQ(list.firstChildElement("li").text(), ";Places;Europe;Paris");

    // The old controller is deleted before the new one reads the file, so what is checked below
    // can only come from the file.
    sets.reset();
    make();
    ASSERT_EQ(sets->setCount(), 3);
    CKeywordSet* read = sets->getSet(0);
    EXPECT_EQ(read->name(), odd);
    EXPECT_EQ(read->hotkey(), QKeySequence("Ctrl+Alt+T"));
    EXPECT_TRUE(read->isExpanded());
    EXPECT_EQ(read->keywordList(), (QStringList{";Places;Europe;Paris", ";Animals;Dogs"}));
    EXPECT_EQ(sets->getSet(1)->keywordCount(), 0);
    EXPECT_FALSE(sets->getSet(1)->isExpanded());
    EXPECT_EQ(sets->getSet(2)->name(), "Third");
    // Synchronised: the entry carries the tree keyword's parent, so its path is the tree's.
    EXPECT_EQ(read->keyword(0)->parent(), k("Places;Europe"));
    EXPECT_EQ(read->keyword(0)->path(), ";Places;Europe;Paris");
}

TEST_F(KeywordSets, RefusedAndPartlyForeignFiles)
{
    // The unknown element sits between two sets. A reader that stopped there would report one set
    // instead of two.
    const QByteArray body = "<CKeywordSet name=\"A\" isExpanded=\"false\" hotkey=\"\"/>"
                            "<Other name=\"skip me\"/>"
                            "<CKeywordSet name=\"B\" isExpanded=\"false\" hotkey=\"\"/>";
    // Only the document type and the version vary while the body stays the same, so a count of 0
    // is due to the header and not to the content.
    auto doc = [&](const char* type, const char* version) {
        return QByteArray("<!DOCTYPE ") + type + ">\n<PropertyScribe xmlns=\"http://x//PropertyScribe/\" version=\"" +
               version + "\">" + body + "</PropertyScribe>";
    };
    const struct {
        const char* what;
        QByteArray bytes;
        int sets;
    } cases[] = {
        {"foreign element skipped", doc("PropertyScribe", "1"), 2},
        {"version 2", doc("PropertyScribe", "2"), 0},
        {"other document type", doc("Keywords", "1"), 0},
        {"not XML", "<<<", 0},
    };
    for (const auto& c : cases) {
        writeFile(file(), c.bytes);
        // Every round builds a new controller, so the zeros expected after the first case cannot
        // be hidden by the two sets that case loaded.
        make();
        EXPECT_EQ(sets->setCount(), c.sets) << c.what;
    }
}

TEST_F(KeywordSets, EntryOfAVanishedKeywordIsGoneAfterLoading)
{
    make();
    addSet("S", {";Places;Asia", ";Places;Atlantis", ";Animals;Cats"});
    EXPECT_EQ(entries("S"), (QStringList{";Places;Asia", ";Animals;Cats"})) << "adding synchronises";
    ASSERT_TRUE(sets->saveSets());
    // Edited by hand: a path the tree does not know.
    QByteArray edited = bytes();
    // Changed in the raw bytes, because a set added through the controller would lose the unknown
    // path before it could be saved.
    edited.replace(";Animals;Cats", ";Animals;Unicorns");
    writeFile(file(), edited);
    make();
    EXPECT_EQ(entries("S"), QStringList{";Places;Asia"});
}

TEST_F(KeywordSets, FailedSaveKeepsTheOldFile)
{
    make();
    addSet("Old", {});
    ASSERT_TRUE(sets->saveSets());
    const QByteArray before = bytes();
    // Without a further set a save that wrongly went through would write the same bytes again, and
    // the comparison at the end would notice nothing.
    addSet("New", {});
    {
        ReadOnlyFolder readOnly(QFileInfo(file()).absolutePath());
        // A superuser can write into a read-only folder, so the save has to run as an ordinary
        // user. The outcome comes back as one number: 0 would be a silent failure, 1 a save
        // without an error line, 3 a save that also logged an error, and 2 is the failure that was
        // reported.
        const int seen = testsupport::runUnprivileged(
            [&] {
                LogCapture log;
                const bool saved = sets->saveSets();
                return (saved ? 1 : 0) |
                       (log.lines().contains("CKeywordSetsController::saveSets - Error saving sets") ? 2 : 0);
            },
            {home.path()});
        // Skipping returns from the whole test, so the comparison of the file's bytes is not
        // reached either.
        if (seen == testsupport::kNoUnprivilegedUser)
            GTEST_SKIP() << "no unprivileged user to save as";
        EXPECT_EQ(seen, 2) << "1: saved into a read-only folder, 2: the failure logged";
    }
    EXPECT_EQ(bytes(), before);
}

TEST_F(KeywordSets, EntriesFollowRenamedMovedAndDeletedKeywords)
{
    make();
    addSet("One", {";Animals;Dogs", ";Animals;Dogs;Puppies", ";Places;Asia"});
    addSet("Two", {";Animals;Dogs;Puppies", ";Animals;Cats"});

    // Renaming one keyword changes the path of everything below it: the Puppies entries in both
    // sets change although Puppies itself was not touched.
    keywords->setKeywordName(k("Animals;Dogs"), "Hounds");
    EXPECT_EQ(entries("One"), (QStringList{";Animals;Hounds", ";Animals;Hounds;Puppies", ";Places;Asia"}));
    EXPECT_EQ(sets->findSet("One")->keyword(0)->name(), "Hounds");
    EXPECT_EQ(entries("Two"), (QStringList{";Animals;Hounds;Puppies", ";Animals;Cats"}));

    // A copy takes over the recorded path of its original, so the records under the renamed
    // keyword are refreshed before the copy for the move is made.
    CKeyword::resetInternalPath(k("Animals;Hounds"));
    ASSERT_TRUE(keywords->moveKeywords({new CKeyword(k("Animals;Hounds"))}, k("Places"), -1));
    EXPECT_EQ(entries("One"), (QStringList{";Places;Hounds", ";Places;Hounds;Puppies", ";Places;Asia"}));
    EXPECT_EQ(sets->findSet("One")->keyword(0)->path(), ";Places;Hounds") << "the entry's parent follows the move";

    // Asia, Hounds and Puppies all lie below Places by now, so removing that one keyword empties
    // the first set and leaves the second with Cats alone.
    keywords->pushRemoveKeywords({k("Places")});
    EXPECT_TRUE(entries("One").isEmpty());
    EXPECT_EQ(entries("Two"), QStringList{";Animals;Cats"});

    // Undo brings the keywords back; their entries stay gone (nothing of a set is undone here).
    Commander::instance()->undo();
    EXPECT_NE(k("Places;Hounds;Puppies"), nullptr);
    EXPECT_TRUE(entries("One").isEmpty());

    // Cats moved up to position 0 when the Puppies entry went. A hotkey given to the tree keyword
    // has to show on the entry as well.
    keywords->setItemHotkey(k("Animals;Cats"), QKeySequence("Ctrl+K"));
    EXPECT_EQ(sets->findSet("Two")->keyword(0)->hotkey(), QKeySequence("Ctrl+K"));
}

TEST_F(KeywordSets, TreeKeywordsRecordEachHoldingSetOnce)
{
    make();
    // The same path twice in one set is allowed and both entries stay, but the tree keyword must
    // record the set once.
    CKeywordSet* one = addSet("One", {";Animals;Cats", ";Animals;Cats"});
    CKeywordSet* two = addSet("Two", {";Animals;Cats", ";Places;Asia"});
    // Adding has already synchronised the sets. Two more runs show that repeating it does not
    // append the same set to a keyword's record again.
    sets->synchronizeKeywords();
    sets->synchronizeKeywords();
    EXPECT_EQ(k("Animals;Cats")->sets(), (QList<CKeywordSet*>{one, two}));

    // Two entries of one path: the set stays recorded until the last goes.
    ASSERT_TRUE(sets->doRemoveKeyword("One", ";Animals;Cats"));
    EXPECT_EQ(k("Animals;Cats")->sets(), (QList<CKeywordSet*>{one, two}));
    ASSERT_TRUE(sets->doRemoveKeyword("One", ";Animals;Cats"));
    EXPECT_EQ(k("Animals;Cats")->sets(), QList<CKeywordSet*>{two});

    // The set is destroyed by this call, so the pointer must not be used afterwards, and both
    // keywords it held have to forget it.
    ASSERT_TRUE(sets->doRemoveSet(two));
    EXPECT_TRUE(k("Animals;Cats")->sets().isEmpty());
    EXPECT_TRUE(k("Places;Asia")->sets().isEmpty()) << "a destroyed set is reached from no keyword";

    // Loading again drops every set; none stays recorded.
    addSet("Three", {";Places;Asia"});
    // Nothing was saved in this test, so loading finds no sets to bring back and the record of
    // Asia must end up empty.
    sets->loadSets();
    EXPECT_TRUE(k("Places;Asia")->sets().isEmpty());
    // Walk every record after the sets are gone (AddressSanitizer would report a dead set here).
    for (CKeywordSet* s : k("Places;Asia")->sets())
        EXPECT_FALSE(s->name().isEmpty());
}

TEST_F(KeywordSets, DirectSetOperationsAndTheirRows)
{
    make();
    // No real count is -1, so the check below fails if the signal never arrives.
    int countSignal = -1;
    QObject::connect(sets.get(), &CKeywordSetsController::setCountChanged, [&](int n) { countSignal = n; });
    for (const char* name : {"A", "B", "C", "D"})
        addSet(name, {});
    EXPECT_EQ(countSignal, 4);
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < sets->setCount(); ++i)
            names << sets->getSet(i)->name();
        return names.join(',');
    };
    sets->doAddSet(new CKeywordSet("E"), 0);
    // A row beyond the end appends, where 99 would otherwise leave a gap after the five sets
    // present.
    sets->doAddSet(new CKeywordSet("F"), 99);
    EXPECT_EQ(order(), "E,A,B,C,D,F");
    // Each case starts from the order the previous one left. From E,A,B,C,D,F, moving C to the top
    // gives C,E,A,B,D,F, and then D gives D,C,E,A,B,F. Row 0 therefore reverses the given order,
    // while row 1 keeps it: D lands at 1 and C behind it at 2.
    const struct {
        QStringList moved;
        int row;
        const char* expected;
    } moves[] = {
        {{"C", "D"}, 0, "D,C,E,A,B,F"},  // each to the top in turn
        {{"D", "C"}, -1, "E,A,B,F,D,C"}, // each to the end in turn
        {{"D", "C"}, 1, "E,D,C,A,B,F"},
    };
    for (const auto& m : moves) {
        QList<CKeywordSet*> list;
        for (const QString& n : m.moved)
            list << sets->findSet(n);
        ASSERT_TRUE(sets->doMoveSets(list, m.row));
        EXPECT_EQ(order(), m.expected) << m.row;
    }
    // Null sets, unknown set names and empty keyword lists are refused with false and need no
    // check by the caller.
    EXPECT_FALSE(sets->doMoveSet(nullptr, 0));
    EXPECT_FALSE(sets->doRemoveSet(nullptr));
    EXPECT_FALSE(sets->doRemoveKeyword("Nope", ";x"));
    EXPECT_FALSE(sets->doAddKeywords({}, sets->findSet("A"), -1));

    // A name shared by two sets finds the first.
    sets->setItemName(sets->findSet("C"), "A");
    EXPECT_EQ(sets->findSet("A"), sets->getSet(2));
    EXPECT_EQ(sets->row(sets->findSet("B")), 4);
    EXPECT_EQ(sets->getSet(6), nullptr);
    EXPECT_EQ(sets->getSet(-1), nullptr);
}

TEST_F(KeywordSets, HotkeyActionsBringTheSetIntoTheWidget)
{
    make();
    CKeywordSet* travel = addSet("Travel", {});
    travel->setHotkey(QKeySequence("Ctrl+Alt+1"));
    addSet("Plain", {});
    SetsWidget widget;
    {
        // Only sets that have a hotkey get an action. Triggering it calls the slot at once, so the
        // result can be read without running events.
        sets->registerActions(&widget);
        ASSERT_NE(travel->action(), nullptr);
        EXPECT_EQ(sets->findSet("Plain")->action(), nullptr);
        QAction* window = travel->action()->action();
        EXPECT_EQ(window->text(), "KWSet: Travel");
        EXPECT_EQ(window->shortcut(), QKeySequence("Ctrl+Alt+1"));
        window->trigger();
        EXPECT_EQ(widget.activated, QStringList{"Travel"});

        sets->setItemName(travel, "Trips");
        EXPECT_EQ(travel->action()->action()->text(), "KWSet: Travel") << "the action keeps the name of its making";

        // A changed hotkey builds a new action, which picks up the name the set has by now; the
        // rename alone did not touch the old one.
        sets->setItemHotkey(travel, QKeySequence("Ctrl+Alt+2"));
        EXPECT_EQ(travel->action()->action()->text(), "KWSet: Trips");
        // The pointer turns null by itself when the action is destroyed. No events run before the
        // check, so the action has to be deleted immediately and not at some later turn of the
        // event loop.
        QPointer<QAction> replaced = travel->action()->action();
        sets->setItemHotkey(travel, QKeySequence());
        EXPECT_EQ(travel->action(), nullptr);
        EXPECT_TRUE(replaced.isNull());
    }
    // The widget goes first: the set is left without an action, not with a dead one.
    auto* gone = new SetsWidget;
    sets->setItemHotkey(travel, QKeySequence("Ctrl+Alt+3"));
    sets->registerActions(gone);
    ASSERT_NE(travel->action(), nullptr);
    delete gone;
    EXPECT_EQ(travel->action(), nullptr);
    // The first widget is still alive, but the controller does not fall back to it once the widget
    // registered last has gone.
    sets->setItemHotkey(travel, QKeySequence("Ctrl+Alt+4"));
    EXPECT_EQ(travel->action(), nullptr) << "no widget registered, no action";
}

TEST_F(KeywordSets, PostingWithNothingSelectedPushesNothing)
{
    make();
    LogCapture log;
    // With no versions selected there is nothing to change, so no command reaches the undo stack,
    // but the trace line is written all the same. Its double space and the quotes belong to the
    // text being compared.
    sets->postKeywords("Places;Europe;Paris, Animals;Dogs");
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_TRUE(log.lines().contains("Sets Added Keywords:  \"Places;Europe;Paris, Animals;Dogs\""))
        << log.lines().join('\n').toStdString();
}

} // namespace

#include "keyword_sets_test.moc"
