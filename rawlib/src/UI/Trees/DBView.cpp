/*
 * Shows the mounted catalogues' folders as a tree and turns clicks, menu choices and drops on it
 * into commands. The tree's indexes belong to a sorting proxy, so handlers reach the items behind
 * them through sourceItem. A selection change records the folder's id and path and is then
 * announced; opening the context menu records a target that the command slots read later. When the
 * model rebuilds rows, beginReOpen notes what was open and selected, and endReOpen walks down to
 * it again with openToID. A drag passes through enter, move and drop, which share the flag for a
 * disk-linked source and the frame drawn around the target row.
 */
#include "UI/Trees/DBView.h"

#include "Asset/AssetManager.h"
#include "Asset/AssetRequestor.h"
#include "Batch/BatchQueue.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "UI/Trees/CatalogTreeServices.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "Asset/ContainerSelectionController.h"
#include "Catalogue/ContainerTable.h"
#include "Commands/CopyMoveVersionCommand.h"
#include "Commands/DBFolderCommands.h"
#include "UI/Trees/DBModel.h"
#include "UI/Panels/DWidget.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Kit/MainWindowActions.h"
#include "Commands/MoveContainerCommand.h"
#include "Asset/NContainerAsset.h"
#include "Asset/PathAsset.h"
#include "Browser/SelectionList.h"
#include "Catalogue/XmpManager.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QReadLocker>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QToolButton>
#include <QUrl>

namespace {

// Read once in the constructor and written on each click of the recurse button; setRecursive
// leaves the stored value alone.
const char* const kRecursiveKey = "/DBView/isRecursive";

QSettings& settingsStore()
{
    return CWarningDialog::store();
}

// Null when there are no globals; dialogs opened with it then simply have no parent.
QWidget* mainWindowWidget()
{
    return globals ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
}

// The answer can be null, and a container that is not null may still be loading, so callers test
// it and call waitBlock before they read its fields.
AssetPtr<ContainerAsset> fetchContainer(const DbID& id)
{
    return AssetPtr<ContainerAsset>(AssetManager::instance()->getAsset(id, "", false));
}

// A container counts as disk-linked when its reference id is not 0. The data lock is taken in
// here, so callers let go of theirs first, as dragEnterEvent does.
bool managed(const AssetPtr<ContainerAsset>& c)
{
    if (c.isNull())
        return false;
    QMutexLocker lock(c->dataLock());
    return c->item.reference.id != 0;
}

// Does nothing when the main window has no action for the id. The signal is passed as a string
// because some of the actions are joined by triggered(bool) and others by triggered().
void connectAction(int id, const char* signal, QObject* receiver, const char* slot)
{
    if (QAction* action = MainWindowActions::action(id))
        QObject::connect(action, signal, receiver, slot);
}

} // namespace

// ------------------------------------------------------------------------------- construction

