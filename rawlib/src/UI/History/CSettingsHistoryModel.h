/*
 * Presents the controller's tree of entries to a Qt view without keeping a copy. Every query
 * starts from the controller's present root, and indexes point straight at its items. After the
 * controller has replaced the items, dataChanged must run before old indexes are used again.
 */
#pragma once
// The history entries as a one-column list model over the controller.

#include <QAbstractItemModel>

class CHistoryItem;
class CSettingsHistoryController;

class CSettingsHistoryModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit CSettingsHistoryModel(CSettingsHistoryController* controller);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A reset, whatever the items.
    virtual void dataChanged(CHistoryItem* first, CHistoryItem* last);
    QModelIndex createModelIndex(CHistoryItem* item) const;

    // Sends no reset; an attached view learns of the new rows only through a following
    // dataChanged.
    void setController(CSettingsHistoryController* controller) { m_controller = controller; }

private:
    CHistoryItem* root() const;

    // Not owned, and may be null.
    CSettingsHistoryController* m_controller;
};
