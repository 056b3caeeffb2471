#include "UI/Preferences/ShortcutSettingsEditor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpression>

ShortcutSettingsEditor::ShortcutSettingsEditor(QWidget* parent, bool grabAll) : QLineEdit(parent), m_grabAll(grabAll)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool ShortcutSettingsEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (!hasFocus() && !m_grabAll)
        return QLineEdit::eventFilter(watched, event);
    // A key that an action uses would run the action before its press arrived here: the
    // field claims every key while it records.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        keyReleaseEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

QString ShortcutSettingsEditor::buildModifierString()
{
    static const QRegularExpression capitals(QStringLiteral("\\A[A-Z]+\\z"));
    QString s;
    if (m_control)
        s += QStringLiteral("Ctrl+");
    if (m_alt)
        s += QStringLiteral("Alt+");
    // A shifted digit or punctuation key already is the shifted character.
    if (m_shift && (m_control || m_alt || capitals.match(m_lastText).hasMatch() || m_lastText.isEmpty()))
        s += QStringLiteral("Shift+");
    return s;
}

void ShortcutSettingsEditor::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Shift: m_shift = true; m_keyRecorded = false; break;
    case Qt::Key_Control: m_control = true; m_keyRecorded = false; break;
    case Qt::Key_Alt: m_alt = true; m_keyRecorded = false; break;
    default: m_keyRecorded = true; break;
    }
    m_lastText = event->text();
    QString text = buildModifierString();
    if (m_keyRecorded)
        text += QKeySequence(event->key()).toString(QKeySequence::PortableText);
    setText(QKeySequence(text, QKeySequence::NativeText).toString(QKeySequence::PortableText));
}

void ShortcutSettingsEditor::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Shift: m_shift = false; break;
    case Qt::Key_Control: m_control = false; break;
    case Qt::Key_Alt: m_alt = false; break;
    default: break;
    }
    m_lastText = event->text();
    if (!m_keyRecorded)
        setText(buildModifierString());
}
