// The keywords controller without a window: its file (fresh start, round trip, refused
// documents, two languages, failed saves), lookups by path, shortcut actions and their
// registration with the main window, the choice of target versions, and the completer.
#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordAction.h"
#include "Keywords/CKeywordsController.h"
#include "Globals/GlobalsServices.h"
#include "Keywords/KeywordSupport.h"
#include "KeywordTestSupport.h"
#include "UI/Keywords/CKeywordManager.h"
#include "UI/Keywords/CKeywordModel.h"
#include "UI/Keywords/CKeywordSetModel.h"
#include "Keywords/CKeywordSet.h"
#include "Keywords/CKeywordSetsController.h"
#include "ReadOnlyFolder.h"
#include "../../../testsupport/Unprivileged.h"
#include "Options/XMLPropertyScribe.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QAbstractProxyModel>
#include <QWidget>

#include <cstdio>
#include <functional>

using namespace kwtest;

namespace {
// Shared between the tests and the window functions below. It outlives each test, so a test that
// points it at a local widget has to clear it before that widget goes.
QWidget* g_window = nullptr;
QList<QPair<QString, int>> g_registered;
int g_viewMode = -1;
// One element for each query, so comparing the whole list also shows how often the versions were
// asked for.
QList<bool> g_asked;
} // namespace

// The main and organise windows, as the tests see them.
QWidget* GlobalsServices::mainWindowWidget(DorrinMainWindow*)
{
    return g_window;
}
void GlobalsServices::addMainWindowAction(DorrinMainWindow*, QAction* action, int id)
{
    // Text and id are stored as values, so the record can still be read after the action has been
    // deleted.
    g_registered.append({action->text(), id});
    if (g_window)
        g_window->addAction(action);
}
int GlobalsServices::mainWindowViewMode(DorrinMainWindow*)
{
    return g_viewMode;
}
QList<DbID> GlobalsServices::topWindowVersions(bool activeOnly)
{
    // The empty answer means that nothing is selected, so tests that apply keywords expect no
    // command on the undo stack.
    g_asked.append(activeOnly);
    return QList<DbID>();
}

namespace {

// Holds no controller, because building one reads the keywords file. Each test prepares the file
// first and then makes its own.
class KeywordsFile : public UserFolder
{
protected:
    QString file() const { return localeFile("en", "keywords.xml"); }
    QByteArray bytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Wraps the body in a complete document. Type and version are parameters so that a test can
    // spoil either one and keep the rest valid.
    static QByteArray document(const QByteArray& doctype, const QByteArray& version, const QByteArray& body)
    {
        return "<!DOCTYPE " + doctype + ">\n<PropertyScribe xmlns=\"http://x//PropertyScribe/\" version=\"" + version +
               "\">\n" + body + "\n</PropertyScribe>\n";
    }
};

TEST_F(KeywordsFile, FreshUserFolderStartsWithAPrivateRootAndSavesIt)
{
    // Makes sure that the folder found after saving was created by the controller and was not
    // there from the start.
    ASSERT_FALSE(QDir(home.path() + "/locale").exists());
    CKeywordsController controller;
    CKeyword* root = controller.getRoot();
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_TRUE(root->name().isEmpty());
    EXPECT_TRUE(root->isPrivate());

    // The language folder is made: without it every keyword would be lost at exit.
    ASSERT_TRUE(controller.saveKeywords());
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(bytes(file()), true));
    EXPECT_EQ(doc.doctype().name(), "PropertyScribe");
    EXPECT_EQ(doc.documentElement().attribute("version"), "1");
    const QDomNodeList all = doc.elementsByTagName("CKeyword");
    // The one element is the unnamed root itself; it is written even when the tree holds no
    // keywords.
    ASSERT_EQ(all.size(), 1);
    const QDomElement only = all.at(0).toElement();
    // The fallback text tells an attribute that is present but empty from one that was not
    // written.
    EXPECT_EQ(only.attribute("name", "missing"), "");
    EXPECT_EQ(only.attribute("isPrivate"), "true");
    EXPECT_EQ(only.attribute("path", "missing"), "");
    EXPECT_FALSE(bytes(file()).startsWith("<?xml")) << "no XML declaration";
}

