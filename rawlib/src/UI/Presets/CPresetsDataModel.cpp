// The presets tree as a two-column item model over its controller.
#include "UI/Presets/CPresetsDataModel.h"

#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsItem.h"
#include "Globals/Globals.h"

#include <QMimeData>
#include <QSet>
#include <QUrl>

CPresetsDataModel::CPresetsDataModel(CPresetsController* controller)
    : QAbstractItemModel(nullptr), m_controller(controller)
{
    // Without globals the icon stays null and folders show no picture.
    if (globals)
        m_folderIcon = QIcon(globals->systemHome.toQString() + QStringLiteral("/images/folder.svg"));
}

CPresetsDataModel::~CPresetsDataModel()
{
    if (m_ownsController)
        delete m_controller;
}

CPresetsItem* CPresetsDataModel::root() const
{
    // The first call may read the presets folder from disk, because getPresetsRoot loads the tree
    // on demand; even a plain rowCount can trigger that.
    return m_controller ? m_controller->getPresetsRoot() : nullptr;
}

CPresetsItem* CPresetsDataModel::itemFor(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<CPresetsItem*>(index.internalPointer()) : nullptr;
}

// Gives the root an invalid index, which is also how Qt names the top level. beginInsert and
// beginRemove rely on this when the parent is the root.
QModelIndex CPresetsDataModel::createModelIndex(CPresetsItem* item) const
{
    if (!item || !item->parent())
        return QModelIndex();
    return createIndex(item->row(), 0, item);
}

QModelIndex CPresetsDataModel::index(int row, int column, const QModelIndex& parent) const
{
    CPresetsItem* owner = parent.isValid() ? itemFor(parent) : root();
    // The bounds are checked here because views may ask for positions that do not exist; such a
    // request gets an invalid index.
    if (!owner || row < 0 || column < 0 || column > 1 || row >= owner->children().size())
        return QModelIndex();
    return createIndex(row, column, owner->children().at(row));
}

QModelIndex CPresetsDataModel::parent(const QModelIndex& child) const
{
    CPresetsItem* item = itemFor(child);
    CPresetsItem* owner = item ? item->parent() : nullptr;
    // An item directly below the root reports no parent, since the root has no index of its own.
    // For Presets/A/B the parent is A at column 0, and for A it is invalid.
    if (!owner || !owner->parent())
        return QModelIndex();
    return createIndex(owner->row(), 0, owner);
}

int CPresetsDataModel::rowCount(const QModelIndex& parent) const
{
    // Children hang below column 0 only, as Qt views expect; otherwise the check box column would
    // repeat the subtree.
    if (parent.column() > 0)
        return 0;
    CPresetsItem* owner = parent.isValid() ? itemFor(parent) : root();
    return owner ? owner->children().size() : 0;
}

int CPresetsDataModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant CPresetsDataModel::data(const QModelIndex& index, int role) const
{
    CPresetsItem* item = itemFor(index);
    if (!item)
        return QVariant();
    if (index.column() == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return item->displayName();
        if (role == Qt::DecorationRole && item->isFolder())
            return m_folderIcon;
    } else if (index.column() == 1 && role == Qt::CheckStateRole && !item->isFolder()) {
        // Only presets return a check state. A folder falls through to the empty value, so no box
        // is drawn for it.
        return item->showsInMenu() ? Qt::Checked : Qt::Unchecked;
    }
    return QVariant();
}

bool CPresetsDataModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    CPresetsItem* item = itemFor(index);
    if (!item || !m_controller)
        return false;
    if (role == Qt::CheckStateRole && index.column() == 1 && !item->isFolder()) {
        // The value arrives as a Qt check state: Unchecked is 0 and becomes false, Checked is 2
        // and becomes true. The controller then rebuilds and stores the menu.
        m_controller->setItemShowsInMenu(item, value.toBool());
        return true;
    }
    if (role == Qt::EditRole && index.column() == 0) {
        m_controller->setItemName(item, value.toString());
        return true;
    }
    return false;
}

