/*
 * Presents the folders of the mounted catalogues as a Qt item model with one top-level row per
 * catalogue below an invisible root item. Rows load their children when a count or a child is
 * first asked for, and from then on change through added, removed, mounted and unmounted notices
 * that are announced to the views. Chains of managed folders with a single subfolder can be folded
 * into one row, which is rebuilt whole when its content changes. Renames and drops become
 * commands, and the selection model tells a controller before and after a real change. Where both
 * are held, PathAsset::s_rwlock is taken before a container's data lock.
 */
#include "UI/Trees/DBModel.h"

#include "Asset/AssetManager.h"
#include "Commands/Commander.h"
#include "Commands/CommandServices.h"
#include "Asset/ContainerSelectionController.h"
#include "Commands/CopyMoveDBCommand.h"
#include "Commands/DBFolderCommands.h"
#include "UI/Trees/DBView.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "UI/Kit/MainWindowActions.h"
#include "Commands/MoveContainerCommand.h"
#include "Asset/PathAsset.h"
#include "Browser/SelectionList.h"

#include <QAbstractProxyModel>
#include <QDataStream>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QReadLocker>
#include <QWidget>

namespace {

// Types of the entries in a container's child map: a version entry counts as an image, a folder
// entry can become a row.
const int kVersionEntry = 2;
const int kFolderEntry = 4;

// The result can be null; the DBItem constructor turns that into an exception, and the chain walk
// in loadChildren stops there.
AssetPtr<ContainerAsset> fetchContainer(const DbID& id)
{
    return AssetPtr<ContainerAsset>(AssetManager::instance()->getAsset(id, "", false));
}

bool isManagedContainer(const AssetPtr<ContainerAsset>& container)
{
    if (container.isNull())
        return false;
    QMutexLocker lock(container->dataLock());
    return container->item.reference.id != 0;
}

// The icons of the rows, from the support folder's images.
QIcon supportIcon(const char* name)
{
    const QString home = globals ? globals->systemHome.toQString() : QString();
    return QIcon(home + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

// ------------------------------------------------------------------------------- DBItem

DBItem::DBItem()
{
    // The placeholder text gives the root item one column, since columnCount answers with the size
    // of itemData.
    itemData << QStringLiteral("Name");
}

// An id with a zero part makes a placeholder row without a container. If the container cannot be
// fetched the constructor throws an int, which the code that creates rows catches so that one bad
// folder costs one row.
DBItem::DBItem(DbID id, DBItem* parent, DBModel* owner) : parentItem(parent), model(owner)
{
    if (owner)
        connect(this, SIGNAL(itemChanged(DBItem*)), owner, SLOT(itemChanged(DBItem*)));
    if (id.db == 0 || id.id == 0) {
        itemData << QStringLiteral("Name");
        return;
    }
    container = fetchContainer(id);
    // The throw has to come before addAsset: the destructor does not run for an object whose
    // constructor throws, so a registration made earlier would never be removed.
    if (container.isNull())
        throw 1;
    addAsset(container, 0);
    if (container->valid()) {
        QReadLocker read(&PathAsset::s_rwlock);
        itemData << label();
    } else {
        // The name is not known yet, so the column exists but is empty; assetComplete fills it in
        // when the container has been loaded.
        itemData << QString();
        startAsset(container);
    }
}

DBItem::~DBItem()
{
    // Child rows go first, then the registrations made with addAsset for the skipped chain and for
    // the row's own container are taken back.
    qDeleteAll(childItems);
    childItems.clear();
    for (const AssetPtr<ContainerAsset>& skipped : qAsConst(skippedContainers))
        removeAsset(skipped);
    if (!container.isNull())
        removeAsset(container);
}

QVariant DBItem::data(int column) const
{
    return column >= 0 && column < itemData.size() ? itemData.at(column) : QVariant();
}

DbID DBItem::containerId() const
{
    return container.isNull() ? DbID() : container->dbId();
}

bool DBItem::isManaged() const
{
    return isManagedContainer(container);
}

bool DBItem::isCatalogRoot() const
{
    // Id 1 is the root container of a database; RootDBItem builds its rows from DbID(db, 1).
    return !container.isNull() && container->dbId().id == 1;
}

// Takes the data lock itself but not PathAsset::s_rwlock, which the constructor, assetComplete,
// getChildren and rebuild take before they call it. A catalogue root shows the local name from its
// spec instead of a path name.
QString DBItem::label() const
{
    if (container.isNull())
        return QString();
    QMutexLocker lock(container->dataLock());
    if (container->dbId().id == 1)
        return DbManager::instance()->spec(container->dbId().db).localName.toQString();
    // The dots tell that folders were folded away between the parent row and this one. If Photos
    // has skipped 2020 and shows May, the row reads "...May".
    const bool abridged = parentItem && !parentItem->skippedContainers.isEmpty();
    return (abridged ? QStringLiteral("...") : QString()) + container->getLastNameInPath().toQString();
}

void DBItem::setItemData(const BaseAssetPtr& asset, int)
{
    // The row is also registered with the containers it skipped, so an asset other than its own
    // can arrive here and must not change the name.
    if (container.isNull() || asset != container)
        return;
    const QString text = label();
    itemData.clear();
    itemData << text;
    emit itemChanged(this);
}

void DBItem::assetComplete(const BaseAssetPtr& asset, int)
{
    if (container.isNull() || asset != container)
        return;
    QReadLocker read(&PathAsset::s_rwlock);
    setItemData(asset, 0);
}

void DBItem::assetChanged(const BaseAssetPtr& asset)
{
    if (container.isNull() || asset != container)
        return;
    QString name;
    {
        QReadLocker read(&PathAsset::s_rwlock);
        QMutexLocker lock(container->dataLock());
        name = container->getLastNameInPath().toQString();
    }
    itemData.clear();
    itemData << name;
    emit itemChanged(this);
}

// Makes the child rows without putting them into childItems, so that rebuild can announce the
// insertion first. Skipped containers are appended to skippedContainers, which therefore has to be
// empty at the call.
QList<DBItem*> DBItem::loadChildren()
{
    QList<DBItem*> made;
    if (container.isNull())
        return made;
    walkContainer = container;
    holdsImages = false;
    const bool managed = isManaged();
    bool descended = false;
    int listedCount = 0;
    AutoUser user;
    // Follows a chain of single subfolders down to the container whose entries become the rows.
    // With Photos > 2020 > May > {a, b}, the first round skips 2020 because its one entry is a
    // plain folder; the second stops at May, which has two entries. Photos then shows May as its
    // child.
    for (;;) {
        walkContainer->waitBlock(user);
        const DbIndex db = walkContainer->dbId().db;
        QList<ContainerChildItem> entries;
        {
            BSqlQuery hold(db, false);
            QMutexLocker lock(walkContainer->dataLock());
            // The entries are copied, so the data lock is free again before the next container is
            // fetched and waited for.
            entries = walkContainer->item.childItemMap().values();
        }
        listedCount = entries.size();
        // Folding needs a managed row, collapseChains set and exactly one entry; otherwise this
        // container's own entries are listed.
        if (!managed || !collapseChains || entries.size() != 1)
            break;
        const ContainerChildItem single = entries.first();
        if (single.type == kVersionEntry)
            break;
        AssetPtr<ContainerAsset> next = fetchContainer(single.childID);
        if (next.isNull())
            break;
        next->waitBlock(user);
        QList<ContainerChildItem> inner;
        {
            BSqlQuery hold(next->dbId().db, false);
            QMutexLocker lock(next->dataLock());
            inner = next->item.childItemMap().values();
        }
        // A folder with two or more entries is a branching point and keeps its own row.
        if (inner.size() >= 2)
            break;
        // A folder whose one entry is a version or a stack holds images, so it has to stay visible
        // as well.
        if (inner.size() == 1 && (inner.first().type == kVersionEntry || inner.first().isStack))
            break;
        // Registering with the skipped container lets its later changes reach this row, which then
        // rebuilds. The destructor and rebuild undo the registration.
        skippedContainers << next;
        addAsset(next, 0);
        walkContainer = next;
        descended = true;
    }

    QList<ContainerChildItem> entries;
    {
        QMutexLocker lock(walkContainer->dataLock());
        entries = walkContainer->item.childItemMap().values();
    }
    // A child may fold in its turn only if this row skipped nothing and listed fewer than two
    // entries. Photos > 2020 > {May, June} skips nothing and lists one entry, so 2020 may fold;
    // after a skip, or with two entries listed, the children may not.
    const bool childCollapses = collapseChains && !descended && listedCount < 2;
    // Opening a folder must not take its bold font away: the listed entries tell it again.
    for (const ContainerChildItem& entry : qAsConst(entries))
        if (entry.type == kVersionEntry || entry.isStack)
            holdsImages = true;
    for (const ContainerChildItem& entry : qAsConst(entries)) {
        ContainerItem info;
        info.id = entry.childID;
        // An entry that the info table does not know, or whose path id has a zero part, gets no
        // row.
        if (!AssetManager::instance()->containerInfoTable.getItem(info) || info.pathID.db == 0 || info.pathID.id == 0)
            continue;
        if (entry.type != kFolderEntry)
            continue;
        try {
            auto* item = new DBItem(entry.childID, this, model);
            item->collapseChains = childCollapses;
            made << item;
        } catch (int) {
            qDebug() << "Failed to new DBItem: " << entry.childID;
        }
    }
    return made;
}

void DBItem::getChildren()
{
    // Loaded rows change only through the notices, which tell the views.
    if (container.isNull() || childrenLoaded)
        return;
    childItems = loadChildren();
    childrenLoaded = true;
    // Taken after loadChildren because the constructors of the child rows take this lock
    // themselves.
    QReadLocker read(&PathAsset::s_rwlock);
    const QString text = label();
    itemData.clear();
    itemData << text;
}

int DBItem::childCount()
{
    // Asking for the count is what loads a row, so a view that opens it and findID walking through
    // it both end up here. DBModel::hasChildren answers without this call.
    if (!childrenLoaded)
        getChildren();
    return childItems.size();
}

DBItem* DBItem::child(int row)
{
    if (!childrenLoaded)
        getChildren();
    return row >= 0 && row < childItems.size() ? childItems.at(row) : nullptr;
}

int DBItem::row() const
{
    if (!parentItem)
        return 0;
    // This is -1 while the item is not yet in its parent's list; DBModel::indexOf turns that into
    // an invalid index.
    return parentItem->childItems.indexOf(const_cast<DBItem*>(this));
}

DBItem* DBItem::childItem(DbID id) const
{
    // Searches the rows already loaded and does not start a load.
    for (DBItem* item : childItems)
        if (item->containerId() == id)
            return item;
    return nullptr;
}

bool DBItem::isEmpty()
{
    if (container.isNull())
        return true;
    QMutexLocker lock(container->dataLock());
    // Entries of every type count here, so a folder that holds images but no subfolders is not
    // empty.
    return container->item.childItemMap().isEmpty();
}

QModelIndex DBItem::modelIndex() const
{
    return model ? model->indexOf(const_cast<DBItem*>(this)) : QModelIndex();
}

void DBItem::setupMenu(QMenu& menu)
{
    QAction* action = MainWindowActions::action(MainWindowActions::NewLibraryFolder);
    // The command is offered on managed folders, except for the catalogue root and, by the parent
    // test below, the folders directly under it.
    if (!action || container.isNull() || !container->valid() || !isManaged() || isCatalogRoot())
        return;
    AssetPtr<ContainerAsset> parent;
    {
        QMutexLocker lock(container->dataLock());
        // The parent is copied under the lock, so it can be examined after the lock is released.
        parent = container->parent;
    }
    if (!parent.isNull() && parent->dbId().id == 1)
        return;
    menu.addAction(action);
}

void DBItem::containerChildrenAdded(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>& list)
{
    if (list.isEmpty())
        return;
    // A row that has not loaded its children needs no insertion: its first load reads the new
    // entries from the child map.
    if (childrenLoaded && model) {
        if (!skippedContainers.isEmpty()) {
            rebuild();
        } else {
            const QModelIndex at = modelIndex();
            for (const ContainerChildItem& entry : list) {
                if (entry.type != kFolderEntry || entry.isStack)
                    continue;
                try {
                    // The item is made before beginInsert: if its constructor throws, no insertion
                    // has been announced that would then lack its end.
                    auto* item = new DBItem(entry.childID, this, model);
                    const int n = childItems.size();
                    model->beginInsert(at, n, n);
                    childItems << item;
                    model->endInsert();
                } catch (int) {
                    qDebug() << "Failed to new DBItem: " << entry.childID;
                }
            }
        }
    }
    emit itemChanged(this);
}

void DBItem::containerChildrenRemoved(const AssetPtr<ContainerAsset>& asset, const QList<ContainerChildItem>& list)
{
    if ((asset != container || list.isEmpty()) && skippedContainers.isEmpty())
        return;
    if (childrenLoaded && model) {
        if (!skippedContainers.isEmpty()) {
            rebuild();
        } else {
            const QModelIndex at = modelIndex();
            for (const ContainerChildItem& entry : list) {
                // Going from the last row to the first keeps the remaining row numbers right after
                // a removal.
                for (int row = childItems.size() - 1; row >= 0; --row) {
                    if (childItems.at(row)->containerId() != entry.childID)
                        continue;
                    model->beginRemove(at, row, row);
                    DBItem* gone = childItems.takeAt(row);
                    model->endRemove();
                    // Deleted after endRemove, because until then views may still hold indexes
                    // that point to this item.
                    delete gone;
                }
            }
        }
    }
    emit itemChanged(this);
}

// A collapsed chain cannot be patched: any change inside it may move where it ends.
void DBItem::rebuild()
{
    // The order matters: announce the removal, release the chain, empty the list, end the removal,
    // delete the old rows, and only then walk the chain again.
    const QModelIndex at = modelIndex();
    model->emitBeginReOpen(at);
    // Rows are announced only when there are any, and new rows only around their insertion,
    // so that views never see a count that differs from the announced change.
    if (!childItems.isEmpty())
        model->beginRemove(at, 0, childItems.size() - 1);
    for (const AssetPtr<ContainerAsset>& skipped : qAsConst(skippedContainers))
        removeAsset(skipped);
    // loadChildren appends to this list, so the old chain has to be gone before it runs.
    skippedContainers.clear();
    QList<DBItem*> old;
    // The list is empty when endRemove tells the views. childrenLoaded stays true, so a count
    // asked for in between is 0 and does not start a second load.
    old.swap(childItems);
    if (!old.isEmpty())
        model->endRemove();
    qDeleteAll(old);
    QList<DBItem*> made = loadChildren();
    if (!made.isEmpty()) {
        model->beginInsert(at, 0, made.size() - 1);
        // The finished rows go in at once between the two calls, so the count jumps from 0 to
        // made.size() as announced.
        childItems = made;
        model->endInsert();
    }
    {
        QReadLocker read(&PathAsset::s_rwlock);
        const QString text = label();
        itemData.clear();
        itemData << text;
    }
    model->emitEndReOpen();
}

// ------------------------------------------------------------------------------- RootDBItem

RootDBItem::RootDBItem(DBModel* owner) : DBItem()
{
    // The default constructor of DBItem sets no model and makes no connection, so both are done
    // here.
    model = owner;
    connect(this, SIGNAL(itemChanged(DBItem*)), owner, SLOT(itemChanged(DBItem*)));
    DbManager* manager = DbManager::instance();
    for (DbIndex db : manager->mounted()) {
        // The temporary database is mounted like the others but gets no row.
        if (db == DbManager::s_tmpDb)
            continue;
        try {
            childItems << new DBItem(DbID(db, 1), this, owner);
        } catch (int) {
            qDebug() << "Failed to new DBItem: " << DbID(db, 1);
        }
    }
    // The root has no container to load from; its rows come from the mount list here and from the
    // two signals below.
    childrenLoaded = true;
    connect(manager, SIGNAL(databaseUnmounted(DbIndex)), this, SLOT(databaseUnmounted(DbIndex)));
    connect(manager, SIGNAL(databaseMounted(DbIndex)), this, SLOT(databaseMounted(DbIndex)));
}

void RootDBItem::databaseMounted(DbIndex db)
{
    DBItem* item = nullptr;
    try {
        // Made before the insertion is announced, so a catalogue whose root cannot be fetched
        // leaves the model untouched.
        item = new DBItem(DbID(db, 1), this, model);
    } catch (int) {
        qDebug() << "Failed to new DBItem: " << DbID(db, 1);
        return;
    }
    const int n = childItems.size();
    model->beginInsert(QModelIndex(), n, n);
    childItems << item;
    model->endInsert();
    emit itemChanged(this);
    // The number of catalogues can affect the tree's size hint, so the layout is asked to look at
    // it again.
    if (QWidget* tree = CommandServices::catalogueTree())
        tree->updateGeometry();
}

void RootDBItem::databaseUnmounted(DbIndex db)
{
    for (int row = 0; row < childItems.size(); ++row) {
        if (childItems.at(row)->containerId().db != db)
            continue;
        model->beginRemove(QModelIndex(), row, row);
        DBItem* gone = childItems.takeAt(row);
        model->endRemove();
        delete gone;
        // A database has one top-level row, and the loop's row number no longer fits the shortened
        // list.
        break;
    }
    emit itemChanged(this);
    emit itemChanged(this);
    if (QWidget* tree = CommandServices::catalogueTree())
        tree->updateGeometry();
}

// ------------------------------------------------------------------------------- DBModel

DBModel::DBModel(QObject* parent) : QAbstractItemModel(parent)
{
    m_root = new RootDBItem(this);
    emit layoutChanged();
}

DBModel::~DBModel()
{
    delete m_root;
}

DBItem* DBModel::itemOf(const QModelIndex& index) const
{
    // An invalid index stands for the invisible root, so callers can handle the top level like any
    // other. Other indexes must come from this model, as their pointer is cast without a check.
    if (!index.isValid())
        return m_root;
    return static_cast<DBItem*>(index.internalPointer());
}

QModelIndex DBModel::indexOf(DBItem* item) const
{
    if (!item || item == m_root || !item->parentItem)
        return QModelIndex();
    const int row = item->row();
    // An item that is still being made, or has been taken out of its parent's list, has no place
    // in the model.
    if (row < 0)
        return QModelIndex();
    return createIndex(row, 0, item);
}

QModelIndex DBModel::index(int row, int column, const QModelIndex& parent) const
{
    DBItem* item = itemOf(parent);
    if (!item)
        return QModelIndex();
    DBItem* child = item->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

// Top-level rows answer with an invalid index, since their parent is the root that views never
// see. For deeper rows the parent's position is looked up in its own parent's list.
QModelIndex DBModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    DBItem* parentItem = itemOf(index)->parentItem;
    if (!parentItem || parentItem == m_root)
        return QModelIndex();
    return createIndex(parentItem->parentItem ? parentItem->row() : 0, 0, parentItem);
}

int DBModel::rowCount(const QModelIndex& parent) const
{
    // As Qt's tree models do, only the first column has children.
    if (parent.column() > 0)
        return 0;
    DBItem* item = itemOf(parent);
    return item ? item->childCount() : 0;
}

int DBModel::columnCount(const QModelIndex& parent) const
{
    DBItem* item = itemOf(parent);
    return item ? item->itemData.size() : 1;
}

// Reads the child map instead of counting rows, so drawing the expand arrows does not load a level
// of folders for each visible row. It also refreshes holdsImages, on which the bold font in data
// depends.
bool DBModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_root->childCount() > 0;
    if (parent.column() > 0)
        return false;
    DBItem* item = itemOf(parent);
    if (!item || item->container.isNull())
        return false;
    bool folders = false;
    bool images = false;
    {
        QMutexLocker lock(item->container->dataLock());
        const QMap<HID, ContainerChildItem>& map = item->container->item.childItemMap();
        // The scan ends early once both a folder and an image have been found.
        for (auto it = map.cbegin(); it != map.cend() && !(folders && images); ++it) {
            if (it->type == kFolderEntry && !it->isStack)
                folders = true;
            // A stack counts as images whatever its entry type, and so does not make the row
            // expandable.
            if (it->type == kVersionEntry || it->isStack)
                images = true;
        }
    }
    item->holdsImages = images;
    return folders;
}

QVariant DBModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    DBItem* item = itemOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->data(index.column());
    case Qt::DecorationRole: {
        // The icons are made on the first request and kept for the rest of the run, so a later
        // change of systemHome does not reach them.
        static const QIcon catalogue = supportIcon("images/database.svg");
        static const QIcon managed = supportIcon("images/folder-managed.svg");
        static const QIcon folder = supportIcon("images/folder.svg");
        if (!index.parent().isValid())
            return catalogue;
        return item->isManaged() ? managed : folder;
    }
    case Qt::ToolTipRole:
        if (item->isCatalogRoot())
            return DbManager::instance()->spec(item->containerId().db).url.toQString();
        return QString();
    case Qt::FontRole:
        // holdsImages is a remembered value set by hasChildren or loadChildren, while isEmpty
        // looks at the child map now. A folder emptied since the last scan therefore loses the
        // bold font at once.
        return item->holdsImages && !item->isEmpty() ? boldFont : itemFont;
    default:
        return QVariant();
    }
}

