// The undoable keyword commands on the command stack: new and dropped keywords, moves (refused
// ones, undo to the old parents and rows, reverse order at one row), renames, private flags,
// hotkeys, removals with their snapshots, and the history texts.
#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordCommands.h"
#include "Keywords/CKeywordsController.h"
#include "KeywordTestSupport.h"

using namespace kwtest;

namespace {

// Every test starts from Animals(Dogs(Puppies,Hounds),Cats), Places(Europe,Asia), Things, with an
// empty command stack; the counts and indexes checked below rely on that.
class KeywordCommands : public UserFolder
{
protected:
    void SetUp() override
    {
        UserFolder::SetUp();
        controller = std::make_unique<CKeywordsController>();
        root = controller->getRoot();
        grow(root, {"Animals;Dogs;Puppies", "Animals;Dogs;Hounds", "Animals;Cats", "Places;Europe", "Places;Asia",
                    "Things"});
    }
    // Looks the path up in the present tree, with or without a leading ";". Tests call it again
    // after a move, removal or undo instead of holding on to an earlier pointer.
    CKeyword* k(const QString& path) { return controller->findKeyword(path); }
    // A dragged copy, as a drop rebuilds it: the subtree with its internal paths.
    QObject* dragged(const QString& path)
    {
        // Has to come before the copy: the copy stands outside the tree, and the internal path it
        // takes along is what tells a move which keyword is meant.
        CKeyword::resetInternalPath(k(path));
        return new CKeyword(k(path));
    }
    BUndoStack* stack() { return Commander::instance(); }
    // Reads the newest entry by count, not by index, so an undone command still gives its text.
    // The stack must hold at least one command.
    QString lastText() { return stack()->text(stack()->count() - 1); }

