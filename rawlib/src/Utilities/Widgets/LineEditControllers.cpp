// Behaviour added to line edits from outside, through signals and an event filter.

#include "Utilities/Widgets/LineEditControllers.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

AutoSelectingTextViewController::AutoSelectingTextViewController(QLineEdit& edit, QObject* parent)
    : QObject(parent), m_edit(edit)
{
    m_edit.setReadOnly(true);
    m_edit.installEventFilter(this);
    connect(&m_edit, &QLineEdit::textChanged, this, &AutoSelectingTextViewController::onTextChanged);
}

bool AutoSelectingTextViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_edit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, &m_edit, &QLineEdit::selectAll);
    return false;
}

void AutoSelectingTextViewController::onTextChanged()
{
    m_edit.clearFocus();
}

LineEditErrorStateController::LineEditErrorStateController(QLineEdit& edit, QObject* parent)
    : QObject(parent), m_edit(edit)
{
    connect(&m_edit, &QLineEdit::textChanged, this, &LineEditErrorStateController::resetError);
}

void LineEditErrorStateController::setErrorToolTip(QString toolTip)
{
    m_errorToolTip = toolTip;
}

void LineEditErrorStateController::setError()
{
    if (m_errorShown)
        return;
    m_errorShown = true;
    m_edit.setStyleSheet(QStringLiteral("border: 1px solid red"));
    if (!m_errorToolTip.isNull()) {
        m_savedToolTip = m_edit.toolTip();
        if (m_savedToolTip.isNull())
            m_savedToolTip = QLatin1String("");
        m_edit.setToolTip(m_errorToolTip);
    }
}

void LineEditErrorStateController::resetError()
{
    if (!m_errorShown)
        return;
    m_errorShown = false;
    m_edit.setStyleSheet(QString());
    if (!m_savedToolTip.isNull()) {
        m_edit.setToolTip(m_savedToolTip);
        m_savedToolTip = QString();
    }
}
