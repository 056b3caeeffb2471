/*
 * Keeps the add tab behind the output tabs as they come and go. m_addPage is non-null just while
 * that tab exists, and the handlers for inserted and removed tabs rely on it.
 */
#include "UI/Queues/ExportTabWidget.h"

#include "UI/Queues/ExportTabBar.h"
#include "UI/Kit/KitResources.h"

#include <QIcon>

ExportTabWidget::ExportTabWidget(QWidget* parent) : QTabWidget(parent), m_tabBar(new ExportTabBar(this))
{
    // The add tab's icon is in the style bundle.
    KitResources::ensureRegistered();
    // Qt wants a custom bar set before the first tab is added.
    setTabBar(m_tabBar);
}

QMenu* ExportTabWidget::addTabMenu() const { return m_tabBar->addTabMenu(); }

bool ExportTabWidget::createAddTab()
{
    if (m_addPage)
        return false;
    m_addPage = new QWidget;
    addTab(m_addPage, QIcon(QStringLiteral(":/images/addtab.svg")), QString());
    const int last = count() - 1;
    // The side of the close button depends on the style, so both sides are cleared.
    tabBar()->setTabButton(last, QTabBar::RightSide, nullptr);
    tabBar()->setTabButton(last, QTabBar::LeftSide, nullptr);
    setTabEnabled(last, false);
    return true;
}

bool ExportTabWidget::removeAddTab()
{
    if (!m_addPage)
        return false;
    // removeTab doesn't delete the page, so that is done separately.
    removeTab(indexOf(m_addPage));
    delete m_addPage;
    m_addPage = nullptr;
    return true;
}

void ExportTabWidget::setAddTabEnable(bool on)
{
    m_addTabEnabled = on;
    m_tabBar->setAddMenuEnable(on);
    if (on)
        createAddTab();
    else
        removeAddTab();
}

void ExportTabWidget::tabInserted(int index)
{
    if (!m_addTabEnabled || !m_addPage)
        return;
    const int addIndex = indexOf(m_addPage);
    if (addIndex < 0 || addIndex == index)
        return;
    // With tabs A, + a new B lands at 2; moving + from 1 to 2 leaves B at 1, which becomes
    // current.
    tabBar()->moveTab(addIndex, index);
    setCurrentIndex(addIndex);
}

void ExportTabWidget::tabRemoved(int index)
{
    if (m_addTabEnabled && m_addPage && currentWidget() == m_addPage && index - 1 >= 0)
        setCurrentIndex(index - 1);
}
