#pragma once
// A line edit that records one key combination as it is pressed: modifiers as they go down and
// up, then the key, in the portable text of a key sequence. While it has the focus (or always,
// with grab all) it takes every key event of the application, Tab, Return and Escape too.

#include <QLineEdit>

class ShortcutSettingsEditor : public QLineEdit
{
    Q_OBJECT
public:
    ShortcutSettingsEditor(QWidget* parent, bool grabAll);

    bool eventFilter(QObject* watched, QEvent* event) override;
    QString buildModifierString();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool m_shift = false;
    bool m_alt = false;
    bool m_control = false;
    bool m_keyRecorded = false;
    bool m_grabAll = false;
    QString m_lastText;
};
