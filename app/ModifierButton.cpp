/*
 * Turns a mouse press straight into a clicked signal without passing it to the base class, and
 * rebuilds the text from the stored format on setValue.
 */
#include "ModifierButton.h"

#include "QuickCorrectAction.h"

#include <QGuiApplication>
#include <QMouseEvent>

ModifierButton::ModifierButton(QWidget* parent) : QPushButton(parent) { registerQuickCorrectTypes(); }

void ModifierButton::setValue(const QVariant& value)
{
    m_value = value;
    setText(m_label.isNull() ? m_format.arg(value.toString()) : m_format.arg(m_label, value.toString()));
}

void ModifierButton::mousePressEvent(QMouseEvent* event)
{
    emit clicked(event->button(), QGuiApplication::keyboardModifiers());
}
