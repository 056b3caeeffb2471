// Undoable tool choice on the image tool bar, by re-firing marked tool-bar actions.
#include "Commands/DorrinToolBarChangedCmd.h"

#include <QAction>

DorrinToolBarChangedCmd::DorrinToolBarChangedCmd(const QString& text, QAction* newAction, QAction* previousAction)
    : BCommand(), m_newAction(newAction), m_previousAction(previousAction)
{
    setText(text);
}

DorrinToolBarChangedCmd::~DorrinToolBarChangedCmd() = default;

QString DorrinToolBarChangedCmd::expandString()
{
    return QStringLiteral("DorrinToolBarChangedCmd-");
}

// The test changes the action: it strips the marker, so a second call for the same firing returns
// false. Call it once and keep the answer.
bool DorrinToolBarChangedCmd::isToolBarChangeAction(QAction* action)
{
    if (!action)
        return false;
    QString text = action->text();
    if (!text.startsWith(expandString(), Qt::CaseSensitive))
        return false;
    text.remove(expandString(), Qt::CaseSensitive);
    action->setText(text);
    return true;
}

// The marker must be in the text before the signal goes out, since that is where the receiver
// looks for it. Emitting triggered() directly leaves the action's own checked state alone. A null
// action is skipped, and the step still counts as done.
void DorrinToolBarChangedCmd::RedoAndUndoImpl(QAction* action)
{
    if (!action)
        return;
    action->setText(expandString() + action->text());
    emit action->triggered(true);
}

bool DorrinToolBarChangedCmd::redo()
{
    RedoAndUndoImpl(m_newAction);
    return true;
}

bool DorrinToolBarChangedCmd::undo()
{
    RedoAndUndoImpl(m_previousAction);
    return true;
}