TEST_F(KeywordsFile, SavedTreeReadsBackTheSame)
{
    const QString odd = QString::fromUtf8("Caf\xc3\xa9 & <Bar> \"q\" 'a' \xe6\x9d\xb1\xe4\xba\xac");
    {
        // The block ends the first controller before the second one reads, so everything checked
        // afterwards has passed through the file.
        CKeywordsController controller;
        CKeyword* root = controller.getRoot();
        grow(root, {"Animals;Dogs;Puppies", "Animals;" + odd, "Places;Europe;Paris", "Places;Asia"});
        // The leading ";" is optional in lookups: this call has it and the ones below do not.
        CKeyword* dogs = controller.findKeyword(";Animals;Dogs");
        dogs->setHotkey(QKeySequence("Ctrl+Shift+D"));
        dogs->setExpanded(true);
        controller.findKeyword("Animals;" + odd)->setPrivate(true);
        controller.findKeyword("Places")->setHotkey(QKeySequence("Alt+P"));
        ASSERT_TRUE(controller.saveKeywords());
    }
    CKeywordsController again;
    CKeyword* root = again.getRoot();
    EXPECT_EQ(shape(root), "(Animals(Dogs(Puppies)," + odd + "),Places(Europe(Paris),Asia))");
    CKeyword* dogs = again.findKeyword(";Animals;Dogs");
    ASSERT_NE(dogs, nullptr);
    EXPECT_EQ(dogs->hotkey(), QKeySequence("Ctrl+Shift+D"));
    EXPECT_TRUE(dogs->isExpanded());
    EXPECT_FALSE(dogs->isPrivate());
    EXPECT_TRUE(again.findKeyword("Animals;" + odd)->isPrivate());
    EXPECT_FALSE(again.findKeyword("Places")->isExpanded());
    // Reading takes the recorded path from the file, while path() is worked out from the parents.
    // Comparing them at every level shows that the saved text matches the nesting.
    std::function<void(CKeyword*)> samePaths = [&](CKeyword* k) {
        EXPECT_EQ(k->internalPath(), k->path()) << k->name().toStdString();
        for (CKeyword* c : k->children())
            samePaths(c);
    };
    for (CKeyword* top : root->children())
        samePaths(top);

    // Keywords with hotkeys have working shortcuts from the start.
    ASSERT_NE(dogs->action(), nullptr);
    EXPECT_EQ(dogs->action()->action()->text(), "KW: Dogs");
    EXPECT_EQ(dogs->action()->action()->shortcut(), QKeySequence("Ctrl+Shift+D"));
    EXPECT_NE(again.findKeyword("Places")->action(), nullptr);
    EXPECT_EQ(again.findKeyword("Animals")->action(), nullptr);
}

