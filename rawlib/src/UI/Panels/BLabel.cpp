/*
 * Lets QLabel handle the double click first, then emits doubleClicked().
 */
#include "UI/Panels/BLabel.h"

void BLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}