bool DBModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return true;
    DBItem* item = itemOf(index);
    if (!index.isValid() || !item)
        return false;
    // The row's text is not changed here; the rename runs as a command, and the answer is whether
    // the push succeeded.
    auto* command = new DBRenameFolderCommand(item->containerId(), BString(value.toString()), item, this);
    return Commander::instance()->push(command);
}

QVariant DBModel::headerData(int, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QStringLiteral("Name");
    return QVariant();
}

Qt::ItemFlags DBModel::flags(const QModelIndex& index) const
{
    // Nothing for the invisible root: item views and Qt's model checks take any flag there as
    // a place to drop or select.
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags movable = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    DBItem* item = itemOf(index);
    // Catalogue roots and managed folders can be selected, dragged and dropped on, but their names
    // cannot be edited in place.
    if (!index.parent().isValid() || item->isManaged())
        return movable;
    return movable | Qt::ItemIsEditable;
}

// The drag carries the folders' ids, which dropMimeData reads, and beside them Qt's own encoding
// of the items for receivers that know that format.
QMimeData* DBModel::mimeData(const QModelIndexList& indexes) const
{
    QList<DbID> ids;
    for (const QModelIndex& index : indexes)
        ids << itemOf(index)->containerId();
    auto* mime = new ContainerDbIDMime(ids);
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    encodeData(indexes, stream);
    mime->setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), encoded);
    return mime;
}

