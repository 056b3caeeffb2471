// The keyword manager, the metadata set manager and the keyword sets panel as windows: their
// forms, saving on deactivation and destruction, stored sizes across a restart, expansion memory,
// the undo and redo shortcuts, the export names, the panel's chooser in its dock panel. Pictures of
// the three, not blank and no label cut, go to LMV_SNAPSHOT_DIR for a person to look at (a
// temporary folder when it is not set).
#include "KeywordUiSupport.h"
#include "../../Kit/tests/UiDrain.h"

#include <QWindow>

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "UI/Keywords/CIptcDataModel.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Keywords/CIptcDataSetModel.h"
#include "UI/Keywords/CKeywordManager.h"
#include "UI/Keywords/CKeywordModel.h"
#include "Keywords/CKeywordSet.h"
#include "UI/Keywords/CKeywordSetModel.h"
#include "Keywords/CKeywordSetsController.h"
#include "UI/Keywords/CKeywordSetsWidget.h"
#include "UI/Panels/DWidget.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"
#include "Options/XMLPropertyScribe.h"
#include "../../Kit/tests/ShotCheck.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>
#include "../../../../testsupport/FileDialogAnswer.h"

using kwui::dump;

using kwtest::kw;

namespace {

// The name is the last part of the path: ";Places;Europe;Paris" splits into "", "Places", "Europe"
// and "Paris", so the keyword is called Paris. The full path is then set on it, because the object
// has no parent to derive it from.
QObject* entry(const QString& path)
{
    auto* e = new CKeyword(path.split(QLatin1Char(';')).last(), nullptr, false);
    e->setInternalPath(path);
    return e;
}

// The path is the key behind one semicolon, so "Headline" gives ";Headline", the form in which
// MetadataSetManager writes the members of its stored set.
QObject* member(const QString& key)
{
    auto* m = new CIptcData(key, nullptr);
    m->setInternalPath(QLatin1Char(';') + key);
    return m;
}

// What showing the windows posted (layouts, the chooser moved into the title bar) delivered.
void settle() { uidrain::deliverPosted(); }

// A file that cannot be opened reads as empty. A contains() check on a missing file therefore
// fails as an ordinary expectation, but an empty result does not tell a missing file from an empty
// one.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Windows : public kwtest::UserFolder
{
protected:
    void SetUp() override
    {
        kwtest::UserFolder::SetUp();
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        // Window sizes are stored under these two names, as in "KeywordManagerWidget/size". Left
        // in place, a size from an earlier test would replace the default that KeywordManagerForm
        // expects, 668 by 419.
        globals->settings.remove(QStringLiteral("KeywordManagerWidget"));
        globals->settings.remove(QStringLiteral("IptcManagerWidget"));
        // The double is installed before a test body makes a manager, since showView() adds the
        // Undo and Redo actions that this object holds.
        window.reset(new MainWindowDouble);
        mainDouble() = window.get();
        globals->mainWindow = &window->window;
    }
    // Managers that are locals of a test body are already destroyed when this runs, so the global
    // pointers are only cleared here, not followed. The main window pointer leads into the double
    // and is cleared before the double goes.
    void TearDown() override
    {
        globals->keywordManager = nullptr;
        globals->iptcDataManager = nullptr;
        globals->mainWindow = nullptr;
        mainDouble() = nullptr;
        window.reset();
        kwtest::UserFolder::TearDown();
    }
    // Places(Europe(Paris,Rome)),Animals(Dogs(Puppies)); sets Travel (Paris, Rome) and Pets (Dogs).
    static void fill(CKeywordManager* m)
    {
        // ASSERT_TRUE can only be used in a function returning void, and a failure leaves fill()
        // alone: the calling test is marked failed but carries on with whatever was added so far.
        CKeywordsController* k = m->keywordsController();
        CKeywordSetsController* s = m->setsController();
        ASSERT_TRUE(k->addKeywords({kw("Places", {kw("Europe", {kw("Paris"), kw("Rome")})}),
                                    kw("Animals", {kw("Dogs", {kw("Puppies")})})},
                                   k->getRoot(), -1));
        // An index of -1 appends, so Travel is row 0 and Pets is row 1. The chooser tests rely on
        // that order.
        ASSERT_TRUE(s->addSets({new CKeywordSet("Travel")}, -1));
        ASSERT_TRUE(s->addSets({new CKeywordSet("Pets")}, -1));
        ASSERT_TRUE(s->addKeywords({entry(";Places;Europe;Paris"), entry(";Places;Europe;Rome")}, s->findSet("Travel"), -1));
        ASSERT_TRUE(s->addKeywords({entry(";Animals;Dogs")}, s->findSet("Pets"), -1));
    }
    QString file(const char* name) const { return localeFile("en", QString::fromLatin1(name)); }
    static int count(QWidget* w, QAction* a) { return w->actions().count(a); }

    // Owns the double. globals->mainWindow and mainDouble() only borrow it.
    std::unique_ptr<MainWindowDouble> window;
};

} // namespace

