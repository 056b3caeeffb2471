#pragma once
// Draws the rows of the metadata browser: ratings as star strips, colour labels as squares,
// pick and reject flags as icons, each with its version count; other rows as text with the count.
// Rows whose path takes part in a locked refinement are drawn in light red.

#include <QImage>
#include <QItemDelegate>
#include <QMap>
#include <QString>

class BrowseItem;

class BrowseDisplayDelegate : public QItemDelegate
{
public:
    explicit BrowseDisplayDelegate(QObject* parent = nullptr);
    ~BrowseDisplayDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString displayText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The strip of k stars (1 to 5); null outside that range.
    const QImage* starStrip(int k) const;
    // The colour square of a label (1 to 5); null outside that range.
    const QImage* labelIcon(int label) const;
    // The icon of a flag (0 no flag, 1 pick, 2 reject); null outside that range.
    const QImage* flagIcon(int flag) const;

    QImage* starStrips[5];
    // Red, yellow, green, blue, purple, then no flag, pick, reject.
    QImage* labelIcons[8];
    QMap<QString, bool> pathsInPlay;

private:
    QString countText(const BrowseItem* item, const QModelIndex& index) const;
};
