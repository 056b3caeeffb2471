/*
 * Presents the field controller's tree of items to Qt as a one-column model. Each index carries
 * its item's pointer, and the controller's root is hidden: it stands for the invalid index, so its
 * children are the top-level rows. Structural changes are announced in begin and end pairs around
 * the change itself. Fields can be dragged out but not dropped in, and a proxy orders them by
 * label.
 */
#include "UI/Keywords/CIptcDataModel.h"

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "UI/Keywords/KeywordDrag.h"

#include <QMimeData>

CIptcDataModel::CIptcDataModel(CIptcDataController* controller) : m_controller(controller) {}

// An invalid index means the root here, so rowCount(QModelIndex()) counts the root's children.
// Methods that must not treat the root as a row, such as data and mimeData, check validity first.
CIptcData* CIptcDataModel::itemOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_controller ? m_controller->getRoot() : nullptr;
    return static_cast<CIptcData*>(index.internalPointer());
}

QModelIndex CIptcDataModel::index(int row, int column, const QModelIndex& parent) const
{
    // Checks row and column against rowCount and columnCount, so childData is asked only for rows
    // that exist.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    CIptcData* owner = itemOf(parent);
    CIptcData* child = owner ? owner->childData(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CIptcDataModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    CIptcData* item = itemOf(index);
    CIptcData* parent = item ? item->parentData() : nullptr;
    // A top-level field has the hidden root as parent and must report an invalid index, or views
    // would see one level too many.
    if (!parent || !m_controller || parent == m_controller->getRoot())
        return QModelIndex();
    return createIndex(parent->row(), 0, parent);
}

int CIptcDataModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as Qt's tree models expect. The invalid index has column -1 and
    // so still counts the top level.
    if (parent.column() > 0)
        return 0;
    CIptcData* item = itemOf(parent);
    return item ? item->childCount() : 0;
}

int CIptcDataModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CIptcDataModel::hasChildren(const QModelIndex& parent) const
{
    CIptcData* item = itemOf(parent);
    return item && item->childCount() > 0;
}

QVariant CIptcDataModel::data(const QModelIndex& index, int role) const
{
    CIptcData* item = index.isValid() ? itemOf(index) : nullptr;
    if (!item || index.column() != 0)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::UserRole)
        return item->displayLabel();
    return QVariant();
}

bool CIptcDataModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    // The value is ignored. A column 0 edit reports success and has the views redraw the same
    // label.
    if (!index.isValid() || role != Qt::EditRole || index.column() != 0 || !itemOf(index))
        return false;
    // The qualified name is needed because this class's own dataChanged hides the inherited
    // signal.
    emit QAbstractItemModel::dataChanged(index, index);
    return true;
}

QVariant CIptcDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return tr("Metadata");
    return QVariant();
}

Qt::ItemFlags CIptcDataModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}

QStringList CIptcDataModel::mimeTypes() const
{
    return {QString::fromLatin1(KeywordDrag::IptcDataList), QStringLiteral("text/plain")};
}

Qt::DropActions CIptcDataModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// Packs each field once, in the order of the indexes: A, B, A gives A, B.
QMimeData* CIptcDataModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QObject*> items;
    for (const QModelIndex& index : indexes) {
        CIptcData* item = index.isValid() ? itemOf(index) : nullptr;
        if (item && !items.contains(item))
            items.append(item);
    }
    return KeywordDrag::pack(items, QString::fromLatin1(KeywordDrag::IptcDataList));
}

bool CIptcDataModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&)
{
    return false;
}

// After a move drag a view asks the source model to remove the dragged rows. Answering true
// without removing keeps the tree whole.
bool CIptcDataModel::removeRows(int, int, const QModelIndex&)
{
    return true;
}

// Null and the root both give the invalid index, which is how Qt names the top level. The begin
// methods rely on this to announce changes directly under the root.
QModelIndex CIptcDataModel::createModelIndex(CIptcData* item) const
{
    if (!item || !item->parentData())
        return QModelIndex();
    return createIndex(item->row(), 0, item);
}

// Without both ends the whole model is reset, which also makes views forget their expansion and
// selection. With both, the two fields should be siblings, since Qt defines the range only within
// one parent.
void CIptcDataModel::dataChanged(CIptcData* first, CIptcData* last)
{
    if (!first || !last) {
        beginResetModel();
        endResetModel();
        return;
    }
    const QModelIndex from = createModelIndex(first);
    const QModelIndex to = createModelIndex(last);
    // The hidden root has no row to redraw.
    if (from.isValid() && to.isValid())
        emit QAbstractItemModel::dataChanged(from, to);
}

// Call before the fields are added, and endInsert after. The range is inclusive: two fields going
// in at row 3 are announced as 3 and 4.
void CIptcDataModel::beginInsert(CIptcData* parent, int first, int last)
{
    beginInsertRows(createModelIndex(parent), first, last);
}

void CIptcDataModel::endInsert()
{
    endInsertRows();
}

// The item must still be attached to its parent, because its row and parent index are read from
// it. Detach it after this call, then call endRemove.
void CIptcDataModel::beginRemove(CIptcData* item)
{
    const int row = item ? item->row() : -1;
    beginRemoveRows(createModelIndex(item ? item->parentData() : nullptr), row, row);
}

void CIptcDataModel::endRemove()
{
    endRemoveRows();
}

// Indexes hold raw item pointers, so fields may be replaced only between this call and endReset,
// which makes views drop the old indexes.
void CIptcDataModel::beginReset()
{
    beginResetModel();
}

void CIptcDataModel::endReset()
{
    endResetModel();
}

// ---- sorting ----

CIptcDataProxyModel::CIptcDataProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

bool CIptcDataProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Both indexes belong to the source model, so the labels are read from there and not from the
    // proxy.
    const QString a = sourceModel()->data(left, Qt::DisplayRole).toString();
    const QString b = sourceModel()->data(right, Qt::DisplayRole).toString();
    // QString's operator< compares UTF-16 code units.
    return a < b;
}
