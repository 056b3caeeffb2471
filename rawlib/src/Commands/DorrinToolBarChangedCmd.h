#pragma once
// The choice of a cursor-mode tool on the image tool bar as an undoable step. The command does
// not change the mode itself: it re-fires the action of the new (redo) or the previous (undo)
// tool with a marker in front of its text, so that the tool bar applies the change instead of
// recording it again. The tool bar strips the marker with isToolBarChangeAction().

#include "Commands/BUndoStack.h"

#include <QString>

class QAction;

class DorrinToolBarChangedCmd : public BCommand
{
public:
    DorrinToolBarChangedCmd(const QString& text, QAction* newAction, QAction* previousAction);
    ~DorrinToolBarChangedCmd() override;

    bool undo() override;
    bool redo() override;

    // True for an action re-fired by a command; its text is then given back without the marker.
    static bool isToolBarChangeAction(QAction* action);
    // "DorrinToolBarChangedCmd-"
    static QString expandString();

    void RedoAndUndoImpl(QAction* action);

private:
    QAction* m_newAction;
    QAction* m_previousAction;
};
