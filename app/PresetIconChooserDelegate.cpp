/*
 * Paints without calling the base class, so the style adds no text, background or focus frame.
 */
#include "PresetIconChooserDelegate.h"

#include <QIcon>
#include <QPainter>

PresetIconChooserDelegate::PresetIconChooserDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void PresetIconChooserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // The inset takes 12 pixels off each dimension: a 36 by 36 entry leaves 24 by 24.
    const QRect inner = option.rect.adjusted(6, 6, -6, -6);
    const bool selected = option.state & QStyle::State_Selected;
    icon.paint(painter, inner, Qt::AlignCenter, QIcon::Normal, selected ? QIcon::On : QIcon::Off);
}
