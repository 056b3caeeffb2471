#pragma once
// The table behind every queue list: one row per queue, the hot key in column 0 and the name in
// column 1. The name cell also shows how far a running queue has got; it is the only editable
// cell, and an edit goes back to the view as a rename request. The model does not own the
// queues: a queue leaves the model before it is destroyed.

#include <QAbstractTableModel>
#include <QVector>

class Queue;

class QueueModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit QueueModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Changes nothing: the view renames the queue and reports it updated.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    static QVariant itemHotKey(Queue* queue);
    static QVariant itemName(Queue* queue, bool withProgress);

    int itemIndex(Queue* queue) const;
    void itemAdded(Queue* queue);
    void itemRemoved(Queue* queue);
    void itemUpdated(Queue* queue);

    // Null for a row outside the model.
    Queue* queueForRow(int row) const;
    // The first row, top down, whose queue bears exactly this name.
    QModelIndex indexForQueueName(const QString& name, int column) const;
    Queue* queueForName(const QString& name) const;

signals:
    void renameItem(Queue* queue, int column, const QString& text);

private:
    QVector<Queue*> m_queues;
};