DBView::DBView(QWidget* parent, const char* name) : QTreeView(parent), Oner(QStringLiteral("DBView"))
{
    header()->hide();
    beOne();
    // Turning sorting on sorts at once by the header's current order, so the wanted column and
    // direction are set after it.
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    setObjectName(QString::fromLatin1(name));
    setAcceptDrops(true);
    setDragEnabled(true);
    setAutoExpandDelay(500);
    setDropIndicatorShown(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropOverwriteMode(false);
    // Lets the view measure one row and use that height for all, which holds only while no row is
    // taller than the others.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    titleWidget = new QWidget;
    recurseButton = new QToolButton(titleWidget);
    const QString home = globals ? globals->systemHome.toQString() : QString();
    recurseButton->setIcon(QIcon(home + QStringLiteral("/images/folder-recurse.svg")));
    recurseButton->setToolTip(tr("Show Subfolders"));
    recurseButton->setCheckable(true);
    recurseButton->setObjectName(QStringLiteral("dbRecurse"));
    recurseButton->setFocusPolicy(Qt::NoFocus);
    // Restored before clicked() is connected below, and the flag is then taken from the button, so
    // the two agree from the start.
    recurseButton->setChecked(lmv::readFlag(settingsStore(), QLatin1String(kRecursiveKey), false));
    recursive = recurseButton->isChecked();
    auto* layout = new QHBoxLayout(titleWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(recurseButton);

    removeEmptyFolderAction = new QAction(tr("Remove Empty Folder"), this);
    setMovablePathsAction = new QAction(tr("Set Movable Paths..."), this);
    openInFileManagerAction = new QAction(tr("Open in file manager"), this);
    sendToBatchMenu = new QMenu(QStringLiteral("Send to batch"), this);

    connect(sendToBatchMenu, SIGNAL(triggered(QAction*)), this, SLOT(doSendToBatch(QAction*)));
    connectAction(MainWindowActions::NewLibraryFolder, SIGNAL(triggered(bool)), this, SLOT(actionTriggered(bool)));
    // The SIGNAL and SLOT forms keep the tree's own signal apart from this class's slot of the
    // same name and signature.
    connect(this, SIGNAL(expanded(const QModelIndex&)), this, SLOT(expanded(const QModelIndex&)));
    connect(this, SIGNAL(collapsed(const QModelIndex&)), this, SLOT(collapsed(const QModelIndex&)));
    // Two overloads share this name: the action calls the bool slot, which works out the catalogue
    // and emits the DbIndex signal, and that signal is what reaches DbManager two lines below.
    connectAction(MainWindowActions::CloseCatalog, SIGNAL(triggered(bool)), this, SLOT(unmountDatabase(bool)));
    connect(this, SIGNAL(unmountDatabase(DbIndex)), DbManager::instance(), SLOT(unmount(DbIndex)));
    // clicked() comes from the user alone, whereas toggled() would also fire on setChecked. That
    // lets setRecursive change the button without running recursiveClicked.
    connect(recurseButton, SIGNAL(clicked()), this, SLOT(recursiveClicked()));
    connect(this, SIGNAL(containerSelectionChanged(QWidget*, bool)), Commander::instance(),
            SLOT(containerSelectionChanged(QWidget*, bool)));
    connect(removeEmptyFolderAction, SIGNAL(triggered(bool)), this, SLOT(RemoveEmptyFolder()));
    connect(setMovablePathsAction, SIGNAL(triggered(bool)), this, SLOT(PathRemapPropertiesDialog()));
    connect(openInFileManagerAction, SIGNAL(triggered(bool)), this, SLOT(ShowLocation()));
    connectAction(MainWindowActions::WriteStandardXmp, SIGNAL(triggered()), this, SLOT(outputXMPs()));
    connectAction(MainWindowActions::WriteKestravonXmp, SIGNAL(triggered()), this, SLOT(outputXMPs()));

    // The column grows to its longest name and names are not elided, so a deep or long folder name
    // brings up the horizontal scroll bar instead of being cut.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setColumnHidden(1, true);
}

DBView::~DBView()
{
    // The title widget has no parent until a panel took it.
    if (!titleInstalled)
        delete titleWidget;
}

// The proxy must already have its source model, since the reopen signals are connected to that
// source here. All indexes the view hands out from now on are the proxy's, not DBModel's.
void DBView::setModel(QSortFilterProxyModel* p)
{
    proxy = p;
    QTreeView::setModel(p);
    // Rows are sorted again whenever the source reports a change, so a row index must not be kept
    // as a folder's identity; container ids serve for that.
    p->setDynamicSortFilter(true);
    p->setSortCaseSensitivity(Qt::CaseInsensitive);
    p->setSortLocaleAware(true);
    if (QAbstractItemModel* source = p->sourceModel()) {
        connect(source, SIGNAL(beginReOpen(QModelIndex)), this, SLOT(beginReOpen(QModelIndex)));
        connect(source, SIGNAL(endReOpen()), this, SLOT(endReOpen()));
    }
}

// Takes an index of this view, that is, of the proxy. The cast relies on DBModel putting the item
// into each index as its internal pointer. Null comes back for an invalid index, such as the one
// for the invisible root, and before a model is set.
DBItem* DBView::sourceItem(const QModelIndex& index) const
{
    if (!index.isValid() || !proxy)
        return nullptr;
    const QModelIndex source = proxy->mapToSource(index);
    return source.isValid() ? static_cast<DBItem*>(source.internalPointer()) : nullptr;
}

// The ids come in the order of the selection, which need not be the order of the rows in the tree.
QList<DbID> DBView::selectedContainerIds()
{
    QList<DbID> ids;
    if (!selectionModel())
        return ids;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (DBItem* item = sourceItem(index))
            ids << item->containerId();
    return ids;
}

void DBView::forceSelection(const QItemSelection& selection)
{
    auto* model = dynamic_cast<DBSelectionModel*>(selectionModel());
    if (!model)
        return;
    // Restoring a recorded selection must not record a new container change.
    ContainerSelectionController* told = controller;
    // DBSelectionModel tells the controller through this pointer, so clearing it for the length of
    // the select call mutes the recording. The view's own containerSelectionChanged signal still
    // goes out through selectionChanged.
    controller = nullptr;
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    controller = told;
    // NoUpdate moves the current row without touching the selection just made. contextMenuEvent
    // offers folder entries only on the current row, so the restored folder has to become it.
    if (!selection.isEmpty())
        model->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

// Sets the flag and the button only: nothing is stored and the controller is not told, unlike
// after a click.
void DBView::setRecursive(bool on)
{
    recursive = on;
    recurseButton->setChecked(on);
}

void DBView::setupActions()
{
    // Loads the catalogue rows once; childrenLoaded keeps a second call from adding them again.
    if (auto* model = proxy ? dynamic_cast<DBModel*>(proxy->sourceModel()) : nullptr)
        if (!model->rootItem()->childrenLoaded)
            model->rootItem()->getChildren();
}

void DBView::expanded(const QModelIndex&)
{
    // sizeHint adds up the visible rows, so opening a folder changes the height the layout has to
    // ask for.
    updateGeometry();
}

void DBView::collapsed(const QModelIndex&)
{
    // The hint shrinks as rows are hidden, so the layout has to ask again here too.
    updateGeometry();
}

bool DBView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    beOne();
    return QTreeView::edit(index, trigger, event);
}

void DBView::mousePressEvent(QMouseEvent* event)
{
    // Set before the base class handles the press, because that call changes the selection and
    // selectionChanged passes the flag on. The test is for equality: Ctrl alone gives true, Ctrl
    // with Shift gives false.
    addSelection = event->modifiers() == Qt::ControlModifier;
    QTreeView::mousePressEvent(event);
}

void DBView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
}

// ------------------------------------------------------------------------------- showing, sizes

void DBView::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::AlternateBase, QBrush(QColor(QStringLiteral("#424242"))));
    setPalette(p);
    updateGeometry();
    if (parentWidget())
        parentWidget()->updateGeometry();
    beOne();
    // The panel is known only once the view sits inside it, so the nearest DWidget above is looked
    // for here and not in the constructor. If there is none, the next show tries again, and the
    // destructor deletes the widget if it was never handed over.
    if (!titleInstalled) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* panel = qobject_cast<DWidget*>(w)) {
                panel->setTitleWidget(titleWidget);
                titleInstalled = true;
                break;
            }
        }
    }
}

