// Alone in its file: tests give their own versions.
#include "GlobalsServices.h"
#include "ThumbView.h"
#include "TopWindowServices.h"

QList<DbID> GlobalsServices::topWindowVersions(bool activeOnly)
{
    UberWindow* window = topOrganizeWindow();
    if (!window || !window->m_thumbView)
        return QList<DbID>();
    const SelectionList& selection = window->m_thumbView->m_selection;
    return activeOnly ? selection.activeDbIDs() : selection.selectedDbIDs();
}