// Checks the form without showing it: view() hands out a finished window, and the user folder
// holds no keyword files yet.
TEST_F(Windows, KeywordManagerForm)
{
    CKeywordManager manager;
    CKeywordManagerWidget* w = manager.view();
    EXPECT_EQ(w->objectName(), "KeywordManager");
    EXPECT_EQ(w->windowTitle(), "Keyword Manager");
    EXPECT_EQ(w->size(), QSize(668, 419));
    EXPECT_TRUE(w->keywordTreeView->isColumnHidden(2));
    EXPECT_EQ(w->keywordTreeView->columnWidth(3), 60);
    EXPECT_EQ(w->keywordTreeView->columnWidth(1), 85);
    EXPECT_EQ(w->setsTreeView->columnWidth(1), 85);
    EXPECT_EQ(w->keywordTreeView->dragDropMode(), QAbstractItemView::DragDrop);
    EXPECT_EQ(w->keywordTreeView->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The triggers are a set of flags, so this tests one of them and leaves the others open.
    EXPECT_TRUE(w->setsTreeView->editTriggers() & QAbstractItemView::SelectedClicked);
    // isHidden() is true only for a widget that was hidden explicitly. isVisible() would be no
    // test here, since it is false for every child of a window that has not been shown.
    EXPECT_TRUE(w->btnLoad->isHidden());
    EXPECT_EQ(w->btnExport->text(), "Export...");
    for (QPushButton* b : {w->btnAddKeyword, w->btnAddChildKeyword, w->btnRemoveKeyword, w->btnAddSet, w->btnRemoveSet}) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_EQ(b->maximumSize(), QSize(18, 18));
    }
    EXPECT_EQ(w->btnAddChildKeyword->toolTip(), "Add Child Keyword");
    // The buttons reach the controllers.
    w->btnAddKeyword->click();
    w->btnAddSet->click();
    // The dump covers the whole tree, with siblings separated by commas and children in
    // parentheses. A bare "New Keyword" thus means one top-level row, no children and nothing
    // loaded from disk.
    EXPECT_EQ(dump(w->keywordModel()), "New Keyword");
    EXPECT_EQ(dump(w->keywordSetModel()), "New Set");
}

TEST_F(Windows, UndoAndRedoAreAddedOnceAndDeactivationSavesBothFiles)
{
    // On the heap, so that the test can choose the moment of destruction and look at the files
    // afterwards.
    auto* manager = new CKeywordManager;
    fill(manager);
    CKeywordManagerWidget* w = manager->view();
    // The actions arrive with showView(), not with construction. Showing, hiding and showing again
    // must leave one of each, which is why the sequence below calls it twice.
    EXPECT_EQ(count(w, window->actions["Undo"]), 0);
    manager->showView();
    w->hide();
    manager->showView();
    EXPECT_EQ(count(w, window->actions["Undo"]), 1);
    EXPECT_EQ(count(w, window->actions["Redo"]), 1);
    EXPECT_EQ(count(w, window->actions["Rotate Left"]), 0);

    // Showing and hiding have written nothing, so what is read below can only come from the event.
    EXPECT_FALSE(QFile::exists(file("keywords.xml")));
    // The event is sent by hand, so the test does not depend on the window system moving the
    // focus. sendEvent() returns after the handler has run, and the files can be read on the next
    // line.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(w, &deactivate);
    EXPECT_TRUE(read(file("keywords.xml")).contains("Puppies"));
    EXPECT_TRUE(read(file("keywordSets.xml")).contains("Travel"));

    // Destruction saves too.
    ASSERT_TRUE(manager->setsController()->addSets({new CKeywordSet("Later")}, -1));
    delete manager;
    EXPECT_TRUE(read(file("keywordSets.xml")).contains("Later"));
}

