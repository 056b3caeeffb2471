// Showing a container: a new list model over it, wired to the browse tool bar and the selection.
#include "DbManager/DbManager.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Toolbars/TopToolBar.h"

// Swaps the container on show and rebuilds everything that depends on it. The old filter is
// deleted first, which also drops its signal connections, and the position lists are emptied with
// it. A fresh filter is then wired to the tool bar and the selection, given the container, and
// assignPositions lays the grid out from its entries. A null container stops after the clean-up
// and leaves the view without a filter.
void ThumbView::setContainer(AssetPtr<NContainerAsset> c)
{
    if (!m_container.isNull() || m_filter) {
        m_positions.clear();
        m_indexOfHid.clear();
        m_hids.clear();
        m_positionInfo.clear();
        delete m_filter;
        m_filter = nullptr;
        if (!m_container.isNull())
            removeAsset(m_container);
    }
    m_container = c;
    if (c.isNull()) {
        // Nothing to show: an empty layout.
        assignPositions();
        return;
    }
    addAsset(m_container, 0);
    m_filter = new ThumbFilter;
    connect(m_filter, SIGNAL(containerChanged()), this, SLOT(assignPositions()));
    if (globals && globals->imageCountWidget)
        connect(m_filter, SIGNAL(containerChanged()), globals->imageCountWidget, SLOT(imageCountChanged()));
    TopToolBar* bar = globals && globals->mainWindow ? globals->mainWindow->topToolBar : nullptr;
    if (bar) {
        connect(bar, SIGNAL(setSort1(int)), m_filter, SLOT(setSort1(int)));
        connect(bar, SIGNAL(setOrder(ThumbFilter::SortOrder)), m_filter, SLOT(setOrders(ThumbFilter::SortOrder)));
        connect(bar, SIGNAL(setFilterSpec(FilterSpec)), m_filter, SLOT(setFilterSpec(FilterSpec)));
    }
    connect(&m_selection,
            SIGNAL(selectionChanged(QList<SelectionRecord>&, QList<SelectionRecord>&, QList<SelectionRecord>&)), m_filter,
            SLOT(updateSelection(QList<SelectionRecord>&, QList<SelectionRecord>&, QList<SelectionRecord>&)));
    m_filter->setContainer(m_container);
    m_filter->selection = &m_selection;
    // This follows the connects above, since a signal sent before them would not reach the new
    // filter.
    if (bar)
        bar->pushAll();
    centerOn(QPointF(0, 0));
    m_zoomAnchor = -1;
    m_specialVersions.clear();
    m_specialHot = HID();
    assignPositions();
    const DbID own = c->initialContainer.isValid() ? c->initialContainer : c->singleContainer;
    // A container in the temporary database restarts the timer at 5000 ms. For others a timer that
    // is already running keeps its interval, and only a stopped one starts at 1000 ms.
    if (own.db == DbManager::s_tmpDb)
        m_watcherTimer.start(5000);
    else if (!m_watcherTimer.isActive())
        m_watcherTimer.start(1000);
}
