// The hotkey dialog. Modifiers come from the tracked presses and releases of Shift, Control and
// Alt, not from the event's modifier state; any other key completes a combination.
#include "UI/MainWindow/HotkeyDialog.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "Globals/Globals.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

// Puts the two labels in one row and the buttons, pushed right by the spacer, in a second. The
// texts come from retranslateUi, which dereferences the labels and buttons and so has to run after
// they are created.
void Ui_HotkeyDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("HotkeyDialog"));
    dialog->resize(212, 76);
    dialog->setSizeGripEnabled(true);
    vboxLayout = new QVBoxLayout(dialog);
    vboxLayout->setSpacing(6);
    vboxLayout->setContentsMargins(11, 11, 11, 11);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    hboxLayout = new QHBoxLayout();
    hboxLayout->setSpacing(6);
    hboxLayout->setContentsMargins(0, 0, 0, 0);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    m_messageLabel = new QLabel(dialog);
    m_messageLabel->setObjectName(QStringLiteral("m_messageLabel"));
    hboxLayout->addWidget(m_messageLabel);
    m_hotkeyLabel = new QLabel(dialog);
    m_hotkeyLabel->setObjectName(QStringLiteral("m_hotkeyLabel"));
    hboxLayout->addWidget(m_hotkeyLabel);
    vboxLayout->addLayout(hboxLayout);
    hboxLayout1 = new QHBoxLayout();
    hboxLayout1->setSpacing(6);
    hboxLayout1->setContentsMargins(0, 0, 0, 0);
    hboxLayout1->setObjectName(QStringLiteral("hboxLayout1"));
    spacerItem = new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    hboxLayout1->addItem(spacerItem);
    m_okButton = new QPushButton(dialog);
    m_okButton->setObjectName(QStringLiteral("m_okButton"));
    m_okButton->setAutoDefault(true);
    m_okButton->setDefault(true);
    hboxLayout1->addWidget(m_okButton);
    m_cancelButton = new QPushButton(dialog);
    m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
    m_cancelButton->setAutoDefault(true);
    hboxLayout1->addWidget(m_cancelButton);
    vboxLayout->addLayout(hboxLayout1);
    retranslateUi(dialog);
    QObject::connect(m_okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(m_cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
}

void Ui_HotkeyDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("HotkeyDialog", "Set shortcut"));
    m_messageLabel->setText(QCoreApplication::translate("HotkeyDialog", "New shortcut:"));
    m_hotkeyLabel->setText(QCoreApplication::translate("HotkeyDialog", "none"));
    m_okButton->setText(QCoreApplication::translate("HotkeyDialog", "&OK"));
    // Setting a text such as "&OK" also gives the button its mnemonic as a shortcut. Clearing it
    // afterwards leaves Alt+O, and Alt+C below, free to be captured by keyPressEvent; a later
    // setText would bring the shortcut back.
    m_okButton->setShortcut(QKeySequence());
    m_cancelButton->setText(QCoreApplication::translate("HotkeyDialog", "&Cancel"));
    m_cancelButton->setShortcut(QKeySequence());
}

HotkeyDialog::HotkeyDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setupUi(this);
    setModal(modal);
    // Applied after setupUi, so a caller's name replaces the default object name set there.
    if (name)
        setObjectName(QString::fromLatin1(name));
    init();
}

void HotkeyDialog::init()
{
    // m_sequence needs no reset: sequence() ignores it while m_keyPressed is false.
    m_shift = m_alt = m_control = m_keyPressed = false;
    m_unique = true;
}

QKeySequence HotkeyDialog::sequence()
{
    return m_keyPressed && m_unique ? m_sequence : QKeySequence();
}

QString HotkeyDialog::buildModifierString()
{
    // The order is fixed, whatever order the keys went down in: Shift, then Control gives
    // "Ctrl+Shift+".
    QString text;
    if (m_control)
        text += tr("Ctrl+");
    if (m_alt)
        text += tr("Alt+");
    if (m_shift)
        text += tr("Shift+");
    return text;
}

void HotkeyDialog::languageChange()
{
    retranslateUi(this);
}

void HotkeyDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
        m_shift = true;
        // A modifier starts a new combination. After a finished Ctrl+K, pressing Alt with Control
        // still held shows "Ctrl+Alt+", and sequence() is empty until another key completes it.
        m_keyPressed = false;
        break;
    case Qt::Key_Control:
        m_control = true;
        m_keyPressed = false;
        break;
    case Qt::Key_Alt:
        m_alt = true;
        m_keyPressed = false;
        break;
    default:
        m_keyPressed = true;
        break;
    }
    QString text = buildModifierString();
    if (m_keyPressed) {
        text += QString::fromUtf8(QKeySequence(event->key()).toString(QKeySequence::PortableText).toLocal8Bit());
        // The modifier names in the text are translated, hence NativeText for the parsing. Control
        // and Shift held with K give "Ctrl+Shift+K".
        m_sequence = QKeySequence(text, QKeySequence::NativeText);
        m_unique = isUnique(m_sequence);
        if (!m_unique)
            text += tr(" (already in use)");
    }
    m_okButton->setEnabled(m_unique);
    m_hotkeyLabel->setText(text);
}

void HotkeyDialog::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
        m_shift = false;
        break;
    case Qt::Key_Control:
        m_control = false;
        break;
    case Qt::Key_Alt:
        m_alt = false;
        break;
    default:
        break;
    }
    // A finished combination stays on show while its keys are let go; only an unfinished one
    // shrinks with each release.
    if (!m_keyPressed)
        m_hotkeyLabel->setText(buildModifierString());
}

// Looks for a clash in three places: the shortcuts below the main window, the menu mnemonics, and
// the window's own hotkey check. Without a main window there is nothing to clash with, so every
// key counts as free. The mnemonic step reads the tracked m_alt, not the sequence, so the answer
// depends on the keys held at the time of the call.
bool HotkeyDialog::isUnique(QKeySequence& sequence)
{
    DorrinMainWindow* w = globals ? globals->mainWindow : nullptr;
    if (!w)
        return true;
    for (QShortcut* s : w->findChildren<QShortcut*>())
        if (sequence.matches(s->key()) == QKeySequence::ExactMatch)
            return false;
    if (m_alt && w->menuBarWidget()) {
        const QString portable = sequence.toString(QKeySequence::PortableText);
        for (QAction* a : w->menuBarWidget()->actions()) {
            if (!a->menu())
                continue;
            const QString title = a->menu()->title();
            const int amp = title.indexOf(QLatin1Char('&'));
            QChar mnemonic;
            // A title without an ampersand is taken to answer to its first letter. "&File" and
            // "File" both give F, which is found as "+F" in "Alt+F"; a lone trailing ampersand
            // gives no mnemonic.
            if (amp < 0 && !title.isEmpty())
                mnemonic = title.at(0);
            else if (amp >= 0 && amp + 1 < title.size())
                mnemonic = title.at(amp + 1);
            if (!mnemonic.isNull() && portable.contains(QLatin1Char('+') + QString(mnemonic)))
                return false;
        }
    }
    QString name;
    return !w->hotkeyInUse(sequence, name, nullptr);
}
