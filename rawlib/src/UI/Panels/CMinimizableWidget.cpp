/*
 * Keeps one of two child widgets in a stacked layout and hides the other outside it. minimize()
 * and maximize() mirror each other: take one widget out, hide it, put the other in, then change
 * the width limit of the panel and its parent. The setters only replace a widget; the next switch
 * to it puts it in the stack.
 */
#include "UI/Panels/CMinimizableWidget.h"

#include <QStackedLayout>

CMinimizableWidget::CMinimizableWidget(QWidget* parent, QWidget* maximized, QWidget* minimized)
    : QWidget(parent), m_stackedLayout(new QStackedLayout(this)),
      m_maximizedWidget(maximized ? maximized : new QWidget(this)),
      m_minimizedWidget(minimized ? minimized : new QWidget(this))
{
    m_minimizedWidget->setParent(this);
    m_minimizedWidget->hide();
    m_stackedLayout->insertWidget(0, m_maximizedWidget);
    m_stackedLayout->setCurrentWidget(m_maximizedWidget);
}

void CMinimizableWidget::minimize()
{
    m_stackedLayout->removeWidget(m_maximizedWidget);
    // removeWidget() only ends the layout's control; the widget stays a visible child until it is
    // hidden.
    m_maximizedWidget->hide();
    m_minimizedWidget->show();
    m_stackedLayout->addWidget(m_minimizedWidget);
    m_stackedLayout->setCurrentWidget(m_minimizedWidget);
    setMaximumWidth(m_minimizedSize);
    // The parent is capped as well, or it could keep its width around the narrow panel.
    if (parentWidget())
        parentWidget()->setMaximumWidth(m_minimizedSize);
}

void CMinimizableWidget::maximize()
{
    m_stackedLayout->removeWidget(m_minimizedWidget);
    m_minimizedWidget->hide();
    m_maximizedWidget->show();
    m_stackedLayout->addWidget(m_maximizedWidget);
    m_stackedLayout->setCurrentWidget(m_maximizedWidget);
    setMaximumWidth(QWIDGETSIZE_MAX);
    if (parentWidget())
        parentWidget()->setMaximumWidth(QWIDGETSIZE_MAX);
}

void CMinimizableWidget::setMaximizedWidget(QWidget* widget)
{
    // Setting the current widget again must stop here, as the delete below would destroy it.
    if (widget == m_maximizedWidget)
        return;
    m_stackedLayout->removeWidget(m_maximizedWidget);
    delete m_maximizedWidget;
    m_maximizedWidget = widget;
    if (m_maximizedWidget) {
        m_maximizedWidget->setParent(this);
        m_maximizedWidget->hide();
    }
}

void CMinimizableWidget::setMinimizedWidget(QWidget* widget)
{
    if (widget == m_minimizedWidget)
        return;
    m_stackedLayout->removeWidget(m_minimizedWidget);
    delete m_minimizedWidget;
    m_minimizedWidget = widget;
    if (m_minimizedWidget) {
        m_minimizedWidget->setParent(this);
        m_minimizedWidget->hide();
    }
}

// Read at the next minimize(); a panel already narrow keeps its width limit.
void CMinimizableWidget::setMinimizedSize(int size) { m_minimizedSize = size; }
int CMinimizableWidget::minimizedSize() const { return m_minimizedSize; }
QWidget* CMinimizableWidget::minimizedWidget() const { return m_minimizedWidget; }
QWidget* CMinimizableWidget::maximizedWidget() const { return m_maximizedWidget; }
