// The catalogue tree view in its panel over an in-place imported catalogue: the context menu
// per row kind, the commands shared with the main window, sizes, the selection path, re-opening
// after a rebuild, opening a folder in the file manager, drops, and the catalogue dialog.
#include "CatalogTreeFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "Asset/ContainerSelectionController.h"
#include "Batch/BatchQueue.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "UI/Trees/CatalogTreeServices.h"
#include "UI/Kit/CatalogsDWidget.h"
#include "UI/Trees/DBDialog.h"
#include "UI/Trees/DBView.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Kit/MainWindowActions.h"
#include "Browser/SelectionList.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>

namespace {

// The hids the tree handed to a batch queue, with the queue.
QList<QPair<QList<HID>, BatchQueue*>>& queued()
{
    // A function-local static shared by the recorder below and the tests. It outlives each test,
    // so SetUp empties it.
    static QList<QPair<QList<HID>, BatchQueue*>> q;
    return q;
}

// Records the URLs handed to the desktop for opening.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The desktop services call this slot by its name, so the name must match the one given to
    // setUrlHandler. That is also why the class needs Q_OBJECT and the moc include at the end.
    void open(const QUrl& url) { urls << url; }
};

// Answers every warning dialog while it lives and keeps their headings.
struct WarningAnswers {
    // Make it before the call that may open a dialog: a modal dialog runs its own event loop
    // inside that call, and this timer is what answers it from there. Several dialogs in a row get
    // the same answer.
    explicit WarningAnswers(bool accept) : accept(accept)
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget());
            // A dialog that is active but not shown yet is left for the next tick, 5 ms later.
            if (!dialog || !dialog->isVisible())
                return;
            // The heading is read before the click, which may close the dialog. The lambda
            // captures this and not the constructor's parameter of the same name, so the member
            // has to be reached through this.
            headings << dialog->lblText->text();
            this->accept ? dialog->btnAccept->click() : dialog->btnCancel->click();
        });
        poll.start(5);
    }
    bool accept;
    QStringList headings;
    QTimer poll;
};

// Keeps the debug log's lines while it lives.
class LogCapture
{
public:
    // The handler is a plain function pointer without an object, so it and the lines are static.
    // Two captures alive together would share and reset the same list; use one at a time. While it
    // lives the messages are not passed on to the previous handler.
    LogCapture() : previous(qInstallMessageHandler(&LogCapture::handler)) { s_lines = QStringList(); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); }
    static inline QStringList s_lines;
    QtMessageHandler previous;
};

} // namespace

// Records the call and queues nothing, so the tests can check which versions went to which queue.
// It stands outside the unnamed namespace because it defines a member of a class declared in a
// header.
void CatalogTreeServices::queueVersions(const QList<HID>& hids, BatchQueue* queue) { queued() << qMakePair(hids, queue); }

