// Makes the tab at that position current (kept apart: tests of the callers stand in for it).
#include "BToolBox.h"

#include "BToolBoxTabBar.h"

void BToolBox::setCurrentTabIndex(int index)
{
    if (m_tabBar)
        m_tabBar->setCurrentIndex(index);
}