TEST_F(KeywordsFile, RootIsPrivateWhateverTheFileSays)
{
    // The file contradicts itself on purpose: the root is marked as not private, and the keyword
    // below it names a path that does not match its place.
    writeFile(file(), document("PropertyScribe", "1",
                               "<CKeyword name=\"\" isPrivate=\"false\" path=\"\" isExpanded=\"false\" hotkey=\"\">"
                               "<CKeyword name=\"Open\" isPrivate=\"false\" path=\";Elsewhere\" isExpanded=\"true\" "
                               "hotkey=\"\"/></CKeyword>"));
    CKeywordsController controller;
    EXPECT_TRUE(controller.getRoot()->isPrivate());
    CKeyword* open = controller.findKeyword(";Open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->internalPath(), ";Elsewhere") << "the path attribute is recorded, the nesting places it";
}

TEST_F(KeywordsFile, RefusedDocumentsGiveAnEmptyTree)
{
    const QByteArray tree = "<CKeyword name=\"\" isPrivate=\"true\" path=\"\" isExpanded=\"false\" hotkey=\"\">"
                            "<CKeyword name=\"Kept?\" isPrivate=\"false\" path=\";Kept?\" isExpanded=\"false\" "
                            "hotkey=\"\"/></CKeyword>";
    const struct {
        const char* what;
        QByteArray bytes;
        // A file that is not XML at all gives the empty tree too, but without this particular
        // error line. The comparison below therefore also fails if the line appears where it is
        // not expected.
        bool errorLine;
    } cases[] = {
        {"other document type", document("Other", "1", tree), true},
        {"version 2", document("PropertyScribe", "2", tree), true},
        {"first element of another class", document("PropertyScribe", "1", "<CKeywordSet name=\"x\"/>"), true},
        {"not XML", "<PropertyScribe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file(), c.bytes);
        // Has to exist before the controller, whose constructor does the loading and logging.
        LogCapture log;
        CKeywordsController controller;
        EXPECT_EQ(controller.getRoot()->childCount(), 0);
        EXPECT_TRUE(controller.getRoot()->isPrivate());
        EXPECT_EQ(log.lines().contains("CKeywordsController::loadKeywords - Error loading keywords"), c.errorLine)
            << log.lines().join('\n').toStdString();
    }
}

// A tree of a few thousand keywords, fifty levels deep, reads back with every path; a file nested
// past the reader's bound gives the empty tree, says so with the file's name and stays as it was.
TEST_F(KeywordsFile, ALargeTreeReadsBackAndOnePastTheBoundIsRefused)
{
    QStringList chains;
    // Every chain has its own top name, so no levels are shared: 60 chains of 50 keywords make the
    // 3000 counted below.
    for (int b = 0; b < 60; ++b) {
        QStringList levels{QStringLiteral("b%1").arg(b)};
        for (int d = 1; d < 50; ++d)
            levels << QStringLiteral("d%1").arg(d);
        chains << levels.join(';');
    }
    {
        CKeywordsController controller;
        grow(controller.getRoot(), chains);
        ASSERT_TRUE(controller.saveKeywords());
    }
    QElapsedTimer timer;
    timer.start();
    CKeywordsController again;
    const qint64 ms = timer.elapsed();
    // The time is printed for information and not checked, so a slow machine cannot fail the test.
    std::printf("3000 keywords, 50 levels deep, read in %lld ms\n", static_cast<long long>(ms));
    int count = 0;
    std::function<void(CKeyword*)> visit = [&](CKeyword* k) {
        ++count;
        EXPECT_EQ(k->internalPath(), k->path());
        for (CKeyword* c : k->children())
            visit(c);
    };
    for (CKeyword* top : again.getRoot()->children())
        visit(top);
    EXPECT_EQ(count, 3000);
    CKeyword* deepest = again.findKeyword(chains.last());
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->path(), ";" + chains.last());

    // The root and 64 levels below it: one past the bound.
    QByteArray body;
    // The loop includes the bound itself, so it opens one element more than kMaxDepth. With a
    // bound of 64 these are l0 to l64, 65 in all, closed again by the second loop.
    for (int i = 0; i <= CXMLPropertyScribe::kMaxDepth; ++i)
        body += "<CKeyword name=\"l" + QByteArray::number(i) +
                "\" isPrivate=\"false\" path=\"\" isExpanded=\"false\" hotkey=\"\">";
    for (int i = 0; i <= CXMLPropertyScribe::kMaxDepth; ++i)
        body += "</CKeyword>";
    const QByteArray deep = document("PropertyScribe", "1", body);
    writeFile(file(), deep);
    LogCapture log;
    CKeywordsController refused;
    EXPECT_EQ(refused.getRoot()->childCount(), 0);
    EXPECT_TRUE(refused.getRoot()->isPrivate());
    // Exactly one line is expected. The 64 is written out in the text, so a change of kMaxDepth
    // needs a change here too.
    EXPECT_EQ(log.lines().filter(file() + " was not read: it nests more than 64 levels deep").size(), 1)
        << log.lines().join('\n').toStdString();
    // A refused file may still hold the user's keywords, so loading must not replace it with the
    // empty tree.
    EXPECT_EQ(bytes(file()), deep);
}

TEST_F(KeywordsFile, EachLanguageKeepsItsOwnTree)
{
    {
        CKeywordsController english;
        grow(english.getRoot(), {"Dogs"});
        ASSERT_TRUE(english.saveKeywords());
    }
    // The language selects the folder: index 0 reads and writes under "en", index 1 under "de". It
    // has to change before the next controller is built, since loading happens there.
    CurrentLanguage::set(Language(1), true);
    {
        CKeywordsController german;
        EXPECT_EQ(german.getRoot()->childCount(), 0);
        grow(german.getRoot(), {"Hunde"});
        ASSERT_TRUE(german.saveKeywords());
    }
    EXPECT_TRUE(QFile::exists(localeFile("de", "keywords.xml")));
    // Back to the first language before the last controller is made. It has to find Dogs alone,
    // unaffected by the German save.
    CurrentLanguage::set(Language(0), true);
    CKeywordsController english;
    EXPECT_EQ(shape(english.getRoot()), "(Dogs)");
}

TEST_F(KeywordsFile, FailedSaveKeepsTheOldFile)
{
    {
        CKeywordsController controller;
        grow(controller.getRoot(), {"Old"});
        ASSERT_TRUE(controller.saveKeywords());
    }
    const QByteArray before = bytes(file());
    // Loads Old from the file and adds New in memory only, so a write that got through would
    // change the bytes.
    CKeywordsController controller;
    grow(controller.getRoot(), {"New"});
    {
        ReadOnlyFolder readOnly(QFileInfo(file()).absolutePath());
        // Loading has already happened, so only the save itself runs as the other user. The result
        // is 1 for a save plus 2 for the logged error; exactly 2 means refused and reported.
        const int seen = testsupport::runUnprivileged(
            [&] {
                LogCapture log;
                const bool saved = controller.saveKeywords();
                return (saved ? 1 : 0) |
                       (log.lines().contains("CKeywordsController::saveKeywords - Error saving keywords") ? 2 : 0);
            },
            {home.path()});
        if (seen == testsupport::kNoUnprivilegedUser)
            GTEST_SKIP() << "no unprivileged user to save as";
        EXPECT_EQ(seen, 2) << "1: saved into a read-only folder, 2: the failure logged";
    }
    EXPECT_EQ(bytes(file()), before);
    // When a path is given, missing folders on the way to it are not created and the save reports
    // failure, unlike the save into the language folder.
    EXPECT_FALSE(controller.saveKeywords(home.path() + "/no/such/folder/export.xml"));
}

// Keywords added under a parent arrive in the manager's view as exactly the rows they take.
TEST_F(KeywordsFile, AddedKeywordsArriveAsTheRowsTheyTake)
{
    app();
    CKeywordManager manager;
    CKeywordsController* keywords = manager.keywordsController();
    QAbstractItemModel* model = manager.view()->keywordModel();
    CKeyword* root = keywords->getRoot();
    ASSERT_TRUE(root);
    // Taken before adding, so the expected rows hold whatever number of keywords the root starts
    // with.
    const int before = root->childCount();
    QList<QPair<int, int>> inserted;
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted.append({first, last}); });
    QList<CKeyword*> added{new CKeyword("Zebra", nullptr, false), new CKeyword("Zulu", nullptr, false)};
    keywords->doAddKeywords(root, added, -1);
    // One signal has to cover both rows. Two signals of one row each would give the same tree but
    // fail here.
    EXPECT_EQ(inserted, (QList<QPair<int, int>>{{before, before + 1}}));
    EXPECT_EQ(root->childCount(), before + 2);

    // Into a set: only the keywords among the dropped objects take rows.
    CKeywordSetsController* sets = manager.setsController();
    QAbstractItemModel* setModel = manager.view()->keywordSetModel();
    auto* set = new CKeywordSet(QStringLiteral("S"));
    // The set is added before the recording starts, so the row of the set itself is not among
    // those compared below.
    sets->doAddSet(set, -1);
    QList<QPair<int, int>> setRows;
    QObject::connect(setModel, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { setRows.append({first, last}); });
    QObject stranger;
    ASSERT_TRUE(sets->doAddKeywords({new CKeyword("Zebra", nullptr, false), &stranger, new CKeyword("Zulu", nullptr, false)},
                                    set, -1));
    // Three objects are passed but only two are keywords, so rows 0 to 1 are announced. A range of
    // 0 to 2 would make the view count a row that the set does not have.
    EXPECT_EQ(setRows, (QList<QPair<int, int>>{{0, 1}}));
}

