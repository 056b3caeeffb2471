/*
 * Keeps each entry's two pictures as one icon in the item's user data and lets a delegate draw the
 * row from it. addVisualItem() files the pictures under the icon's active and normal modes, and
 * paint() picks the mode by whether the mouse is over the row. The open list is laid out by
 * QComboBox first and then fitted to the box.
 */
#include "VisualComboBox.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

VisualComboBoxDelegate::VisualComboBoxDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // Only the width follows the screen's scale, read once here: a ratio of 2 gives 300 by 50, and
    // no screen counts as 1.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    m_itemSize = QSize(int(ratio * 150.0), 50);
}

QSize VisualComboBoxDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return m_itemSize;
}

void VisualComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const QRect rect = option.rect;
    const int x = rect.left(), y = rect.top(), r = rect.right(), b = rect.bottom();
    const int w = r - x + 1, h = b - y + 1;
    const bool hovered = option.state & QStyle::State_MouseOver;

    painter->save();
    // An entry without user data still gets its band and label.
    const QVariant picture = index.data(Qt::UserRole);
    if (picture.isValid())
        picture.value<QIcon>().paint(painter, rect, Qt::AlignCenter, hovered ? QIcon::Active : QIcon::Normal,
                                     QIcon::Off);

    painter->setFont(QFontDatabase().font(QStringLiteral("Open Sans"), QStringLiteral("normal"), 11));

    QLinearGradient band(QPointF(x + 2, y + 25), QPointF(x + 2, b));
    band.setColorAt(0.0, QColor(42, 42, 42, 0));
    band.setColorAt(1.0, QColor(42, 42, 42, 255));
    painter->fillRect(QRect(QPoint(x + 2, y + 25), QPoint(r, b)), band);

    painter->setPen(QColor(220, 220, 220, 255));
    painter->drawText(QRectF(x + 6, y + 25, w - 6, h - 25), index.data(Qt::DisplayRole).toString(),
                      QTextOption(Qt::AlignLeft | Qt::AlignVCenter));

    if (hovered) {
        painter->setBrush(Qt::transparent);
        painter->setPen(QPen(QBrush(QColor(80, 192, 235)), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // drawRect() puts the right and bottom lines one pixel past the QRect's own edges, so the
        // 3-pixel pen reaches r - 2 and b and stays inside the row.
        painter->drawRect(QRect(QPoint(x + 3, y + 1), QPoint(r - 4, b - 2)));
    }
    painter->restore();
}

VisualComboBox::VisualComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new VisualComboBoxDelegate(this));
}

void VisualComboBox::addVisualItem(QString text, QString activeImageFile, QString normalImageFile)
{
    QIcon picture;
    picture.addFile(activeImageFile, QSize(), QIcon::Active, QIcon::Off);
    if (normalImageFile.isEmpty()) {
        // Without a normal picture the icon would fall back to the active one; the entry is
        // meant to show no picture until hovered.
        QPixmap none(1, 1);
        none.fill(Qt::transparent);
        picture.addPixmap(none, QIcon::Normal, QIcon::Off);
    } else {
        picture.addFile(normalImageFile, QSize(), QIcon::Normal, QIcon::Off);
    }
    // User data lands under Qt::UserRole, where paint() looks; the item's own icon stays empty, so
    // the closed box shows text only.
    insertItem(count(), QIcon(), text, QVariant::fromValue(picture));
}

void VisualComboBox::showPopup()
{
    QComboBox::showPopup();
    QFrame* frame = findChild<QFrame*>();
    if (!frame)
        return;
    // The base call sets the list's geometry itself, so width and left edge are corrected after
    // it. The list is a window of its own, hence the global x.
    frame->resize(width(), frame->height());
    frame->move(mapToGlobal(QPoint(0, 0)).x(), frame->y());
}
