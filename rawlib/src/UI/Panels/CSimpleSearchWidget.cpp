/*
 * A line edit that reports searches to a container selection controller, if one is set. Return and
 * clear() each wrap the change in an about-to-change and a changed call, in that order.
 */
#include "UI/Panels/CSimpleSearchWidget.h"

#include "Asset/ContainerSelectionController.h"

#include <QEvent>

CSimpleSearchWidget::CSimpleSearchWidget(QWidget* parent) : QLineEdit(parent)
{
    installEventFilter(this);
    setPlaceholderText(tr("Search"));
    connect(this, &QLineEdit::returnPressed, this, &CSimpleSearchWidget::slotReturnPressed);
}

QString CSimpleSearchWidget::searchString()
{
    return text();
}

// Does not notify the controller.
void CSimpleSearchWidget::setSearchString(const QString& value)
{
    setText(value);
}

bool CSimpleSearchWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The placeholder and the focus frame change with the focus.
    if (watched == this && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // False lets the event go on to the line edit.
    return false;
}

void CSimpleSearchWidget::slotReturnPressed()
{
    if (text().isEmpty() || !controller)
        return;
    controller->containerSelectionAboutToChange(this);
    controller->containerSelectionChanged(this, false);
}

void CSimpleSearchWidget::clear()
{
    // Must come before the text is emptied, while the old search can still be read.
    if (controller)
        controller->containerSelectionAboutToChange(this);
    QLineEdit::clear();
    if (controller)
        controller->containerSelectionChanged(this, false);
}
