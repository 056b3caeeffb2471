// Draws an entry of the preset icon chooser: only its icon, inset by 6 pixels, in its "on" state
// when selected.
#pragma once

#include <QStyledItemDelegate>

class PresetIconChooserDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PresetIconChooserDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
