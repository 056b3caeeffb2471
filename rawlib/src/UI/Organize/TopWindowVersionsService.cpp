// Alone in its file: tests give their own versions.
#include "Globals/GlobalsServices.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/TopWindowServices.h"

QList<DbID> GlobalsServices::topWindowVersions(bool activeOnly)
{
    UberWindow* window = topOrganizeWindow();
    if (!window || !window->m_thumbView)
        return QList<DbID>();
    const SelectionList& selection = window->m_thumbView->m_selection;
    return activeOnly ? selection.activeDbIDs() : selection.selectedDbIDs();
}
