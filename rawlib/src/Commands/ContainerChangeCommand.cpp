#include "Commands/ContainerChangeCommand.h"

#include "UI/Kit/BToolBox.h"
#include "UI/Browse/BrowseMetaView.h"
#include "UI/Browse/BrowseMetaWidget.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "Asset/ContainerSelectionController.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"
#include "UI/Trees/DirectoryView.h"
#include "MetaBrowser/MetaDataModel.h"

#include <QAbstractProxyModel>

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
        tree->setRecursive(state.recursive);
        QItemSelection selection;
        auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
        auto* model = proxy ? dynamic_cast<DBModel*>(proxy->sourceModel()) : nullptr;
        if (model) {
            for (const DbID& id : state.containers) {
                const QModelIndex index = proxy->mapFromSource(model->findID(id, QModelIndex()));
                if (index.isValid())
                    selection.select(index, index);
            }
        }
        tree->forceSelection(selection);
    }

    if (BrowseMetaWidget* browser = controller->metaWidget())
        browser->setRefinements(state.refinements, state.refinementPaths, state.refinementNames);

    if (BrowseMetaView* metaView = controller->metaView()) {
        QItemSelection selection;
        if (auto* model = dynamic_cast<MetaDataModel*>(metaView->model())) {
            for (const QString& path : state.metaPaths) {
                const QModelIndex index = model->index(path);
                if (index.isValid())
                    selection.select(index, index);
            }
        }
        metaView->forceSelection(selection);
    }

    if (CSimpleSearchWidget* search = controller->searchWidget())
        search->setSearchString(state.search);

    if (DirectoryView* folders = controller->dirView()) {
        if (!state.folder.isEmpty())
            folders->setDir(state.folder);
        else
            folders->clearSelection();
    }

    undoing ? SelectionCommand::undo() : SelectionCommand::redo();
    controller->setCommandsEnabled(true);

    // The controller belongs to the tool box whose second tab holds the folder tree.
    if (auto* toolBox = dynamic_cast<BToolBox*>(controller->parent()))
        toolBox->setCurrentTabIndex(state.folder.isEmpty() ? 0 : 1);
}
