#include "Commands/ContainerChangeCommand.h"

#include "Asset/ContainerSelectionController.h"
#include "Asset/ContainerViewServices.h"

ContainerChangeCommand::ContainerChangeCommand(ContainerSelectionController* controller, const SelectionList& list)
    : SelectionCommand(list), m_controller(controller)
{
}

bool ContainerChangeCommand::redo()
{
    if (m_firstRedo) {
        // The views already show the new state; only the thumbnail selection is emptied.
        m_firstRedo = false;
        SelectionCommand::redo();
        return true;
    }
    apply(after, false);
    return true;
}

bool ContainerChangeCommand::undo()
{
    apply(before, true);
    return true;
}

void ContainerChangeCommand::apply(const ViewState& state, bool undoing)
{
    ContainerSelectionController* controller = m_controller.data();
    if (!controller) {
        // The views went with their window; the thumbnail selection is all there is to restore.
        undoing ? SelectionCommand::undo() : SelectionCommand::redo();
        return;
    }
    controller->setCommandsEnabled(false);

    if (DBView* tree = controller->dbView()) {
        ContainerViewServices::setRecursive(tree, state.recursive);
        ContainerViewServices::selectContainers(tree, state.containers);
    }

    if (BrowseMetaWidget* browser = controller->metaWidget())
        ContainerViewServices::setRefinements(browser, state.refinements, state.refinementPaths, state.refinementNames);

    if (BrowseMetaView* metaView = controller->metaView())
        ContainerViewServices::selectPaths(metaView, state.metaPaths);

    if (CSimpleSearchWidget* search = controller->searchWidget())
        ContainerViewServices::setSearchString(search, state.search);

    if (DirectoryView* folders = controller->dirView()) {
        if (!state.folder.isEmpty())
            ContainerViewServices::setDir(folders, state.folder);
        else
            ContainerViewServices::clearSelection(folders);
    }

    undoing ? SelectionCommand::undo() : SelectionCommand::redo();
    controller->setCommandsEnabled(true);

    // The controller belongs to the tool box whose second tab holds the folder tree.
    ContainerViewServices::showToolBoxTab(controller->parent(), state.folder.isEmpty() ? 0 : 1);
}