QSize DBView::sizeHint() const
{
    // Only the width comes from the scroll area; the height is counted from the rows, so that a
    // panel can grow with the open folders.
    const int width = QAbstractScrollArea::sizeHint().width();
    int height = 0;
    QModelIndex row = rootIndex();
    // Without a root index the count starts at the first catalogue and adds two spare row heights.
    // Three visible rows of 20 pixels give 2 * 20 + 3 * 21 = 103, and a scroll bar of 15 makes
    // 118. An empty tree asks for the scroll bar's height alone.
    if (!row.isValid()) {
        row = model() ? model()->index(0, 0) : QModelIndex();
        if (row.isValid())
            height += 2 * rowHeight(row);
    }
    // indexBelow goes from one visible row to the next, so rows inside closed folders add nothing.
    for (; row.isValid(); row = indexBelow(row))
        height += rowHeight(row) + 1;
    height += horizontalScrollBar()->sizeHint().height();
    return QSize(width, height);
}

QSize DBView::minimumSizeHint() const
{
    const QSize base = QAbstractScrollArea::minimumSizeHint();
    const int hint = sizeHint().height();
    // The minimum moves in steps, so that it does not follow each row that opens. A hint of 118
    // gives 100, a hint of 400 gives 200, and a hint of 80 falls back to the scroll area's own
    // minimum. A long tree thus scrolls instead of pushing its neighbours away.
    return QSize(base.width(), hint > 195 ? 200 : (hint > 95 ? 100 : base.height()));
}

void DBView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    // A null rectangle means that no drop target is marked. The frame is drawn after the base
    // class has painted, or the rows would cover it.
    if (dropRect.isNull())
        return;
    QPainter painter(viewport());
    painter.drawRect(dropRect);
}

// ------------------------------------------------------------------------------- switch

void DBView::recursiveClicked()
{
    const bool checked = recurseButton->isChecked();
    settingsStore().setValue(QLatin1String(kRecursiveKey), checked);
    if (!controller)
        return;
    // The flag changes between the two calls: at the first the view still answers with the old
    // state, at the second with the new one.
    controller->containerSelectionAboutToChange(this);
    recursive = checked;
    controller->containerSelectionChanged(this, true);
}

// ------------------------------------------------------------------------------- context menu

void DBView::contextMenuEvent(QContextMenuEvent* event)
{
    beOne();
    const QModelIndex at = indexAt(event->pos());
    QMenu menu(this);
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    // Folder entries appear only when the click is on the current row. Two invalid indexes are
    // equal as well, so a click on empty space with no current row passes this test, but
    // sourceItem then gives null and no folder entries are added.
    const bool onCurrent = current == at;
    bool catalogEntries = false;
    DBItem* item = onCurrent ? sourceItem(at) : nullptr;
    if (item && !item->container.isNull()) {
        // Called for its side effect: counting makes the item load its folders before setupMenu
        // and isEmpty ask about it. The number itself is dropped.
        item->childCount();
        AssetPtr<ContainerAsset> c = item->container;
        // The actions carry no target of their own. The slots they trigger read contextId,
        // contextHid and contextIndex instead, so all three are set before the menu runs.
        contextId = c->dbId();
        {
            QMutexLocker lock(c->dataLock());
            contextHid = c->item.hid;
        }
        contextIndex = at;
        const bool root = item->isCatalogRoot();
        catalogEntries = root;
        item->setupMenu(menu);
        menu.addAction(removeEmptyFolderAction);
        removeEmptyFolderAction->setEnabled(!root && item->isEmpty());
        if (root)
            menu.addAction(setMovablePathsAction);
        DbID reference;
        {
            QMutexLocker lock(c->dataLock());
            reference = c->item.reference;
        }
        // Reference id 0 means a folder that is not linked to disk, and 1 is the root, which has
        // no location; from 2 on there is a path that ShowLocation can open.
        if (reference.id >= 2)
            menu.addAction(openInFileManagerAction);
        QAction* batch = menu.addMenu(sendToBatchMenu);
        batch->setText(tr("Send to batch"));
        // A row without a parent is a catalogue itself, and only the folders below it can be sent.
        const bool folder = at.parent().isValid();
        batch->setEnabled(folder);
        if (folder) {
            // The entries are rebuilt each time the menu opens, so they match the queues of that
            // moment.
            sendToBatchMenu->clear();
            if (globals && globals->batchQueues)
                for (BatchQueue* queue : globals->batchQueueList()) {
                    if (!queue || BatchQueue::isExcluded(queue) || !queue->importJobId.isNull())
                        continue;
                    QAction* entry = sendToBatchMenu->addAction(QString());
                    // The name goes into the icon text and the text stays empty. Qt then derives
                    // the shown text from it with "&" escaped, and the name itself stays whole: a
                    // queue called "A&B" is still "A&B" when doSendToBatch compares it with
                    // iconText().
                    entry->setIconText(queue->name());
                }
        }
    }
    if (onCurrent)
        menu.addSeparator();
    QMenu* catalogMenu = menu.addMenu(tr("Catalog"));
    for (QAction* action : MainWindowActions::group(MainWindowActions::CatalogGroup))
        catalogMenu->addAction(action);
    // These two actions belong to the main window, not to this menu. They are enabled when the
    // clicked row is a catalogue and disabled for a folder or empty space.
    for (int id : {int(MainWindowActions::WriteStandardXmp), int(MainWindowActions::WriteKestravonXmp)})
        if (QAction* action = MainWindowActions::action(id))
            action->setEnabled(catalogEntries);
    menu.exec(mapToGlobal(event->pos()));
}