TEST_F(Windows, SizeAndExpansionSurviveARestart)
{
    {
        // This manager must be gone before the next one is made: the inner block ends its life,
        // and the second manager then has only the files and settings to go by.
        CKeywordManager manager;
        fill(&manager);
        manager.showView();
        CKeywordManagerWidget* w = manager.view();
        w->resize(700, 480);
        w->keywordTreeView->expand(w->keywordModel()->createModelIndex(manager.keywordsController()->findKeyword("Places")));
        w->keywordTreeView->expand(w->keywordModel()->createModelIndex(manager.keywordsController()->findKeyword("Animals")));
        // Animals is expanded first and then collapsed, which shows that collapsing takes the
        // record back. A node that was never expanded would pass the check below without proving
        // that.
        w->keywordTreeView->collapse(w->keywordModel()->createModelIndex(manager.keywordsController()->findKeyword("Animals")));
        w->setsTreeView->expand(w->keywordSetModel()->createModelIndex(manager.setsController()->findSet("Pets"), nullptr));
        EXPECT_TRUE(manager.keywordsController()->findKeyword("Places")->isExpanded());
        EXPECT_FALSE(manager.keywordsController()->findKeyword("Animals")->isExpanded());
        w->hide();
    }
    // Places and Pets were left open, Animals and Travel closed. Checking both kinds rules out a
    // manager that simply opens, or closes, everything on loading.
    CKeywordManager again;
    CKeywordManagerWidget* w = again.view();
    EXPECT_EQ(w->size(), QSize(700, 480));
    EXPECT_TRUE(w->keywordTreeView->isExpanded(w->keywordModel()->createModelIndex(again.keywordsController()->findKeyword("Places"))));
    EXPECT_FALSE(w->keywordTreeView->isExpanded(w->keywordModel()->createModelIndex(again.keywordsController()->findKeyword("Animals"))));
    EXPECT_TRUE(w->setsTreeView->isExpanded(w->keywordSetModel()->createModelIndex(again.setsController()->findSet("Pets"), nullptr)));
    EXPECT_FALSE(w->setsTreeView->isExpanded(w->keywordSetModel()->createModelIndex(again.setsController()->findSet("Travel"), nullptr)));
}

TEST_F(Windows, StoredSizesWithoutTwoPositiveSidesAreIgnored)
{
    // Each of these has at least one side that is zero or negative: both in the first, the height
    // of the second, the width of the third. One bad side is enough for the whole size to be
    // dropped, so 500 is not kept as a width.
    for (const QSize& stored : {QSize(0, 0), QSize(500, 0), QSize(-3, 400)}) {
        globals->settings.setValue(QStringLiteral("KeywordManagerWidget/size"), stored);
        globals->settings.setValue(QStringLiteral("IptcManagerWidget/size"), stored);
        // Made anew in each round, because the stored size is taken up when the manager creates
        // its window.
        CKeywordManager keywords;
        CIptcDataManager fields;
        EXPECT_EQ(keywords.view()->size(), QSize(668, 419)) << stored.width() << "x" << stored.height();
        EXPECT_EQ(fields.view()->size(), QSize(511, 411));
    }
    // The counterpart: a valid size under the same key is used. Without it, the defaults above
    // could also mean that the key is never read.
    globals->settings.setValue(QStringLiteral("IptcManagerWidget/size"), QSize(600, 300));
    CIptcDataManager fields;
    EXPECT_EQ(fields.view()->size(), QSize(600, 300));
}

