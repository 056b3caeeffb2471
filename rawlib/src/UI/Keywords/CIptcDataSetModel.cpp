/*
 * Presents metadata sets and their member fields to Qt as a two-level, one-column model: sets at
 * the top, fields below them. Each index carries a QObject pointer, and a qobject_cast tells which
 * of the two kinds a row is. Renames and drops are passed to the set controller, which does the
 * changing. Changes to rows are announced through the begin and end methods, called around the
 * change.
 */
#include "UI/Keywords/CIptcDataSetModel.h"

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Keywords/KeywordDrag.h"

#include <QMimeData>

namespace {
// Given to KeywordDrag::unpack as the maker of the objects that a dropped field list is read into;
// newSet does the same for sets.
QObject* newItem()
{
    return CIptcData::createIptcData();
}

QObject* newSet()
{
    return CIptcDataSet::createIptcDataSet();
}
} // namespace

CIptcDataSetModel::CIptcDataSetModel(CIptcDataSetController* controller) : m_controller(controller) {}

// An invalid index gives null, and a qobject_cast of null stays null, so callers can cast the
// result without a check. The indexes made here store the pointer as QObject, since a void pointer
// may only be cast back to the type it came from.
QObject* CIptcDataSetModel::objectOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<QObject*>(index.internalPointer()) : nullptr;
}

QModelIndex CIptcDataSetModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent) || !m_controller)
        return QModelIndex();
    // Below a set the row picks a member; at the top level it picks a set. A field as parent fails
    // the cast and has no children.
    if (parent.isValid()) {
        auto* set = qobject_cast<CIptcDataSet*>(objectOf(parent));
        CIptcData* item = set ? set->members().value(row, nullptr) : nullptr;
        return item ? createIndex(row, column, static_cast<QObject*>(item)) : QModelIndex();
    }
    CIptcDataSet* set = m_controller->getSet(row);
    return set ? createIndex(row, column, static_cast<QObject*>(set)) : QModelIndex();
}

// Only fields have a parent. Sets and the invalid index fail the cast and give the invalid index,
// as does a field whose set the controller doesn't list.
QModelIndex CIptcDataSetModel::parent(const QModelIndex& index) const
{
    auto* item = qobject_cast<CIptcData*>(objectOf(index));
    if (!item || !item->owningSet() || !m_controller)
        return QModelIndex();
    const int row = m_controller->row(item->owningSet());
    return row < 0 ? QModelIndex() : createIndex(row, 0, static_cast<QObject*>(item->owningSet()));
}

int CIptcDataSetModel::rowCount(const QModelIndex& parent) const
{
    // Column -1 of the invalid index passes this test, so the top level is still counted.
    if (parent.column() >= 1 || !m_controller)
        return 0;
    if (!parent.isValid())
        return m_controller->setCount();
    auto* set = qobject_cast<CIptcDataSet*>(objectOf(parent));
    return set ? set->memberCount() : 0;
}

int CIptcDataSetModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CIptcDataSetModel::data(const QModelIndex& index, int role) const
{
    if (index.column() != 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    QObject* object = objectOf(index);
    if (auto* set = qobject_cast<CIptcDataSet*>(object))
        return set->name();
    if (auto* item = qobject_cast<CIptcData*>(object))
        return item->displayLabel();
    return QVariant();
}

// Only sets can be renamed. The new name goes to the controller, and nothing is emitted from here.
bool CIptcDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    auto* set = qobject_cast<CIptcDataSet*>(objectOf(index));
    if (role != Qt::EditRole || index.column() != 0 || !set || !m_controller)
        return false;
    m_controller->setName(set, value.toString());
    return true;
}

QVariant CIptcDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return tr("Metadata Sets");
    return QVariant();
}

Qt::ItemFlags CIptcDataSetModel::flags(const QModelIndex& index) const
{
    // The empty area accepts drops so that sets can land at the top level. Sets can be renamed and
    // take drops of fields, while a field can only be selected and dragged.
    QObject* object = objectOf(index);
    if (!object)
        return Qt::ItemIsDropEnabled;
    if (qobject_cast<CIptcDataSet*>(object))
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
               Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

QStringList CIptcDataSetModel::mimeTypes() const
{
    return {QString::fromLatin1(KeywordDrag::IptcDataList), QString::fromLatin1(KeywordDrag::IptcDataSetList)};
}

Qt::DropActions CIptcDataSetModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// A drag carries one kind only, each object once. Selecting a set together with one of its fields
// gives null, and the view then starts no drag; sets alone go out as a set list.
QMimeData* CIptcDataSetModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QObject*> sets;
    QList<QObject*> items;
    for (const QModelIndex& index : indexes) {
        QObject* object = objectOf(index);
        if (qobject_cast<CIptcDataSet*>(object)) {
            if (!sets.contains(object))
                sets.append(object);
        } else if (qobject_cast<CIptcData*>(object) && !items.contains(object)) {
            items.append(object);
        }
    }
    if (!items.isEmpty())
        return sets.isEmpty() ? KeywordDrag::pack(items, QString::fromLatin1(KeywordDrag::IptcDataList)) : nullptr;
    return KeywordDrag::pack(sets, QString::fromLatin1(KeywordDrag::IptcDataSetList));
}

