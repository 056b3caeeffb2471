/*
 * Adapts standard Qt widgets by overriding their event and popup handlers. TreeComboBox fits a
 * tree to QComboBox's single-level notion of a current row: it widens the root to the whole model
 * while the list opens and narrows it to the chosen item's parent afterwards. The other classes
 * are independent of it and of each other, except that SpaceBarFilter asks isWhiteListed which
 * widgets to leave alone.
 */
#include "SmallWidgets.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextEdit>
#include <QTreeView>

TreeComboBox::TreeComboBox(QWidget* parent) : QComboBox(parent), m_view(new QTreeView(this))
{
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(true);
    m_view->header()->hide();
    m_view->setAllColumnsShowFocus(true);
    setView(m_view);
    m_view->viewport()->installEventFilter(this);
}

void TreeComboBox::showPopup()
{
    QAbstractItemModel* m = model();
    const int rows = m ? m->rowCount() : 0;
    if (rows > 0) {
        // Opens the first group only if all top-level rows are collapsed; groups already open stay
        // as they are.
        bool anyExpanded = false;
        for (int r = 0; r < rows && !anyExpanded; ++r)
            anyExpanded = m_view->isExpanded(m->index(r, 0));
        if (!anyExpanded)
            m_view->expand(m->index(0, 0));
    }
    // After a choice the root still points at the current item's group; without this the popup
    // would list that group alone.
    setRootModelIndex(QModelIndex());
    QComboBox::showPopup();
}

bool TreeComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
        // Empty space gives an invalid index, whose rectangle contains no point, so a press there
        // skips the next hide too.
        const QModelIndex index = m_view->indexAt(pos);
        // A press beside the item's text (the branch indicator) expands or collapses a group.
        if (!m_view->visualRect(index).contains(pos))
            m_skipNextHide = true;
        // Not consumed, as the tree needs the press to toggle the branch.
        return false;
    }
    return QComboBox::eventFilter(watched, event);
}

void TreeComboBox::hidePopup()
{
    if (!m_view->isVisible())
        return;
    if (m_skipNextHide)
        m_skipNextHide = false;
    else
        QComboBox::hidePopup();
    // QComboBox counts rows below its root, so the root has to be set before the row: the third
    // child of a group is that group as root plus index 2.
    const QModelIndex current = m_view->currentIndex();
    setRootModelIndex(current.parent());
    setCurrentIndex(current.row());
}

// An invalid index, as findIndex returns for no match, clears the selection, since its row is -1.
void TreeComboBox::selectIndex(const QModelIndex& index)
{
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
}

QModelIndex TreeComboBox::findIndex(const QVariant& value, int role, Qt::MatchFlags flags) const
{
    QAbstractItemModel* m = model();
    if (!m)
        return QModelIndex();
    // Stops at the first hit; children of groups are searched only if flags include
    // Qt::MatchRecursive.
    const QModelIndexList hits = m->match(m->index(0, modelColumn()), role, value, 1, flags);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

RightAlignedComboBox::RightAlignedComboBox(QWidget* parent) : QComboBox(parent) {}

void RightAlignedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // An editable box shows its text in its own line edit, so drawing it here would double it.
    if (text.isEmpty() || isEditable())
        return;
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setClipRect(field);
    field.adjust(1, 0, -1, 0);
    // In a right-to-left layout this becomes left alignment.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), Qt::AlignRight | Qt::AlignVCenter);
    style()->drawItemText(&painter, field, int(align), palette(), isEnabled(), text, QPalette::Text);
}

AcceptableLineEdit::AcceptableLineEdit(QWidget* parent) : QLineEdit(parent) {}

void AcceptableLineEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Enter) {
        event->accept();
        emit accepted();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

// Matches subclasses too and gives false for null. Check boxes and sliders are not listed, so
// SpaceBarFilter takes the space bar from them.
bool isWhiteListed(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
           qobject_cast<QPushButton*>(widget) || qobject_cast<QRadioButton*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget);
}

SpaceBarFilter::SpaceBarFilter(QObject* parent) : QObject(parent) {}

bool SpaceBarFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
        return false;
    if (!watched || !watched->isWidgetType() || isWhiteListed(static_cast<QWidget*>(watched)))
        return false;
    if (type == QEvent::KeyPress)
        emit spacePressed();
    else
        emit spaceReleased();
    // Consumed, so the widget does not also act on the key.
    return true;
}