bool DBModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                           const QModelIndex& parent)
{
    // Qt passes -1 for row and column when the drop lands on an item, and the target is then
    // parent itself. With row 2 and column 0 the target is the third child of parent.
    const QModelIndex target = row >= 0 && column >= 0 ? index(row, column, parent)
                                                       : index(parent.row(), parent.column(), parent.parent());
    if (const auto* selection = qobject_cast<const SelectionMime*>(data)) {
        try {
            // Dropped images go through the command history, so this step is pushed rather than
            // run directly.
            auto* command = new CopyMoveDBCommand(selection->list(), itemOf(target)->containerId(),
                                                  action == Qt::MoveAction);
            command->setText(tr("Copy/Move items in database."));
            Commander::instance()->push(command);
        } catch (...) {
            qDebug("Error doing copy/move");
            return false;
        }
    } else if (const auto* folders = qobject_cast<const ContainerDbIDMime*>(data)) {
        try {
            // The folder move lives on the stack and is run by calling redo, so it never enters
            // the history. Its destination is parent, not the target worked out above.
            MoveContainerCommand command(itemOf(parent)->containerId(), folders->ids);
            command.setText(tr("Move Catalog Folder"));
            // A move that fails answers false: nothing moved, the history stays.
            if (!command.redo())
                throw 1;
            Commander::instance()->showMessage(QObject::tr("Moving catalog folder"), 1.0, false);
            // A folder moved on disk cannot be undone, nor can what came before it.
            Commander::instance()->clear();
        } catch (...) {
            qDebug("Error or abort doing copy/move");
            return false;
        }
    }
    return true;
}

