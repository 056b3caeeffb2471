// Paints the preset browser's tree rows and adds a small action icon at the right end of group
// and preset rows: delete a user group or preset, revert a scene-detection preset, apply the
// scene-detection preset. Clicks on the action area become requests; only the revert is done here.
#pragma once

#include <QRect>
#include <QSharedPointer>
#include <QStyledItemDelegate>

class Preset;
class PresetGroup;

class PresetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PresetDelegate(QWidget* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the action icon of a row is painted, and where a click on it counts.
    static QRectF iconRect(const QRect& row);
    static QRect hitRect(const QRect& row);

signals:
    void requestDeletePreset(QSharedPointer<Preset> preset);
    void requestDeleteGroup(PresetGroup* group);
    void requestCategoryPreset();
};
