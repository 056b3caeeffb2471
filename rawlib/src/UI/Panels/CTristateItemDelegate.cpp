/*
 * Handles mouse releases on an item's check box itself, stepping the model's check state through
 * three values, and leaves other events to QItemDelegate.
 */
#include "UI/Panels/CTristateItemDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

bool CTristateItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    const Qt::ItemFlags flags = index.flags();
    if (event->type() != QEvent::MouseButtonRelease || !(flags & (Qt::ItemIsUserCheckable | Qt::ItemIsTristate)))
        return QItemDelegate::editorEvent(event, model, option, index);
    const QAbstractItemModel* owner = index.model();
    // An invalid value means the item has no check box to hit.
    const QVariant value = owner ? owner->data(index, Qt::CheckStateRole) : QVariant();
    if (!owner || !value.isValid())
        return false;
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    // Rebuilds the rectangle of the check box for the hit test. Left to right, with option.rect
    // starting at x = 100, a margin of 4 and a box 16 wide, it covers x 104 to 119.
    const QRect check = QStyle::alignedRect(option.direction, Qt::AlignLeft | Qt::AlignVCenter,
                                            doCheck(option, option.rect, value).size(),
                                            option.rect.translated(margin, 0));
    const QPoint at = static_cast<QMouseEvent*>(event)->localPos().toPoint();
    if (!check.contains(at))
        return false;
    int next = Qt::Unchecked;
    switch (value.toInt()) {
    case Qt::Unchecked: next = Qt::PartiallyChecked; break;
    case Qt::PartiallyChecked: next = Qt::Checked; break;
    // Checked goes back to unchecked, closing the cycle.
    default: next = Qt::Unchecked; break;
    }
    model->setData(index, next, Qt::CheckStateRole);
    return true;
}