TEST_F(KeywordsFile, FindKeywordByPathText)
{
    CKeywordsController controller;
    grow(controller.getRoot(), {"Animals;Dogs", "a;b"});
    CKeyword* dogs = controller.getRoot()->childKeyword(0)->childKeyword(0);
    // An empty text means the root, while a lone ";" asks for a level with an empty name and finds
    // nothing. A path that goes on below an existing keyword gives null too, not the last keyword
    // that matched.
    const struct {
        const char* path;
        CKeyword* expected;
    } cases[] = {
        {"", controller.getRoot()}, {";Animals;Dogs", dogs},   {"Animals;Dogs", dogs},
        {";Animals;Cats", nullptr}, {";Animals;Dogs;x", nullptr}, {";", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controller.findKeyword(c.path), c.expected) << c.path;
    // "a;b" was grown as two levels; a single level named so is found from the same text.
    auto* joined = new CKeyword("x;y", controller.getRoot(), false);
    controller.getRoot()->addChild(joined, -1);
    EXPECT_EQ(controller.findKeyword(";x;y"), joined);
}

TEST_F(KeywordsFile, HotkeyActionsFollowTheHotkeyAndRegisterWithTheMainWindow)
{
    QWidget window;
    g_window = &window;
    g_registered.clear();
    // The pointer is really a plain widget and must never be used as a main window. The window
    // functions above ignore their argument and work with g_window instead.
    globals->mainWindow = reinterpret_cast<DorrinMainWindow*>(&window);
    {
        CKeywordsController controller;
        grow(controller.getRoot(), {"Dogs"});
        CKeyword* dogs = controller.findKeyword("Dogs");
        int changes = 0;
        QObject::connect(&controller, &CKeywordsController::keywordHotkeyChanged, [&] { ++changes; });

        controller.setItemHotkey(dogs, QKeySequence("Ctrl+1"));
        ASSERT_NE(dogs->action(), nullptr);
        QAction* first = dogs->action()->action();
        // Made a child of the window and also added to its actions; the second is what lets the
        // shortcut work there.
        EXPECT_EQ(first->parent(), &window);
        EXPECT_TRUE(window.actions().contains(first));
        EXPECT_EQ(g_registered, (QList<QPair<QString, int>>{{"KW: Dogs", 175}}));
        EXPECT_EQ(changes, 1);

        // Setting an equal hotkey must neither announce a change nor replace the action, so the
        // pointer taken before is still the current one.
        controller.setItemHotkey(dogs, QKeySequence("Ctrl+1"));
        EXPECT_EQ(changes, 1) << "the same hotkey changes nothing";
        EXPECT_EQ(dogs->action()->action(), first);

        controller.setItemHotkey(dogs, QKeySequence());
        EXPECT_EQ(dogs->action(), nullptr);
        EXPECT_TRUE(window.actions().isEmpty()) << "a cleared hotkey takes the shortcut off the window";
        EXPECT_EQ(changes, 2);
    }
    // The window is a local variable, so both globals are cleared before it is destroyed and later
    // tests do not meet a dead pointer.
    globals->mainWindow = nullptr;
    g_window = nullptr;
}

TEST_F(KeywordsFile, TargetVersionsFollowTheMultiViewRule)
{
    QWidget window;
    // Without multi-view the query covers more than the active version whatever the mode. With it,
    // only mode 1 does so, and only if there is a main window: the last case has mode 1 but no
    // window, and still asks for the active one.
    const struct {
        bool multiView;
        bool hasMainWindow;
        int mode;
        bool activeOnly;
    } cases[] = {
        {false, true, 0, false}, {false, true, 1, false}, {true, true, 0, true},
        {true, true, 2, true},   {true, true, 1, false},  {true, false, 1, true},
    };
    const bool saved = globals->multiView;
    for (const auto& c : cases) {
        globals->multiView = c.multiView;
        globals->mainWindow = c.hasMainWindow ? reinterpret_cast<DorrinMainWindow*>(&window) : nullptr;
        g_viewMode = c.mode;
        g_asked.clear();
        // The versions returned do not matter here; the test looks at the flag with which they
        // were requested, and at there being exactly one request.
        KeywordSupport::targetVersions();
        EXPECT_EQ(g_asked, QList<bool>{c.activeOnly}) << c.multiView << " " << c.mode;
    }
    globals->multiView = saved;
    globals->mainWindow = nullptr;

    // Nothing selected: nothing is pushed, the trace line is written all the same.
    LogCapture log;
    CKeywordsController controller;
    // The text is logged as it was typed, spaces and separators included, before any question of
    // what it would be applied to.
    controller.applyKeywords("dog , cat ; kitten");
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_TRUE(log.lines().contains("Added Keywords:  \"dog , cat ; kitten\"")) << log.lines().join('\n').toStdString();
}

// A keyword tree model as the keyword manager's would be: internal pointers are keywords.
class TreeModel : public QAbstractItemModel
{
public:
    explicit TreeModel(CKeyword* root) : m_root(root) {}
    // An invalid index stands for the root, which is never shown as a row itself. The cast holds
    // only for indexes made by this model, since others carry different data in their internal
    // pointer.
    CKeyword* of(const QModelIndex& i) const { return i.isValid() ? static_cast<CKeyword*>(i.internalPointer()) : m_root; }
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        // Relies on childKeyword() giving null where there is no such row, which then becomes an
        // invalid index.
        CKeyword* child = of(parent)->childKeyword(row);
        return child ? createIndex(row, column, child) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& i) const override
    {
        // Top-level keywords have the root as parent, and that has no index, so the answer for
        // them is an invalid one. For the rest, row and column have to match what index() gives,
        // or the same keyword would have two unequal indexes.
        CKeyword* p = i.isValid() ? of(i)->parentKeyword() : nullptr;
        return !p || p == m_root ? QModelIndex() : createIndex(p->row(), 0, p);
    }
    int rowCount(const QModelIndex& parent) const override { return of(parent)->childCount(); }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        // A completer matches on the edit role unless told otherwise, so the name has to be given
        // for that role as well as for display.
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(of(i)->name()) : QVariant();
    }

