#pragma once
// The "Sequences" preferences page's table of renaming counters: a snapshot of the renamer's
// counters (name, next value), written back to "sequences.txt" only by saveChanges.

#include <QAbstractTableModel>
#include <QMap>

class SequencesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SequencesModel(QObject* parent = nullptr);

    void loadHash();
    // False when the counters file could not be written; the old file then stays as it was.
    // False when the file was not written; `error` (when given) says why.
    [[nodiscard]] bool saveHash(QString* error = nullptr);
    void saveChanges();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QMap<QString, int> m_sequences;
};
