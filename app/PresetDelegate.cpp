/*
 * Draws a row in the standard way, lays at most one action icon over its right end, and turns
 * mouse releases there into signals or a revert. Painting, clicking and tooltips find the row's
 * group or preset through the same helpers and test in the same order: deletable group, category
 * group, then preset. A change to one of the three therefore has to be made in the others too, or
 * the icon, its tooltip and its effect no longer agree. Nothing is remembered between events.
 */
#include "PresetDelegate.h"

#include "Preset.h"
#include "PresetGroup.h"
#include "PresetGroupItem.h"
#include "PresetItem.h"
#include "PresetModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolTip>

namespace {

const QString kTrashcan = QStringLiteral(":/Style/Images/trashcan.svg");
const QString kPlay = QStringLiteral(":/Style/Images/play-orange.svg");
const QString kClean = QStringLiteral(":/Style/Images/clean.svg");

// The tree item of a row of the preset model; null for any other model.
PresetCatalogItem* itemOf(const QModelIndex& index)
{
    // The cast below has no check of its own, so an index of another model, a proxy included, must
    // be turned away here.
    if (!index.isValid() || !qobject_cast<const PresetModel*>(index.model()))
        return nullptr;
    return static_cast<PresetCatalogItem*>(index.internalPointer());
}

PresetGroup* groupOf(PresetCatalogItem* item)
{
    // The cast gives null for a null item as well as for another kind of node, so callers can try
    // groupOf() and presetOf() on whatever itemOf() returned.
    auto* g = dynamic_cast<PresetGroupItem*>(item);
    return g ? g->group() : nullptr;
}

QSharedPointer<Preset> presetOf(PresetCatalogItem* item)
{
    auto* p = dynamic_cast<PresetItem*>(item);
    return p ? p->preset() : QSharedPointer<Preset>();
}

bool deletable(const PresetGroup* group)
{
    return group && !group->isReadOnly() && group->isErasable();
}

bool hoveredOrSelected(const QStyleOptionViewItem& option)
{
    return option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
}

}  // namespace

PresetDelegate::PresetDelegate(QWidget* parent) : QStyledItemDelegate(parent) {}

QRectF PresetDelegate::iconRect(const QRect& r)
{
    // Two thirds of the height, rounded up. For a row with top 0, bottom 24 and right 199, s is 50
    // / 3 = 16, so the icon starts at x 178 and is 16 wide and 24 high.
    const int s = (2 * (r.bottom() - r.top()) + 2) / 3;
    return QRectF(r.right() - s - 5, r.top(), s, r.bottom() - r.top());
}

QRect PresetDelegate::hitRect(const QRect& r)
{
    const int s = (2 * (r.bottom() - r.top()) + 2) / 3;
    // Both corners belong to a QRect, so that same row takes clicks from x 178 to 198 and y 0 to
    // 23, slightly past the icon's right edge.
    return QRect(QPoint(r.right() - s - 5, r.top()), QPoint(r.right() - 1, r.bottom() - 1));
}

void PresetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shown(option);
    // A scene-category match shows the model's highlight colour, not the selection.
    if (index.model() && index.model()->data(index, Qt::UserRole + 2).toBool())
        shown.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, shown, index);

    PresetCatalogItem* item = itemOf(index);
    if (!item)
        return;
    QString icon;
    if (PresetGroup* group = groupOf(item)) {
        // Tests the caller's option, not the altered copy, so a selected row whose selection
        // colour was dropped above still gets its icon.
        if (deletable(group) && hoveredOrSelected(option))
            icon = kTrashcan;
        else if (group->isCategoryGroup())
            icon = kPlay;
    } else if (QSharedPointer<Preset> preset = presetOf(item)) {
        if (hoveredOrSelected(option)) {
            if (preset->isRevertable())
                icon = kClean;
            else if (!preset->readOnly)
                icon = kTrashcan;
        }
    }
    if (icon.isEmpty())
        return;
    QSvgRenderer renderer(icon);
    renderer.render(painter, iconRect(option.rect));
}

bool PresetDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    PresetCatalogItem* item = itemOf(index);
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (item && (press || release)) {
        const bool inHit = hitRect(option.rect).contains(static_cast<QMouseEvent*>(event)->pos());
        PresetGroup* group = groupOf(item);
        const QSharedPointer<Preset> preset = presetOf(item);
        if (press) {
            // The press is only swallowed, which keeps it from the base class; the action itself
            // waits for the release.
            if (inHit && (deletable(group) || (preset && !preset->readOnly)))
                return true;
        } else if (deletable(group)) {
            if (inHit) {
                emit requestDeleteGroup(group);
                return true;
            }
        } else if (group && group->isCategoryGroup()) {
            // There is no hit test here: a release anywhere on the row of a category group counts.
            emit requestCategoryPreset();
            return true;
        } else if (preset && inHit) {
            // Revert comes before delete, so a preset that can be reverted is not offered for
            // deletion.
            if (preset->isRevertable()) {
                preset->revert();
                return true;
            }
            if (!preset->readOnly) {
                emit requestDeletePreset(preset);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool PresetDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (!event || !view)
        return false;
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    PresetCatalogItem* item = itemOf(index);
    if (!item)
        return false;
    const bool inHit = hitRect(option.rect).contains(event->pos());
    PresetGroup* group = groupOf(item);
    const QSharedPointer<Preset> preset = presetOf(item);
    QString text;
    if (deletable(group)) {
        if (inHit)
            text = tr("Delete group");
    } else if (group && group->isCategoryGroup()) {
        // Shown over the whole row, because a click works anywhere on it.
        text = tr("Apply scene detection preset");
    } else if (preset && inHit) {
        if (preset->isRevertable())
            text = tr("Revert to default scene detection preset");
        else if (!preset->readOnly)
            text = tr("Delete preset");
    }
    if (text.isEmpty())
        return false;
    QToolTip::showText(event->globalPos(), text, view);
    return true;
}