// ------------------------------------------------------------------------------- selection

QString DBView::nameOf(DBItem* item) const
{
    if (!item || item->container.isNull())
        return QString();
    // A catalogue's root is named by the local name DbManager holds for it, not by its container's
    // path. No data lock is needed on this way.
    if (item->isCatalogRoot())
        return DbManager::instance()->spec(item->containerId().db).localName.toQString();
    QMutexLocker lock(item->container->dataLock());
    return item->container->getLastNameInPath().toQString();
}

void DBView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    beOne();
    QTreeView::selectionChanged(selected, deselected);
    if (!proxy)
        return;
    // Holds only the rows that became selected in this change. When rows were merely deselected it
    // is empty, and the recorded id and path stay as they were while the signal below is still
    // sent.
    const QItemSelection newly = proxy->mapSelectionToSource(selected);
    if (!newly.isEmpty() && !newly.indexes().isEmpty()) {
        auto* item = static_cast<DBItem*>(newly.indexes().first().internalPointer());
        if (item) {
            AssetPtr<ContainerAsset> asset = fetchContainer(item->containerId());
            if (!asset.isNull()) {
                selectedContainerId = asset->dbId();
                AutoUser user;
                // The wait comes before the path lock is taken; waiting with it held would keep
                // every writer of paths out until the load is done.
                asset->waitBlock(user);
                QReadLocker read(&PathAsset::s_rwlock);
                QString path = QLatin1Char('/') + nameOf(item);
                // Builds the path from the selected folder upwards and stops before the invisible
                // root, the one item without a parent. Folders skipped below an item are put back
                // between its name and the next. With "Trip" under "2019" in catalogue "Cat" and
                // "05" skipped, "/Trip" becomes "/2019/05/Trip" and then "/Cat/2019/05/Trip".
                for (DBItem* a = item->parentItem; a && a->parentItem; a = a->parentItem) {
                    QString skipped;
                    for (const AssetPtr<ContainerAsset>& s : qAsConst(a->skippedContainers)) {
                        QMutexLocker lock(s->dataLock());
                        skipped += QLatin1Char('/') + s->getLastNameInPath().toQString();
                    }
                    path = QLatin1Char('/') + nameOf(a) + skipped + path;
                }
                selectedPath = BString(path);
            } else {
                // A container that cannot be fetched clears both values, so that the previous
                // folder's id and path are not taken for this one's.
                selectedPath = BString(QString());
                selectedContainerId = DbID();
            }
        }
    }
    emit containerSelectionChanged(this, addSelection);
}

// ------------------------------------------------------------------------------- opening

bool DBView::openToID(DbID id, int mode)
{
    // False means that the container could not be fetched. True says only that the walk was made,
    // not that a row for the container was found. Mode 1 selects the deepest row reached, mode 2
    // selects rows recorded by beginReOpen, and another value only opens.
    AssetPtr<ContainerAsset> c = fetchContainer(id);
    if (c.isNull())
        return false;
    AutoUser user;
    c->waitBlock(user);
    // From the container up to (not including) the catalogue root; a container fetched by id
    // alone knows its parent by the parent's id only.
    QList<DbID> path;
    // For container 42 inside 7 in catalogue 3 the loop prepends 42 and then 7 and stops at the
    // root, and the line after it adds the root: (3,1), (3,7), (3,42). For the root itself the
    // loop does not run and the path is just (3,1).
    for (AssetPtr<ContainerAsset> at = c; !at.isNull() && at->dbId().id != 1;) {
        path.prepend(at->dbId());
        AssetPtr<ContainerAsset> up;
        DbID upId;
        {
            // Both are copied under the lock, and the fetch and the wait for the parent follow
            // once it is released.
            QMutexLocker lock(at->dataLock());
            up = at->parent;
            upId = at->item.parentID;
        }
        if (up.isNull() && upId.id != 0)
            up = fetchContainer(DbID(id.db, upId.id));
        // The next round reads the parent's own parent fields, which must be loaded by then.
        if (!up.isNull())
            up->waitBlock(user);
        at = up;
    }
    path.prepend(DbID(id.db, 1));
    recurseOpen(QModelIndex(), path, mode);
    return true;
}