// Fields must land on a set and sets at the top level, so the parent decides whether a drop fits
// its format. The field format is tested first. Qt passes row -1 for a drop directly on an item,
// and that value goes to the controller unchanged.
bool CIptcDataSetModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                     const QModelIndex& parent)
{
    if ((action != Qt::CopyAction && action != Qt::MoveAction) || !data || !m_controller)
        return false;
    const QString itemFormat = QString::fromLatin1(KeywordDrag::IptcDataList);
    const QString setFormat = QString::fromLatin1(KeywordDrag::IptcDataSetList);
    if (data->hasFormat(itemFormat)) {
        auto* set = qobject_cast<CIptcDataSet*>(objectOf(parent));
        QList<QObject*> items;
        if (!set || !KeywordDrag::unpack(data, itemFormat, false, newItem, items))
            return false;
        // On a copy the unpacked objects are handed to the controller and not deleted here, unlike
        // on a move.
        if (action == Qt::CopyAction)
            return m_controller->addIptcData(items, set, row);
        const bool moved = m_controller->moveIptcData(items, set, row);
        qDeleteAll(items);  // a move takes nothing over: these copies are still ours
        return moved;
    }
    if (data->hasFormat(setFormat)) {
        QList<QObject*> sets;
        // A valid parent means the drop is on a set or field, and sets don't nest.
        if (parent.isValid() || !KeywordDrag::unpack(data, setFormat, false, newSet, sets))
            return false;
        if (action == Qt::CopyAction)
            return m_controller->addSets(sets, row);
        const bool moved = m_controller->moveSets(sets, row);
        qDeleteAll(sets);  // moved by name: the copies are still ours
        return moved;
    }
    return false;
}

// A given item takes precedence, and the set then only says whose member list to count in, with
// the item's owner as fallback. Without an item the index is the set's own. Both null gives the
// invalid index, the top level.
QModelIndex CIptcDataSetModel::createModelIndex(CIptcDataSet* set, CIptcData* item) const
{
    if (!m_controller)
        return QModelIndex();
    if (item) {
        CIptcDataSet* holder = set ? set : item->owningSet();
        return holder ? createIndex(holder->indexOf(item), 0, static_cast<QObject*>(item)) : QModelIndex();
    }
    if (!set)
        return QModelIndex();
    const int row = m_controller->row(set);
    return row < 0 ? QModelIndex() : createIndex(row, 0, static_cast<QObject*>(set));
}

// A null last means only the first set changed. If either set has no row, nothing is emitted.
void CIptcDataSetModel::dataChanged(CIptcDataSet* first, CIptcDataSet* last)
{
    const QModelIndex from = createModelIndex(first, nullptr);
    const QModelIndex to = createModelIndex(last ? last : first, nullptr);
    if (from.isValid() && to.isValid())
        emit QAbstractItemModel::dataChanged(from, to);
}

// A field outside any set has no row here, so its change is not announced.
void CIptcDataSetModel::dataChanged(CIptcData* item)
{
    const QModelIndex at = item ? createModelIndex(item->owningSet(), item) : QModelIndex();
    if (at.isValid())
        emit QAbstractItemModel::dataChanged(at, at);
}

// With a set, the rows are fields going into it; with null, they are new sets. For example, null
// with 2 and 2 announces one set at row 2. Call before the change, then endInsert after it.
void CIptcDataSetModel::beginInsert(CIptcDataSet* set, int first, int last)
{
    beginInsertRows(set ? createModelIndex(set, nullptr) : QModelIndex(), first, last);
}

void CIptcDataSetModel::endInsert()
{
    endInsertRows();
}

// The controller must still list the set, because its row is looked up there. Take it out only
// after this call.
void CIptcDataSetModel::beginRemove(CIptcDataSet* set)
{
    const int row = m_controller ? m_controller->row(set) : -1;
    beginRemoveRows(QModelIndex(), row, row);
}

// The field must still be a member of its set, because both the parent index and the row are read
// from that set.
void CIptcDataSetModel::beginRemove(CIptcData* item)
{
    CIptcDataSet* set = item ? item->owningSet() : nullptr;
    const int row = set ? set->indexOf(item) : -1;
    beginRemoveRows(createModelIndex(set, nullptr), row, row);
}

// Closes either form of beginRemove, once the set or field is really gone.
void CIptcDataSetModel::endRemove()
{
    endRemoveRows();
}
