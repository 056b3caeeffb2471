// The history entries as a list model.
#include "UI/History/CSettingsHistoryModel.h"

#include "UI/History/CHistoryItem.h"
#include "UI/History/CSettingsHistoryController.h"

CSettingsHistoryModel::CSettingsHistoryModel(CSettingsHistoryController* controller)
    : QAbstractItemModel(nullptr), m_controller(controller)
{
}

CHistoryItem* CSettingsHistoryModel::root() const
{
    // Null while no controller is set or before it has built its first list; the callers treat
    // that as an empty model.
    return m_controller ? m_controller->getRootItem() : nullptr;
}

QModelIndex CSettingsHistoryModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // Each index carries its CHistoryItem as internal pointer, so an index is usable only as long
    // as that item lives. hasIndex has already turned down negative rows and rows past rowCount.
    CHistoryItem* owner = parent.isValid() ? static_cast<CHistoryItem*>(parent.internalPointer()) : root();
    if (!owner || row >= owner->children.size())
        return QModelIndex();
    return createIndex(row, column, owner->children.at(row));
}

QModelIndex CSettingsHistoryModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    CHistoryItem* owner = static_cast<CHistoryItem*>(child.internalPointer())->parent;
    // The root is never shown, so its children report an invalid parent and form the top level.
    // The controller hangs its entries directly under the root, which makes the list flat.
    if (!owner || owner == root())
        return QModelIndex();
    return createIndex(owner->row(), 0, owner);
}

int CSettingsHistoryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    CHistoryItem* owner = parent.isValid() ? static_cast<CHistoryItem*>(parent.internalPointer()) : root();
    return owner ? owner->children.size() : 0;
}

int CSettingsHistoryModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CSettingsHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.column() != 0)
        return QVariant();
    const auto* item = static_cast<CHistoryItem*>(index.internalPointer());
    // The test is for null, not for empty: row 0 has a null text and gets the label, while an
    // entry with the text "" stays blank.
    return item->text.isNull() ? QObject::tr("Initial Settings") : item->text;
}

QVariant CSettingsHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("History");
    return QVariant();
}

Qt::ItemFlags CSettingsHistoryModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void CSettingsHistoryModel::dataChanged(CHistoryItem*, CHistoryItem*)
{
    // The reset invalidates all indexes and makes an attached view drop its selection and current
    // row, so the caller has to select again afterwards.
    beginResetModel();
    endResetModel();
}

QModelIndex CSettingsHistoryModel::createModelIndex(CHistoryItem* item) const
{
    // The root has no place in the list and maps to the invalid index, as does null.
    if (!item || !item->parent)
        return QModelIndex();
    return createIndex(item->row(), 0, item);
}
