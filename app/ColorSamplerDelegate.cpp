/*
 * Draws a row entirely from its model data, the background brush and the display text, without the
 * base class's painting.
 */
#include "ColorSamplerDelegate.h"

#include <QPainter>

ColorSamplerDelegate::ColorSamplerDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ColorSamplerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const QPen pen(option.state & QStyle::State_MouseOver ? QColor(70, 210, 242) : QColor(Qt::white));
    // The view uses the same painter for further rows, so the pen and brush set here are put back
    // at the end.
    painter->save();
    painter->setBrush(index.data(Qt::BackgroundRole).value<QBrush>());
    painter->setPen(pen);
    painter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 1, r.bottom() - 1)));
    const QVariant name = index.data(Qt::DisplayRole);
    // ColorSamplerWidget stores a null string for a swatch without a name.
    if (!name.toString().isNull())
        painter->drawText(QRectF(r.left() + 5, r.top() + 20, r.width(), r.height()), name.toString());
    painter->restore();
}
