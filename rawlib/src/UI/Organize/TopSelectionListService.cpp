// Alone in its file: tests give their own selection.
#include "Commands/CommandServices.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/TopWindowServices.h"

SelectionList* CommandServices::topSelectionList()
{
    UberWindow* window = topOrganizeWindow();
    return window && window->m_thumbView ? &window->m_thumbView->m_selection : nullptr;
}
