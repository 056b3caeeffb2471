/*
 * Keeps a list of queue pointers in the order they were added and serves it to Qt views as a
 * two-column table. Cell text is built from the queue at each read, so itemUpdated has no data to
 * store and only tells the views to read again. Adding and removing a queue announce the row
 * change to Qt around the change of the list itself. Lookups by name go through the row index.
 */
#include "UI/Queues/QueueModel.h"

#include "Batch/Queue.h"

namespace {
const int kHotKeyColumn = 0;
const int kNameColumn = 1;
} // namespace

QueueModel::QueueModel(QObject* parent) : QAbstractTableModel(parent) {}

int QueueModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_queues.size(); }

int QueueModel::columnCount(const QModelIndex&) const { return 2; }

Qt::ItemFlags QueueModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == kNameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant QueueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_queues.size())
        return QVariant();
    Queue* queue = m_queues.at(index.row());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // The edit role leaves out the progress text, so the cell editor starts with the bare name and
    // a rename cannot pick up the counts.
    if (index.column() == kNameColumn)
        return itemName(queue, role == Qt::DisplayRole);
    if (index.column() == kHotKeyColumn)
        return itemHotKey(queue);
    return QVariant();
}

bool QueueModel::setData(const QModelIndex& index, const QVariant& value, int)
{
    if (!index.isValid() || index.row() >= m_queues.size())
        return false;
    emit renameItem(m_queues.at(index.row()), index.column(), value.toString());
    return true;
}

QVariant QueueModel::itemHotKey(Queue* queue)
{
    if (queue->hotkey.isEmpty())
        return QVariant();
    return queue->hotkey.toString(QKeySequence::PortableText);
}

QVariant QueueModel::itemName(Queue* queue, bool withProgress)
{
    QString text = queue->name();
    if (withProgress) {
        // With totalCount() 3, activeCount() 1 and 6 completed, pending is 4 and the cell ends in
        // " (6 of 10)". With nothing pending the name stands alone, however many items were
        // completed.
        const int pending = queue->totalCount() + queue->activeCount();
        if (pending > 0)
            text += tr(" (%1 of %2)")
                .arg(QString::number(queue->completedCount()), QString::number(pending + queue->completedCount()));
    }
    if (text.isEmpty())
        return QVariant();
    return text;
}

int QueueModel::itemIndex(Queue* queue) const { return m_queues.indexOf(queue); }

void QueueModel::itemAdded(Queue* queue)
{
    // The new row number is the old size, and Qt must hear of it before the list grows.
    const int row = m_queues.size();
    beginInsertRows(QModelIndex(), row, row);
    m_queues.append(queue);
    endInsertRows();
}

void QueueModel::itemRemoved(Queue* queue)
{
    const int row = itemIndex(queue);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_queues.remove(row);
    endRemoveRows();
}

void QueueModel::itemUpdated(Queue* queue)
{
    const int row = itemIndex(queue);
    if (row < 0)
        return;
    emit dataChanged(index(row, kHotKeyColumn), index(row, kNameColumn));
}

Queue* QueueModel::queueForRow(int row) const { return m_queues.value(row, nullptr); }

QModelIndex QueueModel::indexForQueueName(const QString& name, int column) const
{
    for (int row = 0; row < m_queues.size(); ++row)
        if (m_queues.at(row)->name() == name)
            return index(row, column);
    return QModelIndex();
}

Queue* QueueModel::queueForName(const QString& name) const
{
    const QModelIndex found = indexForQueueName(name, kNameColumn);
    return found.isValid() ? queueForRow(found.row()) : nullptr;
}
