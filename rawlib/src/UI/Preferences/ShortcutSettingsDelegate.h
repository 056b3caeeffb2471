#pragma once
// Puts a shortcut field into the Shortcut column (1) of a table and stores what was recorded
// when it differs from the cell's key.

#include <QItemDelegate>

class ShortcutSettingsDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit ShortcutSettingsDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