TEST_F(Windows, ExportNames)
{
    CKeywordManager manager;
    fill(&manager);
    CKeywordManagerWidget* w = manager.view();
    const QString folder = home.path() + QStringLiteral("/export");
    QDir().mkpath(folder);
    QStringList captions;
    // Types `name` into the save dialog; answers a replace question with `replace`.
    auto exportAs = [&](const QString& name, bool replace) {
        // The answers must be in place before exportKeywords() is called, since its dialogs are
        // modal and the call does not return until they are closed. This handler is called for
        // each modal window and tells the file dialog and the question apart by type.
        kwui::ModalAnswers answers([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                captions << dialog->windowTitle();
                // An empty name stands for pressing Cancel.
                if (name.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->setDirectory(folder);
                // Typed, not selectFile(): once the dialog is active its focused name field ignores
                // selectFile(), and accept() would then only re-enter the folder and stay open.
                testsupport::typeIntoFileDialog(dialog, name, "the save dialog");
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        });
        w->exportKeywords();
        // The number of modal windows answered: 1 for the save dialog alone, 2 when a replace
        // question followed it.
        return answers.count;
    };
    // The three names cover the rule for the ending. "keys" becomes keys.xml, "keys.XML" is kept
    // because the case of the ending does not matter, and "keys.txt" becomes keys.txt.xml, the
    // ending being added and not exchanged.
    exportAs("keys", false);
    EXPECT_TRUE(read(folder + "/keys.xml").contains("Puppies"));
    EXPECT_FALSE(QFile::exists(folder + "/keys"));
    EXPECT_EQ(captions.value(0), "Save " + Product::applicationNameShortWithVersion() + " Keywords");
    exportAs("keys.XML", false);
    EXPECT_TRUE(read(folder + "/keys.XML").contains("Puppies"));
    EXPECT_FALSE(QFile::exists(folder + "/keys.XML.xml"));
    exportAs("keys.txt", false);
    EXPECT_TRUE(read(folder + "/keys.txt.xml").contains("Puppies"));
    EXPECT_FALSE(QFile::exists(folder + "/keys.txt"));

    // "keys" again: keys.xml exists, and the dialog never named it: asked, declined, kept.
    QFile old(folder + "/keys.xml");
    // The earlier export is overwritten with a marker. Both exports hold the same keywords, so
    // without it a file that was kept could not be told from one that was replaced.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    EXPECT_EQ(exportAs("keys", false), 2) << "the dialog and the question";
    EXPECT_EQ(read(folder + "/keys.xml"), "old");
    exportAs("keys", true);
    EXPECT_TRUE(read(folder + "/keys.xml").contains("Puppies"));

    // Cancelled: nothing written.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    exportAs(QString(), false);
    // Comparing the whole list of files also catches a file written under an unexpected name, such
    // as a bare ".xml".
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
}

// The save failure boxes of a window, shown beside it.
static QList<QMessageBox*> failureBoxes(QWidget* window)
{
    // The boxes are found as children of the window by object name. One that was closed may still
    // be among the children, so only visible ones count as shown.
    QList<QMessageBox*> shown;
    for (QMessageBox* box : window->findChildren<QMessageBox*>(QStringLiteral("saveFailure")))
        if (box->isVisible())
            shown << box;
    return shown;
}

// A save that cannot write (the language folder is a file, which binds root too) answers false
// and is shown beside the window once, not at every deactivation, and again after a save went
// through; an export that cannot write is shown every time.
TEST_F(Windows, FailedSavesAndExportsAreShown)
{
    CKeywordManager manager;
    fill(&manager);
    manager.showView();
    CKeywordManagerWidget* w = manager.view();
    const QString language = QFileInfo(file("keywords.xml")).absolutePath();
    auto block = [&](bool on) {
        // Clears whatever is at the path, folder or plain file, so block() can be called in any
        // state. It also deletes earlier saves. After block(false) nothing is left there, and the
        // next save has to create the folder itself.
        QDir(language).removeRecursively();
        QFile::remove(language);
        if (on)
            writeFile(language, "not a folder");
    };
    block(true);
    // First failure, by a direct call, and it puts up the box. The deactivation below is the
    // second failure and must not add another.
    EXPECT_FALSE(w->saveKeywords());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(w, &deactivate);
    QList<QMessageBox*> boxes = failureBoxes(w);
    ASSERT_EQ(boxes.size(), 1) << "once, not at every deactivation";
    EXPECT_FALSE(boxes[0]->isModal()) << "a modal box would deactivate the window again";
    // One box reports the whole save, so both files that could not be written are named in it.
    EXPECT_TRUE(boxes[0]->text().contains(QDir::toNativeSeparators(file("keywords.xml"))));
    EXPECT_TRUE(boxes[0]->text().contains(QDir::toNativeSeparators(file("keywordSets.xml"))));
    // Closed so that a box counted later can only belong to a later failure.
    boxes[0]->close();
    settle();

    block(false);
    // A save that succeeds ends the silence. The next failure counts as a new one and is shown,
    // which the lines below check.
    EXPECT_TRUE(w->saveKeywords());
    EXPECT_TRUE(read(file("keywordSets.xml")).contains("Travel"));
    block(true);
    EXPECT_FALSE(w->saveKeywords());
    EXPECT_EQ(failureBoxes(w).size(), 1) << "shown again after a save went through";
    block(false);

    // Export over a folder of the name: refused, and said.
    const QString folder = home.path() + QStringLiteral("/export");
    // A folder called keys.xml stands where the export wants its file, so the file cannot be
    // opened for writing.
    ASSERT_TRUE(QDir().mkpath(folder + "/keys.xml"));
    kwui::ModalAnswers answers([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->setDirectory(folder);
            testsupport::typeIntoFileDialog(dialog, "keys", "the save dialog");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Agrees to replace, so that if the question comes the export goes on to the write
            // that fails.
            box->button(QMessageBox::Yes)->click();
        }
    });
    // The box from the last failed save is still open and would be counted along with the one the
    // export puts up.
    for (QMessageBox* box : failureBoxes(w))
        box->close();
    settle();
    w->exportKeywords();
    boxes = failureBoxes(w);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), "The keywords could not be exported to " + QDir::toNativeSeparators(folder + "/keys.xml") + ".");

    // The metadata set manager says the same of its sets file.
    CIptcDataManager fields;
    fields.showView();
    fields.setController()->doAddSet(new CIptcDataSet("Credits"), -1);
    block(true);
    EXPECT_FALSE(fields.view()->saveIptcData());
    boxes = failureBoxes(fields.view());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->text().contains(QDir::toNativeSeparators(file("metaDataSets.xml"))));
    block(false);
    EXPECT_TRUE(fields.view()->saveIptcData());
}

