#pragma once
// The keyword tree in item views: name, shortcut, private flag and the number of sets holding a
// keyword. Edits and drops become requests to the keywords controller; the model changes no
// keyword itself. The controller announces its changes here through the manager window.

#include <QAbstractItemModel>

class CKeyword;
class CKeywordsController;

class CKeywordModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CKeywordModel(CKeywordsController* controller);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    // A move drag has been carried out by its drop already: nothing is removed here.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Column 0 of a keyword; the root gives the invalid index.
    QModelIndex createModelIndex(CKeyword* keyword) const;
    void beginInsert(CKeyword* parent, int first, int last);
    void endInsert();
    void beginRemove(CKeyword* keyword);
    void endRemove();
    // Null on either side resets the model.
    void dataChanged(CKeyword* first, CKeyword* last);

private:
    CKeyword* keywordOf(const QModelIndex& index) const;
    bool setShortcut(const QModelIndex& index, CKeyword* keyword, const QString& portable);

    CKeywordsController* m_controller;
};