private:
    // Not owned: the tree belongs to the controller, which has to outlive the model.
    CKeyword* m_root;
};

TEST_F(KeywordsFile, CompleterOffersPathsLevelByLevel)
{
    CKeywordsController controller;
    grow(controller.getRoot(), {"Animals;Dogs", "Animals;Ducks", "Animals;Cats", "Dolphins"});
    std::unique_ptr<CKeywordCompleter> completer(controller.createCompleter(nullptr));
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
    const struct {
        const char* text;
        QStringList parts;
    } splits[] = {{";Animals;D", {"Animals", "D"}}, {"Animals;D", {"Animals", "D"}}, {";", {""}}, {"a;;b", {"a", "", "b"}}};
    for (const auto& s : splits)
        EXPECT_EQ(completer->splitPath(s.text), s.parts) << s.text;

    TreeModel model(controller.getRoot());
    completer->setModel(&model);
    // The last part is matched only among the children of Animals and without regard to case: Dogs
    // and Ducks fit, Cats does not, and Dolphins is on another level.
    completer->setCompletionPrefix(";Animals;d");
    auto* proxy = qobject_cast<QAbstractProxyModel*>(completer->completionModel());
    ASSERT_NE(proxy, nullptr);
    QStringList offered;
    // Moving to a row past the last match returns false, which ends the loop. The current index
    // belongs to the completer's own proxy model and has to be mapped back, because the path is
    // read from the keyword behind an index of the tree model.
    for (int i = 0; completer->setCurrentRow(i); ++i)
        offered << completer->pathFromIndex(proxy->mapToSource(completer->currentIndex()));
    EXPECT_EQ(offered, (QStringList{";Animals;Dogs", ";Animals;Ducks"}));
    EXPECT_TRUE(completer->pathFromIndex(QModelIndex()).isNull());
}

} // namespace