namespace {

// Shows the imported catalogue in a visible panel beside a main window that owns the shared
// actions. The view works on the indexes of its sorting proxy while find() and catalogRow() give
// those of the model, so row() and catalog() map them; pass just mapped ones to the view.
class TreeView : public ImportedTree
{
protected:
    void SetUp() override
    {
        ImportedTree::SetUp();
        mainWindow.reset(new DorrinMainWindow);
        // Stored settings outlast a test, so an answer or a subfolder switch saved by an earlier
        // one is removed before the panel is built.
        CWarningDialog::store().remove(QStringLiteral("WarningDialog"));
        CWarningDialog::store().remove(QStringLiteral("/DBView/isRecursive"));
        // Each pair is an action's id and its text. 171 is the separator, and 52 stays out of
        // group 12, whose members are the entries expected in the Catalog submenu.
        for (auto a : {std::make_pair(1, "New Catalog..."), std::make_pair(2, "Open Catalog..."),
                       std::make_pair(3, "Close Catalog"), std::make_pair(171, ""),
                       std::make_pair(150, "Write standard XMP for entire catalog"),
                       std::make_pair(151, "Write Kestravon XMP for entire catalog"),
                       std::make_pair(52, "New Library Folder...")}) {
            // The main window is the parent and deletes the actions with itself.
            auto* action = new QAction(QString::fromLatin1(a.second), mainWindow.get());
            action->setSeparator(a.first == 171);
            action->setProperty("Action", a.first);
            if (a.first != 52)
                action->setProperty("Group", 12);
        }
        globals->mainWindow = mainWindow.get();
        model.reset(new DBModel);
        panel.reset(new CatalogsDWidget(model.get(), nullptr));
        panel->resize(320, 480);
        panel->show();
        // Opens the catalogue row, so that the top folder has a place on screen that a test can
        // click without expanding more.
        view()->expand(proxyOf(catalogRow(*model)));
        queued().clear();
    }
    void TearDown() override
    {
        // The panel shows the model and so goes first. The global pointer is cleared before the
        // window it points to is deleted, and the base, which holds the catalogue, comes last.
        panel.reset();
        model.reset();
        globals->mainWindow = nullptr;
        mainWindow.reset();
        ImportedTree::TearDown();
    }
    DBView* view() { return panel->dbView(); }
    QSortFilterProxyModel* proxy() { return view()->proxy; }
    QModelIndex proxyOf(const QModelIndex& source) { return proxy()->mapFromSource(source); }
    // The proxy row of the first folder labelled `label`.
    QModelIndex row(const QString& label) { return proxyOf(find(*model, catalogRow(*model), label)); }
    QModelIndex catalog() { return proxyOf(catalogRow(*model)); }
    QAction* action(int id) { return MainWindowActions::action(id); }
    void makeCurrent(const QModelIndex& index)
    {
        // Makes the row current and also the only selected one, so earlier selections cannot leak
        // into what a test checks.
        view()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    // The entries of the context menu opened over `index`: text, " (off)" when disabled, "-" for
    // a separator, submenus as "name: entries".
    QStringList menuAt(const QModelIndex& index)
    {
        QStringList entries;
        QTimer poll;
        // The timer has to run before the event is sent: the menu keeps its own event loop, and
        // sendEvent returns only after the menu is closed. If no menu opens, the list stays empty.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            for (QAction* a : menu->actions()) {
                QString text = a->isSeparator() ? QStringLiteral("-") : a->text();
                if (!a->isEnabled())
                    text += QStringLiteral(" (off)");
                // Just the Catalog submenu is written out, and without the state of its entries;
                // tests ask the shared actions for that. The batch submenu shows as its title
                // alone.
                if (a->menu() && a->text() == QLatin1String("Catalog")) {
                    QStringList inner;
                    for (QAction* b : a->menu()->actions())
                        inner << (b->isSeparator() ? QStringLiteral("-") : b->text());
                    text += QStringLiteral(": ") + inner.join(QLatin1Char(','));
                }
                entries << text;
            }
            // Ends the menu's event loop, so that sendEvent below returns with the entries filled
            // in.
            menu->close();
        });
        poll.start(5);
        // The point is the middle of the row as drawn, so the row must be visible; one inside a
        // closed folder has no rectangle to click.
        const QPoint at = view()->visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &event);
        return entries;
    }
    std::unique_ptr<DorrinMainWindow> mainWindow;
    std::unique_ptr<DBModel> model;
    std::unique_ptr<CatalogsDWidget> panel;
};

// The entries of group 12 in the order SetUp makes them, with the separator as "-".
const QString kCatalogMenu = QStringLiteral("Catalog: New Catalog...,Open Catalog...,Close Catalog,-,"
                                            "Write standard XMP for entire catalog,Write Kestravon XMP for entire catalog");

TEST_F(TreeView, TheContextMenuFollowsTheRowKind)
{
    // A row that is not the current one: the Catalog submenu only, writing XMP off.
    makeCurrent(catalog());
    EXPECT_EQ(menuAt(row(top)), QStringList{kCatalogMenu});
    EXPECT_FALSE(action(150)->isEnabled());

    EXPECT_EQ(menuAt(catalog()), (QStringList{"Remove Empty Folder (off)", "Set Movable Paths...", "Send to batch (off)",
                                              "-", kCatalogMenu}));
    // Opening the menu also switches the main window's own XMP actions: on for the current
    // catalogue row, and off again when the menu is opened on Q1 below.
    EXPECT_TRUE(action(150)->isEnabled());
    EXPECT_TRUE(action(151)->isEnabled());

    // A disk-linked folder below a disk-linked folder holding photographs.
    view()->expandAll();
    makeCurrent(row("Q1"));
    EXPECT_EQ(menuAt(row("Q1")), (QStringList{"New Library Folder...", "Remove Empty Folder (off)",
                                              "Open in file manager", "Send to batch", "-", kCatalogMenu}));
    EXPECT_FALSE(action(150)->isEnabled());

    // A plain empty folder of the catalogue.
    const DbID plain = newFolder(DbID(db, 1), "Plain");
    ASSERT_TRUE(spinUntil([&] { return row("Plain").isValid(); }));
    makeCurrent(row("Plain"));
    EXPECT_EQ(menuAt(row("Plain")), (QStringList{"Remove Empty Folder", "Send to batch", "-", kCatalogMenu}));
    // The view still knows the menu's folder after the menu has closed; the entries chosen later
    // act on it.
    EXPECT_EQ(view()->contextId, plain);
}

