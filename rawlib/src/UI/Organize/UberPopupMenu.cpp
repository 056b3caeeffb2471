/*
 * Turns menu choices into changes of the window's two panels and keeps no layout state of its own.
 * The panel meant is worked out anew at each call through panel() and panelIndex(). The ordering
 * slots write the window's priorities with setNewPriority() and then call redoLayout(), which
 * builds the splitter from them. A null window is checked for before it is touched.
 */
#include "UI/Organize/UberPopupMenu.h"

#include "UI/Trees/DirectoryView.h"
#include "Globals/Globals.h"
#include "UI/Organize/ModeSettings.h"
#include "UI/Queues/QueueTableView.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"

#include <QCoreApplication>

UberPopupMenu::UberPopupMenu(UberWindow* window, QWidget* parent, const char* name)
    : QMenu(parent), m_window(window), m_panelWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

QWidget* UberPopupMenu::panel() const
{
    QWidget* w = m_panelWidget;
    // A shorter parent chain ends the climb with null, which panelIndex() turns into -1.
    if (w && (qobject_cast<QueueTableView*>(w) || qobject_cast<DirectoryView*>(w))) {
        for (int i = 0; i < 3 && w; ++i)
            w = w->parentWidget();
    }
    return w;
}

int UberPopupMenu::panelIndex() const
{
    QWidget* p = panel();
    if (!m_window || !p)
        return -1;
    for (int i = 0; i < 2; ++i)
        if (m_window->m_panels[i] == p)
            return i;
    return -1;
}

int UberPopupMenu::priority() const
{
    const int index = panelIndex();
    return index < 0 ? -1 : m_window->m_priority[index];
}

void UberPopupMenu::setNewPriority(int p)
{
    const int index = panelIndex();
    if (index < 0)
        return;
    const int c = m_window->m_priority[index];
    if (p == c)
        return;
    // The other panel gives way so that the two priorities stay distinct: from {0, 1}, giving
    // panel 0 priority 1 first lowers panel 1 to 0, then ends at {1, 0}.
    for (int i = 0; i < 2; ++i) {
        int& q = m_window->m_priority[i];
        if (p < c && q >= p && q <= c - 1)
            ++q;
        else if (p > c && q >= c + 1 && q <= p)
            --q;
    }
    m_window->m_priority[index] = p;
}

void UberPopupMenu::doHide()
{
    if (QWidget* p = panel())
        p->hide();
    QCoreApplication::sendPostedEvents();
    if (m_window)
        m_window->setupActions();
}

void UberPopupMenu::doShow(int show)
{
    if (show < 0 || show > 1 || !m_window)
        return;
    // The argument is a panel index, not a flag: the panel is toggled from its present state.
    if (QWidget* p = m_window->m_panels[show])
        p->setVisible(p->isHidden());
    if (auto* top = topOrganizeWindow())
        top->setupActions();
}

void UberPopupMenu::doLayout(int layout)
{
    if (!m_window)
        return;
    m_window->m_layout = layout;
    m_window->redoLayout();
}

void UberPopupMenu::doView(int view)
{
    // Keeps the current orientation: in mode 6, view 1 becomes mode 5.
    if (m_window)
        m_window->setView(m_window->m_viewMode < 4 ? view : view + 4, false);
}

void UberPopupMenu::doSet()
{
    if (m_window)
        m_window->saveView();
}

void UberPopupMenu::doReset()
{
    // The mode is -1 before the first setView and would index in front of the records.
    if (!m_window || !globals || !globals->modes || m_window->m_viewMode < 0 || m_window->m_viewMode > 7)
        return;
    globals->modes[m_window->m_viewMode].loadDefaultConfig(m_window->m_viewMode);
    m_window->setView(m_window->m_viewMode, true);
}

void UberPopupMenu::doFirst()
{
    setNewPriority(0);
    if (m_window)
        m_window->redoLayout();
}

void UberPopupMenu::doLast()
{
    setNewPriority(1);
    if (m_window)
        m_window->redoLayout();
}

void UberPopupMenu::doUp()
{
    if (!m_window)
        return;
    m_window->saveWidgetSizes();
    if (panelIndex() >= 0)
        setNewPriority(qMax(priority() - 1, 0));
    m_window->redoLayout();
    m_window->restoreWidgetSizes();
}

void UberPopupMenu::doDown()
{
    if (!m_window)
        return;
    m_window->saveWidgetSizes();
    if (panelIndex() >= 0)
        setNewPriority(qMin(priority() + 1, 1));
    m_window->redoLayout();
    m_window->restoreWidgetSizes();
}

void UberPopupMenu::doLayoutTo(int layout)
{
    if (!m_window)
        return;
    // Sizes are taken before doFirst(), since it and doLayout() each rebuild the splitter.
    m_window->saveWidgetSizes();
    doFirst();
    doLayout(layout);
    m_window->restoreWidgetSizes();
}