// Uses up the path from the front, one level per call. False means that no row was found below
// `parent`, either because the path is used up or because the next id has no row; the caller then
// knows its own row is the deepest one reached.
bool DBView::recurseOpen(const QModelIndex& parent, QList<DbID>& path, int mode)
{
    if (path.isEmpty() || !proxy)
        return false;
    if (DBItem* p = sourceItem(parent)) {
        // Loading the rows is what finds the chain skipped below the item.
        proxy->rowCount(parent);
        // Skipped folders have no rows, so their ids must leave the path before rows are compared.
        // With 05 skipped, the path (05, Trip) shrinks to (Trip). A path that leaves the chain or
        // ends in it has no row to look for, and the walk stops.
        for (const AssetPtr<ContainerAsset>& skipped : qAsConst(p->skippedContainers)) {
            if (skipped->dbId() != path.first())
                return true;
            path.removeFirst();
            if (path.isEmpty())
                return true;
        }
    }
    const DbID target = path.takeFirst();
    for (int row = 0;; ++row) {
        const QModelIndex at = proxy->index(row, 0, parent);
        // An invalid index marks the end of the rows, so no row count is needed.
        if (!at.isValid())
            return false;
        DBItem* item = sourceItem(at);
        const DbID id = item ? item->containerId() : DbID();
        // Tested before the comparison with the target, so that selected siblings passed on the
        // way are selected again too, not just the rows on the path.
        if (mode == 2 && reopenSelection.contains(id))
            selectionModel()->select(at, QItemSelectionModel::Select);
        if (id != target)
            continue;
        expand(at);
        const bool below = recurseOpen(at, path, mode);
        // Selects this row only if nothing further down was found. It is the target's own row, or
        // the nearest folder above a target that has no row.
        if (mode == 1 && !below)
            selectionModel()->select(at, QItemSelectionModel::Select);
        return true;
    }
}

// The index comes from DBModel and not from the proxy, and an invalid one stands for the whole
// tree. Each call needs its endReOpen, because the selection model stays silent until then.
void DBView::beginReOpen(QModelIndex index)
{
    // The rebuild drops selected rows and endReOpen selects them again; neither change should
    // reach selectionChanged as if the user had made it.
    if (selectionModel())
        selectionModel()->blockSignals(true);
    reopenSelection = selectedContainerIds();
    auto* source = proxy ? proxy->sourceModel() : nullptr;
    if (!source)
        return;
    // Depth first through the open part: an open folder's row without sub-folders is recorded.
    QList<QModelIndex> nodes{index};
    while (!nodes.isEmpty()) {
        const QModelIndex node = nodes.takeLast();
        const QModelIndex shown = proxy->mapFromSource(node);
        // Asks the view through the proxy index, as the view knows no other. The invalid node is
        // the invisible root, which has no expanded state and is always walked.
        if (node.isValid() && !isExpanded(shown))
            continue;
        QList<QModelIndex> deeper;
        const int rows = source->rowCount(node);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = source->index(row, 0, node);
            if (source->rowCount(child) != 0) {
                deeper << child;
            } else if (auto* item = static_cast<DBItem*>(child.internalPointer())) {
                // The folders above are not recorded: openToID finds them through the parents and
                // opens each row on the way down.
                reopenIds << item->containerId();
            }
        }
        // Nodes are taken from the end of the list, so children go in last to first and the
        // topmost is visited first. The ids are thus recorded from top to bottom within a level.
        for (int i = deeper.size() - 1; i >= 0; --i)
            nodes << deeper.at(i);
    }
}

void DBView::endReOpen()
{
    // Runs while the selection model is still blocked, so the rows selected in mode 2 cause no
    // selection change of their own.
    for (const DbID& id : qAsConst(reopenIds))
        openToID(id, 2);
    reopenIds.clear();
    if (selectionModel())
        selectionModel()->blockSignals(false);
    // The view heard nothing of the selection changes made under the block, so it is laid out
    // afresh.
    doItemsLayout();
}

// ------------------------------------------------------------------------------- commands

void DBView::actionTriggered(bool)
{
    auto* action = qobject_cast<QAction*>(sender());
    // Each view connects itself to the main window's one action, so a trigger reaches them all;
    // the test of theOne() picks the view that acts.
    if (!theOne() || !action || action->property("Action").toInt() != MainWindowActions::NewLibraryFolder)
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(mainWindowWidget(), tr("New Library Folder"), tr("New Folder:"),
                                               QLineEdit::Normal, tr("New Folder"), &ok);
    if (ok && !text.isEmpty()) {
        try {
            auto* command = new DBNewFolderCommand(contextId, BString(text));
            command->setText(tr("Create Folder (") + text + QLatin1Char(')'));
            Commander::instance()->push(command);
            // Delivers waiting events now, so that row changes posted by the command are in place
            // before the folder is opened.
            QCoreApplication::sendPostedEvents();
            if (!isExpanded(contextIndex))
                expand(contextIndex);
            updateGeometry();
        } catch (int code) {
            qDebug("New Folder command failed %d", code);
        }
    }
    // Reached after a cancelled dialog and a failed command as well, so the folder does not linger
    // as the target of a later command.
    contextId = DbID();
    contextHid = HID();
}

void DBView::RemoveEmptyFolder()
{
    // Works on the ids and the row recorded when the menu opened. contextMenuEvent enables the
    // action only for an empty folder that is not a catalogue root.
    try {
        auto* command = new DBRemoveEmptyFolderCommand(contextId, contextHid, BString(QString()));
        command->setText(tr("Remove Empty Folder"));
        Commander::instance()->push(command);
        QCoreApplication::sendPostedEvents();
        collapse(contextIndex);
        updateGeometry();
    } catch (int code) {
        qDebug("remove empty Folder command failed %d", code);
    }
}

