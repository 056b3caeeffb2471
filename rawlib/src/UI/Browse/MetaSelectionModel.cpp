// The selection filter: requests that change nothing are dropped, the others are bracketed by
// the container selection controller's hooks.
#include "UI/Browse/BrowseMetaView.h"

#include "Commands/Commander.h"
#include "Asset/ContainerSelectionController.h"
#include "UI/Trees/DBView.h"

namespace {
// Compares the corners range by range, so order and splitting count: the same rows held in other
// ranges are reported as different.
bool sameRanges(const QItemSelection& a, const QItemSelection& b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (int i = a.size() - 1; i >= 0; --i)
        if (a.at(i).topLeft() != b.at(i).topLeft() || a.at(i).bottomRight() != b.at(i).bottomRight())
            return false;
    return true;
}
} // namespace

void MetaSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    QItemSelection predicted;
    // Or-ing in Select lets plain Clear and ClearAndSelect pass the same test. Combined with an
    // empty request, either leaves nothing selected, hence the empty prediction.
    const bool clears = (command | QItemSelectionModel::Select) == QItemSelectionModel::ClearAndSelect;
    if (!(selection.isEmpty() && clears)) {
        predicted = this->selection();
        predicted.merge(selection, command);
    }
    if (sameRanges(predicted, this->selection()))
        return;
    // Null until the controller registers itself.
    ContainerSelectionController* controller = view ? view->controller : nullptr;
    // Called before the base class acts, while the old selection can still be read.
    if (controller)
        controller->containerSelectionAboutToChange(view);
    QItemSelectionModel::select(selection, command);
    if (controller) {
        controller->containerSelectionChanged(view, view->controlClicked);
        Commander::instance()->containerSelectionChanged(controller->dbView(), false);
        // Used up by this change; otherwise the next one would also pass for a Control click.
        view->controlClicked = false;
    }
}
