#pragma once
// An item delegate whose check boxes cycle unchecked, partially checked, checked on a click.

#include <QItemDelegate>

class CTristateItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