// Searches depth first, testing the start row before its children. rowCount loads each level it
// reaches, so an id that is not in the tree makes the search load everything below start.
QModelIndex DBModel::findID(DbID id, QModelIndex start)
{
    DBItem* item = itemOf(start);
    // The container test keeps a null id from matching the root item, whose containerId is null as
    // well.
    if (item && item->containerId() == id && !item->container.isNull())
        return start;
    const int rows = rowCount(start);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex found = findID(id, index(i, 0, start));
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

void DBModel::itemChanged(DBItem* item)
{
    // The root has no index of its own, so its change is reported on the first top-level row. An
    // item without a place in the model gives an invalid index, and nothing is sent.
    const QModelIndex at = item == m_root ? index(0, 0, QModelIndex()) : indexOf(item);
    if (at.isValid())
        emit dataChanged(at, at, QVector<int>());
}

// ------------------------------------------------------------------------------- DBSelectionModel

DBSelectionModel::DBSelectionModel(QAbstractItemModel* model, DBView* v) : QItemSelectionModel(model), view(v) {}

namespace {
// Compares range by range in order. The same cells split or ordered differently count as a change,
// which costs an extra notice but loses none.
bool sameSelection(const QItemSelection& a, const QItemSelection& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).topLeft() != b.at(i).topLeft() || a.at(i).bottomRight() != b.at(i).bottomRight())
            return false;
    return true;
}
} // namespace

void DBSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    // Works out beforehand what the base class will end up with, to find out whether anything
    // changes. If row A is selected and A arrives with Clear and Select, the result is A again and
    // the call ends without notices.
    QItemSelection result;
    if (!(selection.isEmpty() && (command & QItemSelectionModel::Clear))) {
        result = (command & QItemSelectionModel::Clear) ? QItemSelection() : this->selection();
        if (command & QItemSelectionModel::Select)
            result.merge(selection, QItemSelectionModel::Select);
        else if (command & QItemSelectionModel::Deselect)
            result.merge(selection, QItemSelectionModel::Deselect);
        else if (command & QItemSelectionModel::Toggle)
            result.merge(selection, QItemSelectionModel::Toggle);
    }
    if (sameSelection(result, this->selection()))
        return;
    ContainerSelectionController* controller = view ? view->controller : nullptr;
    // The controller has to hear of the change while the old selection is still in place.
    if (controller)
        controller->containerSelectionAboutToChange(view);
    // The base class gets the original arguments; result served only for the comparison.
    QItemSelectionModel::select(selection, command);
    if (controller) {
        controller->containerSelectionChanged(view, view->addSelection);
        // The flag holds for one change: once the controller has been given it, the next selection
        // starts as a plain one.
        view->addSelection = false;
    }
}

QList<DbID> DBSelectionModel::getSelectedDbIDs()
{
    QList<DbID> ids;
    auto* proxy = view ? qobject_cast<QAbstractProxyModel*>(view->model()) : nullptr;
    for (const QModelIndex& index : selection().indexes()) {
        // Without a proxy the index already belongs to the source model. With one it has to be
        // mapped, since the proxy's internal pointer is not a DBItem.
        const QModelIndex source = proxy ? proxy->mapToSource(index) : index;
        const auto* item = static_cast<const DBItem*>(source.internalPointer());
        // A null id keeps the place of a row without a container, so the list matches the selected
        // indexes one to one.
        ids << (item && !item->container.isNull() ? item->container->dbId() : DbID());
    }
    return ids;
}
