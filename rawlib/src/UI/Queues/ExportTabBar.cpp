/*
 * Pops up a menu, which callers fill through addTabMenu, on a press on the last tab.
 */
#include "UI/Queues/ExportTabBar.h"

#include <QMenu>
#include <QMouseEvent>

ExportTabBar::ExportTabBar(QWidget* parent) : QTabBar(parent), m_addMenu(new QMenu(this)) {}

ExportTabBar::~ExportTabBar() { delete m_addMenu; }

void ExportTabBar::setAddMenuEnable(bool on) { m_addMenuEnabled = on; }

QMenu* ExportTabBar::addTabMenu() const { return m_addMenu; }

void ExportTabBar::mousePressEvent(QMouseEvent* e)
{
    if (!m_addMenuEnabled)
        return;
    const int tab = tabAt(e->pos());
    // An empty bar has count() - 1 equal to -1, which tabAt also returns for a miss, hence the
    // first test.
    if (tab >= 0 && tab == count() - 1)
        m_addMenu->popup(e->globalPos());
    QTabBar::mousePressEvent(e);
}
