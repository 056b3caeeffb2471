// A combo box whose list shows a picture per entry with the label on a dark band at its bottom
// and a frame around the hovered entry; the open list is exactly as wide as the box.
#pragma once

#include <QComboBox>
#include <QSize>
#include <QStyledItemDelegate>

class VisualComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit VisualComboBoxDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize m_itemSize;
};

class VisualComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VisualComboBox(QWidget* parent = nullptr);

    void addVisualItem(QString text, QString activeImageFile, QString normalImageFile);
    void showPopup() override;
};
