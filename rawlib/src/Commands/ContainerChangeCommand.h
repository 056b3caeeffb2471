#pragma once
// One step of the browsing history ("Change Container"): the state of the catalogue tree, the
// metadata browser, the search field and the folder tree before and after a change of what
// is browsed, with the thumbnail selection. Undo and redo put the views back into one state
// with the controller's commands switched off, so that the restoring makes no new step.

#include "Catalogue/DbID.h"
#include "Asset/RefinementStrings.h"
#include "Commands/SelectionCommand.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class ContainerSelectionController;

class ContainerChangeCommand : public SelectionCommand
{
public:
    // What the four views show.
    struct ViewState
    {
        QList<DbID> containers;
        bool recursive = false;
        QStringList metaPaths;
        QString search;
        // Empty when no folder of the file system is browsed.
        QString folder;
        QList<RefinementStrings> refinements;
        QList<QList<QString>> refinementPaths;
        QList<QList<QString>> refinementNames;
    };

    ContainerChangeCommand(ContainerSelectionController* controller, const SelectionList& list);

    bool undo() override;
    bool redo() override;

    ViewState before;
    ViewState after;

private:
    void apply(const ViewState& state, bool undoing);

    QPointer<ContainerSelectionController> m_controller;
    bool m_firstRedo = true;
};
