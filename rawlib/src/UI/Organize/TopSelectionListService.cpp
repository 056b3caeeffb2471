// Alone in its file: tests give their own selection.
#include "CommandServices.h"
#include "ThumbView.h"
#include "TopWindowServices.h"

SelectionList* CommandServices::topSelectionList()
{
    UberWindow* window = topOrganizeWindow();
    return window && window->m_thumbView ? &window->m_thumbView->m_selection : nullptr;
}