// Remove Empty Folder takes the folder whose menu was opened out of the tree as one step of that
// name, at once, and undo brings it back; a folder the catalogue no longer has pushes nothing and
// says so in the log.
TEST_F(TreeView, RemoveEmptyFolderIsOneNamedStepOnTheMenusFolder)
{
    newFolder(DbID(db, 1), "Plain");
    ASSERT_TRUE(spinUntil([&] { return row("Plain").isValid(); }));
    view()->expand(row("Plain"));
    makeCurrent(row("Plain"));
    // Opening the menu sets the folder that the action works on; being current is not enough.
    menuAt(row("Plain"));
    Commander* commander = Commander::instance();
    // Making the folder may have left steps in the history, so the checks count from here.
    const int steps = commander->count();
    view()->removeEmptyFolderAction->trigger();
    EXPECT_EQ(commander->count(), steps + 1);
    EXPECT_EQ(commander->undoText(), QStringLiteral("Remove Empty Folder"));
    EXPECT_FALSE(row("Plain").isValid()) << "the tree shows the removal as soon as the step is done";
    commander->undo();
    EXPECT_TRUE(spinUntil([&] { return row("Plain").isValid(); }));
    commander->redo();
    EXPECT_TRUE(spinUntil([&] { return !row("Plain").isValid(); }));

    // The menu's folder is gone from the catalogue now.
    LogCapture log;
    view()->removeEmptyFolderAction->trigger();
    // The redone removal is still the last step, so the count stays at one more than before the
    // first trigger.
    EXPECT_EQ(commander->count(), steps + 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("remove empty Folder command failed 1"))) << log.lines().join('|').toStdString();
}

// New Library Folder asks for a name and makes that folder inside the menu's folder as one step
// named after it, the parent opened to show it; a cancelled or empty answer makes nothing, and
// the menu's folder is forgotten either way.
TEST_F(TreeView, NewLibraryFolderMakesTheAnsweredNameInsideTheMenusFolder)
{
    newFolder(DbID(db, 1), "Plain");
    ASSERT_TRUE(spinUntil([&] { return row("Plain").isValid(); }));
    // The order matters: the first two answers must leave Plain empty, which the row count checks,
    // and just the last one puts a folder into it.
    const struct {
        const char* answer;
        bool accept;
        bool made;
    } answers[] = {{"", true, false}, {"Shoots", false, false}, {"Shoots", true, true}};
    Commander* commander = Commander::instance();
    for (const auto& a : answers) {
        SCOPED_TRACE(std::string(a.answer) + (a.accept ? " accepted" : " cancelled"));
        makeCurrent(row("Plain"));
        // Opened again in each round, because triggering the action clears the menu's folder
        // whatever the answer was.
        menuAt(row("Plain"));
        ASSERT_TRUE(view()->contextId.isValid());
        QTimer poll;
        // The name dialog is modal and opens inside trigger(), so the timer has to be running by
        // then. It stops at the first dialog it finds and answers it once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            dialog->setTextValue(QString::fromLatin1(a.answer));
            a.accept ? dialog->accept() : dialog->reject();
        });
        poll.start(5);
        const int steps = commander->count();
        action(52)->trigger();
        EXPECT_EQ(commander->count(), steps + (a.made ? 1 : 0));
        EXPECT_FALSE(view()->contextId.isValid()) << "the menu's folder is forgotten";
        if (a.made) {
            EXPECT_EQ(commander->undoText(), QStringLiteral("Create Folder (Shoots)"));
            EXPECT_TRUE(view()->isExpanded(row("Plain")));
            EXPECT_TRUE(spinUntil([&] { return dump(*proxy(), row("Plain")) == QStringList{"Shoots"}; }))
                << dump(*proxy(), row("Plain")).join('|').toStdString();
        } else {
            EXPECT_EQ(proxy()->rowCount(row("Plain")), 0);
        }
    }
}

