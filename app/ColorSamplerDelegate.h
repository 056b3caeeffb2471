// Paints a colour swatch row: the swatch inset by one pixel and outlined, white or, under the
// pointer, light blue; the name (when there is one) below the middle. No selection or focus marks.
#pragma once

#include <QStyledItemDelegate>

class ColorSamplerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ColorSamplerDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
