/*
 * Lays out nine radio buttons and keeps them in step with one position value. Each value serves as
 * map key and as button group id, so a click and a call from code both end in setPosition().
 */
#include "UI/Panels/CPositionGrid.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

CPositionGrid::CPositionGrid(QWidget* parent) : QWidget(parent)
{
    m_buttonGroup.setExclusive(true);
    const int rows[3][3] = {{TopLeft, TopCenter, TopRight},
                            {MiddleLeft, MiddleCenter, MiddleRight},
                            {BottomLeft, BottomCenter, BottomRight}};
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSizeConstraint(QLayout::SetFixedSize);
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->setContentsMargins(0, 0, 0, 0);
        for (int value : row) {
            auto* button = new QRadioButton(this);
            QSizePolicy policy = button->sizePolicy();
            policy.setHorizontalPolicy(QSizePolicy::Fixed);
            policy.setVerticalPolicy(QSizePolicy::Fixed);
            button->setSizePolicy(policy);
            button->setMaximumSize(18, 20);
            m_buttons.insert(value, button);
            m_buttonGroup.addButton(button, value);
            line->addWidget(button);
        }
        column->addLayout(line);
    }
    connect(&m_buttonGroup, &QButtonGroup::idClicked, this, &CPositionGrid::setPosition);
}

void CPositionGrid::setPosition(int pos)
{
    QRadioButton* button = m_buttons.value(pos);
    // The initial 16 matches no button, so the first choice always passes and is announced; later,
    // repeating the current position emits nothing.
    if (pos == m_position || !button)
        return;
    button->setChecked(true);
    // Stored before the signal, so a slot that reads position() gets the new value.
    m_position = pos;
    Q_EMIT positionChanged(pos);
}

void CPositionGrid::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.save();
    painter.setPen(QColor(132, 132, 132));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's size, hence the minus one.
    painter.drawRoundedRect(QRect(0, 0, width() - 1, height() - 1), 3, 3, Qt::AbsoluteSize);
    painter.restore();
}