    std::unique_ptr<CKeywordsController> controller;
    CKeyword* root = nullptr;
};

TEST_F(KeywordCommands, NewKeywordTakesTheFirstFreeNumber)
{
    CKeyword* things = k("Things");
    // The plain name, 2 and 4 are taken, so the next is 3. The new keyword still goes to the end:
    // rows follow the order of adding, not the number.
    grow(things, {"New Keyword", "New Keyword 2", "New Keyword 4"});
    controller->pushAddKeyword(things);
    EXPECT_EQ(childNames(things), "New Keyword,New Keyword 2,New Keyword 4,New Keyword 3");
    EXPECT_EQ(lastText(), "add keyword");
    EXPECT_TRUE(k(";Things;New Keyword 3")->internalPath().isNull()) << "a new keyword applies its present path";
    stack()->undo();
    EXPECT_EQ(childNames(things), "New Keyword,New Keyword 2,New Keyword 4");
    stack()->redo();
    EXPECT_EQ(childNames(things), "New Keyword,New Keyword 2,New Keyword 4,New Keyword 3");
    // Numbers are counted among the children of one parent: the root has no "New Keyword" yet, so
    // the name comes without a number although Things has four of them.
    controller->pushAddKeyword(root);
    EXPECT_EQ(childNames(root), "Animals,Places,Things,New Keyword");
}

TEST_F(KeywordCommands, DroppedKeywordsAreCopiedAtTheRowOrRefused)
{
    CKeyword* places = k("Places");
    auto* france = new CKeyword("France", nullptr, false);
    france->addChild(new CKeyword("Paris", france, false), -1);
    // Row 1 lies between Europe and Asia. The dropped keywords keep their list order, France at
    // row 1 and Spain at row 2, unlike keywords moved to one row.
    EXPECT_TRUE(controller->addKeywords({france, new CKeyword("Spain", nullptr, false)}, places, 1));
    EXPECT_EQ(shape(places), "Places(Europe,France(Paris),Spain,Asia)");
    EXPECT_EQ(lastText(), "add keywords");
    CKeyword* inserted = k("Places;France");
    EXPECT_NE(inserted, france) << "the tree gets copies, the command keeps its own";
    stack()->undo();
    EXPECT_EQ(shape(places), "Places(Europe,Asia)");
    stack()->redo();
    EXPECT_EQ(shape(places), "Places(Europe,France(Paris),Spain,Asia)");

    // Counted after the redo, so Places holds Asia again for the name clash below, and a refused
    // drop that still pushed a command would show.
    const int steps = stack()->count();
    const struct {
        const char* what;
        QList<QObject*> objects;
        CKeyword* parent;
    } refused[] = {
        {"a second child of the same name", {new CKeyword("Asia", nullptr, false)}, places},
        {"no parent", {new CKeyword("Mars", nullptr, false)}, nullptr},
        {"nothing dropped", {}, places},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(controller->addKeywords(c.objects, c.parent, -1)) << c.what;
        EXPECT_EQ(stack()->count(), steps) << c.what;
    }
}

TEST_F(KeywordCommands, RefusedMoves)
{
    // Named Europe but carrying the path of Cats. Places has no Cats, so the clash comes from the
    // name of the dragged object, not from the keyword its path points to.
    auto* sameName = new CKeyword("Europe", nullptr, false);
    sameName->setInternalPath(";Animals;Cats");
    const struct {
        const char* what;
        QObject* object;
        const char* parent;
    } cases[] = {
        {"within its own parent", dragged("Places;Asia"), "Places"},
        {"under itself", dragged("Animals;Dogs"), "Animals;Dogs"},
        {"under its own descendant", dragged("Animals"), "Animals;Dogs;Hounds"},
        {"beside a child of the same name", sameName, "Places"},
    };
    const QString before = shape(root);
    for (const auto& c : cases) {
        EXPECT_FALSE(controller->moveKeywords({c.object}, k(c.parent), 0)) << c.what;
        EXPECT_EQ(shape(root), before) << c.what;
        EXPECT_EQ(stack()->count(), 0) << c.what;
    }
    // The controller refuses such a move on its own too.
    EXPECT_FALSE(controller->doMoveKeyword(k("Animals;Dogs;Hounds"), k("Animals"), 0));
    // The first argument is the new parent and the second the keyword to move, so this asks for
    // the root to go under Places.
    EXPECT_FALSE(controller->doMoveKeyword(k("Places"), root, 0)) << "the root has no parent to leave";
    EXPECT_EQ(shape(root), before);
}

TEST_F(KeywordCommands, MoveUndoesToTheOldParentsAndRows)
{
    const QString before = shape(root);
    // Two keywords from different parents travel in one command, so a single undo has to return
    // each to its own parent and row. With -1 they are appended in list order.
    ASSERT_TRUE(controller->moveKeywords({dragged("Animals;Cats"), dragged("Places;Europe")}, k("Things"), -1));
    EXPECT_EQ(shape(root), "(Animals(Dogs(Puppies,Hounds)),Places(Asia),Things(Cats,Europe))");
    EXPECT_EQ(lastText(), "move keywords");
    stack()->undo();
    EXPECT_EQ(shape(root), before);
    stack()->redo();
    // The dragged copy came with ";Places;Europe"; once the move is redone, the keyword in the
    // tree must carry its new path instead.
    EXPECT_EQ(k(";Things;Europe")->internalPath(), ";Things;Europe");

    // Several keywords moved to one row land there in reverse order.
    stack()->undo();
    // Each insertion at row 0 pushes the earlier ones down: Cats, then Europe,Cats, then
    // Asia,Europe,Cats, all ahead of Puppies and Hounds.
    ASSERT_TRUE(controller->moveKeywords({dragged("Animals;Cats"), dragged("Places;Europe"), dragged("Places;Asia")},
                                         k("Animals;Dogs"), 0));
    EXPECT_EQ(childNames(k("Animals;Dogs")), "Asia,Europe,Cats,Puppies,Hounds");
    // Places lost both its children. The shape lists children by row, so the comparison fails if
    // they come back as Asia,Europe.
    stack()->undo();
    EXPECT_EQ(shape(root), before);
}

TEST_F(KeywordCommands, MovedSubtreeAnnouncesEveryPathParentFirst)
{
    QStringList announced;
    // The old path arrives as an argument, while the new one is read from the keyword during the
    // signal, so the keyword must already hang under its new parent by then.
    QObject::connect(controller.get(), &CKeywordsController::keywordPathChanged,
                     [&](const CKeyword* moved, QString old) { announced << old + " > " + moved->path(); });
    ASSERT_TRUE(controller->moveKeywords({dragged("Animals;Dogs")}, k("Places"), -1));
    EXPECT_EQ(announced, (QStringList{";Animals;Dogs > ;Places;Dogs", ";Animals;Dogs;Puppies > ;Places;Dogs;Puppies",
                                      ";Animals;Dogs;Hounds > ;Places;Dogs;Hounds"}));
    EXPECT_EQ(k("Places;Dogs;Hounds")->internalPath(), ";Places;Dogs;Hounds");
}

TEST_F(KeywordCommands, RenamesUndoInTurn)
{
    int renames = 0;
    QObject::connect(controller.get(), &CKeywordsController::keywordNameChanged, [&] { ++renames; });
    controller->setKeywordName(k("Animals;Dogs"), "Canines");
    // Renames the parent of the keyword just renamed, so the first command's keyword has moved
    // from ";Animals;Dogs" to ";Fauna;Canines" by the time it is undone.
    controller->setKeywordName(k("Animals"), "Fauna");
    EXPECT_EQ(shape(k("Fauna")), "Fauna(Canines(Puppies,Hounds),Cats)");
    EXPECT_EQ(lastText(), "rename keyword");
    stack()->undo();
    stack()->undo();
    EXPECT_EQ(shape(k("Animals")), "Animals(Dogs(Puppies,Hounds),Cats)");
    // Two renames and two undos: an undo announces the name change as well.
    EXPECT_EQ(renames, 4);

    controller->setKeywordName(k("Things"), "Things");
    EXPECT_EQ(stack()->index(), 0) << "the same name pushes nothing";
    // Whether to push is decided on the text as given, but the name is stored trimmed. The command
    // therefore enters the history while the name stays the same and no signal is sent.
    controller->setKeywordName(k("Things"), "  Things ");
    EXPECT_EQ(stack()->index(), 1) << "spaces around it push a command";
    EXPECT_EQ(k("Things")->name(), "Things");
    EXPECT_EQ(renames, 4) << "that changes nothing";
}

TEST_F(KeywordCommands, PrivateFlagAndHotkey)
{
    controller->setKeywordPrivate(";Things", true);
    EXPECT_TRUE(k("Things")->isPrivate());
    EXPECT_EQ(lastText(), "keyword private state");
    stack()->undo();
    EXPECT_FALSE(k("Things")->isPrivate());
    // Undo sets the opposite of the requested flag, whatever the flag was before.
    controller->setKeywordPrivate(";Things", false);
    stack()->undo();
    EXPECT_TRUE(k("Things")->isPrivate());

    controller->setKeywordHotkey(";Things", QKeySequence("Ctrl+T"));
    EXPECT_EQ(k("Things")->hotkey(), QKeySequence("Ctrl+T"));
    // The action exists as long as the hotkey does: setting the hotkey creates it, and the undo
    // below takes both away.
    EXPECT_NE(k("Things")->action(), nullptr);
    EXPECT_EQ(lastText(), "keyword shortcut");
    stack()->undo();
    EXPECT_TRUE(k("Things")->hotkey().isEmpty());
    EXPECT_EQ(k("Things")->action(), nullptr);

    const int steps = stack()->count();
    controller->setKeywordHotkey(";Nowhere", QKeySequence("Ctrl+N"));
    controller->setKeywordPrivate(";Nowhere", true);
    EXPECT_EQ(stack()->count(), steps) << "a path that finds nothing is dropped at push";
}

TEST_F(KeywordCommands, RemovalKeepsSnapshotsAndRestoresSubtreesAtTheirRows)
{
    CKeyword* dogs = k("Animals;Dogs");
    controller->setItemHotkey(dogs, QKeySequence("Ctrl+D"));
    QStringList deleted;
    QObject::connect(controller.get(), &CKeywordsController::keywordDeleted, [&](QString p) { deleted << p; });
    // Hounds is listed ahead of its own parent. It must go once, as part of Dogs, and not be
    // removed a second time on its own.
    controller->pushRemoveKeywords({k("Animals;Dogs;Hounds"), dogs, k("Places;Asia")});
    EXPECT_EQ(lastText(), "remove keywords");
    EXPECT_EQ(shape(root), "(Animals(Cats),Places(Europe),Things)");
    // Three keywords were given, but four paths are announced: each removed subtree reports its
    // descendants too, parent first, and Hounds appears once.
    EXPECT_EQ(deleted, (QStringList{";Animals;Dogs", ";Animals;Dogs;Puppies", ";Animals;Dogs;Hounds", ";Places;Asia"}));

    stack()->undo();
    // Dogs returns to row 0, ahead of Cats, and Asia to row 1, behind Europe.
    EXPECT_EQ(shape(root), "(Animals(Dogs(Puppies,Hounds),Cats),Places(Europe,Asia),Things)");
    // Looked up anew, because `dogs` points to the keyword that was removed.
    CKeyword* restored = k("Animals;Dogs");
    EXPECT_EQ(restored->hotkey(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(restored->action(), nullptr) << "no working shortcut until the hotkey is set again";
    EXPECT_EQ(restored->internalPath(), ";Animals;Dogs");

    // A removal whose keywords are gone still enters the history.
    controller->pushRemoveKeywords({});
    EXPECT_EQ(lastText(), "remove keyword");
    EXPECT_EQ(stack()->index(), stack()->count());
}

TEST_F(KeywordCommands, PruneDropsKeywordsInsideRemovedSubtrees)
{
    CKeyword* animals = k("Animals");
    // The survivors keep the order in which they were given, and the list comparison checks that
    // order too.
    const struct {
        const char* what;
        QList<CKeyword*> given;
        QList<CKeyword*> kept;
    } cases[] = {
        {"child after parent", {animals, k("Animals;Dogs;Puppies")}, {animals}},
        {"child before parent", {k("Animals;Dogs"), animals, k("Things")}, {animals, k("Things")}},
        {"siblings", {k("Animals;Cats"), k("Animals;Dogs")}, {k("Animals;Cats"), k("Animals;Dogs")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKeywordRemoveCmd::pruneKeywords(c.given), c.kept) << c.what;
}

TEST_F(KeywordCommands, HistoryTexts)
{
    // Takes a temporary command and returns its text by value. Nothing is pushed, so the texts
    // must be ready once a command is constructed.
    auto text = [](BUndoCommand&& c) { return c.text(); };
    CKeywordsController* c = controller.get();
    const struct {
        QString got;
        const char* expected;
    } cases[] = {
        {text(CKeywordAddCmd(c, root)), "add keyword"},
        {text(CKeywordAddCmd(c, root, {new CKeyword("A", nullptr, false)}, -1)), "add keyword"},
        {text(CKeywordAddCmd(c, root, {new CKeyword("A", nullptr, false), new CKeyword("B", nullptr, false)}, -1)),
         "add keywords"},
        {text(CKeywordMoveCmd(c, root, {new CKeyword("A", nullptr, false)}, -1)), "move keyword"},
        {text(CKeywordMoveCmd(c, root, {new CKeyword("A", nullptr, false), new CKeyword("B", nullptr, false)}, -1)),
         "move keywords"},
        {text(CKeywordNameCmd(c, k("Things"), "T")), "rename keyword"},
        {text(CKeywordPrivateCmd(c, ";Things", true)), "keyword private state"},
        {text(CKeywordHotkeyCmd(c, ";Things", QKeySequence())), "keyword shortcut"},
        {text(CKeywordRemoveCmd(c, {k("Things")})), "remove keyword"},
        // A keyword with its own child counts as two.
        {text(CKeywordRemoveCmd(c, {k("Animals"), k("Animals;Cats")})), "remove keywords"},
    };
    for (const auto& t : cases)
        EXPECT_EQ(t.got, t.expected);
}

} // namespace

namespace {
// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }
} // namespace

// The tree grows no deeper than the keywords file reads back: new, dropped and moved keywords that
// would pass the last level are refused and the status line says so; the deepest tree allowed
// reads back whole.
TEST_F(KeywordCommands, TheTreeStaysWithinTheLevelsTheFileReadsBack)
{
    QStringList levels{QStringLiteral("Things")};
    // Things is level 1 and the loop adds L2 to L63, so the joined path is exactly 63 levels deep.
    for (int i = 2; i <= 63; ++i)
        levels << QStringLiteral("L%1").arg(i);
    grow(root, {levels.join(';')});
    CKeyword* last = k(levels.join(';'));
    ASSERT_NE(last, nullptr);
    // Sits at level 62, so one keyword fits below it and a subtree of two levels does not.
    CKeyword* above = last->parentKeyword();
    const int steps = stack()->count();
    g_messages.clear();
    // While this handler is installed, messages are collected instead of printed; the previous one
    // is put back below.
    const QtMessageHandler previous = qInstallMessageHandler(&keepMessage);

    controller->pushAddKeyword(last);
    EXPECT_EQ(last->childCount(), 0) << "a 64th level";
    EXPECT_EQ(stack()->count(), steps);
    controller->pushAddKeyword(above);
    EXPECT_EQ(stack()->count(), steps + 1) << "a second keyword at the 63rd level";

    // The height of what is dropped counts, not just the level of the parent: Two(Levels) under
    // level 62 would reach 64, while the single keyword One ends at 63.
    auto* two = new CKeyword("Two", nullptr, false);
    two->addChild(new CKeyword("Levels", two, false), -1);
    EXPECT_FALSE(controller->addKeywords({two}, above, -1));
    EXPECT_TRUE(controller->addKeywords({new CKeyword("One", nullptr, false)}, above, -1));

    // Animals spans three levels.
    CKeyword* level61 = above->parentKeyword();
    EXPECT_FALSE(controller->moveKeywords({dragged("Animals")}, level61, -1));
    ASSERT_NE(k("Animals"), nullptr);
    EXPECT_TRUE(controller->moveKeywords({dragged("Animals")}, level61->parentKeyword(), -1));
    EXPECT_EQ(k("Animals"), nullptr);
    qInstallMessageHandler(previous);
    // The three accepted steps: the new keyword, One and the move of Animals. The three refused
    // ones left nothing in the history.
    EXPECT_EQ(stack()->count(), steps + 3);
    EXPECT_EQ(g_messages.filter("No keyword was added: no more than 63 levels of keywords can be kept.").size(), 1);
    EXPECT_EQ(g_messages.filter("The keywords were not added: no more than 63 levels of keywords can be kept.").size(), 1);
    EXPECT_EQ(g_messages.filter("The keywords were not moved: no more than 63 levels of keywords can be kept.").size(), 1);

    ASSERT_TRUE(controller->saveKeywords());
    // No load call is needed: a new controller already holds the tree just saved.
    CKeywordsController again;
    EXPECT_EQ(shape(again.getRoot()), shape(root));
    // The first 62 names are the path of `above`, where the numberless new keyword was added.
    EXPECT_NE(again.findKeyword(levels.mid(0, 62).join(';') + ";New Keyword"), nullptr) << "at the 63rd level";
}