// What an index permits depends on column, kind and manage mode. A preset's name can be selected
// at any time, but dragged and edited only in manage mode; a folder's name accepts drops at any
// time, yet is selectable only in manage mode. In column 1 a preset can be ticked and a folder is
// merely enabled.
Qt::ItemFlags CPresetsDataModel::flags(const QModelIndex& index) const
{
    CPresetsItem* item = itemFor(index);
    if (!item)
        return Qt::NoItemFlags;
    const bool manage = m_controller && m_controller->inManageMode();
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (index.column() == 0 && item->isFolder()) {
        f |= Qt::ItemIsDropEnabled;
        if (manage)
            f |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
    } else if (index.column() == 1) {
        if (!item->isFolder())
            f |= Qt::ItemIsUserCheckable;
    } else {
        f |= Qt::ItemIsSelectable;
        if (manage)
            f |= Qt::ItemIsDragEnabled | Qt::ItemIsEditable;
    }
    return f;
}

QVariant CPresetsDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return tr("Name");
        if (section == 1)
            return tr("Show");
    } else if (role == Qt::ToolTipRole && section == 1) {
        return tr("Show in My Favorites presets Menu");
    }
    return QVariant();
}

QStringList CPresetsDataModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

Qt::DropActions CPresetsDataModel::supportedDropActions() const
{
    // Move is the single action offered, and dropMimeData refuses whatever does not include it.
    return Qt::MoveAction;
}

QMimeData* CPresetsDataModel::mimeData(const QModelIndexList& indexes) const
{
    // A selected row supplies one index per column, both pointing to the same item, so duplicates
    // are dropped to keep each file in the list once.
    QList<CPresetsItem*> items;
    for (const QModelIndex& index : indexes)
        if (CPresetsItem* item = itemFor(index))
            if (!items.contains(item))
                items << item;
    // A null result tells Qt that there is nothing to drag.
    if (items.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const CPresetsItem* item : items)
        urls << QUrl::fromLocalFile(item->filePath());
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

bool CPresetsDataModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                     const QModelIndex& parent)
{
    if (!(action & Qt::MoveAction) || !data || !data->hasUrls() || !m_controller)
        return false;
    CPresetsItem* target = parent.isValid() ? itemFor(parent) : root();
    // The row is -1 when the drop lands on the item itself and not between two rows; it is passed
    // on unchanged. An invalid parent means the root.
    return m_controller->movePresets(target, data->urls(), row);
}

// Shares its name with the signal of the base class and hides it, which is why the emits below are
// qualified. For a range, both items should have the same parent, as Qt requires of the signal.
void CPresetsDataModel::dataChanged(CPresetsItem* first, CPresetsItem* last)
{
    if (!first || !last) {
        beginResetModel();
        endResetModel();
        return;
    }
    const QModelIndex from = createModelIndex(first);
    const QModelIndex to = createModelIndex(last);
    // The root has no row to repaint.
    if (!from.isValid() || !to.isValid())
        return;
    emit QAbstractItemModel::dataChanged(from, to);
    // The first signal covers column 0 only, so the favourites column is announced separately.
    emit QAbstractItemModel::dataChanged(from.sibling(from.row(), 1), to.sibling(to.row(), 1));
}

// Call before the child list changes and pair it with endInsert afterwards; Qt needs to see the
// old state first.
void CPresetsDataModel::beginInsert(CPresetsItem* parent, int first, int last)
{
    beginInsertRows(createModelIndex(parent), first, last);
}

void CPresetsDataModel::endInsert()
{
    endInsertRows();
}

void CPresetsDataModel::beginRemove(CPresetsItem* item)
{
    if (!item)
        return;
    // The row is looked up in the parent's list, so the item must still be in it when this is
    // called.
    beginRemoveRows(createModelIndex(item->parent()), item->row(), item->row());
}

void CPresetsDataModel::endRemove()
{
    endRemoveRows();
}