TEST_F(TreeView, SendToBatchGoesToTheLastQueueOfThatName)
{
    // The global list is pointed at a local one for this test and has to be put back before it
    // ends.
    QList<BatchQueue*>* saved = globals->batchQueues;
    QList<BatchQueue*> queues{new BatchQueue(BString("Daily")), new BatchQueue(BString("Other")),
                              new BatchQueue(BString("Daily"))};
    globals->batchQueues = &queues;
    view()->expandAll();
    view()->selectionModel()->setCurrentIndex(row("Q1"), QItemSelectionModel::ClearAndSelect);
    const QStringList menu = menuAt(row("Q1"));
    QStringList names;
    for (QAction* a : view()->sendToBatchMenu->actions())
        names << a->iconText();
    EXPECT_EQ(names, (QStringList{"Daily", "Other", "Daily"}));
    // The first "Daily" entry is chosen, yet the third queue must get the versions: the queue is
    // found by name, and of two with the same name the later one wins.
    view()->doSendToBatch(view()->sendToBatchMenu->actions().first());
    // Restored before the assertions, since a failing one leaves the function at once and would
    // keep the global pointing at a dead local.
    globals->batchQueues = saved;
    ASSERT_EQ(queued().size(), 1);
    EXPECT_EQ(queued().first().second, queues.last());
    EXPECT_EQ(queued().first().first.size(), 2) << "Q1's two photographs";
    qDeleteAll(queues);
}

TEST_F(TreeView, CloseCatalogActsOnTheContextCatalogThenOnTheSelection)
{
    const DbIndex other = registerTestCatalogue(dir.path() + QStringLiteral("/second"), true, QStringLiteral("Second"));
    DbManager::instance()->mount(other);
    QModelIndex second;
    // The proxy is sorted, so the new catalogue may appear at any row and is looked up by its
    // label.
    spinUntil([&] {
        for (int r = 0; r < proxy()->rowCount(); ++r)
            if (proxy()->index(r, 0).data().toString() == "Second")
                second = proxy()->index(r, 0);
        return second.isValid();
    });
    ASSERT_TRUE(second.isValid());
    makeCurrent(second);
    menuAt(second);
    // The menu was opened on Second, and now the first catalogue becomes current. The close action
    // must still follow the menu's catalogue and leave the current one mounted.
    makeCurrent(catalog());
    QSignalSpy unmounts(view(), SIGNAL(unmountDatabase(DbIndex)));
    action(3)->trigger();
    ASSERT_EQ(unmounts.count(), 1);
    EXPECT_EQ(unmounts.first().first().value<DbIndex>(), other);
    EXPECT_FALSE(DbManager::instance()->mounted().contains(other));

    // No context and two rows selected: nothing.
    view()->contextId = DbID();
    view()->expandAll();
    // Select adds Q1 to the catalogue row that is still selected, which makes two rows. That is no
    // clear choice, so nothing is unmounted and the count stays at 1.
    view()->selectionModel()->select(row("Q1"), QItemSelectionModel::Select);
    action(3)->trigger();
    EXPECT_EQ(unmounts.count(), 1);
    EXPECT_TRUE(DbManager::instance()->mounted().contains(db));
}

// Lets a test choose the size hint that minimumSizeHint() starts from, without filling the tree
// with rows.
class SizedView : public DBView
{
public:
    SizedView() : DBView(nullptr, "sized") {}
    QSize sizeHint() const override { return QSize(50, height); }
    int height = 0;
};

TEST_F(TreeView, MinimumHeightFollowsTheSizeHint)
{
    SizedView sized;
    // The qualified call skips the view's override and gives the plain scroll area's minimum,
    // which a small hint falls back to.
    const int base = sized.QAbstractScrollArea::minimumSizeHint().height();
    // The steps are at 96 and 196: a hint of 95 keeps the base, 96 to 195 give 100, and from 196
    // on it is 200, which a hint of 400 does not raise further. The minimum may thus be a little
    // above the hint, as 96 gives 100.
    struct Case { int hint; int minimum; } cases[] = {{95, base}, {96, 100}, {195, 100}, {196, 200}, {400, 200}};
    for (const Case& c : cases) {
        sized.height = c.hint;
        EXPECT_EQ(sized.minimumSizeHint().height(), c.minimum) << c.hint;
    }
    // The real hint counts the visible rows.
    const int collapsed = view()->sizeHint().height();
    view()->expandAll();
    EXPECT_GT(view()->sizeHint().height(), collapsed);
}