// Answers the catalogue a command is meant for, or 0 for none, which callers test. The menu's
// target comes first, and without one a single selected row is used. Only a root counts: target
// (3,1) gives 3, while folder (3,7) gives 0.
DbIndex DBView::contextCatalog()
{
    DbID id = contextId;
    if (id.db == 0 || id.id == 0) {
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
        if (selected.isEmpty()) {
            qDebug("Warning...trying to unmount db with no selection and wasn't contex");
            return 0;
        }
        if (selected.size() > 1) {
            qDebug("Warning...trying to unmount db with multi select");
            return 0;
        }
        DBItem* item = sourceItem(selected.first());
        if (!item || item->container.isNull()) {
            qDebug("unmount on item that isn't a catalog item");
            return 0;
        }
        id = item->containerId();
    }
    if (id.id != 1) {
        qDebug("unmount on item that isn't a catalog item");
        return 0;
    }
    auto* model = proxy ? dynamic_cast<DBModel*>(proxy->sourceModel()) : nullptr;
    // The recorded target can outlive its catalogue's row, so the catalogue must still be in the
    // tree.
    if (!model || !model->rootItem()->childItem(DbID(id.db, 1))) {
        qDebug("unmount can't find child item for db");
        return 0;
    }
    return id.db;
}

void DBView::PathRemapPropertiesDialog()
{
    if (const DbIndex db = contextCatalog())
        CatalogTreeServices::runPathRemapDialog(db, mainWindowWidget());
}

void DBView::unmountDatabase(bool)
{
    if (!theOne())
        return;
    if (const DbIndex db = contextCatalog())
        emit unmountDatabase(db);
}

void DBView::ShowLocation()
{
    DBItem* item = sourceItem(contextIndex);
    if (!item || item->container.isNull()) {
        qDebug("ShowLocation - invalid target item");
        return;
    }
    DbID reference;
    {
        QMutexLocker lock(item->container->dataLock());
        reference = item->container->item.reference;
    }
    if (reference.id == 1) {
        qDebug("Trying to show location of the root, and it doesn't have a location.");
        return;
    }
    AssetPtr<PathAsset> path(AssetManager::instance()->getAsset(reference, "", false));
    if (path.isNull()) {
        qDebug() << "ShowLocation - couldn't get path asset for" << reference;
        return;
    }
    AutoUser user;
    // Loading can fail, for instance with a path that is no longer valid, so both the wait's
    // result and the asset are tested. This is the one failure here that the user is shown; the
    // others are only logged.
    if (path->waitBlock(user) != 0 || !path->valid()) {
        qDebug("ShowLocation - problems validating path asset");
        Commander::instance()->showMessage(tr("There was a problem with the path."), 2.0, true);
        return;
    }
    QString folder;
    {
        // Paths are read under the lock shared by all path assets; the text is copied out so that
        // the lock is free before the file manager is started.
        QReadLocker read(&PathAsset::s_rwlock);
        folder = path->getPath().toQString();
    }
    // Built from the local path, so "#" and "?" in folder names stay part of the path.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath() + QLatin1Char('/'));
    qDebug() << "Opening " << url.toLocalFile();
    if (!QDesktopServices::openUrl(url))
        qDebug() << "Failed to open path " << url.toLocalFile();
}

void DBView::doSendToBatch(QAction* action)
{
    if (!action || !globals || !globals->batchQueues)
        return;
    BatchQueue* target = nullptr;
    // The queue is looked up again by name instead of being kept as a pointer in the action, so a
    // queue that has gone since the menu was built is just not found. If two share a name, the
    // later one is taken.
    for (BatchQueue* queue : globals->batchQueueList())
        if (queue && !BatchQueue::isExcluded(queue) && queue->name() == action->iconText())
            target = queue;
    if (!target)
        return;
    AssetPtr<ContainerAsset> folder = fetchContainer(selectedContainerId);
    if (folder.isNull())
        return;
    AssetPtr<NContainerAsset> virtualFolder(new NContainerAsset);
    virtualFolder->initialize(selectedContainerId);
    AutoUser user;
    // The folder's content is filled in by a load, so it can be read only after this wait.
    GuiRequestor::instance()->blockGui(virtualFolder, user, nullptr);
    QList<QPair<DbID, HID>> byVersion;
    {
        QMutexLocker lock(virtualFolder->dataLock());
        for (auto it = virtualFolder->content.cbegin(); it != virtualFolder->content.cend(); ++it)
            byVersion << qMakePair(it.value(), it.key());
    }
    // Puts the versions in the order of their ids, so that the queue's order does not depend on
    // how the content is keyed.
    std::sort(byVersion.begin(), byVersion.end(),
              [](const QPair<DbID, HID>& a, const QPair<DbID, HID>& b) { return a.first < b.first; });
    QList<HID> hids;
    for (const auto& entry : qAsConst(byVersion))
        hids << entry.second;
    // A folder without versions queues nothing.
    if (!hids.isEmpty())
        CatalogTreeServices::queueVersions(hids, target);
}

