// Makes the tab at that position current (kept apart: tests of the callers stand in for it).
#include "UI/Kit/BToolBox.h"

#include "UI/Kit/BToolBoxTabBar.h"

void BToolBox::setCurrentTabIndex(int index)
{
    if (m_tabBar)
        m_tabBar->setCurrentIndex(index);
}