TEST_F(TreeView, TheSelectedPathNamesTheSkippedFoldersInOrder)
{
    view()->expandAll();
    QSignalSpy told(view(), SIGNAL(containerSelectionChanged(QWidget*, bool)));
    view()->selectionModel()->select(row("Q1"), QItemSelectionModel::ClearAndSelect);
    // The rows above Q1 are the catalogue, the top folder and "...P3". The path still has to name
    // each folder on the disk path, with the skipped ones between the top folder and P3.
    EXPECT_EQ(view()->selectedPath.toQString(), "/" + catalogName() + QDir::cleanPath(source) + "/P1/P2/P3/Q1");
    EXPECT_EQ(view()->selectedContainerId, folderNamed("Q1"));
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(view()->selectedContainerIds(), QList<DbID>{folderNamed("Q1")});
}

// A selection equal to the current one neither reaches the controller nor pushes a step.
TEST_F(TreeView, AnEqualSelectionPushesNoStep)
{
    view()->expandAll();
    ContainerSelectionController controller(nullptr, view(), nullptr, nullptr, nullptr);
    QItemSelectionModel* selection = view()->selectionModel();
    selection->select(row("Q1"), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(Commander::instance()->count(), 1);
    // None of these three changes the set {Q1}: selecting it afresh, adding it again, and
    // deselecting Q2, which was not selected. The count therefore stays at 1 until Q2 is really
    // added.
    selection->select(row("Q1"), QItemSelectionModel::ClearAndSelect);
    selection->select(row("Q1"), QItemSelectionModel::Select);
    selection->select(row("Q2"), QItemSelectionModel::Deselect);
    EXPECT_EQ(Commander::instance()->count(), 1);
    selection->select(row("Q2"), QItemSelectionModel::Select);
    EXPECT_EQ(Commander::instance()->count(), 2);
    EXPECT_EQ(view()->selectedContainerIds(), (QList<DbID>{folderNamed("Q1"), folderNamed("Q2")}));
}

TEST_F(TreeView, OpenToIdShowsAndSelectsAFolderInsideACollapsedChain)
{
    EXPECT_TRUE(view()->openToID(folderNamed("Q2"), 1));
    EXPECT_EQ(view()->selectedContainerIds(), QList<DbID>{folderNamed("Q2")});
    EXPECT_TRUE(view()->isExpanded(row("...P3")));
    // Cleared first, so that Q2 left over from above cannot pass for the result of the next call.
    view()->selectionModel()->clearSelection();
    // P2 lies hidden in the chain: the walk stops there, nothing is selected.
    EXPECT_TRUE(view()->openToID(folderNamed("P2"), 1));
    EXPECT_TRUE(view()->selectedContainerIds().isEmpty());
    EXPECT_FALSE(view()->openToID(DbID(db, 999999), 1));
}

TEST_F(TreeView, ARebuiltBranchReopensItsFoldersAndSelectionSilently)
{
    view()->expand(row(top));
    view()->expand(row("...P3"));
    view()->selectionModel()->select(row("Q2"), QItemSelectionModel::ClearAndSelect);
    QSignalSpy changed(view()->selectionModel(), &QItemSelectionModel::selectionChanged);
    // X ends the chain at P2, so the branch is rebuilt during this call and indexes taken before
    // it are of no use; the rows are looked up again by label.
    newFolder(folderNamed("P2"), "X");
    ASSERT_TRUE(row("...P2").isValid());
    EXPECT_TRUE(view()->isExpanded(row(top)));
    EXPECT_TRUE(view()->isExpanded(row("...P2")));
    // P3 was the open end of the chain and is now a row of its own, which must be open too, or Q2
    // would be selected out of sight.
    EXPECT_TRUE(view()->isExpanded(row("P3")));
    EXPECT_EQ(view()->selectedContainerIds(), QList<DbID>{folderNamed("Q2")});
    // The selection is put back without a signal. Listeners would otherwise take the rebuild for a
    // choice made by the user.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(view()->reopenIds.isEmpty());
}

TEST_F(TreeView, ShowSubfoldersWithoutControllerOnlyWritesTheSetting)
{
    EXPECT_FALSE(view()->isRecursive());
    view()->recurseButton->click();
    // The switch is stored at once, but isRecursive() stays false as long as no controller takes
    // it up. The stored value is what SetUp removes for the next test.
    EXPECT_TRUE(CWarningDialog::store().value("/DBView/isRecursive").toBool());
    EXPECT_FALSE(view()->isRecursive());
    EXPECT_EQ(view()->recurseButton->toolTip(), "Show Subfolders");
    EXPECT_EQ(view()->title()->parentWidget() != nullptr, true) << "the panel holds the title widget";
}

TEST_F(TreeView, OpenInFileManagerOpensTheFolderItselfWhateverItsName)
{
    // In a URL # starts the fragment and ? the query. A path pasted in as text would lose its end,
    // "c?d" becoming "c", so such names show whether the path is encoded.
    photos(source, {"a#b/x.jpg", "c?d/y.jpg"});
    import(2);
    UrlRecorder recorder;
    // Sends file URLs to the recorder instead of to the desktop, so no window opens.
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    view()->expandAll();
    ASSERT_TRUE(spinUntil([&] { return row("a#b").isValid() && row("c?d").isValid(); }));
    for (const QString& name : {QStringLiteral("a#b"), QStringLiteral("c?d")}) {
        // Sets the menu's row directly, as opening the menu would, and calls the slot behind the
        // entry.
        view()->contextIndex = row(name);
        view()->ShowLocation();
    }
    // The recorder is a local object, so the handler is taken off before the assertions below can
    // leave the test.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0].toLocalFile(), source + "/a#b/");
    EXPECT_EQ(recorder.urls[1].toLocalFile(), source + "/c?d/");
}

// ---- drops

// Sends a drag into the view over `index` and answers whether the view accepted it.
bool dragOver(DBView* view, QMimeData* data, Qt::DropActions actions, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    // As in a real drag, a widget that refuses the entry gets no move events. No leave event
    // follows an accepted move, so the outline stays for the caller to check.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    return move.isAccepted();
}

// A whole drag onto `index`: the drop reaches the widget that took the drag's entry.
void dropOn(DBView* view, QMimeData* data, Qt::DropAction action, const QModelIndex& index)
{
    // The answer is not looked at: the drop is sent even if the drag was refused.
    dragOver(view, data, action, index);
    QDropEvent drop(view->visualRect(index).center(), action, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
}

TEST_F(TreeView, FoldersOfTwoCatalogsAreRefusedWithOneWarning)
{
    WarningAnswers answers(true);
    // The second id has another catalogue index, which is enough to mix two catalogues; no such
    // catalogue need be mounted.
    ContainerDbIDMime data({folderNamed("Q1"), DbID(db + 100, 5)});
    EXPECT_FALSE(dragOver(view(), &data, Qt::MoveAction, row(top)));
    EXPECT_EQ(answers.headings, QStringList{"Selections from more than one database can't be dragged and dropped"});
}

class VersionDrops : public TreeView
{
protected:
    // The photograph named `name` as a grid selection.
    SelectionList* pick(const QString& name)
    {
        // Frees the list of the previous call, so the pointer returned before must no longer be
        // used.
        list.reset(new SelectionList);
        BSqlQuery q(db, false);
        q.prepare("select v.id, c.hid, c.id from Version v join Container c on c.childID = v.id and c.type = 2 "
                  "where v.name = ? and v.remove = 0 and c.remove = 0");
        q.addBindValue(name);
        // Not an ASSERT, because those can only be used in functions that return nothing. If a
        // photograph lies in several folders, the first row found decides the folder.
        EXPECT_TRUE(q.exec() && q.next());
        SelectionRecord r(HID(db, q.value(1).toULongLong()), DbID(db, q.value(2).toULongLong()),
                          DbID(db, q.value(0).toULongLong()));
        r.flags = SelectionRecord::Visible | SelectionRecord::Active;
        list->beginChange();
        list->addItem(r);
        list->endChange();
        return list.get();
    }
    std::unique_ptr<SelectionList> list;
};

TEST_F(VersionDrops, FromADiskLinkedFolderMoveOnlyIntoOneCopyAnywhere)
{
    const DbID plain = newFolder(DbID(db, 1), "Plain");
    ASSERT_TRUE(spinUntil([&] { return row("Plain").isValid(); }));
    view()->expandAll();
    SelectionMime data(*pick("a.jpg"));
    ASSERT_EQ(data.list().selectedRecords().size(), 1);
    EXPECT_FALSE(dragOver(view(), &data, Qt::MoveAction, row("Plain")));
    // The drag remembers that it came from a disk-linked folder. A move into the plain folder is
    // therefore refused while a copy is taken, and the move to Q2, itself disk-linked, passes.
    EXPECT_TRUE(view()->dragFromManaged);
    EXPECT_TRUE(dragOver(view(), &data, Qt::CopyAction, row("Plain")));
    EXPECT_EQ(view()->dropRect, view()->visualRect(row("Plain")));
    EXPECT_TRUE(dragOver(view(), &data, Qt::MoveAction, row("Q2")));
    // Never onto a catalogue row.
    EXPECT_FALSE(dragOver(view(), &data, Qt::CopyAction, catalog()));
    QDragLeaveEvent leave;
    QApplication::sendEvent(view()->viewport(), &leave);
    EXPECT_TRUE(view()->dropRect.isNull());
    (void)plain;
}

// A photograph copied into the library, dropped as a copy onto a folder that references a disk
// folder already holding a file of that name: the command has nothing to do, the tree says so
// and the history and both folders stay as they were.
TEST_F(VersionDrops, ACopyWhoseEveryFileIsAlreadyThereSaysSoAndPushesNothing)
{
    // Taken before source is pointed at another directory; afterwards the path of Q1 could no
    // longer be built from it.
    const QString q1 = source + QStringLiteral("/P1/P2/P3/Q1");
    source = dir.path() + QStringLiteral("/more");
    photos(source, {"d.jpg"});
    import(1);
    ASSERT_TRUE(QFileInfo::exists(q1 + "/a.jpg"));
    // Puts the file into the folder on disk without telling the catalogue, so the name clash
    // exists on disk alone.
    ASSERT_TRUE(QFile::copy(source + "/d.jpg", q1 + "/d.jpg"));
    const DbID target = folderNamed("Q1");
    // The in-place folder references its disk folder (1 is "no reference").
    const unsigned long long reference =
        scalar(QStringLiteral("select reference from ContainerInfo where id = %1").arg(target.id)).toULongLong();
    ASSERT_GT(reference, 1u);
    ASSERT_NE(reference, scalar(QStringLiteral("select pathID from ContainerInfo where id = %1").arg(target.id)).toULongLong());
    // A remembered answer would keep the message from appearing, and the heading could not be
    // checked.
    CWarningDialog::store().remove(QStringLiteral("CopyingAllDuplicates"));
    view()->expandAll();
    SelectionMime data(*pick("d.jpg"));
    ASSERT_EQ(data.list().selectedRecords().size(), 1);
    const int steps = Commander::instance()->count();
    const QString rowsBefore = scalar(QStringLiteral("select count(*) from Container where id = %1 and remove = 0")
                                          .arg(target.id))
                                   .toString();
    const QStringList filesBefore = QDir(q1).entryList(QDir::Files, QDir::Name);
    LogCapture log;
    {
        WarningAnswers ok(true);
        dropOn(view(), &data, Qt::CopyAction, row("Q1"));
        EXPECT_EQ(ok.headings, QStringList{"No files to copy"});
    }
    const QStringList lines = log.lines();
    // The debug stream prints a QString in quotes, so they are part of the line.
    EXPECT_TRUE(lines.contains(QStringLiteral("Show message:  \"No copy or move action required.\"")))
        << lines.join('\n').toStdString();
    // Having nothing to do is neither a copy nor a failure: the log must show no start of copying
    // and no failed command.
    EXPECT_FALSE(lines.contains(QStringLiteral("Show message:  \"Copying versions\"")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Copy/Move command failed")));
    EXPECT_EQ(Commander::instance()->count(), steps);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Container where id = %1 and remove = 0").arg(target.id))
                  .toString(),
              rowsBefore);
    EXPECT_EQ(QDir(q1).entryList(QDir::Files, QDir::Name), filesBefore);
    EXPECT_TRUE(view()->dropRect.isNull());
}

TEST_F(TreeView, ADeclinedFolderMoveKeepsTheHistoryACompletedOneClearsIt)
{
    const DbID plain = newFolder(DbID(db, 1), "Plain");
    ASSERT_TRUE(spinUntil([&] { return row("Plain").isValid(); }));
    // Making Plain left a step in the history. Without one, keeping and clearing it would look the
    // same below.
    ASSERT_GT(Commander::instance()->count(), 0);
    view()->expandAll();
    const int steps = Commander::instance()->count();
    ContainerDbIDMime data({folderNamed("Q2")});
    {
        WarningAnswers no(false);
        dropOn(view(), &data, Qt::MoveAction, row("Q1"));
        EXPECT_EQ(no.headings, QStringList{"Are you sure you want to move the selected folder?"});
    }
    // Declining leaves both the steps and the parent of Q2, still P3, untouched.
    EXPECT_EQ(Commander::instance()->count(), steps);
    EXPECT_EQ(scalar(QStringLiteral("select parentID from ContainerInfo where id = %1").arg(folderNamed("Q2").id)).toULongLong(),
              folderNamed("P3").id);
    {
        WarningAnswers yes(true);
        dropOn(view(), &data, Qt::MoveAction, row("Q1"));
    }
    // The completed move empties the history, including the step that made Plain, so none of it
    // can be undone afterwards.
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select parentID from ContainerInfo where id = %1").arg(folderNamed("Q2").id)).toULongLong(),
              folderNamed("Q1").id);
    (void)plain;
}

// ---- the dialog

TEST_F(TreeView, TheDialogsButtonsFollowTheActionsAndItsTreeHasNoMenuNorRenaming)
{
    // Disabled before the dialog is made, which must take the state of its buttons from the
    // actions.
    action(1)->setEnabled(false);
    int opened = 0;
    QObject::connect(action(2), &QAction::triggered, [&] { ++opened; });
    DBDialog dialog(nullptr);
    EXPECT_FALSE(dialog.newButton->isEnabled());
    EXPECT_TRUE(dialog.openButton->isEnabled());
    EXPECT_FALSE(dialog.newButton->autoDefault());
    // The dialog does not open a catalogue by itself; its slot triggers the main window's action,
    // which the counter sees once.
    dialog.openCatalogTriggered();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(dialog.newButton->isEnabled());
    EXPECT_EQ(dialog.view->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dialog.view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(dialog.view->objectName(), "databaseview");
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttonRole(dialog.newButton), QDialogButtonBox::ActionRole);

    EXPECT_TRUE(dialog.view->openToID(folderNamed("Q1"), 1));
    EXPECT_EQ(dialog.view->selectedContainerId, folderNamed("Q1"));
    const DbIndex other = registerTestCatalogue(dir.path() + QStringLiteral("/third"), true, QStringLiteral("Third"));
    const int rows = dialog.view->model()->rowCount();
    DbManager::instance()->mount(other);
    // The dialog's tree follows mounts at once, without a turn of the event loop.
    EXPECT_EQ(dialog.view->model()->rowCount(), rows + 1);
    DbManager::instance()->unmount(other);
}

} // namespace

namespace {
// Photographs dropped on the catalogue model itself (not through the tree view): dropped as a
// move onto another folder a photograph leaves its first folder; dropped as a copy it stays there too.
TEST_F(VersionDrops, AMoveDropOnTheModelTakesThePhotographAlongACopyDropLeavesItWhereItWas)
{
    view()->expandAll();
    const DbID q1 = folderNamed("Q1"), q2 = folderNamed("Q2");
    // How many versions of that name the folder holds.
    const auto held = [&](DbID folder, const char* name) {
        return scalar(QStringLiteral("select count(*) from Container c join Version v on c.childID = v.id and "
                                     "c.type = 2 where c.id = %1 and v.name = '%2' and c.remove = 0 and v.remove = 0")
                          .arg(folder.id)
                          .arg(QString::fromLatin1(name)))
            .toInt();
    };
    const struct {
        const char* name;
        Qt::DropAction action;
        int leftInQ1;
    } cases[] = {{"c.jpg", Qt::CopyAction, 1}, {"a.jpg", Qt::MoveAction, 0}};
    // Each case uses a photograph of its own, so the copy of c.jpg cannot disturb the move of
    // a.jpg; both must start in Q1 and be absent from Q2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(held(q1, c.name), 1);
        ASSERT_EQ(held(q2, c.name), 0);
        SelectionMime data(*pick(QString::fromLatin1(c.name)));
        ASSERT_EQ(data.list().selectedRecords().size(), 1);
        const int steps = Commander::instance()->count();
        {
            WarningAnswers ok(true);
            // The drop goes to the model itself, so the target is its own index and not one of the
            // proxy.
            const QModelIndex target = find(*model, catalogRow(*model), QStringLiteral("Q2"));
            ASSERT_TRUE(target.isValid());
            // Row and column -1 mean, in Qt's convention, a drop on the target item itself and not
            // between its children.
            EXPECT_TRUE(model->dropMimeData(&data, c.action, -1, -1, target));
        }
        EXPECT_EQ(Commander::instance()->count(), steps + 1);
        // Waits until the photograph is in Q2 before counting in Q1, where the copy leaves 1 and
        // the move 0.
        ASSERT_TRUE(spinUntil([&] { return held(q2, c.name) == 1; }));
        EXPECT_EQ(held(q1, c.name), c.leftInQ1);
    }
}
} // namespace

// Settings of its own: the tree stores its subfolder switch, which other tests read.
LMV_XDG_SANDBOX_MAIN

#include "catalog_tree_view_test.moc"
