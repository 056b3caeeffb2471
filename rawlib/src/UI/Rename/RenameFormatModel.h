#pragma once
// The "Rename" preferences page's table of named rename templates: name and template text of a
// private template store, written back only by saveChanges.

#include <QAbstractTableModel>

class RenameFormats;

class RenameFormatModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RenameFormatModel(QObject* parent = nullptr);
    ~RenameFormatModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool addRenameFormat(const QString& name, const QString& format);
    void saveChanges();

    RenameFormats* m_formats;

private:
    QString nameAt(int row) const;
    void dropEntry(const QString& name);
};
