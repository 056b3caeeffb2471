// The keyword tree: paths, lookups over split paths (levels whose names hold ";", equal names),
// insertion rows, re-filing on rename, taking and removing subtrees, and deep copies.
#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordAction.h"
#include "Keywords/CKeywordsController.h"
#include "KeywordTestSupport.h"

using namespace kwtest;

namespace {

// Splits the text into a list of its own because find() consumes the list it is given. It returns
// null if the path leads nowhere, and a level whose name itself holds ";" is still found, as
// find() joins segments.
CKeyword* at(CKeyword& root, const QString& path)
{
    QStringList parts = path.split(QLatin1Char(';'));
    return root.find(parts);
}

TEST(KeywordTree, PathsAreTheLevelsBelowTheUnnamedRoot)
{
    CKeyword root(QString(), nullptr, true);
    grow(&root, {"Animals;Dogs;Puppies", "Places"});
    EXPECT_TRUE(root.path().isEmpty());
    EXPECT_FALSE(root.path().isNull()) << "the root's path is an empty text, not a missing one";
    EXPECT_EQ(root.row(), 0);
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {{"Animals", ";Animals"}, {"Animals;Dogs", ";Animals;Dogs"},
                 {"Animals;Dogs;Puppies", ";Animals;Dogs;Puppies"}, {"Places", ";Places"}};
    for (const auto& c : cases) {
        CKeyword* k = at(root, c.path);
        ASSERT_NE(k, nullptr) << c.path;
        EXPECT_EQ(k->path(), c.expected);
    }
    // The path is put together from the parents, so without one even the keyword's own name does
    // not appear in it.
    CKeyword loose("Loose", nullptr, false);
    EXPECT_TRUE(loose.path().isEmpty()) << "a keyword outside the tree has no path";
}

TEST(KeywordTree, FindResolvesSegmentsJoinedNamesAndEqualNames)
{
    CKeyword root(QString(), nullptr, true);
    // Built by hand, since a ";" in a path given to grow() would start a new level. Naming the
    // parent in the constructor does not file the keyword there; addChild() does.
    auto* semi = new CKeyword("a;b", &root, false);
    root.addChild(semi, -1);
    semi->addChild(new CKeyword("c", semi, false), -1);
    auto* earlierDogs = new CKeyword("Dogs", &root, false);
    root.addChild(earlierDogs, -1);
    // Puppies exists only below the earlier Dogs. The path to it can be resolved only if the
    // search goes back to that one after failing in the later Dogs.
    auto* puppies = new CKeyword("Puppies", earlierDogs, false);
    earlierDogs->addChild(puppies, -1);
    auto* laterDogs = new CKeyword("Dogs", &root, false);
    root.addChild(laterDogs, -1);
    auto* x = new CKeyword("x;y;z", &root, false);
    root.addChild(x, -1);

    const struct {
        QStringList segments;
        CKeyword* expected;
    } cases[] = {
        {{}, nullptr},
        {{"a", "b"}, semi},            // no keyword "a": the two segments name one level
        {{"a", "b", "c"}, semi->childKeyword(0)},
        {{"x", "y", "z"}, x},          // three segments joined
        {{"Dogs"}, laterDogs},         // the one filed last
        {{"Dogs", "Puppies"}, puppies}, // the earlier one when the later cannot resolve the rest
        {{"Dogs", "Kittens"}, nullptr},
        {{"Cats"}, nullptr},
        {{"a"}, nullptr},
    };
    for (const auto& c : cases) {
        // find() removes elements from the list, so it gets a copy and the table entry stays whole
        // for the message.
        QStringList segments = c.segments;
        EXPECT_EQ(root.find(segments), c.expected) << c.segments.join('|').toStdString();
    }
    // One segment is gone after the call even though the search went two levels down. A caller
    // that still needs the full path has to keep its own copy.
    QStringList consumed{"Dogs", "Puppies"};
    root.find(consumed);
    EXPECT_EQ(consumed, QStringList{"Puppies"}) << "the caller's list loses its first element";
}

TEST(KeywordTree, InsertionRows)
{
    // Starting from X,Y, a negative index, the number of children and anything larger all append.
    // Only 0 and 1 place the new keyword in front of an existing one.
    const struct {
        int index;
        const char* expected;
    } single[] = {{-1, "X,Y,N"}, {2, "X,Y,N"}, {7, "X,Y,N"}, {0, "N,X,Y"}, {1, "X,N,Y"}};
    for (const auto& c : single) {
        CKeyword root(QString(), nullptr, true);
        grow(&root, {"X", "Y"});
        // Created without a parent: addChild() has to fill that in, which is checked below.
        root.addChild(new CKeyword("N", nullptr, false), c.index);
        EXPECT_EQ(childNames(&root), c.expected) << c.index;
        EXPECT_EQ(root.findChild("N").value(0)->parent(), &root);
    }
    const struct {
        int index;
        const char* expected;
    } many[] = {{1, "X,A,B,C,Y"}, {0, "A,B,C,X,Y"}, {2, "X,Y,A,B,C"}, {-1, "X,Y,A,B,C"}};
    for (const auto& c : many) {
        CKeyword root(QString(), nullptr, true);
        grow(&root, {"X", "Y"});
        QList<QObject*> list{new CKeyword("A", nullptr, false), nullptr, new CKeyword("B", nullptr, false),
                             new CKeyword("C", nullptr, false)};
        QObject notAKeyword;
        // The list is now A, null, a plain object, B, C. The two that are not keywords must not
        // leave gaps: at index 1 the keywords take rows 1 to 3 and Y moves to 4.
        list.insert(2, &notAKeyword);
        root.addChildren(list, c.index);
        EXPECT_EQ(childNames(&root), c.expected) << c.index;
        EXPECT_EQ(root.childKeyword(root.childCount() - 1)->row(), root.childCount() - 1);
    }
}

TEST(KeywordTree, RenameRefilesAndTakeOrRemoveDetaches)
{
    CKeyword root(QString(), nullptr, true);
    grow(&root, {"Animals;Dogs;Puppies", "Animals;Cats"});
    CKeyword* animals = at(root, "Animals");
    CKeyword* dogs = at(root, "Animals;Dogs");
    // The parent looks up its children by name, so a rename has to move the keyword to its new
    // name there. Otherwise the old name would still find it and the new one would not.
    dogs->setName("Hounds");
    EXPECT_EQ(animals->findChild("Hounds"), QList<CKeyword*>{dogs});
    EXPECT_TRUE(animals->findChild("Dogs").isEmpty());
    EXPECT_EQ(at(root, "Animals;Hounds;Puppies")->name(), "Puppies");

    // A loose keyword with a recorded parent is not re-filed in that parent.
    CKeyword entry("Cats", animals, false);
    entry.setName("Lions");
    EXPECT_TRUE(animals->findChild("Lions").isEmpty());

    // Ownership returns to the caller, who deletes the subtree below. The parent field still names
    // the former parent, so it does not prove membership; a row of -1 shows that the keyword is no
    // longer among the children.
    EXPECT_EQ(animals->takeChild(dogs), dogs);
    EXPECT_EQ(dogs->parent(), animals) << "taking leaves the parent field";
    EXPECT_EQ(dogs->row(), -1);
    EXPECT_TRUE(animals->findChild("Hounds").isEmpty());
    EXPECT_EQ(shape(dogs), "Hounds(Puppies)");
    delete dogs;

    animals->removeChild(at(root, "Animals;Cats"));
    EXPECT_EQ(animals->childCount(), 0);
    EXPECT_EQ(animals->takeChild(nullptr), nullptr);
}

TEST(KeywordTree, CopiesAreDeepAndLoose)
{
    CKeyword root(QString(), nullptr, true);
    grow(&root, {"Animals;Dogs;Puppies", "Animals;Cats"});
    CKeyword* animals = at(root, "Animals");
    CKeyword* dogs = at(root, "Animals;Dogs");
    // Set on a keyword one level below the one being copied, so the checks cover the copying of
    // children and not just of the top keyword.
    dogs->setPrivate(true);
    dogs->setExpanded(true);
    dogs->setHotkey(QKeySequence("Ctrl+D"));
    // Writes the current path into the record of the keyword and everything below it. Copies carry
    // this record along, and it still tells where they came from when they have no place in the
    // tree.
    CKeyword::resetInternalPath(animals);
    EXPECT_EQ(at(root, "Animals;Dogs;Puppies")->internalPath(), ";Animals;Dogs;Puppies");

    // Name, flags, hotkey, recorded path and children are copied. Parent, action and the record of
    // sets are not, as those tie the original to its place.
    CKeyword copy(animals);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.action(), nullptr);
    EXPECT_TRUE(copy.sets().isEmpty());
    EXPECT_EQ(shape(&copy), "Animals(Dogs(Puppies),Cats)");
    CKeyword* copiedDogs = copy.findChild("Dogs").value(0);
    ASSERT_NE(copiedDogs, nullptr);
    EXPECT_NE(copiedDogs, dogs);
    EXPECT_EQ(copiedDogs->parent(), &copy);
    EXPECT_TRUE(copiedDogs->isPrivate());
    EXPECT_TRUE(copiedDogs->isExpanded());
    EXPECT_EQ(copiedDogs->hotkey(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(copiedDogs->internalPath(), ";Animals;Dogs");
    EXPECT_EQ(copiedDogs->childKeyword(0)->internalPath(), ";Animals;Dogs;Puppies");
    EXPECT_EQ(copiedDogs->childKeyword(0)->parent(), copiedDogs);

    CKeyword* made = CKeyword::createKeyword();
    EXPECT_TRUE(made->name().isEmpty());
    EXPECT_FALSE(made->isPrivate());
    // A keyword made this way has no recorded path at all, which differs from the root's path, an
    // empty but existing text.
    EXPECT_TRUE(made->internalPath().isNull());
    delete made;
}

// A set entry refers to a tree keyword's parent without being its child: when that parent goes,
// the entry must not be left pointing at it.
TEST(KeywordTree, LooseKeywordForgetsADeletedParent)
{
    auto* parent = new CKeyword("Places", nullptr, false);
    CKeyword entry("Paris", parent, false);
    // The entry is not among the parent's children, so deleting the parent does not delete it. Its
    // pointer has to be cleared instead, and its path is empty from then on.
    delete parent;
    EXPECT_EQ(entry.parent(), nullptr);
    EXPECT_TRUE(entry.path().isEmpty());
}

TEST(KeywordTree, ActionShowsTheNameOfItsMaking)
{
    app();
    // Another test in the same program may have made the globals already, so they are created only
    // if absent and are kept afterwards.
    if (!globals)
        globals = new Globals;
    CKeywordsController* controller = nullptr; // an action needs no controller to be made
    CKeyword dogs("Dogs", nullptr, false);
    dogs.setHotkey(QKeySequence("Ctrl+Shift+D"));
    auto* action = new CKeywordAction(&dogs, controller);
    // The keyword takes over the action here; setting a null action further down deletes it
    // together with its window action.
    dogs.setAction(action);
    dogs.setName("Hounds");
    EXPECT_EQ(action->action()->text(), "KW: Dogs");
    EXPECT_EQ(action->action()->shortcut(), QKeySequence("Ctrl+Shift+D"));
    EXPECT_EQ(action->action()->shortcutContext(), Qt::WindowShortcut);
    QPointer<QAction> window = action->action();
    dogs.setAction(nullptr);
    EXPECT_TRUE(window.isNull()) << "the window action goes with its keyword action";
}

} // namespace
