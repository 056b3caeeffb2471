// The settings selection tree as an item model over its controller.
#include "UI/SettingsTree/CSettingsTreeModel.h"

#include "UI/SettingsTree/CSettingsItem.h"
#include "UI/SettingsTree/CSettingsTreeController.h"

// Presents the controller's item tree to a Qt view without keeping a copy of it. Going down,
// index() stores the item pointer in the index; going up, parent() reads it back and stops below
// the root, which has no index of its own. A toggled mark passes through setData() to the
// controller, while changes come back to the views through dataChanged(). Since indexes hold plain
// item pointers, the model must be reset when the items are replaced.
CSettingsTreeModel::CSettingsTreeModel(CSettingsTreeController* controller)
    : QAbstractItemModel(nullptr), m_controller(controller)
{
}

// Asked afresh each time, so a change of the current root is followed. Null once the controller is
// gone, which the callers treat as an empty tree.
CSettingsItem* CSettingsTreeModel::root() const
{
    return m_controller ? m_controller->getRootItem() : nullptr;
}

QModelIndex CSettingsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Rejects negative and too large rows and columns by way of rowCount() and columnCount().
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    CSettingsItem* owner = parent.isValid() ? static_cast<CSettingsItem*>(parent.internalPointer()) : root();
    if (!owner || row >= owner->children().size())
        return QModelIndex();
    return createIndex(row, column, owner->children().at(row));
}

QModelIndex CSettingsTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    // A top-level group belongs to the invisible root, so its parent is the invalid index. Other
    // parents are given in column 0, the only column with children.
    CSettingsItem* owner = static_cast<CSettingsItem*>(child.internalPointer())->parent();
    if (!owner || owner == root())
        return QModelIndex();
    return createIndex(owner->row(), 0, owner);
}

int CSettingsTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    CSettingsItem* owner = parent.isValid() ? static_cast<CSettingsItem*>(parent.internalPointer()) : root();
    return owner ? owner->children().size() : 0;
}

int CSettingsTreeModel::columnCount(const QModelIndex&) const
{
    // Without a controller the count is 2.
    return m_controller && m_controller->singleColumn ? 1 : 2;
}

QVariant CSettingsTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    auto* item = static_cast<CSettingsItem*>(index.internalPointer());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Display names carry a doubled ampersand, as button labels need; the tree draws text
        // literally, so "A && B" becomes "A & B". The replacement works on a copy and leaves the
        // item's name alone.
        if (index.column() == 0)
            return QString(item->info().displayName).replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (index.column() == 1)
            return item->info().value;
    } else if (role == Qt::CheckStateRole && index.column() == 0) {
        return int(item->isEnabled());
    }
    return QVariant();
}

bool CSettingsTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0 || !m_controller)
        return false;
    // Only passes the state on; the signal to the views is emitted in dataChanged(), not here.
    m_controller->setItemEnabled(static_cast<CSettingsItem*>(index.internalPointer()), Qt::CheckState(value.toInt()));
    return true;
}

Qt::ItemFlags CSettingsTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const bool readOnly = m_controller && m_controller->readOnly;
    if (index.column() == 0)
        return readOnly ? Qt::ItemIsEnabled
                        : Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsTristate;
    if (index.column() == 1)
        return readOnly ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::NoItemFlags;
}

QVariant CSettingsTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == 0)
            return tr("Setting");
        if (section == 1)
            return tr("Value");
    }
    return QVariant();
}

QModelIndex CSettingsTreeModel::createModelIndex(CSettingsItem* item) const
{
    // The root has no parent and so gets the invalid index.
    if (!item || !item->parent())
        return QModelIndex();
    return createIndex(item->row(), 0, item);
}

void CSettingsTreeModel::dataChanged(CSettingsItem* first, CSettingsItem* last)
{
    if (!first || !last) {
        beginResetModel();
        endResetModel();
        return;
    }
    const QModelIndex from = createModelIndex(first);
    const QModelIndex to = createModelIndex(last);
    // The range spans column 0 only, and is skipped if either end is the root. The layout signal
    // below is sent in both cases and makes the views lay out again, values included. The signal
    // needs its class name because this method hides it.
    if (from.isValid() && to.isValid())
        emit QAbstractItemModel::dataChanged(from, to);
    emit layoutChanged();
}