void DBView::outputXMPs()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    QList<DbIndex> catalogs;
    // A recorded menu target decides alone: a catalogue root is exported, and any other folder
    // leaves the list empty, with no look at the selection.
    if (contextId.db != 0 && contextId.id != 0) {
        if (contextId.id == 1)
            catalogs << contextId.db;
    } else {
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
        if (selected.isEmpty()) {
            qDebug("Warning...trying to output xmps with no selection and wasn't contex");
            return;
        }
        // Ordinary folders in the selection are passed over, so a mixed selection exports its
        // catalogues only.
        for (const QModelIndex& index : selected)
            if (DBItem* item = sourceItem(index))
                if (item->isCatalogRoot())
                    catalogs << item->containerId().db;
    }
    if (catalogs.isEmpty()) {
        qDebug("No catalogs to output XMPs for... Did you select any?");
        return;
    }
    // Both XMP actions share this slot, and the action's property tells which kind of file to
    // write.
    const bool standard = action->property("Action").toInt() == MainWindowActions::WriteStandardXmp;
    for (DbIndex db : qAsConst(catalogs)) {
        BSqlQuery query(db, true);
        if (!query.exec(QStringLiteral("SELECT id from Master where remove = 0"))) {
            qDebug() << query.lastQuery() << query.lastError().text();
            // One catalogue's failure does not keep the others from being handled.
            continue;
        }
        QList<DbID> masters;
        while (query.next())
            masters << DbID(db, query.value(0).toULongLong());
        const bool temporary = db == DbManager::s_tmpDb;
        QString text;
        if (standard) {
            if (!AssetManager::instance()->xmpExportTable.addMasters(masters, temporary))
                qWarning("Not every sidecar could be queued for writing");
            text = tr("Write Standard XMP Files");
            XmpManager::instanceStandard()->itemAdded();
        } else {
            if (!AssetManager::instance()->bXmpExportTable.addMasters(masters, temporary))
                qWarning("Not every sidecar could be queued for writing");
            text = tr("Write Kestravon XMP File");
            XmpManager::instanceDorrin()->itemAdded();
        }
        if (!query.connection().transaction(true)) {
            qDebug() << "No transaction on catalogue" << db << "to clear its masters' changed marks in";
            continue;
        }
        if (query.exec(QStringLiteral("UPDATE Master set dirty = 0 where remove = 0"))) {
            // Marks that stay only make their sidecars be written once more.
            if (!query.connection().commit())
                qDebug() << "The masters' changed marks stay on catalogue" << db;
            Commander::instance()->showMessage(text, 1.0, false);
        } else {
            qDebug() << query.lastQuery() << query.lastError().text();
            (void)query.connection().rollback(); // failing already; the handle logs a refused one
        }
    }
}

// ------------------------------------------------------------------------------- drag and drop

void DBView::showMultiCatalogWarning()
{
    CWarningDialog warning(QObject::tr("Selections from more than one database can't be dragged and dropped"),
                           QStringLiteral("DragDropMultiDB"), this,
                           QObject::tr("Copying or moving between databases requires an export or import action"),
                           QString(), QString());
    warning.runInform();
}

void DBView::dragEnterEvent(QDragEnterEvent* event)
{
    // Starts afresh with each drag that enters; dragMoveEvent uses the flag to decide whether
    // versions may be moved to the row under the cursor.
    dragFromManaged = false;
    const QMimeData* data = event->mimeData();
    if (!data) {
        QAbstractItemView::dragEnterEvent(event);
        return;
    }
    if (const auto* folders = qobject_cast<const ContainerDbIDMime*>(data)) {
        // Folders can only be moved. With another proposed action they go on to the test for
        // versions, fail it, and end up with the base class.
        if (event->proposedAction() == Qt::MoveAction) {
            for (const DbID& id : folders->ids) {
                // Comparing with the first id is enough to find a mix: ids from catalogues 3, 3
                // and 4 are refused at the third.
                if (id.db != folders->ids.first().db) {
                    event->ignore();
                    showMultiCatalogWarning();
                    return;
                }
            }
            event->setDropAction(Qt::MoveAction);
            event->accept();
            return;
        }
    }
    const auto* versions = qobject_cast<const SelectionMime*>(data);
    if (!versions) {
        QAbstractItemView::dragEnterEvent(event);
        return;
    }
    if (event->proposedAction() != Qt::CopyAction && event->proposedAction() != Qt::MoveAction) {
        event->ignore();
        qDebug("Invalid drag drop action");
        return;
    }
    const QList<SelectionRecord>& records = versions->list().selectedRecords();
    AutoUser user;
    for (const SelectionRecord& record : records) {
        if (record.hid.db != records.first().hid.db) {
            event->ignore();
            showMultiCatalogWarning();
            return;
        }
        ContainerChildItem entry;
        entry.hid = record.hid;
        // Finds the container that holds the version: the record gives only the hid, and the
        // lookup fills in the id.
        if (!AssetManager::instance()->containerTable.getItemByHid(entry) || !entry.id.isValid()) {
            qDebug("DbView failed to get container child by hid");
            event->ignore();
            return;
        }
        AssetPtr<ContainerAsset> owner = fetchContainer(entry.id);
        if (owner.isNull()) {
            qDebug("DbView failed to get parent");
            event->ignore();
            return;
        }
        owner->waitBlock(user);
        if (!owner->valid()) {
            qDebug("DbView failed to get parent container");
            event->ignore();
            return;
        }
        DbID pathId;
        {
            // Copied out and released at once, because managed() takes the same lock.
            QMutexLocker lock(owner->dataLock());
            pathId = owner->item.pathID;
        }
        // A container with a path id is a folder and is asked directly. One without is treated as
        // a stack of versions, and the folder that holds the stack is asked instead.
        if (pathId.isValid()) {
            if (managed(owner))
                dragFromManaged = true;
        } else {
            AssetPtr<ContainerAsset> stackParent;
            {
                QMutexLocker lock(owner->dataLock());
                stackParent = owner->parent;
            }
            if (stackParent.isNull()) {
                qDebug("DbView Couldn't get the parent of one of the dragged versions stacks");
                event->ignore();
                return;
            }
            stackParent->waitBlock(user);
            dragFromManaged = managed(stackParent);
        }
    }
    event->setDropAction(event->proposedAction());
    event->accept();
}

