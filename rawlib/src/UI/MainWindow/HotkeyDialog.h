#pragma once
// Captures one keyboard shortcut for a folder or a queue: shows the combination while it is
// typed, says at once whether it is taken, and enables OK only for a free one.

#include <QDialog>
#include <QKeySequence>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class Ui_HotkeyDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QHBoxLayout* hboxLayout = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_hotkeyLabel = nullptr;
    QHBoxLayout* hboxLayout1 = nullptr;
    QSpacerItem* spacerItem = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui {
class HotkeyDialog : public Ui_HotkeyDialog
{
};
} // namespace Ui

class HotkeyDialog : public QDialog, public Ui::HotkeyDialog
{
    Q_OBJECT
public:
    HotkeyDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                 Qt::WindowFlags flags = Qt::WindowFlags());

    void init();
    // The captured combination when it is complete and free; otherwise empty.
    virtual QKeySequence sequence();
    virtual bool isUnique(QKeySequence& sequence);
    virtual QString buildModifierString();

protected slots:
    virtual void languageChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QKeySequence m_sequence;
    bool m_shift = false;
    bool m_alt = false;
    bool m_control = false;
    bool m_keyPressed = false;
    bool m_unique = true;
};
