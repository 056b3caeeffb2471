#include "ModifierButton.h"

#include "QuickCorrectAction.h"

#include <QGuiApplication>
#include <QMouseEvent>

ModifierButton::ModifierButton(QWidget* parent) : QPushButton(parent) { registerQuickCorrectTypes(); }

void ModifierButton::setValue(const QVariant& value)
{
    m_value = value;
    setText(m_format.arg(value.toString()));
}

void ModifierButton::mousePressEvent(QMouseEvent* event)
{
    emit clicked(event->button(), QGuiApplication::keyboardModifiers());
}