TEST_F(Windows, MetadataSetManager)
{
    {
        // A stored set naming a field that the tree no longer has.
        CIptcDataSet stored("Caption");
        // The set is written to disk through the scribe before any manager exists, because the
        // manager reads its sets file on construction.
        stored.setIptcDataList({";Headline", ";gone"});
        CXMLPropertyScribe scribe;
        ASSERT_TRUE(scribe.exportXML(QList<QObject*>{&stored}));
        QDir().mkpath(QFileInfo(file("metaDataSets.xml")).absolutePath());
        ASSERT_TRUE(scribe.saveDocument(file("metaDataSets.xml")));
    }
    auto* manager = new CIptcDataManager;
    CIptcDataManagerWidget* w = manager->view();
    // Both members are still there, the unknown one included: the field tree is empty until the
    // first showView(), so there is nothing yet to check them against.
    EXPECT_EQ(manager->setController()->findSet("Caption")->memberCount(), 2);
    EXPECT_EQ(w->windowTitle(), "Metadata Set Manager");
    EXPECT_EQ(w->objectName(), "IptcDataManager");
    EXPECT_FALSE(w->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(w->btnAddSet->toolTip(), "Add a new Set");
    EXPECT_EQ(w->btnRemoveSet->toolTip(), "Remove selected items");
    EXPECT_EQ(w->btnAddSet->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(w->btnRemoveSet->icon().isNull());
    EXPECT_EQ(w->iptcDataTreeView->model()->rowCount(), 0);
    EXPECT_EQ(w->iptcDataTreeView->indentation(), 1);

    manager->showView();
    w->hide();
    manager->showView();
    EXPECT_EQ(count(w, window->actions["Undo"]), 1);
    EXPECT_EQ(count(w, window->actions["Redo"]), 1);
    QAbstractItemModel* shown = w->iptcDataTreeView->model();
    // Counted after two calls of showView(), so this also shows that the second call does not load
    // the fields again on top of the first.
    ASSERT_EQ(shown->rowCount(), 87);
    QStringList labels;
    for (int r = 0; r < shown->rowCount(); ++r)
        labels << shown->index(r, 0).data().toString();
    QStringList sorted = labels;
    std::sort(sorted.begin(), sorted.end());
    // std::sort() compares the strings by character code, so the view must list its labels in
    // case-sensitive order.
    EXPECT_EQ(labels, sorted);
    EXPECT_EQ(labels.first().left(4), "EXIF");
    // The sets are in step with the loaded fields: the unknown member is gone, labels are shown.
    EXPECT_EQ(dump(w->iptcDataSetModel()), "Caption(IPTC:Headline)");
    EXPECT_FALSE(w->iptcDataTreeView->isExpanded(shown->index(0, 0)));

    // Expanding through the proxy records on the field itself.
    CIptcData* headline = manager->dataController()->findIptcData("Headline");
    // The tree works on the sorting proxy, so the slot takes an index of the proxy. The index of
    // the field is made in the source model and mapped first; a source index passed directly would
    // belong to the wrong model.
    w->expandedIptcData(w->proxyModel()->mapFromSource(w->iptcDataModel()->createModelIndex(headline)));
    EXPECT_TRUE(headline->isExpanded());
    w->setsTreeView->expand(w->iptcDataSetModel()->createModelIndex(manager->setController()->findSet("Caption"), nullptr));
    w->resize(520, 430);
    w->hide();

    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(w, &deactivate);
    EXPECT_TRUE(read(file("metaDataSets.xml")).contains("Caption"));
    delete manager;

    // The size is there as soon as the view exists, while the expansion of the sets is looked at
    // after showView().
    CIptcDataManager again;
    EXPECT_EQ(again.view()->size(), QSize(520, 430));
    again.showView();
    EXPECT_TRUE(again.view()->setsTreeView->isExpanded(
        again.view()->iptcDataSetModel()->createModelIndex(again.setController()->findSet("Caption"), nullptr)));
    // Constructing a manager does not register it. The lookup goes through
    // globals->iptcDataManager and gives null until that is set.
    EXPECT_EQ(GlobalsServices::iptcDataSetController(), nullptr) << "none in the globals";
    globals->iptcDataManager = &again;
    EXPECT_EQ(GlobalsServices::iptcDataSetController(), again.setController());
}

TEST_F(Windows, GlobalsMakeAndDropTheManagers)
{
    globals->initKeywordManager();
    globals->initIptcDataManager();
    ASSERT_NE(globals->keywordManager, nullptr);
    ASSERT_NE(globals->iptcDataManager, nullptr);
    // Manager, controller and window must agree: each controller has to know the same window that
    // its manager hands out.
    EXPECT_EQ(globals->keywordManager->keywordsController()->view(), globals->keywordManager->view());
    EXPECT_EQ(globals->iptcDataManager->setController()->managerView(), globals->iptcDataManager->view());
    GlobalsServices::destroyKeywordManager(globals->keywordManager);
    GlobalsServices::destroyIptcDataManager(globals->iptcDataManager);
}

// ---- the keyword sets panel ----

TEST_F(Windows, SetsPanelChooserInItsDockPanel)
{
    CKeywordManager manager;
    fill(&manager);
    // Set before the panel's widget is made, because the widget is given no manager and finds it
    // through the globals.
    globals->keywordManager = &manager;
    // Declared after the manager and so destroyed before it, which means the widget never outlives
    // the sets it shows.
    DWidget panel(nullptr, "KeywordSets");
    auto* sets = new CKeywordSetsWidget;
    panel.setWidget(sets);
    panel.show();
    // The chooser moves into the title bar by a posted event. Until that is delivered,
    // isAncestorOf() below would not find it there.
    settle();
    QComboBox* chooser = sets->chooser();
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(panel.isAncestorOf(chooser)) << "the chooser sits in the panel's title bar";
    EXPECT_EQ(chooser->count(), 2);
    EXPECT_EQ(chooser->currentText(), "Travel");
    EXPECT_EQ(manager.setsWidget(), sets);
    // The tree shows the model from the row of the chosen set downwards, so the dump starts at
    // rootIndex() and lists only that set's keywords.
    EXPECT_EQ(dump(sets->treeView->model(), sets->treeView->rootIndex()), "Paris,Rome");
    EXPECT_TRUE(sets->treeView->header()->isHidden());
    EXPECT_EQ(sets->treeView->indentation(), 5);

    chooser->setCurrentIndex(1);
    EXPECT_EQ(dump(sets->treeView->model(), sets->treeView->rootIndex()), "Dogs");

    // A renamed set refills the chooser on the same row.
    CKeywordSetsController* controller = manager.setsController();
    controller->setName(controller->findSet("Pets"), "Animals");
    EXPECT_EQ(chooser->itemText(1), "Animals");
    EXPECT_EQ(chooser->currentIndex(), 1);

    // The hotkey of a set chooses it; the first of two equal names wins.
    ASSERT_TRUE(controller->addSets({new CKeywordSet("Extra")}, -1));
    // The rows are now Travel, Animals, Extra and a second Travel, numbered 0 to 3.
    controller->doAddSet(new CKeywordSet("Travel"), -1);
    EXPECT_EQ(chooser->count(), 4);
    // Activation goes by name: set 3 is called Travel, the search meets row 0 first, and the
    // chooser ends there and not on row 3.
    sets->activateSet(controller->getSet(3));
    EXPECT_EQ(chooser->currentIndex(), 0);
    controller->setHotkey(controller->findSet("Extra"), QKeySequence("Ctrl+9"));
    ASSERT_TRUE(controller->findSet("Extra")->action());
    controller->findSet("Extra")->action()->trigger();
    EXPECT_EQ(chooser->currentText(), "Extra");

    // Removing the chosen last sets: the chooser stays on the last set that is left.
    chooser->setCurrentIndex(3);
    // With row 3 gone, three sets remain and the last row is 2, Extra. The tree must get a new
    // root as well, since the old one belonged to the removed set.
    controller->doRemoveSet(controller->getSet(3));
    EXPECT_EQ(chooser->currentIndex(), 2);
    EXPECT_EQ(chooser->currentText(), "Extra");
    EXPECT_TRUE(sets->treeView->rootIndex().isValid());
    // Removes from the front until no set is left, so the chosen set changes along the way and the
    // panel has to cope with the step from one set to none.
    while (controller->setCount() > 0)
        controller->doRemoveSet(controller->getSet(0));
    EXPECT_EQ(chooser->count(), 0);
    EXPECT_EQ(sets->treeView->model()->rowCount(sets->treeView->rootIndex()), 0);
}

TEST_F(Windows, SetsPanelOutsideADockPanelShowsNoChooserAndSelectionClearsOnANewImage)
{
    CKeywordManager manager;
    fill(&manager);
    globals->keywordManager = &manager;
    CKeywordSetsWidget sets;
    sets.show();
    settle();
    // Without a dock panel there is no title bar to take the chooser. Having no parent, it would
    // appear as a window of its own if it were shown.
    EXPECT_FALSE(sets.chooser()->parent());
    EXPECT_FALSE(sets.chooser()->isVisible());
    sets.treeView->selectionModel()->select(sets.treeView->model()->index(0, 0, sets.treeView->rootIndex()),
                                            QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(sets.treeView->selectionModel()->hasSelection());
    // The signal carries an empty asset, so the selection has to clear even when there is no
    // current image.
    emit Commander::instance()->hotnessChanged(AssetPtr<VersionAsset>());
    EXPECT_FALSE(sets.treeView->selectionModel()->hasSelection());
    sets.btnManage->click();
    EXPECT_TRUE(manager.view()->isVisible());
}

// ---- pictures ----

namespace {
QString snapshotFolder()
{
    return shotcheck::folder();
}

// Checks and saves a picture of the whole window that `w` belongs to. The checks are expectations,
// not assertions, so the picture is saved even when one fails and can be looked at.
bool snap(QWidget* w, const char* name)
{
    // On a display the picture is taken from the screen: once the window shows there.
    uidrain::waitFor([w] { return w->window()->windowHandle() && w->window()->windowHandle()->isExposed(); });
    settle();
    // The offscreen platform has no screen to photograph, so the window draws itself into the
    // picture. Elsewhere the rectangle of the window, frame included, is cut from the primary
    // screen, which is why the callers move their windows to 20, 20 first.
    QPixmap shot = QGuiApplication::platformName() == QLatin1String("offscreen")
                       ? w->window()->grab()
                       : QGuiApplication::primaryScreen()->grabWindow(0, w->window()->x(), w->window()->y(),
                                                                      w->window()->frameGeometry().width(),
                                                                      w->window()->frameGeometry().height());
    SCOPED_TRACE(name);
    EXPECT_TRUE(shotcheck::notBlank(shot.toImage()));
    EXPECT_EQ(shotcheck::cutLabels(w->window()), "");
    return shot.save(QDir(snapshotFolder()).filePath(QString::fromLatin1(name) + ".png"));
}
} // namespace

TEST_F(Windows, Snapshots)
{
    KitResources::ensureRegistered();
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    // A borrowed pointer. The style is declared before the windows and so outlives them, and the
    // global is cleared at the end of the test, before the style is destroyed.
    globals->style = style.get();

    CKeywordManager keywords;
    fill(&keywords);
    keywords.keywordsController()->setKeywordHotkey(";Places;Europe;Paris", QKeySequence("Ctrl+Shift+P"));
    keywords.setsController()->setHotkey(keywords.setsController()->findSet("Travel"), QKeySequence("Ctrl+1"));
    // From here on `kw` is the window and hides the helper of the same name that builds keywords.
    CKeywordManagerWidget* kw = keywords.view();
    style->applyTo(kw);
    kw->move(20, 20);
    keywords.showView();
    kw->keywordTreeView->expandAll();
    kw->setsTreeView->expandAll();
    EXPECT_TRUE(snap(kw, "keyword-manager"));
    kw->hide();

    CIptcDataManager fields;
    style->applyTo(fields.view());
    fields.view()->move(20, 20);
    // Must come before the members are added, because showView() is what loads the field tree.
    fields.showView();
    // Members are kept only for fields of the loaded tree.
    ASSERT_TRUE(fields.setController()->addSets({new CIptcDataSet("Caption")}, -1));
    ASSERT_TRUE(fields.setController()->addIptcData({member("Headline"), member("Credit"), member("rights")},
                                                    fields.setController()->findSet("Caption"), -1));
    fields.view()->setsTreeView->expandAll();
    EXPECT_TRUE(snap(fields.view(), "metadata-set-manager"));
    fields.view()->hide();

    globals->keywordManager = &keywords;
    QWidget host;
    style->applyTo(&host);
    host.setGeometry(20, 20, 340, 260);
    auto* layout = new QVBoxLayout(&host);
    auto* panel = new DWidget(&host, "KeywordSets");
    auto* sets = new CKeywordSetsWidget;
    panel->setWidget(sets);
    panel->header()->setTitleText(QStringLiteral("Keywords"));
    layout->addWidget(panel);
    layout->addStretch();
    host.show();
    settle();
    sets->treeView->setCurrentIndex(sets->treeView->model()->index(0, 0, sets->treeView->rootIndex()));
    EXPECT_TRUE(snap(&host, "keyword-sets-panel"));
    // The style is destroyed when the test returns, and the global must not point to it after
    // that.
    globals->style = nullptr;
}