void DBView::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data)
        return;
    const auto* folders = qobject_cast<const ContainerDbIDMime*>(data);
    const auto* versions = qobject_cast<const SelectionMime*>(data);
    if (!folders && !versions)
        return;
    if (event->proposedAction() != Qt::CopyAction && event->proposedAction() != Qt::MoveAction) {
        qDebug("Invalid action proposed");
        event->ignore();
        return;
    }
    const QModelIndex at = indexAt(event->pos());
    if (!at.isValid())
        return;
    DBItem* target = sourceItem(at);
    if (!target) {
        QTreeView::dragMoveEvent(event);
        return;
    }
    // Stays 0 for an empty payload; 0 means no catalogue here, as it does in contextCatalog.
    quint64 payloadDb = 0;
    if (folders && !folders->ids.isEmpty())
        payloadDb = folders->ids.first().db;
    else if (versions && !versions->list().selectedRecords().isEmpty())
        payloadDb = versions->list().selectedRecords().first().hid.db;
    // Versions from a disk-linked folder may be copied anywhere but moved only into one.
    const bool managedRule = !(dragFromManaged && event->proposedAction() == Qt::MoveAction && !target->isManaged());
    // A catalogue root is no target even within its own catalogue. For a payload from catalogue 3,
    // folder (3,7) passes, while (3,1) and (4,7) are refused.
    const bool sameCatalog = payloadDb == target->containerId().db && !target->isCatalogRoot();
    if (managedRule && sameCatalog) {
        event->setDropAction(event->proposedAction());
        event->accept();
        // paintEvent frames this rectangle, and the update makes it appear at the new row and
        // vanish from the old one.
        dropRect = visualRect(at);
        viewport()->update();
    } else {
        // The rectangle tells Qt that the refusal holds for the whole row, so it need not ask
        // again until the cursor leaves it.
        event->ignore(visualRect(at));
    }
}

void DBView::dragLeaveEvent(QDragLeaveEvent*)
{
    // A null rectangle takes the frame away at the next paint.
    dropRect = QRect();
    viewport()->update();
}

void DBView::dropEvent(QDropEvent* event)
{
    const QModelIndex at = indexAt(event->pos());
    if (at.isValid()) {
        DBItem* target = sourceItem(at);
        if (!target) {
            QAbstractItemView::dropEvent(event);
            return;
        }
        const DbID targetId = target->containerId();
        const QMimeData* data = event->mimeData();
        if (const auto* versions = qobject_cast<const SelectionMime*>(data)) {
            const QList<SelectionRecord>& records = versions->list().selectedRecords();
            if (!records.isEmpty() && records.first().hid.db != targetId.db) {
                event->ignore();
            } else {
                event->setDropAction(event->proposedAction());
                event->accept();
                try {
                    // Stays null for an action that is neither move nor copy, and then nothing is
                    // pushed.
                    CopyMoveVersionCommand* command = nullptr;
                    QString message;
                    if (event->proposedAction() == Qt::MoveAction) {
                        command = new CopyMoveVersionCommand(versions->list(), targetId, true, true, 0);
                        command->setText(tr("Move Versions"));
                        message = tr("Moving versions");
                    } else if (event->proposedAction() == Qt::CopyAction) {
                        command = new CopyMoveVersionCommand(versions->list(), targetId, true, false, 0);
                        command->setText(tr("Copy Versions"));
                        message = tr("Copying versions");
                    }
                    if (command) {
                        command->finalize();
                        Commander::instance()->push(command);
                        Commander::instance()->showMessage(message, 1.0, false);
                    }
                } catch (int code) {
                    // Code 2 means that there was nothing to copy or move, which the user is told;
                    // other codes are only logged.
                    if (code == 2)
                        Commander::instance()->showMessage(QObject::tr("No copy or move action required."), 2.0, true);
                    else
                        qDebug("Copy/Move command failed");
                }
            }
        } else if (const auto* folders = qobject_cast<const ContainerDbIDMime*>(data)) {
            if (!folders->ids.isEmpty() && folders->ids.first().db == targetId.db) {
                try {
                    // Lives on the stack and is run by hand instead of being pushed, so the move
                    // leaves no entry in the undo history.
                    MoveContainerCommand command(targetId, folders->ids);
                    command.setText(QObject::tr("Move catalog folder"));
                    // A move that fails answers false: nothing moved, the history stays.
                    if (!command.redo())
                        throw 1;
                    Commander::instance()->showMessage(QObject::tr("Moving catalog folder"), 1.0, false);
                    // A folder moved on disk cannot be undone, nor can what came before it.
                    Commander::instance()->clear();
                } catch (int) {
                    // An int thrown by the command and a redo that answered false both end here,
                    // before the history is cleared.
                    Commander::instance()->showMessage(QObject::tr("Unable to move the catalog folder"), 2.0, true);
                }
            }
        }
    }
    // Reached whether the drop succeeded, failed or missed the rows, so the frame does not stay
    // behind.
    dropRect = QRect();
    viewport()->update();
}
